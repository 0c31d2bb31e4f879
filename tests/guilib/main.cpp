// The display tests need JUCE's message manager on the thread that runs them and the
// program's GUI library settings installed, as the application has them.

#include "guilib/GuiLibraryHooks.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Run as the application does: JUCE then installs its X error handlers, which ignore the
    // harmless errors a display without a window manager reports (the default handler would
    // end the process). The factory itself is never called.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    installGuiLibraryHooks();

    return RUN_ALL_TESTS();
}

#pragma once

// The main of the display tests: they need JUCE's message manager on the thread that runs
// them and the program's GUI library settings installed, as the application has them.

#include "guilib/GuiLibraryHooks.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <dlfcn.h>

#include <atomic>
#include <functional>

namespace gui_test_main_detail
{
inline juce::JUCEApplicationBase* noApplication() { return nullptr; }

// JUCE opens the X libraries itself and closes them when it shuts down. Their caches
// (display data, cursor themes) then lose the only references to them, and LeakSanitizer
// reports them as leaks. Loading the libraries once more, never to be unloaded, keeps them.
inline void keepXLibrariesLoaded()
{
    for (auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (name, RTLD_LAZY | RTLD_NODELETE);
}

// The tests feed their own mouse events through the window peers. The display's real
// pointer would add crossing and motion events of its own wherever a test window appears
// under it (another test process's windows come and go on the same display), so it is
// parked in the display's bottom-right corner, where no test window reaches.
inline void parkThePointer()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
}
// Errors counted by a live ScopedExpectedLayoutErrors; negative while none lives.
inline std::atomic<int> expectedLayoutErrors { -1 };

// A layout expression that does not resolve is a fault of the code under test.
inline void failOnLayoutExpressionError (const juce::String& description)
{
    int expected = expectedLayoutErrors.load();

    while (expected >= 0)
        if (expectedLayoutErrors.compare_exchange_weak (expected, expected + 1))
            return;

    ADD_FAILURE() << "Layout expression error: " << description;
}
} // namespace gui_test_main_detail

/** While it lives, layout-expression errors are counted (count()) rather than failing
    the test: for the tests that check how a bad expression is reported. Message thread. */
struct ScopedExpectedLayoutErrors
{
    ScopedExpectedLayoutErrors() { gui_test_main_detail::expectedLayoutErrors = 0; }
    ~ScopedExpectedLayoutErrors() { gui_test_main_detail::expectedLayoutErrors = -1; }

    int count() const { return gui_test_main_detail::expectedLayoutErrors.load(); }
};

/** Runs every test with JUCE initialised; setUp runs after the GUI library hooks are in,
    before the first test. Returns the tests' result.
*/
inline int runDisplayTests (int argc, char** argv, const std::function<void()>& setUp = {})
{
    ::testing::InitGoogleTest (&argc, argv);
    gui_test_main_detail::keepXLibrariesLoaded();

    // A connection the display server drops must end the run with X's own error message,
    // which names the cause, rather than a silent SIGPIPE (the application ignores it too).
    std::signal (SIGPIPE, SIG_IGN);

    // Run as the application does: JUCE then installs its X error handlers, which ignore the
    // harmless errors a display without a window manager reports (the default handler would
    // end the process). The factory itself is never called.
    juce::JUCEApplicationBase::createInstance = &gui_test_main_detail::noApplication;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    installGuiLibraryHooks();
    juce::Expression::evaluationErrorHandler = gui_test_main_detail::failOnLayoutExpressionError;
    gui_test_main_detail::parkThePointer();

    if (setUp)
        setUp();

    return RUN_ALL_TESTS();
}

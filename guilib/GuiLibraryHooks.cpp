#include "guilib/GuiLibraryHooks.h"

#include "guilib/FileChooserFilters.h"
#include "guilib/SxClosedMenuRepaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

juce::String getFrameworkBanner()
{
    return "ORLO_CORE Copyright (c) 2016 Orlomet Software v3.0.0";
}

void reportLayoutExpressionError (const juce::String& description)
{
    // Always on stderr (release builds too), so that the tests that run the program see it.
    std::fprintf (stderr, "%s%s\n", layoutExpressionErrorPrefix, description.toRawUTF8());
    jassertfalse; // a bounds expression names something its component cannot reach
}

juce::File getDroppedFileRootFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void installGuiLibraryHooks()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::SystemStats::setJUCEVersionText (getFrameworkBanner());
    juce::FileChooser::setFilterListProvider (makeFileChooserFilterList);
    juce::TextPropertyComponent::setDroppedFileRootFolder (getDroppedFileRootFolder());
    juce::PopupMenu::setMenuWindowWatcher (repaintUnderMenuWindowWhenClosed);
    juce::Expression::evaluationErrorHandler = reportLayoutExpressionError;
}

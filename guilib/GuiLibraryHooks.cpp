#include "guilib/GuiLibraryHooks.h"

#include "guilib/FileChooserFilters.h"
#include "guilib/SxClosedMenuRepaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::String getFrameworkBanner()
{
    return "ORLO_CORE Copyright (c) 2016 Orlomet Software v3.0.0";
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
}

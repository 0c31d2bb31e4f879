#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The fixed file-type lists of the program's file dialogs.

    Open dialogs show four image entries ("All", "JPG", "PNG", "TIFF") with "All"
    preselected; save dialogs show three ("JPG", "PNG", "TIFF") with the entry that matches
    the starting file's extension preselected ("PNG" for any other extension or none). A
    wildcard that contains one of the words "ohp", "orp", "opl", "oipp", "binproj" or "*.*"
    (tested in that order, case-sensitively) replaces either list with that word's single
    entry. The default extension is "png"; in a save dialog a wildcard of exactly one
    pattern that is more than asterisks and points gives its text after the first point.

    A pure function: any thread. Never fails; every input gives a list of at least one entry
    whose selectedIndex lies inside it.
*/
juce::FileChooser::FilterList makeFileChooserFilterList (bool isSaveDialog,
                                                         const juce::String& wildcard,
                                                         const juce::File& startingFile);

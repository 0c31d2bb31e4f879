#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The banner of the maker's framework, which the GUI library's version query
    (juce::SystemStats::getJUCEVersion) answers with once the hooks are installed:
    "ORLO_CORE", a notice naming the maker and a year, and "v3.0.0", separated by blanks.
    Any thread.
*/
juce::String getFrameworkBanner();

/** The folder that a file dropped onto a text property component is shown relative to:
    the maker's source-tree root, a setting of the developer tools (here the user's home
    folder). Any thread.
*/
juce::File getDroppedFileRootFolder();

/** The start of the line reportLayoutExpressionError writes. */
constexpr const char* layoutExpressionErrorPrefix = "Layout expression error: ";

/** Writes one line on stderr, layoutExpressionErrorPrefix followed by the description:
    a bounds expression (or any other the GUI library evaluates) named a symbol, sibling
    or function that does not resolve. Asserts in debug builds. Any thread.
*/
void reportLayoutExpressionError (const juce::String& description);

/** Installs the program's settings into the GUI library: the framework banner as its
    version text, the fixed file-chooser lists (makeFileChooserFilterList) for every file
    dialog, the dropped-file root folder of text property components, the repaint of
    what lay under every pop-up menu once it closes (repaintUnderMenuWindowWhenClosed),
    and reportLayoutExpressionError for every expression that does not resolve.

    Call once at start-up, before any window opens, on the message thread (after the
    message manager exists). Calling it again does no harm.
*/
void installGuiLibraryHooks();

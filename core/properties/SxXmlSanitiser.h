#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Prepares XML text from outside the program for the GUI library's parser: replaces
    every document type declaration (internal subset included) and every processing
    instruction, the XML declaration among them, by one blank. Comments and CDATA
    sections are kept as they are.

    The parser would expand a declaration's entities without bound and could read the
    files it names, and it never finishes on a processing instruction that is followed
    by text inside an element. Neither carries anything the program reads. Any thread.
*/
juce::String sanitiseXmlForParsing (const juce::String& text);

/** The text as the parser may safely walk it: valid UTF-8 (see makeValidUtf8), without
    a leading byte-order mark (which the parser does not expect). Any thread. */
juce::String makeParsableXmlText (const juce::String& text);

/** True when an '&' in the text does not start a well-formed reference: "&name;",
    "&#digits;" or "&#xhexdigits;". Such text is not XML; JUCE's parser would read an
    unknown entity's name as markup. Any thread. */
bool hasMalformedXmlReference (const juce::String& text);

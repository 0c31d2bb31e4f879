#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

//==============================================================================
/**
    Parses XML text as juce::XmlDocument does with empty text elements kept, and
    returns the same element tree (null where it gives null). The text must be safe
    for that parser (see parsePropertySetXml).

    The parser copies element text one character at a time into a growing stream,
    which for the megabytes of an image's base-64 text costs more than decoding it.
    Runs of at least minRunLength base-64 characters standing straight between a
    tag's '>' and the next '<' are set aside: the parser reads the document with a
    short stand-in for each run, and each run is then copied whole into the text
    element its stand-in became. Wherever that cannot be shown to give the same tree
    (a stand-in that does not come back as a text element of its own, as inside a
    comment, CDATA section or attribute value; a control character or a numeric
    reference in the rest of the text), the whole text is parsed as it stands.
    Any thread.
*/
std::unique_ptr<juce::XmlElement> parseXmlDocument (const juce::String& text, size_t minRunLength = 65536);

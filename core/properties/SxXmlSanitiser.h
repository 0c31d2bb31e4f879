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

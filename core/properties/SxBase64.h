#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

//==============================================================================
// JUCE's own base-64 text (the form of juce::MemoryBlock::toBase64Encoding): the
// decimal byte count, a full stop, then one character per six bits, low bits
// first, in the alphabet ".A-Za-z0-9+". Images inside property sets are stored
// this way. These versions produce and accept exactly the same text as JUCE's but
// work a byte at a time instead of a bit range at a time, and the decoder never
// lets the count in the text size an allocation by itself. Any thread.

/** Encodes numBytes bytes as JUCE base-64 text. */
juce::String encodeJuceBase64 (const void* data, size_t numBytes);

/** Decodes JUCE base-64 text into dest (replacing its contents).

    Characters are read as JUCE reads them: those outside '+'..'z' are skipped,
    those inside it that are not in the alphabet count as zero.
    Returns true when the text was well formed and held all the bytes its count
    promises. A count the characters cannot fill (truncated text) decodes the bytes
    present and returns false. Text without a count, a count that is not a plain
    decimal number or one above maxBytes leaves dest empty and returns false.
*/
bool decodeJuceBase64 (const juce::String& text, juce::MemoryBlock& dest, size_t maxBytes = (size_t) std::numeric_limits<int>::max());

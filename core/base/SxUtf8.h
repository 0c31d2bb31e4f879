#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

//==============================================================================
// Text from files and streams becomes a juce::String only as valid UTF-8. JUCE keeps
// the bytes of invalid text as they are, and then miscounts them: writing such a
// string writes the wrong number of bytes (so a byte form written back loses its
// pairs' alignment), and the XML parser can step over the string's end. Any thread.

/** True when the bytes are strict UTF-8: no stray continuation bytes, no overlong
    forms (so no hidden zero), no surrogates, nothing above U+10FFFF. */
bool isStrictUtf8 (const char* data, size_t numBytes) noexcept;

/** The bytes as a string; in text that is not strict UTF-8 every byte of an invalid
    sequence is taken as the Latin-1 character of that value (as older 8-bit text
    usually is). Valid text is taken unchanged. */
juce::String makeValidUtf8 (const char* data, size_t numBytes);

/** makeValidUtf8 of a string's bytes (up to its terminating zero). */
juce::String makeValidUtf8 (const juce::String& text);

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

//==============================================================================
/**
    The bytes of JUCE base-64 text as a stream, decoded as they are read, so that a
    reader such as a zlib stream takes them in small pieces instead of from a decoded
    copy of the whole text. Delivers exactly the bytes decodeJuceBase64 gives for the
    same text and maxBytes, and knows their number before the first read.

    It keeps a reference to the text. Moving backwards is not supported. Not
    thread-safe: one reader at a time, like any juce::InputStream.
*/
class SxBase64InputStream : public juce::InputStream
{
public:
    explicit SxBase64InputStream (const juce::String& text, size_t maxBytes = (size_t) std::numeric_limits<int>::max());

    /** What decodeJuceBase64 returns for the same text: a plain count within
        maxBytes, and characters enough for all the bytes it promises. */
    bool isWellFormed() const noexcept { return wellFormed; }

    /** The number of bytes the stream delivers in all. */
    juce::int64 getTotalLength() override { return (juce::int64) totalBytes; }
    bool isExhausted() override { return delivered == totalBytes; }
    juce::int64 getPosition() override { return (juce::int64) delivered; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destBuffer, int maxBytesToRead) override;

private:
    size_t decodeInto (juce::uint8* out, size_t numBytes) noexcept;

    const juce::String text;
    const char* next = nullptr;
    const char* end = nullptr;
    size_t totalBytes = 0, delivered = 0;
    juce::uint32 bits = 0;
    int numBits = 0;
    bool wellFormed = false;

    JUCE_DECLARE_NON_COPYABLE (SxBase64InputStream)
};

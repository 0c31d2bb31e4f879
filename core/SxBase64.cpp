#include "core/SxBase64.h"

#include <array>
#include <cstring>

namespace
{
constexpr char encodingAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr int skipCharacter = -1;

// JUCE's reader maps every character from '+' to 'z' through its table (characters
// of that range outside the alphabet give 0) and ignores all others; multi-byte
// UTF-8 sequences consist of bytes above 'z' and are ignored the same way.
constexpr std::array<int, 256> makeDecodingTable()
{
    std::array<int, 256> table {};

    for (int c = 0; c < 256; ++c)
        table[(size_t) c] = (c >= '+' && c <= 'z') ? 0 : skipCharacter;

    for (int i = 0; i < 64; ++i)
        table[(size_t) (unsigned char) encodingAlphabet[i]] = i;

    return table;
}

constexpr auto decodingTable = makeDecodingTable();

/** Parses the decimal count before the full stop; false when it is not a plain number. */
bool parseByteCount (const char* start, const char* end, size_t maxBytes, size_t& count)
{
    while (start < end && (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n'))
        ++start;

    if (start == end)
        return false;

    count = 0;

    for (; start < end; ++start)
    {
        if (*start < '0' || *start > '9')
            return false;

        count = count * 10 + (size_t) (*start - '0');

        if (count > maxBytes)
            return false;
    }

    return true;
}
} // namespace

juce::String encodeJuceBase64 (const void* data, size_t numBytes)
{
    const auto numChars = (numBytes * 8 + 5) / 6;
    const auto prefix = juce::String ((juce::uint64) numBytes) + ".";
    const auto prefixBytes = prefix.getNumBytesAsUTF8();

    juce::String result (prefix);
    result.preallocateBytes (prefixBytes + numChars + 1);
    auto* out = result.getCharPointer().getAddress() + prefixBytes;

    const auto* src = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    // Three bytes make four characters, taken from the low bits upwards.
    for (; i + 3 <= numBytes; i += 3)
    {
        const auto bits = (juce::uint32) src[i] | ((juce::uint32) src[i + 1] << 8) | ((juce::uint32) src[i + 2] << 16);
        *out++ = encodingAlphabet[bits & 63];
        *out++ = encodingAlphabet[(bits >> 6) & 63];
        *out++ = encodingAlphabet[(bits >> 12) & 63];
        *out++ = encodingAlphabet[bits >> 18];
    }

    if (i < numBytes)
    {
        juce::uint32 bits = 0;

        for (size_t k = 0; i + k < numBytes; ++k)
            bits |= (juce::uint32) src[i + k] << (8 * k);

        const auto tailChars = ((numBytes - i) * 8 + 5) / 6;

        for (size_t k = 0; k < tailChars; ++k)
            *out++ = encodingAlphabet[(bits >> (6 * k)) & 63];
    }

    *out = 0;
    return result;
}

bool decodeJuceBase64 (const juce::String& text, juce::MemoryBlock& dest, size_t maxBytes)
{
    dest.reset();

    const auto* start = text.toRawUTF8();
    const auto* end = start + text.getNumBytesAsUTF8();
    const auto* dot = static_cast<const char*> (std::memchr (start, '.', (size_t) (end - start)));
    size_t count = 0;

    if (dot == nullptr || ! parseByteCount (start, dot, maxBytes, count))
        return false;

    // The characters decide how much can be decoded; the count alone never sizes the block.
    size_t numDigits = 0;

    for (auto* p = dot + 1; p < end; ++p)
        if (decodingTable[(juce::uint8) *p] != skipCharacter)
            ++numDigits;

    // Whole bytes the characters fill, and with a last partial byte (which JUCE keeps).
    const auto whole = numDigits / 4 * 3 + (numDigits % 4) * 6 / 8;
    const auto size = juce::jmin (count, (numDigits * 6 + 7) / 8);
    dest.setSize (size, true);

    auto* out = static_cast<juce::uint8*> (dest.getData());
    size_t written = 0;
    juce::uint32 bits = 0;
    int numBits = 0;

    for (auto* p = dot + 1; p < end && written < size; ++p)
    {
        const auto value = decodingTable[(juce::uint8) *p];

        if (value == skipCharacter)
            continue;

        bits |= (juce::uint32) value << numBits;
        numBits += 6;

        if (numBits >= 8)
        {
            out[written++] = (juce::uint8) bits;
            bits >>= 8;
            numBits -= 8;
        }
    }

    if (written < size && numBits > 0)
        out[written] = (juce::uint8) bits;

    return count <= whole;
}

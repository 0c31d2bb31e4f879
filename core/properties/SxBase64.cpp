#include "core/properties/SxBase64.h"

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
    const auto* end = start + std::strlen (start); // byte-exact, whatever the text holds
    const auto* dot = static_cast<const char*> (std::memchr (start, '.', (size_t) (end - start)));
    size_t count = 0;

    if (dot == nullptr || ! parseByteCount (start, dot, maxBytes, count))
        return false;

    // The text's length bounds what it can hold; the count alone never sizes the block.
    const auto* digits = dot + 1;
    const auto numChars = (size_t) (end - digits);
    dest.setSize (juce::jmin (count, (numChars * 6 + 7) / 8), false);

    auto* out = static_cast<juce::uint8*> (dest.getData());
    const auto capacity = dest.getSize();
    size_t written = 0, numDigits = 0, i = 0;

    // Four alphabet characters make three bytes; anything unusual takes the slow path.
    while (i + 4 <= numChars && written + 3 <= capacity)
    {
        const auto a = decodingTable[(juce::uint8) digits[i]], b = decodingTable[(juce::uint8) digits[i + 1]];
        const auto c = decodingTable[(juce::uint8) digits[i + 2]], d = decodingTable[(juce::uint8) digits[i + 3]];

        if ((a | b | c | d) < 0)
            break;

        const auto bits = (juce::uint32) a | ((juce::uint32) b << 6) | ((juce::uint32) c << 12) | ((juce::uint32) d << 18);
        out[written] = (juce::uint8) bits;
        out[written + 1] = (juce::uint8) (bits >> 8);
        out[written + 2] = (juce::uint8) (bits >> 16);
        written += 3;
        numDigits += 4;
        i += 4;
    }

    juce::uint32 bits = 0;
    int numBits = 0;

    for (; i < numChars; ++i)
    {
        const auto value = decodingTable[(juce::uint8) digits[i]];

        if (value == skipCharacter)
            continue;

        ++numDigits;

        if (written >= capacity)
            continue; // only counting now

        bits |= (juce::uint32) value << numBits;
        numBits += 6;

        if (numBits >= 8)
        {
            out[written++] = (juce::uint8) bits;
            bits >>= 8;
            numBits -= 8;
        }
    }

    // A last partial byte is kept, as JUCE keeps it.
    if (written < capacity && numBits > 0)
        out[written++] = (juce::uint8) bits;

    dest.setSize (written, false);
    const auto whole = numDigits / 4 * 3 + (numDigits % 4) * 6 / 8;
    return count <= whole;
}

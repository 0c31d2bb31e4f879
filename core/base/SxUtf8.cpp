#include "core/base/SxUtf8.h"

#include <cstdint>
#include <cstring>

namespace
{
/** The length of the valid UTF-8 sequence starting at data, or 0 when it is invalid. */
size_t validSequenceLength (const juce::uint8* data, size_t available) noexcept
{
    const auto lead = data[0];

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    juce::uint8 low = 0x80, high = 0xbf; // allowed range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
    }
    else
        return 0; // continuation byte, overlong lead (c0, c1) or f5..ff

    if (available < length || data[1] < low || data[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if ((data[i] & 0xc0) != 0x80)
            return 0;

    return length;
}
} // namespace

bool isStrictUtf8 (const char* data, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < numBytes;)
    {
        // Long runs of plain ASCII (encoded images) are checked eight bytes at a time.
        if (i + 8 <= numBytes)
        {
            uint64_t word;
            std::memcpy (&word, bytes + i, 8);
            constexpr uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;

            if (((word | (word - ones)) & highBits) == 0) // no byte with its top bit set, and none zero
            {
                i += 8;
                continue;
            }
        }

        if (bytes[i] < 0x80)
        {
            if (bytes[i] == 0)
                return false;

            ++i;
            continue;
        }

        const auto length = validSequenceLength (bytes + i, numBytes - i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

namespace
{
/** Copies the valid sequences and turns every byte of an invalid one into its Latin-1 character. */
juce::String repairUtf8 (const char* data, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    juce::MemoryOutputStream out (numBytes + numBytes / 2 + 1);

    for (size_t i = 0; i < numBytes;)
    {
        const auto length = bytes[i] == 0 ? 0 : validSequenceLength (bytes + i, numBytes - i);

        if (length > 0)
        {
            out.write (bytes + i, length);
            i += length;
        }
        else
        {
            if (bytes[i] != 0) // a zero cannot be part of a string
                out.appendUTF8Char ((juce::juce_wchar) bytes[i]);

            ++i;
        }
    }

    return out.toUTF8();
}
} // namespace

juce::String makeValidUtf8 (const char* data, size_t numBytes)
{
    if (isStrictUtf8 (data, numBytes))
        return juce::String::fromUTF8 (data, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max()));

    return repairUtf8 (data, numBytes);
}

juce::String makeValidUtf8 (const juce::String& text)
{
    const auto* data = text.toRawUTF8();
    const auto numBytes = std::strlen (data);
    return isStrictUtf8 (data, numBytes) ? text : repairUtf8 (data, numBytes);
}

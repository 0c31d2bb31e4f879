#include "gpu/shaders/GPUShaderText.h"

#include <vector>

namespace
{
/** The 6-bit value of a base64 character, or -1 outside the alphabet. */
int base64Value (juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return (int) (c - 'A');

    if (c >= 'a' && c <= 'z')
        return (int) (c - 'a') + 26;

    if (c >= '0' && c <= '9')
        return (int) (c - '0') + 52;

    if (c == '+')
        return 62;

    if (c == '/')
        return 63;

    return -1;
}
} // namespace

std::string decodeBase64 (const juce::String& text)
{
    std::string bytes;
    uint32_t group = 0;
    int groupLength = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int value = base64Value (*p);

        if (value < 0)
            break;

        group = (group << 6) | (uint32_t) value;

        if (++groupLength == 4)
        {
            bytes.push_back ((char) ((group >> 16) & 0xff));
            bytes.push_back ((char) ((group >> 8) & 0xff));
            bytes.push_back ((char) (group & 0xff));
            group = 0;
            groupLength = 0;
        }
    }

    // A tail of k characters carries k - 1 bytes, the missing characters counting as zero bits.
    if (groupLength >= 2)
    {
        group <<= 6 * (4 - groupLength);
        bytes.push_back ((char) ((group >> 16) & 0xff));

        if (groupLength == 3)
            bytes.push_back ((char) ((group >> 8) & 0xff));
    }

    return bytes;
}

juce::String unscrambleShaderSource (const juce::String& key, const juce::String& scrambledText)
{
    // The low byte of each key character (the keys are ASCII).
    std::vector<uint8_t> keyBytes;

    for (auto p = key.getCharPointer(); ! p.isEmpty(); ++p)
        keyBytes.push_back ((uint8_t) (*p & 0xff));

    if (keyBytes.empty())
        return {};

    const auto bytes = decodeBase64 (scrambledText);
    std::vector<juce::juce_wchar> characters (bytes.size() + 1, 0);

    // One byte is one character (the plain texts are ASCII; a wrong key gives Latin-1
    // garbage that fails to compile, never invalid text).
    for (size_t i = 0; i < bytes.size(); ++i)
        characters[i] = (juce::juce_wchar) ((uint8_t) bytes[i] ^ keyBytes[i % keyBytes.size()]);

    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

juce::String stripPrecisionQualifiers (const juce::String& source)
{
    return source.replace ("precision highp float;", {})
        .replace ("precision highp int;", {})
        .replace ("highp ", {})
        .replace ("mediump ", {})
        .replace ("lowp ", {});
}

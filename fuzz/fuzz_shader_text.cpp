// The text steps of the GPU library's shader sources: base64 decoding, unscrambling with a
// key and the desktop-GL stripping of precision qualifiers. Any text must decode to at most
// three bytes per four characters, survive a round trip through JUCE's encoder, unscramble
// to no more characters than it decodes to, and never grow when stripped.
// Input: the first byte's low four bits give the key's length, the key follows, the rest is
// the stored text.

#include "gpu/shaders/GPUShaderText.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const size_t keyLength = std::min<size_t> (data[0] & 15u, size - 1);
    const auto* key = reinterpret_cast<const char*> (data + 1);
    const auto* text = reinterpret_cast<const char*> (data + 1 + keyLength);
    const auto textLength = std::min<size_t> (size - 1 - keyLength, 65536);

    if (! juce::CharPointer_UTF8::isValidString (key, (int) keyLength) || ! juce::CharPointer_UTF8::isValidString (text, (int) textLength))
        return 0;

    const auto keyText = juce::String::fromUTF8 (key, (int) keyLength);
    const auto storedText = juce::String::fromUTF8 (text, (int) textLength);

    const auto decoded = decodeBase64 (storedText);

    if (decoded.size() > (size_t) storedText.length() * 3 / 4 + 2)
        __builtin_trap();

    // Decoding what JUCE encodes gives the bytes back.
    if (decodeBase64 (juce::Base64::toBase64 (decoded.data(), decoded.size())) != decoded)
        __builtin_trap();

    const auto plain = unscrambleShaderSource (keyText, storedText);

    if ((size_t) plain.length() > decoded.size() || (keyText.isEmpty() && plain.isNotEmpty()))
        __builtin_trap();

    if (stripPrecisionQualifiers (storedText).length() > storedText.length())
        __builtin_trap();

    return 0;
}

// The preset strip's readers of outside files: a preset's "VER3" thumbnail record and
// embedded picture, a side thumbnail's bytes, the stored favourites text and the order of
// two file names. The first byte chooses where the rest goes.

#include "panels/presets/PresetFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto* rest = data + 1;
    const size_t restSize = size - 1;

    // Stored names and settings text are valid UTF-8; JUCE reads malformed bytes into
    // characters (";" among them) that real settings never hold, so the text branches skip them.
    const bool validText = juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (rest), (int) restSize);

    switch (data[0] % 4)
    {
        case 0:
        {
            const auto picture = extractEmbeddedThumbnail (rest, restSize);

            if (picture.isValid() && (juce::int64) picture.getWidth() * picture.getHeight() > maxThumbnailPixels)
                __builtin_trap();

            break;
        }

        case 1:
        {
            const auto picture = decodeThumbnailData (rest, restSize);

            if (picture.isValid() && (juce::int64) picture.getWidth() * picture.getHeight() > maxThumbnailPixels)
                __builtin_trap();

            break;
        }

        case 2:
        {
            if (! validText)
                break;

            const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (rest), (int) restSize);
            const auto names = parseFavouriteNames (text);

            // No name holds the separator, and writing the names and reading them back
            // gives the same names.
            for (const auto& n : names)
                if (n.containsChar (';'))
                    __builtin_trap();

            if (parseFavouriteNames (makeFavouriteText (names)) != names)
                __builtin_trap();

            break;
        }

        default:
        {
            const auto split = restSize / 2;

            if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (rest), (int) split)
                || ! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (rest + split), (int) (restSize - split)))
                break;

            const auto a = juce::String::fromUTF8 (reinterpret_cast<const char*> (rest), (int) split);
            const auto b = juce::String::fromUTF8 (reinterpret_cast<const char*> (rest + split), (int) (restSize - split));

            // The order is antisymmetric and every name equals itself.
            const int ab = comparePresetFileNames (a, b), ba = comparePresetFileNames (b, a);

            if ((ab < 0) != (ba > 0) || comparePresetFileNames (a, a) != 0)
                __builtin_trap();

            break;
        }
    }

    return 0;
}

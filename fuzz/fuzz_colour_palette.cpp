// Saved colour palettes are files anyone can drop into the palette folder: reading one
// must never crash, follow a document type declaration or size anything by its count.

#include "extras/colour/SxColorPaletteList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) maxPaletteFileBytes)
        return 0;

    const auto colours = parseColourPalette (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    if (colours && colours->size() > (size_t) maxPaletteColours)
        __builtin_trap();

    return 0;
}

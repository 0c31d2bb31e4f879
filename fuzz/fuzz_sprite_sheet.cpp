// Sprite-sheet descriptions as they arrive beside an atlas: property-list XML with
// "count" and numbered frame keys. The first byte picks the atlas size and scale, the
// rest is the description. Counts and frame rectangles are outside input: loading must
// stay bounded, frames reaching outside the atlas read only what lies inside it, and
// every frame operation must run without undefined behaviour. CPU only.

#include "brushes/sheets/SpriteSheet.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const int side = 1 + (data[0] & 31);
    const float scale = 0.25f * (float) (1 + (data[0] >> 5));
    auto* atlas = new SxImageRgbaBytes (side, side + 3);

    for (int i = 0; i < atlas->width * atlas->height; ++i)
        atlas->pixels[i] = 0x80402010u * (uint32_t) (i + 1);

    SpriteSheet sheet;
    sheet.loadDescription (atlas, juce::String::fromUTF8 ((const char*) data + 1, (int) size - 1), scale);

    SxStrokePoint out;
    float coords[8];

    for (int i = -1; i <= sheet.getNumFrames(); ++i)
    {
        sheet.getFrameSize (out, i, { 10.0f, 10.0f });
        sheet.getFrameTexCoords (i, coords);
        const auto part = sheet.extractFrameImage (i);
    }

    sheet.getSmallestFrameExtent ({ 7.0f, 3.0f });
    SpriteSheet other;
    other.setImage (new SxImageRgbaBytes (5, 2), true);
    SpriteSheetList list;
    list.push_back (&sheet);
    list.push_back (&other);
    list.unifySheetSizes();
    return 0;
}

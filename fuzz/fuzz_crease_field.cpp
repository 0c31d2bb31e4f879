// Crease records and segments as they arrive from a preset or an undo state. The
// input is split into up to eight nested plist texts (one crease record each,
// separated by NUL bytes) and segment end points taken from the same bytes. Whatever
// loads must render into a small height map without crashing or producing NaN.

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxCreaseHeightField.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;

    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;
    size_t start = 0;

    for (size_t i = 0; i <= size && creases.size() < 8; ++i)
    {
        if (i < size && data[i] != 0)
            continue;

        SxPropertySet parent;
        setPropertyString (parent, "crease", juce::String::fromUTF8 ((const char*) data + start, (int) (i - start)));
        SxCreaseData crease;
        crease.loadFromPropertySet (parent, "crease");
        creases.push_back (crease);

        // End points from the bytes after the record (any bit pattern, NaN included).
        float coords[4] = { 3.0f, 4.0f, 40.0f, 20.0f };
        const size_t available = size - std::min (size, i + 1);
        std::memcpy (coords, data + std::min (size, i + 1), std::min (available, sizeof (coords)));
        SxSegment segment;
        segment.mPt1 = { coords[0], coords[1] };
        segment.mPt2 = { coords[2], coords[3] };
        segments.push_back (segment);
        start = i + 1;
    }

    // Lists of unequal length are outside input too.
    if (size > 0 && (data[0] & 1) != 0)
        segments.push_back (segments.front());

    SxImageAlphaByte texture (7, 5);
    for (int i = 0; i < 35; ++i)
        texture.pixels[i] = (uint8_t) (i * 37);

    auto map = SxHeightMap::create (48, 36);
    auto second = SxHeightMap::create (48, 36);
    renderCreaseHeightField (*map, second.get(), segments, creases, &texture, 1.0f);

    for (int i = 0; i < 48 * 36; ++i)
        if (! std::isfinite (map->data[i]) || ! std::isfinite (second->data[i]))
            __builtin_trap();

    // The single-crease and fold-over forms read the same records.
    for (size_t i = 0; i < creases.size(); ++i)
        renderSingleCrease (segments[i], *map, creases[i], &texture);

    SxImageRgbaBytes picture (48, 36), target (48, 36);
    picture.fill (0xff8040c0u);
    renderFoldOver (picture, target, *map, segments, creases, &texture, 0.5f);

    for (int i = 0; i < 48 * 36; ++i)
        if (! std::isfinite (map->data[i]))
            __builtin_trap();

    return 0;
}

// Stored placements and segments come from presets and projects: any text under the
// key must load into a placement that then draws, hit-tests and overlaps without
// touching memory outside the images, and into a segment without a crash.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxPlacement.h"
#include "core/geometry/SxPolyline.h"
#include "core/properties/SxPropertySet.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    // The first byte picks the mode and the image size of the load.
    const int mode = data[0] & 1;
    const auto imageSize = pointAt (1 + (data[0] >> 1) * 37, 1 + data[1] * 13);
    const auto* chars = reinterpret_cast<const char*> (data + 2);
    const auto length = (int) std::min<size_t> (size - 2, 16384);

    if (! juce::CharPointer_UTF8::isValidString (chars, length))
        return 0;

    SxPropertySet set;
    set.setValue ("placement", juce::String::fromUTF8 (chars, length));

    SxPlacement placement;
    placement.loadFromPropertySet (set, "placement", imageSize, mode);

    SxSegment segment;
    segment.loadFromPropertySet (set, "placement");

    SxImageRgbaBytes image (24, 16);
    SxImageAlphaByte mask (24, 16);
    const SxImageRgbaBytes source (3, 5);
    const SxBounds clip { -5.0f, 3.0f, 40.0f, 9.0f };

    placement.paintImage (image, source, nullptr, true, true, 0.75f);
    placement.paintImageThrough (image, source, placement, &clip, true);
    placement.paintMask (mask, mask, &clip, true, false, 1.0f);
    placement.paintCoverage (mask, nullptr, true);
    placement.paintMaskTinted (image, mask, 0x80ff00ffu, nullptr, false, true, 1.0f);
    placement.paintBorderMask (mask, 1.0f, nullptr);

    SxPointList outline (std::begin (placement.corners), std::end (placement.corners));
    fillPolygon (outline, mask, 200);
    drawPolylineMask (outline, mask);

    juce::ignoreUnused (placement.overlaps (SxPlacement (pointAt (12, 8), pointAt (10, 6), 0.3)),
                        placement.intersectsBounds ({ 0, 0, 23, 15 }),
                        placement.containsPoint (pointAt (5, 5)));

    // Saved and reloaded, the placement stays loadable.
    SxPropertySet again;
    placement.saveToPropertySet (again, "p", imageSize, mode);
    placement.loadFromPropertySet (again, "p", imageSize, mode);
    return 0;
}

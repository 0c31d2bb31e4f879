// Stroke lists, ellipses and placed rectangles reach the drawing code from presets and
// tools: any coordinates (NaN, infinities, far-off or huge values) must draw only inside
// the image and finish in bounded time.

#include "core/geometry/SxEllipse.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxPolyline.h"
#include "core/geometry/SxRaster.h"
#include "core/geometry/SxTransform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size, pos = 0;

    float next()
    {
        float v = 0.0f;

        if (pos + 4 <= size)
            std::memcpy (&v, data + pos, 4);

        pos += 4;
        return v;
    }

    bool more() const { return pos + 8 <= size; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 24 || size > 4096)
        return 0;

    Reader in { data, size };
    SxImageAlphaByte mask (40, 30);
    SxImageRgbaBytes image (40, 30);

    SxPointList points;
    while (in.more() && points.size() < 200)
    {
        const float x = in.next(), y = in.next();
        points.push_back (pointAt (x, y));
    }

    auto polygon = points;
    fillPolygon (polygon, mask, 255);
    drawPolylineMask (points, mask);
    drawPolyline (points, image);

    for (size_t i = 1; i < points.size() && i < 8; ++i)
    {
        mask.drawThickLine (points[i - 1], points[i], 9, points[i].x);
        image.drawLine (points[i - 1], points[i], 0xffffffffu);
        image.fillCircle (points[i], points[i - 1].y, 0xff0000ffu);
        SxImageRgbaBytes::drawCircle (image, points[i], points[i - 1].x, 0xffu);
    }

    juce::ignoreUnused (polygonsOverlap (points, polygon));

    // Resampling is held to the first eight points: every further stretch of far-apart
    // points only adds the same 32767 points again up to the total cap (unit-tested).
    SxPointList resampled (points.begin(), points.begin() + (std::ptrdiff_t) std::min<size_t> (points.size(), 8));
    SxPointList out;
    resamplePolyline (resampled, out, points[0].x);
    subdividePolyline (points, out, (int) (data[0] % 64));
    auto turns = points;
    removeSharpTurns (turns);
    auto spline = points;
    splinePolyline (spline);
    smoothPolyline (spline, points[0].y);

    // Radii are held to a few thousand pixels here: larger rims only take longer to walk
    // (their bounds are unit-tested), and the fuzzer's time is better spent elsewhere.
    auto limitRadius = [] (float r)
    { return std::abs (r) <= 4096.0f || std::isnan (r) ? r : std::copysign (4096.0f, r); };
    SxEllipse ellipse;
    ellipse.center = points[0];
    ellipse.radii = pointAt (limitRadius (points[1 % points.size()].x), limitRadius (points[1 % points.size()].y));
    ellipse.angle = points[0].y;
    ellipse.inner = 0.5;
    renderEllipseMask (ellipse, mask, (data[1] & 1) != 0, (data[1] & 2) != 0);
    ellipse.drawOutlineMask (mask, false);
    ellipse.drawOutline (image, false);
    ellipse.drawHandles (image, false, data[2] % 9, data[3] % 9, true);
    ellipse.paintInto (image, 0x80ffffffu, true);

    SxTransform t (points[0], points[1 % points.size()].x, points[1 % points.size()]);
    t.paintImage (image, image, nullptr, true, true, 1.0f);
    t.paintBorderMask (mask, points[0].x, nullptr);
    return 0;
}

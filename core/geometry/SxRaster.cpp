/*
 * Turns float boxes and corner points into whole-pixel boxes. Coordinates pass through
 * truncCoordinate, so huge or infinite values become clamped ints. pixelSpanOf then clips to the
 * image, giving inclusive ranges a caller can loop over without further bounds tests.
 */
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cmath>

SxPixelSpan pixelSpanOf (const SxBounds& box, int width, int height) noexcept
{
    SxPixelSpan span;

    // truncCoordinate maps NaN to 0, which could make column or row 0 count as covered, so the
    // default empty span is returned first.
    if (std::isnan (box.left) || std::isnan (box.top) || std::isnan (box.right) || std::isnan (box.bottom))
        return span;

    // First index: the truncated edge; last index: the largest whole number <= the edge.
    span.x0 = truncCoordinate (box.left);
    span.y0 = truncCoordinate (box.top);
    // Rounding down matters below zero: a right edge of -0.5 gives -1 and an empty span, where
    // truncation would give 0 and cover column 0.
    span.x1 = truncCoordinate (std::floor ((double) box.right));
    span.y1 = truncCoordinate (std::floor ((double) box.bottom));

    span.x0 = span.x0 > 0 ? span.x0 : 0;
    span.y0 = span.y0 > 0 ? span.y0 : 0;
    span.x1 = span.x1 < width - 1 ? span.x1 : width - 1;
    span.y1 = span.y1 < height - 1 ? span.y1 : height - 1;
    return span;
}

SxPixelSpan pixelSpanOf (const SxBounds* box, int width, int height) noexcept
{
    if (box != nullptr)
        return pixelSpanOf (*box, width, height);

    return { 0, 0, width - 1, height - 1 };
}

SxBounds integerBoxOf (const SxStrokePoint* points, int count) noexcept
{
    if (count <= 0)
        return SxBounds::empty();

    int minX = std::min (truncCoordinate (points[0].x), 50000);
    int minY = std::min (truncCoordinate (points[0].y), 50000);
    int maxX = std::max (truncCoordinate (points[0].x), 0);
    int maxY = std::max (truncCoordinate (points[0].y), 0);

    for (int i = 1; i < count; ++i)
    {
        const int x = truncCoordinate (points[i].x), y = truncCoordinate (points[i].y);
        minX = std::min (minX, x);
        minY = std::min (minY, y);
        maxX = std::max (maxX, x);
        maxY = std::max (maxY, y);
    }

    // Corners at x = 10 and 20 give edges 10 and 19, ten columns when read as an inclusive range.
    return { (float) minX, (float) minY, (float) (maxX - 1), (float) (maxY - 1) };
}

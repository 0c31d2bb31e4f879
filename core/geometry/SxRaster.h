#pragma once

#include "core/geometry/SxGeometry.h"

#include <cstdint>
#include <utility>

//==============================================================================
// Small raster helpers shared by the drawing, compositing and polygon code:
// defined float-to-pixel conversion, the pixels a box covers, and the integer
// line rule. Any thread.

/** A new point at (x, y) (pressure 1, no orientation or tilt). */
inline SxStrokePoint pointAt (double x, double y) noexcept
{
    SxStrokePoint p;
    p.x = (float) x;
    p.y = (float) y;
    return p;
}

/** Truncates toward zero like a C cast, but defined for every input: NaN gives 0
    and values beyond +/- 2^29 are clamped to that (far outside any image), so the
    integer arithmetic that follows cannot overflow.
*/
inline int truncCoordinate (double v) noexcept
{
    constexpr double limit = 536870912.0; // 2^29

    if (v >= -limit && v <= limit)
        return (int) v;

    return v > 0.0 ? (int) limit : (v < 0.0 ? -(int) limit : 0);
}

/** An inclusive range of pixel columns and rows; empty when x0 > x1 or y0 > y1. */
struct SxPixelSpan
{
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;

    bool isEmpty() const noexcept { return x0 > x1 || y0 > y1; }
};

/** The pixels a box covers under the image code's rule: rows from (int) top while
    row <= bottom, columns from (int) left while column <= right, limited to a
    width x height image. A box with a NaN edge covers nothing.
*/
SxPixelSpan pixelSpanOf (const SxBounds& box, int width, int height) noexcept;

/** pixelSpanOf the box, or every pixel of the image when box is null. */
SxPixelSpan pixelSpanOf (const SxBounds* box, int width, int height) noexcept;

/** The pixels of the one-pixel line from (x0, y0) to (x1, y1) (coordinates already
    truncated): one pixel per step of the longer axis, each computed on its own as
    x0 + (y - y0) * dx / dy (or the same across), visited only where it lies inside a
    width x height image. A line whose ends are the same pixel visits that pixel.
*/
template <typename SetPixel>
void forEachLinePixel (int x0, int y0, int x1, int y1, int width, int height, SetPixel&& setPixel)
{
    if (x0 == x1 && y0 == y1)
    {
        if (x0 >= 0 && y0 >= 0 && x0 < width && y0 < height)
            setPixel (x0, y0);

        return;
    }

    const int columnMin = x0 < x1 ? x0 : x1;
    const int columnMax = x0 < x1 ? x1 : x0;
    const int rowMin = y0 < y1 ? y0 : y1;
    const int rowMax = y0 < y1 ? y1 : y0;
    const int firstColumn = columnMin > 0 ? columnMin : 0;
    const int lastColumn = columnMax < width - 1 ? columnMax : width - 1;
    const int firstRow = rowMin > 0 ? rowMin : 0;
    const int lastRow = rowMax < height - 1 ? rowMax : height - 1;
    const int64_t dx = (int64_t) x1 - x0;
    const int64_t dy = (int64_t) y1 - y0;

    if ((dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy))
    {
        for (int y = firstRow; y <= lastRow; ++y)
        {
            const int64_t x = x0 + ((int64_t) y - y0) * dx / dy;

            if (x >= firstColumn && x <= lastColumn)
                setPixel ((int) x, y);
        }
    }
    else
    {
        for (int x = firstColumn; x <= lastColumn; ++x)
        {
            const int64_t y = y0 + ((int64_t) x - x0) * dy / dx;

            if (y >= firstRow && y <= lastRow)
                setPixel (x, (int) y);
        }
    }
}

/** forEachLinePixel between two points, each truncated to whole pixels first. */
template <typename SetPixel>
void forEachLinePixel (const SxStrokePoint& from, const SxStrokePoint& to, int width, int height, SetPixel&& setPixel)
{
    forEachLinePixel (truncCoordinate (from.x), truncCoordinate (from.y), truncCoordinate (to.x), truncCoordinate (to.y), width, height, std::forward<SetPixel> (setPixel));
}

/** The integer box of points (corners of a turned shape): the first point seeds the
    minimum (capped at 50000) and the maximum (floored at 0), the others lower or
    raise them, all truncated; the result is (minX, minY, maxX - 1, maxY - 1).
*/
SxBounds integerBoxOf (const SxStrokePoint* points, int count) noexcept;

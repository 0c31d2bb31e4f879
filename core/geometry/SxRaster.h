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

namespace sx_raster_detail
{
/** The smallest n in a..b at which holds (n) is true, or b when it is true nowhere
    before b; holds must go from false to true once as n grows. A binary search.
*/
template <typename Holds>
int64_t firstWhere (int64_t a, int64_t b, Holds&& holds)
{
    while (a < b)
    {
        const int64_t mid = a + (b - a) / 2;

        if (holds (mid))
            b = mid;
        else
            a = mid + 1;
    }

    return a;
}

/** Narrows first..last (steps of a line's longer axis) to the steps whose coordinate
    on the other axis, across (step), lies in lo..hi. across must be monotonic over
    first..last (rising or falling); the result is empty (first > last) when no step
    qualifies. Two binary searches, whatever the length of the line.
*/
template <typename Across>
void limitStepsToAcross (int64_t& first, int64_t& last, int64_t lo, int64_t hi, Across&& across)
{
    if (first > last)
        return;

    const int64_t end = last + 1;

    if (across (first) <= across (last))
    {
        const int64_t from = firstWhere (first, end, [&] (int64_t t) { return across (t) >= lo; });
        last = firstWhere (first, end, [&] (int64_t t) { return across (t) > hi; }) - 1;
        first = from;
    }
    else
    {
        const int64_t from = firstWhere (first, end, [&] (int64_t t) { return across (t) <= hi; });
        last = firstWhere (first, end, [&] (int64_t t) { return across (t) < lo; }) - 1;
        first = from;
    }
}
} // namespace sx_raster_detail

/** The pixels of the one-pixel line from (x0, y0) to (x1, y1) (coordinates already
    truncated): one pixel per step of the longer axis, each computed on its own as
    x0 + (y - y0) * dx / dy (or the same across), visited only where it lies inside a
    width x height image. A line whose ends are the same pixel visits that pixel.

    The line is clipped to the image before it is walked: only the steps whose pixel
    lies inside are visited, so a line costs the pixels it draws, however long it is.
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

    if (firstColumn > lastColumn || firstRow > lastRow)
        return; // the line's box misses the image

    const int64_t dx = (int64_t) x1 - x0;
    const int64_t dy = (int64_t) y1 - y0;

    if ((dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy))
    {
        auto columnAt = [x0, y0, dx, dy] (int64_t y) { return x0 + (y - y0) * dx / dy; };
        int64_t first = firstRow, last = lastRow;

        if (columnMin < firstColumn || columnMax > lastColumn)
            sx_raster_detail::limitStepsToAcross (first, last, firstColumn, lastColumn, columnAt);

        for (int64_t y = first; y <= last; ++y)
            setPixel ((int) columnAt (y), (int) y);
    }
    else
    {
        auto rowAt = [x0, y0, dx, dy] (int64_t x) { return y0 + (x - x0) * dy / dx; };
        int64_t first = firstColumn, last = lastColumn;

        if (rowMin < firstRow || rowMax > lastRow)
            sx_raster_detail::limitStepsToAcross (first, last, firstRow, lastRow, rowAt);

        for (int64_t x = first; x <= last; ++x)
            setPixel ((int) x, (int) rowAt (x));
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

#include "artistic/regions/SxRegionLabels.h"

#include "artistic/regions/SxScanlineFill.h"

#include "core/geometry/SxRaster.h"
#include "core/image/SxPixelOps.h"
#include "filters/blurs/SxMedianFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
//==============================================================================
/** One polygon edge between two whole-number rows, lower (smaller) row first. */
struct Edge
{
    int64_t xLower, rowLower, rowUpper, dx, dy;

    /** x on a row of the edge: the integer steps x += dx / dy with the error term
        2 (dx mod dy) that moves x one further each time it passes +-dy, in closed form
        (the same columns row by row, without walking rows outside the image). */
    int64_t xAt (int64_t row) const noexcept
    {
        const int64_t n = row - rowLower;
        const int64_t whole = dx / dy, rest = dx % dy;
        const int64_t magnitude = rest < 0 ? -rest : rest;
        const int64_t numerator = 2 * n * magnitude - dy + 2 * dy - 1;
        const int64_t corrections = numerator >= 0 ? numerator / (2 * dy) : -((-numerator + 2 * dy - 1) / (2 * dy));
        return xLower + n * whole + (rest < 0 ? -corrections : corrections);
    }

    /** True when this edge sorts before the other on a row: smaller x, ties by slope. */
    bool sortsBefore (const Edge& other, int64_t row) const noexcept
    {
        const int64_t a = xAt (row), b = other.xAt (row);
        return a < b || (a == b && dx * other.dy < other.dx * dy);
    }
};
} // namespace

//==============================================================================
RegionLabelMap::RegionLabelMap (int w, int h)
    : width (std::max (0, w)), height (std::max (0, h)), labels ((size_t) width * (size_t) height, 0)
{
}

void RegionLabelMap::clear() noexcept
{
    std::fill (labels.begin(), labels.end(), (uint16_t) 0);
}

void floodLabel (const SxImageAlphaByte& image, RegionLabelMap& map, uint8_t threshold, SxBounds& box, int x, int y, int16_t label)
{
    const int width = std::min (image.width, map.width), height = std::min (image.height, map.height);

    // Label 0 would mark nothing and the fill would never settle.
    if (label == 0 || image.pixels == nullptr)
    {
        box = SxBounds::empty();
        return;
    }

    // A region of w h pixels never needs more than 2 w h + 1 pops: the fill is never cut.
    box = scanlineFill (
        width, height, x, y, 2 * (int64_t) width * height + 1, [&] (int px, int py)
        { return image.getLinePointer (py)[px] >= threshold && map.getLinePointer (py)[px] == 0; },
        [&] (int px, int py)
        { map.getLinePointer (py)[px] = (uint16_t) label; });
}

void floodLabelRamp (const SxImageAlphaByte& source, SxImageAlphaByte& output, uint8_t threshold, SxBounds& box, int x, int y)
{
    const int width = std::min (source.width, output.width), height = std::min (source.height, output.height);

    if (source.pixels == nullptr || output.pixels == nullptr)
    {
        box = SxBounds::empty();
        return;
    }

    uint8_t ramp[256] {};

    for (int v = threshold; v < 256; ++v)
    {
        // A threshold of 255 leaves no range: its one level is the top of the ramp.
        const int w = threshold == 255 ? 255 : (int) ((float) (v - threshold) / (float) (255 - threshold) * 255.0f);
        ramp[v] = (uint8_t) (w == 255 ? 255 : w + 1);
    }

    box = scanlineFill (
        width, height, x, y, 2 * (int64_t) width * height + 1, [&] (int px, int py)
        { return source.getLinePointer (py)[px] >= threshold && output.getLinePointer (py)[px] == 0; },
        [&] (int px, int py)
        { output.getLinePointer (py)[px] = ramp[source.getLinePointer (py)[px]]; });
}

void labelRegions (const SxImageAlphaByte& image, RegionLabelMap* map, std::vector<SxBounds>& regions,
                   std::vector<SxStrokePoint>& seeds, uint8_t threshold, bool separate, const SxBounds* area)
{
    if (map != nullptr)
        map->clear();

    if (image.isEmpty())
        return;

    const auto span = pixelSpanOf (area, image.width, image.height);

    if (span.isEmpty())
        return;

    if (! separate)
    {
        SxBounds box = SxBounds::empty();
        bool found = false;

        for (int y = span.y0; y <= span.y1; ++y)
        {
            const uint8_t* row = image.getLinePointer (y);

            for (int x = span.x0; x <= span.x1; ++x)
            {
                if (row[x] < threshold)
                    continue;

                box.expandToInclude (pointAt (x, y));
                found = true;

                if (map != nullptr && x < map->width && y < map->height)
                    map->getLinePointer (y)[x] = 1;
            }
        }

        if (found)
            regions.push_back (box);

        return;
    }

    std::unique_ptr<RegionLabelMap> temporary;

    if (map == nullptr)
    {
        temporary = std::make_unique<RegionLabelMap> (image.width, image.height);
        map = temporary.get();
    }

    constexpr int maxRegions = 1000;
    int found = 0;

    for (int y = span.y0; y <= std::min (span.y1, map->height - 1) && found < maxRegions; ++y)
    {
        const uint8_t* row = image.getLinePointer (y);

        for (int x = span.x0; x <= std::min (span.x1, map->width - 1) && found < maxRegions; ++x)
        {
            if (row[x] < threshold || map->getLinePointer (y)[x] != 0)
                continue;

            SxBounds box;
            floodLabel (image, *map, threshold, box, x, y, (int16_t) (found + 1));
            regions.push_back (box);
            seeds.push_back (pointAt (x, y));
            ++found;
        }
    }
}

bool binariseMaskRegions (SxImageAlphaByte& mask, int maxRegions)
{
    if (mask.isEmpty())
        return false;

    auto copy = mask.clone();
    const size_t count = (size_t) mask.width * (size_t) mask.height;

    for (size_t i = 0; i < count; ++i)
        copy->pixels[i] = copy->pixels[i] >= 128 ? 255 : 0;

    const SxBounds whole { 0.0f, 0.0f, (float) mask.width - 1.0f, (float) mask.height - 1.0f };

    if (copy->getBoundsAbove (200) == whole)
        copy->invertRegion (nullptr);

    auto countRegions = [&]
    {
        std::vector<SxBounds> regions;
        std::vector<SxStrokePoint> seeds;
        labelRegions (*copy, nullptr, regions, seeds, 200, true);
        return (int) regions.size();
    };

    int regions = countRegions();

    if (regions > maxRegions)
    {
        medianFilterAlpha (*copy, *copy, std::max (mask.width, mask.height) / 1024 * 5);
        regions = countRegions();
    }

    if (regions > maxRegions || regions == 0)
        return false;

    mask.copyPixelsFrom (*copy);
    return true;
}

void fillPolygonAlpha (SxImageAlphaByte& mask, const std::vector<SxStrokePoint>& points, float value)
{
    if (mask.isEmpty() || points.size() < 2 || ! std::isfinite (value))
        return;

    for (const auto& p : points)
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return;

    const auto fill = (uint8_t) (value <= 1.0f ? truncToByte (value * 255.0f) : truncToByte (value));

    // The edges, closing the polygon when its ends differ.
    std::vector<Edge> edges;
    const size_t count = points.size();
    const bool closed = points.front().x == points.back().x && points.front().y == points.back().y;
    const size_t numEdges = closed ? count - 1 : count;

    for (size_t i = 0; i < numEdges; ++i)
    {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % count];
        int64_t xa = truncCoordinate (a.x), ya = truncCoordinate (a.y);
        int64_t xb = truncCoordinate (b.x), yb = truncCoordinate (b.y);

        if (ya == yb)
            continue;

        if (ya > yb)
        {
            std::swap (xa, xb);
            std::swap (ya, yb);
        }

        edges.push_back ({ xa, ya, yb, xb - xa, yb - ya });
    }

    if (edges.empty())
        return;

    // Edges enter in the order of their lower rows (polygon order within a row).
    std::stable_sort (edges.begin(), edges.end(), [] (const Edge& a, const Edge& b)
                      { return a.rowLower < b.rowLower; });

    int64_t lastRow = 0;

    for (const auto& e : edges)
        lastRow = std::max (lastRow, e.rowUpper);

    lastRow = std::min<int64_t> (lastRow, mask.height - 1);
    std::vector<const Edge*> active;
    size_t next = 0;

    // The active list as the row-by-row walk keeps it: an edge leaves on its upper
    // row, new edges go in before the first edge further right (ties by slope), and
    // the list is never re-sorted. Rows above the mask are visited only where an edge
    // starts or ends there.
    auto enterRow = [&] (int64_t row)
    {
        active.erase (std::remove_if (active.begin(), active.end(), [row] (const Edge* e) { return e->rowUpper == row; }), active.end());

        for (; next < edges.size() && edges[next].rowLower == row; ++next)
        {
            const Edge& e = edges[next];
            auto position = std::find_if (active.begin(), active.end(), [&] (const Edge* other) { return e.sortsBefore (*other, row); });
            active.insert (position, &e);
        }
    };

    std::vector<int64_t> eventRows;

    for (const auto& e : edges)
    {
        if (e.rowLower < 0)
            eventRows.push_back (e.rowLower);

        if (e.rowUpper < 0)
            eventRows.push_back (e.rowUpper);
    }

    std::sort (eventRows.begin(), eventRows.end());
    eventRows.erase (std::unique (eventRows.begin(), eventRows.end()), eventRows.end());

    for (const int64_t row : eventRows)
        enterRow (row);

    for (int64_t row = std::max<int64_t> (0, edges.front().rowLower); row <= lastRow; ++row)
    {
        enterRow (row);
        uint8_t* out = mask.getLinePointer ((int) row);

        for (size_t i = 0; i + 1 < active.size(); i += 2)
        {
            const int64_t from = std::max<int64_t> (active[i]->xAt (row) + 1, 0);
            const int64_t to = std::min<int64_t> (active[i + 1]->xAt (row) - 1, mask.width - 1);

            if (from <= to)
                std::fill (out + from, out + to + 1, fill);
        }
    }
}

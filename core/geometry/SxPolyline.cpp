#include "core/geometry/SxPolyline.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
void copyExtraFields (SxStrokePoint& to, const SxStrokePoint& from) noexcept
{
    to.pressure = from.pressure;
    to.orientation = from.orientation;
    to.tiltX = from.tiltX;
    to.tiltY = from.tiltY;
}

// Longest run of points one stretch of resamplePolyline or one segment of
// subdividePolyline yields (their counters are 16 bits wide).
constexpr int maxPointsPerStretch = 32767;
} // namespace

void translatePoints (SxPointList& points, float dx, float dy)
{
    for (auto& p : points)
    {
        p.x += dx;
        p.y += dy;
    }
}

void smoothPolyline (SxPointList& points, float amount)
{
    const float keep = 1.0f - amount;

    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        const auto& prev = points[i - 1];
        const auto& next = points[i + 1];
        points[i].x = amount * (prev.x + next.x) / 2.0f + keep * points[i].x;
        points[i].y = amount * (prev.y + next.y) / 2.0f + keep * points[i].y;
    }
}

void splinePolyline (SxPointList& points)
{
    if (points.empty())
        return;

    const size_t n = points.size();
    SxPointList curve;
    curve.reserve (1 + (n > 2 ? (n - 2) * 20 : 0));
    curve.push_back (points.front());

    for (size_t i = 1; i + 2 <= n; ++i)
    {
        const auto& p0 = points[i - 1];
        const auto& p1 = points[i];
        const auto& p2 = points[i + 1];
        const auto& p3 = points[i + 2 < n ? i + 2 : 0];

        for (float t = 0.0f; t < 1.0f; t += 0.05f)
        {
            auto p = points.front();
            p.x = smoothCubicInterpolate (t, p0.x, p1.x, p2.x, p3.x);
            p.y = smoothCubicInterpolate (t, p0.y, p1.y, p2.y, p3.y);
            curve.push_back (p);
        }
    }

    points = std::move (curve);
}

void dropClosePoints (SxPointList& points, float spacing)
{
    if (points.size() < 2)
        return;

    // In place: the kept points move to the front.
    size_t kept = 1;

    for (size_t i = 1; i < points.size(); ++i)
    {
        const bool isLast = i + 1 == points.size();

        if (isLast || distanceBetween (points[kept - 1], points[i]) >= spacing)
            points[kept++] = points[i];
    }

    points.resize (kept);
}

namespace
{
/** One stretch of a resampling: its points k = 1..count lie at start + k x step; the
    point before the first is start, which sits at index first - 1 of the whole list. */
struct ResampledStretch
{
    SxStrokePoint start;
    float stepX = 0.0f, stepY = 0.0f;
    size_t first = 0;
    int count = 0;

    float xAt (int k) const noexcept { return start.x + (float) k * stepX; }
    float yAt (int k) const noexcept { return start.y + (float) k * stepY; }
    SxStrokePoint at (int k) const noexcept { return k == 0 ? start : pointAt (xAt (k), yAt (k)); }
};

/** How many k = 1, 2, .. lie below steps (float compare), limited to one stretch's
    points and to what the list still holds after size points. */
int pointsBelow (float steps, size_t size) noexcept
{
    if (! (steps > 1.0f))
        return 0;

    const int below = steps >= (float) (maxPointsPerStretch + 1) ? maxPointsPerStretch : (int) std::ceil (steps) - 1;
    return (int) std::min<size_t> ((size_t) below, maxResampledPoints - 1 - size);
}

/** Lays resamplePolyline's stretches along the thinned points (spacing > 0): calls
    visit (stretch) for every stretch that yields points and returns the size of the
    whole list, the first and last points included. last receives the point just
    before the last one. */
template <typename Visit>
size_t walkResampling (const SxPointList& points, float spacing, SxStrokePoint& last, Visit&& visit)
{
    size_t size = 1;
    last = points.front();

    for (size_t i = 1; i < points.size(); ++i)
    {
        const float dx = points[i].x - last.x;
        const float dy = points[i].y - last.y;
        const float steps = std::max (std::sqrt (dx * dx + dy * dy) / spacing, 1.0f);
        const ResampledStretch stretch { last, dx / steps, dy / steps, size, pointsBelow (steps, size) };

        if (stretch.count > 0)
        {
            visit (stretch);
            size += (size_t) stretch.count;
            last = stretch.at (stretch.count);
        }
    }

    return size + 1;
}

/** The k in first..last for which below (k) holds, where below holds for a leading
    run of k and not after it: one past that run. */
template <typename Below>
int endOfRun (int first, int last, Below&& below)
{
    while (first <= last)
    {
        const int middle = first + (last - first) / 2;

        if (below (middle))
            first = middle + 1;
        else
            last = middle - 1;
    }

    return first;
}

/** The k of a stretch whose value (k), monotone in k (rising when step >= 0), lies in
    low..high: [from, to], empty when from > to. Values that are not numbers lie
    nowhere. */
template <typename Value>
std::pair<int, int> runWithin (const ResampledStretch& stretch, float step, float low, float high, Value&& value)
{
    if (step >= 0.0f)
        return { endOfRun (1, stretch.count, [&] (int k) { return value (k) < low; }),
                 endOfRun (1, stretch.count, [&] (int k) { return value (k) <= high; }) - 1 };

    return { endOfRun (1, stretch.count, [&] (int k) { return value (k) > high; }),
             endOfRun (1, stretch.count, [&] (int k) { return value (k) >= low; }) - 1 };
}
} // namespace

void resamplePolyline (SxPointList& points, SxPointList& out, float spacing)
{
    out.clear();
    dropClosePoints (points, spacing);

    if (points.empty())
        return;

    if (! (spacing > 0.0f))
    {
        jassertfalse; // the spacing must be positive
        out = points;
        return;
    }

    out.push_back (points.front());
    SxStrokePoint last;

    walkResampling (points, spacing, last, [&out] (const ResampledStretch& stretch)
    {
        for (int k = 1; k <= stretch.count; ++k)
            out.push_back (stretch.at (k));
    });

    out.push_back (points.back());
}

size_t resamplePolylineWithin (SxPointList& points, SxPointList& out, std::vector<size_t>& indices, float spacing,
                               const SxBounds& area, std::vector<size_t>* repeats)
{
    out.clear();
    indices.clear();

    if (repeats != nullptr)
        repeats->clear();

    // The index of the whole list just after the last held point (and its run).
    const auto nextIndex = [&indices, repeats]
    {
        return indices.back() + (repeats != nullptr ? repeats->back() : 1);
    };

    // Holds a point of the whole list; with repeats, one that follows the last held
    // point at its place joins that point's run.
    const auto hold = [&out, &indices, repeats, &nextIndex] (size_t index, const SxStrokePoint& point)
    {
        if (repeats != nullptr && ! out.empty() && nextIndex() == index && out.back().x == point.x && out.back().y == point.y)
        {
            ++repeats->back();
            return;
        }

        out.push_back (point);
        indices.push_back (index);

        if (repeats != nullptr)
            repeats->push_back (1);
    };

    if (! (spacing > 0.0f) || points.size() < 2)
    {
        SxPointList whole;
        resamplePolyline (points, whole, spacing);

        for (size_t i = 0; i < whole.size(); ++i)
            hold (i, whole[i]);

        return whole.size();
    }

    dropClosePoints (points, spacing);

    // Keeps the point at index (and the one before it, when not held yet).
    const auto keep = [&hold, &nextIndex] (size_t index, const SxStrokePoint& point, const SxStrokePoint& before)
    {
        if (index > 0 && nextIndex() != index)
            hold (index - 1, before);

        hold (index, point);
    };

    const auto inside = [&area] (const SxStrokePoint& p)
    {
        return p.x >= area.left && p.x <= area.right && p.y >= area.top && p.y <= area.bottom;
    };

    hold (0, points.front());
    SxStrokePoint last;

    const size_t size = walkResampling (points, spacing, last, [&] (const ResampledStretch& stretch)
    {
        const auto across = runWithin (stretch, stretch.stepX, area.left, area.right, [&stretch] (int k) { return stretch.xAt (k); });
        const auto down = runWithin (stretch, stretch.stepY, area.top, area.bottom, [&stretch] (int k) { return stretch.yAt (k); });
        const int from = std::max (across.first, down.first);
        const int to = std::min (across.second, down.second);

        // The second point is held wherever it lies.
        if (stretch.first == 1 && ! (from == 1 && to >= 1))
            keep (1, stretch.at (1), stretch.start);

        for (int k = from; k <= to; ++k)
        {
            const auto point = stretch.at (k);
            keep (stretch.first + (size_t) k - 1, point, stretch.at (k - 1));

            if (repeats != nullptr)
            {
                // The stretch's values are monotone in k, so the points at this one's place
                // are a run that ends where the first other one starts.
                const int end = endOfRun (k + 1, to, [&stretch, &point] (int j) { return stretch.xAt (j) == point.x && stretch.yAt (j) == point.y; });
                repeats->back() += (size_t) (end - k - 1);
                k = end - 1;
            }
        }
    });

    if (size <= 2 || inside (points.back()))
        keep (size - 1, points.back(), last);

    return size;
}

void subdividePolyline (const SxPointList& source, SxPointList& out, int count)
{
    if (count <= 1)
    {
        out = source;
        return;
    }

    out.clear();

    if (source.size() < 2)
        return;

    const size_t segments = source.size() - 1;
    jassert (count <= maxPointsPerStretch);
    count = std::min (count, maxPointsPerStretch);

    if ((size_t) count * segments > maxResampledPoints)
    {
        jassertfalse; // more points than any stroke needs
        count = (int) std::max<size_t> (1, maxResampledPoints / segments);
    }

    out.reserve ((size_t) count * segments);

    for (size_t i = 1; i < source.size(); ++i)
    {
        const auto& a = source[i - 1];
        const auto& b = source[i];

        for (int j = 1; j <= count; ++j)
        {
            out.push_back (pointAt (a.x + (b.x - a.x) * (float) j / (float) count,
                                    a.y + (b.y - a.y) * (float) j / (float) count));
        }
    }
}

void copyPoints (SxPointList& destination, const SxPointList& source)
{
    destination.clear();
    destination.insert (destination.end(), source.begin(), source.end());
}

int removeSharpTurns (SxPointList& points)
{
    const size_t total = points.size();

    if (total <= 2)
        return (int) total - 1;

    // One pass in place, without erasing from the middle: the processed points sit in
    // points[0, w), the unprocessed ones in points[r, total); current index c is
    // points[c] below w and points[r + c - w] from w on. At the top of each step the
    // examined point (current index i) is points[r], and i == w.
    size_t w = 1, r = 1;
    auto count = [&]
    { return w + (total - r); };
    auto at = [&] (size_t c) -> SxStrokePoint&
    { return c < w ? points[c] : points[r + (c - w)]; };

    size_t i = 1;

    while (i + 1 < count())
    {
        const auto& before = at (i - 1);
        const auto& here = at (i);
        const auto& after = at (i + 1);
        const float turn = (after.x - here.x) * (here.x - before.x) + (after.y - here.y) * (here.y - before.y);
        if (turn < 0.1f)
        {
            ++r; // drop the point at the turn
            const size_t n = count();
            const size_t first = i >= 4 ? i - 3 : 1;
            const size_t last = std::min (i + 3, n - 2);

            for (size_t j = first; j <= last; ++j)
            {
                auto& p = at (j);
                const auto& prev = at (j - 1);
                const auto& next = at (j + 1);
                p.x = (prev.x + next.x) / 2.0f;
                p.y = (prev.y + next.y) / 2.0f;
                copyExtraFields (p, prev);
            }
        }
        else if (distanceBetween (before, here) < 4.0f)
        {
            ++r;
        }

        // Move on: the point now at current index i counts as processed.
        ++i;

        if (r < total)
            points[w++] = points[r++];
    }

    // Close the gap.
    points.erase (points.begin() + (std::ptrdiff_t) w, points.begin() + (std::ptrdiff_t) r);
    return (int) i;
}

void drawPolyline (const SxPointList& points, SxImageRgbaBytes& image)
{
    auto thinned = points;
    dropClosePoints (thinned, 1.0f);

    for (size_t i = 2; i < thinned.size(); ++i)
        image.drawLine (thinned[i - 1], thinned[i], 0xffffffffu);
}

void drawPolylineMask (const SxPointList& points, SxImageAlphaByte& mask)
{
    auto thinned = points;
    dropClosePoints (thinned, 1.0f);

    for (size_t i = 2; i < thinned.size(); ++i)
        mask.drawLine (thinned[i - 1], thinned[i], 255);
}

//==============================================================================
namespace
{
struct PolygonEdge
{
    int64_t x, yTop, yEnd, dx, dy;
    int64_t err = 0;
    int64_t stepX = 0, stepErr = 0; // dx / dy and 2 * (dx % dy)

    void prepare() noexcept
    {
        // Finely sampled outlines are mostly one-row edges: spare them the divisions.
        stepX = dy == 1 ? dx : dx / dy;
        stepErr = dy == 1 ? 0 : 2 * (dx % dy);
    }

    // One row down: the integer walk of x = xTop + dx * k / dy, to the nearest
    // whole number with exact halves toward xTop.
    void advance() noexcept
    {
        x += stepX;
        err += stepErr;

        if (err > dy)
        {
            ++x;
            err -= 2 * dy;
        }
        else if (err < -dy)
        {
            --x;
            err += 2 * dy;
        }
    }

    // The state advance() reaches after k rows, computed directly (for edges that
    // begin above the mask, whose hidden rows are skipped).
    void skipRows (int64_t k) noexcept
    {
        const int64_t n = k * stepErr; // 2 * k * (dx % dy)
        const int64_t d = 2 * dy;
        int64_t adjust = 0;

        if (dx >= 0)
        {
            const int64_t a = n - dy; // err stays in (-dy, dy]
            adjust = a > 0 ? (a + d - 1) / d : 0;
        }
        else
        {
            const int64_t b = n + dy; // err stays in [-dy, dy)
            adjust = b >= 0 ? 0 : -((-b + d - 1) / d);
        }

        x += k * stepX + adjust;
        err = n - d * adjust;
    }
};

/** fillPolygon's tables, kept per thread between calls up to maxKeptEdges edges. */
struct PolygonFillScratch
{
    static constexpr size_t maxKeptEdges = 1 << 16;

    std::vector<PolygonEdge> edges, sorted, active;
    std::vector<size_t> rowStarts;

    void releaseIfLarge()
    {
        if (edges.capacity() > maxKeptEdges || sorted.capacity() > maxKeptEdges || rowStarts.capacity() > maxKeptEdges)
            *this = {};
    }
};
} // namespace

void fillPolygon (SxPointList& points, SxImageAlphaByte& mask, uint8_t value)
{
    if (points.empty())
        return;

    if (points.front().x != points.back().x || points.front().y != points.back().y)
        points.push_back (points.front());

    const size_t n = points.size();
    int64_t yMin = 5000000, yMax = 0;

    for (const auto& p : points)
    {
        const int64_t y = truncCoordinate (p.y);
        yMin = std::min (yMin, y);
        yMax = std::max (yMax, y);
    }

    // Only rows inside the mask are walked; edges that begin above it join at its
    // first row in the state they would have reached there.
    const int64_t firstRow = std::max<int64_t> (yMin, 0);
    const int64_t lastRow = std::min<int64_t> (yMax, (int64_t) mask.height - 1);

    if (firstRow > lastRow || mask.width <= 0)
        return;

    // The edge tables live on as per-thread scratch: outlines of thousands of points
    // otherwise allocate and fault in fresh pages on every call.
    thread_local PolygonFillScratch scratch;
    auto& edges = scratch.edges;
    edges.clear();
    edges.reserve (n);

    for (size_t i = 0; i < n; ++i)
    {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % n];
        const int64_t ya = truncCoordinate (a.y), yb = truncCoordinate (b.y);

        if (ya == yb)
            continue;

        const bool aIsTop = ya < yb;
        const int64_t xTop = truncCoordinate (aIsTop ? a.x : b.x);
        const int64_t xBottom = truncCoordinate (aIsTop ? b.x : a.x);
        PolygonEdge e { xTop, aIsTop ? ya : yb, aIsTop ? yb : ya, xBottom - xTop, 0 };
        e.dy = e.yEnd - e.yTop;

        if (e.yEnd <= firstRow)
            continue; // wholly above the mask

        e.prepare();
        edges.push_back (e);
    }

    // Edges in order of their first row; those beginning above the mask are moved
    // to the mask's first row.
    for (auto& e : edges)
    {
        if (e.yTop < firstRow)
        {
            e.skipRows (firstRow - e.yTop);
            e.yTop = firstRow;
        }
    }

    // Stable counting sort by first row: the rows are bounded by the mask's height,
    // and a comparison sort of these wide records cost more than the fill itself.
    // Edges starting below the mask are never reached and are dropped here.
    const auto rows = (size_t) (lastRow - firstRow + 1);
    auto& start = scratch.rowStarts;
    start.assign (rows + 1, 0);

    for (const auto& e : edges)
        if (e.yTop <= lastRow)
            ++start[(size_t) (e.yTop - firstRow) + 1];

    for (size_t r = 1; r <= rows; ++r)
        start[r] += start[r - 1];

    const size_t numEdges = start[rows];
    auto& sorted = scratch.sorted;

    if (sorted.size() < numEdges)
        sorted.resize (numEdges);

    for (const auto& e : edges)
        if (e.yTop <= lastRow)
            sorted[start[(size_t) (e.yTop - firstRow)]++] = e;

    auto& active = scratch.active;
    active.clear();
    active.reserve (numEdges);
    size_t nextEdge = 0;
    const int64_t width = mask.width;

    for (int64_t y = firstRow; y <= lastRow; ++y)
    {
        // Drop the edges that end on this row and advance the others.
        size_t kept = 0;

        for (auto& e : active)
        {
            if (e.yEnd == y)
                continue;

            e.advance();
            active[kept++] = e;
        }

        active.resize (kept);

        // Crossing edges (self-intersecting outlines) keep the list sorted by x.
        for (size_t i = 1; i < active.size(); ++i)
            for (size_t j = i; j > 0 && active[j - 1].x > active[j].x; --j)
                std::swap (active[j - 1], active[j]);

        // Join the edges that start here: before the first edge further right, or at
        // the same x with a slope that is not smaller.
        while (nextEdge < numEdges && sorted[nextEdge].yTop == y)
        {
            const auto& e = sorted[nextEdge++];
            auto pos = active.begin();

            while (pos != active.end()
                   && ! (pos->x > e.x || (pos->x == e.x && e.dy * pos->dx >= e.dx * pos->dy)))
                ++pos;

            active.insert (pos, e);
        }

        auto* row = mask.pixels + y * width;

        for (size_t i = 0; i + 1 < active.size(); i += 2)
        {
            const int64_t from = std::max<int64_t> (active[i].x + 1, 0);
            const int64_t to = std::min<int64_t> (active[i + 1].x - 1, width - 1);

            if (from <= to)
                std::fill (row + from, row + to + 1, value);
        }
    }

    scratch.releaseIfLarge();
}

bool polygonsOverlap (const SxPointList& a, const SxPointList& b)
{
    // Separating axes: the normal of every edge of both polygons.
    auto separatedByEdgesOf = [&] (const SxPointList& polygon)
    {
        const size_t n = polygon.size();

        for (size_t j = 0; j < n; ++j)
        {
            const double dx = (double) polygon[(j + 1) % n].x - polygon[j].x;
            const double dy = (double) polygon[(j + 1) % n].y - polygon[j].y;

            auto extents = [dx, dy] (const SxPointList& points)
            {
                double lo = std::numeric_limits<double>::max();
                double hi = std::numeric_limits<double>::lowest();

                for (const auto& p : points)
                {
                    const double projection = p.x * dy - p.y * dx;
                    lo = std::min (lo, projection);
                    hi = std::max (hi, projection);
                }

                return std::make_pair (lo, hi);
            };

            const auto [aLo, aHi] = extents (a);
            const auto [bLo, bHi] = extents (b);

            if (bLo > aHi || aLo > bHi)
                return true;
        }

        return false;
    };

    return ! separatedByEdgesOf (a) && ! separatedByEdgesOf (b);
}

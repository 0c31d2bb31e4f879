#include "core/geometry/SxDrawing.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// Rows and columns (int) top .. (int) bottom and (int) left .. (int) right, limited
// to the image (the rule of the unclipped box fills).
SxPixelSpan truncatedSpanOf (const SxBounds& box, int width, int height) noexcept
{
    if (std::isnan (box.left) || std::isnan (box.top) || std::isnan (box.right) || std::isnan (box.bottom))
        return {};

    jassert (box.left >= 0.0f && box.top >= 0.0f && box.right < (float) width && box.bottom < (float) height);

    return { std::max (truncCoordinate (box.left), 0), std::max (truncCoordinate (box.top), 0), std::min (truncCoordinate (box.right), width - 1), std::min (truncCoordinate (box.bottom), height - 1) };
}

// The midpoint circle rule for one radius r, able to start at any step. Step k = 1, 2 ...
// visits (k, y_k); y_0 = (int) r and each step lowers y by at most one. With
// c = (int) (1 - r), d = (int) (-2 r) and n lowerings made so far, the rule's decision
// term before step k is F (k, n) = c + k^2 - 1 + n d + n (n + 1). While the walk stays
// well inside its octant (k + 2 < y_k) the lowerings after step k are exactly the least
// n with F (k, n) < 0, so the state after such a step is computed without walking to it;
// the few steps near the octant's end are walked.
class MidpointCircleWalk
{
public:
    // The rule's terms are exact in 64 bits up to this radius.
    static constexpr double largestRadius = 1073741824.0; // 2^30

    explicit MidpointCircleWalk (float radius) noexcept
        : r ((int64_t) radius), c ((int64_t) (1.0 - (double) radius)), d ((int64_t) (-2.0 * (double) radius))
    {
        jassert (std::abs ((double) radius) <= largestRadius);

        // The last step with a computed state (the start counts as step 0): the first
        // step past it, less one. Then the end.
        lastComputed = sx_raster_detail::firstWhere (1, std::max<int64_t> (r, 0) + 1, [this] (int64_t k)
                                                     { return k + 2 >= r - leastLowerings (k); }) - 1;
        auto s = computedState (lastComputed);

        while (s.x < s.y)
            advance (s);

        lastStep = s.x;
    }

    /** The last step the rule takes (0 when it takes none). */
    int64_t getLastStep() const noexcept { return lastStep; }

    /** y of step k, for 0 <= k <= getLastStep(). */
    int64_t yAt (int64_t k) const noexcept { return stateAfter (k).y; }

    /** Runs step (x, y) for the steps from .. to that the rule takes, in order. */
    template <typename Step>
    void walk (int64_t from, int64_t to, Step&& step) const
    {
        from = std::max<int64_t> (from, 1);
        to = std::min (to, lastStep);

        if (from > to)
            return;

        for (auto s = stateAfter (from - 1); s.x < to;)
        {
            advance (s);
            step ((float) s.x, (float) s.y);
        }
    }

    /** The last step whose y is at least y, or 0 when the first step's is below it. */
    int64_t lastStepAtOrAbove (int64_t y) const noexcept
    {
        // y falls as the steps go on: the first step below y, less one.
        return std::max<int64_t> (sx_raster_detail::firstWhere (1, lastStep + 1, [this, y] (int64_t k) { return yAt (k) < y; }) - 1, 0);
    }

private:
    struct State
    {
        int64_t x, y, f, ddy;
    };

    const int64_t r, c, d;
    int64_t lastComputed = 0, lastStep = 0;

    int64_t decisionTerm (int64_t k, int64_t n) const noexcept { return c + k * k - 1 + n * d + n * (n + 1); }

    // The least n in 0 .. r - 2 with F (k, n) < 0 (F falls with n there), or r - 1.
    int64_t leastLowerings (int64_t k) const noexcept
    {
        return sx_raster_detail::firstWhere (0, std::max<int64_t> (r - 1, 0), [this, k] (int64_t n) { return decisionTerm (k, n) < 0; });
    }

    State computedState (int64_t k) const noexcept
    {
        const int64_t n = k == 0 ? 0 : leastLowerings (k);
        return { k, r - n, decisionTerm (k + 1, n), d + 2 * n };
    }

    State stateAfter (int64_t k) const noexcept
    {
        auto s = computedState (std::min (k, lastComputed));

        while (s.x < k)
            advance (s);

        return s;
    }

    // One step of the rule as it is written.
    static void advance (State& s) noexcept
    {
        if (s.f >= 0)
        {
            --s.y;
            s.ddy += 2;
            s.f += s.ddy;
        }

        ++s.x;
        s.f += 2 * s.x + 1;
    }
};

// The steps k (whole numbers, at least lo) for which centre + k or centre - k, computed
// in float, can truncate to 0 .. size - 1; the slack covers float rounding. At most two
// ranges, empty ones dropped.
std::vector<std::pair<int64_t, int64_t>> stepsReaching (float centre, int size, double slack, int64_t lo, int64_t hi)
{
    std::vector<std::pair<int64_t, int64_t>> ranges;

    auto add = [&] (double from, double to)
    {
        const auto a = std::max (lo, (int64_t) std::ceil (std::max (from, (double) lo)));
        const auto b = std::min (hi, (int64_t) std::floor (std::min (to, (double) hi)));

        if (a <= b)
            ranges.push_back ({ a, b });
    };

    add (-slack - (double) centre, (double) size + slack - (double) centre);
    add ((double) centre - (double) size - slack, (double) centre + slack);
    return ranges;
}

// How far a float sum of the centre and a step may stray from the exact one.
double roundingSlack (const SxStrokePoint& centre, float radius) noexcept
{
    return 2.0 + (std::abs ((double) centre.x) + std::abs ((double) centre.y) + 2.0 * std::abs ((double) radius)) / 4194304.0;
}

// Sorted ranges with overlapping and touching ones joined.
void joinRanges (std::vector<std::pair<int64_t, int64_t>>& ranges)
{
    std::sort (ranges.begin(), ranges.end());
    size_t kept = 0;

    for (const auto& range : ranges)
    {
        if (kept > 0 && range.first <= ranges[kept - 1].second + 1)
            ranges[kept - 1].second = std::max (ranges[kept - 1].second, range.second);
        else
            ranges[kept++] = range;
    }

    ranges.resize (kept);
}

juce::Colour juceColourOf (uint32_t packed) noexcept
{
    return juce::Colour ((uint8_t) pixelRed (packed), (uint8_t) pixelGreen (packed), (uint8_t) pixelBlue (packed), (uint8_t) pixelAlpha (packed));
}

// Fills and outlines the box through JUCE's renderer: rounded with a corner size,
// the outline centred on the inset rectangle; square otherwise.
void drawRectangleWithJuce (juce::Image& target, const SxBounds& box, juce::Colour fill, juce::Colour outline, float cornerSize, float lineThickness)
{
    double x = box.left, y = box.top;
    double w = std::trunc ((double) box.right - box.left + 1.0);
    double h = std::trunc ((double) box.bottom - box.top + 1.0);

    if (! (std::isfinite (x) && std::isfinite (y) && std::isfinite (w) && std::isfinite (h)
           && std::isfinite (lineThickness) && std::isfinite (cornerSize)))
        return;

    // The renderer's edge tables overflow on coordinates far beyond the image. Edges,
    // line and corner sizes are limited to a margin around it: what lies beyond the
    // margin was outside the image anyway.
    const double longest = 2.0 * (target.getWidth() + target.getHeight()) + 8.0;
    const double thickness = juce::jlimit (0.0, longest, (double) lineThickness);
    const double corner = juce::jlimit (0.0, longest, (double) cornerSize);
    const double margin = thickness + corner + 2.0;

    auto limitSpan = [margin] (double& start, double& extent, int size)
    {
        const double end = juce::jlimit (-margin, size + margin, start + extent);
        start = juce::jlimit (-margin, size + margin, start);
        extent = end - start;
    };

    limitSpan (x, w, target.getWidth());
    limitSpan (y, h, target.getHeight());

    juce::Graphics g (target);
    g.setOpacity (1.0f);

    if (cornerSize > 0.0f)
    {
        const auto inset = juce::Rectangle<double> (x + thickness / 2.0, y + thickness / 2.0, w - thickness, h - thickness).toFloat();
        g.setColour (fill);
        g.fillRoundedRectangle (inset, (float) corner);
        g.setColour (outline);
        g.drawRoundedRectangle (inset, (float) corner, (float) thickness);
    }
    else
    {
        g.setColour (fill);
        g.fillRect ((float) x, (float) y, (float) w, (float) h);
        g.setColour (outline);
        g.drawRect ((float) x, (float) y, (float) w, (float) h, (float) thickness);
    }
}

// Circles larger than 2^30 pixels (far beyond any image) are not drawn, and neither are
// circles whose box misses the image (they have no pixel inside).
bool isDrawableCircle (const SxStrokePoint& centre, float radius, int width, int height) noexcept
{
    const float r = std::abs (radius);

    if (! (r <= (float) MidpointCircleWalk::largestRadius) || ! std::isfinite (centre.x) || ! std::isfinite (centre.y))
    {
        jassert (r <= (float) MidpointCircleWalk::largestRadius); // a circle this size is a caller mistake
        return false;
    }

    return centre.x + r >= 0.0f && centre.y + r >= 0.0f && centre.x - r < (float) width + 1.0f
           && centre.y - r < (float) height + 1.0f;
}
} // namespace

//==============================================================================
void SxImageRgbaBytes::clear() noexcept
{
    if (! isEmpty())
        for (int y = 0; y < height; ++y)
            std::memset (getLinePointer (y), 0, (size_t) width * 4);
}

void SxImageRgbaBytes::fill (uint32_t colour) noexcept
{
    if (! isEmpty())
        std::fill (pixels, pixels + (size_t) width * (size_t) height, colour);
}

void SxImageRgbaBytes::clearRect (const SxBounds& box) noexcept
{
    if (isEmpty())
        return;

    const auto span = pixelSpanOf (box, width, height);

    for (int y = span.y0; y <= span.y1; ++y)
        std::fill (getLinePointer (y) + span.x0, getLinePointer (y) + span.x1 + 1, 0u);
}

void SxImageRgbaBytes::fillRect (SxBounds& box, uint32_t colour) noexcept
{
    box.clipTo ({ 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f });

    if (isEmpty())
        return;

    const auto span = truncatedSpanOf (box, width, height);

    for (int y = span.y0; y <= span.y1; ++y)
        std::fill (getLinePointer (y) + span.x0, getLinePointer (y) + span.x1 + 1, colour);
}

void SxImageRgbaBytes::drawLine (const SxStrokePoint& from, const SxStrokePoint& to, uint32_t colour) noexcept
{
    if (! isEmpty())
        forEachLinePixel (from, to, width, height, [this, colour] (int x, int y)
                          { getLinePointer (y)[x] = colour; });
}

void SxImageRgbaBytes::drawCircle (SxImageRgbaBytes& image, const SxStrokePoint& centre, float radius, uint32_t colour) noexcept
{
    if (image.isEmpty() || ! isDrawableCircle (centre, radius, image.width, image.height))
        return;

    auto plot = [&image, colour] (float px, float py)
    {
        const int x = truncCoordinate (px), y = truncCoordinate (py);

        if (image.isInside (x, y))
            image.getLinePointer (y)[x] = colour;
    };

    const float cx = centre.x, cy = centre.y;
    plot (cx, cy + radius);
    plot (cx, cy - radius);
    plot (cx + radius, cy);
    plot (cx - radius, cy);

    auto plotOctants = [&] (float x, float y)
    {
        plot (cx + x, cy + y);
        plot (cx - x, cy + y);
        plot (cx + x, cy - y);
        plot (cx - x, cy - y);
        plot (cx + y, cy + x);
        plot (cx - y, cy + x);
        plot (cx + y, cy - x);
        plot (cx - y, cy - x);
    };

    // Only the steps that can set a pixel inside are walked: those whose x, added to or
    // taken from the centre, lands on a row or a column of the image.
    const MidpointCircleWalk walk (radius);
    const double slack = roundingSlack (centre, radius);
    auto steps = stepsReaching (cy, image.height, slack, 1, walk.getLastStep());
    const auto across = stepsReaching (cx, image.width, slack, 1, walk.getLastStep());
    steps.insert (steps.end(), across.begin(), across.end());
    joinRanges (steps);

    for (const auto& [from, to] : steps)
        walk.walk (from, to, plotOctants);
}

void SxImageRgbaBytes::fillCircle (const SxStrokePoint& centre, float radius, uint32_t colour) noexcept
{
    if (isEmpty() || ! isDrawableCircle (centre, radius, width, height))
        return;

    const float cx = centre.x, cy = centre.y;
    auto span = [this, colour] (float x0, float y0, float x1, float y1)
    {
        SxStrokePoint a, b;
        a.x = x0;
        a.y = y0;
        b.x = x1;
        b.y = y1;
        drawLine (a, b, colour);
    };

    span (cx, cy - radius, cx, cy + radius);
    span (cx - radius, cy, cx + radius, cy);

    auto fillOctants = [&] (float x, float y)
    {
        span (cx - x, cy + y, cx + x, cy + y);
        span (cx - x, cy - y, cx + x, cy - y);
        span (cx - y, cy + x, cx + y, cy + x);
        span (cx - y, cy - x, cx + y, cy - x);
    };

    // Only the steps that can fill a row of the image are walked. The spans on rows
    // cy +- x need every step whose x lands on a row; the spans on rows cy +- y grow with
    // each step that keeps y, so of those only the last step for each y is taken.
    const MidpointCircleWalk walk (radius);
    const double slack = roundingSlack (centre, radius);
    auto steps = stepsReaching (cy, height, slack, 1, walk.getLastStep());
    joinRanges (steps);

    for (const auto& [from, to] : steps)
        walk.walk (from, to, fillOctants);

    for (const auto& [from, to] : stepsReaching (cy, height, slack, walk.yAt (walk.getLastStep()), walk.yAt (0)))
    {
        for (int64_t y = from; y <= to; ++y)
        {
            const int64_t step = walk.lastStepAtOrAbove (y);
            const bool walked = std::any_of (steps.begin(), steps.end(), [step] (const auto& range)
                                             { return step >= range.first && step <= range.second; });

            if (step > 0 && ! walked && walk.yAt (step) == y)
                walk.walk (step, step, fillOctants);
        }
    }
}

void SxImageRgbaBytes::drawRectangle (SxImageRgbaBytes& image, const SxBounds& box, uint32_t fillColour, uint32_t outlineColour, float cornerSize, float lineThickness)
{
    if (image.isEmpty())
        return;

    juce::Image copy;
    image.toJuceImage (copy);
    drawRectangleWithJuce (copy, box, juceColourOf (fillColour), juceColourOf (outlineColour), cornerSize, lineThickness);

    for (int y = 0; y < image.height; ++y)
    {
        auto* row = image.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            const auto c = copy.getPixelAt (x, y);
            row[x] = makePixel (c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue());
        }
    }
}

//==============================================================================
void SxImageAlphaByte::fillRect (const SxBounds& box, uint8_t value) noexcept
{
    if (isEmpty())
        return;

    const auto span = truncatedSpanOf (box, width, height);

    for (int y = span.y0; y <= span.y1; ++y)
        std::memset (getLinePointer (y) + span.x0, value, (size_t) (span.x1 - span.x0 + 1));
}

void SxImageAlphaByte::drawLine (const SxStrokePoint& from, const SxStrokePoint& to, uint8_t value) noexcept
{
    if (! isEmpty())
        forEachLinePixel (from, to, width, height, [this, value] (int x, int y)
                          { getLinePointer (y)[x] = value; });
}

namespace
{
// Clips the segment (x0, y0)-(x1, y1) to the box (Liang-Barsky); false when nothing
// of it lies inside.
bool clipSegment (double& x0, double& y0, double& x1, double& y1, double left, double top, double right, double bottom) noexcept
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;

    auto edge = [&] (double p, double q)
    {
        if (p == 0.0)
            return q >= 0.0;

        const double r = q / p;

        if (p < 0.0)
        {
            if (r > t1)
                return false;

            t0 = std::max (t0, r);
        }
        else
        {
            if (r < t0)
                return false;

            t1 = std::min (t1, r);
        }

        return true;
    };

    if (! (edge (-dx, x0 - left) && edge (dx, right - x0) && edge (-dy, y0 - top) && edge (dy, bottom - y0)))
        return false;

    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

// Smallest n in lo .. hi for which rises (n) holds, or hi when none below it does;
// rises goes from false to true once as n grows. Looked for first in a narrow bracket
// around a guess, so a good guess costs a few calls.
template <typename Predicate>
int64_t firstRisen (double guess, int64_t lo, int64_t hi, Predicate&& rises)
{
    auto search = [&rises] (int64_t a, int64_t b) { return sx_raster_detail::firstWhere (a, b, rises); };

    const auto centre = (int64_t) juce::jlimit ((double) lo, (double) hi, guess);
    const int64_t spread = 4 + std::abs (centre) / 1048576;
    const int64_t a = std::max (lo, centre - spread), b = std::min (hi, centre + spread);

    if ((a == lo || ! rises (a - 1)) && (b == hi || rises (b)))
        return search (a, b);

    return search (lo, hi);
}

// Alois Zingl's anti-aliased thick line on integer end points already limited to a
// margin of the mask, each visited pixel written whole unless its intensity,
// 255 (|e| / ed - wd + 1) clamped to 0 .. 256 and truncated, is exactly 255.
// The intensity grows with |e| and every run of pixels across the line stops at the
// first error term e that reaches ed wd, so both float tests become integer bounds
// found once per line; the pixel loops compare integers only, and skip the clipping
// tests when the whole line lies inside the mask.
class ThickLineRasteriser
{
public:
    ThickLineRasteriser (SxImageAlphaByte& mask, uint8_t value, int64_t x0, int64_t y0, int64_t x1, int64_t y1, float wd) noexcept
        : pixels (mask.pixels), width (mask.width), height (mask.height), value (value),
          x0 (x0), y0 (y0), x1 (x1), y1 (y1),
          dx (std::abs (x1 - x0)), dy (std::abs (y1 - y0)),
          sx (x0 < x1 ? 1 : -1), sy (y0 < y1 ? 1 : -1)
    {
        const float ed = dx + dy == 0 ? 1.0f : std::sqrt ((float) dx * (float) dx + (float) dy * (float) dy);
        const float reach = ed * wd;
        auto intensityAt = [ed, wd] (int64_t distance)
        { return 255.0f * ((float) distance / ed - wd + 1.0f); };

        constexpr int64_t termLimit = int64_t (1) << 62; // beyond every error term
        runLimit = firstRisen (std::ceil ((double) reach), -termLimit, termLimit, [reach] (int64_t e)
                               { return (float) e >= reach; });
        keptFrom = firstRisen ((double) ed * wd, 0, termLimit, [&] (int64_t d)
                               { return intensityAt (d) >= 255.0f; });
        keptCount = firstRisen ((double) ed * (wd + 1.0f / 255.0f), 0, termLimit, [&] (int64_t d)
                                { return intensityAt (d) >= 256.0f; })
                    - keptFrom;
    }

    void draw() noexcept
    {
        const bool inside = liesInside(), keeps = runsMayKeep();

        if (inside && ! keeps)
            walk<false, false>();
        else if (inside)
            walk<false, true>();
        else if (! keeps)
            walk<true, false>();
        else
            walk<true, true>();
    }

private:
    static constexpr int64_t unlimited = std::numeric_limits<int64_t>::max();

    uint8_t* const pixels;
    const int64_t width, height;
    const uint8_t value;
    const int64_t x0, y0, x1, y1, dx, dy, sx, sy;
    int64_t runLimit = 0, keptFrom = 0, keptCount = 0;

    bool writes (int64_t e) const noexcept
    {
        return (uint64_t) (std::abs (e) - keptFrom) >= (uint64_t) keptCount;
    }

    // A run across the line reaches at most runLimit / max (dx, dy) + 2 pixels beyond
    // the end points' box (along the longer axis runs stop at the far end).
    bool liesInside() const noexcept
    {
        const int64_t longer = std::max (dx, dy);
        const int64_t beyond = longer == 0 ? 0 : std::max (runLimit, (int64_t) 0) / longer + 3;

        return std::min (x0, x1) - beyond >= 0 && std::min (y0, y1) - beyond >= 0
               && std::max (x0, x1) + beyond < width && std::max (y0, y1) + beyond < height;
    }

    // Runs start at terms of at least -max (dx, dy) / 2 and end below runLimit: no run
    // term is kept unless rounding puts kept terms below runLimit or the line is thin.
    bool runsMayKeep() const noexcept
    {
        return keptCount > 0 && (runLimit > keptFrom || 2 * keptFrom <= std::max (dx, dy) + 1);
    }

    template <bool clipped, bool keeps>
    void walk() noexcept
    {
        int64_t x = x0, y = y0, err = dx - dy;

        for (;;)
        {
            if ((! clipped || isInside (x, y)) && writes (err - dx + dy))
                pixels[y * width + x] = value;

            const int64_t e2 = err, x2 = x;

            if (2 * e2 >= -dx)
            {
                run<clipped, keeps> (x, y, 0, sy, e2 + dy, dx, dx > dy ? unlimited : std::abs (y1 - y));

                if (x == x1)
                    break;

                err -= dy;
                x += sx;
            }

            if (2 * e2 <= dy)
            {
                run<clipped, keeps> (x2, y, sx, 0, dx - e2, dy, dx < dy ? unlimited : std::abs (x1 - x2));

                if (y == y1)
                    break;

                err += dx;
                y += sy;
            }
        }
    }

    bool isInside (int64_t x, int64_t y) const noexcept
    {
        return (uint64_t) x < (uint64_t) width && (uint64_t) y < (uint64_t) height;
    }

    // Pixels k = 1, 2 .. of (x + k ix, y + k iy), the k-th with the error term
    // e + (k - 1) step, while k <= steps and the term stays below runLimit.
    template <bool clipped, bool keeps>
    void run (int64_t x, int64_t y, int64_t ix, int64_t iy, int64_t e, int64_t step, int64_t steps) noexcept
    {
        int64_t first = 1;

        if (e >= runLimit)
            return;

        if constexpr (clipped)
        {
            if (! limitToMask (ix == 0 ? x : y, ix == 0 ? y : x, ix + iy, ix == 0 ? width : height, ix == 0 ? height : width, first, steps))
                return;

            if (first > 1)
            {
                if (step > 0 && first - 1 > (runLimit - e) / step)
                    return;

                e += (first - 1) * step;
            }
        }

        // A run steps by dx or dy; a zero step only comes with the single pixel of a
        // line whose ends coincide, where runs are empty.
        if (step == 0)
            return;

        // The term after the last pixel: runLimit, or earlier when steps ends the run.
        const int64_t count = steps - first + 1;
        int64_t end = runLimit, span = 0;

        if (count < unlimited / 2 && ! __builtin_mul_overflow (count, step, &span) && span < runLimit - e)
            end = e + span;

        const int64_t delta = iy * width + ix;
        uint8_t* p = pixels + (y + first * iy) * width + x + first * ix;

        for (; e < end; e += step, p += delta)
            if (! keeps || writes (e))
                *p = value;
    }

    // Limits k of a run at across (the fixed coordinate) stepping from along by
    // direction to the pixels inside the mask; false when none are.
    static bool limitToMask (int64_t across, int64_t along, int64_t direction, int64_t acrossSize, int64_t alongSize, int64_t& first, int64_t& last) noexcept
    {
        if ((uint64_t) across >= (uint64_t) acrossSize)
            return false;

        const int64_t lo = direction > 0 ? -along : along - (alongSize - 1);
        const int64_t hi = direction > 0 ? alongSize - 1 - along : along;
        first = std::max (first, lo);
        last = std::min (last, hi);
        return first <= last;
    }
};
} // namespace

void SxImageAlphaByte::drawThickLine (const SxStrokePoint& from, const SxStrokePoint& to, uint8_t value, float lineWidth) noexcept
{
    if (lineWidth == 1.0f || std::isnan (lineWidth))
    {
        drawLine (from, to, value);
        return;
    }

    if (isEmpty())
        return;

    // Widths beyond twice the image's extent cover nothing more of it; limiting them
    // (and the line to a margin of the image) bounds the work for any input.
    const float widthLimit = 2.0f * (float) (width + height) + 8.0f;
    const float wd = (juce::jlimit (-widthLimit, widthLimit, lineWidth) + 1.0f) / 2.0f;
    const double margin = std::ceil ((double) std::abs (wd)) + 2.0;

    double fx0 = truncCoordinate (from.x), fy0 = truncCoordinate (from.y);
    double fx1 = truncCoordinate (to.x), fy1 = truncCoordinate (to.y);
    const double left = -margin, top = -margin, right = width + margin, bottom = height + margin;

    auto inside = [&] (double x, double y)
    { return x >= left && x <= right && y >= top && y <= bottom; };

    if (! (inside (fx0, fy0) && inside (fx1, fy1)))
        if (! clipSegment (fx0, fy0, fx1, fy1, left, top, right, bottom))
            return;

    ThickLineRasteriser (*this, value, (int64_t) fx0, (int64_t) fy0, (int64_t) fx1, (int64_t) fy1, wd).draw();
}

void SxImageAlphaByte::drawRectangle (SxImageAlphaByte& mask, const SxBounds& box, uint8_t fillValue, uint8_t outlineValue, float cornerSize, float lineThickness)
{
    if (mask.isEmpty())
        return;

    juce::Image grey;
    mask.toJuceImage (grey);
    drawRectangleWithJuce (grey, box, juce::Colour (fillValue, fillValue, fillValue, (uint8_t) 255), juce::Colour (outlineValue, outlineValue, outlineValue, (uint8_t) 255), cornerSize, lineThickness);

    for (int y = 0; y < mask.height; ++y)
    {
        auto* row = mask.getLinePointer (y);

        for (int x = 0; x < mask.width; ++x)
            row[x] = grey.getPixelAt (x, y).getRed();
    }
}

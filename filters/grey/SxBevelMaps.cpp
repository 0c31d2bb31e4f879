#include "filters/grey/SxBevelMaps.h"

#include "core/base/SxParallel.h"
#include "filters/SxBoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void markMaskEdgeRow (uint8_t* output, const uint8_t* previous, const uint8_t* current, const uint8_t* next, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        bool edge = false;

        if (current[i] >= 128)
        {
            const int first = std::max (i - 1, 0), last = std::min (i + 1, n - 1);

            for (int j = first; j <= last && ! edge; ++j)
                edge = previous[j] < 128 || next[j] < 128 || (j != i && current[j] < 128);
        }

        output[i] = edge ? 255 : 0;
    }
}

uint8_t bevelConeValue (int radius, int m, int k) noexcept
{
    if (radius <= 0)
        return m == 0 && k == 0 ? 255 : 0;

    const auto g = [] (int n)
    { return n == 0 ? 0.0 : (double) std::abs ((int64_t) n) - 0.5; };
    const double r = (double) radius;
    const double u = (g (k) * g (k) + g (m) * g (m)) / (r * r);
    return u < 1.0 ? (uint8_t) (int) ((1.0 - std::sqrt (u)) * 255.0) : 0;
}

namespace
{
using Plane = std::vector<uint8_t>;

int limitRadius (int radius) noexcept { return std::min (radius, maxBevelRadius); }

/** The profile's value for height byte v at (x, y), clamped and stored as a byte. */
inline uint8_t shaped (const SxBevelCallback& profile, int v, int x, int y)
{
    const float t = profile.applyProfile ((float) v / 255.0f, (float) x, (float) y, 1.0f);
    return (uint8_t) (t > 0.0f ? (t < 1.0f ? (int) (t * 255.0f) : 255) : 0);
}

Plane inverted (const SxImageAlphaByte& src)
{
    Plane p ((size_t) src.width * (size_t) src.height);

    for (size_t i = 0; i < p.size(); ++i)
        p[i] = (uint8_t) (255 - src.pixels[i]);

    return p;
}

void invertPlane (Plane& p) noexcept
{
    for (auto& v : p)
        v = (uint8_t) (255 - v);
}

/**
        The cone height map of a mask: every pixel takes max (mask, the largest cone
        value over the edge pixels within R columns and R rows), then the profile.

        Each column's nearest edge pixel (by rows) decides that column's best cone
        value, so a pixel scans the columns outward from the nearest column that holds
        an edge within reach and stops once no farther column can beat what it found.
    */
Plane coneHeights (const uint8_t* mask, int w, int h, int R, const SxBevelCallback* profile)
{
    const size_t count = (size_t) w * (size_t) h;
    Plane edges (count);

    parallelForRows (h, w, [&] (int begin, int end)
                     {
            for (int y = begin; y < end; ++y)
            {
                const uint8_t* row = mask + (size_t) y * (size_t) w;
                const uint8_t* above = y > 0 ? row - w : row;
                const uint8_t* below = y < h - 1 ? row + w : row;
                markMaskEdgeRow (edges.data() + (size_t) y * (size_t) w, above, row, below, w);
            } });

    // Rows from every pixel to the nearest edge pixel of its column (R + 1: none in reach).
    const int none = R + 1;
    std::vector<int32_t> rows (count);

    parallelForRows (w, h, [&] (int begin, int end)
                     {
            for (int x = begin; x < end; ++x)
            {
                int64_t last = -(int64_t) none - 1;

                for (int y = 0; y < h; ++y)
                {
                    if (edges[(size_t) y * (size_t) w + (size_t) x] != 0)
                        last = y;

                    rows[(size_t) y * (size_t) w + (size_t) x] = (int32_t) std::min<int64_t> (y - last, none);
                }

                int64_t next = (int64_t) h + none + 1;

                for (int y = h - 1; y >= 0; --y)
                {
                    int32_t& d = rows[(size_t) y * (size_t) w + (size_t) x];

                    if (edges[(size_t) y * (size_t) w + (size_t) x] != 0)
                        next = y;

                    d = (int32_t) std::min<int64_t> (d, next - y);
                }
            } });

    // cone[d][k] for the column and row offsets that can occur inside the image.
    const int columnsReach = std::min (R, w - 1), rowsReach = std::min (R, h - 1);
    const size_t stride = (size_t) rowsReach + 1;
    Plane cone (((size_t) columnsReach + 1) * stride);

    for (int d = 0; d <= columnsReach; ++d)
        for (int k = 0; k <= rowsReach; ++k)
            cone[(size_t) d * stride + (size_t) k] = bevelConeValue (R, d, k);

    Plane out (count);

    parallelForRows (h, (int64_t) w * 8, [&] (int begin, int end)
                     {
            std::vector<int> leftEdge ((size_t) w), rightEdge ((size_t) w);

            for (int y = begin; y < end; ++y)
            {
                const int32_t* reach = rows.data() + (size_t) y * (size_t) w;
                const uint8_t* m = mask + (size_t) y * (size_t) w;
                uint8_t* o = out.data() + (size_t) y * (size_t) w;

                // The nearest column at or left / right of x that holds an edge in reach.
                int last = -none - 1;

                for (int x = 0; x < w; ++x)
                    leftEdge[(size_t) x] = last = reach[x] <= R ? x : last;

                last = w + none + 1;

                for (int x = w - 1; x >= 0; --x)
                    rightEdge[(size_t) x] = last = reach[x] <= R ? x : last;

                for (int x = 0; x < w; ++x)
                {
                    const int nearest = std::min (x - leftEdge[(size_t) x], rightEdge[(size_t) x] - x);
                    int best = 0;

                    for (int d = nearest; d <= columnsReach; ++d)
                    {
                        const uint8_t* coneRow = cone.data() + (size_t) d * stride;

                        if (coneRow[0] <= best)
                            break;

                        if (x - d >= 0 && reach[x - d] <= R)
                            best = std::max<int> (best, coneRow[reach[x - d]]);

                        if (x + d < w && reach[x + d] <= R)
                            best = std::max<int> (best, coneRow[reach[x + d]]);
                    }

                    const int v = std::max<int> (m[x], best);
                    o[x] = profile != nullptr ? shaped (*profile, v, x, y) : (uint8_t) v;
                }
            } });

    return out;
}

/** dst = trunc (mask / 255 x dst) over whole planes of equal size. */
void multiplyPlanes (Plane& dst, const Plane& mask) noexcept
{
    for (size_t i = 0; i < dst.size(); ++i)
        dst[i] = (uint8_t) (int) ((float) mask[i] / 255.0f * (float) dst[i]);
}

/** Common entry: same sizes, R <= 0 copies. Returns false when the call is done. */
bool prepare (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius)
{
    if (src.width != dst.width || src.height != dst.height || dst.isEmpty() || src.pixels == nullptr)
        return false;

    if (radius <= 0)
    {
        if (&src != &dst)
            dst.copyPixelsFrom (src);

        return false;
    }

    return true;
}

void store (SxImageAlphaByte& dst, const Plane& plane) noexcept
{
    std::memcpy (dst.pixels, plane.data(), plane.size());
}
} // namespace

void renderBevelHeight (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, bool keepPolarity, const SxBevelCallback* profile, int)
{
    if (! prepare (src, dst, radius))
        return;

    const int R = limitRadius (radius);

    if (keepPolarity)
    {
        store (dst, coneHeights (src.pixels, src.width, src.height, R, profile));
        return;
    }

    const Plane source = inverted (src);
    Plane out = coneHeights (source.data(), src.width, src.height, R, profile);
    invertPlane (out);
    store (dst, out);
}

void renderBevelRing (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, bool keepPolarity, const SxBevelCallback* profile, int)
{
    if (! prepare (src, dst, radius))
        return;

    const int R = limitRadius (radius);
    const Plane inverse = inverted (src);
    const Plane original (src.pixels, src.pixels + inverse.size());

    // The ramp of one side, masked by the coverage of the other side.
    Plane out = coneHeights (keepPolarity ? original.data() : inverse.data(), src.width, src.height, R, profile);
    multiplyPlanes (out, keepPolarity ? inverse : original);
    store (dst, out);
}

namespace
{
/** (n / R)^2 in single precision. */
inline float squareOver (int64_t n, int R) noexcept
{
    const float q = (float) n / (float) R;
    return q * q;
}

inline float interpolate (int inside, int outside, int c, int64_t n, int R) noexcept
{
    float denominator = (float) (inside - outside);

    if (denominator == 0.0f)
        denominator = 0.0001f;

    return ((float) (inside - c) * squareOver (n, R) + (float) (c - outside) * squareOver (n - 1, R)) / denominator;
}

/**
        The squared, R-normalised distance (capped at 1) of every position of a line of
        samples to the nearest threshold crossing along the line: ahead, the first
        sample below the threshold; behind, the last uncovered sample (an assumed 0
        before the line's start unless `before` starts at R). Uncovered samples get 0.
    */
void lineDistances (const uint8_t* s, size_t step, int n, int c, int R, int before, float* out)
{
    // next[i]: the first position after i whose sample is below c (n: none).
    std::vector<int> next ((size_t) n);
    int upcoming = n;

    for (int i = n - 1; i >= 0; --i)
    {
        next[(size_t) i] = upcoming;

        if (s[(size_t) i * step] < c)
            upcoming = i;
    }

    int64_t ahead = 0;
    int64_t behind = before;
    int lastIn = 0, firstOut = 0, coveredHere = 0, uncoveredBefore = 0;

    for (int i = 0; i < n; ++i)
    {
        const int u = s[(size_t) i * step];

        if (u <= c)
        {
            out[i] = 0.0f;
            ahead = 0;
            behind = 0;
            continue;
        }

        float best = 1.0f;

        if (ahead == 0)
        {
            const int r = next[(size_t) i];

            if (r < n)
            {
                firstOut = s[(size_t) r * step];
                lastIn = s[(size_t) (r - 1) * step];
                ahead = r - i;
            }
            else
            {
                // The line ends first: no crossing ahead for the rest of this run.
                ahead = (int64_t) (n - i) + R + 1;
            }
        }

        if (ahead > 0 && ahead <= R)
            best = std::min (best, interpolate (lastIn, firstOut, c, ahead, R));

        behind += 1;

        if (behind > 0 && behind <= R)
        {
            if (behind == 1)
            {
                uncoveredBefore = i > 0 ? s[(size_t) (i - 1) * step] : 0;
                coveredHere = u;
            }

            best = std::min (best, interpolate (coveredHere, uncoveredBefore, c, behind, R));
        }

        out[i] = best;

        if (ahead > 0)
            --ahead;
    }
}

inline uint8_t unitToByte (float v) noexcept
{
    const float r = v * 255.0f + 0.5f;
    return (uint8_t) (r > 0.0f ? (r < 255.0f ? (int) r : 255) : 0);
}
} // namespace

void renderBevelDistance (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, bool invert, const SxBevelCallback* profile, int threshold)
{
    if (! prepare (src, dst, radius))
        return;

    const int R = limitRadius (radius);
    const int w = src.width, h = src.height;
    const size_t count = (size_t) w * (size_t) h;
    const Plane samples = invert ? inverted (src) : Plane (src.pixels, src.pixels + count);
    const int before = invert ? R : 0;
    Plane out (dst.pixels, dst.pixels + count);

    // Vertical pass: a first estimate from the crossings in each column.
    parallelForRows (w, h, [&] (int begin, int end)
                     {
        std::vector<float> d ((size_t) h);

        for (int x = begin; x < end; ++x)
        {
            lineDistances (samples.data() + x, (size_t) w, h, threshold, R, before, d.data());

            for (int y = 0; y < h; ++y)
                if (samples[(size_t) y * (size_t) w + (size_t) x] != 0)
                    out[(size_t) y * (size_t) w + (size_t) x] = unitToByte (std::sqrt (std::min (d[(size_t) y], 1.0f)));
        } });

    // Horizontal distances of every row, then the nearest crossing over the rows in reach.
    std::vector<float> across (count);

    parallelForRows (h, w, [&] (int begin, int end)
                     {
        for (int y = begin; y < end; ++y)
            lineDistances (samples.data() + (size_t) y * (size_t) w, 1, w, threshold, R, before, across.data() + (size_t) y * (size_t) w); });

    parallelForRows (h, (int64_t) w * std::min (2 * R + 1, h), [&] (int begin, int end)
                     {
        for (int y = begin; y < end; ++y)
            for (int x = 0; x < w; ++x)
            {
                const size_t i = (size_t) y * (size_t) w + (size_t) x;

                if (samples[i] == 0)
                    continue;

                float best = 1.0f;

                for (int r = std::max (y - R, 0); r <= std::min (y + R, h - 1); ++r)
                    best = std::min (best, across[(size_t) r * (size_t) w + (size_t) x] + squareOver (std::abs (r - y), R));

                float e = std::min ((float) out[i] / 255.0f, std::sqrt (best));

                if (profile != nullptr)
                    e = profile->applyProfile (e, (float) x, (float) y, 1.0f);

                const uint8_t b = unitToByte (e);
                out[i] = invert ? (uint8_t) (255 - b) : b;
            } });

    store (dst, out);
}

void renderSoftBevel (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, const SxBevelCallback* profile)
{
    if (! prepare (src, dst, radius))
        return;

    fractionalBoxBlurAlpha (src, dst, (float) limitRadius (radius));

    for (int y = 0; y < dst.height; ++y)
    {
        uint8_t* row = dst.getLinePointer (y);

        for (int x = 0; x < dst.width; ++x)
        {
            const int v = row[x];

            if (profile != nullptr)
            {
                if (v >= 1 && v <= 254)
                    row[x] = shaped (*profile, v, x, y);
            }
            else if (v != 0)
            {
                row[x] = 255;
            }
        }
    }
}

void multiplyByMaskAlpha (SxImageAlphaByte& dst, const SxImageAlphaByte& mask, const SxBounds* region) noexcept
{
    const int w = std::min (dst.width, mask.width), h = std::min (dst.height, mask.height);

    if (w <= 0 || h <= 0 || dst.pixels == nullptr || mask.pixels == nullptr)
        return;

    int x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;

    if (region != nullptr)
    {
        const auto edge = [] (float v, int hi)
        { return v > 0.0f ? (v < (float) hi ? (int) v : hi) : 0; };
        x0 = edge (region->left, w - 1);
        y0 = edge (region->top, h - 1);
        x1 = edge (region->right, w - 1);
        y1 = edge (region->bottom, h - 1);
    }

    for (int y = y0; y <= y1; ++y)
    {
        uint8_t* d = dst.getLinePointer (y);
        const uint8_t* m = mask.getLinePointer (y);

        for (int x = x0; x <= x1; ++x)
            d[x] = (uint8_t) (int) ((float) m[x] / 255.0f * (float) d[x]);
    }
}

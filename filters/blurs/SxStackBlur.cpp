#include "filters/blurs/SxStackBlur.h"

#include "core/base/SxParallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
//==============================================================================
/** floor (n / d) for n < 2^48 through one 128-bit product: m = ceil (2^s / d) with
        s = 48 + ceil (log2 d) is exact over that whole range.
    */
struct ExactDivider
{
    explicit ExactDivider (uint64_t d)
    {
        int bits = 0;

        while (bits < 63 && ((uint64_t) 1 << bits) < d)
            ++bits;

        shift = 48 + bits;
        const unsigned __int128 one = 1;
        multiplier = (uint64_t) (((one << shift) + d - 1) / d);
    }

    uint32_t operator() (uint64_t n) const noexcept
    {
        return (uint32_t) (((unsigned __int128) n * multiplier) >> shift);
    }

    uint64_t multiplier = 0;
    int shift = 0;
};

/** The four channel sums of one running window. */
struct Sums
{
    uint64_t total[4] {}, in[4] {}, out[4] {};
};

inline void addPixel (uint64_t* s, const uint8_t* p, uint64_t times) noexcept
{
    for (int c = 0; c < 4; ++c)
        s[c] += p[c] * times;
}

/** Primes the window for output 0 of a line of n pixels (stride step bytes apart):
        offsets -r .. 0 all read pixel 0, offsets 1 .. r read pixel min (i, n - 1).
        The repeated end pixels are counted in closed form, so the cost is O (min (r, n)).
    */
void prime (Sums& s, const uint8_t* line, size_t step, int n, int r)
{
    s = {};
    const uint64_t r1 = (uint64_t) r + 1;
    addPixel (s.out, line, r1);
    addPixel (s.total, line, r1 * (r1 + 1) / 2);

    const int inside = std::min (r, n - 1);

    for (int i = 1; i <= inside; ++i)
    {
        const uint8_t* p = line + (size_t) i * step;
        addPixel (s.in, p, 1);
        addPixel (s.total, p, r1 - (uint64_t) i);
    }

    if (r > inside)
    {
        // Offsets inside + 1 .. r all read the last pixel, weighing r + 1 - i each.
        const uint64_t count = (uint64_t) (r - inside);
        const uint64_t weights = count * (r1 - (uint64_t) inside - 1) - count * (count - 1) / 2;
        const uint8_t* last = line + (size_t) (n - 1) * step;
        addPixel (s.in, last, count);
        addPixel (s.total, last, weights);
    }
}

constexpr int maxLanes = 16;

/** The running windows along `lanes` neighbouring lines at once (lane k starts 4 k
        bytes after line), so a pass down the columns reads whole cache lines:
        out[x] for x = 0 .. n - 1 of every lane.
    */
void blurLines (const uint8_t* line, size_t step, int n, int r, uint8_t* out, size_t outStep, int lanes, const ExactDivider& divide)
{
    Sums s[maxLanes];

    for (int k = 0; k < lanes; ++k)
        prime (s[k], line + k * 4, step, n, r);

    for (int x = 0; x < n; ++x)
    {
        uint8_t* o = out + (size_t) x * outStep;
        const uint8_t* leaving = line + (size_t) std::max (x - r, 0) * step;
        const uint8_t* entering = line + (size_t) std::min ((int64_t) x + r + 1, (int64_t) n - 1) * step;
        const uint8_t* centre = line + (size_t) std::min (x + 1, n - 1) * step;

        for (int k = 0; k < lanes; ++k)
        {
            Sums& lane = s[k];
            const int b = k * 4;

            for (int c = 0; c < 4; ++c)
            {
                o[b + c] = (uint8_t) divide (lane.total[c]);
                lane.total[c] -= lane.out[c];
                lane.out[c] -= leaving[b + c];
                lane.in[c] += entering[b + c];
                lane.total[c] += lane.in[c];
                lane.out[c] += centre[b + c];
                lane.in[c] -= centre[b + c];
            }
        }
    }
}
} // namespace

void stackBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    if (src.width != dst.width || src.height != dst.height)
        return;

    if (! (radius >= 1.0f))
    {
        if (&src != &dst)
            dst.copyPixelsFrom (src);

        return;
    }

    if (dst.isEmpty() || src.pixels == nullptr)
        return;

    const int r = radius < (float) maxStackBlurRadius ? (int) radius : maxStackBlurRadius;
    const int w = dst.width, h = dst.height;
    const ExactDivider divide ((uint64_t) (r + 1) * (uint64_t) (r + 1));

    // Rows into a byte plane (each pass ends in a truncated byte), then columns into dst.
    std::vector<uint32_t> rows ((size_t) w * (size_t) h);
    const auto* source = reinterpret_cast<const uint8_t*> (src.pixels);
    auto* middle = reinterpret_cast<uint8_t*> (rows.data());
    const size_t rowBytes = (size_t) w * 4;

    parallelForRows (h, w, [&] (int begin, int end)
                     {
        for (int y = begin; y < end; ++y)
            blurLines (source + (size_t) y * rowBytes, 4, w, r, middle + (size_t) y * rowBytes, 4, 1, divide); });

    auto* out = reinterpret_cast<uint8_t*> (dst.pixels);

    const int columnGroups = (w + maxLanes - 1) / maxLanes;

    parallelForRows (columnGroups, (int64_t) h * maxLanes, [&] (int begin, int end)
                     {
        for (int g = begin; g < end; ++g)
        {
            const int x = g * maxLanes;
            blurLines (middle + (size_t) x * 4, rowBytes, h, r, out + (size_t) x * 4, rowBytes,
                       std::min (maxLanes, w - x), divide);
        } });
}

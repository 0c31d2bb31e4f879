/*
 * Turns an image into a sketch by dividing a small blur of its grey values by a large one and
 * pushing each pixel toward black or white by that ratio. The ratio entry points copy the source
 * into a packed grey plane and pass it, with a writer lambda, to ratioSketchPlane. That template
 * blurs columns, then rows, scans the ratios twice to set the two ramp ends, and calls the writer
 * last. A LineFilter reuses its accumulators for every run, so one object handles one line at a
 * time.
 */
#include "filters/colour/SxRatioSketch.h"

#include "filters/colour/SxColourModels.h"
#include "filters/colour/SxGreyPlane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
/** The Gaussian reaches 1/255 of its peak at distance r. */
double sigmaForRadius (double r) noexcept
{
    // Solves exp (-r^2 / (2 sigma^2)) = 1/255 for sigma, about r / 3.33; a radius of 2 gives 0.60.
    return std::sqrt (-(r * r) / (2.0 * std::log (1.0 / 255.0)));
}

uint8_t clampToByte (double v) noexcept
{
    // Written as a negated test so that NaN also lands here; converting NaN to an integer is
    // undefined.
    if (! (v > 0.0))
        return 0;

    return v >= 255.0 ? (uint8_t) 255 : (uint8_t) v;
}

//==============================================================================
/** One recursive filter: its coefficients and the two line accumulators. */
struct LineFilter
{
    SxDericheCoefficients k;
    std::vector<double> causal, anticausal;

    LineFilter (double sigma, size_t maxLength)
        : causal (maxLength), anticausal (maxLength)
    {
        computeDericheCoefficients (sigma, k);
    }

    /** Filters count samples read from x (stride step) and stores the clamped sums at
            out with the same stride; out may be x (every sample is read before any is written). */
    void run (const uint8_t* x, size_t step, uint8_t* out, int count) noexcept
    {
        auto in = [x, step] (int i)
        { return (double) x[(size_t) i * step]; };
        // Reads both ends, so count must be at least 1 and at most maxLength.
        const double first = in (0), last = in (count - 1);

        for (int i = 0; i < count; ++i)
        {
            double y = 0.0;

            for (int t = 0; t <= 4; ++t)
            {
                // Positions before the line count as an endless run of the first sample. Their
                // outputs would all be first x X, and causalEdge already holds d x X, so a
                // constant line starts in its steady state.
                if (t <= i)
                    y += k.n[(size_t) t] * in (i - t) - (t > 0 ? k.d[(size_t) t] * causal[(size_t) (i - t)] : 0.0);
                else
                    y += (k.n[(size_t) t] - k.causalEdge[(size_t) t]) * first;
            }

            causal[(size_t) i] = y;
        }

        for (int i = count - 1; i >= 0; --i)
        {
            double y = 0.0;

            // Starts at t = 1 because the causal half already counts the sample at i through n[0];
            // this half covers the samples after it.
            for (int t = 1; t <= 4; ++t)
            {
                if (i + t < count)
                    y += k.m[(size_t) t] * in (i + t) - k.d[(size_t) t] * anticausal[(size_t) (i + t)];
                else
                    y += (k.m[(size_t) t] - k.anticausalEdge[(size_t) t]) * last;
            }

            anticausal[(size_t) i] = y;
        }

        writeClampedSum (causal.data(), anticausal.data(), out, (int) step, count);
    }
};

/** Walks the 2000 bins of 0.001 upward: the first bin whose running sum over
        total exceeds limit, or -1 when none does. */
int firstBinAbove (const std::vector<uint32_t>& bins, uint64_t total, double limit) noexcept
{
    uint64_t sum = 0;

    for (size_t m = 0; m < bins.size(); ++m)
    {
        sum += bins[m];

        // The comparison is strict: with four ratios in bins 300, 500, 600 and 600 and limit 0.25,
        // bin 300 reaches exactly 0.25 and is passed over, so 500 is returned.
        if ((double) sum / (double) total > limit)
            return (int) m;
    }

    return -1;
}

/**
        The filter on a grey plane of w x h (filled by the caller); out (x, y) receives
        each result byte.
    */
template <typename Store>
void ratioSketchPlane (std::vector<uint8_t>& small, int w, int h, float radius, float detail, float whiteFraction, Store&& out)
{
    const size_t count = (size_t) w * (size_t) h;
    std::vector<uint8_t> large (count, 0);

    // Detail 0.5 gives a radius of 6 and detail 1 gives 2; the maximum keeps it from falling below
    // 2.
    const double rs = std::abs (std::max (1.0, (1.0 - (double) detail) * 10.0)) + 1.0;
    const double rl = std::abs ((double) radius) + 1.0;
    const size_t longest = (size_t) std::max (w, h);
    LineFilter smallFilter (sigmaForRadius (rs), longest), largeFilter (sigmaForRadius (rl), longest);

    // Vertical: both filters read the same grey column; the small result replaces it.
    for (int x = 0; x < w; ++x)
    {
        // The large filter must run first, since the next call overwrites this column of small
        // with its own result.
        largeFilter.run (small.data() + x, (size_t) w, large.data() + x, h);
        smallFilter.run (small.data() + x, (size_t) w, small.data() + x, h);
    }

    for (int y = 0; y < h; ++y)
    {
        uint8_t* smallRow = small.data() + (size_t) y * (size_t) w;
        uint8_t* largeRow = large.data() + (size_t) y * (size_t) w;
        smallFilter.run (smallRow, 1, smallRow, w);
        largeFilter.run (largeRow, 1, largeRow, w);
    }

    // Dark statistics: the ratio below which the darkest quarter of dark ratios lies.
    std::vector<uint32_t> bins (2000, 0);
    uint64_t darkCount = 0, lightCount = 0;

    for (size_t i = 0; i < count; ++i)
        if (large[i] != 0)
        {
            const double ratio = (double) small[i] / (double) large[i];

            if (ratio < 0.75)
            {
                ++darkCount;
                ++bins[(size_t) (ratio * 1000.0)];
            }
        }

    double darkSpan = 1.0;

    if (darkCount != 0)
    {
        const int m = firstBinAbove (bins, darkCount, 0.25);
        // If a quarter of the dark ratios is passed at bin 500, darkSpan is 0.25 and ratios of 0.5
        // or less come out black.
        darkSpan = m < 0 ? 0.0 : 0.75 - m / 1000.0;
    }

    // Light statistics: the ratio above which whiteFraction of the light ratios lie.
    std::fill (bins.begin(), bins.end(), 0u);

    for (size_t i = 0; i < count; ++i)
        if (large[i] != 0)
        {
            const double ratio = (double) small[i] / (double) large[i];

            if (ratio >= 0.75 && ratio < 2.0)
            {
                ++lightCount;
                // The largest quotient of two bytes below 2 is 255 / 128, about 1.992, so the
                // index fits the 2000 bins.
                ++bins[(size_t) (ratio * 1000.0)];
            }
        }

    const double F = 1.0 - (double) whiteFraction;
    double lightSpan = 0.0;

    // With whiteFraction 1, F is 0 and lightSpan stays 0, which the light branch below takes as
    // fully white.
    if (F != 0.0 && lightCount != 0)
    {
        const int m = firstBinAbove (bins, lightCount, F);
        // With F = 0.75, passing that share at bin 1000 gives a span of 0.25. When F is 1 or more
        // no bin qualifies, and the ramp runs up to ratio 1.75.
        lightSpan = m < 0 ? 1.0 : m / 1000.0 - 0.75;
    }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            const double s = small[i], q = large[i];
            double result = 0.0;

            // Where the large blur is 2 or less the result stays 0.
            if (q > 2.0)
            {
                const double ratio = s / q;

                if (ratio < 0.75)
                {
                    // S falls from 1 at ratio 0.75 to 0 at the dark end. With darkSpan 0.25, s =
                    // 100 and q = 160 the ratio is 0.625, S is 0.5 and the result 50.
                    const double S = darkSpan == 0.0 ? 0.0 : (darkSpan - std::min (darkSpan, 0.75 - ratio)) / darkSpan;
                    result = s * S;
                }
                else
                {
                    // With a non-zero span, e is 0 at ratio 0.75 and the result is s, so both
                    // ramps meet there. With lightSpan 0.25, s = 140 and q = 160, e is 0.5 and the
                    // result 197.5, stored as 197.
                    const double e = lightSpan == 0.0 ? 1.0 : std::min (lightSpan, ratio - 0.75) / lightSpan;
                    result = 255.0 - (255.0 - s) * (1.0 - e);
                }
            }

            out (x, y, clampToByte (result));
        }
}
} // namespace

//==============================================================================
void computeDericheCoefficients (double sigma, SxDericheCoefficients& out) noexcept
{
    const double norm = std::sqrt (2.0 * M_PI) * sigma;
    const double a0 = 1.6803 / norm, a1 = 3.735 / norm, c0 = -0.6803 / norm, c1 = -0.2598 / norm;
    const double b0 = 1.783 / sigma, b1 = 1.723 / sigma, w0 = 0.6318 / sigma, w1 = 1.997 / sigma;

    const double e0 = std::exp (-b0), e1 = std::exp (-b1);
    const double cw0 = std::cos (w0), sw0 = std::sin (w0), cw1 = std::cos (w1), sw1 = std::sin (w1);

    auto& n = out.n;
    auto& d = out.d;
    n[0] = a0 + c0;
    n[1] = e1 * (c1 * sw1 - (c0 + 2.0 * a0) * cw1) + e0 * (a1 * sw0 - (2.0 * c0 + a0) * cw0);
    n[2] = 2.0 * e0 * e1 * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) + c0 * e0 * e0 + a0 * e1 * e1;
    n[3] = e1 * e0 * e0 * (c1 * sw1 - c0 * cw1) + e0 * e1 * e1 * (a1 * sw0 - a0 * cw0);
    n[4] = 0.0;

    d[0] = 0.0;
    d[1] = -2.0 * e1 * cw1 - 2.0 * e0 * cw0;
    d[2] = 4.0 * cw1 * cw0 * e0 * e1 + e1 * e1 + e0 * e0;
    d[3] = -2.0 * cw0 * e0 * e1 * e1 - 2.0 * cw1 * e1 * e0 * e0;
    d[4] = e0 * e0 * e1 * e1;

    auto& m = out.m;
    // The backward half mirrors the causal response without its centre sample; subtracting d[i] x
    // n[0] removes that sample's share.
    m[0] = 0.0;
    for (size_t i = 1; i <= 3; ++i)
        m[i] = n[i] - d[i] * n[0];
    m[4] = -d[4] * n[0];

    // X and Y are the values each half settles at for a constant input of 1, used to continue a
    // line past its ends.
    const double denominator = 1.0 + d[1] + d[2] + d[3] + d[4];
    const double X = (n[0] + n[1] + n[2] + n[3] + n[4]) / denominator;
    const double Y = (m[1] + m[2] + m[3] + m[4]) / denominator;

    for (size_t i = 0; i < 5; ++i)
    {
        out.causalEdge[i] = d[i] * X;
        out.anticausalEdge[i] = d[i] * Y;
    }
}

void writeClampedSum (const double* causal, const double* anticausal, uint8_t* destination, int step, int count) noexcept
{
    // The halves are added before truncation: 100.6 + 50.6 stores 151, while truncating each first
    // would give 150.
    for (int i = 0; i < count; ++i)
        destination[(size_t) i * (size_t) step] = clampToByte (causal[i] + anticausal[i]);
}

//==============================================================================
void ratioSketchRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, float detail, float whiteFraction)
{
    if (src.isEmpty() || dst.width < src.width || dst.height < src.height)
        return;

    const int w = src.width, h = src.height;
    std::vector<uint8_t> grey ((size_t) w * (size_t) h);
    std::vector<uint8_t> alpha ((size_t) w * (size_t) h);

    for (int y = 0; y < h; ++y)
    {
        const auto* row = reinterpret_cast<const uint8_t*> (src.getLinePointer (y));

        for (int x = 0; x < w; ++x)
        {
            // Bytes in memory are alpha first, then the three colour channels.
            const uint8_t* p = row + 4 * x;
            grey[(size_t) y * (size_t) w + (size_t) x] = (uint8_t) rgbLightness (p[1], p[2], p[3]);
            alpha[(size_t) y * (size_t) w + (size_t) x] = p[0];
        }
    }

    // The source is fully read (alpha kept aside), so dst may be the same image.
    ratioSketchPlane (grey, w, h, radius, detail, whiteFraction, [&] (int x, int y, uint8_t v)
                      {
                          auto* p = reinterpret_cast<uint8_t*> (dst.getLinePointer (y) + x);
                          p[0] = alpha[(size_t) y * (size_t) w + (size_t) x];
                          p[1] = p[2] = p[3] = v; });
}

void ratioSketchRgbaToAlpha (const SxImageRgbaBytes& src, SxImageAlphaByte& dst, float radius, float detail, float whiteFraction)
{
    if (src.isEmpty() || dst.width < src.width || dst.height < src.height)
        return;

    const int w = src.width, h = src.height;
    std::vector<uint8_t> grey ((size_t) w * (size_t) h);

    for (int y = 0; y < h; ++y)
    {
        const auto* row = reinterpret_cast<const uint8_t*> (src.getLinePointer (y));

        for (int x = 0; x < w; ++x)
            grey[(size_t) y * (size_t) w + (size_t) x] = (uint8_t) rgbLightness (row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
    }

    ratioSketchPlane (grey, w, h, radius, detail, whiteFraction, [&] (int x, int y, uint8_t v)
                      { dst.getLinePointer (y)[x] = v; });
}

void ratioSketchAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float detail, float whiteFraction)
{
    if (src.isEmpty() || dst.width < src.width || dst.height < src.height)
        return;

    const int w = src.width, h = src.height;
    // Copied as one block, which relies on the rows of src being packed without padding. Working
    // on the copy is what lets dst be the same image.
    std::vector<uint8_t> grey (src.pixels, src.pixels + (size_t) w * (size_t) h);

    ratioSketchPlane (grey, w, h, radius, detail, whiteFraction, [&] (int x, int y, uint8_t v)
                      { dst.getLinePointer (y)[x] = v; });
}

void ratioSketchAlphaDefault (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float strength)
{
    // Detail 1 selects the smallest small-blur radius, 2, and 0.25 puts the white end near the top
    // quarter of the light ratios.
    ratioSketchAlpha (src, dst, strength, 1.0f, 0.25f);
}

void ratioSketchAlphaBoxBlur (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float, float, float contrast)
{
    divideByBlurAlpha (src, dst, radius, contrast);
}

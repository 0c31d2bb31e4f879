#include "artistic/paint/SxOilPaint.h"

#include "core/base/SxParallel.h"
#include "core/base/SxRandom.h"
#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/** x^e by repeated squaring, single precision (the order of the products is part of
    the result). */
inline float powerBySquaring (float x, int e) noexcept
{
    float result = 1.0f;

    for (float base = x; e > 0; e >>= 1)
    {
        if ((e & 1) != 0)
            result *= base;

        base *= base;
    }

    return result;
}

inline float binWeight (int32_t count, float maxCount, float exponent) noexcept
{
    const float ratio = (float) count / maxCount;
    const bool whole = exponent - std::floor (exponent) < 0.001f && exponent <= 255.0f && exponent >= 0.0f;
    return whole ? powerBySquaring (ratio, (int) exponent) : std::pow (ratio, exponent);
}

//==============================================================================
/** A run of neighbours on one row of a neighbourhood: row offset dy, column offsets
    begin .. end - 1, all relative to the centre pixel. */
struct Run
{
    int dy, begin, end;
};

/** The neighbourhood histogram of one band: counts and R, G, B sums per intensity bin,
    and a bit per non-empty bin so that the colour step visits only those, in order. */
struct SlidingHistogram
{
    int32_t counts[256] {};
    int64_t sums[256][4] {};
    uint64_t occupied[4] {};

    void clear() noexcept
    {
        forEachBin ([this] (int bin)
                    {
            counts[bin] = 0;
            sums[bin][1] = sums[bin][2] = sums[bin][3] = 0; });
        std::memset (occupied, 0, sizeof (occupied));
    }

    void add (uint8_t bin, uint32_t pixel) noexcept
    {
        if (counts[bin]++ == 0)
            occupied[bin >> 6] |= (uint64_t) 1 << (bin & 63);

        sums[bin][1] += pixelRed (pixel);
        sums[bin][2] += pixelGreen (pixel);
        sums[bin][3] += pixelBlue (pixel);
    }

    void remove (uint8_t bin, uint32_t pixel) noexcept
    {
        if (--counts[bin] == 0)
            occupied[bin >> 6] &= ~((uint64_t) 1 << (bin & 63));

        sums[bin][1] -= pixelRed (pixel);
        sums[bin][2] -= pixelGreen (pixel);
        sums[bin][3] -= pixelBlue (pixel);
    }

    template <typename Fn>
    void forEachBin (Fn&& fn) const
    {
        for (int word = 0; word < 4; ++word)
            for (uint64_t bits = occupied[word]; bits != 0; bits &= bits - 1)
                fn (word * 64 + std::countr_zero (bits));
    }

    /** histogramWeightedColour with exponent 8 over the non-empty bins: empty bins weigh
        exactly 0, which leaves the float total and the sums as they are. */
    uint32_t colourOver (uint32_t pixel) const noexcept
    {
        int32_t largest = 1;
        forEachBin ([&] (int bin) { largest = std::max (largest, counts[bin]); });

        const auto maxCount = (float) largest;
        float total = 0.0f, acc[4] {};

        forEachBin ([&] (int bin)
                    {
            const int32_t count = counts[bin];
            const float w = powerBySquaring ((float) count / maxCount, 8);
            total += w;

            for (int c = 1; c < 4; ++c)
                acc[c] += (float) sums[bin][c] * w / (float) count; });

        uint32_t out = pixel & 0xffu;

        if (total > 0.0f)
            for (int c = 1; c < 4; ++c)
                out |= (uint32_t) truncToByte (acc[c] / total) << (8 * c);

        return out;
    }
};

/** The intensity byte of a pixel: trunc (0.2126 R + 0.7152 G + 0.0722 B), double precision. */
inline uint8_t intensityOf (uint32_t p) noexcept
{
    return (uint8_t) (int) (0.2126 * pixelRed (p) + 0.7152 * pixelGreen (p) + 0.0722 * pixelBlue (p));
}

/**
    Every pixel's R, G, B from the histogram of the neighbours the runs name (clipped to
    the image), read from one copy of the picture. Each row starts from a fresh histogram
    at column 0 and slides it: moving one column right, each run loses its first column
    and gains the one after its last, which leaves exactly the neighbours a refill would
    count. Rows are split over the shared pool.
*/
void paintWithRuns (SxImageRgbaBytes& image, std::vector<Run> runs)
{
    const int w = image.width, h = image.height;

    // Offsets that can never land inside the picture change nothing: drop them, so a huge
    // neighbourhood costs no more than the picture itself.
    std::vector<Run> kept;

    for (auto run : runs)
    {
        run.begin = std::max (run.begin, 1 - w);
        run.end = std::min (run.end, w);

        if (run.dy > -h && run.dy < h && run.begin < run.end)
            kept.push_back (run);
    }

    const std::vector<uint32_t> source (image.pixels, image.pixels + (size_t) w * (size_t) h);
    std::vector<uint8_t> intensity (source.size());

    for (size_t i = 0; i < source.size(); ++i)
        intensity[i] = intensityOf (source[i]);

    const int64_t costPerPixel = 64 + 2 * (int64_t) kept.size();

    parallelForRows (h, (int64_t) w * costPerPixel, [&] (int rowBegin, int rowEnd)
                     {
        SlidingHistogram histogram;
        std::vector<const Run*> active;

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            histogram.clear();
            active.clear();

            for (const auto& run : kept)
                if (y + run.dy >= 0 && y + run.dy < h)
                    active.push_back (&run);

            auto addColumn = [&] (int row, int column)
            {
                const size_t i = (size_t) row * (size_t) w + (size_t) column;
                histogram.add (intensity[i], source[i]);
            };

            auto removeColumn = [&] (int row, int column)
            {
                const size_t i = (size_t) row * (size_t) w + (size_t) column;
                histogram.remove (intensity[i], source[i]);
            };

            for (const Run* run : active)
                for (int column = std::max (run->begin, 0); column < std::min (run->end, w); ++column)
                    addColumn (y + run->dy, column);

            uint32_t* out = image.getLinePointer (y);
            out[0] = histogram.colourOver (out[0]);

            for (int x = 1; x < w; ++x)
            {
                for (const Run* run : active)
                {
                    const int leaving = x - 1 + run->begin, entering = x - 1 + run->end;

                    if (leaving >= 0 && leaving < w)
                        removeColumn (y + run->dy, leaving);

                    if (entering >= 0 && entering < w)
                        addColumn (y + run->dy, entering);
                }

                out[x] = histogram.colourOver (out[x]);
            }
        } });
}

inline bool isUsableSize (float size) noexcept
{
    return std::isfinite (size) && size >= 0.0f;
}

//==============================================================================
template <typename Image>
void scatter (Image& image, float distance, int seed, float turns)
{
    if (! std::isfinite (distance) || image.isEmpty())
        return;

    constexpr float pi = 3.14159265358979f;
    SxSeededRandom random ((int64_t) seed);
    const double w = image.width, h = image.height;

    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const float u0 = random.nextFloat(), u1 = random.nextFloat(), u2 = random.nextFloat();
            const float angle = turns * pi * u0 - pi;
            const float dx = std::floor (std::sin (angle) * (u1 * distance + u1 * distance - distance));
            const float dy = std::floor (std::cos (angle) * (u2 * distance + u2 * distance - distance));
            const double tx = x + (double) dx, ty = y + (double) dy;

            if (tx >= 0.0 && tx < w && ty >= 0.0 && ty < h)
                image.getLinePointer ((int) ty)[(int) tx] = image.getLinePointer (y)[x];
        }
    }
}
} // namespace

//==============================================================================
void histogramWeightedColour (const int32_t counts[256], const int64_t sums[256][4], float exponent,
                              uint32_t& pixel, int channelCount) noexcept
{
    channelCount = std::min (channelCount, 4);
    int32_t largest = 1;

    for (int bin = 0; bin < 256; ++bin)
        largest = std::max (largest, counts[bin]);

    const auto maxCount = (float) largest;
    float total = 0.0f, acc[4] {};

    for (int bin = 0; bin < 256; ++bin)
    {
        const float w = binWeight (counts[bin], maxCount, exponent);
        total += w;

        if (counts[bin] > 0)
            for (int c = 1; c < channelCount; ++c)
                acc[c] += (float) sums[bin][c] * w / (float) counts[bin];
    }

    for (int c = 1; c < channelCount; ++c)
    {
        const int value = total > 0.0f ? truncToByte (acc[c] / total) : 0;
        pixel = (pixel & ~(0xffu << (8 * c))) | ((uint32_t) value << (8 * c));
    }
}

void oilPaint (SxImageRgbaBytes& image, float size)
{
    if (! isUsableSize (size) || image.isEmpty())
        return;

    // Beyond w + h the disc holds every pixel of the picture anyway.
    const auto r = (int64_t) std::min (std::floor ((double) size / 2.0), (double) image.width + image.height);
    std::vector<Run> runs;

    for (int64_t dy = -r; dy <= r; ++dy)
    {
        const int64_t room = r * r - dy * dy;
        auto m = (int64_t) std::sqrt ((double) room);

        while (m * m > room)
            --m;

        while ((m + 1) * (m + 1) <= room)
            ++m;

        runs.push_back ({ (int) dy, (int) -m, (int) m + 1 });
    }

    paintWithRuns (image, std::move (runs));
}

void weightedMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, float size)
{
    if (! isUsableSize (size) || image.isEmpty())
        return;

    const int a = (int) std::min (size, (float) maxWeightedMaskSize);
    const int half = a / 2;
    SxImageAlphaByte scaled (a + 1, a + 1);
    scaled.drawImage (mask, mask.getBounds(), SxBounds { 0.0f, 0.0f, (float) a, (float) a }, 1);

    // The window reaches rows and columns y - half .. y + half: mask bytes 0 .. 2 half.
    std::vector<Run> runs;

    for (int i = 0; i <= 2 * half; ++i)
    {
        const uint8_t* row = scaled.getLinePointer (i);

        for (int j = 0; j <= 2 * half;)
        {
            if (row[j] < 128)
            {
                ++j;
                continue;
            }

            const int begin = j;

            while (j <= 2 * half && row[j] >= 128)
                ++j;

            runs.push_back ({ i - half, begin - half, j - half });
        }
    }

    paintWithRuns (image, std::move (runs));
}

void weightedMaskThreaded (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, float size)
{
    weightedMask (image, mask, size);
}

void scatterPixels (SxImageRgbaBytes& image, float distance, int seed)
{
    scatter (image, distance, seed, 1.0f);
}

void scatterAlpha (SxImageAlphaByte& image, float distance, int seed)
{
    scatter (image, distance, seed, 2.0f);
}

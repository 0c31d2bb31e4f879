#include "filters/blurs/SxMedianFilter.h"
#include "filters/SxFilterSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
//==============================================================================
// Histogram rows are 16 counts; the loops below are written so that the compiler
// turns them into vector adds.

template <typename Count>
inline void addRow16 (Count* __restrict dst, const Count* __restrict src) noexcept
{
    for (int i = 0; i < 16; ++i)
        dst[i] += src[i];
}

template <typename Count>
inline void subRow16 (Count* __restrict dst, const Count* __restrict src) noexcept
{
    for (int i = 0; i < 16; ++i)
        dst[i] -= src[i];
}

template <typename Count>
inline void addScaledRow16 (Count* __restrict dst, const Count* __restrict src, Count k) noexcept
{
    for (int i = 0; i < 16; ++i)
        dst[i] += src[i] * k;
}

template <typename Count>
inline void subScaledRow16 (Count* __restrict dst, const Count* __restrict src, Count k) noexcept
{
    for (int i = 0; i < 16; ++i)
        dst[i] -= src[i] * k;
}

//==============================================================================
/**
        One stripe of the filter with Count-wide histogram entries. Every count the
        stripe holds is at most (2r + 1)^2, so 16-bit counts serve up to r = 127 (half
        the memory traffic of the 32-bit ones, same integers), 32-bit ones up to
        r = 23169 and unsigned 64-bit ones beyond. Repeated edge rows and columns are added as one
        scaled histogram, so a radius far larger than the image costs no more than the
        image's own rows and columns.
    */
template <typename Count, int ch>
class StripeFilter
{
public:
    StripeFilter (const uint8_t* source, uint8_t* destination, int stripeWidth, int rows, int sourceStep, int destinationStep, int radius)
        : src (source), dst (destination), n (stripeWidth), m (rows), srcStep (sourceStep), dstStep (destinationStep), r (radius), rank (2 * (uint64_t) radius * (uint64_t) radius + 2 * (uint64_t) radius), coarse ((size_t) n * (size_t) ch * 16u, Count (0)), fine ((size_t) n * (size_t) ch * 256u, Count (0))
    {
    }

    void run (bool padLeft, bool padRight)
    {
        // Rows above the image repeat row 0, so row 0 counts r + 1 times before the
        // first step removes one copy of it again.
        addImageRow (0, Count ((uint64_t) r + 1u));
        addRowRange (0, r);

        const int firstColumn = padLeft ? 0 : r;
        const int endColumn = padRight ? n : n - r;

        for (int y = 0; y < m; ++y)
        {
            subImageRow ((int) std::max<int64_t> (0, (int64_t) y - r - 1));
            addImageRow ((int) std::min<int64_t> (m - 1, (int64_t) y + r), Count (1));

            for (int c = 0; c < ch; ++c)
                startWindow (windows[c], c, padLeft);

            uint8_t* out = dst + (size_t) y * (size_t) dstStep;

            for (int j = firstColumn; j < endColumn; ++j)
                for (int c = 0; c < ch; ++c)
                    out[(size_t) j * (size_t) ch + (size_t) c] = windowMedian (windows[c], c, j);
        }
    }

private:
    struct Window
    {
        Count coarse[16];
        Count fine[16][16];
        int64_t lastUpdated[16];
    };

    const uint8_t* src;
    uint8_t* dst;
    const int n, m, srcStep, dstStep, r;
    const uint64_t rank; // sums are never negative; (2r + 1)^2 can exceed the signed range
    std::vector<Count> coarse, fine;
    Window windows[ch];

    Count* coarseColumn (int c, int64_t j) noexcept { return coarse.data() + 16 * ((size_t) n * (size_t) c + (size_t) j); }
    Count* fineColumn (int c, int k, int64_t j) noexcept
    {
        return fine.data() + 16 * ((size_t) n * (size_t) (16 * c + k) + (size_t) j);
    }

    //==============================================================================
    void addImageRow (int row, Count k) noexcept
    {
        const uint8_t* p = src + (size_t) row * (size_t) srcStep;

        for (int j = 0; j < n; ++j)
            for (int c = 0; c < ch; ++c)
            {
                const int v = p[(size_t) j * (size_t) ch + (size_t) c];
                coarseColumn (c, j)[v >> 4] += k;
                fineColumn (c, v >> 4, j)[v & 15] += k;
            }
    }

    void subImageRow (int row) noexcept
    {
        const uint8_t* p = src + (size_t) row * (size_t) srcStep;

        for (int j = 0; j < n; ++j)
            for (int c = 0; c < ch; ++c)
            {
                const int v = p[(size_t) j * (size_t) ch + (size_t) c];
                coarseColumn (c, j)[v >> 4] -= Count (1);
                fineColumn (c, v >> 4, j)[v & 15] -= Count (1);
            }
    }

    /** Adds the rows first..end - 1, each clamped into the image. */
    void addRowRange (int64_t first, int64_t end) noexcept
    {
        const int64_t last = m - 1;

        for (int64_t row = first; row < std::min (end, last); ++row)
            addImageRow ((int) row, Count (1));

        const int64_t repeats = end - std::max (first, last);

        if (repeats > 0)
            addImageRow ((int) last, Count ((uint64_t) repeats));
    }

    //==============================================================================
    void startWindow (Window& w, int c, bool padLeft) noexcept
    {
        std::memset (&w, 0, sizeof (w));

        if (padLeft)
        {
            // Columns left of the image repeat column 0; columns 0..r-1 are clamped
            // into a stripe that may be narrower than the radius.
            addScaledRow16 (w.coarse, coarseColumn (c, 0), Count ((uint64_t) r));

            for (int64_t j = 0; j < std::min<int64_t> (r, n - 1); ++j)
                addRow16 (w.coarse, coarseColumn (c, j));

            if ((int64_t) r > n - 1)
                addScaledRow16 (w.coarse, coarseColumn (c, n - 1), Count ((uint64_t) r - (uint64_t) (n - 1)));
        }
        else
        {
            for (int j = 0; j < 2 * r; ++j)
                addRow16 (w.coarse, coarseColumn (c, j));
        }

        // Stale start that the lazy update of the first column corrects.
        const Count span = Count (2u * (uint64_t) r + 1u);

        for (int k = 0; k < 16; ++k)
            addScaledRow16 (w.fine[k], fineColumn (c, k, 0), span);
    }

    uint8_t windowMedian (Window& w, int c, int j) noexcept
    {
        const int64_t jr = (int64_t) j + r;
        addRow16 (w.coarse, coarseColumn (c, std::min<int64_t> (jr, n - 1)));

        Count sum = 0;
        int k = 0;

        for (; k < 15; ++k)
        {
            if ((uint64_t) (sum + w.coarse[k]) > rank)
                break;

            sum += w.coarse[k];
        }

        updateFine (w, c, k, j);
        subRow16 (w.coarse, coarseColumn (c, std::max<int64_t> ((int64_t) j - r, 0)));

        const Count* bins = w.fine[k];
        int b = 0;

        for (; b < 15; ++b)
        {
            sum += bins[b];

            if ((uint64_t) sum > rank)
                break;
        }

        return (uint8_t) (16 * k + b);
    }

    /** Brings bucket k's fine row to the columns j - r .. j + r. */
    void updateFine (Window& w, int c, int k, int j) noexcept
    {
        Count* row = w.fine[k];
        int64_t& lu = w.lastUpdated[k];
        const int64_t target = (int64_t) j + r + 1;
        const int64_t span = 2 * (int64_t) r + 1;

        if (lu <= (int64_t) j - r)
        {
            std::memset (row, 0, sizeof (Count) * 16);

            const int64_t end = std::min<int64_t> (target, n);

            for (int64_t col = (int64_t) j - r; col < end; ++col)
                addRow16 (row, fineColumn (c, k, col));

            lu = end;

            if (lu < target)
            {
                addScaledRow16 (row, fineColumn (c, k, n - 1), Count ((uint64_t) (target - n)));
                lu = target;
            }

            return;
        }

        if (target - lu <= 64)
        {
            for (; lu < target; ++lu)
            {
                subRow16 (row, fineColumn (c, k, std::max<int64_t> (lu - span, 0)));
                addRow16 (row, fineColumn (c, k, std::min<int64_t> (lu, n - 1)));
            }

            return;
        }

        // A long catch-up (radius beyond the stripe): the steps that remove column 0
        // or add column n - 1 are taken together.
        const int64_t zeroEnd = std::min (target, span + 1);

        if (zeroEnd > lu)
            subScaledRow16 (row, fineColumn (c, k, 0), Count ((uint64_t) (zeroEnd - lu)));

        for (int64_t l = std::max (lu, span + 1); l < target; ++l)
            subRow16 (row, fineColumn (c, k, l - span));

        for (int64_t l = lu; l < std::min<int64_t> (target, n - 1); ++l)
            addRow16 (row, fineColumn (c, k, l));

        const int64_t from = std::max<int64_t> (lu, n - 1);

        if (target > from)
            addScaledRow16 (row, fineColumn (c, k, n - 1), Count ((uint64_t) (target - from)));

        lu = target;
    }
};

// Beyond these radii (2r + 1)^2 no longer fits an unsigned 16-bit / signed 32-bit count.
constexpr int maxRadiusFor16BitCounts = 127;
constexpr int maxRadiusFor32BitCounts = 23169;

template <typename Count>
void runStripe (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, bool padLeft, bool padRight)
{
    switch (channels)
    {
        case 1:
            StripeFilter<Count, 1> (src, dst, width, height, srcStep, dstStep, radius).run (padLeft, padRight);
            break;
        case 2:
            StripeFilter<Count, 2> (src, dst, width, height, srcStep, dstStep, radius).run (padLeft, padRight);
            break;
        case 3:
            StripeFilter<Count, 3> (src, dst, width, height, srcStep, dstStep, radius).run (padLeft, padRight);
            break;
        default:
            StripeFilter<Count, 4> (src, dst, width, height, srcStep, dstStep, radius).run (padLeft, padRight);
            break;
    }
}

void copyPlanes (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int channels) noexcept
{
    for (int y = 0; y < height; ++y)
        std::memcpy (dst + (size_t) y * (size_t) dstStep, src + (size_t) y * (size_t) srcStep, (size_t) width * (size_t) channels);
}
} // namespace

//==============================================================================
std::vector<SxMedianStripe> planMedianStripes (int width, int radius, unsigned memoryBudget)
{
    std::vector<SxMedianStripe> plan;

    if (width <= 0)
        return plan;

    const int64_t W = width;
    const int64_t r = std::max (radius, 0);
    const int64_t q = memoryBudget / 1088u;

    // The divisor is unsigned on purpose: a radius beyond the budget gives one stripe.
    const double divisor = (double) (uint64_t) (q - 2 * r);
    double stripes = std::ceil ((double) (W - 2 * r) / divisor);

    // A radius whose window is at least as wide as the image cannot be split.
    if (! (stripes >= 1.0) || 2 * r + 1 >= W)
        stripes = 1.0;

    const auto size = (int64_t) std::ceil (((double) W + (2.0 * stripes - 2.0) * (double) r) / stripes);

    for (int64_t i = 0; i < W;)
    {
        const bool last = i + size - 2 * r >= W || W - (i + size - 2 * r) < 2 * r + 1;
        const int64_t s = last ? W - i : size;

        plan.push_back ({ (int) i, (int) s, i == 0, s == W - i });

        if (last)
            break;

        i += size - 2 * r;
    }

    return plan;
}

void medianFilterStripe (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, bool padLeft, bool padRight)
{
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4)
        return;

    if (radius <= maxRadiusFor16BitCounts)
        runStripe<uint16_t> (src, dst, width, height, srcStep, dstStep, radius, channels, padLeft, padRight);
    else if (radius <= maxRadiusFor32BitCounts)
        runStripe<int32_t> (src, dst, width, height, srcStep, dstStep, radius, channels, padLeft, padRight);
    else
        runStripe<uint64_t> (src, dst, width, height, srcStep, dstStep, radius, channels, padLeft, padRight);
}

void medianFilterPlanes (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, unsigned memoryBudget)
{
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4)
        return;

    if (radius <= 0)
    {
        // Radius 0 is a one-value window; a negative radius has no window at all.
        copyPlanes (src, dst, width, height, srcStep, dstStep, channels);
        return;
    }

    for (const auto& stripe : planMedianStripes (width, radius, memoryBudget))
    {
        const size_t offset = (size_t) channels * (size_t) stripe.start;
        medianFilterStripe (src + offset, dst + offset, stripe.width, height, srcStep, dstStep, radius, channels, stripe.padLeft, stripe.padRight);
    }
}

//==============================================================================
namespace
{
template <typename Image>
void medianFilterImage (const Image& src, Image& dst, int radius, int channels)
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    const SxFilterSource<Image> source (src, dst);
    const Image& s = source.get();
    const int w = std::min (dst.width, s.width), h = std::min (dst.height, s.height);
    medianFilterPlanes (reinterpret_cast<const uint8_t*> (s.pixels), reinterpret_cast<uint8_t*> (dst.pixels), w, h, s.width * channels, dst.width * channels, radius, channels);
}
} // namespace

void medianFilterAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius)
{
    medianFilterImage (src, dst, radius, 1);
}

void medianFilterRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, int radius)
{
    medianFilterImage (src, dst, radius, 4);
}

void MedianFilterAlphaThread::run()
{
    medianFilterAlpha (image, image, (int) radius);
}

void MedianFilterColorThread::run()
{
    medianFilterRgba (image, image, (int) radius);
}

//==============================================================================
namespace
{
/**
        The two-band median: the upper band is filtered by a worker while the calling
        thread filters the lower one; the image is written after joining the worker.
        A radius above half the height would make the bands reach past the image, so
        it runs as one band. The join has no time limit: the bands live until the
        worker is done with them.
    */
template <typename Image, typename Worker, typename Filter>
void medianTwoBands (Image& image, int radius, Filter filter)
{
    if (image.isEmpty() || radius <= 0)
        return;

    const int W = image.width, H = image.height, c = H / 2;

    if (radius > c)
    {
        filter (image, image, radius);
        return;
    }

    Image upper (W, c + radius);
    Image lower (W, H - c + radius);
    upper.copyRegionFrom (image, SxBounds { 0.0f, 0.0f, (float) (W - 1), (float) (c + radius) }, SxStrokePoint { 0.0f, 0.0f });
    lower.copyRegionFrom (image, SxBounds { 0.0f, (float) (c - radius), (float) (W - 1), (float) (H - 1) }, SxStrokePoint { 0.0f, 0.0f });

    Worker worker (upper, (float) radius);
    std::exception_ptr workerError;
    std::thread thread ([&worker, &workerError]
                        {
                                try
                                {
                                    worker.run();
                                }
                                catch (...)
                                {
                                    workerError = std::current_exception();
                                } });

    try
    {
        filter (lower, lower, radius);
    }
    catch (...)
    {
        thread.join();
        throw;
    }

    thread.join();

    if (workerError)
        std::rethrow_exception (workerError);

    image.copyRegionFrom (upper, SxBounds { 0.0f, 0.0f, (float) (W - 1), (float) (upper.height - 1) }, SxStrokePoint { 0.0f, 0.0f });
    image.copyRegionFrom (lower, SxBounds { 0.0f, (float) radius, (float) (W - 1), (float) (lower.height - 1) }, SxStrokePoint { 0.0f, (float) c });
}
} // namespace

void SxImageAlphaByte::medianFilterThreaded (int radius)
{
    medianTwoBands<SxImageAlphaByte, MedianFilterAlphaThread> (*this, radius, medianFilterAlpha);
}

void SxImageRgbaBytes::medianFilterThreaded (int radius)
{
    medianTwoBands<SxImageRgbaBytes, MedianFilterColorThread> (*this, radius, medianFilterRgba);
}

#include "filters/blurs/SxMedianFilter.h"

#include "core/base/SxParallel.h"
#include "core/image/SxPixelBuffer.h"
#include "filters/SxFilterSource.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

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
    /** scratch holds stripeWidth x ch x 272 counts (see medianScratchCounts); it is
        cleared here. */
    StripeFilter (const uint8_t* source, uint8_t* destination, int stripeWidth, int rows, int sourceStep, int destinationStep, int radius, Count* scratch)
        : src (source), dst (destination), n (stripeWidth), m (rows), srcStep (sourceStep), dstStep (destinationStep), r (radius), rank (2 * (uint64_t) radius * (uint64_t) radius + 2 * (uint64_t) radius), coarse (scratch), fine (scratch + (size_t) n * (size_t) ch * 16u)
    {
        std::fill (scratch, scratch + (size_t) n * (size_t) ch * 272u, Count (0));
    }

    /** Writes the output rows rowBegin..rowEnd - 1 (0 <= rowBegin < rowEnd <= height);
        the window still reads every source row it reaches, so a band of rows gives the
        same bytes as the same rows of the whole image. */
    void run (bool padLeft, bool padRight, int rowBegin, int rowEnd)
    {
        // The column histograms start as if the loop had run up to row rowBegin - 1:
        // rows rowBegin - r - 1 .. rowBegin + r - 1, each clamped into the image (above
        // the first row they repeat row 0), before the first step removes one again.
        addRowRange ((int64_t) rowBegin - r - 1, (int64_t) rowBegin + r);

        const int firstColumn = padLeft ? 0 : r;
        const int endColumn = padRight ? n : n - r;

        for (int y = rowBegin; y < rowEnd; ++y)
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
    Count* const coarse;
    Count* const fine;
    Window windows[ch];

    Count* coarseColumn (int c, int64_t j) noexcept { return coarse + 16 * ((size_t) n * (size_t) c + (size_t) j); }
    Count* fineColumn (int c, int k, int64_t j) noexcept { return fine + 16 * ((size_t) n * (size_t) (16 * c + k) + (size_t) j); }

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

    /** Adds the rows first..end - 1, each clamped into the image (repeated rows as one
        scaled row). */
    void addRowRange (int64_t first, int64_t end) noexcept
    {
        const int64_t last = m - 1;
        const int64_t above = std::min<int64_t> (end, 0) - first;

        if (above > 0)
            addImageRow (0, Count ((uint64_t) above));

        for (int64_t row = std::max<int64_t> (first, 0); row < std::min (end, last); ++row)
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

size_t countBytesFor (int radius) noexcept
{
    return radius <= maxRadiusFor16BitCounts ? sizeof (uint16_t) : (radius <= maxRadiusFor32BitCounts ? sizeof (int32_t) : sizeof (uint64_t));
}

template <typename Count>
void runStripe (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, bool padLeft, bool padRight, int rowBegin, int rowEnd, void* scratch)
{
    auto* counts = static_cast<Count*> (scratch);

    switch (channels)
    {
        case 1:
            StripeFilter<Count, 1> (src, dst, width, height, srcStep, dstStep, radius, counts).run (padLeft, padRight, rowBegin, rowEnd);
            break;
        case 2:
            StripeFilter<Count, 2> (src, dst, width, height, srcStep, dstStep, radius, counts).run (padLeft, padRight, rowBegin, rowEnd);
            break;
        case 3:
            StripeFilter<Count, 3> (src, dst, width, height, srcStep, dstStep, radius, counts).run (padLeft, padRight, rowBegin, rowEnd);
            break;
        default:
            StripeFilter<Count, 4> (src, dst, width, height, srcStep, dstStep, radius, counts).run (padLeft, padRight, rowBegin, rowEnd);
            break;
    }
}

void copyPlanes (const uint8_t* src, uint8_t* dst, int width, int rowBegin, int rowEnd, int srcStep, int dstStep, int channels) noexcept
{
    for (int y = rowBegin; y < rowEnd; ++y)
        std::memcpy (dst + (size_t) y * (size_t) dstStep, src + (size_t) y * (size_t) srcStep, (size_t) width * (size_t) channels);
}

bool isFilterable (int width, int height, int channels) noexcept
{
    return width > 0 && height > 0 && channels >= 1 && channels <= 4;
}
} // namespace

//==============================================================================
/**
    The column histograms of one stripe, taken once and reused by every stripe of a
    plan (the widest stripe's worth), so that a band can allocate before it writes.
*/
class SxMedianScratch
{
public:
    SxMedianScratch (const std::vector<SxMedianStripe>& plan, int radius, int channels)
    {
        size_t widest = 0;

        for (const auto& stripe : plan)
            widest = std::max (widest, (size_t) stripe.width);

        const size_t bytes = widest * (size_t) channels * 272u * countBytesFor (radius);
        storage.reset (new uint64_t[(bytes + 7) / 8]); // each stripe clears what it uses
    }

    void* get() const noexcept { return storage.get(); }

private:
    std::unique_ptr<uint64_t[]> storage;
};

namespace
{
void runPlannedStripe (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, bool padLeft, bool padRight, int rowBegin, int rowEnd, void* scratch)
{
    if (radius <= maxRadiusFor16BitCounts)
        runStripe<uint16_t> (src, dst, width, height, srcStep, dstStep, radius, channels, padLeft, padRight, rowBegin, rowEnd, scratch);
    else if (radius <= maxRadiusFor32BitCounts)
        runStripe<int32_t> (src, dst, width, height, srcStep, dstStep, radius, channels, padLeft, padRight, rowBegin, rowEnd, scratch);
    else
        runStripe<uint64_t> (src, dst, width, height, srcStep, dstStep, radius, channels, padLeft, padRight, rowBegin, rowEnd, scratch);
}

/** The output rows rowBegin..rowEnd - 1 of medianFilterPlanes with the plan's scratch
    already taken: allocates nothing and cannot fail. */
void filterPlannedRows (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, int rowBegin, int rowEnd, const std::vector<SxMedianStripe>& plan, const SxMedianScratch& scratch) noexcept
{
    if (radius <= 0)
    {
        // Radius 0 is a one-value window; a negative radius has no window at all.
        copyPlanes (src, dst, width, rowBegin, rowEnd, srcStep, dstStep, channels);
        return;
    }

    for (const auto& stripe : plan)
    {
        const size_t offset = (size_t) channels * (size_t) stripe.start;
        runPlannedStripe (src + offset, dst + offset, stripe.width, height, srcStep, dstStep, radius, channels, stripe.padLeft, stripe.padRight, rowBegin, rowEnd, scratch.get());
    }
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
    if (! isFilterable (width, height, channels))
        return;

    const std::vector<SxMedianStripe> one { { 0, width, padLeft, padRight } };
    const SxMedianScratch scratch (one, radius, channels);
    runPlannedStripe (src, dst, width, height, srcStep, dstStep, radius, channels, padLeft, padRight, 0, height, scratch.get());
}

void medianFilterPlanes (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, unsigned memoryBudget)
{
    medianFilterPlaneRows (src, dst, width, height, srcStep, dstStep, radius, channels, 0, height, memoryBudget);
}

void medianFilterPlaneRows (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int radius, int channels, int rowBegin, int rowEnd, unsigned memoryBudget)
{
    rowBegin = std::max (rowBegin, 0);
    rowEnd = std::min (rowEnd, height);

    if (! isFilterable (width, height, channels) || rowBegin >= rowEnd)
        return;

    const auto plan = planMedianStripes (width, radius, memoryBudget);
    const SxMedianScratch scratch (plan, radius, channels);
    filterPlannedRows (src, dst, width, height, srcStep, dstStep, radius, channels, rowBegin, rowEnd, plan, scratch);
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

template <typename Image>
constexpr int channelsOf() noexcept
{
    return std::is_same_v<Image, SxImageRgbaBytes> ? 4 : 1;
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

//==============================================================================
namespace
{
/** The radius as the filters take it: truncated, NaN and values below 0 copy, huge
    ones limited to the int range. */
int truncatedRadius (float radius) noexcept
{
    return radius > -1.0f ? (int) std::min (radius, 2147483520.0f) : -1;
}
} // namespace

template <typename Image>
MedianFilterBand<Image>::MedianFilterBand (const Image& source, Image& destination, float bandRadius, int firstRow, int endRow)
    : src (source), dst (destination), radius (truncatedRadius (bandRadius)), rowBegin (std::max (firstRow, 0)), rowEnd (std::min (endRow, std::min (source.height, destination.height)))
{
    const int width = std::min (src.width, dst.width);

    if (&src != &dst && width > 0 && rowBegin < rowEnd)
    {
        plan = planMedianStripes (width, radius, medianMemoryBudget);
        scratch = std::make_unique<SxMedianScratch> (plan, radius, channelsOf<Image>());
    }
}

template <typename Image>
MedianFilterBand<Image>::~MedianFilterBand() = default;

template <typename Image>
void MedianFilterBand<Image>::run() noexcept
{
    if (scratch == nullptr)
        return;

    const int ch = channelsOf<Image>();
    filterPlannedRows (reinterpret_cast<const uint8_t*> (src.pixels), reinterpret_cast<uint8_t*> (dst.pixels), std::min (src.width, dst.width), std::min (src.height, dst.height), src.width * ch, dst.width * ch, radius, ch, rowBegin, rowEnd, plan, *scratch);
}

template class MedianFilterBand<SxImageAlphaByte>;
template class MedianFilterBand<SxImageRgbaBytes>;

//==============================================================================
namespace
{
/**
        The two-band median in place, on the calling thread and one worker of the shared
        pool. The image is split into an upper and a lower band of rows and each band
        into the stripes of the column plan; the two threads take these pieces in turn
        from one counter, so a worker that starts late, or shares its processor, leaves
        more pieces to the caller instead of making it wait. Every piece reads one
        private copy of the image (its window reaches rows and columns beyond the piece,
        so the bytes equal the one-band filter's for every radius) and writes its own
        rows and columns straight into the image. The two threads also take the copy
        half each. The copy and both threads' histograms are allocated before anything
        is written, so a failure leaves the image as it was; the call returns when every
        piece is done, without a time limit.
    */
template <typename Image>
void medianTwoBands (Image& image, int radius)
{
    if (image.isEmpty() || radius <= 0)
        return;

    constexpr int ch = channelsOf<Image>();
    const int width = image.width, height = image.height;
    const size_t step = (size_t) width * (size_t) ch;
    auto* const pixels = reinterpret_cast<uint8_t*> (image.pixels);

    const SxPixelBufferPtr<uint8_t> copy (static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (width, height, ch)));
    const auto plan = planMedianStripes (width, radius, medianMemoryBudget);
    const SxMedianScratch scratch[2] = { { plan, radius, ch }, { plan, radius, ch } };

    constexpr int threads = 2;
    std::atomic<int> nextHalf { 0 };

    runParticipants (threads, [&]
                     {
        for (int half = nextHalf++; half < threads; half = nextHalf++)
        {
            const size_t first = (size_t) height * (size_t) half / threads, end = (size_t) height * (size_t) (half + 1) / threads;
            std::memcpy (copy.get() + first * step, pixels + first * step, (end - first) * step);
        } });

    // Pieces in order: the upper band's stripes, then the lower band's.
    const int bandEnds[2] = { height / 2, height };
    const int pieces = 2 * (int) plan.size();
    std::atomic<int> nextPiece { 0 }, nextScratch { 0 };

    runParticipants (threads, [&]
                     {
        const SxMedianScratch& own = scratch[std::min (nextScratch++, threads - 1)];

        for (int piece = nextPiece++; piece < pieces; piece = nextPiece++)
        {
            const int band = piece / (int) plan.size();
            const int rowBegin = band == 0 ? 0 : bandEnds[0], rowEnd = bandEnds[band];
            const SxMedianStripe& stripe = plan[(size_t) piece % plan.size()];
            const size_t offset = (size_t) ch * (size_t) stripe.start;

            if (rowBegin < rowEnd)
                runPlannedStripe (copy.get() + offset, pixels + offset, stripe.width, height, (int) step, (int) step, radius, ch, stripe.padLeft, stripe.padRight, rowBegin, rowEnd, own.get());
        } });
}
} // namespace

void SxImageAlphaByte::medianFilterThreaded (int radius)
{
    medianTwoBands (*this, radius);
}

void SxImageRgbaBytes::medianFilterThreaded (int radius)
{
    medianTwoBands (*this, radius);
}

/*
 * Compares a square-window median filter for byte planes and images with two slow references. One
 * sorts the full window of each sample and suits small radii; the other weighs source samples by
 * how many window positions clamp to them, so its cost does not grow with the radius. Stripe plans
 * are asserted beside several filter runs, so that those comparisons are known to cross stripe
 * seams. Where a call works in place, the expected result is computed first, because the call
 * overwrites its source.
 */
#include "filters/blurs/SxMedianFilter.h"

#include "SxFilterTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace filtertest;

namespace
{
/** Interleaved planes of random bytes; few distinct values make ties likely. */
std::vector<uint8_t> randomPlanes (int w, int h, int channels, uint32_t seed, int levels = 256)
{
    std::vector<uint8_t> v ((size_t) w * (size_t) h * (size_t) channels);
    // Values are spread over the byte range in equal steps: levels = 4 gives 0, 64, 128 and 192,
    // levels = 3 gives 0, 85 and 170. At 256 levels the step is 1 and bytes pass unchanged.
    for (auto& b : v)
        b = (uint8_t) ((nextValue (seed) % (uint32_t) levels) * (256 / levels));
    return v;
}

/** The window with replicated edges, sorted; the value at rank 2r^2 + 2r. */
std::vector<uint8_t> sortedWindowMedian (const std::vector<uint8_t>& src, int w, int h, int ch, int r)
{
    std::vector<uint8_t> out (src.size());
    std::vector<uint8_t> window;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c)
            {
                // Each channel gets a window of its own, so samples of different channels never
                // mix.
                window.clear();
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                    {
                        // Clamping both coordinates replicates the edge: at x = 0 with r = 2 the
                        // columns read are 0, 0, 0, 1, 2.
                        const int sx = std::clamp (x + dx, 0, w - 1), sy = std::clamp (y + dy, 0, h - 1);
                        window.push_back (src[((size_t) sy * (size_t) w + (size_t) sx) * (size_t) ch + (size_t) c]);
                    }
                std::sort (window.begin(), window.end());
                // The window holds (2r + 1)^2 = 4r^2 + 4r + 1 values, an odd count, so 2r^2 + 2r
                // is the exact middle: index 4 of 9 for r = 1, index 12 of 25 for r = 2.
                out[((size_t) y * (size_t) w + (size_t) x) * (size_t) ch + (size_t) c] = window[(size_t) (2 * r * r + 2 * r)];
            }

    return out;
}

/** The same window counted by multiplicity: column c appears as often as the window
        positions x - r .. x + r that clamp to it (any radius, 128-bit counts). */
std::vector<uint8_t> weightedWindowMedian (const std::vector<uint8_t>& src, int w, int h, int ch, int64_t r)
{
    // Returns how many of the window positions along one axis read the given index once clamped.
    // The 64-bit arguments let centre + r stay in range for r = INT_MAX.
    auto multiplicity = [r] (int64_t centre, int64_t index, int64_t size) -> __int128
    {
        const int64_t lo = centre - r, hi = centre + r;
        // With a single row or column each position clamps to it, so it takes all 2r + 1 of them.
        // This must come first, since the two edge cases below would each count only one side.
        if (index == 0 && index == size - 1)
            return (__int128) (hi - lo + 1);
        // The first index collects every position at or below 0. For centre 1 and r = 3 the
        // positions -2, -1 and 0 give 3; for centre 5 and r = 2 the formula yields -2, which the
        // max turns into 0.
        if (index == 0)
            return (__int128) std::max<int64_t> (0, std::min<int64_t> (hi, 0) - lo + 1);
        // The last index mirrors the first: with size 6, centre 4 and r = 3, the positions 5, 6
        // and 7 give 3.
        if (index == size - 1)
            return (__int128) std::max<int64_t> (0, hi - std::max<int64_t> (lo, size - 1) + 1);
        return (index >= lo && index <= hi) ? 1 : 0;
    };

    // At r = INT_MAX the window holds (2^32 - 1)^2 values, more than a signed 64-bit count can
    // take. The cast comes before the multiplication so that the product is already formed in 128
    // bits.
    const __int128 rank = (__int128) 2 * r * r + 2 * r;
    std::vector<uint8_t> out (src.size());

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c)
            {
                __int128 counts[256] = {};
                for (int sy = 0; sy < h; ++sy)
                {
                    // Rows and columns clamp independently, so a sample's weight is the product of
                    // both multiplicities. At the corner with r = 1 each is 2, which counts the
                    // corner sample 4 times.
                    const __int128 my = multiplicity (y, sy, h);
                    if (my == 0)
                        continue;
                    for (int sx = 0; sx < w; ++sx)
                        counts[src[((size_t) sy * (size_t) w + (size_t) sx) * (size_t) ch + (size_t) c]] += my * multiplicity (x, sx, w);
                }
                __int128 sum = 0;
                int v = 0;
                // The median is the first value whose running count exceeds the zero-based rank.
                // With 10 four times, 50 twice, 60 once and 200 twice, the rank is 4: the sum is 4
                // after 10, which is not enough, and 6 after 50, so v is 50. If no value up to 254
                // gets there, the loop ends with v at 255.
                for (; v < 255; ++v)
                {
                    sum += counts[v];
                    if (sum > rank)
                        break;
                }
                out[((size_t) y * (size_t) w + (size_t) x) * (size_t) ch + (size_t) c] = (uint8_t) v;
            }

    return out;
}

std::vector<uint8_t> filterPlanes (const std::vector<uint8_t>& src, int w, int h, int ch, int r, unsigned budget = medianMemoryBudget)
{
    // The 0xAB fill gives the output a known start, so samples the filter leaves unwritten show up
    // as mismatches unless 0xAB happens to be the expected value. Rows are packed, with a stride
    // of w * ch bytes on both sides.
    std::vector<uint8_t> out (src.size(), 0xAB);
    medianFilterPlanes (src.data(), out.data(), w, h, w * ch, w * ch, r, ch, budget);
    return out;
}

} // namespace

// INT_MIN is included because its negation does not fit an int, so it must be caught by a plain
// comparison with zero or an equivalent.
TEST (SxMedianFilter, RadiusZeroAndNegativeCopy)
{
    const auto src = randomPlanes (13, 7, 4, 5);
    EXPECT_EQ (filterPlanes (src, 13, 7, 4, 0), src);
    EXPECT_EQ (filterPlanes (src, 13, 7, 4, -3), src);
    EXPECT_EQ (filterPlanes (src, 13, 7, 4, INT_MIN), src);
}

TEST (SxMedianFilter, TopLeftOfRadiusOneIsFifthOfWeightedCorner)
{
    // Corner a four times, right b and lower c twice each, diagonal d once: 9 values.
    const std::vector<uint8_t> src = { 10, 200, 7, 9, //
                                       50,
                                       60,
                                       1,
                                       2, //
                                       3,
                                       4,
                                       5,
                                       6 };
    const auto out = filterPlanes (src, 4, 3, 1, 1);
    std::vector<uint8_t> window = { 10, 10, 10, 10, 200, 200, 50, 50, 60 };
    std::sort (window.begin(), window.end());
    // Sorted, the window reads 10, 10, 10, 10, 50, 50, 60, 200, 200, and index 4 is the first 50.
    EXPECT_EQ (out[0], window[4]);
    EXPECT_EQ (out[0], 50);
}

TEST (SxMedianFilter, EqualsSortedWindowForSizesRadiiAndChannels)
{
    struct Case
    {
        int w, h, channels, levels;
    };
    // The sizes include a single pixel, a single column and a single row, and the low level counts
    // produce many ties. The largest radius, 25, has a window 51 wide, which exceeds both sides of
    // even the 40 x 30 planes.
    const Case cases[] = { { 1, 1, 1, 256 }, { 1, 9, 4, 256 }, { 9, 1, 1, 4 }, { 2, 2, 4, 256 }, { 7, 5, 1, 3 }, { 17, 11, 4, 256 }, { 40, 30, 1, 256 }, { 40, 30, 4, 8 } };
    uint32_t seed = 1;

    for (const auto& c : cases)
        for (int r : { 0, 1, 2, 3, 5, 8, 14, 20, 25 })
        {
            const auto src = randomPlanes (c.w, c.h, c.channels, ++seed, c.levels);
            EXPECT_EQ (filterPlanes (src, c.w, c.h, c.channels, r), sortedWindowMedian (src, c.w, c.h, c.channels, r))
                << c.w << " x " << c.h << " x " << c.channels << ", r " << r;
        }
}

TEST (SxMedianFilter, SmallBudgetStripesEqualTheSortedWindow)
{
    // A budget of 20 columns per stripe forces many overlapping stripes.
    uint32_t seed = 77;
    for (int r : { 1, 2, 4, 9 })
        for (int ch : { 1, 4 })
        {
            const int w = 97, h = 13;
            const auto src = randomPlanes (w, h, ch, ++seed);
            // Without this check the comparison could pass on a single stripe and say nothing
            // about the seams.
            ASSERT_GT (planMedianStripes (w, r, 20 * 1088).size(), 1u);
            EXPECT_EQ (filterPlanes (src, w, h, ch, r, 20 * 1088), sortedWindowMedian (src, w, h, ch, r)) << "r " << r;
        }
}

TEST (SxMedianFilter, RadiiBeyondTheImageAndThe32BitCountsUseReplicatedEdges)
{
    uint32_t seed = 9;
    // The radii sit on both sides of count limits. At 127 the window holds 255 * 255 = 65025
    // values, which fits 16 bits, and at 128 it holds 66049, which does not. At 23169 it holds
    // 2147302921, just below 2^31, and at 23170 it holds 2147488281, just above.
    for (int r : { 30, 100, 127, 128, 200, 23169, 23170, 1000000, INT_MAX })
        for (int ch : { 1, 4 })
        {
            // The weighted reference scans the plane once per sample whatever the radius, so a
            // tiny plane keeps even INT_MAX quick. Sorting would need (2r + 1)^2 entries.
            const int w = 6, h = 4;
            const auto src = randomPlanes (w, h, ch, ++seed);
            EXPECT_EQ (filterPlanes (src, w, h, ch, r), weightedWindowMedian (src, w, h, ch, r)) << "r " << r;
        }

    // 32-bit counts in two planned stripes.
    const auto wide = randomPlanes (600, 3, 1, 11);
    ASSERT_EQ (planMedianStripes (600, 130, medianMemoryBudget).size(), 2u);
    EXPECT_EQ (filterPlanes (wide, 600, 3, 1, 130), weightedWindowMedian (wide, 600, 3, 1, 130));

    // The weighted reference agrees with sorting where both are cheap.
    const auto src = randomPlanes (9, 6, 1, 3);
    // Ties the two references together, so that the large-radius results above rest on the same
    // definition of the median as the sorted ones.
    EXPECT_EQ (weightedWindowMedian (src, 9, 6, 1, 7), sortedWindowMedian (src, 9, 6, 1, 7));
}

// Neighbouring stripes overlap by 2r = 4 columns: 336 - 332 = 4, and the last one ends at 664 +
// 336 = 1000. Columns whose whole window lies inside their stripe then meet without a gap: up to
// 333 in the first, 334 to 665 in the second, from 666 in the third.
TEST (SxMedianFilter, StripePlanOfThousandColumns)
{
    const auto plan = planMedianStripes (1000, 2, medianMemoryBudget);
    ASSERT_EQ (plan.size(), 3u);
    EXPECT_EQ (plan[0].start, 0);
    EXPECT_EQ (plan[1].start, 332);
    EXPECT_EQ (plan[2].start, 664);
    for (const auto& s : plan)
        EXPECT_EQ (s.width, 336);
    // Padding replicates the image edge, so it belongs at the outer ends. At an inner seam the
    // overlap supplies real neighbours instead.
    EXPECT_TRUE (plan[0].padLeft && ! plan[0].padRight);
    EXPECT_TRUE (! plan[2].padLeft && plan[2].padRight);

    // A window as wide as the image is a single padded stripe.
    const auto one = planMedianStripes (5, 2, medianMemoryBudget);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0].width, 5);
    EXPECT_TRUE (one[0].padLeft && one[0].padRight);
    EXPECT_TRUE (planMedianStripes (0, 2, medianMemoryBudget).empty());
}

TEST (SxMedianFilter, WideImageEqualsSortedWindow)
{
    // 1000 columns at r = 2 run the three planned stripes.
    const int w = 1000, h = 6;
    // A fault at a seam would show up around columns 333/334 or 665/666.
    const auto src = randomPlanes (w, h, 1, 4);
    EXPECT_EQ (filterPlanes (src, w, h, 1, 2), sortedWindowMedian (src, w, h, 1, 2));
}

TEST (SxMedianFilter, InPlaceEqualsSeparateAndAlphaIsItsOwnChannel)
{
    auto image = makeNoiseRgba (23, 19, 8);
    // Alpha only in a checkerboard of 0 and 255: its median must come from alpha bytes alone.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            reinterpret_cast<uint8_t*> (image->getLinePointer (y) + x)[0] = ((x + y) & 1) ? 255 : 0;

    SxImageRgbaBytes separate (23, 19);
    medianFilterRgba (*image, separate, 3);

    // Copies the pixels as raw bytes, treating the rows as packed at 23 * 4 bytes. The copy has to
    // be taken before the in-place call further down changes the image.
    std::vector<uint8_t> planes (reinterpret_cast<const uint8_t*> (image->pixels),
                                 reinterpret_cast<const uint8_t*> (image->pixels) + 23 * 19 * 4);
    // In the alpha checkerboard a 7 x 7 window away from the edges has 25 values like its centre
    // and 24 of the other kind, so alpha comes out unchanged there. A colour byte mixed into the
    // count could easily tip such a narrow majority.
    const auto expected = sortedWindowMedian (planes, 23, 19, 4, 3);
    EXPECT_EQ (0, std::memcmp (separate.pixels, expected.data(), expected.size()));

    medianFilterRgba (*image, *image, 3);
    EXPECT_TRUE (image->isEqualTo (separate));

    auto grey = makeNoiseAlpha (31, 12, 3);
    SxImageAlphaByte greySeparate (31, 12);
    medianFilterAlpha (*grey, greySeparate, 4);
    // The separate result has to be made first, since this call replaces the noise it was computed
    // from.
    medianFilterAlpha (*grey, *grey, 4);
    EXPECT_EQ (0, std::memcmp (grey->pixels, greySeparate.pixels, 31 * 12));
}

TEST (SxMedianFilter, TwoBandsEqualOneBandForEveryRadius)
{
    // Heights 1 and 2 leave bands of at most a row or so, and radii up to h + 2 reach past the
    // whole image, so a band must read rows that belong to the other one.
    for (int h : { 1, 2, 7, 20 })
        for (int r = 0; r <= h + 2; ++r)
        {
            auto grey = makeNoiseAlpha (15, h, (uint32_t) (h * 100 + r));
            SxImageAlphaByte expectedGrey (15, h);
            // Computed from the untouched image, because the threaded call filters in place.
            medianFilterAlpha (*grey, expectedGrey, r);
            grey->medianFilterThreaded (r);
            EXPECT_EQ (0, std::memcmp (grey->pixels, expectedGrey.pixels, (size_t) (15 * h))) << "h " << h << " r " << r;

            auto colour = makeNoiseRgba (11, h, (uint32_t) (h * 1000 + r));
            SxImageRgbaBytes expectedColour (11, h);
            medianFilterRgba (*colour, expectedColour, r);
            colour->medianFilterThreaded (r);
            EXPECT_TRUE (colour->isEqualTo (expectedColour)) << "h " << h << " r " << r;
        }

    // Wide enough for several stripes per band, which the two threads share out.
    for (int r : { 1, 2, 9 })
    {
        auto grey = makeNoiseAlpha (1500, 9, (uint32_t) (7 + r));
        SxImageAlphaByte expectedGrey (1500, 9);
        medianFilterAlpha (*grey, expectedGrey, r);
        ASSERT_GE (planMedianStripes (1500, r, medianMemoryBudget).size(), 3u);
        grey->medianFilterThreaded (r);
        EXPECT_EQ (0, std::memcmp (grey->pixels, expectedGrey.pixels, (size_t) (1500 * 9))) << "r " << r;

        auto colour = makeNoiseRgba (1500, 9, (uint32_t) (70 + r));
        SxImageRgbaBytes expectedColour (1500, 9);
        medianFilterRgba (*colour, expectedColour, r);
        colour->medianFilterThreaded (r);
        EXPECT_TRUE (colour->isEqualTo (expectedColour)) << "r " << r;
    }
}

TEST (SxMedianFilter, RowBandsReadBeyondTheirRowsAndWriteOnlyTheirOwn)
{
    // Bands in the middle, at either edge, one row high, and radii reaching past the
    // image, across several stripes (small budget): the band's rows equal the sorted
    // window of the whole image, the rows outside stay as they were.
    struct Case
    {
        int w, h, ch, r, begin, end;
        unsigned budget;
    };
    // In the last case the band runs from -4 to 50 on a 30-row image, so rows outside the image
    // must be ignored and all 30 real rows filtered.
    const Case cases[] = { { 37, 23, 1, 3, 5, 11, medianMemoryBudget }, { 37, 23, 4, 3, 0, 1, medianMemoryBudget }, { 29, 17, 1, 9, 8, 17, medianMemoryBudget }, { 97, 13, 4, 2, 6, 7, 20 * 1088 }, { 97, 13, 1, 4, 3, 9, 20 * 1088 }, { 11, 6, 4, 20, 2, 5, medianMemoryBudget }, { 40, 30, 1, 1, -4, 50, medianMemoryBudget } };
    uint32_t seed = 300;

    for (const auto& c : cases)
    {
        const auto src = randomPlanes (c.w, c.h, c.ch, ++seed);
        const auto whole = sortedWindowMedian (src, c.w, c.h, c.ch, c.r);
        std::vector<uint8_t> out (src.size(), 0xAB);
        medianFilterPlaneRows (src.data(), out.data(), c.w, c.h, c.w * c.ch, c.w * c.ch, c.r, c.ch, c.begin, c.end, c.budget);

        for (int y = 0; y < c.h; ++y)
        {
            const auto row = (size_t) y * (size_t) (c.w * c.ch);
            // The band is half-open: begin belongs to it, end does not. Rows outside must still
            // hold the 0xAB fill.
            const bool inside = y >= c.begin && y < c.end;
            const std::vector<uint8_t> expected = inside ? std::vector<uint8_t> (whole.begin() + (long) row, whole.begin() + (long) row + c.w * c.ch)
                                                         : std::vector<uint8_t> ((size_t) (c.w * c.ch), 0xAB);
            EXPECT_EQ (std::vector<uint8_t> (out.begin() + (long) row, out.begin() + (long) row + c.w * c.ch), expected)
                << c.w << " x " << c.h << " x " << c.ch << ", r " << c.r << ", row " << y;
        }
    }

    // Two band objects over one source fill the whole destination; a band that would
    // write its own source writes nothing.
    auto grey = makeNoiseAlpha (21, 16, 5);
    SxImageAlphaByte expected (21, 16), banded (21, 16);
    medianFilterAlpha (*grey, expected, 6);
    // Both bands must match the result for the integer radius 6, so 6.9 is cut down to 6 and not
    // rounded to 7. The row ranges 0 to 7 and 7 to 16 share no row and leave none out.
    MedianFilterAlphaThread upper (*grey, banded, 6.9f, 0, 7), lower (*grey, banded, 6.0f, 7, 16);
    upper.run();
    lower.run();
    EXPECT_EQ (0, std::memcmp (banded.pixels, expected.pixels, 21 * 16));

    const auto before = grey->clone();
    // Source and destination are the same image here. Writing would destroy rows that another band
    // may still need to read, so the run has to leave the image as it was.
    MedianFilterAlphaThread self (*grey, *grey, 6.0f, 0, 16);
    self.run();
    EXPECT_EQ (0, std::memcmp (grey->pixels, before->pixels, 21 * 16));

    // A radius that is not a number copies the band's rows.
    MedianFilterAlphaThread notANumber (*grey, banded, std::numeric_limits<float>::quiet_NaN(), 0, 16);
    notANumber.run();
    // The destination held filtered rows until now, so equality with the source shows that the
    // copy really took place.
    EXPECT_EQ (0, std::memcmp (banded.pixels, grey->pixels, 21 * 16));
}

TEST (SxMedianFilter, ConstantImageStaysAndEmptyImagesAreIgnored)
{
    SxImageAlphaByte constant (33, 21);
    std::fill (constant.pixels, constant.pixels + 33 * 21, (uint8_t) 77);
    SxImageAlphaByte out (33, 21);
    // Replicated edges only add more of the same value, so 77 must survive even at radius 40,
    // where the window is larger than the image.
    for (int r : { 1, 10, 16, 40 })
    {
        medianFilterAlpha (constant, out, r);
        EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 33 * 21, [] (uint8_t v)
                                  { return v == 77; }))
            << r;
    }

    SxImageAlphaByte empty;
    // There are no pixels to compare; the calls only have to return.
    medianFilterAlpha (empty, empty, 3);
    empty.medianFilterThreaded (3);
    SxImageRgbaBytes emptyColour;
    emptyColour.medianFilterThreaded (3);
}

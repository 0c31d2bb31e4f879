/*
 * Tests posterizing in stages and then as a whole. A histogram weighted by alpha feeds the choice
 * of levels, black and white are treated separately, the levels are refined towards weighted
 * means, and three maps turn each byte into a level. The maps are checked against a plain
 * reference working in linear light. The tests of the full call cover transparency, the number of
 * levels, the dither pattern, thread counts and extreme arguments.
 */
#include "filters/segmentation/SxPosterize.h"

#include "SegmentationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SxPosterizer;

namespace
{
double lin (int v) { return std::pow (v / 255.0, 2.2); }

// A level table has 256 slots: a slot in use holds its own index, and 0xffffffff marks one that is
// not a level.
LevelTable tableOf (std::initializer_list<int> levels)
{
    LevelTable t;
    t.fill (0xffffffffu);
    for (const int v : levels)
        t[(size_t) v] = (uint32_t) v;
    return t;
}

/** The three maps written straight from their description: nearest lower and upper
        level of each value, then the rule of each map. */
int referenceMap (const std::vector<int>& levels, int v, int kind)
{
    // Black and white are the fallback when no level lies on one side. The levels must be in
    // ascending order, since the scans below stop at the first match.
    int lower = 0, upper = 255;
    for (const int l : levels)
        if (l <= v)
            lower = std::max (lower, l);
    for (const int l : levels)
        if (l >= v)
            upper = std::min (upper, l);

    // The upward scans pair a level with the next one above it.
    if (kind != 2 && lower == v)
    {
        // Keeps a level mapped to itself: with levels 0, 60, 255 and v = 60 the pair becomes 60
        // and 255, the lower distance is 0 and the lower level wins. At v = 255 nothing lies
        // above, so both ends stay 255.
        upper = lower;
        for (const int l : levels)
            if (l > v)
            {
                upper = l;
                break;
            }
    }
    // The downward scan pairs a level with the next one below it.
    if (kind == 2 && upper == v)
    {
        // The mirror case: for v = 60 the pair becomes 0 and 60, the upper distance is 0 and the
        // upper level wins.
        lower = upper;
        for (auto it = levels.rbegin(); it != levels.rend(); ++it)
            if (*it < v)
            {
                lower = *it;
                break;
            }
    }

    const double dLow = lin (v) - lin (lower), dUp = lin (upper) - lin (v);
    // The rules differ in where the gap turns to the upper level, measured in linear light: from
    // half way for 0, from two thirds for 1, from one third for 2. Exact ties go to the upper
    // level in all three.
    switch (kind)
    {
        case 0:
            return dUp > dLow ? lower : upper;
        case 1:
            return dUp > 0.5 * dLow ? lower : upper;
        default:
            return dUp <= 2.0 * dLow ? upper : lower;
    }
}
} // namespace

TEST (SxPosterize, HistogramWeighsColoursByAlphaAndTransparentPixelsAtZero)
{
    SxImageRgbaBytes image (3, 1);
    image.setPixel (argb (10, 20, 30, 0), 0, 0);
    image.setPixel (argb (10, 10, 200, 51), 1, 0);
    image.setPixel (argb (255, 255, 255, 255), 2, 0);

    const auto h = buildLevelHistogram (image);
    // The transparent pixel adds 4 here, three channels and its alpha count, and its colours add
    // nothing, which is why slot 20 stays empty.
    EXPECT_DOUBLE_EQ (h[0], 4.0);
    // Two channels of the second pixel hold 10, each weighing 51 / 255 = 0.2. Its alpha is counted
    // in slot 51 at full weight.
    EXPECT_DOUBLE_EQ (h[10], 0.4);
    EXPECT_DOUBLE_EQ (h[200], 0.2);
    EXPECT_DOUBLE_EQ (h[51], 1.0);
    EXPECT_DOUBLE_EQ (h[255], 4.0); // three channels at weight 1 plus the alpha count
    EXPECT_DOUBLE_EQ (h[20], 0.0);
}

TEST (SxPosterize, BlackAndWhiteStep)
{
    struct Case
    {
        int levels;
        bool black, white;
        int levelsAfter;
        bool blackKept, whiteKept;
    };
    // In these cases clearing black lowers the count by one, while clearing white leaves it alone:
    // from 4 both weights go, but the count ends at 3. Neither is cleared once the count is down
    // to 2.
    const Case cases[] = {
        { 3, true, true, 2, false, true }, // black drops the count to 2, so white keeps its weight
        { 4, true, true, 3, false, false },
        { 2, true, true, 2, true, true },
        { 3, false, true, 3, true, false },
    };

    for (const auto& c : cases)
    {
        Histogram h {};
        h[0] = c.black ? 5.0 : 0.0;
        h[255] = c.white ? 7.0 : 0.0;
        int levels = c.levels;
        removeBlackAndWhite (h, levels);
        EXPECT_EQ (levels, c.levelsAfter) << c.levels;
        // The kept flag matters only if the weight was there to begin with; in the last case it is
        // true although black was absent.
        EXPECT_EQ (h[0] != 0.0, c.black && c.blackKept) << c.levels;
        EXPECT_EQ (h[255] != 0.0, c.white && c.whiteKept) << c.levels;
    }
}

TEST (SxPosterize, MapsFollowTheirRulesInLinearLight)
{
    // The third table has the neighbours 20 and 21, with no value between them, so the pairing at
    // an exact level is tested where the gap is smallest.
    const std::vector<std::vector<int>> tables = { { 0, 255 }, { 0, 60, 255 }, { 0, 20, 21, 128, 200, 255 } };
    for (const auto& levels : tables)
    {
        LevelTable t;
        t.fill (0xffffffffu);
        for (const int l : levels)
            t[(size_t) l] = (uint32_t) l;

        const auto plain = makePlainMap (t), down = makeDownMap (t), up = makeUpMap (t);
        for (int v = 0; v < 256; ++v)
        {
            EXPECT_EQ (plain[(size_t) v], referenceMap (levels, v, 0)) << v;
            EXPECT_EQ (down[(size_t) v], referenceMap (levels, v, 1)) << v;
            EXPECT_EQ (up[(size_t) v], referenceMap (levels, v, 2)) << v;
        }
    }

    // Between black and white the plain map turns at half the linear light.
    const auto plain = makePlainMap (tableOf ({ 0, 255 }));
    // In linear light 186 is about 0.4995 and 187 about 0.5054, so the turn falls between them,
    // well above the middle byte 128.
    EXPECT_EQ (plain[186], 0);
    EXPECT_EQ (plain[187], 255);
}

TEST (SxPosterize, RefinementMovesLevelsToWeightedMeansAndStops)
{
    Histogram h {};
    h[40] = 1.0;
    h[50] = 3.0;
    h[150] = 2.0;
    h[160] = 2.0;
    auto table = tableOf ({ 0, 45, 155, 255 });

    // Level 45 gathers 40 once and 50 three times: 190 / 4 = 47.5, cut to 47, so slot 45 is
    // vacated. Level 155 gathers 150 and 160 twice each, and their mean is 155 again. The end
    // levels stay put.
    refineLevels (h, table);
    EXPECT_EQ (table[47], 47u); // floor ((40 + 150) / 4)
    EXPECT_EQ (table[155], 155u);
    EXPECT_NE (table[45], 45u);
    EXPECT_EQ (table[0], 0u);
    EXPECT_EQ (table[255], 255u);

    const int passes = refineUntilStable (h, table, 100);
    EXPECT_LE (passes, 100);
    // Stable means that one more pass leaves the table unchanged, so the pass runs on a copy and
    // is compared.
    auto again = table;
    refineLevels (h, again);
    EXPECT_EQ (again, table);

    // The table is already stable, yet the one pass needed to find that out is counted.
    EXPECT_EQ (refineUntilStable (h, table, 1), 1);
}

TEST (SxPosterize, TransparentAndZeroAlphaPixelsBecomeZero)
{
    auto image = makeRandomImage (16, 16, 3, true);
    for (int i = 0; i < 16; ++i)
        image.pixels[i * 7] = argb (200, 100, 50, 0);

    posterizeImage (image, 4, false);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (image.pixels[i * 7], 0u);
    for (int i = 0; i < 256; ++i)
    {
        if (alphaOf (image.pixels[i]) == 0)
        {
            EXPECT_EQ (image.pixels[i], 0u);
        }
    }
}

TEST (SxPosterize, ResultUsesFewLevelsIncludingBlackAndWhite)
{
    auto image = makeRandomImage (64, 64, 5);
    posterizeImage (image, 4, false);

    std::set<uint32_t> values;
    for (int i = 0; i < 64 * 64; ++i)
    {
        // All three channels go into one set, so the limit of 4 applies to the channels together
        // and not to each of them.
        values.insert (redOf (image.pixels[i]));
        values.insert (greenOf (image.pixels[i]));
        values.insert (blueOf (image.pixels[i]));
    }
    EXPECT_LE (values.size(), 4u);
    EXPECT_TRUE (values.count (0) == 1 && values.count (255) == 1);
}

TEST (SxPosterize, DitherSplitsEqualNeighboursInACheckerboardPlainNever)
{
    // Grey 160 lies in linear light between a third and two thirds: the down map gives
    // black, the up map white, the plain map black.
    SxImageRgbaBytes plain (6, 5);
    // 160 is about 0.36 in linear light, 0.36 from black and 0.64 from white. The up map accepts
    // white because 0.64 is within twice 0.36; the plain and down maps do not.
    plain.fill (argb (160, 160, 160));
    SxImageRgbaBytes dithered (6, 5);
    dithered.fill (argb (160, 160, 160));

    posterizeImage (plain, 2, false);
    posterizeImage (dithered, 2, true);

    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
        {
            EXPECT_EQ (plain.getPixel (x, y), argb (0, 0, 0));
            // Pixels with an even x + y take the up map and odd ones the down map, starting with
            // white at the top left.
            EXPECT_EQ (dithered.getPixel (x, y), ((x + y) & 1) ? argb (0, 0, 0) : argb (255, 255, 255)) << x << "," << y;
        }
}

TEST (SxPosterize, SameResultForAnyThreadCount)
{
    const auto source = makeRandomImage (300, 257, 9, true);
    SxImageRgbaBytes one (source), many (source);
    {
        // The inner block ends this setting before the next one begins. The dither pattern follows
        // x + y of the whole image, so it must not depend on how the work is shared out; 257 rows
        // do not divide evenly by 8.
        ScopedCpus cpus (1);
        posterizeImage (one, 5, true);
    }
    {
        ScopedCpus cpus (8);
        posterizeImage (many, 5, true);
    }
    EXPECT_TRUE (one.isEqualTo (many));
}

TEST (SxPosterize, HostileArgumentsFinish)
{
    SxImageRgbaBytes empty;
    posterizeImage (empty, 4, true);

    for (const int levels : { -5, 0, 1, 2, 255, 256, 100000 })
    {
        auto image = makeRandomImage (2, 3, (uint32_t) levels);
        // Odd level counts, including -5, run with dithering and even ones without it.
        posterizeImage (image, levels, levels & 1);
        for (int i = 0; i < 6; ++i)
        {
            if (alphaOf (image.pixels[i]) == 0)
            {
                EXPECT_EQ (image.pixels[i], 0u);
            }
        }
    }
}

/*
 * Tests the SLIC superpixel code stage by stage and then as a whole. Colour conversion is compared
 * with the Lab formulas, seed placement with positions worked out by hand, clustering with a plain
 * search over the seeds, and connectivity with a table of small cases. The complete path takes an
 * image as 0xRRGGBB words to labels without gaps, and is also run with extreme arguments and with
 * 1 and 8 CPUs. The contour and random-colour painters come last.
 */
#include "filters/segmentation/SxSlic.h"

#include "SegmentationTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
// Packs each pixel as 0xRRGGBB, the form in which SLIC is given its pictures here; alpha is
// dropped and the top byte stays zero.
std::vector<uint32_t> wordsOf (const SxImageRgbaBytes& image)
{
    std::vector<uint32_t> words ((size_t) image.width * (size_t) image.height);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = redOf (image.pixels[i]) << 16 | greenOf (image.pixels[i]) << 8 | blueOf (image.pixels[i]);
    return words;
}

/** Labels 0 .. count - 1, each used at least once. */
void expectLabelsWithoutGaps (const std::vector<int32_t>& labels, int count)
{
    ASSERT_GE (count, 1);
    std::vector<int> used ((size_t) count, 0);
    for (const int32_t l : labels)
    {
        ASSERT_GE (l, 0);
        ASSERT_LT (l, count);
        used[(size_t) l] = 1;
    }
    // An entry is set to 1 however often its label occurs, so the number of ones reaches count
    // only when no label is missing.
    EXPECT_EQ (std::count (used.begin(), used.end(), 1), count);
}

/** Lab written straight from the formulas. */
void referenceLab (int r8, int g8, int b8, double& L, double& a, double& b)
{
    const auto lin = [] (int v)
    {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    const double r = lin (r8), g = lin (g8), bl = lin (b8);
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * bl;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * bl;
    const double Z = 0.0193339 * r + 0.119192 * g + 0.9503041 * bl;
    // The linear branch is needed near black: f (0) = 16 / 116 makes L = 16 - 16 = 0, where a cube
    // root alone would give -16.
    const auto f = [] (double t)
    { return t > 0.008856 ? std::pow (t, 1.0 / 3.0) : (903.3 * t + 16.0) / 116.0; };
    L = 116.0 * f (Y) - 16.0;
    a = 500.0 * (f (X / 0.950456) - f (Y));
    b = 200.0 * (f (Y) - f (Z / 1.088754));
}
} // namespace

TEST (SxSlic, ColourConversionFollowsTheFormulas)
{
    for (const auto& c : { std::array { 255, 255, 255 }, { 0, 0, 0 }, { 255, 0, 0 }, { 12, 200, 90 }, { 3, 4, 5 } })
    {
        double L, a, b, eL, ea, eb;
        SLIC::colourToLab (c[0], c[1], c[2], L, a, b);
        referenceLab (c[0], c[1], c[2], eL, ea, eb);
        EXPECT_NEAR (L, eL, 1e-9);
        EXPECT_NEAR (a, ea, 1e-9);
        EXPECT_NEAR (b, eb, 1e-9);
    }
    // White is also checked without the reference. The matrix rows for X and Z add up to 0.95047
    // and 1.08883, slightly more than the divisors 0.950456 and 1.088754, so a and b miss zero by
    // a few thousandths and need the wider tolerance.
    double L, a, b;
    SLIC::colourToLab (255, 255, 255, L, a, b);
    EXPECT_NEAR (L, 100.0, 1e-3);
    EXPECT_NEAR (a, 0.0, 1e-2);
    EXPECT_NEAR (b, 0.0, 1e-2);
}

TEST (SxSlic, HexagonalSeedsForACount)
{
    SxImageRgbaBytes image (200, 100);
    image.fill (argb (10, 20, 30));
    const auto words = wordsOf (image);

    SLIC slic;
    slic.loadImage (words.data(), 200, 100);
    SlicSeeds seeds;
    slic.placeSeedsOnHexGrid (seeds, 100, false, {});
    ASSERT_GT (seeds.size(), 20u);

    // s = sqrt (200) = 14.14, offset 7: rows at 7, 21, 35; odd rows start at 14.
    EXPECT_EQ (seeds.y[0], 7.0);
    EXPECT_EQ (seeds.x[0], 7.0);
    EXPECT_EQ (seeds.x[1], 21.0);
    // Seeds are stored row by row, so the first one with another y starts the second row, and its
    // index is the length of the first.
    size_t firstOdd = 0;
    while (seeds.y[firstOdd] == 7.0)
        ++firstOdd;
    EXPECT_EQ (seeds.y[firstOdd], 21.0);
    EXPECT_EQ (seeds.x[firstOdd], 14.0);
    EXPECT_EQ (seeds.x[firstOdd + 1], 28.0);
    EXPECT_TRUE (std::find (seeds.y.begin(), seeds.y.end(), 35.0) != seeds.y.end());
    EXPECT_EQ (firstOdd, 14u); // X = 7 + 14.14 j up to 191

    // Clustering works with a step of 80 here, far wider than the 14.14 between the seeds. At that
    // size the window offset equals the step, while the small step of 8 in the next test is
    // widened by half to 12.
    EXPECT_EQ (SLIC::clusterStepForCount (200, 100, 100), 80);
    EXPECT_EQ (SLIC::clusterWindowOffset (80), 80);
}

TEST (SxSlic, SquareSeedsForAStep)
{
    SxImageRgbaBytes image (100, 100);
    image.fill (argb (10, 20, 30));
    const auto words = wordsOf (image);

    SLIC slic;
    slic.loadImage (words.data(), 100, 100);
    SlicSeeds seeds;
    slic.placeSeedsOnGrid (seeds, 8, false, {});
    ASSERT_EQ (seeds.size(), 169u); // 13 x 13

    // 100 / 8 = 12.5 is rounded to 13 strips, which need 104 pixels, so each strip is shifted by
    // -4 / 13 to fit. The last seed lands at 12 * 8 + (int) (-3.69) + 4 = 96 - 3 + 4 = 97.
    const double err = (100.0 - 104.0) / 13.0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
        {
            const size_t n = (size_t) (y * 13 + x);
            EXPECT_EQ (seeds.x[n], x * 8 + (int) (x * err) + 4);
            EXPECT_EQ (seeds.y[n], y * 8 + (int) (y * err) + 4);
        }
    EXPECT_EQ (SLIC::clusterWindowOffset (8), 12);
}

TEST (SxSlic, UniformImageTakesTheNearestSeedWithTiesToTheLowerIndex)
{
    for (const int step : { 8, 13 })
    {
        SxImageRgbaBytes image (61, 47);
        image.fill (argb (120, 60, 30));
        const auto words = wordsOf (image);

        SLIC slic;
        slic.loadImage (words.data(), 61, 47);
        SlicSeeds seeds;
        slic.placeSeedsOnGrid (seeds, step, false, {});
        // The labels are judged by the positions as first placed, so these are copied before
        // clusterPixels is handed the seeds.
        const SlicSeeds start = seeds;
        std::vector<int32_t> labels (61 * 47, -1);
        slic.clusterPixels (seeds, labels.data(), step, 1);

        const int offset = SLIC::clusterWindowOffset (step);
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 61; ++x)
            {
                // With one colour everywhere only the position decides. A seed takes part if its
                // window covers the pixel; the window includes its lower end but not its upper one
                // and is clipped to the picture. The strict comparison keeps the lower index on a
                // tie, and -1 remains where no window reaches, as in the starting labels.
                int expected = -1;
                double best = DBL_MAX;
                for (size_t n = 0; n < start.size(); ++n)
                {
                    const bool covered = y >= (int) std::max (0.0, start.y[n] - offset) && y < (int) std::min (47.0, start.y[n] + offset)
                                         && x >= (int) std::max (0.0, start.x[n] - offset) && x < (int) std::min (61.0, start.x[n] + offset);
                    const double d = (x - start.x[n]) * (x - start.x[n]) + (y - start.y[n]) * (y - start.y[n]);
                    if (covered && d < best)
                    {
                        best = d;
                        expected = (int) n;
                    }
                }
                ASSERT_EQ (labels[(size_t) (y * 61 + x)], expected) << step << ": " << x << "," << y;
            }
    }
}

TEST (SxSlic, ConnectivityRelabelsPiecesAndMergesSmallOnes)
{
    struct Case
    {
        std::vector<int32_t> labels;
        int w, desired;
        std::vector<int32_t> expected;
        int count;
    };
    // The limits fit a quarter of the mean superpixel size in whole numbers: 6 / 1 / 4 = 1 and 6 /
    // 2 / 4 = 0. Pieces of at most that many pixels merge. In the first case the 5s on the right
    // still get a new label, because pieces are separated before the lone 7 is absorbed.
    const Case cases[] = {
        { { 5, 5, 7, 5, 5, 5 }, 6, 1, { 0, 0, 0, 1, 1, 1 }, 2 }, // limit 1: the lone 7 joins its left neighbour
        { { 5, 5, 7, 5, 5, 5 }, 6, 2, { 0, 0, 1, 2, 2, 2 }, 3 }, // limit 0: nothing merges, the two 5 pieces differ
        { { 3, 5, 5, 5 }, 4, 1, { 0, 0, 0, 0 }, 1 }, // a small first piece takes label 0
        { { 1, 1, 2, 2, 1, 1, 2, 2 }, 4, 100, { 0, 0, 1, 1, 0, 0, 1, 1 }, 2 },
        { { -1, -1, 4, 4 }, 4, 1, { 0, 0, 1, 1 }, 2 }, // pixels without a label form a piece too
        { { 1, 2, 3, 4 }, 4, 1, { 0, 0, 0, 0 }, 1 }, // every piece small: all take label 0, which still counts
    };

    for (const auto& c : cases)
    {
        const int h = (int) c.labels.size() / c.w;
        // The fill with 99 makes a pixel that was left unwritten show up in the comparison.
        std::vector<int32_t> out (c.labels.size(), 99);
        int count = 0;
        SLIC::enforceConnectivity (c.labels.data(), c.w, h, out.data(), count, c.desired);
        EXPECT_EQ (out, c.expected);
        EXPECT_EQ (count, c.count);
    }
}

TEST (SxSlic, SegmentationsGiveLabelsWithoutGaps)
{
    const auto image = makeBlockImage (120, 90, 3);
    const auto words = wordsOf (image);
    std::vector<int32_t> labels (120 * 90);
    SLIC slic;
    int count = 0;

    slic.segmentWithStep (words.data(), 120, 90, labels.data(), count, 10);
    expectLabelsWithoutGaps (labels, count);
    // A step of 10 suggests about 120 * 90 / 100 = 108 superpixels; the bounds are wide because
    // connectivity merges some pieces and splits others.
    EXPECT_GT (count, 40);
    EXPECT_LT (count, 200);

    slic.segmentIntoCount (words.data(), 120, 90, labels.data(), count, 50);
    expectLabelsWithoutGaps (labels, count);
    EXPECT_GT (count, 10);

    // A single pixel: one seed, label 0.
    const uint32_t one = 0x123456;
    int32_t label = 7;
    slic.segmentWithStep (&one, 1, 1, &label, count, 1);
    EXPECT_EQ (label, 0);
    EXPECT_EQ (count, 1);
    // The marker is set again so that the second call has to write the label itself.
    label = 7;
    slic.segmentIntoCount (&one, 1, 1, &label, count, 1);
    EXPECT_EQ (label, 0);
    EXPECT_EQ (count, 1);
}

TEST (SxSlic, SameResultForAnyThreadCount)
{
    const auto image = makeBlockImage (230, 170, 9);
    const auto words = wordsOf (image);
    std::vector<int32_t> one (230 * 170), many (230 * 170);
    int countOne = 0, countMany = 0;
    SLIC slic;
    {
        // The CPU limit holds for its own block only. Floating-point sums depend on the order of
        // adding, so work split differently for 8 CPUs could change a rounding and with it a
        // label; the test asks for exact equality.
        ScopedCpus cpus (1);
        slic.segmentWithStep (words.data(), 230, 170, one.data(), countOne, 12);
    }
    {
        ScopedCpus cpus (8);
        slic.segmentWithStep (words.data(), 230, 170, many.data(), countMany, 12);
    }
    EXPECT_EQ (countOne, countMany);
    EXPECT_EQ (one, many);
}

TEST (SxSlic, HostileArgumentsFinishWithValidLabels)
{
    SLIC slic;
    for (const auto& [w, h] : { std::pair { 1, 1 }, { 2, 3 }, { 9, 1 }, { 40, 30 } })
    {
        const auto image = makeRandomImage (w, h, (uint32_t) (w + h));
        const auto words = wordsOf (image);
        std::vector<int32_t> labels ((size_t) (w * h));
        // Each value serves first as a step and then as a count. The two largest overflow an int
        // when squared, and zero or less gives no usable spacing, yet the labels must still run
        // from 0 to count - 1.
        for (const int value : { -5, 0, 1, 2, 7, 1000, 1 << 30, INT32_MAX })
        {
            int count = -1;
            slic.segmentWithStep (words.data(), w, h, labels.data(), count, value);
            expectLabelsWithoutGaps (labels, count);
            slic.segmentIntoCount (words.data(), w, h, labels.data(), count, value);
            expectLabelsWithoutGaps (labels, count);
        }
    }

    int count = 5;
    // An empty picture may come with null pointers; count must be reset to 0 and not keep its old
    // 5.
    slic.segmentWithStep (nullptr, 0, 0, nullptr, count, 8);
    EXPECT_EQ (count, 0);
}

//==============================================================================
TEST (SxSlicContours, OneLabelDrawsNothingAndADiagonalTipIsNoBorder)
{
    std::vector<int32_t> single (12, 4);
    std::vector<uint32_t> pixels (12, 0x777777);
    SLIC::drawContoursInColour (pixels.data(), single.data(), 4, 3, 0xff0000);
    SLIC::drawContoursBlackAndWhite (pixels.data(), single.data(), 4, 3);
    EXPECT_EQ (pixels, std::vector<uint32_t> (12, 0x777777));

    // Only the corner pixel (2, 2) has more than one neighbour of another label.
    const std::vector<int32_t> tip { 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    std::vector<uint32_t> coloured (9, 0x777777);
    SLIC::drawContoursInColour (coloured.data(), tip.data(), 3, 3, 0xff0000);
    EXPECT_EQ (coloured, (std::vector<uint32_t> { 0x777777, 0x777777, 0x777777, 0x777777, 0x777777, 0x777777, 0x777777, 0x777777, 0xff0000 }));

    std::vector<uint32_t> rimmed (9, 0x777777);
    // The border pixel turns white and its neighbours (1, 1), (2, 1) and (1, 2) black, which are
    // the indices 4, 5 and 7.
    SLIC::drawContoursBlackAndWhite (rimmed.data(), tip.data(), 3, 3);
    EXPECT_EQ (rimmed, (std::vector<uint32_t> { 0x777777, 0x777777, 0x777777, 0x777777, 0, 0, 0x777777, 0, 0xffffff }));
}

TEST (SxSlicContours, ColourDrawsOneSideAndTheRimNeverCoversABorder)
{
    // Two labels split down the middle of a 6 x 4 picture.
    std::vector<int32_t> labels (24);
    for (int i = 0; i < 24; ++i)
        labels[(size_t) i] = (i % 6) < 3 ? 0 : 1;

    std::vector<uint32_t> coloured (24, 0x101010);
    SLIC::drawContoursInColour (coloured.data(), labels.data(), 6, 4, 0xabcdef);
    // Only column 2 is coloured, although column 3 lies on the same border. The top and bottom
    // rows count too: (2, 0) has two neighbours of the other label, (3, 0) and (3, 1).
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (coloured[(size_t) i], (i % 6) == 2 ? 0xabcdefu : 0x101010u) << i;

    std::vector<uint32_t> rimmed (24, 0x101010);
    SLIC::drawContoursBlackAndWhite (rimmed.data(), labels.data(), 6, 4);
    for (int i = 0; i < 24; ++i)
    {
        // Here both sides of the border are white. Each white column is also a neighbour of the
        // other, so black may go only to columns 1 and 4, or the rim would wipe out the border.
        const int x = i % 6;
        EXPECT_EQ (rimmed[(size_t) i], (x == 2 || x == 3) ? 0xffffffu : (x == 1 || x == 4) ? 0u
                                                                                           : 0x101010u)
            << i;
    }
}

TEST (SxSlicContours, RandomPainterWritesOpaqueColoursPerSuperpixel)
{
    auto image = makeBlockImage (64, 48, 5);
    // The mask limits alpha to at most 199, so an alpha of 255 afterwards can only come from the
    // painter.
    for (int i = 0; i < 64 * 48; ++i)
        image.pixels[i] &= 0xffffff00u | (uint32_t) (i % 200);

    SLIC slic;
    paintRandomSuperpixels (slic, image, 30);
    std::set<uint32_t> colours;
    for (int i = 0; i < 64 * 48; ++i)
    {
        EXPECT_EQ (alphaOf (image.pixels[i]), 255u);
        colours.insert (image.pixels[i]);
    }
    // The bounds around the 30 superpixels asked for are loose, since the real number varies and
    // random colours may coincide.
    EXPECT_GT (colours.size(), 5u);
    EXPECT_LT (colours.size(), 100u);
}

/*
 * Tests the SEEDS superpixel segmentation and the painters that work from its labels. A
 * segmentation is constructed with an image and its block settings, prepared, and then refined by
 * runPasses, which ends at the level of single pixels. The tests compare the block grid, the
 * labels and the superpixel sizes with values worked out by hand, or compare two runs with each
 * other. The painting tests feed small label arrays to the helpers and then run the whole drivers.
 * The dense first level and the Lab step are shared settings, so the tests that change them set
 * them back.
 */
#include "filters/segmentation/SxSeeds.h"
#include "filters/segmentation/SxSuperpixelPainting.h"

#include "SegmentationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
/** Opens the protected steps for tests. */
struct Probe : SEEDSRevised
{
    using SEEDSRevised::pixelReassignGain;
    using SEEDSRevised::SEEDSRevised;
};

// Gives the same access to the mean-pixel form. Its constructor takes block size and bins before
// the level count, while SEEDSRevised takes the level count first, so the two argument lists
// cannot be swapped.
struct MeanProbe : SEEDSRevisedMeanPixels
{
    using SEEDSRevisedMeanPixels::pixelReassignGain;
    using SEEDSRevisedMeanPixels::SEEDSRevisedMeanPixels;
};

/** Every label in 0 .. S - 1 and every superpixel keeping a pixel, with sizes that
        match the labels. */
void expectValidLabels (const SEEDSRevised& seeds)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. The range checks
    // stand before the counting because each label is used as an index.
    const int s = seeds.getSuperpixelCount();
    ASSERT_GT (s, 0);
    std::vector<int> counts ((size_t) s, 0);
    for (const int32_t l : seeds.getLabels())
    {
        ASSERT_GE (l, 0);
        ASSERT_LT (l, s);
        ++counts[(size_t) l];
    }
    for (int k = 0; k < s; ++k)
    {
        EXPECT_GE (counts[(size_t) k], 1) << k;
        EXPECT_EQ (counts[(size_t) k], seeds.getSuperpixelSize (k)) << k;
    }
}
} // namespace

TEST (SxSeeds, DesiredCountPicksBlocksAndLevels)
{
    const auto image = makeBlockImage (64, 64, 1);
    SEEDSRevised seeds (image, 16, 5, 0, 0.0f);
    // Sixteen superpixels on 64 x 64 pixels need a 4 x 4 grid of 16-pixel blocks, and a 2-pixel
    // block doubled three times reaches that at level 4. The top blocks are the starting
    // superpixels, so preparation leaves level 3 current.
    EXPECT_EQ (seeds.getMinimumBlockWidth(), 2);
    EXPECT_EQ (seeds.getMinimumBlockHeight(), 2);
    EXPECT_EQ (seeds.getLevelCount(), 4);
    EXPECT_EQ (seeds.blockWidthAtLevel (4), 16);
    ASSERT_TRUE (seeds.prepareSegmentation());
    EXPECT_EQ (seeds.getSuperpixelCount(), 16);
    EXPECT_EQ (seeds.getCurrentLevel(), 3);
}

TEST (SxSeeds, IndivisibleSizesWidenTheLastColumnAndRow)
{
    const auto image = makeRandomImage (70, 50, 2);
    SEEDSRevised seeds (image, 2, 4, 4, 5, 0, 0.0f);
    // Each level drops its remainder: 70 / 4 gives 17 columns and 17 / 2 gives 8. The last 8-pixel
    // column therefore widens to 70 - 7 * 8 = 14, and the last row grows to 50 - 5 * 8 = 10.
    EXPECT_EQ (seeds.blockColumnsAtLevel (1), 17);
    EXPECT_EQ (seeds.blockRowsAtLevel (1), 12);
    EXPECT_EQ (seeds.blockColumnsAtLevel (2), 8);
    EXPECT_EQ (seeds.blockRowsAtLevel (2), 6);
    ASSERT_TRUE (seeds.prepareSegmentation());
    EXPECT_EQ (seeds.getSuperpixelCount(), 48);
    EXPECT_EQ (seeds.getSuperpixelSize (0), 64);
    // Labels run row by row: 7 ends the first row, 40 starts the last one and 47 is the corner
    // that is both wider and higher.
    EXPECT_EQ (seeds.getSuperpixelSize (7), 8 * 14);
    EXPECT_EQ (seeds.getSuperpixelSize (40), 10 * 8);
    EXPECT_EQ (seeds.getSuperpixelSize (47), 10 * 14);
}

TEST (SxSeeds, UniformImageMovesNothing)
{
    SxImageRgbaBytes image (61, 45);
    image.fill (argb (90, 140, 30));
    for (const float margin : { 0.0f, 0.3f })
    {
        SEEDSRevised seeds (image, 3, 2, 3, 5, 0, margin);
        ASSERT_TRUE (seeds.prepareSegmentation());
        seeds.runPasses (4);
        const int columns = seeds.blockColumnsAtLevel (3), rows = seeds.blockRowsAtLevel (3);
        const int bw = seeds.blockWidthAtLevel (3), bh = seeds.blockHeightAtLevel (3);
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 61; ++x)
            {
                // Top blocks are 8 x 12 in a grid of 7 x 3, and the clamps give the leftover
                // strips to the last column and row. Pixel (60, 44) has 60 / 8 = 7, clamped to 6,
                // and 44 / 12 = 3, clamped to 2, hence label 2 * 7 + 6 = 20.
                const int expected = std::min (y / bh, rows - 1) * columns + std::min (x / bw, columns - 1);
                ASSERT_EQ (seeds.getLabels()[(size_t) (y * 61 + x)], expected) << x << "," << y;
            }
    }
}

TEST (SxSeeds, PassesKeepLabelsValidForBothForms)
{
    struct Case
    {
        int w, h, desired, bins, radius;
        float margin, weight;
    };
    const Case cases[] = { { 96, 80, 30, 5, 0, 0.1f, 0.0f }, { 120, 90, 60, 4, 1, 0.0f, 0.25f }, { 77, 53, 12, 16, 2, 0.2f, 1.0f }, { 40, 40, 4, 1, 1, 0.1f, 0.5f } };
    for (const auto& c : cases)
    {
        const auto image = makeBlockImage (c.w, c.h, (uint32_t) c.desired);
        SEEDSRevised plain (image, c.desired, c.bins, c.radius, c.margin);
        ASSERT_TRUE (plain.prepareSegmentation());
        plain.runPasses (2);
        expectValidLabels (plain);

        SEEDSRevisedMeanPixels means (image, c.desired, c.bins, c.radius, c.margin, c.weight);
        // Preparation runs here as two separate steps, labels before histograms.
        ASSERT_TRUE (means.prepareLabels());
        ASSERT_TRUE (means.prepareHistograms());
        means.runPasses (2);
        expectValidLabels (means);
        EXPECT_EQ (means.getCurrentLevel(), 0);
    }
}

TEST (SxSeeds, NeighbourhoodRadiusShapesThePixelGain)
{
    const auto image = makeRandomImage (8, 8, 3);
    Probe plain (image, 1, 4, 4, 5, 0, 0.0f);
    ASSERT_TRUE (plain.prepareSegmentation());
    // With radius 0 the gain is the plain difference of the two scores, but the forms differ in
    // sign. Histograms give 0.5 - 0.3, so a higher target score is a gain; means give 0.3 - 0.5,
    // so a lower one is.
    EXPECT_FLOAT_EQ (plain.pixelReassignGain (3, 3, 3, 4, 0.3f, 0.5f), 0.2f);

    MeanProbe mean (image, 4, 4, 5, 1, 0, 0.0f, 0.0f);
    ASSERT_TRUE (mean.prepareSegmentation());
    EXPECT_FLOAT_EQ (mean.pixelReassignGain (3, 3, 3, 4, 0.3f, 0.5f), -0.2f);

    // Radius 1 around (3, 3) and (3, 4): rows 2..4, columns 2..5 hold four cells of
    // each of the two upper superpixels.
    Probe windowed (image, 1, 4, 4, 5, 1, 0.0f);
    ASSERT_TRUE (windowed.prepareSegmentation());
    // Each score is multiplied by the number of window cells its superpixel holds, giving 2.0 -
    // 1.0 = 1.0. The mean form below divides by that number instead, 0.1 - 0.05 = 0.05, so more
    // neighbours help a superpixel in both forms.
    EXPECT_FLOAT_EQ (windowed.pixelReassignGain (3, 3, 3, 4, 0.25f, 0.5f), 0.5f * 4 - 0.25f * 4);
    MeanProbe meanWindowed (image, 4, 4, 5, 1, 1, 0.0f, 0.0f);
    ASSERT_TRUE (meanWindowed.prepareSegmentation());
    EXPECT_FLOAT_EQ (meanWindowed.pixelReassignGain (3, 3, 3, 4, 0.4f, 0.2f), 0.4f / 4 - 0.2f / 4);
}

TEST (SxSeeds, CompactFirstLevelEqualsFullHistograms)
{
    // Level-1 blocks without their own histograms must move exactly as with them.
    struct Case
    {
        int w, h, levels, bw, bh, bins;
        float margin;
    };
    const Case cases[] = { { 96, 80, 3, 2, 2, 5, 0.1f }, { 131, 67, 4, 3, 2, 4, 0.0f }, { 70, 50, 2, 5, 3, 5, -0.2f }, { 45, 45, 2, 1, 1, 3, 0.1f }, { 59, 47, 2, 4, 3, 5, 0.0f } };
    for (const auto& c : cases)
        for (const int form : { 0, 1, 2, 3 })
        {
            // Bit 0 of form selects the class; forms 0 and 1 use a block image, 2 and 3 a random
            // one.
            const bool meanPixels = (form & 1) != 0;
            const auto image = form < 2 ? makeBlockImage (c.w, c.h, (uint32_t) c.w) : makeRandomImage (c.w, c.h, (uint32_t) c.h);
            std::vector<int32_t> labels[2];
            for (const bool dense : { false, true })
            {
                // The switch is static and not tied to one object, so it is set before the
                // segmentation is made and turned off again after both runs.
                SEEDSRevised::forceDenseFirstLevel (dense);
                std::unique_ptr<SEEDSRevised> seeds;
                if (meanPixels)
                    seeds = std::make_unique<SEEDSRevisedMeanPixels> (image, c.bw, c.bh, c.bins, c.levels, 1, c.margin, 0.25f);
                else
                    seeds = std::make_unique<SEEDSRevised> (image, c.levels, c.bw, c.bh, c.bins, 1, c.margin);
                ASSERT_TRUE (seeds->prepareSegmentation());
                seeds->runPasses (2);
                labels[dense ? 1 : 0] = seeds->getLabels();
            }
            SEEDSRevised::forceDenseFirstLevel (false);
            EXPECT_EQ (labels[0], labels[1]) << c.w << " x " << c.h << (meanPixels ? " means" : " histograms");
        }
}

TEST (SxSeeds, LimitsAndOneTimeSteps)
{
    // Smaller than one top-level block: no superpixels, nothing allocated.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 100 } })
    {
        const auto image = makeRandomImage (w, h, 4);
        SEEDSRevisedMeanPixels seeds (image, 10, 5, 1, 0.1f, 0.25f);
        EXPECT_FALSE (seeds.prepareSegmentation());
        EXPECT_EQ (seeds.getSuperpixelCount(), 0);
        // Passes after a failed preparation must do nothing, so the labels stay empty.
        seeds.runPasses (2);
        EXPECT_TRUE (seeds.getLabels().empty());
    }

    // A pyramid over the budget fails before allocating it.
    const auto large = makeRandomImage (400, 400, 5);
    SEEDSRevised heavy (large, 3, 1, 1, 16, 0, 0.0f);
    // The size can be asked for before any preparation, which lets prepareLabels refuse in time.
    // Blocks of 1 x 1 make 160000 blocks on the first level, and 16 bins per channel mean 16 * 16
    // * 16 + 1 = 4097 cells per histogram.
    EXPECT_GT (heavy.pyramidBytes(), SEEDSRevised::maxPyramidBytes);
    EXPECT_FALSE (heavy.prepareLabels());
    EXPECT_EQ (heavy.getSuperpixelCount(), 0);
    EXPECT_TRUE (heavy.getLabels().empty());

    // Bins and blocks are clamped; setters after preparation and a second run do nothing.
    const auto image = makeBlockImage (64, 48, 6);
    SEEDSRevised seeds (image, 3, 0, -4, 1000, 0, 0.1f);
    EXPECT_EQ (seeds.getMinimumBlockWidth(), 1);
    EXPECT_EQ (seeds.getMinimumBlockHeight(), 1);
    // The 1000 bins have become 16: the byte count divides by the 4097 cells of such a histogram.
    EXPECT_EQ (seeds.pyramidBytes() % (16 * 16 * 16 + 1), 0);
    seeds.setMinimumBlockSize (4, 4);
    ASSERT_TRUE (seeds.prepareSegmentation());
    seeds.setMinimumBlockSize (2, 2);
    seeds.setLevelCount (7);
    EXPECT_EQ (seeds.getMinimumBlockWidth(), 4);
    EXPECT_EQ (seeds.getLevelCount(), 3);
    seeds.runPasses (2);
    // This is a copy, so the second runPasses is compared with the labels as they were before it.
    const auto labels = seeds.getLabels();
    seeds.runPasses (5);
    EXPECT_EQ (seeds.getLabels(), labels);
    expectValidLabels (seeds);
}

//==============================================================================
TEST (SxSuperpixelPainting, LabelCountsAndRenumbering)
{
    // New numbers follow the order of first appearance, not of value: 7 becomes 0, 3 becomes 1 and
    // 9 becomes 2.
    std::vector<int32_t> row { 7, 7, 3, 9 };
    EXPECT_EQ (countLabels (row.data(), 1, 4), 3);
    relabelConsecutive (row.data(), 1, 4);
    EXPECT_EQ (row, (std::vector<int32_t> { 0, 0, 1, 2 }));

    // Negative labels are neither counted nor renumbered. INT32_MAX rules out a table sized by the
    // largest label plus one, since that sum overflows an int.
    std::vector<int32_t> hostile { INT32_MAX, -1, 5, INT32_MAX, -7, 0 };
    EXPECT_EQ (countLabels (hostile.data(), 2, 3), 3);
    relabelConsecutive (hostile.data(), 2, 3);
    EXPECT_EQ (hostile, (std::vector<int32_t> { 0, -1, 1, 0, -7, 2 }));

    std::vector<int32_t> none { -1, -1 };
    EXPECT_EQ (countLabels (none.data(), 1, 2), 0);
    EXPECT_EQ (countLabels (nullptr, 3, 3), 0);
}

TEST (SxSuperpixelPainting, ContoursMarkBothSidesButNotTheBorder)
{
    // Labels 0 0 1 1 in every row; colour given as B, G, R.
    SxImageRgbaBytes image (4, 3);
    image.fill (argb (9, 9, 9, 200));
    std::vector<int32_t> labels (12);
    for (int i = 0; i < 12; ++i)
        labels[(size_t) i] = (i % 4) < 2 ? 0 : 1;
    const int colour[3] = { 30, 20, 10 };

    const auto out = drawLabelContours (labels.data(), image, colour);
    // Columns 1 and 2 face each other across the change of label, and both take the colour with
    // alpha 0. Columns 0 and 3 touch only the edge of the picture and keep their pixels.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (out->getPixel (x, y), (x == 1 || x == 2) ? argb (10, 20, 30, 0) : argb (9, 9, 9, 200)) << x << "," << y;
    EXPECT_EQ (image.getPixel (1, 0), argb (9, 9, 9, 200));
}

TEST (SxSuperpixelPainting, LabelPaintersUseMeansOrOneColourPerLabel)
{
    SxImageRgbaBytes image (4, 1);
    image.setPixel (argb (10, 200, 3, 11), 0, 0);
    image.setPixel (argb (11, 201, 4, 22), 1, 0);
    image.setPixel (argb (50, 50, 50, 33), 2, 0);
    image.setPixel (argb (70, 70, 70, 44), 3, 0);
    const std::vector<int32_t> labels { 5, 5, -1, INT32_MAX };

    auto means = SxImageRgbaBytes (image);
    // Label 5 averages to 10.5, 200.5 and 3.5, and the fractions are dropped. Alpha is not
    // averaged: each pixel keeps its own, even where a negative label turns the colour black.
    paintLabelMeanColours (labels.data(), means);
    EXPECT_EQ (means.getPixel (0, 0), argb (10, 200, 3, 11));
    EXPECT_EQ (means.getPixel (1, 0), argb (10, 200, 3, 22));
    EXPECT_EQ (means.getPixel (2, 0), argb (0, 0, 0, 33));
    EXPECT_EQ (means.getPixel (3, 0), argb (70, 70, 70, 44));

    auto random = makeRandomImage (30, 20, 7, true);
    const auto before = SxImageRgbaBytes (random);
    std::vector<int32_t> blocks (600);
    // The 30 x 20 picture is cut into six 10 x 10 cells numbered 0 to 5. Pixel 0 alone gets -7,
    // and cell 0 keeps its other 99 pixels, so six colours are expected.
    for (int i = 0; i < 600; ++i)
        blocks[(size_t) i] = (i % 30) / 10 + 3 * ((i / 30) / 10) - (i == 0 ? 7 : 0);
    std::srand (5);
    paintLabelRandomColours (blocks.data(), random);
    std::map<int32_t, uint32_t> colourOf;
    for (int i = 0; i < 600; ++i)
    {
        EXPECT_EQ (alphaOf (random.pixels[i]), alphaOf (before.pixels[i]));
        const uint32_t rgb = random.pixels[i] & 0xffffff00u;
        // emplace stores a colour only for a new label and otherwise returns the stored entry, so
        // later pixels are compared with the first one of their label.
        if (blocks[(size_t) i] < 0)
            EXPECT_EQ (rgb, 0u);
        else
            EXPECT_EQ (colourOf.emplace (blocks[(size_t) i], rgb).first->second, rgb);
    }
    EXPECT_EQ (colourOf.size(), 6u);

    auto again = SxImageRgbaBytes (before);
    // The painter takes its colours from std::rand, so the same seed has to give the same picture.
    std::srand (5);
    paintLabelRandomColours (blocks.data(), again);
    EXPECT_TRUE (again.isEqualTo (random));
}

TEST (SxSuperpixelPainting, PaletteDriver)
{
    auto input = makeBlockImage (120, 90, 8);
    for (int i = 0; i < 120 * 90; ++i)
        input.pixels[i] = (input.pixels[i] & 0xffffff00u) | (uint32_t) (100 + i % 100);
    const SxImageRgbaBytes original (input);

    // Colours 0 or 1: the mean-colour superpixel picture with the input's alpha.
    const float same[2] = { 120.0f, 90.0f };
    // The 42 is a marker: with 0 or 1 colours the palette must come back untouched.
    std::vector<uint32_t> palette { 42 };
    for (const int colours : { 0, 1 })
    {
        const auto out = paintSuperpixelsWithPalette (input, same, palette, 40, colours);
        ASSERT_NE (out, nullptr);
        auto expected = SxImageRgbaBytes (input);
        // The driver is told only the count of 40, so the remaining values here must match the
        // settings it uses itself.
        paintSuperpixelsMeanColours (expected, 40, 2, 5, 1, 0.1f, 0.25f);
        EXPECT_TRUE (out->isEqualTo (expected));
        EXPECT_EQ (palette, std::vector<uint32_t> { 42 });
    }
    EXPECT_TRUE (input.isEqualTo (original));

    // Colours above 1: palette colours, brightest first, white included; alpha = position + 1.
    const float size[2] = { 100.9f, 50.2f };
    // Sizes are cut, not rounded: 100.9 x 50.2 gives 100 x 50. The palette may reach 7 entries,
    // the 6 colours asked for plus white.
    const auto out = paintSuperpixelsWithPalette (input, size, palette, 40, 6);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->width, 100);
    EXPECT_EQ (out->height, 50);
    ASSERT_GE (palette.size(), 2u);
    EXPECT_LE (palette.size(), 7u);
    EXPECT_NE (std::find (palette.begin(), palette.end(), 0xffffffffu), palette.end());
    for (size_t i = 1; i < palette.size(); ++i)
        EXPECT_FALSE (isBrighterColour (palette[i], palette[i - 1]));
    for (int i = 0; i < 100 * 50; ++i)
    {
        const uint32_t p = out->pixels[i];
        // Alpha - 1 is the palette index below, so 0 or a value past the end has to stop the test
        // first.
        ASSERT_GE (alphaOf (p), 1u);
        ASSERT_LE (alphaOf (p), palette.size());
        EXPECT_EQ (p & 0xffffff00u, palette[alphaOf (p) - 1] & 0xffffff00u);
    }

    // Hostile sizes return nothing and leave the palette alone.
    palette = { 42 };
    // A width of 0.5 is above zero but is cut to 0 pixels, so it is refused as well.
    for (const auto& bad : { std::array { 0.5f, 10.0f }, { std::numeric_limits<float>::quiet_NaN(), 5.0f }, { 1e30f, 1e30f }, { 10.0f, -3.0f } })
        EXPECT_EQ (paintSuperpixelsWithPalette (input, bad.data(), palette, 40, 6), nullptr);
    EXPECT_EQ (palette, std::vector<uint32_t> { 42 });
}

TEST (SxSuperpixelPainting, DriversPaintSuperpixelsAndLeaveTinyImages)
{
    const auto source = makeBlockImage (90, 70, 9);
    auto random = SxImageRgbaBytes (source);
    paintSuperpixelsRandomColours (random, 30, 2, 5, 1, 0.1f, 0.25f);
    std::set<uint32_t> colours;
    for (int i = 0; i < 90 * 70; ++i)
    {
        EXPECT_EQ (alphaOf (random.pixels[i]), alphaOf (source.pixels[i]));
        colours.insert (random.pixels[i] & 0xffffff00u);
    }
    EXPECT_GT (colours.size(), 5u);
    // The count of 30 is a target that the block grid can miss, and two superpixels may draw the
    // same colour, hence the loose bounds.
    EXPECT_LE (colours.size(), 60u);

    for (const auto& [w, h] : { std::pair { 1, 1 }, { 2, 3 }, { 3, 50 } })
    {
        const auto tiny = makeRandomImage (w, h, 3);
        auto a = SxImageRgbaBytes (tiny), b = SxImageRgbaBytes (tiny);
        paintSuperpixelsRandomColours (a, 10, 2, 5, 1, 0.1f, 0.25f);
        paintSuperpixelsMeanColours (b, 0, 1000, -3, -1, 0.0f, 0.0f);
        EXPECT_TRUE (a.isEqualTo (tiny));
        EXPECT_TRUE (b.isEqualTo (tiny));
    }
}

TEST (SxSeeds, TheLabStepCanBeReplacedAndRestored)
{
    const auto image = makeBlockImage (40, 30, 7);
    SxImageRgbaBytes cpu (40, 30);
    image.convertToLabBytes (cpu);

    // The constructor already runs the Lab step, since getWorkingImage is read below without any
    // preparation. The replacement must therefore be set before the object is made; nullptr brings
    // the built-in step back.
    setSeedsLabStep ([] (const SxImageRgbaBytes& from, SxImageRgbaBytes& lab)
                     {
                         lab.copyPixelsFrom (from);
                         lab.fill (0x11223344u);
                     });
    const SEEDSRevised replaced (image, 12, 5, 1, 0.1f);
    EXPECT_EQ (replaced.getWorkingImage().getPixel (3, 4), 0x11223344u);

    setSeedsLabStep (nullptr);
    const SEEDSRevised restored (image, 12, 5, 1, 0.1f);
    // The width is asserted first because std::equal reads 1200 pixels from the working image.
    ASSERT_EQ (restored.getWorkingImage().width, 40);
    EXPECT_TRUE (std::equal (cpu.pixels, cpu.pixels + 40 * 30, restored.getWorkingImage().pixels));
}

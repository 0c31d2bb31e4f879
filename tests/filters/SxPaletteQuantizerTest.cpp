/*
 * Exercises reducing an image to a small palette: finding the palette, mapping pixels onto it, and
 * the variants for grey images and for a palette taken from another image. The quantizing calls
 * rewrite their image in place, so tests that need the original keep a copy. Most checks compare
 * colours without alpha, because pixels keep their own alpha whatever the palette entry carries.
 * Limits, empty inputs and extreme arguments are covered as well.
 */
#include "filters/segmentation/SxPaletteQuantizer.h"

#include "SegmentationTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The mask clears the low byte, which holds alpha, so entries that differ only in alpha collapse
// into one.
std::set<uint32_t> rgbSet (const std::vector<uint32_t>& palette)
{
    std::set<uint32_t> s;
    for (const uint32_t p : palette)
        s.insert (p & 0xffffff00u);
    return s;
}

/** Grey with one red column at x = 1, which a 2:1 reduction steps over. */
SxImageRgbaBytes makeRedColumn (int width, int height)
{
    SxImageRgbaBytes image (width, height);
    image.fill (argb (128, 128, 128));
    for (int y = 0; y < height; ++y)
        image.setPixel (argb (255, 0, 0), 1, y);
    return image;
}

// Each channel must be within the tolerance on its own, and alpha is not compared. The casts make
// the differences signed; in unsigned arithmetic 5 - 7 would wrap to a huge value.
bool near (uint32_t a, uint32_t b, int tolerance)
{
    return std::abs ((int) redOf (a) - (int) redOf (b)) <= tolerance && std::abs ((int) greenOf (a) - (int) greenOf (b)) <= tolerance
           && std::abs ((int) blueOf (a) - (int) blueOf (b)) <= tolerance;
}
} // namespace

TEST (SxPaletteQuantizer, ImagesBelow500AreSearchedWholeLargerOnesFromA250Copy)
{
    // 499 is the largest side still searched at full size, so the red column is seen and its exact
    // colour gets an entry of its own.
    auto small = makeRedColumn (499, 499);
    std::vector<uint32_t> palette;
    quantizeImageToPalette (palette, small, 2, false);
    EXPECT_EQ (rgbSet (palette).count (argb (255, 0, 0) & 0xffffff00u), 1u);
    EXPECT_EQ (small.getPixel (1, 7), argb (255, 0, 0));

    // Only the width reaches 500 here, which is enough to trigger the reduction. Going from 500 to
    // 250 columns skips x = 1, so red never reaches the search and its pixels are mapped to
    // another colour.
    auto wide = makeRedColumn (500, 10);
    quantizeImageToPalette (palette, wide, 2, false);
    EXPECT_EQ (rgbSet (palette).count (argb (255, 0, 0) & 0xffffff00u), 0u);
    EXPECT_NE (wide.getPixel (1, 7), argb (255, 0, 0));
}

TEST (SxPaletteQuantizer, TwoColoursComeBackWithinOne)
{
    const uint32_t a = argb (30, 140, 200), b = argb (220, 60, 10);
    SxImageRgbaBytes image (40, 30);
    // The split is uneven, 17 columns against 23, or 510 pixels against 690, so the palette cannot
    // come out right merely through symmetry.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel (x < 17 ? a : b, x, y);

    std::vector<uint32_t> palette;
    quantizeImageToPalette (palette, image, 2, false);
    ASSERT_EQ (palette.size(), 2u);
    for (const uint32_t p : palette)
    {
        EXPECT_EQ (alphaOf (p), 255u);
        EXPECT_TRUE (near (p, a, 1) || near (p, b, 1));
    }
    // Both entries could pass the loop above by lying near the same colour; this makes sure that
    // each colour has one.
    EXPECT_FALSE (near (palette[0], palette[1], 1));
    EXPECT_TRUE (near (image.getPixel (0, 0), a, 1));
    EXPECT_TRUE (near (image.getPixel (39, 29), b, 1));
}

TEST (SxPaletteQuantizer, IndexMapNamesEachPixelsEntryAndAlphaStays)
{
    const auto source = makeRandomImage (37, 23, 4, true);
    auto image = SxImageRgbaBytes (source);
    SxImageAlphaByte indices (37, 23);
    std::vector<uint32_t> palette;
    quantizeImageToPalette (palette, image, 16, true, &indices);
    ASSERT_FALSE (palette.empty());
    ASSERT_LE (palette.size(), 16u);

    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
        {
            const uint8_t index = indices.getPixel (x, y);
            // Has to be a fatal check, because the next line uses the index to read the palette.
            ASSERT_LT (index, palette.size());
            EXPECT_EQ (image.getPixel (x, y) & 0xffffff00u, palette[index] & 0xffffff00u);
            EXPECT_EQ (alphaOf (image.getPixel (x, y)), alphaOf (source.getPixel (x, y)));
        }

    // A smaller index map gets the overlap only.
    image.copyPixelsFrom (source);
    // This map is narrower than the image but taller, 10 x 40 against 37 x 23, so the overlap is
    // 10 x 23. Rows 23 to 39 must keep the 77 they are filled with.
    SxImageAlphaByte small (10, 40);
    std::fill_n (small.pixels, 400, (uint8_t) 77);
    quantizeImageToPalette (palette, image, 16, false, &small);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x)
        {
            if (y < 23)
                EXPECT_EQ (image.getPixel (x, y) & 0xffffff00u, palette[small.getPixel (x, y)] & 0xffffff00u);
            else
                EXPECT_EQ (small.getPixel (x, y), 77);
        }
}

TEST (SxPaletteQuantizer, ComputePaletteLeavesItsImageAndSortsByBrightness)
{
    const auto source = makeBlockImage (600, 200, 8);
    const SxImageRgbaBytes copy (source);
    // The old contents must be replaced and not added to: left in place, the entries 2 and 3 would
    // fail the alpha check below, since their low bytes are not 255.
    std::vector<uint32_t> palette { 1, 2, 3 };
    ASSERT_TRUE (computePalette (palette, source, 8, true, 6));
    EXPECT_TRUE (source.isEqualTo (copy));
    ASSERT_GE (palette.size(), 2u);
    ASSERT_LE (palette.size(), 8u);
    for (size_t i = 1; i < palette.size(); ++i)
    {
        const auto sum = [] (uint32_t p)
        { return redOf (p) + greenOf (p) + blueOf (p); };
        // Equal sums are allowed, so two different colours of the same brightness may stand in
        // either order.
        EXPECT_LE (sum (palette[i - 1]), sum (palette[i]));
        EXPECT_EQ (alphaOf (palette[i]), 255u);
    }
}

TEST (SxPaletteQuantizer, RemapUsesOnlyPaletteColoursAndKeepsAlpha)
{
    // Three of the entries carry alphas of 3, 200 and 0. None of them may reach the image, nor
    // keep its entry from being used.
    const std::vector<uint32_t> palette { argb (255, 0, 0, 3), argb (0, 128, 0, 200), argb (20, 20, 240, 0), argb (250, 250, 250) };
    for (const bool dither : { false, true })
    {
        const auto source = makeRandomImage (50, 41, 11, true);
        // A fresh copy for each mode, because the remap overwrites the image and the source is
        // still needed for its alphas.
        auto image = SxImageRgbaBytes (source);
        ASSERT_TRUE (remapImageToPalette (image, palette, dither));

        const auto allowed = rgbSet (palette);
        for (int i = 0; i < 50 * 41; ++i)
        {
            EXPECT_EQ (allowed.count (image.pixels[i] & 0xffffff00u), 1u) << std::hex << image.pixels[i];
            EXPECT_EQ (alphaOf (image.pixels[i]), alphaOf (source.pixels[i]));
        }
    }

    // A pure palette colour maps onto itself.
    SxImageRgbaBytes exact (4, 4);
    exact.fill (argb (0, 128, 0));
    ASSERT_TRUE (remapImageToPalette (exact, palette, false));
    // The matching entry has alpha 200, yet the pixel keeps its own 255.
    EXPECT_EQ (exact.getPixel (2, 2), argb (0, 128, 0));
}

TEST (SxPaletteQuantizer, OtherFormsAndEmptyInputs)
{
    // The palette comes from the other image.
    SxImageRgbaBytes target = makeRandomImage (30, 30, 2);
    SxImageRgbaBytes source (8, 8);
    source.fill (argb (10, 200, 90));
    std::vector<uint32_t> palette;
    // The palette is searched in the single-coloured source and applied to the random target, so
    // at most 2 entries come back although 4 were requested.
    ASSERT_TRUE (quantizeImageWithPaletteFrom (palette, target, 4, false, source));
    for (int i = 0; i < 900; ++i)
        EXPECT_EQ (rgbSet (palette).count (target.pixels[i] & 0xffffff00u), 1u);
    EXPECT_LE (palette.size(), 2u);

    // Grey images keep to at most the requested number of grey values.
    SxImageAlphaByte grey (64, 8);
    // Gives each grey from 0 to 255 exactly two pixels, so keeping 4 values forces a real
    // reduction.
    for (int i = 0; i < 512; ++i)
        grey.pixels[i] = (uint8_t) (i / 2);
    ASSERT_TRUE (quantizeAlphaImage (grey, 4, false));
    std::set<int> values (grey.pixels, grey.pixels + 512);
    EXPECT_LE (values.size(), 4u);
    EXPECT_GE (values.size(), 2u);

    // Empty images and palettes change nothing and give empty palettes.
    SxImageRgbaBytes empty;
    // Starts with one entry so that an empty palette afterwards proves it was cleared.
    palette = { 5 };
    quantizeImageToPalette (palette, empty, 8, true);
    EXPECT_TRUE (palette.empty());
    EXPECT_FALSE (computePalette (palette, empty, 8, false, 6));
    auto image = makeRandomImage (5, 5, 1);
    const SxImageRgbaBytes before (image);
    // With no colour to choose from, the call reports false and must leave the pixels alone.
    EXPECT_FALSE (remapImageToPalette (image, {}, true));
    EXPECT_TRUE (image.isEqualTo (before));
}

TEST (SxPaletteQuantizer, HostileCountsAndSpeedsAreClamped)
{
    // Counts below 1 must still give one entry, and huge ones no more than 256, the number of
    // entries a one-byte index can address. The speeds likewise run past both ends of the accepted
    // range.
    for (const int colours : { -3, 0, 1, 2, 300, 1 << 30 })
        for (const int speed : { -1, 0, 5, 11, 1000 })
        {
            const auto source = makeRandomImage (2, 3, (uint32_t) (colours + speed));
            std::vector<uint32_t> palette;
            ASSERT_TRUE (computePalette (palette, source, colours, false, speed)) << colours << " " << speed;
            EXPECT_GE (palette.size(), 1u);
            EXPECT_LE (palette.size(), 256u);

            auto image = SxImageRgbaBytes (source);
            quantizeImageToPalette (palette, image, colours, true);
            EXPECT_FALSE (palette.empty());
        }

    // One palette entry, and more than 256 entries.
    auto image = makeRandomImage (9, 9, 3);
    // With one entry there is no second colour to dither with, so each pixel must become exactly
    // that colour.
    ASSERT_TRUE (remapImageToPalette (image, { argb (1, 2, 3) }, true));
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ (image.pixels[i], argb (1, 2, 3));

    std::vector<uint32_t> many;
    // Green is 0 for the first 256 entries and 100 for the other 144, so all 400 colours differ.
    // Only success is checked, not which entries get used.
    for (uint32_t i = 0; i < 400; ++i)
        many.push_back (argb (i % 256, i / 256 * 100, 7));
    auto other = makeRandomImage (9, 9, 4);
    EXPECT_TRUE (remapImageToPalette (other, many, false));
}

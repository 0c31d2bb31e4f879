// The GPU resize, local contrast, saturation-contrast-gamma and lookup of the images
// against CPU models of their rules: linear sampling with clamped edges for the resize
// (GPUBlurReference.h), the box passes of the blur, the colour rules; tiled runs (the limit
// lowered) against one tile, and hostile arguments.

#include "GPUBlurReference.h"
#include "GPUOperationTestSupport.h"

#include "gpu/GPUTestHooks.h"
#include "gpu/operations/GPUOperationPlans.h"

namespace
{
struct GpuToneOperations : GpuTest
{
    void TearDown() override
    {
        setGpuMaxTextureSizeForTesting (0);
        GpuTest::TearDown();
    }
};

/** The whole-image resize: result pixel (x, y) samples ((x + 0.5) / qx, (y + 0.5) / qy)
    source texels linearly, edges clamped. */
ReferenceImage referenceResize (const SxImageRgbaBytes& image, int width, int height)
{
    const ReferenceImage source (image);
    ReferenceImage result (width, height);
    const double qx = (double) width / image.width, qy = (double) height / image.height;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source.sample ((x + 0.5) / qx, (y + 0.5) / qy, &result.values[((size_t) y * (size_t) width + (size_t) x) * 4]);

    result.quantise();
    return result;
}

std::vector<uint8_t> resized (const SxImageRgbaBytes& image, int width, int height, int limit, int type = 1)
{
    setGpuMaxTextureSizeForTesting (limit);
    auto copy = image.clone();
    const bool done = copy->resizeGpu ({ (float) width, (float) height }, type);
    setGpuMaxTextureSizeForTesting (0);

    if (! done || copy->width != width || copy->height != height)
        return {};

    return bytesOf (*copy);
}

/** An identity lookup table: tile k holds blue k / 63, x red and y green in 64 steps. */
SxImageRgbaBytes makeIdentityTable()
{
    SxImageRgbaBytes table (512, 512);
    const auto level = [] (int i) { return (uint32_t) std::lround (i * 255.0 / 63.0); };

    for (int k = 0; k < 64; ++k)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                table.setPixel (argbBytes (255, level (x), level (y), level (k)), (k % 8) * 64 + x, (k / 8) * 64 + y);

    return table;
}
} // namespace

TEST_F (GpuToneOperations, ResizeSamplesAsTheWholeImageMappingTiledOrNot)
{
    const auto image = makeRandomImage (61, 47, 12);

    for (auto [width, height] : { std::pair { 122, 23 }, std::pair { 30, 94 }, std::pair { 61, 47 } })
    {
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        const auto expected = referenceResize (image, width, height).bytes();
        const auto whole = resized (image, width, height, 0);
        EXPECT_LE (maxByteDifference (whole, expected), 1);
        EXPECT_LE (maxByteDifference (resized (image, width, height, 16), whole), 1);
    }

    // One pixel to 150 x 150 with 16-pixel tiles: every pixel the source's.
    SxImageRgbaBytes single (1, 1);
    single.pixels[0] = argbBytes (200, 10, 120, 250);
    const auto big = resized (single, 150, 150, 16);
    ASSERT_EQ (big.size(), 150u * 150u * 4u);

    for (size_t i = 0; i < big.size(); i += 4)
        ASSERT_EQ (std::vector<uint8_t> (big.begin() + (long) i, big.begin() + (long) i + 4), bytesOf (single));
}

TEST_F (GpuToneOperations, BlockEnlargingStaysBlocksInEveryTile)
{
    // Type 2 enlarges in blocks: result pixel (x, y) is source pixel
    // (floor ((x + 0.5) / q), floor ((y + 0.5) / q)). A slight enlargement cut into small
    // tiles has tiles whose own frame is no larger than their source span with its margin;
    // they still take the picture's scale. Odd source sides: no sample lands on a texel edge.
    const auto image = makeRandomImage (45, 33, 21);
    const int width = 49, height = 37;
    const auto source = bytesOf (image);
    std::vector<uint8_t> expected;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int sx = (int) std::floor ((x + 0.5) * 45.0 / width), sy = (int) std::floor ((y + 0.5) * 33.0 / height);
            const auto pixel = source.begin() + ((long) sy * 45 + sx) * 4;
            expected.insert (expected.end(), pixel, pixel + 4);
        }

    EXPECT_EQ (maxByteDifference (resized (image, width, height, 0, 2), expected), 0);
    EXPECT_EQ (maxByteDifference (resized (image, width, height, 16, 2), expected), 0);
}

TEST_F (GpuToneOperations, ResizeRefusesBadTargetsAndFillsFromNothing)
{
    const auto image = makeRandomImage (9, 7, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (auto target : { SxStrokePoint { nan, 4.0f }, SxStrokePoint { 4.0f, inf }, SxStrokePoint { 0.0f, 4.0f },
                         SxStrokePoint { 1.0e9f, 1.0e9f }, SxStrokePoint { -3.0f, 4.0f } })
    {
        auto copy = image.clone();
        EXPECT_FALSE (copy->resizeGpu (target, 1));
        EXPECT_EQ (copy->width, 9);
        EXPECT_EQ (bytesOf (*copy), bytesOf (image));
    }

    SxImageRgbaBytes empty;
    ASSERT_TRUE (empty.resizeGpu ({ 5.0f, 3.0f }, 1));
    EXPECT_EQ (bytesOf (empty), std::vector<uint8_t> (5 * 3 * 4, 0));

    setGpuContextUnavailableForTesting (true);
    auto copy = image.clone();
    EXPECT_FALSE (copy->resizeGpu ({ 20.0f, 20.0f }, 1));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (copy->width, 9);
}

TEST_F (GpuToneOperations, LocalContrastAgainstTheBlurredEighthTiledOrNot)
{
    for (auto [width, height] : { std::pair { 7, 5 }, std::pair { 33, 33 } })
    {
        SCOPED_TRACE (width);
        const auto image = makeRandomImage (width, height, 4);
        const int sw = std::max (1, width / 8), sh = std::max (1, height / 8);

        // The small copy resized, blurred with sigma 16 x 0.3125 = 5 (a generated box of
        // 2.5: pairs at 1.5 and 3.5, the outer weighing 0.25, two renders), read back where
        // the whole image maps onto it.
        auto smallImage = SxImageRgbaBytes (sw, sh);
        std::memcpy (smallImage.pixels, referenceResize (image, sw, sh).bytes().data(), (size_t) sw * (size_t) sh * 4);
        const auto blurred = referenceTwoPass (ReferenceImage (smallImage), boxTaps (2, 1.0, 0.25), false, 2);
        const ReferenceImage sharp (image);
        ReferenceImage expected (image);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                double b[4];
                blurred.sample ((x + 0.5) * sw / width, (y + 0.5) * sh / height, b);
                const size_t at = ((size_t) y * (size_t) width + (size_t) x) * 4;

                for (int c = 1; c < 4; ++c)
                    expected.values[at + (size_t) c] = sharp.values[at + (size_t) c] + (sharp.values[at + (size_t) c] - b[c]) * 0.5;
            }

        auto whole = image.clone();
        ASSERT_TRUE (whole->localContrastGpu (16.0f, 0.5f));
        EXPECT_LE (maxByteDifference (bytesOf (*whole), expected.bytes()), 2);

        setGpuMaxTextureSizeForTesting (34); // tiles of 32
        auto tiled = image.clone();
        ASSERT_TRUE (tiled->localContrastGpu (16.0f, 0.5f));
        setGpuMaxTextureSizeForTesting (0);
        EXPECT_LE (maxByteDifference (bytesOf (*tiled), bytesOf (*whole)), 1);
    }

    auto image = makeRandomImage (8, 8, 1);
    EXPECT_FALSE (image.localContrastGpu (std::numeric_limits<float>::quiet_NaN(), 1.0f));
    EXPECT_FALSE (image.localContrastGpu (10.0f, std::numeric_limits<float>::infinity()));
    EXPECT_EQ (bytesOf (image), bytesOf (makeRandomImage (8, 8, 1)));
    image.localContrastGpu (1.0e9f, 1.0f); // refused by the blur's reach, or run: it ends
}

TEST_F (GpuToneOperations, SaturationContrastGammaFollowsItsRuleTiledOrNot)
{
    const auto image = makeRandomImage (31, 17, 6);
    const std::array<float, 4> weights { 99.0f, 0.5f, 0.25f, 0.25f };

    // Saturation about the weighted grey, contrast about 0.5, gamma 1 / (g + 1).
    ReferenceImage expected (image);
    const ReferenceImage in (image);

    for (size_t p = 0; p < expected.values.size(); p += 4)
    {
        const double* c = &in.values[p + 1];
        const double grey = c[0] * 0.5 + c[1] * 0.25 + c[2] * 0.25;

        for (size_t i = 0; i < 3; ++i)
        {
            const double s = grey + (c[i] - grey) * (1.0 + 0.6);
            const double k = std::clamp ((s - 0.5) * (0.3 + 1.0) + 0.5, 0.0, 1.0);
            expected.values[p + 1 + i] = std::pow (k, 1.0 / 0.6);
        }
    }

    auto whole = image.clone();
    ASSERT_TRUE (whole->saturateContrastGammaGpu (0.6f, 0.3f, -0.4f, weights));
    EXPECT_LE (maxByteDifference (bytesOf (*whole), expected.bytes()), 1);

    setGpuMaxTextureSizeForTesting (8);
    auto tiled = image.clone();
    ASSERT_TRUE (tiled->saturateContrastGammaGpu (0.6f, 0.3f, -0.4f, weights));
    setGpuMaxTextureSizeForTesting (0);
    EXPECT_EQ (bytesOf (*tiled), bytesOf (*whole));

    auto identity = image.clone();
    ASSERT_TRUE (identity->saturateContrastGammaGpu (0.0f, 0.0f, 0.0f, weights));
    EXPECT_LE (maxByteDifference (bytesOf (*identity), bytesOf (image)), 1);

    auto refused = image.clone();
    EXPECT_FALSE (refused->saturateContrastGammaGpu (std::nanf (""), 0.0f, 0.0f, weights));
    EXPECT_FALSE (refused->saturateContrastGammaGpu (0.0f, 0.0f, 0.0f, { 0.0f, INFINITY, 0.0f, 0.0f }));
    EXPECT_EQ (bytesOf (*refused), bytesOf (image));
}

TEST_F (GpuToneOperations, LookupMapsThroughTheTableAndRefusesOtherSizes)
{
    const auto image = makeRandomImage (40, 24, 7);
    const auto table = makeIdentityTable();

    // An identity table gives the input up to its 64 steps, tiled or not; strength 0 the input.
    auto mapped = image.clone();
    ASSERT_TRUE (mapped->lookupGpu (table, 1.0f));
    EXPECT_LE (maxByteDifference (bytesOf (*mapped), bytesOf (image)), 2);

    setGpuMaxTextureSizeForTesting (600);
    auto off = image.clone();
    ASSERT_TRUE (off->lookupGpu (table, 0.0f));
    setGpuMaxTextureSizeForTesting (0);
    EXPECT_EQ (bytesOf (*off), bytesOf (image));

    auto refused = image.clone();
    EXPECT_FALSE (refused->lookupGpu (makeRandomImage (64, 64, 2), 1.0f));
    EXPECT_FALSE (refused->lookupGpu (table, std::nanf ("")));
    EXPECT_EQ (bytesOf (*refused), bytesOf (image));

    SxImageRgbaBytes empty;
    EXPECT_TRUE (empty.lookupGpu (table, 1.0f));
}

TEST_F (GpuToneOperations, TiledRunsEqualOneTileOnOddPictures)
{
    const auto table = makeIdentityTable();
    const std::array<float, 4> weights { 0.0f, 0.3f, 0.6f, 0.1f };

    for (const auto& picture : tiledTestPictures)
    {
        SCOPED_TRACE (std::to_string (picture.width) + " x " + std::to_string (picture.height));
        const auto image = makeRandomImage (picture.width, picture.height, 11);
        const auto scaled = [&] (double q) { return SxStrokePoint { (float) std::floor (picture.width * q), (float) std::floor (picture.height * q) }; };

        struct Case
        {
            const char* name;
            GpuOperation run;
        };

        const std::vector<Case> cases {
            { "local contrast 16", [] (SxImageRgbaBytes& i) { return i.localContrastGpu (16.0f, 0.5f); } },
            { "local contrast 40", [] (SxImageRgbaBytes& i) { return i.localContrastGpu (40.0f, 0.5f); } },
            { "resize 0.61", [&] (SxImageRgbaBytes& i) { return i.resizeGpu (scaled (0.61), 1); } },
            { "resize 1.7", [&] (SxImageRgbaBytes& i) { return i.resizeGpu (scaled (1.7), 1); } },
            { "saturation", [&] (SxImageRgbaBytes& i) { return i.saturateContrastGammaGpu (0.4f, 0.2f, 0.1f, weights); } },
            { "lookup", [&] (SxImageRgbaBytes& i) { return i.lookupGpu (table, 0.8f); } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            EXPECT_LE (worstTiledDifference (image, c.run), 1);
        }
    }
}

TEST_F (GpuToneOperations, LocalContrastOnAGreyRampAsFirstSeen)
{
    // A 120 x 16 grey ramp (20 + 1.8 x + y) at a GL limit of 64 (tiles of 60): each tile
    // used to read its own cut of the eighth-size copy (7.5 small texels a tile), whole
    // columns up to 3 levels apart from one tile.
    SxImageRgbaBytes ramp (120, 16);

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto v = (uint32_t) (20 + 1.8 * x + y);
            ramp.setPixel (argbBytes (255, v, v, v), x, y);
        }

    const GpuOperation contrast = [] (SxImageRgbaBytes& i) { return i.localContrastGpu (40.0f, 0.5f); };
    const auto whole = resultAtLimit (ramp, contrast);
    ASSERT_FALSE (whole.empty());
    EXPECT_LE (maxByteDifference (resultAtLimit (ramp, contrast, 64), whole), 1);
}

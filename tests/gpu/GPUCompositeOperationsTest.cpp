// The GPU composites of a source into an image against the blend rules
// (GPUCompositeReference.h), tiled (the limit lowered) against one tile, strength 0, sources
// of another size, and refusals.

#include "GPUBlurReference.h"
#include "GPUOperationTestSupport.h"
#include "tests/gpu/GPUCompositeReference.h"

#include "gpu/GPUTestHooks.h"

namespace
{
struct GpuCompositeOperations : GpuOperationTest
{
};

using Composite = std::function<bool (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float strength)>;

struct OperationCase
{
    const char* name;
    Composite run;
    Blend rule;
};

const OperationCase operations[] = {
    { "mask blend", [] (SxImageRgbaBytes& i, const SxImageRgbaBytes& s, const SxImageAlphaByte& m, float k) { return i.maskBlendGpu (s, m, k); }, maskBlendRule },
    { "overlay", [] (SxImageRgbaBytes& i, const SxImageRgbaBytes& s, const SxImageAlphaByte&, float k) { return i.overlayGpu (s, k); }, overlayRule },
    { "overlay multiply", [] (SxImageRgbaBytes& i, const SxImageRgbaBytes& s, const SxImageAlphaByte&, float k) { return i.overlayMultiplyGpu (s, k); }, overlayMultiplyRule },
    { "lighten", [] (SxImageRgbaBytes& i, const SxImageRgbaBytes& s, const SxImageAlphaByte&, float k) { return i.lightenModeGpu (s, k); }, lightenRule },
    { "vivid light", [] (SxImageRgbaBytes& i, const SxImageRgbaBytes& s, const SxImageAlphaByte&, float k) { return i.vividLightColorBurnGpu (s, k); }, vividRule },
};

std::vector<uint8_t> composited (const OperationCase& operation, const SxImageRgbaBytes& image, const SxImageRgbaBytes& source,
                                 const SxImageAlphaByte& mask, float strength, int limit = 0)
{
    setGpuMaxTextureSizeForTesting (limit);
    auto copy = image.clone();
    const bool done = operation.run (*copy, source, mask, strength);
    setGpuMaxTextureSizeForTesting (0);
    return done ? bytesOf (*copy) : std::vector<uint8_t> {};
}
} // namespace

TEST_F (GpuCompositeOperations, EachBlendFollowsItsRuleTiledOrNot)
{
    const auto image = makeRandomImage (40, 24, 31);
    const auto source = makeMidRangeImage (40, 24, 32);
    const auto mask = makeMask (40, 24, 33);

    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.name);
        const auto whole = composited (operation, image, source, mask, 0.7f);
        ASSERT_FALSE (whole.empty());
        EXPECT_LE (largestDifference (whole, blendReference (image, source, mask, operation.rule, 0.7)), 1);
        EXPECT_EQ (composited (operation, image, source, mask, 0.7f, 16), whole);

        // Strength 0: the overlays keep the image, the mask blend shows the source (lighten
        // still mixes towards the source by its alpha, as its rule says).
        const auto off = composited (operation, image, source, mask, 0.0f);
        EXPECT_LE (largestDifference (off, blendReference (image, source, mask, operation.rule, 0.0)), 1);
        const std::string name = operation.name;

        if (name != "lighten")
        {
            EXPECT_LE (maxByteDifference (off, bytesOf (name == "mask blend" ? source : image)), 1);
        }
    }
}

TEST_F (GpuCompositeOperations, SourcesOfAnotherSizeLieStretchedOverTheImageTiledOrNot)
{
    const auto image = makeRandomImage (32, 16, 41);
    const auto half = makeRandomImage (16, 8, 42);
    const auto mask = makeMask (32, 16, 43);

    // The half-size source stretched over the image, linearly sampled at the pixel centres,
    // for every kind.
    const ReferenceImage small (half);
    ReferenceImage sampled (32, 16);

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            small.sample ((x + 0.5) / 2.0, (y + 0.5) / 2.0, &sampled.values[((size_t) y * 32 + (size_t) x) * 4]);

    sampled.quantise();
    SxImageRgbaBytes linear (32, 16);
    std::memcpy (linear.pixels, sampled.bytes().data(), 32 * 16 * 4);

    // (Vivid light divides by the source's distance from 0 and 1: a level of sampling there
    // moves it by many; its tiles are checked below.)
    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.name);
        const auto whole = composited (operation, image, half, mask, 1.0f);

        if (std::string (operation.name) != "vivid light")
        {
            EXPECT_LE (largestDifference (whole, blendReference (image, linear, mask, operation.rule, 1.0)), 2);
        }
    }

    // Every tile reads the source where the whole picture lies on it: odd pictures with
    // sources of half size with odd edges and of an unrelated size, at lowered limits.
    for (const auto& picture : tiledTestPictures)
        for (const auto& size : tiledTestHelperSizes (picture))
        {
            SCOPED_TRACE (std::to_string (picture.width) + " over " + std::to_string (size.width) + " x " + std::to_string (size.height));
            const auto base = makeRandomImage (picture.width, picture.height, 44);
            const auto over = makeMidRangeImage (size.width, size.height, 45);
            const auto pictureMask = makeMask (picture.width, picture.height, 46);

            for (const auto& operation : operations)
            {
                SCOPED_TRACE (operation.name);
                const GpuOperation run = [&] (SxImageRgbaBytes& i) { return operation.run (i, over, pictureMask, 0.8f); };
                EXPECT_LE (worstTiledDifference (base, run), 1);
            }
        }
}

TEST_F (GpuCompositeOperations, RefusalsAndEmptyImages)
{
    const auto image = makeRandomImage (12, 10, 51);
    const auto source = makeRandomImage (12, 10, 52);
    const auto mask = makeMask (12, 10, 53);

    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.name);

        for (float bad : { std::nanf (""), INFINITY, -INFINITY })
            EXPECT_TRUE (composited (operation, image, source, mask, bad).empty());

        SxImageRgbaBytes empty;
        EXPECT_EQ (composited (operation, image, empty, mask, 1.0f), bytesOf (image));
        auto nothing = SxImageRgbaBytes();
        EXPECT_TRUE (operation.run (nothing, source, SxImageAlphaByte(), 1.0f));

        SxImageRgbaBytes single (1, 1);
        single.pixels[0] = argbBytes (255, 1, 2, 3);
        SxImageAlphaByte singleMask (1, 1);
        operation.run (single, source, singleMask, 0.5f);
    }

    auto kept = image.clone();
    EXPECT_FALSE (kept->maskBlendGpu (source, makeMask (11, 10, 1), 1.0f));
    EXPECT_EQ (bytesOf (*kept), bytesOf (image));
}

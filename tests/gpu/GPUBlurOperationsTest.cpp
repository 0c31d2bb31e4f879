// The GPU blurs and unsharp masks of the images: each against a CPU model of its box
// passes (GPUBlurReference.h) or the CPU blur it mirrors, tiled runs against one tile
// (the limit lowered so small images need several tiles), and hostile arguments.

#include "GPUBlurReference.h"
#include "GPUOperationTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "filters/blurs/SxMotionBlur.h"
#include "gpu/GPUTestHooks.h"
#include "gpu/filters/GPUImageColourFilters.h"
#include "gpu/operations/GPUOperationPlans.h"
#include "tests/core/TestTimeLimit.h"

#include <juce_core/juce_core.h>

namespace
{
struct GpuBlurOperations : GpuOperationTest
{
};

/** A random image with every pixel opaque. */
SxImageRgbaBytes makeOpaqueRandom (int width, int height)
{
    auto image = makeRandomImage (width, height, 21);

    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] |= 0xffu;

    return image;
}

using Operation = std::function<bool (SxImageRgbaBytes&)>;

/** The operation's result on a copy of the image (empty when it failed). */
std::vector<uint8_t> resultOf (const SxImageRgbaBytes& image, const Operation& operation)
{
    auto copy = image.clone();
    return operation (*copy) ? bytesOf (*copy) : std::vector<uint8_t> {};
}

/** Runs the operation with the real limit (one tile) and with a limit that leaves tiles of
    about tileSide pixels for the operation's overlap; the two must agree within 1. */
void expectTiledEqualsOneTile (const SxImageRgbaBytes& image, float overlap, int tileSide, const Operation& operation)
{
    const auto whole = resultOf (image, operation);
    setGpuMaxTextureSizeForTesting (tileSide + 2 * (int) overlap);
    const auto tiled = resultOf (image, operation);
    setGpuMaxTextureSizeForTesting (0);

    ASSERT_FALSE (whole.empty());
    EXPECT_LE (maxByteDifference (whole, tiled), 1);
}
} // namespace

TEST_F (GpuBlurOperations, GaussianEqualsItsBoxPassesTiledOrNot)
{
    const auto image = makeRandomImage (48, 40, 7);

    // sigma 6: one generated box of size 3 (pairs at 1.5 and 3.5, the outer weighing 0.5),
    // two renders.
    for (bool alphaWeighted : { false, true })
    {
        SCOPED_TRACE (alphaWeighted);
        const auto expected = referenceTwoPass (ReferenceImage (image), boxTaps (2, 1.0, 0.5), alphaWeighted, 2);
        const Operation blur = [alphaWeighted] (SxImageRgbaBytes& i) { return i.gaussianBlurGpu (6.0f, alphaWeighted); };
        EXPECT_LE (maxByteDifference (resultOf (image, blur), expected.bytes()), 2);
        expectTiledEqualsOneTile (image, 12.0f, 24, blur);
    }

    // A wide cascade (sigma 60: box8 at spread 3, then box8) tiled with its reach.
    const Operation wide = [] (SxImageRgbaBytes& i) { return i.gaussianBlurGpu (60.0f, false); };
    expectTiledEqualsOneTile (makeRandomImage (64, 64, 8), planGaussianBlurGpu (60.0f, 16384, 4).overlap, 32, wide);
}

TEST_F (GpuBlurOperations, MaskGaussianBlursTheMaskAsAnOpaqueImage)
{
    SxImageAlphaByte mask (33, 29);
    juce::Random random (11);

    for (int i = 0; i < 33 * 29; ++i)
        mask.pixels[i] = (uint8_t) random.nextInt (256);

    // The mask in R of an opaque image, blurred by the box model.
    SxImageRgbaBytes carrier (33, 29);

    for (int i = 0; i < 33 * 29; ++i)
        carrier.pixels[i] = argbBytes (255, mask.pixels[i], 0, 0);

    const auto expected = referenceTwoPass (ReferenceImage (carrier), boxTaps (2, 1.0, 0.5), false, 2).bytes();

    // Alpha weighting weighs every pixel alike (all opaque): the same mask either way.
    for (bool alphaWeighted : { false, true })
    {
        SCOPED_TRACE (alphaWeighted);
        SxImageAlphaByte blurred (33, 29);
        std::memcpy (blurred.pixels, mask.pixels, 33 * 29);
        ASSERT_TRUE (blurred.gaussianBlurGpu (6.0f, alphaWeighted));

        int worst = 0;

        for (int i = 0; i < 33 * 29; ++i)
            worst = std::max (worst, std::abs ((int) blurred.pixels[i] - (int) expected[(size_t) i * 4 + 1]));

        EXPECT_LE (worst, 2);
    }

    SxImageAlphaByte empty;
    EXPECT_TRUE (empty.gaussianBlurGpu (3.0f, false));
    EXPECT_FALSE (mask.gaussianBlurGpu (std::numeric_limits<float>::quiet_NaN(), false));
}

TEST_F (GpuBlurOperations, BoxBlurRunsItsGeneratedPassesWithSpacing)
{
    const auto image = makeRandomImage (40, 36, 3);

    struct Case
    {
        float size, spacing;
        int passes;
        std::vector<ReferenceTap> taps;
    };

    // (3, 1, 2): pairs at 1.5 and 3.5, the outer weighing 0.5; (0.5, 4, 2): size 2, one
    // pair at 1.5 x 4 texels.
    const std::vector<Case> cases { { 3.0f, 1.0f, 2, boxTaps (2, 1.0, 0.5) }, { 0.5f, 4.0f, 2, boxTaps (1, 4.0, 1.0) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        const Operation blur = [c] (SxImageRgbaBytes& i) { return i.boxBlurGpu (c.size, c.spacing, c.passes); };
        const auto expected = referenceTwoPass (ReferenceImage (image), c.taps, false, c.passes);
        EXPECT_LE (maxByteDifference (resultOf (image, blur), expected.bytes()), 2);
        expectTiledEqualsOneTile (image, planBoxBlurGpu (c.size, c.spacing, c.passes, 4).overlap, 20, blur);
    }
}

TEST_F (GpuBlurOperations, MotionBlurWalksTwiceAsTheCpuBlurTiledOrNot)
{
    SxImageRgbaBytes image (48, 40);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            image.getLinePointer (y)[x] = argbBytes (255, (uint32_t) (128 + 100 * std::sin (x * 0.4)), (uint32_t) (x * 5), (uint32_t) (128 + 90 * std::cos (y * 0.3)));

    SxImageRgbaBytes once (48, 40), twice (48, 40);
    motionBlurRgba (image, once, 5.0f, 0.0f, true);
    motionBlurRgba (once, twice, 5.0f, 0.0f, true);

    const Operation blur = [] (SxImageRgbaBytes& i) { return i.motionBlurGpu (5.0f, 0.0f, 0); };
    EXPECT_LE (maxInnerByteDifference (resultOf (image, blur), bytesOf (twice), 48, 40, 10), 2);

    const Operation angled = [] (SxImageRgbaBytes& i) { return i.motionBlurGpu (4.5f, 0.7f, 2); };
    expectTiledEqualsOneTile (image, planMotionBlurGpu (4.5f, 16384, 4).overlap, 24, angled);
}

TEST_F (GpuBlurOperations, UnsharpMasksSharpenAgainstTheBlurTiledOrNot)
{
    const auto image = makeRandomImage (40, 32, 5);

    const Operation off = [] (SxImageRgbaBytes& i) { return i.unsharpMaskGpu (8.0f, 0.0f); };
    EXPECT_LE (maxByteDifference (resultOf (image, off), bytesOf (image)), 1);

    // sigma 8: a generated box of size 4 (two pairs, weight 1), two renders; the colour
    // channels move away from it by 1.5, alpha kept.
    const auto blurred = referenceTwoPass (ReferenceImage (image), boxTaps (2, 1.0, 1.0), false, 2);
    ReferenceImage expected (image);
    const ReferenceImage sharp (image);

    for (size_t i = 0; i < expected.values.size(); ++i)
        expected.values[i] = i % 4 == 0 ? sharp.values[i] : sharp.values[i] + (sharp.values[i] - blurred.values[i]) * 1.5;

    const Operation sharpen = [] (SxImageRgbaBytes& i) { return i.unsharpMaskGpu (8.0f, 1.5f); };
    // The blurred copy may be 2 off after its four rounded passes, amplified by 1.5.
    EXPECT_LE (maxByteDifference (resultOf (image, sharpen), expected.bytes()), 4);
    expectTiledEqualsOneTile (image, 16.0f, 20, sharpen);

    // Lab: tiled against one tile at its own (widened) overlap; zero intensities give the
    // colours' round trip through 8-bit Lab.
    const Operation lab = [] (SxImageRgbaBytes& i) { return i.unsharpMaskLabGpu (6.0f, 1.0f, 0.5f, 0.5f); };
    expectTiledEqualsOneTile (makeOpaqueRandom (40, 32), planUnsharpMaskGpu (6.0f, 16384, true).overlap, 20, lab);
    const auto opaque = makeOpaqueRandom (40, 32);
    const Operation labOff = [] (SxImageRgbaBytes& i) { return i.unsharpMaskLabGpu (6.0f, 0.0f, 0.0f, 0.0f); };
    GPUImageRGBToLabColorConversion toLab;
    GPUImageLabToRGBColorConversion toRgb;
    toLab.init();
    toRgb.init();
    toLab.addTarget (&toRgb);
    auto roundTrip = opaque.clone();
    ASSERT_TRUE (runGpuFilterChainTiled (*roundTrip, &toLab, &toRgb, 0.0f, 2000));
    toLab.releaseGlResources();
    toRgb.releaseGlResources();
    EXPECT_LE (maxByteDifference (resultOf (opaque, labOff), bytesOf (*roundTrip)), 1);
}

TEST_F (GpuBlurOperations, HostileArgumentsRefuseOrEndAndLeaveTheImage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto image = makeRandomImage (16, 12, 9);
    const ProcessCpuTimer cpu;

    const std::vector<std::function<bool (SxImageRgbaBytes&, float)>> operations {
        [] (SxImageRgbaBytes& i, float v) { return i.gaussianBlurGpu (v, true); },
        [] (SxImageRgbaBytes& i, float v) { return i.boxBlurGpu (v, 1.0f, 2); },
        [] (SxImageRgbaBytes& i, float v) { return i.boxBlurGpu (2.0f, v, 2); },
        [] (SxImageRgbaBytes& i, float v) { return i.motionBlurGpu (v, 0.3f, 1); },
        [] (SxImageRgbaBytes& i, float v) { return i.motionBlurGpu (3.0f, v, 1); },
        [] (SxImageRgbaBytes& i, float v) { return i.unsharpMaskGpu (v, 1.0f); },
        [] (SxImageRgbaBytes& i, float v) { return i.unsharpMaskGpu (2.0f, v); },
        [] (SxImageRgbaBytes& i, float v) { return i.unsharpMaskLabGpu (v, 1.0f, 1.0f, 1.0f); },
        [] (SxImageRgbaBytes& i, float v) { return i.unsharpMaskLabGpu (2.0f, 1.0f, v, 1.0f); },
    };

    for (size_t o = 0; o < operations.size(); ++o)
    {
        SCOPED_TRACE (o);

        for (float bad : { nan, inf, -inf })
        {
            auto copy = image.clone();
            EXPECT_FALSE (operations[o] (*copy, bad));
            EXPECT_EQ (bytesOf (*copy), bytesOf (image));
        }

        // Huge, zero and negative values end (refused, or run capped).
        for (float value : { 1.0e9f, 0.0f, -5.0f })
        {
            auto copy = image.clone();
            operations[o] (*copy, value);
        }

        SxImageRgbaBytes empty, single (1, 1);
        single.pixels[0] = argbBytes (200, 10, 20, 30);
        EXPECT_TRUE (operations[o] (empty, 1.0f));
        operations[o] (single, 1.0f);
    }

    EXPECT_TRUE (image.clone()->boxBlurGpu (2.0f, 1.0f, 1000000000));
    EXPECT_LT (cpu.seconds(), 60);

    // No context: false, the image kept.
    setGpuContextUnavailableForTesting (true);
    auto copy = image.clone();
    EXPECT_FALSE (copy->gaussianBlurGpu (3.0f, false));
    EXPECT_FALSE (copy->unsharpMaskLabGpu (3.0f, 1.0f, 1.0f, 1.0f));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
}

// Paper and drop shadows rendered on the GPU: the shadow of a raised square against the
// light's offset, the lay-over and lay-behind arithmetic worked from the rules, tiled
// against one tile, light selection, and refusals.

#include "core/image/SxHeightMap.h"
#include "core/image/SxPixelOps.h"
#include "effects/SxShadowRendersGpu.h"
#include "filters/blurs/SxBoxCascade.h"
#include "gpu/GPUTestHooks.h"
#include "tests/effects/ShadingTestSupport.h"
#include "tests/gpu/GPUTestSupport.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
struct GpuShadowRenders : GpuTest
{
    void TearDown() override
    {
        setGpuMaxTextureSizeForTesting (0);
        GpuTest::TearDown();
    }
};

constexpr uint32_t shadowColour = argbBytes (255, 10, 20, 30);

/** A 48 x 48 floor of 0 with a square of the height over [16, 32) each way. */
std::unique_ptr<SxHeightMap> makeSquareMap (float height, int size = 48)
{
    auto map = makeFlatMap (size, size);
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            map->data[y * size + x] = height;
    return map;
}

/** A low light from +x with an opaque shadow of the test's colour, no blur radius. */
SxShading makeShadowLight (float azimuth = 0.0f)
{
    auto shading = makeLowLight (azimuth);
    shading.lights[0]->shadowColor = shadowColour;
    shading.lights[0]->shadowRadius = 0.0f;
    return shading;
}

/** An opaque random image. */
SxImageRgbaBytes makeOpaqueImage (int width, int height, uint32_t seed)
{
    auto image = makeRandomImage (width, height, seed);
    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] |= 0xffu;
    return image;
}

float offsetX (const SxShading& shading, float distance)
{
    SxStrokePoint offset {};
    shading.applyShadowOffset (offset, distance, 0.0f);
    return offset.x;
}
} // namespace

TEST_F (GpuShadowRenders, RoundedProductOfTheRules)
{
    for (uint32_t x = 0; x < 256; ++x)
        EXPECT_EQ (shadowMul255 (x, 255), x);
    EXPECT_EQ (shadowMul255 (128, 128), 64u); // (16384 + 128 + 64) >> 8
    EXPECT_EQ (shadowMul255 (255, 0), 0u);
    EXPECT_EQ (shadowMul255 (200, 100), 78u); // 20128 + 78 = 20206, >> 8
}

TEST_F (GpuShadowRenders, PaperShadowOfARaisedSquareInTheOpaqueShadowColour)
{
    const auto shading = makeShadowLight();
    const auto map = makeSquareMap (1.0f);
    const auto image = makeOpaqueImage (48, 48, 3);
    const float length = offsetX (shading, 1.0f * 0.1f * 60.0f);
    ASSERT_GT (length, 5.0f);

    auto shadowed = image.clone();
    ASSERT_TRUE (renderShadowPaperGpu (*shadowed, *map, shading, 0, 60.0f));

    // Full coverage at strength 1 gives the opaque shadow colour: the band left of the
    // square, as long as the offset (the ray marches towards the light at +x).
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            const bool inBand = y >= 17 && y < 31 && x >= 17 - (int) length && x < 15;
            const bool outside = y < 15 || y >= 33 || x >= 16 || x < 16 - (int) length - 2;
            if (inBand)
            {
                EXPECT_EQ (shadowed->getPixel (x, y), shadowColour) << x << ", " << y;
            }
            else if (outside)
            {
                EXPECT_EQ (shadowed->getPixel (x, y), image.getPixel (x, y)) << x << ", " << y;
            }
        }

    // Tiles of a lowered limit give the one-tile picture.
    setGpuMaxTextureSizeForTesting (40);
    auto tiled = image.clone();
    ASSERT_TRUE (renderShadowPaperGpu (*tiled, *map, shading, 0, 60.0f));
    EXPECT_LE (maxByteDifference (bytesOf (*tiled), bytesOf (*shadowed)), 1);
}

TEST_F (GpuShadowRenders, PartialCoverageMixesOverTheRule)
{
    // Opacity 128 over a half-transparent pixel: a = 128, e = mul255 (127, 128) = 64,
    // alpha 192, each channel (p x 64 + s x 128) / 192 truncated.
    auto shading = makeShadowLight();
    shading.lights[0]->shadowStrength = 128.0f / 255.0f + 1.0e-4f;
    const auto map = makeSquareMap (1.0f);
    SxImageRgbaBytes image (48, 48);
    image.fill (argbBytes (128, 200, 100, 50));

    ASSERT_TRUE (renderShadowPaperGpu (image, *map, shading, 0, 60.0f));
    const uint32_t expected = argbBytes (192, (200 * 64 + 10 * 128) / 192, (100 * 64 + 20 * 128) / 192, (50 * 64 + 30 * 128) / 192);
    EXPECT_EQ (image.getPixel (12, 24), expected);
    EXPECT_EQ (image.getPixel (40, 24), argbBytes (128, 200, 100, 50));
}

TEST_F (GpuShadowRenders, LightSelectionAndShadingsWithoutLights)
{
    auto shading = makeShadowLight();
    shading.lights.add (new SxLight (*shading.lights[0]));
    shading.lights[1]->shadowColor = argbBytes (255, 200, 0, 0);
    SxImageRgbaBytes sizing (48, 48);
    SxMaterial material;
    shading.prepareLights (sizing, &material, true);

    const auto map = makeSquareMap (1.0f);
    const auto image = makeOpaqueImage (48, 48, 5);
    const auto render = [&] (int index)
    {
        auto copy = image.clone();
        EXPECT_TRUE (renderShadowPaperGpu (*copy, *map, shading, index, 60.0f));
        return bytesOf (*copy);
    };

    EXPECT_EQ (render (-3), render (0));
    EXPECT_EQ (render (7), render (1));
    EXPECT_NE (render (0), render (1));

    SxShading none;
    none.lights.clear();
    auto copy = image.clone();
    const auto second = makeSquareMap (0.5f);
    EXPECT_TRUE (renderShadowPaperGpu (*copy, *map, none, -1, 60.0f));
    EXPECT_TRUE (renderShadowPaperDualDepthGpu (*copy, *map, *second, none, 0, 3.0f));
    EXPECT_TRUE (renderDropShadowsGpu (*copy, *map, none, 60.0f, 1.0f));
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
}

TEST_F (GpuShadowRenders, DualDepthAgreesWithTheCpuRenderer)
{
    const int w = 64, h = 48;
    auto first = makeFlatMap (w, h), second = makeFlatMap (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float a = std::round (127.5f + 127.5f * std::sin ((float) x / 7.0f) * std::cos ((float) y / 5.0f));
            first->data[y * w + x] = a;
            second->data[y * w + x] = std::round (0.6f * a + 40.0f * (float) ((x / 9 + y / 11) % 2));
        }

    auto shading = makeShadowLight (0.3f);
    SxImageRgbaBytes cpu (w, h);
    cpu.fill (0xffffffffu);
    auto gpu = cpu.clone();
    shading.renderShadowPaperDualDepth (cpu, nullptr, *first, *second, 4.0f);
    ASSERT_TRUE (renderShadowPaperDualDepthGpu (*gpu, *first, *second, shading, 0, 4.0f));

    int agree = 0, shadowed = 0;
    for (int i = 0; i < w * h; ++i)
    {
        shadowed += cpu.pixels[i] == shadowColour ? 1 : 0;
        agree += cpu.pixels[i] == gpu->pixels[i] ? 1 : 0;
    }
    EXPECT_GT (shadowed, w * h / 50);
    EXPECT_GE (agree, w * h * 99 / 100);
}

TEST_F (GpuShadowRenders, DropShadowsLieBehindOpaquePixelsOnly)
{
    // A transparent image with an opaque square; a flat map: the alpha raises the square.
    auto shading = makeShadowLight();
    shading.lights[0]->shadowHeight = 15.0f; // raise 3.5
    const auto map = makeFlatMap (48, 48);
    auto image = makeRandomImage (48, 48, 9);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            const bool square = x >= 16 && x < 32 && y >= 16 && y < 32;
            image.setPixel ((image.getPixel (x, y) & ~0xffu) | (square ? 255u : 0u), x, y);
        }

    const float strength = 300.0f;
    const float length = offsetX (shading, 3.5f * 0.1f * strength * 48.0f / 1024.0f);
    auto dropped = image.clone();
    ASSERT_TRUE (renderDropShadowsGpu (*dropped, *map, shading, strength, 0.5f));

    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (pixelAlpha (image.getPixel (x, y)) == 255)
            {
                EXPECT_EQ (dropped->getPixel (x, y), image.getPixel (x, y)) << x << ", " << y;
            }

    // Transparent pixels take the shadow colour with the coverage as alpha: dark in the
    // shadow's core left of the square, clear far to its right.
    ASSERT_GT (length, 6.0f);
    const uint32_t core = dropped->getPixel (16 - (int) length / 2, 24);
    EXPECT_EQ (core & ~0xffu, shadowColour & ~0xffu);
    EXPECT_GT (pixelAlpha (core), 200u);
    EXPECT_EQ (dropped->getPixel (44, 24), shadowColour & ~0xffu);

    // Tiled (the whole map's frame in every tile; overlap 20, tiles of 24) as one tile;
    // two lights combine first.
    setGpuMaxTextureSizeForTesting (64);
    auto tiled = image.clone();
    ASSERT_TRUE (renderDropShadowsGpu (*tiled, *map, shading, strength, 0.5f));
    setGpuMaxTextureSizeForTesting (0);
    EXPECT_LE (maxByteDifference (bytesOf (*tiled), bytesOf (*dropped)), 1);

    shading.lights.add (new SxLight (*shading.lights[0]));
    SxImageRgbaBytes sizing (48, 48);
    SxMaterial material;
    shading.prepareLights (sizing, &material, true);
    auto two = image.clone();
    ASSERT_TRUE (renderDropShadowsGpu (*two, *map, shading, strength, 0.5f));
    for (int y = 16; y < 32; ++y)
        EXPECT_EQ (two->getPixel (20, y), image.getPixel (20, y));
    EXPECT_GE (pixelAlpha (two->getPixel (16 - (int) length / 2, 24)), pixelAlpha (core));
}

TEST_F (GpuShadowRenders, HostileArgumentsRefuseOrEnd)
{
    const auto shading = makeShadowLight();
    const auto map = makeSquareMap (1.0f);
    const auto other = makeSquareMap (1.0f, 40);
    SxHeightMap empty;
    const auto image = makeOpaqueImage (48, 48, 11);

    forEachHostileCase (20, [&] (const SxImageRgbaBytes& picture, float value)
                        {
                            for (int run = 0; run < 3; ++run)
                            {
                                auto copy = picture.clone();
                                bool done = false;
                                if (run == 0)
                                    done = renderShadowPaperGpu (*copy, *map, shading, 0, value);
                                else if (run == 1)
                                    done = renderShadowPaperDualDepthGpu (*copy, *map, *map, shading, 0, value);
                                else
                                    done = renderDropShadowsGpu (*copy, *map, shading, 1.0f, value);
                                if (! done)
                                {
                                    EXPECT_EQ (bytesOf (*copy), bytesOf (picture));
                                }
                            }
                        });

    auto copy = image.clone();
    EXPECT_FALSE (renderShadowPaperGpu (*copy, empty, shading, 0, 1.0f));
    EXPECT_FALSE (renderShadowPaperDualDepthGpu (*copy, *map, *other, shading, 0, 1.0f));
    EXPECT_FALSE (renderDropShadowsGpu (*copy, empty, shading, 1.0f, 1.0f));
    EXPECT_FALSE (renderDropShadowsGpu (*copy, *map, shading, std::nanf (""), 1.0f));
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
}

//==============================================================================
TEST_F (GpuShadowRenders, BoxCascadeOnTheCpuMatchesTheGpuGroup)
{
    const auto bytes = makeRandomImage (64, 12, 21);
    SxImageAlphaByte mask (64, 48);
    std::memcpy (mask.pixels, bytes.pixels, 64 * 48);

    // One sigma per branch of the group: fractional, generated box, two sparse-dense box
    // eights, a box eight then a box twelve; and negative (a mirrored fractional box).
    for (const float sigma : { 0.0f, 1.7f, 6.25f, 40.0f, 400.0f, -2.0f })
    {
        SCOPED_TRACE (sigma);
        SxImageAlphaByte cpu (64, 48), gpu (64, 48);
        cpu.copyPixelsFrom (mask);
        gpu.copyPixelsFrom (mask);
        boxCascadeBlurAlpha (cpu, sigma, 2);
        ASSERT_TRUE (gpu.gaussianBlurGpu (sigma, false));

        int worst = 0;
        for (int i = 0; i < 64 * 48; ++i)
            worst = std::max (worst, std::abs ((int) cpu.pixels[i] - (int) gpu.pixels[i]));
        EXPECT_LE (worst, 2);
    }

    EXPECT_EQ (getBoxCascade (1.7f, 2).front().taps.size(), 3u);
    EXPECT_EQ (getBoxCascade (6.25f, 2).front().taps.size(), 5u); // h = 1.5625: 2 pairs
    EXPECT_EQ (getBoxCascade (400.0f, 2).back().renders, 3);

    // Hostile sigmas end and leave bytes.
    for (const float sigma : { std::nanf (""), INFINITY, 1.0e30f })
    {
        SxImageAlphaByte copy (64, 48);
        copy.copyPixelsFrom (mask);
        boxCascadeBlurAlpha (copy, sigma, 1000000); // at most 64 renders
    }
}

TEST_F (GpuShadowRenders, SoftShadowPaperShadowsFlatMapsAndLeavesPeaksLit)
{
    auto shading = makeShadowLight();
    SxImageRgbaBytes white (64, 64);
    white.fill (0xffffffffu);

    // A flat map: the first sample equals the ray's height everywhere.
    const auto flat = makeFlatMap (32, 32, 0.5f);
    auto flatShadow = white.clone();
    shading.renderSoftShadowPaper (*flatShadow, nullptr, *flat, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (std::count (flatShadow->pixels, flatShadow->pixels + 64 * 64, shadowColour), 64 * 64);

    // Relief: the square's top stays lit, the ground on the light's side of it is not.
    const auto square = makeSquareMap (1.0f, 64);
    auto relief = white.clone();
    shading.renderSoftShadowPaper (*relief, nullptr, *square, 0.0f, 0.0f, 60.0f);
    for (int y = 18; y < 30; ++y)
        for (int x = 18; x < 30; ++x)
            EXPECT_EQ (relief->getPixel (x, y), 0xffffffffu) << x << ", " << y;
    EXPECT_EQ (relief->getPixel (12, 24), shadowColour);

    // Without lights nothing changes.
    SxShading none;
    none.lights.clear();
    auto untouched = white.clone();
    none.renderSoftShadowPaper (*untouched, nullptr, *square, 0.0f, 0.0f, 60.0f);
    EXPECT_EQ (bytesOf (*untouched), bytesOf (white));
}

TEST_F (GpuShadowRenders, SoftShadowPaperBlurRoadsAgree)
{
    // A wide radius: sigma 400 x 0.25 x 64 / 1024 = 6.25. The worker blurs on the GPU, the
    // message thread through the CPU's cascade.
    auto shading = makeShadowLight();
    shading.lights[0]->shadowRadius = 400.0f;
    shading.lights[0]->shadowStrength = 0.8f;
    const auto square = makeSquareMap (1.0f, 64);
    const auto image = makeOpaqueImage (64, 64, 23);

    auto gpu = image.clone();
    std::thread ([&] { shading.renderSoftShadowPaper (*gpu, nullptr, *square, 0.0f, 0.0f, 60.0f); }).join();
    EXPECT_NE (bytesOf (*gpu), bytesOf (image));

    juce::MessageManager::getInstance();
    auto cpu = image.clone();
    shading.renderSoftShadowPaper (*cpu, nullptr, *square, 0.0f, 0.0f, 60.0f);
    juce::MessageManager::deleteInstance();
    EXPECT_LE (maxByteDifference (bytesOf (*cpu), bytesOf (*gpu)), 2);
}

TEST_F (GpuShadowRenders, EveryDropShadowLightHasItsOwnShadowImage)
{
    // A half-size map: each light's shadow is rendered at the map's size and resampled.
    // Two equal lights lay the same shadow twice into the combined image: where one light
    // gives alpha a over a transparent pixel, two give a + mul255 (255 - a, a).
    auto shading = makeShadowLight();
    shading.lights[0]->shadowHeight = 15.0f;
    shading.lights[0]->shadowStrength = 0.7f;
    const auto map = makeFlatMap (24, 24);
    auto image = makeRandomImage (48, 48, 12);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            image.setPixel ((image.getPixel (x, y) & ~0xffu) | (x >= 8 && x < 16 && y >= 8 && y < 16 ? 255u : 0u), x, y);

    auto one = image.clone();
    ASSERT_TRUE (renderDropShadowsGpu (*one, *map, shading, 300.0f, 0.5f));

    shading.lights.add (new SxLight (*shading.lights[0]));
    SxImageRgbaBytes sizing (48, 48);
    SxMaterial material;
    shading.prepareLights (sizing, &material, true);
    auto two = image.clone();
    ASSERT_TRUE (renderDropShadowsGpu (*two, *map, shading, 300.0f, 0.5f));

    int shaded = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            if (pixelAlpha (image.getPixel (x, y)) != 0)
                continue;
            const uint32_t a = pixelAlpha (one->getPixel (x, y));
            const uint32_t expected = a == 0 || a == 255 ? a : a + shadowMul255 (255 - a, a);
            shaded += a > 0 ? 1 : 0;
            EXPECT_EQ (pixelAlpha (two->getPixel (x, y)), expected) << x << ", " << y;
        }
    EXPECT_GT (shaded, 20);
}

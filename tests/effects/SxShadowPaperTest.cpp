#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "tests/effects/ShadingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** A flat map with a tall wall across the middle columns. */
    std::unique_ptr<SxHeightMap> makeWallMap (int size)
    {
        auto map = makeFlatMap (size, size, 0.0f);

        for (int y = 0; y < size; ++y)
            for (int x = size / 2 - 2; x < size / 2 + 2; ++x)
                map->data[y * size + x] = 1.0f;

        return map;
    }

    int countDarkened (const SxImageRgbaBytes& image, int x0, int x1)
    {
        int count = 0;

        for (int y = 0; y < image.height; ++y)
            for (int x = x0; x <= x1; ++x)
                count += image.getPixel (x, y) != 0xffffffffu ? 1 : 0;

        return count;
    }
}

TEST (SxShadowPaper, NoLightsOrFlatMapsLeaveTheTarget)
{
    auto map = makeWallMap (64);
    SxShading none;
    none.deleteLights();
    auto image = makeFilledImage (64, 64, 0xffffffffu);
    none.renderShadowPaper (image, nullptr, *map, 1.0f);
    none.renderShadowPaperThreaded (image, nullptr, *map, *map, 1.0f);
    EXPECT_EQ (countDarkened (image, 0, 63), 0);

    // A flat map offers no relief to hide behind and no direction to march in.
    auto flat = makeFlatMap (64, 64, 0.3f);
    SxShading shading = makeLowLight (0.0f);
    shading.renderShadowPaper (image, nullptr, *flat, 1.0f);
    shading.renderShadowPaperDualDepth (image, nullptr, *flat, *flat, 1.0f);
    EXPECT_EQ (countDarkened (image, 0, 63), 0);
}

TEST (SxShadowPaper, WallShadowsTheSideAwayFromTheLight)
{
    auto map = makeWallMap (64);

    // Light from +x: the low paper on the -x side of the wall is hidden from it.
    SxShading shading = makeLowLight (0.0f);
    auto single = makeFilledImage (64, 64, 0xffffffffu);
    shading.renderShadowPaper (single, nullptr, *map, 40.0f);
    EXPECT_GT (countDarkened (single, 0, 29), 0);
    EXPECT_EQ (countDarkened (single, 34, 63), 0);

    auto dual = makeFilledImage (64, 64, 0xffffffffu);
    shading.renderShadowPaperDualDepth (dual, nullptr, *map, *map, 40.0f);
    EXPECT_GT (countDarkened (dual, 0, 29), 0);
    EXPECT_EQ (countDarkened (dual, 34, 63), 0);
}

TEST (SxShadowPaper, ThreadedHalvesMatchOneBand)
{
    auto map = makeHillyMap (61, 47);
    auto second = makeHillyMap (61, 47);

    for (int64_t i = 0; i < second->getNumValues(); ++i)
        second->data[i] *= 0.5f;

    SxShading shading = makeLowLight (0.1f);

    auto render = [&] (int width, int height, int cpus)
    {
        const ScopedCpuCount count (cpus);
        auto mask = makeNoiseMask (width, height, 5);
        auto image = makeFilledImage (width, height, 0xffffffffu);
        shading.renderShadowPaperThreaded (image, &mask, *map, *second, 30.0f);
        return image;
    };

    const auto whole = render (61, 47, 1);
    EXPECT_GT (countDarkened (whole, 0, 60), 0);
    EXPECT_TRUE (whole.isEqualTo (render (61, 47, 4)));

    // A target twice the map's size: each half is resized on its own, so only the
    // amount of shadow is compared; the halves meet without a gap.
    const auto scaledWhole = render (122, 94, 1);
    const auto scaledHalves = render (122, 94, 4);
    const int a = countDarkened (scaledWhole, 0, 121);
    const int b = countDarkened (scaledHalves, 0, 121);
    EXPECT_GT (a, 0);
    EXPECT_NEAR ((double) b, (double) a, a * 0.05);
}

TEST (SxShadowPaper, SplitLightingAndGreyShade)
{
    auto map = makeHillyMap (40, 30);
    SxMaterial material;
    material.setHeightMap (map.get(), false);
    SxShading shading;
    auto image = makeNoiseImage (40, 30, 4);
    shading.prepareLights (image, &material, true);

    auto diffuse = SxHeightMap::create (40, 30);
    auto sheen = SxHeightMap::create (40, 30);
    const SxBounds all { 0.0f, 0.0f, 39.0f, 29.0f };
    shading.computeLightTerms (*diffuse, *sheen, *map, material, 0, all);

    // Without caustic or pool lights the split passes equal the one-pass shading.
    auto split = makeNoiseImage (40, 30, 4);
    shading.applyLightTerms (split, *diffuse, *sheen, 0, 1.0f, all);
    auto direct = makeNoiseImage (40, 30, 4);
    shading.illuminateAsTranslucent = true;
    shading.shade (direct, direct, nullptr, *map, material, 1.0f);

    // (The split form adds the sheen separately, so a channel may round one step apart.)
    for (int i = 0; i < 1200; ++i)
    {
        for (const int shift : { 8, 16, 24 })
        {
            const int a = (int) ((split.pixels[i] >> shift) & 0xffu);
            const int b = (int) ((direct.pixels[i] >> shift) & 0xffu);
            ASSERT_LE (std::abs (a - b), 1) << i;
        }
    }

    // A bad light index is refused.
    const auto before = split.clone();
    shading.applyLightTerms (split, *diffuse, *sheen, 5, 1.0f, all);
    EXPECT_TRUE (split.isEqualTo (*before));

    SxImageAlphaByte grey (40, 30);
    shading.renderGreyShade (grey, nullptr, material, all);
    const uint8_t flat = grey.pixels[0];

    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ (grey.pixels[i], flat);

    shading.renderGreyShade (grey, map.get(), material, all);
    int varied = 0;

    for (int i = 1; i < 1200; ++i)
        varied += grey.pixels[i] != grey.pixels[0] ? 1 : 0;

    EXPECT_GT (varied, 100);
}

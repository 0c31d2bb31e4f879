// Bump-map lighting against a per-pixel model of its rule (height differences to a
// normal, relief against flat ground, adjusters), its light direction and depth terms,
// tiled against one tile, maps of another size and hostile arguments.

#include "GPUOperationTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "gpu/renders/GPURenders.h"

namespace
{
using GpuBumpLighting = GpuOperationTest;

SxImageAlphaByte makeHeights (int width, int height, uint32_t seed)
{
    return makeRuledMask (width, height, seed, [] (int x, int y, uint32_t r) { return (x * 7 + y * 3) % 200 + (int) (r % 40); });
}

struct Light { float scale, azimuth, elevation, depth, lightAdjuster, shadowAdjuster; };

/** The lit bytes of the image: the map's byte at map pixel (mx, my) for image pixel
    (x, y) given by where, neighbours clamped to the map. */
std::vector<uint8_t> model (const SxImageRgbaBytes& image, const SxImageAlphaByte& map, const Light& l,
                            const std::function<std::pair<int, int> (int, int)>& where)
{
    const auto n = getBumpLightNormal (l.azimuth, l.elevation);
    const float z = getBumpNormalizedHeight (image.width, image.height, l.depth) * 0.02f;
    auto bytes = bytesOf (image);
    const auto h = [&] (int x, int y)
    { return (float) map.getPixel (std::clamp (x, 0, map.width - 1), std::clamp (y, 0, map.height - 1)) / 255.0f; };

    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const auto [mx, my] = where (x, y);
            const float dx = h (mx - 1, my) - h (mx + 1, my), dy = h (mx, my - 1) - h (mx, my + 1);
            const float length = std::sqrt (dx * dx + dy * dy + z * z);
            const float relative = (dx * n[0] + dy * n[1] + z * n[2]) / length - n[2];
            const float k = relative > 0.0f ? l.lightAdjuster : l.shadowAdjuster;

            for (size_t c = 1; c < 4; ++c)
            {
                auto& b = bytes[(size_t) (y * image.width + x) * 4 + c];
                b = (uint8_t) std::lround (std::clamp ((float) b / 255.0f + relative * k, 0.0f, 1.0f) * 255.0f);
            }
        }

    return bytes;
}

GpuOperation lighting (const SxImageAlphaByte& map, const Light& l)
{
    return [&map, l] (SxImageRgbaBytes& image)
    { return bumpMapLightingGpu (image, map, l.scale, l.azimuth, l.elevation, l.depth, l.lightAdjuster, l.shadowAdjuster); };
}
} // namespace

TEST (BumpLightingTerms, LightDirectionAndDepth)
{
    // Azimuth 90 along +x; elevation 0 in the plane; the fixed light (-45, 55): az -135
    // degrees, el 55 / 360 x 90 = 13.75 degrees.
    const auto east = getBumpLightNormal (90.0f, 0.0f);
    EXPECT_NEAR (east[0], 1.0f, 1.0e-6f);
    EXPECT_NEAR (east[1], 0.0f, 1.0e-6f);
    EXPECT_NEAR (east[2], 0.0f, 1.0e-6f);
    const auto fixed = getBumpLightNormal (-45.0f, 55.0f);
    EXPECT_NEAR (fixed[0], -0.686846f, 1.0e-5f);
    EXPECT_NEAR (fixed[1], -0.686846f, 1.0e-5f);
    EXPECT_NEAR (fixed[2], 0.237686f, 1.0e-5f);

    // Depth 0: 2550 / 0.001 / 255; depth 10 on 1024 pixels: depthTerm 10, 2550 / 4 / 255.
    EXPECT_NEAR (getBumpNormalizedHeight (64, 64, 0.0f), 10000.0f, 1.0e-2f);
    EXPECT_NEAR (getBumpNormalizedHeight (1024, 512, 10.0f), 2.5f, 1.0e-6f);
}

TEST_F (GpuBumpLighting, OwnHeightsMatchTheRuleAndTile)
{
    const auto image = makeRandomImage (64, 48, 9);
    const auto map = makeHeights (64, 48, 10);

    for (const Light& l : { Light { 1.0f, 90.0f, 30.0f, 8.0f, 0.8f, 0.6f }, Light { 1.0f, -45.0f, 55.0f, 3.0f, 0.5f, 1.2f } })
    {
        SCOPED_TRACE (l.azimuth);
        const auto whole = resultAtLimit (image, lighting (map, l));
        ASSERT_FALSE (whole.empty());
        EXPECT_LE (maxByteDifference (whole, model (image, map, l, [] (int x, int y) { return std::pair { x, y }; })), 1);
        EXPECT_NE (whole, bytesOf (image));

        // Limit 56: tiles of 16 with the 20-pixel overlap, each lighting the unlit image.
        EXPECT_LE (maxByteDifference (resultAtLimit (image, lighting (map, l), 56), whole), 1);
    }

    // Flat ground changes nothing; a slope falling towards +x is lit by a light along +x.
    SxImageAlphaByte flat (64, 48);
    std::memset (flat.pixels, 90, 64 * 48);
    EXPECT_EQ (resultAtLimit (image, lighting (flat, { 1.0f, 90.0f, 30.0f, 8.0f, 0.8f, 0.6f })), bytesOf (image));

    SxImageAlphaByte slope (64, 48);

    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            slope.setPixel ((uint8_t) (250 - 3 * x), x, y);

    SxImageRgbaBytes grey (64, 48);
    grey.fill (argbBytes (255, 100, 100, 100));
    const auto lit = resultAtLimit (grey, lighting (slope, { 1.0f, 90.0f, 30.0f, 8.0f, 0.8f, 0.6f }));
    ASSERT_FALSE (lit.empty());
    EXPECT_GT (lit[(size_t) (20 * 64 + 30) * 4 + 1], 100);
    const auto shaded = resultAtLimit (grey, lighting (slope, { 1.0f, -90.0f, 30.0f, 8.0f, 0.8f, 0.6f }));
    ASSERT_FALSE (shaded.empty());
    EXPECT_LT (shaded[(size_t) (20 * 64 + 30) * 4 + 1], 100);
}

TEST_F (GpuBumpLighting, AnotherSizeRepeatsFromEachTilesCorner)
{
    const auto image = makeRandomImage (64, 48, 11);

    struct Case
    {
        SxImageAlphaByte map;
        Light light;
        int limit;
    };

    // 24 x 20 at limit 56 goes up whole with every tile. 80 x 12 at limit 72 would not fit
    // a texture: tiles of 32 (overlap 20) get the 52 + 5 of its columns they read and,
    // wrapping down the image, all of its rows.
    const Case cases[] = { { makeHeights (24, 20, 12), { 1.0f, 30.0f, 40.0f, 6.0f, 0.7f, 0.7f }, 56 },
                           { makeHeights (80, 12, 14), { 1.0f, 120.0f, 35.0f, 4.0f, 0.6f, 0.8f }, 72 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.map.width);
        const auto whole = resultAtLimit (image, lighting (c.map, c.light));
        ASSERT_FALSE (whole.empty());
        const int w = c.map.width, h = c.map.height;
        EXPECT_LE (maxByteDifference (whole, model (image, c.map, c.light, [=] (int x, int y) { return std::pair { x % w, y % h }; })), 1);
        GLFailureScope failures;
        const auto tiled = resultAtLimit (image, lighting (c.map, c.light), c.limit);
        ASSERT_FALSE (tiled.empty()) << failures.getFailureText();
        EXPECT_LE (maxByteDifference (tiled, whole), 1);
    }

    // A map whose repeat a tile spans more than once needs all of it: refused above the limit.
    const auto wide = makeHeights (200, 4, 15);
    EXPECT_TRUE (resultAtLimit (image, lighting (wide, { 4.0f, 30.0f, 40.0f, 5.0f, 0.5f, 0.5f }), 72).empty());
    EXPECT_FALSE (resultAtLimit (image, lighting (wide, { 4.0f, 30.0f, 40.0f, 5.0f, 0.5f, 0.5f })).empty());

    // The fixed light is azimuth -45, elevation 55.
    const auto& map = cases[0].map;
    const auto fixed = resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return bumpMapLightingFixedLightGpu (im, map, 1.0f, 6.0f, 0.7f, 0.7f); });
    EXPECT_EQ (fixed, resultAtLimit (image, lighting (map, { 1.0f, -45.0f, 55.0f, 6.0f, 0.7f, 0.7f })));
}

TEST_F (GpuBumpLighting, RefusalsAndFailuresLeaveTheImage)
{
    const auto map = makeHeights (5, 3, 1);

    forEachHostileCase (20, [&] (const SxImageRgbaBytes& image, float value)
                        {
                            for (int argument = 0; argument < 6; ++argument)
                            {
                                float args[] = { 1.0f, 30.0f, 40.0f, 5.0f, 0.5f, 0.5f };
                                args[argument] = value;
                                auto copy = image.clone();
                                const bool done = bumpMapLightingGpu (*copy, map, args[0], args[1], args[2], args[3], args[4], args[5]);

                                if (! std::isfinite (value))
                                {
                                    EXPECT_FALSE (done) << argument;
                                }

                                if (! done)
                                {
                                    EXPECT_EQ (bytesOf (*copy), bytesOf (image)) << argument;
                                }
                            }
                        });

    auto image = makeRandomImage (5, 3, 2);
    const auto before = bytesOf (image);
    EXPECT_FALSE (bumpMapLightingGpu (image, SxImageAlphaByte (0, 0), 1.0f, 30.0f, 40.0f, 5.0f, 0.5f, 0.5f));
    setGpuMaxTextureSizeForTesting (16);
    EXPECT_FALSE (bumpMapLightingGpu (image, SxImageAlphaByte (40, 4), 1.0f, 30.0f, 40.0f, 5.0f, 0.5f, 0.5f));
    setGpuMaxTextureSizeForTesting (0);
    setGpuContextUnavailableForTesting (true);
    EXPECT_FALSE (bumpMapLightingGpu (image, map, 1.0f, 30.0f, 40.0f, 5.0f, 0.5f, 0.5f));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (bytesOf (image), before);
}

/*
 * Checks the material's derived values, texture heights and displacement, and the light's
 * direction and stored form, mostly against figures worked out by hand. A material only points at
 * its texture and height map, so both must outlive its use. Its fields are set first and
 * setHeightMap is called last, because that call refreshes the values derived from them. The row
 * test runs once for each SIMD path and holds the row function to the single-point one.
 */
#include "effects/SxLight.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxPixelOps.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxMaterial.h"
#include "tests/core/SimdPathTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

//==============================================================================
TEST (SxMaterial, GlossinessGivesSpecularMultiplierAndExponent)
{
    SxMaterial material;
    EXPECT_FLOAT_EQ (material.specularMultiplier, 1.875f);
    EXPECT_FLOAT_EQ (material.specularExponent, 17.015625f);

    // Changing the field is not enough: the multiplier and exponent are read only after
    // setHeightMap has recomputed them. A null map is allowed and gives the neutral resolution
    // scale 1.
    material.glossiness = 0.0f;
    material.setHeightMap (nullptr, false);
    EXPECT_FLOAT_EQ (material.specularMultiplier, 3.0f);
    EXPECT_FLOAT_EQ (material.specularExponent, 81.0f);
    EXPECT_FLOAT_EQ (material.resolutionScale, 1.0f);

    auto map = SxHeightMap::create (2048, 512);
    material.setHeightMap (map.get(), true);
    EXPECT_FLOAT_EQ (material.resolutionScale, 2.0f);
    EXPECT_TRUE (material.fullSizeRender);
}

TEST (SxMaterial, TextureHeightIsZeroWithoutTextureAndLargerInPreviews)
{
    SxMaterial material;
    // A missing texture means flat, height 0, and is not an error.
    EXPECT_EQ (material.textureHeightAt (3.0f, 4.0f, 10.0f, 10.0f), 0.0f);

    SxImageAlphaByte texture (4, 4);

    // With one value everywhere, any sample inside the texture gives the same height, so the edge
    // cases below test only that the read stays inside.
    for (int i = 0; i < 16; ++i)
        texture.pixels[i] = 200;

    material.texture = &texture;
    material.setHeightMap (nullptr, true);
    const float full = material.textureHeightAt (5.0f, 5.0f, 10.0f, 10.0f);
    // 0.03 x 200 x 0.3 x 0.1 = 0.18 at full size; the preview below raises it by 1.35 to 0.243.
    EXPECT_FLOAT_EQ (full, 0.03f * 200.0f * 0.3f * 0.1f);

    material.setHeightMap (nullptr, false);
    EXPECT_FLOAT_EQ (material.textureHeightAt (5.0f, 5.0f, 10.0f, 10.0f), full * 1.35f);

    // Degenerate sizes and scales land on an edge of the texture instead of reading outside it.
    EXPECT_FLOAT_EQ (material.textureHeightAt (5.0f, 5.0f, 0.0f, 0.0f), full * 1.35f);
    // With x / scale as the tiled coordinate, scale 0 gives infinity and its fmod is NaN. Neither
    // may reach the integer index unchecked.
    material.tileTexture = true;
    material.textureScale = 0.0f;
    EXPECT_FLOAT_EQ (material.textureHeightAt (-5.0f, 1.0e30f, 10.0f, 10.0f), full * 1.35f);
}

TEST (SxMaterial, TiledTextureRepeatsAtTheScale)
{
    SxImageAlphaByte texture (4, 1);
    const uint8_t values[] = { 0, 100, 200, 250 };

    for (int i = 0; i < 4; ++i)
        texture.pixels[i] = values[i];

    SxMaterial material;
    material.texture = &texture;
    material.tileTexture = true;
    material.textureScale = 0.5f;
    material.setHeightMap (nullptr, true);

    // tx = fmod (x / 0.5, 4): x = 0.5 samples column 1, x = 2.5 wraps to column 1 again.
    EXPECT_FLOAT_EQ (material.textureHeightAt (0.5f, 0.0f, 100.0f, 100.0f), material.textureHeightAt (2.5f, 0.0f, 100.0f, 100.0f));
    // Fixes the actual sample: 0.03 x 100 x 0.3 x 0.1 = 0.09 belongs to column 1, so the
    // comparison above cannot pass on two equally wrong columns.
    EXPECT_FLOAT_EQ (material.textureHeightAt (0.5f, 0.0f, 100.0f, 100.0f), 0.03f * 100.0f * 0.3f * 0.1f);
}

// The parameter is the SIMD path under test, and GetParam() names it in the failure message.
class TextureRowPaths : public SimdPathTest
{
};

TEST_P (TextureRowPaths, TextureRowIsTextureHeightAtAlongTheRow)
{
    // Tiled and stretched textures, with and without the displacement, offsets and scales
    // that wrap once, many times or backwards, and degenerate scales and rows.
    auto map = SxHeightMap::create (60, 40);

    for (int i = 0; i < 60 * 40; ++i)
        map->data[i] = std::sin ((float) i * 0.37f) * 3.0f;

    // The vector path needs four columns; power-of-two sides take its product by the reciprocal.
    for (const auto& size : { std::pair { 23, 17 }, std::pair { 3, 5 }, std::pair { 32, 16 }, std::pair { 64, 23 } })
    {
        SxImageAlphaByte texture (size.first, size.second);

        // Neighbouring values differ by 37 and wrap at 256 in the cast, so a sample taken one
        // column off shows up.
        for (int i = 0; i < size.first * size.second; ++i)
            texture.pixels[i] = (uint8_t) (i * 37 + i / 23);

        struct Case
        {
            bool tiled;
            float displacement, offsetX, offsetY, scale;
            bool full;
        };
        // A tile repeats every width x scale columns. For the 23 wide texture, scale 0.05 gives a
        // period of 1.15 columns, so nearly every column wraps, while offset -40 makes the
        // coordinate run the other way.
        const Case cases[] = { { true, 0.0f, 0.0f, 0.0f, 1.0f, false }, { true, 0.4f, 3.5f, -7.25f, 0.7f, false }, { true, 0.775f, -40.0f, 12.0f, 0.05f, true }, { true, 0.4f, 0.0f, 0.0f, 0.0f, false }, { false, 0.0f, 0.0f, 0.0f, 1.0f, true }, { false, 0.4f, 5.0f, 5.0f, 1.0f, false } };

        for (const auto& c : cases)
        {
            SxMaterial material;
            material.texture = &texture;
            material.tileTexture = c.tiled;
            material.heightDisplacement = c.displacement;
            material.textureOffsetX = c.offsetX;
            material.textureOffsetY = c.offsetY;
            material.textureScale = c.scale;
            material.setHeightMap (map.get(), c.full);
            // 90 columns starting at -15 run to 74, past both sides of the 60 wide surface. 90
            // also leaves two columns over after steps of four or eight, so leftover handling is
            // covered too.
            std::vector<float> row (90);

            // The last two rows lie outside the surface, one above it and one far beyond an int's
            // range.
            for (const float y : { 0.0f, 13.0f, 39.0f, -3.0f, 1.0e30f })
            {
                material.textureHeightsAlongRow (row.data(), -15, (int) row.size(), y, 60.0f, 40.0f);

                // The comparison is exact, with no tolerance: a vector path has to round just as
                // the single-point function does, so reordering its arithmetic can break this.
                for (int i = 0; i < (int) row.size(); ++i)
                    ASSERT_EQ (row[(size_t) i], material.textureHeightAt ((float) (i - 15), y, 60.0f, 40.0f))
                        << simdPathName (GetParam()) << " texture " << size.first << " tiled " << c.tiled << " scale " << c.scale
                        << " y " << y << " column " << i - 15;
            }
        }
    }

    SxMaterial bare;
    // Starts at 1 to show that the row is overwritten with zeros, not skipped, when there is no
    // texture.
    std::vector<float> row (4, 1.0f);
    bare.textureHeightsAlongRow (row.data(), 0, 4, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ (row, std::vector<float> (4, 0.0f));
}

// Without an instantiation the TEST_P above would have no parameters to run with.
INSTANTIATE_TEST_SUITE_P (EveryPath, TextureRowPaths, VANTROKE_EVERY_SIMD_PATH);

TEST (SxMaterial, DisplaceByHeightPushesOutwardAndClamps)
{
    auto map = SxHeightMap::create (10, 10);

    for (int i = 0; i < 100; ++i)
        map->data[i] = 1.0f;

    float x = 7.0f, y = 5.0f;
    // Strength 0 must leave the point exactly where it was, hence the exact comparison.
    displaceByHeight (x, y, *map, 0.0f);
    EXPECT_EQ (x, 7.0f);
    EXPECT_EQ (y, 5.0f);

    // rx = (7 - 5) / 5 = 0.4: x' = 7 - 1 * 0.4 * 2.75 * 1 = 5.9; the centre row stays.
    displaceByHeight (x, y, *map, 1.0f);
    EXPECT_FLOAT_EQ (x, 5.9f);
    EXPECT_FLOAT_EQ (y, 5.0f);

    x = 0.0f;
    y = 9.0f;
    // A negative strength moves the point away from the centre: x goes to 0 - 275 and y to 9 + 0.8
    // x 2.75 x 100 = 229. They are limited to 0 and 9, the last row, and not to the size 10.
    displaceByHeight (x, y, *map, -100.0f);   // pushed far outside: clamped
    EXPECT_EQ (x, 0.0f);
    EXPECT_EQ (y, 9.0f);

    // NaN fails every ordinary comparison, so the clamp has to be written to turn it into 0 and
    // not let it through.
    x = std::nanf ("");
    y = 3.0f;
    displaceByHeight (x, y, *map, 1.0f);
    EXPECT_EQ (x, 0.0f);
}

TEST (SxMaterial, PaperTextureOptions)
{
    struct Case { const char* name; const char* option; bool tiled; float factor; };
    // The option is a percentage, so "80" gives 0.8 and "150" is not capped at 1. Tiling takes a
    // name ending in _T, in either case, together with a usable number. Zero, text or an empty
    // option leaves the factor at 1, and an empty name makes even a valid number count for
    // nothing.
    const Case cases[] = {
        { "Linen", "0", false, 1.0f },
        { "Linen", "soft", false, 1.0f },
        { "Linen", "80", false, 0.8f },
        { "Grain_T", "80", true, 0.8f },
        { "grain_t", "150", true, 1.5f },
        { "Grain_T", "", false, 1.0f },
        { "", "80", false, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto options = readPaperTextureOptions (c.name, c.option);
        EXPECT_EQ (options.tiled, c.tiled) << c.name << " / " << c.option;
        EXPECT_FLOAT_EQ (options.strengthFactor, c.factor) << c.name << " / " << c.option;
    }
}

//==============================================================================
TEST (SxLight, ConstructorDefaultsAndDirection)
{
    const SxLight light;
    EXPECT_EQ (light.lightType, 0);
    EXPECT_FLOAT_EQ (light.lightDirection.azimuth, -0.375f);
    EXPECT_FLOAT_EQ (light.lightDirection.elevation, 0.5f);
    // Alpha is the lowest byte, so this is white at alpha 127, and the shadow colour below is
    // opaque black.
    EXPECT_EQ (light.lightColor, 0xffffff7fu);
    EXPECT_EQ (light.shadowColor, 0x000000ffu);
    EXPECT_FLOAT_EQ (light.shadowStrength, 0.6f);
    EXPECT_FALSE (light.selected);

    // Elevation 1 is straight up, where azimuth no longer matters. The checks allow a tolerance
    // because the sine and cosine do not reach exactly 0 in floating point.
    const SxLight overhead (0.25f, 1.0f, 0xffffffffu);
    EXPECT_NEAR (overhead.direction.z, 1.0f, 1.0e-6f);
    EXPECT_NEAR (overhead.direction.x, 0.0f, 1.0e-6f);

    // Azimuth 0.25 turns points down the picture (+y) at elevation 0.
    const SxLight low (0.25f, 0.0f, 0xffffffffu);
    EXPECT_NEAR (low.direction.y, 1.0f, 1.0e-6f);
    EXPECT_NEAR (low.direction.z, 0.0f, 1.0e-6f);
}

TEST (SxLight, SaveAndLoadKeepEveryMember)
{
    // The values differ from the constructor defaults checked above, so a member left out of
    // saving or loading shows as its default.
    SxLight light (0.125f, 0.75f, 0x80402010u);
    light.lightType = 1;
    light.lightStrength = 0.9f;
    light.shadowColor = 0x11223344u;
    light.shadowStrength = 0.25f;
    light.shadowHeight = 17.5f;
    light.shadowRadius = 3.0f;
    light.featherDistance = 0.5f;
    light.selected = true;
    light.lightElevationLowerModifier = 0.1f;
    light.lightElevationUpperModifier = 0.9f;

    SxPropertySet parent;
    light.saveToPropertySet (parent, "light0");

    SxLight loaded;
    loaded.loadFromPropertySet (parent, "light0");
    EXPECT_EQ (loaded.lightType, 1);
    EXPECT_FLOAT_EQ (loaded.lightDirection.azimuth, 0.125f);
    EXPECT_FLOAT_EQ (loaded.lightDirection.elevation, 0.75f);
    EXPECT_EQ (loaded.lightColor, 0x80402010u);
    EXPECT_FLOAT_EQ (loaded.lightStrength, 0.9f);
    EXPECT_EQ (loaded.shadowColor, 0x11223344u);
    EXPECT_FLOAT_EQ (loaded.shadowStrength, 0.25f);
    EXPECT_FLOAT_EQ (loaded.shadowHeight, 17.5f);
    EXPECT_FLOAT_EQ (loaded.shadowRadius, 3.0f);
    EXPECT_FLOAT_EQ (loaded.featherDistance, 0.5f);
    EXPECT_TRUE (loaded.selected);
    EXPECT_FLOAT_EQ (loaded.lightElevationLowerModifier, 0.1f);
    EXPECT_FLOAT_EQ (loaded.lightElevationUpperModifier, 0.9f);
    // The direction vector is derived from the two angles, so loading must recompute it or the
    // light would keep pointing the old way.
    EXPECT_EQ (loaded.direction, loaded.computeDirection());

    const auto nested = getPropertySetValue (parent, "light0");
    // Colours are stored one channel per key; the low byte of 0x80402010 is 0x10, so alpha reads
    // "16".
    EXPECT_EQ (nested.getValue ("lightColor.alpha"), "16");
    EXPECT_EQ (nested.getValue ("lightDirection.azimuth"), "0.125");
}

TEST (SxLight, LoadUsesSavedFormDefaultsAndRejectsBadNumbers)
{
    SxPropertySet nested;
    setPropertyString (nested, "lightDirection.azimuth", "nan");
    // Overflows to infinity, which is rejected like "nan" and becomes 0.
    setPropertyString (nested, "lightStrength", "1e999");
    setPropertyString (nested, "lightColor.red", "300");
    setPropertyString (nested, "lightColor.green", "-4");
    setPropertyString (nested, "lightColor.alpha", "127.9");
    SxPropertySet parent;
    setPropertySetValue (parent, "light", nested);

    // Starts from values that differ from the expected ones, so a field that was merely left alone
    // would fail.
    SxLight light (0.3f, 0.3f, 0xffffffffu);
    light.loadFromPropertySet (parent, "light");
    EXPECT_EQ (light.lightDirection.azimuth, 0.0f);
    EXPECT_EQ (light.lightStrength, 0.0f);
    EXPECT_EQ (light.shadowStrength, 0.0f);   // missing: the saved form's default, not 0.6
    // Red 300 is limited to 255, green -4 to 0, the missing blue reads as 0, and alpha 127.9 is
    // cut to 127, not rounded.
    EXPECT_EQ (light.lightColor, makePixel (127, 255, 0, 0));
    EXPECT_EQ (light.lightElevationUpperModifier, 1.0f);
    EXPECT_TRUE (std::isfinite (light.direction.x));

    // Nothing under the key, or a value that is not a nested set: the light stays.
    SxLight untouched (0.3f, 0.3f, 0xffffffffu);
    untouched.loadFromPropertySet (parent, "absent");
    setPropertyString (parent, "garbage", "<plist");
    untouched.loadFromPropertySet (parent, "garbage");
    EXPECT_FLOAT_EQ (untouched.lightDirection.azimuth, 0.3f);
    // 0.6 is the constructor's value. A load that had gone ahead with missing keys would have left
    // 0 here, as it did above.
    EXPECT_FLOAT_EQ (untouched.shadowStrength, 0.6f);
}

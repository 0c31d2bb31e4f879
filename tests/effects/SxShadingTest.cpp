/*
 * Checks the relief shading by comparing its pixels with hand-worked values, with a scalar render,
 * or with the picture before shading. A height map is attached to a material, prepareLights turns
 * the shading's settings into per-picture values, and shade then uses these to light the pixels,
 * so a test must prepare again after it changes lights or settings. The SIMD path, the processor
 * count and the power bound margin are settings outside the objects under test, so each is changed
 * only for one render or scope. Noise and random values come from fixed seeds, which makes two
 * calls with the same seed comparable.
 */
#include "core/geometry/SxGeometry.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxMaterial.h"
#include "effects/SxEffectsTestHooks.h"
#include "effects/SxShading.h"
#include "effects/SxShadingKernel.h"
#include "tests/core/SimdPathTesting.h"
#include "tests/effects/ShadingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
    /** Prepares the shading for an image and shades it in place, as the paper effects do. */
    void shadeInPlace (SxShading& shading, SxImageRgbaBytes& image, const SxHeightMap& map, SxMaterial& material,
                       const SxImageAlphaByte* mask = nullptr)
    {
        // The order matters: shade reads the exposure, ambient and light directions that
        // prepareLights works out. The last argument of prepareLights turns the exposure
        // normalisation on, and the null default for the mask shades every pixel.
        material.setHeightMap (&map, false);
        shading.prepareLights (image, &material, true);
        shading.shade (image, image, mask, map, material, 1.0f);
    }
}

//==============================================================================
TEST (SxShading, DefaultHasOneSelectedLight)
{
    SxShading shading;
    ASSERT_EQ (shading.lights.size(), 1);
    EXPECT_TRUE (shading.lights[0]->selected);
    EXPECT_FLOAT_EQ (shading.lights[0]->lightDirection.azimuth, -0.375f);
    // Alpha is the low byte, so this is white with alpha 127.
    EXPECT_EQ (shading.lights[0]->lightColor, 0xffffff7fu);

    SxPropertySet parent;
    shading.saveToPropertySet (parent, "shading");
    // The shading is saved as a nested set under the given name, so its values are read in two
    // steps: first the set, then the key within it.
    EXPECT_EQ (getPropertySetValue (parent, "shading").getValue ("edgeIlliminate"), "0");
}

TEST (SxShading, CopiesClearSelectionAndSelfAssignmentKeepsLights)
{
    SxShading shading;
    shading.caustic = 0.5f;
    shading.lights.add (new SxLight (0.1f, 0.2f, 0xff0000ffu));
    // Kept to compare identity: a copy must hold light objects of its own, while self-assignment
    // must leave this very object in the list.
    const SxLight* first = shading.lights[0];

    SxShading copy (shading);
    ASSERT_EQ (copy.lights.size(), 2);
    EXPECT_FALSE (copy.lights[0]->selected);
    EXPECT_FLOAT_EQ (copy.lights[1]->lightDirection.azimuth, 0.1f);
    EXPECT_FLOAT_EQ (copy.caustic, 0.5f);
    EXPECT_NE (copy.lights[0], first);

    // Assigning through a reference is still self-assignment at run time. An assignment that
    // emptied its own list before copying would lose both lights here, and one that rebuilt them
    // would change the pointer and clear the selection.
    auto& alias = shading;
    shading = alias;
    EXPECT_EQ (shading.lights.size(), 2);
    EXPECT_EQ (shading.lights[0], first);
    EXPECT_TRUE (shading.lights[0]->selected);

    SxShading other;
    // Emptied first, so both lights found afterwards must come from the assignment and not from
    // the default light.
    other.lights.clear();
    other = shading;
    EXPECT_EQ (other.lights.size(), 2);
    EXPECT_FALSE (other.lights[0]->selected);
}

TEST (SxShading, ExposureNormalisesMidGrey)
{
    SxImageRgbaBytes image (8, 8);
    SxMaterial material;

    SxShading ambientOnly;
    ambientOnly.deleteLights();
    ambientOnly.prepareLights (image, &material, true);
    // A grey of 64 under the ambient alone gives 64 * 127 / 255 = 31.87, which truncates to 31; an
    // exposure of 64 / 31 brings it back to 64.
    EXPECT_FLOAT_EQ (ambientOnly.exposure, 64.0f / 31.0f);

    // Black ambient and no lights light the grey to 0: exposure stays defined.
    ambientOnly.ambientLight = 0x000000ffu;
    ambientOnly.prepareLights (image, &material, true);
    EXPECT_EQ (ambientOnly.exposure, 1.0f);

    ambientOnly.prepareLights (image, &material, false);
    EXPECT_EQ (ambientOnly.exposure, 1.0f);
    // The scale is the picture's size relative to 1024, here 0.0078125, and normalZ is 0.2 divided
    // by it, here 25.6. A smaller picture therefore gets a larger normalZ, which flattens its
    // relief.
    EXPECT_FLOAT_EQ (ambientOnly.resolutionScale, 8.0f / 1024.0f);
    EXPECT_FLOAT_EQ (ambientOnly.normalZ, 0.2f / (8.0f / 1024.0f));
}

TEST (SxShading, OverheadLightFacesAFlatArea)
{
    SxShading shading;
    shading.lights[0]->lightDirection.elevation = 1.0f;
    SxImageRgbaBytes image (4, 4);
    SxMaterial material;
    shading.prepareLights (image, &material, false);

    const auto& d = shading.lights[0]->direction;
    // The dot product with the normal of flat paper, (0, 0, 1). Only d.z counts, so an elevation
    // of 1 must give a direction straight up.
    EXPECT_NEAR (d.x * 0.0f + d.y * 0.0f + d.z * 1.0f, 1.0f, 1.0e-6f);
}

TEST (SxShading, AmbientOnlyShadingOfAFlatMap)
{
    SxShading shading;
    // With no lights left and no height differences in the map, only the ambient and the exposure
    // act on the colour.
    shading.deleteLights();
    auto map = makeFlatMap (6, 5);
    auto image = makeFilledImage (6, 5, makePixel (255, 200, 100, 40));
    SxMaterial material;
    shadeInPlace (shading, image, *map, material);

    // Each channel: trunc (c / 255 * 127 / 255 * 64 / 31 * 255), alpha kept.
    auto expected = [&] (int c)
    {
        // The steps follow the shading's own order, because the truncation below can turn a
        // difference in the last bit into a whole step. For c = 200 the product is 99.61, times 64
        // / 31 is 205.64, and the byte is 205.
        const float factor = (float) 127 / 255.0f * (float) 255 / 255.0f;
        return (uint32_t) (int) ((float) c / 255.0f * factor * shading.exposure * 255.0f);
    };

    for (int i = 0; i < 30; ++i)
        ASSERT_EQ (image.pixels[i], makePixel (255, expected (200), expected (100), expected (40))) << i;
}

TEST (SxShading, MaskAndAlphaRules)
{
    auto map = makeHillyMap (40, 30);
    // Uses the same size and seed as the image shaded below, so it serves as the picture before
    // shading.
    auto original = makeNoiseImage (40, 30, 7);
    auto mask = makeNoiseMask (40, 30, 9);

    // Forces every third mask byte to 0, so 400 of the 1200 pixels are sure to take the branch for
    // masked-out pixels.
    for (int i = 0; i < 40 * 30; i += 3)
        mask.pixels[i] = 0;

    SxShading shading;
    shading.lights.add (new SxLight (0.2f, 0.3f, 0xff8040c0u));
    SxMaterial material;
    auto image = makeNoiseImage (40, 30, 7);
    shadeInPlace (shading, image, *map, material, &mask);

    // Guards against a shade that does nothing, which would pass both of the equality checks in
    // the loop.
    bool anyChanged = false;

    for (int i = 0; i < 40 * 30; ++i)
    {
        if (mask.pixels[i] == 0)
        {
            ASSERT_EQ (image.pixels[i], original.pixels[i]) << i;
        }

        // Holds for every pixel, masked or not: while illuminateAsTranslucent is off, shading may
        // change the colour but never the alpha.
        ASSERT_EQ (pixelAlpha (image.pixels[i]), pixelAlpha (original.pixels[i])) << i;
        anyChanged = anyChanged || image.pixels[i] != original.pixels[i];
    }

    EXPECT_TRUE (anyChanged);

    // Translucent shading writes the lit alpha.
    shading.illuminateAsTranslucent = true;
    auto translucent = makeNoiseImage (40, 30, 7);
    shadeInPlace (shading, translucent, *map, material);
    int alphaChanges = 0;

    for (int i = 0; i < 40 * 30; ++i)
        alphaChanges += pixelAlpha (translucent.pixels[i]) != pixelAlpha (original.pixels[i]) ? 1 : 0;

    EXPECT_GT (alphaChanges, 0);
}

// A light of strength 0 must give the same bytes as no light at all, with the caustic on in both
// shadings.
TEST (SxShading, LightOfZeroStrengthContributesNothing)
{
    auto map = makeHillyMap (30, 20);
    SxMaterial material;
    SxShading withDark;
    withDark.caustic = 0.7f;
    withDark.lights[0]->lightStrength = 0.0f;
    SxShading ambientOnly;
    ambientOnly.caustic = 0.7f;
    ambientOnly.deleteLights();

    auto a = makeNoiseImage (30, 20, 3);
    auto b = makeNoiseImage (30, 20, 3);
    material.setHeightMap (map.get(), false);
    // The exposure normalisation is off for both, so it cannot hide or add a difference between
    // the two results.
    withDark.prepareLights (a, &material, false);
    ambientOnly.prepareLights (b, &material, false);
    withDark.shade (a, a, nullptr, *map, material, 1.0f);
    ambientOnly.shade (b, b, nullptr, *map, material, 1.0f);
    EXPECT_TRUE (a.isEqualTo (b));
}

TEST (SxShading, PixelLightingTerms)
{
    SxShading shading;
    // A side of 1024 makes the resolution scale 1.
    SxImageRgbaBytes target (1024, 1024);
    SxMaterial material;
    shading.prepareLights (target, &material, true);
    const SxVector3 up { 0.0f, 0.0f, 1.0f };

    // lightColour is the ambient plus the diffuse term: no sheen, no exposure.
    uint32_t grey = makePixel (255, 64, 64, 64);
    shading.lightColour (grey, up);
    const auto& light = *shading.lights[0];
    // The dot product of the light's direction with the upward normal, of which only z remains.
    const float d = light.direction.z;
    const float r = 64.0f / 255.0f;
    const auto expected = (uint32_t) (int) ((r * shading.preparedAmbient[1] + light.preparedColour[0] * r * d) * 255.0f);
    EXPECT_EQ (pixelRed (grey), expected);
    EXPECT_EQ (pixelAlpha (grey), 255u);

    // shadePixel adds the sheen and the exposure on top: brighter than lightColour.
    uint32_t shaded = makePixel (255, 64, 64, 64);
    shading.shadePixel (nullptr, shaded, up, material, 1.0f, 0.0f, 10, 10);
    EXPECT_GT (pixelRed (shaded), pixelRed (grey));

    // Opacity 0 leaves the pixel; a pool light brightens only inside its radius.
    uint32_t untouched = makePixel (255, 64, 64, 64);
    shading.shadePixel (nullptr, untouched, up, material, 0.0f, 0.0f, 10, 10);
    EXPECT_EQ (untouched, makePixel (255, 64, 64, 64));

    shading.deleteLights();
    auto* pool = shading.lights.add (new SxLight (0.0f, 1.0f, 0xffffffffu));
    pool->lightType = SxLight::poolLight;
    pool->featherDistance = 0.1f;
    // The new light has no prepared values until this call. Without the normalisation the exposure
    // is 1, which is why the last check of this test has no exposure factor.
    shading.prepareLights (target, &material, false);
    uint32_t centre = makePixel (255, 64, 64, 64);
    uint32_t far = centre;
    shading.shadePixel (nullptr, centre, up, material, 1.0f, 0.0f, 512, 512);
    shading.shadePixel (nullptr, far, up, material, 1.0f, 0.0f, 10, 10);
    EXPECT_GT (pixelRed (centre), pixelRed (far));
    // The pixel at (10, 10) lies outside the pool light's radius, so exactly the ambient term is
    // left: no diffuse part and no sheen.
    EXPECT_EQ (pixelRed (far), (uint32_t) (int) (r * shading.preparedAmbient[1] * 255.0f));
}

// The inline normalisation used for rows must agree with the shared one to the last bit, so the
// comparisons are exact. A near match could still truncate to another byte once the pixel is lit.
TEST (SxShading, RowNormalsMatchTheSharedNormalisation)
{
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> value (-3.0f, 3.0f);

    for (int i = 0; i < 1000; ++i)
    {
        // The declarators are evaluated from left to right, so the fixed seed gives the same x, y
        // and z on each run. The factor 0.01 keeps z within 0.03, which makes most vectors lie
        // almost flat, like the normals of steep relief.
        float x = value (generator), y = value (generator), z = value (generator) * 0.01f;
        float a = x, b = y, c = z;
        normalizeVector3 (x, y, z);
        normalizeInline (a, b, c);
        ASSERT_EQ (x, a);
        ASSERT_EQ (y, b);
        ASSERT_EQ (z, c);
    }
}

// Each TEST_P on this fixture runs once for every SIMD path named in the instantiation further
// down.
class ReliefNormalPaths : public SimdPathTest
{
};

TEST_P (ReliefNormalPaths, RowNormalsFollowTheHeights)
{
    // Every normal of a row equals the scalar rule with the shared normalisation,
    // edges included, for spans that start and end anywhere.
    auto map = makeHillyMap (37, 5);
    // Columns 10 and 12 are now equally high, so the horizontal difference at column 11 is exactly
    // 0.
    map->data[2 * 37 + 10] = map->data[2 * 37 + 12];   // one flat spot
    SxMaterial material;
    const float z = 0.01f;

    // The whole row, an inner part, the last two columns, and a single pixel. The last two are too
    // short to fill a group of four.
    for (const auto& span : { std::pair { 0, 36 }, std::pair { 3, 30 }, std::pair { 35, 36 }, std::pair { 0, 0 } })
    {
        SxReliefRows rows (map.get(), material, 37, 5, span.first, span.second);
        // Selects the row whose normals are computed. The output arrays start at the span's first
        // column, not at column 0, hence the index x - span.first below.
        rows.start (2);
        const auto count = (size_t) (span.second - span.first + 1);
        std::vector<float> nx (count), ny (count), nz (count);
        rows.computeNormals (span.first, span.second, z, nx.data(), ny.data(), nz.data());

        for (int x = span.first; x <= span.second; ++x)
        {
            // Columns are clamped at the edges, so at x = 0 the difference is h (0) - h (1). Rows
            // need no clamp, since row 2 of 5 has a neighbour on both sides.
            auto h = [&] (int c, int r) { return map->data[r * 37 + juce::jlimit (0, 36, c)]; };
            // Left minus right and above minus below, so the normal leans towards the lower side.
            float ex = h (x - 1, 2) - h (x + 1, 2), ey = h (x, 1) - h (x, 3), ez = z;
            normalizeVector3 (ex, ey, ez);
            const auto i = (size_t) (x - span.first);
            ASSERT_EQ (nx[i], ex) << x;
            ASSERT_EQ (ny[i], ey) << x;
            ASSERT_EQ (nz[i], ez) << x;
        }
    }
}

TEST_P (ReliefNormalPaths, ShadedPictureEqualsTheScalarPath)
{
    auto map = makeHillyMap (103, 37);
    SxShading shading;
    shading.caustic = 0.4f;
    SxMaterial material;

    auto render = [&]
    {
        auto image = makeNoiseImage (103, 37, 8);
        shadeInPlace (shading, image, *map, material);
        return image;
    };

    // Must be rendered before the scalar path is chosen in the next line. That choice lasts until
    // the end of the scope, so the second render call is the scalar one.
    const auto picture = render();
    const ScopedSimdPath scalar (SxSimdPath::scalar);
    EXPECT_TRUE (picture.isEqualTo (render()));
}

TEST_P (ReliefNormalPaths, DirectionalLightingEqualsThePixelRule)
{
    // Directional lights only, no caustic: the rows may be lit several pixels at a time.
    // Every case must give the bytes of the per-pixel rule: clamped channels, lights
    // from below, partial and empty mask bytes, partial opacity, widths that leave a
    // remainder, a non-finite height.
    struct Case
    {
        int lights;
        bool masked, translucent;
        float opacity;
        int width;
    };

    // Width 64 divides evenly into groups of 4, 8 or 16 pixels, the odd widths leave a remainder,
    // and 7 is shorter than a group of eight.
    const Case cases[] = {
        { 0, false, false, 1.0f, 37 },
        { 1, false, false, 1.0f, 64 },
        { 1, true, false, 1.0f, 45 },
        { 3, false, true, 1.0f, 23 },
        { 3, true, true, 0.6f, 101 },
        { 2, false, false, 0.3f, 7 },
    };

    for (const auto& c : cases)
    {
        auto map = makeHillyMap (c.width, 19);
        // A normal comes from differences between neighbours, so the NaN reaches the pixels left
        // and right of it in row 5 and those above and below it in rows 4 and 6.
        map->data[5 * c.width + c.width / 2] = std::numeric_limits<float>::quiet_NaN();
        SxShading shading;
        shading.deleteLights();

        for (int i = 0; i < c.lights; ++i)
        {
            // The third light shines from below the paper, so its d is negative.
            auto* light = shading.lights.add (new SxLight (0.3f * (float) i, i == 2 ? -0.6f : 0.2f + 0.3f * (float) i, makePixel (255u - 40u * (uint32_t) i, 255, 200, 120)));
            // Strengths of 0.5, 0.9 and 1.3: several lights together can push a channel past its
            // limit.
            light->lightStrength = 0.5f + 0.4f * (float) i;
        }

        shading.illuminateAsTranslucent = c.translucent;
        SxMaterial material;
        material.setHeightMap (map.get(), false);
        auto mask = makeNoiseMask (c.width, 19, 3);

        // In row 3 the first 20 mask bytes are empty except at x = 17. Some groups of pixels are
        // thus wholly masked out, while another has a single pixel to light.
        for (int x = 0; x < std::min (c.width, 20); ++x)
            mask.pixels[3 * c.width + x] = x == 17 ? 255 : 0;
        const auto source = makeNoiseImage (c.width, 19, 8);

        auto render = [&]
        {
            // Shading works in place, so each render starts from a fresh copy of the source.
            auto image = source;
            shading.prepareLights (image, &material, true);
            shading.shade (image, image, c.masked ? &mask : nullptr, *map, material, c.opacity);
            return image;
        };

        // Called on the spot, so the scalar path ends with the lambda and the renders below use
        // the path under test again.
        const auto expected = [&]
        {
            const ScopedSimdPath scalar (SxSimdPath::scalar);
            return render();
        }();

        // The power's bounds as the lighting takes them, wide enough that most groups
        // call the library after all, and off.
        for (const float margin : { -1.0f, 0x1p-4f, 0.0f })
        {
            // The margin outlives this test, so it is put back right after the render and before
            // the assertions: a failed ASSERT returns at once and would leave it changed for later
            // tests. A value of -1 restores the lighting's own bounds.
            setShadingPowerBoundMargin (margin);
            const auto picture = render();
            setShadingPowerBoundMargin (-1.0f);

            for (int y = 0; y < 19; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ (picture.getPixel (x, y), expected.getPixel (x, y)) << c.lights << " lights, width " << c.width << ", margin " << margin << " at " << x << "," << y;

            // Two paths that both left the picture alone would also agree, so the result must
            // differ from the source.
            EXPECT_FALSE (picture.isEqualTo (source));
        }
    }
}

TEST (SxShading, PowerBoundsHoldTheLibraryPower)
{
    float lo = 0.0f, hi = 0.0f;

    // This first call also tells whether the bounds exist on this processor; if not, there is
    // nothing to check.
    if (! shadingPowerBounds (0.5f, 17.0f, lo, hi))
        GTEST_SKIP() << "the lighting takes every power from the library on this processor";

    // Outside 1 <= e <= 128 the library is always called.
    EXPECT_FALSE (shadingPowerBounds (0.5f, 0.5f, lo, hi));
    EXPECT_FALSE (shadingPowerBounds (0.5f, 200.0f, lo, hi));

    // Exponents of the material's range (6.25 to 81 for glossiness 1 to 0) and the ends
    // the bounds cover; d from where the power vanishes up to a little beyond 1.
    std::mt19937 random (5);
    // Drawn as powers of two, so tiny and large d are equally well covered. A uniform d would
    // almost never fall below 2^-20.
    std::uniform_real_distribution<float> octaves (-70.0f, 0.0001f);
    // Includes the floats just below and just above 1, a subnormal, and 2^-64 with the next float
    // above it, where a rule based on the exponent bits is most likely to slip.
    std::vector<float> ds { 1.0f, 0.5f, 0.70710677f, 0.99999994f, 1.0000001f, 1.0e-40f, 0x1p-64f, 0x1.000002p-64f };

    for (int i = 0; i < 20000; ++i)
        ds.push_back (std::exp2 (octaves (random)));

    for (const float e : { 1.0f, 2.5f, 6.25f, 17.015625f, 42.25f, 81.0f, 127.99999f, 128.0f })
        for (const float d : ds)
        {
            ASSERT_TRUE (shadingPowerBounds (d, e, lo, hi)) << d << " ^ " << e;
            // The float overload of the library's power, which the bounds must enclose.
            const float power = std::pow (d, e);
            ASSERT_LE (lo, power) << d << " ^ " << e;
            ASSERT_GE (hi, power) << d << " ^ " << e;

            // Tight enough to decide nearly every byte: the shortcut is only worth its cost then.
            if (power >= 0x1p-60f)
            {
                // The gap may be at most 1/1024 of the power. For a power of 1 that is 0.00098, a
                // quarter of one byte step of 1/255. Below 2^-60 only the enclosure is checked.
                ASSERT_LE (hi - lo, power * 0x1p-10f) << d << " ^ " << e;
            }
        }
}

INSTANTIATE_TEST_SUITE_P (EveryPath, ReliefNormalPaths, VANTROKE_EVERY_SIMD_PATH);

// The picture must not depend on how many processors share the work. A normal needs the rows above
// and below, so a band has to read heights beyond its own edge. Caustic, texture, directional and
// pool lights are all on, so each would show a seam.
TEST (SxShading, BandsGiveTheSameImageAsOneThread)
{
    auto map = makeHillyMap (301, 257);
    SxImageAlphaByte texture = makeNoiseMask (64, 64, 4);
    SxMaterial material;
    // The material keeps a pointer to the texture, which must therefore live as long as the
    // renders below.
    material.texture = &texture;
    material.tileTexture = true;
    material.heightDisplacement = 0.4f;

    SxShading shading;
    shading.caustic = 0.5f;
    shading.lights.add (new SxLight (0.1f, 0.2f, 0xff80c0ffu));
    auto* pool = shading.lights.add (new SxLight (0.3f, 0.6f, 0x40ff80a0u));
    pool->lightType = SxLight::poolLight;

    auto render = [&] (int cpus)
    {
        // Holds for this one render and is undone when the lambda returns.
        const ScopedCpuCount count (cpus);
        auto image = makeNoiseImage (301, 257, 11);
        shadeInPlace (shading, image, *map, material);
        return image;
    };

    const auto single = render (1);
    EXPECT_TRUE (single.isEqualTo (render (3)));
    EXPECT_TRUE (single.isEqualTo (render (8)));
}

TEST (SxShading, AreaIsClippedAndOnlyItChanges)
{
    auto map = makeHillyMap (20, 20);
    auto image = makeNoiseImage (20, 20, 2);
    const auto original = makeNoiseImage (20, 20, 2);
    SxShading shading;
    SxMaterial material;
    material.setHeightMap (map.get(), false);
    shading.prepareLights (image, &material, true);

    SxBounds area { 15.0f, -4.0f, 40.0f, 5.0f };
    shading.shade (image, image, nullptr, *map, material, 1.0f, &area);
    // The clipped area is written back to the caller's bounds. Right and bottom are inclusive, so
    // 40 becomes 19, the last column of 20.
    EXPECT_EQ (area, (SxBounds { 15.0f, 0.0f, 19.0f, 5.0f }));

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ (image.getPixel (x, y), original.getPixel (x, y));

    // An area that is not a number shades nothing (and converts no NaN to an index).
    const float nan = std::nanf ("");
    SxBounds broken { nan, nan, nan, nan };
    auto untouched = makeNoiseImage (20, 20, 2);
    shading.shade (untouched, untouched, nullptr, *map, material, 1.0f, &broken);
    shading.renderShadows (untouched, nullptr, *map, &broken, 1.0f, 1.0f, true);
    EXPECT_TRUE (untouched.isEqualTo (original));

    // Mismatched sizes are refused rather than read out of bounds.
    auto small = makeFlatMap (5, 5);
    auto copy = makeNoiseImage (20, 20, 2);
    shading.shade (copy, copy, nullptr, *small, material, 1.0f);
    EXPECT_TRUE (copy.isEqualTo (original));
}

//==============================================================================
TEST (SxShading, SaveLoadSaveWritesTheSameText)
{
    SxShading shading;
    shading.ambientLight = makePixel (101, 250, 128, 3);
    // More digits than a float can hold, so a saved form that loses precision would show up as a
    // different text after loading.
    shading.caustic = 0.123456789f;
    shading.highlightWidth = 0.3333333f;
    shading.illuminateAsTranslucent = true;
    shading.lights.add (new SxLight (0.71234567f, 0.1f, 0x10203040u));

    SxPropertySet first;
    shading.saveToPropertySet (first, "shading");

    SxShading loaded;
    loaded.loadFromPropertySet (first, "shading");
    ASSERT_EQ (loaded.lights.size(), 2);
    EXPECT_EQ (loaded.ambientLight, shading.ambientLight);
    EXPECT_TRUE (loaded.illuminateAsTranslucent);

    SxPropertySet second;
    loaded.saveToPropertySet (second, "shading");
    SxShading again;
    again.loadFromPropertySet (second, "shading");
    SxPropertySet third;
    again.saveToPropertySet (third, "shading");

    // Equal second and third texts show that the form is stable once loaded; equal first and
    // second texts show that the first load already lost nothing.
    EXPECT_EQ (second.getValue ("shading"), third.getValue ("shading"));
    EXPECT_EQ (first.getValue ("shading"), second.getValue ("shading"));
}

TEST (SxShading, LoadClampsTheLightCount)
{
    struct Case { const char* count; int expected; };
    // Negative counts load as 0 and huge ones stop at maxLights, so a damaged set cannot ask for a
    // hundred million lights.
    const Case cases[] = { { "0", 0 }, { "-5", 0 }, { "3", 3 }, { "100000000", SxShading::maxLights } };

    for (const auto& c : cases)
    {
        SxPropertySet nested;
        setPropertyString (nested, "lightCount", c.count);
        // A value that is not finite is not taken over: the caustic loads as 0.
        setPropertyString (nested, "caustic", "inf");
        SxPropertySet parent;
        setPropertySetValue (parent, "s", nested);

        SxShading shading;
        shading.loadFromPropertySet (parent, "s");
        EXPECT_EQ (shading.lights.size(), c.expected) << c.count;
        EXPECT_EQ (shading.caustic, 0.0f);

        // Lights missing from the set load as the saved form's defaults, unselected.
        for (auto* light : shading.lights)
            EXPECT_FALSE (light->selected);
    }

    SxShading untouched;
    // The set has no entry of this name, so loading leaves the shading as constructed, with its
    // one default light.
    untouched.loadFromPropertySet (SxPropertySet(), "s");
    EXPECT_EQ (untouched.lights.size(), 1);
}

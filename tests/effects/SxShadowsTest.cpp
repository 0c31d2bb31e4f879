#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "effects/SxShadingOps.h"
#include "filters/SxBoxBlur.h"
#include "tests/core/PixelReference.h"
#include "tests/core/SimdPathTesting.h"
#include "tests/effects/ShadingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr uint32_t paperColour = 0xc0c0c0ffu;   // opaque light grey

    /** A transparent picture with an opaque square of paper in the middle. */
    SxImageRgbaBytes makePaperSquare (int size, int margin)
    {
        SxImageRgbaBytes image (size, size);

        for (int y = margin; y < size - margin; ++y)
            for (int x = margin; x < size - margin; ++x)
                image.setPixel (paperColour, x, y);

        return image;
    }

    /** A shading with one light of the given angles and a sharp, strong shadow. */
    SxShading makeShading (float azimuth, float elevation)
    {
        SxShading shading;
        auto& light = *shading.lights[0];
        light.lightDirection = { azimuth, elevation };
        light.shadowStrength = 1.0f;
        light.shadowRadius = 1.0f;
        return shading;
    }

    int countShadowed (const SxImageRgbaBytes& image, int x0, int y0, int x1, int y1)
    {
        int count = 0;

        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                count += pixelAlpha (image.getPixel (x, y)) > 100 && image.getPixel (x, y) != paperColour ? 1 : 0;

        return count;
    }
}

//==============================================================================
TEST (SxShadows, ShadowOffsetOfALight)
{
    SxShading shading;
    shading.lights[0]->lightDirection = { 0.0f, 0.5f };
    SxStrokePoint point;
    point.x = point.y = 0.0f;
    shading.applyShadowOffset (point, 10.0f, 0.0f);
    EXPECT_NEAR (point.x, 10.0f * std::tan (0.325f * juce::MathConstants<float>::halfPi), 1.0e-4f);
    EXPECT_NEAR (point.x, 5.60f, 0.005f);
    EXPECT_NEAR (point.y, 0.0f, 1.0e-5f);

    // The lower modifier acts as at least 0.35; overhead lights throw no offset.
    shading.lights[0]->lightDirection.elevation = 0.0f;
    EXPECT_NEAR (SxShading::shadowSlope (*shading.lights[0]), 1.63f, 0.01f);
    shading.lights[0]->lightDirection.elevation = 1.0f;
    EXPECT_NEAR (SxShading::shadowSlope (*shading.lights[0]), 0.0f, 1.0e-6f);

    // A light index past the list takes the last light; no lights leave the point alone.
    SxStrokePoint moved { 1.0f, 2.0f };
    shading.subtractShadowOffset (moved, 10.0f, 7.9f);
    EXPECT_NEAR (moved.x, 1.0f, 1.0e-5f);

    shading.deleteLights();
    SxStrokePoint kept { 1.0f, 2.0f };
    shading.applyShadowOffset (kept, 10.0f, 0.0f);
    EXPECT_EQ (kept, (SxStrokePoint { 1.0f, 2.0f }));
}

TEST (SxShadows, OpaquePictureOrNoLightsStayUnchanged)
{
    auto map = makeHillyMap (40, 40);
    auto image = makeNoiseImage (40, 40, 12);

    for (int i = 0; i < 1600; ++i)
        image.pixels[i] |= 0xffu;

    const auto opaqueCopy = image.clone();
    SxShading shading = makeShading (0.125f, 0.2f);
    shading.renderShadowsForImage (image, *map, nullptr, 1.0f, 1.0f);
    EXPECT_TRUE (image.isEqualTo (*opaqueCopy));

    SxShading dark;
    dark.deleteLights();
    auto paper = makePaperSquare (40, 10);
    const auto paperCopy = paper.clone();
    dark.renderShadowsForImage (paper, *map, nullptr, 1.0f, 1.0f);
    EXPECT_TRUE (paper.isEqualTo (*paperCopy));
}

TEST (SxShadows, ShadowFallsAwayFromTheLight)
{
    auto map = makeFlatMap (60, 60);

    for (const bool supersample : { false, true })
    {
        // Azimuth 0 lights from +x: the shadow falls towards -x.
        SxShading shading = makeShading (0.0f, 0.3f);
        auto image = makePaperSquare (60, 20);
        shading.renderShadows (image, nullptr, *map, nullptr, 1.0f, 1.0f, supersample);

        const int leftSide = countShadowed (image, 0, 20, 19, 39);
        const int rightSide = countShadowed (image, 40, 20, 59, 39);
        EXPECT_GT (leftSide, 100) << supersample;
        EXPECT_LT (rightSide, leftSide / 4) << supersample;

        // The paper itself is never darkened.
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                ASSERT_EQ (image.getPixel (x, y), paperColour);
    }
}

TEST (SxShadows, OverheadLightLeavesOnlyAHalo)
{
    auto map = makeFlatMap (60, 60);
    SxShading shading = makeShading (0.0f, 1.0f);
    auto image = makePaperSquare (60, 20);
    shading.renderShadows (image, nullptr, *map, nullptr, 1.0f, 1.0f, false);

    // Symmetric around the paper: no offset, only the blur's spread. (Not supersampled:
    // the area-average reduction has a sub-pixel bias of its own.)
    EXPECT_EQ (countShadowed (image, 0, 20, 19, 39), countShadowed (image, 40, 20, 59, 39));
    EXPECT_EQ (countShadowed (image, 0, 0, 59, 5), 0);
}

TEST (SxShadows, ZeroStrengthTintsTransparentPixelsOnly)
{
    auto map = makeFlatMap (30, 30);
    SxShading shading = makeShading (0.0f, 0.3f);
    shading.lights[0]->shadowStrength = 0.0f;
    shading.lights[0]->shadowColor = makePixel (255, 10, 20, 30);
    auto image = makePaperSquare (30, 10);
    shading.renderShadowsForImage (image, *map, nullptr, 1.0f, 1.0f);

    EXPECT_EQ (image.getPixel (5, 15), makePixel (0, 10, 20, 30));
    EXPECT_EQ (image.getPixel (15, 15), paperColour);
}

TEST (SxShadows, TwoOppositeLightsBothCastShadows)
{
    auto map = makeFlatMap (60, 60);
    SxShading shading = makeShading (0.0f, 0.3f);
    auto* second = shading.lights.add (new SxLight (*shading.lights[0]));
    second->lightDirection.azimuth = 0.5f;

    auto image = makePaperSquare (60, 20);
    auto single = makePaperSquare (60, 20);
    shading.renderShadowsForImage (image, *map, nullptr, 1.0f, 1.0f);
    SxShading one = makeShading (0.0f, 0.3f);
    one.renderShadowsForImage (single, *map, nullptr, 1.0f, 1.0f);

    EXPECT_GT (countShadowed (image, 0, 20, 19, 39), 100);
    EXPECT_GT (countShadowed (image, 40, 20, 59, 39), 100);

    // On the side the first light alone shades, the merged layer gives the same shadow.
    for (int y = 25; y < 35; ++y)
        for (int x = 5; x < 15; ++x)
            ASSERT_EQ (pixelAlpha (image.getPixel (x, y)), pixelAlpha (single.getPixel (x, y)));
}

TEST (SxShadows, CallerMaskAndAreaLimitTheShadow)
{
    auto map = makeHillyMap (50, 50);
    SxShading shading = makeShading (0.6f, 0.2f);
    auto image = makePaperSquare (50, 15);
    SxImageAlphaByte paper;
    copyAlphaFrom (paper, image);

    const auto original = image.clone();
    const SxBounds area { 0.0f, 0.0f, 24.0f, 49.0f };
    shading.renderShadows (image, &paper, *map, &area, 1.0f, 1.0f, true);

    bool leftChanged = false;

    for (int y = 0; y < 50; ++y)
    {
        for (int x = 25; x < 50; ++x)
            ASSERT_EQ (image.getPixel (x, y), original->getPixel (x, y));

        for (int x = 0; x < 25; ++x)
            leftChanged = leftChanged || image.getPixel (x, y) != original->getPixel (x, y);
    }

    EXPECT_TRUE (leftChanged);

    // A paper mask of the wrong size is refused.
    SxImageAlphaByte wrong (10, 10);
    auto again = original->clone();
    shading.renderShadows (*again, &wrong, *map, nullptr, 1.0f, 1.0f, true);
    EXPECT_TRUE (again->isEqualTo (*original));
}

TEST (SxShadows, ShadowBoundsCoverTheDrawnShadow)
{
    auto map = makeHillyMap (80, 80);
    SxShading shading = makeShading (0.3f, 0.2f);
    SxBounds area { 30.0f, 30.0f, 40.0f, 40.0f };
    SxBounds result;
    shading.shadowBounds (result, area, *map, 1.0f, 1.0f);

    // The light at azimuth 0.3 turns throws the shadow up and left of the area.
    EXPECT_LT (result.left, 30.0f);
    EXPECT_LT (result.top, 30.0f);
    EXPECT_GE (result.right, 40.0f);
    EXPECT_GE (result.left, 0.0f);
    EXPECT_LE (result.bottom, 79.0f);

    SxBounds huge { -100.0f, -100.0f, 1000.0f, 1000.0f };
    shading.shadowBounds (result, huge, *map, 1.0f, 1.0f);
    EXPECT_EQ (huge, (SxBounds { 0.0f, 0.0f, 79.0f, 79.0f }));
    EXPECT_EQ (result, huge);
}

TEST (SxShadows, SameShadowsForEveryCpuCount)
{
    auto map = makeHillyMap (150, 150);

    for (int64_t i = 0; i < map->getNumValues(); ++i)
        map->data[i] *= 4.0f;

    for (const int lightCount : { 1, 2 })
    {
        SxShading shading = makeShading (0.2f, 0.1f);
        shading.lights[0]->shadowHeight = 40.0f;   // reaches past the bottom edge

        if (lightCount == 2)
        {
            auto* second = shading.lights.add (new SxLight (*shading.lights[0]));
            second->lightDirection = { 0.7f, 0.4f };
            second->shadowColor = makePixel (255, 90, 0, 40);
        }

        auto render = [&] (int cpus)
        {
            const ScopedCpuCount count (cpus);
            auto image = makePaperSquare (150, 30);
            shading.renderShadowsForImage (image, *map, nullptr, 1.0f, 1.25f);
            return image;
        };

        const auto single = render (1);
        EXPECT_GT (countShadowed (single, 0, 0, 149, 149), 500);
        EXPECT_TRUE (single.isEqualTo (render (3))) << lightCount;
        EXPECT_TRUE (single.isEqualTo (render (8))) << lightCount;
    }
}

namespace
{
    uint32_t drawOverShadowRule (uint32_t t, uint32_t s)
    {
        const uint32_t ta = pixelAlpha (t);

        if (ta == 0)
            return s;

        if (ta == 255)
            return t;

        const uint32_t w = PixelReference::div255 ((255 - ta) * pixelAlpha (s));
        uint32_t result = ta + w;

        for (int i = 1; i < 4; ++i)
            result |= (uint32_t) (int) ((float) (PixelReference::channel (s, i) * w + PixelReference::channel (t, i) * ta)
                                        / (float) (ta + w))
                      << (8 * i);

        return result;
    }

    /** One light's shadow worked from its rules: the supersampling factor, the offsets,
        the projection of every covered paper point at its own height and those above
        and above-left, the reduction, the blur (the library's, tested on its own) and the
        composite behind the picture, within the reached box widened by the blur.
    */
    void referenceShadow (SxImageRgbaBytes& target, const SxHeightMap& map, const SxLight& light, float scale,
                          float relief, bool allowSupersampling)
    {
        const int W = target.width, H = target.height;
        const float blur = (light.shadowRadius * 0.85f + 3.0f) * scale;
        const int s = (! allowSupersampling || blur > 7.0f) ? 1 : (scale > 2.0f ? 2 : 3);
        const float pi = 3.141592f;
        const float a = light.lightDirection.azimuth * 2.0f * pi;
        const float lower = std::max (light.lightElevationLowerModifier, 0.35f);
        const float el = lower + (light.lightElevationUpperModifier - lower) * light.lightDirection.elevation;
        const float t = std::min (std::tan ((1.0f - el) * pi / 2.0f), 10.0f);
        const float dx1 = t * scale * light.shadowHeight * (float) s * std::cos (a);
        const float dy1 = t * scale * light.shadowHeight * (float) s * std::sin (a);
        const float dx2 = relief * 10.0f * scale * 0.35f * t * (float) s * std::cos (a);
        const float dy2 = relief * 10.0f * scale * 0.35f * t * (float) s * std::sin (a);

        auto paperAt = [&] (int x, int y) { return pixelAlpha (target.getPixel (x, y)); };
        auto heightAt = [&] (int x, int y) { return map.data[y * map.width + x]; };

        const int sw = W * s, sh = H * s;
        SxImageAlphaByte mask (sw, sh);
        std::fill (mask.pixels, mask.pixels + sw * sh, (uint8_t) 0);
        int boxLeft = sw, boxTop = sh, boxRight = 0, boxBottom = 0;

        for (int Y = 0; Y < sh; ++Y)
            for (int X = 0; X < sw; ++X)
            {
                const int sx = X / s, sy = Y / s;
                const uint32_t m = paperAt (sx, sy);

                if (m == 0)
                    continue;

                const int ru = std::max ((int) ((float) Y / (float) s - 1.0f), 0);
                const int cl = std::max ((int) ((float) X / (float) s - 1.0f), 0);
                const float hc = heightAt (sx, sy);
                const float hs[3] = { hc, paperAt (sx, ru) == 0 ? hc : heightAt (sx, ru), paperAt (cl, ru) == 0 ? hc : heightAt (cl, ru) };
                float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;

                for (const float h : hs)
                {
                    const float px = (float) X - dx1 - h * dx2, py = (float) Y - dy1 - h * dy2;
                    minX = std::min (minX, px);
                    maxX = std::max (maxX, px);
                    minY = std::min (minY, py);
                    maxY = std::max (maxY, py);
                }

                const int left = std::clamp ((int) minX, 0, sw - 1), top = std::clamp ((int) minY, 0, sh - 1);
                const int right = std::clamp ((int) maxX + 1, 0, sw), bottom = std::clamp ((int) maxY + 1, 0, sh);

                if (right <= left || bottom <= top)
                    continue;

                for (int fy = top; fy < bottom; ++fy)
                    for (int fx = left; fx < right; ++fx)
                        mask.pixels[fy * sw + fx] = (uint8_t) std::max<uint32_t> (mask.pixels[fy * sw + fx], m);

                boxLeft = std::min (boxLeft, left);
                boxTop = std::min (boxTop, top);
                boxRight = std::max (boxRight, right);
                boxBottom = std::max (boxBottom, bottom);
            }

        if (boxRight <= boxLeft || boxBottom <= boxTop)
            return;

        SxImageAlphaByte reduced (W, H);

        if (s > 1)
            reduced.drawImage (mask, SxBounds { 0.0f, 0.0f, (float) sw, (float) sh }, SxBounds { 0.0f, 0.0f, (float) W, (float) H }, 3);
        else
            std::copy (mask.pixels, mask.pixels + W * H, reduced.pixels);

        SxImageAlphaByte blurred (W, H);
        fractionalBoxBlurAlpha (reduced, blurred, blur);

        const float grow = (float) (int) (blur * 1.125f + 4.0f);
        const int x0 = (int) std::max ((float) boxLeft / (float) s - grow, 0.0f);
        const int y0 = (int) std::max ((float) boxTop / (float) s - grow, 0.0f);
        const int x1 = (int) std::min ((float) boxRight / (float) s + grow, (float) (W - 1));
        const int y1 = (int) std::min ((float) boxBottom / (float) s + grow, (float) (H - 1));
        const uint32_t Sa = (uint32_t) (int) (light.shadowStrength * 255.0f);

        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                if (paperAt (x, y) == 255)
                    continue;

                const uint32_t sa = PixelReference::div255 (Sa * blurred.pixels[y * W + x]);
                const uint32_t shadow = (light.shadowColor & ~0xffu) | sa;
                target.setPixel (drawOverShadowRule (target.getPixel (x, y), shadow), x, y);
            }
    }
} // namespace

TEST (SxShadows, OneLightFollowsTheProjectionRule)
{
    // Paper with a soft edge over a relief: the shadow lengthens with the height, the
    // supersampling factor follows the smallest blur, and every pixel is as the rule
    // gives it.
    auto map = makeHillyMap (48, 48);
    auto picture = makePaperSquare (48, 12);

    for (int y = 12; y < 36; ++y)
        picture.setPixel (makePixel (128, 200, 180, 160), 35, y);

    struct Case { float azimuth, elevation, radius, height, scale, relief; bool supersample; };
    const Case cases[] = {
        { 0.1f, 0.4f, 1.0f, 3.0f, 1.0f, 1.0f, true },    // factor 3
        { 0.6f, 0.3f, 4.5f, 0.0f, 1.0f, 1.25f, true },   // blur 6.8: still factor 3
        { 0.35f, 0.5f, 5.0f, 2.0f, 1.0f, 1.0f, true },   // blur 7.25: factor 1
        { 0.9f, 0.2f, 0.0f, 1.0f, 2.2f, 1.0f, true },    // factor 2 above scale 2
        { 0.1f, 0.4f, 1.0f, 3.0f, 1.0f, 1.0f, false },   // not allowed: factor 1
        { 0.25f, 0.0f, 2.0f, 0.0f, 1.0f, 2.0f, true },   // relief alone, low light
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SxShading shading = makeShading (c.azimuth, c.elevation);
        auto& light = *shading.lights[0];
        light.shadowRadius = c.radius;
        light.shadowHeight = c.height;
        light.shadowColor = makePixel (255, 20, 40, 90);
        light.shadowStrength = 0.8f;

        auto image = picture.clone();
        shading.renderShadows (*image, nullptr, *map, nullptr, c.scale, c.relief, c.supersample);
        auto expected = picture.clone();
        referenceShadow (*expected, *map, light, c.scale, c.relief, c.supersample);

        int differing = 0;

        for (int p = 0; p < 48 * 48; ++p)
            differing += image->pixels[p] != expected->pixels[p] ? 1 : 0;

        EXPECT_EQ (differing, 0) << "case " << i;
        EXPECT_FALSE (image->isEqualTo (picture)) << "case " << i;
    }
}

TEST (SxShadows, SupersampledShadowFollowsTheRuleInEveryBand)
{
    // A tall picture is reduced band by band while its supersampled mask is projected,
    // each band through a ring of mask rows much shorter than the band: every pixel must
    // still be the rule's, for shadows thrown up, down and sideways, long and short,
    // reaching past the edges, on one thread and on several.
    const int width = 96, height = 300;
    auto map = makeHillyMap (width, height);
    SxImageRgbaBytes picture (width, height);

    for (int y = 8; y < height - 8; ++y)
        for (int x = 7; x < width - 9; ++x)
            picture.setPixel (x == 40 || y == 150 ? makePixel (90, 200, 180, 160) : paperColour, x, y);

    struct Case { float azimuth, elevation, height, relief; };
    const Case cases[] = {
        { 0.25f, 0.4f, 3.0f, 1.0f },    // down
        { 0.75f, 0.3f, 1.0f, 1.25f },   // up
        { 0.05f, 0.5f, 0.0f, 1.0f },    // sideways, relief alone
        { 0.6f, 0.1f, 12.0f, 3.0f },    // long, past the top and left edges
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SxShading shading = makeShading (c.azimuth, c.elevation);
        auto& light = *shading.lights[0];
        light.shadowHeight = c.height;
        light.shadowColor = makePixel (255, 20, 40, 90);

        auto expected = picture.clone();
        referenceShadow (*expected, *map, light, 1.0f, c.relief, true);
        EXPECT_FALSE (expected->isEqualTo (picture)) << "case " << i;

        for (const int cpus : { 1, 3 })
        {
            const ScopedCpuCount count (cpus);
            auto image = picture.clone();
            shading.renderShadows (*image, nullptr, *map, nullptr, 1.0f, c.relief, true);
            EXPECT_TRUE (image->isEqualTo (*expected)) << "case " << i << ", " << cpus << " cpus";
        }
    }
}

class ShadowProjectionPaths : public SimdPathTest
{
};

TEST_P (ShadowProjectionPaths, ProjectionEqualsTheScalarPath)
{
    // The boxes of several paper pixels are worked out at once, with and without
    // supersampling: the shadow must be the scalar path's, with soft and missing paper
    // above and to the left, non-finite heights, shadows reaching past every edge,
    // widths that leave a remainder, and (supersampled) a working box whose left edge
    // cuts through a paper pixel's points.
    for (const int width : { 61, 96, 133 })
    {
        auto map = makeHillyMap (width, 70);

        for (int64_t i = 0; i < map->getNumValues(); ++i)
            map->data[i] *= (float) (i % 7) - 2.0f;

        map->data[20 * width + 30] = std::numeric_limits<float>::quiet_NaN();
        map->data[40 * width + 9] = std::numeric_limits<float>::infinity();

        SxImageRgbaBytes picture (width, 70);

        for (int y = 6; y < 64; ++y)
            for (int x = 6; x < width - 6; ++x)
                picture.setPixel ((x + y) % 5 == 0 ? makePixel ((uint32_t) ((x * 37 + y * 11) % 256), 200, 180, 160) : paperColour, x, y);

        for (const bool supersample : { false, true })
            for (const float azimuth : { 0.05f, 0.4f, 0.7f })
            {
                SxShading shading = makeShading (azimuth, 0.3f);
                shading.lights[0]->shadowRadius = supersample ? 1.0f : 6.0f;
                shading.lights[0]->shadowHeight = 25.0f;

                // Widened by 214 mask pixels (71 1/3 paper pixels) the area's working box
                // starts inside a paper pixel.
                const SxBounds area { (float) width - 28.0f, 4.0f, (float) width - 1.0f, 60.0f };

                auto render = [&]
                {
                    auto image = picture.clone();
                    shading.renderShadows (*image, nullptr, *map, supersample ? &area : nullptr, 1.0f, 1.5f, supersample);
                    return image;
                };

                const auto shadowed = render();
                const ScopedSimdPath scalar (SxSimdPath::scalar);
                const auto expected = render();
                EXPECT_TRUE (shadowed->isEqualTo (*expected)) << width << " " << azimuth << " " << supersample;
                EXPECT_FALSE (shadowed->isEqualTo (picture)) << width << " " << azimuth << " " << supersample;
            }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryPath, ShadowProjectionPaths, VANTROKE_EVERY_SIMD_PATH);

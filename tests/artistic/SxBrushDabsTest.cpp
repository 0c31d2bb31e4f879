#include "artistic/strokes/SxBrushDabs.h"
#include "artistic/strokes/SxDabPlacement.h"
#include "artistic/strokes/SxPencilBrush.h"
#include "core/base/SxTestHooks.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxHeightMap.h"
#include "filters/brush/SxBrush.h"
#include "tests/artistic/SxArtisticTestSupport.h"
#include "tests/artistic/SxStrokeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace artistictest;
using stroketest::argb;
using stroketest::at;
using stroketest::clippedDabPixels;
using stroketest::ruleDabPixels;
using stroketest::weightOf;

namespace
{
/** A hard 10-pixel brush: 255 at every pixel nearer than 5 to (5, 5). */
std::unique_ptr<SxBrush> hardBrush (float diameter = 10.0f)
{
    auto brush = std::make_unique<SxBrush> (diameter, 0.0f, 1.0f);
    brush->buildTip();
    return brush;
}

/** blendColorOverPixel on packed values. */
uint32_t blendOver (uint32_t pixel, uint32_t colour, int k)
{
    uint8_t p[4], c[4];
    std::memcpy (p, &pixel, 4);
    std::memcpy (c, &colour, 4);
    blendColorOverPixel (p, c, k);
    std::memcpy (&pixel, p, 4);
    return pixel;
}

uint8_t low8 (double v) { return (uint8_t) (uint32_t) (int) v; }
} // namespace

//==============================================================================
TEST (BrushDabs, TheRuleNumbers)
{
    auto brush = hardBrush();
    const auto centre = at (10.0f, 10.0f), halfPressure = at (10.0f, 10.0f, 0.5f);

    // paintBrushDab: a full tip turns 0 and 128 into 255; pressure 0.5 gives 127; value 0 nothing.
    struct PaintCase { uint8_t start; SxStrokePoint point; uint8_t value; uint8_t expected; };

    for (const auto& c : { PaintCase { 0, centre, 255, 255 }, PaintCase { 128, centre, 255, 255 },
                           PaintCase { 0, halfPressure, 255, 127 }, PaintCase { 77, centre, 0, 77 } })
    {
        SxImageAlphaByte mask (20, 20);
        mask.setPixel (c.start, 10, 10);
        paintBrushDab (mask, nullptr, c.point, c.value, *brush, 1.0f);
        EXPECT_EQ (mask.getPixel (10, 10), c.expected) << (int) c.start << " " << (int) c.value;
    }

    // eraseBrushDab: strength 1 clears, strength 0.5 lowers 200 to 72 (200 - 127.5).
    for (const auto& [strength, expected] : { std::pair { 1.0f, 0 }, std::pair { 0.5f, 72 } })
    {
        SxImageAlphaByte mask (20, 20);
        mask.setPixel (200, 10, 10);
        eraseBrushDab (mask, nullptr, centre, *brush, strength);
        EXPECT_EQ (mask.getPixel (10, 10), expected);
    }

    // paintBrushDabColor: an opaque colour replaces the pixel; pressure 0.5 composites with 127.
    const uint32_t colour = argb (255, 200, 100, 50), under = argb (255, 10, 20, 30);
    SxImageRgbaBytes image (20, 20);
    image.fill (under);
    paintBrushDabColor (image, nullptr, centre, colour, *brush, 1.0f);
    EXPECT_EQ (image.getPixel (10, 10), colour);
    image.fill (under);
    paintBrushDabColor (image, nullptr, halfPressure, colour, *brush, 1.0f);
    EXPECT_EQ (image.getPixel (10, 10), blendOver (under, colour, 127));

    // eraseBrushDabRgbaAlpha clears the alpha and keeps red, green and blue.
    image.fill (under);
    eraseBrushDabRgbaAlpha (image, nullptr, centre, *brush);
    EXPECT_EQ (image.getPixel (10, 10), under & ~0xffu);

    // paintBrushDabHeightMap keeps 1.0 and raises 0 to 1.0 with strength 1.
    auto map = SxHeightMap::create (20, 20);
    map->data[10 * 20 + 10] = 1.0f;
    map->data[10 * 20 + 11] = 0.0f;
    paintBrushDabHeightMap (*map, nullptr, centre, 1.0f, *brush);
    EXPECT_EQ (map->data[10 * 20 + 10], 1.0f);
    EXPECT_EQ (map->data[10 * 20 + 11], 1.0f);

    // A dab wholly outside changes nothing.
    SxImageAlphaByte untouched (20, 20);
    paintBrushDab (untouched, nullptr, at (-30.0f, 5.0f), 255, *brush, 1.0f);
    paintBrushDab (untouched, nullptr, at (5.0f, 40.0f), 255, *brush, 1.0f);
    EXPECT_EQ (untouched.getBoundsAbove (0).left, 20.0f);
}

TEST (BrushDabs, PencilTipFallsOffWithTheFourthPower)
{
    SxPencilBrush pencil (10.0f, 1.0f, 1.0f);
    pencil.buildTip();
    const auto& tip = *pencil.getScaledTip (1.0f);
    ASSERT_EQ (tip.width, 10);
    EXPECT_EQ (tip.getPixel (5, 5), 255);
    EXPECT_EQ (tip.getPixel (6, 5), 104); // trunc (0.8^4 x 255)
    EXPECT_EQ (tip.getPixel (5, 0), 0);

    // Every byte from the profile: g = (R - d) / (R - r), g^4 x opacity between r and R.
    for (const float softness : { 1.0f, 0.4f })
    {
        SxPencilBrush brush (13.0f, softness, 0.8f);
        brush.buildTip();
        const auto& t = *brush.getScaledTip (1.0f);
        const float R = 6.5f, r = R - R * softness;

        for (int i = 0; i < t.height; ++i)
            for (int j = 0; j < t.width; ++j)
            {
                const float dx = (float) j - 6.5f, dy = (float) i - 6.5f;
                const float d = std::sqrt (dx * dx + dy * dy);
                float f = 0.0f;

                if (d < r)
                    f = 0.8f;
                else if (d < R)
                {
                    const float g = (R - d) / (R - r);
                    f = g * g * g * g * 0.8f;
                }

                ASSERT_NEAR (t.getPixel (j, i), (int) (f * 255.0f), 1) << j << "," << i;
            }
    }

    // With a pattern the smoothstep of the plain brush stays.
    SxPencilBrush patterned (10.0f, 1.0f, 1.0f);
    SxBrush plain (10.0f, 1.0f, 1.0f);
    auto pattern = std::make_unique<SxImageAlphaByte> (4, 4);
    std::memset (pattern->pixels, 255, 16);
    patterned.setPattern (pattern->clone());
    plain.setPattern (std::move (pattern));
    patterned.buildTip();
    plain.buildTip();
    EXPECT_TRUE (samePixels (*patterned.getScaledTip (1.0f), *plain.getScaledTip (1.0f)));
}

//==============================================================================
// Each dab against the rule's placement (with the tip clipped to the image), weight
// and change, over positions inside and across every edge, with limit masks.
TEST (BrushDabs, EveryDabFollowsTheRule)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int trial = 0; trial < 300; ++trial)
    {
        const int w = 24 + (int) (random() % 20), h = 24 + (int) (random() % 20);
        const float diameter = 1.0f + unit (random) * 22.0f;
        SxBrush brush (diameter, unit (random), 0.5f + unit (random) * 0.5f);
        brush.buildTip();
        const auto& tip = *brush.getScaledTip (1.0f);
        const auto point = at (unit (random) * (float) (w + 24) - 12.0f, unit (random) * (float) (h + 24) - 12.0f,
                                trial % 3 == 0 ? 1.0f : unit (random));
        const auto limit = randomPlane (w, h, (uint32_t) trial);
        const SxImageAlphaByte* limitOrNone = trial % 2 == 0 ? limit.get() : nullptr;
        const auto mOf = [&] (int col, int row) { return limitOrNone != nullptr ? (int) limitOrNone->getPixel (col, row) : 255; };
        const auto startMask = randomPlane (w, h, (uint32_t) trial + 1000);
        const auto startImage = randomImage (w, h, (uint32_t) trial + 2000);
        const float pressure = point.pressure;
        const auto value = (uint8_t) (random() % 256);
        const float strength = unit (random) * 1.5f;
        const uint32_t colour = (uint32_t) random();

        // paintBrushDab
        auto mask = startMask->clone(), expectedMask = startMask->clone();
        paintBrushDab (*mask, limitOrNone, point, value, brush, 1.0f);
        clippedDabPixels (point, tip.width, tip.height, w, h, [&] (int col, int row, int u, int v)
        {
            const int t = tip.getPixel (u, v), m = mOf (col, row);

            if (t == 0 || m == 0)
                return;

            const auto a = low8 ((float) weightOf (t, m) / 255.0f * (float) value);
            const auto b = low8 ((float) a * pressure);
            uint8_t& byte = expectedMask->getLinePointer (row)[col];
            byte = (uint8_t) (byte + (int) std::floor ((double) b * (255 - byte) / 255.0));
        });
        ASSERT_TRUE (samePixels (*mask, *expectedMask)) << "paint " << trial;

        // eraseBrushDab
        mask = startMask->clone();
        expectedMask = startMask->clone();
        eraseBrushDab (*mask, limitOrNone, point, brush, strength);
        clippedDabPixels (point, tip.width, tip.height, w, h, [&] (int col, int row, int u, int v)
        {
            const int t = tip.getPixel (u, v), m = mOf (col, row);

            if (t == 0 || m == 0)
                return;

            uint8_t& byte = expectedMask->getLinePointer (row)[col];
            byte = (uint8_t) clampByte ((int) ((float) byte - (float) weightOf (t, m) * strength * pressure));
        });
        ASSERT_TRUE (samePixels (*mask, *expectedMask)) << "erase " << trial;

        // paintBrushDabColor and eraseBrushDabRgbaAlpha
        auto image = startImage->clone(), expectedImage = startImage->clone();
        paintBrushDabColor (*image, limitOrNone, point, colour, brush, 1.0f);
        clippedDabPixels (point, tip.width, tip.height, w, h, [&] (int col, int row, int u, int v)
        {
            const int t = tip.getPixel (u, v), m = mOf (col, row);

            if (t != 0 && m != 0)
                expectedImage->setPixel (blendOver (expectedImage->getPixel (col, row), colour, low8 ((float) weightOf (t, m) * pressure)), col, row);
        });
        ASSERT_TRUE (samePixels (*image, *expectedImage)) << "colour " << trial;

        image = startImage->clone();
        expectedImage = startImage->clone();
        eraseBrushDabRgbaAlpha (*image, limitOrNone, point, brush);
        clippedDabPixels (point, tip.width, tip.height, w, h, [&] (int col, int row, int u, int v)
        {
            const int t = tip.getPixel (u, v), m = mOf (col, row);

            if (t != 0 && m != 0)
            {
                const uint32_t p = expectedImage->getPixel (col, row);
                expectedImage->setPixel ((p & ~0xffu) | (uint32_t) std::max ((int) (p & 0xffu) - weightOf (t, m), 0), col, row);
            }
        });
        ASSERT_TRUE (samePixels (*image, *expectedImage)) << "erase alpha " << trial;

        // paintBrushDabFromImage, inside an area
        const auto source = randomImage (w, h, (uint32_t) trial + 3000);
        const SxBounds area { 3.0f, 2.0f, (float) w - 5.0f, (float) h - 4.0f };
        image = startImage->clone();
        expectedImage = startImage->clone();
        paintBrushDabFromImage (*image, *source, limitOrNone, point, brush, &area, 1.0f);
        clippedDabPixels (point, tip.width, tip.height, w, h, [&] (int col, int row, int u, int v)
        {
            const int t = tip.getPixel (u, v), m = mOf (col, row);

            if (t != 0 && m != 0 && col >= 3 && col <= w - 5 && row >= 2 && row <= h - 4)
                expectedImage->setPixel (blendOver (expectedImage->getPixel (col, row), source->getPixel (col, row), low8 ((float) weightOf (t, m) * pressure)), col, row);
        });
        ASSERT_TRUE (samePixels (*image, *expectedImage)) << "from image " << trial;

        // paintBrushDabHeightMap
        auto map = SxHeightMap::create (w, h);
        std::vector<float> expectedMap ((size_t) (w * h));

        for (size_t i = 0; i < expectedMap.size(); ++i)
            map->data[i] = expectedMap[i] = unit (random);

        paintBrushDabHeightMap (*map, limitOrNone, point, strength, brush);
        clippedDabPixels (point, tip.width, tip.height, w, h, [&] (int col, int row, int u, int v)
        {
            const int t = tip.getPixel (u, v), m = mOf (col, row);

            if (t != 0 && m != 0)
            {
                float& x = expectedMap[(size_t) (col + row * w)];
                x = x + (float) weightOf (t, m) / 255.0f * strength * (1.0f - x);
            }
        });
        ASSERT_EQ (0, std::memcmp (map->data, expectedMap.data(), expectedMap.size() * sizeof (float))) << "height " << trial;
    }
}

TEST (BrushDabs, MasksOfAnotherSizeAreSampledAndTheTipScales)
{
    // A mask of half the image's width is read bilinearly at (col / 2, row / 2).
    auto brush = hardBrush (12.0f);
    const auto start = randomImage (40, 30, 5);
    const auto mask = randomPlane (20, 15, 6);
    const uint32_t colour = argb (200, 1, 2, 3);

    for (const float tipScale : { 1.0f, 0.5f })
    {
        const auto& tip = *brush->getScaledTip (tipScale);
        auto image = start->clone(), expected = start->clone();
        const auto point = at (17.3f, 11.8f);
        paintBrushDabColor (*image, mask.get(), point, colour, *brush, tipScale);
        clippedDabPixels (point, tip.width, tip.height, 40, 30, [&] (int col, int row, int u, int v)
        {
            uint8_t m = 0;
            mask->sampleAt (m, (float) col * 0.5f, (float) row * 0.5f, 1);
            const int t = tip.getPixel (u, v);

            if (t != 0 && m != 0)
                expected->setPixel (blendOver (expected->getPixel (col, row), colour, weightOf (t, m)), col, row);
        });
        EXPECT_TRUE (samePixels (*image, *expected)) << tipScale;
    }

    // A larger tip scale paints a larger imprint.
    SxImageAlphaByte small (40, 40), large (40, 40);
    paintBrushDab (small, nullptr, at (20.0f, 20.0f), 255, *brush, 1.0f);
    paintBrushDab (large, nullptr, at (20.0f, 20.0f), 255, *brush, 2.0f);
    EXPECT_LT (small.getBoundsAbove (0).right - small.getBoundsAbove (0).left,
               large.getBoundsAbove (0).right - large.getBoundsAbove (0).left);
}

TEST (BrushDabs, EveryPointWhoseDabLandsLiesWithinTheReach)
{
    // Renderers leave out the points outside the reach: none of them may touch a pixel.
    constexpr int w = 12, h = 9;

    for (const int tip : { 1, 2, 7, 10, 33 })
    {
        const auto reach = SxDabSpan::reach (tip, tip + 1, w, h);

        for (float y = -30.0f; y <= 45.0f; y += 0.5f)
            for (float x = -30.0f; x <= 45.0f; x += 0.5f)
            {
                bool lands = false;
                clippedDabPixels (at (x, y), tip, tip + 1, w, h, [&lands] (int, int, int, int) { lands = true; });
                ASSERT_TRUE (! lands || reach.containsPoint (at (x, y))) << tip << ": " << x << ", " << y;
            }
    }
}

TEST (BrushDabs, ALargeTipOverANarrowImageCoversItsWholeOverlap)
{
    // The rule compares the tip coordinates with limits taken from the image size, so
    // near the left or top edge of an image narrower than the tip part of the overlap
    // stays unpainted. The dab paints the tip clipped to the image: on a 12-wide image it
    // paints exactly what it paints into the first 12 columns of a wide one.
    auto brush = hardBrush (40.0f);

    for (const auto point : { at (6.0f, 30.0f), at (-5.0f, 30.0f), at (10.5f, 8.0f) })
    {
        SxImageAlphaByte wide (80, 80), narrow (12, 80), tall (80, 12);
        paintBrushDab (wide, nullptr, point, 255, *brush, 1.0f);
        paintBrushDab (narrow, nullptr, point, 255, *brush, 1.0f);
        paintBrushDab (tall, nullptr, SxStrokePoint { point.y, point.x, 1.0f }, 255, *brush, 1.0f);
        int differences = 0, ruleMissing = 0;

        for (int row = 0; row < 80; ++row)
            for (int col = 0; col < 12; ++col)
            {
                differences += narrow.getPixel (col, row) != wide.getPixel (col, row) ? 1 : 0;
                differences += tall.getPixel (row, col) != wide.getPixel (col, row) ? 1 : 0;
            }

        // What the rule alone would have reached on the narrow image.
        SxImageAlphaByte reached (12, 80);
        const auto& tip = *brush->getScaledTip (1.0f);
        ruleDabPixels (point, tip.width, tip.height, brush->diameter, 12, 80, [&] (int col, int row, int u, int v)
        {
            if (tip.getPixel (u, v) != 0)
                reached.setPixel (255, col, row);
        });

        for (int row = 0; row < 80; ++row)
            for (int col = 0; col < 12; ++col)
                ruleMissing += wide.getPixel (col, row) != 0 && reached.getPixel (col, row) == 0 ? 1 : 0;

        EXPECT_EQ (differences, 0) << point.x << "," << point.y;
        EXPECT_GT (ruleMissing, 0) << point.x << "," << point.y;
    }
}

//==============================================================================
namespace
{
/** renderStrokes as the rule gives it: a brush (trunc (mDiameter), 0.5, 1) made anew
    whenever the float diameter changes, the dab rule itself for each point. */
void referenceRenderStrokes (SxImageAlphaByte& mask, const std::vector<SxStroke>& strokes, float softness)
{
    std::unique_ptr<SxBrush> brush;
    float brushDiameter = 0.0f;

    for (const auto& stroke : strokes)
    {
        if (brush == nullptr || stroke.mDiameter != brushDiameter)
        {
            brush = std::make_unique<SxBrush> ((float) (int) stroke.mDiameter, softness, 1.0f);
            brush->buildTip();
            brushDiameter = stroke.mDiameter;
        }

        const auto& tip = *brush->getScaledTip (1.0f);
        const bool erase = stroke.strokeStyle == 1;
        const uint8_t value = stroke.mOpacity <= 1.0f ? low8 ((double) (stroke.mOpacity * 255.0f)) : low8 ((double) stroke.mOpacity);

        for (const auto& point : stroke.mLine)
            ruleDabPixels (point, tip.width, tip.height, brush->diameter, mask.width, mask.height, [&] (int col, int row, int u, int v)
            {
                const int t = tip.getPixel (u, v);

                if (t == 0)
                    return;

                const int c = weightOf (t, 255);
                uint8_t& byte = mask.getLinePointer (row)[col];

                if (erase)
                {
                    byte = (uint8_t) clampByte ((int) ((float) byte - (float) c * stroke.mOpacity * point.pressure));
                }
                else
                {
                    const auto a = low8 ((float) c / 255.0f * (float) value);
                    const auto b = low8 ((float) a * point.pressure);
                    byte = (uint8_t) (byte + b * (255 - byte) / 255);
                }
            });
    }
}

SxStroke strokeOf (std::vector<SxStrokePoint> points, float opacity, float diameter, int style = 0)
{
    SxStroke stroke;
    stroke.mLine = std::move (points);
    stroke.mOpacity = opacity;
    stroke.mDiameter = diameter;
    stroke.strokeStyle = style;
    return stroke;
}
} // namespace

TEST (BrushDabs, RenderStrokesReplaysPaintAndErase)
{
    // The rule's numbers: mOpacity 0.5 paints 127, 200 paints 200; style 1 at 1 clears.
    for (const auto& [opacity, style, start, expected] : { std::tuple { 0.5f, 0, 0, 127 }, std::tuple { 200.0f, 0, 0, 200 },
                                                           std::tuple { 1.0f, 1, 180, 0 } })
    {
        SxImageAlphaByte mask (30, 30);
        std::memset (mask.pixels, start, 900);
        renderStrokes (mask, { strokeOf ({ at (15.0f, 15.0f) }, opacity, 10.0f, style) });
        EXPECT_EQ (mask.getPixel (15, 15), expected) << opacity << " " << style;
    }

    // A list with whole and fractional diameters, pressures, erasing and overlaps.
    std::vector<SxStroke> strokes;
    strokes.push_back (strokeOf ({ at (5.0f, 5.0f), at (9.5f, 7.2f, 0.6f), at (14.0f, 9.0f) }, 0.8f, 9.0f));
    strokes.push_back (strokeOf ({ at (20.0f, 4.0f), at (22.0f, 12.0f) }, 0.7f, 9.0f));
    strokes.push_back (strokeOf ({ at (7.0f, 6.0f, 0.5f) }, 0.6f, 6.4f, 1));
    strokes.push_back (strokeOf ({ at (30.0f, 25.0f), at (35.0f, 27.0f) }, 300.0f, 6.9f));
    strokes.push_back (strokeOf ({ at (1.0f, 28.0f), at (38.0f, 1.0f, 0.3f) }, 0.4f, 13.0f));
    strokes.push_back (strokeOf ({}, 1.0f, 5.0f));

    SxImageAlphaByte mask (40, 30), expected (40, 30), changedConstant (40, 30);
    renderStrokes (mask, strokes);
    referenceRenderStrokes (expected, strokes, 0.5f);
    EXPECT_TRUE (samePixels (mask, expected));

    // A brush of another softness is caught.
    referenceRenderStrokes (changedConstant, strokes, 0.45f);
    EXPECT_FALSE (samePixels (mask, changedConstant));
}

TEST (BrushDabs, HostileStrokesEndWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<SxStroke> strokes;
    strokes.push_back (strokeOf ({ at (nan, 3.0f), at (3.0f, nan), at (inf, -inf), at (1e30f, 1e30f), at (-1e30f, 5.0f) }, 1.0f, 10.0f));
    strokes.push_back (strokeOf ({}, 1.0f, 10.0f));
    strokes.push_back (strokeOf ({ at (5.0f, 5.0f) }, nan, 10.0f));
    strokes.push_back (strokeOf ({ at (5.0f, 5.0f) }, 1.0f, nan));
    strokes.push_back (strokeOf ({ at (5.0f, 5.0f, nan) }, 1.0f, 10.0f, 1));
    strokes.push_back (strokeOf ({ at (5.0f, 5.0f), at (6.0f, 6.0f) }, 1.0f, 1.0e6f));
    strokes.push_back (strokeOf ({ at (5.0f, 5.0f) }, -1.0e30f, -1.0e30f));

    SxImageAlphaByte mask (16, 16);
    renderStrokes (mask, strokes);

    // The huge brush covers the image; nothing else may have left a mark beyond it.
    EXPECT_EQ (mask.getPixel (0, 0), 255);

    // Not-a-number opacity counts as 0 and paints nothing; one beyond int clamps first.
    SxImageAlphaByte clean (16, 16);
    renderStrokes (clean, { strokeOf ({ at (8.0f, 8.0f) }, nan, 10.0f), strokeOf ({ at (8.0f, 8.0f) }, 1.0f, nan) });
    EXPECT_EQ (clean.getBoundsAbove (0).left, 16.0f);
    renderStrokes (clean, { strokeOf ({ at (8.0f, 8.0f) }, 1.0e30f, 10.0f) });
    EXPECT_EQ (clean.getPixel (8, 8), 255); // low byte of the largest int

    SxImageAlphaByte empty;
    renderStrokes (empty, strokes);
}

TEST (BrushDabs, SmallerMasksAndSourcesWeighZeroWhereTheyEnd)
{
    // A limit, mask or source smaller than the target is never read outside: the pixels
    // it does not hold are left alone, the rest are painted as usual.
    auto brush = hardBrush (16.0f);
    const auto point = at (10.0f, 10.0f);
    SxImageAlphaByte limit (8, 6), shortMask (20, 6);
    std::memset (limit.pixels, 255, 48);
    std::memset (shortMask.pixels, 255, 120);

    SxImageAlphaByte mask (20, 20);
    paintBrushDab (mask, &limit, point, 255, *brush, 1.0f);
    eraseBrushDab (mask, &limit, point, *brush, 0.0f);
    EXPECT_EQ (mask.getPixel (7, 5), 255);
    EXPECT_EQ (mask.getPixel (8, 5), 0);
    EXPECT_EQ (mask.getPixel (7, 6), 0);

    const uint32_t colour = argb (255, 9, 8, 7), under = argb (255, 1, 1, 1);
    SxImageRgbaBytes image (20, 20);
    image.fill (under);
    paintBrushDabColor (image, &shortMask, point, colour, *brush, 1.0f);
    EXPECT_EQ (image.getPixel (10, 5), colour);
    EXPECT_EQ (image.getPixel (10, 6), under);

    SxImageRgbaBytes source (12, 9);
    source.fill (colour);
    image.fill (under);
    paintBrushDabFromImage (image, source, nullptr, point, *brush, nullptr, 1.0f);
    EXPECT_EQ (image.getPixel (11, 8), colour);
    EXPECT_EQ (image.getPixel (12, 8), under);
    EXPECT_EQ (image.getPixel (11, 9), under);

    image.fill (under);
    eraseBrushDabRgbaAlpha (image, &limit, point, *brush);
    EXPECT_EQ (image.getPixel (7, 5), under & ~0xffu);
    EXPECT_EQ (image.getPixel (8, 5), under);

    auto map = SxHeightMap::create (20, 20);
    paintBrushDabHeightMap (*map, &limit, point, 1.0f, *brush);
    EXPECT_EQ (map->data[5 * 20 + 7], 1.0f);
    EXPECT_EQ (map->data[5 * 20 + 8], 0.0f);
}

//==============================================================================
namespace
{
/** trunc (v) to 8 bits as the dab rules take it: 0 for NaN, clamped into int first. */
uint8_t ruleLowByte (double v)
{
    if (std::isnan (v))
        return 0;

    return (uint8_t) (uint32_t) (int) std::clamp (v, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}

/** One dab without a limit, pixel by pixel as the rule reads (weight c = round (t 255 / 255)):
    paint  a = trunc (c / 255 value), b = trunc (a pressure), byte += b (255 - byte) / 255;
    erase  v = byte - c strength pressure in float, byte = clamp (trunc (v)) unless v is NaN.
    The placement is SxDabSpan's, checked on its own above. */
void ruleDab (SxImageAlphaByte& mask, const SxImageAlphaByte& tip, const SxStrokePoint& point, bool erase, uint8_t value, float strength)
{
    const auto span = SxDabSpan::place (point, tip.width, tip.height, mask.width, mask.height);

    for (int row = span.y0; row <= span.y1; ++row)
        for (int col = span.x0; col <= span.x1; ++col)
        {
            const int t = tip.getPixel (col - span.left, row - span.top);

            if (t == 0)
                continue;

            const auto c = (uint32_t) weightOf (t, 255);
            uint8_t& byte = mask.getLinePointer (row)[col];

            if (erase)
            {
                const float v = (float) byte - (float) c * strength * point.pressure;

                if (! std::isnan (v))
                    byte = (uint8_t) (v >= 255.0f ? 255 : (v > 0.0f ? (int) v : 0));
            }
            else
            {
                const auto a = (uint8_t) (int) ((float) c / 255.0f * (float) value);
                const uint32_t b = ruleLowByte ((double) ((float) a * point.pressure));
                byte = (uint8_t) (byte + b * (255u - byte) / 255u);
            }
        }
}

/** renderStrokes by the rule on one thread: the brush (trunc (clamped diameter), 0.5, 1), NaN
    diameters as 0, opacities that are not finite as 0, the value's 8-bit rule, dab after dab. */
void ruleReplay (SxImageAlphaByte& mask, const std::vector<SxStroke>& strokes)
{
    for (const auto& stroke : strokes)
    {
        const float d = stroke.mDiameter;
        SxBrush brush (std::isnan (d) ? 0.0f : (float) (int) std::clamp (d, -1.0f, SxBrush::maxTipDiameter), 0.5f, 1.0f);
        brush.buildTip();
        const auto& tip = *brush.getScaledTip (1.0f);
        const float opacity = std::isfinite (stroke.mOpacity) ? stroke.mOpacity : 0.0f;
        const uint8_t value = opacity <= 1.0f ? ruleLowByte ((double) (opacity * 255.0f)) : ruleLowByte ((double) opacity);

        for (const auto& point : stroke.mLine)
            ruleDab (mask, tip, point, stroke.strokeStyle == 1, value, opacity);
    }
}
} // namespace

// The replay in bands of rows on the pool, and the dabs' per-tip-byte tables, against the
// rule pixel by pixel: hostile pressures and opacities, paint and erase overlapping, dabs
// across the picture's edges and the bands' boundaries, tips from none to wider than the
// picture; on one thread and on three (tiles of uneven heights), with the SSE2 rows and
// without, the bytes are the rule's.
TEST (BrushDabs, BandedReplayKeepsEveryByteOfTheRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float pressures[] = { 0.0f, 0.5f, 1.0f, 1.7f, -1.0f, nan, inf };
    const float opacities[] = { 0.0f, 0.3f, 1.0f, 3.0f, nan };
    const float diameters[] = { 37.0f, 0.0f, 1.0f, 37.0f, 9.6f, 600.0f, 37.9f };
    const int w = 203, h = 157;
    std::mt19937 random (5);
    std::uniform_real_distribution<float> x (-40.0f, (float) w + 40.0f), y (-40.0f, (float) h + 40.0f);

    // Each opacity paints and erases; within a stroke the pressure cycles through the list
    // or (every third stroke) stays, as a mouse's does. The tips wider than the picture
    // (the bulk of the work, so that it splits) paint and erase gently, so that the bytes
    // stay apart from 0 and 255 and a dab missed or doubled shows.
    std::vector<SxStroke> strokes;

    for (int s = 0; s < 30; ++s)
    {
        std::vector<SxStrokePoint> points;
        const float diameter = diameters[s % 7];
        const bool wide = diameter > (float) w;

        for (int i = 0; i < (wide ? 10 : 20); ++i)
        {
            const float gentle = s % 4 == 2 ? 0.12f : 0.02f + 0.1f * (float) (i % 3);
            points.push_back (at (x (random), y (random), wide ? gentle : s % 3 == 0 ? pressures[s % 7] : pressures[i % 7]));
        }

        strokes.push_back (strokeOf (std::move (points), wide ? 0.3f : opacities[(s / 2) % 5], diameter, s % 2));
    }

    const auto start = randomPlane (w, h, 17);
    auto expected = start->clone();
    ruleReplay (*expected, strokes);
    int between = 0;

    for (int i = 0; i < w * h; ++i)
        between += expected->pixels[i] != 0 && expected->pixels[i] != 255 && expected->pixels[i] != start->pixels[i] ? 1 : 0;

    ASSERT_GT (between, w * h / 2);

    const int previousCpus = getNumCpusCached();
    setNumCpusCached (8);

    for (const auto path : { SxSimdPath::scalar, SxSimdPath::avx512 })
    {
        const auto previousPath = limitSimdPathForTesting (path);

        for (const int threads : { 1, 3, 0 })
        {
            limitParallelThreadsForTesting (threads);
            auto mask = start->clone();
            renderStrokes (*mask, strokes);
            EXPECT_TRUE (samePixels (*mask, *expected)) << threads << " threads, path " << (int) path;
        }

        limitSimdPathForTesting (previousPath);
    }

    limitParallelThreadsForTesting (0);
    setNumCpusCached (previousCpus);

    // Single dabs on their own, with strengths renderStrokes never passes (not finite,
    // negative), through tips large enough for the tables and small enough for the rule.
    for (const auto& [diameter, path] : { std::pair { 3.0f, SxSimdPath::avx512 }, std::pair { 40.0f, SxSimdPath::avx512 }, std::pair { 40.0f, SxSimdPath::scalar } })
    {
        const auto previousPath = limitSimdPathForTesting (path);
        SxBrush brush (diameter, 0.5f, 1.0f);
        brush.buildTip();
        const auto& tip = *brush.getScaledTip (1.0f);

        for (const float strength : { nan, inf, -inf, -1.0f, 0.3f, 2.5f })
            for (const float pressure : pressures)
            {
                const auto point = at (21.5f, 18.0f, pressure);
                auto mask = start->clone(), ruled = start->clone();
                eraseBrushDab (*mask, nullptr, point, brush, strength);
                eraseBrushDab (*mask, nullptr, at (4.0f, 30.0f, pressure), brush, strength);
                paintBrushDab (*mask, nullptr, point, (uint8_t) (strength == strength ? 200 : 1), brush, 1.0f);
                ruleDab (*ruled, tip, point, true, 0, strength);
                ruleDab (*ruled, tip, at (4.0f, 30.0f, pressure), true, 0, strength);
                ruleDab (*ruled, tip, point, false, (uint8_t) (strength == strength ? 200 : 1), 0.0f);
                EXPECT_TRUE (samePixels (*mask, *ruled)) << diameter << " " << strength << " " << pressure << " path " << (int) path;
            }

        limitSimdPathForTesting (previousPath);
    }
}

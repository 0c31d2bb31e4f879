/*
 * Compares the pencil renderers, their dabs and the texture steps, pixel for pixel, with plain
 * sequential references defined here. Each comparison starts both sides from equal images; renders
 * also need equal seeds, given to the reference as an argument and to the tested renderer through
 * a scope object that sets the shared generator just before the call. Where work may be split, the
 * tested side runs under several thread counts against one reference. Hand-computed cases then pin
 * down rounding, clamping and ordering, which two versions sharing a mistake would not reveal.
 */
#include "artistic/strokes/SxPencilBrush.h"
#include "artistic/strokes/SxPencilStrokes.h"
#include "core/base/SxRandom.h"
#include "core/base/SxTestHooks.h"
#include "core/geometry/SxCompositing.h"
#include "core/geometry/SxPolyline.h"
#include "filters/colour/SxToneAdjust.h"
#include "tests/artistic/SxArtisticTestSupport.h"
#include "tests/artistic/SxStrokeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

using namespace artistictest;
using namespace stroketest;

namespace
{


/** A brush whose 2 x 2 tip holds 255 at (1, 1) only: each dab sets one pixel. */
std::unique_ptr<SxBrush> pixelBrush()
{
    auto brush = std::make_unique<SxBrush> (2.0f, 0.0f, 1.0f);
    brush->buildTip();
    return brush;
}

//==============================================================================
// References written from the rules.

void referencePencilDab (SxImageRgbaBytes& target, const SxStrokePoint& p, uint32_t colour, SxBrush& brush,
                         float opacity, float gain, const SxImageAlphaByte* texture)
{
    const auto& tip = *brush.getScaledTip (1.0f);
    clippedDabPixels (p, tip.width, tip.height, target.width, target.height, [&] (int col, int row, int u, int v)
    {
        const int t = tip.getPixel (u, v);

        // A zero tip byte leaves the pixel untouched instead of blending with weight 0.
        if (t == 0)
            return;

        // Full grain stands for "no texture", so gain has no effect on a dab without one.
        int g = 255;

        if (texture != nullptr)
            g = clampByte ((int) ((float) texture->getPixel (col % texture->width, row % texture->height) * (gain + 0.15f)));

        // 65025 is 255 x 255, which brings the product of two bytes back to 0..1: tip 255, grain
        // 255 and opacity 1 give weight 1. The product is formed in double and narrowed once,
        // because the comparison is exact and another rounding order could change a pixel.
        const float o = opacity * (1.0f / 65025.0f);
        const auto w = (float) ((double) t * (double) g * (double) o);
        uint32_t pixel = target.getPixel (col, row);
        blendPixelOver (pixel, colour, w);
        target.setPixel (pixel, col, row);
    });
}

/** The texture step as written: resize a copy, threshold c = trunc (255 - amount 255),
    then b per byte (c = 0 in the plain form is the amount-1 result; c = 255 stretched
    gives 0). */
void referenceTextureToAlpha (const SxImageRgbaBytes& source, SxImageRgbaBytes& target, const SxImageAlphaByte& texture,
                              float scale, float amount, bool stretch)
{
    // Resizing works in place, so it is done on a clone and the caller's texture stays as it was.
    auto tex = texture.clone();
    tex->resize (std::max ((int) ((float) texture.width * scale), 1), std::max ((int) ((float) texture.height * scale), 1), 1);
    // Amount 0.75 gives 255 - 191.25 = 63.75, cut to 63. Bytes below 63 then clear the alpha, and
    // in the stretched form 159 becomes (159 - 63) / 192 x 255 = 127.5, cut to 127.
    const int c = (int) (255.0f - amount * 255.0f);

    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x)
        {
            const int t = tex->getPixel (x % tex->width, y % tex->height);
            // The source pixel is read before the target pixel at the same place is written, so
            // source and target may be one image, as the render reference below uses it.
            const uint32_t p = source.getPixel (x, y);
            int b = 0;

            if (t >= c)
            {
                // With c = 255 the division would be 0 / 0, so that case is taken out first.
                if (stretch)
                    b = c == 255 ? 0 : clampByte ((int) ((double) (t - c) / (double) (255 - c) * 255.0));
                else if (amount == 1.0f || c == 0)
                    b = 255;
                else
                    b = clampByte ((int) ((float) (t - c) / (float) c));
            }

            // The colour bits come from the source unchanged and just the low alpha byte is
            // scaled: alpha 200 with b = 51 gives 40.
            target.setPixel ((p & ~0xffu) | (uint32_t) (int) ((float) b / 255.0f * (float) (p & 0xffu)), x, y);
        }
}

void referenceTextureToMask (SxImageAlphaByte& mask, const SxImageAlphaByte& texture, float scale, float gain, bool raw, float amount)
{
    auto tex = texture.clone();
    tex->resize (std::max ((int) ((float) texture.width * scale), 1), std::max ((int) ((float) texture.height * scale), 1), 1);
    // Used by the raw form alone. Gain 0.35 makes the factor 0.6, so a texture byte of 101 becomes
    // 60.6, cut to 60.
    const float g = gain + 0.25f;

    for (int x = 0; x < mask.width; ++x)
        for (int y = 0; y < mask.height; ++y)
        {
            const int t = tex->getPixel (x % tex->width, y % tex->height);
            int h;

            if (raw)
            {
                h = clampByte ((int) ((float) t * g));
            }
            else
            {
                // Brightness is lowered first and contrast raised on that result, in two separate
                // calls. Gain plays no part in this form.
                float s = adjustBrightnessContrastValue ((float) t / 255.0f, -0.15f, 0.0f);
                s = adjustBrightnessContrastValue (s, 0.0f, 0.45f);
                h = (uint8_t) (int) (s * 255.0f);
            }

            // Mixes the darkened and the old mask value: h = 51, m = 200 and amount 0.5 give 20 +
            // 100 = 120. Amount 0 returns m itself. Above 1 the second term turns negative, so h =
            // 0 at amount 1.3 gives -0.3 m and needs the clamp to 0.
            const float m = (float) mask.getPixel (x, y);
            mask.setPixel ((uint8_t) clampByte ((int) ((float) h / 255.0f * m * amount + (1.0f - amount) * m)), x, y);
        }
}

/** Both renderers as written: copy, Fisher-Yates from the seeded sequence, optional
    resample, the fading dabs, the texture step, then over the canvas. */
void referenceRender (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush, float gain,
                      const SxImageAlphaByte* texture, float textureScale, bool resample, bool table, int64_t seed)
{
    // The copy starts with the canvas pixels, not clear. Compositing it back at the end therefore
    // changes translucent canvas pixels even where no stroke lies, while opaque ones stay.
    auto work = canvas.clone();
    SxSeededRandom random (seed);
    const int n = (int) strokes.size();

    // Each step takes one random number and picks from the places not yet settled: with n = 5, i =
    // 1 and 0.6 drawn, the partner is 1 + trunc (0.6 x 4) = 3. The min keeps the index inside the
    // list if rounding reaches n. Lists of none or one draw no number.
    for (int i = 0; i + 1 < n; ++i)
        std::swap (strokes[(size_t) i], strokes[(size_t) std::min (i + (int) ((double) random.nextFloat() * (n - i)), n - 1)]);

    for (auto& stroke : strokes)
    {
        if (resample && ! stroke.mLine.empty())
        {
            SxPointList out;
            // The tip is at least a pixel wide, and the spacing takes at least that diameter.
            const float diameter = brush.diameter > 0.0f && brush.diameter < 1.0f ? 1.0f : brush.diameter;
            // Diameter 6 gives a point every 6 x 0.135 x 0.3 = 0.243 pixels.
            resamplePolyline (stroke.mLine, out, diameter * 0.135f * 0.3f);
            stroke.mLine = out;
        }

        const auto dab = [&] (const SxStrokePoint& p, float opacity)
        {
            // The table form is called with no tips, so it falls back to the brush's own tip and
            // the angle of 0 has no influence. It takes neither gain nor texture.
            if (table)
                pencilDabTable (*work, p, stroke.mColor, brush, 0.0f, opacity, nullptr);
            else
                referencePencilDab (*work, p, stroke.mColor, brush, opacity, gain, nullptr);
        };

        // Counted after resampling, because the fade depends on a point's place in the resampled
        // line.
        const int m = (int) stroke.mLine.size();

        // A single point has no previous point to differ from, so it is dabbed here, at full
        // opacity, outside the movement test below.
        if (m == 1)
            dab (stroke.mLine[0], stroke.mOpacity);

        if (m > 1)
        {
            const int half = (int) ((float) m * 0.5f);
            // Starting with the line's own first point makes point 0 equal to its predecessor, so
            // it gets no dab.
            SxStrokePoint previous = stroke.mLine[0];

            for (int j = 0; j < m; ++j)
            {
                // With m = 10, half is 5: points up to 5 keep 1, point 6 has (1 - 1/5) squared =
                // 0.64 and point 9 has 0.04. As j stays below m, the fade does not reach 0.
                const double fade = j <= half ? 1.0 : std::pow (1.0 - (double) (j - half) / (double) (m - half), 2.0);
                const auto& p = stroke.mLine[(size_t) j];

                // Both coordinates must have changed, so horizontal and vertical stretches leave
                // no dabs.
                if (p.x != previous.x && p.y != previous.y)
                    dab (p, (float) (fade * stroke.mOpacity));

                // Moves on even when no dab was laid, so the next point is compared with its
                // direct neighbour and not with the last painted one.
                previous = p;
            }
        }
    }

    // The dabs above were given no texture; it acts once, on the whole copy, including pixels no
    // stroke touched. Gain 0.4 gives amount 0.3 and a threshold of trunc (255 - 76.5) = 178.
    if (texture != nullptr && ! table)
        referenceTextureToAlpha (*work, *work, *texture, textureScale, gain * 0.75f, true);

    compositeOver (canvas, *work);
}

std::vector<SxStroke> handMadeStrokes()
{
    std::vector<SxStroke> strokes;
    strokes.push_back (strokeOf ({ at (3.0f, 4.0f), at (9.5f, 7.2f), at (15.0f, 9.0f), at (22.0f, 14.5f) }, argb (255, 40, 30, 20), 0.9f));
    // One point: takes the single-dab path.
    strokes.push_back (strokeOf ({ at (30.0f, 3.0f) }, argb (200, 200, 30, 20), 0.7f));
    // The first step is horizontal and so unpainted, though its points still count towards the
    // fade.
    strokes.push_back (strokeOf ({ at (5.0f, 25.0f), at (12.0f, 25.0f), at (19.0f, 20.0f), at (36.0f, 8.0f), at (37.0f, 9.0f) }, argb (255, 10, 90, 200), 0.6f));
    // An empty line paints nothing but still has a place in the shuffle, so dropping it early
    // would change the order of the others.
    strokes.push_back (strokeOf ({}, argb (255, 1, 2, 3), 1.0f));
    strokes.push_back (strokeOf ({ at (20.0f, 2.0f), at (21.0f, 28.0f), at (2.0f, 15.0f) }, argb (128, 250, 250, 0), 1.0f));
    return strokes;
}

/** Restores the testing seed state when a test ends. */
struct RandomSeedScope
{
    // The seed lasts until the scope ends, so each render that is to repeat needs a scope of its
    // own; a second render in the same scope would continue the sequence.
    explicit RandomSeedScope (int64_t seed) { seedRandomFloatForTesting (seed); }
    ~RandomSeedScope() { clearRandomFloatSeedForTesting(); }
};
} // namespace

//==============================================================================
TEST (PencilStrokes, DabsFollowTheRule)
{
    SxPencilBrush brush (9.0f, 0.8f, 1.0f);
    brush.buildTip();
    const auto texture = randomPlane (7, 5, 3);
    const auto start = randomImage (40, 30, 4);
    const uint32_t colour = argb (230, 90, 140, 10);

    // One dab lies well inside, two hang over opposite corners, and one has its centre left of the
    // canvas, so clipping is covered on each side.
    for (const auto& p : { at (20.0f, 15.0f), at (1.3f, 2.7f), at (38.6f, 29.2f), at (-2.0f, 14.0f) })
        for (const auto* tex : { (const SxImageAlphaByte*) nullptr, (const SxImageAlphaByte*) texture.get() })
            for (const float gain : { 0.0f, 0.6f })
            {
                auto image = start->clone(), expected = start->clone();
                pencilDab (*image, p, colour, brush, 0.8f, gain, tex);
                referencePencilDab (*expected, p, colour, brush, 0.8f, gain, tex);
                ASSERT_TRUE (samePixels (*image, *expected)) << p.x << "," << p.y;
            }

    // A full tip without texture at opacity 1 is coverage 1: the colour itself. A texture
    // byte of 100 at gain 0 is the grain factor trunc (100 x 0.15) = 15.
    SxBrush hard (6.0f, 0.0f, 1.0f);
    hard.buildTip();
    SxImageRgbaBytes image (10, 10);
    image.fill (argb (255, 0, 0, 0));
    const uint32_t opaque = argb (255, 250, 120, 60);
    pencilDab (image, at (5.0f, 5.0f), opaque, hard, 1.0f, 0.0f, nullptr);
    EXPECT_EQ (image.getPixel (5, 5), opaque);

    SxImageAlphaByte grain (1, 1);
    grain.setPixel (100, 0, 0);
    image.fill (argb (255, 0, 0, 0));
    pencilDab (image, at (5.0f, 5.0f), opaque, hard, 1.0f, 0.0f, &grain);
    uint32_t expected = argb (255, 0, 0, 0);
    // Tip 255 times grain 15 over 65025 is a weight of 15 / 255, about 0.059.
    blendPixelOver (expected, opaque, (float) (255.0 * 15.0 * (double) (1.0f / 65025.0f)));
    EXPECT_EQ (image.getPixel (5, 5), expected);
    // Makes sure that this faint weight still shows; otherwise a dab that painted nothing could go
    // unnoticed.
    EXPECT_NE (image.getPixel (5, 5), argb (255, 0, 0, 0));
}

TEST (PencilStrokes, TableDabsPickTheirDegree)
{
    struct Case { float angle; int degree; };

    // The values fit a cut to whole degrees, one turn added or taken off, then a clamp to 0..359.
    // -0.1 is -5.7 degrees, cut to -5, so 355; 7 is 401 degrees, so 41. -7 is still -41 after one
    // turn and ends at 0, while 100 is still far above and ends at 359.
    for (const auto& c : { Case { -0.1f, 355 }, Case { 0.0f, 0 }, Case { 0.1f, 5 }, Case { 6.2831853f, 0 }, Case { 6.28f, 359 },
                           Case { 7.0f, 41 }, Case { -7.0f, 0 }, Case { 100.0f, 359 },
                           Case { std::numeric_limits<float>::quiet_NaN(), 0 }, Case { 1.0e30f, 359 } })
        EXPECT_EQ (directionDegree (c.angle), c.degree) << c.angle;

    // The table's entry 355 is used for -0.1; without a table, the brush's own tip.
    SxBrush brush (4.0f, 0.0f, 1.0f);
    brush.buildTip();
    SxImageAlphaByte wide (6, 1);
    std::memset (wide.pixels, 255, 6);
    // The entries are plain pointers, so the tip set into one has to outlive the calls that use
    // the table.
    SxDirectionalTips tips (360, nullptr);
    tips[355] = &wide;
    const uint32_t colour = argb (255, 1, 2, 3);

    SxImageRgbaBytes image (12, 12), plain (12, 12);
    pencilDabTable (image, at (6.0f, 6.0f), colour, brush, -0.1f, 1.0f, &tips);
    pencilDabTable (plain, at (6.0f, 6.0f), colour, brush, -0.1f, 1.0f, nullptr);

    // The 6 x 1 tip centred on x = 6 covers x 3 to 8 in row 5. The brush's own tip has another
    // shape, so this row shows that the table entry was used.
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ (image.getPixel (x, 5), x >= 3 && x <= 8 ? colour : 0u) << x;

    const auto& tip = *brush.getScaledTip (1.0f);
    SxImageRgbaBytes expected (12, 12);
    clippedDabPixels (at (6.0f, 6.0f), tip.width, tip.height, 12, 12, [&] (int col, int row, int u, int v)
    {
        // Starts from a clear pixel, matching the untouched canvas, and blends with tip byte x
        // opacity / 255, with no grain factor.
        uint32_t pixel = 0;
        blendPixelOver (pixel, colour, (float) tip.getPixel (u, v) * 1.0f / 255.0f);
        expected.setPixel (pixel, col, row);
    });
    EXPECT_TRUE (samePixels (plain, expected));
}

TEST (PencilStrokes, StrokesFadeOverTheirSecondHalf)
{
    // Ten points on distinct pixels: point 0 is never dabbed, 1..5 fade 1, then 0.64,
    // 0.36, 0.16 and 0.04; on a clear canvas the alpha is trunc (255 x fade).
    auto brush = pixelBrush();
    std::vector<SxStrokePoint> points;

    // Steps of 3 and 2 change both coordinates each time, so the movement test passes, and they
    // keep the one-pixel dabs apart so that each alpha belongs to one point.
    for (int j = 0; j < 10; ++j)
        points.push_back (at (2.0f + 3.0f * (float) j, 1.0f + 2.0f * (float) j));

    const uint32_t colour = argb (255, 50, 60, 70);

    for (const bool table : { false, true })
    {
        SxImageRgbaBytes canvas (40, 30);

        if (table)
            renderPencilStrokesTable (canvas, { strokeOf (points, colour, 1.0f) }, *brush, false);
        else
            renderPencilStrokes (canvas, { strokeOf (points, colour, 1.0f) }, *brush, 0.0f, nullptr, 1.0f, false);

        // The fading points are cut, not rounded: 163.2, 91.8, 40.8 and 10.2 become 163, 91, 40
        // and 10.
        const int alphas[10] = { 0, 255, 255, 255, 255, 255, 163, 91, 40, 10 };

        for (int j = 0; j < 10; ++j)
            EXPECT_EQ (canvas.getPixel (2 + 3 * j, 1 + 2 * j) & 0xffu, (uint32_t) alphas[j]) << j << " " << table;
    }

    // A point that moves along one axis only gets no dab.
    SxImageRgbaBytes canvas (20, 20);
    renderPencilStrokes (canvas, { strokeOf ({ at (5.0f, 5.0f), at (9.0f, 5.0f), at (9.0f, 9.0f) }, colour, 1.0f) }, *brush, 0.0f, nullptr, 1.0f, false);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ (canvas.pixels[i], 0u) << i;
    // The counterpart with both coordinates changing. Of two points the second is still in the
    // first half (half = 1), so it is painted unfaded in the exact colour.
    renderPencilStrokes (canvas, { strokeOf ({ at (5.0f, 5.0f), at (9.0f, 6.0f) }, colour, 1.0f) }, *brush, 0.0f, nullptr, 1.0f, false);
    EXPECT_EQ (canvas.getPixel (9, 6), colour);
}

TEST (PencilStrokes, EmptyListsLeaveOpaqueCanvasesAlone)
{
    SxPencilBrush brush (5.0f, 1.0f, 1.0f);
    auto canvas = randomImage (13, 11, 8);
    auto expected = canvas->clone();
    const auto copy = canvas->clone();
    // With no strokes the render is still a copy composited over its original, so that is the
    // expected image, not the untouched start.
    compositeOver (*expected, *copy);
    renderPencilStrokes (*canvas, {}, brush, 0.3f, nullptr, 1.0f, true);
    EXPECT_TRUE (samePixels (*canvas, *expected));

    SxImageRgbaBytes opaque (5, 5);
    opaque.fill (argb (255, 9, 8, 7));
    renderPencilStrokesTable (opaque, {}, brush, false);
    EXPECT_EQ (opaque.getPixel (2, 2), argb (255, 9, 8, 7));
}

TEST (PencilStrokes, RenderersFollowTheRuleAndRepeatPerSeed)
{
    SxPencilBrush brush (6.0f, 0.7f, 1.0f);
    brush.buildTip();
    const auto texture = randomPlane (9, 7, 12);
    const auto start = randomImage (40, 30, 13);

    for (const bool table : { false, true })
        for (const bool resample : { false, true })
            for (const auto* tex : { (const SxImageAlphaByte*) nullptr, (const SxImageAlphaByte*) texture.get() })
            {
                // The reference runs once, on one thread; the tested renderer must reproduce it
                // under each thread count.
                auto expected = start->clone();
                referenceRender (*expected, handMadeStrokes(), brush, 0.4f, tex, 1.5f, resample, table, 77);

                for (const int threads : threadCounts())
                {
                    ThreadCountScope scope (threads);
                    // Same seed as the reference, set anew for each run because a render uses up
                    // numbers from the sequence.
                    RandomSeedScope seed (77);
                    auto canvas = start->clone();

                    if (table)
                        renderPencilStrokesTable (*canvas, handMadeStrokes(), brush, resample);
                    else
                        renderPencilStrokes (*canvas, handMadeStrokes(), brush, 0.4f, tex, 1.5f, resample);

                    ASSERT_TRUE (samePixels (*canvas, *expected)) << table << resample << (tex != nullptr) << threads;
                }
            }
}

namespace
{
/** Both renderers, resampling, on a copy of start against the reference (which must change it). */
void expectResampledRenderersFollowTheRule (const std::vector<SxStroke>& strokes, SxBrush& brush, float gain,
                                            const SxImageRgbaBytes& start, int64_t seed)
{
    for (const bool table : { false, true })
    {
        auto expected = start.clone(), canvas = start.clone();
        referenceRender (*expected, strokes, brush, gain, nullptr, 1.0f, true, table, seed);
        // If the reference painted nothing, the comparison below would hold without proving
        // anything. A failed ASSERT ends this helper, not the test that called it.
        ASSERT_FALSE (samePixels (*expected, start));
        RandomSeedScope scope (seed);

        if (table)
            renderPencilStrokesTable (*canvas, strokes, brush, true);
        else
            renderPencilStrokes (*canvas, strokes, brush, gain, nullptr, 1.0f, true);

        EXPECT_TRUE (samePixels (*canvas, *expected)) << table;
    }
}
} // namespace

TEST (PencilStrokes, LinesReachingFarOutsideFollowTheRule)
{
    // Long stretches off the canvas, crossing it and turning outside: only the dabs near
    // the canvas are laid, faded by their place in the whole line.
    SxPencilBrush brush (6.0f, 0.7f, 1.0f);
    brush.buildTip();
    // The points off the canvas cannot simply be dropped: they decide how far along the line, and
    // so how faded, the visible dabs are.
    const auto strokes = farReachingStrokes (argb (255, 40, 30, 20), argb (200, 10, 90, 200));
    const auto start = randomImage (40, 30, 14);

    expectResampledRenderersFollowTheRule (strokes, brush, 0.4f, *start, 78);
}

TEST (PencilStrokes, BrushesBelowAPixelSpaceTheirDabsAsAPixelWideOne)
{
    // Diameter 0.25 with softness -6: R = 0.125, r = 0.75 covers the one-pixel tip's
    // centre (0.71 away), so every dab paints; the spacing is 1 x 0.135 x 0.3, not a
    // quarter of it.
    SxBrush brush (0.25f, -6.0f, 1.0f);
    brush.buildTip();
    // A tip byte of 0 here would mean that no dab paints, and the spacing could not be seen in the
    // result.
    ASSERT_NE (brush.getScaledTip (1.0f)->getPixel (0, 0), 0);
    // Opacity 0.05 keeps the overlapping dabs from saturating, so the result depends on how many
    // there are. Spacing from the raw diameter of 0.25 would lay about four times as many.
    const std::vector<SxStroke> strokes { strokeOf ({ at (3.0f, 4.0f), at (17.0f, 9.0f), at (6.0f, 15.0f) }, argb (255, 30, 60, 90), 0.05f) };
    const auto start = randomImage (20, 18, 21);

    expectResampledRenderersFollowTheRule (strokes, brush, 0.0f, *start, 79);
}

TEST (PencilStrokes, EveryOrderOfThreeStrokesComesOut)
{
    // Three half-transparent dabs on one pixel: the result tells the order.
    auto brush = pixelBrush();
    const uint32_t colours[3] = { argb (128, 255, 0, 0), argb (128, 0, 255, 0), argb (128, 0, 0, 255) };
    std::map<uint32_t, int> orderOf;
    int permutation[3] = { 0, 1, 2 };

    // Visits the six permutations, starting from the sorted one, and records the pixel that each
    // drawing order leaves.
    do
    {
        uint32_t pixel = 0;

        for (const int i : permutation)
            blendPixelOver (pixel, colours[i], 1.0f);

        // Reads the order as base-3 digits: 0, 1, 2 gives 0 + 3 + 2 = 5. The last digit, which is
        // the value modulo 3, names the stroke drawn last.
        orderOf[pixel] = permutation[0] * 9 + permutation[1] * 3 + permutation[2];
    } while (std::next_permutation (permutation, permutation + 3));

    // The six orders must give six different pixels, or the lookup below could not tell them
    // apart.
    ASSERT_EQ (orderOf.size(), 6u);
    std::set<int> seen;
    int lastMoved = 0;

    for (int64_t s = 0; s < 120; ++s)
    {
        RandomSeedScope seed (s * 1000003 + 17);
        SxImageRgbaBytes canvas (4, 4);
        std::vector<SxStroke> strokes;

        for (const auto colour : colours)
            strokes.push_back (strokeOf ({ at (1.0f, 1.0f) }, colour, 1.0f));

        renderPencilStrokes (canvas, strokes, *brush, 0.0f, nullptr, 1.0f, false);
        const auto found = orderOf.find (canvas.getPixel (1, 1));
        ASSERT_NE (found, orderOf.end());
        seen.insert (found->second);
        // Counts the runs in which the last stroke of the list is not drawn last.
        lastMoved += found->second % 3 != 2 ? 1 : 0;
    }

    EXPECT_EQ (seen.size(), 6u);
    // An even shuffle moves the last stroke in two of three runs, about 80 of 120. The bound of 40
    // leaves room for chance but fails a shuffle that seldom moves the last place.
    EXPECT_GT (lastMoved, 40);
}

//==============================================================================
TEST (PencilTexture, AlphaFollowsTheThreshold)
{
    const auto source = randomImage (40, 30, 21);
    const auto texture = randomPlane (11, 6, 22);

    // The 11 x 6 texture becomes 5 x 3 at 0.5, so it repeats many times, and 44 x 24 at 4, wider
    // than the image but still repeating downwards.
    for (const float scale : { 1.0f, 0.5f, 1.7f, 4.0f })
        for (const float amount : { 0.0f, 0.2f, 0.75f, 0.999f, 1.0f })
            for (const bool stretch : { false, true })
            {
                // The target is filled from another seed than the source, so a pixel left
                // unwritten or a colour kept from the target would show.
                auto expected = randomImage (40, 30, 23);
                referenceTextureToAlpha (*source, *expected, *texture, scale, amount, stretch);

                for (const int threads : threadCounts())
                {
                    ThreadCountScope scope (threads);
                    auto target = randomImage (40, 30, 23);
                    applyTextureToAlpha (*source, *target, *texture, scale, amount, stretch);
                    ASSERT_TRUE (samePixels (*target, *expected)) << scale << " " << amount << " " << stretch << " " << threads;
                }
            }

    // Texture bytes t0, t1 over alpha 200. Amount 0: c = 255, bytes below 255 clear the
    // alpha, and 255 does too ((255 - 255) / 255 plain, 0 / 0 taken as 0 stretched).
    // Amount 1 stretched scales by t / 255. Just below 1 c is 0 as for amount 1: the
    // alpha stays (the plain form would divide by c = 0).
    struct Case { uint8_t t0, t1; float amount; bool stretch; uint32_t alpha0, alpha1; };

    for (const auto& c : { Case { 254, 255, 0.0f, true, 0, 0 }, Case { 254, 255, 0.0f, false, 0, 0 },
                           Case { 51, 255, 1.0f, true, 40, 200 }, Case { 51, 255, 0.999f, false, 200, 200 } })
    {
        SxImageAlphaByte texels (2, 1);
        texels.setPixel (c.t0, 0, 0);
        texels.setPixel (c.t1, 1, 0);
        SxImageRgbaBytes image (2, 1);
        image.fill (argb (200, 1, 2, 3));
        // Source and target are the same image here, so working in place is covered as well.
        applyTextureToAlpha (image, image, texels, 1.0f, c.amount, c.stretch);
        EXPECT_EQ (image.getPixel (0, 0), argb (c.alpha0, 1, 2, 3)) << c.amount << " " << c.stretch;
        EXPECT_EQ (image.getPixel (1, 0), argb (c.alpha1, 1, 2, 3)) << c.amount << " " << c.stretch;
    }

    // Scales that are not finite and positive count as 1; a tiny one gives 1 x 1.
    for (const float scale : { 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Both targets start equal, so a difference can come from the scale alone.
        auto a = randomImage (13, 11, 30), b = randomImage (13, 11, 30);
        applyTextureToAlpha (*source, *a, *texture, scale, 0.5f, true);
        applyTextureToAlpha (*source, *b, *texture, 1.0f, 0.5f, true);
        EXPECT_TRUE (samePixels (*a, *b)) << scale;
    }

    auto tiny = randomImage (13, 11, 30), expectedTiny = randomImage (13, 11, 30);
    // 11 x 0.000001 is cut to 0 and raised to 1, so one texel decides the whole image.
    applyTextureToAlpha (*source, *tiny, *texture, 1.0e-6f, 0.5f, true);
    referenceTextureToAlpha (*source, *expectedTiny, *texture, 1.0e-6f, 0.5f, true);
    EXPECT_TRUE (samePixels (*tiny, *expectedTiny));

    // An empty texture changes nothing.
    auto untouched = randomImage (5, 5, 31);
    const auto before = untouched->clone();
    applyTextureToAlpha (*untouched, *untouched, SxImageAlphaByte(), 1.0f, 0.5f, true);
    EXPECT_TRUE (samePixels (*untouched, *before));
}

TEST (PencilTexture, MasksDarkenByTheTexture)
{
    const auto texture = randomPlane (9, 13, 40);

    for (const bool raw : { true, false })
        for (const float scale : { 1.0f, 0.6f, 2.5f })
            for (const float amount : { 0.0f, 0.5f, 1.0f, 1.3f })
            {
                auto expected = randomPlane (40, 30, 41);
                referenceTextureToMask (*expected, *texture, scale, 0.35f, raw, amount);

                for (const int threads : threadCounts())
                {
                    ThreadCountScope scope (threads);
                    // The mask is input and output at once, so each run needs a fresh plane from
                    // the same seed as the reference.
                    auto mask = randomPlane (40, 30, 41);
                    applyTextureToMask (*mask, *texture, scale, 0.35f, raw, amount);
                    ASSERT_TRUE (samePixels (*mask, *expected)) << raw << " " << scale << " " << amount << " " << threads;
                }
            }
}

TEST (PencilStrokes, HostileStrokesEndWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Nothing is expected of the pixels: the test passes when the calls return.
    std::vector<SxStroke> strokes;
    strokes.push_back (strokeOf ({ at (nan, 3.0f), at (3.0f, nan), at (inf, -inf), at (1e30f, 1e30f), at (-1e30f, 5.0f), at (4.0f, 4.0f) }, argb (255, 1, 1, 1), 1.0f));
    strokes.push_back (strokeOf ({}, argb (255, 1, 1, 1), 1.0f));
    strokes.push_back (strokeOf ({ at (5.0f, 5.0f), at (6.0f, 7.0f) }, argb (255, 1, 1, 1), nan));
    // At a spacing of a fraction of a pixel, resampling this whole line would yield far more
    // points than memory holds, so the call can return only if the part off the canvas is not
    // stepped through.
    strokes.push_back (strokeOf ({ at (0.0f, 0.0f), at (1e30f, 1e30f) }, argb (255, 1, 1, 1), 1e30f));

    for (const float diameter : { 10.0f, 1.0e6f, nan, -5.0f })
    {
        SxPencilBrush brush (diameter, 1.0f, 1.0f);
        SxImageRgbaBytes canvas (16, 16);
        renderPencilStrokes (canvas, strokes, brush, 0.5f, nullptr, 1.0f, true);
        renderPencilStrokesTable (canvas, strokes, brush, true);
        SxImageAlphaByte texture (3, 3);
        // Resampling is off here, so the raw points, including those that are not numbers, reach
        // the dabs directly, together with a gain that is not a number and an enormous texture
        // scale.
        renderPencilStrokes (canvas, strokes, brush, nan, &texture, 1.0e30f, false);
        SxImageRgbaBytes empty;
        // An empty canvas has no pixel to paint, and the render must still end.
        renderPencilStrokes (empty, strokes, brush, 0.5f, &texture, 1.0f, true);
    }
}

/*
 * These tests hold the wet paint renderer to a slow, direct restatement of its rules, byte for
 * byte. A stroke is walked point by point; at each point a dab first lifts canvas colour into a
 * small paint image and then lays that paint down through the brush tip, both by one integer
 * mixing step. The paint image carries over from dab to dab within a stroke, so a single
 * difference spreads into later dabs. The tests climb from the lookup tables through the mix and
 * the single dab to whole renders with several thread counts and extreme input.
 */
#include "artistic/strokes/SxWetPaint.h"
#include "core/base/SxRandom.h"
#include "core/base/SxTestHooks.h"
#include "core/geometry/SxPolyline.h"
#include "filters/brush/SxBrush.h"
#include "tests/artistic/SxArtisticTestSupport.h"
#include "tests/artistic/SxStrokeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace artistictest;
using namespace stroketest;

namespace
{
// Channel 0 is alpha and 1 to 3 are the colours, in memory order.
uint32_t channel (uint32_t p, int i) { return (p >> (8 * i)) & 0xffu; }


//==============================================================================
// The tables, the mixing step, the dab and the renderer as written.

int tableM (int i, int j) { return clampByte ((int) std::round ((float) j / 255.0f * (float) i)); }
// Alpha i covered with weight j, truncated: 100 with 128 gives 100 + 77.8, so 177. The result is
// not below either input.
int tableU (int i, int j) { return (int) ((float) ((255 - i) * j) / 255.0f + (float) i); }
// The share i / j on a scale of 255, rounded: 50 of 200 gives 64. A zero divisor yields 0 instead
// of a division.
int tableD (int i, int j) { return j == 0 ? 0 : clampByte ((int) std::round ((double) i / (double) j * 255.0)); }

// Mixes colour s into p with weight w. For p's alpha 100 and w = 128 the new alpha is 177, the
// factor for s is 184 and the factor for p is 71, so a channel of 200 over 50 becomes 144 + 14 =
// 158. The alpha of s is not read; callers have to work it into w.
void referenceMix (uint32_t& p, uint32_t s, int w)
{
    const int a = tableU ((int) (p & 0xffu), w);

    // The alpha is zero only when both p's alpha and w are zero, and the pixel is then left as it
    // is.
    if (a == 0)
        return;

    const int f = tableD (w, a), f2 = tableD (a - w, a);
    const int g = f + f2 > 256 ? f2 : 255 - f;
    uint32_t out = (uint32_t) a;

    // Alpha is already in place, so the loop starts at 1. The mask keeps a sum from spilling into
    // the next channel.
    for (int c = 1; c < 4; ++c)
        out |= (uint32_t) ((tableM ((int) channel (s, c), f) + tableM ((int) channel (p, c), g)) & 0xff) << (8 * c);

    p = out;
}

// The paint is addressed by tip coordinates, not canvas coordinates, so it must be at least as
// large as the tip. Both images are changed, and the caller passes the same paint to the next dab.
void referenceDab (SxImageRgbaBytes& canvas, SxImageRgbaBytes& paint, const SxStrokePoint& point, const SxImageAlphaByte& tip,
                   float deposit, float pickup)
{
    // The strengths are truncated to whole steps of 255: 0.5 becomes 127.
    const int dep = (int) (deposit * 255.0f), pick = (int) (pickup * 255.0f);

    clippedDabPixels (point, tip.width, tip.height, canvas.width, canvas.height, [&] (int col, int row, int u, int v)
    {
        const int t = tip.getPixel (u, v);

        // Where the tip is empty the dab neither lifts nor lays paint.
        if (t == 0)
            return;

        uint32_t& c = canvas.getLinePointer (row)[col];
        uint32_t& p = paint.getLinePointer (v)[u];

        if ((c & 0xffu) != 0 && pick != 0)
        {
            // Canvas alpha 255 with a pickup of 127 gives 32385, so a weight of 126. Products
            // under 256 would shift down to 0 and are skipped. The tip's value does not scale the
            // pickup.
            int w = (int) (c & 0xffu) * pick;

            if (w >= 256)
                referenceMix (p, c, w >> 8);
        }

        // Pickup has to come before this test: it can raise the paint's alpha from zero, and the
        // deposit lays down the colour just lifted.
        if ((p & 0xffu) != 0)
        {
            const int w0 = t * dep;

            // Three bytes are multiplied and shifted by 16, so the fullest deposit has a weight of
            // 253, not 255: 255 x 255 x 255 = 16581375. Small products vanish and leave the canvas
            // untouched.
            if (w0 != 0)
                if (const int w = (int) ((p & 0xffu) * (uint32_t) w0) >> 16; w != 0)
                    referenceMix (c, p, w);
        }
    });
}

/** The renderer: 360 tips (each the brush's tip, d = trunc (ceil (diameter)) square),
    resampling, the per-stroke drift from randomAt (s, seed), the dabs in order. */
void referenceRender (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush, float opacityScale,
                      int seed, bool resample, float pickup)
{
    brush.getScaledTip (1.0f);
    const int d = (int) std::ceil (brush.diameter);
    std::vector<std::unique_ptr<SxImageAlphaByte>> tips;

    for (int k = 0; k < 360; ++k)
    {
        tips.push_back (std::make_unique<SxImageAlphaByte> (d, d));

        for (int j = 0; j < d; ++j)
            for (int i = 0; i < d; ++i)
                tips.back()->setPixel (brush.getTipValue ((float) i, (float) j), i, j);
    }

    // Resampling precedes the point count check below, so a stroke of two distant points can gain
    // enough points to be drawn.
    if (resample)
        for (auto& stroke : strokes)
            if (! stroke.mLine.empty())
            {
                SxPointList out;
                // The spacing follows the diameter: 7 gives 0.25 x 4.5 x 0.3 = 0.3375. The floor
                // of 0.25 keeps it at 0.075 or more for small brushes, where the first term would
                // reach zero or below.
                resamplePolyline (stroke.mLine, out, std::max ((1.0f - (16.0f - (brush.diameter - 3.0f)) * 0.0625f) * 4.5f, 0.25f) * 0.3f);
                stroke.mLine = out;
            }

    // The truncated diameter + 1 is never smaller than the rounded-up tip size, so tip coordinates
    // stay inside the paint.
    const int side = (int) (brush.diameter + 1.0f);
    SxImageRgbaBytes paint (side, side);

    for (size_t s = 0; s < strokes.size(); ++s)
    {
        // The drift is drawn by the stroke's index, so a skipped stroke does not alter the drift
        // of those after it. A draw of 0.5 gives none.
        const double v = (2.0 * (double) randomAt ((int) s, seed) - 1.0) * (double) 0.0775f;
        // Fresh paint for each stroke; what one stroke picks up does not reach the next.
        paint.fill (strokes[s].mColor);
        const auto& line = strokes[s].mLine;

        if (line.size() <= 5)
            continue;

        // A point is mirrored in front of the line so that the first dab takes the direction of
        // the first stretch: for (3, 4) and (6.5, 6.2) it is (-0.5, 1.8).
        SxStrokePoint previous { line[0].x - (line[1].x - line[0].x), line[0].y - (line[1].y - line[0].y), 1.0f };

        for (size_t i = 0; i < line.size(); ++i)
        {
            // x comes first in atan2, so the angle is measured from the y axis. The drift grows
            // with the point's number, counting from 1.
            const float angle = (float) ((double) std::atan2 (line[i].x - previous.x, line[i].y - previous.y) + (double) (i + 1) * v);
            double degree = std::trunc ((double) angle / (2.0 * 3.14159265358979323846) * 360.0);
            // At most one turn is added or taken off, so -30 becomes 330. After long drifts the
            // value can still lie outside, and the clamp then picks the first or last tip.
            degree += degree < 0.0 ? 360.0 : (degree >= 360.0 ? -360.0 : 0.0);
            const int k = std::clamp ((int) degree, 0, 359);
            // An opacity of 0.9 at scale 0.8 gives a deposit of 0.432, which the dab truncates to
            // 110 of 255.
            referenceDab (canvas, paint, line[i], *tips[(size_t) k], strokes[s].mOpacity * opacityScale * 0.6f, pickup);
            previous = line[i];
        }
    }
}

std::vector<SxStroke> handMadeStrokes()
{
    std::vector<SxStroke> strokes;
    strokes.push_back (strokeOf ({ at (3.0f, 4.0f), at (6.5f, 6.2f), at (10.0f, 8.0f), at (14.0f, 9.5f), at (18.0f, 12.0f), at (22.0f, 14.5f) },
                                argb (255, 200, 30, 20), 0.9f));
    // Two points are too few to draw as given, but with resampling this stroke appears, so the two
    // settings differ by more than spacing.
    strokes.push_back (strokeOf ({ at (30.0f, 3.0f), at (31.0f, 8.0f) }, argb (255, 0, 0, 255), 1.0f));
    strokes.push_back (strokeOf ({ at (5.0f, 25.0f), at (9.0f, 24.0f), at (13.0f, 22.0f), at (19.0f, 20.0f), at (25.0f, 16.0f),
                                   at (31.0f, 12.0f), at (36.0f, 8.0f) }, argb (180, 10, 200, 90), 0.7f));
    strokes.push_back (strokeOf ({ at (20.0f, 2.0f), at (20.5f, 6.0f), at (21.0f, 10.0f), at (21.0f, 14.0f), at (20.0f, 20.0f),
                                   at (18.0f, 28.0f) }, argb (255, 250, 250, 0), 0.5f));
    return strokes;
}
} // namespace

//==============================================================================
TEST (WetPaint, TablesHoldTheirFormulas)
{
    const auto& tables = wetPaintTables();
    EXPECT_EQ (tables.multiply[255 * 256 + 128], 128);
    EXPECT_EQ (tables.divide[128 * 256 + 255], 128);

    // The ends of the union: onto alpha 0 the weight itself becomes the alpha, and an opaque pixel
    // stays opaque.
    for (int w = 0; w < 256; ++w)
    {
        EXPECT_EQ (tables.alphaUnion[0 * 256 + w], w);
        EXPECT_EQ (tables.alphaUnion[255 * 256 + w], 255);
    }

    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
        {
            ASSERT_EQ (tables.multiply[(size_t) (i * 256 + j)], tableM (i, j)) << i << "," << j;
            ASSERT_EQ (tables.alphaUnion[(size_t) (i * 256 + j)], tableU (i, j)) << i << "," << j;
            ASSERT_EQ (tables.divide[(size_t) (i * 256 + j)], tableD (i, j)) << i << "," << j;

            // A mix of weight w = i into a pixel whose alpha becomes a = j >= w.
            if (j >= i)
            {
                // The paint's factor is in the low byte and the pixel's in the high byte: w = 128
                // with a = 177 gives 184 and 71, stored as 18360. At w = a = 0 the pair is 0 and
                // 255, which keeps the pixel.
                const int f = tableD (i, j), f2 = tableD (j - i, j), g = f + f2 > 256 ? f2 : 255 - f;
                ASSERT_EQ (tables.factors[(size_t) (i * 256 + j)], f | g << 8) << i << "," << j;
            }
        }

    // Built once and shared: every thread sees the same tables.
    std::vector<const SxWetPaintTables*> seen (8);
    std::vector<std::thread> threads;

    // The vector has its full size before the threads start and each writes only its own element,
    // so no lock is needed. The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &wetPaintTables(); });

    for (auto& t : threads)
        t.join();

    for (const auto* t : seen)
        EXPECT_EQ (t, &tables);
}

TEST (WetPaint, MixFollowsTheTablesForEveryAlphaAndWeight)
{
    // Every pixel alpha and weight on every path, the colour channels stepping through
    // every value so that each factor meets each channel value across the loop.
    for (const auto path : { SxSimdPath::scalar, SxSimdPath::sse2 })
    {
        if (! isSimdPathAvailable (path))
            continue;

        const auto previousPath = limitSimdPathForTesting (path);

        // 254 is the largest weight that a full-strength pickup yields (255 x 255 shifted down by
        // 8).
        for (int w = 1; w < 255; ++w)
            for (int alpha = 0; alpha < 256; ++alpha)
                for (int k = 0; k < 4; ++k)
                {
                    const auto value = [&] (int c) { return (uint32_t) ((w * 7 + alpha * 13 + k * 64 + c * 85) & 0xff); };
                    // The source's alpha runs against the pixel's, so a mix that wrongly read it
                    // would differ from the reference.
                    const uint32_t s = argb ((uint32_t) (255 - alpha), value (0), value (1), value (2));
                    const uint32_t start = (uint32_t) alpha | value (2) << 8 | (255 - value (1)) << 16 | (255 - value (0)) << 24;
                    uint32_t p = start, expected = start;
                    mixWetPaint (p, s, (uint32_t) w);
                    referenceMix (expected, s, w);
                    ASSERT_EQ (p, expected) << (int) path << ": " << w << " " << alpha << " " << k;
                }

        // The path limit outlasts the loop, so it is put back before the next path and the later
        // tests.
        limitSimdPathForTesting (previousPath);
    }
}

TEST (WetPaint, DabsPickUpAndDeposit)
{
    // Opaque paint through a full tip at deposit 1 onto an opaque pixel: w = 253, f = 253,
    // g = 2, each channel round (253 / 255 paint) + round (2 / 255 canvas).
    SxBrush hard (6.0f, 0.0f, 1.0f);
    hard.buildTip();
    const uint32_t paintColour = argb (255, 200, 100, 7), canvasColour = argb (255, 10, 250, 128);
    SxImageRgbaBytes canvas (12, 12), paint (7, 7);
    canvas.fill (canvasColour);
    paint.fill (paintColour);
    wetPaintDab (canvas, paint, at (6.0f, 6.0f), hard, 1.0f, 0.0f, 0.0f, nullptr);

    // Worked out, the three channels are 198 + 0, 99 + 2 and 7 + 1. Paint and canvas parts are
    // rounded separately before they are added.
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ (channel (canvas.getPixel (6, 6), c),
                   (uint32_t) (std::lround (253.0 / 255.0 * channel (paintColour, c)) + std::lround (2.0 / 255.0 * channel (canvasColour, c))))
            << c;

    EXPECT_EQ (channel (canvas.getPixel (6, 6), 0), 255u);
    EXPECT_EQ (paint.getPixel (3, 3), paintColour); // pickup 0 leaves the paint

    // Deposit 0 leaves the canvas; a transparent canvas gives no pickup; transparent paint
    // deposits nothing.
    canvas.fill (canvasColour);
    wetPaintDab (canvas, paint, at (6.0f, 6.0f), hard, 0.0f, 0.0f, 1.0f, nullptr);
    EXPECT_EQ (canvas.getPixel (6, 6), canvasColour);
    EXPECT_NE (paint.getPixel (3, 3), paintColour); // ... but it picked up

    SxImageRgbaBytes clear (12, 12);
    paint.fill (paintColour);
    wetPaintDab (clear, paint, at (6.0f, 6.0f), hard, 0.0f, 0.0f, 1.0f, nullptr);
    EXPECT_EQ (paint.getPixel (3, 3), paintColour);

    SxImageRgbaBytes clearPaint (7, 7);
    wetPaintDab (canvas, clearPaint, at (6.0f, 6.0f), hard, 1.0f, 0.0f, 0.0f, nullptr);
    EXPECT_EQ (canvas.getPixel (6, 6), canvasColour);

    // Against the rule over random pixels, positions and weights.
    SxBrush soft (9.0f, 0.7f, 0.9f);
    soft.buildTip();
    const auto& tip = *soft.getScaledTip (1.0f);

    for (int trial = 0; trial < 40; ++trial)
    {
        const auto start = randomImage (30, 20, (uint32_t) trial);
        const auto paintStart = randomImage (10, 10, (uint32_t) trial + 100);
        auto c1 = start->clone(), c2 = start->clone();
        auto p1 = paintStart->clone(), p2 = paintStart->clone();
        // Positions run from -3 to 32 across and -3 to 22 down on a 30 x 20 canvas, so dabs are
        // also cut off at the edges.
        const auto point = at ((float) (trial * 7 % 36) - 3.0f, (float) (trial * 5 % 26) - 3.0f);
        // Cycles of 5 and 3 meet in all 15 pairs of deposit and pickup, zero and full strength
        // included.
        const float deposit = (float) (trial % 5) / 4.0f, pickup = (float) (trial % 3) / 2.0f;
        // The changing sixth argument has no counterpart in the reference, so the result must not
        // depend on it.
        wetPaintDab (*c1, *p1, point, soft, deposit, 0.3f * (float) trial, pickup, nullptr);
        referenceDab (*c2, *p2, point, tip, deposit, pickup);
        ASSERT_TRUE (samePixels (*c1, *c2)) << trial;
        ASSERT_TRUE (samePixels (*p1, *p2)) << trial;
    }
}

TEST (WetPaint, RendererFollowsTheRuleAndRepeats)
{
    SxBrush brush (7.0f, 0.6f, 1.0f);
    brush.buildTip();

    // Six points are drawn, five are not.
    SxImageRgbaBytes five (30, 30), six (30, 30);
    std::vector<SxStrokePoint> points;

    for (int i = 0; i < 6; ++i)
        points.push_back (at (5.0f + 3.0f * (float) i, 8.0f + 2.0f * (float) i));

    // Resampling is off, so the number of points given is the number that the limit sees.
    renderWetPaintStrokes (six, { strokeOf (points, argb (255, 9, 9, 9), 1.0f) }, brush, 1.0f, 3, false, 0.2f);
    points.pop_back();
    renderWetPaintStrokes (five, { strokeOf (points, argb (255, 9, 9, 9), 1.0f) }, brush, 1.0f, 3, false, 0.2f);
    EXPECT_TRUE (samePixels (five, SxImageRgbaBytes (30, 30)));
    // (8, 10) is the second point of the line.
    EXPECT_NE (six.getPixel (8, 10), 0u);

    const auto start = randomImage (40, 30, 50);

    for (const bool resample : { false, true })
        for (const int seed : { 0, 17 })
        {
            auto expected = start->clone();
            referenceRender (*expected, handMadeStrokes(), brush, 0.8f, seed, resample, 0.4f);
            // Makes sure that the reference has painted something; otherwise two unchanged images
            // would pass.
            ASSERT_FALSE (samePixels (*expected, *start));

            for (const int threads : threadCounts())
            {
                ThreadCountScope scope (threads);
                auto canvas = start->clone();
                renderWetPaintStrokes (*canvas, handMadeStrokes(), brush, 0.8f, seed, resample, 0.4f);
                ASSERT_TRUE (samePixels (*canvas, *expected)) << resample << " " << seed << " " << threads;
            }
        }
}

TEST (WetPaint, LinesReachingFarOutsideFollowTheRule)
{
    // Long stretches off the canvas, crossing it and turning outside: only the dabs near
    // the canvas are laid, with the drift and paint of the whole line.
    SxBrush brush (7.0f, 0.6f, 1.0f);
    brush.buildTip();
    const auto strokes = farReachingStrokes (argb (255, 200, 30, 20), argb (200, 10, 200, 90));
    const auto start = randomImage (40, 30, 51);
    auto expected = start->clone(), canvas = start->clone();
    // The reference walks the whole resampled line. Dabs off the canvas change no pixels, but they
    // still advance the point number that drives the drift.
    referenceRender (*expected, strokes, brush, 0.8f, 5, true, 0.4f);
    renderWetPaintStrokes (*canvas, strokes, brush, 0.8f, 5, true, 0.4f);
    ASSERT_FALSE (samePixels (*expected, *start));
    EXPECT_TRUE (samePixels (*canvas, *expected));
}

TEST (WetPaint, RunsOfDabsAtOnePointFollowTheRule)
{
    // Repeated points, and a stretch too long to measure in float (its length squared
    // overflows): all 32767 points of that stretch lie on its start, dab after dab.
    SxBrush brush (7.0f, 0.6f, 1.0f);
    brush.buildTip();
    // Between equal points atan2 (0, 0) is 0, so only the drift turns the dab. Repeats cannot be
    // merged: each one mixes again into what the last left on canvas and paint.
    const std::vector<SxStroke> strokes {
        strokeOf ({ at (5.0f, 5.0f), at (5.0f, 5.0f), at (5.0f, 5.0f), at (8.0f, 7.0f), at (8.0f, 7.0f), at (8.0f, 7.0f),
                    at (8.0f, 7.0f), at (9.0f, 9.0f) }, argb (255, 200, 30, 20), 0.9f),
        strokeOf ({ at (10.0f, 10.0f), at (14.0f, 12.0f), at (3.0e19f, 12.0f), at (20.0f, 20.0f) }, argb (200, 10, 200, 90), 0.7f),
    };
    const auto start = randomImage (30, 25, 52);

    for (const bool resample : { false, true })
    {
        auto expected = start->clone(), canvas = start->clone();
        referenceRender (*expected, strokes, brush, 0.8f, 5, resample, 0.4f);
        renderWetPaintStrokes (*canvas, strokes, brush, 0.8f, 5, resample, 0.4f);
        ASSERT_FALSE (samePixels (*expected, *start));
        EXPECT_TRUE (samePixels (*canvas, *expected)) << resample;
    }
}

TEST (WetPaint, HostileStrokesEndWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<SxStroke> strokes;
    strokes.push_back (strokeOf ({ at (nan, 3.0f), at (3.0f, nan), at (inf, -inf), at (1e30f, 1e30f), at (-1e30f, 5.0f),
                                   at (4.0f, 4.0f), at (5.0f, 6.0f), at (7.0f, 7.0f) }, argb (255, 1, 1, 1), 1.0f));
    strokes.push_back (strokeOf ({}, argb (255, 1, 1, 1), 1.0f));
    // Seven equal points pass the length limit, so the NaN opacity reaches the drawing code.
    strokes.push_back (strokeOf (std::vector<SxStrokePoint> (7, at (5.0f, 5.0f)), argb (255, 1, 1, 1), nan));
    strokes.push_back (strokeOf ({ at (0.0f, 0.0f), at (1e30f, 1e30f), at (2.0f, 2.0f), at (3.0f, 2.0f), at (4.0f, 2.0f), at (5.0f, 2.0f) },
                                argb (255, 1, 1, 1), 1e30f));

    // The huge, NaN and negative diameters test how sizes derived from the brush are handled. No
    // pixels are compared; the calls have to return, also for an image without pixels.
    for (const float diameter : { 10.0f, 1.0e6f, nan, -5.0f })
    {
        SxBrush brush (diameter, 0.5f, 1.0f);
        SxImageRgbaBytes canvas (16, 16);
        canvas.fill (argb (255, 100, 100, 100));
        renderWetPaintStrokes (canvas, strokes, brush, 1.0f, 1, true, 0.5f);
        renderWetPaintStrokes (canvas, strokes, brush, nan, 1, false, nan);
        renderWetPaintStrokes (canvas, strokes, brush, 1e30f, -1, false, 1e30f);
        SxImageRgbaBytes empty;
        renderWetPaintStrokes (empty, strokes, brush, 1.0f, 1, true, 0.5f);
    }
}

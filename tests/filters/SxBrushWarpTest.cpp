/*
 * Checks brush tips, the blending of a colour over a pixel, and displacement fields that strokes
 * edit and images are rendered through. Tips come first because the restore test takes its
 * expected weights from an SxBrush. In the warp tests a stroke changes the offset pairs of a
 * Field, or the test writes them directly, and applyDisplacementField then reads the source at
 * each pixel's position plus its offset. Extreme numbers, NaN and unknown modes are passed as
 * well, to pin down the limits and the fallbacks.
 */
#include "filters/brush/SxBrush.h"
#include "filters/warp/SxDisplacementWarp.h"

#include "SxFilterTestUtils.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

using namespace filtertest;

TEST (Brush, TipSizesAndProfile)
{
    struct Case
    {
        float diameter;
        // Expected side in pixels: the diameter rounded up, at least 1 and at most 4096. NaN also
        // ends at 1.
        int size;
    };
    for (const auto& c : { Case { 0.005f, 1 }, Case { 10.0f, 10 }, Case { 10.02f, 11 }, Case { 0.0f, 1 }, Case { 1.0e9f, 4096 }, Case { std::numeric_limits<float>::quiet_NaN(), 1 } })
    {
        SxBrush brush (c.diameter, 1.0f, 1.0f);
        brush.buildTip();
        const auto* tip = brush.getScaledTip (1.0f);
        EXPECT_EQ (tip->width, c.size) << c.diameter;
        EXPECT_EQ (tip->height, c.size) << c.diameter;
    }

    // Diameter 10, softness 1, opacity 1: 255 only at (5, 5), 228 beside, 0 from d = 5.
    SxBrush soft (10.0f, 1.0f, 1.0f);
    // Asked for without buildTip(), unlike the brushes above, so getScaledTip has to build the tip
    // itself when needed. The brush keeps the tip; the pointer is not the caller's to delete.
    const auto* tip = soft.getScaledTip (1.0f);
    EXPECT_EQ (tip->getPixel (5, 5), 255);
    EXPECT_EQ (tip->getPixel (4, 5), 228);
    EXPECT_EQ (tip->getPixel (6, 5), 228);
    EXPECT_EQ (tip->getPixel (5, 4), 228);
    EXPECT_EQ (tip->getPixel (5, 6), 228);
    EXPECT_EQ (tip->getPixel (0, 5), 0);
    EXPECT_EQ (tip->getPixel (0, 0), 0);
    // Counts over the whole 10 x 10 tip, so a second full pixel anywhere would fail, not just one
    // beside the centre.
    int full = 0;
    for (int i = 0; i < 100; ++i)
        full += tip->pixels[i] == 255 ? 1 : 0;
    EXPECT_EQ (full, 1);

    // Softness 0: a hard disc of trunc (opacity x 255) where d < R.
    SxBrush hard (10.0f, 0.0f, 0.5f);
    const auto* disc = hard.getScaledTip (1.0f);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            // The centre lies on pixel (5, 5), not between pixels 4 and 5, so the disc is
            // lopsided: column 0 is at distance 5 and empty, while column 9 is at distance 4 and
            // filled with trunc (127.5) = 127.
            const float d = std::sqrt ((x - 5.0f) * (x - 5.0f) + (y - 5.0f) * (y - 5.0f));
            EXPECT_EQ (disc->getPixel (x, y), d < 5.0f ? 127 : 0) << x << "," << y;
        }
    EXPECT_EQ (hard.getTipValue (5.0f, 5.0f), 127);
    EXPECT_EQ (hard.getTipValue (-1.0f, 5.0f), 0);
    EXPECT_EQ (hard.getTipValue (50.0f, 5.0f), 0);
}

TEST (Brush, ScaledTipsAndPattern)
{
    SxBrush brush (10.0f, 1.0f, 1.0f);
    auto* tip = brush.getScaledTip (1.0f);
    // Equal pointers show that a tip is cached per scale and not rebuilt on each request.
    EXPECT_EQ (brush.getScaledTip (1.0f), tip);
    // The scaled diameter of 0.1 still gives one pixel.
    auto* small = brush.getScaledTip (0.01f);
    EXPECT_EQ (small->width, 1);
    EXPECT_EQ (small->height, 1);
    auto* half = brush.getScaledTip (0.5f);
    EXPECT_EQ (half->width, 5);
    EXPECT_EQ (brush.getScaledTip (0.5f), half);
    EXPECT_EQ (brush.getScaledTip (1.0e30f)->width, (int) SxBrush::maxTipDiameter);
    EXPECT_EQ (brush.getScaledTip (std::numeric_limits<float>::quiet_NaN())->width, 1);

    // A pattern scales every byte: trunc (pattern x profile); the height follows its aspect.
    auto pattern = std::make_unique<SxImageAlphaByte> (4, 2);
    std::fill (pattern->pixels, pattern->pixels + 8, (uint8_t) 100);
    SxBrush patterned (8.0f, 0.0f, 1.0f);
    // The brush takes ownership of the pattern, so the local pointer is empty afterwards. It is
    // set before buildTip() so that the tip is made with it: 8 wide, and 8 x 2 / 4 = 4 high.
    patterned.setPattern (std::move (pattern));
    patterned.buildTip();
    const auto* p = patterned.getScaledTip (1.0f);
    EXPECT_EQ (p->width, 8);
    EXPECT_EQ (p->height, 4);
    EXPECT_EQ (p->getPixel (4, 2), 100);
    EXPECT_EQ (p->getPixel (0, 0), 0);
}

TEST (Brush, BlendColorOverPixel)
{
    // Byte 0 is alpha and the other three are colour channels; the last argument is the coverage,
    // from 0 to 255.
    uint8_t pixel[4] = { 200, 10, 20, 30 };
    const uint8_t opaque[4] = { 255, 250, 150, 50 };
    blendColorOverPixel (pixel, opaque, 255);
    EXPECT_EQ (std::vector<int> (pixel, pixel + 4), (std::vector<int> { 255, 250, 150, 50 }));

    uint8_t kept[4] = { 200, 10, 20, 30 };
    blendColorOverPixel (kept, opaque, 0);
    EXPECT_EQ (std::vector<int> (kept, kept + 4), (std::vector<int> { 200, 10, 20, 30 }));

    uint8_t clear[4] = { 0, 0, 0, 0 };
    // A clear pixel has no weight, so the colour arrives undiluted and only alpha takes the
    // coverage.
    blendColorOverPixel (clear, opaque, 128);
    EXPECT_EQ (std::vector<int> (clear, clear + 4), (std::vector<int> { 128, 250, 150, 50 }));

    // Half over half: a = 128, d = round (128 x 127 / 255) = 64, channels the weighted mean.
    uint8_t mixed[4] = { 128, 0, 100, 200 };
    const uint8_t colour[4] = { 255, 200, 100, 0 };
    blendColorOverPixel (mixed, colour, 128);
    // The total weight is 128 + 64 = 192. The expected channels repeat the float multiplication by
    // its reciprocal, so truncation acts on the same rounded product; they come to 133, 100 and
    // 66.
    const auto q = (float) (1.0 / 192.0);
    EXPECT_EQ (mixed[0], 192);
    EXPECT_EQ (mixed[1], (int) ((float) (200 * 128 + 0 * 64) * q));
    EXPECT_EQ (mixed[2], (int) ((float) (100 * 128 + 100 * 64) * q));
    EXPECT_EQ (mixed[3], (int) ((float) (0 * 128 + 200 * 64) * q));
}

//==============================================================================
namespace
{
// Owns the offsets and a DisplacementField that points into them. Resizing pairs would leave that
// pointer dangling, and a copied Field would still point at the first one's data.
struct Field
{
    Field (int w, int h)
        : pairs ((size_t) (w * h * 2), 0.0f) { field = { pairs.data(), w, h }; }
    // Two floats per pixel, x offset then y offset, row by row: pixel (x, y) starts at 2 * (y * w
    // + x).
    std::vector<float> pairs;
    DisplacementField field;
};
} // namespace

TEST (DisplacementWarp, RenderingSamplesAtTheOffsets)
{
    auto src = makeNoiseRgba (12, 9, 4);
    Field f (12, 9);
    SxImageRgbaBytes dst (12, 9);
    dst.applyDisplacementField (*src, f.field, 1.0f, nullptr);
    EXPECT_TRUE (dst.isEqualTo (*src));

    // Whole-pixel offsets copy the pixel there; offsets outside give the unmoved pixel.
    f.pairs[(size_t) (2 * (3 * 12 + 4))] = 2.0f; // (4, 3) reads (6, 3)
    f.pairs[(size_t) (2 * (5 * 12 + 1)) + 1] = 30.0f; // (1, 5) points below the image
    f.pairs[(size_t) (2 * (0 * 12 + 0))] = -0.5f; // (0, 0) points left of the image
    f.pairs[(size_t) (2 * (7 * 12 + 7))] = std::numeric_limits<float>::quiet_NaN();
    // Pixel (4, 3) has its pair at indices 80 and 81. A position that falls outside the image, or
    // is NaN, falls back to the pixel's own place instead of the nearest edge.
    dst.applyDisplacementField (*src, f.field, 1.0f, nullptr);
    EXPECT_EQ (dst.getPixel (4, 3), src->getPixel (6, 3));
    EXPECT_EQ (dst.getPixel (1, 5), src->getPixel (1, 5));
    EXPECT_EQ (dst.getPixel (0, 0), src->getPixel (0, 0));
    EXPECT_EQ (dst.getPixel (7, 7), src->getPixel (7, 7));

    // A half-pixel offset is the bilinear sample.
    f.pairs[(size_t) (2 * (3 * 12 + 4))] = 0.5f;
    dst.applyDisplacementField (*src, f.field, 1.0f, nullptr);
    uint32_t expected = 0;
    src->sampleAt (expected, 4.5f, 3.0f, 1);
    EXPECT_EQ (dst.getPixel (4, 3), expected);

    // An area: only its pixels are written; the empty value means the whole image.
    SxImageRgbaBytes areaDst (12, 9);
    const SxBounds area { 3.0f, 2.0f, 5.0f, 4.0f };
    areaDst.applyDisplacementField (*src, f.field, 1.0f, &area);
    // Both edges of the area are included, so 3 x 3 pixels may be written; the rest must keep the
    // zeros of a new image.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
            if (! inside)
            {
                EXPECT_EQ (areaDst.getPixel (x, y), 0u);
            }
        }
    const SxBounds empty = SxBounds::empty();
    SxImageRgbaBytes whole (12, 9);
    whole.applyDisplacementField (*src, f.field, 1.0f, &empty);
    dst.applyDisplacementField (*src, f.field, 1.0f, nullptr);
    EXPECT_TRUE (whole.isEqualTo (dst));

    // The same image as source and destination reads a copy.
    auto same = src->clone();
    same->applyDisplacementField (*same, f.field, 1.0f, nullptr);
    EXPECT_TRUE (same->isEqualTo (dst));

    // A field smaller than the image: the rest is not touched.
    Field small (5, 4);
    SxImageRgbaBytes partial (12, 9);
    // The offsets are zero, so covered pixels are plain copies. (4, 3) is the last one the 5 x 4
    // field covers; (5, 3) and (4, 4) lie just past it.
    partial.applyDisplacementField (*src, small.field, 1.0f, nullptr);
    EXPECT_EQ (partial.getPixel (4, 3), src->getPixel (4, 3));
    EXPECT_EQ (partial.getPixel (5, 3), 0u);
    EXPECT_EQ (partial.getPixel (4, 4), 0u);
}

TEST (DisplacementWarp, StrokesEditTheField)
{
    // A push stroke of one point moves nothing.
    Field f (40, 30);
    // A stroke lists its points, the brush diameter and the mode. Here 0 restores, 1 pushes, 2
    // bloats, 3 pinches, and 4 and 5 twirl. A push needs motion between points, and one point has
    // none.
    WarpStroke push { { SxStrokePoint { 20.0f, 15.0f } }, 10.0f, 1, 1.0f };
    f.field.applyStroke (push);
    EXPECT_TRUE (std::all_of (f.pairs.begin(), f.pairs.end(), [] (float v)
                              { return v == 0.0f; }));

    // A restore stroke of one point scales the offsets under the tip by 1 - 0.5 w.
    std::fill (f.pairs.begin(), f.pairs.end(), 4.0f);
    WarpStroke restore { { SxStrokePoint { 20.0f, 15.0f } }, 10.0f, 0, 1.0f };
    f.field.applyStroke (restore);
    SxBrush brush (10.0f, 1.0f, 1.0f);
    const auto* tip = brush.getScaledTip (1.0f);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // The tip is centred on the point, so its top left corner is at (20 - 5, 15 - 5).
            const int tx = x - 15, ty = y - 10;
            const float w = (tx >= 0 && ty >= 0 && tx < 10 && ty < 10) ? (float) tip->getPixel (tx, ty) / 255.0f : 0.0f;
            // With full weight 4 becomes 2. Beside the centre w = 228 / 255, which gives about
            // 2.21; outside the tip w is 0 and the offset stays 4.
            const float expected = (1.0f - w) * 4.0f + w * (0.5f * 4.0f);
            ASSERT_FLOAT_EQ (f.pairs[(size_t) (2 * (y * 40 + x))], expected) << x << "," << y;
        }

    // A push along a path drags the offsets against the motion.
    Field g (40, 30);
    WarpStroke drag { { SxStrokePoint { 10.0f, 15.0f }, SxStrokePoint { 30.0f, 15.0f } }, 8.0f, 1, 1.0f };
    g.field.applyStroke (drag);
    // The path runs to the right, yet the x offset is negative: the pixel reads from its left,
    // which makes the picture appear to move right.
    EXPECT_LT (g.pairs[(size_t) (2 * (15 * 40 + 20))], 0.0f);
    EXPECT_FLOAT_EQ (g.pairs[(size_t) (2 * (15 * 40 + 20)) + 1], 0.0f);

    // Bloat samples nearer the centre (the offset points toward it: a magnified
    // middle); pinch samples farther out.
    Field b (40, 30), p (40, 30);
    b.field.applyStroke ({ { SxStrokePoint { 20.0f, 15.0f } }, 12.0f, 2, 1.0f });
    p.field.applyStroke ({ { SxStrokePoint { 20.0f, 15.0f } }, 12.0f, 3, 1.0f });
    // Columns 23 and 17 lie three pixels either side of the centre at 20, so offsets toward it
    // have opposite signs.
    EXPECT_LT (b.pairs[(size_t) (2 * (15 * 40 + 23))], 0.0f);
    EXPECT_GT (b.pairs[(size_t) (2 * (15 * 40 + 17))], 0.0f);
    EXPECT_FLOAT_EQ (p.pairs[(size_t) (2 * (15 * 40 + 23))], -b.pairs[(size_t) (2 * (15 * 40 + 23))]);

    // Twirls turn opposite ways.
    Field t4 (40, 30), t5 (40, 30);
    t4.field.applyStroke ({ { SxStrokePoint { 20.0f, 15.0f } }, 12.0f, 4, 1.0f });
    t5.field.applyStroke ({ { SxStrokePoint { 20.0f, 15.0f } }, 12.0f, 5, 1.0f });
    // Index of the y offset at (23, 15), level with the centre. A rotation moves such a point
    // mainly up or down, so the sign of this value tells the direction of the turn.
    const size_t i = (size_t) (2 * (15 * 40 + 23)) + 1;
    EXPECT_LT (t4.pairs[i] * t5.pairs[i], 0.0f);
}

TEST (DisplacementWarp, HostileStrokesFinish)
{
    Field f (30, 20);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const ProcessCpuTimer cpu;
    std::vector<WarpStroke> strokes {
        { { SxStrokePoint { 5.0f, 5.0f } }, 1.0f, 4, 1.0f }, // one-pixel tip: twirl divides by 1
        { { SxStrokePoint { 5.0f, 5.0f } }, 1.0f, 5, 1.0f },
        { { SxStrokePoint { 5.0f, 5.0f } }, 10.0f, 6, 1.0f }, // unknown mode
        { { SxStrokePoint { 5.0f, 5.0f } }, 10.0f, -1, 1.0f },
        { { SxStrokePoint { nan, 5.0f }, SxStrokePoint { inf, 1.0f } }, 10.0f, 1, 1.0f },
        { { SxStrokePoint { 1.0e30f, -1.0e30f }, SxStrokePoint { -1.0e30f, 1.0e30f } }, 10.0f, 1, 1.0f },
        { { SxStrokePoint { 5.0f, 5.0f }, SxStrokePoint { 6.0f, 5.0f } }, 1.0e9f, 3, 1.0f },
        { { SxStrokePoint { 5.0f, 5.0f }, SxStrokePoint { 9.0f, 5.0f } }, nan, 2, nan },
        { {}, 10.0f, 0, 1.0f },
    };
    // All strokes edit one field and its values are not examined; only the time counts. Stepping
    // pixel by pixel along the 1e30 path, for instance, would not end.
    f.field.applyStrokes (strokes);
    EXPECT_LT (cpu.seconds(), 20);

    // A new field, since the strokes above have already changed f.
    Field unknown (30, 20);
    unknown.field.applyStroke ({ { SxStrokePoint { 5.0f, 5.0f } }, 10.0f, 6, 1.0f });
    EXPECT_TRUE (std::all_of (unknown.pairs.begin(), unknown.pairs.end(), [] (float v)
                              { return v == 0.0f; }));

    Field one (30, 20);
    std::fill (one.pairs.begin(), one.pairs.end(), 1.0f);
    // Starts from offsets of 1 so the twirl has values to work on; a division by a zero radius
    // would show up as NaN or infinity.
    one.field.applyStroke ({ { SxStrokePoint { 5.0f, 5.0f } }, 1.0f, 4, 1.0f });
    EXPECT_TRUE (std::all_of (one.pairs.begin(), one.pairs.end(), [] (float v)
                              { return std::isfinite (v); }));
}

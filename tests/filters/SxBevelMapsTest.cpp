/*
 * Checks the bevel renderers byte by byte against slow reference versions and against values
 * worked out by hand. The reference path finds the edge pixels of a mask, takes the highest cone
 * over those near each pixel, then applies an optional profile. The opposite side of the bevel
 * needs no second reference: the mask is inverted before that path and, for plain heights, the
 * result is inverted after it. Further tests cover the ring, the soft bevel, mask multiplication,
 * the distance ramp, rendering in place and extreme radii.
 */
#include "filters/grey/SxBevelMaps.h"

#include "filters/SxBoxBlur.h"

#include "SxFilterTestUtils.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace filtertest;

namespace
{
/** A profile that bends the ramp, to check that the profile sees every pixel. */
/** A hard step (as the straight profile of the artistic effects). */
struct StepProfile : SxBevelCallback
{
    // Any height above 0 becomes full height, so this profile shows exactly how far the ramp
    // reaches.
    float profile (float t, float, float, float) const override { return t > 0.0f ? 1.0f : 0.0f; }
};

struct SquareProfile : SxBevelCallback
{
    // The coordinate term stays 0 for images of the sizes used here, so the result is t squared:
    // 0.5 gives 0.25.
    float profile (float t, float x, float y, float) const override { return t * t + (x + y > 1.0e9f ? 1.0f : 0.0f); }
};

/** The text's edge pixels: covered with an uncovered 8-neighbour; a missing row is
        replaced by the row itself, missing columns do not count.
    */
std::vector<uint8_t> referenceEdges (const std::vector<uint8_t>& m, int w, int h)
{
    std::vector<uint8_t> e ((size_t) (w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Bytes from 128 up count as covered. Inverting a byte swaps the two classes exactly,
            // since 127 becomes 128 and 128 becomes 127.
            if (m[(size_t) (y * w + x)] < 128)
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    // Clamping the row makes a missing row repeat neighbours already looked at,
                    // while columns outside are skipped below. The image border therefore never
                    // creates an edge, and a uniform mask has none.
                    const int yy = std::clamp (y + dy, 0, h - 1), xx = x + dx;
                    if ((dx != 0 || dy != 0) && xx >= 0 && xx < w && ! (dx == 0 && yy == y) && m[(size_t) (yy * w + xx)] < 128)
                        e[(size_t) (y * w + x)] = 1;
                }
        }
    return e;
}

/** Brute force: max (mask, the cone over every edge pixel within R columns and rows). */
std::vector<uint8_t> referenceHeights (const std::vector<uint8_t>& m, int w, int h, int R, const SxBevelCallback* profile)
{
    const auto e = referenceEdges (m, w, h);
    std::vector<uint8_t> out ((size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Starting from the mask byte means that, before the profile, a height is never below
            // the mask, and without an edge pixel in reach it is the mask itself.
            int best = m[(size_t) (y * w + x)];
            for (int yy = std::max (y - R, 0); yy <= std::min (y + R, h - 1); ++yy)
                for (int xx = std::max (x - R, 0); xx <= std::min (x + R, w - 1); ++xx)
                    if (e[(size_t) (yy * w + xx)] != 0)
                        best = std::max<int> (best, bevelConeValue (R, xx - x, yy - y));
            // The profile receives the height as 0 to 1 and its result is clamped, then truncated.
            // With the square profile a height of 127 gives 0.248, or 63.25, stored as 63.
            if (profile != nullptr)
                best = (int) (std::clamp (profile->profile ((float) best / 255.0f, (float) x, (float) y, 1.0f), 0.0f, 1.0f) * 255.0f);
            out[(size_t) (y * w + x)] = (uint8_t) best;
        }
    return out;
}

std::vector<uint8_t> bytesOf (const SxImageAlphaByte& image) { return std::vector<uint8_t> (image.pixels, image.pixels + image.width * image.height); }

std::vector<uint8_t> invertedBytes (std::vector<uint8_t> v)
{
    for (auto& b : v)
        b = (uint8_t) (255 - b);
    return v;
}

/** A blob mask with soft values at its rim. */
std::unique_ptr<SxImageAlphaByte> makeBlob (int w, int h, uint32_t seed)
{
    auto mask = makeMaskAlpha (w, h, seed);
    // About one pixel in seven, wherever it lies, is replaced by a generator byte, which puts soft
    // values on both sides of the 128 threshold.
    for (int i = 0; i < w * h; ++i)
        if (nextValue (seed) % 7 == 0)
            mask->pixels[i] = (uint8_t) nextValue (seed);
    return mask;
}
} // namespace

TEST (BevelMaps, ConeTableOfTheText)
{
    // With R = 1 these values fit 255 x (1 - d / 2), truncated: d = 1 gives 127.5 and so 127, the
    // diagonal d = 1.414 gives 74.7 and so 74, and d = 2 gives 0. The sign of an offset does not
    // matter.
    EXPECT_EQ (bevelConeValue (1, 0, 0), 255);
    EXPECT_EQ (bevelConeValue (1, 1, 0), 127);
    EXPECT_EQ (bevelConeValue (1, 0, -1), 127);
    EXPECT_EQ (bevelConeValue (1, 1, 1), 74);
    EXPECT_EQ (bevelConeValue (1, 2, 0), 0);
    EXPECT_EQ (bevelConeValue (4, 1, 0), (int) ((1.0 - 0.5 / 4) * 255));
}

TEST (BevelMaps, HeightIsTheConeMaximumOverEdgePixels)
{
    struct Case
    {
        int w, h, R;
    };
    // The sizes include single rows and columns, where neighbours are missing on both sides, and a
    // 12 x 9 image whose R of 40 reaches past every border.
    const Case cases[] = { { 1, 1, 1 }, { 1, 9, 2 }, { 9, 1, 3 }, { 2, 2, 1 }, { 17, 11, 1 }, { 23, 19, 3 }, { 40, 30, 5 }, { 40, 30, 8 }, { 12, 9, 40 }, { 33, 7, 2 } };
    const SquareProfile square;
    const StepProfile straight;
    const SxBevelCallback* profiles[] = { nullptr, &square, &straight };

    for (const auto& c : cases)
        for (const auto* profile : profiles)
            for (bool keep : { true, false })
            {
                // The seed depends on the case alone, so each profile and each value of keep
                // starts from the same mask, and a failure can be repeated.
                const uint32_t seed = (uint32_t) (c.w * 17 + c.h * 5 + c.R);
                auto src = makeBlob (c.w, c.h, seed);
                const auto before = bytesOf (*src);
                SxImageAlphaByte dst (c.w, c.h);
                renderBevelHeight (*src, dst, c.R, keep, profile);
                EXPECT_EQ (bytesOf (*src), before);

                // With keep false, the reference runs on the inverted mask and its result is
                // inverted back. The profile therefore shapes the height before that last
                // inversion.
                const auto expected = keep ? referenceHeights (before, c.w, c.h, c.R, profile)
                                           : invertedBytes (referenceHeights (invertedBytes (before), c.w, c.h, c.R, profile));
                ASSERT_EQ (bytesOf (dst), expected) << c.w << "x" << c.h << " R " << c.R << " keep " << keep;

                // This must come last, because it overwrites the source that the comparisons above
                // rely on.
                renderBevelHeight (*src, *src, c.R, keep, profile);
                ASSERT_EQ (bytesOf (*src), expected) << "in place";
            }
}

TEST (BevelMaps, SquareShapesAndUniformMasks)
{
    // A filled square: one column outside its edge gets trunc ((1 - 0.5 / R) x 255).
    for (int R : { 1, 2, 5 })
    {
        SxImageAlphaByte square (30, 30), out (30, 30);
        SxBounds box { 10.0f, 10.0f, 20.0f, 20.0f };
        square.fillRect (box, 255);
        renderBevelHeight (square, out, R, true, nullptr);
        // Column 9 is one step from the first covered column, 10. R = 1 gives 127, R = 2 gives 191
        // (from 191.25) and R = 5 gives 229 (from 229.5).
        EXPECT_EQ (out.getPixel (9, 15), (int) ((1.0 - 0.5 / R) * 255)) << R;
        EXPECT_EQ (out.getPixel (15, 15), 255);
        EXPECT_EQ (out.getPixel (9 - R, 15), 0); // distance R - 0.5 + ... beyond the ramp
        EXPECT_EQ (out.getPixel (2, 2), 0);
    }

    for (uint8_t v : { (uint8_t) 0, (uint8_t) 255 })
    {
        SxImageAlphaByte flat (12, 8), out (12, 8);
        std::fill (flat.pixels, flat.pixels + 96, v);
        for (bool keep : { true, false })
        {
            // A uniform mask has no edge pixels, so no cone is raised and both settings of keep
            // must return the mask unchanged.
            renderBevelHeight (flat, out, 3, keep, nullptr);
            EXPECT_TRUE (std::all_of (out.pixels, out.pixels + 96, [v] (uint8_t b)
                                      { return b == v; }))
                << (int) v;
        }
    }
}

TEST (BevelMaps, RingKeepsOneSideAndNeverWritesTheSource)
{
    auto src = makeBlob (40, 30, 3);
    for (bool ring : { true, false })
        for (bool keep : { true, false })
        {
            SxImageAlphaByte a (40, 30), b (40, 30);
            const auto before = bytesOf (*src);
            if (ring)
                renderBevelRing (*src, a, 4, keep, nullptr);
            else
                renderBevelHeight (*src, a, 4, keep, nullptr);
            EXPECT_EQ (bytesOf (*src), before);

            if (ring)
            {
                // true: the outer ramp masked by the inverted mask; false: the inner ramp
                // masked by the mask (0 outside).
                auto height = keep ? referenceHeights (before, 40, 30, 4, nullptr) : referenceHeights (invertedBytes (before), 40, 30, 4, nullptr);
                const auto cover = keep ? invertedBytes (before) : before;
                for (size_t i = 0; i < height.size(); ++i)
                    ASSERT_EQ (a.pixels[i], (int) ((float) cover[i] / 255.0f * (float) height[i])) << i;
                for (size_t i = 0; i < height.size(); ++i)
                {
                    // Where the cover is 0 the ring must vanish, whatever the height: at mask byte
                    // 255 with keep true, at 0 with keep false.
                    if (before[i] == (keep ? 255 : 0))
                    {
                        ASSERT_EQ (a.pixels[i], 0);
                    }
                }

                // The in-place call works on a clone because the later passes still need src.
                auto copy = src->clone();
                renderBevelRing (*copy, *copy, 4, keep, nullptr);
                EXPECT_EQ (bytesOf (*copy), bytesOf (a));
            }
        }
}

TEST (BevelMaps, SoftBevelAndMaskMultiply)
{
    SxImageAlphaByte dot (15, 15), out (15, 15), blurred (15, 15);
    dot.setPixel (255, 7, 7);
    renderSoftBevel (dot, out, 2, nullptr);
    fractionalBoxBlurAlpha (dot, blurred, 2.0f);
    // Without a profile, the soft bevel turns every non-zero blurred byte into 255, however faint
    // it is.
    for (int i = 0; i < 225; ++i)
        EXPECT_EQ (out.pixels[i], blurred.pixels[i] != 0 ? 255 : 0) << i;
    EXPECT_EQ (dot.getPixel (7, 7), 255);

    const SquareProfile square;
    renderSoftBevel (dot, out, 2, &square);
    for (int i = 0; i < 225; ++i)
    {
        const int v = blurred.pixels[i];
        // With a profile, the blurred byte itself is shaped: 51 is 0.2, squared 0.04, or 10.2,
        // stored as 10. The end values 0 and 255 stay as they are.
        const int expected = v >= 1 && v <= 254 ? (int) (((float) v / 255.0f) * ((float) v / 255.0f) * 255.0f) : v;
        EXPECT_EQ (out.pixels[i], expected) << i;
    }

    SxImageAlphaByte d (3, 1), m (3, 1);
    d.pixels[0] = 100;
    m.pixels[0] = 128;
    d.pixels[1] = 255;
    m.pixels[1] = 77;
    d.pixels[2] = 9;
    m.pixels[2] = 255;
    multiplyByMaskAlpha (d, m);
    // 100 x 128 / 255 is 50.2, stored as 50.
    EXPECT_EQ (d.pixels[0], 50);
    EXPECT_EQ (d.pixels[1], 77);
    EXPECT_EQ (d.pixels[2], 9);

    // A product landing just under v would truncate to v - 1, so all 256 mask bytes are tried.
    for (int v = 0; v < 256; ++v) // a destination byte of 255 returns the mask byte
    {
        SxImageAlphaByte full (1, 1), mask (1, 1);
        full.pixels[0] = 255;
        mask.pixels[0] = (uint8_t) v;
        multiplyByMaskAlpha (full, mask);
        ASSERT_EQ (full.pixels[0], v);
    }

    SxImageAlphaByte r (4, 4), rm (4, 4);
    std::fill (r.pixels, r.pixels + 16, (uint8_t) 200);
    // The bounds are left, top, right, bottom. The left side is clipped to column 0, the top of
    // 1.9 drops to row 1, and the right and bottom ends are included, so columns 0 to 1 of rows 1
    // to 2 are cleared.
    const SxBounds region { -5.0f, 1.9f, 1.0f, 2.0f };
    multiplyByMaskAlpha (r, rm, &region);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (r.getPixel (x, y), (x <= 1 && y >= 1 && y <= 2) ? 0 : 200) << x << "," << y;
}

TEST (BevelMaps, DistanceRampsAwayFromTheCrossing)
{
    // Uncovered left half (0), covered right half (255): the distance grows with the
    // column and reaches 255 from R on; uncovered pixels keep dst (sample 0).
    // (With invert clear the top border counts as a crossing too: rows from 5 on are
    // farther than R from it.)
    SxImageAlphaByte step (24, 14), out (24, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 12; x < 24; ++x)
            step.setPixel (255, x, y);
    // The non-zero fill makes pixels that the renderer leaves alone recognisable.
    std::fill (out.pixels, out.pixels + 336, (uint8_t) 33);
    renderBevelDistance (step, out, 5, false, nullptr, 128);

    // The first covered column: crossing between samples 0 and 255 at 128, so
    // X = (127 x (1/5)^2 + 128 x 0) / 255 along the row.
    const auto first = (uint8_t) (std::sqrt (127.0f * (1.0f / 25.0f) / 255.0f) * 255.0f + 0.5f);
    for (int y = 6; y < 10; ++y)
    {
        EXPECT_EQ (out.getPixel (0, y), 33);
        // In numbers, 127 / 25 is 5.08; divided by 255 that is 0.0199, whose root is 0.1411. Times
        // 255 plus 0.5 is 36.49, stored as 36.
        EXPECT_EQ (out.getPixel (12, y), first);
        for (int x = 13; x < 24; ++x)
            EXPECT_GE (out.getPixel (x, y), out.getPixel (x - 1, y));
        EXPECT_EQ (out.getPixel (18, y), 255);
    }

    // Inverted: the covered half is the left one, and the result is inverted again;
    // the left border does not count as a crossing then.
    SxImageAlphaByte inv (24, 14);
    std::fill (inv.pixels, inv.pixels + 336, (uint8_t) 44);
    renderBevelDistance (step, inv, 5, true, nullptr, 128);
    // Column 0 is far beyond R from the step, so its full 255 inverts to 0. Column 11 is the first
    // covered one here and gets 255 - 36 = 219, while column 20 is uncovered and keeps its fill.
    EXPECT_EQ (inv.getPixel (0, 5), 0);
    EXPECT_EQ (inv.getPixel (11, 5), 255 - first);
    EXPECT_EQ (inv.getPixel (20, 5), 44);

    // The source stays; in place equals separate; a profile shapes the value.
    const auto before = bytesOf (step);
    const SquareProfile square;
    // Uncovered pixels keep the destination's bytes. These are 0 in this new image and also in the
    // uncovered half of step, so the two results can be compared whole.
    SxImageAlphaByte separate (24, 14);
    renderBevelDistance (step, separate, 3, false, &square, 100);
    EXPECT_EQ (bytesOf (step), before);
    renderBevelDistance (step, step, 3, false, &square, 100);
    EXPECT_EQ (bytesOf (step), bytesOf (separate));
}

TEST (BevelMaps, HostileArgumentsFinish)
{
    auto src = makeBlob (30, 20, 5);
    SxImageAlphaByte dst (30, 20), other (31, 20);
    const ProcessCpuTimer cpu;
    // For most of these calls the test asks no more than that they return within the shared CPU
    // limit, so work must not grow freely with R.
    for (int R : { -5, 0, 1, 1000000000 })
    {
        renderBevelHeight (*src, dst, R, true, nullptr);
        renderBevelHeight (*src, dst, R, false, nullptr);
        renderBevelRing (*src, dst, R, false, nullptr);
        renderBevelDistance (*src, dst, R, true, nullptr, 128);
        renderSoftBevel (*src, dst, R, nullptr);
        // This destination is one column wider than the source. The mismatch must leave it
        // untouched, so its 31 x 20 = 620 bytes are still 0 below.
        renderBevelHeight (*src, other, R, true, nullptr);
    }
    EXPECT_LT (cpu.seconds(), 20);
    EXPECT_TRUE (std::all_of (other.pixels, other.pixels + 620, [] (uint8_t v)
                              { return v == 0; }));

    // A radius of 0 has no ramp, so the height is a plain copy of the mask.
    renderBevelHeight (*src, dst, 0, true, nullptr);
    EXPECT_EQ (bytesOf (dst), bytesOf (*src));

    // Images without pixels have no result to compare; the call just has to return.
    SxImageAlphaByte empty, empty2;
    renderBevelHeight (empty, empty2, 3, true, nullptr);
}

/*
 * Checks the filling of a destination with a repeated alpha pattern under a scale and an offset.
 * At scale 1 a pixel must equal the source pixel at the wrapped position; at other scales it must
 * equal a bilinear sample recomputed here in 8-bit fixed point. Extreme scales and offsets are run
 * without comparing their output.
 */
#include "filters/SxTileScaledAlpha.h"
#include "tests/core/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
std::vector<uint8_t> bytes (const SxImageAlphaByte& image)
{
    // Reads the pixels as one run of width x height bytes, which requires rows without padding.
    return std::vector<uint8_t> (image.pixels, image.pixels + image.width * image.height);
}
} // namespace

TEST (TileScaledAlpha, RepeatsShiftsAndStaysInsideTheSource)
{
    const auto pattern = makeNoiseMask (7, 5);
    const auto* src = &pattern;
    SxImageAlphaByte same (7, 5);
    tileScaledAlpha (same, *src, 1.0f, { 0.0f, 0.0f });
    EXPECT_EQ (bytes (same), bytes (*src));

    SxImageAlphaByte twice (14, 10);
    tileScaledAlpha (twice, *src, 1.0f, { 0.0f, 0.0f });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ (twice.getPixel (x, y), src->getPixel (x % 7, y % 5));

    SxImageAlphaByte shifted (14, 10);
    // An offset of one whole source width must change nothing.
    tileScaledAlpha (shifted, *src, 1.0f, { 7.0f, 0.0f });
    EXPECT_EQ (bytes (shifted), bytes (twice));

    // Negative offsets wrap; scale 0, NaN and small scales never read outside the source.
    tileScaledAlpha (shifted, *src, 1.0f, { -3.0f, -12.0f });
    // The % operator keeps the sign of its left side, so the remainder is shifted and reduced
    // again: for x = 0, -3 becomes 4, and for y = 0, -12 gives -2 and then 3.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ (shifted.getPixel (x, y), src->getPixel (((x - 3) % 7 + 7) % 7, ((y - 12) % 5 + 5) % 5));

    for (const float scale : { 0.0f, -2.0f, 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 3.0f })
        for (const float o : { -1.0e30f, -2.5f, 0.0f, std::numeric_limits<float>::infinity() })
            tileScaledAlpha (shifted, *src, scale, { o, -o });
}

TEST (TileScaledAlpha, SamplesTheScaledSourceBilinearly)
{
    // Every destination byte is the source's 8-bit fixed-point bilinear sample at
    // (fmod ((x + ox) / scale, w), fmod ((y + oy) / scale, h)), worked from the rule.
    const auto pattern = makeNoiseMask (5, 4, 3);
    const auto* src = &pattern;

    auto sampleRule = [&] (float x, float y)
    {
        const int w = src->width, h = src->height;
        // The last row and column use themselves as the second neighbour, so the blend does not
        // wrap round to the opposite edge.
        const int y0 = std::clamp ((int) y, 0, h - 1), y1 = y0 < h - 1 ? y0 + 1 : y0;
        const int x0 = (int) x, x1 = x0 < w - 1 ? x0 + 1 : x0;
        const int fx = (int) ((x - (float) x0) * 256.0f), fy = (int) ((y - (float) y0) * 256.0f);
        auto p = [&] (int cx, int cy) { return (int) src->pixels[cy * w + cx]; };
        // Blends horizontally first and rounds before the vertical step, so the order affects the
        // bytes. Values 100 and 200 with fx = 64 give (12800 + 19200 + 127) >> 8 = 125.
        const int top = (p (x1, y0) * fx + p (x0, y0) * (256 - fx) + 127) >> 8;
        const int bottom = (p (x1, y1) * fx + p (x0, y1) * (256 - fx) + 127) >> 8;
        return (uint8_t) ((top * (256 - fy) + bottom * fy + 127) >> 8);
    };

    struct Case { float scale, ox, oy; };
    const Case cases[] = { { 2.0f, 0.0f, 0.0f }, { 1.5f, 1.0f, 3.0f }, { 3.25f, 0.5f, 0.0f }, { 0.75f, 2.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SxImageAlphaByte out (17, 11);
        tileScaledAlpha (out, *src, c.scale, { c.ox, c.oy });
        int differing = 0;

        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 17; ++x)
            {
                // The casts matter for an exact match: the sum is made in double, narrowed to
                // float, divided, and then wrapped. At scale 2 without offset, x = 11 gives 5.5,
                // which wraps to 0.5 in a source 5 wide.
                const auto sx = (float) std::fmod ((double) ((float) ((double) x + c.ox) / c.scale), (double) src->width);
                const auto sy = (float) std::fmod ((double) ((float) ((double) y + c.oy) / c.scale), (double) src->height);
                differing += out.getPixel (x, y) != sampleRule (sx, sy) ? 1 : 0;
            }

        EXPECT_EQ (differing, 0) << "scale " << c.scale;
    }
}

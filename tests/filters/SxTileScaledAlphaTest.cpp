#include "filters/SxTileScaledAlpha.h"
#include "tests/core/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
std::vector<uint8_t> bytes (const SxImageAlphaByte& image)
{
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
    tileScaledAlpha (shifted, *src, 1.0f, { 7.0f, 0.0f });
    EXPECT_EQ (bytes (shifted), bytes (twice));

    // Negative offsets wrap; scale 0, NaN and small scales never read outside the source.
    tileScaledAlpha (shifted, *src, 1.0f, { -3.0f, -12.0f });
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ (shifted.getPixel (x, y), src->getPixel (((x - 3) % 7 + 7) % 7, ((y - 12) % 5 + 5) % 5));

    for (const float scale : { 0.0f, -2.0f, 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 3.0f })
        for (const float o : { -1.0e30f, -2.5f, 0.0f, std::numeric_limits<float>::infinity() })
            tileScaledAlpha (shifted, *src, scale, { o, -o });
}

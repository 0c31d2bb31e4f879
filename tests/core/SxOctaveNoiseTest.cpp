#include "NoiseReference.h"

#include "core/image/SxImageAlphaByte.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** The octave fill worked from its rules, one step per line: cell c = size / 15 x scale;
    octaves of frequency 20, scale 5, persistence 0.75, four of them; per row and octave
    the row keys, left values from cell 0 that advance one cell when the next column
    enters a new cell, right values of each column's own cell, truncating smoothstep
    blends summed into an int per column; bytes acc / 257 in double. */
std::vector<uint8_t> referenceOctaveNoise (int width, int height, float size, float scale, int seed)
{
    using NoiseReference::hash16;
    const float c = size / 15.0f * scale;
    const auto octaves = NoiseReference::makeOctaves (20.0f, 5.0f, 0.75f, 4);
    const float s = (float) seed;
    std::vector<uint8_t> bytes ((size_t) width * (size_t) height);
    std::vector<int> acc ((size_t) width);

    for (int y = 0; y < height; ++y)
    {
        std::fill (acc.begin(), acc.end(), 0);

        for (int k = 0; k < octaves.count; ++k)
        {
            const float f = octaves.factor[k], w = octaves.amplitude[k];
            const float fy = (float) y * f / c;
            const int gy = (int) fy;
            const float ty = fy - (float) gy;
            const int r0 = (int) ((float) hash16 (gy ^ (int) s) + s);
            const int r1 = (int) ((float) hash16 ((gy + 1) ^ (int) s) + s);
            int a0 = hash16 (0 ^ r0), a1 = hash16 (0 ^ r1);

            for (int x = 0; x < width; ++x)
            {
                const float fx = (float) x * f / c;
                const int gx = (int) fx;
                const float tx = fx - (float) gx;
                const int b0 = hash16 ((gx + 1) ^ r0), b1 = hash16 ((gx + 1) ^ r1);
                const int top = (int) ((tx * tx) * (float) (b0 - a0) * (3.0f - 2.0f * tx) + (float) a0);
                const int bottom = (int) ((tx * tx) * (float) (b1 - a1) * (3.0f - 2.0f * tx) + (float) a1);
                acc[(size_t) x] = (int) ((float) acc[(size_t) x] + ((float) (bottom - top) * (ty * ty) * (3.0f - 2.0f * ty) + (float) top) * w);

                if ((int) ((float) (x + 1) * f / c) > gx)
                {
                    a0 = b0;
                    a1 = b1;
                }
            }
        }

        for (int x = 0; x < width; ++x)
        {
            const int v = (int) ((double) acc[(size_t) x] / 257.0);
            bytes[(size_t) y * (size_t) width + (size_t) x] = (uint8_t) std::clamp (v, 0, 255);
        }
    }

    return bytes;
}

std::vector<uint8_t> filled (int width, int height, float size, float scale, int seed)
{
    SxImageAlphaByte image (width, height);
    std::memset (image.pixels, 77, (size_t) width * (size_t) height);
    image.fillOctaveNoise (size, scale, seed);
    return { image.pixels, image.pixels + (size_t) width * (size_t) height };
}
} // namespace

TEST (SxOctaveNoise, MatchesTheRulesForTwoSeeds)
{
    // Cells of 2, 20 and a sixth of a pixel (where whole cells are skipped between columns).
    const struct { float size, scale; } cells[] = { { 30.0f, 1.0f }, { 150.0f, 2.0f }, { 5.0f, 0.5f }, { 100.0f, 0.37f } };

    for (const int seed : { 0, 4711 })
        for (const auto& c : cells)
            EXPECT_EQ (filled (64, 64, c.size, c.scale, seed), referenceOctaveNoise (64, 64, c.size, c.scale, seed))
                << seed << " " << c.size << " " << c.scale;

    // Rows shared out over threads give the same bytes.
    EXPECT_EQ (filled (512, 384, 80.0f, 1.0f, 9), referenceOctaveNoise (512, 384, 80.0f, 1.0f, 9));
}

TEST (SxOctaveNoise, RepeatsPerSeedAndVariesBetweenSeeds)
{
    const auto a = filled (64, 64, 60.0f, 1.0f, 1);
    EXPECT_EQ (a, filled (64, 64, 60.0f, 1.0f, 1));
    EXPECT_NE (a, filled (64, 64, 60.0f, 1.0f, 2));

    // A smooth field, not a constant one.
    const auto [lowest, highest] = std::minmax_element (a.begin(), a.end());
    EXPECT_GT (*highest - *lowest, 40);
}

TEST (SxOctaveNoise, SizesAndCellSizesAtTheEdges)
{
    // Beyond 32767 columns every byte is still written, by the same rule.
    EXPECT_EQ (filled (40000, 2, 60.0f, 1.0f, 3), referenceOctaveNoise (40000, 2, 60.0f, 1.0f, 3));

    // An image without pixels is left alone.
    SxImageAlphaByte empty (0, 10);
    empty.fillOctaveNoise (60.0f, 1.0f, 3);
    EXPECT_EQ (empty.width, 0);

    // A cell size that is not a finite positive number fills zeros.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<uint8_t> zeros (16 * 8, 0);
    for (const auto& [size, scale] : { std::pair { 0.0f, 1.0f }, { -30.0f, 1.0f }, { 30.0f, 0.0f }, { nan, 1.0f },
                                       { 30.0f, inf }, { 1.0e38f, 1.0e38f } })
        EXPECT_EQ (filled (16, 8, size, scale, 5), zeros) << size << " " << scale;

    // Tiny and huge cells and extreme seeds stay defined.
    EXPECT_EQ (filled (16, 8, 1.0e-30f, 1.0f, std::numeric_limits<int>::max()).size(), 128u);
    EXPECT_EQ (filled (16, 8, 1.0e30f, 1.0f, std::numeric_limits<int>::min()).size(), 128u);
}

// Roughen noise against a per-pixel model written from the band rule, its octave record,
// the two-band split against one band, cancelling and hostile sizes.

#include "core/base/SxParallel.h"
#include "core/base/SxValueNoise.h"
#include "core/image/SxImageAlphaByte.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Builds the octave record that both the record test and the per-pixel model read.
SxValueNoise roughenRecord (int seed)
{
    SxValueNoise noise;
    initFourOctaveNoise (noise, seed);
    return noise;
}

/** The byte at (x, y): every octave's cell corners hashed directly (no scan). */
int modelByte (const SxValueNoise& noise, float divisor, int x, int y)
{
    // The hash takes whole numbers, so the seed is truncated once here, while the row keys below
    // add the untruncated value.
    const int seedInt = (int) noise.seed;
    int accumulator = 0;

    for (int i = 0; i < noise.octaves; ++i)
    {
        const float f = noise.octaveFactor[i];
        // The steps of float and double here decide which cell and fraction come out, so keep the
        // casts as they are when editing. With divisor 2 and factor 0.2, x = 13 gives 1.3: cell 1,
        // fraction 0.3, and a smoothed weight of 0.09 * 2.4 = 0.216.
        const double fy = (double) ((float) y * f / divisor), fx = (double) ((float) x * f / divisor);
        const int cy = (int) fy, cx = (int) fx;
        const float ty = (float) (fy - cy), tx = (float) (fx - cx);
        const float sy = ty * ty * (3.0f - 2.0f * ty), sx = tx * tx * (3.0f - 2.0f * tx);
        // The row is hashed first and its result keys the column hash, so k0 serves the two upper
        // corners of the cell and k1 the two lower ones.
        const int k0 = (int) ((float) hashNoise2D (cy, seedInt) + noise.seed);
        const int k1 = (int) ((float) hashNoise2D (cy + 1, seedInt) + noise.seed);
        const int top = (int) (sx * (float) (hashNoise2D (cx + 1, k0) - hashNoise2D (cx, k0)) + (float) hashNoise2D (cx, k0));
        const int bottom = (int) (sx * (float) (hashNoise2D (cx + 1, k1) - hashNoise2D (cx, k1)) + (float) hashNoise2D (cx, k1));
        // The sum is cut to an int after each octave, so the order of the octaves and the place of
        // this cast both affect the last bit.
        accumulator = (int) (((float) (bottom - top) * sy + (float) top) * noise.octaveAmplitude[i] + (float) accumulator);
    }

    // Dividing by 257 takes a 16-bit sum to a byte: 65535 becomes 255.
    return std::clamp ((int) (accumulator / 257.0), 0, 255);
}

std::vector<uint8_t> bytesOf (const SxImageAlphaByte& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height };
}
} // namespace

TEST (RoughenNoise, TheOctaveRecord)
{
    const auto noise = roughenRecord (5);
    ASSERT_EQ (noise.octaves, 4);
    const float factors[] = { 0.2f, 0.35f, 0.65f, 1.25f };
    const float amplitudes[] = { 1.0f, 0.75f, 0.5625f, 0.421875f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (noise.octaveFactor[i], factors[i]);
        // Each amplitude is 0.75 of the one before. 2.734375 is the sum of the four, so the stored
        // amplitudes add up to 1.
        EXPECT_FLOAT_EQ (noise.octaveAmplitude[i], amplitudes[i] / 2.734375f);
    }
}

TEST (RoughenNoise, BytesFollowTheModelAndTheSplitEqualsOneBand)
{
    for (const int height : { 1, 2, 7, 40 })
        for (const int seed : { 0, 5 })
        {
            SCOPED_TRACE (std::to_string (height) + " rows, seed " + std::to_string (seed));
            SxImageAlphaByte split (53, height), whole (53, height);
            // The fill makes a row that the split run fails to write show up as 99s.
            std::memset (split.pixels, 99, (size_t) (53 * height));
            ASSERT_TRUE (split.generateRoughenImage (30.0f, 1.0f, seed));
            ASSERT_TRUE (whole.generateRoughenBand (30.0f, 1.0f, seed, {}));
            EXPECT_EQ (bytesOf (split), bytesOf (whole));

            const auto noise = roughenRecord (seed);
            // The divisor is size / 15 * scale, here 2. Checking the split image is enough, as it
            // has just been found equal to the whole one.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < 53; ++x)
                    ASSERT_EQ (split.getPixel (x, y), modelByte (noise, 30.0f / 15.0f * 1.0f, x, y)) << x << ", " << y;
        }

    // A band with an offset continues the picture.
    SxImageAlphaByte whole (20, 9), lower (20, 4);
    ASSERT_TRUE (whole.generateRoughenBand (1.75f, 2.0f, 3, {}));
    SxStrokePoint offset {};
    offset.y = 5.0f;
    // Row 0 of this band stands for row 5 of the picture, so its 4 rows must equal rows 5 to 8,
    // which start 100 bytes in.
    ASSERT_TRUE (lower.generateRoughenBand (1.75f, 2.0f, 3, offset));
    EXPECT_EQ (0, std::memcmp (lower.pixels, whole.pixels + 5 * 20, 4 * 20));
}

TEST (RoughenNoise, ACancelJoinsAndLeavesTheRows)
{
    // The flag is already set when the work starts, so no row may be written and the 7s have to
    // survive.
    std::atomic<bool> cancel { true };
    SxImageAlphaByte image (64, 64);
    std::memset (image.pixels, 7, 64 * 64);
    {
        const SxParallelCancelScope scope (&cancel);
        EXPECT_FALSE (image.generateRoughenImage (30.0f, 1.0f, 0));
    }
    EXPECT_EQ (image.getPixel (0, 0), 7);
    EXPECT_EQ (image.getPixel (63, 63), 7);
}

TEST (RoughenNoise, HostileSizesFillZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A scale of 1e-30 makes the divisor 2e-30, which puts x = 1 near 1e29 in the first octave,
    // far outside the range of an int. Such input counts as success with a zero picture, not as a
    // failure.
    for (const auto& [size, scale] : { std::pair { 0.0f, 1.0f }, std::pair { -30.0f, 1.0f }, std::pair { std::nanf (""), 1.0f },
                                       std::pair { inf, 1.0f }, std::pair { 30.0f, 1.0e-30f }, std::pair { 30.0f, inf } })
    {
        SxImageAlphaByte image (16, 5);
        std::memset (image.pixels, 7, 16 * 5);
        EXPECT_TRUE (image.generateRoughenImage (size, scale, 0));
        EXPECT_EQ (bytesOf (image), std::vector<uint8_t> (16 * 5, 0)) << size << " " << scale;
    }

    SxImageAlphaByte empty;
    EXPECT_TRUE (empty.generateRoughenImage (30.0f, 1.0f, 0));
}


/*
 * Pins down a value noise: its permutation tables, octave set-up, lookups in one and two
 * dimensions, the tileable, turbulent and warped variants, and a sampler for whole rows. A test
 * initialises a noise with a seed, may change scale, octaves or persistence through setters, and
 * then reads the octave tables or takes samples. Many results are compared exactly, with fixed
 * numbers or with a separate step-by-step reference. The row sampler must agree exactly with the
 * direct lookup, with or without a tabulated span.
 */
#include "core/base/SxValueNoise.h"
#include "tests/core/NoiseReference.h"
#include "tests/core/SimdPathTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace
{
    // The seed is a small number times 34, here 5; the path test at the end divides by 34 to get
    // it back. The 200 given to initValueNoise is replaced at once, and the scale works out as 50
    // / 25 * 0.5 = 1.
    SxValueNoise makeCreaseNoise (int seed = 34 * 5)
    {
        // What a crease with the default frequency 50 sets up before a render.
        SxValueNoise noise;
        initValueNoise (noise, 200);
        setValueNoiseSeed (noise, seed);
        setValueNoiseScale (noise, 50.0f / 25.0f * 0.5f);
        setValueNoiseOctaves (noise, 7);
        return noise;
    }

    // The result depends on the order of the entries, so two swapped ones are noticed although the
    // table would still be a permutation. The unsigned arithmetic wraps modulo 2^32, which the
    // hash needs.
    uint32_t tableChecksum (const uint8_t* table)
    {
        uint32_t h = 2166136261u;   // FNV-1a
        for (int i = 0; i < 256; ++i)
            h = (h ^ table[i]) * 16777619u;
        return h;
    }
} // namespace

TEST (SxValueNoise, PermutationTablesAreFrozen)
{
    const uint8_t* tables[] = { SxNoiseTables::A, SxNoiseTables::B, SxNoiseTables::C, SxNoiseTables::D };
    const uint8_t heads[4][16] = {
        { 211, 49, 87, 153, 162, 229, 50, 233, 76, 21, 178, 205, 224, 11, 1, 133 },
        { 142, 36, 229, 236, 51, 185, 89, 116, 4, 125, 176, 183, 225, 231, 13, 129 },
        { 14, 189, 160, 196, 252, 105, 25, 192, 210, 248, 142, 81, 40, 251, 140, 161 },
        { 88, 18, 93, 91, 242, 140, 3, 66, 119, 172, 228, 247, 139, 252, 202, 157 },
    };
    // Changing any entry changes every stored seed's paper: these must never move.
    const uint32_t golden[4] = { 4077986321u, 3498402079u, 1406354127u, 1762944439u };

    for (int t = 0; t < 4; ++t)
    {
        // 256 different values in a table of 256 bytes mean that each value from 0 to 255 occurs
        // exactly once.
        std::set<int> seen (tables[t], tables[t] + 256);
        EXPECT_EQ (seen.size(), 256u) << "table " << t << " is not a permutation";

        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (tables[t][i], heads[t][i]) << "table " << t << " entry " << i;

        EXPECT_EQ (tableChecksum (tables[t]), golden[t]) << "table " << t;
    }
}

TEST (SxValueNoise, GoldenValues)
{
    const auto noise = makeCreaseNoise();
    const float samples[][2] = { { 0.0f, 0.0f }, { 12.5f, 7.25f }, { 512.0f * 0.15f, 300.0f * 0.15f }, { -3.75f, 2.5f }, { 1000.3f, -999.9f } };
    const int golden[] = { 57457, 34743, 45877, 31592, 37470 };

    // The lookup returns whole steps of 1/65535, so exact comparison works. The expected side
    // multiplies by the rounded 1/65535, because a division by 65535 can differ in the last bit.
    for (size_t i = 0; i < std::size (samples); ++i)
        EXPECT_EQ (valueNoise2D (noise, samples[i][0], samples[i][1]), (float) golden[i] * (1.0f / 65535.0f)) << i;

    EXPECT_EQ (hash16 (0), 51717);
    EXPECT_EQ (hash16 (0x1234), 65076);
    // 0x1200 and 0x0034 share no set bits, so this holds for xor, or and addition alike.
    EXPECT_EQ (hashNoise2D (0x1200, 0x0034), hash16 (0x1234));
    EXPECT_EQ (hash16 (0x51234), hash16 (0x1234));   // only the low 16 bits count
}

TEST (SxValueNoise, OctaveTables)
{
    const auto noise = makeCreaseNoise();
    // At scale 1 a factor is its frequency over 10: 19 gives 1.9 and 545 gives 54.5. Each step
    // slightly less than doubles, and frequencies stay whole.
    const int frequencies[] = { 10, 19, 37, 72, 141, 277, 545 };
    const float factors[] = { 1.0f, 1.9f, 3.7f, 7.2f, 14.1f, 27.7f, 54.5f };
    float sum = 0.0f;

    ASSERT_EQ (noise.octaves, 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (noise.octaveFrequency[i], frequencies[i]);
        EXPECT_FLOAT_EQ (noise.octaveFactor[i], factors[i]);
        sum += noise.octaveAmplitude[i];
    }
    EXPECT_NEAR (sum, 1.0f, 1e-6f);

    SxValueNoise four;
    initValueNoise (four, 1);
    ASSERT_EQ (four.octaves, 4);
    // The weights halve from octave to octave, 8 : 4 : 2 : 1, and are divided by their sum, 15.
    const float amplitudes[] = { 8.0f / 15.0f, 4.0f / 15.0f, 2.0f / 15.0f, 1.0f / 15.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (four.octaveAmplitude[i], amplitudes[i]);

    // A ratio under 2 uses lattice frequency 2 with the factor reduced by ratio / 2.
    SxValueNoise coarse;
    initValueNoise (coarse, 1);
    setValueNoiseScale (coarse, 10.0f);      // ratio 1
    EXPECT_EQ (coarse.octaveFrequency[0], 2);
    // This comes to 0.1, one over the scale, just as scale 1 gives factor 1; raising the frequency
    // to 2 does not change that.
    EXPECT_FLOAT_EQ (coarse.octaveFactor[0], 2.0f / 10.0f * 0.5f);
}

TEST (SxValueNoise, ZeroOctavesGiveZero)
{
    SxValueNoise noise;
    initValueNoise (noise, 7);
    setValueNoiseOctaves (noise, 0);
    // With no octaves the weights sum to 0, so normalising by that sum would be 0 / 0. The warped
    // kind adds a zero offset and then samples zero again.
    EXPECT_EQ (valueNoise2D (noise, 3.5f, 4.5f), 0.0f);
    EXPECT_EQ (tileableValueNoise2D (noise, 3.5f, 4.5f), 0.0f);
    EXPECT_EQ (turbulenceNoise2D (noise, 3.5f, 4.5f), 0.0f);
    EXPECT_EQ (warpedValueNoise2D (noise, 3.5f, 4.5f, 1), 0.0f);
}

TEST (SxValueNoise, RangeAndQuantisation)
{
    const auto noise = makeCreaseNoise();
    for (int i = 0; i < 20000; ++i)
    {
        const float x = (float) (i % 200) * 0.37f - 20.0f;
        const float y = (float) (i / 200) * 0.91f - 30.0f;
        const float v = valueNoise2D (noise, x, y);
        ASSERT_GE (v, 0.0f);
        ASSERT_LE (v, 1.0f);
        // Near 65535 neighbouring floats are 1/256 apart, so the product need not be exactly
        // whole; 0.02 leaves room for that and is far below half a step.
        const float steps = v * 65535.0f;
        ASSERT_NEAR (steps, std::round (steps), 0.02f) << "not a multiple of 1/65535 at " << x << ", " << y;

        const float t = tileableValueNoise2D (noise, std::abs (x), std::abs (y));
        ASSERT_GE (t, 0.0f);
        ASSERT_LE (t, 1.0f + 1e-5f);
        const float u = turbulenceNoise2D (noise, x, y);
        ASSERT_GE (u, 0.0f);
        ASSERT_LE (u, 1.0f + 1e-5f);
    }
}

TEST (SxValueNoise, NegativeCellsAndContinuity)
{
    // One octave at factor 1: x = -1.0 lies in cell -2 with fx = 1, so it equals the value
    // at the left edge of cell -1, i.e. the noise is continuous across the integer.
    SxValueNoise noise;
    initValueNoise (noise, 3);
    setValueNoiseOctaves (noise, 1);
    ASSERT_FLOAT_EQ (noise.octaveFactor[0], 1.0f);

    const float atMinusOne = valueNoise2D (noise, -1.0f, 0.25f);
    const float justRight = valueNoise2D (noise, -0.9999f, 0.25f);
    EXPECT_NEAR (atMinusOne, justRight, 2.0f / 65535.0f);

    // Small steps never jump: value noise is continuous everywhere.
    const auto crease = makeCreaseNoise();
    // At the highest factor, 54.5, a move of 0.0005 covers about 0.027 of a cell, so a larger
    // change than 0.02 would point to a break at a cell border.
    for (float x = -5.0f; x < 5.0f; x += 0.001f)
        ASSERT_NEAR (valueNoise2D (crease, x, 1.3f), valueNoise2D (crease, x + 0.0005f, 1.3f), 0.02f) << x;
}

TEST (SxValueNoise, TileableRepeatsInY)
{
    SxValueNoise noise;
    initValueNoise (noise, 11);
    setValueNoiseOctaves (noise, 1);
    // One period is frequency cells, each 1 / factor wide: 10 cells at factor 1 repeat after 10
    // units.
    const float period = (float) noise.octaveFrequency[0] / noise.octaveFactor[0];
    for (float x = 0.0f; x < 3.0f; x += 0.37f)
        for (float y = 0.0f; y < 2.0f; y += 0.29f)
            EXPECT_NEAR (tileableValueNoise2D (noise, x, y), tileableValueNoise2D (noise, x, y + period), 1e-4f);
}

TEST (SxValueNoise, HostileParametersStayDefined)
{
    // Scale 0 comes from a crease preset without "mFrequency": a ratio of infinity.
    SxValueNoise noise;
    initValueNoise (noise, 1);
    setValueNoiseScale (noise, 0.0f);
    EXPECT_EQ (noise.octaveFrequency[0], 2);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float scale : { 0.0f, -1.0f, nan, inf, 1.0e-30f })
    {
        setValueNoiseScale (noise, scale);
        // With the largest int as seed, adding a positive hash to it in int arithmetic would
        // overflow.
        setValueNoiseSeed (noise, 2147483647);
        // Infinities, NaN and 1.0e12 do not fit an int, and converting such a float directly is
        // undefined in C++. The 2D lookup must still stay within 0 to 1; the others only have to
        // be finite.
        for (const float c : { 0.0f, 1.0e12f, -1.0e12f, inf, -inf, nan, 3.5f })
        {
            const float v = valueNoise2D (noise, c, -c);
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << scale << " " << c;
            EXPECT_TRUE (std::isfinite (tileableValueNoise2D (noise, c, c)));
            EXPECT_TRUE (std::isfinite (turbulenceNoise2D (noise, c, c)));
            EXPECT_TRUE (std::isfinite (valueNoise1D (noise, c)));
        }
    }

    // The weights then sum to 0, which cannot be used as a divisor, yet the result must stay
    // within 0 to 1.
    setValueNoisePersistence (noise, -1.0f);   // weights 1, -1, 1, -1 cancel
    setValueNoiseScale (noise, 1.0f);
    const float v = valueNoise2D (noise, 1.5f, 2.5f);
    EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
}

TEST (SxValueNoise, OneDimensionalInterpolatesBetweenLatticeValues)
{
    SxValueNoise noise;
    initValueNoise (noise, 9);
    // The lattice value at k is hash16 (seed ^ k) / 65535. Halfway between two of them a linear
    // and a smoothstep blend both give 0.5, so the sample at 3.5 does not tell the two apart.
    const float a0 = (float) hash16 (9 ^ 3) / 65535.0f;
    const float a1 = (float) hash16 (9 ^ 4) / 65535.0f;
    EXPECT_FLOAT_EQ (valueNoise1D (noise, 3.0f), a0);
    EXPECT_FLOAT_EQ (valueNoise1D (noise, 3.5f), a0 + (a1 - a0) * 0.5f);

    // Beyond 65536 the value stays between the two neighbouring lattice values.
    const float far = valueNoise1D (noise, 70000.25f);
    EXPECT_GE (far, 0.0f);
    EXPECT_LE (far, 1.0f);
}

TEST (SxValueNoise, WarpedKinds)
{
    const auto noise = makeCreaseNoise();
    // Kind 1 moves both coordinates by one noise value times the scale, which is 1 here. Kind 2
    // keeps x and samples y at n + 6y, here n + 18. Kind 5 acts like kind 1, and kind 3 gives 0.
    const float n = valueNoise2D (noise, 2.0f, 3.0f) * noise.scale;
    EXPECT_EQ (warpedValueNoise2D (noise, 2.0f, 3.0f, 1), valueNoise2D (noise, 2.0f + n, 3.0f + n));
    EXPECT_EQ (warpedValueNoise2D (noise, 2.0f, 3.0f, 5), warpedValueNoise2D (noise, 2.0f, 3.0f, 1));
    EXPECT_EQ (warpedValueNoise2D (noise, 2.0f, 3.0f, 2), valueNoise2D (noise, 2.0f, n + 6.0f * 3.0f));
    EXPECT_EQ (warpedValueNoise2D (noise, 2.0f, 3.0f, 3), 0.0f);
}

TEST (SxValueNoise, RowSamplerMatchesDirectLookupBitForBit)
{
    auto noise = makeCreaseNoise (34 * 7);
    for (const float y : { 0.0f, 3.7f, -2.25f, 811.0f * 0.0085f, 1.0e9f, -0.0f })
    {
        SxValueNoiseRow row (noise, y);
        for (int i = -3000; i < 3000; ++i)
        {
            const float x = (float) i * 0.15f / 1.0751953f;
            ASSERT_EQ (row.sample (x), valueNoise2D (noise, x, y)) << x << ", " << y;
        }

        // With a tabulated span, inside and outside it (the span is reused row to row).
        row.setRow (y);
        // The samples run from i = -900 to 899 against a span of -500 to 700, so the loop crosses
        // both of its ends.
        row.setSpan (-500.0f * 0.0085f / 1.0751953f, 700.0f * 0.0085f / 1.0751953f);
        for (int i = -900; i < 900; ++i)
        {
            const float x = (float) i * 0.0085f / 1.0751953f;
            ASSERT_EQ (row.sample (x), valueNoise2D (noise, x, y)) << x << ", " << y;
        }
        // The output needs as many floats as there are inputs: i from -900 to 902 makes 1803. A
        // changed range needs a changed size.
        std::vector<float> xs, many (1803);
        for (int i = -900; i < 903; ++i)
            xs.push_back ((float) i * 0.0085f / 1.0751953f);
        row.sampleMany (xs.data(), many.data(), (int) xs.size());
        for (size_t i = 0; i < xs.size(); ++i)
            ASSERT_EQ (many[i], valueNoise2D (noise, xs[i], y)) << xs[i] << ", " << y;

        row.setSpan (1.0e30f, -1.0e30f);   // refused: samples hash directly
        ASSERT_EQ (row.sample (3.25f), valueNoise2D (noise, 3.25f, y));
        // Jumping back and forth between cells.
        for (const float x : { 5.0f, -5.0f, 5.0f, 1.0e12f, 0.0f, std::numeric_limits<float>::quiet_NaN() })
            ASSERT_EQ (row.sample (x), valueNoise2D (noise, x, y)) << x << ", " << y;
    }
}

TEST (SxValueNoise, EveryOctaveFollowsTheRule)
{
    // The lookup against the rule worked step by step, for one octave up to all eight,
    // seeds of both signs and lattice frequencies below, at and above the base.
    struct Case { int seed; float scale, persistence; };
    // With base 10 the ratios are 10, about 27, 2.5 and 0.8; the last falls under 2.
    const Case cases[] = { { 170, 1.0f, 0.5f }, { -3, 0.37f, 0.6f }, { 238, 4.0f, 0.5f }, { 51, 12.5f, 0.35f } };

    for (const auto& c : cases)
        for (int octaves = 1; octaves <= 8; ++octaves)
        {
            SxValueNoise noise;
            initValueNoise (noise, 200);
            setValueNoiseSeed (noise, c.seed);
            setValueNoisePersistence (noise, c.persistence);
            setValueNoiseScale (noise, c.scale);
            setValueNoiseOctaves (noise, octaves);
            const auto expected = NoiseReference::makeOctaves (10.0f, c.scale, c.persistence, octaves);

            for (int i = 0; i < octaves; ++i)
            {
                // The tables are compared first, with assertions that stop the test, so a later
                // mismatch points to the lookup and not to the set-up.
                ASSERT_EQ (noise.octaveFrequency[i], expected.frequency[i]) << i;
                ASSERT_EQ (noise.octaveFactor[i], expected.factor[i]) << i;
                ASSERT_EQ (noise.octaveAmplitude[i], expected.amplitude[i]) << i;
            }

            for (int j = 0; j < 400; ++j)
            {
                const float x = (float) (j % 20) * 0.731f - 6.1f + (float) j * 0.013f;
                const float y = (float) (j / 20) * 0.577f - 4.3f;
                ASSERT_EQ (valueNoise2D (noise, x, y), NoiseReference::valueNoise2D ((float) c.seed, expected, x, y))
                    << "seed " << c.seed << " octaves " << octaves << " at " << x << ", " << y;
            }
        }

    // One octave at factor 1 by hand: (0.5, 0.25) lies in cell (0, 0) with
    // sx = 0.5 and sy = 0.15625.
    SxValueNoise one;
    initValueNoise (one, 9);
    setValueNoiseOctaves (one, 1);
    // The row comes first: seed xor y cell is hashed and the seed added, then that is xored with
    // the x cell and hashed again. sx = 0.5 averages the two columns, and sy is 0.25 * 0.25 * (3 -
    // 2 * 0.25) = 0.15625.
    const int r0 = NoiseReference::hash16 (9 ^ 0) + 9, r1 = NoiseReference::hash16 (9 ^ 1) + 9;
    const float top = (float) (NoiseReference::hash16 (r0) + NoiseReference::hash16 (r0 ^ 1)) * 0.5f;
    const float bottom = (float) (NoiseReference::hash16 (r1) + NoiseReference::hash16 (r1 ^ 1)) * 0.5f;
    // The blend is cut to an int before scaling, which is where the whole steps of 1/65535 come
    // from.
    EXPECT_EQ (valueNoise2D (one, 0.5f, 0.25f), (float) (int) (top + (bottom - top) * 0.15625f) * (1.0f / 65535.0f));
}

//==============================================================================
class ValueNoiseRowPaths : public SimdPathTest
{
};

TEST_P (ValueNoiseRowPaths, SampleManyFollowsTheRule)
{
    // Rows of samples as the crease renderer takes them, inside the tabulated span, at
    // its edges and beyond it, against the rule worked step by step.
    for (const int seed : { 34 * 5, -34, 34 * 11 })
    {
        const auto noise = makeCreaseNoise (seed);
        // The reference takes the seed before the factor 34, here 5, -1 and 11.
        const NoiseReference::CreaseNoise expected (seed / 34, 50.0f);

        // Steps of the uneven term (neighbours share cells), of the bumps (several cells
        // apart: the lanes gather) and backwards.
        for (const float step : { 0.0085f, 0.15f, -0.0085f })
            for (const float y : { 0.0f, 3.7f, -2.25f, 811.0f * 0.0085f })
            {
                SxValueNoiseRow row (noise, y);
                // abs keeps the start of the span below its end for the backward step. With a
                // forward step, 50 samples lie below the span and 52 above it.
                row.setSpan (-300.0f * std::abs (step), 400.0f * std::abs (step));
                std::vector<float> xs, got;

                for (int i = -350; i < 453; ++i) // an odd count: the vector paths leave a tail
                    xs.push_back ((float) i * step);

                got.resize (xs.size());
                row.sampleMany (xs.data(), got.data(), (int) xs.size());

                for (size_t i = 0; i < xs.size(); ++i)
                    ASSERT_EQ (got[i], expected (xs[i], y)) << simdPathName (GetParam()) << " at " << xs[i] << ", " << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryPath, ValueNoiseRowPaths, VANTROKE_EVERY_SIMD_PATH);

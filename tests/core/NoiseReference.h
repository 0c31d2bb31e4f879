#pragma once

#include "core/base/SxValueNoise.h"

#include <cstdint>

// The fractal value noise worked straight from its rules, one step per line, with
// nothing shared with the code under test but the four fixed permutation tables.
namespace NoiseReference
{
inline int hash16 (int v) noexcept
{
    const int lo = v & 255, hi = (v >> 8) & 255;
    const int high = SxNoiseTables::D[hi ^ SxNoiseTables::C[lo]];
    const int low = SxNoiseTables::B[SxNoiseTables::A[hi] ^ lo];
    return high * 256 + low;
}

struct Octaves
{
    int count = 0;
    int frequency[8] {};
    float amplitude[8] {};
    float factor[8] {};
};

/** The octave tables for a base frequency, scale, persistence and octave count. */
inline Octaves makeOctaves (float frequency, float scale, float persistence, int count)
{
    Octaves o;
    o.count = count;

    if (count <= 0)
        return o;

    const float ratio = frequency / scale;
    int b = (int) ratio;

    if (b < 2)
        b = 2;

    const float correction = (float) b > ratio ? ratio / (float) b : 1.0f;
    float c = 1.0f, sum = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        o.frequency[i] = b;
        o.amplitude[i] = c;
        o.factor[i] = (float) b / frequency * correction;
        sum += c;
        const int d = (int) ((float) b * 1.97f);
        b = d > b ? d : b + 1;
        c *= persistence;
    }

    for (int i = 0; i < count; ++i)
        o.amplitude[i] /= sum;

    return o;
}

/** valueNoise2D for a seed and octave tables. */
inline float valueNoise2D (float seed, const Octaves& o, float x, float y)
{
    if (o.count < 1)
        return 0.0f;

    const int s = (int) seed;
    int A = 0;

    for (int i = 0; i < o.count; ++i)
    {
        const float f = o.factor[i], w = o.amplitude[i];
        int X = (int) (f * x), Y = (int) (f * y);

        if (x < 0.0f)
            X -= 1;

        if (y < 0.0f)
            Y -= 1;

        const float fx = f * x - (float) X, fy = f * y - (float) Y;
        const int r0 = (int) ((float) hash16 (s ^ Y) + seed);
        const int r1 = (int) ((float) hash16 (s ^ (Y + 1)) + seed);
        const auto c00 = (float) hash16 (r0 ^ X), c10 = (float) hash16 (r0 ^ (X + 1));
        const auto c01 = (float) hash16 (r1 ^ X), c11 = (float) hash16 (r1 ^ (X + 1));
        const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
        const float top = c00 + (c10 - c00) * sx;
        const float bottom = c01 + (c11 - c01) * sx;
        const float value = top + (bottom - top) * sy;
        A = (int) (value * w + (float) A);
    }

    return (float) A * (1.0f / 65535.0f);
}

/** The noise a crease of the given seed and frequency samples: initialised with 200,
        seeded with 34 x seed, scale frequency / 25 x 0.5, seven octaves.
    */
struct CreaseNoise
{
    CreaseNoise (int creaseSeed, float creaseFrequency)
        : seed ((float) (34 * creaseSeed)), octaves (makeOctaves (10.0f, creaseFrequency / 25.0f * 0.5f, 0.5f, 7))
    {
    }

    float operator() (float x, float y) const { return valueNoise2D (seed, octaves, x, y); }

    float seed;
    Octaves octaves;
};
} // namespace NoiseReference

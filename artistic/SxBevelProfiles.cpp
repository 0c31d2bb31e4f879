/*
 * Turns a height t into a 0 or 1 edge mask, either by a plain step or by comparing t with
 * position-dependent noise. The constructors seed the noise once, and profile then only reads it.
 */
#include "artistic/SxBevelProfiles.h"

float SxBevelStraight::profile (float t, float, float, float) const
{
    return t > 0.0f ? 1.0f : 0.0f;
}

void initBevelRipNoise (SxValueNoise& noise, int seed)
{
    initValueNoise (noise, 200);
    setValueNoiseSeed (noise, seed);
}

float bevelRipNoise (const SxValueNoise& noise, float featureSize, float x, float y, float scale) noexcept
{
    // Feature size 1 at scale 2 puts x 48 at 48 / 2 / 12 + 100 = 102 in the noise.
    const float size = 12.0f * featureSize;
    return valueNoise2D (noise, x / scale / size + 100.0f, y / scale / size + 100.0f);
}

float SxBevelRipInside::profile (float t, float x, float y, float scale) const
{
    if (t >= 1.0f)
        return 1.0f;

    if (t <= 0.0f)
        return 0.0f;

    return t > bevelRipNoise (noise, featureSize, x, y, scale) ? 1.0f : 0.0f;
}

float SxBevelRipOutside::profile (float t, float x, float y, float scale) const
{
    if (t >= 1.0f)
        return 1.0f;

    if (t <= 0.0f)
        return 0.0f;

    return bevelRipNoise (noise, featureSize, x, y, scale) > t ? 0.0f : 1.0f;
}

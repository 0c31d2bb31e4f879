#pragma once

#include "core/base/SxValueNoise.h"
#include "filters/grey/SxBevelCallback.h"

/** A hard step at the edge: 1 for any t above 0, else 0. */
class SxBevelStraight : public SxBevelCallback
{
public:
    float profile (float t, float x, float y, float scale) const override;
};

/** The fractal value noise a torn-edge profile compares heights with: noise at
    (x / scale / (12 k) + 100, y / scale / (12 k) + 100), single precision.
*/
float bevelRipNoise (const SxValueNoise& noise, float featureSize, float x, float y, float scale) noexcept;

/** Initialises a torn-edge noise as the torn-edge effect does (seed 200, persistence
    0.5, base frequency 10, scale 1, four octaves), then sets the seed.
*/
void initBevelRipNoise (SxValueNoise& noise, int seed);

/**
    A torn edge on the inside: 1 where t is above the noise of bevelRipNoise, else 0
    (1 for t >= 1, 0 for t <= 0 whatever the noise). A larger feature size k gives
    larger torn features; equal seeds and k give equal patterns.
*/
class SxBevelRipInside : public SxBevelCallback
{
public:
    SxBevelRipInside (float k, int seed)
        : featureSize (k) { initBevelRipNoise (noise, seed); }

    float profile (float t, float x, float y, float scale) const override;

    SxValueNoise noise;
    float featureSize = 1.0f;
};

/** The outside variant: 0 where the noise is above t, else 1 (a tie gives 1, where the
    inside profile gives 0); 1 for t >= 1 and 0 for t <= 0.
*/
class SxBevelRipOutside : public SxBevelCallback
{
public:
    SxBevelRipOutside (float k, int seed)
        : featureSize (k) { initBevelRipNoise (noise, seed); }

    float profile (float t, float x, float y, float scale) const override;

    SxValueNoise noise;
    float featureSize = 1.0f;
};

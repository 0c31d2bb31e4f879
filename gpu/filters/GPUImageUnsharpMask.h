#pragma once

#include "gpu/graph/GPUImageFilterGroup.h"

class GPUImageGaussianBlur;
class GPUImageTwoInputFilter;

//==============================================================================
/**
    Sharpens by comparing the input with a Gaussian-blurred copy (GPUImageGaussianBlur,
    2 renders, plain): out = in + (in - blurred) x intensity on the colour channels, the
    input's alpha kept, clamped. The group's input reaches the blur and the combining
    filter's first input; the combining filter renders when the blur hands it the
    blurred copy (its second input).

    setUp once, after construction and before targets are added to the group.
*/
class GPUImageUnsharpMaskFilter : public GPUImageFilterGroup
{
public:
    /** Builds the blur (sigma) and the combining filter ("intensity"). */
    virtual void setUp (float sigma, float intensity);

    GPUImageGaussianBlur* getBlurFilter() const noexcept { return blurFilter; }
    GPUImageTwoInputFilter* getUnsharpFilter() const noexcept { return unsharpFilter; }
    float getSigma() const noexcept { return sigma; }
    float getIntensity() const noexcept { return intensity; }

protected:
    GPUImageGaussianBlur* blurFilter = nullptr;
    GPUImageTwoInputFilter* unsharpFilter = nullptr;
    float sigma = 0.0f;
    float intensity = 0.0f;
};

/** As GPUImageUnsharpMaskFilter with one intensity per colour channel. */
class GPUImageUnsharpMaskChannelFilter : public GPUImageFilterGroup
{
public:
    /** Builds the blur (sigma) and the combining filter ("intensityRed", "intensityGreen",
        "intensityBlue"). */
    virtual void setUp (float sigma, float red, float green, float blue);

    GPUImageGaussianBlur* getBlurFilter() const noexcept { return blurFilter; }
    GPUImageTwoInputFilter* getUnsharpFilter() const noexcept { return unsharpFilter; }
    float getSigma() const noexcept { return sigma; }

protected:
    GPUImageGaussianBlur* blurFilter = nullptr;
    GPUImageTwoInputFilter* unsharpFilter = nullptr;
    float sigma = 0.0f;
};

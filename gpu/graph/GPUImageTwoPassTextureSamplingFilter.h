#pragma once

#include "gpu/graph/GPUImageTwoPassFilter.h"

//==============================================================================
/**
    A two-pass filter whose passes step one texel in different directions: the first pass
    along the image's vertical axis, the second horizontally. Each program gets
    "texelWidthOffset" and "texelHeightOffset" (one of them 0) from the framebuffer size
    (w, h): first pass (0, 1 / h), or (1 / h, 0) when the input rotation swaps width and
    height (modes 1, 2, 5); second pass (1 / w, 0). Divisions are in double precision.

    The offsets are uploaded when a framebuffer is made and sent again before every
    pass, so filters sharing cached programs each draw with their own.
*/
class GPUImageTwoPassTextureSamplingFilter : public GPUImageTwoPassFilter
{
public:
    /** The two-pass init, then the offsets' locations in both programs. */
    bool initWithTwoPassShaders (const juce::String& firstVertexSource, const juce::String& firstFragmentSource, const juce::String& secondVertexSource, const juce::String& secondFragmentSource) override;

    /** Computes and uploads both passes' offsets. */
    void setupForFramebufferSize (const SxStrokePoint& size) override;

    /** The (width, height) offsets of the first and of the second pass. */
    const float* getFirstPassOffsets() const noexcept { return firstOffsets; }
    const float* getSecondPassOffsets() const noexcept { return secondOffsets; }

protected:
    void sendDirectUniforms() override;
    void sendSecondDirectUniforms() override;

    /** Both programs' direct values now (the context taken, each program used in turn). */
    void sendBothDirectUniformsNow();

    GLint firstWidthOffsetUniform = -1;
    GLint firstHeightOffsetUniform = -1;
    GLint secondWidthOffsetUniform = -1;
    GLint secondHeightOffsetUniform = -1;
    float firstOffsets[2] {};
    float secondOffsets[2] {};
};

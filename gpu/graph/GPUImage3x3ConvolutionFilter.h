#pragma once

#include "gpu/graph/GPUImage3x3TextureSamplingFilter.h"

#include <array>

//==============================================================================
/**
    A 3 x 3 convolution over all four channels (convolution3x3FragmentShaderSource), with
    the image's edge texels repeated beyond its border.

    The kernel is nine floats in reading order: top-left, top, top-right, left, centre,
    right, bottom-left, bottom, bottom-right ("top" is the first row of the uploaded
    image); each output channel is the weighted sum, clamped to 0..1 by the framebuffer.

    Use: construct, init (the identity kernel), setConvolutionKernel, drive frames.
*/
class GPUImage3x3ConvolutionFilter : public GPUImage3x3TextureSamplingFilter
{
public:
    /** Initialises with the convolution program and sets (and uploads) the identity kernel. */
    void init() override;

    /** Stores the kernel and uploads it (glUniformMatrix3fv, column by column as GL reads
        it: the first three floats are column 0). */
    void setConvolutionKernel (const std::array<float, 9>& kernel);

    const std::array<float, 9>& getConvolutionKernel() const noexcept { return kernel; }

protected:
    /** The texel steps and the kernel. */
    void sendDirectUniforms() override;

    GLint matrixUniform = -1;
    std::array<float, 9> kernel { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
};

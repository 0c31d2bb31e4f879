#pragma once

#include "gpu/graph/GPUImageFilter.h"
#include "gpu/graph/GPUTexelSize.h"

//==============================================================================
/**
    A filter whose vertex program (textureSampling3x3VertexShaderSource) computes the
    coordinates of the eight neighbours one texel away, from the uniforms "texelWidth" and
    "texelHeight". The texel size follows each new framebuffer (1 / width, 1 / height)
    until setTexelWidth or setTexelHeight fixes it for the rest of the filter's life.

    The texel size is uploaded when it changes and sent again before every draw, so
    filters sharing one cached program each draw with their own.
*/
class GPUImage3x3TextureSamplingFilter : public GPUImageFilter
{
public:
    /** initWithShaders (textureSampling3x3VertexShaderSource, fragment), then the texel
        uniforms' locations. */
    bool initWithFragmentShader (const juce::String& fragmentSource) override;

    /** Unless the texel size is fixed: one texel of the new framebuffer; then uploads both. */
    void setupForFramebufferSize (const SxStrokePoint& size) override;

    /** Stores and uploads one texel step and fixes the texel size. */
    void setTexelWidth (float width);
    void setTexelHeight (float height);

    float getTexelWidth() const noexcept { return texel.width; }
    float getTexelHeight() const noexcept { return texel.height; }
    bool isTexelSizeFixed() const noexcept { return fixedTexelSize; }

protected:
    /** Both texel steps. */
    void sendDirectUniforms() override;

    GPUTexelSize texel;
    bool fixedTexelSize = false;
};

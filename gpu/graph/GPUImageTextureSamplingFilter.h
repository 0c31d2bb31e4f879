#pragma once

#include "gpu/graph/GPUImageFilter.h"

#include <optional>

//==============================================================================
/**
    A filter whose program reads neighbouring texels: it gives the program the size of one
    texel ("texelWidth" = 1 / framebuffer width, "texelHeight" = 1 / framebuffer height,
    each divided in double precision) and a "strength" value.

    These values are uploaded when they change and sent again before every draw, so
    filters sharing one cached program each draw with their own.

    Threads: as every filter.
*/
class GPUImageTextureSamplingFilter : public GPUImageFilter
{
public:
    /** The filter's init, then the locations of "texelWidth", "texelHeight" and "strength". */
    bool initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource) override;

    /** Computes the texel size of the new framebuffer and uploads it. */
    void setupForFramebufferSize (const SxStrokePoint& size) override;

    /** Uploads "strength" now (and before every later draw). */
    virtual void setStrength (float strength);

    float getTexelWidth() const noexcept { return texelWidth; }
    float getTexelHeight() const noexcept { return texelHeight; }

protected:
    /** The texel size and (once set) the strength. */
    void sendDirectUniforms() override;

    GLint texelWidthUniform = -1;
    GLint texelHeightUniform = -1;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    GLint strengthUniform = -1;
    std::optional<float> strength;
};

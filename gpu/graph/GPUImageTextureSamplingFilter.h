#pragma once

#include "gpu/graph/GPUImageFilter.h"
#include "gpu/graph/GPUTexelSize.h"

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

    float getTexelWidth() const noexcept { return texel.width; }
    float getTexelHeight() const noexcept { return texel.height; }

protected:
    /** The texel size and (once set) the strength. */
    void sendDirectUniforms() override;

    GPUTexelSize texel;
    GLint strengthUniform = -1;
    std::optional<float> strength;
};

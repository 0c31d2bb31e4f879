#pragma once

#include "gpu/graph/GPUImageFilter.h"

//==============================================================================
/**
    Draws a CPU RGBA buffer of one size over the filter's framebuffer (the size of its
    input), letting the sampler resample: linear when shrinking, and when enlarging
    nearest (resizeType 2, blocks) or linear (every other type).

    The source is uploaded at every render into one texture on unit 3 that the filter
    keeps (reused from render to render, deleted with the output texture). The pixels
    are not owned and must stay valid until the render.

    Until setSource has given a buffer with a size of at least 1 x 1 the filter is not
    ready: it draws nothing and each render reports why.
*/
class GPUImageResize : public GPUImageFilter
{
public:
    /** initWithShaders (highPrecisionVertexShaderSource, resizeFragmentShaderSource) and
        the uniform look-ups; not ready until setSource. */
    void init() override;

    /** Stores the buffer (rows packed, width x 4 bytes each), its size and the type;
        nothing is uploaded yet. */
    virtual void setSource (const void* pixels, int width, int height, int resizeType);

    /** Texel size of the source and "scale" = framebuffer width / source width, sent to
        the program. */
    void setupForFramebufferSize (const SxStrokePoint& size) override;

    /** The single-pass draw with the source on unit 3. */
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    /** The output texture and the source texture. */
    void deleteOutputTexture() override;

    float getScale() const noexcept { return scale; }
    int getResizeType() const noexcept { return resizeType; }

protected:
    void sendDirectUniforms() override;

    GLint sourceTextureUniform = -1, texelWidthUniform = -1, texelHeightUniform = -1;
    GLint sourceWidthUniform = -1, sourceHeightUniform = -1, scaleUniform = -1, resizeTypeUniform = -1;
    const void* sourcePixels = nullptr;
    int sourceWidth = 0, sourceHeight = 0;
    int resizeType = 0;
    float scale = 1.0f;
    float texelWidth = 0.0f, texelHeight = 0.0f;
    GLuint sourceTexture = 0;
    int sourceTextureWidth = 0, sourceTextureHeight = 0;
};

/*
 * Draws a caller's pixel buffer over the framebuffer, scaled by the texture sampler. setSource
 * records the buffer and its size, the framebuffer step derives texel size and scale from them,
 * and renderQuad uploads the pixels and draws. The scale also picks the sampling filter, so it is
 * worked out again when the source changes after the framebuffer exists.
 */
#include "gpu/filters/GPUImageResize.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUBlurShaderSources.h"

namespace
{
const char* const noSourceReason = "resize without a source image";
}

void GPUImageResize::init()
{
    initWithShaders (highPrecisionVertexShaderSource, resizeFragmentShaderSource);

    if (filterProgram != nullptr)
    {
        sourceTextureUniform = filterProgram->getUniformIndex ("srcImageTexture");
        texelWidthUniform = filterProgram->getUniformIndex ("texelWidth");
        texelHeightUniform = filterProgram->getUniformIndex ("texelHeight");
        sourceWidthUniform = filterProgram->getUniformIndex ("srcWidth");
        sourceHeightUniform = filterProgram->getUniformIndex ("srcHeight");
        scaleUniform = filterProgram->getUniformIndex ("scale");
        resizeTypeUniform = filterProgram->getUniformIndex ("resizeType");
    }

    // A source set before init is kept, so init and setSource may come in either order.
    if (sourcePixels == nullptr)
        notReadyReason = noSourceReason;
}

void GPUImageResize::setSource (const void* pixels, int width, int height, int type)
{
    const bool usable = pixels != nullptr && width > 0 && height > 0;
    // Pointer and sizes are cleared together, so an unusable buffer also drops the previous source
    // instead of leaving it half in place.
    sourcePixels = usable ? pixels : nullptr;
    sourceWidth = usable ? width : 0;
    sourceHeight = usable ? height : 0;
    resizeType = type;
    notReadyReason = usable ? juce::String() : juce::String (noSourceReason);

    // The framebuffer may already exist: its size step runs again for the new source.
    if (usable && outputFramebuffer != 0)
        setupForFramebufferSize (getFramebufferSize());
}

void GPUImageResize::setupForFramebufferSize (const SxStrokePoint& size)
{
    // No texel size or scale from a missing source.
    texelWidth = sourceWidth > 0 ? (float) (1.0 / sourceWidth) : 0.0f;
    texelHeight = sourceHeight > 0 ? (float) (1.0 / sourceHeight) : 0.0f;
    // Taken from the widths alone: a source 200 wide in a framebuffer 800 wide gives 4.
    scale = sourceWidth > 0 ? (float) ((double) size.x / sourceWidth) : 1.0f;
    sendDirectUniformsNow();
}

void GPUImageResize::sendDirectUniforms()
{
    glUniform1f (texelWidthUniform, texelWidth);
    glUniform1f (texelHeightUniform, texelHeight);
    glUniform1f (sourceWidthUniform, (float) sourceWidth);
    glUniform1f (sourceHeightUniform, (float) sourceHeight);
    glUniform1f (scaleUniform, scale);
    glUniform1i (resizeTypeUniform, resizeType);
}

void GPUImageResize::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint inputTexture)
{
    if (sizeLocked)
        return;

    const GPUContextScope context;

    // Comes before any texture work, so a refused draw uploads nothing.
    if (! beginDraw (inputTexture))
        return;

    glActiveTexture (GL_TEXTURE3);

    if (sourceTexture == 0)
        glGenTextures (1, &sourceTexture);

    glBindTexture (GL_TEXTURE_2D, sourceTexture);
    // Type 2 at scale 4 samples nearest, but at scale 0.5 linear. It is set on every render
    // because the texture outlives a change of source or type.
    const GLint filter = scale > 1.0f && resizeType == 2 ? GL_NEAREST : GL_LINEAR;
    // The default minifying filter expects mipmaps, and none are made here; without this line the
    // texture would be incomplete.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // RGBA rows are a multiple of 4 bytes long, so this alignment adds no padding between packed
    // rows.
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);

    // The same texture serves every render: new storage only when the size changes.
    if (sourceTextureWidth == sourceWidth && sourceTextureHeight == sourceHeight)
    {
        // The pixels are sent again even when the pointer is the same, so changes made in the
        // buffer show in the next render.
        glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, sourceWidth, sourceHeight, GL_RGBA, GL_UNSIGNED_BYTE, sourcePixels);
    }
    else
    {
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, sourceWidth, sourceHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, sourcePixels);
        sourceTextureWidth = sourceWidth;
        sourceTextureHeight = sourceHeight;
    }

    if (! checkGLErrors ("resize source upload"))
        return;

    // A sampler uniform takes the unit number, not the texture name; 3 matches GL_TEXTURE3 above.
    glUniform1i (sourceTextureUniform, 3);
    drawQuad (positionAttribute, textureCoordinateAttribute, vertices, textureCoordinates);
    checkGLErrors ("resize draw");
}

void GPUImageResize::deleteOutputTexture()
{
    GPUImageFilter::deleteOutputTexture();
    deleteGLTexture (sourceTexture);
    // With the size forgotten, the next render takes the glTexImage2D path. A new texture has no
    // storage, so glTexSubImage2D would fail on it.
    sourceTextureWidth = sourceTextureHeight = 0;
}

/*
 * Holds a borrowed CPU image and feeds it to a shader: set records pixels and size, upload
 * refreshes the texture from them and points the sampler at its unit, and release gives the
 * texture up.
 */
#include "gpu/filters/GPUSourceImageBinding.h"

#include "gpu/filters/GPUImageUpload.h"
#include "gpu/graph/GPUImageOutput.h"

void GPUSourceImageBinding::set (const void* newPixels, int newWidth, int newHeight) noexcept
{
    pixels = newPixels;
    width = newWidth;
    height = newHeight;

    // No texel from an empty size: the filter is not ready then and draws nothing.
    texel.width = width > 0 ? (float) (1.0 / (double) width) : 0.0f;
    texel.height = height > 0 ? (float) (1.0 / (double) height) : 0.0f;
}

bool GPUSourceImageBinding::upload (GLenum unit, GLint samplerUniform, GLint filtering)
{
    if (! uploadImageTexture (texture, unit, pixels, width, height, filtering))
        return false;

    // A sampler takes the unit's number, not its enum: GL_TEXTURE3 is sent as 3.
    glUniform1i (samplerUniform, (GLint) (unit - GL_TEXTURE0));
    return true;
}

void GPUSourceImageBinding::release()
{
    deleteGLTexture (texture);
}

#pragma once

#include "gpu/graph/GPUTexelSize.h"

//==============================================================================
/**
    A CPU-side image that a filter uploads itself on its own texture unit at every render
    (the composites' second image, the local contrast's blurred copy): its pixels (not
    owned; they must outlive the render), its size, the texel size taken from it and the
    texture, made once and reused from render to render.

    Threads: as the filter that holds it.
*/
struct GPUSourceImageBinding
{
    /** Takes the pixels (RGBA bytes as stored, rows of width x 4 bytes) and their size;
        the texel is 1 / width and 1 / height, or 0 for a size below 1. */
    void set (const void* newPixels, int newWidth, int newHeight) noexcept;

    /** True when there are pixels of at least one pixel each way. */
    bool isSet() const noexcept { return pixels != nullptr && width > 0 && height > 0; }

    /** Uploads the pixels on the unit (linear filtering, edges clamped) and points the
        sampler uniform at the unit. The caller holds the context with the program in
        use; false (reported) on failure. */
    bool upload (GLenum unit, GLint samplerUniform, GLint filtering = GL_LINEAR);

    /** Deletes the texture. */
    void release();

    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    GPUTexelSize texel;
    GLuint texture = 0;
};

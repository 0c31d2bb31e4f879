/*
 * Wraps glGen* and glDelete* so that one atomic counter rises with each non-zero name created and
 * falls with each one deleted. The texture helpers build on the same pair, so uploads and
 * replacements keep the count right too. Deleting takes the name by reference and zeroes it, which
 * makes a second delete harmless.
 */
#include "brushes/gl/BrushGlObjects.h"

#include "core/image/SxImageRgbaBytes.h"

#include <atomic>

namespace
{
std::atomic<int> liveObjects { 0 };

template <typename Generate>
GLuint createName (Generate generate)
{
    GLuint name = 0;
    generate (1, &name);

    if (name != 0)
        ++liveObjects;

    return name;
}

template <typename Delete>
void deleteName (GLuint& name, Delete remove)
{
    if (name == 0)
        return;

    remove (1, &name);
    // Cleared only after the call, because GL reads the name through this pointer.
    name = 0;
    --liveObjects;
}
} // namespace

GLuint createBrushGlTexture() { return createName (glGenTextures); }
void deleteBrushGlTexture (GLuint& texture) { deleteName (texture, glDeleteTextures); }
GLuint createBrushGlFramebuffer() { return createName (glGenFramebuffers); }
void deleteBrushGlFramebuffer (GLuint& framebuffer) { deleteName (framebuffer, glDeleteFramebuffers); }
GLuint createBrushGlBuffer() { return createName (glGenBuffers); }
void deleteBrushGlBuffer (GLuint& buffer) { deleteName (buffer, glDeleteBuffers); }

int getLiveBrushGlObjectCount() noexcept { return liveObjects.load(); }

GLuint createBrushGlTextureFrom (int width, int height, const void* rgbaBytes)
{
    const GLuint texture = createBrushGlTexture();

    if (texture == 0)
        return 0;

    glBindTexture (GL_TEXTURE_2D, texture);
    // GL's default minifying filter expects mipmaps; only level 0 is uploaded, so without this the
    // texture would be incomplete.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // ES 2 requires edge clamping for sizes that are not powers of two.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgbaBytes);
    glBindTexture (GL_TEXTURE_2D, 0);
    return texture;
}

void bindBrushGlTextureOf (GLuint& texture, bool recreate, const SxImageRgbaBytes* image, uint32_t texel)
{
    if (recreate || texture == 0)
    {
        deleteBrushGlTexture (texture);
        texture = image != nullptr && ! image->isEmpty() ? createBrushGlTextureFrom (image->width, image->height, image->pixels)
                                                         : createBrushGlTextureFrom (1, 1, &texel);
    }

    glBindTexture (GL_TEXTURE_2D, texture);
}

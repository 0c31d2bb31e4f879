/*
 * Uploads RGBA bytes into a texture created on first use, refusing bad input before touching GL
 * state.
 */
#include "gpu/filters/GPUImageUpload.h"

#include "gpu/GLFailureScope.h"
#include "gpu/graph/GPUImageOutput.h"

bool uploadImageTexture (GLuint& texture, GLenum unit, const void* pixels, int width, int height, GLint filtering)
{
    if (pixels == nullptr || width < 1 || height < 1)
    {
        GLFailureScope::report ("upload of an image without pixels refused");
        return false;
    }

    glActiveTexture (unit);

    if (texture == 0)
        texture = createClampedTexture (filtering);

    glBindTexture (GL_TEXTURE_2D, texture);

    // Four-byte pixels make each row a multiple of 4 (12 bytes at width 3), so no padding is
    // expected.
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return checkGLErrors ("image upload");
}

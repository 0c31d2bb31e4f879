#include "brushes/gl/BrushGlObjects.h"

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

#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

//==============================================================================
/*
    Every GL texture, framebuffer and buffer of the brush renderers is made and deleted
    through these helpers, which count the names alive, so tests can show that every
    path (a render that releases its objects, an explicit release, destruction, a
    failure) gives all of them back.

    Callers hold the shared GL context (GPUContextScope). Creation returns 0 when GL
    gives no name; deletion of 0 does nothing and sets the name to 0 afterwards.
*/

GLuint createBrushGlTexture();
void deleteBrushGlTexture (GLuint& texture);

GLuint createBrushGlFramebuffer();
void deleteBrushGlFramebuffer (GLuint& framebuffer);

GLuint createBrushGlBuffer();
void deleteBrushGlBuffer (GLuint& buffer);

/** Textures, framebuffers and buffers made here and not yet deleted. Any thread. */
int getLiveBrushGlObjectCount() noexcept;

/** A counted texture holding width x height R, G, B, A bytes as given, linear and
    clamped to the edge, made on the active texture unit and left unbound. 0 when GL
    gives no name. */
GLuint createBrushGlTextureFrom (int width, int height, const void* rgbaBytes);

class SxImageRgbaBytes;

/** Makes the texture (unless it exists and recreate is off) from the image's bytes as
    stored, or from the one R, G, B, A texel when the image is null or empty, and binds
    it on the active unit. */
void bindBrushGlTextureOf (GLuint& texture, bool recreate, const SxImageRgbaBytes* image, uint32_t texel);

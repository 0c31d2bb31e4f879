#pragma once

#include "gpu/graph/GLProgram.h"

//==============================================================================
/**
    Uploads width x height RGBA bytes (stored as they are) into the texture on the
    texture unit, creating it on first use with the filtering (GL_LINEAR or GL_NEAREST)
    and edges clamped, and reusing it on later calls. Reports a GL error to the thread's
    GLFailureScope and answers false then (or for null pixels or a size below 1). The
    caller holds the context; the texture stays bound on the unit.
*/
bool uploadImageTexture (GLuint& texture, GLenum unit, const void* pixels, int width, int height, GLint filtering);

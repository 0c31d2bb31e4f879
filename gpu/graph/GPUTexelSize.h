#pragma once

#include "gpu/graph/GLProgram.h"
#include "gpu/graph/GPUImageInput.h"

//==============================================================================
/**
    The step a sampling program reads from its uniforms "texelWidth" and "texelHeight":
    one texel of the framebuffer (1 / width, 1 / height, divided in double precision), or
    a step its filter fixes. The texture-sampling, multi-pass and 3 x 3 filters hold one.
*/
struct GPUTexelSize
{
    /** Looks both uniforms up in the program. */
    void locate (const GLProgram& program);

    /** One texel of a framebuffer of the size. */
    void setFromFramebufferSize (const SxStrokePoint& size) noexcept;

    /** Sends both values to the program in use (the caller holds the context). */
    void send() const;

    float width = 0.0f;
    float height = 0.0f;
    GLint widthUniform = -1;
    GLint heightUniform = -1;
};

/*
 * Looks up a program's two texel uniforms, derives their values as reciprocals of a framebuffer
 * size, and uploads them to whichever program is in use.
 */
#include "gpu/graph/GPUTexelSize.h"

void GPUTexelSize::locate (const GLProgram& program)
{
    widthUniform = program.getUniformIndex ("texelWidth");
    heightUniform = program.getUniformIndex ("texelHeight");
}

void GPUTexelSize::setFromFramebufferSize (const SxStrokePoint& size) noexcept
{
    width = (float) (1.0 / (double) size.x);
    height = (float) (1.0 / (double) size.y);
}

void GPUTexelSize::send() const
{
    glUniform1f (widthUniform, width);
    glUniform1f (heightUniform, height);
}

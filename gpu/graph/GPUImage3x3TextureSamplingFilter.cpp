/*
 * Gives neighbour-sampling filters their texel step: the uniforms are located after linking, the
 * step is taken from a new framebuffer's size unless fixed, and it is sent at once as well as
 * before a draw.
 */
#include "gpu/graph/GPUImage3x3TextureSamplingFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUShaderSources.h"

bool GPUImage3x3TextureSamplingFilter::initWithFragmentShader (const juce::String& fragmentSource)
{
    const bool linked = initWithShaders (textureSampling3x3VertexShaderSource, fragmentSource);

    if (filterProgram != nullptr)
    {
        texel.locate (*filterProgram);
    }

    return linked;
}

void GPUImage3x3TextureSamplingFilter::setupForFramebufferSize (const SxStrokePoint& size)
{
    if (! fixedTexelSize)
        texel.setFromFramebufferSize (size);

    sendDirectUniformsNow();
}

void GPUImage3x3TextureSamplingFilter::setTexelWidth (float width)
{
    texel.width = width;
    // One flag covers both steps: fixing the width also stops the height from following the
    // framebuffer.
    fixedTexelSize = true;
    uploadFloatNow (texel.widthUniform, width);
}

void GPUImage3x3TextureSamplingFilter::setTexelHeight (float height)
{
    texel.height = height;
    fixedTexelSize = true;
    uploadFloatNow (texel.heightUniform, height);
}

void GPUImage3x3TextureSamplingFilter::sendDirectUniforms()
{
    texel.send();
}

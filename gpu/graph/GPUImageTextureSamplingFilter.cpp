/*
 * Keeps a program's texel size and strength up to date: both are sent when they change, and
 * sendDirectUniforms sends them together. The locations are looked up once, after the base init
 * has provided the program.
 */
#include "gpu/graph/GPUImageTextureSamplingFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"

bool GPUImageTextureSamplingFilter::initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    const bool linked = GPUImageFilter::initWithShaders (vertexSource, fragmentSource);

    if (filterProgram != nullptr)
    {
        texel.locate (*filterProgram);
        strengthUniform = filterProgram->getUniformIndex ("strength");
    }

    return linked;
}

void GPUImageTextureSamplingFilter::setupForFramebufferSize (const SxStrokePoint& size)
{
    texel.setFromFramebufferSize (size);
    sendDirectUniformsNow();
}

void GPUImageTextureSamplingFilter::setStrength (float newStrength)
{
    strength = newStrength;
    uploadFloatNow (strengthUniform, newStrength);
}

void GPUImageTextureSamplingFilter::sendDirectUniforms()
{
    texel.send();

    // Until setStrength is called nothing is sent, and the program keeps the value it already
    // holds.
    if (strength.has_value())
        glUniform1f (strengthUniform, *strength);
}

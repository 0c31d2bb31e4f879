#include "gpu/graph/GPUImageTextureSamplingFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"

bool GPUImageTextureSamplingFilter::initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    const bool linked = GPUImageFilter::initWithShaders (vertexSource, fragmentSource);

    if (filterProgram != nullptr)
    {
        texelWidthUniform = filterProgram->getUniformIndex ("texelWidth");
        texelHeightUniform = filterProgram->getUniformIndex ("texelHeight");
        strengthUniform = filterProgram->getUniformIndex ("strength");
    }

    return linked;
}

void GPUImageTextureSamplingFilter::setupForFramebufferSize (const SxStrokePoint& size)
{
    texelWidth = (float) (1.0 / (double) size.x);
    texelHeight = (float) (1.0 / (double) size.y);

    const GPUContextScope context;

    if (context.isCurrent() && filterProgram != nullptr && filterProgram->use())
    {
        sendDirectUniforms();
    }
}

void GPUImageTextureSamplingFilter::setStrength (float newStrength)
{
    strength = newStrength;
    uploadFloatNow (strengthUniform, newStrength);
}

void GPUImageTextureSamplingFilter::sendDirectUniforms()
{
    glUniform1f (texelWidthUniform, texelWidth);
    glUniform1f (texelHeightUniform, texelHeight);

    if (strength.has_value())
        glUniform1f (strengthUniform, *strength);
}

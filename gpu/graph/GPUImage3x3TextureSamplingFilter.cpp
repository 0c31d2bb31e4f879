#include "gpu/graph/GPUImage3x3TextureSamplingFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUShaderSources.h"

bool GPUImage3x3TextureSamplingFilter::initWithFragmentShader (const juce::String& fragmentSource)
{
    const bool linked = initWithShaders (textureSampling3x3VertexShaderSource, fragmentSource);

    if (filterProgram != nullptr)
    {
        texelWidthUniform = filterProgram->getUniformIndex ("texelWidth");
        texelHeightUniform = filterProgram->getUniformIndex ("texelHeight");
    }

    return linked;
}

void GPUImage3x3TextureSamplingFilter::setupForFramebufferSize (const SxStrokePoint& size)
{
    if (! fixedTexelSize)
    {
        texelWidth = 1.0f / size.x;
        texelHeight = 1.0f / size.y;
    }

    const GPUContextScope context;

    if (context.isCurrent() && filterProgram != nullptr && filterProgram->use())
    {
        sendDirectUniforms();
    }
}

void GPUImage3x3TextureSamplingFilter::setTexelWidth (float width)
{
    texelWidth = width;
    fixedTexelSize = true;
    uploadFloatNow (texelWidthUniform, width);
}

void GPUImage3x3TextureSamplingFilter::setTexelHeight (float height)
{
    texelHeight = height;
    fixedTexelSize = true;
    uploadFloatNow (texelHeightUniform, height);
}

void GPUImage3x3TextureSamplingFilter::sendDirectUniforms()
{
    glUniform1f (texelWidthUniform, texelWidth);
    glUniform1f (texelHeightUniform, texelHeight);
}

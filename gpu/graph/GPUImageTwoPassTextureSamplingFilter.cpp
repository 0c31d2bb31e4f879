/*
 * Feeds both passes of a two-pass filter the one-texel steps they sample with. Init looks up the
 * uniform locations, a framebuffer size turns into two offset pairs held in the members, and the
 * two send methods upload those pairs. The upload needs the matching program in use, which
 * sendBothDirectUniformsNow arranges itself.
 */
#include "gpu/graph/GPUImageTwoPassTextureSamplingFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"

bool GPUImageTwoPassTextureSamplingFilter::initWithTwoPassShaders (const juce::String& firstVertexSource, const juce::String& firstFragmentSource, const juce::String& secondVertexSource, const juce::String& secondFragmentSource)
{
    // The base init comes first because it creates the two programs queried below; its result is
    // returned unchanged, whatever the look-ups find.
    const bool linked = GPUImageTwoPassFilter::initWithTwoPassShaders (firstVertexSource, firstFragmentSource, secondVertexSource, secondFragmentSource);

    if (filterProgram != nullptr)
    {
        firstWidthOffsetUniform = filterProgram->getUniformIndex ("texelWidthOffset");
        firstHeightOffsetUniform = filterProgram->getUniformIndex ("texelHeightOffset");
    }

    if (secondProgram != nullptr)
    {
        secondWidthOffsetUniform = secondProgram->getUniformIndex ("texelWidthOffset");
        secondHeightOffsetUniform = secondProgram->getUniformIndex ("texelHeightOffset");
    }

    return linked;
}

void GPUImageTwoPassTextureSamplingFilter::setupForFramebufferSize (const SxStrokePoint& size)
{
    const float verticalStep = (float) (1.0 / (double) size.y);
    // In these modes the first pass reads its input turned, so the image's vertical axis runs
    // along the texture's width and the step moves to the width offset. For a 200 x 100
    // framebuffer the first pair is (0, 0.01), or (0.01, 0) when swapped; the second is (0.005, 0)
    // either way.
    const bool swapped = inputRotation == 1 || inputRotation == 2 || inputRotation == 5;

    firstOffsets[0] = swapped ? verticalStep : 0.0f;
    firstOffsets[1] = swapped ? 0.0f : verticalStep;
    secondOffsets[0] = (float) (1.0 / (double) size.x);
    secondOffsets[1] = 0.0f;

    // Must follow the assignments above, as the upload reads the members.
    sendBothDirectUniformsNow();
}

void GPUImageTwoPassTextureSamplingFilter::sendBothDirectUniformsNow()
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    // glUniform1f writes to the program in use, so each program is made current before its own
    // pair is sent.
    if (filterProgram != nullptr && filterProgram->use())
        sendDirectUniforms();

    if (secondProgram != nullptr && secondProgram->use())
        sendSecondDirectUniforms();
}

void GPUImageTwoPassTextureSamplingFilter::sendDirectUniforms()
{
    glUniform1f (firstWidthOffsetUniform, firstOffsets[0]);
    glUniform1f (firstHeightOffsetUniform, firstOffsets[1]);
}

void GPUImageTwoPassTextureSamplingFilter::sendSecondDirectUniforms()
{
    glUniform1f (secondWidthOffsetUniform, secondOffsets[0]);
    glUniform1f (secondHeightOffsetUniform, secondOffsets[1]);
}

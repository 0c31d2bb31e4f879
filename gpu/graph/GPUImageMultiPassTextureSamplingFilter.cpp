/*
 * Draws one input through the same program several times, switching between two framebuffers so
 * that each pass samples what the one before it wrote. renderQuad runs the passes, and the parity
 * of the pass number picks the framebuffer. Targets and read-backs need the one holding the last
 * result, which informTargets and bindFramebufferForReading choose through
 * resultIsInSecondFramebuffer. initWithPasses comes first, since it sets the program, the pass
 * count and the uniform location that the passes use.
 */
#include "gpu/graph/GPUImageMultiPassTextureSamplingFilter.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"

void GPUImageMultiPassTextureSamplingFilter::initializeOutputTexture()
{
    createOutputTextures (GL_TEXTURE1, { &outputTexture, &secondTexture });
}

void GPUImageMultiPassTextureSamplingFilter::deleteOutputTexture()
{
    deleteGLTexture (outputTexture);
    deleteGLTexture (secondTexture);
}

void GPUImageMultiPassTextureSamplingFilter::createFramebuffer (const SxStrokePoint& size)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    glActiveTexture (GL_TEXTURE1);
    outputFramebuffer = createFramebufferFor (outputTexture, size);
    // Each call leaves its new framebuffer bound, so this one is current on return and callers
    // must bind the one they want.
    secondFramebuffer = createFramebufferFor (secondTexture, size);
}

void GPUImageMultiPassTextureSamplingFilter::destroyFramebuffer()
{
    GPUImageTextureSamplingFilter::destroyFramebuffer();

    deleteGLFramebuffer (secondFramebuffer);
}

void GPUImageMultiPassTextureSamplingFilter::bindSecondFramebuffer()
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    const auto size = getFramebufferSize();

    // The two framebuffers live and die as a pair: if either is missing, both are rebuilt.
    if (outputFramebuffer == 0 || secondFramebuffer == 0)
    {
        destroyFramebuffer(); // a lone survivor would otherwise leak
        createFramebuffer (size);
        setupForFramebufferSize (size);
    }

    glBindFramebuffer (GL_FRAMEBUFFER, secondFramebuffer);
    glViewport (0, 0, gpuSizeToPixels (size.x), gpuSizeToPixels (size.y));
}

void GPUImageMultiPassTextureSamplingFilter::bindFramebufferForReading()
{
    if (resultIsInSecondFramebuffer())
        bindSecondFramebuffer();
    else
        bindFramebuffer();
}

void GPUImageMultiPassTextureSamplingFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    // A full run of 3 passes leaves this at 3, so it returns to 0 before beginDraw sends any
    // uniforms.
    currentPass = 0;

    const GPUContextScope context;

    // Pass 0: the input into the first framebuffer, as a single-pass filter draws it.
    if (! beginDraw (sourceTexture))
        return;

    glUniform1i (passUniform, 0);
    preparePass (0);
    drawQuad (positionAttribute, textureCoordinateAttribute, vertices, textureCoordinates);

    // Later passes sample the previous pass's result, alternating framebuffers.
    for (currentPass = 1; currentPass < passCount; ++currentPass)
    {
        // With passCount 3, pass 1 reads outputTexture and writes the second framebuffer, then
        // pass 2 reads secondTexture and writes the first, where the result stays.
        const bool odd = currentPass % 2 == 1;

        if (odd)
            bindSecondFramebuffer();
        else
            bindFramebuffer();

        filterProgram->use();
        glUniform1i (passUniform, currentPass);
        preparePass (currentPass);
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT);

        glActiveTexture (GL_TEXTURE2);
        // This must be the texture not attached to the bound framebuffer, because sampling the one
        // being drawn to is undefined in GL.
        glBindTexture (GL_TEXTURE_2D, odd ? outputTexture : secondTexture);
        glUniform1i (inputTextureUniform, 2);
        texel.send();

        // No attribute arrays are set here; the draw relies on those left by drawQuad or
        // preparePass.
        glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }

    checkGLErrors ("draw");
}

void GPUImageMultiPassTextureSamplingFilter::informTargets()
{
    const GLuint result = resultIsInSecondFramebuffer() ? secondTexture : outputTexture;

    // Targets get the texture before the base class calls their frameReady; otherwise they would
    // draw from the one they held before.
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i] != targetToIgnore)
            targets[i]->setInputTexture (result, targetTextureIndices[i]);

    GPUImageTextureSamplingFilter::informTargets();
}

const uint8_t* GPUImageMultiPassTextureSamplingFilter::readPixels (int& stride)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return nullptr;

    glFinish();
    bindFramebufferForReading();
    return readBoundFramebuffer (stride);
}

bool GPUImageMultiPassTextureSamplingFilter::readPixelsInto (SxImageRgbaBytes& image)
{
    if (GLFailureScope::innermostHasFailed())
        return false;

    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    glFinish();
    bindFramebufferForReading();
    return readBoundFramebufferInto (image);
}

bool GPUImageMultiPassTextureSamplingFilter::initWithPasses (const juce::String& vertexSource, const juce::String& fragmentSource, int newPassCount)
{
    const bool linked = initWithShaders (vertexSource, fragmentSource);
    passCount = newPassCount;
    currentPass = 0;
    // Looked up after initWithShaders because the location belongs to the program set there; at
    // -1, GL silently ignores the glUniform1i calls.
    passUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("filterPass") : -1;
    return linked;
}

void GPUImageMultiPassTextureSamplingFilter::setPassCount (int newPassCount)
{
    // Takes effect at the next renderQuad; with 1, only pass 0 runs.
    passCount = newPassCount;
}

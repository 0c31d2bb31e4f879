/*
 * Renders a quad through two programs in turn: the first draws the source into outputTexture, the
 * second samples that texture and draws into secondOutputTexture. Targets and read-back therefore
 * get the second texture and framebuffer, while the first pair holds only the intermediate image.
 * The first program and framebuffer are handled by the base filter, and the second set is created,
 * used and deleted alongside them here. Init has to come before rendering, since renderQuad draws
 * nothing unless both programs are linked.
 */
#include "gpu/graph/GPUImageTwoPassFilter.h"

#include "core/base/SxUtilities.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUShaderSources.h"

#include <typeinfo>

bool GPUImageTwoPassFilter::initWithShaders (const juce::String& firstFragmentSource, const juce::String& secondFragmentSource)
{
    // Both arguments are fragment sources here, although the base method of the same signature
    // takes a vertex source first. Each pass uses the default vertex shader.
    return initWithTwoPassShaders (defaultVertexShaderSource, firstFragmentSource, defaultVertexShaderSource, secondFragmentSource);
}

void GPUImageTwoPassFilter::releaseGlResources()
{
    GPUImageFilter::releaseGlResources();
    deleteSecondProgram();
}

void GPUImageTwoPassFilter::initializeOutputTexture()
{
    createOutputTextures (GL_TEXTURE0, { &outputTexture, &secondOutputTexture });
}

void GPUImageTwoPassFilter::deleteOutputTexture()
{
    deleteGLTexture (outputTexture);
    deleteGLTexture (secondOutputTexture);
}

void GPUImageTwoPassFilter::setInputTextureForTarget (GPUImageInput* target, int index)
{
    // outputTexture holds only the first pass's result, so targets must be given the second
    // texture.
    target->setInputTexture (secondOutputTexture, index);
}

void GPUImageTwoPassFilter::createFramebuffer (const SxStrokePoint& size)
{
    GPUImageFilter::createFramebuffer (size);

    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    // Same size as the first framebuffer, which lets the second pass keep the viewport of the
    // first.
    secondFramebuffer = createFramebufferFor (secondOutputTexture, size);
}

void GPUImageTwoPassFilter::destroyFramebuffer()
{
    GPUImageFilter::destroyFramebuffer();

    deleteGLFramebuffer (secondFramebuffer);
}

void GPUImageTwoPassFilter::bindFramebufferForReading()
{
    const GPUContextScope context;

    if (context.isCurrent())
        glBindFramebuffer (GL_FRAMEBUFFER, secondFramebuffer);
}

void GPUImageTwoPassFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    if (sizeLocked)
        return;

    const GPUContextScope context;

    // The second program is checked before anything is drawn, so a filter with one unusable
    // program skips both passes instead of leaving a new intermediate image beside an old result.
    if (! context.isCurrent() || ! hasDrawableSize() || ! checkReady() || ! hasLinkedProgram (filterProgram.get())
        || ! hasLinkedProgram (secondProgram.get()))
        return;

    GPUImageFilter::renderQuad (vertices, textureCoordinates, sourceTexture);

    // The second pass reads the first pass's result at the same size (the viewport stays).
    glBindFramebuffer (GL_FRAMEBUFFER, secondFramebuffer);
    // This puts the second program in use, so it must come before the sampler uniform is set
    // below; otherwise that value would go to the first program.
    applySecondUniforms();
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT);

    glActiveTexture (GL_TEXTURE3);
    glBindTexture (GL_TEXTURE_2D, outputTexture);
    glUniform1i (secondInputUniform, 3);

    // The first pass has already applied the caller's coordinates, so the second samples with
    // rotation 0; using the caller's again would apply a rotation twice.
    drawQuad (secondPositionAttribute, secondTextureCoordinateAttribute, vertices, getTextureCoordinatesForRotation (0));
    checkGLErrors ("second pass draw");
}

void GPUImageTwoPassFilter::renderRepeatedly (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture, int passes, bool finishEachRender)
{
    const GPUContextScope context;
    // The qualified name bypasses virtual dispatch, so an override of renderQuad in a subclass is
    // not run here or in the loop.
    GPUImageTwoPassFilter::renderQuad (vertices, textureCoordinates, sourceTexture);
    const int renders = getRepeatedRenderCount (passes);

    // The draw above counts as render 0. With a render count of 3 the loop runs for 1 and 2, and
    // each round filters the previous round's result; a count of 1 or less leaves just the first
    // draw.
    for (int render = 1; render < renders && context.isCurrent(); ++render)
    {
        // The first pass reads the second pass's texture and writes the first's, so no
        // pass samples the texture it draws into.
        GPUImageTwoPassFilter::renderQuad (vertices, getTextureCoordinatesForRotation (0), secondOutputTexture);

        // Waits until the GPU has completed this round before the next is queued.
        if (finishEachRender)
            glFinish();
    }
}

//==============================================================================
bool GPUImageTwoPassFilter::initWithTwoPassShaders (const juce::String& firstVertexSource, const juce::String& firstFragmentSource, const juce::String& secondVertexSource, const juce::String& secondFragmentSource)
{
    const bool firstLinked = GPUImageFilter::initWithShaders (firstVertexSource, firstFragmentSource);

    const GPUContextScope context;
    secondProgram = getSecondProgram (secondVertexSource, secondFragmentSource);

    if (secondProgram == nullptr)
        return false;

    // Attribute locations take effect when a program is linked, so they are added only to a
    // program that is not yet initialized, and before linkSecondProgram.
    if (! secondProgram->isInitialized())
    {
        secondProgram->addAttribute ("position");
        secondProgram->addAttribute ("inputTextureCoordinate");
    }

    // A failed link is reported with its log; the filter keeps both programs.
    const bool secondLinked = linkSecondProgram();

    secondPositionAttribute = secondProgram->getAttributeIndex ("position");
    secondTextureCoordinateAttribute = secondProgram->getAttributeIndex ("inputTextureCoordinate");
    secondInputUniform = secondProgram->getUniformIndex ("inputImageTexture");
    secondProgram->use();
    return firstLinked && secondLinked;
}

std::shared_ptr<GLProgram> GPUImageTwoPassFilter::getSecondProgram (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    // Without a key set earlier, the name of the object's dynamic class is used, so a subclass
    // gets its own key. The prefix marks the entry as the second program.
    if (programKey.isEmpty())
        programKey = stripClassPrefix (typeid (*this).name());

    return fetchProgram ("secondProgram" + programKey, vertexSource, fragmentSource);
}

bool GPUImageTwoPassFilter::linkSecondProgram()
{
    if (secondProgram == nullptr)
        return false;

    // A program that is already initialized is not linked again, which matters when fetchProgram
    // returns one that another filter has set up.
    return secondProgram->isInitialized() || secondProgram->link();
}

void GPUImageTwoPassFilter::deleteSecondProgram()
{
    // Drops this filter's share only; the program object lives on while another owner holds it.
    secondProgram.reset();
}

// These setters touch no GL state: the values wait in secondUniforms until applySecondUniforms
// sends them with the second program in use.
void GPUImageTwoPassFilter::setSecondIntUniform (int value, const juce::String& name) { secondUniforms.setInt (value, name); }
void GPUImageTwoPassFilter::setSecondFloatUniform (float value, const juce::String& name) { secondUniforms.setFloat (value, name); }
void GPUImageTwoPassFilter::setSecondPointUniform (const SxStrokePoint& value, const juce::String& name) { secondUniforms.setPoint (value, name); }

void GPUImageTwoPassFilter::applySecondUniforms()
{
    const GPUContextScope context;

    if (! context.isCurrent() || secondProgram == nullptr || ! secondProgram->use())
        return;

    // The direct uniforms go first, so a queued value of the same name is the one the draw sees.
    sendSecondDirectUniforms();
    secondUniforms.send (*secondProgram);
}

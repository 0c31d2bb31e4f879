/*
 * Draws one quad from two input textures. Sources deliver texture, size and rotation by input
 * index: index 0 goes to the base filter's fields, any other index to the second set. Only the
 * first input's size is passed on to the base filter, and hasFirstInput decides which index the
 * next source is given. The draw lets the base prepare the first input, then adds the second
 * texture and its coordinates.
 */
#include "gpu/graph/GPUImageTwoInputFilter.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUShaderSources.h"

void GPUImageTwoInputFilter::setInputTexture (GLuint texture, int index)
{
    if (index == 0)
    {
        firstInputTexture = texture;
        hasFirstInput = true;
    }
    else
    {
        secondInputTexture = texture;
    }
}

int GPUImageTwoInputFilter::getNextTextureIndex()
{
    return hasFirstInput ? 1 : 0;
}

void GPUImageTwoInputFilter::setInputSize (const SxStrokePoint& size, int index)
{
    if (index != 0)
        return;

    GPUImageFilter::setInputSize (size, index);

    if (size.x == 0.0f && size.y == 0.0f)
        hasFirstInput = false;
}

void GPUImageTwoInputFilter::setInputRotation (int mode, int index)
{
    if (index == 0)
        inputRotation = mode;
    else
        secondInputRotation = mode;
}

bool GPUImageTwoInputFilter::initWithFragmentShader (const juce::String& fragmentSource)
{
    return initWithShaders (twoInputVertexShaderSource, fragmentSource);
}

bool GPUImageTwoInputFilter::initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    const bool linked = GPUImageFilter::initWithShaders (vertexSource, fragmentSource);
    secondInputRotation = 0;

    if (filterProgram != nullptr)
    {
        secondTextureCoordinateAttribute = filterProgram->getAttributeIndex ("inputTextureCoordinate2");
        secondInputUniform = filterProgram->getUniformIndex ("inputImageTexture2");
    }

    // Init therefore comes before the sources are added: a source added earlier would lose its
    // mark, and the next one would be given index 0 as well.
    hasFirstInput = false;
    return linked;
}

void GPUImageTwoInputFilter::addAttributes()
{
    // The base attributes are added first, so the second coordinate set follows them in order.
    GPUImageFilter::addAttributes();
    filterProgram->addAttribute ("inputTextureCoordinate2");
}

SxStrokePoint GPUImageTwoInputFilter::getRotatedSize (const SxStrokePoint& size, int index)
{
    const int mode = index == 0 ? inputRotation : secondInputRotation;

    if (mode != 1 && mode != 2 && mode != 5)
        return size;

    // For example, 640 x 480 with rotation 1 becomes 480 x 640.
    auto rotated = size;
    rotated.x = size.y;
    rotated.y = size.x;
    return rotated;
}

void GPUImageTwoInputFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    if (sizeLocked)
        return;

    const GPUContextScope context;

    if (! beginDraw (sourceTexture))
        return;

    // These calls come after beginDraw, because glUniform1i writes to the program in use. The
    // sampler takes the plain unit number 3, not the GL_TEXTURE3 constant.
    glActiveTexture (GL_TEXTURE3);
    glBindTexture (GL_TEXTURE_2D, secondInputTexture);
    glUniform1i (secondInputUniform, 3);

    glEnableVertexAttribArray ((GLuint) secondTextureCoordinateAttribute);
    glVertexAttribPointer ((GLuint) secondTextureCoordinateAttribute, 2, GL_FLOAT, GL_FALSE, 0, getTextureCoordinatesForRotation (secondInputRotation));
    drawQuad (positionAttribute, textureCoordinateAttribute, vertices, textureCoordinates);
    checkGLErrors ("draw");
}

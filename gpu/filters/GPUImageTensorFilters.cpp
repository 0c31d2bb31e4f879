/*
 * Builds the structure-tensor programs and smooths an image along a direction map held on the CPU.
 * The inits of the smoothing filters go through initFlow, which compiles length and scale into the
 * program text, so changing either takes a new init. At render time renderQuad sets nearest
 * sampling and runs the base class's passes; preparePass uploads the map on pass 0 and binds it
 * again on later ones, and renderQuad releases it at the end. The edge-aware filter adds an edge
 * map and SIGMA to the same path.
 */
#include "gpu/filters/GPUImageTensorFilters.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageBoxBlurFilters.h"
#include "gpu/shaders/GPUTensorShaderSources.h"

#include <algorithm>
#include <cmath>

namespace
{
bool hasPixels (const SxImageRgbaBytes* image) noexcept
{
    return image != nullptr && ! image->isEmpty();
}

} // namespace

//==============================================================================
void GPUImageGetTensors::init()
{
    initWithShaders (crossNeighbourVertexShaderSource, getTensorsFragmentShaderSource);
}

void GPUImageGetTensorsAngle::init()
{
    useProgramCache = true;
    initWithShaders (defaultVertexShaderSource, getTensorsAngleFragmentShaderSource);
}

//==============================================================================
void GPUImageBlurTensors::init()
{
    initWithTwoPassShaders (blurTensorsVertexShaderSource, blurTensorsFragmentShaderSource, blurTensorsVertexShaderSource,
                            blurTensorsFragmentShaderSource);

    // Looked up before setBlurSpread, which uploads through these locations. A missing program
    // gives -1, a location glUniform1f silently ignores.
    firstSpreadUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("blurSpread") : -1;
    secondSpreadUniform = secondProgram != nullptr ? secondProgram->getUniformIndex ("blurSpread") : -1;
    setBlurSpread (1.0f);
}

void GPUImageBlurTensors::setBlurSpread (float spread)
{
    if (! std::isfinite (spread))
    {
        GLFailureScope::report ("tensor blur: refused blurSpread " + juce::String (spread));
        return;
    }

    blurSpread = spread;
    sendBothDirectUniformsNow();
}

void GPUImageBlurTensors::setPasses (int count)
{
    passes = count;
}

void GPUImageBlurTensors::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderRepeatedly (vertices, textureCoordinates, sourceTexture, passes, false);
}

void GPUImageBlurTensors::sendDirectUniforms()
{
    GPUImageTwoPassTextureSamplingFilter::sendDirectUniforms();
    glUniform1f (firstSpreadUniform, blurSpread);
}

// Each pass has its own program and so its own uniform location; both receive the same blurSpread.
void GPUImageBlurTensors::sendSecondDirectUniforms()
{
    GPUImageTwoPassTextureSamplingFilter::sendSecondDirectUniforms();
    glUniform1f (secondSpreadUniform, blurSpread);
}

//==============================================================================
juce::String GPUImageTensorFlowFilter::programText (const char* source, float length, float docScale)
{
    // Expects finite values, which initFlow checks first. Bounding in float before the cast keeps
    // a huge length from overflowing int: 12.7 gives 12, 0.4 gives 1 and 100 gives 64.
    const int steps = (int) std::clamp (std::trunc (length), 1.0f, (float) maxFlowLength);
    const float scale = std::clamp (docScale, 0.0f, maxDocScale);
    return juce::String (source).replace ("HARD_CODED_LENGTH", juce::String (steps)).replace ("DOC_SCALE", GPUImageBoxBlur::formatShaderNumber (scale, 2));
}

bool GPUImageTensorFlowFilter::initFlow (const char* source, const SxImageRgbaBytes* image, float newLength, float newDocScale, int passes)
{
    tensorImage = image;

    if (! std::isfinite (newLength) || ! std::isfinite (newDocScale))
    {
        setNotReady ("tensor flow: refused length " + juce::String (newLength) + " or document scale " + juce::String (newDocScale));
        return false;
    }

    setNotReady ({});
    // The same bounds as in programText, so getLength matches the compiled loop; docScale keeps
    // its full precision while the text holds two decimals.
    length = (int) std::clamp (std::trunc (newLength), 1.0f, (float) maxFlowLength);
    docScale = std::clamp (newDocScale, 0.0f, maxDocScale);
    fragmentText = programText (source, newLength, newDocScale);

    const bool linked = initWithPasses (defaultVertexShaderSource, fragmentText, std::clamp (passes, 1, GPUImageTwoPassFilter::maxRepeatedRenders));
    tensorUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("tensorImageTexture") : -1;
    return linked;
}

void GPUImageTensorFlowFilter::setPassCount (int passes)
{
    GPUImageMultiPassTextureSamplingFilter::setPassCount (std::clamp (passes, 1, GPUImageTwoPassFilter::maxRepeatedRenders));
}

// preparePass reads the image without a null check and depends on this test. getTensorImage is
// virtual, so the edge-aware filter has its copy tested instead of the stored pointer.
bool GPUImageTensorFlowFilter::isReady() const
{
    return GPUImageMultiPassTextureSamplingFilter::isReady() && hasPixels (getTensorImage());
}

void GPUImageTensorFlowFilter::preparePass (int pass)
{
    const auto* image = getTensorImage();

    if (pass == 0)
    {
        tensor.set (image->pixels, image->width, image->height);
        tensor.upload (GL_TEXTURE4, tensorUniform, GL_NEAREST);
    }
    else
    {
        // The texture is still there from pass 0, so only the binding and the sampler are set; the
        // 4 is the index of GL_TEXTURE4.
        glActiveTexture (GL_TEXTURE4);
        glBindTexture (GL_TEXTURE_2D, tensor.texture);
        glUniform1i (tensorUniform, 4);
    }

    // The input's pixel size serves as the tile size, and as the picture size when the placement
    // sets none.
    const auto input = getFramebufferSize();
    placement.send (*filterProgram, gpuSizeToPixels (input.x), gpuSizeToPixels (input.y), image->width, image->height);
}

void GPUImageTensorFlowFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    {
        // The walk weighs the texels itself.
        const ScopedNearestSampling nearest (sourceTexture, { outputTexture, secondTexture });
        GPUImageMultiPassTextureSamplingFilter::renderQuad (vertices, textureCoordinates, sourceTexture);
    }

    // Released after the last pass, because preparePass binds tensor.texture again on every later
    // one, and still inside the context scope, which deleting a texture needs.
    tensor.release();
}

//==============================================================================
bool GPUImageAnisotropicSmooth::initWithTensorImage (const SxImageRgbaBytes* image, float newLength, float newDocScale)
{
    return initFlow (anisotropicSmoothFragmentShaderSource, image, newLength, newDocScale, passCount);
}

bool GPUImageEdgeFlow::initWithTensorImage (const SxImageRgbaBytes* image, float newLength, int passes, float newDocScale)
{
    return initFlow (edgeFlowFragmentShaderSource, image, newLength, newDocScale, passes);
}

//==============================================================================
bool GPUImageEdgeFlowEdgeAware::initWithTensorImage (const SxImageRgbaBytes* image, const SxImageAlphaByte* edgeMap, float newLength,
                                                     float newSigma, float newDocScale)
{
    // The clone lets the caller drop its image after init. A missing or empty input clears the old
    // copy, and likewise the edge map below, so isReady then answers false instead of drawing with
    // images from an earlier init.
    tensorCopy = hasPixels (image) ? image->clone() : nullptr;
    edgeImage.reset();

    if (edgeMap != nullptr && ! edgeMap->isEmpty())
    {
        edgeImage = std::make_unique<SxImageRgbaBytes> (edgeMap->width, edgeMap->height);
        edgeImage->copyFromAlphaByte (*edgeMap);
    }

    // Checked before the std::max below, which would let a NaN through: comparisons with NaN are
    // false, so max returns its first argument.
    if (! std::isfinite (newSigma))
    {
        setNotReady ("edge-aware flow: refused SIGMA " + juce::String (newSigma));
        return false;
    }

    // SIGMA divides; below 0.001 every step off the centre's grey weighs nothing anyway.
    sigma = std::max (std::abs (newSigma), 0.001f);

    const bool linked = initFlow (edgeFlowEdgeAwareFragmentShaderSource, tensorCopy.get(), newLength, newDocScale, 1);

    if (filterProgram != nullptr)
    {
        edgeMapUniform = filterProgram->getUniformIndex ("edgeMap");
        sigmaUniform = filterProgram->getUniformIndex ("SIGMA");
    }

    return linked;
}

bool GPUImageEdgeFlowEdgeAware::isReady() const
{
    return GPUImageTensorFlowFilter::isReady() && hasPixels (edgeImage.get());
}

void GPUImageEdgeFlowEdgeAware::preparePass (int pass)
{
    GPUImageTensorFlowFilter::preparePass (pass);

    if (pass == 0)
    {
        edges.set (edgeImage->pixels, edgeImage->width, edgeImage->height);
        edges.upload (GL_TEXTURE5, edgeMapUniform, GL_NEAREST);
    }
    else
    {
        glActiveTexture (GL_TEXTURE5);
        glBindTexture (GL_TEXTURE_2D, edges.texture);
        glUniform1i (edgeMapUniform, 5);
    }

    glUniform1f (sigmaUniform, sigma);
}

void GPUImageEdgeFlowEdgeAware::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    GPUImageTensorFlowFilter::renderQuad (vertices, textureCoordinates, sourceTexture);

    // The base call has closed its own context scope by now, so deleting the edge texture needs a
    // new one.
    const GPUContextScope context;
    edges.release();
}

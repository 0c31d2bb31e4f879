/*
 * Blends the filter's input with a second image from the caller, with one fragment program per
 * blend mode. Each init sets its program key and goes through the shared initWithShaders, which
 * finds the source uniforms and resets strength and source window. Setters queue uniforms and
 * register images without taking ownership. At render time the source is uploaded first, then
 * bindExtraTextures lets a derived filter add its own textures, as the mask blend does.
 */
#include "gpu/filters/GPUImageComposite.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUCompositeShaderSources.h"

#include <cmath>

//==============================================================================
void GPUImageComposite::init()
{
    programKey = "GPUImageComposite";
    initWithShaders (highPrecisionVertexShaderSource, compositeFragmentShaderSource);
}

// Every init in the family passes through this override, so strength and window set before an init
// are lost, even when the link fails. The locations are looked up after the link because they
// belong to the linked program.
bool GPUImageComposite::initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    const bool linked = GPUImageFilter::initWithShaders (vertexSource, fragmentSource);

    if (filterProgram != nullptr)
    {
        source.texel.locate (*filterProgram);
        sourceSamplerUniform = filterProgram->getUniformIndex ("srcImageTexture");
    }

    // Queued, not only stored: GL starts every uniform at 0, which would blend nothing.
    strength = 1.0f;
    setFloatUniform (strength, "strength");
    setSourceWindow ({ 1.0f, 1.0f }, { 0.0f, 0.0f });
    return linked;
}

void GPUImageComposite::setSourceWindow (const SxStrokePoint& scale, const SxStrokePoint& offset)
{
    setPointUniform (scale, "srcScale");
    setPointUniform (offset, "srcOffset");
}

void GPUImageComposite::setupForFramebufferSize (const SxStrokePoint&)
{
    // Resends the source image's texel size; the framebuffer size has no part in it.
    sendDirectUniformsNow();
}

void GPUImageComposite::sendDirectUniforms()
{
    source.texel.send();
}

void GPUImageComposite::deleteOutputTexture()
{
    GPUImageFilter::deleteOutputTexture();
    source.release();
}

bool GPUImageComposite::isReady() const
{
    return GPUImageFilter::isReady() && source.isSet();
}

void GPUImageComposite::setStrength (float newStrength)
{
    // A value that is not finite is dropped without a report, and the last strength stays in
    // force.
    if (! std::isfinite (newStrength))
        return;

    strength = newStrength;
    setFloatUniform (strength, "strength");
}

void GPUImageComposite::setSourceImage (const SxImageRgbaBytes* image)
{
    sourceImage = image;

    // A null image clears the binding and returns before the fields are read; srcWidth and
    // srcHeight keep their last values until another image arrives.
    if (image == nullptr)
    {
        source.set (nullptr, 0, 0);
        return;
    }

    source.set (image->pixels, image->width, image->height);
    setFloatUniform ((float) image->width, "srcWidth");
    setFloatUniform ((float) image->height, "srcHeight");
}

void GPUImageComposite::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    // The && stops at a failed source upload, so the extra textures are prepared only once the
    // source is in place.
    renderQuadBinding (vertices, textureCoordinates, sourceTexture, [this]
                       { return source.upload (GL_TEXTURE3, sourceSamplerUniform) && bindExtraTextures(); });
}

//==============================================================================
void GPUImageMaskBlend::init()
{
    programKey = "GPUImageMaskBlend";
    initWithShaders (highPrecisionVertexShaderSource, maskBlendFragmentShaderSource);
    maskSamplerUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("maskImageTexture") : -1;
}

void GPUImageMaskBlend::deleteOutputTexture()
{
    GPUImageComposite::deleteOutputTexture();
    mask.release();
    // Dropping the buffer makes the next bindExtraTextures allocate a new one; the caller's mask
    // stays registered.
    maskPixels.reset();
}

bool GPUImageMaskBlend::isReady() const
{
    // bindExtraTextures reads the mask without checks of its own, so this test is what keeps a
    // null or empty mask away from it. The null test has to come before the field reads.
    return GPUImageComposite::isReady() && maskImage != nullptr && maskImage->pixels != nullptr
           && maskImage->width > 0 && maskImage->height > 0;
}

// Keeps only the pointer. The conversion happens at each render, so the mask must live until then,
// and edits to its bytes show up in the next one.
void GPUImageMaskBlend::setMaskImage (const SxImageAlphaByte* newMask)
{
    maskImage = newMask;
}

bool GPUImageMaskBlend::bindExtraTextures()
{
    // The mask goes up as a grey image (R = G = B = mask, alpha 255); the buffer is kept
    // for the next render of the same size.
    if (maskPixels == nullptr || maskPixels->width != maskImage->width || maskPixels->height != maskImage->height)
        maskPixels = std::make_unique<SxImageRgbaBytes> (maskImage->width, maskImage->height);

    // The grey copy is refilled at every render, even when the buffer is reused, and must be
    // complete before the upload. Unit 4 is used because unit 3 already holds the source.
    maskPixels->copyFromAlphaByte (*maskImage);
    mask.set (maskPixels->pixels, maskPixels->width, maskPixels->height);
    return mask.upload (GL_TEXTURE4, maskSamplerUniform);
}

//==============================================================================
void GPUImageOverlay::init()
{
    // The blend classes share a vertex text and differ in the fragment text, so each needs a key
    // of its own.
    programKey = "GPUImageOverlay";
    initWithShaders (highPrecisionVertexShaderSource, overlayFragmentShaderSource);
}

void GPUImageOverlayMultiply::init()
{
    programKey = "GPUImageOverlayMultiply";
    initWithShaders (highPrecisionVertexShaderSource, overlayMultiplyFragmentShaderSource);
}

void GPUImageLightenMode::init()
{
    programKey = "GPUImageLightenMode";
    initWithShaders (highPrecisionVertexShaderSource, lightenModeFragmentShaderSource);
}

void GPUImageVividLightColorBurn::init()
{
    programKey = "GPUImageVividLightColorBurn";
    initWithShaders (highPrecisionVertexShaderSource, vividLightColorBurnFragmentShaderSource);
}

//==============================================================================
bool GPUImageHandTintComposite::initWithMode (int mode)
{
    // Only mode 0 has a program. Any other mode also removes the program of an earlier successful
    // init, so the filter cannot go on drawing with it.
    if (mode != 0)
    {
        deleteProgram();
        GLFailureScope::report ("hand-tint composite: mode " + juce::String (mode) + " is not known; the filter has no program");
        return false;
    }

    programKey = "GPUImageHandTintComposite";
    return initWithShaders (highPrecisionVertexShaderSource, handTintCompositeFragmentShaderSource);
}

/*
 * Recolours pixels with small shader programs, two of which also read a second image supplied by
 * the caller. Values reach a program in two ways: queued by uniform name, or kept in a member and
 * written by sendDirectUniforms. Second images are only registered by their setters; the upload
 * happens inside renderQuad, and isReady holds the filter back until an image is set. Init comes
 * first, since it links the program, finds the locations and gives the uniforms their starting
 * values.
 */
#include "gpu/filters/GPUImageColourFilters.h"

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUColourShaderSources.h"

#include <algorithm>
#include <cmath>

//==============================================================================
void GPUImageContrast::init()
{
    initWithShaders (highPrecisionVertexShaderSource, localContrastFragmentShaderSource);

    if (filterProgram != nullptr)
    {
        source.texel.locate (*filterProgram);
        sourceSamplerUniform = filterProgram->getUniformIndex ("srcImageTexture");
    }

    // Sends the stored value rather than a default, so an intensity chosen before init survives
    // it.
    setFloatUniform (intensity, "intensity");
    setSourceWindow ({ 1.0f, 1.0f }, { 0.0f, 0.0f });
}

void GPUImageContrast::deleteOutputTexture()
{
    GPUImageFilter::deleteOutputTexture();
    source.release();
}

// The framebuffer size is ignored on purpose: the texel size this program needs is that of the
// blurred copy, which the source binding holds.
void GPUImageContrast::setupForFramebufferSize (const SxStrokePoint&)
{
    sendDirectUniformsNow();
}

void GPUImageContrast::sendDirectUniforms()
{
    source.texel.send();
}

bool GPUImageContrast::isReady() const
{
    return GPUImageFilter::isReady() && source.isSet();
}

// The pixels are read only when renderQuad uploads them, so the buffer has to stay alive and
// unchanged in size until then.
void GPUImageContrast::setSource (const void* pixels, int width, int height)
{
    source.set (pixels, width, height);
    setFloatUniform ((float) width, "srcWidth");
    setFloatUniform ((float) height, "srcHeight");
}

void GPUImageContrast::setIntensity (float newIntensity)
{
    if (! std::isfinite (newIntensity))
        return;

    intensity = newIntensity;
    setFloatUniform (intensity, "intensity");
}

// For a tile that is the right half of a picture, scale x = 0.5 and offset x = 0.5 send the tile's
// coordinate 0.4 to 0.7 on the whole copy.
void GPUImageContrast::setSourceWindow (const SxStrokePoint& scale, const SxStrokePoint& offset)
{
    setPointUniform (scale, "srcScale");
    setPointUniform (offset, "srcOffset");
}

void GPUImageContrast::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderQuadBinding (vertices, textureCoordinates, sourceTexture, [this]
                       { return source.upload (GL_TEXTURE3, sourceSamplerUniform); });
}

//==============================================================================
void GPUImageContrastFilter::init()
{
    initWithFragmentShader (contrastFilterFragmentShaderSource);
    // GL silently ignores writes to location -1, so a failed link needs no check in
    // sendDirectUniforms.
    contrastUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("contrast") : -1;
    // Init resets the contrast, so a value set earlier is lost. At 2.0 a channel of 0.75 becomes
    // 1.0, while 0.5 stays put.
    contrast = 2.0f;
    sendDirectUniformsNow();
}

void GPUImageContrastFilter::setContrast (float newContrast)
{
    if (! std::isfinite (newContrast))
        return;

    contrast = newContrast;
    sendDirectUniformsNow();
}

void GPUImageContrastFilter::sendDirectUniforms()
{
    glUniform1f (contrastUniform, contrast);
}

//==============================================================================
void GPUImageColorConversion::init()
{
    // The derived conversions replace this init without calling it, so each links just its own
    // program.
    initWithFragmentShader (colorConversionFragmentShaderSource);
}

void GPUImageRGBToLabColorConversion::init()
{
    initWithFragmentShader (rgbToLabFragmentShaderSource);
}

void GPUImageLabToRGBColorConversion::init()
{
    initWithFragmentShader (labToRgbFragmentShaderSource);
}

//==============================================================================
void GPUImageSaturateContrastGamma::init()
{
    initWithShaders (defaultVertexShaderSource, saturateContrastGammaFragmentShaderSource);
    // The weights add up to 1, so a grey pixel's weighted grey equals its own value. Weights set
    // before init are overwritten.
    conversionMatrix = { 0.2125f, 0.7154f, 0.0721f };
    matrixUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("CONVERSION_MATRIX") : -1;

    // GL starts the amounts at 0, which would flatten every colour to grey.
    setSaturation (0.0f);
    setContrast (0.0f);
    setGamma (0.0f);
}

void GPUImageSaturateContrastGamma::setConversionMatrix (const std::array<float, 4>& record)
{
    // All three weights are taken or none: a single NaN or infinity keeps the previous set. New
    // weights reach the program with the next sendDirectUniforms.
    if (std::all_of (record.begin() + 1, record.end(), [] (float w) { return std::isfinite (w); }))
        conversionMatrix = { record[1], record[2], record[3] };
}

void GPUImageSaturateContrastGamma::setSaturation (float value)
{
    if (std::isfinite (value))
        setFloatUniform (value, "saturateAmount");
}

void GPUImageSaturateContrastGamma::setContrast (float value)
{
    // The shift makes 0 neutral; -1 sends 0, which pulls every channel to 0.5.
    if (std::isfinite (value))
        setFloatUniform (value + 1.0f, "contrastAmount");
}

// A setting of 0 sends 1 and changes nothing; 1 sends 2, an exponent of 0.5; -1 would send 0 and
// is raised to 0.01, an exponent of 100.
void GPUImageSaturateContrastGamma::setGamma (float value)
{
    // The program raises to 1 / gammaAmount: at least 0.01, never a division by 0.
    if (std::isfinite (value))
        setFloatUniform (std::max (value + 1.0f, 0.01f), "gammaAmount");
}

void GPUImageSaturateContrastGamma::sendDirectUniforms()
{
    GPUImageTextureSamplingFilter::sendDirectUniforms();
    glUniform3f (matrixUniform, conversionMatrix[0], conversionMatrix[1], conversionMatrix[2]);
}

//==============================================================================
void GPUImageLookupFilter::init()
{
    initWithFragmentShader (lookupFragmentShaderSource);
    tableSamplerUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("inputImageTexture2") : -1;
    setStrength (1.0f);
}

void GPUImageLookupFilter::deleteOutputTexture()
{
    GPUImageTextureSamplingFilter::deleteOutputTexture();
    table.release();
}

// The exact size is required because the program addresses the table as 8 x 8 tiles, 64 texels a
// side.
bool GPUImageLookupFilter::isReady() const
{
    return GPUImageTextureSamplingFilter::isReady() && table.isSet() && table.width == tableSize && table.height == tableSize;
}

void GPUImageLookupFilter::setLookupImage (const SxImageRgbaBytes* image)
{
    if (image == nullptr)
        table.set (nullptr, 0, 0);
    else
        table.set (image->pixels, image->width, image->height);
}

// The base version is named explicitly, since an unqualified call would come back to this override
// without end.
void GPUImageLookupFilter::setStrength (float newStrength)
{
    if (std::isfinite (newStrength))
        GPUImageTextureSamplingFilter::setStrength (newStrength);
}

void GPUImageLookupFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    // The table goes up during the render, so the image passed to setLookupImage must still exist
    // at this point.
    renderQuadBinding (vertices, textureCoordinates, sourceTexture, [this]
                       { return table.upload (GL_TEXTURE3, tableSamplerUniform); });
}

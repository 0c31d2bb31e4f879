#pragma once

#include "gpu/filters/GPUSourceImageBinding.h"
#include "gpu/graph/GPUImageTextureSamplingFilter.h"

#include <array>

//==============================================================================
/*
    Point colour filters (programs in gpu/shaders/GPUColourShaderSources.h). Setters
    refuse values that are not finite (the last value stays). Threads: the thread that
    holds the GPU context.
*/

/** Local contrast: input + (input - blurred) x intensity on the colour channels, alpha
    kept. The blurred copy comes from the caller as RGBA bytes and is uploaded on unit 3
    ("srcImageTexture") at every render (one texture, reused); texel size and "srcWidth",
    "srcHeight" are the copy's. Without the copy the filter is not ready and draws nothing. */
class GPUImageContrast : public GPUImageFilter
{
public:
    void init() override;
    void deleteOutputTexture() override;
    void setupForFramebufferSize (const SxStrokePoint& size) override;
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;
    bool isReady() const override;

    /** The blurred copy (not owned; it must outlive the render) and its size; queues
        "srcWidth" and "srcHeight". */
    virtual void setSource (const void* pixels, int width, int height);

    /** Stores and queues "intensity". */
    virtual void setIntensity (float newIntensity);

    /** Where the input's texture coordinates land on the blurred copy (copy = input x scale
        + offset per axis; 1 and 0 after init): a tile of a picture reads the copy made for
        the whole picture (getHelperWindow). */
    virtual void setSourceWindow (const SxStrokePoint& scale, const SxStrokePoint& offset);

    float getIntensity() const noexcept { return intensity; }

protected:
    void sendDirectUniforms() override;

    GPUSourceImageBinding source;
    GLint sourceSamplerUniform = -1;
    float intensity = 0.0f;
};

/** Contrast about mid grey: each colour channel c -> (c - 0.5) x contrast + 0.5 (2.0 after
    init), alpha kept. */
class GPUImageContrastFilter : public GPUImageFilter
{
public:
    void init() override;

    /** Stores the value and sends it now (and before every later draw). */
    void setContrast (float newContrast);

    float getContrast() const noexcept { return contrast; }

protected:
    void sendDirectUniforms() override;

    GLint contrastUniform = -1;
    float contrast = 2.0f;
};

/** The input unchanged; the base of the colour-space conversions. Programs are cached
    under the class name. */
class GPUImageColorConversion : public GPUImageFilter
{
public:
    GPUImageColorConversion() { useProgramCache = true; }
    void init() override;
};

/** RGB to the Lab byte layout of SxImageRgbaBytes::convertToLabBytes, alpha kept. */
class GPUImageRGBToLabColorConversion : public GPUImageColorConversion
{
public:
    void init() override;
};

/** The Lab byte layout back to RGB, alpha kept. */
class GPUImageLabToRGBColorConversion : public GPUImageColorConversion
{
public:
    void init() override;
};

/** Saturation about the weighted grey (weights (0.2125, 0.7154, 0.0721) after init),
    contrast about 0.5, then gamma: with the settings (0, 0, 0) the identity. The program
    receives "saturateAmount" = saturation, "contrastAmount" = contrast + 1 and
    "gammaAmount" = max (gamma + 1, 0.01); init queues the identity. */
class GPUImageSaturateContrastGamma : public GPUImageTextureSamplingFilter
{
public:
    GPUImageSaturateContrastGamma() { useProgramCache = true; }

    void init() override;

    /** The weights from the record's second, third and fourth floats (the first is not read). */
    virtual void setConversionMatrix (const std::array<float, 4>& record);
    virtual void setSaturation (float value);
    virtual void setContrast (float value);
    virtual void setGamma (float value);

    const std::array<float, 3>& getConversionMatrix() const noexcept { return conversionMatrix; }

protected:
    /** The texel size, strength and "CONVERSION_MATRIX". */
    void sendDirectUniforms() override;

    GLint matrixUniform = -1;
    std::array<float, 3> conversionMatrix { 0.2125f, 0.7154f, 0.0721f };
};

/** The colour-lookup program: the input's colour looked up in a 512 x 512 table of 8 x 8
    tiles (uploaded on unit 3, "inputImageTexture2", linear filtering, reused), mixed with
    the input by strength (1.0 after init). Without a 512 x 512 table the filter is not
    ready and draws nothing. */
class GPUImageLookupFilter : public GPUImageTextureSamplingFilter
{
public:
    GPUImageLookupFilter() { useProgramCache = true; }

    void init() override;
    void deleteOutputTexture() override;
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;
    bool isReady() const override;

    /** The table (not owned; it must outlive the render). */
    void setLookupImage (const SxImageRgbaBytes* table);

    /** The texture-sampling strength; a value that is not finite is refused. */
    void setStrength (float newStrength) override;

    static constexpr int tableSize = 512;

protected:
    GPUSourceImageBinding table;
    GLint tableSamplerUniform = -1;
};

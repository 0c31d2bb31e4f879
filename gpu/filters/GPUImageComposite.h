#pragma once

#include "gpu/filters/GPUSourceImageBinding.h"
#include "gpu/graph/GPUImageFilter.h"

class SxImageAlphaByte;

//==============================================================================
/**
    Blends the filter's input with a second image held on the CPU side, which the filter
    uploads itself on texture unit 3 ("srcImageTexture", linear filtering, edges clamped)
    at every render, reusing one texture. The second image is stretched over the
    framebuffer; "texelWidth" and "texelHeight" are one texel of it, "srcWidth" and
    "srcHeight" its size, "strength" the blend amount (1.0 after init).

    Each subclass picks its blend program (gpu/shaders/GPUCompositeShaderSources.h); this
    base draws the placeholder, opaque (1, 0, 0, 1). Programs are cached under the class
    name.

    Use: construct, init, setSourceImage (before the framebuffer is sized, so the texel
    is the image's), setStrength, add as a target, render. A filter without its second
    image (or mask) is not ready: it draws nothing and reports the failure in the
    thread's GLFailureScope, so operations keep their caller's picture.

    Threads: the thread that holds the GPU context.
*/
class GPUImageComposite : public GPUImageFilter
{
public:
    GPUImageComposite() { useProgramCache = true; }

    /** initWithShaders with the placeholder program. */
    void init() override;

    /** The filter's init, then "strength" = 1.0 queued. */
    bool initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource) override;

    /** Texel size from the second image (not the framebuffer), uploaded now. */
    void setupForFramebufferSize (const SxStrokePoint& size) override;

    /** The output texture, then the second image's texture. */
    void deleteOutputTexture() override;

    /** The single-pass draw with the second image uploaded on unit 3. */
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    /** Linked, with a second image of at least one pixel each way. */
    bool isReady() const override;

    /** Stores and queues "strength"; a value that is not finite is refused (the last stays). */
    virtual void setStrength (float newStrength);

    /** Stores the image (not owned; it must outlive the render) and queues "srcWidth" and
        "srcHeight". Null clears it. */
    virtual void setSourceImage (const SxImageRgbaBytes* image);

    /** Where the input's texture coordinates land on the second image (image = input x
        scale + offset per axis; 1 and 0 after init): a tile of a picture reads the image
        made for the whole picture, or the part of it it was given (getHelperWindow). */
    virtual void setSourceWindow (const SxStrokePoint& scale, const SxStrokePoint& offset);

    float getStrength() const noexcept { return strength; }
    const SxImageRgbaBytes* getSourceImage() const noexcept { return sourceImage; }
    float getTexelWidth() const noexcept { return source.texel.width; }
    float getTexelHeight() const noexcept { return source.texel.height; }

protected:
    /** The texel size. */
    void sendDirectUniforms() override;

    /** Binds the textures a subclass adds after the second image; false: no draw. */
    virtual bool bindExtraTextures() { return true; }

    GLint sourceSamplerUniform = -1;
    GPUSourceImageBinding source;
    const SxImageRgbaBytes* sourceImage = nullptr;
    float strength = 1.0f;
};

//==============================================================================
/** mix (input, second image, 1 - mask x strength), the mask a grey image uploaded on unit
    4 ("maskImageTexture"): where the mask is 255 and strength 1 the input stays, where it
    is 0 the second image shows. */
class GPUImageMaskBlend : public GPUImageComposite
{
public:
    /** initWithShaders with the mask-blend program, then the mask sampler's location. */
    void init() override;

    /** The output, second-image and mask textures. */
    void deleteOutputTexture() override;

    /** Also needs a mask of at least one pixel each way. */
    bool isReady() const override;

    /** Stores the mask (not owned; it must outlive the render). */
    virtual void setMaskImage (const SxImageAlphaByte* mask);

protected:
    bool bindExtraTextures() override;

    const SxImageAlphaByte* maskImage = nullptr;
    GLint maskSamplerUniform = -1;
    GPUSourceImageBinding mask;
    std::unique_ptr<SxImageRgbaBytes> maskPixels;
};

//==============================================================================
/** Overlay per colour channel, with the input's alpha, mixed with the input by strength. */
class GPUImageOverlay : public GPUImageComposite
{
public:
    void init() override;
};

/** The overlay multiplied by the second image, mixed with the input by strength. */
class GPUImageOverlayMultiply : public GPUImageComposite
{
public:
    void init() override;
};

/** Per channel max (input, second x strength) with the second image's alpha, mixed towards
    the second image by 1 - its alpha. */
class GPUImageLightenMode : public GPUImageComposite
{
public:
    void init() override;
};

/** Vivid light driven by the second image, then colour burn by it, each mixed by strength. */
class GPUImageVividLightColorBurn : public GPUImageComposite
{
public:
    void init() override;
};

/** Tints the input by its mean grey towards the second image's colour (black below mid
    grey, white above), mixed by the second image's alpha x strength; alpha input alpha
    + 1 - second alpha. */
class GPUImageHandTintComposite : public GPUImageComposite
{
public:
    // init is the composite's (the placeholder program, cached as the composite's).

    /** Mode 0 installs the hand-tint program and answers whether it linked. Any other mode
        is unknown: the filter is left without a program (not ready: it draws nothing),
        the failure is reported, and false returned. */
    virtual bool initWithMode (int mode);
};

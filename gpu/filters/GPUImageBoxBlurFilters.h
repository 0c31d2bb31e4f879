#pragma once

#include "gpu/graph/GPUImageTwoPassTextureSamplingFilter.h"

//==============================================================================
/*
    The box-blur passes of the Gaussian group and of the GPU operations. Each is a
    two-pass filter (vertical, then horizontal) whose programs sample between texel
    pairs, so one linear fetch averages two texels; a whole two-pass render can be
    repeated on the filter's own output (setPasses, see GPUImageTwoPassFilter's repeat
    rule: 0 and 1 render once, at most maxRepeatedRenders).

    The alpha choice given at init selects the plain program (raw channels averaged) or
    the alpha-weighted one (colours weighted by their alpha, the centre's alpha kept,
    premultiplied in and out). The cached programs are keyed by class and alpha choice,
    so filters of one class with different choices live side by side.

    Sizes and spreads that are not finite are refused: the value is kept and the refusal
    reported to the thread's GLFailureScope.
*/

/** Centre 0.20 and the two samples "blurSize" texels away 0.40 each, per pass. */
class GPUImageFractionalBoxBlurFilter : public GPUImageTwoPassTextureSamplingFilter
{
public:
    GPUImageFractionalBoxBlurFilter() { useProgramCache = true; }

    /** Picks the program for the choice, inits both passes, then blurSize 1.0. Returns
        whether both programs linked. */
    virtual bool initWithAlphaWeighting (bool alphaWeighted);

    /** Stores the size and queues "blurSize" for both passes. */
    virtual void setBlurSize (float size);

    /** Renders per frame (capped). */
    virtual void setPasses (int passes);

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    float getBlurSize() const noexcept { return blurSize; }
    int getPasses() const noexcept { return passes; }
    bool isAlphaWeighted() const noexcept { return alphaWeighted; }

protected:
    GLint firstSizeUniform = -1;
    GLint secondSizeUniform = -1;
    int passes = 1;
    float blurSize = 1.0f;
    bool alphaWeighted = false;
};

/** Centre weight 0.5 and samples at 1.5 and 3.5 texels (times "blurSpread") weight 1,
    divided by 4.5: a flat box of 9 texels at spread 1. */
class GPUImageBox4BlurFilter : public GPUImageTwoPassTextureSamplingFilter
{
public:
    GPUImageBox4BlurFilter() { useProgramCache = true; }

    /** Picks the program for the choice, inits both passes, then blurSpread 1.0. Returns
        whether both programs linked. */
    virtual bool initWithAlphaWeighting (bool alphaWeighted);

    /** Stores the spread and queues "blurSpread" for both passes. */
    virtual void setBlurSpread (float spread);

    /** Renders per frame (capped). */
    virtual void setPasses (int passes);

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    float getBlurSpread() const noexcept { return blurSpread; }
    int getPasses() const noexcept { return passes; }
    bool isAlphaWeighted() const noexcept { return alphaWeighted; }

protected:
    /** The shared init of the family with one class's texts. */
    bool initBoxPasses (bool alphaWeighted, const char* vertexSource, const char* plainSource, const char* alphaSource);

    GLint firstSizeUniform = -1;
    GLint secondSizeUniform = -1;
    int passes = 1;
    float blurSpread = 1.0f;
    bool alphaWeighted = false;
};

/** Samples at 1.5 .. 7.5 texels (times "blurSpread"), divided by 8.5: 17 texels at spread 1. */
class GPUImageBox8BlurFilter : public GPUImageBox4BlurFilter
{
public:
    bool initWithAlphaWeighting (bool alphaWeighted) override;
};

/** Samples at 1.5 .. 11.5 texels (the spread is ignored), divided by 12.5: 25 texels. */
class GPUImageBox12BlurFilter : public GPUImageBox4BlurFilter
{
public:
    bool initWithAlphaWeighting (bool alphaWeighted) override;
};

/** Centre and samples at 1.5 and 3.5 texels (times "blurSize") each side, 0.2 each. */
class GPUImageFiveTapBoxBlurFilter : public GPUImageTwoPassTextureSamplingFilter
{
public:
    /** Inits both passes, then setBlurSize (1.0). */
    void init() override;

    /** Stores the size and uploads it into both programs at once (sent again before
        every pass, so filters sharing the programs keep their own). */
    virtual void setBlurSize (float size);

    float getBlurSize() const noexcept { return blurSize; }

protected:
    void sendDirectUniforms() override;
    void sendSecondDirectUniforms() override;

    GLint firstSizeUniform = -1;
    GLint secondSizeUniform = -1;
    float blurSize = 1.0f;
};

//==============================================================================
/**
    A box blur whose programs are generated for its size: with h = min (blurSize, 12) / 2,
    n = ceil (h) sample pairs at 1.5, 3.5, .. texels (times texelSpacing) each side of the
    centre (weight 0.5); the outermost pair weighs w = 1 - (n - h), the others 1, and the
    sum is divided by T = 0.5 + 2 (n - 1) + 2 w. Numbers are written into the texts with
    six decimals and a '.' whatever the locale.

    Not cached by default; compareCachedSource is set, so a cached program of another size
    is replaced in the cache (filters still holding the old one keep it). A size or
    spacing that is not finite leaves the filter not ready.
*/
class GPUImageBoxBlur : public GPUImageTwoPassTextureSamplingFilter
{
public:
    GPUImageBoxBlur() { compareCachedSource = true; }

    /** Stores the values, generates both texts and inits both passes with them. Returns
        whether both programs linked (false, not ready, for a size or spacing that is not
        finite). */
    virtual bool initWithSize (float blurSize, float texelSpacing, int passes, bool alphaWeighted);

    virtual juce::String generateVertexShader() const;
    virtual juce::String generateFragmentShader() const;

    /** Size and spacing take effect at the next initWithSize, passes at the next render. */
    virtual void setBlurSize (float size) { blurSize = size; }
    virtual void setTexelSpacing (float spacing) { texelSpacing = spacing; }
    virtual void setPasses (int count) { passes = count; }

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    float getBlurSize() const noexcept { return blurSize; }
    float getTexelSpacing() const noexcept { return texelSpacing; }
    int getPasses() const noexcept { return passes; }
    bool isAlphaWeighted() const noexcept { return alphaWeighted; }

    /** A number as the generated texts write it ("%f": fixed, six decimals, '.'). */
    static juce::String formatShaderNumber (double value, int decimals = 6);

protected:
    float blurSize = 0.0f;
    float texelSpacing = 1.0f;
    int passes = 1;
    bool alphaWeighted = false;
};

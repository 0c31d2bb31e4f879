#pragma once

#include "gpu/graph/GPUImageMultiPassTextureSamplingFilter.h"
#include "gpu/graph/GPUImageTwoPassTextureSamplingFilter.h"

//==============================================================================
/*
    Edge-preserving blurs for the painterly effects (programs in
    GPUBilateralShaderSources.h).

    Values every filter of the family keeps:
    - a range sigma x reaches the programs as "range_sigma" = x * 0.09 + 0.005, never
      below 0.005 (the value of x = 0: the range weights divide by it);
    - the radius is trunc (x) kept in 0..maxRadius, the spread ("blurMultiply") in
      -maxBlurMultiply..maxBlurMultiply, the pass count in 1..maxRepeatedRenders;
    - a setting that is not finite is refused (the value kept, the refusal reported to
      the thread's GLFailureScope);
    - the values are uploaded at once and sent again before every draw, so filters
      sharing a program each draw with their own.
*/

/** The "range_sigma" a caller's range sigma maps to (see above). */
float bilateralRangeSigmaUniform (float rangeSigma) noexcept;

/** The settings of a bilateral filter, bounded as above. Each setter answers whether it
    took the value (a refusal is reported). */
struct GPUBilateralSettings
{
    static constexpr int maxRadius = 100;
    static constexpr float maxBlurMultiply = 1000.0f;

    bool setRadius (float value);
    bool setRangeSigma (float value);
    bool setBlurMultiply (float value);

    int radius = 5;
    float rangeSigma = 0.0f;
    float blurMultiply = 1.0f;
};

//==============================================================================
/** A separable bilateral blur in two passes (vertical, then horizontal): each walks from
    -radius to +radius texels along its axis, scaled by the spread. Radius 5 and spread
    1 after init. */
class GPUImageBilateralFilter : public GPUImageTwoPassTextureSamplingFilter
{
public:
    /** Both passes with the bilateral texts, then radius 5 and spread 1.0. */
    void init() override;

    void setRadius (float radius);
    void setRangeSigma (float rangeSigma);
    void setBlurMultiply (float blurMultiply);

    int getRadius() const noexcept { return settings.radius; }
    float getRangeSigma() const noexcept { return settings.rangeSigma; }
    float getBlurMultiply() const noexcept { return settings.blurMultiply; }

protected:
    void sendDirectUniforms() override;
    void sendSecondDirectUniforms() override;

    GLint firstRadiusUniform = -1, firstBlurMultiplyUniform = -1, firstRangeSigmaUniform = -1;
    GLint secondRadiusUniform = -1, secondBlurMultiplyUniform = -1, secondRangeSigmaUniform = -1;
    GPUBilateralSettings settings;
};

//==============================================================================
/**
    A square bilateral window (26 x 26 taps) in one program, repeated `passes` times per
    frame on its own output (the multi-pass ping-pong: odd passes render into the second
    framebuffer, even ones into the first). Targets and read-back get the texture of the
    last pass: the second one after an even count.
*/
class GPUImageSinglePassBilateralFilter : public GPUImageMultiPassTextureSamplingFilter
{
public:
    /** The single-pass texts with 1 pass, then radius 5 and spread 1.0. */
    void init() override;

    /** trunc (x) in 0..maxRadius, sent as "radius" (declared by the programs, unused). */
    void setRadius (float radius);
    virtual void setRangeSigma (float rangeSigma);
    void setBlurMultiply (float blurMultiply);

    /** Renders of the program per frame, kept in 1..maxRepeatedRenders. */
    void setPasses (int passes);

    int getRadius() const noexcept { return settings.radius; }
    float getRangeSigma() const noexcept { return settings.rangeSigma; }
    float getBlurMultiply() const noexcept { return settings.blurMultiply; }
    int getPasses() const noexcept { return passCount; }

protected:
    /** The multi-pass init with the fragment text, the locations, radius 5, spread 1. */
    bool initWithBilateralProgram (const char* fragmentSource);

    void sendDirectUniforms() override;

    /** The spread and range of a pass (pass 0 and every repeat here). */
    void setPassValues (float passBlurMultiply, float passRangeSigmaUniform);

    GLint radiusUniform = -1, blurMultiplyUniform = -1, rangeSigmaUniform = -1;
    GPUBilateralSettings settings;
};

/** The alpha-guided window: colours averaged over neighbours of similar alpha, never
    brighter than the centre, the centre's alpha kept. */
class GPUImageBilateralEdgeFilter : public GPUImageSinglePassBilateralFilter
{
public:
    void init() override;
};

/** The single-pass window whose odd repeats sample 1.25 times as far. */
class GPUImageCartoonBilateralFilter : public GPUImageSinglePassBilateralFilter
{
protected:
    void preparePass (int pass) override;
};

/** As the cartoon filter; repeats from passes / 2 on (integer division, never pass 0)
    take half the spread and half the range. */
class GPUImageVerazudBilateralFilter : public GPUImageCartoonBilateralFilter
{
protected:
    void preparePass (int pass) override;
};

#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageRgbaFloat.h"
#include "gpu/filters/GPUPicturePlacement.h"
#include "gpu/filters/GPUSourceImageBinding.h"
#include "gpu/graph/GPUImageMultiPassTextureSamplingFilter.h"

#include <memory>

//==============================================================================
/*
    Smoothing along the streamlines of a diffusion-tensor field held on the CPU (an
    SxImageRgbaFloat whose components 1, 2, 3 are t1, t2, t3 of T = [[t1, t2], [t2, t3]];
    not owned, it must outlive the renders). For each angle the field becomes a direction
    image on the CPU (makeRotatedTensorImage), which the program walks (programs in
    GPUAnisotropicShaderSources.h).

    The walk's bound L = sqrt (2 amplitude) x gaussPrecision is compiled into the program
    text, kept in 1..maxWalkLength (a negative amplitude counts as 0) and written with
    six significant digits and a '.' whatever the locale. A non-finite amplitude,
    precision or angle leaves the filter not ready (nothing uploaded or drawn, the
    reason reported), as does a missing or empty field (or source).
*/

/** The direction image of the field for an angle in degrees: T applied to (cos, sin),
    scaled to a length of 1.1 (n = sqrt (u^2 + 0.00001 + v^2)), each component stored as
    trunc (128 + 64 x component) within 0..255 (NaN: 128), x in the alpha byte and y in
    the red byte, green and blue 0. An empty field gives an empty image. */
std::unique_ptr<SxImageRgbaBytes> makeRotatedTensorImage (const SxImageRgbaFloat& field, float angleDegrees);

/** A number as a GLSL float literal: six significant digits, always with a '.' (2.82843,
    12.0), independent of the locale. */
juce::String formatShaderFloat (double value);

/** The walk settings both filters derive from amplitude and precision. */
struct GPUTensorWalk
{
    static constexpr float maxWalkLength = 1024.0f;

    /** Takes the field and values; answers the reason it refuses them (empty when taken). */
    juce::String configure (const SxImageRgbaFloat* field, float amplitude, float gaussPrecision);

    /** The program text with "HARD_CODED_LENGTH" replaced by the bound. */
    juce::String programText (const char* source) const;

    /** Sends the placement for an input of the filter's framebuffer size (the program in
        use, the context held). */
    void sendPlacement (const GPUImageFilter& filter) const;

    const SxImageRgbaFloat* field = nullptr;
    float bound = 1.0f;          // compiled loop bound, 1..maxWalkLength
    float gaussPrecUniform = 0;  // "gauss_prec": sqrt (2 amplitude) x precision, bounded

    /** Where the input lies in the picture and the field on the one made for it. */
    GPUPicturePlacement placement;
};

//==============================================================================
/**
    Sweeps the full circle in steps of angleStep degrees, one pass per angle (0,
    angleStep, ..; trunc (360 / angleStep) of them), each adding its walk's mean of the
    source divided by the pass count to the previous pass's result (the multi-pass
    ping-pong). The filter's input is the start of the sum. Targets and read-back get
    the last pass's texture (the second one for an even count). The source texture is
    uploaded once per render and freed at its end, as is the direction texture.

    An angle step that is not finite or outside 1..360 is refused (not ready).
*/
class GPUImageAnisotropic : public GPUImageMultiPassTextureSamplingFilter
{
public:
    /** Stores the values, builds the program for the bound; false (not ready) when
        refused or not linked. stepLength is kept and does not reach the program. */
    virtual bool initWithTensorField (const SxImageRgbaFloat* field, float amplitude, float stepLength, float angleStep, float gaussPrecision);

    /** The field's direction image for the angle (see the free function). */
    virtual std::unique_ptr<SxImageRgbaBytes> makeRotatedTensorImage (float angleDegrees) const;

    /** The image whose colours are averaged: RGBA bytes as stored (not owned). */
    virtual void setSource (const void* pixels, int width, int height);

    /** Where the input lies in the picture and the field on the one made for it (unless
        set: the input is the picture, the field the whole field); kept across inits. */
    void setPicturePlacement (const GPUPicturePlacement& placement) { walk.placement = placement; }

    bool isReady() const override;

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    int getTotalPasses() const noexcept { return totalPasses; }
    float getWalkBound() const noexcept { return walk.bound; }
    const juce::String& getFragmentText() const noexcept { return fragmentText; }

protected:
    void preparePass (int pass) override;

    GPUTensorWalk walk;
    float amplitude = 0.0f, stepLength = 0.0f, angleStep = 0.0f, gaussPrecision = 0.0f;
    int totalPasses = 0;
    juce::String fragmentText;
    GPUSourceImageBinding source, direction;
    GLint tensorUniform = -1, sourceUniform = -1, totalPassesUniform = -1, gaussPrecUniform = -1;
};

//==============================================================================
/** One render: the walk over the input itself along the field's directions rotated by
    startAngle (radians) in the program; opaque output. The spare value of the init is
    stored and has no effect. */
class GPUImageAnisotropicSinglePass : public GPUImageTextureSamplingFilter
{
public:
    virtual bool initWithTensorField (const SxImageRgbaFloat* field, float amplitude, float spare, float gaussPrecision, float startAngle);

    virtual std::unique_ptr<SxImageRgbaBytes> makeRotatedTensorImage (float angleDegrees) const;

    /** Where the input lies in the picture and the field on the one made for it (unless
        set: the input is the picture, the field the whole field); kept across inits. */
    void setPicturePlacement (const GPUPicturePlacement& placement) { walk.placement = placement; }

    bool isReady() const override;

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    float getWalkBound() const noexcept { return walk.bound; }
    const juce::String& getFragmentText() const noexcept { return fragmentText; }

protected:
    GPUTensorWalk walk;
    float amplitude = 0.0f, spare = 0.0f, gaussPrecision = 0.0f, startAngle = 0.0f;
    juce::String fragmentText;
    GPUSourceImageBinding direction;
    GLint tensorUniform = -1, gaussPrecUniform = -1, startAngleUniform = -1;
};

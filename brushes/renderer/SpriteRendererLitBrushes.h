#pragma once

#include "brushes/renderer/SpriteRendererColourBrushes.h"

//==============================================================================
/**
    Single-colour charcoal whose paper grain is anchored to a fixed canvas offset, so
    every stroke sees the same paper; the grain shows even at texture strength 0.

    Without a canvas texture a 1 x 1 texel of grey 0 stands for the paper (grain 1).

    Threads: as SpriteRenderer.
*/
class SpriteRendererCharcoal : public SpriteRendererTextured_Spill
{
public:
    /** Light: azimuth, elevation and depth 0, opaque white. Only x and y of the offset count. */
    SpriteRendererCharcoal (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture, float canvasTextureScale,
                            const SxStrokePoint& canvasOffset, const SxImageRgbaBytes* referencePhoto, float spill);

    ~SpriteRendererCharcoal() override;

    juce::String getFragmentShaderSource() const override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;

    SxStrokePoint canvasOffset;

private:
    GLuint blankPaperTexture = 0;
};

//==============================================================================
/**
    The two-colour fade brush (fade at half strength) with each dab lit from the brush
    atlas's own normal (red and green), light form C with depth strength options.y.

    Threads: as SpriteRenderer.
*/
class SpriteRenderer2NormalBrush : public SpriteRenderer2ColorBrush
{
public:
    using SpriteRenderer2ColorBrush::SpriteRenderer2ColorBrush;

    /** The lit text with a canvas texture and a fade atlas, otherwise the plain tint. */
    juce::String getFragmentShaderSource() const override;
    /** Always the lit text. */
    juce::String fragmentShaderSource() const override;
};

//==============================================================================
/**
    Dabs that relight the reference photo under them: colour from the photo at the
    fragment (over the photo's size), alpha opacity x brush alpha, lit from the brush
    atlas's normal (light form C, depth strength options.y). No canvas texture, no spill.

    Without a photo the dab samples a 1 x 1 opaque mid-grey.

    Threads: as SpriteRenderer.
*/
class SpriteRendererDepthOnlyNormalBrush : public SpriteRendererTextured_Spill
{
public:
    SpriteRendererDepthOnlyNormalBrush (const SxImageRgbaBytes* referencePhoto, const SpriteSheetList& sheetList, float lightAzimuth,
                                        float lightElevation, float depth, uint32_t lightColour);

    ~SpriteRendererDepthOnlyNormalBrush() override;

    juce::String getFragmentShaderSource() const override;
    juce::String fragmentShaderSource() const override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;

private:
    GLuint greyPhotoTexture = 0;
};

//==============================================================================
/**
    A lit mid-grey relief: (0.5, 0.5, 0.5) with alpha opacity x brush alpha, lit as the
    depth-only brush; no photo is uploaded.

    Threads: as SpriteRenderer.
*/
class SpriteRendererDepthOnlyGrayNormalBrush : public SpriteRendererDepthOnlyNormalBrush
{
public:
    SpriteRendererDepthOnlyGrayNormalBrush (const SpriteSheetList& sheetList, float lightAzimuth, float lightElevation, float depth,
                                            uint32_t lightColour);

    juce::String fragmentShaderSource() const override;
};

//==============================================================================
/**
    Colour sprites: each stamp's brush texel, alpha x its opacity, blended toward its
    colour by sepiaStrength (a non-finite value acts as 0).

    All stamps of a render are drawn in list order with one draw call per run of stamps
    on one sheet, each vertex carrying its stamp's placement, texture coordinates,
    colour, opacity, options and texture strength; the pixels are those of drawing the
    stamps one by one. Needs nine vertex attributes with a canvas texture (eight
    without).

    Threads: as SpriteRenderer.
*/
class SpriteRendererColorBrush : public SpriteRendererTextured
{
public:
    SpriteRendererColorBrush (const SpriteSheetList& sheetList, float sepiaStrength);

    juce::String getVertexShaderSource() const override;
    juce::String getFragmentShaderSource() const override;
    void addExtraAttributes (GLProgram& program) override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void drawStamps (const std::vector<Sprite*>& stamps, SxImageRgbaBytes& canvas, const UniformLocationTable& table,
                     const SxStrokePoint& offset, bool bindSheet) override;

    float sepiaStrength = 0.0f;

private:
    void drawRun (const std::vector<Sprite*>& run, const SxStrokePoint& offset);
};

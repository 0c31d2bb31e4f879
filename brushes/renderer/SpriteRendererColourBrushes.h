#pragma once

#include "brushes/renderer/SpriteRendererTextured.h"

//==============================================================================
/**
    Paints each stamp in two colours, "u_color" fading to "u_color2" by the red of a
    fade-sheet frame the stamp names (Sprite3Color, fade sheet on unit 3, fade
    coordinates on attributes 2 and 3).

    A stamp that is not a Sprite3Color, or names a fade frame the sheet lacks, gets the
    constant fade coordinates (0, 0); without a fade sheet a transparent 1 x 1 fade
    texture is bound, so such stamps paint pure "u_color".

    Threads: as SpriteRenderer.
*/
class SpriteRenderer2ColorBrush : public SpriteRendererTextured_Spill
{
public:
    /** Takes ownership of the fade sheet (may be null). */
    SpriteRenderer2ColorBrush (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture, float canvasTextureScale,
                               const SxImageRgbaBytes* referencePhoto, SpriteSheet* fadeSheet, float spill, float lightAzimuth,
                               float lightElevation, float depth, uint32_t lightColour);

    ~SpriteRenderer2ColorBrush() override;

    juce::String vertexShaderSource() const override;
    juce::String fragmentShaderSource() const override;
    void addExtraAttributes (GLProgram& program) override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table) override;
    void afterSprite (Sprite&, const UniformLocationTable&) override {}
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;

    std::unique_ptr<SpriteSheet> fadeSheet;

protected:
    /** Deletes the canvas, photo and fade textures. */
    void releaseTwoColourTextures();
    void disableFadeArrays();

    GLuint fadeTexture = 0;
    GLint fade1Location = -1, fade2Location = -1;

private:
    void bindFadeTexture (bool resetGl);
    void setFadeAttribute (GLint location, const SpriteSheet* sheet, int frame, float coords[8]);
};

//==============================================================================
/**
    Paints bright brush texels in "u_color" and dark ones in "u_color2", with grain
    (0.25) and spill; no fade sheet is used.

    Threads: as SpriteRenderer.
*/
class SpriteRendererMultiColorBrush : public SpriteRenderer2ColorBrush
{
public:
    using SpriteRenderer2ColorBrush::SpriteRenderer2ColorBrush;

    juce::String vertexShaderSource() const override;
    juce::String fragmentShaderSource() const override;
    void addExtraAttributes (GLProgram&) override {}
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table) override;
    void afterSprite (Sprite&, const UniformLocationTable&) override {}
    void finishDraw (bool releaseGl) override;
};

//==============================================================================
/**
    The multi-colour brush lit from a normal-map sheet laid out like the brush sheet
    (unit 6): light form B with depth strength N.a x options.y.

    Without a normal sheet a flat 1 x 1 normal (128, 128, 255, 0) is bound: no light.

    Threads: as SpriteRenderer.
*/
class SpriteRendererMultiColorSurfaceNormalBrush : public SpriteRendererMultiColorBrush
{
public:
    /** Takes ownership of both sheets (either may be null). */
    SpriteRendererMultiColorSurfaceNormalBrush (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture,
                                                float canvasTextureScale, const SxImageRgbaBytes* referencePhoto, SpriteSheet* fadeSheet,
                                                SpriteSheet* normalSheet, float spill, float lightAzimuth, float lightElevation,
                                                float depth, uint32_t lightColour);

    ~SpriteRendererMultiColorSurfaceNormalBrush() override;

    juce::String fragmentShaderSource() const override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;

    std::unique_ptr<SpriteSheet> normalSheet;
    const bool noNormalSheet;

protected:
    /** Binds the normal sheet (or the flat normal) on unit 6 as "u_normalTexture". */
    void bindNormalTexture (bool resetGl);
    void releaseNormalTextures();

    GLuint normalSheetTexture = 0;
    bool normalSheetTextureOwned = false;
    GLuint flatNormalTexture = 0;
};

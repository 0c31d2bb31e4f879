#pragma once

#include "brushes/renderer/SpriteRenderer.h"
#include "core/image/SxImageRgbaBytes.h"

#include <array>

class SxImageAlphaByte;

//==============================================================================
/**
    A sprite renderer with a canvas texture: a grey paper grain tiled over the canvas
    (unit 2) that thins the paint where the texture is bright, by each stamp's texture
    strength.

    Without a canvas texture (none given, or an empty one) it draws exactly like
    SpriteRenderer. A scale that is not a positive finite number acts as 1.

    Threads: as SpriteRenderer.
*/
class SpriteRendererTextured : public SpriteRenderer
{
public:
    /** Keeps a copy of the texture (null or empty: none). */
    SpriteRendererTextured (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture, float canvasTextureScale);

    /** Gives this layer's texture back (with the context taken). */
    ~SpriteRendererTextured() override;

    juce::String getFragmentShaderSource() const override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table) override;
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;

    /** Gives every stamp a random grain offset (from the shared generator) in place of
        its position. */
    virtual void setRandomCanvasOffset (bool random) { randomCanvasOffset = random; }

    bool hasCanvasTexture() const noexcept { return canvasTextureImage != nullptr; }

    /** The scale sent: canvasTextureScale, or 1 when that is not a positive finite number. */
    float getEffectiveCanvasTextureScale() const noexcept;

    std::unique_ptr<SxImageAlphaByte> canvasTextureImage;
    int canvasTextureWidth = 0, canvasTextureHeight = 0;
    float canvasTextureScale = 1.0f;
    bool randomCanvasOffset = false;

protected:
    /** Uploads (when needed) and binds the canvas texture on unit 2. */
    void bindCanvasTexture (bool resetGl);
    /** "u_canvasTextureStrength" for a stamp and, with random offsets, its "u_pos". */
    void setCanvasStampUniforms (float strength, const UniformLocationTable& table);

    GLuint canvasTextureId = 0;
    GLint canvasStrengthLocation = -1;
};

//==============================================================================
/**
    The textured renderer with spill against a reference photo (unit 5, compared at
    each fragment), a light for bump shading and tiles that keep the photo aligned: the
    base of the multi-colour, relief and wet-oil renderers.

    Settings written directly are read through guards: a non-finite value acts as the
    initial one (adjusters 1, others 0), the depth is clamped to 0..1. Without a photo
    the spill is sent as 0; without a canvas texture the strength is sent as 0 (so the
    grain of the subclasses' programs has no effect); without a first sheet atlas
    "u_brush_tex_resolution" is (1, 1).

    Threads: as SpriteRenderer.
*/
class SpriteRendererTextured_Spill : public SpriteRendererTextured
{
public:
    /** lightColour: bytes A, R, G, B in memory. The photo stays the caller's. */
    SpriteRendererTextured_Spill (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture, float canvasTextureScale,
                                  const SxImageRgbaBytes* referencePhoto, float spill, float lightAzimuth, float lightElevation,
                                  float depth, uint32_t lightColour);

    ~SpriteRendererTextured_Spill() override;

    /** Whole, or in tiles each comparing with its piece of the photo scaled to the canvas. */
    bool renderStrokes (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                        const SxImageRgbaBytes* source, bool resetGl, bool releaseGl, bool erase) override;
    bool renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode, const SxImageRgbaBytes* source,
                     SxBounds& dirty, bool resetGl, bool releaseGl, bool erase, const SxStrokePoint& offset) override;

    juce::String getFragmentShaderSource() const override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table) override;
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;

    /** The light direction for an azimuth in turns and an elevation in quarter turns:
        A = (azimuth - pi/4, rounded to float) x 2 pi, E = -elevation x pi / 2,
        normalise (cos A cos E, sin A cos E, sin E). */
    static std::array<float, 3> lightDirection (float azimuthTurns, float elevationQuarterTurns) noexcept;

    float getEffectiveSpill() const noexcept;
    float getEffectiveDepth() const noexcept;
    float getEffectiveLightAdjuster() const noexcept;
    float getEffectiveShadowAdjuster() const noexcept;
    std::array<float, 3> getEffectiveLightDirection() const noexcept;

    float lightAdjuster = 1.0f;
    float shadowAdjuster = 1.0f;
    float spill = 0.0f;
    float lightAzimuth = 0.0f;
    float lightElevation = 0.0f;
    float depth = 0.0f;
    uint8_t lightColour[4] = { 0, 0, 0, 0 };
    const SxImageRgbaBytes* origImage = nullptr;

protected:
    /** The spill layer's per-render uniforms (the textured layer's first). */
    void setupSpillUniforms (SxImageRgbaBytes& canvas, bool resetGl);
    /** The spill layer's per-stamp uniforms. */
    void setSpillStampUniforms (Sprite& stamp, const UniformLocationTable& table);
    /** Deletes the photo and canvas textures. */
    void releaseSpillTextures();
    bool hasPhoto() const noexcept { return origImage != nullptr && ! origImage->isEmpty(); }

    GLuint origImageTexture = 0;

private:
    /** The photo scaled to the canvas during a tiled render, or null. */
    const SxImageRgbaBytes* scaledPhoto = nullptr;
};

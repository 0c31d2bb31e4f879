#pragma once

#include "brushes/renderer/SpriteRendererColourBrushes.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

//==============================================================================
/** A framebuffer with its R, G, B, A texture of one size (all 0 when empty). Callers
    hold the GL context. */
struct ReliefRenderTarget
{
    GLuint framebuffer = 0, texture = 0;
    int width = 0, height = 0;

    /** Binds the target, remade when the size differs. False (target empty) for a size
        below 1 x 1 or an incomplete framebuffer. */
    bool ensureSize (int width, int height);
    void release();
};

//==============================================================================
/**
    The multi-colour surface-normal brush with relief lighting. Besides the colour pass
    every tile render draws the dabs again into a normal target (encoded normal,
    coverage in alpha) and, while cast shadow or occlusion is on, a height target; the
    targets persist until a render with releaseGl, releaseGlObjects or destruction.

    Then uploadColourTexture copies the painted canvas (or its dirty box) into the colour
    texture and composeLighting marches shadows through the heights and relights the
    colour from the normals into the canvas.

    Byte state: where a colour pass wrote the canvas since the targets were made (its
    dirty boxes in tint mode, all of it otherwise) the canvas holds premultiplied bytes;
    elsewhere it keeps its own straight ones. The upload premultiplies the latter, so
    every pass reads premultiplied colour, and the lit read-back gives back exactly the
    pixels outside the painted area that no pass changed (un-premultiplying them would
    brighten translucent ones).

    Relief is defined for a canvas rendered whole: a tiled render (each tile with
    releaseGl) leaves no targets, so composeLighting then leaves the image and answers
    false. Settings written directly are read through guards: the clamps below, and a
    non-finite value acts as the initial value.

    Threads: as SpriteRenderer; uploadColourTexture and composeLighting take the GL
    context themselves.
*/
class SpriteRendererMultiColorDualPassSurfaceNormalBrush : public SpriteRendererMultiColorSurfaceNormalBrush
{
public:
    /** Takes ownership of both sheets (either may be null); the last four light values
        also drive the relief passes. */
    SpriteRendererMultiColorDualPassSurfaceNormalBrush (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture,
                                                        float canvasTextureScale, const SxImageRgbaBytes* referencePhoto,
                                                        SpriteSheet* fadeSheet, SpriteSheet* normalSheet, float spill, float lightAzimuth,
                                                        float lightElevation, float depth, uint32_t lightColour);

    ~SpriteRendererMultiColorDualPassSurfaceNormalBrush() override;

    bool renderStrokes (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                        const SxImageRgbaBytes* source, bool resetGl, bool releaseGl, bool erase) override;
    bool renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode, const SxImageRgbaBytes* source,
                     SxBounds& dirty, bool resetGl, bool releaseGl, bool erase, const SxStrokePoint& offset) override;
    /** The base's render (no relief passes); what it writes joins the painted area. */
    bool renderOnto (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, int framebufferWidth, int framebufferHeight,
                     bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl, bool erase) override;
    juce::String fragmentShaderSource() const override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void afterSprite (Sprite&, const UniformLocationTable&) override {}
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;

    /** Draw the dabs into the normal and height targets (nothing without the target or
        stamps); the framebuffer binding is restored. */
    virtual void renderNormalPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, SxStrokePoint offset);
    virtual void renderHeightPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, SxStrokePoint offset);

    /** Shadow pass (when cast shadow or occlusion is on), then the lit colour into the
        image, un-premultiplied; outside the painted area a pixel that no pass changed
        keeps its bytes. False, image untouched, when the lighting did not run:
        no targets or colour texture, an image of another size than the targets, a
        program that does not link or a target that cannot be made. */
    virtual bool composeLighting (SxImageRgbaBytes& image);

    /** Copies the image (box empty: all of it; otherwise the box clipped in place to the
        image, the empty value when nothing is left) into the colour texture, pixels
        outside the painted area premultiplied. False, nothing written, without a colour
        texture or when the image's size differs. */
    virtual bool uploadColourTexture (const SxImageRgbaBytes& image, SxBounds& box);

    virtual juce::String normalPassFragmentShaderSource() const;
    virtual juce::String lightingFragmentShaderSource() const;

    virtual GLuint getLightingColourTexture() const { return colourTexture; }
    virtual GLuint getLightingNormalTexture() const { return normalTexture; }
    virtual GLuint getReliefHeightTexture() const { return heightTexture; }
    virtual float getReliefDepthGain() const { return 1.0f; }
    virtual float getCastShadowStrength() const { return guardedCastShadowStrength(); }
    virtual GLuint getReliefGuideTexture() const { return 0; }
    virtual float getSingleDabReliefFusion() const { return 0.0f; }

    /** The relief light: a = 2 pi (0.25 - azimuth), e = elevation x pi / 2,
        normalise (cos a cos e, sin a cos e, sin e). */
    static std::array<float, 3> reliefLightDirection (float azimuthTurns, float elevationQuarterTurns) noexcept;

    /** The shadow pass's uniforms as the settings give them. */
    struct ShadowPassSettings
    {
        float lightDir[2], lightSlope, reliefScale, stepPx, steps, shadowSoftness, aoRadius, heightSoften;
    };
    ShadowPassSettings getShadowPassSettings() const noexcept;

    /** Guarded settings: the documented clamps, non-finite values as the initial ones. */
    float guardedShininess() const noexcept;
    float guardedStepScale() const noexcept;
    float guardedCastShadowStrength() const noexcept;
    float guardedAoStrength() const noexcept;
    float guardedHeightCrown() const noexcept;
    float guardedDepthFusion() const noexcept;
    bool shadowsWanted() const noexcept { return guardedCastShadowStrength() > 0.001f || guardedAoStrength() > 0.001f; }

    float reliefLightAzimuth, reliefLightElevation, reliefDepth;
    uint32_t reliefLightColour;
    float softenSurfaceNormals = 0.0f;
    float dampenSurfaceNormals = 0.0f;
    float canvasNormalStrength = 1.0f;
    float specularStrength = 0.0f;
    float shininess = 8.0f;
    float castShadowStrength = 0.0f;
    float shadowSoftness = 0.5f;
    float aoStrength = 0.0f;
    float reliefStepScale = 1.0f;
    float reliefHeight = 0.2f;
    float heightCrown = 0.0f;
    float depthFusion = 0.0f;

protected:
    /** Builds a program on first use; null (reported, deleted, tried again next time)
        when it does not link. */
    static GLProgram* buildPassProgram (std::unique_ptr<GLProgram>& program, const juce::String& vertex, const juce::String& fragment,
                                        std::initializer_list<const char*> attributes);
    /** The full-screen quad (positions -1..1, texture coordinates 0..1) as a strip. */
    static void drawFullScreenQuad (GLProgram& program);

    bool renderLightingPass (SxImageRgbaBytes& image, bool unpremultiply);
    void renderShadowPass();
    void releaseReliefTargets();

    /** Adds what a successful colour pass wrote into the canvas to the painted area. */
    void notePaintedArea (const SxImageRgbaBytes& canvas, const SxBounds& dirty, bool tintMode);
    bool isPainted (int x, int y) const noexcept
    {
        return paintedBox.left <= (float) x && (float) x <= paintedBox.right && paintedBox.top <= (float) y && (float) y <= paintedBox.bottom;
    }
    /** The painted columns [first, second) of row y among the width columns from left. */
    std::pair<int, int> paintedSpan (int y, int left, int width) const noexcept;

    GLuint normalFramebuffer = 0, normalTexture = 0;
    bool normalTargetReady = false;
    GLuint colourTexture = 0;
    bool colourTextureReady = false;
    std::unique_ptr<GLProgram> normalProgram, lightingProgram;
    ReliefRenderTarget lightingTarget, outputTarget;
    GLuint heightFramebuffer = 0, heightTexture = 0;
    bool heightTargetReady = false;
    int heightTargetWidth = 0, heightTargetHeight = 0;
    std::unique_ptr<GLProgram> heightProgram;
    GLuint shadowFramebuffer = 0, shadowTexture = 0;
    bool shadowValid = false;
    std::unique_ptr<GLProgram> shadowProgram;
    int targetWidth = 0, targetHeight = 0;
    /** The canvas area the colour passes wrote (premultiplied) since the targets were made. */
    SxBounds paintedBox = SxBounds::empty();

    static float guardedSetting (float value, float initial) noexcept { return std::isfinite (value) ? value : initial; }

private:
    enum class Pass { normal, height };
    void runStampPass (Pass pass, SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, const SxStrokePoint& offset);
    void makeTargets (const SxImageRgbaBytes& canvas);
    bool keepUntouchedPixels (SxImageRgbaBytes& lit, const SxImageRgbaBytes& image);
    float guardedReliefDepth() const noexcept;
};

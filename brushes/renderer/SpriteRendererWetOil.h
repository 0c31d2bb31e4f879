#pragma once

#include "brushes/renderer/SpriteRendererDualPass.h"

//==============================================================================
/**
    The dual-pass relief brush painting with wet oil: every dab picks up the colour
    already wet under it from the wet canvas (unit 7), a copy of the render target taken
    when a render starts and refreshed over the latest dabs' boxes every
    wetRefreshInterval dabs.

    At composition optional paint-flow passes run before the relief lighting: a bleed
    along a flow field (the tensor image), a finger pull across it (driven by a stripe
    image or by the paint field the dabs leave) and a melt and drag of the accumulated
    normals and heights.

    Settings written directly are read through guards (clamps, non-finite values as the
    initial ones, wetRefreshInterval <= 0 as 1); an empty tensor, gating or stripe image
    counts as none. The image setters take the GL context themselves.

    Threads: as SpriteRenderer.
*/
class SpriteRendererWetOilBrush : public SpriteRendererMultiColorDualPassSurfaceNormalBrush
{
public:
    using SpriteRendererMultiColorDualPassSurfaceNormalBrush::SpriteRendererMultiColorDualPassSurfaceNormalBrush;

    ~SpriteRendererWetOilBrush() override;

    bool renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode, const SxImageRgbaBytes* source,
                     SxBounds& dirty, bool resetGl, bool releaseGl, bool erase, const SxStrokePoint& offset) override;
    bool renderOnto (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, int framebufferWidth, int framebufferHeight,
                     bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl, bool erase) override;
    juce::String fragmentShaderSource() const override;
    void setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table) override;
    void afterSprite (Sprite& stamp, const UniformLocationTable& table) override;
    void finishDraw (bool releaseGl) override;
    void releaseGlObjects() override;
    void renderNormalPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, SxStrokePoint offset) override;
    void renderHeightPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, SxStrokePoint offset) override;
    bool composeLighting (SxImageRgbaBytes& image) override;
    GLuint getLightingColourTexture() const override;
    GLuint getLightingNormalTexture() const override;
    GLuint getReliefHeightTexture() const override;

    /** Takes the image (null or empty: none) and the bleed amount. */
    void setTensorImage (std::unique_ptr<SxImageRgbaBytes> image, float bleed);
    void setCrossBleed (float crossBleedAmount, float streakAmount);
    /** Clamped to 0..1, 0..1 and 0..0.75. */
    void setPatternBoosts (float participation, float reach, float overlapRelaxation);
    void setGatingImage (std::unique_ptr<SxImageRgbaBytes> image);
    void setMeltAmount (float amount);
    void setStripeImage (std::unique_ptr<SxImageRgbaBytes> image);

    /** Copies the box of the bound framebuffer into the wet canvas (nothing when it is not
        ready or the box is empty). */
    virtual void refreshWetCanvas (const SxBounds& box);

    float wetness = 0.0f;
    bool refreshWhenDry = false;
    int wetRefreshInterval = 1;
    float bleedColourSensitivity = 0.0f;
    float reliefDrag = 0.0f;
    float furrow = 0.0f;
    bool paintFieldEnabled = false;
    float patternWidth = 0.5f;

protected:
    // The paint-flow passes.
    void preparePaintField (const SxImageRgbaBytes& canvas, bool resetGl);
    void renderPaintField (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, const SxStrokePoint& offset);
    void releasePaintField();
    void uploadTensorTexture();
    void uploadGatingTexture();
    void uploadStripeTexture();
    void setBrushPatternUniforms (GLProgram& passProgram);
    void renderFlowBleed();
    void renderFingerPull();
    void renderFieldMelt();
    bool meltField (GLuint source, GLuint& framebuffer, GLuint& texture, int width, int height, float amount, bool normalMap);

    float guardedWetness() const noexcept { return guardedSetting (wetness, 0.0f); }
    int guardedRefreshInterval() const noexcept { return std::max (wetRefreshInterval, 1); }
    float guardedCrossBleed() const noexcept { return juce::jlimit (0.0f, 1.0f, guardedSetting (crossBleed, 0.0f)); }

    float bleedAmount = 0.0f;
    std::unique_ptr<SxImageRgbaBytes> tensorImage;
    GLuint tensorTexture = 0;
    GLuint bleedFramebuffer = 0, bleedTexture = 0;
    SxStrokePoint bleedTargetSize;
    bool bleedValid = false;
    std::unique_ptr<GLProgram> bleedProgram;
    float crossBleed = 0.0f;
    float streak = 0.0f;
    std::unique_ptr<SxImageRgbaBytes> gatingImage;
    GLuint gatingTexture = 0;
    std::unique_ptr<SxImageRgbaBytes> stripeImage;
    GLuint stripeTexture = 0;
    bool eraseMode = false;
    float patternParticipationBoost = 0.0f, patternReachBoost = 0.0f, patternOverlapRelaxation = 0.0f;
    GLuint paintFieldFramebuffer = 0, paintFieldTexture = 0;
    SxStrokePoint paintFieldSize;
    std::unique_ptr<GLProgram> paintFieldProgram;
    GLuint fingerPullFramebuffer = 0, fingerPullTexture = 0;
    SxStrokePoint fingerPullTargetSize;
    bool fingerPullValid = false;
    std::unique_ptr<GLProgram> fingerPullProgram;
    float meltAmount = 0.0f;
    GLuint normalMeltFramebuffer = 0, normalMeltTexture = 0;
    GLuint heightMeltFramebuffer = 0, heightMeltTexture = 0;
    SxStrokePoint meltTargetSize;
    bool normalMeltValid = false, heightMeltValid = false;
    std::unique_ptr<GLProgram> meltProgram;
    GLuint wetCanvasTexture = 0;
    bool wetCanvasReady = false;
    SxStrokePoint wetCanvasSize;
    bool suppressWetRefresh = false;
    int spritesSinceRefresh = 0;
    SxBounds pendingWetBox = SxBounds::empty();
    SxStrokePoint tileOffset;

private:
    void releaseWetCanvas();
    void releaseFlowTargets (bool keepStripe);
    void bindFlowTextures (GLProgram& passProgram);
    void resetOffset (const SxStrokePoint& offset, bool erase);
    static void resetSize (SxStrokePoint& size) noexcept { size = SxStrokePoint {}; }
};

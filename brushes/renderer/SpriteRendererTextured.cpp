/*
 * Draws brush stamps through a paper grain texture and, in the derived renderer, adds spill
 * against a reference photo and a light. A render first sends its per-render uniforms through
 * setupExtraUniforms, which also uploads textures and stores canvasStrengthLocation;
 * setSpriteUniforms then uses that location for each stamp, so setup has to come first. finishDraw
 * deletes the textures if asked, otherwise they stay for the next render. The paper texture is an
 * owned copy, while the photo is only pointed to and must stay alive while it is used. On canvases
 * larger than a tile, the photo is scaled and cut so that each tile sees its own piece.
 */
#include "brushes/renderer/SpriteRendererTextured.h"

#include "brushes/gl/BrushGlObjects.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "core/base/SxRandom.h"
#include "core/image/SxImageAlphaByte.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUTextureLimit.h"
#include "gpu/graph/GLProgram.h"

#include <cmath>

namespace
{
// Catches NaN and both infinities, so a bad setting can't reach a uniform or the light's
// trigonometry.
float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

/** Restores a pointer member when a tile render ends, however it ends. */
struct PointerRestorer
{
    // A reference to the pointer itself, so the destructor writes back into the renderer's member
    // and not into a local copy.
    const SxImageRgbaBytes*& target;
    const SxImageRgbaBytes* saved;
    ~PointerRestorer() { target = saved; }
};
} // namespace

//==============================================================================
SpriteRendererTextured::SpriteRendererTextured (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture,
                                                float scale)
    : SpriteRenderer (sheetList), canvasTextureScale (scale)
{
    // A null or empty texture leaves canvasTextureImage null, which is the one thing
    // hasCanvasTexture tests; the shader choice and the uniforms follow from it.
    if (canvasTexture != nullptr && ! canvasTexture->isEmpty())
    {
        canvasTextureImage = canvasTexture->clone();
        canvasTextureWidth = canvasTextureImage->width;
        canvasTextureHeight = canvasTextureImage->height;
    }
}

SpriteRendererTextured::~SpriteRendererTextured()
{
    const GPUContextScope context;

    // GL deletes need a current context, so the texture is left alone when the context could not
    // be taken.
    if (context.isCurrent())
        deleteBrushGlTexture (canvasTextureId);
}

juce::String SpriteRendererTextured::getFragmentShaderSource() const
{
    // Must agree with setupExtraUniforms: the canvas uniforms are sent under the same
    // hasCanvasTexture test that picks the canvas shader here.
    return hasCanvasTexture() ? juce::String (canvasTintFragmentShader) : juce::String (tintFragmentShader);
}

float SpriteRendererTextured::getEffectiveCanvasTextureScale() const noexcept
{
    return std::isfinite (canvasTextureScale) && canvasTextureScale > 0.0f ? canvasTextureScale : 1.0f;
}

void SpriteRendererTextured::bindCanvasTexture (bool resetGl)
{
    // Selects the unit before any bind, because glBindTexture acts on whichever unit is active.
    // Unit 2 must match the sampler value sent at the end.
    glActiveTexture (GL_TEXTURE2);

    // Uploads on the first use or when the caller resets GL state; otherwise the texture of an
    // earlier render is reused.
    if (resetGl || canvasTextureId == 0)
    {
        deleteBrushGlTexture (canvasTextureId);
        // Expands the single-channel grain to four-channel pixels, the form handed to the upload.
        SxImageRgbaBytes grey (canvasTextureWidth, canvasTextureHeight);
        grey.copyFromAlphaByte (*canvasTextureImage);
        grey.convertToRgbaOrder();
        canvasTextureId = createBrushGlTextureFrom (canvasTextureWidth, canvasTextureHeight, grey.pixels);
    }

    glBindTexture (GL_TEXTURE_2D, canvasTextureId);
    glUniform1i (program->getUniformIndex ("u_canvasTexture"), 2);
}

void SpriteRendererTextured::setupExtraUniforms (SxImageRgbaBytes&, bool resetGl, UniformLocationTable&)
{
    if (! hasCanvasTexture())
        return;

    bindCanvasTexture (resetGl);
    // Looked up once per render, since setCanvasStampUniforms needs it again for every stamp.
    canvasStrengthLocation = program->getUniformIndex ("u_canvasTextureStrength");
    glUniform2f (program->getUniformIndex ("u_canvasTextureResolution"), (float) canvasTextureWidth, (float) canvasTextureHeight);
    glUniform1f (program->getUniformIndex ("u_canvasTextureScale"), getEffectiveCanvasTextureScale());
}

void SpriteRendererTextured::setCanvasStampUniforms (float strength, const UniformLocationTable& table)
{
    glUniform1f (canvasStrengthLocation, strength);

    if (randomCanvasOffset)
    {
        // Two separate statements fix which random number goes to x and which to y; as call
        // arguments their order of evaluation would be unspecified. With r1 = 0.25 and
        // canvasSize.x = 800, the x offset is 200.
        const float r1 = nextRandomFloat();
        const float r2 = nextRandomFloat();
        glUniform2f (table.get ("u_pos"), r1 * canvasSize.x, r2 * canvasSize.y);
    }
}

void SpriteRendererTextured::setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table)
{
    if (hasCanvasTexture())
        setCanvasStampUniforms (stamp.getTextureStrength(), table);
}

void SpriteRendererTextured::finishDraw (bool releaseGl)
{
    // Takes no context scope, unlike releaseGlObjects, so the caller must already have the context
    // current.
    if (releaseGl)
        deleteBrushGlTexture (canvasTextureId);
}

void SpriteRendererTextured::releaseGlObjects()
{
    {
        // The inner block ends this context scope before the base class releases its own objects.
        const GPUContextScope context;

        if (context.isCurrent())
            deleteBrushGlTexture (canvasTextureId);
    }

    SpriteRenderer::releaseGlObjects();
}

//==============================================================================
SpriteRendererTextured_Spill::SpriteRendererTextured_Spill (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture,
                                                            float scale, const SxImageRgbaBytes* referencePhoto, float spillAmount,
                                                            float azimuth, float elevation, float depthAmount, uint32_t colour)
    : SpriteRendererTextured (sheetList, canvasTexture, scale),
      spill (spillAmount), lightAzimuth (azimuth), lightElevation (elevation), depth (depthAmount), origImage (referencePhoto)
{
    // Splits the colour from the lowest byte up, so 0x332211FF gives A = 0xFF, R = 0x11, G = 0x22
    // and B = 0x33 on any byte order.
    for (int i = 0; i < 4; ++i)
        lightColour[i] = (uint8_t) (colour >> (8 * i));
}

SpriteRendererTextured_Spill::~SpriteRendererTextured_Spill()
{
    const GPUContextScope context;

    if (context.isCurrent())
        releaseSpillTextures();
}

juce::String SpriteRendererTextured_Spill::getFragmentShaderSource() const
{
    return hasCanvasTexture() ? juce::String (spillBumpFragmentShader) : juce::String (tintFragmentShader);
}

std::array<float, 3> SpriteRendererTextured_Spill::lightDirection (float azimuthTurns, float elevationQuarterTurns) noexcept
{
    // The subtraction is rounded to float before the rest runs in double; dropping the cast would
    // shift the light slightly. Azimuth 0 with elevation 0 gives a turn of about -0.785 and a
    // direction of about (0.221, 0.975, 0); elevation 1 gives about (0, 0, -1).
    const float turn = (float) ((double) azimuthTurns - 0.7853981633974483);
    const double a = (double) turn * 2.0 * juce::MathConstants<double>::pi;
    const double e = -(double) elevationQuarterTurns * juce::MathConstants<double>::pi / 2.0;
    const double x = std::cos (a) * std::cos (e), y = std::sin (a) * std::cos (e), z = std::sin (e);
    const double length = std::sqrt (x * x + y * y + z * z);
    return { (float) (x / length), (float) (y / length), (float) (z / length) };
}

// Spill is only checked for being finite, not clamped, and is 0 whenever there is no photo to
// compare with.
float SpriteRendererTextured_Spill::getEffectiveSpill() const noexcept { return hasPhoto() ? finiteOr (spill, 0.0f) : 0.0f; }
// The finite check comes before the clamp, so infinity becomes 0 and not 1, while 1.7 becomes 1
// and -0.3 becomes 0.
float SpriteRendererTextured_Spill::getEffectiveDepth() const noexcept { return juce::jlimit (0.0f, 1.0f, finiteOr (depth, 0.0f)); }
float SpriteRendererTextured_Spill::getEffectiveLightAdjuster() const noexcept { return finiteOr (lightAdjuster, 1.0f); }
float SpriteRendererTextured_Spill::getEffectiveShadowAdjuster() const noexcept { return finiteOr (shadowAdjuster, 1.0f); }

std::array<float, 3> SpriteRendererTextured_Spill::getEffectiveLightDirection() const noexcept
{
    return lightDirection (finiteOr (lightAzimuth, 0.0f), finiteOr (lightElevation, 0.0f));
}

void SpriteRendererTextured_Spill::setupSpillUniforms (SxImageRgbaBytes& canvas, bool resetGl)
{
    // The textured layer ignores its table argument, so an empty one is enough here.
    UniformLocationTable unused;
    SpriteRendererTextured::setupExtraUniforms (canvas, resetGl, unused);

    if (! hasCanvasTexture())
    {
        // The grain of the subclasses' programs: neutral numbers, so it stays finite at strength 0.
        glUniform2f (program->getUniformIndex ("u_canvasTextureResolution"), 1.0f, 1.0f);
        glUniform1f (program->getUniformIndex ("u_canvasTextureScale"), 1.0f);
    }

    const auto light = getEffectiveLightDirection();
    glUniform3f (program->getUniformIndex ("lightNormal"), light[0], light[1], light[2]);
    glUniform1f (program->getUniformIndex ("u_depth"), getEffectiveDepth());
    // The array holds alpha first, but the shader's vector takes red, green, blue, alpha, hence
    // the indices 1, 2, 3, 0.
    glUniform4f (program->getUniformIndex ("lightColor"), lightColour[1] / 255.0f, lightColour[2] / 255.0f, lightColour[3] / 255.0f,
                 lightColour[0] / 255.0f);
    glUniform1f (program->getUniformIndex ("lightAdjuster"), getEffectiveLightAdjuster());
    glUniform1f (program->getUniformIndex ("shadowAdjuster"), getEffectiveShadowAdjuster());

    // The first sheet's atlas size serves the whole render; (1, 1) replaces it when there is no
    // usable image.
    const auto* firstAtlas = ! sheets.empty() && sheets[0] != nullptr ? sheets[0]->getImage() : nullptr;
    const bool atlasUsable = firstAtlas != nullptr && ! firstAtlas->isEmpty();
    glUniform2f (program->getUniformIndex ("u_brush_tex_resolution"), atlasUsable ? (float) firstAtlas->width : 1.0f,
                 atlasUsable ? (float) firstAtlas->height : 1.0f);

    if (hasPhoto())
    {
        glActiveTexture (GL_TEXTURE5);

        // A texture that is kept holds the pixels of its upload, so a changed origImage shows only
        // after a reset or a release.
        if (resetGl || origImageTexture == 0)
        {
            deleteBrushGlTexture (origImageTexture);
            origImageTexture = createBrushGlTextureFrom (origImage->width, origImage->height, origImage->pixels);
        }

        glBindTexture (GL_TEXTURE_2D, origImageTexture);
        glUniform1i (program->getUniformIndex ("u_origImage"), 5);
        glUniform2f (program->getUniformIndex ("u_origImageTextureResolution"), (float) origImage->width, (float) origImage->height);
    }

    // Looked up here as well because the textured layer returns before its own lookup when there
    // is no canvas texture, and the per-stamp code still sends a strength of 0 then.
    canvasStrengthLocation = program->getUniformIndex ("u_canvasTextureStrength");
    glUniform1f (program->getUniformIndex ("u_spill"), getEffectiveSpill());
}

void SpriteRendererTextured_Spill::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable&)
{
    setupSpillUniforms (canvas, resetGl);
}

void SpriteRendererTextured_Spill::setSpillStampUniforms (Sprite& stamp, const UniformLocationTable& table)
{
    glUniform1f (canvasStrengthLocation, hasCanvasTexture() ? stamp.getTextureStrength() : 0.0f);

    // Adds the random grain offset, which only applies when there is a paper texture.
    if (hasCanvasTexture())
        setCanvasStampUniforms (stamp.getTextureStrength(), table);
}

void SpriteRendererTextured_Spill::setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table)
{
    setSpillStampUniforms (stamp, table);
}

void SpriteRendererTextured_Spill::releaseSpillTextures()
{
    deleteBrushGlTexture (origImageTexture);
    deleteBrushGlTexture (canvasTextureId);
}

void SpriteRendererTextured_Spill::finishDraw (bool releaseGl)
{
    // Does not call the textured layer's finishDraw, because releaseSpillTextures already deletes
    // the canvas texture along with the photo's.
    if (releaseGl)
        releaseSpillTextures();
}

void SpriteRendererTextured_Spill::releaseGlObjects()
{
    {
        const GPUContextScope context;

        // Deletes only the photo texture; the call to the textured layer below takes care of the
        // canvas texture.
        if (context.isCurrent())
            deleteBrushGlTexture (origImageTexture);
    }

    SpriteRendererTextured::releaseGlObjects();
}

bool SpriteRendererTextured_Spill::renderStrokes (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                                                  const SxImageRgbaBytes* source, bool resetGl, bool releaseGl, bool erase)
{
    const int side = getTileSide (getMaxTextureSize());
    // Tiling starts when either dimension exceeds the side: with a side of 2048, a 3000 x 1000
    // canvas is tiled and a 2048 x 2048 one is not.
    const bool tiled = side > 0 && ! canvas.isEmpty() && (canvas.width > side || canvas.height > side);

    if (! tiled || ! hasPhoto())
        return SpriteRenderer::renderStrokes (canvas, stamps, tintMode, source, resetGl, releaseGl, erase);

    // Every tile compares with its piece of the photo scaled to the canvas.
    SxImageRgbaBytes scaled (canvas.width, canvas.height);
    scaled.drawImage (*origImage, { 0.0f, 0.0f, (float) origImage->width - 1, (float) origImage->height - 1 },
                      { 0.0f, 0.0f, (float) canvas.width - 1, (float) canvas.height - 1 }, 1);
    // A non-null scaledPhoto is what tells renderTile to cut out a piece. It points at a local
    // image, so it has to be cleared before this method returns.
    scaledPhoto = &scaled;
    const bool ok = SpriteRenderer::renderStrokes (canvas, stamps, tintMode, source, resetGl, releaseGl, erase);
    scaledPhoto = nullptr;
    return ok;
}

bool SpriteRendererTextured_Spill::renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                                               const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl,
                                               bool erase, const SxStrokePoint& offset)
{
    if (scaledPhoto == nullptr)
        return SpriteRenderer::renderTile (canvas, stamps, tintMode, source, dirty, resetGl, releaseGl, erase, offset);

    // The offset moves canvas coordinates into the tile, so its negative is the tile's corner on
    // the canvas. An offset of (-1024, 0) with a 512 wide tile copies columns 1024 to 1535.
    const float left = -offset.x, top = -offset.y;
    SxImageRgbaBytes tilePhoto (canvas.width, canvas.height);
    tilePhoto.copyRegionFrom (*scaledPhoto, { left, top, left + (float) canvas.width - 1, top + (float) canvas.height - 1 }, { 0.0f, 0.0f });
    // Saves the caller's photo before the next line replaces it. Being declared after tilePhoto,
    // it is destroyed first, so origImage never points at a destroyed image.
    const PointerRestorer restore { origImage, origImage };
    origImage = &tilePhoto;
    return SpriteRenderer::renderTile (canvas, stamps, tintMode, source, dirty, resetGl, releaseGl, erase, offset);
}

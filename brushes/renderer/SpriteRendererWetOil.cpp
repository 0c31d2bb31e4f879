/*
 * Draws dabs that pick up colour already on the target, then reworks the finished colour, normals
 * and heights in full-screen passes before they are lit. As a render starts, setupExtraUniforms
 * copies the target into the wet canvas; afterSprite then gathers the boxes of drawn dabs and
 * copies them again at intervals. The normal pass and renderOnto draw the same dabs once more into
 * the paint field, which the later passes can sample. composeLighting runs bleed, finger pull and
 * melt in that order, and a valid flag per result tells the texture getters whether to hand out
 * the reworked texture or the plain one.
 */
#include "brushes/renderer/SpriteRendererWetOil.h"

#include "brushes/gl/BrushGlObjects.h"
#include "brushes/math/BrushVectorMath.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "brushes/transfer/BrushCanvasTransfer.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GLProgram.h"

#include <cmath>

namespace
{
// Keeps errors raised by one pass from being reported by a later check. The cap of 16 ends the
// loop even when glGetError goes on returning an error, as it can without a usable context.
void drainErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
}

// A non-finite value becomes the low end, not the nearer one: infinity clamped to 0..0.75 gives 0.
// The test is needed because NaN fails every comparison and could pass through the limits.
float clampTo (float v, float low, float high) noexcept { return juce::jlimit (low, high, std::isfinite (v) ? v : low); }

/** An image to keep: null when it holds no pixels. */
std::unique_ptr<SxImageRgbaBytes> usable (std::unique_ptr<SxImageRgbaBytes> image)
{
    // An image without pixels is freed as the parameter goes out of scope, so code that uses the
    // stored pointer need only test it for null.
    return image != nullptr && ! image->isEmpty() ? std::move (image) : nullptr;
}

bool sizeIs (const SxStrokePoint& size, int w, int h) noexcept { return (int) size.x == w && (int) size.y == h; }

/** A composition target of W x H: reused while its size holds, otherwise made again;
    false (names 0) when it cannot be completed. */
bool ensureFlowTarget (GLuint& framebuffer, GLuint& texture, SxStrokePoint& size, int w, int h)
{
    // The passes draw right after this call without binding a framebuffer themselves, so a reused
    // target has to be bound here.
    if (framebuffer != 0 && sizeIs (size, w, h))
    {
        glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
        return true;
    }

    deleteBrushGlTexture (texture);
    deleteBrushGlFramebuffer (framebuffer);
    // Forgotten before the new attempt, so that a failed creation leaves no old size for a later
    // call to match.
    size = SxStrokePoint {};
    // Creation works on unit 0 because the passes bind their own source there only after the
    // target exists.
    glActiveTexture (GL_TEXTURE0);

    if (! createFramebufferWithTexture (framebuffer, texture, w, h))
        return false;

    size = { (float) w, (float) h, 1.0f, 0.0f, 0.0f, 0.0f };
    return true;
}

void uploadImageTexture (GLuint& texture, const SxImageRgbaBytes* image, GLenum unit)
{
    // A texture that exists is kept, so a new image reaches the GPU only after its setter has
    // deleted the old texture.
    if (texture != 0 || image == nullptr)
        return;

    glActiveTexture (unit);
    texture = createBrushGlTextureFrom (image->width, image->height, image->pixels);
}

// The unit stays active afterwards. Callers that must end on another one switch back themselves,
// as refreshWetCanvas does with unit 4.
void bindOn (GLenum unit, GLuint texture)
{
    glActiveTexture (unit);
    glBindTexture (GL_TEXTURE_2D, texture);
}
} // namespace

//==============================================================================
SpriteRendererWetOilBrush::~SpriteRendererWetOilBrush()
{
    const GPUContextScope context;

    if (context.isCurrent())
    {
        releasePaintField();
        releaseWetCanvas();
        releaseFlowTargets (false);
    }

    // Reset by hand so that the programs go while the context scope above still lives. Left to the
    // destruction of the members, they would go after it had ended.
    paintFieldProgram.reset();
    bleedProgram.reset();
    fingerPullProgram.reset();
    meltProgram.reset();
}

juce::String SpriteRendererWetOilBrush::fragmentShaderSource() const
{
    // The same flag stops preparePaintField, since the paint field pass samples the normal sheet.
    return noNormalSheet ? juce::String (wetOilRedFragmentShader) : juce::String (wetOilFragmentShader);
}

//==============================================================================
void SpriteRendererWetOilBrush::setTensorImage (std::unique_ptr<SxImageRgbaBytes> image, float bleed)
{
    {
        const GPUContextScope context;

        // With the name gone, uploadTensorTexture sends the new image at the next composition that
        // needs it.
        if (context.isCurrent())
            deleteBrushGlTexture (tensorTexture);
    }

    tensorImage = usable (std::move (image));
    bleedAmount = bleed;
}

// Both values are stored as given and limited where they are read. The thresholds differ: a cross
// bleed above 0.004 is enough to prepare a paint field, but the finger pull runs only above 0.01.
void SpriteRendererWetOilBrush::setCrossBleed (float crossBleedAmount, float streakAmount)
{
    crossBleed = crossBleedAmount;
    streak = streakAmount;
}

// Limited on the way in because setBrushPatternUniforms passes the stored values on unchecked. An
// overlap relaxation of 2 is kept as 0.75, and a NaN as 0.
void SpriteRendererWetOilBrush::setPatternBoosts (float participation, float reach, float overlapRelaxation)
{
    patternParticipationBoost = clampTo (participation, 0.0f, 1.0f);
    patternReachBoost = clampTo (reach, 0.0f, 1.0f);
    patternOverlapRelaxation = clampTo (overlapRelaxation, 0.0f, 0.75f);
}

void SpriteRendererWetOilBrush::setGatingImage (std::unique_ptr<SxImageRgbaBytes> image)
{
    {
        const GPUContextScope context;

        // While no texture exists and no image is kept, bindFlowTextures sends u_hasGating as 0
        // and the shaders get the tensor texture on that unit.
        if (context.isCurrent())
            deleteBrushGlTexture (gatingTexture);
    }

    gatingImage = usable (std::move (image));
}

void SpriteRendererWetOilBrush::setMeltAmount (float amount) { meltAmount = amount; }

void SpriteRendererWetOilBrush::setStripeImage (std::unique_ptr<SxImageRgbaBytes> image)
{
    {
        const GPUContextScope context;

        // A releasing finishDraw keeps the stripe texture, so a changed stripe has to delete it
        // here.
        if (context.isCurrent())
            deleteBrushGlTexture (stripeTexture);
    }

    stripeImage = usable (std::move (image));
}

//==============================================================================
void SpriteRendererWetOilBrush::resetOffset (const SxStrokePoint& offset, bool erase)
{
    eraseMode = erase;
    tileOffset = offset;
    // Boxes gathered earlier were moved by the previous offset, so they are dropped together with
    // their count.
    spritesSinceRefresh = 0;
    pendingWetBox = SxBounds::empty();
}

bool SpriteRendererWetOilBrush::renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                                            const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl, bool erase,
                                            const SxStrokePoint& offset)
{
    // Has to come before the base render, because the hooks it calls back read the offset and the
    // erase mode.
    resetOffset (offset, erase);
    return SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderTile (canvas, stamps, tintMode, source, dirty, resetGl, releaseGl,
                                                                          erase, offset);
}

bool SpriteRendererWetOilBrush::renderOnto (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, int width, int height,
                                            bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl,
                                            bool erase)
{
    resetOffset ({ 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }, erase);

    if (! SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderOnto (canvas, stamps, width, height, tintMode, source, dirty, resetGl,
                                                                          releaseGl, erase))
        return false;

    const GPUContextScope context;

    if (context.isCurrent())
    {
        // The dabs are drawn again with the paint field bound. An afterSprite call during that
        // would copy the field into the wet canvas in place of the colour.
        suppressWetRefresh = true;
        renderPaintField (canvas, drawableTileStamps (stamps), { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f });
        suppressWetRefresh = false;
    }

    return true;
}

void SpriteRendererWetOilBrush::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table)
{
    SpriteRendererMultiColorDualPassSurfaceNormalBrush::setupExtraUniforms (canvas, resetGl, table);
    preparePaintField (canvas, resetGl);
    // The copy below reads from whichever framebuffer is bound, so the render target must be bound
    // at this point.
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);

    const int w = canvas.width, h = canvas.height;
    // Unit 7 is made active before the texture is created, so that creation does not disturb the
    // units holding the dabs' inputs.
    glActiveTexture (GL_TEXTURE7);

    if (! wetCanvasReady || ! sizeIs (wetCanvasSize, w, h))
    {
        deleteBrushGlTexture (wetCanvasTexture);
        // Created without pixels, since the copy below fills it as far as the framebuffer reaches.
        wetCanvasTexture = createBrushGlTextureFrom (w, h, nullptr);
        wetCanvasSize = { (float) w, (float) h, 1.0f, 0.0f, 0.0f, 0.0f };
        wetCanvasReady = wetCanvasTexture != 0;
    }

    glBindTexture (GL_TEXTURE_2D, wetCanvasTexture);
    // The render target as the render starts (a framebuffer of renderOnto may be smaller).
    glCopyTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min (w, framebufferWidth), std::min (h, framebufferHeight));
    glUniform1i (program->getUniformIndex ("u_wetCanvas"), 7);
    glUniform1f (program->getUniformIndex ("u_wetness"), guardedWetness());
    // The dabs' sheets are bound on unit 4, so it is left active for the draws that follow.
    glActiveTexture (GL_TEXTURE4);
    drainErrors();
}

void SpriteRendererWetOilBrush::afterSprite (Sprite& stamp, const UniformLocationTable&)
{
    // A practically dry brush avoids a framebuffer copy per interval unless refreshWhenDry asks
    // for it. The wet canvas then keeps the state copied when the render started.
    if (suppressWetRefresh || ! wetCanvasReady || (guardedWetness() <= 0.001f && ! refreshWhenDry))
        return;

    SxBounds box = getStampBox (stamp);

    if (! box.isEmpty())
    {
        box.left += tileOffset.x;
        box.right += tileOffset.x;
        box.top += tileOffset.y;
        box.bottom += tileOffset.y;
    }

    // Grown by two pixels on each side, then cut to the last pixel index. On a wet canvas 512
    // wide, edges 100 and 140 become 98 and 142, while a right edge of 511 grows to 513 and is cut
    // back to 511.
    box = { box.left - 2.0f, box.top - 2.0f, box.right + 2.0f, box.bottom + 2.0f };
    box.clipTo ({ 0.0f, 0.0f, wetCanvasSize.x - 1.0f, wetCanvasSize.y - 1.0f });
    unionBounds (pendingWetBox, box);

    // With an interval of 3, two dabs only enlarge the pending box, and the third copies the joint
    // box and starts over. A remainder at the end of a render is dropped by the next resetOffset,
    // after which setupExtraUniforms copies the target afresh.
    if (++spritesSinceRefresh >= guardedRefreshInterval())
    {
        if (! pendingWetBox.isEmpty())
            refreshWetCanvas (pendingWetBox);

        spritesSinceRefresh = 0;
        pendingWetBox = SxBounds::empty();
    }
}

void SpriteRendererWetOilBrush::refreshWetCanvas (const SxBounds& box)
{
    if (! wetCanvasReady || box.isEmpty())
        return;

    // Both edges are inclusive and fractions are cut off: left 98.6 and right 142.3 give column 98
    // and a width of 142 - 98 + 1 = 45.
    const int left = (int) box.left, top = (int) box.top;
    const int w = (int) box.right - left + 1, h = (int) box.bottom - top + 1;

    if (w < 1 || h < 1)
        return;

    bindOn (GL_TEXTURE7, wetCanvasTexture);
    // Reads and writes at the same coordinates, which keeps the wet canvas aligned with the
    // target. The caller must have the render target bound.
    glCopyTexSubImage2D (GL_TEXTURE_2D, 0, left, top, left, top, w, h);
    glActiveTexture (GL_TEXTURE4);
}

void SpriteRendererWetOilBrush::renderNormalPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, SxStrokePoint offset)
{
    // A refresh copies from the bound framebuffer, and during these two passes that is not the
    // colour target.
    suppressWetRefresh = true;
    SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderNormalPass (canvas, stamps, offset);
    renderPaintField (canvas, stamps, offset);
    suppressWetRefresh = false;
}

void SpriteRendererWetOilBrush::renderHeightPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, SxStrokePoint offset)
{
    // No paint field is drawn here: renderNormalPass has already done so, and since the field is
    // blended, drawing the same dabs twice would deepen it.
    suppressWetRefresh = true;
    SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderHeightPass (canvas, stamps, offset);
    suppressWetRefresh = false;
}

bool SpriteRendererWetOilBrush::composeLighting (SxImageRgbaBytes& image)
{
    const GPUContextScope context;
    // Cleared first, so that a pass skipped or failing this time makes the getters fall back to
    // the plain textures instead of showing an earlier result.
    bleedValid = fingerPullValid = normalMeltValid = heightMeltValid = false;

    // Without a tensor image none of the three passes runs, whatever the amounts. The wet canvas
    // must be ready because its size sets the size of the pass targets.
    if (context.isCurrent() && tensorImage != nullptr && colourTextureReady && wetCanvasReady && ! image.isEmpty())
    {
        if (guardedSetting (bleedAmount, 0.0f) > 0.01f)
            renderFlowBleed();

        // Runs after the bleed because it takes the bled colour as its source when there is one.
        if (guardedCrossBleed() > 0.01f)
            renderFingerPull();

        // Relief drag can call for this pass without any melt. With melt 0, cross bleed 0.5 and
        // drag 0.4 it runs with u_amount 0 and u_reliefDrag 0.2.
        if (guardedSetting (meltAmount, 0.0f) > 0.01f || (guardedCrossBleed() > 0.01f && guardedSetting (reliefDrag, 0.0f) > 0.01f))
            renderFieldMelt();
    }

    // Comes last, so that the lighting gets the results of the passes through the texture getters.
    return SpriteRendererMultiColorDualPassSurfaceNormalBrush::composeLighting (image);
}

GLuint SpriteRendererWetOilBrush::getLightingColourTexture() const
{
    // The pulled colour already contains the bleed, so it goes before the bled texture.
    if (fingerPullValid && fingerPullTexture != 0)
        return fingerPullTexture;

    return bleedValid && bleedTexture != 0 ? bleedTexture : colourTexture;
}

GLuint SpriteRendererWetOilBrush::getLightingNormalTexture() const
{
    return normalMeltValid && normalMeltTexture != 0 ? normalMeltTexture : normalTexture;
}

GLuint SpriteRendererWetOilBrush::getReliefHeightTexture() const
{
    // Decided apart from the normals: when no shadows are wanted, the normals can be melted while
    // the heights stay plain.
    return heightMeltValid && heightMeltTexture != 0 ? heightMeltTexture : heightTexture;
}

//==============================================================================
void SpriteRendererWetOilBrush::releaseWetCanvas()
{
    deleteBrushGlTexture (wetCanvasTexture);
    wetCanvasReady = false;
    resetSize (wetCanvasSize);
}

// Only GPU objects go. The tensor, gating and stripe images stay in memory, so their textures can
// be uploaded again, and the compiled programs are kept too.
void SpriteRendererWetOilBrush::releaseFlowTargets (bool keepStripe)
{
    deleteBrushGlTexture (tensorTexture);
    deleteBrushGlTexture (bleedTexture);
    deleteBrushGlFramebuffer (bleedFramebuffer);
    resetSize (bleedTargetSize);
    // The valid flags fall with their textures, so the getters do not offer a result that is gone.
    bleedValid = false;
    deleteBrushGlTexture (gatingTexture);

    if (! keepStripe)
        deleteBrushGlTexture (stripeTexture);

    deleteBrushGlTexture (fingerPullTexture);
    deleteBrushGlFramebuffer (fingerPullFramebuffer);
    resetSize (fingerPullTargetSize);
    fingerPullValid = false;
    deleteBrushGlTexture (normalMeltTexture);
    deleteBrushGlFramebuffer (normalMeltFramebuffer);
    deleteBrushGlTexture (heightMeltTexture);
    deleteBrushGlFramebuffer (heightMeltFramebuffer);
    resetSize (meltTargetSize);
    normalMeltValid = heightMeltValid = false;
}

void SpriteRendererWetOilBrush::finishDraw (bool releaseGl)
{
    if (releaseGl)
    {
        // Until a later render makes the wet canvas again, composeLighting finds it not ready and
        // runs no flow pass.
        releaseWetCanvas();
        releaseFlowTargets (true); // the stripe texture and the paint field survive
    }

    SpriteRendererMultiColorDualPassSurfaceNormalBrush::finishDraw (releaseGl);
}

void SpriteRendererWetOilBrush::releaseGlObjects()
{
    {
        const GPUContextScope context;

        if (context.isCurrent())
        {
            releasePaintField();
            releaseWetCanvas();
            releaseFlowTargets (false);
        }

        // These are plain values, so they are reset even when no context is current.
        spritesSinceRefresh = 0;
        pendingWetBox = SxBounds::empty();
    }

    SpriteRendererMultiColorDualPassSurfaceNormalBrush::releaseGlObjects();
}

//==============================================================================
// The paint-flow passes.

void SpriteRendererWetOilBrush::uploadTensorTexture() { uploadImageTexture (tensorTexture, tensorImage.get(), GL_TEXTURE1); }
void SpriteRendererWetOilBrush::uploadGatingTexture() { uploadImageTexture (gatingTexture, gatingImage.get(), GL_TEXTURE2); }
void SpriteRendererWetOilBrush::uploadStripeTexture() { uploadImageTexture (stripeTexture, stripeImage.get(), GL_TEXTURE3); }

void SpriteRendererWetOilBrush::setBrushPatternUniforms (GLProgram& passProgram)
{
    // The program is tested as well because it is first built in renderPaintField. Until then the
    // field has at most been cleared and holds no dabs.
    const bool pattern = paintFieldEnabled && paintFieldTexture != 0 && paintFieldProgram != nullptr;
    // Without a pattern the tensor texture fills unit 4, and u_hasBrushPattern tells the shader to
    // disregard it.
    bindOn (GL_TEXTURE4, pattern ? paintFieldTexture : tensorTexture);
    sheets.boundIndex = -1; // unit 4 no longer holds a sheet
    glUniform1i (passProgram.getUniformIndex ("u_brushPattern"), 4);
    glUniform1f (passProgram.getUniformIndex ("u_hasBrushPattern"), pattern ? 1.0f : 0.0f);
    glUniform1f (passProgram.getUniformIndex ("u_patternWidth"), clampTo (patternWidth, 0.0f, 1.0f));
    glUniform1f (passProgram.getUniformIndex ("u_patternParticipationBoost"), patternParticipationBoost);
    glUniform1f (passProgram.getUniformIndex ("u_patternReachBoost"), patternReachBoost);
    glUniform1f (passProgram.getUniformIndex ("u_patternOverlapRelaxation"), patternOverlapRelaxation);
}

void SpriteRendererWetOilBrush::preparePaintField (const SxImageRgbaBytes& canvas, bool resetGl)
{
    if (! paintFieldEnabled || guardedSetting (crossBleed, 0.0f) <= 0.004f || noNormalSheet || normalSheetTexture == 0)
        return;

    // Called in the middle of a render's setup, so the bindings and the clear colour changed below
    // are saved here and put back at the end.
    GLint savedFramebuffer = 0, savedUnit = 0, savedTexture = 0;
    GLfloat savedClear[4] = {};
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glGetIntegerv (GL_ACTIVE_TEXTURE, &savedUnit);
    glActiveTexture (GL_TEXTURE0);
    glGetIntegerv (GL_TEXTURE_BINDING_2D, &savedTexture);
    glGetFloatv (GL_COLOR_CLEAR_VALUE, savedClear);

    bool made = false;

    // A field of another size is discarded along with the dabs gathered in it.
    if (paintFieldTexture == 0 || ! sizeIs (paintFieldSize, canvas.width, canvas.height))
    {
        releasePaintField();

        if (createFramebufferWithTexture (paintFieldFramebuffer, paintFieldTexture, canvas.width, canvas.height))
            paintFieldSize = { (float) canvas.width, (float) canvas.height, 1.0f, 0.0f, 0.0f, 0.0f };
        else
            releasePaintField();

        made = true;
    }

    // A new field must be cleared even if resetGl is false, since its contents are undefined.
    // Otherwise the field keeps gathering dabs from call to call until a render asks for a reset.
    // After a failed creation the framebuffer is 0 and nothing is cleared.
    if (paintFieldFramebuffer != 0 && (made || resetGl))
    {
        glBindFramebuffer (GL_FRAMEBUFFER, paintFieldFramebuffer);
        glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT);
    }

    glClearColor (savedClear[0], savedClear[1], savedClear[2], savedClear[3]);
    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) savedFramebuffer);
    glBindTexture (GL_TEXTURE_2D, (GLuint) savedTexture);
    glActiveTexture ((GLenum) savedUnit);
}

void SpriteRendererWetOilBrush::releasePaintField()
{
    deleteBrushGlTexture (paintFieldTexture);
    deleteBrushGlFramebuffer (paintFieldFramebuffer);
    resetSize (paintFieldSize);
}

void SpriteRendererWetOilBrush::renderPaintField (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, const SxStrokePoint& offset)
{
    // A framebuffer of 0 means that preparePaintField made no field or could not complete it.
    if (paintFieldFramebuffer == 0 || stamps.empty())
        return;

    auto* pass = buildPassProgram (paintFieldProgram, getVertexShaderSource(), paintFieldFragmentShader, { "a_position", "a_tex_coords" });

    if (pass == nullptr)
    {
        // A field that cannot be drawn is given up, so that setBrushPatternUniforms reports no
        // pattern instead of an empty one.
        releasePaintField();
        return;
    }

    // Everything changed here is put back: the pass runs between the passes of a render.
    const GLboolean blendWasOn = glIsEnabled (GL_BLEND);
    GLint savedFramebuffer = 0, savedProgram = 0, savedUnit = 0, savedViewport[4] = {}, blend[4] = {}, unit1 = 0, unit4 = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glGetIntegerv (GL_CURRENT_PROGRAM, &savedProgram);
    glGetIntegerv (GL_ACTIVE_TEXTURE, &savedUnit);
    glGetIntegerv (GL_VIEWPORT, savedViewport);
    glGetIntegerv (GL_BLEND_SRC_RGB, &blend[0]);
    glGetIntegerv (GL_BLEND_DST_RGB, &blend[1]);
    glGetIntegerv (GL_BLEND_SRC_ALPHA, &blend[2]);
    glGetIntegerv (GL_BLEND_DST_ALPHA, &blend[3]);
    glActiveTexture (GL_TEXTURE1);
    // The old binding has to be read before the normal sheet replaces it, or there would be
    // nothing to restore.
    glGetIntegerv (GL_TEXTURE_BINDING_2D, &unit1);
    glBindTexture (GL_TEXTURE_2D, normalSheetTexture);
    glActiveTexture (GL_TEXTURE4);
    glGetIntegerv (GL_TEXTURE_BINDING_2D, &unit4);

    glBindFramebuffer (GL_FRAMEBUFFER, paintFieldFramebuffer);
    // The projection spans the whole canvas, so moving the viewport by minus the offset selects
    // the part to draw. With an x offset of 256.7 it starts at -256, and a projected x of 256
    // falls on the first column of the field.
    glViewport ((GLint) -std::trunc (offset.x), (GLint) -std::trunc (offset.y), canvas.width, canvas.height);
    glEnable (GL_BLEND);

    // Erasing scales what is there by one minus the dab's alpha: 0.8 under an alpha of 0.25
    // becomes 0.6. Painting lays the dab over the field, so alpha 0.5 over 0.5 gives 0.75.
    if (eraseMode)
        glBlendFuncSeparate (GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFuncSeparate (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    pass->use();
    glUniform1i (pass->getUniformIndex ("u_brushTexture"), 4);
    glUniform1i (pass->getUniformIndex ("u_normalTexture"), 1);
    glUniform1f (pass->getUniformIndex ("u_docScale"), std::max (documentScale, 0.001f));
    Mat4 projection;
    mat4OrthographicProjection (&projection, 0.0f, (float) canvas.width, 0.0f, (float) canvas.height, -1024.0f, 1024.0f);
    glUniformMatrix4fv (pass->getUniformIndex ("u_projection_mat"), 1, GL_FALSE, projection.m);

    const auto position = (GLuint) pass->getAttributeIndex ("a_position");
    const auto texCoord = (GLuint) pass->getAttributeIndex ("a_tex_coords");
    UniformLocationTable table;
    // The table maps the names used when a dab is drawn to this program's own, such as a_pos to
    // a_position.
    table.set ("a_pos", (GLint) position);
    table.set ("a_tc", (GLint) texCoord);
    table.set ("u_model_matrix", pass->getUniformIndex ("u_model_mat"));

    for (const char* name : { "u_opacity", "u_pos", "u_brushTexture" })
        table.set (name, pass->getUniformIndex (name));

    // OpenGL ignores uniform writes to location -1, so the colour settings of a dab have no effect
    // in this pass.
    for (const char* name : { "u_color3", "u_color2", "u_color", "u_options" })
        table.set (name, -1);

    // With no buffer bound, attribute pointers are taken as client memory addresses and not as
    // offsets into a buffer.
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray (position);
    glEnableVertexAttribArray (texCoord);
    const GLint colourStrengthLocation = canvasStrengthLocation;
    canvasStrengthLocation = -1; // the hooks must not write into this program's uniforms

    for (auto* stamp : stamps)
    {
        // A negative index turns huge in the cast, so the one size check catches it too and
        // texture 0 is bound.
        const auto index = (size_t) stamp->sheetIndex;
        bindOn (GL_TEXTURE4, index < sheets.textureIds.size() ? sheets.textureIds[index] : 0);
        stamp->draw (*pass, *this, canvas, sheets, table, offset, false);
    }

    canvasStrengthLocation = colourStrengthLocation;
    // The loop bound sheets without updating this record, and unit 4 gets its old texture back
    // below. A stale index could make a later draw skip a binding it needs.
    sheets.boundIndex = -1;
    glDisableVertexAttribArray (position);
    glDisableVertexAttribArray (texCoord);
    glBlendFuncSeparate ((GLenum) blend[0], (GLenum) blend[1], (GLenum) blend[2], (GLenum) blend[3]);

    if (! blendWasOn)
        glDisable (GL_BLEND);

    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) savedFramebuffer);
    glViewport (savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glUseProgram ((GLuint) savedProgram);
    bindOn (GL_TEXTURE1, (GLuint) unit1);
    bindOn (GL_TEXTURE4, (GLuint) unit4);
    // Restored last, because each bindOn above changes the active unit.
    glActiveTexture ((GLenum) savedUnit);
}

void SpriteRendererWetOilBrush::bindFlowTextures (GLProgram& pass)
{
    // The callers have already returned if there is no tensor texture, which is what lets it fill
    // in for the others here.
    bindOn (GL_TEXTURE1, tensorTexture);
    glUniform1i (pass.getUniformIndex ("u_tensorTexture"), 1);
    // Without a gating or stripe image the units carry the tensor texture: no sampler reads an empty unit.
    bindOn (GL_TEXTURE2, gatingTexture != 0 ? gatingTexture : tensorTexture);
    glUniform1i (pass.getUniformIndex ("u_gatingTexture"), 2);
    glUniform1f (pass.getUniformIndex ("u_hasGating"), gatingTexture != 0 ? 1.0f : 0.0f);
    bindOn (GL_TEXTURE3, stripeTexture != 0 ? stripeTexture : tensorTexture);
    glUniform1i (pass.getUniformIndex ("u_stripeTexture"), 3);
    glUniform1f (pass.getUniformIndex ("u_hasStripe"), stripeTexture != 0 ? 1.0f : 0.0f);
    setBrushPatternUniforms (pass);
}

void SpriteRendererWetOilBrush::renderFlowBleed()
{
    const int w = (int) wetCanvasSize.x, h = (int) wetCanvasSize.y;

    if (w < 1 || h < 1)
        return;

    auto* pass = buildPassProgram (bleedProgram, defaultVertexShaderSource, flowBleedFragmentShader, { "position", "inputTextureCoordinate" });

    if (pass == nullptr)
        return;

    uploadTensorTexture();

    // The tensor is tested first, so no target is created for a pass that cannot run. On success
    // the target is left bound for the draw.
    if (tensorTexture == 0 || ! ensureFlowTarget (bleedFramebuffer, bleedTexture, bleedTargetSize, w, h))
        return;

    glViewport (0, 0, w, h);
    // With blending off, the pass replaces the old contents of a reused target instead of mixing
    // with them.
    glDisable (GL_BLEND);
    pass->use();
    bindOn (GL_TEXTURE0, colourTexture);
    glUniform1i (pass->getUniformIndex ("u_colorTexture"), 0);
    bindOn (GL_TEXTURE1, tensorTexture);
    glUniform1i (pass->getUniformIndex ("u_tensorTexture"), 1);
    glUniform1f (pass->getUniformIndex ("texelWidth"), 1.0f / (float) w);
    glUniform1f (pass->getUniformIndex ("texelHeight"), 1.0f / (float) h);
    glUniform1f (pass->getUniformIndex ("u_bleed"), clampTo (bleedAmount, 0.0f, 1.0f));
    glUniform1f (pass->getUniformIndex ("u_docScale"), std::max (documentScale, 0.5f));
    // A negative or non-finite sensitivity ends up as 0.
    glUniform1f (pass->getUniformIndex ("u_bleedInvSigma"), std::max (guardedSetting (bleedColourSensitivity, 0.0f), 0.0f));
    drawFullScreenQuad (*pass);
    // Unbound before the result is used, since sampling a texture attached to the framebuffer
    // being drawn to is undefined.
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    bleedValid = true;
    drainErrors();
}

void SpriteRendererWetOilBrush::renderFingerPull()
{
    const int w = (int) wetCanvasSize.x, h = (int) wetCanvasSize.y;

    if (w < 1 || h < 1)
        return;

    auto* pass = buildPassProgram (fingerPullProgram, defaultVertexShaderSource, fingerPullColorFragmentShader,
                                   { "position", "inputTextureCoordinate" });

    if (pass == nullptr)
        return;

    uploadTensorTexture();
    uploadGatingTexture();
    uploadStripeTexture();

    // Only a missing tensor texture stops the pass. Gating and stripe are optional, and
    // bindFlowTextures tells the shader which of them exist.
    if (tensorTexture == 0 || ! ensureFlowTarget (fingerPullFramebuffer, fingerPullTexture, fingerPullTargetSize, w, h))
        return;

    glViewport (0, 0, w, h);
    glDisable (GL_BLEND);
    pass->use();
    bindOn (GL_TEXTURE0, bleedValid && bleedTexture != 0 ? bleedTexture : colourTexture);
    glUniform1i (pass->getUniformIndex ("u_colorTexture"), 0);
    bindFlowTextures (*pass);
    glUniform1f (pass->getUniformIndex ("texelWidth"), 1.0f / (float) w);
    glUniform1f (pass->getUniformIndex ("texelHeight"), 1.0f / (float) h);
    glUniform1f (pass->getUniformIndex ("u_crossBleed"), guardedCrossBleed());
    glUniform1f (pass->getUniformIndex ("u_streak"), clampTo (streak, 0.0f, 1.0f));
    glUniform1f (pass->getUniformIndex ("u_docScale"), std::max (documentScale, 0.5f));
    glUniform1f (pass->getUniformIndex ("u_debugView"), 0.0f);
    drawFullScreenQuad (*pass);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    fingerPullValid = true;
    drainErrors();
}

void SpriteRendererWetOilBrush::renderFieldMelt()
{
    const int w = (int) wetCanvasSize.x, h = (int) wetCanvasSize.y;

    if (w < 1 || h < 1)
        return;

    // Called here only to build the program; meltField then uses the member for both fields.
    if (buildPassProgram (meltProgram, defaultVertexShaderSource, fieldMeltFragmentShader, { "position", "inputTextureCoordinate" }) == nullptr)
        return;

    uploadTensorTexture();
    uploadGatingTexture();
    uploadStripeTexture();

    if (tensorTexture == 0)
        return;

    // Normals and heights share one recorded size, so a change drops both pairs of targets, and
    // meltField makes each again when it is needed.
    if (! sizeIs (meltTargetSize, w, h))
    {
        deleteBrushGlTexture (normalMeltTexture);
        deleteBrushGlFramebuffer (normalMeltFramebuffer);
        deleteBrushGlTexture (heightMeltTexture);
        deleteBrushGlFramebuffer (heightMeltFramebuffer);
        meltTargetSize = { (float) w, (float) h, 1.0f, 0.0f, 0.0f, 0.0f };
    }

    const float amount = guardedSetting (meltAmount, 0.0f);

    if (normalTargetReady && normalTexture != 0)
        normalMeltValid = meltField (normalTexture, normalMeltFramebuffer, normalMeltTexture, w, h, amount, true);

    // Heights are melted only when shadows are wanted, which saves a full-screen pass otherwise.
    if (heightTargetReady && heightTexture != 0 && shadowsWanted())
        heightMeltValid = meltField (heightTexture, heightMeltFramebuffer, heightMeltTexture, w, h, amount, false);
}

bool SpriteRendererWetOilBrush::meltField (GLuint source, GLuint& meltFramebuffer, GLuint& meltTexture, int w, int h, float amount,
                                           bool normalMap)
{
    if (meltProgram == nullptr)
        return false;

    // Existence is enough of a test here, because renderFieldMelt has already deleted targets of
    // another size.
    if (meltFramebuffer != 0)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, meltFramebuffer);
    }
    else
    {
        glActiveTexture (GL_TEXTURE0);

        if (! createFramebufferWithTexture (meltFramebuffer, meltTexture, w, h))
            return false;
    }

    glViewport (0, 0, w, h);
    glDisable (GL_BLEND);
    meltProgram->use();
    // Bound only now, as creating the target above works on unit 0 as well.
    bindOn (GL_TEXTURE0, source);
    glUniform1i (meltProgram->getUniformIndex ("u_fieldTexture"), 0);
    bindFlowTextures (*meltProgram);
    const float cross = guardedCrossBleed();
    glUniform1f (meltProgram->getUniformIndex ("texelWidth"), 1.0f / (float) w);
    glUniform1f (meltProgram->getUniformIndex ("texelHeight"), 1.0f / (float) h);
    glUniform1f (meltProgram->getUniformIndex ("u_amount"), clampTo (amount, 0.0f, 1.0f));
    glUniform1f (meltProgram->getUniformIndex ("u_docScale"), std::max (documentScale, 0.5f));
    // Cross bleed scales the drag, so without cross bleed the relief is not dragged, however high
    // reliefDrag is set.
    glUniform1f (meltProgram->getUniformIndex ("u_reliefDrag"), clampTo (cross * guardedSetting (reliefDrag, 0.0f), 0.0f, 1.0f));
    glUniform1f (meltProgram->getUniformIndex ("u_furrow"), clampTo (furrow, 0.0f, 1.0f));
    // One program serves both fields, and this flag tells the shader whether it is reading normals
    // or heights.
    glUniform1f (meltProgram->getUniformIndex ("u_isNormalMap"), normalMap ? 1.0f : 0.0f);
    glUniform1f (meltProgram->getUniformIndex ("u_crossBleed"), cross);
    glUniform1f (meltProgram->getUniformIndex ("u_streak"), clampTo (streak, 0.0f, 1.0f));
    drawFullScreenQuad (*meltProgram);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    drainErrors();
    return true;
}

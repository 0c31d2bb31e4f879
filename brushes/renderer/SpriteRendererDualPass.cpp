/*
 * Paints stamps as a relief: the colour render is followed by passes that draw the same stamps
 * into a normal target and, when shadows are wanted, a height target. A render with resetGl makes
 * or clears these targets, and later renders without it add to them. To light the result, the
 * canvas goes into the colour texture through uploadColourTexture; composeLighting then runs the
 * shadow pass and the lighting pass and writes the lit pixels back. The painted box, shared by all
 * steps, tells which canvas pixels the renders wrote and which are still the canvas's own straight
 * colour. A render with releaseGl drops the targets, leaving nothing to light.
 */
#include "brushes/renderer/SpriteRendererDualPass.h"

#include "brushes/gl/BrushGlObjects.h"
#include "brushes/math/BrushVectorMath.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "brushes/transfer/BrushCanvasTransfer.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GLProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Clears at most 16 pending GL errors, so that trouble in an optional pass is not taken for a
// failure of the next checked step.
void drainErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
}

} // namespace

// Compiles and links on first use and keeps the program in the caller's pointer for later calls. A
// failed link empties the pointer again, so the answer is null and the next call tries anew.
GLProgram* SpriteRendererMultiColorDualPassSurfaceNormalBrush::buildPassProgram (std::unique_ptr<GLProgram>& program,
                                                                               const juce::String& vertex, const juce::String& fragment,
                                                                               std::initializer_list<const char*> attributes)
{
    if (program == nullptr)
    {
        program = std::make_unique<GLProgram> (vertex, fragment);

        // Attribute locations are fixed by the link, so the names have to be added before it.
        for (const char* name : attributes)
            program->addAttribute (name);

        if (! program->link())
            program.reset();
    }

    return program.get();
}

namespace
{
/** Makes a framebuffer and texture of the size and clears it to the colour; the names
    stay 0 when that fails. */
bool makeClearedTarget (GLuint& framebuffer, GLuint& texture, int width, int height, float r, float g, float b, float a)
{
    // The clear below has no bind of its own: it relies on the new framebuffer being left bound
    // here.
    if (! createFramebufferWithTexture (framebuffer, texture, width, height))
        return false;

    glClearColor (r, g, b, a);
    glClear (GL_COLOR_BUFFER_BIT);
    return true;
}

// Leaves the cleared framebuffer bound, so the caller has to bind its own again before drawing. A
// clear ignores the viewport and covers the whole target.
void clearTarget (GLuint framebuffer, float r, float g, float b, float a)
{
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glClearColor (r, g, b, a);
    glClear (GL_COLOR_BUFFER_BIT);
}

} // namespace

// Draws four corners as a strip over the whole viewport. Position (-1, -1) takes texture
// coordinate (0, 0), so rows keep their order from texture to target. The caller must already have
// the program in use and the framebuffer, viewport and textures set.
void SpriteRendererMultiColorDualPassSurfaceNormalBrush::drawFullScreenQuad (GLProgram& program)
{
    static constexpr GLfloat positions[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    static constexpr GLfloat texCoords[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    const auto position = (GLuint) program.getAttributeIndex ("position");
    const auto texCoord = (GLuint) program.getAttributeIndex ("inputTextureCoordinate");
    // The arrays lie in client memory; with a buffer bound, GL would read their addresses as
    // offsets into it.
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray (position);
    glEnableVertexAttribArray (texCoord);
    glVertexAttribPointer (position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer (texCoord, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray (position);
    glDisableVertexAttribArray (texCoord);
}

namespace
{
float clamp01 (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v); }

/** A straight A, R, G, B pixel with its colour multiplied by its alpha (rounded). */
uint32_t premultipliedArgb (uint32_t p) noexcept
{
    // Alpha is the lowest byte of the word, followed by red, green and blue.
    const uint32_t a = p & 0xffu;

    // Opaque pixels need no scaling, and fully transparent ones become 0, so colour hidden under
    // zero alpha is dropped.
    if (a == 0xffu || a == 0u)
        return a == 0u ? 0u : p;

    // Adding 127 rounds to the nearest value: c = 200 with a = 128 gives (25600 + 127) / 255 =
    // 100.
    auto scaled = [a] (uint32_t c) { return (c * a + 127u) / 255u; };
    return a | scaled ((p >> 8) & 0xffu) << 8 | scaled ((p >> 16) & 0xffu) << 16 | scaled (p >> 24) << 24;
}

/** The R, G, B, A bytes of the bound framebuffer; false on a GL error. */
bool readFramebufferBytes (std::vector<uint32_t>& pixels, int width, int height)
{
    // The vector is sized before the read, four bytes a pixel, so rows already meet the pack
    // alignment of 4. An error still pending from an earlier call also makes the answer false.
    pixels.assign ((size_t) width * (size_t) height, 0);
    glPixelStorei (GL_PACK_ALIGNMENT, 4);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return glGetError() == GL_NO_ERROR;
}

/** R, G, B, A memory bytes as A, R, G, B. */
constexpr uint32_t argbOfRgba (uint32_t p) noexcept { return (p << 8) | (p >> 24); }
} // namespace

//==============================================================================
bool ReliefRenderTarget::ensureSize (int w, int h)
{
    // A target of the right size is reused with its old content, so callers clear it before
    // drawing. On success its framebuffer is bound.
    if (framebuffer != 0 && width == w && height == h)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
        return true;
    }

    // The old objects go first, which also sets the size to 0; if making the new ones fails, the
    // size stays 0 and the next call starts over.
    release();

    if (w <= 0 || h <= 0 || ! createFramebufferWithTexture (framebuffer, texture, w, h))
        return false;

    width = w;
    height = h;
    return true;
}

// Needs a current GL context, which the callers in the renderer hold.
void ReliefRenderTarget::release()
{
    deleteBrushGlTexture (texture);
    deleteBrushGlFramebuffer (framebuffer);
    width = height = 0;
}

//==============================================================================
SpriteRendererMultiColorDualPassSurfaceNormalBrush::SpriteRendererMultiColorDualPassSurfaceNormalBrush (
    const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture, float scale, const SxImageRgbaBytes* referencePhoto,
    SpriteSheet* fade, SpriteSheet* normals, float spillAmount, float azimuth, float elevation, float depthAmount, uint32_t colour)
    : SpriteRendererMultiColorSurfaceNormalBrush (sheetList, canvasTexture, scale, referencePhoto, fade, normals, spillAmount, azimuth,
                                                  elevation, depthAmount, colour),
      reliefLightAzimuth (azimuth), reliefLightElevation (elevation), reliefDepth (depthAmount), reliefLightColour (colour)
{
}

// Members are destroyed after this body, when the context scope has already ended. The programs
// are therefore reset here by hand, while it still stands.
SpriteRendererMultiColorDualPassSurfaceNormalBrush::~SpriteRendererMultiColorDualPassSurfaceNormalBrush()
{
    const GPUContextScope context;

    if (context.isCurrent())
        releaseReliefTargets();

    normalProgram.reset();
    lightingProgram.reset();
    heightProgram.reset();
    shadowProgram.reset();
}

// The choice rests on a constant set at construction, so it cannot change once the program has
// been compiled. The normal pass below chooses by the same flag, which keeps the two passes
// matched.
juce::String SpriteRendererMultiColorDualPassSurfaceNormalBrush::fragmentShaderSource() const
{
    return noNormalSheet ? juce::String (dualPassColorRedFragmentShader) : juce::String (dualPassColorFragmentShader);
}

juce::String SpriteRendererMultiColorDualPassSurfaceNormalBrush::normalPassFragmentShaderSource() const
{
    return noNormalSheet ? juce::String (dualPassNormalStampFragmentShader) : juce::String (dualPassNormalFragmentShader);
}

juce::String SpriteRendererMultiColorDualPassSurfaceNormalBrush::lightingFragmentShaderSource() const
{
    return reliefLightingFragmentShader;
}

//==============================================================================
float SpriteRendererMultiColorDualPassSurfaceNormalBrush::guardedShininess() const noexcept
{
    // The floor holds whatever the setting gives: 0.2 becomes 1.
    return std::max (guardedSetting (shininess, 8.0f), 1.0f);
}

float SpriteRendererMultiColorDualPassSurfaceNormalBrush::guardedStepScale() const noexcept
{
    // The floor of 0.25 keeps the lengths derived from it above zero: the shadow step is at least
    // 0.25 x 1.75 = 0.4375 and the radius at least 0.75.
    return std::max (guardedSetting (reliefStepScale, 1.0f), 0.25f);
}

float SpriteRendererMultiColorDualPassSurfaceNormalBrush::guardedCastShadowStrength() const noexcept
{
    return guardedSetting (castShadowStrength, 0.0f);
}

float SpriteRendererMultiColorDualPassSurfaceNormalBrush::guardedAoStrength() const noexcept { return guardedSetting (aoStrength, 0.0f); }
// Crown and relief depth are also held to 0..1, while the neighbouring strengths are passed on as
// guardedSetting returns them.
float SpriteRendererMultiColorDualPassSurfaceNormalBrush::guardedHeightCrown() const noexcept { return clamp01 (guardedSetting (heightCrown, 0.0f)); }
float SpriteRendererMultiColorDualPassSurfaceNormalBrush::guardedDepthFusion() const noexcept { return guardedSetting (depthFusion, 0.0f); }
float SpriteRendererMultiColorDualPassSurfaceNormalBrush::guardedReliefDepth() const noexcept { return clamp01 (guardedSetting (reliefDepth, 0.0f)); }

// Turns the light setting into a unit vector. Azimuth counts in whole turns from +y towards +x,
// and elevation runs from 0 in the canvas plane to 1 straight above it. Azimuth 0.25 with
// elevation 0.5 gives a = 0 and e = 45 degrees, so the result is about (0.707, 0, 0.707).
std::array<float, 3> SpriteRendererMultiColorDualPassSurfaceNormalBrush::reliefLightDirection (float azimuth, float elevation) noexcept
{
    const double a = 2.0 * juce::MathConstants<double>::pi * (0.25 - (double) azimuth);
    const double e = (double) elevation * juce::MathConstants<double>::pi / 2.0;
    const double x = std::cos (a) * std::cos (e), y = std::sin (a) * std::cos (e), z = std::sin (e);
    // For finite input the length is 1 apart from rounding, so the division cannot meet a zero.
    const double length = std::sqrt (x * x + y * y + z * z);
    return { (float) (x / length), (float) (y / length), (float) (z / length) };
}

// Derives the shadow pass's numbers from the relief settings. The step scale S multiplies relief
// height, step length and radius alike, while the number of steps stays 16; with S = 1 the step is
// 1.75 and 16 of them span 28.
SpriteRendererMultiColorDualPassSurfaceNormalBrush::ShadowPassSettings
SpriteRendererMultiColorDualPassSurfaceNormalBrush::getShadowPassSettings() const noexcept
{
    ShadowPassSettings s {};
    const auto L = reliefLightDirection (guardedSetting (reliefLightAzimuth, 0.0f), guardedSetting (reliefLightElevation, 0.0f));
    // The length of the light's part in the canvas plane. Dividing by it gives a unit direction
    // there, and z over it is the tangent of the elevation: 1 for a light at 45 degrees.
    const float t = std::sqrt (L[0] * L[0] + L[1] * L[1]);

    // A light almost straight above has no usable direction and would divide by nearly zero. It
    // gets a fixed direction and a very steep slope instead.
    if (t > 0.0001f)
    {
        s.lightDir[0] = L[0] / t;
        s.lightDir[1] = L[1] / t;
        // A light below the canvas plane counts as level with it, with slope 0.
        s.lightSlope = std::max (L[2], 0.0f) / t;
    }
    else
    {
        s.lightDir[0] = 1.0f;
        s.lightDir[1] = 0.0f;
        s.lightSlope = 1000.0f;
    }

    const float S = guardedStepScale();
    // With height 0.2, full depth and S = 1 this is (2 + 4) x 1 x 1 = 6; full damping then lowers
    // the scale to 0.65 x 6 = 3.9. Depth 0 flattens the relief altogether.
    const float amount = (clamp01 (guardedSetting (reliefHeight, 0.2f)) * 10.0f + 4.0f) * guardedReliefDepth() * S;
    s.reliefScale = (1.0f - clamp01 (guardedSetting (dampenSurfaceNormals, 0.0f)) * 0.35f) * amount;
    s.stepPx = S * 1.75f;
    s.steps = 16.0f;
    s.shadowSoftness = clamp01 (guardedSetting (shadowSoftness, 0.5f));
    s.aoRadius = S * 3.0f;
    s.heightSoften = guardedSetting (softenSurfaceNormals, 0.0f);
    return s;
}

//==============================================================================
bool SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderStrokes (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps,
                                                                        bool tintMode, const SxImageRgbaBytes* source, bool resetGl,
                                                                        bool releaseGl, bool erase)
{
    // A canvas beyond the texture limit is rendered in tiles that each release their GL objects.
    // No targets remain after that, and composeLighting answers false.
    return SpriteRenderer::renderStrokes (canvas, stamps, tintMode, source, resetGl, releaseGl, erase);
}

bool SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps,
                                                                     bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty,
                                                                     bool resetGl, bool releaseGl, bool erase, const SxStrokePoint& offset)
{
    // The colour render comes first because its setup hook makes or clears the targets that the
    // passes below draw into. With releaseGl its finish hook has already dropped them, so both
    // ready flags are false and the passes are skipped.
    if (! SpriteRenderer::renderTile (canvas, stamps, tintMode, source, dirty, resetGl, releaseGl, erase, offset))
        return false;

    notePaintedArea (canvas, dirty, tintMode);
    const GPUContextScope context;

    // The colour is already in the canvas at this point, so a missing context costs the relief but
    // not the render.
    if (! context.isCurrent())
        return true;

    // The same filter as for the colour render, so that a stamp skipped there leaves no relief
    // either.
    const auto drawable = drawableTileStamps (stamps);

    if (normalTargetReady)
        renderNormalPass (canvas, drawable, offset);

    if (heightTargetReady)
        renderHeightPass (canvas, drawable, offset);

    return true;
}

bool SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderOnto (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps,
                                                                     int framebufferWidth, int framebufferHeight, bool tintMode,
                                                                     const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl,
                                                                     bool releaseGl, bool erase)
{
    if (! SpriteRenderer::renderOnto (canvas, stamps, framebufferWidth, framebufferHeight, tintMode, source, dirty, resetGl, releaseGl, erase))
        return false;

    // Records the painted area as a tile render does, but no normal or height pass follows for
    // these stamps.
    notePaintedArea (canvas, dirty, tintMode);
    return true;
}

// Widens the box of pixels written by the renders since the targets were last released. Its edges
// are inclusive: on a 100 x 50 canvas the whole area is 0, 0, 99, 49. A dirty box with its edges
// crossed, as when no stamp touches the canvas, adds nothing.
void SpriteRendererMultiColorDualPassSurfaceNormalBrush::notePaintedArea (const SxImageRgbaBytes& canvas, const SxBounds& dirty, bool tintMode)
{
    // A render with releaseGl left no targets to light.
    if (! colourTextureReady)
        return;

    // Tint mode writes the dirty box premultiplied; otherwise the raw read-back writes it all.
    if (! tintMode)
        paintedBox = { 0.0f, 0.0f, (float) (canvas.width - 1), (float) (canvas.height - 1) };
    else if (dirty.left <= dirty.right && dirty.top <= dirty.bottom)
        unionBounds (paintedBox, dirty);
}

// Prepares the targets for a render that starts afresh. Targets already there are cleared and
// missing ones are made, in that order, so that a new one is not cleared twice. Each keeps its own
// ready flag: if one cannot be made, the passes that need it are skipped and the colour render
// goes on.
void SpriteRendererMultiColorDualPassSurfaceNormalBrush::makeTargets (const SxImageRgbaBytes& canvas)
{
    const int w = canvas.width, h = canvas.height;
    // Unit 0 is no stamp sampler's: the targets' textures may be left bound there.
    glActiveTexture (GL_TEXTURE0);

    if (! colourTextureReady)
    {
        colourTexture = createBrushGlTextureFrom (w, h, nullptr);
        colourTextureReady = colourTexture != 0;
    }

    // The clear colour encodes a normal pointing straight out of the canvas, with alpha 0 where no
    // stamp has drawn.
    if (normalTargetReady)
        clearTarget (normalFramebuffer, 0.5f, 0.5f, 1.0f, 0.0f);

    if (heightTargetReady)
        clearTarget (heightFramebuffer, 0.0f, 0.0f, 0.0f, 0.0f);

    if (! normalTargetReady)
        normalTargetReady = makeClearedTarget (normalFramebuffer, normalTexture, w, h, 0.5f, 0.5f, 1.0f, 0.0f);

    // The height target costs memory and an extra pass, so it is made when shadows are wanted at
    // this moment. Turning them on later takes effect with the next render that has resetGl.
    if (! heightTargetReady && shadowsWanted() && makeClearedTarget (heightFramebuffer, heightTexture, w, h, 0.0f, 0.0f, 0.0f, 0.0f))
    {
        heightTargetWidth = w;
        heightTargetHeight = h;
        heightTargetReady = true;
    }

    targetWidth = w;
    targetHeight = h;
    glBindTexture (GL_TEXTURE_2D, 0);
}

void SpriteRendererMultiColorDualPassSurfaceNormalBrush::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable&)
{
    setupSpillUniforms (canvas, resetGl);
    bindNormalTexture (resetGl);

    // Without resetGl the targets keep what earlier renders drew, so relief accumulates along with
    // the colour.
    if (! resetGl)
        return;

    makeTargets (canvas);
    // Making and clearing targets leaves another framebuffer bound; without this bind the colour
    // stamps would land in it.
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    // A failure to make a target must not be read as a failure of the colour render that is still
    // to come.
    drainErrors();
}

void SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderNormalPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps,
                                                                          SxStrokePoint offset)
{
    if (normalTargetReady && ! stamps.empty())
        runStampPass (Pass::normal, canvas, stamps, offset);
}

void SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderHeightPass (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps,
                                                                          SxStrokePoint offset)
{
    if (heightTargetReady && ! stamps.empty())
        runStampPass (Pass::height, canvas, stamps, offset);
}

// Draws the stamps once more with the pass's own program, through the same draw method the stamps
// offer for colour, so their placement matches. The framebuffer bound on entry is bound again on
// each way out after it was saved, and the strength location is put back after the loop.
void SpriteRendererMultiColorDualPassSurfaceNormalBrush::runStampPass (Pass pass, SxImageRgbaBytes& canvas,
                                                                      const std::vector<Sprite*>& stamps, const SxStrokePoint& offset)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    GLint saved = 0;
    glGetIntegerv (GL_FRAMEBUFFER_BINDING, &saved);
    const bool normals = pass == Pass::normal;
    auto* passProgram = normals ? buildPassProgram (normalProgram, getVertexShaderSource(), normalPassFragmentShaderSource(), { "a_position", "a_tex_coords" })
                                : buildPassProgram (heightProgram, getVertexShaderSource(), reliefHeightFragmentShader, { "a_position", "a_tex_coords" });

    // The pass is skipped without an error report when its program cannot be built or used; the
    // target then keeps its content.
    if (passProgram == nullptr || ! passProgram->use())
    {
        glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) saved);
        return;
    }

    glBindFramebuffer (GL_FRAMEBUFFER, normals ? normalFramebuffer : heightFramebuffer);
    // The viewport moves against the offset by whole pixels, cut towards zero: an offset of
    // (100.5, 40) puts its origin at (-100, -40).
    glViewport ((GLint) -std::trunc (offset.x), (GLint) -std::trunc (offset.y), canvas.width, canvas.height);
    glEnable (GL_BLEND);
    // Each stamp is mixed by its alpha over what earlier ones left, so list order matters. The
    // factor applies to alpha as well: 0.5 over a cleared 0 leaves 0.25.
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const auto position = (GLuint) passProgram->getAttributeIndex ("a_position");
    const auto texCoord = (GLuint) passProgram->getAttributeIndex ("a_tex_coords");
    // With no buffer bound, an attribute pointer set while a stamp draws is taken as an address in
    // client memory.
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray (position);
    glEnableVertexAttribArray (texCoord);

    Mat4 projection;
    mat4OrthographicProjection (&projection, 0.0f, (float) canvas.width, 0.0f, (float) canvas.height, -1024.0f, 1024.0f);
    glUniformMatrix4fv (passProgram->getUniformIndex ("u_projection_mat"), 1, GL_FALSE, projection.m);

    glActiveTexture (GL_TEXTURE4);
    glBindTexture (GL_TEXTURE_2D, sheets.textureIds.empty() ? 0 : sheets.textureIds[0]);
    // The recorded index must agree with the texture really bound to unit 4, since the colour
    // render may have left another sheet's index here. With no textures it is -1.
    sheets.boundIndex = sheets.textureIds.empty() ? -1 : 0;
    glUniform1i (passProgram->getUniformIndex ("u_brushTexture"), 4);

    // Per-stamp hooks look uniforms up in the program in use: the strength goes to this
    // pass's own location while it runs.
    const GLint colourStrengthLocation = canvasStrengthLocation;
    // GL ignores writes to location -1, so in the height pass, or without a canvas texture, the
    // per-stamp strength goes nowhere.
    canvasStrengthLocation = -1;

    if (normals)
    {
        if (! noNormalSheet)
        {
            glActiveTexture (GL_TEXTURE1);
            glBindTexture (GL_TEXTURE_2D, normalSheetTexture);
            glUniform1i (passProgram->getUniformIndex ("u_normalTexture"), 1);
        }

        if (hasCanvasTexture())
        {
            glActiveTexture (GL_TEXTURE2);
            glBindTexture (GL_TEXTURE_2D, canvasTextureId);
            glUniform1i (passProgram->getUniformIndex ("u_canvasTexture"), 2);
            glUniform2f (passProgram->getUniformIndex ("u_canvasTextureResolution"), (float) canvasTextureWidth, (float) canvasTextureHeight);
            glUniform1f (passProgram->getUniformIndex ("u_canvasTextureScale"), getEffectiveCanvasTextureScale());
            // From here until the loop ends, the per-stamp strength reaches this program instead
            // of the colour program.
            canvasStrengthLocation = passProgram->getUniformIndex ("u_canvasTextureStrength");
        }
        else
        {
            // A program keeps its uniform values between uses, so the neutral ones have to be
            // written out. Strength 0 takes the canvas grain out of the result.
            glUniform2f (passProgram->getUniformIndex ("u_canvasTextureResolution"), 1.0f, 1.0f);
            glUniform1f (passProgram->getUniformIndex ("u_canvasTextureScale"), 1.0f);
            glUniform1f (passProgram->getUniformIndex ("u_canvasTextureStrength"), 0.0f);
        }

        const float strength = guardedSetting (canvasNormalStrength, 1.0f);
        glUniform1f (passProgram->getUniformIndex ("u_canvasNormalStrength"), std::max (strength, 0.0f));
    }
    else
    {
        glUniform1f (passProgram->getUniformIndex ("u_heightCrown"), guardedHeightCrown());
    }

    glUniform1f (passProgram->getUniformIndex ("u_depthFusion"), guardedDepthFusion());
    glUniform1f (passProgram->getUniformIndex ("u_singleDabReliefFusion"), getSingleDabReliefFusion());

    // Stamps look locations up by these keys, so the table carries this program's locations under
    // the names the colour render uses. The model matrix has a different name in the shader than
    // in the table.
    UniformLocationTable table;
    table.set ("a_pos", (GLint) position);
    table.set ("a_tc", (GLint) texCoord);
    table.set ("u_model_matrix", passProgram->getUniformIndex ("u_model_mat"));

    for (const char* name : { "u_opacity", "u_pos", "u_options", "u_brushTexture" })
        table.set (name, passProgram->getUniformIndex (name));

    // These passes take no stamp colour; at location -1 GL drops the values a stamp sets.
    for (const char* name : { "u_color", "u_color2", "u_color3" })
        table.set (name, -1);

    for (auto* stamp : stamps)
        stamp->draw (*passProgram, *this, canvas, sheets, table, offset);

    // Later colour renders use this member again, so the colour program's location must return
    // before the method ends.
    canvasStrengthLocation = colourStrengthLocation;
    glDisableVertexAttribArray (position);
    glDisableVertexAttribArray (texCoord);
    glDisable (GL_BLEND);
    glBindFramebuffer (GL_FRAMEBUFFER, (GLuint) saved);
    drainErrors();
}

//==============================================================================
bool SpriteRendererMultiColorDualPassSurfaceNormalBrush::uploadColourTexture (const SxImageRgbaBytes& image, SxBounds& box)
{
    // Copies the canvas, or the part inside the box, into the colour texture that the lighting
    // pass reads. An empty box stands for the whole image; otherwise the caller gets the box back
    // clipped to the image.
    const GPUContextScope context;

    // The image must have exactly the size the targets were made for, because the upload writes
    // into existing storage at the same pixel positions.
    if (! context.isCurrent() || ! colourTextureReady || image.isEmpty() || image.width != targetWidth || image.height != targetHeight)
        return false;

    const int w = image.width, h = image.height;
    // Edges are inclusive, hence the - 1 here and the + 1 where width and height are worked out
    // below.
    SxBounds region { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) };

    if (! box.isEmpty())
    {
        clipBoundsToImage (region, box, w, h);
        box = region;
    }

    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, colourTexture);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);

    // If renders wrote every pixel and the whole image is asked for, there are no straight pixels
    // to convert and the memory can go up as it is.
    const bool wholeImagePainted = paintedBox.left <= 0.0f && paintedBox.top <= 0.0f && paintedBox.right >= region.right
                                && paintedBox.bottom >= region.bottom && region.left == 0.0f && region.top == 0.0f
                                && region.right == (float) (w - 1) && region.bottom == (float) (h - 1);

    if (wholeImagePainted)
    {
        // GL_RGBA describes the four bytes by position alone: from a pixel stored as A, R, G, B,
        // alpha arrives in the texture's red channel. keepUntouchedPixels counts on this order.
        glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    }
    else if (region.left <= region.right && region.top <= region.bottom)
    {
        // Edges 10 and 19 make a width of 10. A box that lies wholly off the image skips this
        // branch, and the method still answers true if GL reports no error.
        const int left = (int) region.left, top = (int) region.top;
        const int bw = (int) region.right - left + 1, bh = (int) region.bottom - top + 1;
        // The array starts uninitialised; the three runs in each row, before, inside and after the
        // painted span, together fill it completely.
        const auto rows = std::make_unique_for_overwrite<uint32_t[]> ((size_t) bw * (size_t) bh);

        // The passes read premultiplied colour: the canvas's own straight pixels outside
        // the painted area are premultiplied on the way.
        for (int y = 0; y < bh; ++y)
        {
            const uint32_t* line = image.getLinePointer (top + y) + left;
            uint32_t* out = rows.get() + (size_t) y * (size_t) bw;
            const auto [from, to] = paintedSpan (top + y, left, bw);

            for (int x = 0; x < from; ++x)
                out[x] = premultipliedArgb (line[x]);

            // Pixels inside the span were written by a render and go up unchanged; premultiplying
            // them again would darken them.
            std::copy (line + from, line + to, out + from);

            for (int x = to; x < bw; ++x)
                out[x] = premultipliedArgb (line[x]);
        }

        glTexSubImage2D (GL_TEXTURE_2D, 0, left, top, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, rows.get());
    }

    glBindTexture (GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

// Lights the image in place from the targets and the uploaded colour, so uploadColourTexture has
// to come first. A shadow pass that fails does not fail the call; the image is then lit without
// shadows.
bool SpriteRendererMultiColorDualPassSurfaceNormalBrush::composeLighting (SxImageRgbaBytes& image)
{
    const GPUContextScope context;
    // Cleared before anything can fail, so that the shadow texture of an earlier call is not used
    // with new relief.
    shadowValid = false;

    if (! context.isCurrent() || ! normalTargetReady || ! colourTextureReady || image.isEmpty() || image.width != targetWidth
        || image.height != targetHeight)
        return false;

    if (heightTargetReady && shadowsWanted())
        renderShadowPass();

    return renderLightingPass (image, true);
}

// Turns the height target into a shadow texture of the same size. Each early return leaves
// shadowValid as composeLighting set it, false, and the lighting pass takes that as no shadows.
void SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderShadowPass()
{
    if (! heightTargetReady || heightTargetWidth <= 0 || heightTargetHeight <= 0)
        return;

    const int w = heightTargetWidth, h = heightTargetHeight;
    auto* pass = buildPassProgram (shadowProgram, defaultVertexShaderSource, reliefShadowFragmentShader, { "position", "inputTextureCoordinate" });

    if (pass == nullptr)
        return;

    // Making the target may bind a texture, so unit 0 is chosen first to leave the other units
    // alone.
    glActiveTexture (GL_TEXTURE0);

    if (shadowTexture != 0)
        glBindFramebuffer (GL_FRAMEBUFFER, shadowFramebuffer);
    else if (! createFramebufferWithTexture (shadowFramebuffer, shadowTexture, w, h))
        return;

    pass->use();
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, getReliefHeightTexture());
    glUniform1i (pass->getUniformIndex ("u_heightTexture"), 0);
    glUniform2f (pass->getUniformIndex ("u_resolution"), (float) w, (float) h);

    const auto s = getShadowPassSettings();
    glUniform2f (pass->getUniformIndex ("u_lightDir"), s.lightDir[0], s.lightDir[1]);
    glUniform1f (pass->getUniformIndex ("u_lightSlope"), s.lightSlope);
    glUniform1f (pass->getUniformIndex ("u_reliefScale"), s.reliefScale);

    const GLuint guide = getReliefGuideTexture();
    glUniform1f (pass->getUniformIndex ("u_reliefDepthGain"), getReliefDepthGain());
    glUniform1f (pass->getUniformIndex ("u_reliefGuideEnabled"), guide != 0 ? 1.0f : 0.0f);
    // Without a guide the sampler points at unit 0, where the height texture is bound, and the
    // enable flag of 0 tells the shader.
    glUniform1i (pass->getUniformIndex ("u_reliefGuide"), guide != 0 ? 1 : 0);

    if (guide != 0)
    {
        glActiveTexture (GL_TEXTURE1);
        glBindTexture (GL_TEXTURE_2D, guide);
    }

    glUniform1f (pass->getUniformIndex ("u_stepPx"), s.stepPx);
    glUniform1f (pass->getUniformIndex ("u_steps"), s.steps);
    glUniform1f (pass->getUniformIndex ("u_shadowSoftness"), s.shadowSoftness);
    glUniform1f (pass->getUniformIndex ("u_aoRadius"), s.aoRadius);
    glUniform1f (pass->getUniformIndex ("u_heightSoften"), s.heightSoften);

    // The pass computes final values, which blending would mix with the cleared background.
    glDisable (GL_BLEND);
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glViewport (0, 0, w, h);
    drawFullScreenQuad (*pass);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    shadowValid = true;
    drainErrors();
}

// Draws the colour texture, lit by the normal target, into the lighting target and reads it back.
// With unpremultiply the result goes through the output target and untouched pixels are kept;
// without it, the image receives the lighting target's bytes reordered to A, R, G, B. The image is
// written after every step has succeeded, so a failure leaves it as it was.
bool SpriteRendererMultiColorDualPassSurfaceNormalBrush::renderLightingPass (SxImageRgbaBytes& image, bool unpremultiply)
{
    if (image.isEmpty() || ! normalTargetReady)
        return false;

    const int w = image.width, h = image.height;
    auto* pass = buildPassProgram (lightingProgram, defaultVertexShaderSource, lightingFragmentShaderSource(), { "position", "inputTextureCoordinate" });

    if (pass == nullptr)
        return false;

    const auto L = reliefLightDirection (guardedSetting (reliefLightAzimuth, 0.0f), guardedSetting (reliefLightElevation, 0.0f));
    glActiveTexture (GL_TEXTURE0);

    if (! lightingTarget.ensureSize (w, h))
        return false;

    pass->use();
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, getLightingColourTexture());
    glUniform1i (pass->getUniformIndex ("u_colorTexture"), 0);
    glActiveTexture (GL_TEXTURE1);
    glBindTexture (GL_TEXTURE_2D, getLightingNormalTexture());
    glUniform1i (pass->getUniformIndex ("u_normalTexture"), 1);
    glUniform2f (pass->getUniformIndex ("u_resolution"), (float) w, (float) h);

    const auto c = reliefLightColour;
    glUniform3f (pass->getUniformIndex ("lightNormal"), L[0], L[1], L[2]);
    // The light colour has alpha in its lowest byte, then red, green and blue: 0x0080ffff is red
    // 1, green 0.502, blue 0 and alpha 1.
    glUniform4f (pass->getUniformIndex ("lightColor"), (float) ((c >> 8) & 0xff) / 255.0f, (float) ((c >> 16) & 0xff) / 255.0f,
                 (float) (c >> 24) / 255.0f, (float) (c & 0xff) / 255.0f);
    glUniform1f (pass->getUniformIndex ("u_depth"), guardedReliefDepth());
    glUniform1f (pass->getUniformIndex ("lightAdjuster"), getEffectiveLightAdjuster());
    glUniform1f (pass->getUniformIndex ("shadowAdjuster"), getEffectiveShadowAdjuster());
    glUniform1f (pass->getUniformIndex ("u_softenSurfaceNormals"), guardedSetting (softenSurfaceNormals, 0.0f));
    glUniform1f (pass->getUniformIndex ("u_dampenSurfaceNormals"), guardedSetting (dampenSurfaceNormals, 0.0f));
    glUniform1f (pass->getUniformIndex ("u_reliefDepthGain"), getReliefDepthGain());

    const GLuint guide = getReliefGuideTexture();
    glUniform1f (pass->getUniformIndex ("u_reliefGuideEnabled"), guide != 0 ? 1.0f : 0.0f);
    // Units 0 to 2 belong to colour, normals and shadow, so the guide takes 3. Without one the
    // sampler falls back to unit 0, which holds the colour texture.
    glUniform1i (pass->getUniformIndex ("u_reliefGuide"), guide != 0 ? 3 : 0);

    if (guide != 0)
    {
        glActiveTexture (GL_TEXTURE3);
        glBindTexture (GL_TEXTURE_2D, guide);
    }

    glUniform1f (pass->getUniformIndex ("u_specularStrength"), guardedSetting (specularStrength, 0.0f));
    glUniform1f (pass->getUniformIndex ("u_shininess"), guardedShininess());
    // Without a shadow texture from the current run all three strengths are 0, whatever the
    // settings say, because unit 2 is not bound for this pass.
    glUniform1f (pass->getUniformIndex ("u_castShadowStrength"), shadowValid ? getCastShadowStrength() : 0.0f);
    glUniform1f (pass->getUniformIndex ("u_baseCastShadowStrength"), shadowValid ? guardedCastShadowStrength() : 0.0f);
    glUniform1f (pass->getUniformIndex ("u_aoStrength"), shadowValid ? guardedAoStrength() : 0.0f);

    if (shadowValid && shadowTexture != 0)
    {
        glActiveTexture (GL_TEXTURE2);
        glBindTexture (GL_TEXTURE_2D, shadowTexture);
        glUniform1i (pass->getUniformIndex ("u_shadowAOTexture"), 2);
    }

    glBindFramebuffer (GL_FRAMEBUFFER, lightingTarget.framebuffer);
    glDisable (GL_BLEND);
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glViewport (0, 0, w, h);
    drawFullScreenQuad (*pass);

    // Checked before any read-back, so that a failed draw cannot put its pixels into the image.
    if (glGetError() != GL_NO_ERROR)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        return false;
    }

    bool ok = false;

    if (! unpremultiply)
    {
        // Read into a copy first: a failed read leaves the image as it was.
        std::vector<uint32_t> pixels;
        ok = readFramebufferBytes (pixels, w, h);

        if (ok)
            for (size_t i = 0; i < pixels.size(); ++i)
                image.pixels[i] = argbOfRgba (pixels[i]);
    }
    else if (outputTarget.ensureSize (w, h))
    {
        // The result is built in a copy and moved over after both steps have succeeded; the clone
        // also gives drawTextureToImage an image of the right size.
        auto lit = image.clone();
        ok = drawTextureToImage (lightingTarget.texture, *lit, outputTarget.framebuffer) && keepUntouchedPixels (*lit, image);

        if (ok)
            std::memcpy (image.pixels, lit->pixels, (size_t) w * (size_t) h * sizeof (uint32_t));
    }

    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    drainErrors();
    return ok;
}

// Gives the painted columns of row y, counted from left, as a half-open range clipped to the
// width. With left 10, width 20 and painted columns 15 to 18 it gives { 5, 9 }. A box that ends
// before left gives an empty range.
std::pair<int, int> SpriteRendererMultiColorDualPassSurfaceNormalBrush::paintedSpan (int y, int left, int width) const noexcept
{
    // The column asked about is the box's own left edge, so this tests the row. { 0, 0 } makes
    // callers treat the whole row as unpainted.
    if (! isPainted ((int) paintedBox.left, y))
        return { 0, 0 };

    const int from = juce::jlimit (0, width, (int) paintedBox.left - left);
    return { from, juce::jlimit (from, width, (int) paintedBox.right + 1 - left) };
}

// Gives pixels that were neither painted nor changed by the lighting their original bytes back.
// The trip through premultiplied 8-bit colour loses precision at low alpha: red 200 at alpha 3 is
// stored as 2 and comes back as 170.
bool SpriteRendererMultiColorDualPassSurfaceNormalBrush::keepUntouchedPixels (SxImageRgbaBytes& lit, const SxImageRgbaBytes& image)
{
    const int w = image.width, h = image.height;

    // When the whole image is painted there is nothing to keep, and both read-backs are saved.
    if (paintedBox.left <= 0.0f && paintedBox.top <= 0.0f && paintedBox.right >= (float) (w - 1) && paintedBox.bottom >= (float) (h - 1))
        return true;

    // The lit result beside the uploaded colour, both premultiplied: a pixel that came
    // through every pass unchanged was never lit, so it keeps the canvas's own bytes.
    std::vector<uint32_t> after, before;
    glBindFramebuffer (GL_FRAMEBUFFER, lightingTarget.framebuffer);

    if (! readFramebufferBytes (after, w, h))
        return false;

    glBindFramebuffer (GL_FRAMEBUFFER, outputTarget.framebuffer);
    // OpenGL ES 2.0 can read pixels from a framebuffer but not from a texture, and the colour
    // texture has no framebuffer of its own. It borrows the output target's for one read.
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
    const bool read = readFramebufferBytes (before, w, h);
    // The output texture is attached again before the read is judged, so a failed read does not
    // leave the output target pointing at the colour texture.
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTarget.texture, 0);

    if (! read)
        return false;

    for (int y = 0; y < h; ++y)
    {
        const auto [from, to] = paintedSpan (y, 0, w);

        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;

            // The lit bytes are R, G, B, A and the uploaded ones A, R, G, B, so one side is
            // reordered first: 0xff1e140a becomes 0x1e140aff. Inside the painted span the lit
            // pixel stays, changed or not.
            if ((x < from || x >= to) && argbOfRgba (after[i]) == before[i])
                lit.pixels[i] = image.pixels[i];
        }
    }

    return true;
}

//==============================================================================
void SpriteRendererMultiColorDualPassSurfaceNormalBrush::releaseReliefTargets()
{
    // Needs the GL context, which the callers hold. Clearing the flags and sizes makes the passes
    // and uploads refuse work until a render with resetGl makes new targets.
    lightingTarget.release();
    outputTarget.release();
    deleteBrushGlTexture (normalTexture);
    deleteBrushGlFramebuffer (normalFramebuffer);
    deleteBrushGlTexture (colourTexture);
    deleteBrushGlTexture (heightTexture);
    deleteBrushGlFramebuffer (heightFramebuffer);
    deleteBrushGlTexture (shadowTexture);
    deleteBrushGlFramebuffer (shadowFramebuffer);
    normalTargetReady = colourTextureReady = heightTargetReady = shadowValid = false;
    heightTargetWidth = heightTargetHeight = 0;
    targetWidth = targetHeight = 0;
    // The box describes pixels written since the targets were made; left standing, it would mark
    // straight pixels of the next canvas as premultiplied.
    paintedBox = SxBounds::empty();
}

void SpriteRendererMultiColorDualPassSurfaceNormalBrush::finishDraw (bool releaseGl)
{
    // Without releaseGl the targets must survive, since the stamp passes draw into them after this
    // hook and later renders add to them.
    if (! releaseGl)
        return;

    releaseReliefTargets();
    SpriteRendererMultiColorSurfaceNormalBrush::finishDraw (releaseGl);
}

// Also the way out after a failed render. The pass programs are kept, so a later render need not
// compile them again; the destructor drops them.
void SpriteRendererMultiColorDualPassSurfaceNormalBrush::releaseGlObjects()
{
    {
        const GPUContextScope context;

        if (context.isCurrent())
            releaseReliefTargets();
    }

    SpriteRendererMultiColorSurfaceNormalBrush::releaseGlObjects();
}

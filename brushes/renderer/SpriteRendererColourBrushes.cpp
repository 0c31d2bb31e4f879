/*
 * Supplies the shaders, textures and per-stamp attributes that turn the spill renderer into a
 * two-colour, a multi-colour and a normal-mapped multi-colour brush. A render adds attributes
 * before linking, runs the uniform setup once, the stamp hook before each draw and the finish hook
 * at the end. The two-colour setup binds the fade texture and stores the attribute locations,
 * which the stamp hook then points into the stamp about to be drawn. The multi-colour brushes call
 * the spill setup directly and leave the fade texture and locations unused. Textures last from
 * render to render until a finish with releaseGl, releaseGlObjects or the destructor deletes them.
 */
#include "brushes/renderer/SpriteRendererColourBrushes.h"

#include "brushes/gl/BrushGlObjects.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GLProgram.h"

namespace
{
// Clears at most 16 pending GL errors, so that a later glGetError tells of calls made after this
// point. The cap ends the loop even if glGetError goes on reporting errors.
void drainErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
}

} // namespace

//==============================================================================
SpriteRenderer2ColorBrush::SpriteRenderer2ColorBrush (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture,
                                                      float scale, const SxImageRgbaBytes* referencePhoto, SpriteSheet* fade,
                                                      float spillAmount, float azimuth, float elevation, float depthAmount,
                                                      uint32_t colour)
    : SpriteRendererTextured_Spill (sheetList, canvasTexture, scale, referencePhoto, spillAmount, azimuth, elevation, depthAmount, colour),
      fadeSheet (fade)
{
}

// A virtual call made in a base destructor no longer reaches this class, so its own texture has to
// go here, while the context is held.
SpriteRenderer2ColorBrush::~SpriteRenderer2ColorBrush()
{
    const GPUContextScope context;

    if (context.isCurrent())
        deleteBrushGlTexture (fadeTexture);
}

juce::String SpriteRenderer2ColorBrush::vertexShaderSource() const { return fadeSpriteVertexShader; }
juce::String SpriteRenderer2ColorBrush::fragmentShaderSource() const { return twoColorFadeFragmentShader; }

void SpriteRenderer2ColorBrush::addExtraAttributes (GLProgram& glProgram)
{
    // Names must be added before the link, which fixes the locations. After the base's two
    // attributes, this order gives 2 and 3.
    glProgram.addAttribute ("a_fade1_coords");
    glProgram.addAttribute ("a_fade2_coords");
}

void SpriteRenderer2ColorBrush::bindFadeTexture (bool resetGl)
{
    glActiveTexture (GL_TEXTURE3);
    bindBrushGlTextureOf (fadeTexture, resetGl, fadeSheet != nullptr ? fadeSheet->getImage() : nullptr, 0u);
    glUniform1i (program->getUniformIndex ("u_fadeTextureID"), 3);
}

// The locations are looked up in each render and kept for its stamps. Errors are drained last, so
// that none raised during this setup counts against the draws.
void SpriteRenderer2ColorBrush::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable&)
{
    setupSpillUniforms (canvas, resetGl);
    bindFadeTexture (resetGl);
    fade1Location = program->getAttributeIndex ("a_fade1_coords");
    fade2Location = program->getAttributeIndex ("a_fade2_coords");
    drainErrors();
}

// With size 2, the eight floats are one coordinate pair for each of four corners. GL keeps the
// address and reads it at the draw call, so coords must outlive that call, and no array buffer may
// be bound, or the address would be taken as an offset.
void SpriteRenderer2ColorBrush::setFadeAttribute (GLint location, const SpriteSheet* sheet, int frame, float coords[8])
{
    // Cast to GLuint, -1 would become 4294967295, an attribute index that GL rejects.
    if (location < 0)
        return;

    if (sheet != nullptr && coords != nullptr && sheet->getFrameTexCoords (frame, coords))
    {
        glEnableVertexAttribArray ((GLuint) location);
        glVertexAttribPointer ((GLuint) location, 2, GL_FLOAT, GL_FALSE, 0, coords);
        return;
    }

    // No fade frame of its own: a constant (0, 0), never a stale pointer.
    glDisableVertexAttribArray ((GLuint) location);
    glVertexAttrib2f ((GLuint) location, 0.0f, 0.0f);
}

// Both fade attributes are set for each stamp, whatever its type, so the previous stamp's
// coordinates do not carry over. A failed cast gives a null sheet and with it the constant
// coordinates.
void SpriteRenderer2ColorBrush::setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table)
{
    auto* threeColour = dynamic_cast<Sprite3Color*> (&stamp);
    const SpriteSheet* sheet = threeColour != nullptr ? fadeSheet.get() : nullptr;
    setFadeAttribute (fade1Location, sheet, threeColour != nullptr ? threeColour->getFadeFrame1() : 0,
                      threeColour != nullptr ? threeColour->fadeTexCoords1 : nullptr);
    setFadeAttribute (fade2Location, sheet, threeColour != nullptr ? threeColour->getFadeFrame2() : 0,
                      threeColour != nullptr ? threeColour->fadeTexCoords2 : nullptr);
    setSpillStampUniforms (stamp, table);
}

void SpriteRenderer2ColorBrush::releaseTwoColourTextures()
{
    releaseSpillTextures();
    deleteBrushGlTexture (fadeTexture);
}

void SpriteRenderer2ColorBrush::disableFadeArrays()
{
    // They point into stamps that may not outlive the render.
    for (const GLint location : { fade1Location, fade2Location })
        if (location >= 0)
            glDisableVertexAttribArray ((GLuint) location);
}

void SpriteRenderer2ColorBrush::finishDraw (bool releaseGl)
{
    if (releaseGl)
        releaseTwoColourTextures();

    disableFadeArrays();
}

// The inner block ends this context scope before the base method takes its own.
void SpriteRenderer2ColorBrush::releaseGlObjects()
{
    {
        const GPUContextScope context;

        if (context.isCurrent())
        {
            deleteBrushGlTexture (fadeTexture);
            disableFadeArrays(); // a failed render ends here, not in finishDraw
        }
    }

    SpriteRendererTextured_Spill::releaseGlObjects();
}

//==============================================================================
juce::String SpriteRendererMultiColorBrush::vertexShaderSource() const { return multiColorSpriteVertexShader; }
juce::String SpriteRendererMultiColorBrush::fragmentShaderSource() const { return multiColorFragmentShader; }

// The fade setup is passed over: this brush adds no fade attributes, so both locations stay -1 and
// disableFadeArrays does nothing.
void SpriteRendererMultiColorBrush::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable&)
{
    setupSpillUniforms (canvas, resetGl);
}

void SpriteRendererMultiColorBrush::setSpriteUniforms (Sprite& stamp, const UniformLocationTable& table)
{
    setSpillStampUniforms (stamp, table);
}

void SpriteRendererMultiColorBrush::finishDraw (bool releaseGl)
{
    if (releaseGl)
        releaseSpillTextures();
}

//==============================================================================
SpriteRendererMultiColorSurfaceNormalBrush::SpriteRendererMultiColorSurfaceNormalBrush (
    const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture, float scale, const SxImageRgbaBytes* referencePhoto,
    SpriteSheet* fade, SpriteSheet* normals, float spillAmount, float azimuth, float elevation, float depthAmount, uint32_t colour)
    : SpriteRendererMultiColorBrush (sheetList, canvasTexture, scale, referencePhoto, fade, spillAmount, azimuth, elevation, depthAmount,
                                     colour),
      normalSheet (normals), noNormalSheet (normals == nullptr)
{
}

SpriteRendererMultiColorSurfaceNormalBrush::~SpriteRendererMultiColorSurfaceNormalBrush()
{
    const GPUContextScope context;

    if (context.isCurrent())
        releaseNormalTextures();
}

juce::String SpriteRendererMultiColorSurfaceNormalBrush::fragmentShaderSource() const { return multiColorSurfaceNormalFragmentShader; }

void SpriteRendererMultiColorSurfaceNormalBrush::bindNormalTexture (bool resetGl)
{
    glActiveTexture (GL_TEXTURE6);
    const auto* image = normalSheet != nullptr ? normalSheet->getImage() : nullptr;

    // A sheet whose image is empty gets the flat normal too. In little-endian memory 0x00ff8080 is
    // the bytes 128, 128, 255, 0.
    if (image != nullptr && ! image->isEmpty())
    {
        bindBrushGlTextureOf (normalSheetTexture, resetGl, image, 0u);
        normalSheetTextureOwned = true;
    }
    else
    {
        // A flat normal of strength 0: D = 0, so no light.
        bindBrushGlTextureOf (flatNormalTexture, resetGl, nullptr, 0x00ff8080u);
    }

    glUniform1i (program->getUniformIndex ("u_normalTexture"), 6);
}

void SpriteRendererMultiColorSurfaceNormalBrush::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable&)
{
    setupSpillUniforms (canvas, resetGl);
    bindNormalTexture (resetGl);
    drainErrors();
}

void SpriteRendererMultiColorSurfaceNormalBrush::releaseNormalTextures()
{
    deleteBrushGlTexture (normalSheetTexture);
    normalSheetTextureOwned = false;
    deleteBrushGlTexture (flatNormalTexture);
}

void SpriteRendererMultiColorSurfaceNormalBrush::finishDraw (bool releaseGl)
{
    if (releaseGl)
    {
        releaseSpillTextures();
        releaseNormalTextures();
    }
}

// Each level deletes its own textures and then calls the next one; here that is the two-colour
// brush, since the multi-colour brush has no override.
void SpriteRendererMultiColorSurfaceNormalBrush::releaseGlObjects()
{
    {
        const GPUContextScope context;

        if (context.isCurrent())
            releaseNormalTextures();
    }

    SpriteRenderer2ColorBrush::releaseGlObjects();
}

/*
 * Sets up the shaders, fallback textures and vertex data for several stamp brushes built on the
 * textured and spill renderers. The charcoal and depth-only brushes run the spill setup first,
 * then fill an absent paper or photo sampler with a plain texture they own. That texture outlives
 * a draw until finishDraw is told to release, releaseGlObjects runs or the brush is destroyed. The
 * colour brush takes another path: it packs neighbouring stamps of one sheet into a single vertex
 * array, so values that differ per stamp travel as attributes rather than uniforms.
 */
#include "brushes/renderer/SpriteRendererLitBrushes.h"

#include "brushes/gl/BrushGlObjects.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GLProgram.h"

#include <cmath>
#include <cstddef>

//==============================================================================
SpriteRendererCharcoal::SpriteRendererCharcoal (const SpriteSheetList& sheetList, const SxImageAlphaByte* canvasTexture, float scale,
                                                const SxStrokePoint& offset, const SxImageRgbaBytes* referencePhoto, float spillAmount)
    : SpriteRendererTextured_Spill (sheetList, canvasTexture, scale, referencePhoto, spillAmount, 0.0f, 0.0f, 0.0f, 0xffffffffu),
      canvasOffset (offset)
{
}

// The texture is deleted only if the scope really made the context current; otherwise no GL call
// is made.
SpriteRendererCharcoal::~SpriteRendererCharcoal()
{
    const GPUContextScope context;

    if (context.isCurrent())
        deleteBrushGlTexture (blankPaperTexture);
}

juce::String SpriteRendererCharcoal::getFragmentShaderSource() const { return charcoalFragmentShader; }

// glUniform calls act on the program in use, so this must run while this brush's program is bound.
void SpriteRendererCharcoal::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable&)
{
    setupSpillUniforms (canvas, resetGl);

    if (! hasCanvasTexture())
    {
        // No paper: a texel of grey 0, so the grain term is 1 rather than an unbound read.
        glActiveTexture (GL_TEXTURE2);
        bindBrushGlTextureOf (blankPaperTexture, resetGl, nullptr, 0xff000000u);
        glUniform1i (program->getUniformIndex ("u_canvasTexture"), 2);
    }

    // Each axis is guarded separately: an offset of (NaN, 3) becomes (0, 3), so the finite axis
    // still moves the grain.
    const float x = std::isfinite (canvasOffset.x) ? canvasOffset.x : 0.0f, y = std::isfinite (canvasOffset.y) ? canvasOffset.y : 0.0f;
    glUniform2f (program->getUniformIndex ("canvasOffset"), x, y);
}

// Takes no context scope of its own, so the caller's context must still be current. Without
// releaseGl the textures stay for the next draw.
void SpriteRendererCharcoal::finishDraw (bool releaseGl)
{
    if (releaseGl)
    {
        releaseSpillTextures();
        deleteBrushGlTexture (blankPaperTexture);
    }
}

// The inner block closes this scope before the base class releases its own objects, so the scope
// is not held across that call.
void SpriteRendererCharcoal::releaseGlObjects()
{
    {
        const GPUContextScope context;

        if (context.isCurrent())
            deleteBrushGlTexture (blankPaperTexture);
    }

    SpriteRendererTextured_Spill::releaseGlObjects();
}

//==============================================================================
juce::String SpriteRenderer2NormalBrush::getFragmentShaderSource() const
{
    // Both a paper and a fade sheet with a loaded image are needed for the two-colour shader. A
    // paper with a fade sheet whose image is null still falls back to plain tinting.
    const bool fadeAtlas = fadeSheet != nullptr && fadeSheet->getImage() != nullptr;
    return hasCanvasTexture() && fadeAtlas ? juce::String (twoColorNormalFragmentShader) : juce::String (tintFragmentShader);
}

juce::String SpriteRenderer2NormalBrush::fragmentShaderSource() const { return twoColorNormalFragmentShader; }

//==============================================================================
SpriteRendererDepthOnlyNormalBrush::SpriteRendererDepthOnlyNormalBrush (const SxImageRgbaBytes* referencePhoto,
                                                                        const SpriteSheetList& sheetList, float azimuth,
                                                                        float elevation, float depthAmount, uint32_t colour)
    : SpriteRendererTextured_Spill (sheetList, nullptr, 0.0f, referencePhoto, 0.0f, azimuth, elevation, depthAmount, colour)
{
}

SpriteRendererDepthOnlyNormalBrush::~SpriteRendererDepthOnlyNormalBrush()
{
    const GPUContextScope context;

    if (context.isCurrent())
        deleteBrushGlTexture (greyPhotoTexture);
}

juce::String SpriteRendererDepthOnlyNormalBrush::getFragmentShaderSource() const { return depthOnlyFragmentShader; }
juce::String SpriteRendererDepthOnlyNormalBrush::fragmentShaderSource() const { return depthOnlyFragmentShader; }

void SpriteRendererDepthOnlyNormalBrush::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable&)
{
    setupSpillUniforms (canvas, resetGl);
    const GLint photoLocation = program->getUniformIndex ("u_origImage");

    // A negative location means the linked program has no such active uniform, so no texture is
    // made and unit 5 is left alone.
    if (hasPhoto() || photoLocation < 0)
        return;

    // No photo: an opaque mid-grey (A, R, G, B bytes, as photos are uploaded).
    glActiveTexture (GL_TEXTURE5);
    // The low byte ff is alpha 255; the three 80 bytes are 128, about 0.5 in each colour channel.
    bindBrushGlTextureOf (greyPhotoTexture, resetGl, nullptr, 0x808080ffu);
    glUniform1i (photoLocation, 5);
    glUniform2f (program->getUniformIndex ("u_origImageTextureResolution"), 1.0f, 1.0f);
}

// Like the charcoal brush, drops the fallback texture together with the spill textures, and only
// on releaseGl.
void SpriteRendererDepthOnlyNormalBrush::finishDraw (bool releaseGl)
{
    if (releaseGl)
    {
        releaseSpillTextures();
        deleteBrushGlTexture (greyPhotoTexture);
    }
}

void SpriteRendererDepthOnlyNormalBrush::releaseGlObjects()
{
    {
        const GPUContextScope context;

        if (context.isCurrent())
            deleteBrushGlTexture (greyPhotoTexture);
    }

    SpriteRendererTextured_Spill::releaseGlObjects();
}

SpriteRendererDepthOnlyGrayNormalBrush::SpriteRendererDepthOnlyGrayNormalBrush (const SpriteSheetList& sheetList, float azimuth,
                                                                                float elevation, float depthAmount, uint32_t colour)
    : SpriteRendererDepthOnlyNormalBrush (nullptr, sheetList, azimuth, elevation, depthAmount, colour)
{
}

juce::String SpriteRendererDepthOnlyGrayNormalBrush::fragmentShaderSource() const { return depthOnlyGrayFragmentShader; }

//==============================================================================
namespace
{
/** One vertex of a batched stamp. */
struct BatchedVertex
{
    // The fields add up to 18 floats, 72 bytes per vertex. drawRun's layout table repeats each
    // field's component count, so changing an array length here means changing it there too.
    float position[2];
    float pivot[2];
    float translation[2];
    float orientation;
    float options[3];
    float texcoord[2];
    float colour[4];
    float opacity;
    float textureStrength;
};

// These names are both added to the program and switched off after each run. A new per-stamp
// attribute needs an entry here as well as in drawRun's layout table; a_position appears only in
// the latter.
const char* const batchedAttributes[] = { "a_pivot", "a_translation", "a_orientation", "a_options",
                                          "a_texcoord", "a_color", "a_opacity", "a_TextureStrength" };
} // namespace

SpriteRendererColorBrush::SpriteRendererColorBrush (const SpriteSheetList& sheetList, float sepia)
    : SpriteRendererTextured (sheetList, nullptr, 1.0f), sepiaStrength (sepia)
{
}

juce::String SpriteRendererColorBrush::getVertexShaderSource() const
{
    // Tests the same condition as getFragmentShaderSource, so the vertex and fragment texts always
    // switch as a pair.
    return hasCanvasTexture() ? juce::String (batchedTexturedSpriteVertexShader) : juce::String (batchedSpriteVertexShader);
}

juce::String SpriteRendererColorBrush::getFragmentShaderSource() const
{
    return hasCanvasTexture() ? juce::String (colorBrushCanvasFragmentShader) : juce::String (colorBrushFragmentShader);
}

void SpriteRendererColorBrush::addExtraAttributes (GLProgram& glProgram)
{
    for (const char* name : batchedAttributes)
        glProgram.addAttribute (name);
}

void SpriteRendererColorBrush::setupExtraUniforms (SxImageRgbaBytes& canvas, bool resetGl, UniformLocationTable& table)
{
    SpriteRendererTextured::setupExtraUniforms (canvas, resetGl, table);
    // Only non-finite values are replaced; a finite strength is passed on without clamping.
    glUniform1f (program->getUniformIndex ("sepiaStrength"), std::isfinite (sepiaStrength) ? sepiaStrength : 0.0f);
}

// Splits the stamps into runs of equal sheetIndex without reordering them, because overlapping
// stamps must blend in their given order. Sheets 0, 0, 1, 0 therefore give three draws, not two.
// With bindSheet false the same runs are drawn using whatever texture is already bound.
void SpriteRendererColorBrush::drawStamps (const std::vector<Sprite*>& stamps, SxImageRgbaBytes&, const UniformLocationTable&,
                                           const SxStrokePoint& offset, bool bindSheet)
{
    // "a_tex_coords" is not read by the batched texts; its array holds no pointer.
    glDisableVertexAttribArray ((GLuint) program->getAttributeIndex ("a_tex_coords"));

    for (size_t start = 0; start < stamps.size();)
    {
        // A run holds at least one stamp, so start always advances and the loop ends.
        size_t end = start + 1;

        while (end < stamps.size() && stamps[end]->sheetIndex == stamps[start]->sheetIndex)
            ++end;

        if (bindSheet)
            sheets.bindSheetTexture (stamps[start]->sheetIndex);

        // The temporary vector copies pointers only; the sprites must stay alive until the draw
        // returns.
        drawRun ({ stamps.begin() + (std::ptrdiff_t) start, stamps.begin() + (std::ptrdiff_t) end }, offset);
        start = end;
    }
}

void SpriteRendererColorBrush::drawRun (const std::vector<Sprite*>& run, const SxStrokePoint& offset)
{
    // Two triangles, 0-1-2 and 2-3-0, share the diagonal between corners 0 and 2. Each stamp thus
    // takes six vertices, and 100 stamps take 600.
    static constexpr int corners[6] = { 0, 1, 2, 2, 3, 0 };
    std::vector<BatchedVertex> vertices;
    vertices.reserve (run.size() * 6);

    for (const auto* s : run)
    {
        const float xs[4] = { s->originX, s->originX + s->width, s->originX + s->width, s->originX };
        const float ys[4] = { s->originY, s->originY, s->originY + s->height, s->originY + s->height };
        // The per-stamp path turns nothing below this angle either.
        const float orientation = std::abs (s->rotation) > 0.00001f ? s->rotation : 0.0f;

        for (const int c : corners)
        {
            BatchedVertex v {};
            v.position[0] = xs[c];
            v.position[1] = ys[c];
            // The stored pivot counts from half the stamp's size: pivotX 3 with width 20 gives 13.
            v.pivot[0] = s->pivotX + s->width / 2.0f;
            v.pivot[1] = s->pivotY + s->height / 2.0f;
            // The tile offset goes into the translation alone, leaving corners and pivot in the
            // stamp's own coordinates.
            v.translation[0] = s->x + offset.x;
            v.translation[1] = s->y + offset.y;
            v.orientation = orientation;
            std::copy (std::begin (s->options), std::end (s->options), v.options);
            // Corner c reads the pair at 2c and 2c + 1, so corner 3 uses entries 6 and 7.
            v.texcoord[0] = s->texCoords[2 * c];
            v.texcoord[1] = s->texCoords[2 * c + 1];
            // Sprite colours keep alpha first, while the attribute wants it last: bytes 255, 128,
            // 0, 64 become about (0.50, 0, 0.25, 1).
            v.colour[0] = s->colour[1] / 255.0f;
            v.colour[1] = s->colour[2] / 255.0f;
            v.colour[2] = s->colour[3] / 255.0f;
            v.colour[3] = s->colour[0] / 255.0f;
            v.opacity = s->opacity;
            v.textureStrength = s->getTextureStrength();
            vertices.push_back (v);
        }
    }

    const auto stride = (GLsizei) sizeof (BatchedVertex);
    // The attribute pointers are addresses in client memory, which GL accepts only while no buffer
    // is bound to GL_ARRAY_BUFFER; with one bound they would be read as offsets into it.
    const auto* base = reinterpret_cast<const char*> (vertices.data());
    const std::pair<const char*, std::pair<int, size_t>> layout[] = {
        { "a_position", { 2, offsetof (BatchedVertex, position) } },     { "a_pivot", { 2, offsetof (BatchedVertex, pivot) } },
        { "a_translation", { 2, offsetof (BatchedVertex, translation) } }, { "a_orientation", { 1, offsetof (BatchedVertex, orientation) } },
        { "a_options", { 3, offsetof (BatchedVertex, options) } },       { "a_texcoord", { 2, offsetof (BatchedVertex, texcoord) } },
        { "a_color", { 4, offsetof (BatchedVertex, colour) } },          { "a_opacity", { 1, offsetof (BatchedVertex, opacity) } },
        { "a_TextureStrength", { 1, offsetof (BatchedVertex, textureStrength) } }
    };

    for (const auto& [name, format] : layout)
    {
        const auto index = (GLuint) program->getAttributeIndex (name);
        // Enabled anew for each run, since the previous run's end switched the batched arrays off.
        glEnableVertexAttribArray (index);
        glVertexAttribPointer (index, format.first, GL_FLOAT, GL_FALSE, stride, base + format.second);
    }

    // GL reads the client arrays during this call, so the vector must live until it returns.
    glDrawArrays (GL_TRIANGLES, 0, (GLsizei) vertices.size());

    // The arrays point into this call's vertices.
    for (const char* name : batchedAttributes)
        glDisableVertexAttribArray ((GLuint) program->getAttributeIndex (name));
}

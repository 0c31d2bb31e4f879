#pragma once

#include "brushes/sheets/SpriteSheet.h"
#include "brushes/sprites/Sprite.h"
#include "core/geometry/SxGeometry.h"

#include <GLES2/gl2.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class GLProgram;
class SxImageRgbaBytes;

//==============================================================================
/**
    Draws brush stamps onto an SxImageRgbaBytes canvas with OpenGL ES 2.0 and reads the
    result back into the canvas. The base of the brush renderer family: subclasses
    change the shader texts and hook into fixed points of a render.

    A render draws into an offscreen framebuffer of the canvas's size (premultiplied
    R, G, B, A). With resetGl it starts afresh from the source image (or transparent
    black); without it, it draws over what the framebuffer holds from the previous
    render, which is how stamp lists accumulate. When there is no framebuffer of the
    canvas's size, a render without resetGl starts afresh from the canvas itself.

    Canvases beyond the recorded GL texture limit L (getMaxTextureSize) are rendered in
    tiles of side L - 96; while L is unknown (-1) nothing is drawn.

    Read-back: with releaseGl and tintMode the canvas gets straight A, R, G, B; in
    tintMode without releaseGl only the dirty rectangle is written, premultiplied
    (A, R, G, B bytes); without tintMode the canvas gets the framebuffer's raw R, G, B, A
    bytes.

    Failures (no GL context, a program that does not link, an incomplete framebuffer, a
    GL error after an upload, the draws or a read-back, a canvas beyond the limit) are
    reported to the calling thread's GLFailureScope; the render answers false, leaves the
    canvas as it was (a tiled render pastes no tile unless all succeeded) and gives its GL
    objects back. Stamps that name no sheet or frame, hold non-finite geometry or a side
    above 4 L are skipped.

    Threads: every render holds the shared GL context for its whole run; one thread at a
    time per renderer, and renderOnto's read-back buffer is shared by all renderers.
*/
class SpriteRenderer
{
public:
    /** Copies the list (not the sheets, which stay the caller's) and makes the default
        sheet: one 250 x 250 frame "Brush" of a soft round white tip. */
    explicit SpriteRenderer (const SpriteSheetList& sheetList);

    /** Gives every GL object back (with the context taken). */
    virtual ~SpriteRenderer();

    SpriteRenderer (const SpriteRenderer&) = delete;
    SpriteRenderer& operator= (const SpriteRenderer&) = delete;

    /** Renders whole, or in tiles when the canvas exceeds the texture limit (each tile
        with resetGl and releaseGl). */
    virtual bool renderStrokes (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                                const SxImageRgbaBytes* source, bool resetGl, bool releaseGl, bool erase);

    /** One render of a canvas that fits the limit; dirty receives the stamps' box
        clipped to the canvas; offset is added to every stamp's position. */
    virtual bool renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                             const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl,
                             bool erase, const SxStrokePoint& offset);

    /** Renders every stamp with the default sheet's frame into a framebuffer of the given
        size (at most the canvas's size). */
    virtual bool renderOnto (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, int framebufferWidth,
                             int framebufferHeight, bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty,
                             bool resetGl, bool releaseGl, bool erase);

    virtual juce::String getVertexShaderSource() const;
    virtual juce::String getFragmentShaderSource() const;
    /** The texts compiled at the first render (the getters' by default). */
    virtual juce::String vertexShaderSource() const { return getVertexShaderSource(); }
    virtual juce::String fragmentShaderSource() const { return getFragmentShaderSource(); }

    /** Before linking, after "a_position" (0) and "a_tex_coords" (1). */
    virtual void addExtraAttributes (GLProgram&) {}
    /** Once per render after the standard uniforms; the table is still empty. */
    virtual void setupExtraUniforms (SxImageRgbaBytes&, bool /*resetGl*/, UniformLocationTable&) {}
    /** Before and after each stamp's draw call. */
    virtual void setSpriteUniforms (Sprite&, const UniformLocationTable&) {}
    virtual void afterSprite (Sprite&, const UniformLocationTable&) {}
    /** At the end of each render. */
    virtual void finishDraw (bool /*releaseGl*/) {}

    /** Draws the drawable stamps in list order (program in use, framebuffer bound,
        "a_position" and "a_tex_coords" arrays enabled): one draw call each, binding each
        stamp's sheet first when bindSheet is set. */
    virtual void drawStamps (const std::vector<Sprite*>& stamps, SxImageRgbaBytes& canvas, const UniformLocationTable& table,
                             const SxStrokePoint& offset, bool bindSheet);

    /** Fills the vertex and index buffers (GL_STATIC_DRAW); false on a GL error. */
    virtual bool createBuffers (const std::vector<SpriteVertex>& vertices, const std::vector<int32_t>& indices);

    virtual SpriteSheet* getDefaultSheet() { return defaultSheet.get(); }

    /** Deletes the buffers, the sheets' textures, the default texture and the
        framebuffer with its texture. Subclasses delete their own textures, then call
        this. Needs the GL context (taken here). */
    virtual void releaseGlObjects();

    /** Blending on: erase multiplies colour and alpha by 1 - source alpha; paint is
        source-over with straight source colour into premultiplied content. */
    virtual void setBlendMode (bool erase);

    /** The integer box a stamp can touch: its quad grown by one pixel, turned by its
        rotation (the dirty-box rule). */
    static SxBounds getStampBox (const Sprite& stamp);

    /** The tile side for a texture limit: limit - 96. */
    static int getTileSide (int textureLimit) noexcept { return textureLimit - 96; }

    const SpriteSheetList& getSheets() const noexcept { return sheets; }

protected:
    enum class Target { tile, onto };

    /** The stamps a tile render draws: those naming a sheet and frame, with finite
        geometry and sides within the limit. */
    std::vector<Sprite*> drawableTileStamps (const std::vector<Sprite*>& stamps) const { return drawableStamps (stamps, Target::tile); }

    std::unique_ptr<GLProgram> program;
    SpriteSheetList sheets;
    SxStrokePoint canvasSize;
    GLuint vertexBuffer = 0, indexBuffer = 0;
    GLuint framebuffer = 0, framebufferTexture = 0;
    int framebufferWidth = 0, framebufferHeight = 0;
    float documentScale = 1.0f;
    std::unique_ptr<SpriteSheet> defaultSheet;
    bool defaultTextureReady = false;
    GLuint defaultTexture = 0;

private:
    bool render (Target target, SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, int width, int height,
                 bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl,
                 bool erase, const SxStrokePoint& offset);
    bool ensureProgram();
    bool uploadDefaultTexture();
    bool readBack (Target target, SxImageRgbaBytes& canvas, int width, int height, bool tintMode, bool releaseGl,
                   const SxBounds& dirty);
    void releaseAfterRender (bool releaseGl);
    std::vector<Sprite*> drawableStamps (const std::vector<Sprite*>& stamps, Target target) const;

    JUCE_LEAK_DETECTOR (SpriteRenderer)
};

/*
 * Draws lists of brush stamps with OpenGL ES into an offscreen framebuffer and copies the result
 * back into a CPU image. A canvas within the tile side takes a single render; a larger one is cut
 * into tiles, which are rendered in turn and copied back at the end. Both entry points meet in
 * render(), which prepares framebuffer, viewport, textures, program and blending in that order,
 * lets the stamps draw themselves, then reads back. The framebuffer and textures may outlive a
 * call: resetGl rebuilds them first, releaseGl gives them up afterwards. Once the context is
 * current, a failed render releases its GL objects, so the next one starts afresh.
 */
#include "brushes/renderer/SpriteRenderer.h"

#include "brushes/gl/BrushGlObjects.h"
#include "brushes/math/BrushVectorMath.h"
#include "brushes/shaders/BrushShaderSources.h"
#include "brushes/transfer/BrushCanvasTransfer.h"
#include "core/geometry/SxCompositing.h"
#include "core/geometry/SxTransform.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUTextureLimit.h"
#include "gpu/graph/GLProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** renderOnto's dirty-rectangle read-back buffer, kept from call to call (the GL lock
    keeps it to one thread at a time). */
struct SharedReadBackBuffer
{
    std::vector<uint32_t> pixels;
    // Size of the last dirty rectangle read, kept equal to the extent of pixels; zero after a
    // release.
    int width = 0, height = 0;
};

SharedReadBackBuffer& sharedReadBackBuffer()
{
    static SharedReadBackBuffer buffer;
    return buffer;
}

/** R, G, B, A bytes (as read) to A, R, G, B bytes. */
uint32_t rgbaToArgb (uint32_t v) noexcept { return (v << 8) | (v >> 24); }

// glGetError hands back one recorded error at a time, hence the loop; the cap of 16 ends it even
// if a lost context keeps reporting errors. Run before a check, it keeps errors left by earlier
// code from failing the current render.
void drainGlErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
}

/**
    The frame stamps are rasterised in: one projection for a whole canvas and for every
    tile of it, each render's viewport being the frame moved by the tile's whole-pixel
    offset. A stamp then reaches the rasteriser at the whole canvas's window coordinates
    moved by whole pixels, exactly, and is never cut at a tile's border (a cut makes new
    corners on its edges, rounded, which move the edges over pixel centres): its edges
    cover the same pixels in every tile as in the whole render. The frame is the largest
    viewport GL allows, starting a quarter of it before the canvas; a framebuffer beyond
    its end (canvases beyond three quarters of it) gets a frame of its own.
*/
struct StampFrame
{
    int origin = 0; // canvas coordinate of the viewport's first column and row
    // Both the viewport's side in pixels and the projection's extent in canvas units, so one
    // canvas unit is exactly one pixel.
    int side = 1;
};

StampFrame getStampFrame (int left, int top, int width, int height)
{
    // If the query fails the zeros stay, and the maximum below falls back to the framebuffer's own
    // size, with 1 as a floor so the projection never divides by zero.
    GLint dims[2] = { 0, 0 };
    glGetIntegerv (GL_MAX_VIEWPORT_DIMS, dims);
    const int side = std::max ({ (int) std::min (dims[0], dims[1]), width, height, 1 });
    // Whole-number division keeps the origin on a pixel. With a limit of 8192 the origin is -2048
    // and the frame covers canvas coordinates -2048 to 6144, leaving room for stamps that hang
    // over the left and top edges.
    const int origin = -(side / 4);

    if (left >= origin && top >= origin && left + width <= origin + side && top + height <= origin + side)
        return { origin, side };

    return { std::min (left, top) - (side - std::max (width, height)) / 2, side };
}

/** The integer box a stamp can touch: its quad grown by one pixel, turned by its rotation. */
SxBounds stampBox (const Sprite& stamp)
{
    // The extra pixel moves the centre as well as the size: a stamp at x = 20 with width 10 gets
    // centre 25.5 and size 11. The size is cut to a whole number, the centre is not.
    SxTransform placement;
    placement.center = { stamp.x + (stamp.width + 1.0f) / 2.0f, stamp.y + (stamp.height + 1.0f) / 2.0f };
    placement.size = { std::trunc (stamp.width + 1.0f), std::trunc (stamp.height + 1.0f) };
    placement.orientation = stamp.rotation;
    placement.updateCorners();
    SxBounds box;
    placement.getBoundingBox (box);
    return box;
}
} // namespace

//==============================================================================
SxBounds SpriteRenderer::getStampBox (const Sprite& stamp) { return stampBox (stamp); }

// The default sheet is made on the CPU here; uploadDefaultTexture turns it into a texture when
// renderOnto first needs it, and again after each release.
SpriteRenderer::SpriteRenderer (const SpriteSheetList& sheetList)
    : sheets (sheetList), canvasSize { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }, defaultSheet (std::make_unique<SpriteSheet>())
{
    // The default stamp: a soft round white tip.
    SxBrush brush (250.0f, 0.15f, 1.0f);
    brush.buildTip();
    auto* image = new SxImageRgbaBytes (250, 250);

    if (const auto* tip = brush.getScaledTip (1.0f))
        fillColourThroughMask (*image, 0xffffffffu, *tip, nullptr);

    defaultSheet->setImage (image, true);
    SpriteFrame frame;
    frame.name = "Brush";
    frame.left = 0.0f;
    frame.top = 0.0f;
    // The last column and row of the 250-pixel image, not its size. This frame goes in at index 0,
    // the one render() gives to the stamps of renderOnto.
    frame.right = 249.0f;
    frame.bottom = 249.0f;
    defaultSheet->addFrame (frame, 0);
}

SpriteRenderer::~SpriteRenderer()
{
    // Subclasses give their own objects back in their destructors; these are the base's.
    SpriteRenderer::releaseGlObjects();
    // releaseGlObjects leaves the linked program alone because it is reused from render to render.
    // It is dropped here, inside a context scope of its own, instead of during member destruction
    // after that scope has closed.
    const GPUContextScope context;
    program.reset();
}

juce::String SpriteRenderer::getVertexShaderSource() const { return spriteVertexShader; }
juce::String SpriteRenderer::getFragmentShaderSource() const { return tintFragmentShader; }

// Replaces any earlier pair of buffers, so calling it twice leaks nothing. Indices are 32-bit,
// which a draw call must match with GL_UNSIGNED_INT. The buffers last for one render:
// releaseAfterRender deletes them even when the other GL objects are kept.
bool SpriteRenderer::createBuffers (const std::vector<SpriteVertex>& vertices, const std::vector<int32_t>& indices)
{
    deleteBrushGlBuffer (vertexBuffer);
    deleteBrushGlBuffer (indexBuffer);
    vertexBuffer = createBrushGlBuffer();
    indexBuffer = createBrushGlBuffer();
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (vertices.size() * sizeof (SpriteVertex)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (indices.size() * sizeof (int32_t)), indices.data(), GL_STATIC_DRAW);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    return checkGLErrors ("Brush buffers");
}

// Serves the destructor, a resetting render and a failing one. Without a current context GL names
// can't be deleted, so it returns with every member as it was.
void SpriteRenderer::releaseGlObjects()
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    deleteBrushGlBuffer (vertexBuffer);
    deleteBrushGlBuffer (indexBuffer);
    sheets.releaseTextures();
    deleteBrushGlTexture (defaultTexture);
    defaultTextureReady = false;
    // The sheet holds a copy of the texture name; clearing it stops the sheet from referring to a
    // deleted texture until uploadDefaultTexture sets it again.
    defaultSheet->textureId = 0;

    if (framebuffer != 0)
        glBindFramebuffer (GL_FRAMEBUFFER, 0);

    deleteBrushGlTexture (framebufferTexture);
    deleteBrushGlFramebuffer (framebuffer);
    // render() accepts no size below 1, so zero never matches a requested size and the next render
    // has to create a framebuffer.
    framebufferWidth = framebufferHeight = 0;
}

// Erasing ignores the stamp's colour and scales what is there by 1 - alpha: 0.8 under a stamp
// alpha of 0.25 becomes 0.6. Painting weights the colour by the stamp's alpha, so premultiplied
// colour builds up in the framebuffer, while coverage grows as a + d(1 - a): 0.5 over 0.5 gives
// 0.75 and never passes 1.
void SpriteRenderer::setBlendMode (bool erase)
{
    glEnable (GL_BLEND);

    if (erase)
        glBlendFuncSeparate (GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFuncSeparate (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
}

//==============================================================================
bool SpriteRenderer::renderStrokes (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                                    const SxImageRgbaBytes* source, bool resetGl, bool releaseGl, bool erase)
{
    const int side = getTileSide (getMaxTextureSize());
    const int width = canvas.width, height = canvas.height;

    if (canvas.isEmpty())
        return false;

    if (side > 0 && width <= side && height <= side)
    {
        // Required by renderTile but not passed on: callers of renderStrokes get no dirty
        // rectangle.
        SxBounds dirty;
        return renderTile (canvas, stamps, tintMode, source, dirty, resetGl, releaseGl, erase, { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f });
    }

    if (side < 1)
    {
        GLFailureScope::report ("Brush render: the GL texture limit is not known");
        return false;
    }

    // A width of 5000 with a side of 2048 gives 3 columns, starting at 0, 2048 and 4096.
    const int columns = (int) std::ceil ((float) width / (float) side);
    const int rows = (int) std::ceil ((float) height / (float) side);

    // Every tile renders every stamp; the canvas takes the tiles only when all succeeded.
    struct Tile
    {
        std::unique_ptr<SxImageRgbaBytes> image;
        int left, top;
    };
    std::vector<Tile> tiles;

    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            const int left = side * i, top = side * j;
            // Right and bottom are inclusive, hence the + 1 in the sizes below. In the 5000-wide
            // example the last column ends at 4999 and is 904 pixels wide.
            const int right = std::min (side * (i + 1) - 1, width - 1), bottom = std::min (side * (j + 1) - 1, height - 1);
            const SxBounds box { (float) left, (float) top, (float) right, (float) bottom };
            auto tileCanvas = std::make_unique<SxImageRgbaBytes> (right - left + 1, bottom - top + 1);
            SxImageRgbaBytes tileSource (right - left + 1, bottom - top + 1);
            tileCanvas->copyRegionFrom (canvas, box, { 0.0f, 0.0f });
            // A null source makes the tile start from the canvas's own pixels.
            tileSource.copyRegionFrom (source != nullptr ? *source : canvas, box, { 0.0f, 0.0f });
            SxBounds dirty;

            // Both GL flags are forced on, whatever the caller asked: the tiles share one
            // framebuffer member, and a kept one would carry the previous tile's pixels into this
            // one. The negative offset tells render() where the tile lies in the whole canvas.
            if (! renderTile (*tileCanvas, stamps, tintMode, &tileSource, dirty, true, true, erase,
                              { (float) -left, (float) -top, 1.0f, 0.0f, 0.0f, 0.0f }))
                return false;

            tiles.push_back ({ std::move (tileCanvas), left, top });
        }
    }

    for (const auto& tile : tiles)
        canvas.copyRegionFrom (*tile.image, { 0.0f, 0.0f, (float) side - 1, (float) side - 1 }, { (float) tile.left, (float) tile.top });

    return true;
}

// The framebuffer is as large as the canvas given. The offset is minus that canvas's position in
// the whole picture, zero when it is the whole picture.
bool SpriteRenderer::renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode,
                                 const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl, bool releaseGl,
                                 bool erase, const SxStrokePoint& offset)
{
    return render (Target::tile, canvas, stamps, canvas.width, canvas.height, tintMode, source, dirty, resetGl, releaseGl, erase, offset);
}

// Draws every stamp with the default sheet, whatever its sheetIndex, and allows a framebuffer
// smaller than the canvas, anchored at its first pixel.
bool SpriteRenderer::renderOnto (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, int width, int height,
                                 bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl,
                                 bool releaseGl, bool erase)
{
    return render (Target::onto, canvas, stamps, width, height, tintMode, source, dirty, resetGl, releaseGl, erase,
                   { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f });
}

// Filters out what can't be drawn: null pointers, sheet indices outside the list and stamps that
// isDrawable rejects. Order is kept, since blending depends on it, and later steps may dereference
// the result without a null test.
std::vector<Sprite*> SpriteRenderer::drawableStamps (const std::vector<Sprite*>& stamps, Target target) const
{
    // A texture limit of 4096 lets stamps reach 16384 a side; an unknown, negative limit counts as
    // 0.
    const float maxSide = 4.0f * (float) std::max (0, getMaxTextureSize());
    std::vector<Sprite*> result;
    result.reserve (stamps.size());

    for (auto* stamp : stamps)
    {
        if (stamp == nullptr)
            continue;

        const SpriteSheet* sheet = target == Target::onto ? defaultSheet.get()
                                 : (stamp->sheetIndex >= 0 && stamp->sheetIndex < (int) sheets.size()) ? sheets[(size_t) stamp->sheetIndex]
                                                                                                       : nullptr;

        if (sheet != nullptr && stamp->isDrawable (sheet->getNumFrames(), maxSide))
            result.push_back (stamp);
    }

    return result;
}

bool SpriteRenderer::ensureProgram()
{
    if (program != nullptr)
        return program->isInitialized();

    // GL fixes attribute locations at link time, so the names, including those a subclass adds
    // through addExtraAttributes, must be in place before link().
    program = std::make_unique<GLProgram> (vertexShaderSource(), fragmentShaderSource());
    program->addAttribute ("a_position");
    program->addAttribute ("a_tex_coords");
    addExtraAttributes (*program);

    if (! program->link())
    {
        program.reset(); // the link log is reported; a later render tries again
        return false;
    }

    return true;
}

bool SpriteRenderer::uploadDefaultTexture()
{
    if (! defaultTextureReady)
    {
        const auto* image = defaultSheet->getImage();
        // Unit 4 is the one the u_brushTexture sampler is pointed at in render().
        glActiveTexture (GL_TEXTURE4);
        defaultTexture = image != nullptr ? createBrushGlTextureFrom (image->width, image->height, image->pixels) : 0;

        if (defaultTexture == 0)
        {
            GLFailureScope::report ("Brush default texture: no GL name");
            return false;
        }

        if (! checkGLErrors ("Brush default texture upload"))
            return false;

        // Set only after the error check. If that fails, the caller's failure path deletes the
        // texture and a later render uploads it again.
        defaultTextureReady = true;
    }

    defaultSheet->textureId = defaultTexture;
    return true;
}

// Needs 1 <= width <= canvas.width, and the same for height. The order matters: the reset comes
// before anything is created, the stamp list is settled before the dirty box, and the program is
// in use before its uniforms are set. The canvas is written only in readBack, after the drawing
// has passed its checks.
bool SpriteRenderer::render (Target target, SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, int width,
                             int height, bool tintMode, const SxImageRgbaBytes* source, SxBounds& dirty, bool resetGl,
                             bool releaseGl, bool erase, const SxStrokePoint& offset)
{
    // Opened before any GL work so that failures reported by the helpers and stamps below count;
    // the test after drawing relies on it, as drawStamps returns nothing.
    GLFailureScope failures;
    dirty = SxBounds::empty();
    const GPUContextScope context;

    // An empty reason means the step that failed has reported already. Releasing everything makes
    // the next call find no framebuffer and begin from the canvas.
    auto fail = [this] (const juce::String& why)
    {
        if (why.isNotEmpty())
            GLFailureScope::report ("Brush render: " + why);

        releaseGlObjects();
        return false;
    };

    // A plain return, since without a context there is nothing fail() could release.
    if (! context.isCurrent())
        return false;

    const int limit = getMaxTextureSize();

    if (canvas.isEmpty() || limit < 1)
        return fail (limit < 1 ? "the GL texture limit is not known" : "empty canvas");

    if (width < 1 || height < 1 || width > canvas.width || height > canvas.height)
        return fail ("framebuffer size outside the canvas");

    drainGlErrors();

    // Without a framebuffer of this size there is nothing to draw over: start from the canvas.
    if (! resetGl && (framebuffer == 0 || framebufferWidth != width || framebufferHeight != height))
    {
        resetGl = true;
        // Overrides the caller's source: whoever asked to keep the framebuffer wants to draw over
        // earlier strokes, and the canvas is where these can be found.
        source = &canvas;
    }

    if (resetGl)
        releaseGlObjects();

    const int canvasWidth = canvas.width, canvasHeight = canvas.height;

    if (target == Target::tile)
        canvasSize = { (float) canvasWidth, (float) canvasHeight, 1.0f, 0.0f, 0.0f, 0.0f };

    // Changes the caller's stamps. It runs before the filter and the boxes so that both see the
    // stamps with the frame they are drawn with.
    if (target == Target::onto)
        for (auto* stamp : stamps)
            if (stamp != nullptr)
                stamp->setFrame (*defaultSheet, 0);

    const auto toDraw = drawableStamps (stamps, target);
    SxBounds box = SxBounds::empty();

    for (const auto* stamp : toDraw)
        unionBounds (box, stampBox (*stamp));

    // The clipped box goes back to the caller and also limits the partial read-back in tint mode.
    clipBoundsToImage (dirty, box, canvasWidth, canvasHeight);
    // Longer side over 1024: an image of 2048 by 1536 gives 2.0.
    documentScale = (float) std::max (canvasWidth, canvasHeight) / 1024.0f;

    if (resetGl)
    {
        if (! createFramebufferWithTexture (framebuffer, framebufferTexture, width, height))
            return fail ({});

        framebufferWidth = width;
        framebufferHeight = height;

        if (source != nullptr)
        {
            if (! drawImageToFramebuffer (framebuffer, *source))
                return fail ({});
        }
        else
        {
            glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
            glClear (GL_COLOR_BUFFER_BIT);
        }
    }
    else
    {
        glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    }

    // The framebuffer's first pixel is canvas pixel (left, top) (offset = -left, -top).
    const int left = target == Target::tile ? (int) -offset.x : 0, top = target == Target::tile ? (int) -offset.y : 0;
    const auto frame = getStampFrame (left, top, width, height);
    // A canvas x lands on window x - left. With a frame origin of -2048 and a tile at 2048 the
    // viewport starts at -4096; canvas x 2048 is 4096 into the frame, so it falls on window column
    // 0.
    glViewport (frame.origin - left, frame.origin - top, frame.side, frame.side);

    if (target == Target::tile ? ! sheets.createTextures (resetGl) : ! uploadDefaultTexture())
        return fail ("sheet textures");

    const auto frameStart = (float) frame.origin, frameEnd = (float) (frame.origin + frame.side);
    Mat4 projection;
    // Bottom takes the smaller value, so y is not flipped: canvas row 0 is framebuffer row 0, and
    // glReadPixels, which starts at the lowest row, returns rows in canvas order.
    mat4OrthographicProjection (&projection, frameStart, frameEnd, frameStart, frameEnd, -1.0f, 1.0f);

    if (! ensureProgram() || ! program->use())
        return fail ({});

    glUniform1i (program->getUniformIndex ("u_do_use_grey_scale"), tintMode ? 1 : 0);
    // Mat4 is stored column by column, as GL expects, so no transpose is asked for.
    glUniformMatrix4fv (program->getUniformIndex ("u_projection_mat"), 1, GL_FALSE, projection.m);
    glActiveTexture (GL_TEXTURE4);
    glUniform1i (program->getUniformIndex ("u_brushTexture"), 4);

    // Bound once for all stamps, because drawStamps is told not to bind sheets for this target.
    // uploadDefaultTexture can't be relied on for it: it binds nothing when the texture is already
    // there.
    if (target == Target::onto)
        glBindTexture (GL_TEXTURE_2D, defaultTexture);

    setBlendMode (erase);
    glUniform2f (program->getUniformIndex ("u_resolution"), (float) canvasWidth, (float) canvasHeight);

    UniformLocationTable table;
    setupExtraUniforms (canvas, resetGl, table);
    const auto position = (GLuint) program->getAttributeIndex ("a_position");
    const auto texCoord = (GLuint) program->getAttributeIndex ("a_tex_coords");
    // With buffer 0 bound, GL reads attribute pointers and indices as client memory addresses; a
    // buffer left bound by the set-up hook would turn them into offsets.
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray (position);
    glEnableVertexAttribArray (texCoord);
    // Drops errors raised during set-up, so the check after drawing judges the stamps alone.
    drainGlErrors();
    // Keys may differ from the shader's names: a_pos holds the location of a_position, a_tc that
    // of a_tex_coords. Looking them up here spares a lookup per stamp.
    table.set ("a_pos", (GLint) position);
    table.set ("a_tc", (GLint) texCoord);
    table.set ("u_model_matrix", program->getUniformIndex ("u_model_mat"));

    for (const char* name : { "u_brushTexture", "u_color", "u_color2", "u_color3", "u_opacity", "u_pos", "u_options" })
        table.set (name, program->getUniformIndex (name));

    // Stamps are placed in canvas coordinates: the viewport carries the tile's offset.
    drawStamps (toDraw, canvas, table, SxStrokePoint { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }, target == Target::tile);

    glDisableVertexAttribArray (position);
    glDisableVertexAttribArray (texCoord);
    glDisable (GL_BLEND);
    // Bound again in case a stamp or a subclass has switched framebuffers, because glReadPixels
    // takes the one bound.
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);

    // Evaluated left to right: a GL error or a reported failure stops before readBack, leaving the
    // canvas as it was.
    if (! checkGLErrors ("Brush stamps") || failures.hasFailed() || ! readBack (target, canvas, width, height, tintMode, releaseGl, dirty))
        return fail ({});

    releaseAfterRender (releaseGl);
    finishDraw (releaseGl);
    return true;
}

// List order is paint order, later stamps blending over earlier ones. The pointers must not be
// null, which drawableStamps ensures.
void SpriteRenderer::drawStamps (const std::vector<Sprite*>& stamps, SxImageRgbaBytes& canvas, const UniformLocationTable& table,
                                 const SxStrokePoint& offset, bool bindSheet)
{
    for (auto* stamp : stamps)
        stamp->draw (*program, *this, canvas, sheets, table, offset, bindSheet);
}

// Picks one of three ways: the whole texture through readTextureToImage (tint mode, releasing),
// the whole framebuffer as raw bytes (no tint), or just the dirty rectangle (tint mode, keeping
// the GL objects).
bool SpriteRenderer::readBack (Target target, SxImageRgbaBytes& canvas, int width, int height, bool tintMode,
                               bool releaseGl, const SxBounds& dirty)
{
    auto raw = [&]
    {
        // Read into a temporary first, so a failed glReadPixels leaves the canvas unchanged.
        std::vector<uint32_t> pixels ((size_t) width * (size_t) height);
        glPixelStorei (GL_PACK_ALIGNMENT, 4);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer (GL_FRAMEBUFFER, 0);

        if (! checkGLErrors ("Brush read-back"))
            return false;

        std::memcpy (canvas.pixels, pixels.data(), pixels.size() * sizeof (uint32_t));
        return true;
    };

    // Only the stamp textures go here. The framebuffer and its texture are still to be read, so
    // releaseAfterRender deletes them later.
    if (releaseGl)
    {
        if (target == Target::tile)
        {
            sheets.releaseTextures();
        }
        else
        {
            auto& shared = sharedReadBackBuffer();
            shared.pixels = {};
            // A zero size matches no rectangle, so the next partial read sizes the buffer anew.
            shared.width = shared.height = 0;
            deleteBrushGlTexture (defaultTexture);
            defaultTextureReady = false;
        }

        return tintMode ? readTextureToImage (framebuffer, framebufferTexture, canvas) : raw();
    }

    if (! tintMode)
        return raw();

    // Only the dirty rectangle, premultiplied, in A, R, G, B bytes.
    const int left = (int) dirty.left, top = (int) dirty.top;
    // The dirty box was clipped to the canvas, but the framebuffer can be smaller, so it is
    // clipped again. Edges are inclusive: columns 10 to 19 give w = 10.
    const int right = std::min ((int) dirty.right, width - 1), bottom = std::min ((int) dirty.bottom, height - 1);

    // Nothing was touched inside the framebuffer, which counts as success: the canvas is already
    // up to date.
    if (dirty.right < dirty.left || dirty.bottom < dirty.top || right < left || bottom < top)
        return true;

    const int w = right - left + 1, h = bottom - top + 1;
    std::vector<uint32_t> local;
    std::vector<uint32_t>* buffer = &local;

    if (target == Target::onto)
    {
        auto& shared = sharedReadBackBuffer();

        // Consecutive rectangles of equal size reuse the storage; old contents don't matter, since
        // the read overwrites every pixel.
        if (shared.width != w || shared.height != h)
        {
            shared.pixels.assign ((size_t) w * (size_t) h, 0);
            shared.width = w;
            shared.height = h;
        }

        buffer = &shared.pixels;
    }
    else
    {
        local.resize ((size_t) w * (size_t) h);
    }

    // Each pixel is 4 bytes, so an alignment of 4 adds no padding and row i starts exactly at i *
    // w.
    glPixelStorei (GL_PACK_ALIGNMENT, 4);
    glReadPixels (left, top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer->data());

    if (! checkGLErrors ("Brush dirty read-back"))
        return false;

    for (int i = 0; i < h; ++i)
    {
        const uint32_t* from = buffer->data() + (size_t) i * (size_t) w;
        uint32_t* to = canvas.getLinePointer (top + i) + left;

        // On a little-endian machine bytes 11 22 33 44 load as 0x44332211, become 0x33221144 and
        // are stored as 44 11 22 33, alpha first.
        for (int j = 0; j < w; ++j)
            to[j] = rgbaToArgb (from[j]);
    }

    return true;
}

// Reached only after a successful read-back. Without releaseGl the framebuffer and its recorded
// size stay, which lets the next render with resetGl off draw on top of this result.
void SpriteRenderer::releaseAfterRender (bool releaseGl)
{
    deleteBrushGlBuffer (vertexBuffer);
    deleteBrushGlBuffer (indexBuffer);

    glBindFramebuffer (GL_FRAMEBUFFER, 0);

    if (releaseGl)
    {
        deleteBrushGlTexture (framebufferTexture);
        deleteBrushGlFramebuffer (framebuffer);
        framebufferWidth = framebufferHeight = 0;
    }
}

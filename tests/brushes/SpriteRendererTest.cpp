/*
 * Checks the base sprite renderer, the transfer between canvas and framebuffer, and the sheets'
 * textures. Canvas pixels are words with alpha in the lowest byte, then R, G and B, while the
 * reference framebuffer holds premultiplied R, G, B, A, so many expectations reorder or divide
 * channels before comparing. The render tests chain calls through two flags: resetGl starts the
 * framebuffer afresh from the source, and releaseGl reads the result back and frees the GL
 * objects. Tiling follows from the texture limit, tiles being 96 smaller than it, so tests that
 * change the limit decide how a canvas is cut.
 */
#include "BrushRendererFixtures.h"
#include "brushes/renderer/SpriteRenderer.h"
#include "brushes/sheets/SpriteSheet.h"
#include "brushes/transfer/BrushCanvasTransfer.h"
#include "gpu/GPUTextureLimit.h"

#include <random>

namespace
{
/** Records the tiles a tiled render draws. */
struct RecordingRenderer : SpriteRenderer
{
    using SpriteRenderer::SpriteRenderer;

    // Notes the tile's size and offset, then hands everything on unchanged, so the recorded render
    // still draws real pixels.
    bool renderTile (SxImageRgbaBytes& canvas, const std::vector<Sprite*>& stamps, bool tintMode, const SxImageRgbaBytes* source,
                     SxBounds& dirty, bool resetGl, bool releaseGl, bool erase, const SxStrokePoint& offset) override
    {
        tiles.push_back ({ canvas.width, canvas.height, (int) offset.x, (int) offset.y });
        return SpriteRenderer::renderTile (canvas, stamps, tintMode, source, dirty, resetGl, releaseGl, erase, offset);
    }

    std::vector<std::array<int, 4>> tiles;
};

using SpriteRendererTest = BrushGpuTest;
using BrushCanvasTransferTest = BrushGpuTest;
} // namespace

//==============================================================================
TEST_F (BrushCanvasTransferTest, ImageRoundTripAndClipping)
{
    auto image = randomCanvas (13, 7, 5);
    // Alpha sits in the low byte. At 255 premultiplying changes nothing, so these pixels can be
    // compared exactly.
    for (int x = 0; x < 13; ++x)
        image.pixels[x] |= 0xffu; // row 0 opaque: comes back exactly
    // Index 13 is the first pixel of the second row. With alpha 0 the premultiplied colour is 0 as
    // well, so the colour cannot be recovered on the way back.
    image.pixels[13] = 0x80604000u; // alpha 0: comes back all 0
    SxImageRgbaBytes back (13, 7), straight (13, 7);
    {
        GLFailureScope failures;
        const GPUContextScope context;
        // The transfer functions are called directly here, so the test holds the context itself
        // and has to delete both objects by hand.
        GLuint fb = 0, tex = 0;
        ASSERT_TRUE (createFramebufferWithTexture (fb, tex, 13, 7));
        // Right and bottom are inclusive: 12 and 6 are the last column and row of a 13 by 7 image.
        ASSERT_TRUE (drawImageRegionToFramebuffer (fb, image, { 0, 0, 12, 6 }));
        ASSERT_TRUE (readTextureToImage (fb, tex, back));
        ASSERT_TRUE (readTextureToImageStraight (fb, tex, straight));
        deleteBrushGlTexture (tex);
        deleteBrushGlFramebuffer (fb);
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    }

    ReferenceFramebuffer reference (13, 7);
    reference.loadStraightArgb (image);
    for (int x = 0; x < 13; ++x)
        EXPECT_EQ (back.pixels[x], image.pixels[x]);
    EXPECT_EQ (back.pixels[13], 0u);
    EXPECT_EQ (countMismatches (pixelsOf (back), reference.straightArgb(), 32, 0), 0);
    // Straight read-back: premultiplied values in A, R, G, B bytes.
    std::vector<Rgba> premultiplied;
    // The raw reference is R, G, B, A; alpha is moved to the front to match the order of the image
    // bytes.
    for (const auto& p : reference.raw())
        premultiplied.push_back ({ p[3], p[0], p[1], p[2] });
    EXPECT_EQ (countMismatches (pixelsOf (straight), premultiplied, 0, 0), 0);

    struct Case { SxBounds in; int w, h; SxBounds out; };
    const SxBounds empty = SxBounds::empty();
    // In the first case -3.5 and 10.1 are clamped to 0 and 7, the last column of a width of 8,
    // while 2.2 becomes 2 and 5.9 becomes 6. An empty input, a width of zero and a rectangle
    // wholly outside all give the empty bounds.
    for (const auto& c : { Case { { -3.5f, 2.2f, 10.1f, 5.9f }, 8, 8, { 0, 2, 7, 6 } }, Case { empty, 8, 8, empty },
                           Case { { 1, 1, 3, 3 }, 0, 8, empty }, Case { { 20, 20, 30, 30 }, 8, 8, empty } })
    {
        // The output starts with unrelated values, so a result that was never written would be
        // noticed.
        SxBounds in = c.in, out { 1, 2, 3, 4 };
        clipBoundsToImage (out, in, c.w, c.h);
        EXPECT_EQ (out, c.out);
        // The input rectangle is clipped in place too, but that is only checked when something is
        // left of it.
        if (! (c.out == empty))
        {
            EXPECT_EQ (in, c.out);
        }
    }
}

TEST_F (BrushCanvasTransferTest, FramebufferBeyondTheDriverLimitGivesEverythingBack)
{
    GLFailureScope failures;
    const GPUContextScope context;
    // Both names start at 7, so the zeros below show that the failed call cleared them.
    GLuint fb = 7, tex = 7;
    // The test counts on the driver refusing a texture 16385 wide; one that accepted it would make
    // these expectations fail.
    EXPECT_FALSE (createFramebufferWithTexture (fb, tex, 16385, 1));
    EXPECT_EQ (fb, 0u);
    EXPECT_EQ (tex, 0u);
    EXPECT_TRUE (failures.hasFailed());
}

//==============================================================================
TEST_F (SpriteRendererTest, TintedStampsMatchTheReferenceInEveryReadBack)
{
    TinySheet tiny;
    const auto atlas = tiny.atlasTexels();
    const auto background = randomCanvas (40, 30, 3);
    auto a = stampAt (tiny.sheet, 3, 4, 0, 0x30c080e0u); // A 224, R 128, G 192, B 48
    auto b = stampAt (tiny.sheet, 7, 6, 1, 0x102030ffu, 9, 7);
    b.setOpacity (0.6f);
    const std::vector<Sprite*> stamps { &a, &b };

    ReferenceFramebuffer reference (40, 30);
    reference.loadStraightArgb (background);
    // The order is part of the expectation: b is blended over a, as in the stamp list.
    reference.drawStamp (a, atlas, true, false);
    reference.drawStamp (b, atlas, true, false);

    SpriteRenderer renderer (tiny.list);

    // releaseGl with tintMode: straight A, R, G, B.
    auto canvas = background.clone();
    ASSERT_TRUE (renderer.renderStrokes (*canvas, stamps, true, &background, true, true, false));
    EXPECT_EQ (countMismatches (pixelsOf (*canvas), reference.straightArgb(), 128, 0), 0);

    // Without tintMode: the framebuffer's raw R, G, B, A bytes.
    ReferenceFramebuffer mask (40, 30);
    mask.drawStamp (a, atlas, false, false);
    canvas = background.clone();
    // With no source the framebuffer starts empty, which is why the reference here loads no
    // background: the canvas's earlier pixels must not show through.
    ASSERT_TRUE (renderer.renderStrokes (*canvas, stamps, false, nullptr, true, true, false));
    EXPECT_EQ (countMismatches (pixelsOf (*canvas), [&] { ReferenceFramebuffer m (40, 30); m.drawStamp (a, atlas, false, false); m.drawStamp (b, atlas, false, false); return m.raw(); }(), 0), 0);

    // tintMode without releaseGl: only the dirty rectangle, premultiplied, A, R, G, B bytes.
    canvas = background.clone();
    SxBounds dirty;
    // renderTile is called directly because it reports the dirty rectangle, which renderStrokes
    // does not hand out.
    ASSERT_TRUE (renderer.renderTile (*canvas, { &a }, true, &background, dirty, true, false, false, {}));
    EXPECT_EQ (dirty, (SxBounds { 3, 4, 11, 10 })); // the quad grown by one pixel, right and bottom less one
    ReferenceFramebuffer one (40, 30);
    one.loadStraightArgb (background);
    one.drawStamp (a, atlas, true, false);
    std::vector<Rgba> expected;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto& p = one.pixels[(size_t) (y * 40 + x)];
            // These limits repeat the dirty rectangle, both ends included. Outside it the canvas
            // must keep its old bytes, which are already in A, R, G, B order.
            const bool inside = x >= 3 && x <= 11 && y >= 4 && y <= 10;
            const uint32_t old = background.getPixel (x, y);
            expected.push_back (inside ? Rgba { p[3], p[0], p[1], p[2] }
                                       : Rgba { byteAt (old, 0) / 255.0, byteAt (old, 1) / 255.0, byteAt (old, 2) / 255.0, byteAt (old, 3) / 255.0 });
        }
    EXPECT_EQ (countMismatches (pixelsOf (*canvas), expected, 0, 0), 0);

    // A second render without resetGl draws over the first; no stamps leave the canvas alone.
    const auto before = canvas->clone();
    // dirty still holds the previous rectangle, so finding it empty afterwards shows that it is
    // reset even when there is nothing to draw.
    ASSERT_TRUE (renderer.renderTile (*canvas, {}, true, nullptr, dirty, false, false, false, {}));
    EXPECT_TRUE (dirty == SxBounds::empty());
    EXPECT_TRUE (canvas->isEqualTo (*before));
    renderer.releaseGlObjects();
}

TEST_F (SpriteRendererTest, EraseAndRotation)
{
    TinySheet tiny;
    const auto atlas = tiny.atlasTexels();
    const auto background = randomCanvas (32, 32, 9);
    auto turned = stampAt (tiny.sheet, 8, 9, 0, 0xffffffffu, 14, 10);
    turned.setRotation (0.6f);
    auto eraser = stampAt (tiny.sheet, 12, 3, 1, 0xffffffffu, 10, 8);
    ReferenceFramebuffer reference (32, 32);
    reference.loadStraightArgb (background);
    reference.drawStamp (turned, atlas, true, false);
    SpriteRenderer renderer (tiny.list);
    auto canvas = background.clone();
    // Keeps the framebuffer alive for the eraser, which then works on the turned stamp's result
    // without loading a source again.
    ASSERT_TRUE (renderer.renderStrokes (*canvas, { &turned }, true, &background, true, false, false));
    ASSERT_TRUE (renderer.renderStrokes (*canvas, { &eraser }, true, nullptr, false, true, true));
    // The last argument makes the reference erase, after the turned stamp as in the renders above.
    reference.drawStamp (eraser, atlas, true, true);
    // Pixel centres on a turned edge may fall either way: a few may differ.
    EXPECT_LE (countMismatches (pixelsOf (*canvas), reference.straightArgb(), 128, 0, false), 6);
}

TEST_F (SpriteRendererTest, TilesColumnByColumnAndSeamless)
{
    TinySheet tiny;
    RecordingRenderer renderer (tiny.list);
    // One pixel wider than a tile of 40, so the second tile is a single column. Its offset of -40
    // moves canvas column 40 to column 0 of the tile.
    SxImageRgbaBytes narrow (41, 10);
    auto dab = stampAt (tiny.sheet, 30, 1, 0, 0xff8040ffu, 16, 8);
    ASSERT_TRUE (renderer.renderStrokes (narrow, { &dab }, true, nullptr, false, false, false));
    EXPECT_EQ (renderer.tiles, (std::vector<std::array<int, 4>> { { 40, 10, 0, 0 }, { 1, 10, -40, 0 } }));

    renderer.tiles.clear();
    const auto background = randomCanvas (80, 80, 4);
    auto tiled = background.clone();
    auto across = stampAt (tiny.sheet, 33, 35, 1, 0xc0a020f0u, 14, 12); // crosses x = 40 and y = 40
    across.setRotation (0.3f);
    ASSERT_TRUE (renderer.renderStrokes (*tiled, { &across }, true, &background, true, true, false));
    // Both rows of the first column come before the second column.
    EXPECT_EQ (renderer.tiles, (std::vector<std::array<int, 4>> { { 40, 40, 0, 0 }, { 40, 40, 0, -40 }, { 40, 40, -40, 0 }, { 40, 40, -40, -40 } }));

    // A limit of 400 allows tiles of 304, so the 80 by 80 canvas is drawn in one piece for
    // comparison.
    setMaxTextureSize (400);
    auto whole = background.clone();
    ASSERT_TRUE (renderer.renderStrokes (*whole, { &across }, true, &background, true, true, false));
    int worst = 0;
    for (int i = 0; i < 80 * 80; ++i)
        for (int c = 0; c < 4; ++c)
            worst = std::max (worst, std::abs ((int) byteAt (tiled->pixels[i], c) - (int) byteAt (whole->pixels[i], c)));
    EXPECT_LE (worst, 1);
    // Without this, two renders that both drew nothing would pass the comparison.
    EXPECT_FALSE (whole->isEqualTo (background));
}

TEST_F (SpriteRendererTest, TurnedTranslucentStampsTiledEqualTheWholeRender)
{
    // Forty stamps turned, scaled to sizes between whole pixels, translucent, across every
    // seam of every grid below; a few sets of them. A stamp cut at a tile's border used to
    // cover other pixels along its edges than in the whole render (whole pixels a stamp
    // apart).
    TinySheet tiny;
    SpriteRenderer renderer (tiny.list);

    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE (seed);
        // Seeds 1 to 4 give backgrounds 22 to 25, and each also starts its own stamp sequence.
        const auto background = randomCanvas (150, 110, (int) (21 + seed));
        std::mt19937 rng (seed * 7);
        // Maps the generator's output to low up to, but not including, high, in steps of a
        // ten-thousandth of the range: for 5 to 40, a remainder of 2500 gives 13.75.
        const auto uniform = [&rng] (float low, float high) { return low + (high - low) * (float) (rng() % 10000) / 10000.0f; };
        std::vector<Sprite> stamps;

        for (int i = 0; i < 40; ++i)
        {
            // The low byte is the alpha, kept between 90 and 219 so that each stamp is
            // translucent. Positions from -8 let some stamps hang over the canvas's edges.
            auto stamp = stampAt (tiny.sheet, uniform (-8.0f, 145.0f), uniform (-8.0f, 105.0f), i % 2, (rng() & 0xffffff00u) | (uint32_t) (90 + rng() % 130),
                                  uniform (5.0f, 40.0f), uniform (4.0f, 30.0f));
            stamp.setRotation (uniform (-3.1f, 3.1f));
            stamp.setOpacity (uniform (0.3f, 0.9f));
            stamps.push_back (stamp);
        }

        // Taken only after the vector is complete, since push_back may move the sprites and leave
        // earlier pointers dangling.
        auto pointers = pointersTo (stamps);
        // Large enough for the whole 150 by 110 canvas to be one tile, which makes this render the
        // yardstick for all the limits below.
        setMaxTextureSize (20000);
        auto whole = background.clone();
        ASSERT_TRUE (renderer.renderStrokes (*whole, pointers, true, &background, true, true, false));
        ASSERT_FALSE (whole->isEqualTo (background));

        // Even the largest tile, 104, is smaller than both sides of the canvas, so every limit
        // cuts it across and down. The smallest gives four columns and three rows.
        for (int limit : { 136, 137, 150, 171, 200 }) // tiles of 40, 41, 54, 75 and 104
        {
            SCOPED_TRACE (limit);
            setMaxTextureSize (limit);
            auto tiled = background.clone();
            ASSERT_TRUE (renderer.renderStrokes (*tiled, pointers, true, &background, true, true, false));

            // Blending rounds in the premultiplied framebuffer: within a level there, and the
            // straight read-back's own rounding (half a level of c x a each side) on top.
            int alphaWorst = 0;
            double premultipliedWorst = 0.0;

            for (int i = 0; i < 150 * 110; ++i)
            {
                const int at = byteAt (tiled->pixels[i], 0), aw = byteAt (whole->pixels[i], 0);
                alphaWorst = std::max (alphaWorst, std::abs (at - aw));

                for (int c = 1; c < 4; ++c)
                    premultipliedWorst = std::max (premultipliedWorst, std::abs (byteAt (tiled->pixels[i], c) * at - byteAt (whole->pixels[i], c) * aw) / 255.0);
            }

            EXPECT_LE (alphaWorst, 1);
            EXPECT_LE (premultipliedWorst, 2.0);
        }
    }
}

TEST_F (SpriteRendererTest, FailuresLeaveTheCanvasAndGiveEverythingBack)
{
    TinySheet tiny;
    const auto background = randomCanvas (30, 20, 2);
    auto dab = stampAt (tiny.sheet, 2, 2, 0, 0xffffffffu);

    {
        BrokenProgram<SpriteRenderer> broken (tiny.list);
        expectRenderFailsCleanly (broken, background, { &dab }, liveAtStart);
    }

    SpriteRenderer renderer (tiny.list);
    // Two ways to fail before drawing: a limit that leaves no usable tile size, and one so
    // generous that a tile 16385 wide is asked of the driver.
    for (int limit : { -1, 20000 })
    {
        setMaxTextureSize (limit);
        SxImageRgbaBytes wide (limit < 0 ? 30 : 16385, 1);
        // A known pattern in each pixel makes any stray write visible.
        wide.fill (0x12345678u);
        const auto copy = wide.clone();
        GLFailureScope failures;
        EXPECT_FALSE (renderer.renderStrokes (wide, { &dab }, true, nullptr, true, true, false)) << limit;
        EXPECT_TRUE (wide.isEqualTo (*copy));
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
    }
    // Back to tiles of 40 for the checks that follow.
    setMaxTextureSize (136);

    // A stamp naming no sheet or frame, or holding no finite geometry, is skipped.
    auto canvas = background.clone();
    Sprite noSheet = dab, noFrame = dab, notFinite = dab;
    noSheet.sheetIndex = 3;
    noFrame.frameIndex = 9;
    notFinite.setSize (std::numeric_limits<float>::infinity(), 2);
    SxBounds dirty;
    // Skipping is not a failure: the call still succeeds, with an empty dirty rectangle and an
    // untouched canvas.
    ASSERT_TRUE (renderer.renderTile (*canvas, { &noSheet, &noFrame, &notFinite }, true, nullptr, dirty, true, false, false, {}));
    EXPECT_TRUE (dirty == SxBounds::empty());
    EXPECT_TRUE (canvas->isEqualTo (background));

    // renderOnto refuses a framebuffer larger than the canvas.
    EXPECT_FALSE (renderer.renderOnto (*canvas, { &dab }, 31, 20, true, nullptr, dirty, true, false, false));
    EXPECT_TRUE (canvas->isEqualTo (background));
}

TEST_F (SpriteRendererTest, ObjectsLiveUntilReleased)
{
    TinySheet tiny;
    auto dab = stampAt (tiny.sheet, 2, 2, 0, 0xffffffffu);
    SxImageRgbaBytes canvas (20, 20);
    {
        SpriteRenderer renderer (tiny.list);
        ASSERT_TRUE (renderer.renderStrokes (canvas, { &dab }, true, nullptr, true, false, false));
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart + 3); // framebuffer, its texture, one sheet
        // Continues on the objects kept by the first call and frees all three at the end.
        ASSERT_TRUE (renderer.renderStrokes (canvas, { &dab }, true, nullptr, false, true, false));
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);

        SxBounds dirty;
        ASSERT_TRUE (renderer.renderOnto (canvas, { &dab }, 20, 20, true, nullptr, dirty, true, false, false));
        const int afterFirst = getLiveBrushGlObjectCount();
        // Without resetGl the second call reuses what the first one made, so the count must not
        // grow.
        ASSERT_TRUE (renderer.renderOnto (canvas, { &dab }, 20, 20, true, nullptr, dirty, false, false, false));
        EXPECT_EQ (getLiveBrushGlObjectCount(), afterFirst); // the default texture is uploaded once
        // Drawing must leave the caller's stamp as it was.
        EXPECT_EQ (dab.frameIndex, 0);
        renderer.releaseGlObjects();
        EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart);
        // Leaves objects alive on purpose, so that the end of this block tests the destructor.
        ASSERT_TRUE (renderer.renderStrokes (canvas, { &dab }, true, nullptr, true, false, false));
    }
    EXPECT_EQ (getLiveBrushGlObjectCount(), liveAtStart); // destruction gives the rest back
}

TEST_F (SpriteRendererTest, DefaultSheetIsASoftWhiteTip)
{
    SpriteSheetList none;
    // An empty list is enough, since the default sheet comes from the renderer itself.
    SpriteRenderer renderer (none);
    auto* sheet = renderer.getDefaultSheet();
    ASSERT_EQ (sheet->getNumFrames(), 1);
    EXPECT_EQ (sheet->getFrame (0)->name, "Brush");
    // The frame's right edge is the last column of the 250 wide atlas, counted from 0.
    EXPECT_EQ (sheet->getFrame (0)->right, 249.0f);
    const auto* atlas = sheet->getImage();
    EXPECT_EQ (atlas->getPixel (125, 125), 0xffffffffu);
    EXPECT_EQ (atlas->getPixel (0, 0), 0u);
    // Averaged in the R, G, B, A order it is held in: the alpha-weighted sum truncated at
    // every step, as written for the average colour.
    float count = 0, weightSum = 0;
    long alphaSum = 0;
    int red = 0;
    for (int i = 0; i < 250 * 250; ++i)
    {
        // Unlike the canvases, this atlas keeps alpha in the highest byte and red in the lowest.
        const uint32_t p = atlas->pixels[i];
        const int alpha = (int) (p >> 24);
        count += 1;
        alphaSum += alpha;
        if (alpha == 0)
            continue;
        const float weight = (float) alpha / 255.0f;
        weightSum += weight;
        // The running sum is cut to a whole number at each pixel, so an exact sum would not match.
        // For red 128 at alpha 51 the step is 25.6: the sum goes 25, then 50, where exact adding
        // would reach 51.2.
        red = (int) ((float) (p & 0xff) * weight + (float) red);
    }
    const auto& average = sheet->getFrame (0)->averageColour;
    // Alpha is averaged over all pixels, the transparent ones included, while the colour is
    // divided by the summed weights alone.
    EXPECT_EQ (average[0], (int) ((float) alphaSum / count));
    EXPECT_EQ (average[1], (int) ((float) red / weightSum));
    // The tip is white, so blue must come out equal to red.
    EXPECT_EQ (average[3], average[1]);
    EXPECT_GT (average[0], 100);
    EXPECT_LT (average[0], 255);
}

TEST_F (SpriteRendererTest, SheetTexturesAndBinding)
{
    TinySheet tiny;
    GLFailureScope failures;
    const GPUContextScope context;
    ASSERT_TRUE (tiny.list.createTextures (true));
    const GLuint name = tiny.sheet.textureId;
    EXPECT_NE (name, 0u);
    // The list and the sheet hold the same texture name: the list for binding and deleting, the
    // sheet as its record.
    EXPECT_EQ (tiny.list.textureIds, std::vector<GLuint> { name });
    EXPECT_EQ (tiny.list.boundIndex, -1);
    ASSERT_TRUE (tiny.list.bindSheetTexture (0));

    // Binding the sheet already bound makes no GL call: what was bound meanwhile stays.
    glActiveTexture (GL_TEXTURE4);
    glBindTexture (GL_TEXTURE_2D, 0);
    tiny.list.bindSheetTexture (0);
    // Starts at a value that is no texture name, so the 0 below has to come from the query.
    GLint bound = -1;
    glGetIntegerv (GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ (bound, 0);
    EXPECT_FALSE (tiny.list.bindSheetTexture (1)); // no such sheet

    // Wipes the sheet's record to show that createTextures, called without uploading, writes it
    // back from the names the list still holds.
    tiny.sheet.textureId = 0;
    EXPECT_TRUE (tiny.list.createTextures (false)); // the names again, nothing uploaded
    EXPECT_EQ (tiny.sheet.textureId, name);
    tiny.list.releaseTextures();
    EXPECT_EQ (tiny.sheet.textureId, name); // kept, as the sheet's record
    EXPECT_TRUE (tiny.list.textureIds.empty());
    // After the release there are no names to hand out, so asking for them without an upload
    // fails.
    EXPECT_FALSE (tiny.list.createTextures (false));
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
}

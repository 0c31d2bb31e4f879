/*
 * Checks the pencil drawing entries by rebuilding their result from lower-level stroke builders
 * and comparing the outcome. A synthetic picture goes through a stroke builder and the renderer by
 * hand, then the same picture goes through the entry; both canvases start from the same fill and
 * the same random seed, so their pixels must agree exactly. The seed is state shared between
 * calls, which is why it is set again right before each compared render. The remaining tests cover
 * working sizes, drawing onto the source itself and odd diameters.
 */
#include "SxArtisticTestSupport.h"
#include "SxStrokeListTestSupport.h"
#include "artistic/strokes/SxPencilDrawing.h"

#include "artistic/strokes/SxLineSegmentStrokes.h"
#include "artistic/strokes/SxPencilBrush.h"
#include "artistic/strokes/SxPencilStrokes.h"
#include "artistic/strokes/SxStampedStrokes.h"
#include "core/base/SxTestHooks.h"

#include <gtest/gtest.h>

#include <limits>

using namespace artistictest;

namespace
{
/** Dark bars and a disc on a light, shaded ground. */
std::unique_ptr<SxImageRgbaBytes> drawing (int w, int h)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Integer division cuts the width into eight columns, and columns 1, 4 and 7 become
            // bars. At 60 x 45 the first bar covers x 8 to 14 and y 10 to 35, and the disc sits at
            // (45, 15) with radius 7.
            const bool bar = ((x * 8 / w) % 3 == 1 && y > h / 5 && y < h * 4 / 5);
            const bool disc = (x - w * 3 / 4) * (x - w * 3 / 4) + (y - h / 3) * (y - h / 3) < (h / 6) * (h / 6);
            image->setPixel (bar || disc ? makePixel (255, 30, 40, 50 + x % 40) : makePixel (255, 225, 215 - y % 30, 205), x, y);
        }
    return image;
}

/** The renderer as the entries call it: a copy of the list, resampling on, the stroke
    order drawn from the seeded thread generator. */
void renderAsEntries (SxImageRgbaBytes& canvas, const std::vector<SxStroke>& strokes, float brushDiameter, float gain,
                      const SxImageAlphaByte* texture, float scale)
{
    SxPencilBrush brush (brushDiameter, 1, 1);
    brush.buildTip();
    // Seeding comes last so that the shuffle starts at the first number of the sequence. The
    // entries are seeded before they build their strokes, so the comparison relies on that
    // building drawing nothing from the thread generator.
    seedRandomFloatForTesting (21);
    renderPencilStrokes (canvas, strokes, brush, gain, texture, scale, true);
}

struct SeedScope
{
    // Runs even when an ASSERT leaves the test early, so the next test does not inherit the seed.
    ~SeedScope() { clearRandomFloatSeedForTesting(); }
};
} // namespace

TEST (PencilDrawing, OutlineWorkingSizes)
{
    struct Case { int w, h, ww, wh; };
    // The longer side becomes 1501 and the other follows the aspect ratio: 1500 x 2000 / 3000 + 1
    // = 1001. Small pictures are enlarged too: 1500 x 30 / 40 + 1 = 1126.
    for (const auto& c : { Case { 3000, 2000, 1501, 1001 }, Case { 1000, 3000, 501, 1501 }, Case { 1500, 1500, 1501, 1501 },
                           Case { 40, 30, 1501, 1126 } })
    {
        const auto s = outlineSketchWorkingSize (c.w, c.h);
        EXPECT_EQ (s.width, c.ww) << c.w << " x " << c.h;
        EXPECT_EQ (s.height, c.wh) << c.w << " x " << c.h;
    }
}

TEST (PencilDrawing, OutlineStrokesComeBackInTheSourceSize)
{
    // A 3000 x 2000 picture is sketched at 1501 x 1001; strokes scale by 3000 / 1501
    // and 2000 / 1001, diameters by 3000 / 1501.
    const auto source = drawing (3000, 2000);
    SxImageRgbaBytes work (1501, 1001);
    work.drawImage (*source, { 0, 0, 2999, 1999 }, { 0, 0, 1500, 1000 }, 1);
    // The entry below is given 6.9 and has to cut it to this whole diameter; scaled back, that is
    // 6 x 3000 / 1501, about 11.99.
    SxPencilBrush brush (6, 1, 1);
    std::vector<SxStroke> expected;
    outlineSketchStrokes (work, expected, 200, 4, brush, 0.5f);
    ASSERT_FALSE (expected.empty());
    for (auto& s : expected)
    {
        for (auto& p : s.mLine)
        {
            p.x = p.x * 3000.0f / 1501.0f;
            p.y = p.y * 2000.0f / 1001.0f;
        }
        s.mDiameter = 6.0f * 3000.0f / 1501.0f;
        s.mColor = 0x204060ffu;
    }

    // One default stroke is already in the list, to show that the builder appends.
    std::vector<SxStroke> strokes { SxStroke() };
    buildOutlineSketchStrokes (*source, strokes, 200, 4, 6.9f, 0x204060ffu, 0.5f);
    ASSERT_EQ (strokes.size(), expected.size() + 1);
    EXPECT_EQ (strokes[0].mColor, SxStroke().mColor); // strokes already there are left alone
    strokes.erase (strokes.begin());
    ASSERT_EQ (strokes.size(), expected.size());
    for (size_t i = 0; i < strokes.size(); ++i)
    {
        EXPECT_EQ (strokes[i].mColor, 0x204060ffu);
        EXPECT_FLOAT_EQ (strokes[i].mDiameter, expected[i].mDiameter);
        ASSERT_EQ (strokes[i].mLine.size(), expected[i].mLine.size());
        for (size_t j = 0; j < strokes[i].mLine.size(); ++j)
        {
            EXPECT_FLOAT_EQ (strokes[i].mLine[j].x, expected[i].mLine[j].x);
            EXPECT_FLOAT_EQ (strokes[i].mLine[j].y, expected[i].mLine[j].y);
        }
    }

    std::vector<SxStroke> none;
    buildOutlineSketchStrokes (SxImageRgbaBytes(), none, 200, 4, 6, 0x204060ffu, 0.5f);
    EXPECT_TRUE (none.empty());
}

TEST (PencilDrawing, EntriesDrawTheirStrokesWithThePencil)
{
    const SeedScope scope;
    const auto source = drawing (60, 45);
    const auto texture = randomPlane (17, 13, 5);

    // drawPencilSketch: the segment sketch (radius 10) rendered once.
    {
        SxPencilBrush brush (3, 1, 1);
        std::vector<SxStroke> strokes;
        segmentSketchStrokes (*source, strokes, 300, 9, 10, brush);
        ASSERT_FALSE (strokes.empty());
        SxImageRgbaBytes expected (60, 45);
        // Alpha is the low byte, so this ground is opaque and the final compositing leaves
        // unpainted pixels as they are.
        expected.fill (0xf8f8f8ffu);
        renderAsEntries (expected, strokes, 3.0f, 0.5f, texture.get(), 0.8f); // trunc (3.7)

        SxImageRgbaBytes canvas (60, 45);
        canvas.fill (0xf8f8f8ffu);
        seedRandomFloatForTesting (21);
        drawPencilSketch (*source, canvas, 300, 9, 3.7f, 0.5f, texture.get(), 0.8f);
        EXPECT_TRUE (samePixels (canvas, expected));
    }

    // drawPencilHatching: hatches with seed 0 whatever the seed, then the sketch.
    for (const int seed : { 1, 2 })
    {
        SxPencilBrush brush (3, 1, 1);
        std::vector<SxStroke> strokes;
        generateStampedStrokes (*source, nullptr, 0, 80, 0, 9, 0.5f, 3.7f, 20, brush, strokes, 360, false, true, 0xffffffffu);
        ASSERT_FALSE (strokes.empty());
        // The sketch strokes go behind the hatches in one list. The shuffle swaps by position, so
        // the same strokes gathered in another order would be drawn in another order.
        segmentSketchStrokes (*source, strokes, 80, seed, 10, brush);
        SxImageRgbaBytes expected (60, 45);
        expected.fill (0xf8f8f8ffu);
        // The hatches set the brush up from their first stroke: diameter 3.7 from then on.
        renderAsEntries (expected, strokes, 3.7f, 0.3f, nullptr, 1);

        SxImageRgbaBytes canvas (60, 45);
        canvas.fill (0xf8f8f8ffu);
        seedRandomFloatForTesting (21);
        drawPencilHatching (*source, canvas, 80, seed, 9, 0.5f, 3.7f, 20, 0.3f, nullptr, 1);
        EXPECT_TRUE (samePixels (canvas, expected)) << seed;
    }

    // drawOutlineSketch: the outline strokes in the colour. The work image is always
    // 1501 wide: a wide, low source keeps it small (1501 x 101).
    {
        const auto wide = drawing (1500, 100);
        std::vector<SxStroke> strokes;
        // The builder can act as reference here because the test above checks its points; this
        // comparison is about the brush, colour and rendering that follow.
        buildOutlineSketchStrokes (*wide, strokes, 300, 2, 4, 0x402010ffu, 0.6f);
        ASSERT_FALSE (strokes.empty());
        SxImageRgbaBytes expected (1500, 100);
        expected.fill (0xf8f8f8ffu);
        renderAsEntries (expected, strokes, 4, 0.4f, nullptr, 1);

        SxImageRgbaBytes canvas (1500, 100);
        canvas.fill (0xf8f8f8ffu);
        seedRandomFloatForTesting (21);
        drawOutlineSketch (*wide, canvas, 300, 2, 4, 0.4f, nullptr, 1, 0x402010ffu, 0.6f);
        EXPECT_TRUE (samePixels (canvas, expected));
    }
}

TEST (PencilDrawing, SourceMayBeTheCanvasAndRunsRepeat)
{
    const SeedScope scope;
    const auto source = drawing (60, 45);

    seedRandomFloatForTesting (3);
    // Starts as a copy of the source, so the runs below differ from this one just in source and
    // canvas being the same object, and in the thread count.
    SxImageRgbaBytes separate (*source);
    drawPencilSketch (*source, separate, 300, 4, 3, 0.5f, nullptr, 1);

    for (const int threads : threadCounts())
    {
        ThreadCountScope threadScope (threads);
        seedRandomFloatForTesting (3);
        SxImageRgbaBytes same (*source);
        drawPencilSketch (same, same, 300, 4, 3, 0.5f, nullptr, 1);
        EXPECT_TRUE (samePixels (same, separate)) << threads;
    }
}

TEST (PencilDrawing, HostileDiametersEndFast)
{
    const auto source = drawing (30, 20);
    // No result is expected here: the test passes when the calls return for diameters that are not
    // a number, huge, negative or zero.
    for (const float diameter : { std::numeric_limits<float>::quiet_NaN(), 1.0e6f, -5.0f, 0.0f })
    {
        SxImageRgbaBytes canvas (30, 20);
        drawPencilSketch (*source, canvas, 100, 1, diameter, 0.5f, nullptr, 1);
        drawPencilHatching (*source, canvas, 50, 1, 8, 0.5f, diameter, 0, 0.5f, nullptr, 1);
        SxImageRgbaBytes wideCanvas (300, 10);
        // The low, wide shape keeps the enlarged work image small, at 1501 x 51.
        drawOutlineSketch (*drawing (300, 10), wideCanvas, 100, 1, diameter, 0.5f, nullptr, 1, 0x000000ffu, 0.5f);
    }
    SxImageRgbaBytes empty, canvas (30, 20);
    drawPencilSketch (empty, canvas, 100, 1, 4, 0.5f, nullptr, 1);
    drawOutlineSketch (empty, canvas, 100, 1, 4, 0.5f, nullptr, 1, 0x000000ffu, 0.5f);
}

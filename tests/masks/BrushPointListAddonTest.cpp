// The brush point-list add-on: strokes as data from its line tools, their inversion,
// Fill and Clear, the render modes, full-size rescaling and what a render's copy holds.

#include "masks/addons/BrushPointListAddon.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "filters/brush/SxBrush.h"
#include "tests/effects/LayerTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
SxStrokePoint at (float x, float y) { return { x, y, 1.0f, 0.0f, 0.0f, 0.0f }; }

int paintedBytes (const SxImageAlphaByte& mask)
{
    return (int) std::count_if (mask.pixels, mask.pixels + (size_t) mask.width * (size_t) mask.height, [] (uint8_t b)
                                { return b != 0; });
}

/** Records the areas the layer stack is asked to render. */
struct AreaHost : TestLayerHost
{
    void renderLayers (bool showProgress, const SxBounds* area) override
    {
        TestLayerHost::renderLayers (showProgress, area);

        if (area != nullptr)
            areas.push_back (*area);
    }

    std::vector<SxBounds> areas;
};

struct PointListTest : ::testing::Test
{
    PointListTest()
    {
        host.sourceImage = &source;
        layer.setLayerCallback (&host);
        addon = new BrushPointListAddon (&layer, false); // the layer owns it
        BrushPointListAddon::brushSize = 20.0f;
        BrushPointListAddon::brushOpacity = 1.0f;
    }

    ~PointListTest() override { BrushPointListAddon::brushSize = 120.0f; }

    /** One stroke reported by the tool (or none: a tool the add-on does not know). */
    void drawStroke (SxBrushLineTool* tool, std::vector<SxStrokePoint> points)
    {
        for (auto& p : points)
            addon->lineSegment (tool, p, p, tool != nullptr ? tool->getBrush() : brush, false);

        addon->strokeCompleted (tool, points);
    }

    SxImageRgbaBytes source { 100, 80 };
    AreaHost host;
    Layer layer;
    BrushPointListAddon* addon = nullptr;
    SxBrush brush { 20.0f, 1.0f, 1.0f };
};
} // namespace

TEST_F (PointListTest, EraseStrokesAreStyleOneAndInvertingSwapsTheStyles)
{
    addon->createTools (&layer);
    drawStroke (addon->brushOffTool, { at (10, 10), at (20, 10) });
    drawStroke (addon->brushOnTool, { at (30, 30) });

    ASSERT_EQ (addon->strokes.size(), 2u);
    EXPECT_EQ (addon->strokes[0].strokeStyle, 1);
    EXPECT_EQ (addon->strokes[1].strokeStyle, 0);
    EXPECT_EQ (addon->strokes[0].mDiameter, 20.0f);
    EXPECT_EQ (addon->strokes[0].mColor, 0u);
    EXPECT_EQ (addon->strokes[0].mLine.size(), 2u);
    EXPECT_FALSE (addon->strokeInProgress);
    EXPECT_TRUE (addon->pendingPoints.empty());

    addon->strokes[1].strokeStyle = 7;
    addon->invertStrokes();
    EXPECT_EQ (addon->strokes[0].strokeStyle, 0);
    EXPECT_EQ (addon->strokes[1].strokeStyle, 1);
    EXPECT_TRUE (addon->filled);
}

TEST_F (PointListTest, FillAndClearRemoveTheStrokesAndSetTheFlag)
{
    addon->createTools (&layer);
    auto* panel = addon->brushOnTool->toolUIComponent.get();
    const auto find = [panel] (const char* name)
    { return panel->findChildWithID (name); };

    drawStroke (addon->brushOnTool, { at (10, 10) });
    layer.controlChanged (find ("fillButton1"));
    EXPECT_TRUE (addon->strokes.empty());
    EXPECT_TRUE (addon->filled);

    drawStroke (addon->brushOnTool, { at (10, 10) });
    layer.controlChanged (find ("clearButton1"));
    EXPECT_TRUE (addon->strokes.empty());
    EXPECT_FALSE (addon->filled);

    layer.controlChanged (find ("invertButton1"));
    EXPECT_TRUE (addon->filled);
}

TEST_F (PointListTest, ModeOneDrawsEachPendingPointOnce)
{
    addon->lineSegment (nullptr, at (40, 40), at (40, 40), brush, false);
    addon->lineSegment (nullptr, at (44, 40), at (40, 40), brush, false);

    SxImageAlphaByte first (100, 80), second (100, 80);
    addon->renderToMask (first, 1);
    addon->renderToMask (second, 1);
    EXPECT_GT (paintedBytes (first), 0);
    EXPECT_EQ (paintedBytes (second), 0);

    // Modes 2 and 3 still hold the whole stroke being drawn; 0 only the finished ones.
    SxImageAlphaByte whole (100, 80), finished (100, 80);
    addon->renderToMask (whole, 3);
    addon->renderToMask (finished, 0);
    EXPECT_EQ (paintedBytes (whole), paintedBytes (first));
    EXPECT_EQ (paintedBytes (finished), 0);
}

TEST_F (PointListTest, AFullSizeRenderRescalesTheStrokesAndRestoresThemExactly)
{
    drawStroke (nullptr, { at (100.5f, 20.25f), at (999, 1) });
    const auto before = addon->strokes[0];

    SxImageRgbaBytes working (1000, 750), full (4000, 3000);
    addon->beginFullSizeRender (&working, &full);
    ASSERT_EQ (addon->strokes[0].mLine.size(), 2u);
    EXPECT_FLOAT_EQ (addon->strokes[0].mLine[0].x, 402.0f);
    EXPECT_FLOAT_EQ (addon->strokes[0].mLine[0].y, 81.0f);
    EXPECT_FLOAT_EQ (addon->strokes[0].mDiameter, 80.0f);

    addon->endFullSizeRender (&working, &full);
    EXPECT_EQ (addon->strokes[0].mLine, before.mLine);
    EXPECT_EQ (addon->strokes[0].mDiameter, before.mDiameter);

    addon->endFullSizeRender (&working, &full); // an end without a begin keeps the strokes
    EXPECT_EQ (addon->strokes.size(), 1u);
}

TEST_F (PointListTest, KeysAreIgnoredWhileAStrokeIsDrawn)
{
    addon->createTools (&layer);
    addon->lineSegment (addon->brushOnTool, at (5, 5), at (5, 5), brush, false);
    EXPECT_FALSE (layer.keyPressed (juce::KeyPress (']')));
    EXPECT_EQ (BrushPointListAddon::brushSize, 20.0f);

    std::vector<SxStrokePoint> points { at (5, 5) };
    addon->strokeCompleted (addon->brushOnTool, points);
    EXPECT_TRUE (layer.keyPressed (juce::KeyPress (']')));
    EXPECT_EQ (BrushPointListAddon::brushSize, 45.0f);
    EXPECT_EQ (addon->brushOffTool->size, 45.0f);
}

TEST_F (PointListTest, TheDabAreaIsClippedToTheImageAndNoImageAsksNoRender)
{
    addon->lineSegment (nullptr, at (2, 78), at (2, 78), brush, false);
    EXPECT_TRUE (host.areas.empty()); // a layer outside a stack marks itself changed only
    EXPECT_TRUE (layer.needsRendering());

    // In a stack, the area reaches the application: the point +- 11 inside 100 x 80.
    LayerManager manager;
    manager.callback = &host;
    std::unique_ptr<Layer> owned = std::make_unique<Layer>();
    auto* stacked = owned.get();
    ASSERT_TRUE (manager.addLayer (owned));
    stacked->setLayerCallback (&host);
    auto* inStack = new BrushPointListAddon (stacked, false);
    inStack->lineSegment (nullptr, at (2, 78), at (2, 78), brush, false);
    ASSERT_EQ (host.areas.size(), 1u);
    EXPECT_EQ (host.areas.back(), (SxBounds { 0.0f, 67.0f, 13.0f, 79.0f }));

    // With neither an output nor a source image the point is kept and nothing renders.
    host.sourceImage = nullptr;
    inStack->lineSegment (nullptr, at (5, 5), at (5, 5), brush, false);
    EXPECT_EQ (host.areas.size(), 1u);
    EXPECT_EQ (inStack->pendingPoints.size(), 2u);
}

TEST_F (PointListTest, PointsACancelledRenderTookAreDrawnByTheNextOne)
{
    addon->lineSegment (nullptr, at (20, 20), at (20, 20), brush, false);
    auto cancelled = layer.snapshotForRender(); // planned, then cancelled before it drew

    addon->lineSegment (nullptr, at (60, 20), at (20, 20), brush, false);
    const auto next = layer.snapshotForRender();
    LayerRenderContext ctx;
    ctx.snapshot = next.get();
    SxImageAlphaByte drawn (100, 80);
    addon->renderToMask (drawn, 1, ctx);
    EXPECT_GT (drawn.getPixel (20, 20), 0);
    EXPECT_GT (drawn.getPixel (60, 20), 0);

    // Drawn once: the next copy holds only what came after, and the live list lets go.
    addon->lineSegment (nullptr, at (90, 70), at (60, 20), brush, false);
    const auto later = layer.snapshotForRender();
    ctx.snapshot = later.get();
    SxImageAlphaByte again (100, 80);
    addon->renderToMask (again, 1, ctx);
    EXPECT_EQ (again.getPixel (20, 20), 0);
    EXPECT_EQ (again.getPixel (60, 20), 0);
    EXPECT_GT (again.getPixel (90, 70), 0);

    // The user went on drawing after the copy: the render still reads its copy.
    addon->lineSegment (nullptr, at (10, 70), at (90, 70), brush, false);
    SxImageAlphaByte copyOnly (100, 80);
    addon->renderToMask (copyOnly, 3, ctx);
    EXPECT_EQ (copyOnly.getPixel (10, 70), 0);
    (void) cancelled;
}

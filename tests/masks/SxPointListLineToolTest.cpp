// The point-list line tool in the application window: a 300 x 200 picture at zoom 2 with its
// origin at view (10, 10), so image (x, y) is view (10 + 2x, 10 + 2y).

#include "core/geometry/SxPolyline.h"
#include "masks/tools/SxPointListLineTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/effects/ToolTestSupport.h"
#include "tests/masks/MaskToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct LineOwner : SxPointListLineToolCallback
{
    void pointClicked (SxStrokePoint point, bool flag) override
    {
        clicks.push_back (point);
        flags.push_back (flag);
    }

    void pointListCompleted (std::vector<SxStrokePoint> points, bool flag) override
    {
        lines.push_back (std::move (points));
        flags.push_back (flag);
    }

    std::vector<SxStrokePoint> clicks;
    std::vector<std::vector<SxStrokePoint>> lines;
    std::vector<bool> flags;
};

class PointListLineTest : public ToolWindowTest<SxPointListLineTool>
{
protected:
    void SetUp() override
    {
        open (packedPixel (255, 30, 60, 90), std::make_unique<SxPointListLineTool> ("lineTool", juce::Image(), juce::Image(), juce::Image(), true));
        tool->callback = &owner;
    }

    juce::Point<float> image (float x, float y) { return window->at (x, y); }

    void hold (juce::Point<float> p) { window->mouse (p, juce::ModifierKeys::leftButtonModifier); }

    LineOwner owner;
};

std::vector<float> xsOf (const std::vector<SxStrokePoint>& points)
{
    std::vector<float> xs;

    for (const auto& p : points)
        xs.push_back (p.x);

    return xs;
}
} // namespace

TEST_F (PointListLineTest, AClickReportsThePointAndNoList)
{
    window->clickAt (image (40.0f, 30.0f));
    ASSERT_EQ (owner.clicks.size(), 1u);
    EXPECT_EQ (owner.clicks[0], (SxStrokePoint { 40.0f, 30.0f, 1.0f }));
    EXPECT_TRUE (owner.lines.empty());
    EXPECT_EQ (owner.flags, (std::vector<bool> { true }));
    EXPECT_FALSE (tool->drawing);
}

TEST_F (PointListLineTest, DragsAppendOnePointPerImagePixelAndTheReleaseReportsATenPixelList)
{
    window->waitPastDoubleClick();
    hold (image (20.0f, 20.0f));
    hold (image (30.5f, 20.0f)); // 10.5 pixels: ten points, one apart
    EXPECT_EQ (xsOf (tool->points), (std::vector<float> { 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30 }));
    EXPECT_EQ (tool->lastPoint.x, 30.5f);

    hold (image (31.0f, 20.0f)); // under a pixel: nothing, the last point stays
    EXPECT_EQ (tool->points.size(), 11u);
    hold (image (31.5f, 20.0f)); // from the pointer, not from the last appended point
    EXPECT_EQ (tool->points.back().x, 31.5f);
    EXPECT_EQ (tool->dirtyBounds, (SxBounds { 20.0f, 20.0f, 31.0f, 20.0f }));

    for (float x = 40.0f; x <= 120.0f; x += 10.0f)
        hold (image (x, 20.0f + (x - 40.0f) * 0.5f));

    window->mouse (image (123.0f, 61.5f), {});
    ASSERT_EQ (owner.lines.size(), 1u);
    const auto& line = owner.lines[0];
    ASSERT_GE (line.size(), 10u);
    EXPECT_EQ (line.front(), (SxStrokePoint { 20.0f, 20.0f, 1.0f }));
    EXPECT_EQ (line.back(), (SxStrokePoint { 123.0f, 61.5f, 1.0f })); // always the release point

    for (size_t i = 1; i + 1 < line.size(); ++i)
        EXPECT_NEAR (distanceBetween (line[i - 1], line[i]), 10.0f, 0.5f) << i;

    EXPECT_TRUE (owner.clicks.empty());

    // The tool keeps the whole line until the next press.
    EXPECT_EQ (tool->points.back(), line.back());
    EXPECT_GT (tool->points.size(), line.size());
}

TEST_F (PointListLineTest, ThePreviewIsAGreyUnderWhiteOutlineWithRingsAtTheEnds)
{
    window->waitPastDoubleClick();
    hold (image (20.0f, 50.0f));

    for (float x = 30.0f; x <= 120.0f; x += 10.0f)
        hold (image (x, 50.0f));

    auto shot = window->snapshot();
    saveTestShot (shot, "point-list-line.png");
    EXPECT_EQ (shot.getPixelAt (150, 110), juce::Colours::white); // on the line (view y 110)
    EXPECT_NEAR (shot.getPixelAt (150, 111).getRed(), (30 + 128) / 2, 3); // the grey 3 wide reaches half into this row
    const auto picture = shot.getPixelAt (150, 130);
    EXPECT_EQ (picture.getRed(), 30);

    // A ring of 10 around the first point: grey and white 5 pixels above it.
    EXPECT_GT (shot.getPixelAt (50, 105).getRed(), 120);
    EXPECT_EQ (shot.getPixelAt (48, 112), picture); // inside the ring, before the line's start

    // The cache strokes only new segments; a change of view rebuilds it at the new zoom.
    EXPECT_EQ (tool->strokedCount, (int) tool->points.size());
    window->view().setZoomAndOffset (1.0f, 10.0f, 10.0f);
    tool->viewChanged();
    EXPECT_EQ (tool->strokedCount, 0);
    EXPECT_TRUE (tool->outline.empty());
    shot = window->snapshot();
    EXPECT_EQ (shot.getPixelAt (80, 60), juce::Colours::white); // image (70, 50) at zoom 1
    EXPECT_NE (shot.getPixelAt (150, 110), juce::Colours::white); // nothing left at the old place
    EXPECT_EQ (tool->outline.size(), 2u); // 100 segments stroked again, in pieces of 64
    EXPECT_EQ (tool->outline[0].segments, SxPointListLineTool::outlinePieceSegments);

    window->mouse (image (120.0f, 50.0f), {});
    EXPECT_EQ (window->snapshot().getPixelAt (80, 60), window->snapshot().getPixelAt (80, 70)); // drawing ended
}

TEST_F (PointListLineTest, RenderWhileDrawingAsksForTheStepBoxesAndPaintsNoOutline)
{
    tool->renderWhileDrawing = true;
    window->app->renderPending = false;
    window->app->pendingRenderArea = SxBounds::empty();
    window->waitPastDoubleClick();
    hold (image (20.0f, 20.0f));
    EXPECT_TRUE (window->app->renderPending);
    hold (image (40.0f, 35.0f));
    EXPECT_LE (window->app->pendingRenderArea.left, 20.0f);
    EXPECT_GE (window->app->pendingRenderArea.right, 40.0f);
    EXPECT_GE (window->app->pendingRenderArea.bottom, 35.0f);

    EXPECT_EQ (window->snapshot().getPixelAt (70, 65).getRed(), 30); // image (30, 27.5): no outline
    window->mouse (image (40.0f, 35.0f), {});
    EXPECT_EQ (owner.lines.size(), 1u);
}

TEST (PointListLineTouch, APinchReportsNothingAndAnEndlessDragStopsAtTheCap)
{
    TouchHostApp app;
    TestDocument view (400, 300, { 200, 100 });
    LineOwner owner;
    SxPointListLineTool tool ("lineTool", {}, {}, {}, false);
    tool.callback = &owner;
    tool.document = &view;

    pinchAndLift (tool, view, { 50, 50 }, { 150, 50 }, { 0, 50 });
    EXPECT_EQ (view.zooms.size(), 1u);
    EXPECT_FALSE (tool.gestureActive);
    EXPECT_TRUE (owner.lines.empty());
    EXPECT_TRUE (owner.clicks.empty());

    // At a zoom of 1/1000 a drag across the view is millions of image pixels.
    view.zoom = 0.001f;
    view.offset = {};
    view.setTouches ({ pointerEvent (view, { 0, 10 }, { 0, 10 }) });
    tool.mouseDown (view.touch (0));
    view.replaceTouch (0, pointerEvent (view, { 4500, 10 }, { 0, 10 }));
    tool.mouseDrag (view.touch (0));
    EXPECT_EQ (tool.points.size(), maxResampledPoints);
    view.activeEvents.clear();
    tool.mouseUp (pointerEvent (view, { 4500, 10 }, { 0, 10 }));
    ASSERT_EQ (owner.lines.size(), 1u);
    EXPECT_LE (owner.lines[0].size(), maxResampledPoints);
}

// The drawing canvas: where its dabs land on targets of other sizes, how a drag spaces
// them, the brush sizes, clearing, redrawing and the mouse rules, with events through the
// window's peer.

#include "core/image/SxImageAlphaByte.h"
#include "extras/drawing/SxDrawOnCanvasComponent.h"
#include "filters/brush/SxBrush.h"
#include "tests/extras/DrawingTestSupport.h"
#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
std::unique_ptr<SxImageAlphaByte> whitePaper (int width, int height)
{
    auto image = std::make_unique<SxImageAlphaByte> (width, height);
    std::memset (image->pixels, 255, (size_t) width * (size_t) height);
    return image;
}

/** The ink-weighted centre of everything below white: where a dab landed. */
juce::Point<double> inkCentre (const SxImageAlphaByte& image)
{
    double sum = 0, sx = 0, sy = 0;

    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const double ink = 255 - image.getPixel (x, y);
            sum += ink;
            sx += ink * x;
            sy += ink * y;
        }

    return sum > 0 ? juce::Point<double> (sx / sum, sy / sum) : juce::Point<double> (-1, -1);
}

bool allWhite (const SxImageAlphaByte& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.getPixel (x, y) != 255)
                return false;

    return true;
}

/** Whether the canvas shows every byte of the target as opaque grey. */
bool displayMatches (SxDrawOnCanvasComponent& canvas, const SxImageAlphaByte& image)
{
    const juce::Image::BitmapData data (canvas.displayImage, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const auto v = image.getPixel (x, y);

            if (data.getPixelColour (x, y) != juce::Colour (v, v, v))
                return false;
        }

    return true;
}

/** A 700 x 250 canvas at (20, 20) of its own window. */
struct CanvasWindow : GuiTestWindow
{
    CanvasWindow() : GuiTestWindow (740, 290)
    {
        addAndMakeVisible (canvas);
        canvas.setBounds (20, 20, drawingCanvasWidth, drawingCanvasHeight);
        pumpMessages();
    }

    juce::Point<float> at (float x, float y) const { return { x + 20.0f, y + 20.0f }; }

    StrokeRecorder recorder;
    SxDrawOnCanvasComponent canvas { "signatureDrawnComponent", &recorder };
};
} // namespace

// Target pixels per canvas pixel are the float quotients of the sizes: equal sizes and
// whole multiples map as before, other sizes spread over the whole target.
TEST (DrawingCanvas, StampsWhereTheMouseMapsOnTargetsOfEverySize)
{
    struct Case { int width, height; float px, py; double ex, ey; };
    const Case cases[] = {
        { 700, 250, 100.0f, 50.0f, 100.0, 50.0 },                 // 1:1
        { 1400, 500, 100.0f, 50.0f, 200.0, 100.0 },                // twice
        { 1000, 400, 350.0f, 200.0f, 350.0 * 10 / 7, 200.0 * 1.6 }, // 10/7 across, 1.6 down
        { 350, 125, 300.0f, 200.0f, 150.0, 100.0 },                // a smaller target: half
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        CanvasWindow w;
        auto paper = whitePaper (c.width, c.height);
        w.canvas.setTarget (paper.get());

        w.click (w.at (c.px, c.py));

        const auto centre = inkCentre (*paper);
        EXPECT_NEAR (centre.x, c.ex, 1.0);
        EXPECT_NEAR (centre.y, c.ey, 1.0);
        ASSERT_EQ (w.recorder.reports, 1);
        ASSERT_EQ (w.recorder.last.size(), 1u);
        EXPECT_EQ (w.recorder.last[0][0].x, c.px); // points stay in canvas pixels
        EXPECT_TRUE (displayMatches (w.canvas, *paper)); // the copied region held the whole dab
    }
}

// Diameter 15: spacing 15 / 7 and r = 15 / 2 + 1 = 8; a 10-pixel drag appends
// trunc (10 / (15 / 7)) = 4 points 15 / 7 apart, the rest waits for the next event.
TEST (DrawingCanvas, DragAppendsPointsAtOneSeventhOfTheTip)
{
    CanvasWindow w;
    auto paper = whitePaper (700, 250);
    w.canvas.setTarget (paper.get());

    const float spacing = 15.0f / 7.0f;
    EXPECT_FLOAT_EQ (w.canvas.getDabSpacing(), spacing);
    EXPECT_EQ (w.canvas.getDabReach(), juce::Point<float> (8.0f, 8.0f));

    // The tip keeps its size on the target: the box shrinks over a larger target and
    // grows over a smaller one, so it always covers the dab.
    auto large = whitePaper (1400, 1000), small = whitePaper (350, 125);
    w.canvas.setTarget (large.get());
    EXPECT_EQ (w.canvas.getDabReach(), juce::Point<float> (4.0f, 2.0f));
    w.canvas.setTarget (small.get());
    EXPECT_EQ (w.canvas.getDabReach(), juce::Point<float> (16.0f, 16.0f));
    w.canvas.setTarget (paper.get());

    w.press (w.at (100, 100));
    EXPECT_EQ (w.canvas.dirtyBounds, (SxBounds { 92, 92, 108, 108 }));
    w.dragTo (w.at (110, 100));

    ASSERT_EQ (w.canvas.strokes.size(), 1u);
    const auto& stroke = w.canvas.strokes[0];
    ASSERT_EQ (stroke.size(), 5u);

    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_NEAR (stroke[(size_t) i].x, 100.0f + (float) i * spacing, 1.0e-4f);
        EXPECT_FLOAT_EQ (stroke[(size_t) i].y, 100.0f);
        EXPECT_FLOAT_EQ (stroke[(size_t) i].pressure, 1.0f);
    }

    // The box spans the new dabs and the mouse: from the first new point to 110 + 8.
    EXPECT_NEAR (w.canvas.dirtyBounds.left, 100.0f + spacing - 8.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (w.canvas.dirtyBounds.right, 118.0f);

    // The next event goes on from the last appended point (108.57): 3.43 pixels, one dab.
    w.dragTo (w.at (112, 100));
    ASSERT_EQ (w.canvas.strokes[0].size(), 6u);
    EXPECT_NEAR (w.canvas.strokes[0][5].x, 100.0f + 5.0f * spacing, 1.0e-4f);
    w.release (w.at (112, 100));
}

// A move shorter than the spacing adds nothing but still copies the target around the
// mouse into the display.
TEST (DrawingCanvas, ShortDragAddsNothingButShowsTheRegion)
{
    CanvasWindow w;
    auto paper = whitePaper (700, 250);
    w.canvas.setTarget (paper.get());

    w.press (w.at (200, 100));
    paper->setPixel (17, 201, 100); // drawn meanwhile by someone else
    w.dragTo (w.at (201, 100));

    EXPECT_EQ (w.canvas.strokes[0].size(), 1u);
    EXPECT_EQ (w.canvas.displayImage.getPixelAt (201, 100), juce::Colour (17, 17, 17));
    EXPECT_EQ (w.canvas.displayImage.getPixelAt (400, 100), juce::Colours::white); // not refreshed beyond the box
    w.release (w.at (201, 100));
}

TEST (DrawingCanvas, BrushSizeIsTruncatedAndKeptInRange)
{
    SxDrawOnCanvasComponent canvas ("c", nullptr);
    EXPECT_EQ (canvas.brush->diameter, 15.0f);

    const std::pair<float, float> cases[] = { { 12.7f, 12.0f }, { 0.3f, 1.0f }, { -5.0f, 1.0f }, { 1.0e9f, 500.0f },
                                              { INFINITY, 500.0f }, { 499.9f, 499.0f } };

    for (const auto& [size, diameter] : cases)
    {
        canvas.setBrushSize (size);
        EXPECT_EQ (canvas.brush->diameter, diameter) << size;
    }

    canvas.setBrushSize (NAN);
    EXPECT_EQ (canvas.brush->diameter, 499.0f);
}

TEST (DrawingCanvas, ClearWhitensTheTargetWithoutTellingAnyone)
{
    CanvasWindow w;
    auto paper = whitePaper (700, 250);
    w.canvas.setTarget (paper.get());
    w.click (w.at (50, 50));
    ASSERT_FALSE (allWhite (*paper));
    const int reports = w.recorder.reports;

    w.canvas.clear();

    EXPECT_TRUE (allWhite (*paper));
    EXPECT_TRUE (w.canvas.strokes.empty());
    EXPECT_EQ (w.recorder.reports, reports);
    EXPECT_EQ (w.canvas.displayImage.getPixelAt (50, 50), juce::Colours::white);
}

TEST (DrawingCanvas, IgnoresTheMouseWhenDisabledOrWithoutTarget)
{
    CanvasWindow w;
    auto paper = whitePaper (700, 250);

    // No target: nothing to draw into.
    w.press (w.at (60, 60));
    w.dragTo (w.at (90, 60));
    w.release (w.at (90, 60));
    EXPECT_TRUE (w.canvas.strokes.empty());
    EXPECT_EQ (w.recorder.reports, 0);

    w.canvas.setTarget (paper.get());
    w.canvas.drawingEnabled = false;
    w.press (w.at (60, 60));
    w.dragTo (w.at (90, 60));
    w.release (w.at (90, 60));

    EXPECT_TRUE (allWhite (*paper));
    EXPECT_TRUE (w.canvas.strokes.empty());
    EXPECT_EQ (w.recorder.reports, 0);
}

// Clear in the middle of a gesture empties the list: the drag goes on as a new stroke.
TEST (DrawingCanvas, DragAfterTheListWasEmptiedStartsAStroke)
{
    CanvasWindow w;
    auto paper = whitePaper (700, 250);
    w.canvas.setTarget (paper.get());

    w.press (w.at (100, 100));
    w.canvas.clear();
    w.dragTo (w.at (150, 120));

    ASSERT_EQ (w.canvas.strokes.size(), 1u);
    ASSERT_EQ (w.canvas.strokes[0].size(), 1u);
    EXPECT_EQ (w.canvas.strokes[0][0].x, 150.0f);
    EXPECT_EQ (w.canvas.strokes[0][0].y, 120.0f);
    EXPECT_LT (paper->getPixel (150, 120), 255);
    w.release (w.at (150, 120));
    EXPECT_EQ (w.recorder.last.size(), 1u);
}

// redrawStrokes whitens the target and stamps each stroke carried from 700 x 250 to the
// target's size; strokes set by setStrokes are not stamped until then.
TEST (DrawingCanvas, RedrawStrokesStretchesTheCanvasSpaceOverTheTarget)
{
    SxDrawOnCanvasComponent canvas ("c", nullptr);
    canvas.setSize (350, 125); // the component's own size plays no part in the redraw
    auto paper = whitePaper (1400, 1000);
    paper->setPixel (0, 5, 5);
    canvas.setTarget (paper.get());

    SxStrokePoint p;
    p.x = 350.0f;
    p.y = 125.0f;
    canvas.setStrokes ({ { p } });
    EXPECT_EQ (paper->getPixel (700, 500), 255);

    canvas.redrawStrokes();

    EXPECT_EQ (paper->getPixel (5, 5), 255);
    const auto centre = inkCentre (*paper);
    EXPECT_NEAR (centre.x, 700.0, 1.0);
    EXPECT_NEAR (centre.y, 500.0, 1.0);
    EXPECT_LT (canvas.displayImage.getPixelAt (700, 500).getRed(), 255);
}

// Off screen, the region is copied but no window is asked to paint.
TEST (DrawingCanvas, RenderRegionClipsToTheTargetAndNeedsNoWindow)
{
    SxDrawOnCanvasComponent canvas ("c", nullptr);
    canvas.setSize (700, 250);
    auto paper = whitePaper (700, 250);
    canvas.setTarget (paper.get());
    paper->setPixel (0, 0, 0);
    paper->setPixel (0, 699, 249);

    canvas.renderRegion ({ -50, -50, 5000, 5000 });

    EXPECT_EQ (canvas.displayImage.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (canvas.displayImage.getPixelAt (699, 249), juce::Colours::black);
}

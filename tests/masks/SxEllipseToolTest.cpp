// The ellipse tool in the application window: a 300 x 200 picture at zoom 2 with its
// origin at view (10, 10), so image point (x, y) is view (10 + 2x, 10 + 2y). Mouse events go
// through the window's peer.

#include "masks/tools/SxEllipseTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/effects/ToolTestSupport.h"
#include "tests/masks/MaskToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

class EllipseToolTest : public ToolWindowTest<SxEllipseTool>
{
protected:
    void SetUp() override
    {
        open (packedPixel (255, 40, 40, 40), std::make_unique<SxEllipseTool> ("ellipseTool", juce::Image(), juce::Image(), juce::Image()));
        tool->callback = &owner;
    }

    EllipseOwner owner;
};
} // namespace

TEST_F (EllipseToolTest, AddStopsAtFourAndDeleteKeepsTheLastUnlessAllowed)
{
    for (int i = 0; i < 4; ++i)
    {
        auto e = makeEllipse (50.0f + 20.0f * (float) i, 50.0f, 10.0f, 10.0f, 0.0, false);
        tool->addEllipse (e);
        EXPECT_TRUE (e.flag); // the caller's record is marked too
    }

    ASSERT_EQ (owner.list.size(), 4u);
    EXPECT_EQ (owner.changes, 4);
    EXPECT_EQ (std::count_if (owner.list.begin(), owner.list.end(), [] (const SxEllipse& e) { return e.flag; }), 1);
    EXPECT_TRUE (owner.list.back().flag);

    auto fifth = makeEllipse (10.0f, 10.0f, 5.0f, 5.0f, 0.0, false);
    tool->addEllipse (fifth);
    EXPECT_EQ (owner.list.size(), 4u);
    EXPECT_EQ (owner.changes, 4);

    // Deleting the selected last one selects the first of those left.
    tool->deleteSelectedEllipses (false);
    ASSERT_EQ (owner.list.size(), 3u);
    EXPECT_TRUE (owner.list.front().flag);
    EXPECT_EQ (owner.changes, 5);

    owner.list.resize (1);
    tool->deleteSelectedEllipses (false);
    EXPECT_EQ (owner.list.size(), 1u);
    EXPECT_EQ (owner.changes, 5);
    tool->deleteSelectedEllipses (true);
    EXPECT_TRUE (owner.list.empty());
    EXPECT_EQ (owner.changes, 6);
    tool->deleteSelectedEllipses (true); // an empty list: nothing, no report
    EXPECT_EQ (owner.changes, 6);
}

TEST_F (EllipseToolTest, APressGrabsTheNearestHandleWithTiesToTheLowestAndTheCentreLast)
{
    // Centre image (150, 100) = view (310, 210); radii 10 x 40 image = 20 x 80 view: handle 0
    // at view (310, 130), 1 at (330, 210), 2 at (310, 290), 3 at (290, 210).
    owner.list = { makeEllipse (150.0f, 100.0f, 10.0f, 40.0f) };

    const struct
    {
        float x, y;
        int mode;
    } cases[] = {
        { 320, 210, SxEllipseTool::modeRight }, // 10 from handle 1 and from the centre
        { 300, 210, SxEllipseTool::modeLeft }, // 10 from handle 3 and from the centre
        { 310, 200, SxEllipseTool::modeMove }, // the centre handle
        { 310, 140, SxEllipseTool::modeTop },
        { 310, 275, SxEllipseTool::modeBottom },
        { 310, 250, SxEllipseTool::modeMove }, // 40 from the centre and handle 2, inside
        { 312, 170, SxEllipseTool::modeMove }, // 40 from handle 0 and 40 from the centre, inside
        { 600, 400, SxEllipseTool::modeIdle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        window->waitPastDoubleClick();
        window->mouse (view (c.x, c.y), juce::ModifierKeys::leftButtonModifier);
        EXPECT_EQ (tool->dragMode, c.mode);
        EXPECT_TRUE (tool->pressed);
        window->mouse (view (c.x, c.y), {});
        EXPECT_FALSE (tool->pressed);
        tool->overlayHidden = false;
    }

    EXPECT_EQ (owner.changes, 0);
}

TEST_F (EllipseToolTest, ASideHandleSetsItsRadiusAboveTwentyPixelsAndAlwaysTurns)
{
    struct Case
    {
        float toX, toY; // view
        bool shiftHeld;
        float rx, ry;
        float angle;
    };

    // Centre image (150, 100) = view (310, 210); handle 1 at view (510, 210) for radius 100.
    const Case cases[] = {
        { 610, 210, true, 150.0f, 75.0f, 0.0f }, // Shift: radius y follows 100 -> 150
        { 610, 210, false, 150.0f, 50.0f, 0.0f },
        { 310, 240, false, 100.0f, 50.0f, halfPi - std::atan2 (0.0f, 30.0f) }, // 15 image pixels: radius kept
        { 310, 240, true, 100.0f, 50.0f, halfPi }, // Shift changes nothing either
        { 310, 260, false, 25.0f, 50.0f, halfPi }, // 25 image pixels below: the axis turns down
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.toX) + ", " + juce::String (c.toY) + (c.shiftHeld ? " shift" : ""));
        owner.list = { makeEllipse (150.0f, 100.0f, 100.0f, 50.0f) };
        owner.changes = 0;
        window->gesture (view (510, 210), { view (c.toX, c.toY) }, c.shiftHeld ? shift : juce::ModifierKeys());

        const auto& e = owner.list[0];
        EXPECT_FLOAT_EQ (e.radii.x, c.rx);
        EXPECT_FLOAT_EQ (e.radii.y, c.ry);
        EXPECT_NEAR (e.angle, c.angle, 1e-6);
        EXPECT_EQ (e.center, (SxStrokePoint { 150.0f, 100.0f, 1.0f }));
        EXPECT_EQ (owner.changes, 1);
    }

    // The bottom handle turns the other axis and adds a half turn.
    owner.list = { makeEllipse (150.0f, 100.0f, 100.0f, 50.0f) };
    window->gesture (view (310, 310), { view (350, 310) }); // 20 right, 50 down in image pixels
    EXPECT_NEAR (owner.list[0].angle, -std::atan2 (40.0f, 100.0f) + juce::MathConstants<float>::pi, 1e-6);
    EXPECT_NEAR (owner.list[0].radii.y, std::hypot (20.0f, 50.0f), 1e-4);
}

TEST_F (EllipseToolTest, MovingReportsOnlyAChangedPlaceAndSelectionPressesDragNothing)
{
    owner.list = { makeEllipse (150.0f, 100.0f, 60.0f, 40.0f), makeEllipse (40.0f, 40.0f, 20.0f, 20.0f, 0.0, false) };

    // Grabbed 40 view pixels right of the centre (inside, away from every handle): the grab
    // offset is kept.
    window->gesture (view (350, 210), { view (370, 230), view (390, 250) });
    EXPECT_EQ (owner.list[0].center, (SxStrokePoint { 170.0f, 120.0f, 1.0f }));
    EXPECT_EQ (owner.changes, 1);

    // Dropped where it was picked up: no report.
    window->gesture (view (390, 250), { view (420, 270), view (390, 250) });
    EXPECT_EQ (owner.list[0].center, (SxStrokePoint { 170.0f, 120.0f, 1.0f }));
    EXPECT_EQ (owner.changes, 1);

    // A press inside the unselected ellipse moves the selection there and drags nothing.
    window->gesture (view (95, 95), { view (120, 120) });
    EXPECT_FALSE (owner.list[0].flag);
    EXPECT_TRUE (owner.list[1].flag);
    EXPECT_EQ (tool->dragMode, SxEllipseTool::modeSelected);
    EXPECT_EQ (owner.list[1].center, (SxStrokePoint { 40.0f, 40.0f, 1.0f }));
    EXPECT_EQ (owner.changes, 1);
    EXPECT_FALSE (tool->overlayHidden);
}

TEST_F (EllipseToolTest, AClickOnEmptyCanvasTogglesTheOverlayAndAGrabShowsItAgain)
{
    owner.list = { makeEllipse (150.0f, 100.0f, 30.0f, 20.0f) };

    window->clickAt (view (600, 400));
    EXPECT_TRUE (tool->overlayHidden);
    window->clickAt (view (600, 400));
    EXPECT_FALSE (tool->overlayHidden);

    window->clickAt (view (600, 400));
    EXPECT_TRUE (tool->overlayHidden);
    window->gesture (view (600, 400), { view (620, 400) }); // a drag on empty canvas is no click
    EXPECT_FALSE (tool->overlayHidden);

    window->clickAt (view (600, 400));
    window->clickAt (view (310, 210)); // the centre handle
    EXPECT_FALSE (tool->overlayHidden);

    window->clickAt (view (600, 400));
    tool->setSelected (false);
    tool->setSelected (true);
    EXPECT_FALSE (tool->overlayHidden);
}

TEST_F (EllipseToolTest, AListEmptiedDuringADragIsLeftAlone)
{
    owner.list = { makeEllipse (150.0f, 100.0f, 60.0f, 40.0f) };
    window->waitPastDoubleClick();
    window->mouse (view (330, 210), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (tool->dragMode, SxEllipseTool::modeMove);

    owner.list.clear();
    window->mouse (view (360, 230), juce::ModifierKeys::leftButtonModifier);
    window->mouse (view (360, 230), {});
    EXPECT_TRUE (owner.list.empty());
    EXPECT_EQ (owner.changes, 0);
}

TEST_F (EllipseToolTest, TheOverlayDrawsGreyUnderWhiteOutlinesAndHandlesOfTheSelectedOnly)
{
    // Selected: centre view (310, 210), radii 60 x 40 view. Unselected: centre view (90, 90).
    owner.list = { makeEllipse (150.0f, 100.0f, 30.0f, 20.0f), makeEllipse (40.0f, 40.0f, 20.0f, 20.0f, 0.0, false) };
    window->view().repaint();
    auto shot = window->snapshot();

    const auto near = [] (juce::Colour c, int r, int g, int b, int tolerance)
    {
        return std::abs (c.getRed() - r) <= tolerance && std::abs (c.getGreen() - g) <= tolerance && std::abs (c.getBlue() - b) <= tolerance;
    };

    // Handles: white discs 14 wide on grey ones 16 wide, at the centre and the four sides.
    for (const auto& p : { juce::Point<int> (310, 210), { 370, 210 }, { 250, 210 }, { 310, 170 }, { 310, 250 } })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_TRUE (near (shot.getPixelAt (p.x, p.y), 255, 255, 255, 2));
        EXPECT_TRUE (near (shot.getPixelAt (p.x + 5, p.y), 255, 255, 255, 2));
        EXPECT_TRUE (near (shot.getPixelAt (p.x, p.y + 7), 128, 128, 128, 20)); // the grey rim
    }

    // The unselected ellipse: an outline (grey 3 wide under white 2 wide, both at alpha 150)
    // and no handles.
    const auto rim = shot.getPixelAt (90 + 40, 90);
    EXPECT_GT (rim.getRed(), 120);
    EXPECT_TRUE (near (shot.getPixelAt (90, 90), 40, 40, 40, 1));
    EXPECT_TRUE (near (shot.getPixelAt (90 + 20, 90), 40, 40, 40, 1));

    saveTestShot (shot, "ellipse-tool-showcase.png");

    // Hidden: nothing is drawn.
    tool->overlayHidden = true;
    shot = window->snapshot();
    EXPECT_TRUE (near (shot.getPixelAt (310, 210), 40, 40, 40, 1));
}

//==============================================================================
TEST (EllipseToolTwoTouch, TwoFingersZoomAndPanAndChangeNoEllipse)
{
    TouchHostApp app;
    TestDocument view (400, 300, { 200, 100 });
    EllipseOwner owner;
    owner.list = { makeEllipse (50.0f, 50.0f, 20.0f, 20.0f) };
    SxEllipseTool tool ("ellipseTool", {}, {}, {});
    tool.callback = &owner;
    tool.document = &view;

    pinchAndLift (tool, view, { 50, 50 }, { 150, 50 }, { 0, 50 });
    EXPECT_EQ (view.zooms, (std::vector<float> { 1.5f }));
    EXPECT_FALSE (tool.gestureActive);
    EXPECT_EQ (owner.changes, 0);
    EXPECT_EQ (owner.list[0].center, (SxStrokePoint { 50.0f, 50.0f, 1.0f }));
}

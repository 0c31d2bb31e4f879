// The segment tool in the application window: a 300 x 200 picture at zoom 2 (4 where said)
// with its origin at view (10, 10), driven by mouse and key events through the window.

#include "masks/tools/SxSegmentTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/effects/ToolTestSupport.h"
#include "tests/masks/MaskToolTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct SegmentOwner : SxSegmentToolCallback
{
    std::vector<SxSegment>& getSegments() override { return list; }
    void segmentsChanged (int index) override { changes.push_back (index); }
    void segmentSelected (int index) override { selections.push_back (index); }

    std::vector<SxSegment> list;
    std::vector<int> changes, selections;
};

SxSegment segment (float x1, float y1, float x2, float y2)
{
    return SxSegment ({ x1, y1, 1.0f }, { x2, y2, 1.0f });
}

class SegmentToolTest : public ToolWindowTest<SxSegmentTool>
{
protected:
    void SetUp() override
    {
        open (packedPixel (255, 70, 110, 70), std::make_unique<SxSegmentTool> ("segmentTool", juce::Image(), juce::Image(), juce::Image(), &owner));
    }

    void press (float x, float y)
    {
        window->waitPastDoubleClick();
        window->mouse (view (x, y), juce::ModifierKeys::leftButtonModifier);
    }

    SegmentOwner owner;
};
} // namespace

TEST_F (SegmentToolTest, APressChoosesTheFirstEndThenTheSecondThenTheMiddleThenTheLine)
{
    struct Case
    {
        SxSegment s;
        float zoom, x, y; // the press, view pixels
        int mode;
    };

    const Case cases[] = {
        { segment (100, 100, 110, 100), 2.0f, 220, 212, SxSegmentTool::modeEnd1 }, // within 25 view pixels of both ends
        { segment (100, 100, 110, 100), 2.0f, 240, 210, SxSegmentTool::modeEnd2 },
        { segment (100, 100, 160, 100), 2.0f, 270, 215, SxSegmentTool::modeWhole }, // the middle
        { segment (20, 20, 120, 20), 4.0f, 290, 170, SxSegmentTool::modeWhole }, // 20 image pixels off the line at zoom 4
        { segment (20, 20, 120, 20), 4.0f, 290, 200, SxSegmentTool::modeIdle }, // 27.5 off the line
        { segment (100, 100, 160, 100), 2.0f, 270, 182, SxSegmentTool::modeClose }, // 28 above the middle
        { segment (100, 100, 160, 100), 2.0f, 282, 168, SxSegmentTool::modeClose }, // the icon grown by 3
        { segment (100, 100, 160, 100), 2.0f, 283, 171, SxSegmentTool::modeClose }, // its right edge, inclusive
        { segment (100, 100, 160, 100), 2.0f, 284, 168, SxSegmentTool::modeWhole }, // just beside it: 21 off the line
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        window->view().setZoomAndOffset (c.zoom, 10.0f, 10.0f);
        owner.list = { c.s };
        tool->selectedIndex = 0;
        press (c.x, c.y);
        EXPECT_EQ (tool->dragMode, c.mode);
        tool->dragMode = SxSegmentTool::modeReleased; // the release then does nothing
        window->mouse (view (c.x, c.y), {});
    }

    EXPECT_TRUE (owner.changes.empty());
}

TEST_F (SegmentToolTest, ADragOnEmptyCanvasDrawsASegmentOnlyPastTenPixels)
{
    // 8 image pixels: no segment, and the release hides the overlay's editing.
    window->gesture (view (50, 50), { view (58, 50), view (66, 50) });
    EXPECT_TRUE (owner.list.empty());
    EXPECT_TRUE (tool->overlayHidden);
    EXPECT_TRUE (owner.changes.empty());

    // While hidden a press only takes the next click to show it again.
    window->gesture (view (50, 50), { view (100, 50) });
    EXPECT_TRUE (owner.list.empty());
    EXPECT_FALSE (tool->overlayHidden);

    // 15 image pixels: a segment from the press, its second end following the pointer.
    window->gesture (view (50, 50), { view (80, 50), view (90, 70) });
    ASSERT_EQ (owner.list.size(), 1u);
    EXPECT_EQ (owner.list[0].mPt1, (SxStrokePoint { 20.0f, 20.0f, 1.0f }));
    EXPECT_EQ (owner.list[0].mPt2, (SxStrokePoint { 40.0f, 30.0f, 1.0f }));
    EXPECT_EQ (tool->selectedIndex, 0);
    EXPECT_EQ (owner.changes, (std::vector<int> { 0 }));
    EXPECT_FALSE (tool->overlayHidden);
}

TEST_F (SegmentToolTest, DragsMoveEndsAndWholeSegmentsAndShortMovesReportNothing)
{
    owner.list = { segment (100, 100, 160, 100), segment (20, 150, 60, 150) };
    tool->selectedIndex = 0;

    window->gesture (view (210, 210), { view (200, 230) }); // mPt1
    EXPECT_EQ (owner.list[0].mPt1, (SxStrokePoint { 95.0f, 110.0f, 1.0f }));
    EXPECT_EQ (owner.changes.size(), 1u);

    window->gesture (view (330, 210), { view (340, 200) }); // mPt2
    EXPECT_EQ (owner.list[0].mPt2, (SxStrokePoint { 165.0f, 95.0f, 1.0f }));
    EXPECT_EQ (owner.changes.size(), 2u);

    // The whole segment by its middle, released 3 image pixels from the press: moved, no report.
    const auto before = owner.list[0];
    window->gesture (view (270, 205), { view (276, 205) });
    EXPECT_EQ (owner.list[0].mPt1.x, before.mPt1.x + 3.0f);
    EXPECT_EQ (owner.list[0].mPt2.x, before.mPt2.x + 3.0f);
    EXPECT_EQ (owner.changes.size(), 2u);
    window->gesture (view (276, 205), { view (296, 205) }); // 10 image pixels: reported
    EXPECT_EQ (owner.changes.size(), 3u);

    // A press near the other segment selects it and drags nothing.
    window->gesture (view (90, 312), { view (120, 330) });
    EXPECT_EQ (tool->selectedIndex, 1);
    EXPECT_EQ (owner.selections, (std::vector<int> { 1 }));
    EXPECT_EQ (owner.list[1].mPt1, (SxStrokePoint { 20.0f, 150.0f, 1.0f }));
    EXPECT_EQ (owner.changes.size(), 3u);
}

TEST_F (SegmentToolTest, TheCloseIconAndTheDeleteKeyDeleteAndSelectTheLast)
{
    owner.list = { segment (100, 100, 160, 100), segment (20, 150, 60, 150), segment (200, 20, 250, 60) };
    tool->selectedIndex = 0;

    // The icon box: 22 x 22 centred 28 above the middle (view (270, 210)).
    window->gesture (view (270, 182), { view (300, 250) }); // moving in between changes nothing
    ASSERT_EQ (owner.list.size(), 2u);
    EXPECT_EQ (owner.list[0].mPt1, (SxStrokePoint { 20.0f, 150.0f, 1.0f }));
    EXPECT_EQ (tool->selectedIndex, 1);
    EXPECT_EQ (owner.changes, (std::vector<int> { 1 }));

    tool->selectedIndex = 0;
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_EQ (owner.list.size(), 1u);
    EXPECT_EQ (owner.changes.back(), 0);

    window->typeKey (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (owner.list.empty());
    EXPECT_EQ (tool->selectedIndex, -1);
    EXPECT_EQ (owner.changes.back(), -1);

    const auto reports = owner.changes.size();
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (owner.changes.size(), reports);

    tool->addSegment ({ 10.0f, 10.0f, 1.0f }, { 10.0f, 40.0f, 1.0f });
    ASSERT_EQ (owner.list.size(), 1u);
    EXPECT_EQ (owner.list[0].mPt2.x, 10.01f); // equal ends are moved apart
    EXPECT_EQ (tool->selectedIndex, 0);
    tool->deleteSelectedSegment();
    EXPECT_EQ (owner.changes.back(), -1);
}

TEST_F (SegmentToolTest, AListChangedSincethePressIsCheckedAtTheRelease)
{
    owner.list = { segment (100, 100, 160, 100), segment (20, 150, 60, 150) };
    tool->selectedIndex = 1;
    press (90, 272); // the close icon of segment 1 (middle view (90, 310))
    ASSERT_EQ (tool->dragMode, SxSegmentTool::modeClose);

    owner.list.resize (1); // the owner dropped it meanwhile
    window->mouse (view (90, 272), {});
    EXPECT_EQ (owner.list.size(), 1u);
    EXPECT_TRUE (owner.changes.empty());

    tool->selectedIndex = 5;
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (owner.list.size(), 1u);

    // Selecting the tool brings the index back into the list.
    tool->setSelected (true);
    EXPECT_EQ (tool->selectedIndex, 0);
}

TEST_F (SegmentToolTest, TheOverlayDrawsTheLinesHandlesAndTheCloseIcon)
{
    owner.list = { segment (100, 100, 160, 100), segment (20, 150, 60, 150) };
    tool->selectedIndex = 0;
    const auto shot = window->snapshot();
    saveTestShot (shot, "segment-tool-showcase.png");

    // Handles: white discs (alpha 230) with dark rims at the ends and the middle.
    for (const auto& p : { juce::Point<int> (210, 210), { 330, 210 }, { 270, 210 } })
        EXPECT_GT (shot.getPixelAt (p.x, p.y).getBrightness(), 0.85f) << p.toString();

    // The close icon above the middle differs from the picture; the other segment has none.
    const auto picture = shot.getPixelAt (270, 240);
    EXPECT_NE (shot.getPixelAt (270, 182), picture);
    EXPECT_EQ (shot.getPixelAt (90, 282), shot.getPixelAt (90, 240));

    // The unselected segment's line: brighter than the picture under a white line.
    EXPECT_GT (shot.getPixelAt (90, 310).getBrightness(), picture.getBrightness());

    // Hidden with hiding allowed: nothing drawn.
    tool->overlayHidden = tool->allowHiding = true;
    EXPECT_EQ (window->snapshot().getPixelAt (270, 210), picture);
}

TEST (SegmentToolTwoTouch, TwoFingersZoomAndChangeNoSegment)
{
    TouchHostApp app;
    TestDocument view (400, 300, { 200, 100 });
    SegmentOwner owner;
    owner.list = { segment (10, 10, 60, 10) };
    SxSegmentTool tool ("segmentTool", {}, {}, {}, &owner);
    tool.document = &view;

    pinchAndLift (tool, view, { 10, 10 }, { 110, 10 }, { -40, 10 });
    EXPECT_EQ (view.zooms.size(), 1u);
    EXPECT_FALSE (tool.gestureActive);
    EXPECT_TRUE (owner.changes.empty());
    EXPECT_EQ (owner.list[0].mPt1, (SxStrokePoint { 10.0f, 10.0f, 1.0f }));
}

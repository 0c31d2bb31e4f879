// The mask and colour brushes: dab spacing along a drag, the click's two dabs, the dab
// value and erase strength, the cursor picture and its repaints, and the box union.

#include "masks/tools/SxBrushTool.h"

#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"
#include "tests/masks/BrushToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
/** The highest (or lowest) byte of a mask. */
uint8_t extremeOf (const SxImageAlphaByte& mask, bool highest = true)
{
    const uint8_t* begin = mask.pixels;
    const uint8_t* end = begin + (size_t) mask.width * (size_t) mask.height;
    return highest ? *std::max_element (begin, end) : *std::min_element (begin, end);
}

uint8_t tipPeak (SxBrush& brush) { return extremeOf (*brush.getScaledTip (1.0f)); }

/** A brush tool on a 200 x 200 view at zoom 2 (view = 2 x image). */
struct BrushToolTest : ::testing::Test
{
    BrushToolTest()
    {
        doc.zoom = 2.0f;
        tool.callback = &owner;
    }

    TestLayerHost host;
    TestDocument doc { 400, 400, { 200, 200 } };
    MaskOwner owner;
    Recording<SxBrushTool> tool;
    PointerDriver pointer { doc, tool };
};
} // namespace

TEST_F (BrushToolTest, ThreeAndAHalfSpacingsPaintThreeDabsAndTheNextEventStartsAtThePointer)
{
    // Size 40: tip 40 wide, spacing 40 x 0.125 = 5 image pixels (10 view pixels).
    pointer.down (100, 100);
    ASSERT_EQ (tool.dabs.size(), 1u);
    EXPECT_FLOAT_EQ (tool.dabs[0].x, 50.0f);

    pointer.drag (135, 100); // 17.5 image pixels: 3.5 spacings
    ASSERT_EQ (tool.dabs.size(), 4u);
    EXPECT_FLOAT_EQ (tool.dabs[1].x, 55.0f);
    EXPECT_FLOAT_EQ (tool.dabs[2].x, 60.0f);
    EXPECT_FLOAT_EQ (tool.dabs[3].x, 65.0f);
    EXPECT_FLOAT_EQ (tool.lastDabPoint.x, 67.5f);

    pointer.drag (144, 100); // 4.5 from the pointer: nothing
    EXPECT_EQ (tool.dabs.size(), 4u);

    pointer.drag (145, 100); // 5 from the pointer at 67.5
    ASSERT_EQ (tool.dabs.size(), 5u);
    EXPECT_FLOAT_EQ (tool.dabs[4].x, 72.5f);

    // Each step re-rendered its own dab area (margin 40 / 2 + 1 = 21), the owner first.
    ASSERT_EQ (host.regions.size(), 3u);
    EXPECT_EQ (host.regions[1], (SxBounds { 55.0f - 21.0f, 50.0f - 21.0f, 67.5f + 21.0f, 50.0f + 21.0f }));
    EXPECT_EQ (owner.changes, 3);
    EXPECT_EQ (tool.dirtyBounds, (SxBounds { 50.0f - 21.0f, 29.0f, 72.5f + 21.0f, 71.0f }));
}

TEST_F (BrushToolTest, NoSpacingPaintsOneDabPerEventAtThePointer)
{
    for (float spacing : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        tool.dabs.clear();
        owner.spacing = spacing;
        pointer.down (100, 100);
        pointer.drag (160, 100);
        pointer.drag (160, 100);
        pointer.up (160, 100);

        ASSERT_EQ (tool.dabs.size(), 3u) << spacing;
        EXPECT_FLOAT_EQ (tool.dabs[1].x, 80.0f);
        EXPECT_FLOAT_EQ (tool.dabs[2].x, 80.0f);
    }
}

TEST_F (BrushToolTest, AClickPaintsAtThePressAndAtTheReleaseAndFinishesTheStroke)
{
    pointer.down (100, 100);
    pointer.up (102, 100);

    ASSERT_EQ (tool.dabs.size(), 2u);
    EXPECT_FLOAT_EQ (tool.dabs[0].x, 50.0f);
    EXPECT_FLOAT_EQ (tool.dabs[1].x, 51.0f);
    EXPECT_EQ (owner.finished, 1);
    EXPECT_FALSE (tool.pressed);
}

TEST_F (BrushToolTest, DabValueAndEraseStrengthFollowOpacityAndPressure)
{
    EXPECT_EQ (SxBrushTool::dabValue (0.5f, 1.0f), 127);
    EXPECT_EQ (SxBrushTool::dabValue (0.5f, 0.005f), 162); // 0.6375 <= 1: x 255 again
    EXPECT_EQ (SxBrushTool::dabValue (1.0f, 1.0f), 255);
    EXPECT_FLOAT_EQ (SxBrushTool::eraseStrength (0.5f, 1.0f), 0.175f);

    // A pen at 0.005 reaches the dab with its pressure; the mask gets value 162 through
    // the tip: trunc (tip x 162 / 255).
    const int peak = tipPeak (tool.getBrush());
    pointer.down (100, 100, 0.005f);
    ASSERT_EQ (tool.pressures.size(), 1u);
    EXPECT_FLOAT_EQ (tool.pressures[0], 0.005f);
    EXPECT_EQ (extremeOf (owner.mask), (int) (peak * 162 / 255.0));

    // The mouse's missing pressure (0) presses fully: value 127.
    MaskOwner fresh;
    tool.callback = &fresh;
    pointer.down (100, 100, 0.0f);
    EXPECT_FLOAT_EQ (tool.pressures.back(), 1.0f);
    EXPECT_EQ (extremeOf (fresh.mask), (int) (peak * 127 / 255.0));
}

TEST_F (BrushToolTest, ErasingLowersTheMaskWithAStrengthOf0175)
{
    Recording<SxBrushTool> eraser (true);
    eraser.callback = &owner;
    std::fill (owner.mask.pixels, owner.mask.pixels + 200 * 200, (uint8_t) 200);
    PointerDriver erasing (doc, eraser);

    const int peak = tipPeak (eraser.getBrush());
    erasing.down (100, 100);
    EXPECT_EQ (extremeOf (owner.mask, false), (int) (200.0 - peak * 0.175));
}

TEST_F (BrushToolTest, ASecondPointerTurnsTheStrokeIntoAGesture)
{
    pointer.down (100, 100);
    pointer.pinchFrom ({ 100, 100 }, { 200, 200 });

    EXPECT_EQ (tool.dabs.size(), 1u);
    EXPECT_EQ (owner.finished, 0);
    EXPECT_FALSE (tool.gestureActive);
}

TEST_F (BrushToolTest, TheRingCursorIs68PixelsShown34Wide)
{
    doc.zoom = 1.0f;
    tool.viewChanged(); // neither selected nor on a document: nothing
    EXPECT_EQ (tool.cursorImage, nullptr);

    tool.setDocumentComponent (&doc);
    tool.setSelected (true);
    ASSERT_NE (tool.cursorImage, nullptr);
    EXPECT_EQ (tool.cursorImage->width, 68); // 2 x int (0.85 x 40)
    EXPECT_EQ (tool.cursorImage->height, 68);

    tool.mouseMove (penEvent (doc, { 100, 100 }, 1.0f));
    juce::Image view (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (view);
        tool.paintCursor (g, {});
    }

    int left = 200, right = -1;
    for (int x = 0; x < 200; ++x)
        if (view.getPixelAt (x, 100).getAlpha() > 0)
        {
            left = std::min (left, x);
            right = std::max (right, x);
        }

    EXPECT_GE (left, 100 - 17);
    EXPECT_LT (right, 100 + 17);
    EXPECT_GT (right - left, 28); // the ring spans the square
}

TEST_F (BrushToolTest, ShrinkingTheBrushRepaintsTheLargerCursorSquare)
{
    tool.setDocumentComponent (&doc);
    tool.setSelected (true);
    tool.mouseMove (penEvent (doc, { 100, 100 }, 1.0f));
    tool.repaints.clear();

    tool.setBrushSize (20.0f); // r = (40 x 0.5 + 1) x 2 = 42
    ASSERT_FALSE (tool.repaints.empty());
    EXPECT_EQ (tool.repaints.back(), juce::Rectangle<int> (58, 58, 84, 84));
    EXPECT_EQ (tool.brush->diameter, 20.0f);
}

TEST_F (BrushToolTest, CursorHandlersBeforeAnyPictureRepaintTheBrushSquare)
{
    tool.setDocumentComponent (&doc); // never selected: no cursor picture
    tool.mouseMove (penEvent (doc, { 100, 100 }, 1.0f));

    // Width stands in at 2 x size x zoom = 160: r = 41, the union of nothing and the new square.
    ASSERT_EQ (tool.repaints.size(), 1u);
    EXPECT_EQ (tool.repaints[0], juce::Rectangle<int> (59, 59, 124, 124));

    tool.mouseExit (penEvent (doc, { 100, 100 }, 1.0f));
    EXPECT_EQ (tool.repaints.back(), juce::Rectangle<int> (59, 59, 124, 124));
    EXPECT_FALSE (tool.hasCursorPoint());
}

TEST_F (BrushToolTest, WithoutAnOwnerNothingIsPainted)
{
    tool.callback = nullptr;
    pointer.stroke (100, 160, 100);
    EXPECT_TRUE (tool.dabs.empty());
    EXPECT_TRUE (host.regions.empty());
}

TEST (SxColorBrushTool, PaintsItsColourAlongTheDragAndErasesAlpha)
{
    struct ColourOwner : SxColorBrushToolCallback
    {
        SxImageRgbaBytes* getColorImage() override { return &image; }
        SxImageRgbaBytes image { 100, 100 };
    } owner;

    TestLayerHost host;
    TestDocument doc (100, 100, { 100, 100 });
    Recording<SxColorBrushTool> tool;
    tool.callback = &owner;
    tool.setBrushOpacity (1.0f);
    tool.setBrushSoftness (0.0f);
    PointerDriver pointer (doc, tool);

    pointer.down (50, 50);
    pointer.up (50, 50);
    EXPECT_EQ (tool.dabs.size(), 2u);
    EXPECT_EQ (owner.image.getPixel (50, 50), 0x0000ffffu); // opaque red, packed alpha lowest
    ASSERT_EQ (host.regions.size(), 2u);
    EXPECT_EQ (host.regions[0], (SxBounds { 50.0f - 23.0f, 27.0f, 73.0f, 73.0f })); // 40 / 2 + 3

    Recording<SxColorBrushTool> eraser (true);
    eraser.callback = &owner;
    eraser.setBrushOpacity (1.0f);
    eraser.setBrushSoftness (0.0f);
    PointerDriver erasing (doc, eraser);
    erasing.down (50, 50);
    EXPECT_EQ (owner.image.getPixel (50, 50) & 0xffu, 0u);
}

TEST (UnionBounds, TheEmptyValueTakesTheOtherBoxAndIsTakenByNone)
{
    const SxBounds box { 1.0f, 2.0f, 3.0f, 4.0f };

    auto grown = SxBounds::empty();
    unionBounds (grown, box);
    EXPECT_EQ (grown, box);

    auto kept = box;
    unionBounds (kept, SxBounds::empty());
    EXPECT_EQ (kept, box);

    unionBounds (kept, { -1.0f, 3.0f, 2.0f, 9.0f });
    EXPECT_EQ (kept, (SxBounds { -1.0f, 2.0f, 3.0f, 9.0f }));
}

// The canvas tool base: its own button, its selection listeners, the view's current-tool
// slot and cursor, and the two-finger pinch that runs only for a touch host.

#include "effects/layers/SxTool.h"
#include "tests/effects/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
juce::Image plainImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    // The Graphics object is a temporary that ends with this statement, so drawing is finished
    // before the image is returned.
    juce::Graphics (image).fillAll (colour);
    return image;
}

// Several listeners write to one log, so the log shows the order between them and not just what
// each one heard.
struct SelectionLog : SxToolCallback
{
    SelectionLog (std::vector<std::string>& sharedLog, const char* listenerName)
        : log (sharedLog), name (listenerName) {}

    void toolSelectionChanged (SxToolAccess*, bool selected) override
    {
        log.push_back (name + (selected ? " on" : " off"));
    }

    // Held by reference: the vector must be declared before its listeners and outlive them.
    std::vector<std::string>& log;
    std::string name;
};
} // namespace

TEST (SxTool, ClickingTheSelectedToolsButtonMakesNoToolCurrent)
{
    KitTestWindow window;
    window.loadPhoto();
    SxTool tool ("testTool", plainImage (juce::Colours::red), plainImage (juce::Colours::green), plainImage (juce::Colours::blue));
    window.app->addAndMakeVisible (tool);
    tool.setBounds (300, 200, 24, 24);
    const auto centre = window.positionOf (tool, { 12, 12 });

    // The first click selects the tool and links app, document and tool to one another; the same
    // click again must undo the selection and empty both current-tool slots.
    window.clickWithPointer (centre);
    EXPECT_TRUE (tool.isSelected());
    EXPECT_EQ (window.app->getCurrentTool(), &tool);
    EXPECT_EQ (window.app->document->tool, &tool);
    EXPECT_EQ (tool.document, window.app->document);

    // A cursor other than the normal one is set between the clicks, so the final check proves that
    // deselecting reset it.
    window.app->document->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    window.clickWithPointer (centre);
    EXPECT_FALSE (tool.isSelected());
    EXPECT_EQ (window.app->getCurrentTool(), nullptr);
    EXPECT_EQ (window.app->document->tool, nullptr);
    EXPECT_EQ (window.app->document->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (SxTool, TheOwnerHearsEverySelectionChangeAfterTheToolStrip)
{
    SxTool tool ("testTool", {}, {}, {});
    std::vector<std::string> log;
    SelectionLog strip (log, "strip"), owner (log, "owner");
    tool.toolCallback = &strip;
    tool.ownerCallback = &owner;

    tool.setSelected (true);
    tool.setSelected (false);
    EXPECT_EQ (log, (std::vector<std::string> { "strip on", "owner on", "strip off", "owner off" }));
}

TEST (SxTool, DeselectingClearsOnlyItsOwnSlotInTheViewAndRestoresTheCursor)
{
    struct Case
    {
        bool viewHoldsThisTool, wasSelected, slotCleared;
    };

    // The second case leaves another tool in the view, which must survive. In the third, this tool
    // holds the slot but was never selected, so the slot stays; yet the cursor is reset in all
    // three cases.
    for (const auto& c : { Case { true, true, true }, Case { false, true, false }, Case { true, false, false } })
    {
        SCOPED_TRACE (testing::Message() << "view holds tool " << c.viewHoldsThisTool << ", was selected " << c.wasSelected);
        TestDocument view (400, 300, { 200, 100 });
        SxTool tool ("testTool", {}, {}, {}), other ("otherTool", {}, {}, {});
        tool.document = &view;

        if (c.wasSelected)
            tool.setSelected (true);

        view.tool = c.viewHoldsThisTool ? static_cast<SxDocumentTool*> (&tool) : &other;
        const auto* before = view.tool;
        view.setMouseCursor (juce::MouseCursor::CrosshairCursor);

        tool.setSelected (false);
        EXPECT_EQ (view.tool, c.slotCleared ? nullptr : before);
        EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    }
}

TEST (SxTool, TwoFingersDoNothingWithoutATouchHost)
{
    GenericAppComponent app; // no host: the gestures stay off
    TestDocument view (400, 300, { 200, 100 });
    SxTool tool ("testTool", {}, {}, {});
    tool.document = &view;

    view.setTouches ({ pointerEvent (view, { 100, 100 }, { 100, 100 }), pointerEvent (view, { 200, 100 }, { 200, 100 }) });
    tool.mouseDown (view.touch (1));
    // The touches move from 100 to 150 apart, a spread that would zoom to 1.5 if pinching were on.
    view.replaceTouch (0, pointerEvent (view, { 50, 100 }, { 100, 100 }));
    tool.mouseDrag (view.touch (0));
    tool.mouseUp (view.touch (0));

    EXPECT_TRUE (view.zooms.empty());
    EXPECT_TRUE (view.scrolls.empty());
    EXPECT_EQ (view.zoom, 1.0f);
}

TEST (SxTool, APinchZoomsBetweenHalfTheFitAndThreeAndScrollsByTheCentre)
{
    TouchHostApp app;
    // View 400 x 300 over a 200 x 100 picture: fit = min (2, 3) = 2, so the zoom stays >= 1.
    TestDocument view (400, 300, { 200, 100 });
    SxTool tool ("testTool", {}, {}, {});
    tool.document = &view;

    const juce::Point<float> pressA { 100, 100 }, pressB { 200, 100 };
    view.setTouches ({ pointerEvent (view, pressA, pressA), pointerEvent (view, pressB, pressB) });
    // The press measures the start of the pinch: the centre is (100 + 200) / 2 = 150 and the
    // distance 100. Later steps are relative to these values.
    tool.mouseDown (view.touch (1));
    EXPECT_EQ (tool.pinchCentre.x, 150.0f);
    EXPECT_EQ (tool.pinchDistance, 100.0f);

    // Each step moves the first touch; the second stays at (200, 100). By hand:
    // 150 / 100 x 1 = 1.5, centre 125; 450 / 150 x 1.5 = 4.5 -> 3, centre (-250 + 200) / 2 = -25;
    // 10 / 450 x 3 -> at least 1, centre 195; distance 0: skipped; from distance 0: skipped
    // (the next step measures from 100); 200 / 100 x 1 = 2, centre 100.
    for (float x : { 50.0f, -250.0f, 190.0f, 200.0f, 100.0f, 0.0f })
    {
        view.replaceTouch (0, pointerEvent (view, { x, 100 }, pressA));
        tool.mouseDrag (view.touch (0));
    }

    EXPECT_EQ (view.zooms, (std::vector<float> { 1.5f, 3.0f, 1.0f, 2.0f }));
    // Each scroll is the new centre minus the last one used: 125 - 150 = -25, -25 - 125 = -150,
    // 195 + 25 = 220. The two skipped steps update the distance but not the centre, so the last
    // scroll is 100 - 195 = -95.
    EXPECT_EQ (view.scrolls, (std::vector<juce::Point<int>> { { -25, 0 }, { -150, 0 }, { 220, 0 }, { -95, 0 } }));

    // The end of the gesture: later drags are ignored until two touches press again.
    view.activeEvents.pop_back();
    tool.mouseUp (view.touch (0));
    EXPECT_EQ (tool.pinchCentre, SxStrokePoint());
    view.activeEvents.push_back (pointerEvent (view, pressB, pressB));
    tool.mouseDrag (view.touch (0));
    EXPECT_EQ (view.zooms.size(), 4u);
}

TEST (SxTool, APinchCentredOnColumnZeroIsIgnoredUntilTheNextPress)
{
    TouchHostApp app;
    TestDocument view (400, 300, { 200, 100 });
    SxTool tool ("testTool", {}, {}, {});
    tool.document = &view;

    // The centre is (-50 + 50) / 2 = 0, and a stored centre x of 0 counts as no pinch in progress.
    // The drag widens the distance from 100 to 150, which would otherwise zoom to 1.5.
    view.setTouches ({ pointerEvent (view, { -50, 100 }, { -50, 100 }), pointerEvent (view, { 50, 100 }, { 50, 100 }) });
    tool.mouseDown (view.touch (1));
    view.replaceTouch (0, pointerEvent (view, { -100, 100 }, { -50, 100 }));
    tool.mouseDrag (view.touch (0));
    EXPECT_TRUE (view.zooms.empty());
    EXPECT_TRUE (view.scrolls.empty());
}

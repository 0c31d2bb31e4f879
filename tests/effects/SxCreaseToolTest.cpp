// The crease tool on the application's picture view: drawing, grabbing and moving creases
// with real mouse events, its buttons and call-out, its overlay's pixels and the area it
// repaints while dragging.

#include "effects/tools/SxCreaseTool.h"
#include "tests/effects/ToolTestSupport.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** The effect's side: the two lists, and what a real effect does on each report (it
    rebuilds the tool's controls for the index it is given).
*/
struct EffectDouble : SxCreaseToolCallback
{
    std::vector<SxSegment>* getSegments() override { return &segments; }
    std::vector<SxCreaseData>* getCreaseData() override { return &records; }

    void initNewCreaseData (SxCreaseData* record) override
    {
        record->mDepth = 0.7f;
        record->mCreaseType = 0;
        ++recordsInitialised;
    }

    void segmentChanged (int index) override
    {
        changes.push_back (index);

        if (tool != nullptr)
            tool->buildSegmentControls (index);
    }

    void segmentSelected (int index) override
    {
        selections.push_back (index);

        if (tool != nullptr)
            tool->buildSegmentControls (index);
    }

    void clearLogs()
    {
        changes.clear();
        selections.clear();
        recordsInitialised = 0;
    }

    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> records;
    std::vector<int> changes, selections;
    int recordsInitialised = 0;
    SxCreaseTool* tool = nullptr;
};

SxStrokePoint pt (float x, float y)
{
    SxStrokePoint p;
    p.x = x;
    p.y = y;
    return p;
}

uint32_t opaqueGrey (uint8_t level)
{
    const uint8_t bytes[4] = { 255, level, level, level };
    uint32_t packed;
    std::memcpy (&packed, bytes, 4);
    return packed;
}

/** The application window with a plain grey 400 x 300 photo shown at zoom 1, 20 pixels
    in, and the crease tool current.
*/
struct CreaseToolView : ::testing::Test
{
    void SetUp() override
    {
        window.loadPhoto (400, 300);
        window.photo->fill (opaqueGrey (128));
        window.app->setDocumentImage (window.photo.get());
        view().setZoomAndOffset (1.0f, 20.0f, 20.0f);

        tool = std::make_unique<SxCreaseTool> ("creaseTool", juce::Image(), juce::Image(), juce::Image(), &effect);
        effect.tool = tool.get();
        window.app->setCurrentTool (tool.get());
        window.waitPastDoubleClick();
        effect.clearLogs();
    }

    void TearDown() override
    {
        window.app->setCurrentTool ((SxTool*) nullptr);
        effect.tool = nullptr;
        tool.reset();
        pumpMessages();
    }

    GenericAppDocument& view() { return *window.app->document; }

    /** The window position of a picture point. */
    juce::Point<float> at (float x, float y)
    {
        return window.positionOf (view(), {}) + juce::Point<float> (view().zoom * x + view().offsetX, view().zoom * y + view().offsetY);
    }

    /** Replaces the creases by one (with a default record) and selects it. */
    void oneCrease (SxStrokePoint a, SxStrokePoint b)
    {
        effect.segments = { SxSegment (a, b) };
        effect.records = { SxCreaseData() };
        effect.records[0].mDepth = 0.3f;
        tool->selectSegment (0);
        tool->segmentsHidden = false;
        effect.clearLogs();
        window.waitPastDoubleClick();
    }

    void dragPath (std::initializer_list<juce::Point<float>> path)
    {
        window.press (*path.begin());

        for (auto p : path)
            window.dragTo (p);

        window.release (*(path.end() - 1));
    }

    KitTestWindow window;
    EffectDouble effect;
    std::unique_ptr<SxCreaseTool> tool;
};
} // namespace

TEST_F (CreaseToolView, ADragFromAnEmptyPartDrawsACreaseAndMovesItsSecondEnd)
{
    window.press (at (60, 60));
    window.dragTo (at (65, 60)); // 5 picture pixels: nothing yet
    EXPECT_TRUE (effect.segments.empty());
    window.dragTo (at (160, 110));
    ASSERT_EQ (effect.segments.size(), 1u);
    ASSERT_EQ (effect.records.size(), 1u);
    EXPECT_EQ (tool->pressAction, SxCreaseTool::pressSecondEnd);
    window.dragTo (at (170, 120));
    window.release (at (170, 120));

    EXPECT_EQ (effect.segments[0].mPt1, pt (60, 60));
    EXPECT_EQ (effect.segments[0].mPt2, pt (170, 120));
    EXPECT_DOUBLE_EQ (effect.segments[0].mLength, std::sqrt (110.0 * 110.0 + 60.0 * 60.0));
    EXPECT_EQ (effect.records[0].mDepth, 0.7f); // filled by the effect
    EXPECT_EQ (effect.recordsInitialised, 1);
    EXPECT_EQ (tool->selectedSegment, 0);
    EXPECT_TRUE (effect.selections.empty()); // drawing selects without a report
    EXPECT_EQ (effect.changes, std::vector<int> { 0 });
    EXPECT_EQ (tool->pressAction, SxCreaseTool::pressNone);
}

TEST_F (CreaseToolView, ADragOfTenPixelsOrLessDrawsNothingAndTogglesTheCreasesHidden)
{
    oneCrease (pt (200, 200), pt (300, 250));
    dragPath ({ at (60, 60), at (66, 68) }); // exactly 10 picture pixels
    EXPECT_EQ (effect.segments.size(), 1u);
    EXPECT_TRUE (tool->segmentsHidden);

    // While hidden a press grabs nothing, not even the crease under it; its release shows them.
    window.waitPastDoubleClick();
    window.press (at (300, 250));
    EXPECT_EQ (tool->pressAction, SxCreaseTool::pressNothing);
    window.release (at (300, 250));
    EXPECT_FALSE (tool->segmentsHidden);
    EXPECT_TRUE (effect.changes.empty());
}

TEST_F (CreaseToolView, DraggingAnEndOrTheMiddleMovesTheCrease)
{
    struct Case
    {
        const char* what;
        juce::Point<float> from, to;
        SxStrokePoint first, second;
        bool reported;
    };

    // The crease (100, 100)-(300, 200); its middle is (200, 150).
    const Case cases[] = {
        { "first end", { 100, 100 }, { 120, 90 }, pt (120, 90), pt (300, 200), true },
        { "second end", { 300, 200 }, { 320, 230 }, pt (100, 100), pt (320, 230), true },
        { "middle", { 200, 150 }, { 230, 160 }, pt (130, 110), pt (330, 210), true },
        { "middle by 4", { 200, 150 }, { 203, 153 }, pt (103, 103), pt (303, 203), false },
        { "middle click", { 200, 150 }, { 200, 150 }, pt (100, 100), pt (300, 200), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        oneCrease (pt (100, 100), pt (300, 200));
        dragPath ({ at (c.from.x, c.from.y), at (c.to.x, c.to.y) });
        EXPECT_EQ (effect.segments[0].mPt1, c.first);
        EXPECT_EQ (effect.segments[0].mPt2, c.second);
        EXPECT_EQ (effect.changes, c.reported ? std::vector<int> { 0 } : std::vector<int>());
        EXPECT_FALSE (tool->segmentsHidden);
    }
}

TEST_F (CreaseToolView, AClickNearAnUnselectedCreaseSelectsIt)
{
    effect.segments = { SxSegment (pt (50, 50), pt (150, 60)), SxSegment (pt (100, 200), pt (300, 210)) };
    effect.records = { SxCreaseData(), SxCreaseData() };
    tool->selectSegment (0);
    effect.clearLogs();

    window.press (at (200, 215));
    EXPECT_EQ (tool->pressAction, SxCreaseTool::pressSelected);
    window.release (at (200, 215));
    EXPECT_EQ (tool->selectedSegment, 1);
    EXPECT_EQ (effect.selections, std::vector<int> { 1 });
    EXPECT_TRUE (effect.changes.empty());
}

TEST_F (CreaseToolView, TheHandleReachIsTwentyFiveViewPixelsAtEveryZoom)
{
    struct Case
    {
        float zoom, viewDistance;
        bool grabsTheEnd;
    };

    for (const auto& c : { Case { 0.5f, 24.0f, true }, Case { 0.5f, 26.0f, false }, Case { 1.0f, 24.0f, true }, Case { 1.0f, 26.0f, false }, Case { 2.0f, 24.0f, true }, Case { 2.0f, 26.0f, false } })
    {
        SCOPED_TRACE (testing::Message() << "zoom " << c.zoom << ", " << c.viewDistance << " view pixels");
        view().setZoomAndOffset (c.zoom, 20.0f, 20.0f);
        oneCrease (pt (40, 40), pt (240, 240));

        // Away from the first end, along the line's extension: only that end is near.
        const float d = c.viewDistance / c.zoom / std::sqrt (2.0f);
        const auto press = at (40.0f - d, 40.0f - d);
        window.press (press);
        EXPECT_EQ (tool->pressAction == SxCreaseTool::pressFirstEnd, c.grabsTheEnd) << tool->pressAction;
        window.release (press);
    }
}

TEST_F (CreaseToolView, DeleteRemovesTheCreaseAndSelectsTheLastRemaining)
{
    // The crease (100, 100)-(300, 200) has its middle at view (220, 170); the delete button
    // sits 28 above it.
    oneCrease (pt (100, 100), pt (300, 200));
    window.click ({ 220.0f, 142.0f });
    EXPECT_TRUE (effect.segments.empty());
    EXPECT_TRUE (effect.records.empty());
    EXPECT_EQ (tool->selectedSegment, -1);
    EXPECT_EQ (effect.changes, std::vector<int> { -1 });

    effect.segments = { SxSegment (pt (20, 20), pt (60, 40)), SxSegment (pt (100, 100), pt (300, 200)), SxSegment (pt (20, 250), pt (60, 280)) };
    effect.records = { SxCreaseData(), SxCreaseData(), SxCreaseData() };
    tool->selectSegment (1);
    effect.clearLogs();
    window.waitPastDoubleClick();
    window.click ({ 220.0f, 142.0f });
    ASSERT_EQ (effect.segments.size(), 2u);
    EXPECT_EQ (effect.segments[1].mPt1, pt (20, 250));
    EXPECT_EQ (tool->selectedSegment, 1); // the last remaining
    EXPECT_EQ (effect.changes, std::vector<int> { 1 });
}

TEST_F (CreaseToolView, DuplicateAppendsACopyFiftyPixelsDownRightAndSelectsIt)
{
    oneCrease (pt (10, 10), pt (200, 100));
    effect.records[0].mWayup = 1;
    effect.records[0].mUneven = 0.6f;

    // The middle (105, 55) is at view (125, 75); the duplicate button's box is 22 pixels
    // wide about (150, 63) and takes presses 3 pixels beyond it: x up to 150 + 10 + 3.
    window.click ({ 163.0f, 63.0f });
    ASSERT_EQ (effect.segments.size(), 2u);
    ASSERT_EQ (effect.records.size(), 2u);
    EXPECT_EQ (effect.segments[1].mPt1, pt (60, 60));
    EXPECT_EQ (effect.segments[1].mPt2, pt (250, 150));
    EXPECT_EQ (effect.records[1].mWayup, 1);
    EXPECT_EQ (effect.records[1].mUneven, 0.6f);
    EXPECT_EQ (effect.records[1].mDepth, 0.3f);
    EXPECT_EQ (tool->selectedSegment, 1);
    EXPECT_EQ (effect.changes, std::vector<int> { 1 });
}

TEST_F (CreaseToolView, AButtonActsOnlyOnACreaseThatStillExists)
{
    oneCrease (pt (100, 100), pt (300, 200));
    window.press ({ 220.0f, 142.0f });
    EXPECT_EQ (tool->pressAction, SxCreaseTool::pressDelete);
    effect.segments.clear(); // e.g. an undo replaced the creases meanwhile
    effect.records.clear();
    window.release ({ 220.0f, 142.0f });
    EXPECT_TRUE (effect.changes.empty());
    EXPECT_EQ (tool->calloutBox, nullptr);
}

TEST_F (CreaseToolView, EditOpensTheCalloutWhoseControlsEditTheCreaseAndEscapeDeletesIt)
{
    oneCrease (pt (100, 100), pt (300, 200));
    window.click ({ 195.0f, 158.0f }); // the edit button, 25 left of and 12 above the middle

    auto* box = tool->calloutBox.getComponent();
    ASSERT_NE (box, nullptr);
    juce::Component::SafePointer<juce::Component> watchBox (box), watchLayout (tool->calloutLayout.getComponent());
    EXPECT_EQ (box->getName(), "SegmentEditCalloutBox");
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_EQ (box->backgroundAlpha, 0.75f);
    EXPECT_EQ (box->getParentComponent(), window.app);
    EXPECT_GT (box->getY(), 170 + 20 - 5); // below the crease's middle (view y 170)
    EXPECT_EQ (tool->calloutLayout->getWidth(), 250);
    EXPECT_EQ (tool->calloutLayout->getHeight(), 220);

    std::vector<juce::String> names;

    for (auto* control : tool->segmentControls)
        names.push_back (control->getName());

    EXPECT_EQ (names, (std::vector<juce::String> { "bulbStyleSegment", "foldDirection", "depthSlider", "crinkleSlider", "widthSlider" }));
    ASSERT_EQ (tool->segmentControls.size(), 5u);
    const char* tips[] = { "Depth of the selected crease.", "Crinkle of the selected crease.", "Width of the selected crease." };

    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (dynamic_cast<SxLabelSlider*> (tool->segmentControls[2 + i])->slider->getTooltip(), tips[i]);

    // The depth slider shows the crease's 0.3; a committed change writes it and is reported.
    auto* depth = dynamic_cast<SxLabelSlider*> (tool->segmentControls[2]);
    EXPECT_NEAR (depth->slider->getValue(), 0.3, 1.0e-6);
    depth->slider->setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (effect.records[0].mDepth, 0.8f);
    EXPECT_EQ (effect.changes, std::vector<int> { 0 });
    EXPECT_EQ (tool->segmentControls[2], depth); // the reporting control survives its report

    // Choosing "Up" in the direction bar through the pointer.
    auto* direction = dynamic_cast<SxLabelSegmentController*> (tool->segmentControls[1]);
    ASSERT_NE (direction, nullptr);
    auto& bar = *direction->segmentController;
    window.clickWithPointer (window.positionOf (bar, { bar.getWidth() * 3 / 4, bar.getHeight() / 2 }));
    EXPECT_EQ (effect.records[0].mWayup, 1);
    EXPECT_EQ (effect.changes, (std::vector<int> { 0, 0 }));

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (tool->calloutBox, nullptr);
    EXPECT_TRUE (tool->segmentControls.empty());
    EXPECT_NE (watchBox.getComponent(), nullptr); // the box reported from inside itself: it goes later
    pumpMessages();
    EXPECT_EQ (watchBox.getComponent(), nullptr);
    EXPECT_EQ (watchLayout.getComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (CreaseToolView, DeletingTheToolWithItsCalloutOpenDeletesTheCallout)
{
    oneCrease (pt (100, 100), pt (300, 200));
    tool->showSegmentCallout (0);
    juce::Component::SafePointer<juce::Component> watchBox (tool->calloutBox.getComponent()), watchLayout (tool->calloutLayout.getComponent());
    ASSERT_NE (watchBox.getComponent(), nullptr);

    window.app->setCurrentTool ((SxTool*) nullptr);
    effect.tool = nullptr;
    tool.reset();
    EXPECT_EQ (watchBox.getComponent(), nullptr);
    EXPECT_EQ (watchLayout.getComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (CreaseToolView, TheOverlayDrawsLinesHandlesAndButtonsAtTheirPlaces)
{
    // A level crease at picture y 80.5 lies on view row 100 (+ 0.5): the 3-pixel shadow
    // covers rows 99 to 101, the 1-pixel line row 100.
    oneCrease (pt (60, 80.5f), pt (300, 80.5f));
    pumpMessages();
    const auto shown = view().createComponentSnapshot (view().getLocalBounds());
    const auto grey = [&shown] (int x, int y)
    { return (int) shown.getPixelAt (x, y).getRed(); };

    // Shadow (40 at 100/255) over 128: 93.5; then white at 155/255: 191.7.
    EXPECT_NEAR (grey (130, 98), 128, 1);
    EXPECT_NEAR (grey (130, 99), 93.5, 2);
    EXPECT_NEAR (grey (130, 100), 191.7, 2);
    EXPECT_NEAR (grey (130, 101), 93.5, 2);
    EXPECT_NEAR (grey (130, 102), 128, 1);

    // The middle handle at view (200, 100.5): white at 230/255 over the line, 248.8; its
    // dark outline ring (40 at 75/255) a radius of 4 to 6 out.
    EXPECT_NEAR (grey (200, 100), 248.8, 3);
    EXPECT_LT (grey (200, 95), grey (200, 100) - 40);
    EXPECT_GT (grey (200, 95), 110);
    EXPECT_NEAR (grey (200, 92), 128, 1); // beyond the ring
    EXPECT_NEAR (grey (80, 100), 248.8, 3); // both ends carry a handle (on the line's last pixels)
    EXPECT_NEAR (grey (319, 100), 248.8, 3);

    // The buttons: what changes when they are hidden (while dragging) lies in their three
    // 22-pixel boxes about (200, 72.5) (delete), (225, 88.5) (duplicate) and (175, 88.5) (edit).
    tool->dragging = true;
    const auto hidden = view().createComponentSnapshot (view().getLocalBounds());
    tool->dragging = false;
    const juce::Rectangle<float> boxes[] = { { 189, 61.5f, 22, 22 }, { 214, 77.5f, 22, 22 }, { 164, 77.5f, 22, 22 } };
    int inBox[3] = {}, outside = 0;

    for (int y = 0; y < shown.getHeight(); ++y)
    {
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            if (shown.getPixelAt (x, y) == hidden.getPixelAt (x, y))
                continue;

            bool found = false;

            for (int b = 0; b < 3; ++b)
            {
                if (boxes[b].expanded (1.0f).contains ((float) x + 0.5f, (float) y + 0.5f))
                {
                    ++inBox[b];
                    found = true;
                    break;
                }
            }

            outside += found ? 0 : 1;
        }
    }

    EXPECT_EQ (outside, 0);

    for (int b = 0; b < 3; ++b)
        EXPECT_GT (inBox[b], 100) << b;

    // During a render the overlay stays off unless it draws while busy.
    window.app->rendering = true;
    tool->drawWhileBusy = false;
    const auto busy = view().createComponentSnapshot (view().getLocalBounds());
    EXPECT_EQ ((int) busy.getPixelAt (130, 100).getRed(), 128);
    window.app->rendering = false;

    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile ("crease-tool-overlay.png"));
    target.deleteFile();
    juce::FileOutputStream out (target);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
}

TEST (SxCreaseTool, ADragRepaintsTheOldAndNewBoxesWithTheButtonMargins)
{
    // The view's image cache hears of every area the view is asked to repaint, before the
    // window system merges it with anything else.
    struct RepaintRequests : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate ({ 0, 0, 1 << 20, 1 << 20 }); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}

        std::vector<juce::Rectangle<int>> areas;
    };

    TestDocument view (700, 500, { 600, 400 });
    view.setVisible (true);
    auto* requests = new RepaintRequests();
    view.setCachedComponentImage (requests); // owned by the view
    view.offset = { 20, 20 };
    EffectDouble effect;
    effect.segments = { SxSegment (pt (100, 100), pt (300, 200)) };
    effect.records = { SxCreaseData() };
    SxCreaseTool tool ("creaseTool", {}, {}, {}, &effect);
    tool.document = &view;
    tool.setSelected (true);
    view.tool = &tool;

    // Press on the second end (view (320, 220)), then drag it to (340, 230).
    view.setTouches ({ pointerEvent (view, { 320, 220 }, { 320, 220 }) });
    tool.mouseDown (view.touch (0));
    requests->areas.clear();

    view.replaceTouch (0, pointerEvent (view, { 340, 230 }, { 320, 220 }));
    tool.mouseDrag (view.touch (0));

    // Old box (120, 120)-(320, 220), new (120, 120)-(340, 230): their union grown by 22 + 5.
    EXPECT_EQ (requests->areas, std::vector<juce::Rectangle<int>> ({ { 93, 93, 220 + 54, 110 + 54 } }));

    view.activeEvents.clear();
    tool.mouseUp (pointerEvent (view, { 340, 230 }, { 320, 220 }));
    EXPECT_EQ (effect.segments[0].mPt2, pt (320, 210));
    view.tool = nullptr;
}

TEST (SxCreaseTool, ALevelOrUprightCreaseGetsTheHundredthNudgeOnItsSecondEnd)
{
    struct Case
    {
        SxStrokePoint a, b;
        float x2, y2;
    };

    for (const auto& c : { Case { pt (10, 20), pt (10, 60), 10.01f, 60.0f }, Case { pt (10, 20), pt (50, 20), 50.0f, 20.01f }, Case { pt (10, 20), pt (10, 20), 10.01f, 20.01f }, Case { pt (10, 20), pt (40, 60), 40.0f, 60.0f } })
    {
        SxSegment segment (c.a, c.b);
        const double length = updateSegmentDerived (segment);
        EXPECT_EQ (segment.mPt2.x, c.x2);
        EXPECT_EQ (segment.mPt2.y, c.y2);
        const double dx = (double) c.x2 - 10.0, dy = (double) c.y2 - 20.0;
        EXPECT_DOUBLE_EQ (length, std::sqrt (dx * dx + dy * dy));
        EXPECT_DOUBLE_EQ (segment.mDirX, dx / length);
    }
}

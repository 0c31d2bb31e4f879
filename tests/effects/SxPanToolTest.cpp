// The pan tool: the application's own canvas tool. One pointer scrolls past an 8-pixel
// threshold, a double click toggles the fit and twice the fit, two touches pinch.

#include "effects/tools/SxPanTool.h"
#include "tests/effects/ToolTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** The application window with a 200 x 150 photo and its pan tool current. */
struct PanToolView : ::testing::Test
{
    void SetUp() override
    {
        window.loadPhoto (200, 150);
        pan = dynamic_cast<SxPanTool*> (window.app->getPanTool());
        ASSERT_NE (pan, nullptr);
        ASSERT_EQ (window.app->getCurrentTool(), pan);
        window.app->document->setZoomAndOffset (1.0f, 100.0f, 100.0f);
        window.waitPastDoubleClick();
    }

    GenericAppDocument& view() { return *window.app->document; }

    /** min (0.85 x view / picture) per axis. */
    float fit() { return juce::jmin ((float) view().getWidth() * 0.85f / 200.0f, (float) view().getHeight() * 0.85f / 150.0f); }

    KitTestWindow window;
    SxPanTool* pan = nullptr;
};
} // namespace

TEST_F (PanToolView, TheApplicationBuildsItAsItsCurrentTool)
{
    EXPECT_EQ (pan->getName(), "panTool");
    EXPECT_EQ (pan->getTooltip(), "Use this to move the image within the app.");
    EXPECT_EQ (pan->getParentComponent(), window.app);
    EXPECT_EQ (view().tool, pan);
    EXPECT_EQ (window.app->getApplicationPanTool(), pan);
    // (900 - 256 - 130) / 2 - 62 + 165 + 60 = 420
    EXPECT_EQ (pan->getBounds(), juce::Rectangle<int> (420, 1, 50, 30));
}

TEST_F (PanToolView, ScrollsOnlyPastEightPixelsThenByEveryMovement)
{
    struct Step
    {
        int x, y;
        float offsetX, offsetY;
    };

    // Pressed at (300, 300): 8 pixels do not scroll, 9 scroll by the whole distance, and
    // from then on every movement scrolls, even back inside the threshold.
    window.press (window.documentPoint (300, 300));

    for (const auto& s : { Step { 304, 300, 100, 100 }, Step { 308, 300, 100, 100 }, Step { 309, 300, 109, 100 }, Step { 306, 302, 106, 102 }, Step { 300, 300, 100, 100 } })
    {
        window.dragTo (window.documentPoint (s.x, s.y));
        EXPECT_EQ (view().offsetX, s.offsetX) << s.x << ", " << s.y;
        EXPECT_EQ (view().offsetY, s.offsetY) << s.x << ", " << s.y;
    }

    window.release (window.documentPoint (300, 300));
    EXPECT_FALSE (pan->dragging);
    EXPECT_FALSE (pan->gestureActive);
}

TEST_F (PanToolView, APressOnColumnOrRowZeroPansToo)
{
    for (const auto start : { juce::Point<int> (0, 200), juce::Point<int> (200, 0) })
    {
        window.app->document->setZoomAndOffset (1.0f, 100.0f, 100.0f);
        window.waitPastDoubleClick();
        window.press (window.documentPoint (start.x, start.y));
        window.dragTo (window.documentPoint (start.x + 20, start.y + 30));
        window.release (window.documentPoint (start.x + 20, start.y + 30));
        EXPECT_EQ (view().offsetX, 120.0f);
        EXPECT_EQ (view().offsetY, 130.0f);
    }
}

TEST_F (PanToolView, ADoubleClickTogglesTheFitAndTwiceTheFitAboutThePoint)
{
    struct Case
    {
        float zoomAboveFit;
        bool zoomsIn;
    };

    const juce::Point<int> click (300, 250);

    for (const auto& c : { Case { 0.0f, true }, Case { 0.09f, true }, Case { -0.09f, true }, Case { 0.1f, false }, Case { -0.1f, false }, Case { 1.5f, false } })
    {
        SCOPED_TRACE (c.zoomAboveFit);
        const float startZoom = fit() + c.zoomAboveFit;
        view().setZoomAndOffset (startZoom, 10.0f, 20.0f);
        const float imageX = ((float) click.x - 10.0f) / startZoom, imageY = ((float) click.y - 20.0f) / startZoom;

        window.waitPastDoubleClick();
        window.click (window.documentPoint (click.x, click.y));
        window.click (window.documentPoint (click.x, click.y));

        // Both animate (400 ms) and end on whole-pixel offsets.
        ASSERT_TRUE (pumpUntil ([&] { return ! view().isAnimating(); }, 5000));

        if (c.zoomsIn)
        {
            EXPECT_FLOAT_EQ (view().zoom, 2.0f * fit());
            EXPECT_NEAR (((float) click.x - view().offsetX) / view().zoom, imageX, 1.0f / view().zoom); // the clicked point stays put
            EXPECT_NEAR (((float) click.y - view().offsetY) / view().zoom, imageY, 1.0f / view().zoom);
        }
        else
        {
            // The view's own fit: 0.95 of the view.
            const float viewFit = juce::jmin ((float) view().getWidth() * 0.95f / 200.0f, (float) view().getHeight() * 0.95f / 150.0f);
            EXPECT_FLOAT_EQ (view().zoom, viewFit);
            EXPECT_EQ (view().offsetX, (float) (int) (((float) view().getWidth() - viewFit * 200.0f) / 2.0f));
            EXPECT_EQ (view().offsetY, (float) (int) (((float) view().getHeight() - viewFit * 150.0f) / 2.0f));
        }
    }
}

TEST (SxPanTool, APinchZoomsBetweenOneEighthAndThreeAndSnapsBackToTheFit)
{
    // View 400 x 300 over 200 x 100: fit = min (400 x 0.85 / 200, 300 x 0.85 / 100) = 1.7.
    TestDocument view (400, 300, { 200, 100 });
    SxPanTool pan ("panTool", {}, {}, {});
    pan.document = &view;

    struct Case
    {
        float zoomAtLift;
        bool snapsBack;
    };

    for (const auto& c : { Case { 0.0f, true }, Case { 1.7f, true }, Case { 2.0f, false } })
    {
        view.zoom = 1.0f;
        view.zooms.clear();
        view.scrolls.clear();
        view.fits = 0;

        const juce::Point<float> pressA { 100, 100 }, pressB { 200, 100 };
        view.setTouches ({ pointerEvent (view, pressA, pressA), pointerEvent (view, pressB, pressB) });
        pan.mouseDown (view.touch (1));

        // The first touch moves, the second stays at (200, 100). By hand: 500 / 100 x 1 -> 3,
        // midpoint -50; 1 / 500 x 3 -> 0.125, midpoint 199; distance 0: no zoom, midpoint
        // 200; from distance 0: no zoom, midpoint 150; 200 / 100 x 0.125 = 0.25, midpoint 100.
        for (float x : { -300.0f, 199.0f, 200.0f, 100.0f, 0.0f })
        {
            view.replaceTouch (0, pointerEvent (view, { x, 100 }, pressA));
            pan.mouseDrag (view.touch (0));
        }

        EXPECT_EQ (view.zooms, (std::vector<float> { 3.0f, 0.125f, 0.25f }));
        EXPECT_EQ (view.scrolls, (std::vector<juce::Point<int>> { { -200, 0 }, { 249, 0 }, { 1, 0 }, { -50, 0 }, { -50, 0 } }));

        if (c.zoomAtLift > 0.0f)
            view.zoom = c.zoomAtLift;

        // Lifting the second touch leaves one down: the pinch ends.
        view.activeEvents.pop_back();
        pan.mouseUp (pointerEvent (view, pressB, pressB));
        EXPECT_EQ (view.fits, c.snapsBack ? 1 : 0) << c.zoomAtLift;
        EXPECT_FALSE (pan.gestureActive);
    }
}

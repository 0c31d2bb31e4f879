// The eye dropper and the click tool in the application window: a 300 x 200 picture at
// zoom 2 with its origin at view (10, 10). The swatch follows the display's real pointer
// (the tool asks the view where the pointer is), so the tests move it there first.

#include "masks/tools/SxPickTools.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/effects/ToolTestSupport.h"
#include "tests/masks/MaskToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const auto grey = packedPixel (255, 90, 90, 90);
const auto orange = packedPixel (255, 250, 140, 20);
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

/** Records the picks and overlay calls; samples through the default rule. */
struct DropperOwner : SxEyeDropperToolCallback
{
    void colourPicked (SxEyeDropperTool*, const SxStrokePoint& point, bool shiftDown) override
    {
        picks.push_back (point);
        shifts.push_back (shiftDown);
    }

    void paintToolOverlay (SxEyeDropperTool*, juce::Graphics&, SxAppDocumentAccess* document, const SxBounds& rect) override
    {
        ++overlays;
        lastDocument = document;
        lastRect = rect;
    }

    uint32_t sampleColour (SxEyeDropperTool* tool, SxStrokePoint& point) override
    {
        ++samples;
        return SxEyeDropperToolCallback::sampleColour (tool, point);
    }

    std::vector<SxStrokePoint> picks;
    std::vector<bool> shifts;
    int overlays = 0, samples = 0;
    SxAppDocumentAccess* lastDocument = nullptr;
    SxBounds lastRect;
};

struct ClickOwner : SxClickToolCallback
{
    void clicked (SxClickTool*, const SxStrokePoint& point, bool shiftDown) override
    {
        clicks.push_back (point);
        shifts.push_back (shiftDown);
    }

    std::vector<SxStrokePoint> clicks;
    std::vector<bool> shifts;
};

class EyeDropperTest : public ToolWindowTest<SxEyeDropperTool>
{
protected:
    void SetUp() override
    {
        open (grey, std::make_unique<SxEyeDropperTool> ("eyeDropper", juce::Image(), juce::Image(), juce::Image(), &owner));

        // An orange block at image (100..149, 50..99) and a transparent one at (200..219, 50..69).
        for (int y = 50; y < 100; ++y)
            for (int x = 100; x < 150; ++x)
                window->photo->getLinePointer (y)[x] = orange;

        for (int y = 50; y < 70; ++y)
            for (int x = 200; x < 220; ++x)
                window->photo->getLinePointer (y)[x] = 0;
    }

    void TearDown() override
    {
        ToolWindowTest::TearDown();
        parkThePointer();
    }

    /** The real pointer onto a view point, then the view drawn as it is now. */
    juce::Image shotWithPointerAt (float viewX, float viewY)
    {
        const auto at = window->atView (viewX, viewY);
        juce::Desktop::setMousePosition (window->localPointToGlobal (at).roundToInt());
        pumpUntil ([&] { return window->view().getMouseXYRelative() == juce::Point<int> ((int) viewX, (int) viewY); });
        window->sendMouse (at, {});
        pumpMessages (20);
        return window->snapshot();
    }

    DropperOwner owner;
};

bool sameColour (juce::Colour c, uint8_t r, uint8_t g, uint8_t b, int tolerance = 2)
{
    return std::abs (c.getRed() - r) <= tolerance && std::abs (c.getGreen() - g) <= tolerance && std::abs (c.getBlue() - b) <= tolerance;
}
} // namespace

TEST_F (EyeDropperTest, TheSwatchShowsThePixelUnderThePointerBesideItInsideTheView)
{
    const int viewWidth = window->view().getWidth();

    // Over the orange block at image (120, 60): the swatch's box starts at (m.x + 10, m.y - 30).
    auto shot = shotWithPointerAt (250, 130);
    EXPECT_TRUE (sameColour (shot.getPixelAt (260 + 15, 100 + 15), 250, 140, 20));
    EXPECT_TRUE (sameColour (shot.getPixelAt (260 + 15, 100), 255, 255, 255, 40)); // the white ring's top
    EXPECT_TRUE (sameColour (shot.getPixelAt (260 + 15, 100 - 3), 90, 90, 90)); // the picture above it (image row 43)
    EXPECT_GT (owner.overlays, 0);
    EXPECT_EQ (owner.lastDocument, &window->view());
    EXPECT_EQ (owner.lastRect.left, 10.0f); // the picture's place in the view
    EXPECT_EQ (owner.lastRect.top, 10.0f);
    EXPECT_EQ (owner.lastRect.right, 609.0f);

    // Near the top the swatch's top stays at 4; near the right its left edge stays at width - 36.
    shot = shotWithPointerAt (240, 15);
    EXPECT_TRUE (sameColour (shot.getPixelAt (250 + 15, 4), 255, 255, 255, 40));
    EXPECT_TRUE (sameColour (shot.getPixelAt (250 + 15, 4 + 15), 90, 90, 90));

    window->view().setZoomAndOffset (2.0f, (float) viewWidth - 400.0f, 10.0f);
    shot = shotWithPointerAt ((float) viewWidth - 5.0f, 150.0f);
    EXPECT_TRUE (sameColour (shot.getPixelAt (viewWidth - 36, 120 + 15), 255, 255, 255, 60)); // the ring's left
    EXPECT_TRUE (sameColour (shot.getPixelAt (viewWidth - 36 + 15, 120 + 15), 90, 90, 90));

    saveTestShot (shot, "eyedropper-swatch.png");
}

TEST_F (EyeDropperTest, NoSwatchOnTheFirstRowOrColumnOrOffThePictureButTheOwnersOverlayRuns)
{
    const auto plain = shotWithPointerAt (700, 450); // off the picture: the view as it is
    const auto samplesBefore = owner.samples;

    for (const auto& p : { juce::Point<float> (10, 150), { 300, 10 }, { 5, 150 }, { 300, 430 }, { 700, 100 } })
    {
        SCOPED_TRACE (p.toString());
        const int overlays = owner.overlays;
        const auto shot = shotWithPointerAt (p.x, p.y);
        EXPECT_GT (owner.overlays, overlays);
        EXPECT_EQ (owner.samples, samplesBefore);
        const int x0 = juce::jmin ((int) p.x + 10, window->view().getWidth() - 36), y0 = juce::jmax ((int) p.y - 30, 4);
        EXPECT_EQ (shot.getPixelAt (x0 + 15, y0 + 15), plain.getPixelAt (x0 + 15, y0 + 15));
    }

    // A transparent pixel: a transparent swatch in the white ring.
    const auto under = window->snapshot().getPixelAt (430 + 15, 100 + 15);
    const auto shot = shotWithPointerAt (420, 130); // image (205, 60)
    EXPECT_EQ (shot.getPixelAt (430 + 15, 100 + 15), under);
    EXPECT_TRUE (sameColour (shot.getPixelAt (430, 100 + 15), 255, 255, 255, 60));
}

TEST_F (EyeDropperTest, AReleaseReportsTheUnboundedPointAndTheSamplerClampsIt)
{
    window->clickAt (window->atView (250, 130), shift);
    window->gesture (window->atView (250, 130), { window->atView (700, 500) });
    ASSERT_EQ (owner.picks.size(), 2u);
    EXPECT_EQ (owner.picks[0], (SxStrokePoint { 120.0f, 60.0f, 1.0f }));
    EXPECT_TRUE (owner.shifts[0]);
    EXPECT_EQ (owner.picks[1], (SxStrokePoint { 345.0f, 245.0f, 1.0f }));
    EXPECT_FALSE (owner.shifts[1]);

    struct Case
    {
        float x, y;
        uint32_t colour;
        float clampedX, clampedY;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 120.7f, 60.2f, orange, 120.7f, 60.2f },
        { 345.0f, 245.0f, 0u, 300.0f, 200.0f }, // the far corner lies outside: transparent
        { 300.0f, 20.0f, 0u, 300.0f, 20.0f },
        { 299.9f, 20.0f, grey, 299.9f, 20.0f },
        { -4.0f, -1.0f, grey, 0.0f, 0.0f },
        { 205.0f, 55.0f, 0u, 205.0f, 55.0f },
    };

    for (const auto& c : cases)
    {
        SxStrokePoint p { c.x, c.y, 1.0f };
        EXPECT_EQ (owner.SxEyeDropperToolCallback::sampleColour (tool.get(), p), c.colour) << c.x << ", " << c.y;
        EXPECT_EQ (p.x, c.clampedX);
        EXPECT_EQ (p.y, c.clampedY);
    }

    // A point that is not finite (a view without a usable zoom) reads nothing.
    for (const auto& p0 : { SxStrokePoint { nan, 10.0f, 1.0f }, SxStrokePoint { 10.0f, std::numeric_limits<float>::infinity(), 1.0f } })
    {
        auto p = p0;
        EXPECT_EQ (owner.SxEyeDropperToolCallback::sampleColour (tool.get(), p), 0u);
    }
}

TEST_F (EyeDropperTest, SelectingSetsTheDropperCursorAndDeselectingTheNormalOne)
{
    EXPECT_TRUE (SxEyeDropperTool::getCursorImage().isValid());
    EXPECT_EQ (SxEyeDropperTool::getCursorImage().getWidth(), 32);
    EXPECT_NE (window->view().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    window->app->setCurrentTool ((SxTool*) nullptr);
    EXPECT_EQ (window->view().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (EyeDropperZoom, AViewWithoutAUsableZoomShowsNoSwatch)
{
    TestDocument view (200, 100, { 100, 50 });
    view.zoom = 0.0f;
    DropperOwner owner;
    SxEyeDropperTool tool ("eyeDropper", {}, {}, {}, &owner);
    tool.document = &view;

    juce::Image canvas (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (canvas);
    tool.paintOverlay (g, { 0, 0, 100, 50 });
    EXPECT_EQ (owner.overlays, 1);
    EXPECT_EQ (owner.samples, 0);
}

//==============================================================================
TEST (ClickTool, EveryReleaseReportsOnceAndAPinchsReleasesNothing)
{
    DocumentTestWindow window (300, 200, grey, 2.0f, 10.0f, 10.0f);
    ClickOwner owner;
    SxClickTool tool ("clickTool", {}, {}, {}, &owner);
    window.app->setCurrentTool (&tool);

    window.gesture (window.atView (50, 50), { window.atView (80, 60), window.atView (110, 70) }, shift);
    window.clickAt (window.atView (30, 30));
    ASSERT_EQ (owner.clicks.size(), 2u);
    EXPECT_EQ (owner.clicks[0], (SxStrokePoint { 50.0f, 30.0f, 1.0f })); // the release point
    EXPECT_TRUE (owner.shifts[0]);
    EXPECT_EQ (owner.clicks[1], (SxStrokePoint { 10.0f, 10.0f, 1.0f }));
    EXPECT_FALSE (owner.shifts[1]);
    window.app->setCurrentTool ((SxTool*) nullptr);
}

TEST (ClickTool, APinchReportsNothingAndTheNextPressReportsOne)
{
    TouchHostApp app;
    TestDocument view (400, 300, { 200, 100 });
    ClickOwner owner;
    SxClickTool tool ("clickTool", {}, {}, {}, &owner);
    tool.document = &view;

    const juce::Point<float> a { 100, 100 }, b { 200, 100 };
    pinchAndLift (tool, view, a, b, { 50, 100 });
    EXPECT_EQ (view.zooms, (std::vector<float> { 1.5f }));
    EXPECT_TRUE (tool.gestureEnded); // set when the first finger lifted
    EXPECT_TRUE (owner.clicks.empty());

    view.setTouches ({ pointerEvent (view, a, a) });
    tool.mouseDown (view.touch (0));
    view.activeEvents.clear();
    tool.mouseUp (pointerEvent (view, a, a));
    ASSERT_EQ (owner.clicks.size(), 1u);
    EXPECT_EQ (owner.clicks[0], view.viewToImagePoint ({ 100.0f, 100.0f, 1.0f })); // in the zoomed and scrolled view
    EXPECT_EQ (owner.clicks[0].x, (100.0f + 25.0f) / 1.5f);
}

// The picture view: its zoom ladder, the zoom animation, the scroll limits, the images it
// draws over the picture, the partial refresh and what it tells the tool.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "core/image/SxImageAlphaByte.h"
#include "tests/app/AppTestSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A selected tool that writes down every view change. */
struct ViewLog : SxDocumentTool
{
    struct Step
    {
        float zoom, x, y;
        juce::uint32 time;
    };

    explicit ViewLog (GenericAppDocument& v)
        : view (v) {}
    bool isToolSelected() const override { return true; }
    void viewChanged() override { steps.push_back ({ view.zoom, view.offsetX, view.offsetY, juce::Time::getMillisecondCounter() }); }
    void mouseDown (const juce::MouseEvent&) override { ++downs; }

    GenericAppDocument& view;
    std::vector<Step> steps;
    int downs = 0;
};

/** A view of a given size with a w x h picture, outside any window. */
struct SizedView
{
    SizedView (int viewW, int viewH, int w, int h)
        : picture (w, h)
    {
        view.setSize (viewW, viewH);
        view.setImage (&picture);
    }

    ~SizedView() { view.setImage (nullptr); }

    SxImageRgbaBytes picture;
    GenericAppDocument view;
};

/** The application window, optionally with a 200 x 150 photo at zoom 1 and offset (10, 10),
    its view's tool replaced by a log (put back afterwards). */
struct LoggedWindow
{
    explicit LoggedWindow (bool withPhoto)
    {
        if (withPhoto)
        {
            window.loadPhoto (200, 150);
            view.setZoomAndOffset (1.0f, 10.0f, 10.0f);
        }

        view.tool = &log;
    }

    ~LoggedWindow() { view.tool = before; }

    KitTestWindow window;
    GenericAppDocument& view { *window.app->document };
    SxDocumentTool* before { view.tool };
    ViewLog log { view };
};

bool isWhole (float v)
{
    return v == std::floor (v);
}
} // namespace

TEST (DocumentZoom, TheLaddersStepUpAndDown)
{
    struct Case
    {
        float from, in, out;
    };

    // zoomIn: >= 4 -> 8, >= 2 -> 4, >= 1 -> 2, >= 0.75 -> 1, >= 0.5 -> 0.75, >= 0.25 -> 0.5,
    // >= 0.125 -> 0.25, else 0.125. zoomOut: <= 0.25 -> 0.125, <= 0.5 -> 0.25, <= 0.75 -> 0.5,
    // <= 1 -> 0.75, <= 2 -> 1, <= 4 -> 2, <= 8 -> 4, <= 16 -> 8, else 16.
    for (const auto c : { Case { 1.0f, 2.0f, 0.75f }, Case { 0.6f, 0.75f, 0.5f }, Case { 8.0f, 8.0f, 4.0f }, Case { 0.125f, 0.25f, 0.125f }, Case { 20.0f, 8.0f, 16.0f }, Case { 0.1f, 0.125f, 0.125f }, Case { 0.3f, 0.5f, 0.25f }, Case { 3.0f, 4.0f, 2.0f }, Case { 16.0f, 8.0f, 8.0f }, Case { 0.75f, 1.0f, 0.5f } })
    {
        EXPECT_EQ (GenericAppDocument::nextZoomIn (c.from), c.in) << c.from;
        EXPECT_EQ (GenericAppDocument::nextZoomOut (c.from), c.out) << c.from;
    }
}

TEST (DocumentZoom, StepsKeepTheViewCentreAndTellTheTool)
{
    SizedView v (400, 300, 200, 100);
    ViewLog log (v.view);
    v.view.tool = &log;
    v.view.setZoomAndOffset (1.0f, 100.0f, 50.0f);
    log.steps.clear();

    // offset' = (offset - size / 2) / z * z' + size / 2
    v.view.zoomIn();
    EXPECT_EQ (v.view.zoom, 2.0f);
    EXPECT_FLOAT_EQ (v.view.offsetX, (100.0f - 200.0f) * 2.0f + 200.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, (50.0f - 150.0f) * 2.0f + 150.0f);

    v.view.zoomOut();
    v.view.zoomOut();
    EXPECT_EQ (v.view.zoom, 0.75f);
    EXPECT_FLOAT_EQ (v.view.offsetX, (100.0f - 200.0f) * 0.75f + 200.0f);
    EXPECT_EQ (log.steps.size(), 3u);
    v.view.tool = nullptr;
}

TEST (DocumentZoom, SetZoomSnapsUpAndKeepsThePictureInSight)
{
    SizedView v (400, 300, 200, 100);

    struct Case
    {
        float zoom, startX, startY, expectZoom, expectX, expectY;
    };

    // 1 snaps to 2: x (350 - 200) * 2 + 200 = 500 passes W - 45 = 355 and stops there;
    // y (10 - 150) * 2 + 150 = -130 keeps 70 pixels of the 200-high picture in sight.
    // 0.3 snaps to 0.5: x (0 - 200) / 1 * 0.5 + 200 = 100, y (0 - 150) * 0.5 + 150 = 75.
    for (const auto c : { Case { 1.0f, 350.0f, 10.0f, 2.0f, 355.0f, -130.0f }, Case { 0.3f, 0.0f, 0.0f, 0.5f, 100.0f, 75.0f } })
    {
        v.view.setZoomAndOffset (1.0f, c.startX, c.startY);
        v.view.setZoom (c.zoom, false);
        EXPECT_EQ (v.view.zoom, c.expectZoom) << c.zoom;
        EXPECT_FLOAT_EQ (v.view.offsetX, c.expectX) << c.zoom;
        EXPECT_FLOAT_EQ (v.view.offsetY, c.expectY) << c.zoom;
    }
}

TEST (DocumentScroll, StopsWhereFortyFivePixelsStayInSight)
{
    SizedView v (400, 300, 200, 100);

    struct Case
    {
        float startX, startY, dx, dy;
        float expectX, expectY, expectDx, expectDy;
    };

    for (const auto c : {
             Case { 300, 10, 80, 0, 355, 10, 0, 0 }, // right: x + dx >= W - 45
             Case { 0, 10, -170, 0, -155, 10, 0, 0 }, // left: 200 + x + dx <= 45 -> 45 - 200
             Case { 10, 200, 0, 60, 10, 255, 0, 0 }, // down: y + dy >= H - 45
             Case { 10, 10, 0, -70, 10, -55, 0, 0 }, // up: 100 + y + dy <= 45 -> 45 - 100
             Case { 10, 20, 15, -5, 25, 15, 15, -5 }, // inside: moved, deltas kept
         })
    {
        v.view.setZoomAndOffset (1.0f, c.startX, c.startY);
        juce::Point<float> delta (c.dx, c.dy);
        v.view.scrollBy (delta);
        EXPECT_EQ (v.view.offsetX, c.expectX) << c.dx << ", " << c.dy;
        EXPECT_EQ (v.view.offsetY, c.expectY) << c.dx << ", " << c.dy;
        EXPECT_EQ (delta, juce::Point<float> (c.expectDx, c.expectDy)) << c.dx << ", " << c.dy;
    }
}

TEST (DocumentZoom, FitAndActualSizeCentreThePicture)
{
    SizedView v (400, 300, 200, 100);
    v.view.setZoomAndOffset (0.5f, 3.0f, 4.0f);

    // min (400 x 0.95 / 200, 300 x 0.95 / 100) = 1.9; (400 - 380) / 2 = 10, (300 - 190) / 2 = 55
    v.view.fitInWindow (false);
    EXPECT_FLOAT_EQ (v.view.zoom, 1.9f);
    EXPECT_FLOAT_EQ (v.view.offsetX, 10.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, 55.0f);

    v.view.actualSize();
    EXPECT_EQ (v.view.zoom, 1.0f);
    EXPECT_EQ (v.view.offsetX, 100.0f);
    EXPECT_EQ (v.view.offsetY, 100.0f);

    GenericAppDocument empty; // nothing to fit
    empty.setSize (400, 300);
    empty.fitInWindow (false);
    empty.actualSize();
    EXPECT_EQ (empty.zoom, 1.0f);
    EXPECT_EQ (empty.offsetX, 0.0f);
}

TEST (DocumentZoom, AnAnimatedFitRunsFourHundredMillisecondsOnWholePixels)
{
    // A view outside any window: its ticks draw nothing, so they keep to their 30 ms even
    // on a loaded machine, and the log sees steps between the first and the last.
    SizedView v (500, 400, 200, 150);
    auto& view = v.view;
    ViewLog log (view);
    view.tool = &log;

    const float w = (float) view.getWidth(), h = (float) view.getHeight();
    const float fit = juce::jmin (w * 0.95f / 200.0f, h * 0.95f / 150.0f);

    view.setZoomAndOffset (1.0f, 10.0f, 10.0f);
    log.steps.clear();
    view.fitInWindow (true);
    EXPECT_EQ (view.zoom, 1.0f); // nothing moves before the first tick
    const bool ended = pumpUntil ([&]
                                  { return ! view.isAnimating(); });
    view.tool = nullptr;
    ASSERT_TRUE (ended);
    ASSERT_GE (log.steps.size(), 3u);
    EXPECT_EQ (log.steps.back().zoom, fit); // exactly, not start + change
    EXPECT_EQ (log.steps.back().x, (float) (int) ((w - 200.0f * fit) / 2.0f));
    EXPECT_EQ (log.steps.back().y, (float) (int) ((h - 150.0f * fit) / 2.0f));
    // The log reads the clock just after the view does, so its first time may be one
    // millisecond later than the animation's own start.
    EXPECT_GE (log.steps.back().time - log.steps.front().time, 399u);
    EXPECT_EQ (log.steps.front().zoom, 1.0f); // the first tick is at elapsed time 0

    for (size_t i = 0; i < log.steps.size(); ++i)
    {
        EXPECT_TRUE (isWhole (log.steps[i].x) && isWhole (log.steps[i].y)) << i;

        if (i > 0 && i + 1 < log.steps.size())
        {
            // in between: on the way, never back (sine out only moves forward)
            EXPECT_GT (log.steps[i].zoom, log.steps[i - 1].zoom) << i;
            EXPECT_LT (log.steps[i].zoom, fit) << i;
        }
    }
}

TEST (DocumentZoom, TheZoomButtonsStepThroughTheListener)
{
    KitTestWindow window;
    window.loadPhoto (200, 150);
    auto& view = *window.app->document;
    view.setZoomAndOffset (1.0f, 10.0f, 10.0f);

    juce::TextButton zoomIn ("+"), zoomOut ("-"), other ("x");
    zoomIn.setName ("zoomInButton");
    zoomOut.setName ("zoomOutButton");
    other.setName ("otherButton");
    int x = 0;

    for (auto* b : { &zoomIn, &zoomOut, &other })
    {
        window.addAndMakeVisible (b);
        b->setBounds (x, 560, 40, 30);
        b->addListener (&view);
        x += 50;
    }

    const auto clickButton = [&] (juce::Button& b)
    {
        window.waitPastDoubleClick();
        window.click (window.positionOf (b, { 20, 15 }));
    };

    clickButton (zoomIn);
    EXPECT_EQ (view.zoom, 2.0f);
    clickButton (zoomIn);
    EXPECT_EQ (view.zoom, 4.0f);
    clickButton (zoomOut);
    EXPECT_EQ (view.zoom, 2.0f);
    clickButton (other);
    EXPECT_EQ (view.zoom, 2.0f);

    for (auto* b : { &zoomIn, &zoomOut, &other })
        b->removeListener (&view);
}

TEST (DocumentGeometry, BoundsScaleSizeAndRectangles)
{
    GenericAppDocument view;
    EXPECT_EQ (view.getImageViewBounds(), SxBounds (0, 0, 0, 0));
    EXPECT_EQ (view.getImageScale(), 1.0f);
    EXPECT_EQ (view.getImageSize().x, 0.0f);

    SxImageRgbaBytes picture (2048, 1000);
    view.setImage (&picture);
    view.setZoomAndOffset (0.5f, 10.5f, 20.25f);
    EXPECT_EQ (view.getImageScale(), 2.0f); // 2048 / 1024
    EXPECT_EQ (view.getImageSize().x, 2048.0f);
    EXPECT_EQ (view.getImageSize().y, 1000.0f);
    EXPECT_EQ (view.getImageSize().pressure, 1.0f);

    // (0, 0, 2047, 999) fitted into (0, 0, 1023, 499): c = 999 x 1023 / 2047 = 499, so the
    // spans are (1023, 499); the offsets are added as floats.
    EXPECT_EQ (view.getImageViewBounds(), SxBounds (10.5f, 20.25f, 1033.5f, 519.25f));
    EXPECT_EQ (view.getImageViewRectangle(), juce::Rectangle<int> (10, 20, 1024, 500));

    const SxBounds box { 2, 4, 10, 20 };
    EXPECT_EQ (view.imageToViewRect (box), SxBounds (11.5f, 22.25f, 15.5f, 30.25f));
    EXPECT_EQ (view.viewToImageRect (view.imageToViewRect (box)), box);
    view.setImage (nullptr);
}

TEST (DocumentGeometry, AResizeKeepsThePictureWhereItWasAroundTheCentre)
{
    GenericAppDocument first, second;
    first.setSize (400, 300);
    first.offsetX = 10.0f;
    first.setSize (500, 260);
    EXPECT_EQ (first.offsetX, 60.0f);
    EXPECT_EQ (first.offsetY, -20.0f);

    // Each view keeps its own previous size: a second view's first size moves nothing.
    second.setSize (100, 100);
    EXPECT_EQ (second.offsetX, 0.0f);
    first.setSize (520, 260);
    EXPECT_EQ (first.offsetX, 70.0f);
}

TEST (DocumentPaint, OriginalOverlayAndMaskAreDrawnOverThePicture)
{
    KitTestWindow window;
    window.loadPhoto (100, 80);
    auto& view = *window.app->document;
    window.photo->fill (argb (255, 0, 0, 255)); // blue
    view.setImage (window.photo.get());
    view.setZoomAndOffset (1.0f, 40.0f, 30.0f);

    auto* original = new SxImageRgbaBytes (100, 80);
    original->fill (argb (255, 0, 255, 0));
    view.setOriginalImage (original);
    EXPECT_EQ (original->getReferenceCount(), 2);
    EXPECT_EQ (KitTestWindow::pixelOf (view, 60, 60), juce::Colour (0, 255, 0));

    view.setImage (window.photo.get()); // a new picture clears the original
    EXPECT_EQ (original->getReferenceCount(), 1);
    EXPECT_EQ (KitTestWindow::pixelOf (view, 60, 60), juce::Colour (0, 0, 255));
    original->release();

    auto* overlay = new SxImageRgbaBytes (100, 80); // transparent but for one opaque corner
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            overlay->setPixel (argb (255, 255, 255, 0), x, y);

    view.setOverlayImage (overlay);
    overlay->release(); // the view keeps its own reference
    EXPECT_EQ (KitTestWindow::pixelOf (view, 45, 35), juce::Colour (255, 255, 0));
    EXPECT_EQ (KitTestWindow::pixelOf (view, 60, 60), juce::Colour (0, 0, 255));
    view.setOverlayImage (nullptr);

    SxImageAlphaByte mask (100, 80);
    mask.fillRect ({ 0, 0, 99, 79 }, 255);
    view.setMaskOverlay (&mask);
    // red at alpha 89 over blue: red 255 x 89 / 255 = 89, blue 255 x (1 - 89 / 255) = 166
    const auto tinted = KitTestWindow::pixelOf (view, 60, 60);
    EXPECT_NEAR (tinted.getRed(), 89, 2);
    EXPECT_NEAR (tinted.getBlue(), 166, 2);
    EXPECT_EQ (tinted.getGreen(), 0);
    view.setMaskOverlay (nullptr);
    EXPECT_EQ (KitTestWindow::pixelOf (view, 60, 60), juce::Colour (0, 0, 255));
}

TEST (DocumentPaint, ARegionRefreshCopiesOnlyThatArea)
{
    KitTestWindow window;
    window.loadPhoto (100, 80);
    auto& view = *window.app->document;
    window.photo->fill (argb (255, 0, 0, 255));
    view.setImage (window.photo.get());
    view.setZoomAndOffset (1.0f, 40.0f, 30.0f);

    window.photo->fill (argb (255, 255, 0, 0)); // the render changed every pixel...
    view.repaintImageRegion ({ 0, 0, 49, 79 }); // ...but only the left half is refreshed
    EXPECT_EQ (KitTestWindow::pixelOf (view, 40 + 10, 60), juce::Colour (255, 0, 0));
    EXPECT_EQ (KitTestWindow::pixelOf (view, 40 + 49, 60), juce::Colour (255, 0, 0));
    EXPECT_EQ (KitTestWindow::pixelOf (view, 40 + 50, 60), juce::Colour (0, 0, 255));

    view.repaintImageRegion ({ -500, -500, 5000, 5000 }); // clipped to the picture
    EXPECT_EQ (KitTestWindow::pixelOf (view, 40 + 90, 60), juce::Colour (255, 0, 0));
}

TEST (DocumentMouse, AClickOnTheEmptyViewLeavesNoPressBehind)
{
    LoggedWindow logged (false);
    auto& window = logged.window;
    auto& view = logged.view;
    auto& log = logged.log;

    window.waitPastDoubleClick();
    window.press (window.documentPoint (50, 50));
    EXPECT_EQ (view.getActiveMouseEvents().size(), 1u); // recorded without a picture
    EXPECT_EQ (log.downs, 0); // the tool is not called
    window.release (window.documentPoint (50, 50));
    EXPECT_TRUE (view.getActiveMouseEvents().empty());

    window.loadPhoto (200, 150);
    view.setZoomAndOffset (1.0f, 10.0f, 10.0f);
    window.waitPastDoubleClick();
    window.press (window.documentPoint (50, 50));
    EXPECT_EQ (view.getActiveMouseEvents().size(), 1u); // one pointer, not a pinch
    EXPECT_EQ (log.downs, 1);
    window.release (window.documentPoint (50, 50));
}

TEST (DocumentMouse, AnInterceptSeesEveryEventAndTheToolNone)
{
    struct Intercept : GenericAppDocumentMouseInterceptCallback
    {
        void mouseDown (const juce::MouseEvent&) override { events += "d"; }
        void mouseDrag (const juce::MouseEvent&) override { events += "g"; }
        void mouseUp (const juce::MouseEvent&) override { events += "u"; }
        void mouseMove (const juce::MouseEvent&) override { events += "m"; }
        juce::String events;
    };

    LoggedWindow logged (true);
    auto& window = logged.window;
    auto& view = logged.view;
    auto& log = logged.log;
    Intercept intercept;
    view.setMouseInterceptCallback (&intercept);

    window.waitPastDoubleClick();
    window.release (window.documentPoint (60, 60)); // a move
    window.press (window.documentPoint (60, 60));
    window.dragTo (window.documentPoint (70, 65));
    window.release (window.documentPoint (70, 65));
    EXPECT_TRUE (intercept.events.endsWith ("dgu")) << intercept.events;
    EXPECT_TRUE (intercept.events.contains ("m"));
    EXPECT_EQ (log.downs, 0);
    EXPECT_TRUE (view.getActiveMouseEvents().empty());

    view.setMouseInterceptCallback (nullptr);
}

TEST (DocumentPaint, TheFittedPictureSitsOnItsShadowInTheMiddleOfTheView)
{
    KitTestWindow window (1024, 665);
    window.loadPhoto (1101, 825);

    for (int y = 0; y < 825; ++y)
        for (int x = 0; x < 1101; ++x)
            window.photo->setPixel (argb (255, (uint8_t) (x * 255 / 1101), (uint8_t) (y * 255 / 825), 140), x, y);

    auto& view = *window.app->document;
    view.setImage (window.photo.get());
    view.fitInWindow (false);
    const auto r = view.getImageViewRectangle();

    // 0.95 of the 768 x 665 view: min (729.6 / 1101, 631.75 / 825) = 0.6627, centred.
    EXPECT_NEAR (r.getWidth(), 729, 1);
    EXPECT_NEAR ((float) r.getCentreX(), 384.0f, 1.0f);
    EXPECT_NEAR ((float) r.getCentreY(), 332.5f, 1.0f);

    const auto shot = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    const auto corner = shot.getPixelAt (r.getX() + 2, r.getY() + 2);
    EXPECT_LT (corner.getRed(), 10); // the picture's dark corner, drawn 1:1 in place
    EXPECT_GT (corner.getBlue(), 120);
    saveShotIfAsked (window, "document-view");
}

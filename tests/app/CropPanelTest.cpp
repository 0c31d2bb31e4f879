// The crop panel under real mouse and key events: the photo's layout, the "Square" ratio,
// corner drags and moves, Apply and Escape, and cutting the photo by the rectangle.

#include "app/crop/CropController.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/app/AppTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "widgets/segments/SxScrollingSegmentController.h"

#include <gtest/gtest.h>

namespace
{
/** A photo with a few recognisable pixels: a horizontal ramp of red, a vertical one of green. */
std::unique_ptr<SxImageRgbaBytes> rampPhoto (int w, int h)
{
    auto photo = std::make_unique<SxImageRgbaBytes> (w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo->setPixel (argb (255, (uint8_t) (x * 255 / w), (uint8_t) (y * 255 / h), 90), x, y);

    return photo;
}

/** What the application does with the panel's reports: it keeps the names. */
struct Receiver : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override { names.add (c->getName()); }
    juce::StringArray names;
};

/** A window holding one crop panel of the given size over the photo. */
struct CropWindow : GuiTestWindow
{
    CropWindow (int side, int height, SxImageRgbaBytes& photo)
        : GuiTestWindow (side + 40, height + 40)
    {
        panel = std::make_unique<CropController>();
        panel->sourceImage = &photo;
        panel->changeCallback = &receiver;
        addAndMakeVisible (*panel);
        panel->setBounds (20, 20, side, height);
        panel->buildUI();
        pumpMessages();
    }

    ~CropWindow() override { panel.reset(); }

    CropInsideComponent& inside() { return *panel->insideComponent; }

    /** A press at one point of the picture component, a drag through the steps, a release. */
    void dragInside (juce::Point<int> from, std::initializer_list<juce::Point<int>> steps)
    {
        waitPastDoubleClick();
        press (positionOf (inside(), from));
        auto last = from;

        for (auto p : steps)
            dragTo (positionOf (inside(), last = p));

        release (positionOf (inside(), last));
    }

    void clickOn (juce::Component& c)
    {
        waitPastDoubleClick();
        click (positionOf (c, c.getLocalBounds().getCentre()));
    }

    void expectRect (float l, float t, float r, float b, float tolerance = 1.0e-3f)
    {
        const auto& c = inside().cropRect;
        EXPECT_NEAR (c.left, l, tolerance);
        EXPECT_NEAR (c.top, t, tolerance);
        EXPECT_NEAR (c.right, r, tolerance);
        EXPECT_NEAR (c.bottom, b, tolerance);
    }

    Receiver receiver;
    std::unique_ptr<CropController> panel;
};

void expectNormalised (const SxBounds& n, float l, float t, float r, float b)
{
    EXPECT_NEAR (n.left, l, 1.0e-5f);
    EXPECT_NEAR (n.top, t, 1.0e-5f);
    EXPECT_NEAR (n.right, r, 1.0e-5f);
    EXPECT_NEAR (n.bottom, b, 1.0e-5f);
}
} // namespace

TEST (CropPanel, BuildsItsChildrenAndLaysThePhotoOutWithItsMargins)
{
    // 2048 x 1024 in a 520 x 362 panel: the picture component is 512 x 256, s = 0.25, the
    // fit is (0, 0, 511, 255), margins 10 and 5; inset (10, 5, 501, 250) is 492 x 246,
    // centred: left (512 - 492) / 2 + 10 = 20, top (256 - 246) / 2 + 5 = 10, right
    // 20 + 492 - 1 - 20 = 491, bottom 10 + 246 - 1 - 10 = 245.
    auto photo = rampPhoto (2048, 1024);
    CropWindow window (520, 362, *photo);
    auto& panel = *window.panel;

    EXPECT_EQ (window.inside().getBounds(), juce::Rectangle<int> (4, 27, 512, 256));
    EXPECT_EQ (window.inside().imageArea, SxBounds (20, 10, 491, 245));
    EXPECT_EQ (window.inside().cropRect, window.inside().imageArea);
    EXPECT_EQ (window.inside().displayImage.getWidth(), (int) (472 * 1.5f));
    EXPECT_EQ (window.inside().displayImage.getHeight(), (int) (236 * 1.5f));

    ASSERT_NE (panel.applyButton, nullptr);
    EXPECT_EQ (panel.applyButton->getName(), "applyButton");
    EXPECT_EQ (panel.applyButton->getBounds(), juce::Rectangle<int> ((520 / 2) - (92 / 2), 362 - 31 - 10 + 1, 92, 31));
    EXPECT_EQ (panel.segmentBar->getBounds(), juce::Rectangle<int> (0, 362 - 76, 520, 27));
    EXPECT_EQ (panel.segmentBar->itemTexts, (std::vector<juce::String> { "Custom", "Square" }));
    EXPECT_EQ (panel.segmentBar->segmentWidth, 100);

    bool hasTitle = false;

    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getName() == "presetEffectTitleLabel")
            hasTitle = label->getText() == "Crop" && label->getBounds() == juce::Rectangle<int> (260 - 95, 3, 190, 23);

    EXPECT_TRUE (hasTitle);
    EXPECT_TRUE (panel.hasKeyboardFocus (false) || panel.getWantsKeyboardFocus());
}

TEST (CropPanel, AFreshPanelReturnsTheWholePhotoAndApplyKeepsIt)
{
    auto photo = rampPhoto (3000, 2000);
    CropWindow window (682, 682, *photo);
    int mode = -1;
    expectNormalised (window.panel->getCropRect (mode), 0, 0, 1, 1);
    EXPECT_EQ (mode, 0);

    window.clickOn (*window.panel->applyButton);
    EXPECT_EQ (window.receiver.names, juce::StringArray ("applyButton"));

    const auto cut = CropController::cutImage (*photo, window.panel->getCropRect (mode));
    ASSERT_NE (cut, nullptr);
    EXPECT_EQ (cut->width, 3000);
    EXPECT_EQ (cut->height, 2000);

    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (2999, 1999), juce::Point<int> (1234, 567) })
        EXPECT_EQ (cut->getPixel (p.x, p.y), photo->getPixel (p.x, p.y)) << p.toString();
}

TEST (CropPanel, SquareOnALandscapePhotoSpansEightyPercentOfTheHeight)
{
    auto photo = rampPhoto (2048, 1024);
    CropWindow window (520, 362, *photo);
    window.clickOn (*window.panel->segmentBar->segmentButtons[1]);

    // c = 1 / (472 / 236) = 0.5 < 1: top 0.1, bottom 0.9, left and right 0.5 -+ 0.5 x 0.8 x 0.5.
    int mode = -1;
    const auto n = window.panel->getCropRect (mode);
    EXPECT_EQ (mode, 1);
    expectNormalised (n, 0.3f, 0.1f, 0.7f, 0.9f);

    // In the picture: 471 x 0.3 + 20 .. 471 x 0.7 + 20 and 235 x 0.1 + 10 .. 235 x 0.9 + 10.
    window.expectRect (161.3f, 33.5f, 349.7f, 221.5f);

    // Back to "Custom" keeps the rectangle.
    window.clickOn (*window.panel->segmentBar->segmentButtons[0]);
    expectNormalised (window.panel->getCropRect (mode), 0.3f, 0.1f, 0.7f, 0.9f);
    EXPECT_EQ (mode, 0);
}

TEST (CropPanel, RatiosOfEveryModeAndTheirCentredRectangles)
{
    auto photo = rampPhoto (2048, 1024);
    CropWindow window (520, 362, *photo);
    auto& inside = window.inside();

    struct Case
    {
        int mode;
        float ratio;
    };

    for (const auto c : { Case { 0, 2.0f }, Case { 1, 1.0f }, Case { 2, 0.6666667f }, Case { 3, 1.5f }, Case { 4, 0.75f }, Case { 5, 1.25f }, Case { 6, 1.777777f }, Case { 9, 1.0f } })
    {
        inside.aspectMode = c.mode;
        EXPECT_EQ (inside.getAspectRatio(), c.ratio) << c.mode;
    }

    // A portrait photo: "Square" spans 80 % of the width, centred vertically.
    auto portrait = rampPhoto (1024, 2048);
    CropWindow tall (520, 362, *portrait);
    tall.inside().setAspectMode (1);
    const float c = 1.0f / ((float) tall.inside().getAreaWidth() / (float) tall.inside().getAreaHeight());
    const float f = 0.9f - 0.1f;
    int mode = 0;
    expectNormalised (tall.panel->getCropRect (mode), 0.1f, 0.5f - f / c * 0.5f, 0.9f, 0.5f + f / c * 0.5f);
}

TEST (CropPanel, ACornerDragStopsTwentyPixelsBeforeTheOppositeCorner)
{
    auto photo = rampPhoto (2048, 1024);
    CropWindow window (520, 362, *photo);

    // Top-left handle dragged far past the bottom-right corner (the mouse is first kept in
    // the photo): x = min (491, 491 - 20), y = min (245, 245 - 20).
    window.dragInside ({ 20, 10 }, { { 300, 200 }, { 600, 400 } });
    EXPECT_EQ (window.inside().dragMode, CropInsideComponent::dragTopLeft);
    window.expectRect (471, 225, 491, 245);

    // On a rectangle under 40 px a press may be near two corners: the earlier one wins. At
    // (491, 245) the top-right corner (491, 225) is 20 px away, so it drags that corner; up
    // and to the left it stops at left + 20 and at the photo's top.
    window.dragInside ({ 491, 245 }, { { 0, 0 } });
    EXPECT_EQ (window.inside().dragMode, CropInsideComponent::dragTopRight);
    window.expectRect (471, 10, 491, 245);

    // The bottom-left handle dragged far right: it stops 20 px before the right edge.
    window.dragInside ({ 471, 245 }, { { 600, 100 } });
    EXPECT_EQ (window.inside().dragMode, CropInsideComponent::dragBottomLeft);
    window.expectRect (471, 10, 491, 100);
}

TEST (CropPanel, InSquareACornerDragKeepsItSquareAndMovingStaysInThePhoto)
{
    auto photo = rampPhoto (2048, 1024);
    CropWindow window (520, 362, *photo);
    window.clickOn (*window.panel->segmentBar->segmentButtons[1]);
    window.expectRect (161.3f, 33.5f, 349.7f, 221.5f);

    // Bottom-right to (400, 230): size (238.7, 196.5), the shorter side wins: 196.5 square.
    window.dragInside ({ 349, 221 }, { { 400, 230 } });
    window.expectRect (161.3f, 33.5f, 161.3f + 196.5f, 230.0f);

    // A press inside moves the rectangle; dragged far up-left it slides into the corner of
    // the photo and keeps its size.
    window.dragInside ({ 250, 130 }, { { 100, 60 }, { -50, -50 } });
    EXPECT_EQ (window.inside().dragMode, CropInsideComponent::dragMove);
    window.expectRect (20, 10, 20 + 196.5f, 10 + 196.5f);

    // A press outside every handle and the rectangle does nothing.
    window.dragInside ({ 450, 240 }, { { 300, 100 } });
    EXPECT_EQ (window.inside().dragMode, CropInsideComponent::dragNone);
    window.expectRect (20, 10, 20 + 196.5f, 10 + 196.5f);
}

TEST (CropPanel, EscapeCancelsAndTheNextOpeningShowsTheLastRectangle)
{
    auto photo = rampPhoto (2048, 1024);
    SxBounds applied;
    int appliedMode = -1;

    {
        CropWindow window (520, 362, *photo);
        window.clickOn (*window.panel->segmentBar->segmentButtons[1]);
        window.clickOn (*window.panel->applyButton);
        ASSERT_EQ (window.receiver.names, juce::StringArray ("applyButton"));
        applied = CropController::clampCropRect (window.panel->getCropRect (appliedMode));
    }

    CropWindow window (520, 362, *photo);
    window.panel->setCropRect (applied, appliedMode);
    int mode = -1;
    expectNormalised (window.panel->getCropRect (mode), 0.3f, 0.1f, 0.7f, 0.9f);
    EXPECT_EQ (mode, 1);
    EXPECT_EQ (window.panel->segmentBar->getSelectedIndex(), 1);

    // A drag, then Escape: the panel leaves its parent at once and the cancellation (the
    // Apply button renamed "cropCancel") arrives posted; the applied rectangle stays.
    window.dragInside ({ 161, 33 }, { { 200, 60 } });
    pressKeyInto (window, *window.panel, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (window.panel->getParentComponent(), nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return window.receiver.names.size() == 1; }));
    EXPECT_EQ (window.receiver.names[0], "cropCancel");
    expectNormalised (applied, 0.3f, 0.1f, 0.7f, 0.9f);
}

TEST (CropPanel, TheRectangleIsClampedBeforeTheCut)
{
    auto photo = rampPhoto (300, 200);

    struct Case
    {
        SxBounds rect;
        int width, height, x0, y0; // 0 x 0: nothing cut
    };

    for (const auto& c : { Case { { -0.2f, -0.1f, 1.3f, 1.0f }, 300, 200, 0, 0 },
                           Case { { 0.5f, 0.25f, 1.01f, 0.75f }, 150, 100, 150, 50 },
                           Case { { 0.1f, 0.1f, 0.2f, 0.2f }, 30, 20, 30, 20 },
                           Case { { 0.5f, 0.0f, 0.5f, 1.0f }, 0, 0, 0, 0 },
                           Case { { 0.7f, 0.0f, 0.2f, 1.0f }, 0, 0, 0, 0 },
                           Case { { 0.0f, 0.0f, 1.0f, 0.004f }, 0, 0, 0, 0 } })
    {
        const auto cut = CropController::cutImage (*photo, c.rect);

        if (c.width == 0)
        {
            EXPECT_EQ (cut, nullptr) << c.rect.left << " " << c.rect.bottom;
            continue;
        }

        ASSERT_NE (cut, nullptr);
        EXPECT_EQ (cut->width, c.width);
        EXPECT_EQ (cut->height, c.height);
        EXPECT_EQ (cut->getPixel (0, 0), photo->getPixel (c.x0, c.y0));
        EXPECT_EQ (cut->getPixel (c.width - 1, c.height - 1), photo->getPixel (c.x0 + c.width - 1, c.y0 + c.height - 1));
    }

    expectNormalised (CropController::clampCropRect ({ -0.001f, 0.2f, 1.002f, 0.5f }), 0.0f, 0.2f, 1.0f, 0.5f);
}

TEST (CropPanel, ATinyPanelFallsBackToEightyFivePercentWithoutMargins)
{
    // The picture component is 20 x 15: the fit (0, 0, 19, 12) leaves no room for the 10 px
    // margins, so 0.85 x the fit is centred: 17 x 11 at ((20 - 17) / 2, (15 - 11) / 2).
    auto photo = rampPhoto (3000, 2000);
    CropWindow window (28, 121, *photo);
    EXPECT_EQ (window.inside().getBounds().getWidth(), 20);
    EXPECT_EQ (window.inside().getBounds().getHeight(), 15);
    EXPECT_EQ (window.inside().imageArea, SxBounds (1, 2, 17, 12));
}

TEST (CropPanel, DrawsThePhotoDimmedOutsideTheRectangle)
{
    auto photo = std::make_unique<SxImageRgbaBytes> (2048, 1024);
    photo->fill (argb (255, 200, 200, 200));
    CropWindow window (520, 362, *photo);
    window.panel->setCropRect ({ 0.3f, 0.1f, 0.7f, 0.9f }, 0);
    const auto shot = window.inside().createComponentSnapshot (window.inside().getLocalBounds(), true, 1.0f);

    const auto inside = shot.getPixelAt (255, 128);
    const auto outside = shot.getPixelAt (60, 128);
    EXPECT_NEAR (inside.getRed(), 200, 2);
    // (15, 15, 15) at alpha 160 over 200: 200 + (15 - 200) x 160 / 255 = 84
    EXPECT_NEAR (outside.getRed(), 84, 3);
    EXPECT_EQ (shot.getPixelAt (161, 128), juce::Colours::white); // the frame's left line

    auto ramp = rampPhoto (3000, 2000);
    CropWindow shown (682, 682, *ramp);
    shown.panel->setCropRect ({ 0.2f, 0.15f, 0.75f, 0.8f }, 0);
    saveShotIfAsked (*shown.panel, "crop-panel");
}

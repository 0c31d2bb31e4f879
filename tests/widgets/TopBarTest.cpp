// Top-bar buttons (face under the mouse, press/release/exit reports, number badge) and the
// kit's check box.

#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/topbar/SxTopBarButtons.h"

#include <gtest/gtest.h>

namespace
{
// Counts the reports that reach the application component, whichever component sent them; the
// forwarding test compares the running total after each mouse step.
class ReportingApp : public GenericAppComponent
{
public:
    void controlChanged (juce::Component*) override { ++reports; }
    int reports = 0;
};

// Keeps the sender of each report in order, so a test can check both how many came and which
// component they named.
struct ChangeLog : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override { changed.push_back (c); }
    std::vector<juce::Component*> changed;
};

/** Buttons ask the pointer where it is, so it goes there before each event. */
void pointerTo (GuiTestWindow& window, juce::Point<float> pos)
{
    // The desktop takes whole screen coordinates, so the window position is converted and rounded;
    // the messages pumped afterwards let the effects of the move settle before the test sends its
    // own event.
    juce::Desktop::setMousePosition (window.localPointToGlobal (pos).roundToInt());
    pumpMessages (20);
}

// The real pointer goes first and the event second, so a button that asks where the pointer is and
// one that goes by the event see the same place.
void moveTo (GuiTestWindow& window, juce::Point<float> pos)
{
    pointerTo (window, pos);
    window.release (pos); // no button held: a move
}

// Opaque white gives the pixel checks a known colour: the plain icon reads as exactly white and a
// dimmed one as something darker.
juce::Image iconImage()
{
    juce::Image icon (juce::Image::ARGB, 24, 24, true);
    juce::Graphics (icon).fillAll (juce::Colours::white);
    return icon;
}
} // namespace

TEST (TopBarButtons, FaceShowsOnlyUnderTheMouseAndWhilePressed)
{
    KitTestWindow window;
    auto* button = new SxMainMenuButton ("undoButton", iconImage(), "Undo");
    window.app->addAndMakeVisible (button);
    button->setTopLeftPosition (100, 100);
    // The test sets the position alone, so the 51 x 30 size comes from the button itself.
    EXPECT_EQ (button->getBounds().getWidth(), 51);
    EXPECT_EQ (button->getBounds().getHeight(), 30);
    EXPECT_EQ (button->getName(), "undoButton");
    EXPECT_EQ (button->getTooltip(), "Undo");

    const juce::Point<int> facePoint (25, 3); // above the 12 x 12 icon
    // (25, 15) is the middle of the 51 x 30 button and lies on the icon. While the button is idle
    // the icon is opaque there and the face point above it is fully transparent.
    const auto iconPixel = KitTestWindow::pixelOf (*button, 25, 15);
    EXPECT_EQ (iconPixel, juce::Colours::white);
    EXPECT_EQ (KitTestWindow::pixelOf (*button, facePoint.x, facePoint.y).getAlpha(), 0);

    moveTo (window, window.positionOf (*button, { 40, 20 }));
    const auto over = KitTestWindow::pixelOf (*button, facePoint.x, facePoint.y);
    EXPECT_GT (over.getAlpha(), 0);
    const auto face = getKitImage (uiImageButnTool);
    EXPECT_EQ (over.getRed(), face.getPixelAt (face.getWidth() / 2, 6).getRed());

    // The press lands where the pointer already hovers, so a change at the face point comes from
    // the press and not from a move.
    window.press (window.positionOf (*button, { 40, 20 }));
    const auto down = KitTestWindow::pixelOf (*button, facePoint.x, facePoint.y);
    const auto downFace = getKitImage (uiImageButnToolDown);
    EXPECT_EQ (down.getRed(), downFace.getPixelAt (downFace.getWidth() / 2, 6).getRed());
    window.release (window.positionOf (*button, { 40, 20 }));

    // With the pointer moved off to the application's corner, the highlight alone has to keep the
    // face showing.
    button->setHighlighted (true);
    moveTo (window, window.positionOf (*window.app, { 5, 5 }));
    EXPECT_GT (KitTestWindow::pixelOf (*button, facePoint.x, facePoint.y).getAlpha(), 0);
    // addAndMakeVisible takes no ownership, so the test deletes the button; a component's
    // destructor removes it from its parent, which leaves the window no dangling child.
    delete button;
}

TEST (TopBarButtons, ADisabledButtonsIconIsDimmedAndComesBackWhenEnabled)
{
    KitTestWindow window;
    auto* button = new SxMainMenuButton ("redoButton", iconImage(), "Redo");
    window.app->addAndMakeVisible (button);
    button->setTopLeftPosition (100, 100);

    // The white icon over the window's background, as the window draws it.
    const auto iconAt = [&]
    {
        const auto shot = window.createComponentSnapshot (button->getBounds(), true, 1.0f);
        return shot.getPixelAt (25, 15);
    };

    // (2, 2) is in the button's corner, clear of the icon, so with no face drawn it shows what
    // lies behind the button.
    const auto background = window.createComponentSnapshot (button->getBounds(), true, 1.0f).getPixelAt (2, 2);
    EXPECT_EQ (iconAt(), juce::Colours::white);

    // Disabled: 0.3 of the white over the background (within rounding).
    button->setEnabled (false);
    const auto dimmed = iconAt();
    // Worked per channel: a background of 50 gives 50 + 0.3 x (255 - 50) = 111.5, and the
    // tolerance of 2 takes up the rounding.
    const auto expected = background.interpolatedWith (juce::Colours::white, SxMainMenuButton::disabledIconAlpha);
    EXPECT_NEAR (dimmed.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (dimmed.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (dimmed.getBlue(), expected.getBlue(), 2);
    // Shows that the dimming is plain to see. On a very light background the blend itself would be
    // nearly white; the limit of 200 holds for a background red up to about 176.
    EXPECT_LT (dimmed.getRed(), 200);

    button->setEnabled (true);
    EXPECT_EQ (iconAt(), juce::Colours::white);
    delete button;
}

TEST (TopBarButtons, ForwardingReportsDownUpAndExitOnlyWhileEnabled)
{
    // This test builds its own window because the application component in it has to be the one
    // that counts reports.
    GuiTestWindow window (600, 400);
    auto* app = new ReportingApp();
    app->initialise();
    window.addAndMakeVisible (app);
    app->setBounds (window.getLocalBounds());
    auto* button = new SxMainMenuButton ("originalButton", iconImage(), {});
    button->forwardsPressAndRelease = true;
    app->addAndMakeVisible (button);
    button->setTopLeftPosition (50, 50);

    const auto inside = window.positionOf (*button, { 20, 15 });
    // Relative to the button at (50, 50) this is (250, 200) in the window: off the 51 x 30 button
    // but still inside the 600 x 400 window.
    const auto outside = window.positionOf (*button, { 200, 150 });
    moveTo (window, inside);
    window.press (inside);
    EXPECT_TRUE (button->pressed);
    window.release (inside);
    // One report for the press and one for the release; the move onto the button before them added
    // none.
    EXPECT_EQ (app->reports, 2);
    moveTo (window, outside);
    EXPECT_EQ (app->reports, 3);
    EXPECT_FALSE (button->pressed);

    button->setEnabled (false);
    // Without the wait the next press could count as the second half of a double click with the
    // one above.
    window.waitPastDoubleClick();
    moveTo (window, inside);
    window.press (inside);
    window.release (inside);
    moveTo (window, outside);
    // The same enter, press, release and exit as before, now on a disabled button, leaves the
    // total at 3.
    EXPECT_EQ (app->reports, 3);
    delete app;
}

TEST (TopBarButtons, BadgeShowsTheCountClampedToOneDigit)
{
    KitTestWindow window;
    auto* button = new SxNotifyButton ("newsButton", iconImage(), {});
    window.app->addAndMakeVisible (button);
    EXPECT_FALSE (button->badge->isVisible());
    // The badge fills the lower right corner of the 51 x 30 button: 35 + 16 = 51 and 14 + 16 = 30.
    EXPECT_EQ (button->badge->getBounds(), juce::Rectangle<int> (35, 14, 16, 16));
    button->setCount (12);
    EXPECT_EQ (button->count, 9);
    EXPECT_EQ (button->numberLabel->getText(), "9");
    EXPECT_TRUE (button->badge->isVisible());
    // A negative count is raised to 0, and a count of 0 hides the badge again.
    button->setCount (-3);
    EXPECT_EQ (button->count, 0);
    EXPECT_FALSE (button->badge->isVisible());
    delete button;
}

TEST (Checkbox, CaptionClickTogglesAndReportsOnce)
{
    KitTestWindow window;
    ChangeLog log;
    auto* box = new SxCheckbox ("useImageLocationCheckbox", "Use photo location", &log);
    window.app->addAndMakeVisible (box);
    box->setTopLeftPosition (100, 100);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (100, 100, 190, 31));
    // 31 x 0.65 + 6 = 26.15 and (31/2 - 1) - (31 - 5)/2 = 1.5
    EXPECT_EQ (box->captionLabel->getX(), 26);
    EXPECT_EQ (box->captionLabel->getRight(), 190);
    EXPECT_EQ (box->captionLabel->getBottom(), 31);
    EXPECT_FALSE (box->isChecked());

    box->setChecked (true);
    EXPECT_TRUE (box->isChecked());
    // A change made from code is silent; the clicks below are what add to the log.
    EXPECT_TRUE (log.changed.empty());

    // x = 100 is right of the caption's left edge at 26, so this click lands on the caption and
    // not on the mark.
    const auto caption = window.positionOf (*box, { 100, 15 });
    pointerTo (window, caption);
    window.click (caption);
    EXPECT_FALSE (box->isChecked());
    // The sender is the box itself, not the label or the inner button that took the click.
    EXPECT_EQ (log.changed, std::vector<juce::Component*> ({ box }));

    window.waitPastDoubleClick();
    window.click (window.positionOf (*box, { 16, 16 })); // on the mark
    EXPECT_TRUE (box->isChecked());
    EXPECT_EQ (log.changed.size(), 2u);

    // Deleted while its mark holds the focus under the mouse: the mark's change back to normal
    // on losing the focus must not reach the half-destroyed box (the sanitizer build checks the call).
    ASSERT_TRUE (takeKeyboardFocus (window, *box->checkButton));
    box->checkButton->setState (juce::Button::buttonOver);
    delete box;
}

TEST (Checkbox, WideBoxDrawsItsMarkAtTheLeftAt65Percent)
{
    KitTestWindow window;
    auto* box = new SxCheckbox ("wideCheckbox", {}, nullptr);
    window.app->addAndMakeVisible (box);
    box->setSize (400, 31);
    // The pixel is not used: the call makes the box draw itself, so the mark's bounds are read
    // after a paint.
    KitTestWindow::pixelOf (*box, 0, 0);
    // fitted 31 x 31 at the left edge; 65 % is 20, centred in it
    EXPECT_EQ (box->checkButton->markBounds, juce::Rectangle<int> (6, 6, 20, 20));
    EXPECT_GT (KitTestWindow::pixelOf (*box, 16, 16).getAlpha(), 0);
    // x = 200 is the middle of the 400 wide box, where a centred or stretched mark would show; (2,
    // 2) lies outside the mark's margin of 6.
    EXPECT_EQ (KitTestWindow::pixelOf (*box, 200, 16).getAlpha(), 0);
    EXPECT_EQ (KitTestWindow::pixelOf (*box, 2, 2).getAlpha(), 0);
    delete box;
}

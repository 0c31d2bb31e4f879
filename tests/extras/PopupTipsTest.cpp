// Pop-up tips: when a sequence runs, the size of each tip and where its call-out goes.

#include "extras/wizards/SxPopupWizardController.h"
#include "tests/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Finds the first visible call-out among the direct children. Hidden ones are skipped, so null
// does not prove that a call-out was deleted; the tests count the children for that.
SxWizardCallOutBox* shownTip (juce::Component& app)
{
    for (auto* child : app.getChildren())
        if (auto* box = dynamic_cast<SxWizardCallOutBox*> (child); box != nullptr && box->isVisible())
            return box;

    return nullptr;
}

// The bounds are relative to the application component, which is also the space the call-out
// positions are compared in.
juce::Component* addTarget (juce::Component& app, juce::Rectangle<int> area)
{
    auto* target = new juce::Component ("tipTarget");
    app.addAndMakeVisible (target);
    target->setBounds (area);
    return target;
}
} // namespace

TEST (PopupTips, AnEmptyListShowsNothingAndStillClearsTheKey)
{
    KitTestWindow window (900, 600);
    auto* settings = window.app->getUserSettings();
    // Starts without a stored value. The default "missing" used further down then tells a key
    // stored as empty from one that is absent.
    settings->removeValue ("SxPopupWizardControllerEmpty");

    EXPECT_EQ (SxPopupWizardController::show ("Empty", {}, false), nullptr);
    EXPECT_EQ (shownTip (*window.app), nullptr);
    EXPECT_EQ (countChildrenOfType<SxWizardCallOutBox> (*window.app), 0);
    EXPECT_EQ (settings->getValue ("SxPopupWizardControllerEmpty", "missing"), "");

    // Once cleared, an unforced sequence shows nothing either.
    auto* target = addTarget (*window.app, { 100, 100, 40, 20 });
    // This list does hold a tip, so the empty stored value alone stops the sequence.
    EXPECT_EQ (SxPopupWizardController::show ("Empty", { { "Tip", target, true } }, false), nullptr);
    EXPECT_EQ (shownTip (*window.app), nullptr);
}

TEST (PopupTips, AForcedSequenceShowsEveryTipInTurnAndDeletesEachDismissedCallOut)
{
    KitTestWindow window (900, 600);
    auto* settings = window.app->getUserSettings();
    settings->setValue ("SxPopupWizardControllerTour", "0");
    auto* first = addTarget (*window.app, { 100, 100, 40, 20 });
    auto* second = addTarget (*window.app, { 300, 200, 40, 20 });

    // The controller deletes itself after the last tip, so it is held by a pointer that becomes
    // null at that moment.
    juce::Component::SafePointer<SxPopupWizardController> controller (SxPopupWizardController::show ("Tour", { { "First tip", first, true }, { "Second tip", second, false } }, true));
    ASSERT_NE (controller, nullptr);
    // The key is already cleared while the first tip is still open, not only when the sequence
    // ends.
    EXPECT_EQ (settings->getValue ("SxPopupWizardControllerTour", "missing"), "");

    juce::StringArray shown;

    for (int i = 0; i < 2; ++i)
    {
        // A new pointer for each tip, so waiting for null refers to the call-out of this pass.
        juce::Component::SafePointer<SxWizardCallOutBox> box;
        ASSERT_TRUE (pumpUntil ([&]
                                { box = shownTip (*window.app); return box != nullptr; }));
        EXPECT_TRUE (box->isCurrentlyModal (false));
        auto* label = dynamic_cast<juce::Label*> (controller->content->getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getName(), "tipLabel");
        // Read before Escape, while the content of this tip still exists.
        shown.add (label->getText());

        window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // the peer hands it to the modal call-out
        ASSERT_TRUE (pumpUntil ([&]
                                { return box == nullptr; })); // deleted, not just hidden
    }

    EXPECT_EQ (shown, juce::StringArray ("First tip", "Second tip"));
    ASSERT_TRUE (pumpUntil ([&]
                            { return controller == nullptr; }));
    EXPECT_EQ (countChildrenOfType<SxWizardCallOutBox> (*window.app), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (PopupTips, ATipIsItsTextLaidOutAtMostTwoHundredFiftyWidePlusFive)
{
    // Has to be the font that measureTip uses, or the expected sizes no longer fit.
    const juce::Font bold (15.0f, juce::Font::bold);
    const int lineHeight = (int) bold.getHeight();

    const auto word = SxPopupWizardController::measureTip ("Crease");
    // One pixel of tolerance covers the different rounding of the two width calculations.
    EXPECT_NEAR (word.x, (int) bold.getStringWidthFloat ("Crease") + 5, 1);
    EXPECT_EQ (word.y, lineHeight + 5);

    const juce::String longTip ("Drag the crease tool across the photo to fold the paper along the line you draw, then move the light to change the shadows.");
    const auto wrapped = SxPopupWizardController::measureTip (longTip);
    // Guards the test itself: text wider than 500 cannot fit on one line of 250.
    EXPECT_GT (bold.getStringWidthFloat (longTip), 500.0f);
    EXPECT_LE (wrapped.x, 250 + 5);
    EXPECT_GT (wrapped.x, 200 + 5);
    // Takes off the 5 extra pixels and rounds to the nearest whole line. With a line height of 15
    // and a tip 50 high, (50 - 5 + 7) / 15 gives 3 lines.
    const int lines = (wrapped.y - 5 + lineHeight / 2) / lineHeight;
    EXPECT_GE (lines, 2);
    EXPECT_NEAR (wrapped.y, lines * bold.getHeight() + 5, 1.0);
}

TEST (PopupTips, TheCallOutTakesTheNearerOfItsTwoSidesAndAVerticalTipWithoutRoomBelowGoesAbove)
{
    KitTestWindow window (900, 600);
    auto& app = *window.app;
    juce::Component content;
    content.setSize (100, 40); // box 140 x 80: half sizes 70 and 40, arrow distance 20 - 16

    struct Case
    {
        const char* what;
        juce::Rectangle<int> target;
        bool verticalOnly;
        juce::Point<int> topLeft;
    };

    // Target centre (425, 110): below, centres on y = 120 + 40 - 4 = 156, 36 from the tip
    // (425, 120); above, on y = 100 - 36 = 64, also 36 away: the tie goes below.
    // Near the bottom, below lies outside the centre area (y 40..560): +1000, so above.
    // Sideways: right at x = 450 + 66 = 516 and left at 400 - 66 = 334, 66 each: right.
    const std::vector<Case> cases {
        { "room on both sides", { 400, 100, 50, 20 }, true, { 425 - 70, 156 - 40 } },
        { "no room below", { 400, 560, 50, 20 }, true, { 425 - 70, 524 - 40 } },
        { "sideways", { 400, 100, 50, 20 }, false, { 516 - 70, 110 - 40 } },
        { "no room right", { 800, 100, 50, 20 }, false, { 800 - 66 - 70, 110 - 40 } },
    };

    for (const auto& c : cases)
    {
        SxWizardCallOutBox box (content, c.target, &app, c.verticalOnly);
        // Works out the place at once, so the bounds can be compared without running the message
        // loop.
        box.refreshPosition();
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, 140, 80)) << c.what;
        // The box lives on the stack of this pass, so it is taken out of the application before it
        // goes away.
        app.removeChildComponent (&box);
    }

    // Through the controller: a vertical tip at the bottom edge opens above its control.
    auto* low = addTarget (app, { 300, 575, 60, 20 });
    juce::Component::SafePointer<SxPopupWizardController> controller (SxPopupWizardController::show ("Low", { { "Above", low, true } }, true));
    ASSERT_NE (controller, nullptr);
    auto* box = shownTip (app);
    ASSERT_NE (box, nullptr);
    // The box reaches 20 beyond its content but the arrow tip only 16, so its edge may pass the
    // top of the control by 4.
    EXPECT_LE (box->getBottom(), 575 + 4);
    EXPECT_EQ (box->getBounds().getCentreX(), 330);

    // The tip paints blue between its rim (around the content, 4.5 out) and the content.
    EXPECT_EQ (KitTestWindow::pixelOf (*box, 19, box->getHeight() / 2), juce::Colour (58, 70, 184));
    // Ends the sequence early. Deleting the controller has to take its open call-out along.
    delete controller.getComponent();
    EXPECT_EQ (countChildrenOfType<SxWizardCallOutBox> (app), 0);
}

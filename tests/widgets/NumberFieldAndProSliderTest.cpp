// Number fields and the pro slider rows: typing, clamping, focus, the once-per-gesture
// report to the owner, and the brush-size disc pop-over.

#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/controls/EditableNumber.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxCallOutBox.h"

#include <gtest/gtest.h>

namespace
{
// Return is reported through numberChanged and loss of focus through numberCommitted. Keeping the
// two in separate lists lets a test check which path ran, and the list sizes reveal a report sent
// twice.
struct NumberLog : EditableNumberCallback
{
    void numberChanged (juce::String text, int value) override { changed.push_back ({ text, value }); }
    void numberCommitted (juce::String text, int value) override { committed.push_back ({ text, value }); }
    std::vector<std::pair<juce::String, int>> changed, committed;
};

// Only the number of calls matters: the row tests compare it with 0 while the button is held and
// with 1 once the gesture is over.
struct SliderLog : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++calls; }
    int calls = 0;
};

struct FieldFixture : ::testing::Test
{
    FieldFixture() { window.loadPhoto(); }

    juce::Component& column() { return *window.app->getEffectControlComponent(); }

    /** Clicks the field open (if it edits) and types text then the finishing key, each delivered at
        once. With settle, the message loop then runs; without it, the caller checks the
        state the keys left before any posted message runs.
    */
    void typeInto (EditableNumber& field, const juce::String& text, const juce::KeyPress& finish, bool settle = true)
    {
        // Tests type into the same field several times in a row. Without this wait, two clicks at
        // the same spot could count as a double-click.
        window.waitPastDoubleClick();
        // Clicks 4 pixels inside the right edge at half height, which is (32, 9) in a 36 x 18
        // field.
        window.click (window.positionOf (field, { field.getWidth() - 4, field.getHeight() / 2 }));
        if (field.valueEditor->isVisible()) // a display-only field opens none
        {
            // A failed ASSERT in a helper returns from the helper only; the calling test goes on
            // with its own checks, and the test is still marked as failed.
            ASSERT_TRUE (takeKeyboardFocus (window, *field.valueEditor));
        }

        // Each key press carries the character twice, as key code and as text character, because a
        // text editor inserts the text character.
        for (auto c : text)
            window.pressKey (juce::KeyPress ((int) c, {}, c));

        window.pressKey (finish);

        if (settle)
            pumpMessages();
    }

    /** A pro row on 0..1 bound to model, reporting to owner, in the effect column. */
    SxLabelSliderPro* addPercentRow (float& model, SliderLog& owner)
    {
        auto* row = new SxLabelSliderPro ("amount", nullptr, "Amount");
        column().addAndMakeVisible (row);
        // The row gets the address of the caller's float, so a drag or a typed number shows up in
        // that variable without any further call.
        row->setValuePointer (&model);
        row->setRange (0.0, 1.0, 0.01);
        row->addSliderListener (&owner);
        // Called after the pointer and the range are set, so that the row takes over the value
        // already in model: 0.25 is shown as 25.
        row->update();
        pumpMessages();
        return row;
    }

    // Although declared last, the window is built before the constructor body runs, so loadPhoto
    // can use it there. GoogleTest makes a new fixture for each test, so no window state carries
    // over.
    KitTestWindow window { 900, 600 };
};

const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
} // namespace

TEST_F (FieldFixture, TypedNumbersAreShownAsTypedAndReportedClamped)
{
    NumberLog log;
    auto* field = new EditableNumber ("+0", &log);
    column().addAndMakeVisible (field);
    field->setBounds (200, 10, 36, 18);
    pumpMessages();

    struct Case
    {
        const char* typed;
        int value;
    };
    // No range has been set yet, so the first two cases meet the field's own limits of -100 and
    // 100. A text of signs without digits counts as 0. The cases share one field, so each also
    // shows that typing replaces the previous text.
    const Case cases[] = { { "250", 100 }, { "-999", -100 }, { "42", 42 }, { "+-", 0 }, { "7a9", 79 } };

    for (const auto& c : cases)
    {
        // Emptied per case, so that the size check below counts the reports of this entry alone.
        log.changed.clear();
        typeInto (*field, c.typed, returnKey);
        // An ASSERT, because the next lines index the first element and must not run on an empty
        // list.
        ASSERT_EQ (log.changed.size(), 1u) << c.typed;
        EXPECT_EQ (log.changed[0].second, c.value) << c.typed;
        EXPECT_EQ (field->valueLabel->getText(), log.changed[0].first);
        EXPECT_FALSE (field->valueEditor->isVisible());
    }

    // The filter refused the letter: "7a9" arrived as "79".
    EXPECT_EQ (log.changed[0].first, "79");
    EXPECT_EQ (field->valueLabel->getText(), "79");

    // Fractional limits are cut, not rounded: rounding would give 2 and 11 instead of 1 and 10.
    field->setRange (1.9, 10.7);
    EXPECT_EQ (field->minimum, 1);
    EXPECT_EQ (field->maximum, 10);
    log.changed.clear();
    typeInto (*field, "0", returnKey);
    // The typed 0 lies below the new minimum and is raised to 1. If nothing was reported, at()
    // throws and the test fails instead of reading past the end of the list.
    EXPECT_EQ (log.changed.at (0).second, 1);
}

TEST_F (FieldFixture, EscapeKeepsEditingAndLeavingCommits)
{
    NumberLog log;
    auto* field = new EditableNumber ("+0", &log);
    column().addAndMakeVisible (field);
    field->setBounds (200, 10, 36, 18);
    // A second focusable component, needed so that the keyboard focus can leave the field.
    auto* other = new juce::TextEditor ("elsewhere");
    column().addAndMakeVisible (other);
    other->setBounds (10, 100, 100, 20);
    pumpMessages();

    typeInto (*field, "33", escapeKey, false);
    EXPECT_TRUE (field->valueEditor->isVisible());
    EXPECT_TRUE (log.changed.empty());
    EXPECT_TRUE (log.committed.empty());

    // Moving the focus is what ends the edit here. It closes the editor and sends the text left by
    // Escape, 33, through numberCommitted.
    ASSERT_TRUE (takeKeyboardFocus (window, *other));
    pumpMessages();
    ASSERT_EQ (log.committed.size(), 1u);
    EXPECT_EQ (log.committed[0], std::make_pair (juce::String ("33"), 33));
    EXPECT_FALSE (field->valueEditor->isVisible());
    // Still empty: leaving the field reports through numberCommitted alone, so an owner that
    // handles both calls does not get the same number twice.
    EXPECT_TRUE (log.changed.empty());
}

TEST_F (FieldFixture, PressAndDragChangeNothingAndDisplayOnlyFieldsNeverEdit)
{
    NumberLog log;
    auto* field = new EditableNumber ("12", &log);
    column().addAndMakeVisible (field);
    field->setBounds (200, 10, 36, 18);
    // A log of its own, so that a report from the display-only field cannot be mistaken for one
    // from the editable field.
    NumberLog shownLog;
    auto* shown = new NonEditableNumber ("5", &shownLog);
    column().addAndMakeVisible (shown);
    shown->setBounds (200, 40, 36, 18);
    pumpMessages();

    const auto start = window.positionOf (*field, { 20, 9 });
    window.press (start);
    // The pointer travels 30 pixels up with the button held. The checks come before the release
    // because press and drag alone must neither open the editor nor alter the number.
    window.dragTo (start.translated (0.0f, -30.0f));
    EXPECT_FALSE (field->valueEditor->isVisible());
    EXPECT_EQ (field->valueLabel->getText(), "12");
    EXPECT_TRUE (log.changed.empty());
    EXPECT_TRUE (log.committed.empty());
    window.release (start.translated (0.0f, -30.0f));

    // The click opens no editor, so the keys that follow have nothing to edit and the 5 stays.
    typeInto (*shown, "9", returnKey);
    EXPECT_FALSE (shown->valueEditor->isVisible());
    EXPECT_EQ (shown->valueLabel->getText(), "5");
    EXPECT_TRUE (shownLog.changed.empty());
    EXPECT_TRUE (shownLog.committed.empty());
}

//==============================================================================
TEST_F (FieldFixture, ProRowShowsPercentOrWholeNumbersAndMovesOnTypedOnes)
{
    float model = 0.25f;
    SliderLog owner;
    auto* row = addPercentRow (model, owner);

    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 256, 34));
    EXPECT_EQ (row->label->getBounds(), juce::Rectangle<int> (0, 0, 80, 23));
    // The number box is 36 wide and starts 37 from the right edge, at 219, which leaves one free
    // pixel beside it.
    EXPECT_EQ (row->number->getBounds(), juce::Rectangle<int> (256 - 37, 2, 36, 18));
    EXPECT_TRUE (row->percentMode);
    EXPECT_EQ (row->number->valueLabel->getText(), "25");
    EXPECT_EQ (row->number->maximum, 100);

    // In percent mode the typed number is divided by 100 on its way to the model: 37 becomes 0.37
    // in both the float and the slider.
    typeInto (*row->number, "37", returnKey);
    pumpMessages();
    EXPECT_FLOAT_EQ (model, 0.37f);
    EXPECT_DOUBLE_EQ (row->slider->getValue(), 0.37);
    EXPECT_EQ (row->number->valueLabel->getText(), "37");
    EXPECT_EQ (owner.calls, 1); // the committed number, once

    struct Case
    {
        double minimum, maximum, value;
        bool percent;
        const char* shown;
    };
    // A maximum of 1 selects percent mode, larger ones whole numbers. Whole numbers are cut, so
    // 254.6 shows 254. Percentages are rounded with halves going away from zero: -0.555 is -55.5
    // and shows -56, 0.005 is 0.5 and shows 1.
    const Case cases[] = {
        { 0.0, 10.0, 3.7, false, "3" },
        { 0.0, 255.0, 254.6, false, "254" },
        { -1.0, 1.0, -0.555, true, "-56" },
        { 0.0, 1.0, 0.005, true, "1" },
    };

    for (const auto& c : cases)
    {
        // The step of 0 turns snapping off. With a step of 1 the slider would hold 4 instead of
        // 3.7, and the cut to 3 could not be seen.
        row->setRange (c.minimum, c.maximum, 0.0);
        // Sent without notification to show that the number text follows the value even when no
        // listener is told.
        row->setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (row->percentMode, c.percent) << c.maximum;
        EXPECT_EQ (row->number->valueLabel->getText(), c.shown) << c.value;
    }
}

TEST_F (FieldFixture, ProRowWritesDuringADragAndTellsTheOwnerOnceAtRelease)
{
    float model = 0.0f;
    SliderLog owner;
    auto* row = addPercentRow (model, owner);

    const auto start = window.positionOf (*row->slider, { 10, row->slider->getHeight() / 2 });
    window.press (start);
    window.dragTo (start.translated (40.0f, 0.0f));
    // Kept so that the second drag step can be compared with it: the model must keep growing
    // during the drag, not just change once.
    const float duringDrag = model;
    EXPECT_GT (duringDrag, 0.0f);
    EXPECT_EQ (owner.calls, 0);
    window.dragTo (start.translated (80.0f, 0.0f));
    EXPECT_GT (model, duringDrag);
    window.release (start.translated (80.0f, 0.0f));
    pumpMessages();
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (row->number->valueLabel->getText(), juce::String (juce::roundToInt (model * 100.0f)));

    // Hovering lights the caption and the number's field.
    window.release (window.positionOf (*row->label, { 40, 10 }).translated (0.0f, 0.0f));
    // No button is held here; the call serves to bring the pointer onto the slider. The caption
    // must therefore be lit while the pointer is elsewhere in the row.
    window.release (window.positionOf (*row->slider, { 30, 10 }));

    EXPECT_EQ (row->label->findColour (juce::Label::textColourId), juce::Colour (87, 195, 211));
    EXPECT_TRUE (row->number->fieldBackground->isVisible());
}

TEST_F (FieldFixture, BrushSizeRowShowsTheDiscAtTheViewZoom)
{
    window.app->document->setZoomAndOffset (2.0f, 0.0f, 0.0f);
    float size = 10.0f;
    auto* row = new SxProBrushSizeSlider ("brushSize", nullptr, "Size");
    column().addAndMakeVisible (row);
    row->setValuePointer (&size);
    row->setRange (10.0, 200.0, 1.0);
    row->update();
    pumpMessages();
    EXPECT_FALSE (row->percentMode);

    // The synchronous notification runs the listeners before setValue returns, so the call-out can
    // be checked on the next line without pumping messages.
    row->setValue (20.0, juce::sendNotificationSync);
    auto* callOut = row->getCallOut();
    ASSERT_NE (callOut, nullptr);
    ASSERT_NE (row->getSizePreview(), nullptr);
    EXPECT_EQ (row->getSizePreview()->getBounds(), juce::Rectangle<int> (0, 0, 150, 150));
    // The call-out is a child of the app, not of the row, which is why the end of the test counts
    // the app's children.
    EXPECT_EQ (callOut->getParentComponent(), window.app);

    // 20 x 2 x 0.9 - 2 = 34 pixels across, centred at (75, 75) on black.
    auto& backdrop = *row->getSizePreview()->getParentComponent();
    // With a radius of 17, the samples 15 from the centre fall inside the disc and those at 18
    // outside. Both keep clear of the softened edge.
    const auto shot = backdrop.createComponentSnapshot (backdrop.getLocalBounds());
    EXPECT_EQ (shot.getPixelAt (75, 75), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (75 - 15, 75), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (75 - 18, 75), juce::Colours::black);
    EXPECT_EQ (shot.getPixelAt (75 + 15, 75), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (75 + 18, 75), juce::Colours::black);

    row->setValue (30.0, juce::sendNotificationSync); // within a second: the same call-out
    EXPECT_EQ (row->getCallOut(), callOut);
    // The preview stores the plain slider value; zoom is applied only when the disc is drawn.
    EXPECT_EQ (row->getSizePreview()->brushSize, 30);

    // The limit is well above the second the call-out stays open, so a slow machine does not fail
    // the test.
    EXPECT_TRUE (pumpUntil ([row]
                            { return row->getCallOut() == nullptr; },
                            2500));
    EXPECT_EQ (row->getSizePreview(), nullptr);

    // Deleted while its preview shows: everything goes with it.
    row->setValue (40.0, juce::sendNotificationSync);
    ASSERT_NE (row->getCallOut(), nullptr);
    // Counted while the call-out is open and before the row goes. The row sits in the effect
    // column, so the one child that disappears from the app is the call-out.
    const int appChildren = window.app->getNumChildComponents();
    delete row;
    EXPECT_EQ (window.app->getNumChildComponents(), appChildren - 1);
}

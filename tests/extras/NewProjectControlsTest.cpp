// The new-project size tile and number field, with mouse and key events through the peer.

#include "extras/newproject/SxNewProjectControls.h"
#include "extras/newproject/SxNewProjectWizard.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "widgets/painted/SxLabel.h"

#include <gtest/gtest.h>

namespace
{
// Places the size tile and the number field in the effect control column of a test window and
// checks when each reports to its callback. The log keeps the reported components in order, so a
// test can count the reports as well as see who sent them. Points are given relative to a control
// and turned into window positions, so a control needs its bounds before the mouse events start.
struct ReportLog : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override { reports.push_back (c); }
    std::vector<juce::Component*> reports;
};

struct ControlsFixture : ::testing::Test
{
    ControlsFixture() { window.loadPhoto(); }

    juce::Component& column() { return *window.app->getEffectControlComponent(); }

    template <typename T>
    T* place (T* control, juce::Rectangle<int> bounds)
    {
        column().addAndMakeVisible (control);
        control->setBounds (bounds);
        pumpMessages();
        return control;
    }

    // The offset is added to the control's origin without clipping, so a point may lie outside: x
    // = 80 on a tile 55 wide is 25 past its right edge.
    juce::Point<float> at (juce::Component& c, float x, float y) { return window.positionOf (c, { 0, 0 }) + juce::Point<float> (x, y); }

    KitTestWindow window { 900, 600 };
    ReportLog log;
};

const juce::Colour tileCyan (81, 196, 212);
} // namespace

// The inclusive test: a release on x = width or y = height is still inside.
TEST_F (ControlsFixture, TileSelectsOnAReleaseInsideItsEdges)
{
    auto* tile = place (new SxNewProjectImageSizeButton ("Square", &log), { 20, 20, 55, 55 });
    tile->setName ("squareImageSizeButton");

    window.press (at (*tile, 10, 10));
    EXPECT_TRUE (tile->pressed);
    // The same pixel is read again after the selection: grey while pressed, cyan once selected.
    EXPECT_EQ (KitTestWindow::pixelOf (*tile, 6, 48), juce::Colour (80, 80, 80));
    window.dragTo (at (*tile, 80, 10));
    EXPECT_FALSE (tile->pressed);
    window.release (at (*tile, 80, 10));
    EXPECT_TRUE (log.reports.empty());
    EXPECT_FALSE (tile->selected);

    // Without the wait this press could count as the second half of a double click.
    window.waitPastDoubleClick();
    window.press (at (*tile, 10, 10));
    // The tile's pixels run from 0 to 54, so 55 is one past the last; a plain Rectangle::contains
    // would refuse it.
    window.dragTo (at (*tile, 55, 55));
    EXPECT_TRUE (tile->pressed);
    window.release (at (*tile, 55, 55));
    ASSERT_EQ (log.reports.size(), 1u);
    EXPECT_EQ (log.reports[0], tile);
    EXPECT_TRUE (tile->selected);
    EXPECT_FALSE (tile->pressed);
    EXPECT_EQ (KitTestWindow::pixelOf (*tile, 6, 48), tileCyan);
    EXPECT_EQ (KitTestWindow::pixelOf (*tile, 0, 27), tileCyan); // the outline

    // A selected tile hears nothing until its owner deselects it.
    window.waitPastDoubleClick();
    window.click (at (*tile, 20, 20));
    EXPECT_EQ (log.reports.size(), 1u);
    EXPECT_FALSE (tile->pressed);

    auto* caption = dynamic_cast<juce::Label*> (tile->getChildComponent (0));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getName(), "sxNewProjectImageSizeButtonLabel");
    EXPECT_EQ (caption->getText(), "Square");
}

TEST_F (ControlsFixture, FieldTakesFourDigitsOrSignsAndReportsReturnOnce)
{
    auto* field = new SxNewProjectTextBoxItem ("3360", &log);
    field->setName ("widthTextEditor");
    place (field, { 20, 20, 90, 20 });
    field->build();
    EXPECT_EQ (field->valueEditor->getName(), "SxNewProjectTextBoxItemTextEditor");
    EXPECT_EQ (field->valueLabel->getText(), "3360");

    window.click (at (*field, 45, 10));
    ASSERT_TRUE (field->valueEditor->isVisible());
    // Emptied first, so that the old four digits do not use up the room for the typed ones.
    field->valueEditor->setText ({}, false);
    // The letter is dropped, 1, 2, 3 and 4 are taken, and the 5 is refused as a fifth character.
    typeInto (window, *field->valueEditor, "12a345");
    EXPECT_EQ (field->valueEditor->getText(), "1234");

    pressKeyInto (window, *field->valueEditor, juce::KeyPress (juce::KeyPress::returnKey));
    // Time for a late focus message to arrive, so that a second report would show in the count
    // below.
    pumpMessages (100);

    EXPECT_EQ (field->valueLabel->getText(), "1234");
    EXPECT_FALSE (field->valueEditor->isVisible());
    EXPECT_EQ (log.reports.size(), 1u); // the focus the closing editor gives up is not a second report
}

// Losing the focus reports the field, unless the wizard's preset tile took it (the flag is
// then cleared); a field without a wizard always reports.
TEST_F (ControlsFixture, FocusLossReportsUnlessAPresetTileTookIt)
{
    SxNewProjectWizard wizard (nullptr, {}, {}, {});
    auto* field = new SxNewProjectTextBoxItem ("10", &log);
    field->setName ("heightTextEditor");
    place (field, { 20, 20, 90, 20 });
    field->build();
    // A second editor, there to take the focus away from the field.
    auto* elsewhere = place (new juce::TextEditor ("elsewhere"), { 20, 100, 100, 20 });

    struct Case { SxNewProjectWizard* owner; bool tileClicked; size_t reports; };
    const Case cases[] = { { nullptr, false, 1 }, { &wizard, false, 1 }, { &wizard, true, 0 } };

    for (const auto& c : cases)
    {
        // One field and one log serve all three cases, so the count starts again from zero.
        log.reports.clear();
        field->owner = c.owner;
        // The previous pass left the editor hidden; the click opens it again.
        window.click (at (*field, 45, 10));
        ASSERT_TRUE (takeKeyboardFocus (window, *field->valueEditor));
        // Set after the field has the focus and before it loses it, because the focus loss is what
        // reads and clears the flag.
        wizard.presetSizeClicked = c.tileClicked; // the tile's report comes while the field edits
        ASSERT_TRUE (takeKeyboardFocus (window, *elsewhere));
        pumpMessages (100);

        EXPECT_EQ (log.reports.size(), c.reports) << c.tileClicked;
        // The first two cases never raise the flag; in the third the focus loss has cleared it, so
        // one tile click silences one report and not the next.
        EXPECT_FALSE (wizard.presetSizeClicked);
        // The editor closes in the silent case too: the flag holds back the report, not the end of
        // editing.
        EXPECT_FALSE (field->valueEditor->isVisible());
    }
}

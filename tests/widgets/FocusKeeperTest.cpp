// The focus keeper: the keyboard focus of a window comes back to its main component (or to
// the window's modal component) when it falls to nothing, and a key that reaches the bare
// window goes on to the main component once.

#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxFocusKeeper.h"
#include "widgets/base/SxKeyboardFocusOutline.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/dialogs/SxDialogButtons.h"

#include <gtest/gtest.h>

namespace
{
/** A main component that wants the focus and counts the keys it hears. */
struct Home : juce::Component
{
    Home() { setWantsKeyboardFocus (true); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return true;
    }

    juce::Array<juce::KeyPress> keys;
};

/** A window holding a home with a button in it, its keeper attached. */
struct KeeperStage
{
    KeeperStage()
    {
        window.addAndMakeVisible (home);
        home.setBounds (window.getLocalBounds());
        home.addAndMakeVisible (button);
        button.setBounds (10, 10, 80, 24);
    }

    GuiTestWindow window;
    Home home;
    juce::TextButton button { "button" };
    SxFocusKeeper keeper { home };
};
} // namespace

TEST (FocusKeeper, WatchesTheWindowOfItsHome)
{
    KeeperStage stage;
    EXPECT_EQ (stage.keeper.getWindow(), &stage.window);

    Home loose;
    const SxFocusKeeper unplaced (loose);
    EXPECT_EQ (unplaced.getWindow(), nullptr);
}

TEST (FocusKeeper, AKeyReachingTheBareWindowGoesToTheHomeOnce)
{
    KeeperStage stage;
    ASSERT_TRUE (takeKeyboardFocus (stage.window, stage.button));
    stage.button.giveAwayKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);
    EXPECT_TRUE (stage.window.peer().handleKeyPress (ctrlZ));
    ASSERT_EQ (stage.home.keys.size(), 1);
    EXPECT_EQ (stage.home.keys[0], ctrlZ);
    EXPECT_TRUE (stage.home.hasKeyboardFocus (false));

    // From now on the key goes there directly, still once.
    EXPECT_TRUE (stage.window.peer().handleKeyPress (ctrlZ));
    EXPECT_EQ (stage.home.keys.size(), 2);
}

TEST (FocusKeeper, AFocusThatFellToNothingComesBackToTheHomeOrTheWindowsModalComponent)
{
    KeeperStage stage;
    ASSERT_TRUE (takeKeyboardFocus (stage.window, stage.button));

    // The focused control goes the way a rebuilt panel's does.
    stage.button.giveAwayKeyboardFocus();
    EXPECT_TRUE (pumpUntil ([&]
                            { return stage.home.hasKeyboardFocus (false); }));

    // With a modal sheet up, its field gets the focus instead.
    juce::Component sheet;
    juce::TextEditor field;
    stage.home.addAndMakeVisible (sheet);
    sheet.setBounds (100, 10, 200, 100);
    sheet.addAndMakeVisible (field);
    field.setBounds (10, 10, 150, 24);
    sheet.enterModalState (false);
    stage.home.giveAwayKeyboardFocus();
    EXPECT_TRUE (pumpUntil ([&]
                            { return field.hasKeyboardFocus (false); }));

    // With nothing focused a key goes to the modal sheet and up from it through the home,
    // as the library sends it; the keeper does not send it again.
    field.giveAwayKeyboardFocus();
    stage.home.keys.clear();
    stage.window.peer().handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (stage.home.keys.size(), 1);
    sheet.exitModalState (0);
}

//==============================================================================
// The kit's focus outline: it follows a focus moved by Tab, and no focus after a mouse press.
namespace
{
/** A sheet that moves its focus the kit's way (or leaves Tab to the window). */
struct OutlineSheet : juce::Component, juce::Button::Listener
{
    explicit OutlineSheet (bool kitKeys)
        : kitKeys (kitKeys)
    {
        for (auto* b : { &first, &second })
            addAndMakeVisible (b);
        first.setBounds (20, 20, 80, 24);
        second.setBounds (120, 20, 80, 24);
        setUpKitSheetFocus (*this, &first);
    }

    bool keyPressed (const juce::KeyPress& key) override { return kitKeys && handleKitSheetKey (key, *this, *this, nullptr, nullptr); }
    void buttonClicked (juce::Button*) override {}

    bool kitKeys;
    juce::TextButton first { "first" }, second { "second" };
};

bool ringAround (juce::Component& target)
{
    auto* ring = SxKeyboardFocusOutline::getRing();
    return SxKeyboardFocusOutline::getOutlinedComponent() == &target && ring != nullptr && ring->isVisible()
           && ring->getParentComponent() == target.getParentComponent() && ring->getBounds().contains (target.getBounds());
}
} // namespace

TEST (FocusOutline, FollowsATabbedFocusAndNeverAMouseClick)
{
    for (const bool kitKeys : { false, true })
    {
        SCOPED_TRACE (kitKeys ? "the sheet moves the focus" : "the window moves the focus");
        GuiTestWindow window;
        OutlineSheet sheet (kitKeys);
        window.addAndMakeVisible (sheet);
        sheet.setBounds (window.getLocalBounds());
        SxFocusKeeper keeper (sheet);

        ASSERT_TRUE (takeKeyboardFocus (window, sheet.first));
        pumpMessages();
        EXPECT_EQ (SxKeyboardFocusOutline::getOutlinedComponent(), nullptr); // given, not tabbed to

        window.pressKey (juce::KeyPress (juce::KeyPress::tabKey));
        ASSERT_TRUE (pumpUntil ([&]
                                { return ringAround (sheet.second); }));

        // Drawn in the kit's cyan just outside the control.
        const auto shot = sheet.createComponentSnapshot (sheet.getLocalBounds());
        EXPECT_EQ (shot.getPixelAt (sheet.second.getX() + 30, sheet.second.getY() - 1), kitCyan);
        EXPECT_NE (shot.getPixelAt (sheet.first.getX() + 30, sheet.first.getY() - 1), kitCyan);

        // A press of the mouse puts it away, also when the press moves the focus.
        window.waitPastDoubleClick();
        window.click (window.positionOf (sheet.first, { 10, 10 }));
        ASSERT_TRUE (pumpUntil ([&]
                                { return sheet.first.hasKeyboardFocus (false); }));
        pumpMessages();
        EXPECT_EQ (SxKeyboardFocusOutline::getOutlinedComponent(), nullptr);
        EXPECT_EQ (SxKeyboardFocusOutline::getRing(), nullptr);

        // The next Tab brings it back, on the control it moves to.
        window.pressKey (juce::KeyPress (juce::KeyPress::tabKey));
        ASSERT_TRUE (pumpUntil ([&]
                                { return ringAround (sheet.second); }));

        // It goes with its control (to wherever the focus goes next).
        sheet.second.setVisible (false);
        pumpMessages();
        EXPECT_NE (SxKeyboardFocusOutline::getOutlinedComponent(), &sheet.second);
        window.waitPastDoubleClick();
        window.click (window.positionOf (sheet, { 5, 5 }));
        pumpMessages();
        EXPECT_EQ (SxKeyboardFocusOutline::getRing(), nullptr);
    }
}

TEST (FocusOutline, ShowsOnThePreferencesControlsTabbedTo)
{
    KitTestWindow window;
    ASSERT_TRUE (takeKeyboardFocus (window, *window.app));
    window.app->showPreferences();
    auto* sheet = window.app->getPreferencesSheet();
    ASSERT_TRUE (pumpUntil ([&]
                            { return sheet != nullptr && ! window.app->animator.isAnimating (sheet); }));

    // Every control Tab reaches in the sheet wears the ring, inside the sheet.
    juce::Array<juce::Component*> visited;
    for (int i = 0; i < 6; ++i)
    {
        window.pressKey (juce::KeyPress (juce::KeyPress::tabKey));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_TRUE (sheet->isParentOf (focused));
        ASSERT_TRUE (pumpUntil ([&]
                                { return ringAround (*focused); }))
            << focused->getName();
        EXPECT_TRUE (sheet->isParentOf (SxKeyboardFocusOutline::getRing()));
        visited.addIfNotAlreadyThere (focused);

        if (dynamic_cast<SxColorPicker*> (focused) != nullptr)
            KitTestWindow::saveShotIfAsked (*sheet, "preferences-focus-outline");
    }
    EXPECT_GE (visited.size(), 2);

    window.waitPastDoubleClick();
    window.click (window.positionOf (*sheet, { 200, 60 }));
    pumpMessages();
    EXPECT_EQ (SxKeyboardFocusOutline::getRing(), nullptr);
}

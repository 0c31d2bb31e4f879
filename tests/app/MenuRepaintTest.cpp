// What lay under a closed menu is painted again once its window is gone, for a pop-up menu
// anywhere, whichever look-and-feel draws it, as for the menu bar's. The checks record the
// paints themselves, never the screen.

#include "app/OrloMainWindow.h"
#include "tests/app/MenuTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** A see-through cover over its parent that records, in screen coordinates, every area
    painted from the moment the watched menu window hides or starts to go away.
*/
struct PaintRecorder : juce::Component, juce::ComponentListener
{
    explicit PaintRecorder (juce::Component& parent)
    {
        setInterceptsMouseClicks (false, false);
        parent.addAndMakeVisible (this);
        setBounds (parent.getLocalBounds());
    }

    ~PaintRecorder() override { watch (nullptr); }

    void paint (juce::Graphics& g) override
    {
        if (recording)
            painted.add (localAreaToGlobal (g.getClipBounds()));
    }

    /** Starts recording when this menu window hides or is deleted. */
    void watch (juce::Component* menu)
    {
        if (watched != nullptr)
            watched->removeComponentListener (this);

        watched = menu;

        if (watched != nullptr)
            watched->addComponentListener (this);
    }

    // A closing menu may hide its window before deleting it.
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (! c.isVisible())
            recording = true;
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        watched = nullptr;
        recording = true;
    }

    /** True once the painted areas cover the part of screenArea this cover shows. */
    bool repainted (juce::Rectangle<int> screenArea) const
    {
        const auto shown = screenArea.getIntersection (getScreenBounds());
        return ! shown.isEmpty() && painted.containsRectangle (shown);
    }

    juce::Component::SafePointer<juce::Component> watched;
    bool recording = false;
    juce::RectangleList<int> painted;
};

/** The item's row in an open menu window, or null. */
juce::Component* menuRow (juce::Component& menu, int index)
{
    return index < menu.getNumChildComponents() ? menu.getChildComponent (index) : nullptr;
}

/** Opens a menu with `open` and clicks its row `row` where it is shown (a menu ignores a
    release right after it opened); the recorder starts when the menu window goes. A menu
    closes by itself when another test process's window takes the display's focus: it is
    then opened again, and every look at it goes through a pointer that knows when it has
    gone. Returns the menu's screen area, empty when it never stayed open to be clicked.
*/
juce::Rectangle<int> chooseMenuRow (juce::Component& window, juce::Component& focusTarget, const std::function<bool()>& open, int row, PaintRecorder& recorder)
{
    const KeyFocusLock focus; // an open menu closes when the program loses the focus

    // A starting program's window (the real-program tests) takes the focus without the lock,
    // and may do so several times in a second: give it time to settle between attempts.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        if (attempt > 0)
            pumpMessages (250);

        if (! takeKeyboardFocusLocked (window, focusTarget) || ! open())
            continue;

        juce::Component::SafePointer<juce::Component> menu (findMenuWindow());
        pumpMessages (400);

        if (menu == nullptr || menuRow (*menu, row) == nullptr)
            continue;

        const auto area = menu->getScreenBounds();
        recorder.watch (menu);
        clickThroughPeer (*menu, menuRow (*menu, row)->getBounds().getCentre());
        return area;
    }

    return {};
}

/** Shows a two-item pop-up menu drawn with lookAndFeel over a test window, chooses its
    second item and expects the window under the menu painted again once it has gone.
*/
void expectChosenMenuLeavesItsAreaPaintedAgain (juce::LookAndFeel& lookAndFeel)
{
    GuiTestWindow window (500, 400);
    window.setWantsKeyboardFocus (true);
    PaintRecorder recorder (window);
    ASSERT_TRUE (pumpUntil ([&]
                            { return window.isShowing(); }));

    int chosen = 0;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, "First");
    menu.addItem (2, "Second");
    const auto open = [&]
    {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (window.localAreaToGlobal (juce::Rectangle<int> (60, 60, 1, 1))),
                            [&] (int result)
                            { chosen = result; });
        return pumpUntil ([]
                          { return findMenuWindow() != nullptr; });
    };

    // Another test process's window may take the focus between the click and its release,
    // which closes the menu unchosen: it is then opened and clicked again.
    juce::Rectangle<int> menuArea;

    for (int attempt = 0; attempt < 5 && chosen != 2; ++attempt)
    {
        menuArea = chooseMenuRow (window, window, open, 1, recorder);
        ASSERT_FALSE (menuArea.isEmpty()) << "the menu never stayed open long enough to be clicked";
        pumpUntil ([&]
                   { return chosen == 2 || findMenuWindow() == nullptr; });
        pumpUntil ([&]
                   { return chosen == 2; },
                   500);
    }

    ASSERT_FALSE (menuArea.getIntersection (window.getScreenBounds()).isEmpty());
    ASSERT_TRUE (pumpUntil ([&]
                            { return chosen == 2 && findMenuWindow() == nullptr; }));
    EXPECT_TRUE (recorder.recording);
    EXPECT_TRUE (pumpUntil ([&]
                            { return recorder.repainted (menuArea); }))
        << "painted after the menu closed: " << recorder.painted.getBounds().toString();
}
} // namespace

TEST (MenuRepaint, APopUpMenuOutsideTheMenuBarLeavesTheAreaUnderItPaintedAgain)
{
    SxMainLookAndFeel lookAndFeel; // the program's menus draw with it
    expectChosenMenuLeavesItsAreaPaintedAgain (lookAndFeel);
}

// A menu drawn by a look-and-feel that knows nothing of the repaint (as a JUCE widget
// with its own look-and-feel would show) is covered the same way.
TEST (MenuRepaint, AMenuOfAPlainJuceLookAndFeelLeavesTheAreaUnderItPaintedAgain)
{
    juce::LookAndFeel_V4 lookAndFeel;
    expectChosenMenuLeavesItsAreaPaintedAgain (lookAndFeel);
}

TEST (MenuRepaint, AMenuBarItemThatOpensAModalBoxLeavesTheWindowUnderTheMenuPaintedAgain)
{
    ShownMainWindow shownWindow;
    ASSERT_TRUE (shownWindow.shown);
    auto& window = shownWindow.window;
    auto& app = shownWindow.app;
    PaintRecorder recorder (app);

    // Help > About Vantroke is the Help menu's first row; the box lies in the middle,
    // away from the menu.
    // A focus change between the click and its release closes the menu unchosen: it is
    // then opened and clicked again.
    juce::Rectangle<int> menuArea;

    for (int attempt = 0; attempt < 5 && findByName (app, "aboutBox") == nullptr; ++attempt)
    {
        menuArea = chooseMenuRow (
            *window, app, [&]
            { return openMenu (*window, 3); },
            0,
            recorder);
        ASSERT_FALSE (menuArea.isEmpty()) << "the menu never stayed open long enough to be clicked";
        pumpUntil ([&]
                   { return findMenuWindow() == nullptr; });
        pumpUntil ([&]
                   { return findByName (app, "aboutBox") != nullptr; },
                   2000);
    }

    ASSERT_TRUE (pumpUntil ([&]
                            { return findMenuWindow() == nullptr && findByName (app, "aboutBox") != nullptr; }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return recorder.repainted (menuArea); }))
        << "painted after the menu closed: " << recorder.painted.getBounds().toString();

    if (auto* box = findByName (app, "aboutBox"))
        box->inputCompletedWhenModal();
}

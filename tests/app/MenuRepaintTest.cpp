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

/** Opens a menu with `open` and clicks its row `row` where it is shown; the recorder starts
    when the menu window goes. Returns the menu's screen area, empty when the menu did not
    stay open to be clicked.
*/
juce::Rectangle<int> chooseMenuRow (juce::Component& window, juce::Component& focusTarget, const std::function<bool()>& open, int row, PaintRecorder& recorder)
{
    // An open menu closes when the program loses the focus: the program takes it first.
    if (! takeKeyboardFocus (window, focusTarget) || ! open())
        return {};

    juce::Component::SafePointer<juce::Component> menu (findMenuWindow());
    pumpMessages (400); // a menu takes a release as a choice only from 250 ms after it opened

    if (menu == nullptr || menuRow (*menu, row) == nullptr)
        return {};

    const auto area = menu->getScreenBounds();
    recorder.watch (menu);
    clickThroughPeer (*menu, menuRow (*menu, row)->getBounds().getCentre());
    return area;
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

    const auto menuArea = chooseMenuRow (window, window, open, 1, recorder);
    ASSERT_FALSE (menuArea.isEmpty()) << "the menu did not stay open to be clicked";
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
    // The application hands the keyboard focus to its picture view once, a while after it
    // is built; a menu open then would close with the focus change.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! app.isTimerRunning (GenericAppComponent::documentFocusTimerId); }));

    // Help > About Vantroke is the Help menu's first row; the box lies in the middle,
    // away from the menu.
    const auto menuArea = chooseMenuRow (
        *window, app, [&]
        { return openMenu (*window, 3); },
        0,
        recorder);
    ASSERT_FALSE (menuArea.isEmpty()) << "the menu did not stay open to be clicked";
    ASSERT_TRUE (pumpUntil ([&]
                            { return findMenuWindow() == nullptr && findByName (app, "aboutBox") != nullptr; }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return recorder.repainted (menuArea); }))
        << "painted after the menu closed: " << recorder.painted.getBounds().toString();

    if (auto* box = findByName (app, "aboutBox"))
        box->inputCompletedWhenModal();
}

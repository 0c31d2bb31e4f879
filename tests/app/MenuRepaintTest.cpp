// The pixels under a menu whose item was chosen: once the menu is gone the screen shows the
// main window there again, also when the item opens a modal box (Help > About).

#include "app/OrloMainWindow.h"
#include "tests/app/MenuTestSupport.h"
#include "tests/app/ScreenPixels.h"
#include "tests/widgets/KeyFocusTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** How many pixels of the screen area differ from the window's own picture of it by more
    than a few levels in a channel.
*/
int countPixelsUnlikeTheWindow (juce::Component& window, juce::Rectangle<int> screenArea)
{
    std::vector<std::uint32_t> screen;

    if (! readScreenPixels (screenArea.getX(), screenArea.getY(), screenArea.getWidth(), screenArea.getHeight(), screen))
        return -1;

    const auto local = window.getLocalArea (nullptr, screenArea);
    const auto picture = window.createComponentSnapshot (local, true, 1.0f);
    int unlike = 0;

    for (int y = 0; y < screenArea.getHeight(); ++y)
        for (int x = 0; x < screenArea.getWidth(); ++x)
        {
            const auto drawn = picture.getPixelAt (x, y);
            const auto shown = screen[(size_t) (y * screenArea.getWidth() + x)];
            const auto near = [] (int a, int b)
            { return std::abs (a - b) <= 4; };

            if (! (near (drawn.getRed(), (int) (shown >> 16) & 0xff) && near (drawn.getGreen(), (int) (shown >> 8) & 0xff) && near (drawn.getBlue(), (int) shown & 0xff)))
                ++unlike;
        }

    return unlike;
}
} // namespace

// Off in the suite: it reads the screen of a display that every test process shares, and the
// other processes' windows, centred like this one, pass over the menu's area. Run it alone
// with --gtest_also_run_disabled_tests.
TEST (MenuRepaint, DISABLED_AfterHelpAboutTheScreenUnderTheClosedMenuShowsTheWindow)
{
    ShownMainWindow shownWindow;
    ASSERT_TRUE (shownWindow.shown);
    auto& window = shownWindow.window;
    auto& app = shownWindow.app;

    const KeyFocusLock focus; // an open menu closes when the program loses the focus
    ASSERT_TRUE (takeKeyboardFocusLocked (*window, app));

    // Help opened with the mouse; its first row is About Vantroke, clicked where it is shown
    // (a menu ignores a release right after it opened). The menu closes by itself when
    // another test process's window takes the display's focus meanwhile: then it is opened
    // again, and every look at it goes through a pointer that knows when it has gone.
    juce::Rectangle<int> menuArea;
    bool clicked = false;

    for (int attempt = 0; attempt < 5 && ! clicked; ++attempt)
    {
        if (attempt > 0)
        {
            ASSERT_TRUE (takeKeyboardFocusLocked (*window, app));
        }

        ASSERT_TRUE (openMenu (*window, 3));
        juce::Component::SafePointer<juce::Component> menu (findMenuWindow());
        ASSERT_NE (menu, nullptr);
        ASSERT_GT (menu->getNumChildComponents(), 0);
        menuArea = menu->getScreenBounds().getIntersection (juce::Desktop::getInstance().getDisplays().getTotalBounds (true));
        ASSERT_FALSE (menuArea.isEmpty());

        if (! pumpUntil ([&]
                         { return menu == nullptr || countPixelsUnlikeTheWindow (*window, menuArea) > menuArea.getWidth(); }))
            continue;

        pumpMessages (400);

        if (menu == nullptr || menu->getChildComponent (0) == nullptr)
            continue;

        clickThroughPeer (*menu, menu->getChildComponent (0)->getBounds().getCentre());
        clicked = true;
    }

    ASSERT_TRUE (clicked) << "the menu never stayed open long enough to be clicked";
    ASSERT_TRUE (pumpUntil ([&]
                            { return findMenuWindow() == nullptr && findByName (app, "aboutBox") != nullptr; }));

    // Where the menu was, the screen comes to show the window's own picture (the about box
    // lies elsewhere, in the middle).
    EXPECT_TRUE (pumpUntil ([&]
                            { return countPixelsUnlikeTheWindow (*window, menuArea) == 0; }))
        << countPixelsUnlikeTheWindow (*window, menuArea) << " pixels still differ";

    if (auto* box = findByName (app, "aboutBox"))
        box->inputCompletedWhenModal();
}

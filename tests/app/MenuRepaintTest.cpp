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

TEST (MenuRepaint, AfterHelpAboutTheScreenUnderTheClosedMenuShowsTheWindow)
{
    RecordingApplication application;
    const ScopedMainComponentFactory factory ([]
                                              { return new ProductComponent(); });
    auto window = std::make_unique<OrloMainWindow>();
    auto& app = *dynamic_cast<ProductComponent*> (window->mainComponent);
    ASSERT_TRUE (pumpUntil ([&]
                            { return window->isShowing() && window->getPeer() != nullptr; }));

    const KeyFocusLock focus; // an open menu closes when the program loses the focus
    ASSERT_TRUE (takeKeyboardFocusLocked (*window, app));

    // Help opened with the mouse; its first row is About Vantroke.
    ASSERT_TRUE (openMenu (*window, 3));
    auto* menu = findMenuWindow();
    ASSERT_NE (menu, nullptr);
    ASSERT_GT (menu->getNumChildComponents(), 0);
    const auto menuArea = menu->getScreenBounds();
    ASSERT_TRUE (pumpUntil ([&]
                            { return countPixelsUnlikeTheWindow (*window, menuArea) > menuArea.getWidth(); }))
        << "the menu is not on screen";

    // The row is clicked where it is shown (a menu ignores a release right after it opened).
    pumpMessages (400);
    auto* about = menu->getChildComponent (0);
    clickThroughPeer (*menu, about->getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&]
                            { return findMenuWindow() == nullptr && findByName (app, "aboutBox") != nullptr; }));

    // Where the menu was, the screen comes to show the window's own picture (the about box
    // lies elsewhere, in the middle).
    EXPECT_TRUE (pumpUntil ([&]
                            { return countPixelsUnlikeTheWindow (*window, menuArea) == 0; }))
        << countPixelsUnlikeTheWindow (*window, menuArea) << " pixels still differ";

    findByName (app, "aboutBox")->inputCompletedWhenModal();
}

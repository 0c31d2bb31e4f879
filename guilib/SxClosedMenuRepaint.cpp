/*
 * Attaches a self-owned listener to a menu window and turns its hiding or deletion into a posted
 * repaint of the desktop windows that overlap the area it covered. The screen rectangle travels by
 * value in the message, so the message needs neither the watcher nor the menu.
 */
#include "guilib/SxClosedMenuRepaint.h"

namespace
{
/** Watches one menu window and deletes itself with it. */
class ClosedMenuWatcher final : private juce::ComponentListener
{
public:
    explicit ClosedMenuWatcher (juce::Component& menuWindow) { menuWindow.addComponentListener (this); }

private:
    void componentVisibilityChanged (juce::Component& menuWindow) override
    {
        if (! menuWindow.isVisible())
            repaintUnder (menuWindow.getScreenBounds());
    }

    void componentBeingDeleted (juce::Component& menuWindow) override
    {
        menuWindow.removeComponentListener (this);

        // A window that was hidden first has already posted its repaint from
        // componentVisibilityChanged; only one deleted while still visible posts here.
        if (menuWindow.isVisible())
            repaintUnder (menuWindow.getScreenBounds());

        // Must stay the last statement, as no member may be touched after it.
        delete this;
    }

    // Posted, so it runs once the menu window is hidden or gone from the display.
    static void repaintUnder (juce::Rectangle<int> screenArea)
    {
        juce::MessageManager::callAsync ([screenArea]
                                         {
                                             auto& desktop = juce::Desktop::getInstance();

                                             for (int i = 0; i < desktop.getNumComponents(); ++i)
                                                 if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
                                                 {
                                                     // Converts from screen to window coordinates: an
                                                     // unscaled window at (100, 100) sees a menu at (150,
                                                     // 120) as starting at (50, 20). Windows elsewhere
                                                     // get an empty intersection.
                                                     const auto local = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds());

                                                     if (! local.isEmpty())
                                                         window->repaint (local);
                                                 } });
    }
};
} // namespace

void repaintUnderMenuWindowWhenClosed (juce::Component& menuWindow)
{
    new ClosedMenuWatcher (menuWindow); // deletes itself with the window
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** Runs the message loop for a while, so posted messages and async updates arrive. */
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Pumps messages until the condition holds or the time runs out; returns the condition.
    The default allows for a sanitizer build on a loaded machine. */
inline bool pumpUntil (const std::function<bool()>& condition, int maxMilliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (10);

    return condition();
}

/** Parks the display's real pointer in the bottom-right corner, where no test window
    reaches. The tests feed their own mouse events through the window peers; the real
    pointer would add crossing and motion events of its own to a window it lies over.
*/
inline void parkThePointer()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
}

/** Calls a function on the message thread every 5 ms (also inside modal loops) while it
    lives. */
struct Poller : juce::Timer
{
    explicit Poller (std::function<void()> f)
        : tick (std::move (f)) { startTimer (5); }
    ~Poller() override { stopTimer(); }
    void timerCallback() override { tick(); }
    std::function<void()> tick;
};

//==============================================================================
/** A top-level window on the (virtual) display, with helpers that feed mouse and key
    events through its peer the way the window system would.
*/
class GuiTestWindow : public juce::Component
{
public:
    GuiTestWindow (int width = 400, int height = 300)
    {
        // The display handles requests in order: the window appears with the pointer away
        // (an earlier test of the process may have left it where this window goes).
        parkThePointer();
        setBounds (50, 50, width, height);
        setOpaque (true);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        waitPastDoubleClick();
        pumpMessages();
    }

    ~GuiTestWindow() override
    {
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }

    juce::ComponentPeer& peer()
    {
        auto* p = getPeer();
        jassert (p != nullptr);
        return *p;
    }

    /** Window-relative position of a point of a descendant. */
    juce::Point<float> positionOf (juce::Component& c, juce::Point<int> local) const
    {
        return getLocalPoint (&c, local).toFloat();
    }

    void press (juce::Point<float> pos) { send (pos, juce::ModifierKeys::leftButtonModifier); }
    void dragTo (juce::Point<float> pos) { send (pos, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<float> pos) { send (pos, {}); }

    void click (juce::Point<float> pos)
    {
        press (pos);
        release (pos);
    }

    void pressKey (const juce::KeyPress& key) { peer().handleKeyPress (key); }

    /** A mouse event with the given buttons and modifier keys (Ctrl, Shift) held. */
    void sendMouse (juce::Point<float> pos, juce::ModifierKeys mods) { send (pos, mods); }

    /** Lets the double-click time pass, so the next press starts a new click count. */
    void waitPastDoubleClick() { eventTime() += 2000; }

private:
    void send (juce::Point<float> pos, juce::ModifierKeys buttons)
    {
        eventTime() += 10;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                 pos,
                                 buttons,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 eventTime());
    }

    // One clock for all windows, never going back, so clicks of different tests are never
    // counted together as a double click.
    static juce::int64& eventTime()
    {
        static juce::int64 time = juce::Time::currentTimeMillis();
        return time;
    }
};

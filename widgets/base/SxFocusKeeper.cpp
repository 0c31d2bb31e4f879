#include "widgets/base/SxFocusKeeper.h"

#include "widgets/base/SxKeyboardFocusOutline.h"

SxFocusKeeper::SxFocusKeeper (juce::Component& h)
    : home (h)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Desktop::getInstance().addFocusChangeListener (this);
    home.addComponentListener (this);
    watchWindow();
}

SxFocusKeeper::~SxFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    home.removeComponentListener (this);
    stopWatchingWindow();
}

//==============================================================================
void SxFocusKeeper::watchWindow()
{
    auto* top = home.getTopLevelComponent();

    if (top == &home)
        top = nullptr; // not on a window yet

    if (top == window.getComponent())
        return;

    stopWatchingWindow();
    window = top;
    offerFocusWhenShown = top != nullptr && ! top->isShowing();

    if (top != nullptr)
    {
        top->addKeyListener (this);
        top->addComponentListener (this);
    }
}

void SxFocusKeeper::stopWatchingWindow()
{
    if (auto* w = window.getComponent())
    {
        w->removeKeyListener (this);
        w->removeComponentListener (this);
    }

    window = nullptr;
}

void SxFocusKeeper::componentParentHierarchyChanged (juce::Component&)
{
    watchWindow();
}

//==============================================================================
bool SxFocusKeeper::focusIsInsideWindow() const
{
    auto* w = window.getComponent();
    return w != nullptr && w->isParentOf (juce::Component::getCurrentlyFocusedComponent());
}

bool SxFocusKeeper::isWindowActive() const
{
    auto* w = window.getComponent();
    auto* peer = w != nullptr ? w->getPeer() : nullptr;
    return peer != nullptr && peer->isFocused();
}

bool SxFocusKeeper::giveFocusHome()
{
    auto* w = window.getComponent();

    if (w == nullptr || ! home.isShowing())
        return false;

    auto* target = &home;

    // A modal component hears the keys first: it gets the focus (a sheet's name box, a
    // pop-over's content). One of another window (a menu, a chooser) keeps them.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        if (! w->isParentOf (modal) || ! modal->isShowing())
            return false;

        target = modal;
    }

    target->grabKeyboardFocus();
    const bool inside = focusIsInsideWindow();
    offerFocusWhenShown = offerFocusWhenShown && ! inside;
    return inside;
}

//==============================================================================
void SxFocusKeeper::globalFocusChanged (juce::Component*)
{
    // Delivered after the change: the focus as it is now is what counts.
    auto* w = window.getComponent();

    if (w == nullptr)
        return;

    if (focusIsInsideWindow())
    {
        offerFocusWhenShown = false;
        return;
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if ((focused == nullptr || focused == w) && isWindowActive())
        giveFocusHome();
}

void SxFocusKeeper::componentBroughtToFront (juce::Component& c)
{
    // A window that is not yet on the screen cannot take the system's focus: until its
    // content has had the focus, each time it comes to the front (mapped) offers it.
    if (&c == window.getComponent() && offerFocusWhenShown && ! focusIsInsideWindow())
        giveFocusHome();
}

//==============================================================================
bool SxFocusKeeper::keyReachedOnlyTheWindow() const
{
    auto* w = window.getComponent();

    if (w == nullptr)
        return false;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return (focused == nullptr || focused == w) && ! w->isCurrentlyBlockedByAnotherModalComponent();
}

bool SxFocusKeeper::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A Tab that no one took moves the focus to the next control (the peer's own move).
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        SxKeyboardFocusOutline::keyboardMovedFocus();

    if (! keyReachedOnlyTheWindow())
        return false;

    auto* peer = window->getPeer();
    return peer != nullptr && giveFocusHome() && peer->handleKeyPress (key);
}

bool SxFocusKeeper::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! keyReachedOnlyTheWindow())
        return false;

    auto* peer = window->getPeer();
    return peer != nullptr && giveFocusHome() && peer->handleKeyUpOrDown (isKeyDown);
}

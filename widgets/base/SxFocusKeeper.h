#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Keeps a window's keyboard focus inside its main component, so that the main
    component's key listeners (the application's commands) hear every key whatever was
    clicked last.

    The GUI library lets the focus fall to nothing when the focused component is deleted,
    hidden or taken out of a hidden parent, and gives it to the window itself when the
    window becomes active with no component to return to; keys then reach neither the main
    component nor its listeners. The keeper gives the focus back, to the front-most modal
    component of the window when one is up (its own focus, else its first control), else
    to the main component:
    - when the focus has fallen to nothing or to the window while the window is active;
    - when a window that was not yet shown as the keeper began to watch it is brought to
      the front (mapped) before anything in it had the focus: its first showing, which also
      takes the system's keyboard focus;
    - when a key press or key change reaches the window itself with nothing focused: the
      key then goes on to the new focus, once.
    The main component owns the keeper and deletes it before taking its children down.
    Message thread only.
*/
class SxFocusKeeper : private juce::FocusChangeListener,
                      private juce::KeyListener,
                      private juce::ComponentListener
{
public:
    /** Watches home's window from the moment home is on one. */
    explicit SxFocusKeeper (juce::Component& home);
    ~SxFocusKeeper() override;

    SxFocusKeeper (const SxFocusKeeper&) = delete;
    SxFocusKeeper& operator= (const SxFocusKeeper&) = delete;

    /** Gives the focus to the window's front-most modal component, or to home when none is
        up; nothing when the front-most modal component belongs to another window. Takes
        the system's keyboard focus for the window when it does not have it. True when a
        component of the window other than the window itself has the focus afterwards.
    */
    bool giveFocusHome();

    /** The window the keeper watches (home's top-level component), or null. */
    juce::Component* getWindow() const noexcept { return window.getComponent(); }

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBroughtToFront (juce::Component&) override;

    void watchWindow();
    void stopWatchingWindow();
    bool focusIsInsideWindow() const;
    bool isWindowActive() const;

    /** A key aimed at the window itself: nothing focused inside it, no modal component in
        the way (a modal component of the window hears the keys first).
    */
    bool keyReachedOnlyTheWindow() const;

    juce::Component& home;
    juce::Component::SafePointer<juce::Component> window;
    bool offerFocusWhenShown = false; // the window was hidden when watching began, and nothing in it has had the focus since
};

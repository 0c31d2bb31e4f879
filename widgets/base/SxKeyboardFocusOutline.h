#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The kit's focus outline: a two-pixel cyan ring around the control that holds the
    keyboard focus, shown once the focus has been moved by a key (Tab, Shift+Tab) and
    until the next mouse press anywhere, so a mouse user never sees it.

    Whoever moves the focus on a key calls keyboardMovedFocus first; from then on the ring
    follows the focus (it moves, hides and comes back with its control). The ring is a
    child of the control's parent, just in front of the control, drawn inside that parent
    and never taking the mouse or the focus. The window's own content component (the
    application) and components without a parent get no ring.

    One per process, created on first use, gone when JUCE shuts down. Message thread.
*/
class SxKeyboardFocusOutline : private juce::FocusChangeListener,
                               private juce::MouseListener,
                               private juce::ComponentListener
{
public:
    SxKeyboardFocusOutline();
    ~SxKeyboardFocusOutline() override;

    /** The focus moves, or has just moved, on a key: the ring shows on the focused
        control from now on until the next mouse press.
    */
    static void keyboardMovedFocus();

    /** The control the ring surrounds now, or null when none shows. */
    static juce::Component* getOutlinedComponent();

    /** The ring itself (a child of the outlined control's parent), or null. */
    static juce::Component* getRing();

    /** Whether a key moved the focus since the last mouse press. */
    static bool isFollowingKeyboard();

private:
    void globalFocusChanged (juce::Component* focused) override;
    void mouseDown (const juce::MouseEvent&) override;

    void componentMovedOrResized (juce::Component&, bool, bool) override { placeRing(); }
    void componentVisibilityChanged (juce::Component&) override { placeRing(); }
    void componentParentHierarchyChanged (juce::Component&) override { followFocus(); }
    void componentBeingDeleted (juce::Component&) override { setTarget (nullptr); }

    void followFocus();
    void setTarget (juce::Component* newTarget);
    void placeRing();
    void removeRing();

    static bool deservesRing (juce::Component& c);

    bool followingKeyboard = false;
    juce::Component::SafePointer<juce::Component> target;
    juce::Component::SafePointer<juce::Component> ring; // owned, unless its parent deleted it first
};

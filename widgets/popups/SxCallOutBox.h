#pragma once

#include "widgets/base/SxKitInterfaces.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

//==============================================================================
/** The kit's pop-over: a juce::CallOutBox with the dark kit look, dismissed by Escape, a
    click outside or being hidden; it tells dismissCallback once and can let mouse input
    reach the picture view while it is open. The content stays the caller's: deleting the
    box does not delete it. Dismissal only hides the box; its owner deletes it. Message
    thread.
*/
class SxCallOutBox : public juce::CallOutBox,
                     public SxControlChangedCallback,
                     public juce::ComponentMovementWatcher
{
public:
    SxCallOutBox (juce::Component& content, juce::Rectangle<int> areaToPointTo, juce::Component* parent, bool verticalOnly);
    ~SxCallOutBox() override;

    /** Fills the outline in grey level 0.23 at backgroundAlpha, then strokes it in white at
        alpha 0.8, two pixels wide.
    */
    void paint (juce::Graphics& g) override;

    /** Escape dismisses the box; other keys are not used. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** With allowDocumentInput, mouse input may reach the picture view under the box. */
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    /** The dismissal (a click outside, Escape, or the box hidden): marks it dismissed; unless
        the application is shutting down, leaves modal state, hides the box and calls
        dismissCallback once (it is cleared first). The callback is skipped when it was a
        component that has since been deleted.
    */
    void inputCompletedWhenModal() override;

    /** Places the box again for the stored areas. */
    void refreshPosition();

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}

    /** Hidden without a dismissal: counts as one. */
    void componentVisibilityChanged() override;

    /** Set the receiver of the dismissal; a component receiver is watched, so a deleted one
        is never called.
    */
    void setDismissCallback (SxControlChangedCallback* callback);
    SxControlChangedCallback* getDismissCallback() const noexcept;

    float backgroundAlpha = 1.0f;
    bool dismissed = false;
    bool allowDocumentInput = false;

protected:
    /** The outline the box is painted with (bubble with arrow around the content). */
    juce::Path makeOutline() const;

    /** JUCE's placement rule limited to two sides: below then above when belowOrAbove,
        else right then left. Each side offers a line of box centres (shortened by twice the
        border at each end) at the arrow's distance from the target; its nearest point to
        the target's centre, clamped into the fit area shrunk by half the box, scores its
        distance to the side's arrow tip, plus 1000 when the line misses that area. The
        lower score wins (the first side on a tie); the box and arrow tip are set.
    */
    void placeOnTwoSides (const juce::Rectangle<int>& newAreaToPointTo, const juce::Rectangle<int>& newAreaToFitIn, bool belowOrAbove);

private:
    SxControlChangedCallback* dismissCallback = nullptr;
    juce::Component::SafePointer<juce::Component> dismissCallbackComponent;
    bool dismissCallbackIsComponent = false;
};

/** A call-out that only ever opens to the right or the left of its target. */
class SxHorizontalCallOutBox : public SxCallOutBox
{
public:
    SxHorizontalCallOutBox (juce::Component& content, juce::Rectangle<int> areaToPointTo, juce::Component* parent);

    /** Places the box right of the target, or left of it when that fits better (the right
        side wins ties); never above or below.
    */
    void updatePosition (const juce::Rectangle<int>& newAreaToPointTo, const juce::Rectangle<int>& newAreaToFitIn) override;
};

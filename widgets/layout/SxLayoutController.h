#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"

#include <map>
#include <memory>
#include <vector>

//==============================================================================
/** Two or three components placed side by side as one entry of a vertical stack. */
class SxLayoutControllerCombinedComponent : public SxComponent
{
public:
    SxLayoutControllerCombinedComponent();
};

//==============================================================================
/** Stacks its listed components from top to bottom, each as wide as itself, with a fixed
    gap and optional extra space above and below single entries. Entries can glide to
    new places and fade in and out in timed phases (relayout). Adding only records a
    component; layoutComponents makes every listed component a child, and the controller
    deletes its children when it goes. The per-entry extras belong to the live
    component: they go when it is deleted. Message thread only.
*/
class SxLayoutController : public juce::Component,
                           private juce::MultiTimer,
                           private juce::ComponentListener
{
public:
    /** An empty stack with the given gap between entries. */
    explicit SxLayoutController (int spacing);

    /** Ends every animation at its final place, then deletes all children and every listed
        row not yet laid out.
    */
    ~SxLayoutController() override;

    /** Appends the component, without a keep-horizontal mark. */
    virtual void appendComponent (juce::Component* component);

    /** Appends the component; keepHorizontal marks it to keep its own x and right edge. */
    virtual void addComponent (juce::Component* component, bool keepHorizontal);

    /** Removes every occurrence from the list; the component is neither deleted nor taken
        off the children, and keeps its extras.
    */
    virtual void removeComponent (juce::Component* component);

    /** Gives the component the controller's width (and height 45 when it has none), then
        appends it as addComponent does.
    */
    virtual void addComponentAtFullWidth (juce::Component* component, bool keepHorizontal);

    /** Appends one entry holding the two components side by side, split at the middle
        with a 10-pixel gap.
    */
    virtual void addComponentPair (juce::Component* left, juce::Component* right, bool keepHorizontal);

    /** Appends one entry holding the three components in thirds, 10 pixels down. */
    virtual void addComponentTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepHorizontal);

    /** Inserts the component just after the first occurrence of existing, or appends it
        when existing is not listed.
    */
    virtual void insertComponentAfter (juce::Component* component, juce::Component* existing, bool keepHorizontal);

    /** Inserts the component just before the first occurrence of existing, or appends it
        when existing is not listed.
    */
    virtual void insertComponentBefore (juce::Component* component, juce::Component* existing, bool keepHorizontal);

    /** Inserts the component at the front. */
    virtual void insertComponentAtTop (juce::Component* component, bool keepHorizontal);

    /** Empties the list and forgets the extra spaces; keep-horizontal marks stay. */
    virtual void removeAllComponents();

    /** Extra pixels above, and below, one entry. */
    virtual void setSpaceAbove (juce::Component* component, int pixels);
    virtual void setSpaceBelow (juce::Component* component, int pixels);

    /** The first listed slider (SxSlider) whose name contains the text (case-sensitive);
        null when none.
    */
    virtual juce::Component* findSlider (const juce::String& text);

    /** The first listed component whose name contains the text (case-sensitive); null
        when none.
    */
    virtual juce::Component* findComponent (const juce::String& text);

    /** Places every listed component at once, one under the other; an entry at alpha 0 is
        placed but takes no room. Sets contentHeight.
    */
    virtual void layoutComponents();

    /** Recomputes contentHeight from the entries' heights (nested stacks by their
        content), leaving out entries about to be hidden when asked.
    */
    virtual void calculateContentHeight (bool skipPendingHidden);

    /** Moves the entries to their places over ms milliseconds and fades queued entries in
        or out in timed phases; a later call replaces a running one. Without queued
        requests it only glides the entries when force is set.
    */
    void relayout (int ms, bool force);

    /** Queues a fade in or out of the component for the next relayout (nothing for null
        or when it already shows as wanted).
    */
    void requestVisibility (juce::Component* component, bool visible);

    /** Brings a running relayout to its end state at once. */
    void finishAnimations();

    /** Draws nothing. */
    void paint (juce::Graphics&) override;

    int topOffset = 0;
    int spacing;
    int contentHeight = 0;
    juce::Array<juce::Component*> items;
    int animationDuration = 300;

    /** The phase timers of relayout. */
    static constexpr int placeAfterHideTimer = 105, fadeInTimer = 106, placeTimer = 110, cleanUpTimer = 120;

private:
    struct RowExtras
    {
        int spaceAbove = 0, spaceBelow = 0;
        bool keepHorizontal = false;
    };

    struct VisibilityRequest
    {
        juce::Component* component;
        bool visible;
    };

    void timerCallback (int timerId) override;
    void componentBeingDeleted (juce::Component&) override;

    RowExtras extrasOf (juce::Component* c) const;
    RowExtras& extrasFor (juce::Component* c);
    void watch (juce::Component* c);
    void insertAt (int index, juce::Component* component, bool keepHorizontal);
    juce::Component* makeCombined (std::initializer_list<juce::Component*> parts);
    bool isListed (const juce::Array<juce::Component*>& list, juce::Component* c) const { return list.contains (c); }
    bool takesPartInAnimatedPlacement (juce::Component* c) const;
    void layoutAnimated (int ms, int easing);
    void setShownAlpha();

    std::map<juce::Component*, RowExtras> extras;
    std::vector<juce::Component*> watched;
    EaseComponentAnimator animator;
    std::vector<VisibilityRequest> visibilityQueue;
    juce::Array<juce::Component*> appearing, disappearing, pendingHidden;
    int phaseGap = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayoutController)
};

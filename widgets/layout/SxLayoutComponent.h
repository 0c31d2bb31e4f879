#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"

#include <vector>

class SxLayoutController;
class SxScroller;

//==============================================================================
/** The kit's scrolling vertical stack: rows go one below the other in a layout
    controller, inside a scroller that drags vertically when they do not fit. Keeps the
    rows that update refreshes. Message thread only.
*/
class SxLayoutComponent : public SxComponent
{
public:
    /** fullWidthContent: rows span the full width (else 8 pixels stay free for the bar and
        rows start 5 in). showScrollBar 0 hides the bars and turns drag scrolling off.
        Builds the stack with spacing 10 and top margin 10.
    */
    SxLayoutComponent (int fullWidthContent, int showScrollBar);
    ~SxLayoutComponent() override;

    /** Sizes the scrolled content to the controller's height (plus 5) and places the
        controller in it. Nothing before the stack was built.
    */
    virtual void layoutContent();

    /** Starts the controller's timed re-layout, then fits the content: growing (or with
        0 ms) at once, shrinking animated over ms + 400.
    */
    virtual void relayoutAnimated (int ms, bool force);

    /** Replaces scroller, content and controller with empty ones (rows and registered
        controls are forgotten; the old rows are deleted with the old controller).
    */
    virtual void rebuild (int spacing, int topMargin);

    /** Places every row at once, then relayout. */
    virtual void layoutNow();

    /** Recomputes the stack's height (rows about to hide left out), then layoutContent. */
    virtual void relayout();

    /** Appends a row (refreshed by update when it is an SxUpdateComponent); keepBounds
        keeps its own horizontal placement.
    */
    virtual void addRow (juce::Component* component, bool keepBounds);

    /** Takes the row off the stack and off the refresh list; the caller owns it again
        once the next layout has run.
    */
    virtual void removeRow (juce::Component* component);

    /** Appends a kit component at the controller's full width. */
    virtual void addSxRow (SxComponent* component, bool keepBounds);

    /** Appends two controls side by side as one row. */
    virtual void addRowPair (juce::Component* first, juce::Component* second, bool keepBounds);

    virtual void insertRowAfter (juce::Component* component, juce::Component* existing, bool keepBounds);
    virtual void insertRowBefore (juce::Component* component, juce::Component* existing, bool keepBounds);
    virtual void insertRowAtTop (juce::Component* component, bool keepBounds);

    /** Empties the stack (the refresh list stays). */
    virtual void clearRows();

    /** Extra pixels above, and below, one row. */
    virtual void setSpaceBefore (juce::Component* row, int pixels);
    virtual void setSpaceAfter (juce::Component* row, int pixels);

    /** Registers the component for update, then adds it as a child. */
    using juce::Component::addAndMakeVisible;
    void addAndMakeVisible (juce::Component* child, int zOrder = -1) override;

    /** Refreshes the registered controls in the order they were added. */
    void update() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int fullWidthContent;
    EaseComponentAnimator animator;
    std::vector<SxUpdateComponent*> updateList; // not owned
    SxLayoutController* layoutController = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* contentComponent = nullptr;
    int showScrollBar;

protected:
    /** Puts the component on the refresh list when it is a kit control. */
    void registerForUpdate (juce::Component* component);

private:
    int contentWidth() const;
    juce::Rectangle<int> controllerBounds (int height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayoutComponent)
};

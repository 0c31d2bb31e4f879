#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class SxScroller;

//==============================================================================
/** Told when a scroller's visible area moves. */
class SxScrollerCallback
{
public:
    virtual ~SxScrollerCallback() = default;

    /** The visible area of the scroller's content changed. Message thread. */
    virtual void visibleAreaChanged (SxScroller* scroller, const juce::Rectangle<int>& visibleArea) = 0;
};

//==============================================================================
/** The look of the kit's scroll bars: a thin rounded track and thumb, no arrow buttons
    (they keep their room but draw nothing). One per scroller.
*/
class SxScrollerLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection, bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    /** Twice the bar's thickness. */
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;

    /** The bar's thickness plus 2. */
    int getScrollbarButtonSize (juce::ScrollBar&) override;
};

//==============================================================================
/** The kit's viewport: dragging anywhere over it (child buttons included, once the
    owner made it a mouse listener of its content) scrolls the content along one axis, a
    quick drag keeps scrolling with decaying speed, smoothScrollTo glides to a place in
    400 ms, and visible-area changes go to callback. A drag that scrolled over a child
    suppresses that child's click; the suppression ends at the release and at the next
    press. Message thread only.
*/
class SxScroller : public juce::Viewport,
                   private juce::MultiTimer
{
public:
    /** A named scroller with its own scroll-bar look, dragging along x. */
    explicit SxScroller (const juce::String& name);

    /** Stops every motion, takes its look off the bars and deletes the content's children. */
    ~SxScroller() override;

    /** Starts a 400 ms eased scroll (sine out) to target, keeping the x or y coordinate
        when asked. Returns false, and starts nothing, when the clamped target is where
        the view already is.
    */
    bool smoothScrollTo (juce::Point<int> target, bool keepX, bool keepY);

    /** Stops any motion and starts tracking a possible drag. */
    void mouseDown (const juce::MouseEvent&) override;

    /** Scrolls by the mouse step once the mouse moved more than 8 pixels from the press
        along the drag axis.
    */
    void mouseDrag (const juce::MouseEvent&) override;

    /** Lets children be clicked again; after a scrolling drag faster than 0.07 px/ms,
        starts the fling.
    */
    void mouseUp (const juce::MouseEvent&) override;

    /** Forwards to callback when one is set. */
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

    SxScrollerCallback* callback = nullptr;
    bool horizontalDrag = true;
    bool dragMoved = false;
    bool dragScrollEnabled = true;
    float dragSpeed = 0.0f;
    float dragDistance = 0.0f;
    float dragInterval = 0.0f;
    juce::int64 lastEventTime = 0;
    int dragDirection = 0;
    std::optional<juce::Point<int>> lastDragPosition;
    juce::Point<float> scrollStart, scrollChange;
    int scrollStartTime = 0, scrollElapsed = 0, scrollDuration = 0;

    static constexpr int flingTimer = 100;
    static constexpr int easedScrollTimer = 1000;

private:
    void timerCallback (int timerId) override;
    void flingStep();
    void easedScrollStep();
    juce::Point<int> clampedViewPosition (juce::Point<int> p) const;

    /** Where the press was, for the 8-pixel threshold of each drag. */
    juce::Point<int> pressPosition;
    std::unique_ptr<SxScrollerLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScroller)
};

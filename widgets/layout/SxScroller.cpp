/*
 * Moves a viewport in three ways: directly under a drag, by a fling that slows down after release,
 * and by an eased glide to a target. The fling and the glide each run on a one-shot timer that is
 * started again until the motion ends, and a press stops both. mouseDrag leaves the speed and
 * direction that mouseUp and the fling read.
 */
#include "widgets/layout/SxScroller.h"

#include "widgets/animation/SxEasing.h"

#include <cmath>

//==============================================================================
void SxScrollerLookAndFeel::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool)
{
}

void SxScrollerLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V2::drawScrollbar (g, bar, x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize, isMouseOver, isMouseDown);
}

int SxScrollerLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // A bar 8 wide and 200 high gets a thumb of at least 16 pixels.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

int SxScrollerLookAndFeel::getDefaultScrollbarWidth()
{
    // The viewport falls back on this when no thickness was set, and its bars then take no room.
    return 0;
}

int SxScrollerLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& bar)
{
    return 2 + (bar.isVertical() ? bar.getWidth() : bar.getHeight());
}

//==============================================================================
SxScroller::SxScroller (const juce::String& name)
    : juce::Viewport (juce::String()), lookAndFeel (std::make_unique<SxScrollerLookAndFeel>())
{
    setLookAndFeel (lookAndFeel.get());
    setName (name);
    // Our own drag handling replaces the viewport's touch drag.
    setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
}

SxScroller::~SxScroller()
{
    stopTimer (flingTimer);
    stopTimer (easedScrollTimer);
    // The look-and-feel is a member and dies before the base viewport and its bars, so their
    // pointers to it are cleared first.
    getVerticalScrollBar().setLookAndFeel (nullptr);
    getHorizontalScrollBar().setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    if (auto* content = getViewedComponent())
        content->deleteAllChildren();
}

juce::Point<int> SxScroller::clampedViewPosition (juce::Point<int> p) const
{
    const auto* content = getViewedComponent();

    if (content == nullptr)
        return {};

    // Content smaller than the view would give a negative limit; jmax turns that into 0. Content
    // 1000 high in a view of 400 allows y from 0 to 600.
    const int maxX = juce::jmax (0, content->getWidth() - getMaximumVisibleWidth());
    const int maxY = juce::jmax (0, content->getHeight() - getMaximumVisibleHeight());
    return { juce::jlimit (0, maxX, p.x), juce::jlimit (0, maxY, p.y) };
}

bool SxScroller::smoothScrollTo (juce::Point<int> target, bool keepX, bool keepY)
{
    // A running fling would move the view against the glide.
    stopTimer (flingTimer);
    const auto current = getViewPosition();
    scrollStart = current.toFloat();
    scrollChange = { keepX ? 0.0f : (float) (target.x - current.x), keepY ? 0.0f : (float) (target.y - current.y) };

    const auto end = (scrollStart + scrollChange).toInt();

    // Compares where the view would really end up: at y 600 of at most 600, a target of 900 moves
    // nothing and gives false.
    if (clampedViewPosition (current) == clampedViewPosition (end))
        return false;

    scrollDuration = 400;
    // Zero means not yet begun; the first tick sets the time, so the wait for that tick does not
    // use up the duration.
    scrollStartTime = 0;
    scrollElapsed = 0;
    startTimer (easedScrollTimer, 30);
    return true;
}

void SxScroller::mouseDown (const juce::MouseEvent& e)
{
    stopTimer (flingTimer);
    stopTimer (easedScrollTimer);
    setViewPosition (getViewPosition());
    // A drag that scrolled may have left clicks suppressed if its release never came.
    setInterceptsMouseClicks (true, true);

    dragMoved = false;
    // The event may come from a row, whose own coordinates move with the content; the scroller's
    // stay put.
    pressPosition = e.getEventRelativeTo (this).getPosition();
    lastDragPosition = pressPosition;
    lastEventTime = e.eventTime.toMilliseconds();
}

void SxScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragScrollEnabled)
        return;

    dragMoved = false;
    const auto p = e.getEventRelativeTo (this).getPosition();

    // Empty until a first press has been seen, and without one there is nothing to measure from.
    if (! lastDragPosition.has_value())
        return;

    const int dx = lastDragPosition->x - p.x;
    const int dy = lastDragPosition->y - p.y;
    const int step = horizontalDrag ? dx : dy;
    dragDirection = step < 0 ? -1 : 1;

    const auto time = e.eventTime.toMilliseconds();
    dragInterval = (float) (time - lastEventTime);

    // Two events can carry the same millisecond, and the speed below divides by this.
    if (dragInterval == 0.0f)
        dragInterval = 1.0f;

    lastEventTime = time;
    dragDistance = (float) step;
    // Pixels per millisecond: 12 pixels in 16 ms give 0.75.
    dragSpeed = std::abs (dragDistance / dragInterval);

    const auto view = getViewPosition();

    // Up to 8 pixels from the press do not scroll. lastDragPosition moves on only when the view
    // does, so the held-back distance is not lost: pressed at y 100, a drag to 95 does nothing and
    // the next one to 90 scrolls by 10.
    if (horizontalDrag && std::abs (p.x - pressPosition.x) > 8)
    {
        setViewPosition (view.x + dx, view.y);
        lastDragPosition->x = p.x;
        dragMoved = true;
    }
    else if (! horizontalDrag && std::abs (p.y - pressPosition.y) > 8)
    {
        setViewPosition (view.x, view.y + dy);
        lastDragPosition->y = p.y;
        dragMoved = true;
    }

    // Keeps the row under the pointer from taking clicks while its drag scrolls the list.
    if (dragMoved && e.eventComponent != this)
        setInterceptsMouseClicks (false, false);
}

void SxScroller::mouseUp (const juce::MouseEvent& e)
{
    // Every release lifts the suppression, so no list stays unclickable.
    setInterceptsMouseClicks (true, true);

    if (! dragScrollEnabled)
        return;

    if (dragMoved)
    {
        lastDragPosition = e.getEventRelativeTo (this).getPosition();

        // At 0.07 a tick of 30 ms would move only about 2 pixels, so a slower release simply
        // stops.
        if (dragSpeed > 0.07f)
            startTimer (flingTimer, 30);
    }
}

void SxScroller::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    if (callback != nullptr)
        callback->visibleAreaChanged (this, newVisibleArea);
}

void SxScroller::timerCallback (int timerId)
{
    stopTimer (timerId);

    if (timerId == flingTimer)
        flingStep();
    else if (timerId == easedScrollTimer)
        easedScrollStep();
}

void SxScroller::flingStep()
{
    // Takes off 7 percent per tick but at least 0.005, so the speed reaches zero instead of
    // shrinking forever. From 0.5 it drops to 0.465, which moves the view by 13.95 pixels before
    // truncation.
    dragSpeed -= juce::jmax (0.07f * dragSpeed, 0.005f);

    if (dragSpeed < 0.0f)
        dragSpeed = 0.0f;

    float step = dragSpeed * 30.0f;

    if (dragDirection < 0)
        step = -step;

    const auto view = getViewPosition().toFloat();

    if (horizontalDrag)
        setViewPosition ((int) (view.x + step), (int) view.y);
    else
        setViewPosition ((int) view.x, (int) (view.y + step));

    if (dragSpeed > 0.0f)
        startTimer (flingTimer, 30);
}

void SxScroller::easedScrollStep()
{
    const int now = (int) juce::Time::getMillisecondCounter();

    if (scrollStartTime == 0)
        scrollStartTime = now;

    // Capped at the duration, so a late tick does not carry the view past its target.
    scrollElapsed = juce::jmin (now - scrollStartTime, scrollDuration);

    const auto axis = [this] (float start, float change)
    {
        // An axis without change keeps its start value, which is how keepX and keepY take effect.
        if (change == 0.0f)
            return (int) start;

        return (int) easeValue ((int) SxEasingCurve::sineOut, (float) scrollElapsed, start, change, (float) scrollDuration);
    };

    setViewPosition (axis (scrollStart.x, scrollChange.x), axis (scrollStart.y, scrollChange.y));
    repaint();

    // The tick that reaches the full duration is the last.
    if (scrollElapsed < scrollDuration)
        startTimer (easedScrollTimer, 30);
}

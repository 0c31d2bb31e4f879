#pragma once

#include "effects/layers/SxTool.h"

//==============================================================================
/** Moves the picture inside the view: a one-pointer drag scrolls once the pointer has
    moved more than 8 pixels from its press, two touches pinch-zoom (0.125 .. 3) and pan
    together, and a double click toggles between the fitted view and twice the fitted
    zoom about the clicked point. The application keeps one ("panTool"). Message thread.
*/
class SxPanTool : public SxTool
{
public:
    SxPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);

    /** Whether one pointer may pan (true at first). */
    void setSingleTouchPan (bool shouldPan) noexcept { singleTouchPan = shouldPan; }
    bool getSingleTouchPan() const noexcept { return singleTouchPan; }

    /** Starts a gesture: two touches store their midpoint and press distance; one pointer
        (when it may pan) stores its position.
    */
    void mouseDown (const juce::MouseEvent& e) override;

    /** One pointer past the 8-pixel threshold scrolls by its movement; two touches (the
        first touch steering) zoom by the change of their distance and scroll by the
        midpoint's movement.
    */
    void mouseDrag (const juce::MouseEvent& e) override;

    /** A double click fits the picture when the zoom is 0.1 or more away from the fit
        (0.85 of the view), else zooms to twice the fit about the click. Lifting one of two
        touches while zoomed out to the fit or below snaps back to the fitted view. Ends
        the gesture.
    */
    void mouseUp (const juce::MouseEvent& e) override;

    bool singleTouchPan = true;
    juce::Point<int> lastPosition; // last pointer or touch midpoint, view pixels
    bool gestureActive = false; // a press stored lastPosition (a press on row or column 0 too)
    bool dragging = false; // the 8-pixel threshold was passed in this drag
    float pinchDistance = 0.0f;

private:
    /** min (view width x 0.85 / picture width, view height x 0.85 / picture height); 0
        without a picture or a view.
    */
    float fitZoom() const;

    void endGesture() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPanTool)
};

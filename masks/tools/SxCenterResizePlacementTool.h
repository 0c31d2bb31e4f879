#pragma once

#include "effects/tools/SxPlacementTool.h"

//==============================================================================
/** A placement tool for one item at a time: a corner drag scales the item about its centre
    and turns it with the pointer (Shift keeps the orientation), a drag inside moves it (its
    centre stays on the picture), the arrow keys nudge it and report once 1.5 s after the
    last key release (should the release go unheard, once no arrow key is held). Two or more selected items with group editing on get the full
    placement tool. The current item is remembered by index and address and fetched again
    at every use, so an item the owner deleted is never followed. Message thread only.
*/
class SxCenterResizePlacementTool : public SxPlacementTool
{
public:
    SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxCenterResizePlacementTool() override;

    void setSelected (bool shouldBeSelected) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    /** No edge handles and no rotation handle in this tool. */
    void paintEdgeHandles (juce::Graphics&, juce::Rectangle<int>, const SxTransform&) override {}
    void paintRotationHandle (juce::Graphics&, juce::Rectangle<int>, const SxTransform&) override {}

    /** The current item (fetched again; null when it is gone). */
    SxPlacement* getCurrent();

    enum ResizeMode
    {
        noDrag = 0,
        moveDrag = 1,
        scaleDrag = 2
    };

    /** A press closer than this to a corner (view pixels) scales. */
    static constexpr float cornerReach = 15.0f;
    static constexpr int nudgeEndDelayMs = 1500;

    bool reportWhileDragging = false;
    bool deselectOnEmptyPress = false;
    SxPlacement previousState;
    int nudgeCount = 0;
    bool keepCentreInside = true;
    int resizeMode = noDrag;
    SxStrokePoint pressPosition;
    float lastDistance = 0.0f;
    float pressOrientation = 0.0f;
    float pressAngle = 0.0f;
    bool gestureActive = false;

private:
    bool isGroupCase();
    void setCurrent (SxPlacement* item);
    void reportChanged (SxPlacement& item, const SxPlacement& previous, bool finished);
    void changedArea (const SxBounds& oldBox, const SxPlacement& item);
    void dragMove (SxPlacement& item, const SxStrokePoint& q);
    void dragScale (SxPlacement& item, const SxStrokePoint& q, bool shift);

    ItemRef current;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCenterResizePlacementTool)
};

#pragma once

#include "core/geometry/SxEllipse.h"
#include "effects/layers/SxTool.h"

#include <vector>

//==============================================================================
/** The owner of the ellipses an ellipse tool edits. Message thread. Not deleted through
    this interface.
*/
class SxEllipseToolCallback
{
public:
    /** The tool added, deleted, moved, resized or turned an ellipse. */
    virtual void ellipsesChanged() {}

    /** The owner's list, read and changed in place by the tool; asked again at every event. */
    virtual std::vector<SxEllipse>& getEllipses() = 0;

protected:
    ~SxEllipseToolCallback() = default;
};

//==============================================================================
/** Edits a short list of turned ellipses on the picture: a press inside selects, the
    centre handle or the inside moves, a side handle sets that radius and turns the
    ellipse toward the pointer (Shift scales the other radius along), a click on empty
    canvas hides or shows the outlines. The selected flag of an ellipse is its `flag`.
    Two fingers zoom and pan (touch hosts). Message thread only.
*/
class SxEllipseTool : public SxTool
{
public:
    SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxEllipseTool() override;

    /** Appends a copy of e, selected alone, unless the list holds maxEllipses already; e's
        own selected flag is set too. Reports the change. */
    void addEllipse (SxEllipse& e);

    /** Removes the selected ellipses and selects the first one left; nothing for an empty
        list, or for a single ellipse unless allowEmpty. Reports the change. */
    void deleteSelectedEllipses (bool allowEmpty);

    void setSelected (bool shouldBeSelected) override;
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> imageRect) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    enum DragMode
    {
        modeTop = 0,
        modeRight = 1,
        modeBottom = 2,
        modeLeft = 3,
        modeMove = 5,
        modeIdle = 10,
        modeSelected = 12
    };

    /** A press closer than this to a handle (view pixels) grabs it. */
    static constexpr float handleReach = 30.0f;
    /** A radius dragged to this distance or less (image pixels) keeps its value. */
    static constexpr float minimumDragRadius = 20.0f;

    bool overlayHidden = false;
    int maxEllipses = 4;
    SxStrokePoint grabOffset;
    int dragMode = modeIdle;
    bool gestureActive = false;
    bool pressed = false;
    SxEllipse pressEllipse;
    SxEllipseToolCallback* callback = nullptr;
    SxStrokePoint pressPoint;

private:
    /** The index of the last selected ellipse, 0 when none is selected, -1 for an empty list. */
    static int lastSelectedIndex (const std::vector<SxEllipse>& list) noexcept;

    void paintOutline (juce::Graphics&, const SxEllipse&) const;
    void paintHandles (juce::Graphics&, const SxEllipse&) const;
    int chooseMode (SxEllipse& ellipse, const SxStrokePoint& imagePress) const;
    void dragHandle (SxEllipse& ellipse, const SxStrokePoint& p, float d, bool shift) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxEllipseTool)
};

/** The distance between two points: the squares summed in double precision, returned as
    a float. */
float pointDistance (const SxStrokePoint& a, const SxStrokePoint& b) noexcept;

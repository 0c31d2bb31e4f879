#pragma once

#include "effects/layers/SxTool.h"

#include <vector>

//==============================================================================
/** The owner of the segments a segment tool edits. Message thread. Not deleted through
    this interface.
*/
class SxSegmentToolCallback
{
public:
    /** The owner's list, read and changed in place; asked again at every use. */
    virtual std::vector<SxSegment>& getSegments() = 0;

    /** The list or a segment changed; selectedIndex is the tool's selection (-1: empty). */
    virtual void segmentsChanged (int selectedIndex) = 0;

    /** The tool's selection moved to index. */
    virtual void segmentSelected (int index) = 0;

protected:
    ~SxSegmentToolCallback() = default;
};

//==============================================================================
/** Draws and edits straight segments: a drag on empty canvas longer than 10 image pixels
    draws one, a press near a segment selects it, its ends or its middle drag, a close icon
    above its middle (or Delete, Backspace) deletes it, a click on empty canvas hides the
    overlay's editing until the next such click. Two fingers zoom and pan (touch hosts).
    Message thread only.
*/
class SxSegmentTool : public SxTool
{
public:
    SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                   SxSegmentToolCallback* callback);
    ~SxSegmentTool() override;

    void setSelected (bool shouldBeSelected) override;
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> imageRect) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool) override { return false; }
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    virtual void selectSegment (int index);
    virtual void notifySegmentsChanged();
    virtual void addSegment (const SxStrokePoint& pt1, const SxStrokePoint& pt2);
    virtual void deleteSelectedSegment();

    enum DragMode
    {
        modeReleased = -1,
        modeEnd1 = 0,
        modeEnd2 = 1,
        modeWhole = 2,
        modeClose = 3,
        modeIdle = 10,
        modeSelected = 12
    };

    /** The close icon's box (view pixels, inclusive) for the view position of a middle. */
    static SxBounds closeIconBox (const SxStrokePoint& middleInView) noexcept;

    /** As SxSegment's cache, after moving an end coordinate equal to the other end's by
        +0.01 (so no segment has a zero length). */
    static void updateDerived (SxSegment& segment) noexcept;

    int selectedIndex = 0;
    SxSegment segmentAtPress;
    bool allowHiding = false;
    bool paintWhileRendering = false;
    SxSegmentToolCallback* const callback;
    bool overlayHidden = false;
    int dragMode = modeIdle;
    bool gestureActive = false;
    SxStrokePoint dragPoint, pressPoint;
    bool dragging = false;

private:
    /** The selected segment of the current list, or null. */
    SxSegment* selectedSegment();
    SxBounds endsBoxInView (const SxStrokePoint& a, const SxStrokePoint& b) const;
    void removeSelected (std::vector<SxSegment>& list);

    /** Appends a segment with its cache filled and selects it (a callback is set). */
    SxSegment& appendSegment (const SxStrokePoint& pt1, const SxStrokePoint& pt2);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSegmentTool)
};

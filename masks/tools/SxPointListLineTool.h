#pragma once

#include "effects/layers/SxTool.h"

#include <vector>

//==============================================================================
/** The owner of a point-list line tool. Message thread. Not deleted through this
    interface.
*/
class SxPointListLineToolCallback
{
public:
    /** A click without movement at point (image pixels); flag is the tool's own. */
    virtual void pointClicked (SxStrokePoint point, bool flag) = 0;

    /** A finished line, resampled to about 10 image pixels between points. */
    virtual void pointListCompleted (std::vector<SxStrokePoint> points, bool flag) = 0;

protected:
    ~SxPointListLineToolCallback() = default;
};

//==============================================================================
/** Draws a freehand line: points one image pixel apart while dragging, shown as a grey and
    white outline with a ring at each end (or re-rendered by the application with
    renderWhileDrawing), reported at the release thinned to about 10 pixels apart, or as a
    single point for a click. The outline is stroked incrementally into cached pieces in
    view pixels (a paint fills those its clip reaches), rebuilt after the view changes. Two fingers zoom and pan (touch hosts).
    Message thread only.
*/
class SxPointListLineTool : public SxTool
{
public:
    SxPointListLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool flag);
    ~SxPointListLineTool() override;

    /** The cached outline is in old view pixels: it is dropped and the next paint strokes
        the whole line again. */
    void viewChanged() override;
    void setSelected (bool shouldBeSelected) override;
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> imageRect) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** The spacing of the reported list (image pixels). */
    static constexpr float reportSpacing = 10.0f;

    SxPointListLineToolCallback* callback = nullptr;
    SxStrokePoint lastPoint;
    SxBounds dirtyBounds = SxBounds::empty();
    std::vector<SxStrokePoint> points;
    /** The stroked outline so far (view pixels) in pieces of at most outlinePieceSegments
        segments each, so that a paint fills only the pieces its clip reaches. */
    struct OutlinePiece
    {
        juce::Path wide, narrow;
        juce::Rectangle<float> bounds;
        int segments = 0;
    };

    static constexpr int outlinePieceSegments = 64;

    std::vector<OutlinePiece> outline;
    int strokedCount = 0;
    const bool flag;
    bool renderWhileDrawing = false;
    bool gestureActive = false;
    bool drawing = false;

private:
    void clearOutline();
    void appendOutline();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPointListLineTool)
};

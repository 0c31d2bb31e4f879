#pragma once

#include "masks/tools/SxBrushTool.h"

#include <vector>

class SxBrushLineTool;

//==============================================================================
/** The owner of a brush line tool: it hears every recorded point and the finished
    stroke, and decides what to render. Not deleted through this interface. Message thread.
*/
class SxBrushLineToolCallback : public SxBrushToolCallback
{
public:
    /** Points are recorded a fifth of the tip apart. */
    float getDabSpacing (float brushWidth) override { return brushWidth / 5.0f; }

    /** A recorded point (image pixels) with the one before it; the first point of a
        stroke comes as both. */
    virtual void lineSegment (SxBrushLineTool*, const SxStrokePoint& /*point*/, const SxStrokePoint& /*previous*/, SxBrush& /*brush*/, bool /*erase*/) {}

    /** After every step of a stroke (press, drag, release, each programmatic call). */
    virtual void strokeEnded (SxBrushLineTool*) {}

    /** First in every overlay paint of the tool. */
    virtual void paintOverlay (SxBrushLineTool*, juce::Graphics&, SxAppDocumentAccess* /*view*/, juce::Rectangle<int> /*imageRect*/) {}

    /** The stroke ended; points is the tool's list (copy what is kept). */
    virtual void strokeCompleted (SxBrushLineTool*, std::vector<SxStrokePoint>& /*points*/) {}

    /** Whether the tool asks the application to re-render each step's area. */
    virtual bool shouldRepaintDocument() { return true; }

protected:
    ~SxBrushLineToolCallback() = default;
};

//==============================================================================
/** A brush tool that paints nothing itself: it turns the pointer's path into evenly
    spaced stroke points in document-image pixels, reports each to its owner while the
    stroke is made and hands the whole list over at its end. Without an owner it records
    the points and reports nothing. Message thread.
*/
class SxBrushLineTool : public SxBrushTool
{
public:
    SxBrushLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase);
    ~SxBrushLineTool() override;

    /** The owner's overlay, then the cursor. */
    void paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect) override;

    /** A stroke driven by program code, at whole view pixels: the begin point is recorded
        at once, continueStroke records every spacing toward the position, endStroke ends
        the stroke without recording its position. */
    using SxTool::beginStroke;
    using SxTool::continueStroke;
    using SxTool::endStroke;
    virtual void beginStroke (int x, int y);
    virtual void continueStroke (int x, int y);
    virtual void endStroke (int x, int y);

    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    SxBrushLineToolCallback* lineCallback = nullptr;
    std::vector<SxStrokePoint> points;
    bool strokePressed = false;
    bool strokeMoved = false;

protected:
    SxBrushToolCallback* getBrushOwner() const override { return lineCallback; }
    int dabMargin() override { return getTipWidth() / 2 + 3; }

private:
    /** Records the point (appends and reports it with previous). */
    void record (const SxStrokePoint& point, const SxStrokePoint& previous);

    /** Records every spacing from lastDabPoint toward cur, each carrying pen; the case
        of no spacing records cur itself. Grows area; true when anything was recorded. */
    bool recordToward (const SxStrokePoint& cur, const SxStrokePoint& pen, SxBounds& area);

    /** strokeEnded, then the render of area when the owner asks for it. */
    void finishStep (const SxBounds& area);

    /** The image point of a view position, carrying the event's pen data. */
    SxStrokePoint penPointOf (const juce::MouseEvent& e) const;

    float currentSpacing();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBrushLineTool)
};

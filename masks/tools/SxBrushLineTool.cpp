/*
 * Turns a pointer's path into a list of stroke points and reports them to lineCallback, painting
 * nothing into a mask itself. The mouse handlers and the programmatic beginStroke, continueStroke
 * and endStroke share points, lastDabPoint, dirtyBounds and the two stroke flags, so only one of
 * the two should drive a stroke at a time. A press or beginStroke comes first: it empties the list
 * and sets the point that spacing is measured from. The end hands over the whole list. A second
 * pointer sets gestureActive, which suspends mouse strokes until the last pointer is up.
 */
#include "masks/tools/SxBrushLineTool.h"

#include "effects/layers/SxToolPressure.h"
#include "filters/brush/SxBrush.h"

SxBrushLineTool::SxBrushLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool shouldErase)
    : SxBrushTool (name, normal, over, down, shouldErase)
{
}

SxBrushLineTool::~SxBrushLineTool() = default;

// Callers test lineCallback first, because it is dereferenced here. With the default getDabSpacing
// a tip 40 wide gives a spacing of 8 image pixels.
float SxBrushLineTool::currentSpacing()
{
    return lineCallback->getDabSpacing ((float) getTipWidth());
}

SxStrokePoint SxBrushLineTool::penPointOf (const juce::MouseEvent& e) const
{
    auto p = imagePointOf (e.x, e.y);
    p.pressure = sxToolPressure (e);
    p.orientation = e.orientation;
    p.tiltX = e.tiltX;
    p.tiltY = e.tiltY;
    return p;
}

// The point is stored before it is reported, so an owner that reads points inside lineSegment
// already finds it there.
void SxBrushLineTool::record (const SxStrokePoint& point, const SxStrokePoint& previous)
{
    points.push_back (point);

    if (lineCallback != nullptr)
        lineCallback->lineSegment (this, point, previous, *brush, erase);
}

// Walks the line from the last recorded point in steps of spacing. With prev.x 0, cur.x 20 and
// spacing 8, n is 2, t is 0.4 then 0.8, and points land at 8 and 16. lastDabPoint stays at 16, so
// an event at 24 is exactly one spacing away and records one point.
bool SxBrushLineTool::recordToward (const SxStrokePoint& cur, const SxStrokePoint& pen, SxBounds& area)
{
    // A copy is needed: lastDabPoint moves inside the loop, while t is measured from where the
    // step began.
    const auto prev = lastDabPoint;
    const float dist = distanceBetween (prev, cur);
    const float spacing = currentSpacing();
    const int margin = dabMargin();

    if (dist < spacing)
        return false;

    const int n = dabCount (dist, spacing);

    if (n >= 1)
    {
        for (int i = 1; i <= n; ++i)
        {
            const float t = spacing * (float) i / dist;
            // Starting from pen gives every point of this event the same pressure and tilt; only
            // the position is interpolated.
            auto p = pen;
            p.x = prev.x + (cur.x - prev.x) * t;
            p.y = prev.y + (cur.y - prev.y) * t;
            record (p, lastDabPoint);
            lastDabPoint = p; // the distance left over is carried into the next event
            unionBounds (area, dabArea (p, margin));
        }
    }
    else
    {
        // dist is not below spacing here, so a count of 0 means a spacing that is not above 0 or a
        // distance that is not finite.
        auto p = pen;
        p.x = cur.x;
        p.y = cur.y;
        record (p, lastDabPoint);
        lastDabPoint = p;
        unionBounds (area, dabArea (p, margin));
    }

    return true;
}

// The owner hears strokeEnded before the render is requested, so it can bring its own data up to
// date first.
void SxBrushLineTool::finishStep (const SxBounds& area)
{
    if (lineCallback == nullptr)
        return;

    lineCallback->strokeEnded (this);

    if (lineCallback->shouldRepaintDocument())
        requestRender (area);
}

void SxBrushLineTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDown (e);

    strokePressed = true;
    strokeMoved = false;
    const int pointers = pointerCount();

    if (pointers == 1 && ! gestureActive && lineCallback != nullptr)
    {
        // This comes before dabMargin is read, since a replaced brush changes the tip width the
        // margin is derived from.
        if (applyZoomScaledBrush (sxToolPressure (e)))
            viewChanged();

        // The press point is only remembered, not recorded. The first drag that reaches a spacing
        // records it, or else the release does.
        lastDabPoint = penPointOf (e);
        points.clear();
        dirtyBounds = dabArea (lastDabPoint, dabMargin());
        finishStep (dirtyBounds);
    }
    else if (pointers == 2)
    {
        gestureActive = true;
        SxTool::mouseDown (e);
    }
}

void SxBrushLineTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDrag (e);

    const int pointers = pointerCount();

    if (pointers == 2)
        return SxTool::mouseDrag (e);

    if (pointers != 1 || gestureActive || lineCallback == nullptr)
        return;

    const auto pen = penPointOf (e);
    // moveCursorTo sets only the position of cursorPoint, so the pen data is copied separately.
    moveCursorTo (e.position);
    cursorPoint.pressure = pen.pressure;
    cursorPoint.orientation = pen.orientation;
    cursorPoint.tiltX = pen.tiltX;
    cursorPoint.tiltY = pen.tiltY;

    const float dist = distanceBetween (lastDabPoint, pen);
    const bool reached = dist >= currentSpacing();
    auto area = dabArea (pen, dabMargin());

    if (reached && ! strokeMoved)
    {
        // The first spacing records the press point; interpolation starts at the next drag.
        record (lastDabPoint, lastDabPoint);
    }
    else if (reached)
    {
        recordToward (pen, pen, area);
    }
    else if (! strokeMoved && strokePressed)
    {
        // Before the stroke moves, the press point keeps the highest pressure seen.
        lastDabPoint.pressure = juce::jmax (lastDabPoint.pressure, pen.pressure);
        // Unlike pressure, orientation and tilt take the latest value.
        lastDabPoint.orientation = pen.orientation;
        lastDabPoint.tiltX = pen.tiltX;
        lastDabPoint.tiltY = pen.tiltY;
    }

    if (reached)
    {
        unionBounds (dirtyBounds, area);
        strokeMoved = true;
    }

    // Runs even when nothing was recorded; area is then just the square around the pointer.
    finishStep (area);
}

void SxBrushLineTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseUp (e);

    // The flags are cleared whatever the pointer count, so their values are kept for the decisions
    // below.
    const bool wasPressed = strokePressed, wasMoved = strokeMoved;
    strokePressed = strokeMoved = false;
    const int pointers = pointerCount();

    if (pointers == 1)
        SxTool::mouseUp (e);

    if (pointers != 0)
        return;

    if (! gestureActive && (wasPressed || wasMoved) && lineCallback != nullptr)
    {
        const auto release = imagePointOf (e.x, e.y);
        // Only the position moves to the release. A click therefore keeps the pressure and tilt
        // gathered from the press and any short drags.
        lastDabPoint.x = release.x;
        lastDabPoint.y = release.y;

        // A click records its one point here; a moved stroke's release is not recorded.
        if (! wasMoved)
            record (lastDabPoint, lastDabPoint);

        const auto area = dabArea (lastDabPoint, dabMargin());
        unionBounds (dirtyBounds, area);
        lineCallback->strokeEnded (this);
        lineCallback->strokeCompleted (this, points);

        if (lineCallback->shouldRepaintDocument())
            requestRender (area);
    }

    gestureActive = false;
}

//==============================================================================
void SxBrushLineTool::beginStroke (int x, int y)
{
    // Without an owner the begin point is still stored, and finishStep returns at once.
    if (document == nullptr)
        return;

    strokePressed = true;
    strokeMoved = false;
    lastDabPoint = imagePointOf (x, y);
    points.clear();
    record (lastDabPoint, lastDabPoint);
    dirtyBounds = dabArea (lastDabPoint, dabMargin());
    finishStep (dirtyBounds);
}

void SxBrushLineTool::continueStroke (int x, int y)
{
    if (document == nullptr)
        return;

    moveCursorTo ({ (float) x, (float) y });
    const auto cur = imagePointOf (x, y);
    auto area = dabArea (cur, dabMargin());

    if (lineCallback != nullptr)
    {
        // Pen data is a constant here, and its x and y are overwritten. beginStroke has already
        // recorded the first point, so this needs no first-spacing case as mouseDrag does.
        if (recordToward (cur, { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }, area))
        {
            unionBounds (dirtyBounds, area);
            strokeMoved = true;
        }
    }

    finishStep (area);
}

void SxBrushLineTool::endStroke (int x, int y)
{
    if (document == nullptr)
        return;

    strokePressed = strokeMoved = false;
    lastDabPoint = imagePointOf (x, y);
    const auto area = dabArea (lastDabPoint, dabMargin());
    unionBounds (dirtyBounds, area);

    if (lineCallback != nullptr)
    {
        lineCallback->strokeEnded (this);
        // The list holds at least the begin point if beginStroke ran, so a stroke without movement
        // is handed over too.
        lineCallback->strokeCompleted (this, points);

        if (lineCallback->shouldRepaintDocument())
            requestRender (area);
    }

    // With pointers still down a pinch may be running, and its flag must survive a programmatic
    // stroke's end.
    if (pointerCount() == 0)
        gestureActive = false;
}

void SxBrushLineTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect)
{
    if (lineCallback != nullptr)
        lineCallback->paintOverlay (this, g, document, imageRect);

    paintCursor (g, imageRect);
}

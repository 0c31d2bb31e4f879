/*
 * Records a freehand line in image pixels and shows it while it grows. A press starts the list
 * with one point, drags fill each step with points a pixel apart, and the release hands the owner
 * a click or the resampled line. Meanwhile the line is shown either by the application's rendering
 * or by paintOverlay, which strokes only the points added since the last paint. The cached outline
 * must match points and the view, so a new line or a changed view clears it.
 */
#include "masks/tools/SxPointListLineTool.h"

#include "core/geometry/SxPolyline.h"
#include "effects/layers/SxLayerHost.h"
#include "masks/tools/SxToolPointer.h"

#include <cmath>

namespace
{
void renderArea (const SxBounds& area)
{
    if (auto* services = getLayerAppServices())
        services->renderRegion (area, false);
}

// Sorts the corners so that a step to the left or upwards still gives a proper box, in whole
// pixels: (12.7, 5.2) to (9.9, 8.6) gives 9, 5, 12, 8.
SxBounds stepBox (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    const float ax = (float) (int) a.x, ay = (float) (int) a.y, bx = (float) (int) b.x, by = (float) (int) b.y;
    return { std::min (ax, bx), std::min (ay, by), std::max (ax, bx), std::max (ay, by) };
}
} // namespace

SxPointListLineTool::SxPointListLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool flagIn)
    : SxTool (name, normal, over, down), flag (flagIn)
{
}

SxPointListLineTool::~SxPointListLineTool() = default;

// Both are reset together: strokedCount is how many points the pieces already cover, and a stale
// count would leave the start of the line unstroked.
void SxPointListLineTool::clearOutline()
{
    outline.clear();
    strokedCount = 0;
}

void SxPointListLineTool::viewChanged()
{
    clearOutline();
}

void SxPointListLineTool::setSelected (bool shouldBeSelected)
{
    SxTool::setSelected (shouldBeSelected);
    viewChanged();
}

//==============================================================================
void SxPointListLineTool::mouseDown (const juce::MouseEvent& e)
{
    if (! takesPress (*this, e, gestureActive))
        return;

    drawing = true;
    clearOutline();
    const auto p = document->viewToImagePoint (eventViewPoint (e));
    lastPoint = p;
    // Replaces the previous line, which stays in points until this press.
    points.assign (1, p);
    dirtyBounds = { p.x, p.y, p.x, p.y };

    if (renderWhileDrawing)
        renderArea (dirtyBounds);
    else
        repaintDocument();
}

void SxPointListLineTool::mouseDrag (const juce::MouseEvent& e)
{
    if (! takesDrag (*this, e, gestureActive) || ! drawing)
        return;

    const auto p = document->viewToImagePoint (eventViewPoint (e));
    const auto box = stepBox (lastPoint, p);
    const float d = distanceBetween (lastPoint, p);

    // Shorter moves add up, because lastPoint stays put: two moves of 0.6 the same way give 0.6,
    // skipped, then 1.2, one point. A step of 2.5 adds points at 1 and 2 but not at 2.5, where the
    // next step begins. The inner std::min keeps the unsigned subtraction from wrapping once the
    // list is full.
    if (d >= 1.0f && std::isfinite (d))
    {
        // One point per image pixel along the step, never past the line's cap.
        const int steps = (int) std::min ((double) d, (double) (maxResampledPoints - std::min (points.size(), maxResampledPoints)));

        for (int i = 1; i <= steps; ++i)
        {
            auto q = lastPoint;
            q.x = lastPoint.x + (float) i * (p.x - lastPoint.x) / d;
            q.y = lastPoint.y + (float) i * (p.y - lastPoint.y) / d;
            points.push_back (q);
        }

        lastPoint = p;
        unionBounds (dirtyBounds, box);
    }

    // The ring at the line's end reaches 6.5 view pixels past its point (radius 5 plus half the 3
    // wide stroke), hence the margin of 10.
    if (renderWhileDrawing)
        renderArea (box);
    else
        repaintViewBox (*this, grownBox (imageToViewBox (*this, box), 10.0f));
}

void SxPointListLineTool::mouseUp (const juce::MouseEvent& e)
{
    const int n = releaseCount (*this, e);

    if (n < 0)
        return;

    if (n == 0 && ! gestureActive && drawing)
    {
        // Cleared before the repaint below, so paintOverlay no longer draws the finished line.
        drawing = false;
        const auto p = document->viewToImagePoint (eventViewPoint (e));

        if (points.size() < maxResampledPoints)
            points.push_back (p);

        lastPoint = p;
        unionBounds (dirtyBounds, { p.x, p.y, p.x, p.y });

        // Resampling works on a copy, so points keeps the full line.
        auto thinned = points;
        std::vector<SxStrokePoint> resampled;
        resamplePolyline (thinned, resampled, reportSpacing);

        if (! renderWhileDrawing)
            repaintDocument();

        if (callback != nullptr)
        {
            // A click reports only the release point, even if a tiny movement put more into
            // points.
            if (e.mouseWasClicked())
                callback->pointClicked (p, flag);
            else
                callback->pointListCompleted (resampled, flag);
        }
    }

    // Stays set until the last finger lifts, so the finger left over from a pinch is not reported
    // as a line.
    if (n == 0)
        gestureActive = false;

    drawing = false;
}

//==============================================================================
void SxPointListLineTool::appendOutline()
{
    const int count = (int) points.size();

    // The new segments, from the point before the first new one, a piece's room at a time.
    while (strokedCount < count)
    {
        if (outline.empty() || outline.back().segments >= outlinePieceSegments)
            outline.emplace_back();

        auto& piece = outline.back();
        // Segment i joins points i - 1 and i, so the first is 1. With 100 points and nothing
        // stroked, the first round covers segments 1 to 64 and the second, in a new piece, 65 to
        // 99; that one starts again at point 64, so the pieces meet.
        const int first = std::max (1, strokedCount);
        const int end = std::min (count, first + outlinePieceSegments - piece.segments);

        juce::Path fresh;
        const auto start = document->imageToViewPoint (points[(size_t) (first - 1)]);
        fresh.startNewSubPath (start.x, start.y);

        for (int i = first; i < end; ++i)
        {
            const auto v = document->imageToViewPoint (points[(size_t) i]);
            fresh.lineTo (v.x, v.y);
        }

        juce::Path wide, narrow;
        juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (wide, fresh, {}, 1.0f);
        juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (narrow, fresh, {}, 1.0f);
        piece.wide.addPath (wide);
        piece.narrow.addPath (narrow);
        piece.bounds = piece.wide.getBounds();
        piece.segments += std::max (1, end - first); // a lone first point still takes its turn
        strokedCount = end;
    }
}

void SxPointListLineTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int>)
{
    if (document == nullptr || document->getShownImageSize().x <= 0 || renderWhileDrawing || ! drawing || gestureActive || points.empty())
        return;

    juce::Path ends;

    for (const auto& p : { points.front(), points.back() })
    {
        const auto v = document->imageToViewPoint (p);
        ends.addEllipse (v.x - 5.0f, v.y - 5.0f, 10.0f, 10.0f);
    }

    g.setColour (juce::Colour (128, 128, 128));
    g.strokePath (ends, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (juce::Colours::white);
    g.strokePath (ends, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Stroking waits until a paint, so several drags between two paints cost one pass.
    appendOutline();
    const auto clip = g.getClipBounds().toFloat();

    // Grey under white over the whole line: every grey piece first.
    g.setColour (juce::Colour (128, 128, 128));

    for (const auto& piece : outline)
        if (piece.bounds.intersects (clip))
            g.fillPath (piece.wide);

    g.setColour (juce::Colours::white);

    for (const auto& piece : outline)
        if (piece.bounds.intersects (clip))
            g.fillPath (piece.narrow);
}

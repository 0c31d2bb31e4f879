/*
 * Edits ellipses in a list that belongs to the callback and is fetched again at each event. A
 * press stores a snapshot and chooses dragMode, drags change the last flagged ellipse in place,
 * and the release compares it with the snapshot to decide whether to report. Painting reads the
 * same list, so a repaint is enough to show an edit before it is reported. Hit tests on handles
 * use view pixels, while centres and radii are in image coordinates.
 */
#include "masks/tools/SxEllipseTool.h"

#include "masks/tools/SxToolPointer.h"

#include <algorithm>
#include <cmath>

namespace
{
// A unit circle that gives pressEllipse defined values before the first press. The cached terms
// are computed last because they depend on the fields above.
SxEllipse makePressEllipse() noexcept
{
    SxEllipse e;
    e.center = { 0.0f, 0.0f, 1.0f };
    e.radii = { 1.0f, 1.0f, 1.0f };
    e.angle = 0.0;
    e.inner = 0.0;
    e.flag = false;
    e.updateCachedTerms();
    return e;
}

// Compares exactly, which works because the snapshot is a plain copy: values no drag touched are
// still identical. The flag and inner are left out, so a change of selection does not count as a
// change of shape.
bool sameShape (const SxEllipse& a, const SxEllipse& b) noexcept
{
    return a.center.x == b.center.x && a.center.y == b.center.y && a.radii.x == b.radii.x && a.radii.y == b.radii.y
           && a.angle == b.angle;
}
} // namespace

float pointDistance (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    // Widened before subtracting, so the differences are not rounded to float before they are
    // squared.
    const double dx = (double) a.x - (double) b.x, dy = (double) a.y - (double) b.y;
    return (float) std::sqrt (dx * dx + dy * dy);
}

SxEllipseTool::SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxTool (name, normal, over, down), grabOffset { 0.0f, 0.0f, 1.0f }, pressEllipse (makePressEllipse()), pressPoint { 0.0f, 0.0f, 1.0f }
{
}

SxEllipseTool::~SxEllipseTool()
{
    // JUCE deletes the child components here, so a child must be allocated with new and owned by
    // nobody else.
    deleteAllChildren();
}

int SxEllipseTool::lastSelectedIndex (const std::vector<SxEllipse>& list) noexcept
{
    if (list.empty())
        return -1;

    // Walks from the end: with the second and third of four ellipses flagged, the result is 2.
    for (int i = (int) list.size(); --i >= 0;)
        if (list[(size_t) i].flag)
            return i;

    return 0;
}

void SxEllipseTool::addEllipse (SxEllipse& e)
{
    if (callback == nullptr)
        return;

    auto& list = callback->getEllipses();

    // Checked before any flag is touched, so a full list keeps its selection and e stays as it
    // was.
    if ((int) list.size() >= maxEllipses)
        return;

    for (auto& other : list)
        other.flag = false;

    // Set before the copy is made, so the ellipse stored in the list is selected as well.
    e.flag = true;
    list.push_back (e);
    callback->ellipsesChanged();
}

void SxEllipseTool::deleteSelectedEllipses (bool allowEmpty)
{
    if (callback == nullptr)
        return;

    auto& list = callback->getEllipses();

    // A lone ellipse is kept even when it is not flagged, and then nothing is reported.
    if (list.empty() || (list.size() == 1 && ! allowEmpty))
        return;

    // The ellipses left keep their order, so the one selected next is the earliest survivor: from
    // A, B and C with B and C flagged, A remains and gets the flag.
    list.erase (std::remove_if (list.begin(), list.end(), [] (const SxEllipse& e) { return e.flag; }), list.end());

    if (! list.empty())
        list.front().flag = true;

    callback->ellipsesChanged();
}

void SxEllipseTool::setSelected (bool shouldBeSelected)
{
    // Compared before the base class call, which may change isSelected(). Selecting the tool again
    // while it is selected leaves a hidden overlay hidden.
    if (shouldBeSelected != isSelected())
        overlayHidden = false;

    SxTool::setSelected (shouldBeSelected);
}

//==============================================================================
void SxEllipseTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int>)
{
    if (overlayHidden || callback == nullptr || document == nullptr)
        return;

    const auto& list = callback->getEllipses();

    // Outlines go first, so no outline covers the handles of a selected ellipse.
    for (const auto& e : list)
        paintOutline (g, e);

    for (const auto& e : list)
        if (e.flag)
            paintHandles (g, e);
}

void SxEllipseTool::paintOutline (juce::Graphics& g, const SxEllipse& ellipse) const
{
    // A JUCE path ellipse is aligned to the axes, so an unturned copy supplies the box in view
    // coordinates and the finished path is then rotated about the centre.
    auto flat = ellipse;
    flat.angle = 0.0;
    flat.updateCachedTerms();

    const auto t = document->imageToViewPoint (flat.getHandlePoint (0));
    const auto r = document->imageToViewPoint (flat.getHandlePoint (1));
    const auto b = document->imageToViewPoint (flat.getHandlePoint (2));
    const auto l = document->imageToViewPoint (flat.getHandlePoint (3));
    const auto c = document->imageToViewPoint (flat.center);

    juce::Path path;
    path.addEllipse (l.x, t.y, r.x - l.x, b.y - t.y);
    path.applyTransform (juce::AffineTransform::rotation ((float) ellipse.angle, c.x, c.y));

    const juce::PathStrokeType wide (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const juce::PathStrokeType narrow (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (juce::Colour ((juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 150));
    // The 3 pixel grey line under the 2 pixel white one leaves half a pixel of grey on each side,
    // so the outline shows on light and dark pictures.
    g.strokePath (path, wide);
    g.setColour (juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 150));
    g.strokePath (path, narrow);
}

void SxEllipseTool::paintHandles (juce::Graphics& g, const SxEllipse& ellipse) const
{
    // Unlike in paintOutline the copy keeps its angle, so the handle points come out already
    // turned. The terms are refreshed on the copy because the list is read-only here.
    auto copy = ellipse;
    copy.updateCachedTerms();

    SxStrokePoint points[5];

    for (int i = 0; i < 4; ++i)
        points[i] = document->imageToViewPoint (copy.getHandlePoint (i));

    points[4] = document->imageToViewPoint (copy.center);

    g.setColour (juce::Colour (128, 128, 128));

    // Grey discs of radius 8 under white ones of radius 7 leave a ring one pixel wide.
    for (const auto& p : points)
        g.fillEllipse (p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f);

    g.setColour (juce::Colours::white);

    for (const auto& p : points)
        g.fillEllipse (p.x - 7.0f, p.y - 7.0f, 14.0f, 14.0f);
}

//==============================================================================
int SxEllipseTool::chooseMode (SxEllipse& ellipse, const SxStrokePoint& imagePress) const
{
    // Returns the DragMode for a press: the nearest handle within reach first, then the inside,
    // else modeIdle. The cached terms are refreshed before the ellipse is tested.
    ellipse.updateCachedTerms();

    float d[5];

    for (int i = 0; i < 4; ++i)
        d[i] = distanceBetween (document->imageToViewPoint (ellipse.getHandlePoint (i)), pressPoint);

    d[4] = distanceBetween (document->imageToViewPoint (ellipse.center), pressPoint);

    if (std::any_of (std::begin (d), std::end (d), [] (float v) { return v < handleReach; }))
    {
        // m is a copy of one of the distances, so the exact comparison below finds it. Distances
        // 40, 12, 50, 35 and 20 give m = 12 and index 1, which is modeRight. On a tie the lower
        // index wins, and a side handle wins over the centre.
        const float m = std::min ({ 5000.0f, d[0], d[1], d[2], d[3], d[4] });

        for (int i = 0; i < 4; ++i)
            if (m == d[i])
                return i;

        return modeMove;
    }

    return ellipse.containsPoint (imagePress) ? modeMove : modeIdle;
}

void SxEllipseTool::mouseDown (const juce::MouseEvent& e)
{
    if (! takesPress (*this, e, gestureActive) || callback == nullptr)
        return;

    pressed = true;
    auto& list = callback->getEllipses();
    pressPoint = eventViewPoint (e);
    const auto imagePress = document->viewToImagePoint (pressPoint);

    for (auto& ellipse : list)
    {
        if (! ellipse.flag)
        {
            dragMode = modeIdle;
            continue;
        }

        // Taken before any drag, as mouseUp compares against it.
        pressEllipse = ellipse;
        dragMode = chooseMode (ellipse, imagePress);
        // The centre minus the press, added back at each move so the ellipse does not jump to the
        // pointer. Centre (100, 50) and press (90, 45) give (10, 5); a pointer at (120, 45) then
        // puts the centre at (130, 50).
        grabOffset = { ellipse.center.x - imagePress.x, ellipse.center.y - imagePress.y, 1.0f };

        if (dragMode != modeIdle)
            break;
    }

    if (dragMode != modeIdle)
        return;

    // A press inside another ellipse moves the selection there; nothing is dragged.
    for (auto& hit : list)
    {
        if (! hit.containsPoint (imagePress))
            continue;

        for (auto& other : list)
        {
            if (&other != &hit && other.flag)
            {
                other.flag = false;
                // Marks the press as a change of selection, so the release does not take it for a
                // click on empty canvas and hide the overlay.
                dragMode = modeSelected;
            }
        }

        hit.flag = true;
        pressEllipse = hit;
        break;
    }
}

void SxEllipseTool::dragHandle (SxEllipse& ellipse, const SxStrokePoint& p, float d, bool shift) const
{
    const auto c = document->imageToViewPoint (ellipse.center);
    // Measured in view coordinates from the y axis. In modeRight, a pointer level with the centre
    // on its right gives a turn of pi/2 and an angle of 0; one equally far right and down gives
    // pi/4.
    const float turn = std::atan2 (p.x - c.x, p.y - c.y);
    const bool vertical = dragMode == modeTop || dragMode == modeBottom;
    float angle = vertical ? -turn : juce::MathConstants<float>::halfPi - turn;

    // These handles lie opposite the other two, half a turn away. In modeLeft a pointer straight
    // to the left gives 2 pi, a full turn, which draws like 0.
    if (dragMode == modeBottom || dragMode == modeLeft)
        angle += juce::MathConstants<float>::pi;

    // Near the centre the radii are kept, but the angle below still follows the pointer.
    if (d > minimumDragRadius)
    {
        float& dragged = vertical ? ellipse.radii.y : ellipse.radii.x;
        float& other = vertical ? ellipse.radii.x : ellipse.radii.y;
        // Saved first because dragged refers to the radius itself. With radii 40 and 30, pulling
        // the first to 60 with Shift makes the other 30 * 60 / 40 = 45.
        const float previous = dragged;
        dragged = d;

        if (shift)
            other *= d / previous;
    }

    ellipse.angle = angle;
    ellipse.updateCachedTerms();
}

void SxEllipseTool::mouseDrag (const juce::MouseEvent& e)
{
    if (! takesDrag (*this, e, gestureActive) || ! pressed || callback == nullptr)
        return;

    auto& list = callback->getEllipses();
    const int k = lastSelectedIndex (list);

    if (dragMode == modeIdle || dragMode == modeSelected || k < 0)
        return repaintDocument();

    auto& ellipse = list[(size_t) k];
    const SxStrokePoint p { e.position.x, e.position.y, 1.0f };
    const auto q = document->viewToImagePoint (p);
    // The distance is in image pixels because it becomes a radius, while dragHandle gets the view
    // point p for the angle.
    const float d = distanceBetween (q, ellipse.center);

    if (dragMode >= modeTop && dragMode <= modeLeft)
        dragHandle (ellipse, p, d, e.mods.isShiftDown());
    else if (dragMode == modeMove)
        ellipse.center = { q.x + grabOffset.x, q.y + grabOffset.y, q.pressure, q.orientation, q.tiltX, q.tiltY };

    // Drag steps are shown but not reported; ellipsesChanged() waits for the release.
    repaintDocument();
}

void SxEllipseTool::mouseUp (const juce::MouseEvent& e)
{
    const int n = releaseCount (*this, e);

    if (n < 0 || callback == nullptr)
        return;

    if (n == 0 && ! gestureActive && pressed)
    {
        auto& list = callback->getEllipses();
        // A click on empty canvas hides a visible overlay, and a second click shows it again. A
        // release that ends a drag or a change of selection also leaves it visible.
        overlayHidden = dragMode == modeIdle && e.mouseWasClicked() && ! overlayHidden;

        if (dragMode == modeIdle || dragMode == modeSelected)
        {
            repaintDocument();
        }
        else
        {
            const int k = lastSelectedIndex (list);
            repaintDocument();

            // A press that grabbed an ellipse but left its shape as it was sends no report.
            if (k >= 0 && ! sameShape (list[(size_t) k], pressEllipse))
                callback->ellipsesChanged();

            pressPoint = { 0.0f, 0.0f, 1.0f };
        }
    }

    if (n == 0)
        gestureActive = false;

    // Cleared even when n is above zero, so further drags do nothing until a new press is
    // accepted.
    pressed = false;
}

/*
 * Edits the line segments in a list that the callback owns, in image pixels; the tool refers to
 * the selected one by index. A press sets dragMode from what lies under it, drags move an end or
 * the whole segment or start a new one, and the release acts on the mode: it reports the change,
 * removes the segment or toggles the overlay. The owner may change the list at any time, so the
 * index is checked before it is used to reach a segment. Moved ends go through updateDerived,
 * which refreshes the segment's cache.
 */
#include "masks/tools/SxSegmentTool.h"

#include "core/resources/SxUiImageNames.h"
#include "masks/tools/SxToolPointer.h"
#include "widgets/base/SxKitImages.h"

#include <cmath>

namespace
{
constexpr float grabReach = 25.0f; // view pixels for the ends, image pixels for the line
constexpr float newSegmentLength = 10.0f; // image pixels
// View pixels added around both ends when a drag repaints. The discs need 6 of them: radius 5 plus
// half the 2 wide outline.
constexpr float repaintMargin = 27.0f;

const juce::Image& closeIcon()
{
    static const juce::Image image = getKitImage (uiImageButnClose);
    return image;
}
} // namespace

SxSegmentTool::SxSegmentTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                              SxSegmentToolCallback* toolCallbackIn)
    : SxTool (name, normal, over, down), callback (toolCallbackIn)
{
}

SxSegmentTool::~SxSegmentTool()
{
    // JUCE deletes the child components here, so a child of this tool must be on the heap and have
    // no other owner.
    deleteAllChildren();
}

// Nudges the second end so that the segment is never exactly vertical or horizontal when
// updateCache runs: (50, 10) to (50, 90) becomes (50, 10) to (50.01, 90). Call it after every
// change to an end.
void SxSegmentTool::updateDerived (SxSegment& s) noexcept
{
    if (s.mPt1.x == s.mPt2.x)
        s.mPt2.x += 0.01f;

    if (s.mPt1.y == s.mPt2.y)
        s.mPt2.y += 0.01f;

    s.updateCache();
}

// Takes the segment's midpoint in view pixels. The edges are inclusive: for (100, 100) the box is
// 89, 61, 110, 82, which is 22 by 22 pixels, ending 18 above the midpoint.
SxBounds SxSegmentTool::closeIconBox (const SxStrokePoint& m) noexcept
{
    return { m.x - 11.0f, m.y - 39.0f, m.x + 10.0f, m.y - 18.0f };
}

// Null without a callback or when the index no longer fits the list. The pointer goes straight
// into the owner's vector, so it must not be kept across an insertion or removal.
SxSegment* SxSegmentTool::selectedSegment()
{
    if (callback == nullptr)
        return nullptr;

    auto& list = callback->getSegments();
    return selectedIndex >= 0 && selectedIndex < (int) list.size() ? &list[(size_t) selectedIndex] : nullptr;
}

// Tells the owner even when the index is -1 or unchanged. Code that sets selectedIndex directly,
// such as appendSegment, does not.
void SxSegmentTool::selectSegment (int index)
{
    selectedIndex = index;

    if (callback != nullptr)
        callback->segmentSelected (index);
}

void SxSegmentTool::notifySegmentsChanged()
{
    if (callback != nullptr)
        callback->segmentsChanged (selectedIndex);
}

void SxSegmentTool::addSegment (const SxStrokePoint& pt1, const SxStrokePoint& pt2)
{
    if (callback == nullptr)
        return;

    appendSegment (pt1, pt2);
    notifySegmentsChanged();
    repaintDocument();
}

// Needs a callback. Selects the new segment but reports nothing: addSegment notifies at once, a
// drag only at its release. The reference holds until the list next changes.
SxSegment& SxSegmentTool::appendSegment (const SxStrokePoint& pt1, const SxStrokePoint& pt2)
{
    auto& list = callback->getSegments();
    SxSegment segment;
    segment.mPt1 = pt1;
    segment.mPt2 = pt2;
    updateDerived (segment);
    list.push_back (segment);
    selectedIndex = (int) list.size() - 1;
    return list.back();
}

// The caller must have checked selectedIndex. The last remaining segment becomes selected, or -1
// when none is left, and the owner hears of the selection before the change.
void SxSegmentTool::removeSelected (std::vector<SxSegment>& list)
{
    list.erase (list.begin() + selectedIndex);
    selectSegment ((int) list.size() - 1);
    notifySegmentsChanged();
}

void SxSegmentTool::deleteSelectedSegment()
{
    if (callback == nullptr)
        return;

    auto& list = callback->getSegments();

    if (selectedIndex >= 0 && selectedIndex < (int) list.size())
        list.erase (list.begin() + selectedIndex);

    // Runs even if nothing was erased, so a stale index also ends up on the last segment.
    selectedIndex = (int) list.size() - 1;
    notifySegmentsChanged();
    repaintDocument();
}

void SxSegmentTool::setSelected (bool shouldBeSelected)
{
    SxTool::setSelected (shouldBeSelected);

    if (shouldBeSelected && callback != nullptr)
    {
        const int count = (int) callback->getSegments().size();

        // A selection that still fits is kept; otherwise the last segment is taken, or -1 from an
        // empty list.
        if (selectedIndex < 0 || selectedIndex >= count)
            selectedIndex = count - 1;

        overlayHidden = false;
    }
}

//==============================================================================
void SxSegmentTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int>)
{
    if (document == nullptr || callback == nullptr)
        return;

    auto* app = getAppComponentAccess();

    if ((! paintWhileRendering && app != nullptr && app->isRendering()) || (overlayHidden && allowHiding))
        return;

    juce::Graphics::ScopedSaveState state (g);
    const auto& list = callback->getSegments();

    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto a = document->imageToViewPoint (list[(size_t) i].mPt1);
        const auto b = document->imageToViewPoint (list[(size_t) i].mPt2);
        const juce::Line<float> line (a.x, a.y, b.x, b.y);

        g.setColour (juce::Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 100));
        g.drawLine (line, 3.0f);
        g.setColour (juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 155));
        g.drawLine (line, 1.0f);

        if (i != selectedIndex)
            continue;

        const auto m = midpointOf (a, b);

        g.setColour (juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 230));

        for (const auto& p : { m, a, b })
            g.fillEllipse (p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f);

        // The outlines come after all the fills, so on a short segment no disc covers its
        // neighbour's outline.
        g.setColour (juce::Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 75));

        for (const auto& p : { m, a, b })
            g.drawEllipse (p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f, 2.0f);

        if (! dragging)
        {
            const auto box = closeIconBox (m);
            // The outline colour set above has an alpha of 75, which would otherwise fade the icon
            // too.
            g.setOpacity (1.0f);
            g.drawImage (closeIcon(), juce::Rectangle<float> (box.left, box.top, box.right - box.left + 1.0f, box.bottom - box.top + 1.0f));
        }
    }
}

//==============================================================================
void SxSegmentTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDown (e);

    if (document == nullptr || callback == nullptr)
        return;

    const int n = activeTouchCount (*this);

    if (n == 2)
    {
        gestureActive = true;
        SxTool::mouseDown (e);
        return repaintDocument();
    }

    // After a pinch gestureActive holds until the last finger lifts, so a finger put down in
    // between edits nothing.
    if (n != 1 || gestureActive)
        return repaintDocument();

    dragMode = modeIdle;
    dragging = false;
    const auto view = eventViewPoint (e);
    // pressPoint stays where the press was, to measure the total movement; dragPoint follows each
    // drag, to give the step since the last one.
    dragPoint = pressPoint = document->viewToImagePoint (view);

    // The mode is still modeIdle here, so releasing this press shows the overlay again.
    if (overlayHidden)
        return;

    const float zoom = usableZoom (*this);

    if (zoom <= 0.0f)
        return repaintDocument();

    // Converts the reach to image pixels so that it feels the same at each zoom: 12.5 at zoom 2,
    // 50 at zoom 0.5.
    const float reach = grabReach / zoom;

    // The selected segment is tried before the others, and its close icon before its ends. On a
    // segment so short that everything is within reach, the first end wins.
    if (auto* s = selectedSegment())
    {
        segmentAtPress = *s;
        const auto box = grownBox (closeIconBox (midpointOf (document->imageToViewPoint (s->mPt1), document->imageToViewPoint (s->mPt2))), 3.0f);

        if (view.x >= box.left && view.x <= box.right && view.y >= box.top && view.y <= box.bottom)
        {
            dragMode = modeClose;
            return;
        }

        if (distanceBetween (pressPoint, s->mPt1) < reach)
            dragMode = modeEnd1;
        else if (distanceBetween (pressPoint, s->mPt2) < reach)
            dragMode = modeEnd2;
        else if (distanceBetween (pressPoint, midpointOf (s->mPt1, s->mPt2)) < reach)
            dragMode = modeWhole;
        else if (s->distanceToPoint (pressPoint) < grabReach)
            dragMode = modeWhole;
    }

    if (dragMode == modeIdle)
    {
        auto& list = callback->getSegments();

        for (int j = 0; j < (int) list.size(); ++j)
        {
            // The owner may have altered the ends, so the cache is refreshed before the distance
            // is taken. The first segment within reach wins, not the nearest.
            updateDerived (list[(size_t) j]);

            if (list[(size_t) j].distanceToPoint (pressPoint) < reach)
            {
                selectSegment (j);
                // This press only selects: mouseDrag moves nothing in this mode, so moving the
                // segment takes another press.
                dragMode = modeSelected;
                break;
            }
        }
    }

    repaintDocument();
}

SxBounds SxSegmentTool::endsBoxInView (const SxStrokePoint& a, const SxStrokePoint& b) const
{
    const auto va = document->imageToViewPoint (a), vb = document->imageToViewPoint (b);
    const float ax = (float) (int) va.x, ay = (float) (int) va.y, bx = (float) (int) vb.x, by = (float) (int) vb.y;
    return grownBox ({ std::min (ax, bx), std::min (ay, by), std::max (ax, bx), std::max (ay, by) }, repaintMargin);
}

void SxSegmentTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDrag (e);

    // The close icon (and the two modes kept beside it) ignore drags altogether.
    if (dragMode == modeClose || dragMode == 4 || dragMode == 5 || callback == nullptr)
        return;

    dragging = true;

    if (! takesDrag (*this, e, gestureActive))
        return;

    const auto q = document->viewToImagePoint (eventViewPoint (e));
    auto* s = selectedSegment();
    // Taken before the ends move, so that the segment's old place is repainted as well.
    const auto oldBox = s != nullptr ? endsBoxInView (s->mPt1, s->mPt2) : endsBoxInView (pressPoint, q);

    if ((dragMode != modeIdle && s == nullptr) || overlayHidden)
        return;

    if (dragMode == modeIdle && distanceBetween (pressPoint, q) > newSegmentLength)
    {
        s = &appendSegment (pressPoint, q);
        // From here on the same drag pulls the new segment's second end, and the release reports
        // it like any moved end.
        dragMode = modeEnd2;
    }
    else if (s != nullptr && (dragMode == modeEnd1 || dragMode == modeEnd2 || dragMode == modeWhole))
    {
        if (dragMode == modeEnd1)
            s->mPt1 = q;
        else if (dragMode == modeEnd2)
            s->mPt2 = q;
        else
        {
            // Steps add up: a press at x 10 dragged to 13 and then 15 moves both ends by 3 and
            // then 2.
            const float dx = q.x - dragPoint.x, dy = q.y - dragPoint.y;
            s->mPt1.x += dx;
            s->mPt1.y += dy;
            s->mPt2.x += dx;
            s->mPt2.y += dy;
        }

        updateDerived (*s);
    }

    if (s == nullptr)
        return;

    auto area = endsBoxInView (s->mPt1, s->mPt2);

    if (oldBox != SxBounds::empty())
        unionBounds (area, oldBox);

    dragPoint = q;
    repaintViewBox (*this, area);
}

void SxSegmentTool::mouseUp (const juce::MouseEvent& e)
{
    const int n = releaseCount (*this, e);

    if (n < 0 || callback == nullptr)
        return;

    if (n == 0 && ! gestureActive)
    {
        const auto p = document->viewToImagePoint (eventViewPoint (e));

        switch (dragMode)
        {
            case modeIdle:
                // A press on empty picture that never went far enough to start a segment switches
                // the overlay off or on.
                overlayHidden = ! overlayHidden;
                return repaintDocument();

            case modeEnd1:
            case modeEnd2:
                notifySegmentsChanged();
                break;

            case modeWhole:
                // Measured from the press, in image pixels: 3 across and 4 down is exactly 5 and
                // is reported.
                if (distanceBetween (p, pressPoint) >= 5.0f)
                    notifySegmentsChanged();
                break;

            case modeClose:
            {
                // The list may have changed since the press: delete only what is still there.
                auto& list = callback->getSegments();

                if (selectedIndex >= 0 && selectedIndex < (int) list.size())
                    removeSelected (list);

                break;
            }

            default:
                break;
        }
    }

    if (n == 0)
        gestureActive = false;

    // Not modeIdle, since a drag or release without a new press could then start a segment or
    // toggle the overlay.
    dragMode = modeReleased;
    dragging = false;
    repaintDocument();
}

bool SxSegmentTool::keyPressed (const juce::KeyPress& key)
{
    if (callback == nullptr || (key != juce::KeyPress::deleteKey && key != juce::KeyPress::backspaceKey))
        return false;

    auto& list = callback->getSegments();

    if (selectedIndex >= 0 && selectedIndex < (int) list.size())
        removeSelected (list);

    // False even after a removal, so JUCE goes on offering the key to other handlers.
    return false;
}

/*
 * Turns pointer and key events into edits of one current placement, held as a reference and
 * fetched again through getCurrent(). A press picks the item and a resizeMode, each drag step
 * applies that mode and repaints the area touched, and the release sends the finished report and
 * renders the picture. Two snapshots carry the history: itemAtPress is the state at the start of
 * the gesture, previousState the state before the latest step. Arrow keys edit the same item
 * without a press, and a timer closes their run with one finished report. With a group selected,
 * the pointer events go to the base class instead.
 */
#include "masks/tools/SxCenterResizePlacementTool.h"

#include "effects/layers/SxLayerHost.h"
#include "masks/tools/SxToolPointer.h"
#include "widgets/base/SxAppAccess.h"

#include <cmath>

namespace
{
// Returns the box by value, so a caller can keep the box from before an edit while the item itself
// changes.
SxBounds boxOf (const SxTransform& item) noexcept
{
    SxBounds box;
    item.getBoundingBox (box);
    return box;
}
} // namespace

SxCenterResizePlacementTool::SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxPlacementTool (name, normal, over, down), previousState ({ 0.0f, 0.0f, 1.0f }, { 1.0f, 1.0f, 1.0f }, 0.0)
{
    previousState.updateCorners();
}

SxCenterResizePlacementTool::~SxCenterResizePlacementTool()
{
    // A nudge still waiting for its timer ends here without a finished report.
    stopTimer (nudgeTimerId);
}

SxPlacement* SxCenterResizePlacementTool::getCurrent()
{
    return fetch (current);
}

void SxCenterResizePlacementTool::setCurrent (SxPlacement* item)
{
    current = item != nullptr ? refTo (item) : ItemRef();
}

bool SxCenterResizePlacementTool::isGroupCase()
{
    // Worked out anew at each event from the live selection, so press, drag and release each
    // decide for themselves whether the base class handles them.
    return groupTransform && getSelectedPlacements().size() >= 2;
}

void SxCenterResizePlacementTool::setSelected (bool shouldBeSelected)
{
    // The first item becomes current and selected whichever way the tool's own selection goes;
    // with no items the current reference is emptied.
    const auto items = getItems();
    setCurrent (items.empty() ? nullptr : items.front());

    if (! items.empty())
        selectItem (items.front(), false);

    SxPlacementTool::setSelected (shouldBeSelected);
}

//==============================================================================
void SxCenterResizePlacementTool::reportChanged (SxPlacement& item, const SxPlacement& previous, bool finished)
{
    if (callback != nullptr)
        callback->placementChanged (this, &item, previous, finished);
}

void SxCenterResizePlacementTool::changedArea (const SxBounds& oldBox, const SxPlacement& item)
{
    // Joins the boxes from before and after the edit, so the place the item left is redrawn too.
    // The margin is 25 view pixels turned into image pixels: 50 at zoom 0.5, 12.5 at zoom 2.
    auto area = boxOf (item);
    unionBounds (area, oldBox);
    const float zoom = usableZoom (*this);
    area = grownBox (area, zoom > 0.0f ? 25.0f / zoom : 25.0f);

    // Without a callback, or when it asks for rendering during the drag, the region is rendered;
    // otherwise just the view is repainted over the same area.
    if (callback == nullptr || callback->shouldRenderWhileDragging (this))
    {
        if (auto* services = getLayerAppServices())
            services->renderRegion (area, true);
    }
    else if (document != nullptr && ! area.isEmpty())
    {
        repaintViewBox (*this, imageToViewBox (*this, area));
    }
}

//==============================================================================
void SxCenterResizePlacementTool::mouseDown (const juce::MouseEvent& e)
{
    if (! takesPress (*this, e, gestureActive))
        return;

    if (isGroupCase())
        return SxPlacementTool::mouseDown (e);

    // Clears what the last gesture left, so a press that grabs nothing gives the drag and the
    // release nothing to act on.
    resizeMode = noDrag;
    nudging = false;
    const auto items = getItems();

    if (items.empty())
        return;

    // The press is kept in both systems: corners are measured in view pixels, the inside test and
    // the drags work in image coordinates.
    pressView = eventViewPoint (e);
    pressPosition = document->viewToImagePoint (pressView);
    bool hit = false;

    for (auto* item : items)
    {
        item->updateCorners();

        if (! item->isSelected)
            continue;

        // Each selected item visited becomes current even if the press misses it. After a complete
        // miss the last selected one therefore stays current for the arrow keys, unless the code
        // below replaces or clears it.
        setCurrent (item);
        itemAtPress = previousState = *item;

        // Measured in view pixels, so the reach looks the same at every zoom. It is tested before
        // the inside of the item, so a press just inside a corner scales instead of moving.
        const bool nearCorner = [&]
        {
            for (int i = 0; i < 4; ++i)
                if (distanceBetween (document->imageToViewPoint (item->getHandlePoint (i)), pressView) < cornerReach)
                    return true;

            return false;
        }();

        if (nearCorner)
        {
            resizeMode = scaleDrag;
            // The x difference comes first, so the angle counts from the y axis. dragScale uses
            // the same order, which makes the difference of the two angles a plain turn.
            pressAngle = std::atan2 (pressPosition.x - item->center.x, pressPosition.y - item->center.y);
            lastDistance = distanceBetween (pressPosition, item->center);
            pressOrientation = (float) item->orientation;
            hit = true;
            break;
        }

        if (item->containsPoint (pressPosition))
        {
            resizeMode = moveDrag;
            // From here pressPosition is the offset from the centre, not a point. With centre
            // (100, 50) and a press at (110, 60) it is (10, 10); dragging to (130, 60) puts the
            // centre at (120, 50).
            pressPosition = { pressPosition.x - item->center.x, pressPosition.y - item->center.y, 1.0f };
            hit = true;
            break;
        }
    }

    if (! hit)
    {
        // Searches from the end of the list, so of overlapping items the last one wins. The press
        // just selects it: resizeMode stays noDrag, and moving it takes another press.
        SxPlacement* found = nullptr;

        for (auto it = items.rbegin(); it != items.rend() && found == nullptr; ++it)
            if ((*it)->containsPoint (pressPosition))
                found = *it;

        if (found != nullptr)
        {
            selectItem (found, false);
            setCurrent (found);
            itemAtPress = previousState = *found;
            repaintDocument();
        }
        else if (deselectOnEmptyPress)
        {
            setCurrent (nullptr);
            selectItem (nullptr, false);
            repaintDocument();
        }
    }

    // Fetched again because the selection may have changed above; both snapshots then hold fresh
    // corners.
    if (auto* item = getCurrent())
    {
        item->updateCorners();
        itemAtPress = previousState = *item;
    }
}

void SxCenterResizePlacementTool::dragMove (SxPlacement& item, const SxStrokePoint& q)
{
    const auto before = item.center;
    item.center = { q.x - pressPosition.x, q.y - pressPosition.y, 1.0f };
    const auto picture = document->getShownImageSize();

    // A step that takes the centre off the picture on either axis is undone on both. On an 800 x
    // 600 picture, a step from (790, 300) to (810, 320) leaves it at (790, 300).
    if (keepCentreInside
        && ! (item.center.x > 0.0f && item.center.x <= (float) picture.x && item.center.y > 0.0f && item.center.y <= (float) picture.y))
        item.center = before;

    item.updateCorners();
}

void SxCenterResizePlacementTool::dragScale (SxPlacement& item, const SxStrokePoint& q, bool shift)
{
    const float a = std::atan2 (q.x - item.center.x, q.y - item.center.y);
    const float d = distanceBetween (q, item.center);

    // A step from the centre itself has no ratio: the size waits for the next step.
    if (lastDistance > 0.0f && std::isfinite (d))
    {
        // Scales by the step since the last event, not since the press: a distance going from 50
        // to 60 gives 1.2, and 100 x 40 becomes 120 x 48. The cap in floorSize keeps the
        // conversion to int in range at a tiny zoom.
        double ratio = (double) d / (double) lastDistance;
        const float zoom = usableZoom (*this);
        const int floorSize = zoom > 0.0f ? (int) std::min (15.0f / zoom, 1.0e6f) : 0;

        // Refuses to shrink the longer side below three times floorSize, but lets a smaller item
        // grow. At zoom 0.5 floorSize is 30 and the limit 90, so a side of 100 with ratio 0.8
        // would reach 80 and stays at 100.
        if (3.0 * floorSize > (double) std::max (item.size.x, item.size.y) * ratio && ratio < 1.0)
            ratio = 1.0;

        item.size = { (float) ((double) item.size.x * ratio), (float) ((double) item.size.y * ratio), 1.0f };
    }

    // Updated even when the size was held, so the next step is measured from where the pointer is
    // now.
    lastDistance = d;

    // Computed from the values at the press, so no rounding builds up over the steps: orientation
    // 0.1, press angle 0.5 and angle 0.8 give 0.4. Letting go of Shift during a drag applies the
    // whole turn since the press at once.
    if (! shift)
        item.orientation = (double) (pressOrientation - (pressAngle - a));

    item.updateCorners();
}

void SxCenterResizePlacementTool::mouseDrag (const juce::MouseEvent& e)
{
    if (! takesDrag (*this, e, gestureActive))
        return;

    if (isGroupCase())
        return SxPlacementTool::mouseDrag (e);

    auto* item = getCurrent();

    if (getItems().empty() || resizeMode == noDrag || item == nullptr)
        return;

    const auto q = document->viewToImagePoint (eventViewPoint (e));
    // Must be read before the edit, as changedArea needs the box the item is leaving.
    const auto oldBox = boxOf (*item);

    if (resizeMode == moveDrag)
        dragMove (*item, q);
    else
        dragScale (*item, q, e.mods.isShiftDown());

    if (reportWhileDragging)
        reportChanged (*item, previousState, false);

    // The report may have changed the owner's list: look the item up again.
    if ((item = getCurrent()) == nullptr)
        return;

    // Moves on with each step, while itemAtPress stays put for the finished report.
    previousState = *item;
    changedArea (oldBox, *item);
}

void SxCenterResizePlacementTool::mouseUp (const juce::MouseEvent& e)
{
    const int n = releaseCount (*this, e);

    if (n < 0)
        return;

    if (n == 0 && ! gestureActive)
    {
        if (isGroupCase())
        {
            SxPlacementTool::mouseUp (e);
        }
        else if (resizeMode == moveDrag || resizeMode == scaleDrag)
        {
            // Sent even if the pointer never moved between press and release, so the receiver can
            // get a report with nothing changed.
            if (auto* item = getCurrent())
                reportChanged (*item, itemAtPress, true);

            if (auto* services = getLayerAppServices())
            {
                const auto size = document->getShownImageSize();
                // Renders the whole picture; the far edges are the last pixel indices, 799 and 599
                // for 800 x 600.
                services->renderRegion ({ 0.0f, 0.0f, (float) size.x - 1.0f, (float) size.y - 1.0f }, false);
            }

            repaintDocument();
        }

        resizeMode = noDrag;
    }

    if (n == 0)
        gestureActive = false;
}

//==============================================================================
bool SxCenterResizePlacementTool::keyPressed (const juce::KeyPress& key)
{
    auto* item = getCurrent();

    if (getItems().empty() || item == nullptr)
        return false;

    if (key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey)
    {
        // A nudge under way ends with the item: its report would name a deleted item.
        stopTimer (nudgeTimerId);
        nudging = false;

        // The owner may delete the item during this call, so the local pointer is not used after
        // it.
        if (callback != nullptr)
            callback->deleteRequested (this);

        return false;
    }

    int dx = 0, dy = 0;

    if (key == juce::KeyPress::rightKey)
        dx = 1;
    else if (key == juce::KeyPress::leftKey)
        dx = -1;
    else if (key == juce::KeyPress::upKey)
        dy = -1;
    else if (key == juce::KeyPress::downKey)
        dy = 1;
    else
        return false;

    // Counts the key events since the last release: the first 20 move by 1, later ones by 5, so 25
    // in a row move 20 + 25 = 45 image pixels.
    ++nudgeCount;
    const float step = nudgeCount <= 20 ? 1.0f : 5.0f;

    // Taken at the first step of a run only, so the later steps keep the run's starting state.
    if (! nudging)
        itemAtPress = previousState = *item;

    const auto oldBox = boxOf (*item);
    item->center = { item->center.x + (float) dx * step, item->center.y + (float) dy * step, 1.0f };
    item->updateCorners();

    if (reportWhileDragging)
    {
        reportChanged (*item, previousState, false);

        if ((item = getCurrent()) == nullptr)
            return true;

        previousState = *item;
    }

    changedArea (oldBox, *item);
    nudging = true;

    // Should the key's release not arrive (the application keeps key changes for the
    // selected layer while a render runs), the nudge ends once no arrow key is held.
    startNudgeTimer (nudgeEndDelayMs);
    return true;
}

bool SxCenterResizePlacementTool::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown || ! nudging)
        return false;

    // The next step starts small again, and the delay counts from this release. nudging stays set,
    // so an arrow key pressed before the timer fires continues the same run.
    nudgeCount = 0;
    startNudgeTimer (nudgeEndDelayMs);
    return true;
}

void SxCenterResizePlacementTool::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped; stopping first makes each start fire once.
    stopTimer (timerId);

    if (timerId != nudgeTimerId || restartNudgeTimerIfEarly())
        return;

    // A held key goes on nudging, however long the renders between its repeats take.
    if (isArrowKeyHeld())
    {
        startNudgeTimer (nudgeEndDelayMs);
        return;
    }

    if (auto* item = getCurrent())
    {
        // previousState is the state before the run if steps were not reported, or that of the
        // last step if they were.
        reportChanged (*item, previousState, true);

        if ((item = getCurrent()) != nullptr)
            previousState = *item;
    }

    nudging = false;
}

// The mouse of the layer fun-stuff tool: one press decides what the gesture does (a handle,
// a move, a button, a Ctrl toggle, a pick or a marquee); drags change the items and the
// group frame; the release reports the finished change or acts on the button.

#include "extras/decorations/SxLayerFunStuffPlacementTool.h"

#include "effects/layers/SxLayer.h"
#include "extras/decorations/SxFunItem.h"

#include <algorithm>
#include <cmath>

namespace
{
// The third component is fixed at 1, so a point compared with or assigned to a centre differs only
// in x and y.
SxStrokePoint pointAt (float x, float y) { return { x, y, 1.0f }; }

// Command counts as Ctrl, so the add or remove press also works with the usual key on macOS.
bool isCtrl (const juce::MouseEvent& e) { return e.mods.isCtrlDown() || e.mods.isCommandDown(); }

// The corner modes are the corner indices themselves. As pressSingle pairs them, 0 and 2 bound the
// top edge, 1 and 3 the bottom, 0 and 1 the left, 2 and 3 the right, so 0 and 3 are diagonal.
bool isCornerMode (int mode) { return mode >= 0 && mode <= 3; }

} // namespace

//==============================================================================
void SxLayerFunStuffPlacementTool::refreshChangedArea (const SxBounds& area)
{
    // A callback that does not render during drags gets only a repaint of the area; with no
    // callback the area is rendered. The drag paths pass true to renderArea, the release passes
    // false.
    if (callback != nullptr && ! callback->rendersWhileDragging())
        repaintArea (area);
    else
        renderArea (area, true);
}

// Selects whatever the press finds, or passes null when it finds nothing, which deselects. It
// never starts a drag itself: a newly picked item is moved by the next press.
void SxLayerFunStuffPlacementTool::pickAt (const std::vector<SxPlacement*>& all, bool ctrl)
{
    // The topmost unlocked item under the press on a visible layer; locked items are never
    // picked.
    SxPlacement* found = nullptr;

    // The list is in stack order, so walking it backwards meets the topmost item first. Corners
    // are refreshed before each hit test because the placement may have changed since the last
    // event.
    for (auto it = all.rbegin(); it != all.rend() && found == nullptr; ++it)
    {
        auto* item = *it;
        item->updateCorners();
        auto* layer = findItemLayer (item);

        if (! getFunItemButtons (item).locked && item->containsPoint (pressPosition) && layer != nullptr && layer->isVisible())
            found = item;
    }

    // Selecting goes through the panel, and its listeners may delete this tool. The safe pointer
    // is checked before any member is used again.
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (found == nullptr)
    {
        dragMode = modeIdle;
        anchorItem = {};
    }

    selectItemLayer (found, ctrl);

    if (alive != nullptr)
        repaintDocument();
}

// Turns a press on the one selected item into a drag mode, or -1 when the press does not concern
// it and mouseDown should pick instead. Handles are decided first, then buttons, then a move from
// inside the frame. It also records the start values that the drag and the release work from.
int SxLayerFunStuffPlacementTool::pressSingle (SxPlacement& item)
{
    item.updateCorners();
    anchorItem = refToItem (&item);
    // The state at the press; mouseUp compares its centre with the final one to tell a click from
    // a move.
    editingTransform = item;

    const auto flags = getFunItemButtons (&item);
    // Distances are measured in view pixels, so handles and buttons stay equally easy to hit at
    // every zoom.
    const auto distance = [this] (const SxStrokePoint& viewPoint)
    { return distanceBetween (viewPoint, pressPoint); };
    const auto c0 = toViewPoint (item.corners[0]), c1 = toViewPoint (item.corners[1]);
    const auto c2 = toViewPoint (item.corners[2]), c3 = toViewPoint (item.corners[3]);
    const float d0 = distance (c0), d1 = distance (c1), d2 = distance (c2), d3 = distance (c3);
    const float dM = distance (toViewPoint (item.center));
    const float dTop = distance (midpointOf (c0, c2)), dBottom = distance (midpointOf (c1, c3));
    const float dLeft = distance (midpointOf (c0, c1)), dRight = distance (midpointOf (c2, c3));
    const float dClose = distance (getIconPosition (&item, buttonSpacing, 0));
    const float dLockEdit = distance (getIconPosition (&item, buttonSpacing, 1));
    const float dClone = distance (getIconPosition (&item, buttonSpacing, 2));
    const float dReset = distance (getIconPosition (&item, buttonSpacing, 4));
    const bool freeForm = flags.freeForm;

    const bool cornerNear = std::min ({ d0, d1, d2, d3 }) < hitRadius;
    const bool sideNear = freeForm && std::min ({ dTop, dBottom, dLeft, dRight }) < hitRadius;
    const bool buttonNear = std::min ({ dClose, dLockEdit, dClone, dReset }) < hitRadius;
    const bool inside = item.containsPoint (pressPosition);

    if (! cornerNear && ! sideNear && ! inside && ! buttonNear)
        return -1;

    // The nearest of the handles shown decides (hidden side handles and a hidden close
    // button take no part).
    float h = std::min ({ 5000.0f, d0, d2, d1, d3 });

    if (flags.close)
        h = std::min (h, dClose);

    if (freeForm)
        h = std::min ({ h, dTop, dBottom, dLeft, dRight });

    // On a small frame the corners crowd the middle, so the centre competes too. A frame of 30 by
    // 30 view pixels has a diagonal of 42.4; a press 5 pixels from its centre is at least 16.2
    // from each corner, so h is not a corner distance and the press can become a move even with
    // corners inside hitRadius.
    if (distanceBetween (c0, c3) < 50.0f)
        h = std::min (h, dM);

    // Exact float comparison works here because h is a copy of one of these very values, not a
    // recomputed one.
    const bool hIsCorner = h == d0 || h == d2 || h == d1 || h == d3;
    const bool hIsSide = freeForm && (h == dTop || h == dBottom || h == dLeft || h == dRight);

    // A locked item skips the handles but still reaches the buttons below, which is how it can be
    // unlocked.
    if (! flags.locked && (cornerNear || sideNear) && (hIsCorner || hIsSide))
    {
        // atan2 receives x first, so the angle counts from the y axis: a pointer straight below
        // the centre gives 0, one straight to the right gives pi/2. pressGroup uses the same
        // order, and both must agree with scaleAndTurnStep, which serves both.
        pressAngle = std::atan2 (pressPosition.x - item.center.x, pressPosition.y - item.center.y);
        // Unlike the distances above, this one is in picture pixels.
        lastDistance = distanceBetween (pressPosition, item.center);
        pressOrientation = (float) item.orientation;

        // Corners are tested before sides, and the first one within hitRadius gives the mode.
        if (d0 < hitRadius)
            return 0;
        if (d2 < hitRadius)
            return 2;
        if (d3 < hitRadius)
            return 3;
        if (d1 < hitRadius)
            return 1;
        if (dTop < hitRadius)
            return modeEdgeTop;
        if (dBottom < hitRadius)
            return modeEdgeBottom;
        if (dLeft < hitRadius)
            return modeEdgeLeft;
        // Only the right side can be left: the enclosing condition guarantees that some corner or
        // side is within hitRadius, and the others have been ruled out.
        return modeEdgeRight;
    }

    const bool longEnough = isTopEdgeLongEnough (&item);

    // The close button must also be the nearest candidate, and it works on a short top edge, where
    // the edit, clone and lock buttons are left out.
    if (flags.close && dClose < hitRadius && h == dClose)
        return modeCloseButton;

    // Edit and lock share position 1. An item with both flags gets edit here, as the lock test
    // comes later.
    if (dLockEdit < hitRadius && flags.edit && longEnough)
        return modeEditButton;

    if (dClone < hitRadius && flags.clone && longEnough)
        return modeDuplicateButton;

    if (dLockEdit < hitRadius && flags.lock && longEnough)
        return modeLockButton;

    // On a locked item a press here goes on to a pick. On an unlocked one without a reset button
    // it falls through and may still become a move.
    if (dReset < hitRadius)
    {
        if (flags.locked)
            return -1;

        if (flags.reset)
            return modeResetButton;
    }

    if (flags.locked || ! inside)
        return -1;

    // From here on pressPosition is the grab offset from the centre, not a place in the picture.
    // With the centre at (100, 100) and a press at (110, 95) it is (10, -5); a pointer at (150,
    // 120) then gives the new centre (140, 125), so the item does not jump under the pointer.
    pressPosition = pointAt (pressPosition.x - item.center.x, pressPosition.y - item.center.y);
    return modeMove;
}

// The counterpart of pressSingle for several selected items: the group frame has corners and an
// inside, but no side handles or buttons. pressPosition stays the real pointer position, because a
// group moves by steps and not by a grab offset.
int SxLayerFunStuffPlacementTool::pressGroup()
{
    groupPlacement.updateCorners();
    // dragCorner measures each step against this copy, so it has to start equal to the frame.
    groupAtLastStep = groupPlacement;
    const auto distance = [this] (const SxStrokePoint& imagePoint)
    { return distanceBetween (toViewPoint (imagePoint), pressPoint); };
    const float d0 = distance (groupPlacement.corners[0]), d1 = distance (groupPlacement.corners[1]);
    const float d2 = distance (groupPlacement.corners[2]), d3 = distance (groupPlacement.corners[3]);
    const float dM = distance (groupPlacement.center);
    const bool cornerNear = std::min ({ d0, d1, d2, d3 }) < hitRadius;
    const bool inside = groupPlacement.containsPoint (pressPosition);

    if (! cornerNear && ! inside)
        return -1;

    float h = std::min ({ 5000.0f, d0, d2, d1, d3 });

    if (distanceBetween (toViewPoint (groupPlacement.corners[0]), toViewPoint (groupPlacement.corners[3])) < 50.0f)
        h = std::min (h, dM);

    if (cornerNear && (h == d0 || h == d2 || h == d1 || h == d3))
    {
        pressAngle = std::atan2 (pressPosition.x - groupPlacement.center.x, pressPosition.y - groupPlacement.center.y);
        lastDistance = distanceBetween (pressPosition, groupPlacement.center);
        pressOrientation = (float) groupPlacement.orientation;
        return d0 < hitRadius ? 0 : (d2 < hitRadius ? 2 : (d3 < hitRadius ? 3 : 1));
    }

    return inside ? modeMove : -1;
}

// Decides the whole gesture. The order matters: fingers first, then the marquee, then Ctrl, and
// only then the handles of the selection; whatever these leave unclaimed becomes a pick.
void SxLayerFunStuffPlacementTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDown (e);

    if (document == nullptr)
        return;

    // A nudge waits for its report: presses do nothing meanwhile.
    if (nudging)
    {
        dragMode = modeIdle;
        return;
    }

    axisLock = 0;
    const int fingers = countFingers();
    const juce::Component::SafePointer<juce::Component> alive (this);

    // A second finger starts a gesture, and gestureActive holds until all fingers are up, so the
    // finger that remains after a pinch cannot begin an edit.
    if (fingers == 2 || fingers != 1 || gestureActive)
    {
        if (fingers == 2)
        {
            gestureActive = true;
            SxTool::mouseDown (e);
        }

        previousPoint = pressPosition;
        return;
    }

    dragMode = modeIdle;
    auto selection = selectedItems();
    pressSnapshots.clear();

    // One copy per selected item in the same order as the selection; dragMove and mouseUp match
    // them by index.
    for (auto* item : selection)
        pressSnapshots.push_back (*item);

    const auto all = getAllItems();

    if (all.empty())
        return;

    // pressPoint is in view pixels and pressPosition in picture pixels; handle distances use the
    // first, containment tests the second.
    pressPoint = eventViewPoint (e);
    pressPosition = document->viewToImagePoint (pressPoint);

    // Both marquee corners start at the press, giving an empty box. mouseDrag then moves only
    // marqueeCorner, while previousPoint stays the fixed corner.
    if (marqueeSelect && ! hitTest (pressPosition, pressPoint))
    {
        dragMode = modeMarquee;
        previousPoint = marqueeCorner = pressPosition;
        return;
    }

    const bool ctrl = isCtrl (e);
    bool doPick = false;

    if (ctrl)
    {
        // Ctrl on a selected item takes its layer out of the selection.
        SxPlacement* toggled = nullptr;

        for (auto* item : selection)
        {
            item->updateCorners();
            auto* layer = findItemLayer (item);

            if (! getFunItemButtons (item).locked && item->containsPoint (pressPosition) && layer != nullptr && layer->isVisible())
            {
                toggled = item;
                break;
            }
        }

        if (toggled != nullptr)
        {
            // Extending with an item whose layer is already selected removes that layer. The mode
            // stays idle, so moving the pointer afterwards drags nothing.
            selectItemLayer (toggled, true);
            dragMode = modeIdle;
        }
        else
        {
            // Ctrl over no selected item becomes an extending pick, which adds the layer found.
            doPick = true;
        }
    }
    else if (selection.size() == 1)
    {
        // A negative mode means the press missed the item's handles, buttons and inside, so it may
        // select another item or deselect.
        const int mode = pressSingle (*selection.front());
        doPick = mode < 0;
        dragMode = mode < 0 ? modeIdle : mode;
    }
    else if (selection.size() > 1)
    {
        const int mode = pressGroup();
        doPick = mode < 0;
        dragMode = mode < 0 ? modeIdle : mode;
    }
    else
    {
        doPick = true;
    }

    if (alive == nullptr)
        return;

    if (doPick)
    {
        pickAt (all, ctrl);
    }
    else if (dragMode == modeIdle && ctrl)
    {
        repaintDocument();
    }

    if (alive == nullptr)
        return;

    const int mode = dragMode;
    // Only modes that change a placement count; the button modes act on release and need no drag
    // rendering.
    const bool editsPlacement = isCornerMode (mode) || mode == modeMove || getEdgeHandleOfMode (mode) >= 0;

    if (fetchItem (anchorItem) != nullptr && editsPlacement && (callback == nullptr || callback->rendersWhileDragging()))
        renderArea (getImageBounds(), true);

    // In a group move this remains the press position for the whole drag. dragMove measures the
    // Shift axis from it while pressPosition advances with each step.
    previousPoint = pressPosition;
}

//==============================================================================
void SxLayerFunStuffPlacementTool::dragMove (const std::vector<SxPlacement*>& selection, const SxStrokePoint& q, bool shift)
{
    float dx = q.x - pressPosition.x, dy = q.y - pressPosition.y;

    if (selection.size() == 1)
    {
        // pressPosition holds the grab offset: (dx, dy) is the new centre.
        auto* item = selection.front();

        if (shift && ! pressSnapshots.empty())
        {
            const auto& start = pressSnapshots.front().center;

            // The axis is chosen once the centre is 10 picture pixels from its start, and is kept
            // until mouseDown clears it. From (100, 100) to (112, 104) the differences are 12 and
            // 4, so axisLock becomes 1 and y returns to 100. Before that the item moves freely.
            if (axisLock == 0 && (std::abs (start.x - dx) >= 10.0f || std::abs (start.y - dy) >= 10.0f))
                axisLock = std::abs (start.x - dx) > std::abs (start.y - dy) ? 1 : 2;

            if (axisLock == 1)
                dy = start.y;
            else if (axisLock == 2)
                dx = start.x;
        }

        const auto size = document->getShownImageSize();

        // The centre has to stay in the picture, and both coordinates are accepted or refused
        // together: in an 800 by 600 picture a step to (810, 300) leaves the item where it was, y
        // included.
        if (dx > 0.0f && dx <= (float) size.x && dy > 0.0f && dy <= (float) size.y)
            item->center = pointAt (dx, dy);

        item->updateCorners();
    }
    else
    {
        // pressPosition holds the previous pointer: (dx, dy) is this step.
        if (shift)
        {
            const float ax = std::abs (q.x - previousPoint.x), ay = std::abs (q.y - previousPoint.y);

            if (axisLock == 0 && (ax >= 10.0f || ay >= 10.0f))
                axisLock = ax > ay ? 1 : 2;

            // Puts the locked coordinate back to its value at the press, which undoes the drift
            // gathered before the axis was chosen. Zeroing the same part of the step below keeps
            // it there.
            for (size_t i = 0; i < selection.size() && i < pressSnapshots.size(); ++i)
            {
                if (axisLock == 1)
                    selection[i]->center.y = pressSnapshots[i].center.y;
                else if (axisLock == 2)
                    selection[i]->center.x = pressSnapshots[i].center.x;
            }

            if (axisLock == 1)
                dy = 0.0f;
            else if (axisLock == 2)
                dx = 0.0f;
        }

        for (auto* item : selection)
        {
            item->center = pointAt (item->center.x + dx, item->center.y + dy);
            item->updateCorners();
        }

        groupPlacement.center = pointAt (groupPlacement.center.x + dx, groupPlacement.center.y + dy);
        groupPlacement.updateCorners();
        // Makes the next step relative to this one. For pointer positions 100, 104 and 110 the
        // items move by 4 and then 6; without this line the second step would be 10.
        pressPosition = q;
    }

    // An unfinished report records no undo step; mouseUp sends the finished one.
    if (reportWhileDragging)
        reportSelectionChange (false);
}

// For one item scaleAndTurnStep changes the item itself. For several it changes the group frame,
// and the frame's change since the last step is then carried over to each item.
void SxLayerFunStuffPlacementTool::dragCorner (const std::vector<SxPlacement*>& selection, const SxStrokePoint& q, bool shift)
{
    double factor = 1.0, turn = 0.0;

    if (selection.size() == 1)
    {
        if (auto* item = fetchItem (anchorItem))
        {
            scaleAndTurnStep (*item, item->center, q, shift, factor, turn);
            item->updateCorners();
        }

        return;
    }

    groupPlacement.updateCorners();
    const auto oldBox = boundsOfItem (groupPlacement);

    if (! scaleAndTurnStep (groupPlacement, groupPlacement.center, q, shift, factor, turn))
        return;

    groupPlacement.updateCorners();
    groupAtLastStep.updateCorners();
    // Only the turn of this step, since it is added to orientations that already contain the
    // earlier steps.
    const double groupTurn = groupPlacement.orientation - groupAtLastStep.orientation;

    // The items keep their places in the frame.
    for (auto* item : selection)
    {
        if (! shift)
            item->orientation += groupTurn;

        // The factor also belongs to one step, so steps multiply: 1.1 and again 1.1 enlarge an
        // item by 1.21 in all.
        item->size = pointAt ((float) ((double) item->size.x * factor), (float) ((double) item->size.y * factor));
        float x = item->center.x, y = item->center.y;
        // The centre goes into the old frame's own coordinates and back out through the new frame.
        // In an unturned frame 200 wide around x = 100, an item at 150 lies halfway to the right
        // side; doubled to 400 wide, the frame puts it at 200, still halfway.
        groupAtLastStep.mapToUnit (x, y);
        groupPlacement.mapFromUnit (x, y);

        // A mapping that gives infinity or NaN leaves the item at its old centre.
        if (std::isfinite (x) && std::isfinite (y))
            item->center = pointAt (x, y);

        item->updateCorners();
    }

    // The old and new frames are joined so that the traces of the previous position are redrawn
    // too. The margin is given in view pixels and divided by the zoom: at zoom 2 it is 47.5
    // picture pixels.
    auto area = boundsOfItem (groupPlacement);
    unionBounds (area, oldBox);
    refreshChangedArea (grownBy (area, 95.0f / safeZoom()));
    // This has to come after the loop, which still maps centres out of the previous frame.
    groupAtLastStep = groupPlacement;
}

// Carries out the mode chosen by mouseDown. Items are gathered again on each drag event, since a
// layer may have gone since the last one.
void SxLayerFunStuffPlacementTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDrag (e);

    if (document == nullptr)
        return;

    if (dragMode == modeMarquee)
    {
        const auto q = document->viewToImagePoint (eventViewPoint (e));
        const float margin = 50.0f / safeZoom();
        // The area is taken before the corner moves and joined with the one after, so the old
        // outline is wiped as the new one is drawn. Nothing in the picture changes, so a repaint
        // is enough.
        auto area = grownBy (marqueeBox(), margin);
        marqueeCorner = q;
        unionBounds (area, grownBy (marqueeBox(), margin));
        repaintArea (area);
        return;
    }

    const int fingers = countFingers();

    if (fingers == 2)
    {
        SxTool::mouseDrag (e);
        return;
    }

    // An added finger suspends the edit. Button modes do not drag: those from modeEditButton up
    // stop here, and any other that is no move, corner or side ends in the last else below.
    if (fingers != 1 || gestureActive || dragMode == modeIdle || dragMode >= modeEditButton)
        return;

    const auto all = getAllItems();
    const auto selection = selectedItems();

    if (all.empty() || selection.empty())
        return;

    anchorItem = refIn (all, selection.front());
    const auto q = document->viewToImagePoint (eventViewPoint (e));
    const bool shift = e.mods.isShiftDown();
    // Taken before the items change, so that the place they leave is refreshed as well.
    const auto oldBox = getItemsBounds (selection);
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (dragMode == modeMove)
    {
        dragMove (selection, q, shift);
    }
    else if (isCornerMode (dragMode))
    {
        dragCorner (selection, q, shift);
    }
    else if (const int handle = getEdgeHandleOfMode (dragMode); handle >= 0 && selection.size() == 1)
    {
        if (auto* item = fetchItem (anchorItem))
        {
            item->dragHandle (handle, q, shift, false, pointAt (minimumEdgeSize, minimumEdgeSize));
            item->updateCorners();
        }
    }
    else
    {
        return;
    }

    if (alive == nullptr)
        return;

    // Gathered again because dragMove may have reported to the layers, which can change their
    // items in response.
    const auto now = selectedItems();
    auto area = getItemsBounds (now);
    unionBounds (area, oldBox);
    refreshChangedArea (grownBy (area, marginFor (now)));
}

//==============================================================================
void SxLayerFunStuffPlacementTool::releaseMarquee (bool ctrl)
{
    const juce::Component::SafePointer<juce::Component> alive (this);

    // Without Ctrl the toggling starts from an empty selection. With Ctrl it starts from the
    // present one: if A and B are selected and the marquee touches one item each of B and C, then
    // A and C remain.
    if (! ctrl)
        selectItemLayer (nullptr, false);

    const auto marquee = marqueeBox();

    // Each touched item toggles its layer: two items of one layer select and deselect it.
    for (auto* item : getAllItems())
    {
        // Checked on every pass, because each selection change may delete the tool.
        if (alive == nullptr)
            return;

        item->updateCorners();

        if (item->intersectsBounds (marquee))
            selectItemLayer (item, true);
    }

    if (alive == nullptr)
        return;

    repaintDocument();
    renderArea (getImageBounds(), false);
}

// Ends the gesture. Marquee and finger gestures are handled first; otherwise the mode chosen at
// the press decides whether a button acts or a change is reported as finished.
void SxLayerFunStuffPlacementTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseUp (e);

    if (document == nullptr)
        return;

    updateOptionsPanel (selectedItems());
    const int fingers = countFingers();
    const int mode = dragMode;
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (mode == modeMarquee)
    {
        releaseMarquee (isCtrl (e));
    }
    else if (fingers >= 1 || gestureActive)
    {
        if (fingers == 1)
            SxTool::mouseUp (e);
    }
    else if (const auto selection = selectedItems(); ! selection.empty())
    {
        const auto all = getAllItems();
        auto* anchor = selection.front();
        anchorItem = refIn (all, anchor);
        // Buttons act only on a click, so a press that turned into a drag does nothing on release.
        const bool clicked = e.mouseWasClicked();

        if (mode == modeCloseButton && clicked)
        {
            removeSelectedLayers();
        }
        else if (mode == modeEditButton && clicked)
        {
            if (selection.size() == 1)
                if (auto* fun = asFunItem (anchor))
                    fun->requestEditMenu();
        }
        else if (mode == modeResetButton && clicked)
        {
            resetSelectedItems();
        }
        else if (mode == modeDuplicateButton && clicked)
        {
            cloneIntoLayer (anchor);
        }
        else if (mode == modeLockButton && clicked)
        {
            if (auto* fun = asFunItem (anchor))
                fun->toggleLocked();

            repaintDocument();
        }
        else if (mode == modeMove && selection.size() == 1)
        {
            // A click that shifted the item by less than 5 picture pixels goes to the item as a
            // click and is not reported: a shift of (3, 3) is 4.2 and passes, (4, 3) is exactly 5
            // and counts as a move.
            if (clicked && distanceBetween (editingTransform.center, anchor->center) < 5.0f)
            {
                if (auto* fun = asFunItem (anchor))
                    fun->clicked (e);
            }
            else
            {
                reportSelectionChange (true);
            }

            if (alive != nullptr)
                renderArea (getImageBounds(), false);
        }
        else if (mode == modeMove)
        {
            // A group is compared through its first item and that item's snapshot, because
            // editingTransform is set only by presses on a single item.
            if (! pressSnapshots.empty() && distanceBetween (anchor->center, pressSnapshots.front().center) > 2.0f)
                reportSelectionChange (true);

            if (alive != nullptr)
                renderArea (getImageBounds(), false);
        }
        else if (isCornerMode (mode) || getEdgeHandleOfMode (mode) >= 0)
        {
            reportSelectionChange (true);

            if (alive != nullptr)
                renderArea (getImageBounds(), false);
        }
    }

    if (alive == nullptr)
        return;

    // Cleared only when the last finger is up, which is what keeps mouseDown and mouseDrag from
    // editing in between.
    if (fingers == 0)
        gestureActive = false;

    dragMode = modeIdle;
}

void SxLayerFunStuffPlacementTool::cloneIntoLayer (SxPlacement* item)
{
    // The copy joins the same layer's items, 30, 30 picture pixels away: one finished
    // change and one undo step.
    auto* source = asFunItem (item);
    auto* owner = findCallbackOfItem (item);

    if (source == nullptr || owner == nullptr)
        return;

    auto clone = source->createInstance();
    clone->copyFrom (*source);
    clone->center = pointAt (clone->center.x + cloneOffset, clone->center.y + cloneOffset);
    clone->updateCorners();
    // The raw pointer is released because the layer's item list takes the copy over on the next
    // line.
    auto* copy = clone.release();
    owner->getItems (this).push_back (copy);

    const auto box = boundsOfItem (*copy);
    const juce::Component::SafePointer<juce::Component> alive (this);
    // The copy is passed as its own previous state, so the report shows an item that has not
    // moved, together with the box it now covers.
    owner->placementChanged (this, copy, SxPlacement (*copy), box, true);

    if (alive == nullptr)
        return;

    saveUndoState();
    // The copy's layer is already selected, so the copy is selected too. One selected item becomes
    // two, and the next press goes to the group frame.
    computeGroupFrame (selectedItems());
    renderArea (box, false);
    repaintDocument();
}

//==============================================================================
void SxLayerFunStuffPlacementTool::mouseMove (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseMove (e);

    if (document == nullptr)
        return;

    pointerInView = true;
    const auto all = getAllItems();

    if (all.empty())
        return;

    // Hovering overwrites the press fields; mouseDown sets them again before it uses them.
    pressPoint = eventViewPoint (e);
    pressPosition = document->viewToImagePoint (pressPoint);
    SxPlacement *unlocked = nullptr, *locked = nullptr;

    // The search goes on below a locked item until it finds an unlocked one. With a locked item
    // lying over an unlocked one, the lower is hovered, the same one a press would pick; the
    // topmost locked item counts only when no unlocked one is there.
    for (auto it = all.rbegin(); it != all.rend() && unlocked == nullptr; ++it)
    {
        auto* item = *it;
        item->updateCorners();
        auto* layer = findItemLayer (item);

        if (! item->containsPoint (pressPosition) || layer == nullptr || ! layer->isVisible())
            continue;

        if (! getFunItemButtons (item).locked)
            unlocked = item;
        else if (locked == nullptr)
            locked = item;
    }

    setHoveredItem (all, unlocked != nullptr ? unlocked : locked);
}

void SxLayerFunStuffPlacementTool::mouseEnter (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseEnter (e);

    pointerInView = true;
    repaintDocument();
}

void SxLayerFunStuffPlacementTool::mouseExit (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseExit (e);

    // Only the flag changes here; the hovered item itself is left as it was.
    pointerInView = false;
    repaintDocument();
}

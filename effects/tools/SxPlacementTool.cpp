#include "effects/tools/SxPlacementTool.h"

#include "effects/layers/SxLayerHost.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float closeGrabRadius = 7.5f; // the close button wins over the corners this near
constexpr float groupCloseGrabRadius = 7.0f;
constexpr float buttonOffset = 24.0f; // view pixels from the top edge's midpoint
constexpr float smallGroupDiagonal = 50.0f;
constexpr float noDistance = std::numeric_limits<float>::max();

SxStrokePoint pointAt (float x, float y)
{
    return { x, y, 1.0f };
}

bool differs (const SxTransform& a, const SxTransform& b)
{
    return a.center.x != b.center.x || a.center.y != b.center.y || a.size.x != b.size.x || a.size.y != b.size.y
           || a.orientation != b.orientation;
}

SxStrokePoint unitVector (const SxStrokePoint& from, const SxStrokePoint& to)
{
    const float length = distanceBetween (from, to);

    if (! (length > 0.0f))
        return pointAt (0.0f, 0.0f);

    return pointAt ((to.x - from.x) / length, (to.y - from.y) / length);
}

SxBounds boundsOf (const SxTransform& item)
{
    SxBounds box;
    item.getBoundingBox (box);
    return box;
}

/** The corner handles in the order a press tests them, with their drag modes. */
constexpr std::pair<int, int> cornerModes[] = { { 0, 0 }, { 2, 2 }, { 3, 3 }, { 1, 1 } };

/** The edge midpoints (top, bottom, left, right) with their drag modes. */
constexpr std::pair<int, int> edgeModes[] = { { 4, SxPlacementTool::modeEdgeTop },
                                              { 5, SxPlacementTool::modeEdgeBottom },
                                              { 6, SxPlacementTool::modeEdgeLeft },
                                              { 7, SxPlacementTool::modeEdgeRight } };

bool isCornerMode (int mode) { return mode >= 0 && mode <= 3; }
bool isEdgeMode (int mode) { return SxPlacementTool::getEdgeHandleOfMode (mode) >= 0; }
} // namespace

//==============================================================================
int SxPlacementTool::getEdgeHandleOfMode (int mode) noexcept
{
    switch (mode)
    {
        case modeEdgeTop:
            return 4;
        case modeEdgeBottom:
            return 5;
        case modeEdgeRight:
            return 7;
        case modeEdgeLeft:
            return 6;
        default:
            return -1;
    }
}

SxPlacementTool::SxPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxTool (name, normal, over, down)
{
    groupBox.updateCorners();
    groupAtPress = groupBefore = groupBox;
    itemAtPress.updateCorners();
    itemBefore = itemAtPress;
}

SxPlacementTool::~SxPlacementTool()
{
    stopTimer (nudgeTimerId);
}

//==============================================================================
std::vector<SxPlacement*> SxPlacementTool::getItems()
{
    if (callback == nullptr)
        return {};

    auto items = callback->getPlacements (this);
    items.erase (std::remove (items.begin(), items.end(), nullptr), items.end());
    return items;
}

SxPlacement* SxPlacementTool::fetchIn (const std::vector<SxPlacement*>& items, const ItemRef& ref) noexcept
{
    if (ref.index < 0 || ref.index >= (int) items.size())
        return nullptr;

    auto* item = items[(size_t) ref.index];
    return reinterpret_cast<std::uintptr_t> (item) == ref.address ? item : nullptr;
}

SxPlacementTool::ItemRef SxPlacementTool::refIn (const std::vector<SxPlacement*>& items, SxPlacement* item) noexcept
{
    const auto it = std::find (items.begin(), items.end(), item);

    if (item == nullptr || it == items.end())
        return {};

    return { (int) (it - items.begin()), reinterpret_cast<std::uintptr_t> (item) };
}

SxPlacement* SxPlacementTool::fetch (const ItemRef& ref) { return fetchIn (getItems(), ref); }

SxPlacementTool::ItemRef SxPlacementTool::refTo (SxPlacement* item) { return refIn (getItems(), item); }

std::vector<SxPlacement*> SxPlacementTool::getSelectedPlacements()
{
    auto items = getItems();
    items.erase (std::remove_if (items.begin(), items.end(), [] (const SxPlacement* p)
                                 { return ! p->isSelected; }),
                 items.end());
    return items;
}

SxBounds SxPlacementTool::getBoundsOf (const std::vector<SxPlacement*>& items) const
{
    auto box = SxBounds::empty();

    for (const auto* item : items)
        unionBounds (box, boundsOf (*item));

    return box;
}

float SxPlacementTool::getSafeZoom() const
{
    const float zoom = document != nullptr ? document->getZoom() : 1.0f;
    return std::isfinite (zoom) && zoom > 0.0f ? zoom : 1.0f;
}

SxStrokePoint SxPlacementTool::toView (const SxStrokePoint& imagePoint) const
{
    return document != nullptr ? document->imageToViewPoint (imagePoint) : imagePoint;
}

float SxPlacementTool::viewDistance (const SxStrokePoint& imagePoint, const SxStrokePoint& viewPoint) const
{
    return distanceBetween (toView (imagePoint), viewPoint);
}

SxPlacement* SxPlacementTool::topmostContaining (const std::vector<SxPlacement*>& items, const SxStrokePoint& imagePoint) const
{
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->containsPoint (imagePoint))
            return *it;

    return nullptr;
}

SxPlacement* SxPlacementTool::getGrabbedItem (const std::vector<SxPlacement*>& items) const
{
    if (grabbedIndex >= 0 && grabbedIndex < (int) items.size() && items[(size_t) grabbedIndex]->isSelected)
        return items[(size_t) grabbedIndex];

    for (auto* item : items)
        if (item->isSelected)
            return item;

    return nullptr;
}

void SxPlacementTool::deselectAll (const std::vector<SxPlacement*>& items)
{
    for (auto* item : items)
        item->isSelected = false;
}

void SxPlacementTool::computeGroupBox (bool selectAllCentre)
{
    const auto u = getBoundsOf (getSelectedPlacements());

    if (u == SxBounds::empty())
        return;

    const float shift = selectAllCentre ? 1.0f : 0.0f;
    groupBox.size = pointAt (std::trunc (u.right - u.left + 1.0f), std::trunc (u.bottom - u.top + 1.0f));
    groupBox.center = pointAt ((u.right - shift + u.left) / 2.0f, (u.bottom - shift + u.top) / 2.0f);
    groupBox.orientation = 0.0;
    groupBox.isSelected = true; // outlined like a selected item
    groupBox.updateCorners();
}

void SxPlacementTool::updateGroupAndRender()
{
    computeGroupBox (false);

    if (document != nullptr)
    {
        const auto size = document->getShownImageSize();
        requestRender ({ 0.0f, 0.0f, (float) (size.x - 1), (float) (size.y - 1) });
    }
}

void SxPlacementTool::addWatcher (SxPlacementToolWatcher* watcher)
{
    if (watcher == nullptr)
        return;

    watchers.push_back (watcher);
    watcher->owner = this;
}

void SxPlacementTool::notifyResized (SxPlacement* item, const SxPlacement& previous)
{
    for (auto* watcher : watchers)
        if (watcher->itemResized (item, previous))
            break;
}

void SxPlacementTool::notifyMoved (SxPlacement* item, const SxPlacement& previous)
{
    for (auto* watcher : watchers)
        if (watcher->itemMoved (item, previous))
            break;
}

SxBounds SxPlacementTool::grown (SxBounds box, float amount) const
{
    if (box == SxBounds::empty())
        return box;

    box.left -= amount;
    box.top -= amount;
    box.right += amount;
    box.bottom += amount;
    return box;
}

void SxPlacementTool::requestRender (const SxBounds& imageArea)
{
    if (imageArea == SxBounds::empty())
        return;

    // The application coalesces requests and renders them on its worker.
    if (auto* services = getLayerAppServices())
        services->renderRegion (imageArea, false);
}

void SxPlacementTool::repaintImageArea (const SxBounds& imageArea)
{
    if (document == nullptr || imageArea == SxBounds::empty())
        return;

    const auto a = toView (pointAt (imageArea.left, imageArea.top));
    const auto b = toView (pointAt (imageArea.right + 1.0f, imageArea.bottom + 1.0f));
    const auto area = juce::Rectangle<float>::leftTopRightBottom (std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y));
    document->getDocumentComponent().repaint (area.getSmallestIntegerContainer().expanded (2));
}

//==============================================================================
void SxPlacementTool::setSelected (bool shouldBeSelected)
{
    SxTool::setSelected (shouldBeSelected);

    if (shouldBeSelected)
        computeGroupBox (false);
}

void SxPlacementTool::selectItem (SxPlacement* item, bool toggle)
{
    const auto items = getItems();

    if (item == nullptr)
    {
        deselectAll (items);

        if (callback != nullptr)
            callback->selectionChanged (this, nullptr);

        return;
    }

    if (! toggle)
        deselectAll (items);

    item->isSelected = toggle ? ! item->isSelected : true;

    if (const auto it = std::find (items.begin(), items.end(), item); it != items.end())
        grabbedIndex = (int) (it - items.begin());

    computeGroupBox (false);

    if (callback != nullptr)
        callback->selectionChanged (this, item);
}

SxStrokePoint SxPlacementTool::getItemButtonPosition (const SxTransform& item, int which) const
{
    const auto topLeft = toView (item.corners[0]);
    const auto topRight = toView (item.corners[2]);
    const auto bottomRight = toView (item.corners[3]);
    const auto t = midpointOf (topLeft, topRight);
    const auto a = unitVector (topLeft, topRight);
    const auto b = unitVector (topRight, bottomRight);

    const auto along = [&t] (const SxStrokePoint& v, float amount)
    { return pointAt (t.x + v.x * amount, t.y + v.y * amount); };

    if (which == 1)
        return along (a, -buttonOffset);

    if (which == 2)
        return along (b, buttonOffset);

    const int shown = (showEditButton ? 1 : 0) + (showCloseButton ? 1 : 0);
    return shown == (showCloneButton ? 0 : 1) ? along (b, -buttonOffset) : along (a, buttonOffset);
}

bool SxPlacementTool::hitTest (const SxStrokePoint& imagePoint, const SxStrokePoint& viewPoint)
{
    const auto items = getItems();

    if (topmostContaining (items, imagePoint) != nullptr)
        return true;

    const auto selected = getSelectedPlacements();
    const auto near = [&] (const SxStrokePoint& imagePt)
    { return viewDistance (imagePt, viewPoint) <= handleRadius; };
    const auto nearButton = [&] (const SxTransform& item, int which)
    { return distanceBetween (getItemButtonPosition (item, which), viewPoint) <= handleRadius; };

    if (selected.size() >= 2)
    {
        for (const auto& corner : groupBox.corners)
            if (near (corner))
                return true;

        if ((showCloseButton && nearButton (groupBox, 0)) || groupBox.containsPoint (imagePoint))
            return true;

        if (! groupEdgeHandles)
            for (const auto& [handle, mode] : edgeModes)
                if (near (groupBox.getHandlePoint (handle)))
                    return true;

        return false;
    }

    if (selected.size() == 1)
    {
        const auto& item = *selected.front();

        for (const auto& corner : item.corners)
            if (near (corner))
                return true;

        if (showEdgeHandles)
            for (const auto& [handle, mode] : edgeModes)
                if (near (item.getHandlePoint (handle)))
                    return true;

        return (showCloseButton && nearButton (item, 0)) || (showEditButton && nearButton (item, 1))
               || (showCloneButton && nearButton (item, 2)) || item.containsPoint (imagePoint);
    }

    return false;
}

//==============================================================================
void SxPlacementTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDown (e);

    dragMode = modeIdle;

    if (document == nullptr)
        return;

    if (document->getActiveMouseEvents().size() >= 2)
    {
        multiTouch = true;
        SxTool::mouseDown (e);
        return;
    }

    if (multiTouch)
        return;

    const auto position = e.getEventRelativeTo (&document->getDocumentComponent()).position;
    pressView = pointAt (position.x, position.y);
    pressImage = document->viewToImagePoint (pressView);

    if (marqueeSelect && ! hitTest (pressImage, pressView))
    {
        dragMode = modeMarquee;
        marqueeStart = marqueeCorner = pressImage;
        return;
    }

    const bool ctrl = e.mods.isCtrlDown() || e.mods.isCommandDown();
    const auto items = getItems();
    const size_t numSelected = (size_t) std::count_if (items.begin(), items.end(), [] (const SxPlacement* p)
                                                       { return p->isSelected; });
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (! groupTransform || (ctrl && numSelected == 0) || (! ctrl && numSelected <= 1))
        pressSingle (e, items);
    else
        pressGroup (e);

    if (alive == nullptr)
        return;

    marqueeStart = pressImage;
    selectionAtPress.clear();

    for (const auto* item : getSelectedPlacements())
        selectionAtPress.push_back (*item);
}

int SxPlacementTool::chooseItemMode (const SxPlacement& item) const
{
    const auto near = [this] (const SxStrokePoint& imagePt)
    { return viewDistance (imagePt, pressView) <= handleRadius; };
    const auto buttonDistance = [this, &item] (bool shown, int which)
    { return shown ? distanceBetween (getItemButtonPosition (item, which), pressView) : noDistance; };
    const float closeDistance = buttonDistance (showCloseButton, 0);

    // The centre wins even over the corners of a small item.
    if (near (item.center))
        return modeMove;

    if (closeDistance <= closeGrabRadius)
        return modeCloseButton;

    for (const auto& [handle, mode] : cornerModes)
        if (near (item.corners[handle]))
            return mode;

    if (showEdgeHandles)
        for (const auto& [handle, mode] : edgeModes)
            if (near (item.getHandlePoint (handle)))
                return mode;

    if (closeDistance <= handleRadius)
        return modeCloseButton;

    if (buttonDistance (showEditButton, 1) <= handleRadius)
        return modeEditButton;

    if (buttonDistance (showCloneButton, 2) <= handleRadius)
        return modeDuplicateButton;

    return item.containsPoint (pressImage) ? modeMove : modeIdle;
}

void SxPlacementTool::pressSingle (const juce::MouseEvent&, const std::vector<SxPlacement*>& items)
{
    for (int i = (int) items.size() - 1; i >= 0; --i)
    {
        const auto& item = *items[(size_t) i];

        if (! item.isSelected)
            continue;

        itemAtPress = itemBefore = item;
        const int mode = chooseItemMode (item);
        const auto centreView = toView (item.center);
        aspectAtPress = item.size.y != 0.0f ? item.size.x / item.size.y : 0.0f;
        orientationAtPress = (float) item.orientation;
        angleAtPress = std::atan2 (pressView.x - centreView.x, pressView.y - centreView.y);
        grabOffset = pointAt (item.center.x - pressImage.x, item.center.y - pressImage.y);
        distanceAtPress = distanceBetween (pressImage, item.center);

        if (mode != modeIdle)
        {
            dragMode = mode;
            grabbedIndex = i;
            return;
        }
    }

    const juce::Component::SafePointer<juce::Component> alive (this);

    if (auto* top = topmostContaining (items, pressImage))
    {
        selectItem (top, false);

        if (alive == nullptr)
            return;

        itemAtPress = itemBefore = *top;
        repaintDocument();
        return;
    }

    if (! cycleSelect)
        return;

    // A click on empty picture hides the selection; the next one brings it back.
    if (grabbedIndex >= 0 && grabbedIndex < (int) items.size())
    {
        rememberedIndex = grabbedIndex;
        selectItem (nullptr, false);
        grabbedIndex = -1;
    }
    else if (! items.empty())
    {
        const int index = rememberedIndex >= 0 && rememberedIndex < (int) items.size() ? rememberedIndex : 0;
        selectItem (items[(size_t) index], false);
    }

    if (alive != nullptr)
        repaintDocument();
}

int SxPlacementTool::chooseGroupMode()
{
    const auto near = [this] (const SxStrokePoint& imagePt)
    { return viewDistance (imagePt, pressView) <= handleRadius; };

    float cornerDistance[4];
    float nearestCorner = noDistance;

    for (int i = 0; i < 4; ++i)
        nearestCorner = std::min (nearestCorner, cornerDistance[i] = viewDistance (groupBox.corners[i], pressView));

    const float centreDistance = viewDistance (groupBox.center, pressView);
    const float closeDistance = showCloseButton ? distanceBetween (getItemButtonPosition (groupBox, 0), pressView) : noDistance;
    const bool inside = groupBox.containsPoint (pressImage);
    const bool nearEdge = std::any_of (std::begin (edgeModes), std::end (edgeModes), [&] (const auto& edge)
                                       { return near (groupBox.getHandlePoint (edge.first)); });

    if (nearestCorner > handleRadius && centreDistance > handleRadius && closeDistance > handleRadius && ! nearEdge && ! inside)
        return -1;

    if (closeDistance <= groupCloseGrabRadius)
        return modeCloseButton;

    const bool smallGroup = viewDistance (groupBox.corners[0], toView (groupBox.corners[3])) < smallGroupDiagonal;

    if (nearestCorner > handleRadius || (smallGroup && centreDistance < nearestCorner))
    {
        if (groupEdgeHandles && showEdgeHandles)
            for (const auto& [handle, mode] : edgeModes)
                if (near (groupBox.getHandlePoint (handle)))
                    return mode;

        if (closeDistance <= handleRadius)
            return modeCloseButton;

        return inside ? modeMove : -1;
    }

    const auto centre = groupBox.center;
    angleAtPress = std::atan2 (pressImage.x - centre.x, pressImage.y - centre.y);
    distanceAtPress = distanceBetween (pressImage, centre);
    orientationAtPress = (float) groupBox.orientation;

    // The nearest corner; on a tie the first in the order top-left, top-right,
    // bottom-right, bottom-left.
    int best = -1;

    for (const auto& [handle, mode] : cornerModes)
        if (cornerDistance[handle] <= handleRadius && (best < 0 || cornerDistance[handle] < cornerDistance[best]))
            best = handle;

    return best;
}

void SxPlacementTool::pressGroup (const juce::MouseEvent& e)
{
    const bool ctrl = e.mods.isCtrlDown() || e.mods.isCommandDown();

    if (ctrl)
    {
        const auto selected = getSelectedPlacements();

        if (auto* hit = topmostContaining (selected, pressImage))
        {
            const juce::Component::SafePointer<juce::Component> alive (this);
            selectItem (hit, true);

            if (alive != nullptr)
                repaintDocument();

            return;
        }

        selectionClick (true);
        return;
    }

    groupBefore = groupAtPress = groupBox;
    const int mode = getSelectedPlacements().size() >= 2 ? chooseGroupMode() : -1;

    if (mode < 0)
        selectionClick (false);
    else
        dragMode = mode;
}

void SxPlacementTool::selectionClick (bool ctrl)
{
    const auto items = getItems();
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (auto* top = topmostContaining (items, pressImage))
        selectItem (top, ctrl);
    else if (! ctrl && cycleSelect)
        selectItem (nullptr, false);

    if (alive != nullptr)
        repaintDocument();
}

//==============================================================================
void SxPlacementTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDrag (e);

    if (document == nullptr)
        return;

    if (document->getActiveMouseEvents().size() >= 2)
    {
        SxTool::mouseDrag (e);
        return;
    }

    if (multiTouch)
        return;

    const auto position = e.getEventRelativeTo (&document->getDocumentComponent()).position;
    const auto d = document->viewToImagePoint (pointAt (position.x, position.y));

    if (dragMode == modeMarquee)
        return dragMarquee (d);

    if (dragMode == modeIdle || dragMode >= modeEditButton)
        return;

    const auto items = getItems();
    const auto selected = getSelectedPlacements();

    if (selected.size() == 1)
    {
        if (auto* item = getGrabbedItem (items))
            dragSingle (*item, d, e.mods);
    }
    else if (selected.size() > 1)
    {
        dragGroup (selected, d, e.mods);
    }
}

void SxPlacementTool::dragMarquee (const SxStrokePoint& d)
{
    auto dirty = SxBounds::empty();
    dirty.expandToInclude (marqueeStart);
    dirty.expandToInclude (marqueeCorner);
    dirty.expandToInclude (d);
    marqueeCorner = d;
    repaintImageArea (grown (dirty, 50.0f / getSafeZoom()));
}

bool SxPlacementTool::transformBox (SxTransform& box, const SxStrokePoint& d, bool shift)
{
    if (dragMode == modeMove)
        return false;

    if (isEdgeMode (dragMode))
    {
        const auto minimum = callback != nullptr ? callback->getMinimumSize() : pointAt (50.0f, 50.0f);
        box.dragHandle (getEdgeHandleOfMode (dragMode), d, shift, false, minimum);
        return true;
    }

    if (! isCornerMode (dragMode) && dragMode != modeRotate)
        return false;

    const float angle = std::atan2 (d.x - box.center.x, d.y - box.center.y);
    box.orientation = (double) (orientationAtPress - (angleAtPress - angle));

    if (dragMode == modeRotate)
        return true;

    // Scaled by the step's change of distance from the centre.
    const float distance = distanceBetween (d, box.center);
    float u = distanceAtPress > 0.0f ? distance / distanceAtPress : 1.0f;
    distanceAtPress = distance;

    if (! std::isfinite (u))
        u = 1.0f;

    // Never smaller than three handle sizes.
    const float smallest = 3.0f * std::trunc (handleRadius / getSafeZoom());

    if (smallest > std::max (box.size.x, box.size.y) * u && u < 1.0f)
        u = 1.0f;

    if (! shift)
        box.size = pointAt (box.size.x * u, box.size.y * u);

    return true;
}

void SxPlacementTool::dragSingle (SxPlacement& item, const SxStrokePoint& d, const juce::ModifierKeys& mods)
{
    const auto oldBounds = boundsOf (item);

    if (dragMode == modeMove)
    {
        item.center = pointAt (d.x + grabOffset.x, d.y + grabOffset.y);
        item.updateCorners();
        notifyMoved (&item, itemBefore);
        pressImage = d;
    }
    else if (transformBox (item, d, mods.isShiftDown()))
    {
        item.updateCorners();
        notifyResized (&item, itemBefore);
    }
    else
    {
        return;
    }

    item.updateCorners();
    auto dirty = oldBounds;
    unionBounds (dirty, boundsOf (item));
    dirty = grown (dirty, 50.0f / getSafeZoom());

    const auto previous = itemBefore;
    itemBefore = item;
    reportStep (&item, previous, dirty);
}

void SxPlacementTool::reportStep (SxPlacement* item, const SxPlacement& previous, const SxBounds& dirty)
{
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (callback != nullptr)
        callback->placementChanged (this, item, previous, false);

    if (alive == nullptr)
        return;

    if (callback == nullptr || callback->shouldRenderWhileDragging (this))
        requestRender (dirty);

    repaintImageArea (dirty);
}

void SxPlacementTool::dragGroup (const std::vector<SxPlacement*>& selected, const SxStrokePoint& d, const juce::ModifierKeys& mods)
{
    std::vector<SxPlacement> before;

    for (const auto* item : selected)
        before.push_back (*item);

    const auto groupPrevious = groupBox;
    auto dirty = getBoundsOf (selected);

    if (dragMode == modeMove)
    {
        const float dx = d.x - pressImage.x, dy = d.y - pressImage.y;

        for (auto* item : selected)
        {
            item->center = pointAt (item->center.x + dx, item->center.y + dy);
            item->updateCorners();
        }

        groupBox.center = pointAt (groupBox.center.x + dx, groupBox.center.y + dy);
        groupBox.updateCorners();

        for (auto* watcher : watchers)
            if (watcher->groupMoved (selected, before, groupBox, groupPrevious))
                break;

        pressImage = d;
    }
    else if (transformBox (groupBox, d, mods.isShiftDown()))
    {
        groupBox.updateCorners();

        // The items keep their places inside the group rectangle.
        for (size_t i = 0; i < selected.size(); ++i)
        {
            selected[i]->remapThrough (groupBox, groupBefore);
            notifyResized (selected[i], before[i]);
        }

        groupBefore = groupBox;
    }
    else
    {
        return;
    }

    unionBounds (dirty, getBoundsOf (selected));
    reportStep (&groupBox, groupPrevious, grown (dirty, 50.0f / getSafeZoom()));
}

//==============================================================================
void SxPlacementTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseUp (e);

    const bool touchesLeft = document != nullptr && ! document->getActiveMouseEvents().empty();

    if (touchesLeft)
        SxTool::mouseUp (e);

    if (multiTouch)
    {
        if (! touchesLeft)
        {
            multiTouch = false;
            dragMode = modeIdle;
        }

        return;
    }

    // The mode ends with the gesture; a client told below may even delete this tool.
    const int mode = dragMode;
    dragMode = modeIdle;

    if (mode == modeMarquee)
        return finishMarquee (e.mods.isCtrlDown() || e.mods.isCommandDown());

    if (mode == modeIdle || mode == modeSubclassIdle)
        return repaintDocument();

    const auto items = getItems();
    const auto selected = getSelectedPlacements();

    if (selected.size() == 1)
    {
        if (auto* item = getGrabbedItem (items))
            releaseSingle (*item, mode);
    }
    else if (selected.size() > 1)
    {
        releaseGroup (selected, mode);
    }
}

void SxPlacementTool::finishMarquee (bool ctrl)
{
    auto area = SxBounds::empty();
    area.expandToInclude (marqueeStart);
    area.expandToInclude (marqueeCorner);

    for (auto* item : getItems())
    {
        if (item->intersectsBounds (area))
            item->isSelected = true;
        else if (! ctrl)
            item->isSelected = false;
    }

    computeGroupBox (false);
    const auto selected = getSelectedPlacements();
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (callback != nullptr)
        callback->selectionChanged (this, selected.size() == 1 ? selected.front() : nullptr);

    if (alive != nullptr)
        repaintDocument();
}

void SxPlacementTool::releaseSingle (SxPlacement& item, int mode)
{
    if (mode >= modeEditButton)
    {
        if (callback == nullptr)
            return;

        if (mode == modeEditButton)
            callback->editRequested (this, &item);
        else if (mode == modeCloseButton)
            callback->closeRequested (this, &item);
        else if (mode == modeDuplicateButton)
            callback->duplicateRequested (this, &item);

        return; // the client may have removed the item (or this tool)
    }

    pressView = pointAt (0.0f, 0.0f);
    reportFinished (&item, itemAtPress, boundsOf (item));
}

void SxPlacementTool::reportFinished (SxPlacement* item, const SxPlacement& atPress, const SxBounds& area)
{
    if (! differs (*item, atPress))
        return;

    const juce::Component::SafePointer<juce::Component> alive (this);

    if (callback != nullptr)
        callback->placementChanged (this, item, atPress, true);

    if (alive != nullptr)
        requestRender (area);
}

void SxPlacementTool::releaseGroup (const std::vector<SxPlacement*>& selected, int mode)
{
    if (mode == modeCloseButton)
    {
        if (callback != nullptr)
            callback->closeRequested (this, nullptr);

        return;
    }

    pressView = pointAt (0.0f, 0.0f);
    reportFinished (&groupBox, groupAtPress, getBoundsOf (selected));
}

void SxPlacementTool::mouseEnter (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseEnter (e);
}

void SxPlacementTool::mouseExit (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseExit (e);
}

void SxPlacementTool::mouseMove (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseMove (e);

    if (document == nullptr)
        return;

    const auto position = e.getEventRelativeTo (&document->getDocumentComponent()).position;
    const auto items = getItems();
    auto* now = topmostContaining (items, document->viewToImagePoint (pointAt (position.x, position.y)));
    auto* was = getHoverItem();

    if (now == was && (now != nullptr || hoverItem.index < 0))
        return;

    auto dirty = SxBounds::empty();

    for (const auto* item : { was, now })
        if (item != nullptr)
            unionBounds (dirty, boundsOf (*item));

    hoverItem = refTo (now);
    repaintImageArea (grown (dirty, 5.0f * getSafeZoom()));
}

//==============================================================================
bool SxPlacementTool::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (callback != nullptr)
            callback->deleteRequested (this);

        return true;
    }

    if (key.getModifiers().isCommandDown() && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 'a' && groupTransform)
    {
        if (getItems().empty())
            return false;

        selectAll();
        return true;
    }

    if (code == juce::KeyPress::leftKey)
        return nudge (-1, 0);

    if (code == juce::KeyPress::rightKey)
        return nudge (1, 0);

    if (code == juce::KeyPress::upKey)
        return nudge (0, -1);

    if (code == juce::KeyPress::downKey)
        return nudge (0, 1);

    return false;
}

void SxPlacementTool::selectAll()
{
    const auto items = getItems();

    for (auto* item : items)
        item->isSelected = true;

    hoverItem = refTo (items.front());
    computeGroupBox (true);
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (callback != nullptr)
        callback->selectionChanged (this, nullptr);

    if (alive != nullptr)
        repaintDocument();
}

bool SxPlacementTool::nudge (int dx, int dy)
{
    const auto selected = getSelectedPlacements();

    if (selected.empty())
        return true;

    // A new selection ends the nudge of the previous one first.
    if (nudging)
    {
        std::vector<ItemRef> now;

        for (auto* item : selected)
            now.push_back (refTo (item));

        const auto same = [] (const ItemRef& a, const ItemRef& b)
        { return a.index == b.index && a.address == b.address; };

        if (! std::equal (now.begin(), now.end(), nudgeItems.begin(), nudgeItems.end(), same))
        {
            const juce::Component::SafePointer<juce::Component> alive (this);
            finishNudge();

            if (alive == nullptr)
                return true;
        }
    }

    if (! nudging)
    {
        nudgeItems.clear();
        nudgeBefore.clear();
        nudgeRepeats = 0;

        for (auto* item : selected)
        {
            nudgeItems.push_back (refTo (item));
            nudgeBefore.push_back (*item);
        }
    }

    ++nudgeRepeats;
    const float step = nudgeRepeats <= 20 ? 1.0f : 5.0f;
    auto dirty = getBoundsOf (selected);

    for (auto* item : selected)
    {
        const auto previous = *item;
        item->center = pointAt (item->center.x + step * (float) dx, item->center.y + step * (float) dy);
        item->updateCorners();
        notifyMoved (item, previous);
    }

    unionBounds (dirty, getBoundsOf (selected));
    dirty = grown (dirty, 95.0f / getSafeZoom());
    nudging = true;

    // The nudge ends a second after the key's release; should the release not arrive (the
    // application keeps key changes for the selected layer while a render runs), a second
    // after the last press once no arrow key is held.
    startNudgeTimer();
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (callback != nullptr)
        callback->placementChanged (this, selected.front(), nudgeBefore.front(), false);

    if (alive == nullptr)
        return true;

    requestRender (dirty);
    repaintImageArea (dirty);
    return true;
}

bool SxPlacementTool::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown || ! nudging)
        return false;

    nudgeRepeats = 0;
    startNudgeTimer();
    return true;
}

void SxPlacementTool::timerCallback (int timerId)
{
    if (timerId != nudgeTimerId || restartNudgeTimerIfEarly())
        return;

    // A held key goes on nudging, however long the renders between its repeats take (the
    // release of another key restarts the timer too); it is looked at again each second.
    if (isArrowKeyHeld())
    {
        startNudgeTimer();
        return;
    }

    stopTimer (nudgeTimerId);
    finishNudge();
}

void SxPlacementTool::finishNudge()
{
    stopTimer (nudgeTimerId);
    nudging = false;
    nudgeRepeats = 0;

    // The client may have deleted items meanwhile: only those still there count.
    std::vector<SxPlacement*> nudged;

    for (const auto& ref : nudgeItems)
        if (auto* item = fetch (ref))
            nudged.push_back (item);

    auto* first = nudgeItems.empty() ? nullptr : fetch (nudgeItems.front());
    const auto previous = nudgeBefore.empty() ? SxPlacement() : nudgeBefore.front();
    nudgeItems.clear();
    nudgeBefore.clear();
    const auto area = getBoundsOf (nudged);
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (callback != nullptr && first != nullptr)
        callback->placementChanged (this, first, previous, true);

    if (alive != nullptr)
        requestRender (area);
}

//==============================================================================
void SxPlacementTool::paintDisc (juce::Graphics& g, const SxStrokePoint& p) const
{
    g.setColour (juce::Colour (128, 128, 128));
    g.fillEllipse (p.x - 6.0f, p.y - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f);
}

juce::Path SxPlacementTool::viewOutline (const SxTransform& item) const
{
    const auto tl = toView (item.corners[0]), bl = toView (item.corners[1]);
    const auto tr = toView (item.corners[2]), br = toView (item.corners[3]);
    juce::Path outline;
    outline.addQuadrilateral (tl.x, tl.y, tr.x, tr.y, br.x, br.y, bl.x, bl.y);
    return outline;
}

void SxPlacementTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect)
{
    if (document == nullptr)
        return;

    const auto items = getItems();

    if (items.empty())
        return;

    const auto selected = getSelectedPlacements();

    if (selected.size() >= 2)
    {
        if (outlineSelected)
            for (const auto* item : selected)
                paintItemOutline (g, imageRect, *item, false, 0.65f);

        paintGroupBox (g, imageRect, (int) selected.size());
    }
    else if (selected.size() == 1)
    {
        paintItemOutline (g, imageRect, *selected.front(), true, 1.0f);
        paintItemButtons (g, imageRect, *selected.front());
    }

    if (hoverOutline)
    {
        if (const auto* hover = getHoverItem(); hover != nullptr && ! hover->isSelected)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 150));
            g.strokePath (viewOutline (*hover), juce::PathStrokeType (1.1f));
        }
    }

    if (dragMode == modeMarquee)
        paintMarquee (g);

    if (callback != nullptr)
        callback->paintExtra (this, g, document);
}

void SxPlacementTool::paintGroupBox (juce::Graphics& g, juce::Rectangle<int> imageRect, int)
{
    if (groupEdgeHandles)
    {
        paintItemOutline (g, imageRect, groupBox, true, 1.0f);
    }
    else
    {
        const auto outline = viewOutline (groupBox);
        g.setColour (juce::Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 100));
        g.strokePath (outline, juce::PathStrokeType (3.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 225));
        g.strokePath (outline, juce::PathStrokeType (1.0f));

        for (const auto& corner : groupBox.corners)
            paintDisc (g, toView (corner));

        paintDisc (g, toView (groupBox.center));
    }

    paintItemButtons (g, imageRect, groupBox);
}

void SxPlacementTool::paintItemOutline (juce::Graphics& g, juce::Rectangle<int> imageRect, const SxPlacement& item, bool drawHandles, float alpha)
{
    if (! item.isSelected)
        return;

    const auto outline = viewOutline (item);
    g.setColour (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, 100.0f * alpha / 255.0f)));
    g.strokePath (outline, juce::PathStrokeType (3.0f));
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.strokePath (outline, juce::PathStrokeType (2.0f));

    if (! drawHandles)
        return;

    for (const auto& corner : item.corners)
        paintDisc (g, toView (corner));

    paintDisc (g, toView (item.center));
    paintEdgeHandles (g, imageRect, item);
}

void SxPlacementTool::paintEdgeHandles (juce::Graphics& g, juce::Rectangle<int>, const SxTransform& item)
{
    if (! showEdgeHandles)
        return;

    for (const auto& [handle, mode] : edgeModes)
        paintDisc (g, toView (item.getHandlePoint (handle)));
}

void SxPlacementTool::paintRotationHandle (juce::Graphics& g, juce::Rectangle<int>, const SxTransform& item)
{
    const auto centre = toView (item.center);
    const float length = getSafeZoom() * item.size.y / 2.0f + 25.0f;
    const auto end = pointAt (centre.x + (float) std::sin (item.orientation) * length, centre.y + (float) std::cos (item.orientation) * length);
    g.setColour (juce::Colours::white);
    g.drawLine (centre.x, centre.y, end.x, end.y, 2.0f);
    paintDisc (g, end);
}

void SxPlacementTool::paintItemButtons (juce::Graphics& g, juce::Rectangle<int>, const SxTransform& item)
{
    const bool single = getSelectedPlacements().size() == 1;

    // The catalogue's pictures are drawn at half their pixel size, as the kit's buttons are.
    const auto draw = [&] (const SxUiImageName& name, int which)
    {
        const auto picture = getKitImage (name);
        const auto at = getItemButtonPosition (item, which);
        const float w = (float) picture.getWidth() * 0.5f, h = (float) picture.getHeight() * 0.5f;
        g.setOpacity (1.0f);
        g.drawImage (picture, juce::Rectangle<float> (at.x - w * 0.5f, at.y - h * 0.5f, w, h));
    };

    if (showCloseButton)
        draw (uiImageButnClose, 0);

    if (showEditButton && single)
        draw (uiImageButnEdit, 1);

    if (showCloneButton && single)
        draw (uiImageButnClone, 2);
}

void SxPlacementTool::paintMarquee (juce::Graphics& g) const
{
    const auto a = toView (marqueeStart), b = toView (marqueeCorner);
    auto r = juce::Rectangle<float>::leftTopRightBottom (std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 85));
    g.fillRect (r);

    for (const auto colour : { juce::Colours::black.withAlpha ((juce::uint8) 55), juce::Colours::white, juce::Colours::black.withAlpha ((juce::uint8) 55) })
    {
        r = r.expanded (1.0f);
        g.setColour (colour);
        g.drawRect (r, 1.0f);
    }
}

// Reordering by dragging: a layer row moves after its press has been held 400 ms, or at
// once when the drag starts in the grab strip near the top of the list; a selected row
// takes the whole selection with it. A sub-row moves among the sub-rows of its own kind.
// The stack follows the rows; the picture is rendered again 160 ms after the drop.

#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "panels/layers/LayerController.h"
#include "panels/layers/LayerItem.h"
#include "panels/layers/LayerPanelLook.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/layout/SxScroller.h"

#include <algorithm>

namespace
{
constexpr int subRowHeight = 26;
constexpr int noChangedRow = 1000;

/** The strip, in list coordinates, in which a drag reorders at once. */
bool isInGrabStrip (juce::Point<int> p) { return p.x >= 88 && p.x <= 163 && p.y >= 2 && p.y <= 10; }

/** A press on one of these starts no drag. */
bool isControl (const juce::Component* c)
{
    return dynamic_cast<const juce::Button*> (c) != nullptr || dynamic_cast<const juce::Slider*> (c) != nullptr || dynamic_cast<const juce::ComboBox*> (c) != nullptr;
}

int indexIn (const std::vector<SubLayerItem*>& list, const SubLayerItem* item)
{
    const auto found = std::find (list.begin(), list.end(), item);
    return found == list.end() ? -1 : (int) (found - list.begin());
}
} // namespace

//==============================================================================
void LayerController::syncStackToRows()
{
    if (layerManager == nullptr)
        return;

    auto taken = layerManager->removeAllLayers (false, false);

    for (auto* row : rows)
        for (auto& owned : taken)
            if (owned.get() == row->layer)
            {
                layerManager->addLayer (owned);
                break;
            }

    // A layer without a row (none should exist) keeps its place at the top, never lost.
    for (auto& owned : taken)
        if (owned != nullptr)
            layerManager->addLayer (owned);
}

void LayerController::restorePinnedLayer()
{
    auto* pinnedLayer = layerManager->findBottomPinnedLayer();

    if (pinnedLayer == nullptr || pinnedLayer == layerManager->getEffectLayer())
        return;

    layerManager->moveBottomPinnedLayerDown();
    lowestChangedRow = 1;

    for (auto it = rows.begin(); it != rows.end(); ++it)
        if ((*it)->layer == pinnedLayer)
        {
            auto* row = *it;
            rows.erase (it);
            rows.insert (rows.begin(), row);
            break;
        }
}

void LayerController::deleteDragShadow()
{
    delete dragShadow;
    dragShadow = nullptr;
}

int LayerController::nearestRowSlot (LayerItem* row) const
{
    const int own = indexOfRow (row);

    if (row == nullptr)
        return own;

    const int rowCentre = row->getY() + row->getHeight() / 2;
    int y = 0, best = 10000, result = own;

    for (int i = (int) rows.size() - 1; i >= 0; --i)
    {
        const int full = rows[(size_t) i]->getFullHeight();
        const int d = std::abs (y + 1 + full / 2 - rowCentre);

        if (d < best)
        {
            best = d;
            result = i;
        }

        y += full + 1;
    }

    return result;
}

//==============================================================================
void LayerController::mouseDown (const juce::MouseEvent& event)
{
    pressedRow = nullptr;
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;
    stopTimer (holdTimer);
    dragging = false;
    dragArmed = false;

    if (scroller == nullptr || layerContainer == nullptr || ! isPhotoLoaded())
        return;

    for (auto* c = event.eventComponent; c != nullptr && c != scroller; c = c->getParentComponent())
    {
        if (isControl (c))
            return;

        if (auto* subRow = dynamic_cast<SubLayerItem*> (c))
        {
            auto* parent = subRow->parentRow;

            if (parent == nullptr)
                return;

            draggedSubRow = subRow;
            draggedSubRowParent = parent;
            subRowStartIndex = indexIn (parent->subRows, subRow);
            subRow->dragging = false;
            selectRow (subRow, false, true);

            // selectRow may rebuild nothing, but it may lay rows out: the row is still ours.
            if (parent->subRowContainer != nullptr)
                grabOffset = event.getEventRelativeTo (parent->subRowContainer).getPosition().y - subRow->getY();

            return;
        }
    }

    deleteDragShadow();
    lowestChangedRow = noChangedRow;

    auto* c = event.eventComponent;
    auto* parent = c != nullptr ? c->getParentComponent() : nullptr;

    if (auto* item = dynamic_cast<LayerCenterItem*> (parent))
        pressedRow = item->ownerRow;
    else if (auto* ownItem = dynamic_cast<LayerCenterItem*> (c))
        pressedRow = ownItem->ownerRow;
    else if (auto* parentRow = dynamic_cast<LayerItem*> (parent))
        pressedRow = parentRow;
    else
        pressedRow = dynamic_cast<LayerItem*> (c);

    // Only rows of this list (never a sub-row reached through its name) are dragged.
    if (pressedRow != nullptr && (indexOfRow (pressedRow) < 0 || pressedRow->layer->isPinnedToBottom()))
        pressedRow = nullptr;

    if (pressedRow == nullptr)
        return;

    pressedRow->dragging = false;
    dragArmed = false;
    lastDragY = event.getEventRelativeTo (layerContainer).getPosition().y;
    startTimer (holdTimer, 400);
    scroller->mouseDown (event.getEventRelativeTo (scroller));
}

void LayerController::mouseDrag (const juce::MouseEvent& event)
{
    if (draggedSubRow != nullptr)
    {
        dragSubRow (event);
        return;
    }

    if (scroller == nullptr || layerContainer == nullptr || ! isPhotoLoaded())
        return;

    const auto p = event.getEventRelativeTo (layerContainer).getPosition();
    bool justArmed = false;

    if (! dragging && ! dragArmed)
        justArmed = dragArmed = isInGrabStrip (p);

    if ((! dragging && ! justArmed && event.getDistanceFromDragStart() <= 8) || pressedRow == nullptr)
        return;

    startTimer (holdTimer, 400);

    if (! dragArmed)
    {
        pressedRow->dragging = true;
        scroller->mouseDrag (event.getEventRelativeTo (scroller));
        return;
    }

    std::vector<LayerItem*> moving;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        if (*it == pressedRow && ! pressedRow->layer->isSelected())
        {
            moving = { pressedRow };
            break;
        }

        if ((*it)->layer->isSelected())
            moving.push_back (*it);
    }

    if (moving.empty())
        return;

    for (auto* row : moving)
        row->dragging = true;

    if (dragShadow == nullptr)
    {
        auto* shadow = new SxComponent ({});
        shadow->setSize (pressedRow->getWidth(), pressedRow->getHeight() + 15);
        shadow->setInterceptsMouseClicks (false, false);
        layerContainer->addAndMakeVisible (shadow);

        auto* picture = new juce::ImageComponent();
        picture->setImage (getKitImage (layerImageNameDragShadow), juce::RectanglePlacement::stretchToFit);
        picture->setComponentID ("topBarShadow");
        picture->setInterceptsMouseClicks (false, false);
        shadow->addAndMakeVisible (picture);
        picture->setBounds ("0, parent.height - 15, left + parent.width, top + 15");
        dragShadow = shadow;
    }

    dragging = true;
    const int dy = p.y - lastDragY;
    int idx = 0, target = 0;

    auto movePressedRow = [this, dy]
    {
        pressedRow->setPositioner (nullptr);
        pressedRow->setTopLeftPosition (pressedRow->getX(), pressedRow->getY() + dy);
    };

    if (moving.size() == 1)
    {
        idx = indexOfRow (pressedRow);
        target = nearestRowSlot (pressedRow);
        movePressedRow();
        dragShadow->toFront (false);
        pressedRow->toFront (false);
        dragShadow->setTopLeftPosition (pressedRow->getPosition());
    }
    else
    {
        for (auto* row : moving)
            row->toFront (false);

        movePressedRow();
        dragShadow->toFront (false);
        dragShadow->setTopLeftPosition (pressedRow->getPosition());
        idx = indexOfRow (moving.back());
        target = nearestRowSlot (moving.back());
    }

    if (idx != target)
        lowestChangedRow = std::min ({ lowestChangedRow, idx, target });

    lastDragY = p.y;
    moveDraggedRows (target, moving, pressedRow);

    if (scroller->autoScroll (event.getEventRelativeTo (scroller).getPosition().x, event.getEventRelativeTo (scroller).getPosition().y, 15, 30))
        beginDragAutoRepeat (50);
}

void LayerController::moveDraggedRows (int target, const std::vector<LayerItem*>& moving, LayerItem* pressed)
{
    if (layerManager == nullptr || moving.empty() || pressed == nullptr)
        return;

    if (moving.size() == 1)
    {
        auto* row = moving.front();
        const int idx = indexOfRow (row);

        if (idx < 0 || target == idx)
            return;

        auto detached = layerManager->detachLayer (row->layer);

        if (detached == nullptr)
            return;

        rows.erase (rows.begin() + idx);

        if (target >= (int) rows.size())
        {
            layerManager->addLayer (detached);
            rows.push_back (row);
        }
        else
        {
            target = std::max (target, 0);
            layerManager->insertLayerAt (detached, target);
            rows.insert (rows.begin() + target, row);
        }

        int y = 0;

        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        {
            if (*it != row)
                animator.animateComponent (*it, { 0, y, (*it)->getWidth(), (*it)->getFullHeight() }, 1.0f, 150, false, 0.5, 0.5, 0);

            y += (*it)->getFullHeight() + 1;
        }

        return;
    }

    for (auto* row : rows)
        row->setComponentID ({});

    pressed->setComponentID ("draggingLayer");
    regroupDraggedRows (moving, pressed);

    int k = 0;
    bool pastPressed = false;

    for (auto it = rows.rbegin(); it != rows.rend() && *it != pressed; ++it)
        if ((*it)->layer->isSelected())
            ++k;

    int above = (pressed->getFullHeight() + 1) * k, below = 0, y = 0;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;
        const auto height = juce::String (row->getHeight());
        const auto width = juce::String (row->getWidth());

        if (row == pressed)
        {
            pastPressed = true;
        }
        else if (! row->layer->isSelected())
        {
            animator.animateComponent (row, { 0, y, row->getWidth(), row->getFullHeight() }, 1.0f, 150, false, 0.5, 0.5, 0);
        }
        else if (! pastPressed)
        {
            animator.cancelAnimation (row, false);
            row->setBounds ("0, draggingLayer.top - " + juce::String (above) + ", left + " + width + ", top + " + height);
            above -= row->getFullHeight() + 1;
        }
        else
        {
            below += row->getFullHeight() + 1;
            animator.cancelAnimation (row, false);
            row->setBounds ("0, draggingLayer.top + " + juce::String (below) + ", left + " + width + ", top + " + height);
        }

        y += row->getFullHeight() + 1;
    }
}

void LayerController::regroupDraggedRows (const std::vector<LayerItem*>& moving, LayerItem* pressed)
{
    juce::ignoreUnused (moving);

    if (layerManager == nullptr || pressed == nullptr || indexOfRow (pressed) < 0)
        return;

    const std::vector<LayerItem*> topDown (rows.rbegin(), rows.rend());
    const int h = std::max (1, pressed->getFullHeight());
    int selectedAbove = 0;
    LayerItem* topmostAbove = nullptr;

    for (auto* row : topDown)
    {
        if (row == pressed)
            break;

        if (row->layer->isSelected())
        {
            topmostAbove = topmostAbove == nullptr ? row : topmostAbove;
            ++selectedAbove;
        }
    }

    const int groupTop = pressed->getY() - (topmostAbove != nullptr ? selectedAbove * topmostAbove->getFullHeight() : 0);
    const double slot = (double) (h / 2 + groupTop) / (double) h;

    // A block dragged above the top or below the bottom of the list keeps to its ends.
    const int k = juce::jlimit (0, (int) rows.size(), (int) slot);

    std::vector<LayerItem*> unselected, selected;

    for (auto* row : topDown)
        (row->layer->isSelected() ? selected : unselected).push_back (row);

    const auto split = unselected.begin() + std::min ((int) unselected.size(), k);
    std::vector<LayerItem*> order (unselected.begin(), split);
    order.insert (order.end(), selected.begin(), selected.end());
    order.insert (order.end(), split, unselected.end());

    rows.assign (order.rbegin(), order.rend());
    syncStackToRows();
}

void LayerController::mouseUp (const juce::MouseEvent& event)
{
    if (draggedSubRow != nullptr)
    {
        releaseSubRow();
        return;
    }

    deleteDragShadow();

    if (scroller == nullptr || layerContainer == nullptr || ! isPhotoLoaded())
        return;

    auto* eventComponent = event.eventComponent;
    auto* sub = eventComponent != nullptr ? dynamic_cast<SubLayerItem*> (eventComponent->getParentComponent()) : nullptr;

    for (auto* row : rows)
        row->dragging = false;

    scroller->mouseUp (event.getEventRelativeTo (scroller));
    stopTimer (holdTimer);

    if (dragging && pressedRow != nullptr && layerManager != nullptr)
    {
        dragging = false;
        syncStackToRows();
        restorePinnedLayer();

        if (lowestChangedRow < noChangedRow)
            startTimer (renderTimer, 160);

        if (sub != nullptr)
        {
            if (sub->parentRow == nullptr)
                return;

            sub->parentRow->layoutSubRows();
        }
        else
        {
            animateRowsIntoPlace();
        }
    }

    if (dynamic_cast<juce::ImageComponent*> (eventComponent) != nullptr && sub != nullptr)
        sub->mouseUp (event.getEventRelativeTo (sub));
}

//==============================================================================
void LayerController::dragSubRow (const juce::MouseEvent& event)
{
    auto* subRow = draggedSubRow;
    auto* parent = draggedSubRowParent;

    if (parent == nullptr || parent->subRowContainer == nullptr || indexIn (parent->subRows, subRow) < 0)
        return;

    if (! subRow->dragging && event.getDistanceFromDragStart() < 4)
        return;

    const int n = (int) parent->subRows.size();

    if (n < 2)
        return;

    subRow->dragging = true;
    parent->animator.cancelAnimation (subRow, false);

    const int kind = subRow->layer->getSubLayerKind();
    int first = -1, last = -1;

    for (int i = 0; i < n; ++i)
        if (parent->subRows[(size_t) i]->layer->getSubLayerKind() == kind)
        {
            first = first < 0 ? i : first;
            last = i;
        }

    const int pointerY = event.getEventRelativeTo (parent->subRowContainer).getPosition().y;
    const int y = juce::jlimit ((n - last) * subRowHeight - 25, (n - first) * subRowHeight - 25, pointerY - grabOffset);
    subRow->setPositioner (nullptr);
    subRow->setTopLeftPosition (0, y);
    subRow->toFront (false);

    const int slot = juce::jlimit (0, n - 1, (y + 12) / subRowHeight);
    parent->moveSubRow (n - 1 - slot, subRow);
}

void LayerController::releaseSubRow()
{
    auto* subRow = draggedSubRow;
    auto* parent = draggedSubRowParent;
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;
    stopTimer (holdTimer);

    if (parent == nullptr || indexIn (parent->subRows, subRow) < 0)
        return;

    const bool moved = subRow->dragging && indexIn (parent->subRows, subRow) != subRowStartIndex;
    subRow->dragging = false;
    parent->layoutSubRows();

    if (moved)
    {
        subRow->layer->notifyChanged (nullptr);
        saveUndoState();
    }
}

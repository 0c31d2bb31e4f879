/*
 * Edits decorations spread over the layers of a stack, where selection belongs to the layer and
 * not to the single item. getAllItems gathers the layers' item lists into one, and findLayerOfItem
 * leads back from an item to its layer, which is also the owner that hears of its changes. Two or
 * more selected items share one upright frame, groupPlacement, computed from their joint bounds
 * and used for painting and hit testing. Arrow keys move the items at once but leave the finished
 * report and the undo state to a timer, so a run of keys ends in one report. Between keys the
 * moved items are kept as references with snapshots of their state before the run.
 */
#include "extras/decorations/SxLayerFunStuffPlacementTool.h"

#include "core/geometry/SxRaster.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "extras/decorations/SxFunItem.h"
#include "widgets/base/SxAppAccess.h"

#include <algorithm>
#include <cmath>

namespace
{
SxStrokePoint pointAt (float x, float y) { return { x, y, 1.0f }; }

// Scales the vector to length 1. A zero length fails the comparison, as does one that is not a
// number, and gives the zero vector instead of a division by it.
SxStrokePoint unitOf (float x, float y)
{
    const float length = std::sqrt (x * x + y * y);
    return length > 0.0f ? pointAt (x / length, y / length) : pointAt (0.0f, 0.0f);
}
} // namespace

//==============================================================================
SxLayerFunStuffPlacementTool::SxLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxFunStuffPlacementTool (name, normal, over, down)
{
    // With the outlines of all items off, paintOverlay outlines an unselected item just while the
    // pointer hovers over it.
    showAllOutlines = false;
    marqueeSelect = true;
    selected = false;
    selectedIndex = 0;
    // There is no single owner to call here: the callback is looked up for each item through its
    // layer.
    callback = nullptr;
    dragMode = modeIdle;
    // The corners are computed before the copy, so that groupAtLastStep starts with the same
    // corners as groupPlacement.
    groupPlacement.updateCorners();
    groupAtLastStep = groupPlacement;
}

SxLayerFunStuffPlacementTool::~SxLayerFunStuffPlacementTool()
{
    stopTimer (nudgeTimerId);
    // Passing null only withdraws this tool from the panel's delegates, so that no layer change is
    // reported to it after its end.
    setLayersPanel (nullptr);
    deleteAllChildren();
}

// Moves the delegate registration from the old panel to the new one. Removing comes before adding,
// so setting the same panel again still leaves one registration; null just unregisters.
void SxLayerFunStuffPlacementTool::setLayersPanel (LayerController* panel)
{
    if (auto* old = layersPanel.getComponent())
        old->removeLayerChangedDelegate (this);

    layersPanel = panel;

    if (panel != nullptr)
        panel->addLayerChangedDelegate (this);
}

//==============================================================================
std::vector<SxPlacement*> SxLayerFunStuffPlacementTool::getAllItems()
{
    std::vector<SxPlacement*> all;
    auto* panel = layersPanel.getComponent();

    if (panel == nullptr || panel->layerManager == nullptr)
        return all;

    auto& stack = *panel->layerManager;

    // The base image layer (index 0) holds no items.
    for (int i = 1; i < stack.getNumLayers(); ++i)
        if (auto* owner = dynamic_cast<SxFunStuffPlacementToolCallback*> (stack.getLayer (i)))
            for (auto* item : owner->getItems (this))
                if (item != nullptr)
                    all.push_back (item);

    // The order is that of the stack, from layer 1 upwards, and within a layer that of its owner's
    // list, whose topmost item is last. The pointers belong to the owners, so the list must be
    // fetched again after anything that may change the stack.
    return all;
}

// Finds the layer by comparing pointers and never reads through item. A pointer to an item that
// has since been removed may therefore be passed, and gives null once no list holds it;
// removeSelectedLayers and reportChanges rely on this.
Layer* SxLayerFunStuffPlacementTool::findLayerOfItem (SxPlacement* item)
{
    auto* panel = layersPanel.getComponent();

    if (item == nullptr || panel == nullptr || panel->layerManager == nullptr)
        return nullptr;

    auto& stack = *panel->layerManager;

    for (int i = 1; i < stack.getNumLayers(); ++i)
    {
        auto* layer = stack.getLayer (i);

        if (auto* owner = dynamic_cast<SxFunStuffPlacementToolCallback*> (layer))
        {
            const auto& items = owner->getItems (this);

            if (std::find (items.begin(), items.end(), item) != items.end())
                return layer;
        }
    }

    return nullptr;
}

SxFunStuffPlacementToolCallback* SxLayerFunStuffPlacementTool::findCallbackOfItem (SxPlacement* item)
{
    // A dynamic_cast of null gives null, so an item without a layer needs no check of its own.
    return dynamic_cast<SxFunStuffPlacementToolCallback*> (findLayerOfItem (item));
}

// All items of a selected layer count as selected together; an item for which no layer is found
// counts as unselected.
bool SxLayerFunStuffPlacementTool::isItemLayerSelected (SxPlacement* item)
{
    auto* layer = findItemLayer (item);
    return layer != nullptr && layer->isSelected();
}

// Builds the selection anew from the layers at each call, so there is no second copy to keep in
// step. remove_if keeps the order of getAllItems, which lets callers pair the result by index with
// snapshots taken in the same order.
std::vector<SxPlacement*> SxLayerFunStuffPlacementTool::selectedItems()
{
    auto items = getAllItems();
    items.erase (std::remove_if (items.begin(), items.end(), [this] (SxPlacement* item)
                                 { return ! isItemLayerSelected (item); }),
                 items.end());
    return items;
}

SxBounds SxLayerFunStuffPlacementTool::getItemsBounds (std::vector<SxPlacement*> items)
{
    // front() must not be called on an empty list, so this case returns first.
    if (items.empty())
        return {};

    auto box = boundsOfItem (*items.front());

    for (size_t i = 1; i < items.size(); ++i)
        unionBounds (box, boundsOfItem (*items[i]));

    return box;
}

//==============================================================================
bool SxLayerFunStuffPlacementTool::isTopEdgeLongEnough (SxPlacement* item)
{
    // The corners are brought up to date first, since the size or centre may have changed since
    // they were last computed. The length is measured in view pixels, so the same item can pass
    // when zoomed in and fail when zoomed out.
    item->updateCorners();
    return distanceBetween (toViewPoint (item->corners[0]), toViewPoint (item->corners[2])) >= minimumTopEdge;
}

// Places the buttons in a row inside the item, spacing below the middle of its top edge and
// parallel to that edge, so that they turn with the item. Reset (4) stands apart at the middle of
// the bottom edge.
SxStrokePoint SxLayerFunStuffPlacementTool::getIconPosition (SxPlacement* item, float spacing, int button)
{
    item->updateCorners();
    const auto c0 = toViewPoint (item->corners[0]), c1 = toViewPoint (item->corners[1]);
    const auto c2 = toViewPoint (item->corners[2]), c3 = toViewPoint (item->corners[3]);
    const float o = (float) item->orientation;
    // View y grows downwards, hence the minus sign. At orientation 0 along is (1, 0) and down is
    // (0, 1), so with a spacing of 34 the row lies 34 pixels below the top edge.
    const auto along = unitOf (std::cos (o), -std::sin (o));
    const auto down = unitOf (std::sin (o), std::cos (o));
    const auto top = midpointOf (c0, c2);
    const auto base = pointAt (top.x + down.x * spacing, top.y + down.y * spacing);
    const auto flags = getFunItemButtons (item);
    // Counts the buttons in the row: close takes a place in any case, and lock and edit share one.
    // With three, the outer two stand a full spacing from the middle; with two, each stands half a
    // spacing away, so that the pair is centred.
    const int n = 1 + (flags.clone ? 1 : 0) + (flags.lock || flags.edit ? 1 : 0);
    const float s = n == 3 ? spacing : spacing / 2.0f;
    const auto at = [&] (float amount)
    { return pointAt (base.x + along.x * amount, base.y + along.y * amount); };

    switch (button)
    {
        case 0:
            // With two buttons, close moves to the side the other leaves free. At a spacing of 34
            // it sits at -17 beside a clone button at 17, or at 17 beside a lock or edit button at
            // -17. On a short top edge the other button is not shown, and close stays in the
            // middle.
            if (n == 2 && isTopEdgeLongEnough (item))
                return at (flags.clone ? -spacing / 2.0f : spacing / 2.0f);
            return base;
        case 1:
            return at (-s);
        case 2:
            return at (s);
        case 4:
            return midpointOf (c1, c3);
        default:
            return base;
    }
}

//==============================================================================
void SxLayerFunStuffPlacementTool::computeGroupFrame (const std::vector<SxPlacement*>& selection)
{
    auto box = SxBounds::empty();

    for (auto* item : selection)
    {
        item->updateCorners();
        unionBounds (box, boundsOfItem (*item));
    }

    if (box == SxBounds::empty())
        return;

    // The edges are taken as inclusive, hence the added 1. Items spanning 10 to 50 and 30 to 120
    // join to a box from 10 to 120, which gives a width of 111 and a centre at 65; fractions of
    // the size are cut off.
    groupPlacement.size = pointAt (std::trunc (box.right - box.left + 1.0f), std::trunc (box.bottom - box.top + 1.0f));
    groupPlacement.center = pointAt ((box.right + box.left) / 2.0f, (box.bottom + box.top) / 2.0f);
    groupPlacement.orientation = 0.0;
    groupPlacement.updateCorners();
}

void SxLayerFunStuffPlacementTool::setSelected (bool shouldBeSelected)
{
    // Calls the base of the direct base class on purpose: SxFunStuffPlacementTool's own version
    // would select the first item when none is selected.
    SxPlacementTool::setSelected (shouldBeSelected);

    if (! shouldBeSelected)
        return;

    const auto selection = selectedItems();

    if (selection.size() > 1)
        computeGroupFrame (selection);
}

void SxLayerFunStuffPlacementTool::updateOptionsPanel (const std::vector<SxPlacement*>& selection)
{
    // Uses the opacity to show the options for exactly one selected item; with none or several
    // they turn fully transparent, but the component is not hidden.
    if (toolUIComponent != nullptr)
        toolUIComponent->setAlpha (selection.size() == 1 ? 1.0f : 0.0f);
}

void SxLayerFunStuffPlacementTool::layerChanged (Layer*)
{
    repaintDocument();
    const auto selection = selectedItems();
    updateOptionsPanel (selection);
    // Reset before the count is checked, so that the frame of a former group does not outlive it
    // when one item or none remains selected.
    groupPlacement = SxPlacement();
    groupPlacement.updateCorners();

    if (selection.size() > 1)
        computeGroupFrame (selection);
}

void SxLayerFunStuffPlacementTool::selectItemLayer (SxPlacement* item, bool extend)
{
    groupPlacement = SxPlacement();
    groupPlacement.updateCorners();
    auto* panel = layersPanel.getComponent();

    if (panel == nullptr)
        return;

    if (item == nullptr)
    {
        // Clearing the selection is left to the panel, which also gets extend and so can tell a
        // plain click on empty space from an extending one.
        panel->selectLayer (nullptr, extend);
        return;
    }

    auto* layer = findLayerOfItem (item);

    if (layer == nullptr || (layer->isSelected() && ! extend))
        return;

    // Selected with extend: the panel takes it out of the selection.
    panel->selectLayer (layer, extend);
    // The selection is fetched only now, after the panel has changed it, so that the frame fits
    // the new set of items.
    computeGroupFrame (selectedItems());
}

void SxLayerFunStuffPlacementTool::removeSelectedLayers()
{
    // The list is taken once, before anything is removed, so later entries may point to items that
    // are already gone. They are only passed to findLayerOfItem, which compares them and does not
    // read them.
    for (auto* item : selectedItems())
    {
        // Fetched anew in each round, since a removal may lead to the panel itself going away.
        auto* panel = layersPanel.getComponent();

        if (panel == nullptr)
            return;

        // The second item of a layer already removed finds no layer.
        if (auto* layer = findLayerOfItem (item))
            panel->removeLayer (layer);
    }
}

void SxLayerFunStuffPlacementTool::resetSelectedItems()
{
    for (auto* item : selectedItems())
        if (auto* owner = findCallbackOfItem (item))
            owner->resetItem (item);
}

void SxLayerFunStuffPlacementTool::notifyItemSelected()
{
    const auto selection = selectedItems();

    // Only a single selected item is announced; for an empty selection or a group no owner is
    // called.
    if (selection.size() == 1)
        if (auto* owner = findCallbackOfItem (selection.front()))
            owner->itemSelected (this, selection.front());
}

// Tells the owner of each item about its change. Entry j of previous belongs to items[j], and an
// item without an entry gets its present state as the previous one. All items must still exist on
// entry, as their bounds are read before the first owner is called.
void SxLayerFunStuffPlacementTool::reportChanges (const std::vector<SxPlacement*>& items, const std::vector<SxPlacement>& previous, bool finished)
{
    // The joint area is computed once, before any owner can change the items, so each call carries
    // the same region.
    auto area = SxBounds::empty();

    for (auto* item : items)
        unionBounds (area, boundsOfItem (*item));

    const juce::Component::SafePointer<juce::Component> alive (this);

    for (size_t j = 0; j < items.size(); ++j)
    {
        // An owner may change the stack as it is told: each item is looked up again, and
        // one whose layer is gone is skipped.
        auto* item = items[j];
        const auto now = getAllItems();

        if (std::find (now.begin(), now.end(), item) == now.end())
            continue;

        if (auto* owner = findCallbackOfItem (item))
            owner->placementChanged (this, item, j < previous.size() ? previous[j] : SxPlacement (*item), area, finished);

        // An owner may delete this tool while it is being told; from then on no member may be
        // touched, so the loop and the undo state are given up.
        if (alive == nullptr)
            return;
    }

    // Saved once after all owners have been told, so that a change to several items makes one undo
    // step.
    if (finished)
        saveUndoState();
}

void SxLayerFunStuffPlacementTool::reportSelectionChange (bool finished)
{
    // Pairs by index, so pressSnapshots must have been filled in the order of selectedItems() and
    // the selection must not have changed since.
    reportChanges (selectedItems(), pressSnapshots, finished);
}

void SxLayerFunStuffPlacementTool::reportNudge (bool finished)
{
    const auto all = getAllItems();
    std::vector<SxPlacement*> items;
    std::vector<SxPlacement> previous;

    // Item and snapshot are added together or not at all. If the second of three nudged items is
    // gone, the lists hold the first and third items with the first and third snapshots, and
    // reportChanges still pairs them rightly.
    for (size_t i = 0; i < nudgedItems.size() && i < nudgeSnapshots.size(); ++i)
        if (auto* item = fetchIn (all, nudgedItems[i]))
        {
            items.push_back (item);
            previous.push_back (nudgeSnapshots[i]);
        }

    reportChanges (items, previous, finished);
}

//==============================================================================
bool SxLayerFunStuffPlacementTool::hitTest (const SxStrokePoint& imagePoint, const SxStrokePoint& viewPoint)
{
    const auto all = getAllItems();

    for (auto* item : all)
    {
        // This loop also serves the checks below: selected items are among these, so their corners
        // are current when they are compared.
        item->updateCorners();

        if (item->containsPoint (imagePoint))
            return true;
    }

    const auto selection = selectedItems();
    // Measured in view pixels, so that a handle can be hit from the same distance on the screen at
    // each zoom. The limit is exclusive: 14.9 pixels hits, 15 does not.
    const auto near = [&viewPoint, this] (const SxStrokePoint& imagePt)
    { return distanceBetween (toViewPoint (imagePt), viewPoint) < hitRadius; };

    if (selection.size() > 1)
    {
        groupPlacement.updateCorners();

        for (const auto& corner : groupPlacement.corners)
            if (near (corner))
                return true;

        // The gaps between the items of a group count as well, although no item contains the point
        // there.
        if (groupPlacement.containsPoint (imagePoint))
            return true;

        if (groupEdgeHandles)
            for (int handle = 4; handle < 8; ++handle)
                if (near (groupPlacement.getHandlePoint (handle)))
                    return true;

        return false;
    }

    if (selection.size() == 1)
    {
        auto* item = selection.front();

        for (const auto& corner : item->corners)
            if (near (corner))
                return true;

        if (showEdgeHandles)
            for (int handle = 4; handle < 8; ++handle)
                if (near (item->getHandlePoint (handle)))
                    return true;

        const auto nearButton = [&] (int button)
        { return distanceBetween (getIconPosition (item, buttonSpacing, button), viewPoint) < hitRadius; };

        return (showCloseButton && nearButton (0)) || (showEditButton && nearButton (1)) || (showCloneButton && nearButton (2))
               || item->containsPoint (imagePoint);
    }

    return false;
}

//==============================================================================
void SxLayerFunStuffPlacementTool::paintSideHandles (juce::Graphics& g, juce::Rectangle<int> imageRect, const SxTransform& item)
{
    paintEdgeHandles (g, imageRect, item);
}

void SxLayerFunStuffPlacementTool::paintItemFrame (juce::Graphics& g, juce::Rectangle<int> imageRect, const SxTransform* placement, bool withHandles, bool withSideHandles, bool locked, float alpha)
{
    if (placement == nullptr)
        return;

    // Works on a copy, because the corners must be updated and the caller's placement is const.
    auto item = *placement;
    item.updateCorners();

    if (! withHandles)
    {
        juce::Path frame;
        addFrame (frame, item);
        paintFaintFrames (g, frame, locked, alpha);
        return;
    }

    // Clamped before the cast, since a byte would wrap round: a scale of 255 at alpha 0.5 gives
    // 127. The byte type matters too, because withAlpha taking a float expects 0 to 1.
    const auto alphaOf = [alpha] (float scale)
    { return (juce::uint8) juce::jlimit (0, 255, (int) std::trunc (alpha * scale)); };
    const auto grey = (juce::uint8) (locked ? 140 : 200);
    // The black line goes first and is one pixel wider than the grey one on top, so a dark rim of
    // half a pixel stays on each side and the frame can be seen on light and dark pictures.
    strokeFrame (g, item, juce::Colours::black.withAlpha (alphaOf (100.0f)), 3.0f);
    strokeFrame (g, item, juce::Colour (grey, grey, grey, alphaOf (255.0f)), 2.0f);
    paintDiscs (g, item, 12.0f, 10.0f, juce::Colours::white);

    if (withSideHandles)
        paintSideHandles (g, imageRect, item);
}

void SxLayerFunStuffPlacementTool::paintFaintFrames (juce::Graphics& g, const juce::Path& frames, bool locked, float alpha)
{
    if (frames.isEmpty())
        return;

    const auto alphaOf = [alpha] (float scale)
    { return (juce::uint8) juce::jlimit (0, 255, (int) std::trunc (alpha * scale)); };
    const auto grey = (juce::uint8) (locked ? 140 : 200);
    // Both strokes take the whole path at once, so lines of different items that cross do not add
    // up to a darker spot. At alpha 0.5 the black has opacity 22 and the grey 127, each out of
    // 255.
    g.setColour (juce::Colours::black.withAlpha (alphaOf (45.0f)));
    g.strokePath (frames, juce::PathStrokeType (3.0f));
    g.setColour (juce::Colour (grey, grey, grey, alphaOf (255.0f)));
    g.strokePath (frames, juce::PathStrokeType (1.0f));
}

// Grows an empty box by both ends of the drag, so the direction does not matter: from (100, 80) to
// (40, 120) the box runs from 40 to 100 across and from 80 to 120 down.
SxBounds SxLayerFunStuffPlacementTool::marqueeBox() const
{
    auto box = SxBounds::empty();
    box.expandToInclude (previousPoint);
    box.expandToInclude (marqueeCorner);
    return box;
}

void SxLayerFunStuffPlacementTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect)
{
    if (document == nullptr)
        return;

    if (auto* app = getAppComponentAccess(); ! paintWhileRendering && app != nullptr && app->isRendering())
        return;

    const auto all = getAllItems();
    const auto selection = selectedItems();
    const auto* hovered = getHoveredItem();

    // The faint frames at alpha 0.5 (every unselected item while all are outlined, every
    // selected item of a group) are stroked together, by lock state.
    juce::Path faint[2];

    for (auto* item : all)
    {
        item->updateCorners();
        const bool locked = getFunItemButtons (item).locked;

        if (std::find (selection.begin(), selection.end(), item) != selection.end())
        {
            // A lone selected item is left out here because it gets the full frame with handles
            // further down.
            if (selection.size() > 1)
                addFrame (faint[locked ? 1 : 0], *item);

            continue;
        }

        // Skipped while all outlines are shown, since the item would then be stroked twice, and
        // once the pointer has left the view, where a remembered hovered item no longer counts.
        if (item == hovered && ! showAllOutlines && showHoverOutline && pointerInView)
            paintItemFrame (g, imageRect, item, false, false, locked, 0.65f);

        if (showAllOutlines)
            addFrame (faint[locked ? 1 : 0], *item);
    }

    paintFaintFrames (g, faint[0], false, 0.5f);
    paintFaintFrames (g, faint[1], true, 0.5f);

    if (selection.size() > 1)
    {
        paintItemFrame (g, imageRect, &groupPlacement, true, false, false, 1.0f);
    }
    else if (selection.size() == 1)
    {
        auto* item = selection.front();
        const auto flags = getFunItemButtons (item);
        paintItemFrame (g, imageRect, item, true, flags.freeForm, flags.locked, 1.0f);

        paintFunItemButtons (g, item, isTopEdgeLongEnough (item), [this, item] (int button)
                             { return getIconPosition (item, buttonSpacing, button); });
    }

    if (dragMode == modeMarquee)
    {
        const auto box = marqueeBox();
        const auto a = toViewPoint (pointAt (box.left, box.top)), b = toViewPoint (pointAt (box.right, box.bottom));
        // The marquee is kept in picture pixels and converted for painting, so it stays on the
        // same part of the picture when the view is zoomed.
        auto view = juce::Rectangle<float> (a.x, a.y, std::trunc (b.x - a.x + 1.0f), std::trunc (b.y - a.y + 1.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 85));
        g.fillRect (view);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 55));
        g.drawRect (view, 1.0f);

        // The two outer lines, one and two pixels outside the box, are left out while the marquee
        // has no extent yet.
        if (! box.isEmpty())
        {
            view = view.expanded (1.0f);
            g.setColour (juce::Colours::white);
            g.drawRect (view, 1.0f);
            view = view.expanded (1.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 55));
            g.drawRect (view, 1.0f);
        }
    }
}

//==============================================================================
float SxLayerFunStuffPlacementTool::marginFor (const std::vector<SxPlacement*>& items) const
{
    const bool wide = items.size() > 1 || (items.size() == 1 && getFunItemButtons (items.front()).freeForm);
    // Divides a distance in view pixels by the zoom to get picture pixels: 25 becomes 50 at zoom
    // 0.5 and 12.5 at zoom 2. safeZoom never gives zero, so the division holds without a document
    // too.
    return (wide ? 95.0f : 25.0f) / safeZoom();
}

bool SxLayerFunStuffPlacementTool::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isCommandDown() && ! mods.isAltDown();

    if (plain && (code == juce::KeyPress::rightKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
    {
        ++nudgeCount;
        // The first 20 presses or key repeats move by one picture pixel, later ones by five, so 25
        // repeats move the items 20 + 5 * 5 = 45 pixels. keyStateChanged sets the count back on
        // release.
        const float step = nudgeCount <= 20 ? 1.0f : 5.0f;

        const auto all = getAllItems();

        // Only the first key of a run takes references and snapshots. Later keys move that same
        // set, and the snapshots keep the state before the whole run, which the final report
        // passes as the previous one.
        if (! nudging)
        {
            // Kept as references into the whole list, where each key finds them again.
            nudgedItems.clear();
            nudgeSnapshots.clear();

            for (auto* item : selectedItems())
            {
                nudgedItems.push_back (refIn (all, item));
                nudgeSnapshots.push_back (*item);
            }
        }

        std::vector<SxPlacement*> nudged;

        for (const auto& ref : nudgedItems)
            if (auto* item = fetchIn (all, ref))
                nudged.push_back (item);

        const auto oldBox = getItemsBounds (nudged);
        const float dx = code == juce::KeyPress::rightKey ? step : (code == juce::KeyPress::leftKey ? -step : 0.0f);
        const float dy = code == juce::KeyPress::downKey ? step : (code == juce::KeyPress::upKey ? -step : 0.0f);

        for (auto* item : nudged)
        {
            item->center = pointAt (item->center.x + dx, item->center.y + dy);
            item->updateCorners();
        }

        auto area = getItemsBounds (nudged);
        // The box from before the move is included, so that the place the items have left is
        // refreshed as well.
        unionBounds (area, oldBox);
        area = grownBy (area, marginFor (nudged));
        const juce::Component::SafePointer<juce::Component> alive (this);

        if (reportWhileDragging)
            reportNudge (false);

        // reportNudge calls the owners, which may delete this tool. The key still counts as used,
        // but no member may be touched any more.
        if (alive == nullptr)
            return true;

        renderArea (area, true);

        // The report follows a second after the key's release; should the release not
        // arrive (the application keeps key changes for the selected layer while a render
        // runs), a second after the last press once no arrow key is held, so that presses
        // are never held off for good.
        startNudgeTimer();
        nudging = true;
        return true;
    }

    if (! mods.isAnyModifierKeyDown() && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        if (auto* panel = layersPanel.getComponent())
        {
            // The panel's own remove action, as its remove button gives it.
            juce::ImageButton removeButton ("removeLayerButton");
            panel->controlChanged (&removeButton);
        }

        return false;
    }

    return false;
}

// The release of any key counts, as the call does not say which one it was. The step goes back to
// one pixel and the wait starts again, but nudging stays true, so a press within that wait
// continues the same run.
bool SxLayerFunStuffPlacementTool::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown || ! nudging)
        return false;

    nudgeCount = 0;
    startNudgeTimer();
    return true;
}

void SxLayerFunStuffPlacementTool::timerCallback (int timerId)
{
    // A JUCE timer repeats until it is stopped; stopping it first makes each start good for one
    // call.
    stopTimer (timerId);

    if (timerId != nudgeTimerId || restartNudgeTimerIfEarly())
        return;

    // A held key goes on nudging, however long the renders between its repeats take.
    if (isArrowKeyHeld())
    {
        startNudgeTimer();
        return;
    }

    const juce::Component::SafePointer<juce::Component> alive (this);
    reportNudge (true);

    // Ends the run, so that the next arrow key takes fresh snapshots. It is cleared only if the
    // tool has survived its owners' calls.
    if (alive != nullptr)
        nudging = false;
}

void SxLayerFunStuffPlacementTool::buttonClicked (juce::Button* button)
{
    // Reset is handled here because each selected item may have a different owner; other buttons,
    // and null, go on to SxPlacementTool.
    if (button != nullptr && button->getName() == "resetToolButton")
        resetSelectedItems();
    else
        SxPlacementTool::buttonClicked (button);
}

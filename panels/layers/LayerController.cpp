/*
 * Runs a panel that shows a layer manager's layers as a scrolling list of rows and turns clicks
 * and menu choices into changes of both. The vector rows runs from the bottom layer up while the
 * screen shows it top down, and after a rebuild rows[i] stands for the manager's layer i + 1, as
 * layer 0 gets no row. update() has to run first, because it creates the scroller and container
 * the other methods need. Adding hands the layer to the manager before a row is made; removing
 * deletes the row before its layer. Selection passes through selectRow, which tells the manager,
 * the settings delegate, the rows and the listeners in that order.
 */
#include "panels/layers/LayerController.h"

#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/layers/SxLayerRegistry.h"
#include "effects/layers/SxSubLayer.h"
#include "panels/layers/CompositeModeLayerItem.h"
#include "panels/layers/LayerItem.h"
#include "panels/layers/LayerPanelLook.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"

#include <algorithm>

namespace
{
constexpr const char* subLayerEntryPrefix = "gSubLayerEffectRegistry";

// Null when no application services are installed or they have no callback, so callers test the
// result before use.
LayerCallback* appHost()
{
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getAppLayerCallback() : nullptr;
}

/** Lets the application drop pictures the layers about to go own (the view may show one). */
void announceLayerDeletion()
{
    if (auto* services = getLayerAppServices())
        services->layersWillBeDeleted();
}

/** The picture buttons of the title bar, set up the same way. */
SxImageButton* makeTitleButton (const juce::String& name, const juce::String& imageName, const juce::String& downImageName, bool keepProportions)
{
    auto* button = new SxImageButton (name);
    const auto normal = getKitImage (imageName);
    // The normal picture also serves for the pointer-over state; only a pressed button looks
    // different.
    button->setKitImages (false, true, keepProportions, normal, 1.0f, {}, normal, 1.0f, {}, getKitImage (downImageName), 1.0f, {}, 0.0f);
    return button;
}

/** A layer and all it holds, named as a copy of the original. */
std::unique_ptr<Layer> makeCopy (Layer& original)
{
    auto copy = original.createInstance();

    if (copy != nullptr)
    {
        copy->copyFrom (&original);
        // Set after copyFrom, so the name holds whatever copyFrom brings over: "Sky" gives "Sky
        // copy".
        copy->layerName = original.getLayerName() + " copy";
    }

    return copy;
}

/** A copy of a sub-layer, only when the copy can serve as a sub-layer. */
std::unique_ptr<Layer> makeSubLayerCopy (Layer& original)
{
    auto copy = original.createInstance();
    // Tested before any data is copied: an instance that is no SubLayer is dropped here, when the
    // unique_ptr goes out of scope.
    auto* asSubLayer = dynamic_cast<SubLayer*> (copy.get());

    if (asSubLayer == nullptr)
        return nullptr;

    // copyFrom marks the copy changed as well; the sub-layer's own copy takes its class's data.
    copy->copyFrom (&original);
    asSubLayer->copySubLayerFrom (original);
    copy->layerName = original.getLayerName() + " copy";
    return copy;
}
} // namespace

//==============================================================================
void installLayerRowFactory()
{
    // Chooses the row class by layer. The blend-mode row gets a pointer to the layer's own
    // compositeMode field, which is one reason why a row has to be deleted before its layer.
    setLayerRowFactory ([] (Layer& layer) -> std::unique_ptr<juce::Component>
                        {
                            std::unique_ptr<LayerItem> row;

                            if (layer.usesCompositeModeItem())
                                row = std::make_unique<CompositeModeLayerItem> (&layer, &layer.compositeMode);
                            else
                                row = std::make_unique<LayerItem> (&layer);

                            if (layer.isAlwaysRendered())
                                row->hideVisibilityButton();

                            return row; });
}

//==============================================================================
LayerController::LayerController()
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setColor (packedKitFromColour (layerPanelColour));

    // Without services maxLayerCount keeps its initial value. A negative count means no limit
    // wherever it is tested.
    if (auto* services = getLayerAppServices())
        maxLayerCount = services->getMaxLayerCount();

    installLayerRowFactory();
}

// Timers and animations act on the rows, so they stop before the components are deleted. The
// call-out is closed while the panel is still whole, with its dismiss callback cleared first.
LayerController::~LayerController()
{
    for (int id : { holdTimer, fadeTimer, renderTimer })
        stopTimer (id);

    animator.cancelAllAnimations (false);
    closeSubLayerCallOut();

    // A menu still open would outlive the panel and report to it: it goes first.
    delete openMenu.getComponent();
    deleteAllChildren();
}

//==============================================================================
bool LayerController::isPhotoLoaded() const
{
    auto* host = appHost();
    return host != nullptr && host->getSourceImage() != nullptr;
}

// Called at the end of an edit, once layers and rows agree again, so the stored state is the
// finished one. Does nothing without a host.
void LayerController::saveUndoState() const
{
    if (auto* host = appHost())
        host->saveUndoState();
}

void LayerController::notifyListeners (Layer* layer)
{
    // A listener may remove itself while it is told.
    const auto listeners = layerChangedDelegates;

    for (auto* listener : listeners)
        listener->layerChanged (layer);
}

void LayerController::refreshRows()
{
    for (auto* row : rows)
        row->update();
}

// Looks at top-level rows only. A sub-layer's row lives in its parent's subRows and gives -1, as
// does a null or unknown row.
int LayerController::indexOfRow (const LayerItem* row) const
{
    const auto found = std::find (rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : (int) (found - rows.begin());
}

// A limit of 5 is reached with five rows; sub-layer rows do not count. A negative limit is never
// reached.
bool LayerController::isFull() const { return maxLayerCount >= 0 && (int) rows.size() >= maxLayerCount; }

// Only ever switches the button off. removeSelection and updateAddLayerButton switch it on again
// when there is room.
void LayerController::disableAddWhenFull()
{
    if (isFull() && addLayerButton != nullptr)
        addLayerButton->setEnabled (false);
}

// Asks the layer for its row and hands back a raw pointer. The caller must add the row to
// layerContainer, which then deletes it with its other children in rebuildRows, unless removeRow
// or removeSelection deletes it earlier.
LayerItem* LayerController::makeRow (Layer& layer)
{
    auto made = layer.createListItem();
    auto* row = dynamic_cast<LayerItem*> (made.get());

    if (row == nullptr)
    {
        // Another factory made something that is no row: the panel's own takes over.
        installLayerRowFactory();
        made = layer.createListItem();
        row = dynamic_cast<LayerItem*> (made.get());
    }

    jassert (row != nullptr);
    made.release();
    row->owner = this;
    return row;
}

// Prepares a row for a layer the manager has just accepted. It is not in rows yet: the caller
// inserts it at the right index and calls animateRowsIntoPlace, whose fade timer makes it visible.
// A head height of 61 gives the bounds "0, 1, left + parent.width, top + 61".
LayerItem* LayerController::makeNewRow (Layer& layer)
{
    auto* row = makeRow (layer);
    row->setName (juce::String::formatted ("Layer%d", (int) rows.size() - 1));
    row->setBounds ("0, 1, left + parent.width, top + " + juce::String (row->getHeadHeight()));
    layerContainer->addAndMakeVisible (row);
    row->buildRow();
    row->setAlpha (0.0f); // fades in once the rows are in place
    return row;
}

// Walks from the last row to the first, so rows.front() ends up in front: for A, B, C the calls
// run C, B, A. A row lower on the screen thus covers the ones above it while they slide. The false
// keeps keyboard focus where it is.
void LayerController::bringRowsToFront()
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        (*it)->toFront (false);
}

//==============================================================================
void LayerController::update()
{
    // The fixed parts are built once, on the first call; the rows are made anew on each call. Row
    // pointers taken before an update() are therefore dead after it.
    if (scroller == nullptr)
        buildPanel();

    rebuildRows();
}

void LayerController::buildPanel()
{
    if (scroller != nullptr)
        return;

    auto* titleBar = new SxColorComponent();
    // This ID is what "titleBar.bottom" refers to in the bounds of the list background and the
    // scroller, so all three have to change together.
    titleBar->setComponentID ("titleBar");
    titleBar->setColor (packedKitFromColour (layerPanelColour));
    titleBar->setBounds ("0,0,parent.width,30");
    addAndMakeVisible (titleBar);

    auto* title = new SxLabel ({}, {});
    title->setFont (juce::Font (15.0f, juce::Font::plain));
    title->setColour (juce::Label::textColourId, juce::Colours::white);
    title->setJustificationType (juce::Justification::left);
    title->setText ("LAYERS", juce::dontSendNotification);
    title->setBounds ("4, 1, 95, top + 30");
    addAndMakeVisible (title);

    struct TitleButton
    {
        const char* name;
        SxUiImageName image, down;
        bool keepProportions;
        const char* bounds;
        const char* tooltip;
        juce::ImageButton** member;
    };

    // Each entry also names the member that receives its button. The buttons are 35 wide and 35
    // apart: in a panel 300 wide they start at 150, 185, 220 and 255, leaving 10 pixels at the
    // right. They start at -6 and are 44 high, so they reach past the 30 pixel bar on both sides.
    const TitleButton titleButtons[] = {
        { "addSubLayerButton", uiImageToolMLayerFx, uiImageToolMLayerFxDown, false, "parent.width - 150, -6, left + 35, top + 44", "Add an effect to the selected layer source", &addSubLayerButton },
        { "addLayerButton", uiImageToolMAdd, uiImageToolMAddDown, false, "parent.width - 115, -6, left + 35, top + 44", "Add a layer using one of the included layer styles", &addLayerButton },
        { "removeLayerButton", uiImageToolMDelete, uiImageToolMDeleteDown, true, "parent.width - 80, -6, left + 35, top + 44", "Delete the selected layer", &removeLayerButton },
        { "duplicateLayerButton", uiImageToolMLayerDuplicate, uiImageToolMLayerDuplicateDown, true, "parent.width - 45, -6, left + 35, top + 44", "Duplicate the chosen layer or reset layers to default", &duplicateLayerButton },
    };

    for (const auto& entry : titleButtons)
    {
        auto* button = makeTitleButton (entry.name, entry.image.name, entry.down.name, entry.keepProportions);
        // Clicks arrive in controlChanged, which tells the buttons apart by the names in the
        // table.
        button->addListener (this);
        button->setBounds (entry.bounds);
        button->setTooltip (entry.tooltip);
        addAndMakeVisible (button);
        *entry.member = button;
    }

    auto* listBackground = new SxColorComponent();
    listBackground->setName ("layerColorComponent");
    listBackground->setColor (packedKitFromColour (layerListColour));
    listBackground->setBounds ("1, titleBar.bottom, parent.width-1, parent.height-1");
    addAndMakeVisible (listBackground);

    layerContainer = new SxComponent ("layerContainer");
    layerContainer->setComponentID ("layerContainer");
    // A starting height only; rebuildRows and resized replace it with one that suits the rows.
    layerContainer->setSize (getWidth(), 1000);

    scroller = new SxScroller ("ImageListScroller");
    scroller->horizontalDrag = false;
    scroller->setComponentID ("scrollerComponent");
    // With true the panel also hears the mouse events of components nested in the scroller, so a
    // press on a row reaches it too.
    scroller->addMouseListener (this, true);
    scroller->setInterceptsMouseClicks (true, true);
    scroller->setBounds ("1, titleBar.bottom, parent.width-1, parent.height-1");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (layerContainer, true);
    addAndMakeVisible (scroller);
}

// Throws the rows away and makes them again from the manager's layers. The three pointers are
// cleared first because the rows they may point to are deleted just below.
void LayerController::rebuildRows()
{
    pressedRow = nullptr;
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;

    if (layerContainer != nullptr)
    {
        // Cancelled before the delete, so no animation is left with a row that is gone. The false
        // leaves the rows where they are instead of jumping to their targets.
        animator.cancelAllAnimations (false);
        layerContainer->deleteAllChildren();
        dragShadow = nullptr; // a child of the container
    }

    rows.clear();

    if (layerManager != nullptr && scroller != nullptr)
    {
        int y = 0;

        // Runs from the top layer down so that y can grow with it. With four layers it takes 3, 2
        // and 1, named "Layer2", "Layer1" and "Layer0"; layer 0 is left out.
        for (int s = layerManager->getNumLayers() - 1; s >= 1; --s)
        {
            auto* row = makeRow (*layerManager->getLayer (s));
            row->setName (juce::String::formatted ("Layer%d", s - 1));
            row->setBounds ("0, " + juce::String (y) + ", left + parent.width, top + " + juce::String (row->getFullHeight()));
            layerContainer->addAndMakeVisible (row);
            row->buildRow();
            row->update();
            rows.push_back (row);
            y += row->getFullHeight() + 1;
        }

        // The rows were collected top down; the other methods expect the lowest layer at index 0.
        std::reverse (rows.begin(), rows.end());

        // Rows that fit let the container fill the scroller. Otherwise it takes the exact height
        // of the rows and scrolls: in a scroller 400 high, 310 fills and 434 scrolls. The
        // positioner has to go first, or it could set the height back to the parent's.
        if (y < scroller->getHeight())
        {
            layerContainer->setBounds ("0, 0, left + parent.width, top + parent.height");
        }
        else
        {
            layerContainer->setPositioner (nullptr);
            layerContainer->setSize (getWidth(), y);
        }

        if (removeLayerButton != nullptr)
        {
            const auto selected = layerManager->getSelectedLayers();
            // all_of is true for an empty list, hence the separate test: with nothing selected the
            // button stays enabled. One removable layer among pinned ones is enough too, as
            // removeSelection skips the pinned ones.
            const bool allPinned = ! selected.empty() && std::all_of (selected.begin(), selected.end(), [] (Layer* l)
                                                                      { return l->isPinnedToBottom(); });
            removeLayerButton->setEnabled (! allPinned);
        }

        if (rows.empty())
            scroller->setViewPosition (0, 0);
        else
            scrollToSelectedRow();
    }

    updateSubLayerButton();
}

// Applies the height rule of rebuildRows to the present rows. The methods here also call it
// directly after adding, removing or unfolding rows, since the panel's own size has not changed
// then. It returns early before buildPanel has run.
void LayerController::resized()
{
    if (scroller == nullptr || layerContainer == nullptr)
        return;

    int total = 0;

    for (auto* row : rows)
        total += row->getFullHeight() + 1;

    if (total < scroller->getHeight())
    {
        layerContainer->setBounds ("0, 0, left + parent.width, top + parent.height");
    }
    else
    {
        layerContainer->setPositioner (nullptr);
        layerContainer->setSize (scroller->getWidth(), total);
    }
}

// Slides the rows to their places, last row at the top, with one pixel between them: heights of
// 40, 61 and 40 give y 0, 41 and 103. Each row keeps its present alpha, so a new row stays
// transparent while it moves.
void LayerController::animateRowsIntoPlace()
{
    int y = 0;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        auto* row = *it;
        row->layoutSubRows();
        // A relative position would compete with the animation for the row's bounds, so it is
        // dropped first.
        row->setPositioner (nullptr);
        animator.animateComponent (row, { 0, y, row->getWidth(), row->getFullHeight() }, row->getAlpha(), 150, false, 0.5, 0.5, 0);
        y += row->getFullHeight() + 1;
    }

    // 25 ms longer than the slide, so the fade starts once the rows have arrived.
    startTimer (fadeTimer, 175);
}

// Scrolls just far enough to show the selected row and leaves the view alone when the row is
// already inside. With a view from 0 to 300, a row from 350 to 411 moves the view to 111.
void LayerController::scrollToSelectedRow()
{
    auto* selected = getSelectedRow();

    if (scroller == nullptr || selected == nullptr || layerContainer == nullptr)
        return;

    // A selected sub-row has its bounds in its own parent's coordinates; they are converted to the
    // container's to compare with the view.
    const auto r = layerContainer->getLocalArea (selected->getParentComponent(), selected->getBounds());
    const auto v = scroller->getViewArea();

    if (r.getY() < v.getY())
        scroller->setViewPosition (0, r.getY());
    else if (r.getBottom() > v.getBottom())
        scroller->setViewPosition (0, std::max (0, r.getBottom() - v.getHeight()));
}

//==============================================================================
LayerItem* LayerController::getSelectedRow() const
{
    // The search goes from the lowest layer up and tries a row's sub-rows before the row itself.
    // With several layers selected it gives the first match, not the latest click.
    for (auto* row : rows)
    {
        for (auto* subRow : row->subRows)
            if (subRow->layer->isSelected())
                return subRow;

        if (row->layer->isSelected())
            return row;
    }

    return nullptr;
}

// Finds the row that would receive a new sub-layer. Just one layer may be selected: a row counts
// for itself, a sub-row for its parent, so an effect can be added next to a selected one. A row
// selected together with its own sub-row counts 2 and gives null.
LayerItem* LayerController::getSubLayerTargetRow() const
{
    int count = 0;
    LayerItem* candidate = nullptr;

    for (auto* row : rows)
    {
        if (row->layer->isSelected())
        {
            ++count;
            candidate = row;
        }

        for (auto* subRow : row->subRows)
            if (subRow->layer->isSelected())
            {
                ++count;
                candidate = row;
            }
    }

    if (count != 1 || candidate == nullptr)
        return nullptr;

    // Accepting sub-layers on one side, before or after, is enough here. Whether a particular one
    // fits is asked with acceptsSubLayer when the menu is built.
    return candidate->layer->acceptsBeforeSubLayers() || candidate->layer->acceptsAfterSubLayers() ? candidate : nullptr;
}

// Tries the top-level rows first, then the sub-rows. Null for a layer that has no row, such as the
// manager's layer 0.
LayerItem* LayerController::findRowForLayer (Layer* layer) const
{
    if (layer == nullptr)
        return nullptr;

    for (auto* row : rows)
        if (row->layer == layer)
            return row;

    for (auto* row : rows)
        for (auto* subRow : row->subRows)
            if (subRow->layer == layer)
                return subRow;

    return nullptr;
}

// Hidden when there is nothing to offer, greyed when no single target row exists. It depends on
// the selection, so the code that changes the selection calls it afterwards.
void LayerController::updateSubLayerButton()
{
    if (addSubLayerButton == nullptr)
        return;

    const bool any = ! getSubLayerPrototypes().empty();
    addSubLayerButton->setVisible (any);
    addSubLayerButton->setEnabled (any && getSubLayerTargetRow() != nullptr);
}

// Unlike disableAddWhenFull this sets the button both ways. Without a limit, or before the title
// bar exists, it changes nothing.
void LayerController::updateAddLayerButton()
{
    if (maxLayerCount < 0 || addLayerButton == nullptr || duplicateLayerButton == nullptr || removeLayerButton == nullptr)
        return;

    addLayerButton->setEnabled ((int) rows.size() < maxLayerCount);
}

// Removing first keeps a listener in the list once, so it is told once per change; adding it again
// moves it to the end. Null is not stored.
void LayerController::addLayerChangedDelegate (LayerChangedDelegate* listener)
{
    removeLayerChangedDelegate (listener);

    if (listener != nullptr)
        layerChangedDelegates.push_back (listener);
}

void LayerController::removeLayerChangedDelegate (LayerChangedDelegate* listener)
{
    layerChangedDelegates.erase (std::remove (layerChangedDelegates.begin(), layerChangedDelegates.end(), listener), layerChangedDelegates.end());
}

//==============================================================================
void LayerController::selectRow (LayerItem* row, bool extend, bool keepScroll)
{
    if (layerManager == nullptr)
        return;

    if (row == nullptr)
    {
        // A null row clears the selection. This path returns without telling the listeners.
        layerManager->selectLayer (nullptr, true);

        if (delegate != nullptr)
            delegate->showLayerSettings (nullptr);

        refreshRows();
        updateSubLayerButton();
        return;
    }

    // Sub-layers take no part in multiple selection: when the current selection is one, an
    // extending click becomes a plain click.
    if (extend)
        if (auto* current = layerManager->getSelectedLayer(); current != nullptr && current->getParentLayer() != nullptr)
            extend = false;

    auto* subRow = dynamic_cast<SubLayerItem*> (row);

    if (subRow != nullptr)
    {
        extend = false;

        // A sub-row in a folded parent would be selected out of sight. The parent is unfolded
        // first, and the rows below make room for it.
        if (auto* parent = subRow->parentRow; parent != nullptr && ! parent->layer->subLayersShown)
        {
            parent->layer->subLayersShown = true;
            parent->updateDisclosure();
            animateRowsIntoPlace();
            resized();
        }
    }

    if (! extend)
    {
        const auto selected = layerManager->getSelectedLayers();

        // Selecting what is already the sole selection ends here, so the settings are not rebuilt
        // and no listener is told.
        if (selected.size() == 1 && selected.front() == row->layer)
            return;

        layerManager->selectLayer (row->layer, true);

        if (delegate != nullptr)
            delegate->showLayerSettings (row->layer);

        refreshRows();

        if (removeLayerButton != nullptr)
            removeLayerButton->setEnabled (! row->layer->isPinnedToBottom());
    }
    else
    {
        // An extending click toggles: a selected row leaves the selection, another joins it.
        if (row->layer->isSelected())
            layerManager->deselectLayers (row->layer, false);
        else
            layerManager->selectLayer (row->layer, false);

        if (delegate != nullptr)
        {
            // Settings are shown for a single layer only. With A and B selected, a toggle on B
            // leaves A alone; B is no longer selected, so the settings come from front(), which is
            // A.
            const auto selected = layerManager->getSelectedLayers();

            if (selected.size() != 1)
                delegate->showLayerSettings (nullptr);
            else if (row->layer->isSelected())
                delegate->showLayerSettings (row->layer);
            else
                delegate->showLayerSettings (selected.front());
        }

        refreshRows();
    }

    notifyListeners (row->layer);
    updateSubLayerButton();

    if (! keepScroll)
        scrollToSelectedRow();
}

// A layer without a row is ignored, whereas null clears the selection.
void LayerController::selectLayer (Layer* layer, bool extend)
{
    if (layer == nullptr)
        selectRow (nullptr, extend, false);
    else if (auto* row = findRowForLayer (layer))
        selectRow (row, extend, false);
}

void LayerController::deselectAllLayers() { selectLayer (nullptr, false); }

void LayerController::selectAllLayers()
{
    if (layerManager == nullptr)
        return;

    // Starts from an empty selection, then adds the layers of the top-level rows one by one. The
    // sub-rows' layers are not added.
    layerManager->selectLayer (nullptr, true);

    for (auto* row : rows)
    {
        layerManager->selectLayer (row->layer, false);

        if (delegate != nullptr)
            delegate->showLayerSettings (nullptr);

        row->update();
    }

    // One call for the whole change, carrying the lowest row's layer, or null when there are no
    // rows.
    notifyListeners (rows.empty() ? nullptr : rows.front()->layer);
    updateSubLayerButton();
}

//==============================================================================
LayerItem* LayerController::addLayerRow (std::unique_ptr<Layer>& layerToAdd, int insertMode)
{
    if (layerManager == nullptr || layerContainer == nullptr || layerToAdd == nullptr)
        return nullptr;

    // Taken before the manager's call, which takes over the layer and may leave the caller's
    // unique_ptr empty.
    auto* layer = layerToAdd.get();
    const bool added = insertMode == -1 ? layerManager->insertLayerAfterSelected (layerToAdd) : layerManager->addLayer (layerToAdd);

    if (! added)
        return nullptr;

    auto* row = makeNewRow (*layer);

    bool placed = false;

    if (insertMode == -1)
    {
        // Finds the place while the old selection still holds, which is why selectRow comes later.
        // With B selected in A, B, C the new row makes A, B, new, C, and it starts at B's height
        // before it slides. A row whose sub-layer is selected counts as selected.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->layer->isSelected() || rows[i]->hasSelectedSubLayer())
            {
                row->setBounds (juce::String::formatted ("0, %d, left + parent.width, top + %d", rows[i]->getY(), row->getHeadHeight()));
                rows.insert (rows.begin() + (long) i + 1, row);
                placed = true;
                break;
            }
    }

    // Any other mode, or no selection, puts the row last, which is the top of the list.
    if (! placed)
        rows.push_back (row);

    bringRowsToFront();
    animateRowsIntoPlace();
    selectRow (row, false, false);
    resized();
    notifyListeners (layer);
    disableAddWhenFull();
    saveUndoState();
    return row;
}

// Removes one row with its layer or sub-layer, selects a neighbour and rebuilds the list. After a
// removal the caller must not use row pointers it still holds, since update() has deleted them
// all.
void LayerController::removeRow (LayerItem* row)
{
    if (row == nullptr || layerManager == nullptr)
        return;

    announceLayerDeletion();

    if (auto* subRow = dynamic_cast<SubLayerItem*> (row))
    {
        auto* parent = subRow->parentRow;

        if (parent == nullptr)
            return;

        auto& list = parent->subRows;
        const auto found = std::find (list.begin(), list.end(), subRow);

        if (found == list.end())
            return;

        // Kept from before the erase to choose the neighbour. With three sub-rows, removing index
        // 0 selects the one that moves up to 0, and removing index 2 selects min (2, 1) = 1. With
        // none left the parent is selected.
        const int removedIndex = (int) (found - list.begin());
        auto* subLayer = subRow->layer;
        subLayer->releaseUI();

        if (delegate != nullptr)
            delegate->showLayerSettings (nullptr);

        subLayer->setSelected (false);
        // Holds the sub-layer alive until its row has been deleted two steps further on.
        auto owned = parent->layer->removeSubLayer (subLayer);
        list.erase (found);
        parent->animator.cancelAnimation (subRow, false);
        delete subRow; // the row first: it points at the sub-layer
        owned.reset();

        if (list.empty())
            selectRow (parent, false, false);
        else
            selectRow (list[(size_t) std::min (removedIndex, (int) list.size() - 1)], false, false);

        layerManager->layerChanged (parent->layer, true);
    }
    else
    {
        const int index = indexOfRow (row);

        if (index < 0)
            return;

        // Read out now, because the row that holds the pointer is deleted before the manager
        // deletes the layer.
        auto* layer = row->layer;
        layer->releaseUI();
        animator.cancelAnimation (row, false);

        if (pressedRow == row)
            pressedRow = nullptr;

        rows.erase (rows.begin() + index);
        delete row; // the row first: it points at the layer
        layerManager->deleteLayer (layer);

        // Selects the row just below the removed one: index 2 of four gives 1. For index 0 the
        // limit turns -1 into 0, the row that took its place.
        if (rows.empty())
            selectRow (nullptr, false, false);
        else
            selectRow (rows[(size_t) juce::jlimit (0, (int) rows.size() - 1, index - 1)], false, false);

        layerManager->renderRegion (nullptr);
    }

    update();
    notifyListeners (nullptr);
}

void LayerController::removeRowAt (int index)
{
    if (index >= 0 && index < (int) rows.size())
        removeRow (rows[(size_t) index]);
}

void LayerController::removeLayer (Layer* layer)
{
    if (auto* row = findRowForLayer (layer))
        removeRow (row);
}

//==============================================================================
void LayerController::controlChanged (juce::Component* control)
{
    // Until a picture is loaded the buttons do nothing, although they may look enabled.
    if (control == nullptr || ! isPhotoLoaded())
        return;

    const auto name = control->getName();

    if (name == "addLayerButton")
    {
        // Without a delegate nobody could fill or answer the menu: nothing opens.
        if (delegate == nullptr)
            return;

        auto* menu = new SxPopoverComboBox ("addLayerButtonComboBox", 125, 500, true);
        menu->popoverCallback = this;
        delegate->fillAddLayerMenu (menu);
        menu->showPopover (addLayerButton);

        if (menu->callOutBox == nullptr)
            delete menu; // never shown: the list is still ours
        else
            openMenu = menu;
    }
    else if (name == "addSubLayerButton")
    {
        showAddSubLayerMenu();
    }
    else if (name.startsWith (subLayerEntryPrefix))
    {
        // The number after the prefix is the prototype's index: "gSubLayerEffectRegistry3" gives
        // 3.
        subLayerMenuItemChosen (name.substring ((int) strlen (subLayerEntryPrefix)).getIntValue());
    }
    else if (name == "removeLayerButton")
    {
        removeSelection();
    }
    else if (name == "duplicateLayerButton")
    {
        showDuplicateMenu();
    }
}

void LayerController::showAddSubLayerMenu()
{
    const auto& prototypes = getSubLayerPrototypes();
    auto* target = getSubLayerTargetRow();
    auto* app = getAppComponentAccess();

    if (prototypes.empty() || target == nullptr || app == nullptr || addSubLayerButton == nullptr)
        return;

    closeSubLayerCallOut();

    const int count = (int) prototypes.size();
    auto* content = new SxComponent ({});
    // Never lower than 50: one entry gives 50, four give 140.
    content->setSize (230, std::max (35 * count, 50));
    const auto breaker = getKitImage (layerImageNameMenuBreaker);
    const auto entryImage = getKitImage (layerImageNameMenuItem);
    int y = 0;

    for (int i = 0; i < count; ++i)
    {
        auto* entry = new SxImageButton (subLayerEntryPrefix + juce::String (i));
        entry->setBounds (0, y, 230, 32);
        entry->setKitImages (false, true, false, entryImage, 0.0f, {}, entryImage, 0.9f, {}, entryImage, 1.0f, {}, 0.0f);
        entry->addListener (this);
        // Entries the target would refuse are still shown, but greyed, so an entry's index stays
        // the same as its prototype's.
        entry->setEnabled (target->layer->acceptsSubLayer (prototypes[(size_t) i]));
        content->addAndMakeVisible (entry);

        auto* caption = new juce::Label ("gSubLayerEffectRegistryLabel" + juce::String (i), prototypes[(size_t) i]->getDisplayName());
        caption->setFont (juce::Font (14.0f, juce::Font::plain));
        caption->setColour (juce::Label::textColourId, layerMenuTextColour);
        caption->setJustificationType (juce::Justification::centred);
        // Lets a click on the text through to the entry button beneath it.
        caption->setInterceptsMouseClicks (false, false);
        caption->setBounds ("0, 0, left + parent.width, top + parent.height");
        entry->addAndMakeVisible (caption);

        auto* separator = new SxImageComponent ({});
        separator->setImage (breaker, juce::RectanglePlacement::stretchToFit);
        separator->imageFileName = layerImageNameMenuBreaker;
        separator->setBounds (3, y + 37, 230, breaker.getHeight() / 2);
        separator->setInterceptsMouseClicks (false, false);
        content->addAndMakeVisible (separator);

        y += 37;
    }

    auto* window = getTopLevelComponent();
    const auto area = window->getLocalArea (addSubLayerButton->getParentComponent(), addSubLayerButton->getBounds());
    // The panel owns the content and the call-out only refers to it, so the call-out has to be
    // deleted first wherever the two are closed.
    subLayerMenuContent.reset (content);
    subLayerCallOut = new SxCallOutBox (*content, area, window, false);
    subLayerCallOut->setDismissCallback (this);
    app->enterModalComponent (subLayerCallOut, 0);
    resized();
}

// Can be called with nothing open. The dismiss callback is cleared before the modal state ends, so
// closing from here does not report back to the panel. The content goes last, after the box that
// shows it.
void LayerController::closeSubLayerCallOut()
{
    if (subLayerCallOut != nullptr)
    {
        subLayerCallOut->setDismissCallback (nullptr);

        if (auto* app = getAppComponentAccess())
            app->exitModalComponent (subLayerCallOut);
        else if (subLayerCallOut->isCurrentlyModal (false))
            subLayerCallOut->exitModalState (0);

        delete subLayerCallOut;
        subLayerCallOut = nullptr;
    }

    subLayerMenuContent.reset();
}

void LayerController::subLayerMenuItemChosen (int index)
{
    auto* target = getSubLayerTargetRow();
    const auto& prototypes = getSubLayerPrototypes();

    // The entry that was clicked goes with the call-out once its click has been handled.
    if (auto* box = subLayerCallOut)
    {
        // Cleared at once, so a closeSubLayerCallOut before the queued call runs finds nothing and
        // the box is deleted just once.
        subLayerCallOut = nullptr;
        box->setDismissCallback (nullptr);

        if (auto* app = getAppComponentAccess())
            app->exitModalComponent (box);

        box->setVisible (false);
        auto* content = subLayerMenuContent.release();
        juce::MessageManager::callAsync ([box, content]
                                         {
                                             delete box;
                                             delete content; });
    }

    if (target == nullptr || index < 0 || index >= (int) prototypes.size())
        return;

    auto instance = prototypes[(size_t) index]->createInstance();

    if (dynamic_cast<SubLayer*> (instance.get()) == nullptr)
        return;

    // addSubLayer takes over the instance, so a plain pointer is kept for notifyChanged.
    auto* subLayer = instance.get();
    auto* subRow = target->addSubLayer (instance, -1);

    if (subRow == nullptr)
        return; // refused: the instance is deleted with its pointer

    selectRow (subRow, false, false);
    subLayer->notifyChanged (nullptr);
    resized();
    saveUndoState();
}

// Deletes what is selected. A selected sub-layer comes first and is the only thing removed by that
// click; otherwise the selected rows go, except pinned ones.
void LayerController::removeSelection()
{
    if (layerManager == nullptr)
        return;

    for (auto* row : rows)
        for (auto* subRow : row->subRows)
            if (subRow->layer->isSelected())
            {
                // removeRow rebuilds the rows, so both loops would go on with deleted rows; the
                // return directly after it is needed.
                removeRow (subRow);
                resized();
                saveUndoState();
                return;
            }

    // Collected first, because deleting changes the vector being walked.
    std::vector<LayerItem*> doomed;

    for (auto* row : rows)
        if (row->layer->isSelected() && ! row->layer->isPinnedToBottom())
            doomed.push_back (row);

    if (doomed.size() == 1)
    {
        removeRow (doomed.front());
    }
    else if (doomed.size() > 1)
    {
        announceLayerDeletion();

        // removeRow is not used here: its update() would delete the other rows still in doomed.
        // The list is rebuilt once, after the loop.
        for (auto* row : doomed)
        {
            auto* layer = row->layer;
            layer->releaseUI();
            animator.cancelAnimation (row, false);
            rows.erase (std::find (rows.begin(), rows.end(), row));

            if (pressedRow == row)
                pressedRow = nullptr;

            delete row;
            layerManager->deleteLayer (layer);
        }

        selectRow (rows.empty() ? nullptr : rows.back(), false, false);
        layerManager->renderRegion (nullptr);
        update();
        notifyListeners (nullptr);
    }

    resized();

    if (maxLayerCount >= 0 && (int) rows.size() < maxLayerCount && addLayerButton != nullptr)
        addLayerButton->setEnabled (true);

    saveUndoState();
}

void LayerController::showDuplicateMenu()
{
    if (layerManager == nullptr)
        return;

    auto* menu = new SxPopoverComboBox ("duplicateLayerPopoverBox", 150, 150, false);
    menu->popoverCallback = this;

    for (const auto* text : { "Duplicate Layer", "Reset Layers", "Save Layer Preset" })
        menu->addItem (text, 14, layerMenuTextColour);

    auto* services = getLayerAppServices();

    // popoverItemChosen goes by position, so the order of these entries matters. This optional one
    // has to stay last, at index 3, or the others would shift.
    if (services != nullptr && services->hasDefaultLayerSettings())
        menu->addItem ("Save Layers as Defaults", 14, layerMenuTextColour);

    const auto selected = layerManager->getSelectedLayers();
    // True for an empty selection as well, since none_of finds nothing that could be copied.
    bool nothingToCopy = std::none_of (selected.begin(), selected.end(), [] (Layer* l)
                                       { return ! l->isPinnedToBottom(); });
    const bool subRowSelected = dynamic_cast<SubLayerItem*> (getSelectedRow()) != nullptr;

    // For a sub-row the question is whether it is the one thing selected. The layer limit does not
    // apply to it, hence the extra test before isFull below.
    if (subRowSelected)
        nothingToCopy = getSubLayerTargetRow() == nullptr;

    if (nothingToCopy || (! subRowSelected && isFull()))
        menu->setItemEnabled ("Duplicate Layer", false);

    if (nothingToCopy)
        menu->setItemEnabled ("Save Layer Preset", false);

    menu->showPopover (duplicateLayerButton);

    if (menu->callOutBox == nullptr)
        delete menu;
    else
        openMenu = menu;
}

void LayerController::popoverItemChosen (SxPopoverComboBox* popover, int index)
{
    if (popover == nullptr)
        return;

    const auto name = popover->getName();

    if (name == "addLayerButtonComboBox")
    {
        if (delegate != nullptr)
            delegate->addLayerMenuItemChosen (popover, index);
    }
    else if (name == "duplicateLayerPopoverBox")
    {
        auto* services = getLayerAppServices();

        if (index == 0)
        {
            duplicateSelection();
        }
        else if (index == 1)
        {
            // The answer comes after this method has returned, and the panel may be gone by then;
            // the safe pointer turns null in that case. A result of 0 means cancel.
            juce::Component::SafePointer<LayerController> safeThis (this);
            juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Reset Layers?", "This will clear your layers and set them to the defaults", this, juce::ModalCallbackFunction::create ([safeThis] (int result)
                                                                                                                                                                                                               {
                                                                                              if (result != 0 && safeThis != nullptr)
                                                                                                  if (auto* s = getLayerAppServices())
                                                                                                      s->rebuildDocumentFromDefaults(); }));
        }
        else if (index == 2)
        {
            // The dialog needs the application: without a delegate nothing opens.
            if (delegate != nullptr)
                delegate->showSaveLayersPresetDialog();
        }
        else if (index == 3 && services != nullptr)
        {
            services->saveStartupLayerSettings();
        }
    }
}

// Takes one of three ways: a selected sub-layer is copied within its parent, a single layer gets
// its copy's row directly above it, and several layers are copied through addLayerRow. Pinned
// layers are not copied.
void LayerController::duplicateSelection()
{
    if (layerManager == nullptr || layerContainer == nullptr)
        return;

    auto* selectedRow = getSelectedRow();

    if (auto* subRow = dynamic_cast<SubLayerItem*> (selectedRow))
    {
        auto* parent = subRow->parentRow;

        if (parent == nullptr || ! parent->layer->acceptsSubLayer (subRow->layer))
            return;

        auto copy = makeSubLayerCopy (*subRow->layer);

        if (copy == nullptr)
            return;

        auto* copied = copy.get();
        const auto at = std::find (parent->subRows.begin(), parent->subRows.end(), subRow);
        auto* newRow = parent->addSubLayer (copy, (int) (at - parent->subRows.begin()));

        if (newRow == nullptr)
            return; // refused: the copy goes with its pointer

        selectRow (newRow, false, false);
        copied->notifyChanged (nullptr);
        resized();
        saveUndoState();
        return;
    }

    const auto selected = layerManager->getSelectedLayers();

    if (selected.size() < 2)
    {
        if (selectedRow == nullptr || selectedRow->layer->isPinnedToBottom() || isFull())
            return;

        // Looks for the lowest selected row. With i = 1 the copy's row goes to index 2 in rows,
        // just above the original.
        int i = 0;

        while (i < (int) rows.size() && ! rows[(size_t) i]->layer->isSelected())
            ++i;

        if (i >= (int) rows.size())
            return;

        auto copy = makeCopy (*rows[(size_t) i]->layer);

        if (copy == nullptr)
            return;

        auto* copied = copy.get();

        if (! layerManager->insertLayerAt (copy, i + 1))
            return;

        auto* row = makeNewRow (*copied);
        rows.insert (rows.begin() + i + 1, row);
        bringRowsToFront();
        animateRowsIntoPlace();
        selectRow (row, false, false);
        resized();
        copied->notifyChanged (nullptr);
    }
    else
    {
        // Copying inserts into rows, so the originals are listed first.
        std::vector<Layer*> originals;

        for (auto* row : rows)
            if (row->layer->isSelected() && ! row->layer->isPinnedToBottom())
                originals.push_back (row->layer);

        // With the originals deselected and nothing else selected, addLayerRow puts the first
        // copy's row on top and selects it, and the next copy lands above that. From A, B, C with
        // A and C selected comes A, B, C, A copy, C copy, in the original order.
        for (auto* layer : originals)
            layerManager->deselectLayers (layer, false);

        Layer* firstCopy = nullptr;

        for (auto* layer : originals)
        {
            auto copy = makeCopy (*layer);

            if (copy == nullptr)
                continue;

            auto* copied = copy.get();

            if (addLayerRow (copy, -1) != nullptr && firstCopy == nullptr)
                firstCopy = copied;
        }

        // The first copy lies lowest among the copies, so a single call starting there is enough
        // for the whole group.
        if (firstCopy != nullptr)
            layerManager->invalidateLayersAbove (firstCopy, true);

        animateRowsIntoPlace();
        resized();
    }

    disableAddWhenFull();
    saveUndoState();

    // Gives the keyboard back to the picture, so the next key press goes there and not to the
    // panel.
    if (auto* app = getAppComponentAccess())
        if (auto* document = app->getDocumentAccess())
            document->getDocumentComponent().grabKeyboardFocus();
}

//==============================================================================
void LayerController::timerCallback (int timerId)
{
    // Stopping the timer first makes each of the three fire once per start.
    stopTimer (timerId);

    if (timerId == holdTimer)
    {
        dragArmed = true;
    }
    else if (timerId == fadeTimer)
    {
        // Brings new rows, which were added with alpha 0, to full opacity; rows already opaque
        // look the same.
        for (auto* row : rows)
            animator.fadeIn (row, 150);
    }
    else if (timerId == renderTimer && layerManager != nullptr)
    {
        // lowestChangedRow counts rows, so the layer's number is one higher: row 2 reports layer
        // 3. Row 0 is the lowest row, so every layer is marked instead.
        if (lowestChangedRow == 0)
        {
            layerManager->markAllLayersChanged();
            layerManager->renderRegion (nullptr);
        }
        else if (auto* layer = layerManager->getLayer (lowestChangedRow + 1))
        {
            layerManager->layerChanged (layer, true);
        }

        saveUndoState();
    }
}

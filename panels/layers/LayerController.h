#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/lists/SxPopoverComboBox.h"
#include "widgets/painted/SxPaintedComponents.h"

#include <memory>
#include <vector>

class Layer;
class LayerItem;
class LayerManager;
class SubLayerItem;
class SxCallOutBox;
class SxPopoverComboBox;
class SxScroller;

//==============================================================================
/** What the layers panel asks of the application. Every operation has a harmless
    default. Message thread.
*/
class LayerControllerDelegate
{
public:
    virtual ~LayerControllerDelegate() = default;

    /** Nothing calls it; answers null. */
    virtual void* reservedQuery() { return nullptr; }

    /** A new layer of the prototype's class, randomized, bound to the stack's manager and
        the application's layer host, given the current source image and marked changed;
        null when none can be made. The caller owns it.
    */
    virtual std::unique_ptr<Layer> createLayer (Layer* /*prototype*/) { return nullptr; }

    /** The effect panel shows the settings and tools of the layer (null: none). */
    virtual void showLayerSettings (Layer* /*layer*/) {}

    /** Fills the add-layer pop-over with the effect groups' entries. */
    virtual void fillAddLayerMenu (SxPopoverComboBox* /*menu*/) {}

    /** A choice in the add-layer pop-over (an effect entry makes the layer with createLayer
        and hands it to LayerController::addLayerRow with -1).
    */
    virtual void addLayerMenuItemChosen (SxPopoverComboBox* /*menu*/, int /*index*/) {}

    /** Opens the dialog that saves the selected layers as a layer preset. */
    virtual void showSaveLayersPresetDialog() {}
};

/** Told after the panel's selection changed and after rows were added or removed. */
class LayerChangedDelegate
{
public:
    virtual ~LayerChangedDelegate() = default;

    /** The layer concerned, or null. Message thread. */
    virtual void layerChanged (Layer* layer) = 0;
};

//==============================================================================
/**
    The "LAYERS" panel of the layer-stack mode: a titled, scrolling list with one row per
    layer above the base layer (the top layer at the top), each optionally followed by its
    sub-layer rows. Its title bar adds layers and sub-layer effects, deletes the selection
    and duplicates, resets or saves layers; rows are selected by clicking (Ctrl extends the
    selection) and reordered by dragging, alone or as a selected block.

    The panel edits the LayerManager it is given directly, reports to its delegate and
    records undo states through the application's layer host. While the host has no
    source image (no photo open) its buttons and mouse handling do nothing.

    Ownership: the rows and controls are children (the kit deletes them with the panel);
    the delegate, the manager and the listeners are not owned. Message thread only.
*/
class LayerController : public SxColorComponent,
                        public juce::Button::Listener,
                        public SxControlChangedCallback,
                        public juce::MultiTimer,
                        public SxPopoverComboBoxCallback
{
public:
    /** An unbuilt panel; reads the most layers the stack may hold from the application. */
    LayerController();

    /** Closes an open sub-layer call-out, then deletes the children. */
    ~LayerController() override;

    //==============================================================================
    /** The selected row: sub-rows from the bottom row up first, then the row; or null. */
    virtual LayerItem* getSelectedRow() const;

    /** Makes a row for the layer (the stack takes it): insertMode -1 inserts it above the
        selection, any other value on top. Selects it, tells the listeners and records an
        undo state. Null (layer kept by the caller) when the stack refuses it.
    */
    virtual LayerItem* addLayerRow (std::unique_ptr<Layer>& layer, int insertMode);

    virtual void selectAllLayers();
    virtual void deselectAllLayers();

    /** selectRow of the layer's row (null: nothing selected); layers without a row are ignored. */
    virtual void selectLayer (Layer* layer, bool extend);

    /** The selection logic: exclusive, or with extend a layer row toggles in a multiple
        selection; keepScroll leaves the list where it is.
    */
    virtual void selectRow (LayerItem* row, bool extend, bool keepScroll);

    /** Deletes a row and its layer (or a sub-row and its sub-layer); rows not in the panel
        are ignored.
    */
    virtual void removeRow (LayerItem* row);
    virtual void removeRowAt (int index);
    virtual void removeLayer (Layer* layer);

    /** Slides every row to its slot (150 ms) and fades new rows in after 175 ms. */
    virtual void animateRowsIntoPlace();

    /** The row or sub-row showing the layer, or null. */
    virtual LayerItem* findRowForLayer (Layer* layer) const;

    /** Enables the add button while the row count is below the limit. */
    virtual void updateAddLayerButton();

    /** The slot (row index) nearest the row's centre. */
    virtual int nearestRowSlot (LayerItem* row) const;

    virtual void addLayerChangedDelegate (LayerChangedDelegate* listener);
    virtual void removeLayerChangedDelegate (LayerChangedDelegate* listener);

    /** Scrolls just enough to show the selected row. */
    virtual void scrollToSelectedRow();

    /** Recreates the rows from the stack. */
    virtual void rebuildRows();

    /** Creates the title bar, the buttons, the list and its scroller; once. */
    virtual void buildPanel();

    //==============================================================================
    /** buildPanel the first time, then rebuildRows. Call after creation and whenever the
        stack was replaced or reloaded.
    */
    void update() override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void controlChanged (juce::Component* control) override;
    void popoverItemChosen (SxPopoverComboBox* popover, int index) override;
    void timerCallback (int timerId) override;

    /** Reorders rows and stack while rows are dragged, and lays the rows out. */
    void moveDraggedRows (int target, const std::vector<LayerItem*>& moving, LayerItem* pressed);

    /** The new order of rows and stack while a selected block is dragged. */
    void regroupDraggedRows (const std::vector<LayerItem*>& moving, LayerItem* pressed);

    /** The one row that may take a new sub-layer, or null. */
    LayerItem* getSubLayerTargetRow() const;

    /** Shows the add-sub-layer button while sub-layer prototypes exist, enabled when a
        target row exists.
    */
    void updateSubLayerButton();

    //==============================================================================
    LayerControllerDelegate* delegate = nullptr;
    LayerManager* layerManager = nullptr;
    int maxLayerCount = 10;
    std::vector<LayerItem*> rows; // index 0 is the bottom row (stack index 1)
    std::vector<LayerChangedDelegate*> layerChangedDelegates;
    juce::ImageButton* addLayerButton = nullptr;
    juce::ImageButton* addSubLayerButton = nullptr;
    juce::ImageButton* removeLayerButton = nullptr;
    juce::ImageButton* duplicateLayerButton = nullptr;
    SxComponent* layerContainer = nullptr; // viewed (and owned) by the scroller
    SxScroller* scroller = nullptr;
    SxCallOutBox* subLayerCallOut = nullptr;
    std::unique_ptr<SxComponent> subLayerMenuContent; // the call-out's content while it exists
    EaseComponentAnimator animator;
    LayerItem* pressedRow = nullptr;
    bool dragArmed = false, dragging = false;
    int lastDragY = 0;
    int lowestChangedRow = -1;
    juce::Component* dragShadow = nullptr;
    SubLayerItem* draggedSubRow = nullptr;
    LayerItem* draggedSubRowParent = nullptr;
    int subRowStartIndex = 0, grabOffset = 0;

    static constexpr int holdTimer = 100;
    static constexpr int fadeTimer = 150;
    static constexpr int renderTimer = 1000;

private:
    /** The pop-over menu now open (it deletes itself when it closes). */
    juce::Component::SafePointer<SxPopoverComboBox> openMenu;

    bool isPhotoLoaded() const;
    void saveUndoState() const;
    void notifyListeners (Layer* layer);
    void refreshRows();
    int indexOfRow (const LayerItem* row) const;
    LayerItem* makeRow (Layer& layer);
    LayerItem* makeNewRow (Layer& layer);
    void bringRowsToFront();
    void syncStackToRows();
    void restorePinnedLayer();
    void showAddSubLayerMenu();
    void subLayerMenuItemChosen (int index);
    void closeSubLayerCallOut();
    void removeSelection();
    void showDuplicateMenu();
    void duplicateSelection();
    bool isFull() const;
    void disableAddWhenFull();
    void deleteDragShadow();
    void dragSubRow (const juce::MouseEvent& event);
    void releaseSubRow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerController)
};

/** Installs the row factory that Layer::createListItem uses: a CompositeModeLayerItem for
    layers with a blend-mode control, else a LayerItem; always-rendered layers get no
    visibility toggle. Harmless to call again. Message thread.
*/
void installLayerRowFactory();

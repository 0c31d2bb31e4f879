#pragma once

#include "extras/decorations/SxFunStuffPlacementTool.h"
#include "panels/layers/LayerController.h"

#include <vector>

class Layer;

//==============================================================================
/**
    The fun-stuff placement tool for a picture built from a layer stack: every layer of the
    layers panel's stack that is an SxFunStuffPlacementToolCallback supplies its own items,
    and an item counts as selected exactly while its layer is selected. Presses select
    layers through the panel (Ctrl adds or removes), several selected items are edited as
    one group frame, a drag on empty picture draws a marquee that selects the layers of the
    items it touches, arrow keys nudge the selection and report it once, a second after
    the last key is released, and Delete removes the selected layers through the panel.
    Every finished change is reported to each item's own layer, with one undo step.

    The tool gathers the items anew on every event and keeps none of them between events:
    the anchor, hovered and nudged items are references found again in the current lists,
    so an item whose layer was removed meanwhile counts as none. Without a layers panel the
    tool sees no items. It registers with the panel to hear of layer changes.

    Message thread only (the nudge timer fires there too).
*/
class SxLayerFunStuffPlacementTool : public SxFunStuffPlacementTool,
                                     public LayerChangedDelegate
{
public:
    /** A tool with the marquee on; the layers panel is given afterwards. */
    SxLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);

    /** Stops the nudge timer and leaves the panel's listeners. */
    ~SxLayerFunStuffPlacementTool() override;

    /** Sets (or with null clears) the layers panel whose stack the tool reads, and
        registers with it for layer changes. */
    void setLayersPanel (LayerController* panel);
    LayerController* getLayersPanel() const noexcept { return layersPanel.getComponent(); }

    //==============================================================================
    /** The base behaviour; a newly selected tool computes the group frame. */
    void setSelected (bool shouldBeSelected) override;

    /** Faint frames of unselected items, the group frame or the one selected item's frame,
        side handles and buttons, and the marquee. */
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> imageRect) override;

    /** Arrows nudge the selection (1 picture pixel, from the 21st press 5); Delete and
        Backspace remove the selected layers through the panel and answer false. */
    bool keyPressed (const juce::KeyPress&) override;

    /** A key release during a nudge: the report follows one second later. */
    bool keyStateChanged (bool isKeyDown) override;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Grey and white discs at the middles of the four sides. */
    virtual void paintSideHandles (juce::Graphics&, juce::Rectangle<int> imageRect, const SxTransform& item);

    /** Whether a press there concerns the items (so that it starts no marquee). */
    bool hitTest (const SxStrokePoint& imagePoint, const SxStrokePoint& viewPoint) override;
    using SxFunStuffPlacementTool::hitTest;

    /** The order of the items is the layers': neither does anything. */
    void bringSelectedToFront() override {}
    void sendSelectedToBack() override {}

    //==============================================================================
    /** A button's centre in view pixels on a row spacing pixels inside the top edge: 0
        close, 1 lock or edit, 2 clone; 4 reset at the middle of the bottom edge. */
    virtual SxStrokePoint getIconPosition (SxPlacement* item, float spacing, int button);
    virtual bool isTopEdgeLongEnough (SxPlacement* item);

    /** The union of the items' integer bounding boxes; (0, 0, 0, 0) for none. */
    virtual SxBounds getItemsBounds (std::vector<SxPlacement*> items);

    /** The layer holding the item (stack layers from the second on), or null. */
    virtual Layer* findLayerOfItem (SxPlacement* item);
    virtual SxFunStuffPlacementToolCallback* findCallbackOfItem (SxPlacement* item);
    virtual bool isItemLayerSelected (SxPlacement* item);

    /** Every layer's items in stack order (none without a panel). */
    virtual std::vector<SxPlacement*> getAllItems();
    virtual Layer* findItemLayer (SxPlacement* item) { return findLayerOfItem (item); }

    /** A frame: without handles a dark 3-pixel line under a 1-pixel grey one; with handles
        a darker line under a 2-pixel one and discs at the corners and centre. */
    virtual void paintItemFrame (juce::Graphics&, juce::Rectangle<int> imageRect, const SxTransform* placement, bool withHandles, bool withSideHandles, bool locked, float alpha);

    /** The frames in path (closed quadrilaterals in view pixels) as paintItemFrame draws one
        without handles, stroked together. */
    void paintFaintFrames (juce::Graphics&, const juce::Path& frames, bool locked, float alpha);

    /** Selects the item's layer through the panel (extend adds it, or removes a selected
        one); null deselects. Recomputes the group frame. */
    virtual void selectItemLayer (SxPlacement* item, bool extend);
    virtual void removeSelectedLayers();
    virtual void resetSelectedItems();

    /** placementChanged on the layer of every selected item, against its state at the
        press; finished also records an undo step. */
    virtual void reportSelectionChange (bool finished);
    virtual void notifyItemSelected();

    /** The same for the nudged items against their states when the nudge began. */
    virtual void reportNudge (bool finished);

    /** The items whose layer is selected, in stack order. */
    std::vector<SxPlacement*> selectedItems();

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;
    void layerChanged (Layer* layer) override;

    //==============================================================================
    // The inherited showAllOutlines starts false here; the other fields of the fun-stuff
    // tool (hover, gesture, press and scaling state) serve this class as they are.
    ItemRef anchorItem;
    std::vector<SxPlacement> pressSnapshots;
    int nudgeCount = 0;
    std::vector<SxPlacement> nudgeSnapshots;
    std::vector<ItemRef> nudgedItems;
    int axisLock = 0;
    SxPlacement groupPlacement, groupAtLastStep;
    SxStrokePoint previousPoint { 0.0f, 0.0f, 1.0f };

    /** The drag modes of the lock and reset buttons (those of the others are the base's). */
    static constexpr int modeLockButton = 103;
    static constexpr int modeResetButton = 104;

    static constexpr float minimumEdgeSize = 50.0f; // picture pixels

protected:
    std::vector<SxPlacement*> currentItems() override { return getAllItems(); }

private:
    /** The group frame from the selection's integer bounding boxes. */
    void computeGroupFrame (const std::vector<SxPlacement*>& selection);
    void updateOptionsPanel (const std::vector<SxPlacement*>& selection);
    void refreshChangedArea (const SxBounds& area);
    void reportChanges (const std::vector<SxPlacement*>& items, const std::vector<SxPlacement>& previous, bool finished);
    float marginFor (const std::vector<SxPlacement*>& items) const;
    SxBounds marqueeBox() const;

    void pickAt (const std::vector<SxPlacement*>& all, bool ctrl);
    int pressSingle (SxPlacement& item);
    int pressGroup();
    void dragMove (const std::vector<SxPlacement*>& selection, const SxStrokePoint& q, bool shift);
    void dragCorner (const std::vector<SxPlacement*>& selection, const SxStrokePoint& q, bool shift);
    void releaseMarquee (bool ctrl);
    void cloneIntoLayer (SxPlacement* item);

    juce::Component::SafePointer<LayerController> layersPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayerFunStuffPlacementTool)
};

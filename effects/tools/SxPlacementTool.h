#pragma once

#include "core/geometry/SxPlacement.h"
#include "effects/layers/SxTool.h"
#include "widgets/base/SxDueTimers.h"

#include <cstdint>
#include <vector>

class SxPlacementTool;

//==============================================================================
/** The client of a placement tool: it owns the placed items and hears every change. The
    tool never keeps an item pointer across calls; it asks for the list again each time.
    Message thread. Not deleted through this interface.
*/
class SxPlacementToolCallback
{
public:
    /** An item (or, for a multiple selection, the tool's group box) changed from previous;
        finished is true once per gesture, when it ends. The default does nothing.
    */
    virtual void placementChanged (SxPlacementTool*, SxPlacement* /*item*/, const SxPlacement& /*previous*/, bool /*finished*/) {}

    /** The client's items, bottom to top (not owned by the tool). */
    virtual std::vector<SxPlacement*> getPlacements (SxPlacementTool*) = 0;

    /** The selection changed: the item that became selected, or null for none or several. */
    virtual void selectionChanged (SxPlacementTool*, SxPlacement* /*item*/) {}

    /** Whether the picture is re-rendered at every drag step (true) or only on release. */
    virtual bool shouldRenderWhileDragging (SxPlacementTool*) { return true; }

    /** Paints the client's own marks over the tool's overlay. The default paints nothing. */
    virtual void paintExtra (SxPlacementTool*, juce::Graphics&, SxAppDocumentAccess*) {}

    /** Delete or Backspace was pressed. The default does nothing. */
    virtual void deleteRequested (SxPlacementTool*) {}

    /** The edit, close or duplicate button was released on; close reports null for a group. */
    virtual void editRequested (SxPlacementTool*, SxPlacement*) {}
    virtual void closeRequested (SxPlacementTool*, SxPlacement*) {}
    virtual void duplicateRequested (SxPlacementTool*, SxPlacement*) {}

    /** The smallest size an edge drag leaves an item, in image pixels. */
    virtual SxStrokePoint getMinimumSize() { return { 50.0f, 50.0f, 1.0f }; }

protected:
    ~SxPlacementToolCallback() = default;
};

/** An object told of each move and resize the tool makes, in the order the watchers were
    added; an answer of true stops the chain. Not owned by the tool.
*/
class SxPlacementToolWatcher
{
public:
    virtual ~SxPlacementToolWatcher() = default;

    virtual bool itemResized (SxPlacement* /*item*/, const SxPlacement& /*previous*/) { return false; }
    virtual bool itemMoved (SxPlacement* /*item*/, const SxPlacement& /*previous*/) { return false; }
    virtual bool groupMoved (const std::vector<SxPlacement*>& /*items*/, const std::vector<SxPlacement>& /*previousItems*/, const SxPlacement& /*groupBox*/, const SxPlacement& /*previousGroupBox*/) { return false; }

    /** The tool the watcher was added to (set by addWatcher). */
    SxPlacementTool* owner = nullptr;
};

//==============================================================================
/** Moves, scales and rotates the client's placed items on the picture: selection by click
    (Ctrl adds or removes) or by a selection rectangle, corner handles that turn and scale
    about the centre, edge handles that resize, group moves and transforms of a multiple
    selection, arrow-key nudges, Delete and Ctrl+A, and up to three item buttons (close,
    edit, duplicate). Every change goes to the callback; re-renders are requests to the
    application's render worker. Message thread only.
*/
class SxPlacementTool : public SxTool
{
public:
    /** A tool named name with its three button images; callback and flags are set after. */
    SxPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxPlacementTool() override;

    //==============================================================================
    /** The base behaviour; selecting also recomputes the group box. */
    void setSelected (bool shouldBeSelected) override;

    /** Outlines, handles, buttons, the hover outline and the selection rectangle. */
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> imageRect) override;

    /** Delete/Backspace, Ctrl+A and the arrow keys (see the class comment). */
    bool keyPressed (const juce::KeyPress&) override;

    /** A key release during a nudge restarts the one-second end-of-nudge timer; the nudge
        ends when it fires with no arrow key held.
    */
    bool keyStateChanged (bool isKeyDown) override;

    /** The picture view's mouse events; the tool button's own go to the base. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    /** The group box from the selection; asks for a render of the whole picture. */
    virtual void updateGroupAndRender();

    /** A selected item's outline (black then white) and, with drawHandles, its handles. */
    virtual void paintItemOutline (juce::Graphics&, juce::Rectangle<int> imageRect, const SxPlacement& item, bool drawHandles, float alpha);

    /** The grey-and-white discs at the edge midpoints, when edge handles are shown. */
    virtual void paintEdgeHandles (juce::Graphics&, juce::Rectangle<int> imageRect, const SxTransform& item);

    /** A line from the centre along the item's down direction with a disc at its end. */
    virtual void paintRotationHandle (juce::Graphics&, juce::Rectangle<int> imageRect, const SxTransform& item);

    /** The shown item buttons, each centred on its position. */
    virtual void paintItemButtons (juce::Graphics&, juce::Rectangle<int> imageRect, const SxTransform& item);

    /** In view pixels: which 0 close, 1 edit, 2 duplicate. */
    virtual SxStrokePoint getItemButtonPosition (const SxTransform& item, int which) const;

    /** Selects item (null: deselects all); with toggle, flips it and keeps the others. */
    virtual void selectItem (SxPlacement* item, bool toggle);

    /** The client's items whose isSelected is set, bottom to top. */
    virtual std::vector<SxPlacement*> getSelectedPlacements();

    /** The union of the items' integer bounding boxes (the empty value for none). */
    virtual SxBounds getBoundsOf (const std::vector<SxPlacement*>& items) const;

    /** Whether a press there would grab something (an item, a handle, a button). */
    virtual bool hitTest (const SxStrokePoint& imagePoint, const SxStrokePoint& viewPoint);
    using juce::ImageButton::hitTest;

    /** Appends the watcher (not owned) and makes this tool its owner. */
    virtual void addWatcher (SxPlacementToolWatcher* watcher);

    //==============================================================================
    enum DragMode
    {
        modeRotate = 4,
        modeMove = 5,
        modeIdle = 10,
        modeSubclassIdle = 12,
        modeEdgeTop = 20,
        modeEdgeBottom = 21,
        modeEdgeRight = 22,
        modeEdgeLeft = 23,
        modeTapSelect = 24,
        modeMarquee = 50,
        modeEditButton = 100,
        modeCloseButton = 101,
        modeDuplicateButton = 102
    };

    /** The edge handle (SxTransform::getHandlePoint 4..7) an edge mode drags, or -1. */
    static int getEdgeHandleOfMode (int mode) noexcept;

    static constexpr int nudgeTimerId = 10081;
    static constexpr float handleRadius = 15.0f; // view pixels

    bool showEditButton = false;
    bool showCloseButton = false;
    bool showCloneButton = false;
    bool marqueeSelect = false;
    SxStrokePoint marqueeCorner;
    bool groupTransform = true;
    bool groupEdgeHandles = false;
    SxPlacement groupBox, groupAtPress, groupBefore;
    bool showEdgeHandles = true;
    bool hoverOutline = false;
    bool outlineSelected = true;
    int grabbedIndex = 0;
    float aspectAtPress = 0.0f;
    SxStrokePoint pressImage;
    SxStrokePoint pressView { 0.0f, 0.0f, 1.0f };
    SxStrokePoint marqueeStart;
    SxStrokePoint grabOffset;
    float distanceAtPress = 0.0f;
    float orientationAtPress = 0.0f;
    float angleAtPress = 0.0f;
    int dragMode = modeIdle;
    bool cycleSelect = false;
    bool multiTouch = false;
    SxPlacement itemAtPress, itemBefore;
    std::vector<SxPlacement> selectionAtPress;
    SxPlacementToolCallback* callback = nullptr;
    bool nudging = false;
    int nudgeRepeats = 0;
    std::vector<SxPlacement> nudgeBefore;
    std::vector<SxPlacementToolWatcher*> watchers;

protected:
    /** Starts (or starts again) the end-of-nudge timer: nudgeTimerId, delayMs from now. */
    void startNudgeTimer (int delayMs = 1000) { due.start (nudgeTimerId, delayMs); }

    /** For the end-of-nudge timer's call: true when it came before its time, in which
        case the timer is started again for what is left.
    */
    bool restartNudgeTimerIfEarly() { return due.restartIfEarly (nudgeTimerId); }

    /** An item the tool remembers between calls: its index in the client's list and its
        address, compared (never followed) when the list is fetched again.
    */
    struct ItemRef
    {
        int index = -1;
        std::uintptr_t address = 0;
    };

    /** The client's items (none without a client). */
    std::vector<SxPlacement*> getItems();

    /** The remembered item when it is still the client's item at that index, else null. */
    SxPlacement* fetch (const ItemRef& ref);
    ItemRef refTo (SxPlacement* item);

    /** The same against a list of items a subclass gathers itself. */
    static SxPlacement* fetchIn (const std::vector<SxPlacement*>& items, const ItemRef& ref) noexcept;
    static ItemRef refIn (const std::vector<SxPlacement*>& items, SxPlacement* item) noexcept;

    /** The hovered item, fetched again (null when gone). */
    SxPlacement* getHoverItem() { return fetch (hoverItem); }

    ItemRef hoverItem;
    std::vector<ItemRef> nudgeItems;

private:
    float getSafeZoom() const;
    SxStrokePoint toView (const SxStrokePoint& imagePoint) const;
    float viewDistance (const SxStrokePoint& imagePoint, const SxStrokePoint& viewPoint) const;
    SxPlacement* topmostContaining (const std::vector<SxPlacement*>& items, const SxStrokePoint& imagePoint) const;
    SxPlacement* getGrabbedItem (const std::vector<SxPlacement*>& items) const;
    void computeGroupBox (bool selectAllCentre);
    void deselectAll (const std::vector<SxPlacement*>& items);

    void pressSingle (const juce::MouseEvent& e, const std::vector<SxPlacement*>& items);
    void pressGroup (const juce::MouseEvent& e);
    void selectionClick (bool ctrl);
    int chooseItemMode (const SxPlacement& item) const;
    int chooseGroupMode();

    void dragMarquee (const SxStrokePoint& d);
    void dragSingle (SxPlacement& item, const SxStrokePoint& d, const juce::ModifierKeys& mods);
    void dragGroup (const std::vector<SxPlacement*>& selected, const SxStrokePoint& d, const juce::ModifierKeys& mods);
    bool transformBox (SxTransform& box, const SxStrokePoint& d, bool shift);
    void reportStep (SxPlacement* item, const SxPlacement& previous, const SxBounds& dirty);
    void reportFinished (SxPlacement* item, const SxPlacement& atPress, const SxBounds& area);
    void finishMarquee (bool ctrl);
    void releaseSingle (SxPlacement& item, int mode);
    void releaseGroup (const std::vector<SxPlacement*>& selected, int mode);

    bool nudge (int dx, int dy);
    void finishNudge();
    void selectAll();

    void notifyResized (SxPlacement* item, const SxPlacement& previous);
    void notifyMoved (SxPlacement* item, const SxPlacement& previous);
    void requestRender (const SxBounds& imageArea);
    void repaintImageArea (const SxBounds& imageArea);
    SxBounds grown (SxBounds box, float amount) const;

    void paintDisc (juce::Graphics&, const SxStrokePoint& viewPoint) const;
    juce::Path viewOutline (const SxTransform& item) const;
    void paintGroupBox (juce::Graphics&, juce::Rectangle<int> imageRect, int numSelected);
    void paintMarquee (juce::Graphics&) const;

    int rememberedIndex = 0; // the item a click on empty picture brings back (cycleSelect)
    SxDueTimers due { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPlacementTool)
};

#pragma once

#include "effects/tools/SxPlacementTool.h"

#include <functional>
#include <vector>

class SxFunItem;
class SxFunStuffPlacementTool;

//==============================================================================
/** The owner of the decorations a fun-stuff placement tool edits: it keeps the items (each
    an SxFunItem) and hears of every change. Not deleted through this interface. Message
    thread.
*/
class SxFunStuffPlacementToolCallback
{
public:
    /** An item changed from previous (its state at the press for drags); area is the
        picture region to refresh (picture pixels); finished is false during a drag and
        true once it ends. */
    virtual void placementChanged (SxFunStuffPlacementTool* tool, SxPlacement* item, const SxPlacement& previous, const SxBounds& area, bool finished) = 0;

    /** The owner's items, topmost last. The tool fetches the list anew for every operation
        and may append to it (a clone, owned by the owner from then on) and reorder it. */
    virtual std::vector<SxPlacement*>& getItems (SxFunStuffPlacementTool* tool) = 0;

    /** The close button of the item was clicked: the owner removes it. */
    virtual void removeItem (SxPlacement* item) = 0;

    /** The selection changed to the item (null: nothing selected). */
    virtual void itemSelected (SxFunStuffPlacementTool* tool, SxPlacement* item) = 0;

    /** The reset button of the item was clicked. */
    virtual void resetItem (SxPlacement* item) = 0;

    /** True when a change during a drag must be rendered into the picture; false when
        repainting the picture view is enough. */
    virtual bool rendersWhileDragging() = 0;

    /** Paints over the tool's own overlay. */
    virtual void paintOverlay (SxFunStuffPlacementTool* tool, juce::Graphics& g, SxAppDocumentAccess* document) = 0;

protected:
    ~SxFunStuffPlacementToolCallback() = default;
};

//==============================================================================
/** The centre of one of an item's buttons in view pixels: 0 close, 1 lock or edit, 2 clone,
    4 reset (any other value: the middle of the top edge). The buttons sit on the top edge,
    spacing apart (the tools pass 34); reset sits at the middle of the bottom edge. Updates
    the item's corners. */
SxStrokePoint getIconPosition (SxPlacement* item, SxAppDocumentAccess* document, float spacing, int button);

/** Whether the item's top edge is at least 110 view pixels long: the clone, lock and edit
    buttons are shown and hit only then. */
bool isTopEdgeLongEnough (SxPlacement* item, SxAppDocumentAccess* document);

/** The placement-tool buttons an item asks for (the defaults for a placement that is not
    an SxFunItem). */
struct SxFunItemButtons
{
    bool edit = false, lock = false, close = true, clone = false, reset = false, locked = false, freeForm = false;
};

SxFunItemButtons getFunItemButtons (const SxPlacement* item) noexcept;

/** The item as a decoration, or null. */
SxFunItem* asFunItem (SxPlacement* item) noexcept;

//==============================================================================
/**
    Edits the decorations of one owner on the picture: a press selects (topmost first,
    unlocked before locked), a drag inside the selected item moves it, a corner scales it
    about its centre and turns it (Shift keeps the turn), or with cornersScaleAndTurn off
    resizes it freely with a rotation handle; its buttons close, clone (a copy 30, 30
    picture pixels away), lock or unlock, reset or open its edit pop-over, and a still click
    is passed to the item. Locked items can be selected and their buttons used, not moved.

    The tool keeps no item pointer between events: the grabbed and hovered items are
    remembered as references that are found again in the owner's current list (an item
    the owner removed meanwhile counts as none). Its arrow, Delete and select-all keys are
    those of SxPlacementTool and act on the placements of that base's own client; without
    one they do nothing. Message thread only.
*/
class SxFunStuffPlacementTool : public SxPlacementTool
{
public:
    SxFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxFunStuffPlacementTool() override;

    //==============================================================================
    /** The base behaviour; a newly selected tool reports the selected item, or selects the
        first item when none is. */
    void setSelected (bool shouldBeSelected) override;

    /** Outlines, the selected item's frame, buttons and handles, then the owner's own. */
    void paintOverlay (juce::Graphics&, juce::Rectangle<int> imageRect) override;

    /** The picture view's mouse (the tool button's own go to SxTool). */
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** SxPlacementTool's keys, only while that base has a client of its own. */
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

    //==============================================================================
    /** Moves the selected item to the top of the owner's list. */
    virtual void bringSelectedToFront();

    /** Moves the selected item to the bottom of the owner's list. */
    virtual void sendSelectedToBack();

    /** Selects the item alone (null: none) and tells the owner. */
    virtual void selectItem (SxPlacement* item);
    using SxPlacementTool::selectItem;

    /** grabbedItem becomes the first selected item, or none. */
    void grabSelectedItem();

    /** The grabbed and the hovered item, found again in the current list (null: none). */
    SxPlacement* getGrabbedItem();
    SxPlacement* getHoveredItem();

    //==============================================================================
    enum FunDragMode
    {
        funModeNone = 0,
        funModeMove = 1,
        funModeHandle = 2,
        funModeEdit = 10,
        funModeClone = 11,
        funModeReset = 12,
        funModeLock = 20,
        funModeClose = 666
    };

    static constexpr float hitRadius = 15.0f; // view pixels
    static constexpr float buttonSpacing = 34.0f; // view pixels
    static constexpr float minimumTopEdge = 110.0f; // view pixels
    static constexpr int buttonSize = 23; // view pixels
    static constexpr float cloneOffset = 30.0f; // picture pixels

    ItemRef grabbedItem;
    bool bringToFrontOnSelect = false;
    bool showHoverOutline = true;
    bool showAllOutlines = true;
    ItemRef hoveredItem;
    bool paintWhileRendering = true;
    bool cornersScaleAndTurn = true;
    bool reportWhileDragging = false;
    SxFunStuffPlacementToolCallback* callback = nullptr; // the owner's; not the base's
    int grabbedHandle = 0;
    bool gestureActive = false;
    SxStrokePoint pressPosition { 0.0f, 0.0f, 1.0f };
    float lastDistance = 0.0f;
    float pressOrientation = 0.0f;
    float pressAngle = 0.0f;
    int selectedIndex = 0;
    SxPlacement editingTransform; // the grabbed item as it was at the press
    SxStrokePoint pressPoint { 0.0f, 0.0f, 1.0f }; // view pixels

protected:
    /** The items the tool edits: the owner's (none without an owner). */
    virtual std::vector<SxPlacement*> currentItems();

    /** The owner's list itself, to append to and reorder; null without an owner. */
    std::vector<SxPlacement*>* ownerList();

    SxPlacement* fetchItem (const ItemRef& ref) { return fetchIn (currentItems(), ref); }
    ItemRef refToItem (SxPlacement* item) { return refIn (currentItems(), item); }

    /** The document's zoom, or 1 when it is missing, zero or not finite. */
    float safeZoom() const;
    SxStrokePoint toViewPoint (const SxStrokePoint& imagePoint) const;
    SxStrokePoint eventViewPoint (const juce::MouseEvent& e) const;
    int countFingers() const;

    /** The picture's box (0, 0, width - 1, height - 1), all zero without a picture. */
    SxBounds getImageBounds() const;

    /** The box grown by amount on every side, unless it is the empty value or all zero. */
    static SxBounds grownBy (SxBounds box, float amount) noexcept;
    static SxBounds boundsOfItem (const SxTransform& item);

    /** Repaints the view over a picture area (x, y truncated; width right - left + 1). */
    void repaintArea (const SxBounds& imageArea);

    /** Asks the application to re-composite an area of the picture. */
    static void renderArea (const SxBounds& area, bool dragging);
    static void saveUndoState();

    /** Adds an item's frame (the lines c0-c2, c2-c3, c3-c1, c1-c0 in view pixels, closed)
        to path: frames of one look are stroked together, once per paint. */
    void addFrame (juce::Path& path, const SxTransform& item) const;
    void strokeFrame (juce::Graphics& g, const SxTransform& item, juce::Colour colour, float width) const;
    void paintDiscs (juce::Graphics& g, const SxTransform& item, float outer, float inner, juce::Colour innerColour) const;

    /** Draws a button picture scaled into the 23 x 23 square about p. */
    static void paintButtonImage (juce::Graphics& g, const juce::Image& picture, const SxStrokePoint& p);

    /** The selected item's buttons at the positions given (0 close, 1 lock or edit, 2
        clone, 4 reset): clone, lock and edit only while the top edge is long enough. */
    static void paintFunItemButtons (juce::Graphics& g, SxPlacement* item, bool topEdgeLongEnough, const std::function<SxStrokePoint (int)>& positionOf);

    /** Makes now the hovered item and repaints both it and the one hovered before. */
    void setHoveredItem (const std::vector<SxPlacement*>& items, SxPlacement* now);

    /** Whether the pointer is over the picture view, as its enter and exit events said. */
    bool pointerInView = false;

    /** The item that a press on empty space or a locked item selects: the topmost
        unlocked item containing the point, else the topmost locked one. */
    static SxPlacement* topmostAt (const std::vector<SxPlacement*>& items, const SxStrokePoint& imagePoint, bool lockedToo);

    /** One step of a corner drag that scales about centre and turns: false when the step
        has no distance to scale by. */
    bool scaleAndTurnStep (SxTransform& target, const SxStrokePoint& centre, const SxStrokePoint& q, bool shift, double& factor, double& turn);

private:
    void pick (const std::vector<SxPlacement*>& items);
    int decideSelectedPress (SxPlacement& item);
    void releaseClone (SxPlacement* item);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxFunStuffPlacementTool)
};

/** The catalogue pictures of the item buttons ("butn_close", "butn_clone", "butn_lock",
    "butn_unlock", "butn_edit", "butn_reset"), decoded once and kept until the GUI library
    shuts down. Message thread. */
const juce::Image& getFunItemButtonImage (const char* name);

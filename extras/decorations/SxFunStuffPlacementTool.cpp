/*
 * Lets the user select, move, scale, turn, clone, lock and close decorations by mouse on the
 * picture view, and paints their frames, handles and buttons. A press on a selected item is sorted
 * into a drag mode; drags then change that item's placement, and the release reports the result or
 * carries out the pressed button. The item list belongs to the callback: the tool reads it afresh
 * for each event and keeps references that it looks up again. Corners are derived data, so
 * updateCorners has to follow a placement change before hit tests, bounds or painting use them.
 * Callbacks may delete the tool, hence the SafePointer checks.
 */
#include "extras/decorations/SxFunStuffPlacementTool.h"

#include "core/geometry/SxRaster.h"
#include "effects/layers/SxLayerHost.h"
#include "extras/decorations/SxFunItem.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
SxStrokePoint pointAt (float x, float y) { return { x, y, 1.0f }; }

// Gives the zero vector when both points coincide, so a collapsed top edge puts its buttons on one
// spot instead of dividing by zero.
SxStrokePoint unitBetween (const SxStrokePoint& from, const SxStrokePoint& to)
{
    const float length = distanceBetween (from, to);
    return length > 0.0f ? pointAt ((to.x - from.x) / length, (to.y - from.y) / length) : pointAt (0.0f, 0.0f);
}

// Without a document the point passes through unchanged, as if picture and view pixels were the
// same.
SxStrokePoint viewOf (SxAppDocumentAccess* document, const SxStrokePoint& p)
{
    return document != nullptr ? document->imageToViewPoint (p) : p;
}

bool isSelectedItem (const SxPlacement* p) { return p->isSelected; }

/** The button pictures, kept until the GUI library shuts down. */
struct ButtonPictures : juce::DeletedAtShutdown
{
    std::map<juce::String, juce::Image> pictures;
};

// Returns a reference to the pointer itself, so the caller can create the cache on first use and
// store it here.
ButtonPictures*& buttonPictures()
{
    static ButtonPictures* instance = nullptr;
    return instance;
}
} // namespace

//==============================================================================
SxFunItem* asFunItem (SxPlacement* item) noexcept { return dynamic_cast<SxFunItem*> (item); }

// A placement that is not an SxFunItem gets the default flags of SxFunItemButtons; callers need no
// type check of their own.
SxFunItemButtons getFunItemButtons (const SxPlacement* item) noexcept
{
    SxFunItemButtons buttons;

    if (auto* fun = dynamic_cast<const SxFunItem*> (item))
    {
        buttons.edit = fun->showsEditButton;
        buttons.lock = fun->showsLockButton;
        buttons.close = fun->showsCloseButton;
        buttons.clone = fun->showsCloneButton;
        buttons.reset = fun->showsResetButton;
        buttons.locked = fun->isCurrentlyLocked;
        buttons.freeForm = fun->isFreeFormAspect;
    }

    return buttons;
}

// Measures the edge from corner 0 to corner 2 in view pixels, so the same item can pass when
// zoomed in and fail when zoomed out. Painting and hit testing both ask this function, which keeps
// undrawn buttons from being pressed.
bool isTopEdgeLongEnough (SxPlacement* item, SxAppDocumentAccess* document)
{
    item->updateCorners();
    return distanceBetween (viewOf (document, item->corners[0]), viewOf (document, item->corners[2])) >= SxFunStuffPlacementTool::minimumTopEdge;
}

// Places a button on the top edge (0 close, 1 lock or edit, 2 clone) or at the middle of the
// bottom edge (4 reset), in view pixels. Painting and press detection share these positions, so a
// change here moves both together.
SxStrokePoint getIconPosition (SxPlacement* item, SxAppDocumentAccess* document, float spacing, int button)
{
    item->updateCorners();
    const auto c0 = viewOf (document, item->corners[0]), c1 = viewOf (document, item->corners[1]);
    const auto c2 = viewOf (document, item->corners[2]), c3 = viewOf (document, item->corners[3]);
    const auto mid = midpointOf (c0, c2);
    const auto dir = unitBetween (c0, c2);
    const auto flags = getFunItemButtons (item);
    // The close button's slot is counted even when that button is hidden. With spacing 30, three
    // slots sit at -30, 0 and 30 from the middle of the edge, and two slots at -15 and 15.
    const int n = 1 + (flags.clone ? 1 : 0) + (flags.lock || flags.edit ? 1 : 0);
    const float s = n == 3 ? spacing : spacing / 2.0f;
    const auto along = [&] (float amount)
    { return pointAt (mid.x + dir.x * amount, mid.y + dir.y * amount); };

    switch (button)
    {
        case 0:
            // With two slots the close button moves aside: to the left when the other is clone, to
            // the right when it is lock or edit. On an edge that is too short the others are not
            // drawn, so close stays in the middle.
            if (n == 2 && isTopEdgeLongEnough (item, document))
                return along (flags.clone ? -spacing / 2.0f : spacing / 2.0f);
            return along (0.0f);
        case 1:
            return along (-s);
        case 2:
            return along (s);
        case 4:
            return midpointOf (c1, c3);
        default:
            return along (0.0f);
    }
}

// Loads a picture at its first request. The returned reference stays good while more pictures are
// added, because a std::map does not move its entries. The cache has no lock, hence the message
// thread check. A picture that failed to load is asked for again at the next call.
const juce::Image& getFunItemButtonImage (const char* name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto*& cache = buttonPictures();

    if (cache == nullptr)
        cache = new ButtonPictures();

    auto& picture = cache->pictures[name];

    if (! picture.isValid())
        picture = getKitImage (juce::String (name));

    return picture;
}

//==============================================================================
SxFunStuffPlacementTool::SxFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : SxPlacementTool (name, normal, over, down)
{
    selectedIndex = 0;
    dragMode = funModeNone;
    editingTransform.updateCorners();
}

SxFunStuffPlacementTool::~SxFunStuffPlacementTool()
{
    deleteAllChildren();
}

//==============================================================================
std::vector<SxPlacement*>* SxFunStuffPlacementTool::ownerList()
{
    // Points at the callback's own list, not a copy, so reordering or appending through it changes
    // the owner's list. Null without a callback.
    return callback != nullptr ? &callback->getItems (this) : nullptr;
}

// A copy of the owner's list without null entries. Loops over it keep valid iterators even if a
// callback changes the list, but the items it points to still belong to the owner.
std::vector<SxPlacement*> SxFunStuffPlacementTool::currentItems()
{
    auto* list = ownerList();

    if (list == nullptr)
        return {};

    auto items = *list;
    items.erase (std::remove (items.begin(), items.end(), nullptr), items.end());
    return items;
}

// Callers divide by the zoom, so zero, negative, infinite and NaN values are replaced by 1.
float SxFunStuffPlacementTool::safeZoom() const
{
    const float zoom = document != nullptr ? document->getZoom() : 1.0f;
    return std::isfinite (zoom) && zoom > 0.0f ? zoom : 1.0f;
}

SxStrokePoint SxFunStuffPlacementTool::toViewPoint (const SxStrokePoint& imagePoint) const
{
    return viewOf (document, imagePoint);
}

SxStrokePoint SxFunStuffPlacementTool::eventViewPoint (const juce::MouseEvent& e) const
{
    if (document == nullptr)
        return pointAt (0.0f, 0.0f);

    // The event may come from another component, so its position is converted to the document
    // component's coordinates first. getPosition gives whole pixels.
    const auto p = e.getEventRelativeTo (&document->getDocumentComponent()).getPosition();
    return pointAt ((float) p.x, (float) p.y);
}

int SxFunStuffPlacementTool::countFingers() const
{
    return document != nullptr ? (int) document->getActiveMouseEvents().size() : 0;
}

SxBounds SxFunStuffPlacementTool::getImageBounds() const
{
    const auto size = document != nullptr ? document->getShownImageSize() : juce::Point<int>();

    if (size.x <= 0 || size.y <= 0)
        return {};

    // The right and bottom edges are the last pixels, not one past them: an 800 x 600 picture
    // gives 0, 0, 799, 599.
    return { 0.0f, 0.0f, (float) size.x - 1.0f, (float) size.y - 1.0f };
}

SxBounds SxFunStuffPlacementTool::grownBy (SxBounds box, float amount) noexcept
{
    // An empty box stays empty; growing it would turn "nothing to draw" into a real area.
    if (box.isEmpty())
        return box;

    box.left -= amount;
    box.top -= amount;
    box.right += amount;
    box.bottom += amount;
    return box;
}

SxBounds SxFunStuffPlacementTool::boundsOfItem (const SxTransform& item)
{
    SxBounds box;
    item.getBoundingBox (box);
    return box;
}

void SxFunStuffPlacementTool::repaintArea (const SxBounds& imageArea)
{
    if (document == nullptr || imageArea.isEmpty())
        return;

    const auto a = toViewPoint (pointAt (imageArea.left, imageArea.top));
    const auto b = toViewPoint (pointAt (imageArea.right, imageArea.bottom));
    const int x = truncCoordinate (a.x), y = truncCoordinate (a.y);
    // The edges are inclusive, hence the + 1: when the corners land on columns 10 and 20, the
    // width is 11 and both columns are repainted.
    document->getDocumentComponent().repaint (x, y, truncCoordinate (b.x) - x + 1, truncCoordinate (b.y) - y + 1);
}

void SxFunStuffPlacementTool::renderArea (const SxBounds& area, bool dragging)
{
    if (auto* services = getLayerAppServices())
        services->renderRegion (area, dragging);
}

void SxFunStuffPlacementTool::saveUndoState()
{
    if (auto* services = getLayerAppServices())
        if (auto* host = services->getAppLayerCallback())
            host->saveUndoState();
}

// Walks from the end of the list, where the topmost item is. An unlocked item wins over a locked
// one lying above it: with A unlocked, B locked on top and both under the point, A is returned.
// The topmost locked item is the answer only when no unlocked one is hit and lockedToo is set.
SxPlacement* SxFunStuffPlacementTool::topmostAt (const std::vector<SxPlacement*>& items, const SxStrokePoint& imagePoint, bool lockedToo)
{
    SxPlacement* locked = nullptr;

    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        auto* item = *it;
        item->updateCorners();

        if (! item->containsPoint (imagePoint))
            continue;

        if (! getFunItemButtons (item).locked)
            return item;

        if (locked == nullptr)
            locked = item;
    }

    return lockedToo ? locked : nullptr;
}

// The item is looked up at each use because the owner can remove it between two mouse events;
// callers have to test the result for null.
SxPlacement* SxFunStuffPlacementTool::getGrabbedItem() { return fetchItem (grabbedItem); }
SxPlacement* SxFunStuffPlacementTool::getHoveredItem() { return fetchItem (hoveredItem); }

//==============================================================================
void SxFunStuffPlacementTool::grabSelectedItem()
{
    // Takes the first selected item in list order and drops the old reference when none is
    // selected, so a stale grab does not survive into the new press.
    const auto items = currentItems();

    for (auto* item : items)
    {
        item->updateCorners();

        if (item->isSelected)
        {
            grabbedItem = refIn (items, item);
            return;
        }
    }

    grabbedItem = {};
}

void SxFunStuffPlacementTool::bringSelectedToFront()
{
    auto* list = ownerList();

    if (list == nullptr || selectedIndex < 0 || selectedIndex >= (int) list->size() || list->size() < 2)
        return;

    // Moves one element to the end and keeps the order of the rest: with index 1, A B C D becomes
    // A C D B. The index has to follow the item, here to 3.
    std::rotate (list->begin() + selectedIndex, list->begin() + selectedIndex + 1, list->end());
    selectedIndex = (int) list->size() - 1;
}

void SxFunStuffPlacementTool::sendSelectedToBack()
{
    auto* list = ownerList();

    if (list == nullptr || selectedIndex < 0 || selectedIndex >= (int) list->size() || list->size() < 2)
        return;

    // The mirror of bringSelectedToFront: with index 2, A B C D becomes C A B D, and the index
    // follows to 0.
    std::rotate (list->begin(), list->begin() + selectedIndex, list->begin() + selectedIndex + 1);
    selectedIndex = 0;
}

// Leaves at most one item selected. Null, or an item that is not in the list, clears the
// selection, sets the index to -1 and reports null to the callback. The callback runs last and may
// delete the tool, so a caller that goes on afterwards has to check for that.
void SxFunStuffPlacementTool::selectItem (SxPlacement* item)
{
    auto items = currentItems();

    for (auto* each : items)
    {
        each->updateCorners();
        each->isSelected = false;
    }

    const auto it = std::find (items.begin(), items.end(), item);
    selectedIndex = item != nullptr && it != items.end() ? (int) (it - items.begin()) : -1;

    if (selectedIndex >= 0)
        item->isSelected = true;

    if (bringToFrontOnSelect)
        bringSelectedToFront();

    if (callback != nullptr)
    {
        // Bringing the item to the front changed the order, so the list is read again before the
        // index is used on it.
        items = currentItems();
        callback->itemSelected (this, selectedIndex >= 0 && selectedIndex < (int) items.size() ? items[(size_t) selectedIndex] : nullptr);
    }
}

void SxFunStuffPlacementTool::setSelected (bool shouldBeSelected)
{
    SxPlacementTool::setSelected (shouldBeSelected);
    const auto items = currentItems();

    if (! shouldBeSelected || items.empty())
        return;

    // An existing selection is kept and merely reported again; the first item of the list is
    // chosen when nothing is selected.
    const auto it = std::find_if (items.begin(), items.end(), isSelectedItem);

    if (it == items.end())
        selectItem (items.front());
    else if (callback != nullptr)
        callback->itemSelected (this, *it);
}

bool SxFunStuffPlacementTool::keyPressed (const juce::KeyPress& key)
{
    // Without the base class's callback the key counts as unused, and returning false lets it
    // travel on to the parent components.
    return SxPlacementTool::callback != nullptr && SxPlacementTool::keyPressed (key);
}

bool SxFunStuffPlacementTool::keyStateChanged (bool isKeyDown)
{
    return SxPlacementTool::callback != nullptr && SxPlacementTool::keyStateChanged (isKeyDown);
}

//==============================================================================
void SxFunStuffPlacementTool::addFrame (juce::Path& path, const SxTransform& item) const
{
    const auto c0 = toViewPoint (item.corners[0]), c1 = toViewPoint (item.corners[1]);
    const auto c2 = toViewPoint (item.corners[2]), c3 = toViewPoint (item.corners[3]);
    // The corners go in the order 0, 2, 3, 1 to run around the outline. Corners 0 and 2 are the
    // top edge, 1 and 3 the bottom one, so plain numeric order would draw crossing lines.
    path.addQuadrilateral (c0.x, c0.y, c2.x, c2.y, c3.x, c3.y, c1.x, c1.y);
}

// The corners are mapped to the view before stroking, so the line width is in view pixels and does
// not grow with the zoom.
void SxFunStuffPlacementTool::strokeFrame (juce::Graphics& g, const SxTransform& item, juce::Colour colour, float width) const
{
    juce::Path frame;
    addFrame (frame, item);
    g.setColour (colour);
    g.strokePath (frame, juce::PathStrokeType (width));
}

// Marks the four corners and the centre. Both sizes are diameters: 16 and 14 leave a grey ring one
// pixel wide.
void SxFunStuffPlacementTool::paintDiscs (juce::Graphics& g, const SxTransform& item, float outer, float inner, juce::Colour innerColour) const
{
    const SxStrokePoint points[] = { item.corners[0], item.corners[1], item.corners[2], item.corners[3], item.center };

    for (const auto& p : points)
    {
        const auto v = toViewPoint (p);
        g.setColour (juce::Colour (128, 128, 128));
        g.fillEllipse (v.x - outer * 0.5f, v.y - outer * 0.5f, outer, outer);
        g.setColour (innerColour);
        g.fillEllipse (v.x - inner * 0.5f, v.y - inner * 0.5f, inner, inner);
    }
}

void SxFunStuffPlacementTool::paintButtonImage (juce::Graphics& g, const juce::Image& picture, const SxStrokePoint& p)
{
    if (! picture.isValid())
        return;

    // drawImage uses the alpha of the current colour or fill, so a translucent colour set earlier
    // would fade the button without this.
    g.setOpacity (1.0f);
    g.drawImage (picture, juce::Rectangle<float> ((float) truncCoordinate (p.x - 11.0f), (float) truncCoordinate (p.y - 11.0f), (float) buttonSize, (float) buttonSize));
}

// Close and reset are drawn at whatever length the top edge has; clone, lock and edit need a long
// enough one. Lock and edit share slot 1, and the lock picture is drawn when both flags are set.
void SxFunStuffPlacementTool::paintFunItemButtons (juce::Graphics& g, SxPlacement* item, bool longEnough, const std::function<SxStrokePoint (int)>& at)
{
    const auto flags = getFunItemButtons (item);

    if (flags.close)
        paintButtonImage (g, getFunItemButtonImage ("butn_close"), at (0));

    if (flags.clone && longEnough)
        paintButtonImage (g, getFunItemButtonImage ("butn_clone"), at (2));

    if (flags.lock && longEnough)
        paintButtonImage (g, getFunItemButtonImage (flags.locked ? "butn_lock" : "butn_unlock"), at (1));
    else if (flags.edit && longEnough)
        paintButtonImage (g, getFunItemButtonImage ("butn_edit"), at (1));

    if (flags.reset)
        paintButtonImage (g, getFunItemButtonImage ("butn_reset"), at (4));
}

void SxFunStuffPlacementTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRect)
{
    if (document == nullptr)
        return;

    if (auto* app = getAppComponentAccess(); ! paintWhileRendering && app != nullptr && app->isRendering())
        return;

    const auto items = currentItems();

    if (items.empty())
        return;

    const auto* hovered = getHoveredItem();
    const juce::Colour grey (150, 150, 150);
    juce::Path unlockedFrames, lockedFrames;

    for (auto* item : items)
    {
        item->updateCorners();

        if (item->isSelected)
            continue;

        const bool locked = getFunItemButtons (item).locked;

        // Outlines are gathered into two paths by lock state and stroked together after the loop.
        // When they are not all shown, the hovered item alone is framed, at once and half
        // transparent.
        if (showAllOutlines)
            addFrame (locked ? lockedFrames : unlockedFrames, *item);
        else if (item == hovered && showHoverOutline)
            strokeFrame (g, *item, (locked ? grey : juce::Colours::white).withAlpha ((juce::uint8) 150), 1.1f);
    }

    g.setColour (juce::Colours::white);
    g.strokePath (unlockedFrames, juce::PathStrokeType (2.0f));
    g.setColour (grey);
    g.strokePath (lockedFrames, juce::PathStrokeType (2.0f));

    // The index is worked out again at every paint from the isSelected flags, taking the topmost
    // selected item. releaseClone sets just the flag, so the index catches up here. With nothing
    // selected it stays 0, a valid index because the list is not empty, and the isSelected test
    // below then skips the drawing.
    selectedIndex = 0;

    for (int i = (int) items.size() - 1; i >= 0; --i)
        if (items[(size_t) i]->isSelected)
        {
            selectedIndex = i;
            break;
        }

    auto* selected = items[(size_t) selectedIndex];

    if (selected->isSelected)
    {
        selected->updateCorners();
        const auto flags = getFunItemButtons (selected);
        const auto colour = flags.locked ? grey : juce::Colours::white;
        strokeFrame (g, *selected, colour, 2.0f);

        if (! cornersScaleAndTurn)
            paintRotationHandle (g, imageRect, *selected);

        paintFunItemButtons (g, selected, isTopEdgeLongEnough (selected, document), [this, selected] (int button)
                             { return getIconPosition (selected, document, buttonSpacing, button); });

        // The discs come after the buttons and so lie on top where the two overlap on a small
        // item.
        paintDiscs (g, *selected, 16.0f, 14.0f, colour);
    }

    if (callback != nullptr)
        callback->paintOverlay (this, g, document);
}

//==============================================================================
bool SxFunStuffPlacementTool::scaleAndTurnStep (SxTransform& target, const SxStrokePoint& centre, const SxStrokePoint& q, bool shift, double& factor, double& turn)
{
    // Scales by the ratio of this step's distance from the centre to the last one's, so the steps
    // multiply up over a drag. A skipped step returns false and leaves factor 1 and turn 0.
    factor = 1.0;
    turn = 0.0;
    const float d = distanceBetween (q, centre);

    // A step onto the centre (or from it) has no ratio: it is skipped.
    if (! (d > 0.0f) || ! std::isfinite (d))
        return false;

    // With no earlier distance there is nothing to compare with, so this step just records its
    // own.
    if (! (lastDistance > 0.0f))
    {
        lastDistance = d;
        return false;
    }

    // With x before y the angle is counted from the positive y axis. The press angle is taken the
    // same way; both have to match, or the item would jump at the first step.
    const float a = std::atan2 (q.x - centre.x, q.y - centre.y);
    double ratio = (double) d / (double) lastDistance;
    lastDistance = d;

    // The larger side does not shrink below three hit radii (at least one pixel).
    const int m = (int) std::trunc (hitRadius / safeZoom());
    // With a hit radius of 20 and zoom 2, m is 10 and the limit 30 picture pixels. A 40 x 20 item
    // with ratio 0.5 would get a larger side of 20, so the ratio becomes 1 and the size stays.
    // Growing is not held back, even for an item already below the limit.
    const double smallest = std::max (1.0, 3.0 * (double) m);

    if (smallest > (double) std::max (target.size.x, target.size.y) * ratio)
        ratio = std::max (1.0, ratio);

    target.size = pointAt ((float) ((double) target.size.x * ratio), (float) ((double) target.size.y * ratio));
    factor = ratio;

    if (! shift)
    {
        const double before = target.orientation;
        // The turn is measured from the press, not added step by step, so rounding does not pile
        // up: press orientation 0.2, press angle 1.0 and current angle 1.3 give 0.5.
        target.orientation = (double) (pressOrientation - (pressAngle - a));
        turn = target.orientation - before;
    }

    return true;
}

//==============================================================================
void SxFunStuffPlacementTool::pick (const std::vector<SxPlacement*>& items)
{
    auto* found = topmostAt (items, pressPosition, true);
    // selectItem calls the owner, which may delete this tool; members must not be touched after
    // that without this check.
    const juce::Component::SafePointer<juce::Component> alive (this);
    selectItem (found);

    if (alive == nullptr)
        return;

    // Selecting may have reordered the owner's list, so the reference is made from the current
    // list and not from the items passed in.
    grabbedItem = refToItem (found);
    repaintDocument();
}

// Turns a press on a selected item into a drag mode, or -1 when it misses the item, its handles
// and its buttons. The order of the tests is the priority: handles, close, edit, clone, lock,
// reset, then moving. As a side effect it stores the starting values that the drag needs.
int SxFunStuffPlacementTool::decideSelectedPress (SxPlacement& item)
{
    // Distances in view pixels from the press to the handles and buttons of the item.
    const auto flags = getFunItemButtons (&item);
    const auto c0 = toViewPoint (item.corners[0]), c1 = toViewPoint (item.corners[1]);
    const auto c2 = toViewPoint (item.corners[2]), c3 = toViewPoint (item.corners[3]);
    const auto m = toViewPoint (item.center);
    // The turn handle lies 25 view pixels beyond half the item's height: at zoom 2 a height of 100
    // gives 125. At orientation 0 it is straight below the centre.
    const float reach = safeZoom() * item.size.y / 2.0f + 25.0f;
    const auto r = pointAt (m.x + (float) std::sin (item.orientation) * reach, m.y + (float) std::cos (item.orientation) * reach);
    const auto distance = [this] (const SxStrokePoint& p)
    { return distanceBetween (p, pressPoint); };
    const float d0 = distance (c0), d1 = distance (c1), d2 = distance (c2), d3 = distance (c3);
    const float dM = distance (m), dR = distance (r);
    const float dClose = distance (getIconPosition (&item, document, buttonSpacing, 0));
    const float dLockEdit = distance (getIconPosition (&item, document, buttonSpacing, 1));
    const float dClone = distance (getIconPosition (&item, document, buttonSpacing, 2));
    const float dReset = distance (getIconPosition (&item, document, buttonSpacing, 4));

    const bool cornerNear = std::min ({ d0, d1, d2, d3 }) < hitRadius;
    const bool turnNear = ! cornersScaleAndTurn && dR < hitRadius;
    const bool buttonNear = std::min ({ dClose, dLockEdit, dClone, dReset }) < hitRadius;
    const bool inside = item.containsPoint (pressPosition);

    if (! cornerNear && ! inside && ! buttonNear && ! turnNear)
        return -1; // not hit

    // The nearest of the handles decides; a hidden close button takes no part.
    float h = std::min ({ 5000.0f, d0, d2, d1, d3 });

    if (flags.close)
        h = std::min (h, dClose);

    // When the item's diagonal is under 50 view pixels its corners crowd the middle, so the centre
    // competes too. A press nearest the centre is then no handle press and can move the item.
    if (distanceBetween (c0, c3) < 50.0f)
        h = std::min (h, dM);

    if (! cornersScaleAndTurn)
        h = std::min (h, dR);

    const bool longEnough = isTopEdgeLongEnough (&item, document);
    // Comparing floats for equality works here because h is a copy of one of these distances, not
    // a computed value.
    const bool hIsHandle = h == d0 || h == d2 || h == d1 || h == d3 || (! cornersScaleAndTurn && h == dR);

    if (! flags.locked && (cornerNear || turnNear) && hIsHandle)
    {
        // The starting angle, distance and orientation are measured in picture space, as the drag
        // steps are, so zoom does not enter the ratio or the turn.
        pressAngle = std::atan2 (pressPosition.x - item.center.x, pressPosition.y - item.center.y);
        lastDistance = distanceBetween (pressPosition, item.center);
        pressOrientation = (float) item.orientation;
        // Handles 0 to 3 are corners, tried in the order 0, 2, 3, 1 when several are within reach;
        // 4 is the turn handle, left when no corner is.
        grabbedHandle = d0 < hitRadius ? 0 : (d2 < hitRadius ? 2 : (d3 < hitRadius ? 3 : (d1 < hitRadius ? 1 : 4)));
        return funModeHandle;
    }

    if (flags.close && dClose < hitRadius && h == dClose)
        return funModeClose;

    // The close, edit, clone and lock tests do not look at the locked flag, so a locked item can
    // still be unlocked by its button.
    if (dLockEdit < hitRadius && flags.edit && longEnough)
        return funModeEdit;

    if (dClone < hitRadius && flags.clone && longEnough)
        return funModeClone;

    if (dLockEdit < hitRadius && flags.lock && longEnough)
        return funModeLock;

    if (dReset < hitRadius)
    {
        if (flags.locked)
            return funModeNone;

        if (flags.reset)
            return funModeReset;
    }

    if (! flags.locked && inside)
    {
        // From here on pressPosition holds the offset from the centre to the press, which
        // mouseDrag subtracts to keep the item from jumping. With the centre at (100, 100), a
        // press at (110, 95) stores (10, -5); dragging to (130, 115) then puts the centre at (120,
        // 120).
        pressPosition = pointAt (pressPosition.x - item.center.x, pressPosition.y - item.center.y);
        return funModeMove;
    }

    return funModeNone;
}

void SxFunStuffPlacementTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDown (e);

    if (document == nullptr)
        return;

    const int fingers = countFingers();

    if (fingers == 2)
    {
        // Stays set until the last finger is lifted, so the finger left over from a two-finger
        // gesture does not start moving an item.
        gestureActive = true;
        SxTool::mouseDown (e);
        return;
    }

    if (fingers != 1 || gestureActive)
        return;

    dragMode = funModeNone;
    const auto items = currentItems();

    if (items.empty())
        return;

    pressPoint = eventViewPoint (e);
    pressPosition = document->viewToImagePoint (pressPoint);
    grabSelectedItem();
    bool hit = false;

    for (auto* item : items)
    {
        item->updateCorners();

        if (! item->isSelected)
            continue;

        grabbedItem = refIn (items, item);
        // Keeps the placement from before the drag; placementChanged receives it as the earlier
        // state, and mouseUp compares against it.
        editingTransform = *item;
        const int mode = decideSelectedPress (*item);

        if (mode < 0)
            continue;

        hit = true;
        dragMode = mode;
        break;
    }

    const juce::Component::SafePointer<juce::Component> alive (this);

    if (! hit || dragMode == funModeNone)
    {
        dragMode = funModeNone;
        // A press that hits no handle, button or movable body selects what lies under it. The mode
        // stays none, so moving the newly selected item takes another press.
        pick (items);
        return;
    }

    if (getGrabbedItem() != nullptr && (dragMode == funModeMove || dragMode == funModeHandle))
        if (callback == nullptr || callback->rendersWhileDragging())
            if (alive != nullptr)
                renderArea (getImageBounds(), true);
}

void SxFunStuffPlacementTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseDrag (e);

    if (document == nullptr)
        return;

    const int fingers = countFingers();

    if (fingers == 2)
    {
        SxTool::mouseDrag (e);
        return;
    }

    if (fingers != 1 || gestureActive || dragMode == funModeNone)
        return;

    auto* item = getGrabbedItem();

    if (item == nullptr)
        return;

    const bool shift = e.mods.isShiftDown();
    const auto q = document->viewToImagePoint (eventViewPoint (e));
    item->updateCorners();
    // Taken before the change, because the area to redraw has to cover the place the item leaves
    // as well as the new one.
    const auto oldBox = boundsOfItem (*item);

    if (dragMode == funModeMove)
    {
        // The centre stays on the picture: a step that would leave it is refused.
        const auto size = document->getShownImageSize();
        const auto centre = pointAt (q.x - pressPosition.x, q.y - pressPosition.y);

        if (centre.x > 0.0f && centre.x <= (float) size.x && centre.y > 0.0f && centre.y <= (float) size.y)
            item->center = centre;

        item->updateCorners();
    }
    else if (dragMode == funModeHandle && cornersScaleAndTurn)
    {
        double factor = 1.0, turn = 0.0;
        scaleAndTurnStep (*item, item->center, q, shift, factor, turn);
        item->updateCorners();
    }
    else if (dragMode == funModeHandle)
    {
        if (grabbedHandle >= 0 && grabbedHandle <= 3)
            item->dragHandle (grabbedHandle, q, shift, false, pointAt (15.0f, 15.0f));
        else if (grabbedHandle == 4)
            item->orientation = (double) (pressOrientation - (pressAngle - std::atan2 (q.x - item->center.x, q.y - item->center.y)));

        item->updateCorners();
    }

    auto area = boundsOfItem (*item);
    unionBounds (area, oldBox);
    // The frame's discs, buttons and turn handle reach outside the item's box. The margin is meant
    // in view pixels and divided by the zoom: 75 at zoom 2 is 37.5 picture pixels. Without a turn
    // handle 25 is used.
    area = grownBy (area, (cornersScaleAndTurn ? 25.0f : 75.0f) / safeZoom());
    const juce::Component::SafePointer<juce::Component> alive (this);

    if (callback != nullptr)
        callback->placementChanged (this, item, editingTransform, area, false);

    if (alive == nullptr)
        return;

    // A callback that does not want rendering during the drag gets a plain repaint of the view
    // here; the picture is rendered at mouseUp.
    if (callback != nullptr && ! callback->rendersWhileDragging())
        repaintArea (area);
    else
        renderArea (area, true);
}

void SxFunStuffPlacementTool::releaseClone (SxPlacement* item)
{
    auto* source = asFunItem (item);
    auto* list = ownerList();

    if (source == nullptr || list == nullptr)
        return;

    // Cleared before the copy is made, so source and clone do not both end up selected. The
    // clone's own flag is set explicitly after copyFrom, which takes over the placement fields of
    // the source.
    source->isSelected = false;
    auto clone = source->createInstance();
    clone->copyFrom (*source);
    clone->isSelected = true;
    clone->center = pointAt (clone->center.x + cloneOffset, clone->center.y + cloneOffset);
    clone->updateCorners();

    // The copy is the owner's from now on.
    auto* copy = clone.release();
    list->push_back (copy);
    const auto box = boundsOfItem (*copy);
    // A new item has no earlier placement, so its starting state stands in as the previous one in
    // the report.
    const SxPlacement state (*copy);
    const juce::Component::SafePointer<juce::Component> alive (this);
    callback->itemSelected (this, copy);

    // itemSelected may delete the tool or detach its callback, so both are checked again before
    // the next call.
    if (alive == nullptr || callback == nullptr)
        return;

    callback->placementChanged (this, copy, state, box, true);

    if (alive == nullptr)
        return;

    renderArea (box, false);
    // Saved last, when the clone is in the owner's list and the owner has been told of it.
    saveUndoState();
    repaintDocument();
}

void SxFunStuffPlacementTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseUp (e);

    if (document == nullptr)
        return;

    const int fingers = countFingers();

    // Some fingers are still down, so nothing is completed. gestureActive is left alone and is
    // cleared when the last one goes up.
    if (fingers >= 1)
    {
        if (fingers == 1)
            SxTool::mouseUp (e);

        dragMode = funModeNone;
        return;
    }

    if (gestureActive)
    {
        gestureActive = false;
        dragMode = funModeNone;
        return;
    }

    const bool clicked = e.mouseWasClicked();
    auto* item = getGrabbedItem();
    // Callbacks below may delete the tool, so the mode is read once up front, and dragMode is
    // written at the end only if the tool is still there.
    const int mode = dragMode;
    const juce::Component::SafePointer<juce::Component> alive (this);

    // The buttons act on a still click only; the drag mode keeps its value.
    if (clicked && item != nullptr && (mode == funModeClose || mode == funModeEdit || mode == funModeReset || mode == funModeClone || mode == funModeLock))
    {
        if (mode == funModeClose && callback != nullptr)
            callback->removeItem (item);
        else if (mode == funModeEdit)
        {
            if (auto* fun = asFunItem (item))
                fun->requestEditMenu();
        }
        else if (mode == funModeReset && callback != nullptr)
            callback->resetItem (item);
        else if (mode == funModeClone)
            releaseClone (item);
        else if (mode == funModeLock)
        {
            if (auto* fun = asFunItem (item))
                fun->toggleLocked();

            repaintDocument();
        }

        return;
    }

    // A click that left the centre within 10 picture pixels of its start goes to the item instead
    // of being reported as a placement change. The full render then replaces the drag rendering
    // that mouseDown may have started.
    if (item != nullptr && mode == funModeMove && clicked && distanceBetween (item->center, editingTransform.center) < 10.0f)
    {
        if (auto* fun = asFunItem (item))
            fun->clicked (e);

        if (alive != nullptr)
            renderArea (getImageBounds(), false);
    }
    else if (item != nullptr && (mode == funModeHandle || mode == funModeMove))
    {
        item->updateCorners();

        // The closing report of a drag: the last argument is true here and false for the steps in
        // mouseDrag.
        if (callback != nullptr)
            callback->placementChanged (this, item, editingTransform, boundsOfItem (*item), true);

        if (alive != nullptr)
            renderArea (getImageBounds(), false);
    }

    if (alive != nullptr)
        dragMode = funModeNone;
}

void SxFunStuffPlacementTool::mouseMove (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        return SxTool::mouseMove (e);

    if (document == nullptr)
        return;

    pointerInView = true;
    const auto items = currentItems();

    if (items.empty())
        return;

    // Hovering reuses the press fields. That does not disturb a drag, since JUCE sends mouseMove
    // only while no button is down, and mouseDown sets them anew.
    pressPoint = eventViewPoint (e);
    pressPosition = document->viewToImagePoint (pressPoint);
    setHoveredItem (items, topmostAt (items, pressPosition, true));
}

void SxFunStuffPlacementTool::setHoveredItem (const std::vector<SxPlacement*>& items, SxPlacement* now)
{
    auto* previous = fetchIn (items, hoveredItem);

    // Going from nothing to nothing still continues when the stored index is 0 or more: the
    // reference then names an item that can no longer be found and has to be cleared.
    if (now == previous && (now != nullptr || hoveredItem.index < 0))
        return;

    hoveredItem = refIn (items, now);
    auto area = SxBounds::empty();

    // Both items count, so the old outline is wiped and the new one drawn in a single repaint.
    for (auto* item : { previous, now })
        if (item != nullptr)
            unionBounds (area, boundsOfItem (*item));

    repaintArea (grownBy (area, 5.0f * safeZoom()));
}

// The flag tells whether the pointer is over the picture view, so events of the tool's own button
// go to SxTool and leave it unchanged.
void SxFunStuffPlacementTool::mouseEnter (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseEnter (e);
    else
        pointerInView = true;
}

void SxFunStuffPlacementTool::mouseExit (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseExit (e);
    else
        pointerInView = false;
}

/*
 * Lets the user draw, select, move, copy, delete and edit straight creases over the picture,
 * working directly on two parallel lists that belong to the effect: the segments and their crease
 * records. A press is turned into a picture point and classified into a press action; drags then
 * edit the selected segment in place, and the release reports the change or runs the pressed
 * button. The same index addresses both lists, so code that adds or removes an entry has to treat
 * them as a pair. The record's controls are built either into the options layout or into a modal
 * call-out, and are bound straight to the record's fields. Their changes come back through the
 * listener methods and are passed on to the effect's callback.
 */
#include "effects/tools/SxCreaseTool.h"

#include "widgets/base/SxKitImages.h"
#include "widgets/layout/SxLayoutController.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"

#include <cmath>

namespace
{
// Handle reach in view pixels (divided by the zoom for picture distances), the button
// picture's size and the reach added around a button for a press.
constexpr float handleReach = 25.0f;
// Shared by the drawn box and the press test, so a button is pressed where it is seen.
// getButtonBox offsets by 11, half of this, to centre the box.
constexpr float buttonSize = 22.0f;
constexpr float buttonReach = 3.0f;

// A press must move this far (picture pixels) before it draws a crease, and a press on
// the middle handle before its release counts as a move.
constexpr float newCreaseDistance = 10.0f;
constexpr float moveDistance = 5.0f;

// The repaint margin around a dragged crease: the buttons, then a little more.
constexpr float dragRepaintMargin = 22.0f + 5.0f;

const juce::Colour lineShadow (juce::uint8 (40), 40, 40, juce::uint8 (100));
const juce::Colour lineColour (juce::uint8 (255), 255, 255, juce::uint8 (155));
const juce::Colour handleFill (juce::uint8 (255), 255, 255, juce::uint8 (230));
const juce::Colour handleOutline (juce::uint8 (40), 40, 40, juce::uint8 (75));

// Sets the position only; the other members keep what the default constructor gives them.
SxStrokePoint pointAt (float x, float y) noexcept
{
    SxStrokePoint p;
    p.x = x;
    p.y = y;
    return p;
}

/** The button boxes are inclusive 22-pixel boxes; a press counts within 3 more pixels. */
bool pressHits (const juce::Rectangle<float>& box, juce::Point<float> press) noexcept
{
    // An empty box means the button is not shown. Without this test a box at 0, 0 would still take
    // presses near the view's corner.
    if (box.isEmpty())
        return false;

    // A box starting at 100 has its last pixel at 121, so presses from 97 to 124 count, both ends
    // included.
    const float last = buttonSize - 1.0f;
    return press.x >= box.getX() - buttonReach && press.x <= box.getX() + last + buttonReach
           && press.y >= box.getY() - buttonReach && press.y <= box.getY() + last + buttonReach;
}
} // namespace

// The effect's lists are fetched here and edited in place from then on, so they must stay valid
// while the tool uses them.
SxCreaseTool::SxCreaseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxCreaseToolCallback* creaseCallback)
    : SxTool (name, normal, over, down), callback (creaseCallback)
{
    if (callback != nullptr)
    {
        segments = callback->getSegments();
        creaseData = callback->getCreaseData();
    }

    closeImage = getKitImage (uiImageButnClose);
    cloneImage = getKitImage (uiImageButnClone);
    editImage = getKitImage (uiImageButnEdit);
}

// The call-out goes first, while the members its controls report to still exist. segmentControls
// only points at controls, so it is emptied and not deleted.
SxCreaseTool::~SxCreaseTool()
{
    closeCalloutNow();
    deleteAllChildren();
    segmentControls.clear();
}

//==============================================================================
int SxCreaseTool::segmentCount() const noexcept
{
    return segments != nullptr ? (int) segments->size() : 0;
}

// With three segments and two records, index 2 is refused, so code that reads both lists after
// this test cannot run past the shorter one.
bool SxCreaseTool::hasValidSelection() const noexcept
{
    // The lists are the effect's: both must hold the index, whatever they were loaded with.
    return segments != nullptr && creaseData != nullptr && selectedSegment >= 0
           && selectedSegment < (int) segments->size() && selectedSegment < (int) creaseData->size();
}

// Without a view the point passes through unchanged, as it does in toView.
SxStrokePoint SxCreaseTool::toImage (juce::Point<float> viewPoint) const noexcept
{
    const auto p = pointAt (viewPoint.x, viewPoint.y);
    return document != nullptr ? document->viewToImagePoint (p) : p;
}

juce::Point<float> SxCreaseTool::toView (const SxStrokePoint& imagePoint) const noexcept
{
    const auto p = document != nullptr ? document->imageToViewPoint (imagePoint) : imagePoint;
    return { p.x, p.y };
}

// The points may be any two opposite corners; the rectangle constructor sorts them.
juce::Rectangle<float> SxCreaseTool::viewBoxOf (const SxStrokePoint& a, const SxStrokePoint& b) const noexcept
{
    return { toView (a), toView (b) };
}

// m is the crease's middle in view pixels, so the buttons keep their size and distance at every
// zoom. With m at 100, 100 and no edit icon, delete is centred on 75, 88 and its box starts at 64,
// 77. With the edit icon, edit takes that place and delete moves above the middle, to 100, 72.
juce::Rectangle<float> SxCreaseTool::getButtonBox (PressAction button, juce::Point<float> m) const
{
    juce::Point<float> centre;

    switch (button)
    {
        case pressDelete:
            centre = showEditIcon ? m.translated (0.0f, -28.0f) : m.translated (-25.0f, -12.0f);
            break;
        case pressDuplicate:
            centre = m.translated (25.0f, -12.0f);
            break;
        case pressEdit:
            // The empty box both stops the drawing and makes pressHits fail, so a hidden edit
            // button cannot be pressed.
            if (! showEditIcon)
                return {};
            centre = m.translated (-25.0f, -12.0f);
            break;
        default:
            return {};
    }

    return { centre.x - 11.0f, centre.y - 11.0f, buttonSize, buttonSize };
}

//==============================================================================
void SxCreaseTool::selectSegment (int index)
{
    // An index of -1 stands for no crease. The index is stored before the callback runs, so a
    // callback that asks the tool sees the new selection.
    selectedSegment = index;

    if (callback != nullptr)
        callback->segmentSelected (index);
}

// Reports the index selected at this moment, so callers that change the selection must do so
// first. It is -1 after the last crease was deleted.
void SxCreaseTool::notifySegmentChanged()
{
    if (callback != nullptr)
        callback->segmentChanged (selectedSegment);
}

// Appends a segment with its record and selects it. Without a callback no record is added, and
// hasValidSelection then refuses the new index unless the record list already reaches that far.
void SxCreaseTool::addSegment (SxStrokePoint start, SxStrokePoint end)
{
    if (segments == nullptr)
        return;

    segments->emplace_back (start, end);

    if (callback != nullptr && creaseData != nullptr)
    {
        // The callback fills in the new record before it is copied into the list.
        SxCreaseData record;
        callback->initNewCreaseData (&record);
        creaseData->push_back (record);
    }

    selectSegment (segmentCount() - 1);
}

// Erases the same index from both lists to keep them in step, each with its own range test because
// their lengths may differ. The selection is not touched, so the caller has to correct it, as
// deleteSelected does.
void SxCreaseTool::deleteSegment (int index)
{
    if (segments != nullptr && index >= 0 && index < (int) segments->size())
        segments->erase (segments->begin() + index);

    if (creaseData != nullptr && index >= 0 && index < (int) creaseData->size())
        creaseData->erase (creaseData->begin() + index);

    repaintDocument();
}

// Forgetting the bound record makes the next buildSegmentControls fill the new layout; otherwise
// it might only refresh controls that sit in the old one. With a null layout that method returns
// at once.
void SxCreaseTool::setOptionsLayout (SxLayoutComponent* layout)
{
    calloutLayout = layout;
    controlsRecord = nullptr;
    segmentControls.clear();
}

void SxCreaseTool::setSelected (bool shouldBeSelected)
{
    if (! shouldBeSelected)
        return SxTool::setSelected (false);

    // A click on empty picture may have hidden the creases; choosing the tool shows them again.
    segmentsHidden = false;
    SxTool::setSelected (true);
    // Runs after the base class has told its own callbacks. The first crease is selected, or -1 is
    // reported when there are none.
    selectSegment (segmentCount() > 0 ? 0 : -1);
}

//==============================================================================
void SxCreaseTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int>)
{
    if (segmentsHidden || segments == nullptr)
        return;

    // During a render the overlay is left out unless drawWhileBusy is set.
    if (! drawWhileBusy)
        if (auto* app = getAppComponentAccess(); app != nullptr && app->isRendering())
            return;

    for (int i = 0; i < (int) segments->size(); ++i)
    {
        const auto& segment = (*segments)[(size_t) i];
        const juce::Line<float> line (toView (segment.mPt1), toView (segment.mPt2));
        g.setColour (lineShadow);
        g.drawLine (line, 3.0f);
        g.setColour (lineColour);
        g.drawLine (line, 1.0f);
    }

    // The lines are drawn for the whole list, but handles and buttons belong to a selection that
    // is valid in both lists.
    if (! hasValidSelection())
        return;

    const auto& segment = (*segments)[(size_t) selectedSegment];
    const auto m = toView (midpointOf (segment.mPt1, segment.mPt2));
    const juce::Point<float> handles[] = { m, toView (segment.mPt1), toView (segment.mPt2) };

    g.setColour (handleFill);

    for (auto h : handles)
        g.fillEllipse (h.x - 5.0f, h.y - 5.0f, 10.0f, 10.0f);

    g.setColour (handleOutline);

    for (auto h : handles)
        g.drawEllipse (h.x - 5.0f, h.y - 5.0f, 10.0f, 10.0f, 2.0f);

    // dragging stays false for a press on a button, because mouseDrag returns before setting it,
    // so the buttons remain visible while one is held.
    if (dragging || hideSegmentButtons)
        return;

    // Images are drawn with the current colour's opacity, and the handle outline left that at 75
    // of 255.
    g.setOpacity (1.0f);
    const auto drawButton = [&] (const juce::Image& image, PressAction button)
    {
        const auto box = getButtonBox (button, m);

        if (! box.isEmpty() && image.isValid())
            g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
    };

    drawButton (closeImage, pressDelete);
    drawButton (cloneImage, pressDuplicate);
    drawButton (editImage, pressEdit);
}

//==============================================================================
int SxCreaseTool::pressActionForSelection (const SxStrokePoint& press, juce::Point<float> viewPress)
{
    // Uses the selected index and the view without testing them, so the caller must have checked
    // both.
    workSegment = (*segments)[(size_t) selectedSegment];
    const auto& s = workSegment;
    const float zoom = document->getZoom();
    // Keeps the reach at 25 view pixels: 12.5 picture pixels at zoom 2, 50 at zoom 0.5. A zoom
    // that is zero, negative or not finite counts as 1, which avoids a useless divisor.
    const float reach = handleReach / (std::isfinite (zoom) && zoom > 0.0f ? zoom : 1.0f);
    const float d1 = distanceBetween (press, s.mPt1);
    const float d2 = distanceBetween (press, s.mPt2);

    // With the buttons hidden, the ends are tried before the line, since a press near an end is
    // near the line as well.
    if (hideSegmentButtons)
    {
        if (d1 < reach)
            return pressFirstEnd;
        if (d2 < reach)
            return pressSecondEnd;
        return s.distanceToPoint (press) < reach ? pressWholeCrease : pressNothing;
    }

    // The buttons are tested before the handles because their boxes reach into the 25 pixels
    // around the middle handle, which would otherwise take some of their presses.
    const auto m = toView (midpointOf (s.mPt1, s.mPt2));

    if (pressHits (getButtonBox (pressDuplicate, m), viewPress))
        return pressDuplicate;
    if (pressHits (getButtonBox (pressEdit, m), viewPress))
        return pressEdit;
    if (pressHits (getButtonBox (pressDelete, m), viewPress))
        return pressDelete;
    // The ends win over the middle, and the first end over the second. On a crease 30 pixels long
    // at zoom 1, a press on the exact middle is 15 from both ends and takes the first.
    if (d1 < reach)
        return pressFirstEnd;
    if (d2 < reach)
        return pressSecondEnd;
    if (distanceBetween (press, midpointOf (s.mPt1, s.mPt2)) < reach)
        return pressWholeCrease;

    // Near the line itself (in picture pixels, whatever the zoom) also takes the whole crease.
    return s.distanceToPoint (press) < handleReach ? pressWholeCrease : pressNothing;
}

void SxCreaseTool::mouseDown (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e) || document == nullptr)
        return SxTool::mouseDown (e);

    const auto touches = document->getActiveMouseEvents().size();

    if (touches == 2)
    {
        // Stays set until the last finger is lifted, so the finger left over from a pinch does not
        // draw or move a crease.
        multiTouch = true;
        SxTool::mouseDown (e);
    }
    else if (touches == 1 && ! multiTouch)
    {
        pressAction = pressNothing;
        dragging = false;
        // Kept in picture coordinates, as the later distance tests and the moves are done there.
        pressPoint = lastDragPoint = toImage (e.position);

        // pressAction is still pressNothing here, so the release toggles segmentsHidden and shows
        // the creases again.
        if (segmentsHidden)
            return;

        // The selected crease comes first, so its handles and buttons win over another crease
        // lying under the same point.
        if (hasValidSelection())
            pressAction = pressActionForSelection (pressPoint, e.position);

        if (pressAction == pressNothing && segments != nullptr)
        {
            const float zoom = document->getZoom();
            const float reach = handleReach / (std::isfinite (zoom) && zoom > 0.0f ? zoom : 1.0f);

            for (int i = 0; i < (int) segments->size(); ++i)
            {
                auto& segment = (*segments)[(size_t) i];
                updateSegmentDerived (segment);

                // The first crease in list order within reach is taken, not the nearest one.
                if (segment.distanceToPoint (pressPoint) < reach)
                {
                    selectSegment (i);
                    // This press only selects: a drag with this action moves nothing, and the
                    // release neither reports a change nor hides the creases.
                    pressAction = pressSelected;
                    break;
                }
            }
        }
    }

    repaintDocument();
}

void SxCreaseTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e) || document == nullptr)
        return SxTool::mouseDrag (e);

    // A press on a button never turns into a drag. The release runs the button wherever the
    // pointer has gone by then.
    if (pressAction == pressDelete || pressAction == pressDuplicate || pressAction == pressEdit)
        return;

    dragging = true;
    const auto touches = document->getActiveMouseEvents().size();

    if (touches == 2)
        return SxTool::mouseDrag (e);

    if (touches != 1 || multiTouch)
        return;

    const auto p = toImage (e.position);
    const bool hadSelection = hasValidSelection();
    // Taken before the edit below, because the crease's old place needs repainting as well as its
    // new one.
    const auto before = hadSelection ? viewBoxOf ((*segments)[(size_t) selectedSegment].mPt1, (*segments)[(size_t) selectedSegment].mPt2)
                                     : viewBoxOf (pressPoint, p);

    // Starting a new crease needs no selection, but the other actions index the selected segment
    // and so need a valid one.
    if ((pressAction == pressNothing || hadSelection) && ! segmentsHidden && segments != nullptr)
    {
        if (pressAction == pressNothing)
        {
            // The distance must exceed 10 picture pixels, which is 20 view pixels at zoom 2. Until
            // then the press still counts as a click on empty picture.
            if (distanceBetween (p, pressPoint) > newCreaseDistance)
            {
                SxSegment segment (pressPoint, p);
                updateSegmentDerived (segment);
                segments->push_back (segment);

                if (callback != nullptr && creaseData != nullptr)
                {
                    SxCreaseData record;
                    callback->initNewCreaseData (&record);
                    creaseData->push_back (record);
                }

                // The rest of the drag moves the new crease's second end.
                selectedSegment = segmentCount() - 1;
                // Because of this action the release also reports the new crease through
                // segmentChanged. selectedSegment is set directly, so segmentSelected is not
                // called for it.
                pressAction = pressSecondEnd;
            }
        }
        else if (pressAction == pressFirstEnd || pressAction == pressSecondEnd || pressAction == pressWholeCrease)
        {
            auto& segment = (*segments)[(size_t) selectedSegment];

            if (pressAction == pressFirstEnd)
            {
                segment.mPt1 = p;
            }
            else if (pressAction == pressSecondEnd)
            {
                segment.mPt2 = p;
            }
            else
            {
                // Moves by the step since the last drag event, so the crease keeps its length and
                // its offset from the pointer. Going from 10, 10 to 13, 14 shifts both ends by 3,
                // 4.
                const float dx = p.x - lastDragPoint.x, dy = p.y - lastDragPoint.y;
                segment.mPt1.x += dx;
                segment.mPt1.y += dy;
                segment.mPt2.x += dx;
                segment.mPt2.y += dy;
            }

            updateSegmentDerived (segment);
        }
    }

    const auto after = hasValidSelection() ? viewBoxOf ((*segments)[(size_t) selectedSegment].mPt1, (*segments)[(size_t) selectedSegment].mPt2)
                                           : viewBoxOf (pressPoint, p);
    document->getDocumentComponent().repaint (before.getUnion (after).expanded (dragRepaintMargin).getSmallestIntegerContainer());
    // Must follow the edit: the next step of a whole-crease move is measured from here.
    lastDragPoint = p;
}

void SxCreaseTool::mouseUp (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e) || document == nullptr)
        return SxTool::mouseUp (e);

    const auto touches = document->getActiveMouseEvents().size();

    // One finger remains after a pinch, so the base class ends its gesture.
    if (touches == 1)
    {
        SxTool::mouseUp (e);
    }
    else if (touches == 0 && ! multiTouch)
    {
        // Nothing was hit and no crease was drawn, so the click hides the creases or shows them
        // again.
        if (pressAction == pressNothing)
        {
            segmentsHidden = ! segmentsHidden;
            repaintDocument();
            return;
        }

        // Has to run before pressAction is reset below, since it chooses by that value.
        releaseAction (toImage (e.position));
    }

    if (touches == 0)
        multiTouch = false;

    pressAction = pressNone;
    dragging = false;
    repaintDocument();
}

void SxCreaseTool::releaseAction (const SxStrokePoint& p)
{
    switch (pressAction)
    {
        case pressFirstEnd:
        // A release on an end is reported even if the end did not move. A newly drawn crease
        // arrives here too.
        case pressSecondEnd:
            notifySegmentChanged();
            break;

        case pressWholeCrease:
            // A click on the middle handle moves nothing.
            if (distanceBetween (p, pressPoint) >= moveDistance)
                notifySegmentChanged();
            break;

        // The buttons act on the crease they belong to, which must still exist.
        case pressDelete:
            if (hasValidSelection())
                deleteSelected();
            break;

        case pressDuplicate:
            if (hasValidSelection())
                duplicateSelected();
            break;

        case pressEdit:
            if (hasValidSelection())
                showSegmentCallout (selectedSegment);
            break;

        default:
            break;
    }
}

void SxCreaseTool::deleteSelected()
{
    deleteSegment (selectedSegment);
    // Selects the last crease left: after deleting index 0 of three, index 1. An emptied list
    // gives -1.
    selectedSegment = segmentCount() - 1;
    notifySegmentChanged();
}

// Needs a valid selection, which releaseAction checks. The segment and record are copied by value
// first, so growing the lists cannot disturb them.
void SxCreaseTool::duplicateSelected()
{
    auto copy = (*segments)[(size_t) selectedSegment];
    const auto record = (*creaseData)[(size_t) selectedSegment];

    for (auto* end : { &copy.mPt1, &copy.mPt2 })
    {
        // Shifts the copy so that it does not lie on top of the original: an end at 10, 20 goes to
        // 60, 70.
        end->x += 50.0f;
        end->y += 50.0f;
    }

    updateSegmentDerived (copy);
    segments->push_back (copy);
    creaseData->push_back (record);
    selectedSegment = segmentCount() - 1;
    notifySegmentChanged();
}

// Only the tool button's own hover events reach the base class; movement over the picture is
// ignored. The enter and exit methods do the same.
void SxCreaseTool::mouseMove (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseMove (e);
}

void SxCreaseTool::mouseEnter (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseEnter (e);
}

void SxCreaseTool::mouseExit (const juce::MouseEvent& e)
{
    if (isToolButtonEvent (e))
        SxTool::mouseExit (e);
}

//==============================================================================
void SxCreaseTool::showSegmentCallout (int index)
{
    auto* app = getAppComponentAccess();

    // A call-out that is still open blocks a second one.
    if (app == nullptr || document == nullptr || calloutBox != nullptr || segments == nullptr || index < 0 || index >= segmentCount())
        return;

    auto& container = app->getAppContainer();
    const auto& segment = (*segments)[(size_t) index];
    // The call-out is placed in the application's container, so the crease's middle is converted
    // from view to container coordinates.
    const auto m = container.getLocalPoint (&document->getDocumentComponent(), toView (midpointOf (segment.mPt1, segment.mPt2)));
    const int x = (int) m.x, y = (int) m.y;

    auto* layout = new SxLayoutComponent (1, 0);
    layout->rebuild (-5, -10);
    // Set before the controls are built: buildSegmentControls picks the call-out form from a
    // height above 149.
    layout->setSize (250, 220);
    calloutLayout = layout;
    // Remembers the layout made for this call-out apart from calloutLayout, which setOptionsLayout
    // may point elsewhere, so that the right one is deleted later.
    ownedLayout = layout;
    segmentControls.clear();
    // Forces new controls even if the options panel was showing this very record.
    controlsRecord = nullptr;
    buildSegmentControls (index);

    // Below the crease's middle when the call-out fits there, else above it.
    const int targetY = y + 20 + layout->getHeight() <= container.getHeight() ? y + 20 : y - 20;
    // In a container 600 high, a middle at 300 gives a target at 320, since 300 + 20 + 220 fits. A
    // middle at 400 would need 640, so the target becomes 380.
    auto* box = new SxCallOutBox (*layout, { x - 1, targetY, 5, 5 }, &container, false);
    box->backgroundAlpha = 0.75f;
    box->setDismissCallback (this);
    // controlChanged recognises the dismissal by this exact name. If the two differed, closing the
    // box would be taken for a changed value and its clean-up would not run.
    box->setName ("SegmentEditCalloutBox");
    calloutBox = box;
    app->enterModalComponent (box, 0);
}

void SxCreaseTool::buildSegmentControls (int index)
{
    if (calloutLayout == nullptr)
        return;

    // The index must exist in both lists; otherwise the layout is rebuilt without any controls.
    const bool valid = creaseData != nullptr && index >= 0 && index < (int) creaseData->size() && index < segmentCount();
    auto* record = valid ? &(*creaseData)[(size_t) index] : nullptr;

    // The controls are bound to the record's fields: while they show the same record they
    // are refreshed, never rebuilt (the reporting control may be on the stack).
    if (record != nullptr && record == controlsRecord && ! segmentControls.empty())
        return refreshSegmentControls();

    auto& layout = *calloutLayout;
    const bool callout = layout.getHeight() > 149;
    segmentControls.clear();
    controlsRecord = record;

    if (callout)
    {
        layout.rebuild (-5, 0);
    }
    else
    {
        layout.rebuild (0, 15);
        // Leaves a margin of 10 at both sides: a parent 300 wide gives a width of 280.
        layout.layoutController->setBounds ("10, 4, left + parent.width - 20, top + parent.height");
    }

    if (record != nullptr)
    {
        // Read only after the rebuild and the bounds above, because the row widths derive from it.
        const int w = layout.layoutController->getWidth();
        const auto segmentRow = [this, callout, w] (const char* name, const char* caption, int* value, const char* first, const char* second)
        {
            auto* row = new SxLabelSegmentController (name, callout ? caption : "", value, false, false);
            // With w at 230 a call-out row is 220 wide, while in the panel two rows of 110 share a
            // line. The lower limit of 0 covers a layout narrower than 10.
            row->setSize (juce::jmax (0, callout ? w - 10 : (w - 10) / 2), callout ? 50 : 33);
            row->addItem (first);
            row->addItem (second);
            row->buildButtons();
            row->changeCallback = this;
            return row;
        };

        auto* style = segmentRow ("bulbStyleSegment", "Crease Style", &record->mCreaseType, "Crease", "Fold");
        auto* direction = segmentRow ("foldDirection", "Direction", &record->mWayup, "Down", "Up");

        if (callout)
        {
            layout.addRow (style, false);
            layout.addRow (direction, false);
            // Assigned before the slider rows are made, since each of those appends itself to this
            // list.
            segmentControls = { style, direction };

            const auto sliderRow = [this, &layout] (const char* name, const char* caption, float* value, const char* tip)
            {
                auto* row = new SxLabelSlider (name, nullptr, caption, false);
                row->setValuePointer (value);
                row->addSliderListener (this);
                row->slider->setTooltip (tip);
                layout.addSxRow (row, false);
                segmentControls.push_back (row);
            };

            sliderRow ("depthSlider", "Depth", &record->mDepth, "Depth of the selected crease.");
            sliderRow ("crinkleSlider", "Crinkle", &record->mUneven, "Crinkle of the selected crease.");
            sliderRow ("widthSlider", "Width", &record->mWidth, "Width of the selected crease.");
        }
        else
        {
            // The panel form puts both choices on one line and the three values into one combined
            // control, bound to the same fields as the call-out's rows.
            layout.addRowPair (style, direction, false);
            auto* sliders = new SxLabelThreeSliders ("outlineSmoothingStrengthAndWidthSlider", nullptr, "Depth", "Crinkle", "Width");
            sliders->setValuePointer (&record->mDepth);
            sliders->setSecondValuePointer (&record->mUneven);
            sliders->setThirdValuePointer (&record->mWidth);
            sliders->addLayerListener (this);
            layout.addSxRow (sliders, false);
            segmentControls = { style, direction, sliders };
        }
    }

    layout.layoutNow();
    refreshSegmentControls();
}

void SxCreaseTool::refreshSegmentControls()
{
    // Controls that are not an SxUpdateComponent are skipped.
    for (auto* control : segmentControls)
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (control))
            updatable->update();
}

//==============================================================================
void SxCreaseTool::controlChanged (juce::Component* component)
{
    // Serves two senders: a component with any other name, or null, means a crease value changed,
    // while the named box reports its dismissal.
    if (component == nullptr || component->getName() != "SegmentEditCalloutBox")
        return notifySegmentChanged();

    // A box that is no longer the current one must not clear the state of its successor.
    if (component != calloutBox.getComponent())
        return;

    // The box reports from inside its own dismissal: it and its layout go once that returns.
    juce::Component::SafePointer<juce::Component> box (calloutBox.getComponent());
    // Safe pointers become null if the components are deleted before the delayed call runs, and
    // deleting null does nothing.
    juce::Component::SafePointer<juce::Component> layout (ownedLayout.getComponent());

    // Left alone when setOptionsLayout has put another layout here in the meantime.
    if (calloutLayout == ownedLayout)
        calloutLayout = nullptr;

    calloutBox = nullptr;
    ownedLayout = nullptr;
    segmentControls.clear();
    controlsRecord = nullptr;

    // Captures no pointer to the tool, so the call may run after the tool is gone. The box goes
    // before the layout it shows.
    juce::MessageManager::callAsync ([box, layout]
                                     {
                                         delete box.getComponent();
                                         delete layout.getComponent(); });
}

void SxCreaseTool::sliderValueChanged (juce::Slider*)
{
    notifySegmentChanged();
}

void SxCreaseTool::closeCalloutNow()
{
    if (auto* box = calloutBox.getComponent())
    {
        // Cleared first, so that closing the box cannot come back into controlChanged and schedule
        // a second deletion.
        box->setDismissCallback (nullptr);

        // Takes the box out of its modal state before deletion, except when there is no
        // application or it is shutting down.
        if (auto* app = getAppComponentAccess(); app != nullptr && ! app->isShuttingDown())
            app->exitModalComponent (box);

        delete box;
    }

    // The layout goes after the box that refers to it. segmentControls is not emptied here, so the
    // caller has to do that, as the destructor does.
    delete ownedLayout.getComponent();
    calloutBox = nullptr;
    calloutLayout = nullptr;
    ownedLayout = nullptr;
}

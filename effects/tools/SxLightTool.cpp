/*
 * Draws the lights of a shading as bulbs over the picture and turns presses on them into edits of
 * the light list, reporting results through an optional callback. A press is classified into
 * pressAction, a drag moves only the drawn bulb, and the release carries out the action, so a
 * light's angles change once per drag. Positions are worked out in view coordinates from each
 * light's azimuth and elevation, and converted back on release. The same light can be edited
 * through slider rows bound directly to its fields, placed either in a call-out owned here or in a
 * layout supplied from elsewhere. Because pressedLight and controlsLight point into the shading's
 * list, they have to be cleared before a light is deleted.
 */
#include "effects/tools/SxLightTool.h"

#include "core/base/SxRandom.h"
#include "effects/SxLight.h"
#include "effects/SxShading.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorChipSliders.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/sliders/SxLabelSliders.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
// These names are more than labels: controlChanged and buttonClicked compare against them to tell
// the call-out's dismissal and the reset button from the light's own controls.
const juce::String calloutName ("LightEditCalloutBox");
const juce::String resetButtonName ("resetLightButton");

/** A view coordinate as a whole pixel; far-off values are held where an int cast is defined. */
int toPixel (float v) noexcept
{
    // The cast drops the fraction toward zero, so 10.9 gives 10 and -3.7 gives -3; NaN and
    // infinities give 0.
    return std::isfinite (v) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, v) : 0;
}

SxStrokePoint makePoint (float x, float y) noexcept
{
    SxStrokePoint p;
    p.x = x;
    p.y = y;
    p.pressure = 1.0f;
    return p;
}

float distanceOf (const SxStrokePoint& a, const SxStrokePoint& b) noexcept
{
    return std::hypot (a.x - b.x, a.y - b.y);
}

juce::Rectangle<float> boxToRectangle (const SxBounds& b) noexcept
{
    // SxBounds counts its right and bottom edges as part of the box, a juce rectangle does not,
    // hence the + 1: edges 114 to 135 become a width of 22.
    const int left = toPixel (b.left), top = toPixel (b.top);
    return juce::Rectangle<int> (left, top, toPixel (b.right) - left + 1, toPixel (b.bottom) - top + 1).toFloat();
}

// The texts of the controls: call-out and compact layouts, then the tall layout's own.
struct RowTooltips
{
    const char* lightSlider;
    const char* lightChip;
    const char* shadowSlider;
    const char* shadowChip;
    const char* height;
    const char* softness;
};

constexpr RowTooltips compactTooltips {
    "The overall strength of the light. Moving the slider right will show more details and left will show less details.",
    "Change light color.",
    "Controls the overall strength of the shadow.",
    "Change shadow color.",
    "Change how high the shadow is.",
    "Change the softness of the shadow."
};

constexpr RowTooltips tallTooltips {
    "The overall strength of the light. Moving the slider right will show more details and left will show less details.",
    "Changes light temperature and colorcast.",
    "Adjusts the shadow darkness.",
    "Change shadow color.",
    "Increases the distance of the shadow off the paper.",
    "Softens the edge of the shadow making it translucent."
};

/** An embedded layout this tall or taller shows one control per row. */
constexpr int tallLayoutHeight = 400;
} // namespace

//==============================================================================
SxLightTool::SxLightTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxLightToolCallback* toolCallbackIn, SxShading* shadingIn)
    : SxTool (name, normal, over, down), shading (shadingIn), callback (toolCallbackIn)
{
    // Decoded once (through the image cache) and drawn on every paint.
    bulbNormal = getKitImage (uiImageToolLightBulb);
    bulbActive = getKitImage (uiImageToolLightBulbActive);
    alternateBulbNormal = getKitImage (uiImageToolMLightBulb);
    alternateBulbActive = getKitImage (uiImageToolMLightBulbActive);
    deleteImage = getKitImage (uiImageButnClose);
    duplicateImage = getKitImage (uiImageButnClone);
    editImage = getKitImage (uiImageButnEdit);
}

SxLightTool::~SxLightTool()
{
    // The open box reports its dismissal to this tool and shows a layout the tool owns, so it has
    // to go before either of them does.
    closeCallout (true);
}

//==============================================================================
SxLight* SxLightTool::getSelectedLight() const
{
    // Returns the first light in list order whose flag is set, or null without a shading or a
    // selection. A non-null result therefore also proves that shading is set, which the duplicate
    // and delete methods rely on.
    if (shading == nullptr)
        return nullptr;

    for (auto* light : shading->lights)
        if (light->selected)
            return light;

    return nullptr;
}

int SxLightTool::lightCount() const
{
    return shading != nullptr ? shading->lights.size() : 0;
}

// Clears the flag on every other light, so at most one stays selected; a null light deselects all.
// The caller must have checked shading.
void SxLightTool::selectOnly (SxLight* light)
{
    for (auto* other : shading->lights)
        other->selected = other == light;
}

// Must run before the light is deleted, while the pointers can still be matched. It only clears
// the pointers: the rows stay bound to the old fields until buildLightControls replaces them, so
// the caller has to rebuild before those rows are used again.
void SxLightTool::lightAboutToGo (const SxLight* light)
{
    if (pressedLight == light)
        pressedLight = nullptr;

    // Rows bound to a light that is deleted would write into freed memory: show the
    // light that takes its place instead.
    if (controlsLight == light)
        controlsLight = nullptr;
}

void SxLightTool::duplicateSelectedLight()
{
    auto* selectedLight = getSelectedLight();

    if (selectedLight == nullptr || lightCount() >= SxShading::maxLights)
        return;

    // The copy takes over all settings of the original, including its selected flag, which is why
    // selectOnly has to follow. The angles are shifted a little so that the two bulbs do not lie
    // exactly on each other.
    auto* copy = new SxLight (*selectedLight);
    copy->lightDirection.azimuth += randomFloat() * 0.05f - 0.0025f;
    copy->lightDirection.elevation += randomFloat() * 0.05f - 0.0025f;
    shading->lights.add (copy);
    selectOnly (copy);
    repaintDocument();

    if (callback != nullptr)
    {
        callback->lightsChanged (copy);
        callback->lightSelected (copy);
    }
}

void SxLightTool::deleteSelectedLight()
{
    auto* selectedLight = getSelectedLight();

    // The last light cannot be deleted here; paintOverlay and the press test use the same limit,
    // so the delete button is neither drawn nor active with a single light.
    if (selectedLight == nullptr || lightCount() < 2)
        return;

    // Has to be read first, since lightAboutToGo clears controlsLight and the answer would then be
    // lost.
    const bool rowsShowedIt = controlsLight == selectedLight;
    lightAboutToGo (selectedLight);
    shading->lights.removeObject (selectedLight, true);
    auto* first = shading->lights.getFirst();
    // At least one light is left at this point, so first is never null and the selection moves to
    // it.
    selectOnly (first);

    if (rowsShowedIt)
        buildLightControls (first);

    repaintDocument();

    if (callback != nullptr)
    {
        callback->lightsChanged (first);
        callback->lightSelected (first);
    }
}

// Replaces the whole list by one selected default light and shows that light in the rows, if there
// is a layout. The callback is not told from here; controlChanged reports after calling this.
void SxLightTool::resetLights()
{
    if (shading == nullptr)
        return;

    for (auto* light : shading->lights)
        lightAboutToGo (light);

    shading->deleteLights();
    auto* light = new SxLight (SxLight::defaultAzimuth, SxLight::defaultElevation, SxLight::defaultLightColour);
    light->selected = true;
    shading->lights.add (light);
    buildLightControls (light);
}

void SxLightTool::setShading (SxShading* newShading)
{
    if (newShading == shading)
        return;

    shading = newShading;
    // Both the remembered light and a drag in progress belong to the old list, so they are dropped
    // before anything can use them with the new one.
    pressedLight = nullptr;
    pressAction = pressNothing;

    // A null light empties the layout, which removes the rows still bound to a light of the old
    // shading.
    if (controlsLight != nullptr)
        buildLightControls (nullptr);
}

//==============================================================================
SxBounds SxLightTool::getImageViewBounds() const
{
    if (document == nullptr)
        return {};

    const auto size = document->getShownImageSize();

    if (size.x <= 0 || size.y <= 0)
        return {};

    // The rectangle the view paints the picture into: whole pixels from the truncated offset.
    const auto topLeft = document->imageToViewPoint (makePoint (0.0f, 0.0f));
    const auto bottomRight = document->imageToViewPoint (makePoint ((float) size.x, (float) size.y));
    const float left = (float) toPixel (topLeft.x), top = (float) toPixel (topLeft.y);
    // Right and bottom are the last pixels inside the picture. With an offset of 10.6 and a shown
    // width of 300.4, left is 10 and right is 10 + 300 - 1 = 309.
    return { left, top, left + (float) toPixel (bottomRight.x - topLeft.x) - 1.0f, top + (float) toPixel (bottomRight.y - topLeft.y) - 1.0f };
}

// Projects the light's direction onto an ellipse around the picture's centre. Elevation 1 is
// straight overhead and lands on the centre; elevation 0 lies on the rim, horizonScale times half
// the picture away. Azimuth counts full turns, so 0 points right and 0.25 points down, as view y
// grows downward. For a picture from 0 to 199, azimuth 0 and elevation 0 give x = 100 *
// horizonScale + 99.5. A null light gives the centre.
SxStrokePoint SxLightTool::getLightViewPosition (const SxLight* light) const
{
    const auto r = getImageViewBounds();
    const double centreX = ((double) r.right + r.left) * 0.5, centreY = ((double) r.bottom + r.top) * 0.5;

    if (light == nullptr)
        return makePoint ((float) centreX, (float) centreY);

    const double a = (double) light->lightDirection.azimuth * 2.0 * pi;
    const double e = (double) light->lightDirection.elevation * pi * 0.5;
    // An angle that is not finite counts as 0 here, so a damaged light is drawn on the centre line
    // instead of at an undefined position.
    auto along = [] (double v)
    { return std::isfinite (v) ? juce::jlimit (-horizonScale, horizonScale, v * horizonScale) : 0.0; };
    const double fx = along (std::cos (a) * std::cos (e));
    const double fy = along (std::sin (a) * std::cos (e));
    const double width = std::trunc ((double) r.right - r.left + 1.0), height = std::trunc ((double) r.bottom - r.top + 1.0);
    return makePoint ((float) (width * 0.5 * fx + centreX), (float) (height * 0.5 * fy + centreY));
}

// The inverse of getLightViewPosition: the offset from the centre is scaled back to a unit circle,
// its length is the cosine of the elevation and its angle the azimuth. Unusable input leaves the
// light as it was.
void SxLightTool::setLightFromViewPosition (SxLight* light, const SxStrokePoint& viewPoint)
{
    const auto r = getImageViewBounds();
    const int halfWidth = toPixel (r.right - r.left + 1.0f) / 2, halfHeight = toPixel (r.bottom - r.top + 1.0f) / 2;

    // A picture narrower than two pixels has no radius to divide by.
    if (light == nullptr || halfWidth <= 0 || halfHeight <= 0 || ! std::isfinite (viewPoint.x) || ! std::isfinite (viewPoint.y))
        return;

    const double fx = ((double) viewPoint.x - ((double) r.right + r.left) * 0.5) / halfWidth / horizonScale;
    const double fy = ((double) viewPoint.y - ((double) r.bottom + r.top) * 0.5) / halfHeight / horizonScale;
    const double l = std::sqrt (fx * fx + fy * fy);
    // The cap fixes the lowest elevation a drag can reach. A release far outside the picture still
    // sets the azimuth toward the pointer, but the light goes no lower than maxHorizonFraction
    // allows. A release on the exact centre gives acos (0) / (pi / 2) = 1, straight overhead.
    light->lightDirection.elevation = (float) (std::acos (juce::jlimit (0.0, maxHorizonFraction, l)) / (pi / 2.0));

    // Straight overhead every azimuth is the same light: keep the one it had.
    if (l > 0.0)
        light->lightDirection.azimuth = (float) (std::atan2 (fy / l, fx / l) / (2.0 * pi));

    // Computed from the angles, so it must come after both of them have been set.
    light->direction = light->computeDirection();
}

// Gives the box of one button around a bulb at p, used both for drawing and for the press test so
// that the two agree. Delete sits above the bulb when there is an edit button and takes the edit
// button's place on the left when there is none. With p at (100, 100) the duplicate button is
// centred on (125, 88) and its box runs from (114, 77) to (135, 98), edges included, which is 22
// pixels each way.
SxBounds SxLightTool::getLightButtonRect (const SxStrokePoint& p, int which) const
{
    auto centre = p;

    if (which == deleteButton)
        centre = showEditButton ? makePoint (p.x, p.y - 28.0f) : makePoint (p.x - 25.0f, p.y - 12.0f);
    else if (which == editButton)
        centre = makePoint (p.x - 25.0f, p.y - 12.0f);
    else if (which == duplicateButton)
        centre = makePoint (p.x + 25.0f, p.y - 12.0f);

    return { centre.x - 11.0f, centre.y - 11.0f, centre.x + 10.0f, centre.y + 10.0f };
}

bool SxLightTool::showsLightButtons (const SxLight* light) const
{
    return light != nullptr && light->selected && ! hideLightButtons;
}

//==============================================================================
SxStrokePoint SxLightTool::drawnPositionOf (const SxLight* light) const
{
    // During a drag the light itself is still unchanged, so the selected bulb is drawn at the
    // pointer plus the offset at which it was grabbed; other bulbs stay at the position their
    // angles give.
    if (pressAction == pressDragBulb && light->selected)
        return makePoint (dragPosition.x + grabOffset.x, dragPosition.y + grabOffset.y);

    return getLightViewPosition (light);
}

juce::Rectangle<int> SxLightTool::bulbRectangleAt (const SxStrokePoint& centre) const
{
    // The point is the light's position, not the image's corner: bulbLeft and bulbTop say where
    // inside the bulb image that position lies.
    return { toPixel (centre.x) - bulbLeft, toPixel (centre.y) - bulbTop, bulbWidth, bulbHeight };
}

juce::Image SxLightTool::bulbImage (bool active) const
{
    if (useAlternateBulbs)
        return active ? alternateBulbActive : alternateBulbNormal;

    return active ? bulbActive : bulbNormal;
}

void SxLightTool::paintOverlay (juce::Graphics& g, juce::Rectangle<int>)
{
    // A count of 0 also covers a missing shading, so the loop below can use shading without a
    // check.
    if (lightsHidden || lightCount() == 0)
        return;

    const juce::Graphics::ScopedSaveState outerState (g);
    const bool canDelete = lightCount() > 1;

    for (auto* light : shading->lights)
    {
        const bool isSelected = light->selected;
        const auto p = drawnPositionOf (light);
        g.setOpacity (isSelected ? 0.85f : 1.0f);
        g.drawImage (bulbImage (isSelected), bulbRectangleAt (p).toFloat());

        if (! isSelected || hideLightButtons)
            continue;

        // The buttons are drawn fully opaque although their bulb is not; the saved state brings
        // the bulb's opacity back afterwards. They are placed from p, the drawn position, and so
        // follow the bulb in a drag.
        const juce::Graphics::ScopedSaveState buttonState (g);
        g.setOpacity (1.0f);

        if (canDelete)
            g.drawImage (deleteImage, boxToRectangle (getLightButtonRect (p, deleteButton)));

        g.drawImage (duplicateImage, boxToRectangle (getLightButtonRect (p, duplicateButton)));

        if (showEditButton)
            g.drawImage (editImage, boxToRectangle (getLightButtonRect (p, editButton)));
    }
}

//==============================================================================
int SxLightTool::activeEventCount() const
{
    // Without a document the count is 0, and a press or drag on the picture then does nothing.
    return document != nullptr ? (int) document->getActiveMouseEvents().size() : 0;
}

SxStrokePoint SxLightTool::viewPositionOf (const juce::MouseEvent& e) const
{
    // Converted to the document component's coordinates, the space in which the bulb and button
    // positions are computed.
    const auto position = document != nullptr ? e.getEventRelativeTo (&document->getDocumentComponent()).position : e.position;
    return makePoint (position.x, position.y);
}

// Returns true only when a button was hit. A hit on the selected bulb itself also sets pressAction
// but returns false, so mouseDown goes on to its repaint. Buttons are tested before the bulb and
// win where the two overlap. Needs a shading, which mouseDown has checked through lightCount.
bool SxLightTool::pressButtonsOfSelectedLights (const SxStrokePoint& press)
{
    const bool canDelete = lightCount() > 1;

    for (auto* light : shading->lights)
    {
        if (! light->selected)
            continue;

        const auto p = getLightViewPosition (light);
        const auto inside = [this, &p, &press] (int which)
        {
            const auto box = getLightButtonRect (p, which);
            return ! box.isEmpty() && box.containsPoint (press);
        };

        if (! hideLightButtons)
        {
            const int hit = canDelete && inside (deleteButton)      ? pressDelete
                            : inside (duplicateButton)              ? pressDuplicate
                            : showEditButton && inside (editButton) ? pressEdit
                                                                    : pressNothing;

            if (hit != pressNothing)
            {
                pressAction = hit;
                return true;
            }
        }

        if (distanceOf (p, press) < grabRadius)
        {
            // Keeps the bulb from jumping to the pointer. With the bulb at (100, 100) and the
            // press at (104, 97) the offset is (-4, 3), so a drag to (150, 120) shows the bulb at
            // (146, 123).
            grabOffset = makePoint (p.x - press.x, p.y - press.y);
            pressAction = pressDragBulb;
            return false;
        }
    }

    return false;
}

// Looks for a bulb near the press when nothing of the selected light was hit, selects it and
// starts a drag in the same press. Where bulbs overlap, the first in list order is taken. With no
// bulb in reach pressAction stays pressNothing, which the release treats as a click on empty
// picture.
void SxLightTool::grabLightUnder (const SxStrokePoint& press)
{
    for (auto* light : shading->lights)
    {
        const auto p = getLightViewPosition (light);

        if (distanceOf (p, press) < grabRadius)
        {
            selectOnly (light);
            grabOffset = makePoint (p.x - press.x, p.y - press.y);
            pressAction = pressDragBulb;

            if (callback != nullptr)
                callback->lightSelected (light);

            return;
        }
    }
}

void SxLightTool::mouseDown (const juce::MouseEvent& e)
{
    if (isOwnButtonEvent (e))
        return juce::ImageButton::mouseDown (e);

    const int touches = activeEventCount();

    // The flag stays set until all touches are up, so a finger left over or put down again within
    // a two-touch gesture does not start a bulb action.
    if (touches == 1 && ! twoTouchActive)
    {
        pressAction = pressNothing;
        // Remembers what was selected before this press changes anything; the edit action compares
        // against it on release.
        pressedLight = getSelectedLight();

        if (lightCount() == 0)
        {
            repaintDocument();
            return;
        }

        const auto press = viewPositionOf (e);
        pressPosition = dragPosition = press;

        // A press on a button of the selected bulb decides the action at once.
        if (pressButtonsOfSelectedLights (press))
            return;

        if (pressAction == pressNothing)
            grabLightUnder (press);

        repaintDocument();
    }
    else if (touches == 2)
    {
        twoTouchActive = true;
        SxTool::mouseDown (e);
    }
}

void SxLightTool::mouseDrag (const juce::MouseEvent& e)
{
    if (isOwnButtonEvent (e))
        return juce::ImageButton::mouseDrag (e);

    const int touches = activeEventCount();

    if (touches == 2)
        return SxTool::mouseDrag (e);

    // Once a second touch has joined, the remaining finger no longer moves the bulb, even when the
    // count is back at 1.
    if (touches != 1 || twoTouchActive || lightCount() == 0 || pressAction != pressDragBulb)
        return;

    auto* light = getSelectedLight();

    if (light == nullptr)
        return;

    // drawnPositionOf reads dragPosition, so the old area has to be taken before that is updated
    // and the new one after. Only the union of both is repainted.
    const auto before = bulbRectangleAt (drawnPositionOf (light)).expanded (10);
    dragPosition = viewPositionOf (e);
    const auto after = bulbRectangleAt (drawnPositionOf (light));

    if (document != nullptr)
        document->getDocumentComponent().repaint (before.getUnion (after));
}

void SxLightTool::releaseAction (const SxStrokePoint& release)
{
    switch (pressAction)
    {
        case pressNothing:
            // A click that hit neither bulb nor button switches all bulbs off or on.
            lightsHidden = ! lightsHidden;
            break;

        case pressDragBulb:
            // A shorter movement counts as a plain click that only selects: the light keeps its
            // exact angles and the callback hears no change.
            if (auto* light = getSelectedLight(); light != nullptr && distanceOf (release, pressPosition) >= moveThreshold)
            {
                setLightFromViewPosition (light, makePoint (release.x + grabOffset.x, release.y + grabOffset.y));

                if (callback != nullptr)
                    callback->lightsChanged (light);
            }
            break;

        case pressDelete:
            deleteSelectedLight();
            break;

        case pressDuplicate:
            duplicateSelectedLight();
            break;

        case pressEdit:
            // The call-out opens only if the light selected at the press is still the selected
            // one.
            if (auto* light = getSelectedLight(); light != nullptr && light == pressedLight)
                showLightCallout (light);
            break;

        default:
            break;
    }
}

void SxLightTool::mouseUp (const juce::MouseEvent& e)
{
    if (isOwnButtonEvent (e))
        return juce::ImageButton::mouseUp (e);

    // The view has already taken the released touch off its list.
    const int touches = activeEventCount();

    // One finger of a two-touch gesture is still down, so this release belongs to the base class;
    // the tool's own state is reset when the last touch goes.
    if (touches == 1)
        return SxTool::mouseUp (e);

    if (touches != 0)
        return;

    if (! twoTouchActive)
        releaseAction (viewPositionOf (e));

    // After a two-touch gesture no bulb stays drawn where the first touch left it.
    pressAction = pressNothing;
    twoTouchActive = false;
    repaintDocument();
}

void SxLightTool::mouseMove (const juce::MouseEvent& e)
{
    if (isOwnButtonEvent (e))
        juce::ImageButton::mouseMove (e);
}

void SxLightTool::mouseEnter (const juce::MouseEvent& e)
{
    if (isOwnButtonEvent (e))
        juce::ImageButton::mouseEnter (e);
}

void SxLightTool::mouseExit (const juce::MouseEvent& e)
{
    if (isOwnButtonEvent (e))
        juce::ImageButton::mouseExit (e);
}

//==============================================================================
void SxLightTool::setSelected (bool shouldBeSelected)
{
    SxTool::setSelected (shouldBeSelected);

    if (! shouldBeSelected)
        return;

    // Choosing the tool again brings back bulbs that a click had hidden. The callback may then be
    // given null, when no light is selected.
    lightsHidden = false;

    if (callback != nullptr)
        callback->lightSelected (getSelectedLight());
}

void SxLightTool::addResetButton (juce::Component* parent)
{
    if (parent == nullptr)
        return;

    auto* button = new SxImageButton (resetButtonName);
    parent->addAndMakeVisible (button);
    const auto image = getKitImage (uiImageToolReset);
    button->setKitImages (false, true, true, image, 0.9f, juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack);
    button->setTooltip ("Reset to one default light.");
    button->setBounds ("0, 3, left + 38, top + 21");
    // A click arrives in buttonClicked, which recognises the button by its name and passes it to
    // controlChanged, where the lights are reset and the change is reported.
    button->addListener (this);
}

void SxLightTool::controlChanged (juce::Component* component)
{
    if (component == nullptr)
        return;

    if (component->getName() == calloutName)
    {
        // The box reports its dismissal from inside itself: it and its rows go once that
        // call has returned.
        juce::Component::SafePointer<juce::Component> box (calloutBox.getComponent());
        // Ownership leaves the member at once, so a call-out opened before the delayed deletion
        // runs gets its own layout and is not affected. A shared pointer is used because the
        // function given to callAsync must be copyable.
        std::shared_ptr<SxLayoutComponent> layout (ownedCalloutLayout.release());

        // Only the call-out's own layout is forgotten; an embedded layout with its rows stays in
        // use.
        if (calloutLayout == layout.get())
        {
            calloutLayout = nullptr;
            controlsLight = nullptr;
            lightSliders.clear();
        }

        calloutBox = nullptr;
        juce::MessageManager::callAsync ([box, layout]() mutable
                                         {
                                             // The box goes first because it was built around the
                                             // layout. If something else has deleted it by then,
                                             // the safe pointer is null and the delete does
                                             // nothing.
                                             delete box.getComponent();
                                             layout.reset(); });
        return;
    }

    if (component->getName() == resetButtonName)
        resetLights();

    if (callback != nullptr)
        callback->lightsChanged (getSelectedLight());
}

void SxLightTool::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getName() == resetButtonName)
        return controlChanged (button);

    SxTool::buttonClicked (button);

    // A click on the tool's own image button is left to the base class and does not count as a
    // change of the lights.
    if (button != this && callback != nullptr)
        callback->lightsChanged (getSelectedLight());
}

// The rows were given pointers to the light's own fields, so no value is copied here; only the
// report is left.
void SxLightTool::sliderValueChanged (juce::Slider*)
{
    if (callback != nullptr)
        callback->lightsChanged (getSelectedLight());
}

//==============================================================================
void SxLightTool::closeCallout (bool leaveModalState)
{
    if (auto* box = calloutBox.getComponent())
    {
        // No dismissal report into a tool that is closing the box itself.
        box->setDismissCallback (nullptr);

        // The flag is set before the modal state is left, so the box already counts as dismissed
        // while that happens. A box that was dismissed earlier is not taken out of the modal state
        // again.
        if (leaveModalState && ! box->dismissed)
        {
            box->dismissed = true;

            if (auto* app = getAppComponentAccess())
                app->exitModalComponent (box);
            else if (box->isCurrentlyModal (false))
                box->exitModalState (0);
        }

        delete box;
    }

    calloutBox = nullptr;

    // Has to compare before the reset below, while the owned layout still exists. If the rows live
    // in an embedded layout they are left alone.
    if (ownedCalloutLayout != nullptr && calloutLayout == ownedCalloutLayout.get())
    {
        calloutLayout = nullptr;
        controlsLight = nullptr;
        lightSliders.clear();
    }

    ownedCalloutLayout.reset();
}

void SxLightTool::showLightCallout (SxLight* light)
{
    auto* app = getAppComponentAccess();

    if (light == nullptr || document == nullptr || app == nullptr)
        return;

    // Closes an earlier call-out before its layout is replaced, so there is at most one at a time.
    closeCallout (true);

    auto& container = app->getAppContainer();
    const auto p = getLightViewPosition (light);
    // The anchor lies 25 pixels below the bulb's position and is converted from the document's
    // coordinates to those of the container that holds the box.
    const auto anchor = container.getLocalPoint (&document->getDocumentComponent(), juce::Point<float> (p.x, p.y + 25.0f));

    // The height follows the rows that will be added: 165 fits all four, 135 leaves out the light
    // row, 65 holds the light row alone and 125 leaves out softness. A change to the rows in
    // addLightRows needs a matching change here.
    int height = 165;

    if (! showLightRow)
        height = 135;
    else if (! showShadowRows)
        height = 65;
    else if (! showSoftnessRow)
        height = 125;

    ownedCalloutLayout = std::make_unique<SxLayoutComponent> (1, 0);
    ownedCalloutLayout->setSize (250, height);
    calloutLayout = ownedCalloutLayout.get();
    buildLightControls (light);

    // Below the bulb, or above it when the rows would leave the window.
    const int x = toPixel (anchor.x), below = toPixel (anchor.y) + 10;
    // In a container 600 high with the anchor at y 500 and a height of 165, the rows would end at
    // 510 + 165 = 675, so the target moves up to y 440. Its bottom is then 445, and cutting the
    // available area off just below that leaves room only above the bulb.
    const bool above = below + height > container.getHeight();
    const juce::Rectangle<int> target (x, above ? toPixel (anchor.y) - 60 : below, 5, 5);

    auto* box = new SxCallOutBox (*calloutLayout, target, &container, true);

    // The box takes the first side that fits, and below often still fits: above is meant.
    if (above)
        box->updatePosition (target, container.getLocalBounds().withBottom (target.getBottom() + box->getBorderSize()));

    box->backgroundAlpha = 0.75f;
    box->setDismissCallback (this);
    box->setName (calloutName);
    calloutBox = box;
    app->enterModalComponent (box, 0);
}

void SxLightTool::setOptionsLayout (SxLayoutComponent* layout)
{
    // An open call-out is closed first, since calloutLayout still points to its layout and is
    // about to be replaced.
    if (ownedCalloutLayout != nullptr)
        closeCallout (true);

    calloutLayout = layout;
    controlsLight = nullptr;
    lightSliders.clear();
    embeddedLayout = true;
}

void SxLightTool::buildLightControls (SxLight* light)
{
    if (calloutLayout == nullptr)
        return;

    // Cleared before the rebuild, so the list never refers to rows of the previous light.
    lightSliders.clear();
    controlsLight = light;

    // Rebuilding deletes the previous rows with the old stack.
    if (embeddedLayout)
        calloutLayout->rebuild (5, 5);
    else
        calloutLayout->rebuild (-5, 0);

    // With no light the layout stays empty, which is how setShading clears it.
    if (light == nullptr)
        return;

    addLightRows (light);
    calloutLayout->layoutNow();
    // The new rows hold only pointers so far; update makes them show the light's current values.
    refreshLightControls();
}

// Creates the rows, binds them to the light's fields and hands them to the layout, which deletes
// them on the next rebuild; lightSliders only watches them. The light must therefore outlive the
// rows or be announced through lightAboutToGo.
void SxLightTool::addLightRows (SxLight* light)
{
    const bool tall = embeddedLayout && calloutLayout->getHeight() >= tallLayoutHeight;
    const auto& tips = tall ? tallTooltips : compactTooltips;

    const auto colourRow = [this] (const char* name, const char* caption, float* value, uint32_t* colour, const char* sliderTip, const char* chipTip)
    {
        auto* row = new SxColorChipSelectionSlider (name, nullptr, caption, colour, false, false);
        row->setValuePointer (value);
        row->slider->setTooltip (sliderTip);
        row->picker->setTooltip (chipTip);
        // The colour chip reports through controlChanged and the slider through
        // sliderValueChanged; both end in lightsChanged for the selected light.
        row->changeCallback = this;
        row->addSliderListener (this);
        lightSliders.emplace_back (row);
        return row;
    };

    const auto amountRow = [this] (const char* name, const char* caption, float* value, double maximum, const char* tip)
    {
        auto* row = new SxLabelSlider (name, nullptr, caption, false);
        row->slider->setRange (0.0, maximum, 1.0);
        row->setValuePointer (value);
        row->slider->setTooltip (tip);
        row->addSliderListener (this);
        lightSliders.emplace_back (row);
        return row;
    };

    // The show flags apply to the call-out only; an embedded layout gets all four rows whatever
    // they say.
    const bool allRows = embeddedLayout;
    SxSlider* lightRow = nullptr;
    SxSlider* shadowRow = nullptr;
    SxSlider* heightRow = nullptr;
    SxSlider* softnessRow = nullptr;

    if (allRows || showLightRow)
        lightRow = colourRow ("lightColorSlider", "Light Strength", &light->lightStrength, &light->lightColor, tips.lightSlider, tips.lightChip);

    if (allRows || showShadowRows)
    {
        shadowRow = colourRow ("shadowColorStrengthSlider", "Shadow Strength", &light->shadowStrength, &light->shadowColor, tips.shadowSlider, tips.shadowChip);
        heightRow = amountRow ("shadowHeightSlider", "Shadow Height", &light->shadowHeight, 15.0, tips.height);
    }

    if (allRows || (showShadowRows && showSoftnessRow))
        softnessRow = amountRow ("shadowRadiusSlider", "Shadow Softness", &light->shadowRadius, 25.0, tips.softness);

    // An embedded layout 399 high gets two rows of two controls, one of 400 gets four single rows.
    // None of the four pointers is null here, because an embedded layout has created them all.
    if (embeddedLayout && ! tall)
    {
        calloutLayout->addRowPair (lightRow, shadowRow, false);
        calloutLayout->addRowPair (heightRow, softnessRow, false);
        return;
    }

    // In a call-out, rows switched off by the flags are still null and are skipped.
    for (auto* row : { lightRow, shadowRow, heightRow, softnessRow })
        if (row != nullptr)
            calloutLayout->addSxRow (row, false);
}

void SxLightTool::refreshLightControls()
{
    // A row may have been deleted together with its layout; its entry is then null and is passed
    // over.
    for (auto& slider : lightSliders)
        if (auto* s = slider.getComponent())
            s->update();
}

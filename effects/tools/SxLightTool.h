#pragma once

#include "effects/layers/SxTool.h"
#include "effects/tools/SxToolCallbacks.h"
#include "widgets/base/SxKitInterfaces.h"

#include <memory>
#include <vector>

class SxCallOutBox;
class SxLayoutComponent;
class SxLight;
class SxShading;
class SxSlider;

//==============================================================================
/** Edits the lights of an SxShading on the picture. Every light is a bulb whose place
    encodes its direction: the picture's centre is straight overhead, the ellipse through
    the picture's corners is the horizon. A bulb is dragged to move its light, clicked to
    select it; three small buttons beside the selected bulb delete, duplicate or edit it,
    and a call-out edits the selected light's strength, colour and shadow. A click on the
    picture away from the bulbs hides or shows them.

    Neither the shading nor the callback is owned. Message thread only.
*/
class SxLightTool : public SxTool,
                    public SxControlChangedCallback,
                    public juce::Slider::Listener
{
public:
    /** What a press on the picture does once it is released. */
    enum PressAction
    {
        pressNothing = 0,
        pressDragBulb = 1,
        pressDelete = 2,
        pressDuplicate = 3,
        pressEdit = 4
    };

    /** Button rectangles beside a bulb (getLightButtonRect). */
    enum LightButton
    {
        deleteButton = 0,
        editButton = 1,
        duplicateButton = 3
    };

    /** Size of a bulb on the picture and how far from its centre it is drawn. */
    static constexpr int bulbWidth = 110, bulbHeight = 116, bulbLeft = 55, bulbTop = 58;

    /** A press closer than this (view pixels) to a bulb grabs it. */
    static constexpr float grabRadius = 25.0f;

    /** A release closer than this to the press leaves the light's direction alone. */
    static constexpr float moveThreshold = 5.0f;

    /** The horizon lies at this multiple of half the picture (just under the square root of 2). */
    static constexpr double horizonScale = 1.4142133;

    /** The lowest elevation a dropped bulb gets lies at this radius. */
    static constexpr double maxHorizonFraction = 0.99999;

    /** A tool button named name; callback hears every change, shading holds the lights. */
    SxLightTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxLightToolCallback* callback, SxShading* shading);

    /** Closes an open call-out (leaving modal state) and deletes it with its controls. */
    ~SxLightTool() override;

    //==============================================================================
    /** Adds the "resetLightButton" (the "tool_reset" picture) to parent, which owns it; a
        click resets the lights to one default light. Nothing for a null parent.
    */
    virtual void addResetButton (juce::Component* parent);

    /** The first light of the list that is selected, or null (also without a shading). */
    virtual SxLight* getSelectedLight() const;

    /** Appends a copy of the selected light with its azimuth and elevation each moved by
        a random amount in [-0.0025, 0.0475), makes it the only selected light and reports
        it. Nothing without a selected light or when the list is full (SxShading::maxLights).
    */
    virtual void duplicateSelectedLight();

    /** Deletes the selected light and selects the first remaining one, then reports it.
        Nothing without a selected light or when it is the only light.
    */
    virtual void deleteSelectedLight();

    /** Sets the shading whose lights are edited (not owned; null edits nothing). Controls
        bound to the old lights are taken down.
    */
    virtual void setShading (SxShading* newShading);

    /** Opens the call-out with the controls of the light, hanging below its bulb (above
        it when the call-out would leave the application window). Modal; a click outside
        or Escape closes it. Nothing without a light, a picture view or the application.
    */
    virtual void showLightCallout (SxLight* light);

    /** Fills the controls' layout with the rows of the light (strength and colour of
        light and shadow, shadow height and softness); without a light only empties it.
        Nothing without a layout.
    */
    virtual void buildLightControls (SxLight* light);

    /** Uses the owner's layout for the controls instead of a call-out (not owned). */
    virtual void setOptionsLayout (SxLayoutComponent* layout);

    /** Shows the bound values again in every control of the current rows. */
    virtual void refreshLightControls();

    /** The 22 x 22 button box beside a bulb at view point p (inclusive edges): delete
        above the bulb (left of it without the edit button), edit left, duplicate right;
        any other index gives the box centred on p.
    */
    virtual SxBounds getLightButtonRect (const SxStrokePoint& p, int which) const;

    /** Whether the light is selected and the buttons are not hidden. */
    virtual bool showsLightButtons (const SxLight* light) const;

    /** The bulb's centre in view coordinates for the light's direction; never farther
        from the picture's centre than the corner ellipse. The centre for a null light.
    */
    virtual SxStrokePoint getLightViewPosition (const SxLight* light) const;

    /** Sets the light's azimuth and elevation from a view point: the picture's centre is
        elevation 1 (the azimuth then stays as it was), the corner ellipse and beyond the
        lowest elevation acos (0.99999) / (pi / 2). Nothing without a picture.
    */
    virtual void setLightFromViewPosition (SxLight* light, const SxStrokePoint& viewPoint);

    /** Deletes every light and appends one default light (azimuth -0.375, elevation 0.5,
        colour 0xFFFFFF7F), selected; rebuilds the controls for it. Nothing without a shading.
    */
    void resetLights();

    /** The picture's rectangle in view coordinates (inclusive edges); zero without one. */
    SxBounds getImageViewBounds() const;

    //==============================================================================
    /** Selecting the tool shows the bulbs again and reports the selected light. */
    void setSelected (bool shouldBeSelected) override;

    /** Draws the bulbs and, beside the selected one, its buttons. */
    void paintOverlay (juce::Graphics& g, juce::Rectangle<int> imageRectangle) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** "LightEditCalloutBox" (the call-out's dismissal) closes the call-out; it is
        deleted once the dismissal has returned. "resetLightButton" resets the lights;
        every other control (the colour chips) and the reset report the selected light.
    */
    void controlChanged (juce::Component* component) override;

    /** The reset button resets; another button than the tool's own reports the selected
        light after the base behaviour.
    */
    void buttonClicked (juce::Button* button) override;

    /** A committed slider change reports the selected light. */
    void sliderValueChanged (juce::Slider* slider) override;

    //==============================================================================
    SxShading* shading = nullptr;
    bool twoTouchActive = false;
    bool showEditButton = true;
    bool hideLightButtons = false;
    bool embeddedLayout = false;
    bool showLightRow = true;
    bool showShadowRows = true;
    bool showSoftnessRow = true;
    bool useAlternateBulbs = false;
    juce::Component::SafePointer<SxCallOutBox> calloutBox;
    SxLayoutComponent* calloutLayout = nullptr;
    std::vector<juce::Component::SafePointer<SxSlider>> lightSliders;
    SxLightToolCallback* callback = nullptr;
    bool lightsHidden = false;
    int pressAction = pressNothing;
    SxLight* pressedLight = nullptr;
    SxStrokePoint pressPosition;
    SxStrokePoint dragPosition;
    SxStrokePoint grabOffset;

private:
    bool isOwnButtonEvent (const juce::MouseEvent& e) const noexcept { return e.eventComponent == this; }
    SxStrokePoint viewPositionOf (const juce::MouseEvent& e) const;
    SxStrokePoint drawnPositionOf (const SxLight* light) const;
    juce::Rectangle<int> bulbRectangleAt (const SxStrokePoint& centre) const;
    int activeEventCount() const;
    int lightCount() const;
    void selectOnly (SxLight* light);
    bool pressButtonsOfSelectedLights (const SxStrokePoint& press);
    void grabLightUnder (const SxStrokePoint& press);
    void releaseAction (const SxStrokePoint& release);
    void closeCallout (bool leaveModalState);
    void lightAboutToGo (const SxLight* light);
    void addLightRows (SxLight* light);
    juce::Image bulbImage (bool active) const;

    std::unique_ptr<SxLayoutComponent> ownedCalloutLayout; // the call-out's own layout
    SxLight* controlsLight = nullptr; // the light the current rows are bound to
    juce::Image bulbNormal, bulbActive, alternateBulbNormal, alternateBulbActive;
    juce::Image deleteImage, duplicateImage, editImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLightTool)
};

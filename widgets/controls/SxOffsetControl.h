#pragma once

#include "core/geometry/SxGeometry.h"
#include "widgets/base/SxComponent.h"

#include <memory>

class SxOffsetControl;

//==============================================================================
/** The bubble that shows an offset pad's angle in degrees while the knob is dragged. */
class OffsetControlPopupDisplayComponent : public juce::BubbleComponent,
                                           public juce::Timer
{
public:
    explicit OffsetControlPopupDisplayComponent (SxOffsetControl& owner);
    ~OffsetControlPopupDisplayComponent() override;

    /** Text width + 18 by font height x 1.6. */
    void getContentSize (int& width, int& height) override;

    /** The text centred on one line in the tooltip text colour. */
    void paintContent (juce::Graphics& g, int width, int height) override;

    /** Asks the owner to delete this bubble. */
    void timerCallback() override;

    SxOffsetControl& owner;
    juce::Font font { 15.0f, juce::Font::bold };
    juce::String text;
};

//==============================================================================
/**
    A square pad on which a round knob is dragged inside a circle: the knob's angle about
    the centre (radians, 0 pointing right, pi/2 down) and its distance from the centre (1
    on the rim) are written straight into bound model floats during the gesture; the owner
    hears controlChanged once per release. In angle-only mode the knob stays on the rim and
    an optional bubble shows the angle in degrees (0 straight up, 90 to the right).
    Message thread only.
*/
class SxOffsetControl : public SxComponent,
                        public juce::SettableTooltipClient
{
public:
    explicit SxOffsetControl (const juce::String& name);
    ~SxOffsetControl() override;

    /** Binds the model fields (the distance is optional). */
    void setAngleValuePointer (float* pointer) noexcept { angleValue = pointer; }
    void setDistanceValuePointer (float* pointer) noexcept { distanceValue = pointer; }

    /** The knob's angle about the centre, -pi..pi. */
    float getAngle() const;

    /** The knob's distance from the centre over the radius; 0 when the pad is not larger
        than its knob (there is no circle to move on).
    */
    float getDistance() const;

    /** Places the knob at the angle and distance (1 in angle-only mode); distances above 1
        lie beyond the rim. A value that is NaN or infinite puts the knob at the centre.
    */
    void setAngleAndDistance (float angle, float distance);

    SxStrokePoint getKnobCentre() const;
    void setKnobCentre (const SxStrokePoint& centre);
    float getKnobSize() const;

    /** The radius of the circle the knob centre moves on. */
    float getRadius() const;

    /** The degrees the bubble shows for an angle: 0 up, 90 right, 180 down, 270 left. */
    static int angleToDegrees (float angle);

    /** Places the knob from the bound values (no distance bound: 0) and repaints. */
    void update() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Deletes the open bubble, if any. */
    void deleteBubble();

    OffsetControlPopupDisplayComponent* getBubble() const noexcept { return bubble.get(); }

    //==============================================================================
    SxStrokePoint knobPosition;
    juce::Image knobImage;
    float knobScale = 1.0f;
    float* distanceValue = nullptr;
    float* angleValue = nullptr;
    bool angleOnly = false;
    SxControlChangedCallback* changeCallback = nullptr;
    bool popupDisplayEnabled = false;
    juce::Component* popupParent = nullptr;

private:
    void followPointer (const juce::MouseEvent& e);
    void writeValues();
    void refreshBubble();

    std::unique_ptr<OffsetControlPopupDisplayComponent> bubble;
};

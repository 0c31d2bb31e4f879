/*
 * A round pad whose knob is dragged to choose an angle and, unless angleOnly is set, a distance
 * from the centre. knobPosition, the knob's top-left corner, holds the state; angle and distance
 * are worked out from it. Mouse events move the knob and writeValues stores the result through the
 * bound pointers, while update goes the other way and places the knob from them. The change
 * callback runs on release, and an optional bubble lives from press to release.
 */
#include "widgets/controls/SxOffsetControl.h"

#include "widgets/base/SxKitImages.h"

#include <cmath>

OffsetControlPopupDisplayComponent::OffsetControlPopupDisplayComponent (SxOffsetControl& o)
    : owner (o)
{
}

OffsetControlPopupDisplayComponent::~OffsetControlPopupDisplayComponent()
{
    stopTimer();
}

void OffsetControlPopupDisplayComponent::getContentSize (int& width, int& height)
{
    // The 18 extra pixels leave 9 on either side of the centred text.
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void OffsetControlPopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}

void OffsetControlPopupDisplayComponent::timerCallback()
{
    owner.deleteBubble(); // deletes this: nothing may follow
}

//==============================================================================
SxOffsetControl::SxOffsetControl (const juce::String& name)
    : SxComponent (name), knobImage (getKitImage (uiImageUiSliderThumbPhone))
{
}

SxOffsetControl::~SxOffsetControl()
{
    // The bubble holds a reference to this control, so it must go first.
    deleteBubble();
}

float SxOffsetControl::getKnobSize() const
{
    // Without an image the declared width stands in, so the geometry still works. An image 60
    // pixels wide at scale 1 gives a knob of 30.
    const int imageWidth = knobImage.isValid() ? knobImage.getWidth() : uiImageUiSliderThumbPhone.width;
    return (float) imageWidth * 0.5f * knobScale;
}

float SxOffsetControl::getRadius() const
{
    // The knob's centre travels on this radius, so the whole knob stays inside the pad: a pad of
    // 100 with a knob of 30 gives 35. The result is negative when the pad is narrower than the
    // knob, and callers have to allow for that.
    return ((float) getWidth() - getKnobSize()) * 0.5f;
}

SxStrokePoint SxOffsetControl::getKnobCentre() const
{
    const float half = getKnobSize() * 0.5f;
    SxStrokePoint centre;
    centre.x = knobPosition.x + half;
    centre.y = knobPosition.y + half;
    return centre;
}

void SxOffsetControl::setKnobCentre (const SxStrokePoint& centre)
{
    const float half = getKnobSize() * 0.5f;
    knobPosition.x = centre.x - half;
    knobPosition.y = centre.y - half;
    repaint();
}

float SxOffsetControl::getAngle() const
{
    const auto k = getKnobCentre();
    // In radians from -pi to pi. As y grows downwards, 0 points right and positive angles run
    // clockwise.
    return std::atan2 (k.y - (float) getHeight() * 0.5f, k.x - (float) getWidth() * 0.5f);
}

float SxOffsetControl::getDistance() const
{
    const float radius = getRadius();

    // A pad no larger than its knob has no circle: every position is the centre.
    if (! (radius > 0.0f))
        return 0.0f;

    const auto k = getKnobCentre();
    return std::hypot (k.x - (float) getWidth() * 0.5f, k.y - (float) getHeight() * 0.5f) / radius;
}

int SxOffsetControl::angleToDegrees (float angle)
{
    // Shifts the zero from the right to the top, still clockwise: 0 becomes 90 and pi / 2 (bottom)
    // becomes 180. Angles between left and top come out negative and get 360 added below.
    int degrees = (int) ((angle + juce::MathConstants<float>::halfPi) / juce::MathConstants<float>::twoPi * 360.0f + 0.5f);
    return degrees < 0 ? degrees + 360 : degrees;
}

void SxOffsetControl::setAngleAndDistance (float angle, float distance)
{
    SxStrokePoint centre;
    centre.x = (float) (getWidth() / 2);
    centre.y = (float) (getHeight() / 2);
    // In angle-only mode the knob sits on the rim whatever distance was passed.
    const float extent = angleOnly ? 1.0f : distance;

    // Presets are outside data: a value that is not finite leaves the knob at the centre.
    if (std::isfinite (angle) && std::isfinite (extent))
    {
        // A negative radius would throw the knob to the opposite side, so it is raised to 0. With
        // a pad of 100, a knob of 30, angle 0 and distance 0.5, x becomes 50 + 35 x 0.5 = 67.5.
        const float radius = juce::jmax (0.0f, getRadius());
        centre.x += std::cos (angle) * radius * extent;
        centre.y += std::sin (angle) * radius * extent;
    }

    setKnobCentre (centre);

    if (angleOnly)
        refreshBubble();
}

void SxOffsetControl::update()
{
    if (angleValue == nullptr)
    {
        jassertfalse; // bind the angle before the pad is shown or refreshed
        return;
    }

    setAngleAndDistance (*angleValue, distanceValue != nullptr ? *distanceValue : 0.0f);
    repaint();
}

void SxOffsetControl::followPointer (const juce::MouseEvent& e)
{
    // Has to be read before knobPosition is overwritten, as it is the fallback direction below.
    const float previousAngle = getAngle();
    const float half = getKnobSize() * 0.5f;
    knobPosition.x = (float) e.x - half;
    knobPosition.y = (float) e.y - half;

    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    const float radius = getRadius();
    auto k = getKnobCentre();
    const float offset = std::hypot (k.x - cx, k.y - cy);

    // Inside the circle the knob stays under the pointer; outside it, or in angle-only mode, it is
    // moved to the rim. With a pad of 100 and a knob of 30, a pointer at (100, 50) is 50 from the
    // centre, beyond the radius of 35, so the knob's centre goes to (85, 50).
    if (! (angleOnly || offset > radius))
        return;

    SxStrokePoint rim;
    rim.x = cx;
    rim.y = cy;

    // With no positive radius the rim point stays at the centre, matching the 0 that getDistance
    // reports.
    if (radius > 0.0f)
    {
        // At the exact centre there is no direction: the knob keeps its previous angle.
        const float ux = offset > 0.0f ? (k.x - cx) / offset : std::cos (previousAngle);
        const float uy = offset > 0.0f ? (k.y - cy) / offset : std::sin (previousAngle);
        rim.x += ux * radius;
        rim.y += uy * radius;
    }

    setKnobCentre (rim);
}

void SxOffsetControl::writeValues()
{
    if (angleValue != nullptr)
        *angleValue = getAngle();
    else
        jassertfalse; // bind the angle before the pad receives the mouse

    if (distanceValue != nullptr)
        *distanceValue = getDistance();
}

void SxOffsetControl::refreshBubble()
{
    if (bubble == nullptr || ! angleOnly)
        return;

    // The text is set before setPosition because the bubble's size is measured from it.
    bubble->text = juce::String (angleToDegrees (angleValue != nullptr ? *angleValue : getAngle()));
    bubble->setPosition (this);
    bubble->repaint();
}

void SxOffsetControl::mouseDown (const juce::MouseEvent& e)
{
    followPointer (e);

    if (popupDisplayEnabled)
    {
        // Removes a bubble left from an earlier press before a new one is made.
        deleteBubble();
        bubble = std::make_unique<OffsetControlPopupDisplayComponent> (*this);
        bubble->setAlwaysOnTop (true);

        if (popupParent != nullptr)
            popupParent->addChildComponent (bubble.get());
        else
            bubble->addToDesktop (0);

        bubble->setVisible (true);
    }

    writeValues();
    repaint();
}

void SxOffsetControl::mouseDrag (const juce::MouseEvent& e)
{
    followPointer (e);
    // Written before refreshBubble, which reads the bound angle; the other way round the bubble
    // would lag one movement behind.
    writeValues();
    refreshBubble();
    repaint();
}

void SxOffsetControl::mouseUp (const juce::MouseEvent&)
{
    // Stored before the callback, so a listener that reads the bound values finds the final ones.
    writeValues();

    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);

    deleteBubble();
    repaint();
}

void SxOffsetControl::deleteBubble()
{
    auto gone = std::move (bubble); // the pointer is cleared before the bubble dies
    gone.reset();
}

void SxOffsetControl::paint (juce::Graphics& g)
{
    const float knob = getKnobSize();
    g.setOpacity (1.0f);
    g.setColour (juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 1.0f));

    juce::Path circle;
    // Inset by half a knob on each side so that the knob's centre lies on the line at full
    // distance: a pad of 100 with a knob of 30 draws the circle from 15 to 85.
    circle.addEllipse (knob * 0.5f, knob * 0.5f, (float) getWidth() - knob, (float) getHeight() - knob);
    g.strokePath (circle, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (knobImage.isValid())
        g.drawImage (knobImage, (int) knobPosition.x, (int) knobPosition.y, (int) knob, (int) knob, 0, 0, knobImage.getWidth(), knobImage.getHeight());
}

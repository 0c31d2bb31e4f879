/*
 * Joins a caption, a slider and a typed number into one row and keeps the number in step with the
 * slider. Drags and typed text both end in the inner slider's value, from which refreshNumber
 * rebuilds the shown text. The owner's listener is called at the end of a drag or when a typed
 * number is committed, not during the changes between. The brush-size variant adds a preview
 * pop-over that follows the value and closes on a timer.
 */
#include "widgets/controls/SxLabelSliderPro.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxCallOutBox.h"

#include <cmath>

namespace
{
const juce::Colour hoverCaptionColour (87, 195, 211);
}

SxLabelSliderPro::SxLabelSliderPro (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxSlider (name, popupParent)
{
    setBounds ("0, 0, left + parent.width, top + 34");

    label = new SxLabel ("SxLabelSliderProLabel", caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    label->setJustificationType (juce::Justification::right);
    label->setSize (80, 23);
    label->setTopLeftPosition (0, 0);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    label->addMouseListener (this, false);

    // In a row 300 wide the caption takes 0 to 80, the slider 80 to 259 and the number 263 to 299.
    slider->setBounds ("80, -4, parent.width - 41, top + 34");

    number = new EditableNumber ("+0", this);
    addAndMakeVisible (number);
    number->setBounds ("parent.width - 1 - 36, 2, left + 36, top + 18");
    number->fieldBackground->setVisible (false);

    // Hovering any part of the row lights it up.
    number->valueLabel->addMouseListener (this, true);
    number->valueEditor->addMouseListener (this, true);
    slider->addMouseListener (this, true);

    slider->setChangeNotificationOnlyOnRelease (false);
    slider->setPopupDisplayEnabled (false, false, nullptr);
}

SxLabelSliderPro::~SxLabelSliderPro()
{
    // The listeners are taken off while the child components still exist, since these calls go
    // through their pointers.
    label->removeMouseListener (this);
    number->valueLabel->removeMouseListener (this);
    number->valueEditor->removeMouseListener (this);
    slider->removeMouseListener (this);
}

void SxLabelSliderPro::setValue (double value, juce::NotificationType notification)
{
    slider->setValue (value, notification);
    // Called directly because with dontSendNotification no slider callback would refresh the
    // number.
    refreshNumber();
}

void SxLabelSliderPro::setRange (double minimum, double maximum, double interval)
{
    // A maximum of 1 or below selects percent mode: 0..1 is typed as 0..100, while 0..5 is typed
    // as 0..5.
    setNumberRange (minimum, maximum, maximum <= 1.0);
    // Keep the interval the owner asked for (the number range step sets none).
    slider->setRange (minimum, maximum, interval);
    refreshNumber();
}

void SxLabelSliderPro::setNumberRange (double minimum, double maximum, bool percent)
{
    percentMode = percent;

    // In percent mode the ends are scaled before they are cut, so 0..0.5 types 0..50.
    numberMinimum = percent ? juce::roundToInt (minimum * 100.0) : (int) minimum;
    numberMaximum = percent ? juce::roundToInt (maximum * 100.0) : (int) maximum;
    number->setRange (numberMinimum, numberMaximum);
    // Interval 0 makes the slider continuous, so calling this after setRange drops the interval
    // chosen there.
    slider->setRange (minimum, maximum, 0.0);
}

void SxLabelSliderPro::refreshNumber()
{
    double value = slider->getValue();

    // Rounding has to come before the cast below: 0.29 x 100 is slightly under 29 in binary and
    // would be cut to 28. Outside percent mode the fraction is simply dropped, so 7.9 shows as 7.
    if (percentMode)
        value = std::round (value * 100.0); // halves away from zero

    const auto text = juce::String ((int) value);
    // Label and editor both get the text without notifying, so showing a value does not count as
    // typing one.
    number->valueLabel->setText (text, juce::dontSendNotification);
    number->valueEditor->setText (text, false);
}

void SxLabelSliderPro::update()
{
    SxSlider::update();
    refreshNumber();
}

void SxLabelSliderPro::mouseMove (const juce::MouseEvent&)
{
    label->setColour (juce::Label::textColourId, hoverCaptionColour);
    number->fieldBackground->setVisible (true);
}

// Moving from one part of the row to another can send an exit first; the next mouseMove lights the
// row again.
void SxLabelSliderPro::mouseExit (const juce::MouseEvent&)
{
    number->fieldBackground->setVisible (false);
    label->setColour (juce::Label::textColourId, kitCaptionColour);
}

void SxLabelSliderPro::sliderValueChanged (juce::Slider*)
{
    refreshNumber();
}

// The drag's end reaches the owner as sliderValueChanged, so its listener needs just that one
// method.
void SxLabelSliderPro::sliderDragEnded (juce::Slider*)
{
    if (ownerListener != nullptr)
        ownerListener->sliderValueChanged (slider);
}

void SxLabelSliderPro::numberChanged (juce::String, int value)
{
    // The value arrives already limited to the field's range; in percent mode a typed 42 becomes
    // 0.42. The slider's listeners are told later from the message loop, not inside this call.
    slider->setValue (percentMode ? value / 100.0 : (double) value, juce::sendNotificationAsync);
    update();
}

void SxLabelSliderPro::numberCommitted (juce::String text, int value)
{
    // After Return the value is applied a second time here when the focus goes, but the owner
    // hears of it once, from this method.
    numberChanged (text, value);

    if (ownerListener != nullptr)
        ownerListener->sliderValueChanged (slider);
}

//==============================================================================
void SxBrushSizeComponent::paint (juce::Graphics& g)
{
    // A brush of 50 at zoom 2 gives 50 x 2 x 0.9 - 2 = 88 pixels.
    SxBrushPreviewBox::paintDisc (g, getWidth(), getHeight(), (float) brushSize * currentDocumentZoom() * 0.9f - 2.0f);
}

//==============================================================================
SxProBrushSizeSlider::SxProBrushSizeSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption)
    : SxLabelSliderPro (name, popupParent, caption)
{
}

SxProBrushSizeSlider::~SxProBrushSizeSlider()
{
    popover.close();
    sizePreview = nullptr;
    stopTimer (closeTimerId);
}

void SxProBrushSizeSlider::sliderValueChanged (juce::Slider*)
{
    const int size = (int) slider->getValue();

    if (! popover.isOpen())
    {
        auto* preview = new SxBrushSizeComponent (size);
        popover.open (*this, preview);
        // The pop-over deletes the preview if it cannot open, so the pointer is kept only once
        // isOpen confirms it.
        sizePreview = popover.isOpen() ? preview : nullptr;
    }

    if (sizePreview != nullptr)
    {
        sizePreview->setBrushSize (size);
        sizePreview->repaint();
    }

    startTimer (closeTimerId, 1000);
    // This override replaces the base row's handler, so it has to refresh the number itself.
    refreshNumber();
}

void SxProBrushSizeSlider::timerCallback (int timerId)
{
    stopTimer (timerId);

    if (timerId == closeTimerId)
    {
        popover.close();
        sizePreview = nullptr;
    }
}

/*
 * Binds a JUCE slider to a model float or byte and wraps it in a component for rows to build on. A
 * committed change reaches valueChanged, which writes the bound fields; updateFromBoundValue goes
 * the other way and sends no notification, so a refresh never writes back to the model. Binding
 * only stores a pointer, so the model field must outlive it, and update has to follow before its
 * value shows.
 */
#include "widgets/sliders/SxSlider.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"

#include <cmath>

SxSliderBase::SxSliderBase (const juce::String& name)
{
    setName (name);
    setSliderStyle (juce::Slider::LinearHorizontal);
    lookAndFeel = getSharedSliderLookAndFeel();
    setLookAndFeel (lookAndFeel);
    setScrollWheelEnabled (false);
}

SxSliderBase::~SxSliderBase()
{
    setLookAndFeel (nullptr);
}

void SxSliderBase::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
}

// The byte keeps the low 8 bits of the truncated value: 127.9 stores 127, and 256 wraps to 0.
void SxSliderBase::valueChanged()
{
    const double value = getValue();

    if (valuePointer != nullptr)
        *valuePointer = (float) value;

    if (bytePointer != nullptr)
        *bytePointer = (uint8_t) ((int) value & 0xff);
}

juce::String SxSliderBase::getTextFromValue (double value)
{
    // Over -1 to 1 the span is 2, so -0.25 reads "-25"; over 0 to 3 it is exactly 3, so 2 reads
    // "2".
    const double span = getMaximum() - getMinimum();
    const int shown = span < 3.0 ? juce::roundToInt (value * 100.0) : juce::roundToInt (value);
    return juce::String (shown) + getTextValueSuffix();
}

double SxSliderBase::getValueFromText (const juce::String& textIn)
{
    auto text = textIn.trimStart();
    const auto suffix = getTextValueSuffix();

    if (suffix.isNotEmpty() && text.endsWith (suffix))
        text = text.dropLastCharacters (suffix.length());

    while (text.startsWithChar ('+'))
        text = text.substring (1).trimStart();

    // With suffix "%" and range 0 to 1, "+50%" arrives here as "50" and leaves as 0.5.
    double value = text.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();

    if (getMaximum() - getMinimum() < 3.0)
        value /= 100.0;

    return value;
}

void SxSliderBase::setEnabledAndRestyle (bool enabled)
{
    setLookAndFeel (lookAndFeel);
    setEnabled (enabled);
}

void SxSliderBase::updateFromBoundValue()
{
    if (valuePointer != nullptr)
    {
        const float value = *valuePointer;
        setValue (std::isfinite (value) ? (double) value : getMinimum(), juce::dontSendNotification);
    }

    // Runs last so that the byte wins when both are bound.
    if (bytePointer != nullptr)
        setValue ((double) *bytePointer, juce::dontSendNotification);
}

//==============================================================================
SxSlider::SxSlider (const juce::String& name, juce::Component* popupParent)
    : SxComponent ({})
{
    setName (name);
    slider = new SxSliderBase (name);
    addAndMakeVisible (slider);
    slider->setBounds ("0, 0, left + parent.width - 5, top + 20");
    slider->setRange (0.0, 1.0, 0.01);
    slider->setScrollWheelEnabled (false);
    slider->setValue (0.5, juce::dontSendNotification);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    auto* bubbleParent = popupParent;

    if (bubbleParent == nullptr)
        if (auto* app = getAppComponentAccess())
            bubbleParent = &app->getAppContainer();

    slider->setPopupDisplayEnabled (true, false, bubbleParent);
    slider->setChangeNotificationOnlyOnRelease (true);
    slider->addListener (this);
}

SxSlider::~SxSlider()
{
    // The inner slider is a child, so the listener must go before deleteAllChildren deletes it
    // along with any sliders and captions a row has added.
    slider->removeListener (this);
    deleteAllChildren();
}

void SxSlider::addSliderListener (juce::Slider::Listener* listener)
{
    // the library ignores a null listener too, but asserts on it
    if (listener != nullptr)
        slider->addListener (listener);
}

void SxSlider::setEnabledAndRestyle (bool enabled)
{
    slider->setEnabledAndRestyle (enabled);
}

void SxSlider::update()
{
    slider->updateFromBoundValue();
}

void SxSlider::setValuePointer (float* pointer)
{
    slider->setFloatValuePointer (pointer);
}

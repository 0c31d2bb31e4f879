#include "extras/colour/SxColourSelectorBase.h"

namespace
{
// A channel slider: 0..255 in whole steps, shown and typed as a decimal integer.
class ColourComponentSlider : public juce::Slider
{
public:
    explicit ColourComponentSlider (const juce::String& name)
        : juce::Slider (name)
    {
        setRange (0.0, 255.0, 1.0);
    }

    juce::String getTextFromValue (double value) override { return juce::String ((int) value); }
    double getValueFromText (const juce::String& text) override { return (double) text.trim().getIntValue(); }
};
} // namespace

SxColourSelectorBase::SxColourSelectorBase (int sectionsToShow, int gap, int)
    : flags (sectionsToShow), edgeGap (gap)
{
    if ((flags & showSliders) != 0)
    {
        const char* names[] = { "red", "green", "blue", "alpha" };

        for (size_t i = 0; i < sliders.size(); ++i)
        {
            sliders[i] = std::make_unique<ColourComponentSlider> (names[i]);
            addAndMakeVisible (*sliders[i]);
            sliders[i]->addListener (this);
        }

        sliders[3]->setVisible ((flags & showAlphaChannel) != 0);
    }

    update (false);
}

SxColourSelectorBase::~SxColourSelectorBase()
{
    for (auto& slider : sliders)
        if (slider != nullptr)
            slider->removeListener (this);
}

juce::Slider* SxColourSelectorBase::getSlider (int index) const
{
    return juce::isPositiveAndBelow (index, 4) ? sliders[(size_t) index].get() : nullptr;
}

juce::Colour SxColourSelectorBase::getCurrentColour() const
{
    return (flags & showAlphaChannel) != 0 ? colour : colour.withAlpha ((juce::uint8) 255);
}

void SxColourSelectorBase::setCurrentColour (juce::Colour newColour, bool notify)
{
    if (newColour == colour)
        return;

    colour = (flags & showAlphaChannel) != 0 ? newColour : newColour.withAlpha ((juce::uint8) 255);
    update (notify);
}

void SxColourSelectorBase::update (bool notify)
{
    if (sliders[0] != nullptr)
    {
        const juce::ScopedValueSetter<bool> guard (updating, true);
        sliders[0]->setValue (colour.getRed(), juce::dontSendNotification);
        sliders[1]->setValue (colour.getGreen(), juce::dontSendNotification);
        sliders[2]->setValue (colour.getBlue(), juce::dontSendNotification);
        sliders[3]->setValue (colour.getAlpha(), juce::dontSendNotification);
    }

    if ((flags & showColourAtTop) != 0)
        repaint (previewArea);

    if (notify || alwaysNotify)
        sendChangeMessage();
}

void SxColourSelectorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (52, 52, 52));

    if ((flags & showColourAtTop) != 0 && ! previewArea.isEmpty())
    {
        const auto shown = getCurrentColour();
        g.fillCheckerBoard (previewArea.toFloat(), 10.0f, 10.0f, juce::Colour (0xFFDDDDDD).overlaidWith (shown), juce::Colours::white.overlaidWith (shown));
    }

    if ((flags & showSliders) != 0)
    {
        g.setColour (findColour (juce::ColourSelector::labelTextColourId));
        g.setFont (11.0f);

        for (int i = 3; i >= 0; --i)
        {
            auto& slider = *sliders[(size_t) i];

            if (slider.isVisible())
                g.drawText (slider.getName() + ":", 0, slider.getY(), slider.getX() - 8, slider.getHeight(), juce::Justification::centredRight, false);
        }
    }
}

void SxColourSelectorBase::resized()
{
    const int numSliders = (flags & showAlphaChannel) != 0 ? 4 : 3;
    const int sliderSpace = (flags & showSliders) != 0 ? juce::jmin (22 * numSliders + edgeGap, proportionOfHeight (0.3f)) : 0;
    const int topSpace = (flags & showColourAtTop) != 0 ? juce::jmin (30 + edgeGap * 2, proportionOfHeight (0.2f)) : edgeGap;

    previewArea.setBounds (edgeGap, edgeGap, getWidth() - edgeGap * 2, topSpace - edgeGap * 2);
    int y = topSpace;

    if ((flags & showSliders) != 0)
    {
        y = getHeight() - edgeGap - sliderSpace;
        const int sliderHeight = juce::jmax (4, sliderSpace / numSliders);

        for (int i = 0; i < numSliders; ++i)
        {
            sliders[(size_t) i]->setBounds (proportionOfWidth (0.2f), y, proportionOfWidth (0.72f), sliderHeight - 2);
            y += sliderHeight;
        }
    }
}

void SxColourSelectorBase::sliderValueChanged (juce::Slider*)
{
    if (updating || sliders[0] == nullptr)
        return;

    setCurrentColour (juce::Colour ((juce::uint8) sliders[0]->getValue(), (juce::uint8) sliders[1]->getValue(), (juce::uint8) sliders[2]->getValue(), (juce::uint8) sliders[3]->getValue()),
                      false);
}

void SxColourSelectorBase::sliderDragEnded (juce::Slider*)
{
    update (true);
}

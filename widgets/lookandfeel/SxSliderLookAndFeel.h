#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

//==============================================================================
/** The look of every kit slider and of the colour pickers' selectors: a thin cyan and
    grey track with the catalogue's round thumb, and filled bars for the bar styles.
*/
class SxSliderLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxSliderLookAndFeel();
    ~SxSliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
};

/** The hue strip's look: a rainbow track between two white triangles. */
class SxHueSelectSliderLookAndFeel : public SxSliderLookAndFeel
{
public:
    SxHueSelectSliderLookAndFeel();

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
};

/** The type of the kit sliders' value boxes. */
class SxSliderLabelComp : public juce::Label
{
public:
    SxSliderLabelComp();
};

/** The one slider look-and-feel all kit sliders share: created on the first call, always
    the same object. It is deleted when JUCE shuts down, after the last window; every
    slider must be gone by then. Message thread.
*/
SxSliderLookAndFeel* getSharedSliderLookAndFeel();

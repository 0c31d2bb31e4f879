#pragma once

#include "widgets/colour/SxColorPicker.h"
#include "widgets/sliders/SxSlider.h"

class SxOffsetControl;

//==============================================================================
// Rows that edit an amount and a colour together: a captioned kit slider with one or two
// colour chips at its right, optionally a second slider or an offset pad. Slider values
// reach the owner through its slider listeners; a chosen colour is written straight into
// the bound packed colour, changeCallback is told, then the row refreshes. Until the first
// update the chips show (135, 206, 250). Null colour pointers are skipped (debug
// assertion). Message thread only.

/** A slider with one colour chip; labelBeside puts the caption left of the slider. */
class SxColorChipSelectionSlider : public SxSlider,
                                   public SxColorPickerCallback
{
public:
    SxColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colorPointer, bool pickerFlag, bool labelBeside);

    void setColorPointer (uint32_t* pointer) noexcept { colorPointer = pointer; }
    void update() override;
    void colorPicked (juce::Component* source, uint32_t colour) override;

    SxColorPicker* picker;
    SxControlChangedCallback* changeCallback = nullptr;
    juce::Label* label;
    uint32_t* colorPointer;
};

/** A slider with two colour chips ("Color" and "Color2"). */
class SxTwoColorChipSelectionSlider : public SxSlider,
                                      public SxColorPickerCallback
{
public:
    SxTwoColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colorPointer, uint32_t* secondColorPointer, bool pickerFlag);

    void setColorPointer (uint32_t* pointer) noexcept { colorPointer = pointer; }
    void setSecondColorPointer (uint32_t* pointer) noexcept { secondColorPointer = pointer; }
    void update() override;

    /** The first chip writes the first colour, the second the second; another source
        writes nothing but still reports and refreshes.
    */
    void colorPicked (juce::Component* source, uint32_t colour) override;

    SxColorPicker* picker;
    SxColorPicker* secondPicker;
    SxControlChangedCallback* changeCallback = nullptr;
    uint32_t* colorPointer;
    uint32_t* secondColorPointer;
};

/** Two sliders under two captions and one colour chip. */
class SxColorChipDualSelectionSlider : public SxSlider,
                                       public SxColorPickerCallback
{
public:
    SxColorChipDualSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, uint32_t* colorPointer, bool pickerFlag);

    void setColorPointer (uint32_t* pointer) noexcept { colorPointer = pointer; }
    void setSecondValuePointer (float* pointer);
    void addLayerListener (juce::Slider::Listener* layer);
    void setEnabledAndRestyle (bool enabled) override;
    void update() override;
    void colorPicked (juce::Component* source, uint32_t colour) override;

    SxColorPicker* picker;
    SxControlChangedCallback* changeCallback = nullptr;
    uint32_t* colorPointer;
    SxSliderBase* secondSlider;
    juce::Label* secondaryLabel;
};

/** A slider, an offset pad (angle bubble in the pop-up parent) and a colour chip. */
class SxLabelSliderColorPickerRoundSlider : public SxSlider,
                                            public SxColorPickerCallback
{
public:
    SxLabelSliderColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colorPointer, bool pickerFlag);

    void setColorPointer (uint32_t* pointer) noexcept { colorPointer = pointer; }
    void update() override;
    void colorPicked (juce::Component* source, uint32_t colour) override;

    SxOffsetControl* offsetControl;
    SxColorPicker* picker;
    uint32_t* colorPointer;
    SxControlChangedCallback* changeCallback = nullptr;
};

/** A slider, an offset pad and two colour chips; reports the chip that changed. */
class SxLabelSliderDualColorPickerRoundSlider : public SxSlider,
                                                public SxColorPickerCallback
{
public:
    SxLabelSliderDualColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* colorPointer, uint32_t* secondColorPointer, bool pickerFlag);

    void setColorPointer (uint32_t* pointer) noexcept { colorPointer = pointer; }
    void setSecondColorPointer (uint32_t* pointer) noexcept { secondColorPointer = pointer; }
    void update() override;

    /** A source named with "color2" (any case) writes the second colour, else one named
        with "color" the first; changeCallback hears the source chip.
    */
    void colorPicked (juce::Component* source, uint32_t colour) override;

    SxOffsetControl* offsetControl;
    SxColorPicker* picker;
    SxColorPicker* secondPicker;
    uint32_t* colorPointer;
    uint32_t* secondColorPointer;
    SxControlChangedCallback* changeCallback = nullptr;
};

#pragma once

#include "widgets/base/SxComponent.h"

#include <cstdint>

//==============================================================================
/** The kit's juce::Slider: horizontal, no text box, the shared kit look, no mouse wheel,
    bound by pointer to a float and/or a byte of a model; ranges narrower than 3 read as
    whole percentages. The bound fields are written when a change is committed (with
    notification), never during a drag or by update. Message thread.
*/
class SxSliderBase : public juce::Slider
{
public:
    explicit SxSliderBase (const juce::String& name);
    ~SxSliderBase() override;

    /** Draws as juce::Slider does. */
    void paint (juce::Graphics& g) override;

    /** Writes the committed value into the bound float and byte (truncated, lowest 8 bits). */
    void valueChanged() override;

    /** "50" for 0.5 when the range is narrower than 3, else the whole number; then the
        suffix. Rounds to the nearest integer, ties to even; never a fraction.
    */
    juce::String getTextFromValue (double value) override;

    /** Reads a leading number (blanks, the suffix and leading '+' signs dropped); no digits
        read as 0; divided by 100 for ranges narrower than 3.
    */
    double getValueFromText (const juce::String& text) override;

    /** Applies the kit look again, then enables or disables the slider. */
    virtual void setEnabledAndRestyle (bool enabled);

    /** Binds a float (the byte binding stays). */
    void setFloatValuePointer (float* pointer) noexcept { valuePointer = pointer; }

    /** Binds a byte (0 to 255) and unbinds the float. */
    void setByteValuePointer (uint8_t* pointer) noexcept
    {
        bytePointer = pointer;
        valuePointer = nullptr;
    }

    /** Shows the bound value(s) without notification; with both bound the byte shows. A
        bound float that is NaN or infinite (presets are outside data) shows as the range
        minimum and is left as it is.
    */
    void updateFromBoundValue();

    juce::LookAndFeel* lookAndFeel;
    float* valuePointer = nullptr;
    uint8_t* bytePointer = nullptr;
};

//==============================================================================
/** One SxSliderBase wrapped in a kit component: named, placed by bounds expression,
    refreshed by update and owned by its parent. The inner slider notifies only when the
    mouse is released; owners register their own listeners with addSliderListener.
*/
class SxSlider : public SxComponent,
                 public juce::Slider::Listener
{
public:
    /** popupParent shows the value bubble; null puts it into the application component. */
    SxSlider (const juce::String& name, juce::Component* popupParent);
    ~SxSlider() override;

    /** Registers a listener with the inner slider (null or a repeat is ignored). */
    virtual void addSliderListener (juce::Slider::Listener* listener);

    /** The inner slider's setEnabledAndRestyle. */
    virtual void setEnabledAndRestyle (bool enabled);

    /** Shows the bound value without notifying anyone or writing the model. */
    void update() override;

    /** Binds the inner slider to a model float. */
    void setValuePointer (float* pointer);

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void sliderTextBoxReturnKeyPressed (juce::Slider*) override {}

    SxSliderBase* slider; // a child
};

#pragma once

#include "widgets/colour/SxColorPicker.h"

#include <array>
#include <vector>

//==============================================================================
// Rows that bind colour swatches to packed colours of a model. A chosen colour is written
// straight into the model; the row then tells changeCallback (with itself) and refreshes.
// Colour pointers are not owned; a null one is skipped (debug assertion). Message thread.

/** What the one-picker rows share: the picker bound to one model colour. */
class SxSinglePickerRow : public SxComponent,
                          public juce::Button::Listener,
                          public SxColorPickerCallback
{
public:
    explicit SxSinglePickerRow (uint32_t* pointer)
        : SxComponent ({}), colorPointer (pointer) {}

    void setColorPointer (uint32_t* pointer) noexcept { colorPointer = pointer; }

    /** Shows the bound colour on the picker. */
    void update() override;

    /** A colour other than the model's is written, reported (with the row) and shown; the
        model's own colour changes nothing.
    */
    void colorPicked (juce::Component* source, uint32_t colour) override;

    /** Reports the row (when an owner registered it on a button). */
    void buttonClicked (juce::Button*) override;

    SxColorPicker* picker = nullptr;
    SxControlChangedCallback* changeCallback = nullptr;
    uint32_t* colorPointer;
};

/** A picker that fills its parent. */
class SxColorPickerStandAlone : public SxSinglePickerRow
{
public:
    /** unusedText is not used; the picker is named name + "Color". */
    SxColorPickerStandAlone (const juce::String& name, const juce::String& unusedText, uint32_t* colorPointer, bool usesDialogPanel);
};

/** A right-aligned caption with one picker at the right (35 high, or 60 with a 50 x 50
    swatch when large).
*/
class SxLabelColorPicker : public SxSinglePickerRow
{
public:
    SxLabelColorPicker (const juce::String& name, const juce::String& caption, uint32_t* colorPointer, bool large, bool usesDialogPanel);

    juce::Label* label;
};

/** A caption with N pickers spread over the row's width (N = 5 or 6). */
template <int N>
class SxLabelNColorPickers : public SxComponent,
                             public juce::Button::Listener,
                             public SxColorPickerCallback
{
public:
    SxLabelNColorPickers (const juce::String& name, const juce::String& caption, const std::array<uint32_t*, N>& colorPointers, bool usesDialogPanel);

    /** Binds swatch index (0-based) to a model colour. */
    void setColorPointer (int index, uint32_t* pointer);
    void update() override;
    void colorPicked (juce::Component* source, uint32_t colour) override;
    void buttonClicked (juce::Button*) override;

    /** Swatches of 23 x 23 at y 25, spread as the row's width allows. */
    void resized() override;

    std::array<SxColorPicker*, N> pickers {};
    SxControlChangedCallback* changeCallback = nullptr;
    std::array<uint32_t*, N> colorPointers {};
};

using SxLabelFiveColorPickers = SxLabelNColorPickers<5>;

class SxLabelSixColorPickers : public SxLabelNColorPickers<6>
{
public:
    using SxLabelNColorPickers<6>::SxLabelNColorPickers;

    /** Sets the tooltip of every swatch. */
    void setTooltip (const juce::String& text);
};

/** A caption with seven plain colour buttons showing seven consecutive model colours. */
class SxLabelSevenColorButton : public SxComponent,
                                public juce::Button::Listener
{
public:
    SxLabelSevenColorButton (const juce::String& name, const juce::String& caption, uint32_t* firstColour);
    ~SxLabelSevenColorButton() override;

    void setColorPointer (int index, uint32_t* pointer);

    /** Tells changeCallback with the clicked button (named the row's name plus its digit). */
    void buttonClicked (juce::Button* button) override;
    void resized() override;

    /** Sets the tooltip of the first button only. */
    void setTooltip (const juce::String& text);

    std::array<SxColorButton*, 7> buttons {};
    SxControlChangedCallback* changeCallback = nullptr;
    std::array<uint32_t*, 7> colorPointers {};
};

/** The x of each swatch of an N-swatch row of width w (N = 5, 6 or 7). */
std::vector<int> colourRowSwatchPositions (int count, int width);

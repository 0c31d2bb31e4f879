/*
 * Builds slider rows with colour chips and keeps each chip in step with a packed colour that the
 * row only points to. The constructors create the child components and place them with relative
 * bounds expressions. A picked colour is stored through the pointer first, then reported, then
 * shown by update, so the callback already sees the new value and the refresh also shows what the
 * callback changed. The pointers are read at each update and written at a pick, so the colours
 * must outlive the row or be rebound first.
 */
#include "widgets/colour/SxColorChipSliders.h"

#include "widgets/controls/SxOffsetControl.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/sliders/SxLabelSliders.h"

namespace
{
// The lowest byte is alpha: FF, then 87, CE and FA are red 135, green 206 and blue 250. Reading it
// as ARGB would give another colour.
constexpr uint32_t placeholderColour = 0xFACE87FF; // opaque 135, 206, 250

// The chip joins the row before its bounds are set, because "parent" in the expression means the
// row. The bounds string lists left, top, right and bottom, so "left + 44" as the third part makes
// the chip 44 wide. The row passes itself as the callback, which brings picks to its colorPicked.
SxColorPicker* addChip (juce::Component& row, const juce::String& name, bool pickerFlag, SxColorPickerCallback* callback, const char* bounds)
{
    auto* picker = new SxColorPicker (name, juce::Colours::white, juce::Colours::white, false, pickerFlag);
    row.addAndMakeVisible (picker);
    picker->setBounds (bounds);
    picker->colorPickerCallback = callback;
    picker->setColour (placeholderColour);
    return picker;
}

juce::Label* addSliderCaption (juce::Component& row, const juce::String& caption)
{
    auto* label = new SxLabel ("SxLabelSliderLabel", caption);
    addRowCaption (row, *label);
    return label;
}

// Copies the bound colour into the chip. With a null pointer the chip keeps the colour it had and
// is still repainted.
void showChip (SxColorPicker& picker, const uint32_t* pointer)
{
    jassert (pointer != nullptr); // bind the colour before the row is refreshed

    if (pointer != nullptr)
        picker.setColour (*pointer);

    picker.repaint();
}

// With a null pointer the colour is dropped, yet the calling colorPicked goes on to report and
// refresh.
void store (uint32_t* pointer, uint32_t colour)
{
    jassert (pointer != nullptr);

    if (pointer != nullptr)
        *pointer = colour;
}

// Having no callback is a normal state, so unlike a missing colour pointer it raises no assertion.
void tell (SxControlChangedCallback* callback, juce::Component* component)
{
    if (callback != nullptr)
        callback->controlChanged (component);
}

// The row's full size is only a starting value; both callers replace it with their own bounds
// straight away.
SxOffsetControl* addOffsetPad (juce::Component& row, const juce::String& name, juce::Component* popupParent)
{
    auto* pad = new SxOffsetControl (name + "Blue");
    row.addAndMakeVisible (pad);
    pad->setSize (row.getWidth(), row.getHeight());
    pad->popupDisplayEnabled = true;
    pad->popupParent = popupParent;
    return pad;
}
} // namespace

//==============================================================================
SxColorChipSelectionSlider::SxColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* pointer, bool pickerFlag, bool labelBeside)
    : SxSlider (name, popupParent), colorPointer (pointer)
{
    setBounds ("0, 0, left + parent.width, top + 44");
    label = addSliderCaption (*this, caption);
    // In a row 400 wide the slider runs from 5 to 350, or from 60 to 340 with the caption beside
    // it. The chip starts at 355 in both layouts, so the slider never runs under it.
    slider->setBounds (labelBeside ? "60, 0, parent.width - 5 - 55, top + 34" : "5, 10, left + parent.width - 5 - 50, top + 34");
    picker = addChip (*this, name + "Color", pickerFlag, this, labelBeside ? "parent.width - 1 - 44, 6, left + 44, top + 23" : "parent.width - 1 - 44, 16, left + 44, top + 23");

    // Moves the caption into the 60 pixels left free before the slider; only its position changes,
    // not its size.
    if (labelBeside)
        label->setTopLeftPosition (0, 5);
}

void SxColorChipSelectionSlider::update()
{
    SxSlider::update();
    showChip (*picker, colorPointer);
}

void SxColorChipSelectionSlider::colorPicked (juce::Component*, uint32_t colour)
{
    store (colorPointer, colour);
    tell (changeCallback, this);
    update();
}

//==============================================================================
SxTwoColorChipSelectionSlider::SxTwoColorChipSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* pointer, uint32_t* secondPointer, bool pickerFlag)
    : SxSlider (name, popupParent), colorPointer (pointer), secondColorPointer (secondPointer)
{
    setBounds ("0, 0, left + parent.width - 5, top + 44");
    addSliderCaption (*this, caption);
    // In a row 400 wide the slider runs from 5 to 290, the first chip from 297 to 341 and the
    // second from 351 to 395.
    slider->setBounds ("5, 10, left + parent.width - 5 - 110, top + 34");
    picker = addChip (*this, name + "Color", pickerFlag, this, "parent.width - 5 - 98, 12, left + 44, top + 23");
    secondPicker = addChip (*this, name + "Color2", pickerFlag, this, "parent.width - 5 - 44, 12, left + 44, top + 23");
}

void SxTwoColorChipSelectionSlider::update()
{
    SxSlider::update();
    showChip (*picker, colorPointer);
    showChip (*secondPicker, secondColorPointer);
}

void SxTwoColorChipSelectionSlider::colorPicked (juce::Component* source, uint32_t colour)
{
    // The chips are told apart by address, so their names do not matter here.
    if (source == picker)
        store (colorPointer, colour);
    else if (source == secondPicker)
        store (secondColorPointer, colour);

    tell (changeCallback, this);
    update();
}

//==============================================================================
SxColorChipDualSelectionSlider::SxColorChipDualSelectionSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, const juce::String& secondCaption, uint32_t* pointer, bool pickerFlag)
    : SxSlider (name, popupParent), colorPointer (pointer)
{
    setBounds ("0, 0, left + parent.width, top + 44");
    addSliderCaption (*this, caption);
    // The 50 pixels kept for the chip come off before halving. In a row 400 wide each half is 175:
    // the first slider runs from 5 to 175, the second from 180 to 345, and the chip starts at 350.
    slider->setBounds ("5, 10, left + ((parent.width - 5 - 45) / 2) - 5, top + 34");
    secondSlider = addExtraSlider (*this, name, popupParent);
    secondSlider->setBounds ("((parent.width - 5 - 45) / 2) + 5, 10, left + ((parent.width - 5 - 45) / 2) - 10, top + 34");
    secondaryLabel = new juce::Label ("SxLabelTwoSlidersLabelSecondary", secondCaption);
    addRowCaption (*this, *secondaryLabel);
    secondaryLabel->setBounds ("((parent.width - 5 - 45) / 2), 0, left + 190, top + 23");
    picker = addChip (*this, name + "Color", pickerFlag, this, "parent.width - 5 - 45, 16, left + 44, top + 23");
}

void SxColorChipDualSelectionSlider::setSecondValuePointer (float* pointer)
{
    secondSlider->setFloatValuePointer (pointer);
}

// Both sliders report to the same listener, which has to tell them apart by the slider it is
// handed.
void SxColorChipDualSelectionSlider::addLayerListener (juce::Slider::Listener* layer)
{
    if (layer == nullptr)
        return;

    slider->addListener (layer);
    secondSlider->addListener (layer);
}

// Covers the two sliders only; the chip's enablement is not touched here.
void SxColorChipDualSelectionSlider::setEnabledAndRestyle (bool enabled)
{
    slider->setEnabledAndRestyle (enabled);
    secondSlider->setEnabledAndRestyle (enabled);
}

void SxColorChipDualSelectionSlider::update()
{
    SxSlider::update();
    // The second slider has its own bound value, set through setSecondValuePointer, and is
    // refreshed separately from the base row.
    secondSlider->updateFromBoundValue();
    showChip (*picker, colorPointer);
}

void SxColorChipDualSelectionSlider::colorPicked (juce::Component*, uint32_t colour)
{
    store (colorPointer, colour);
    tell (changeCallback, this);
    update();
}

//==============================================================================
SxLabelSliderColorPickerRoundSlider::SxLabelSliderColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* pointer, bool pickerFlag)
    : SxSlider (name, popupParent), colorPointer (pointer)
{
    setBounds ("0, 0, left + parent.width - 5, top + 51");
    addSliderCaption (*this, caption);
    // In a row 400 wide the slider ends at 290, the pad covers 291 to 345 and the chip 350 to 394.
    slider->setBounds ("5, 21, left + parent.width - 10 - 50 - 55, top + 20");
    offsetControl = addOffsetPad (*this, name, popupParent);
    offsetControl->setBounds ("parent.width - 54 - 55, 0, left + 54, top + 54");
    picker = addChip (*this, name + "Color", pickerFlag, this, "parent.width - 50, 17, left + 44, top + 23");
}

void SxLabelSliderColorPickerRoundSlider::update()
{
    SxSlider::update();
    showChip (*picker, colorPointer);
    offsetControl->update();
}

void SxLabelSliderColorPickerRoundSlider::colorPicked (juce::Component*, uint32_t colour)
{
    store (colorPointer, colour);
    tell (changeCallback, this);
    update();
}

//==============================================================================
SxLabelSliderDualColorPickerRoundSlider::SxLabelSliderDualColorPickerRoundSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, uint32_t* pointer, uint32_t* secondPointer, bool pickerFlag)
    : SxSlider (name, popupParent), colorPointer (pointer), secondColorPointer (secondPointer)
{
    setBounds ("0, 0, left + parent.width - 5, top + 51");
    addSliderCaption (*this, caption);
    // The bounds expressions below find their neighbours by component ID, so each ID has to be set
    // before an expression that uses it. In a row 400 wide the chain gives the slider 5 to 242,
    // the pad 247 to 301 and the chips 306 to 350 and 355 to 399.
    slider->setComponentID ("slider");
    slider->setBounds ("5, 21, left + parent.width - 163, top + 20");
    offsetControl = addOffsetPad (*this, name, popupParent);
    offsetControl->setComponentID ("rotarySlider");
    offsetControl->setBounds ("slider.right + 5, 0, left + 54, top + 54");
    picker = addChip (*this, name + "Color", pickerFlag, this, "rotarySlider.right + 5, 17, left + 44, top + 23");
    picker->setComponentID ("colorPicker");
    secondPicker = addChip (*this, name + "Color2", pickerFlag, this, "colorPicker.right + 5, 17, left + 44, top + 23");
}

void SxLabelSliderDualColorPickerRoundSlider::update()
{
    SxSlider::update();
    showChip (*picker, colorPointer);
    showChip (*secondPicker, secondColorPointer);
    offsetControl->update();
}

void SxLabelSliderDualColorPickerRoundSlider::colorPicked (juce::Component* source, uint32_t colour)
{
    // A null source gives an empty name, which matches neither test: nothing is stored, but the
    // callback is still told, with null.
    const auto sourceName = source != nullptr ? source->getName() : juce::String();

    // "color2" must be tested first, since a name containing it also contains "color". The row's
    // name is the start of both chip names, so it must not contain "color2" itself, or both chips
    // would write the second colour.
    if (sourceName.containsIgnoreCase ("color2"))
        store (secondColorPointer, colour);
    else if (sourceName.containsIgnoreCase ("color"))
        store (colorPointer, colour);

    // Passes the chip rather than the row, unlike the other rows here, so the callback can tell
    // which of the two colours changed.
    tell (changeCallback, source);
    update();
}

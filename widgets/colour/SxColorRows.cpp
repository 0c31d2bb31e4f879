/*
 * Lays out labelled rows of colour swatches and ties them to packed colours held elsewhere through
 * pointers that must stay valid while the row uses them. In the picker rows a chosen colour
 * arrives at colorPicked, which stores it, tells changeCallback and then calls update to show the
 * stored values again. The seven-swatch row uses plain buttons and only passes clicks on. Pointers
 * have to be bound before a picker row's update runs.
 */
#include "widgets/colour/SxColorRows.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxStopListening.h"
#include "widgets/sliders/SxLabelSliders.h"

namespace
{
// The colour shown until the first update (opaque 135, 206, 250).
constexpr uint32_t placeholderColour = 0xFACE87FF;

// The picker's own colorPointer stays null, so the row does the writing. Were it bound to the same
// colour, the picker would store the value before reporting it, and storePicked would find no
// difference and keep the change from the owner.
SxColorPicker* addPicker (juce::Component& row, const juce::String& name, bool usesDialogPanel, SxColorPickerCallback* callback)
{
    auto* picker = new SxColorPicker (name, juce::Colours::white, juce::Colours::white, false, usesDialogPanel);
    row.addAndMakeVisible (picker);
    picker->colorPickerCallback = callback;
    return picker;
}

void showBound (SxColorPicker& picker, const uint32_t* pointer)
{
    jassert (pointer != nullptr); // bind the colour before the row is refreshed

    if (pointer == nullptr)
        return;

    // setColour does not notify, so refreshing a row cannot set off another colorPicked. A
    // disabled picker ignores it and keeps its old colour.
    picker.setColour (*pointer);
    picker.repaint();
}

juce::Label* addCaption (juce::Component& row, const juce::String& name, const juce::String& caption)
{
    auto* label = new juce::Label (name, caption);
    addRowCaption (row, *label);
    return label;
}

/** Writes a picked colour; false when it equals the model's (nothing to report). */
bool storePicked (uint32_t* pointer, uint32_t colour)
{
    jassert (pointer != nullptr);

    // Equality ends the chain, so choosing the current colour again does not count as a change.
    if (pointer == nullptr || *pointer == colour)
        return false;

    *pointer = colour;
    return true;
}

void tell (SxControlChangedCallback* callback, juce::Component* component)
{
    if (callback != nullptr)
        callback->controlChanged (component);
}
} // namespace

// Gives the left edge of each 23 pixel swatch; count must be at least 2, because the gap is
// divided by count - 1. At width 290, five swatches have a gap of 165 / 4 = 41 and a step of 63,
// giving 11, 74, 137, 200 and 263. Six have a gap of 28 and a step of 51, and the last moves from
// 266 to 264. Division drops the remainder, and a narrow row gives a negative gap and overlapping
// swatches.
std::vector<int> colourRowSwatchPositions (int count, int width)
{
    // b = (w - 23 N - 10) / (N - 1) from x 11: the five-swatch row steps b + 22, the others
    // b + 23, except the six-swatch row's last step of b + 21.
    std::vector<int> xs;
    const int gap = (width - (23 * count + 10)) / (count - 1);
    const int step = gap + (count == 5 ? 22 : 23);

    for (int i = 0; i < count; ++i)
        xs.push_back (11 + i * step - (count == 6 && i == 5 ? 2 : 0));

    return xs;
}

//==============================================================================
void SxSinglePickerRow::update()
{
    showBound (*picker, colorPointer);
}

void SxSinglePickerRow::colorPicked (juce::Component*, uint32_t colour)
{
    if (! storePicked (colorPointer, colour))
        return;

    // The model is already written here, so the owner reads the new colour. The update that
    // follows shows whatever the owner left there.
    tell (changeCallback, this);
    update();
}

void SxSinglePickerRow::buttonClicked (juce::Button*)
{
    tell (changeCallback, this);
}

SxColorPickerStandAlone::SxColorPickerStandAlone (const juce::String& name, const juce::String&, uint32_t* pointer, bool usesDialogPanel)
    : SxSinglePickerRow (pointer)
{
    setBounds ("0, 0, left + parent.width, top + parent.height");
    picker = addPicker (*this, name + "Color", usesDialogPanel, this);
    picker->setBounds ("0, 0, left + parent.width, top + parent.height");

    // A null pointer is accepted at construction; the swatch then stays white until a colour is
    // bound and shown.
    if (colorPointer != nullptr)
        picker->setColour (*colorPointer);
}

SxLabelColorPicker::SxLabelColorPicker (const juce::String& name, const juce::String& caption, uint32_t* pointer, bool large, bool usesDialogPanel)
    : SxSinglePickerRow (pointer)
{
    setName (name);
    setBounds (large ? "0, 0, left + parent.width, top + 60" : "0, 0, left + parent.width, top + 35");

    label = addCaption (*this, "SxLabelColorPickerLabel", caption);
    // Both forms place the caption just left of the swatch. In a row 290 wide the small caption
    // spans 73 to 263 with the swatch at 266; the large one spans 80 to 230 with the swatch at
    // 239.
    label->setBounds (large ? "parent.width - 50 - 10 - 150, (parent.height / 2) - 5, left + 150, top + 23"
                            : "parent.width - (23  - 1) - 5 - 190, 0, left + 190, top + 23");
    label->setJustificationType (juce::Justification::right);

    picker = addPicker (*this, name + "Color", usesDialogPanel, this);
    picker->setBounds (large ? "parent.width - 50 - 1, 10, left + 50, top + 50" : "parent.width - 23 - 1, 0, left + 23, top + 23");

    if (colorPointer != nullptr)
        picker->setColour (*colorPointer);
}

//==============================================================================
template <int N>
SxLabelNColorPickers<N>::SxLabelNColorPickers (const juce::String& name, const juce::String& caption, const std::array<uint32_t*, N>& pointers, bool usesDialogPanel)
    : SxComponent ({}), colorPointers (pointers)
{
    setBounds (N == 5 ? "0, 0, left + parent.width - 10, top + 50" : "0, 0, left + parent.width - 6, top + 50");
    addCaption (*this, "SxLabelFiveColorPickersLabel", caption);

    for (auto*& picker : pickers)
    {
        picker = addPicker (*this, name + "Color", usesDialogPanel, this);
        // Goes through setColour so that the swatch and its selector agree before the first
        // update.
        picker->setColour (placeholderColour);
    }

    // A resize arriving before the pickers existed was turned away by the guard in resized, so the
    // layout is done here.
    resized();
}

template <int N>
void SxLabelNColorPickers<N>::setColorPointer (int index, uint32_t* pointer)
{
    // An index outside 0 to N - 1 is ignored. The swatch shows the new binding at the next update.
    if (juce::isPositiveAndBelow (index, N))
        colorPointers[(size_t) index] = pointer;
}

template <int N>
void SxLabelNColorPickers<N>::update()
{
    for (size_t i = 0; i < (size_t) N; ++i)
        showBound (*pickers[i], colorPointers[i]);
}

template <int N>
void SxLabelNColorPickers<N>::colorPicked (juce::Component* source, uint32_t colour)
{
    // Finds the swatch by pointer, since the pickers in a row share one name. An unchanged colour
    // ends here; otherwise the owner is told and the whole row is refreshed.
    for (size_t i = 0; i < (size_t) N; ++i)
    {
        if (source == pickers[i])
        {
            if (colorPointers[i] != nullptr && *colorPointers[i] == colour)
                return;

            storePicked (colorPointers[i], colour);
            break;
        }
    }

    tell (changeCallback, this);
    update();
}

template <int N>
void SxLabelNColorPickers<N>::buttonClicked (juce::Button*)
{
    tell (changeCallback, this);
}

template <int N>
void SxLabelNColorPickers<N>::resized()
{
    if (pickers[0] == nullptr || getWidth() == 0)
        return;

    const auto xs = colourRowSwatchPositions (N, getWidth());

    // Top 25 and height 23 end at 48, inside the row's 50 pixels and below the caption.
    for (size_t i = 0; i < (size_t) N; ++i)
        pickers[i]->setBounds (xs[i], 25, 23, 23);
}

// The template's members are defined in this source, so these lines make the two sizes available
// to the linker; another size needs its own line.
template class SxLabelNColorPickers<5>;
template class SxLabelNColorPickers<6>;

void SxLabelSixColorPickers::setTooltip (const juce::String& text)
{
    for (auto* picker : pickers)
        picker->setTooltip (text);
}

//==============================================================================
SxLabelSevenColorButton::SxLabelSevenColorButton (const juce::String& name, const juce::String& caption, uint32_t* first)
    : SxComponent ({})
{
    setBounds ("0, 0, left + parent.width - 10, top + 50");
    jassert (first != nullptr);

    // The colours must be seven consecutive values, as swatch i is bound to first + i.
    for (size_t i = 0; i < 7; ++i)
        colorPointers[i] = first != nullptr ? first + i : nullptr;

    addCaption (*this, "SxLabelSevenColorButtonsLabel", caption);

    for (size_t i = 0; i < 7; ++i)
    {
        // Shown opaque whatever the stored alpha, so a transparent colour can still be seen; an
        // unbound swatch is black.
        const auto colour = colorPointers[i] != nullptr ? colourFromPackedKit (*colorPointers[i]).withAlpha ((uint8_t) 255) : juce::Colours::black;
        buttons[i] = new SxColorButton (name + juce::String ((int) i), colour, juce::Colours::black, true);
        addAndMakeVisible (buttons[i]);
        buttons[i]->addListener (this);
    }

    resized();
}

SxLabelSevenColorButton::~SxLabelSevenColorButton()
{
    // Undoes the constructor's addListener calls while the row is still a complete object.
    for (auto* button : buttons)
        stopListeningTo (this, button);
}

void SxLabelSevenColorButton::setColorPointer (int index, uint32_t* pointer)
{
    // Changes the binding alone; the button keeps the colour it already has.
    if (juce::isPositiveAndBelow (index, 7))
        colorPointers[(size_t) index] = pointer;
}

void SxLabelSevenColorButton::buttonClicked (juce::Button* button)
{
    // Passes the button and not the row, so the receiver can tell which swatch was clicked; the
    // button names end in 0 to 6.
    tell (changeCallback, button);
}

void SxLabelSevenColorButton::resized()
{
    // Covers resizes that come before the buttons exist or while the row has no width.
    if (buttons[0] == nullptr || getWidth() == 0)
        return;

    const auto xs = colourRowSwatchPositions (7, getWidth());

    for (size_t i = 0; i < 7; ++i)
        buttons[i]->setBounds (xs[i], 25, 23, 23);
}

void SxLabelSevenColorButton::setTooltip (const juce::String& text)
{
    buttons[0]->setTooltip (text);
}

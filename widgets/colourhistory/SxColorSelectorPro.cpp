/*
 * Edits one packed colour in place, through a selector, three channel rows and a set of history
 * buttons. The rows work on float copies that readChannels() fills from the packed value and
 * sliderValueChanged() packs back. A new colour in the selector returns as a change message to
 * changeListenerCallback(), which writes it, refreshes the panel and tells owner; the round ends
 * because the selector ignores a colour it already holds. Palette menu choices lead to the palette
 * list or the naming dialog, whose answers arrive in paletteChosen() and nameEntered().
 */
#include "widgets/colourhistory/SxColorSelectorPro.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colourhistory/SxColorHistoryWidgets.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"

namespace
{
// The row keeps the value pointer, so the float must live as long as the row. The bounds text
// gives left, top, right and bottom: "0, 220, parent.width, top + 23" spans the panel's width from
// 220 down to 243.
SxLabelSliderPro* addChannelRow (SxColorSelectorPro& panel, const char* name, const char* caption, float* value, const char* bounds)
{
    auto* row = new SxLabelSliderPro (name, nullptr, caption);
    panel.addAndMakeVisible (row);
    row->setBounds (bounds);
    row->setValuePointer (value);
    row->setRange (0.0, 255.0, 0.0);
    row->addSliderListener (&panel);
    row->slider->setTooltip ({});
    return row;
}

juce::Button* addToolButton (SxColorSelectorPro& panel, const char* name, const SxUiImageName& normal, const SxUiImageName& down, const char* bounds)
{
    auto* button = makeHistoryToolButton (name, normal, down, &panel, false);
    panel.addAndMakeVisible (button);
    button->setBounds (bounds);
    return button;
}

// Drops the fraction, then limits: 127.9 gives 127, 300 gives 255 and -4 gives 0.
uint8_t channelByte (float value) noexcept
{
    return (uint8_t) juce::jlimit (0, 255, (int) value);
}
} // namespace

SxColorSelectorPro::SxColorSelectorPro (const juce::String& name, ColorHistoryAddon* historyStore, SxControlChangedCallback* callback, uint32_t* colour, int sections, int edgeGap, int gapAroundColourSpace)
    : SxComponent ({}), store (historyStore), owner (callback), colourPointer (colour)
{
    jassert (store != nullptr && colourPointer != nullptr); // the panel shows and writes these

    setName (name);
    setBounds ("0, 0, parent.width, top + 298");

    if (store != nullptr)
        store->setChangedCallback (this);

    if (auto* services = getColourPaletteServices())
    {
        auto made = services->createColourSelector (sections, edgeGap, gapAroundColourSpace);
        selector = made.get();
        selector->setLookAndFeel (getSharedSliderLookAndFeel());
        addAndMakeVisible (made.release());
        selector->setBounds ("10, 0, parent.width, top + 200");
        selector->addChangeListener (this);
        // From here on a changed colour is broadcast even when setCurrentColour() is called with
        // notify false, as update() and sliderValueChanged() do; their changes come back through
        // changeListenerCallback().
        selector->alwaysNotify = true;
    }

    readChannels();
    colourButtons = addHistoryButtons (*this, this, 14, 23, 7, 10, 160, 26, 28, true);

    redRow = addChannelRow (*this, "redSlider", "Red", &red, "0, 220, parent.width, top + 23");
    greenRow = addChannelRow (*this, "greenSlider", "Green", &green, "0, 248, parent.width, top + 23");
    blueRow = addChannelRow (*this, "blueSlider", "Blue", &blue, "0, 276, parent.width, top + 23");

    addToolButton (*this, "addColorButton", uiImageToolMAdd, uiImageToolMAddDown, "parent.width - 50, 149, left + 35, top + 44");
    removeButton = addToolButton (*this, "removeColorButton", uiImageToolMDelete, uiImageToolMDeleteDown, "parent.width - 27, 147, left + 35, top + 44");
    removeButton->setEnabled (false);
    loadButton = addToolButton (*this, "loadColorButton", uiImageToolMLayerDuplicate, uiImageToolMLayerDuplicateDown, "parent.width - 35, 176, left + 35, top + 44");

    // The rows must exist by now, because update() uses their pointers without a null check.
    update();
}

SxColorSelectorPro::~SxColorSelectorPro()
{
    // Another object may have taken the store's listener slot since, and its registration must
    // stay.
    if (store != nullptr && store->listener == this)
        store->setChangedCallback (nullptr);

    if (selector != nullptr)
    {
        selector->removeChangeListener (this);
        selector->setLookAndFeel (nullptr);
    }

    colourButtons.clear();
    deleteAllChildren();
}

void SxColorSelectorPro::readChannels()
{
    if (colourPointer == nullptr)
        return;

    // With 0x332211FF, red is 0x11 (17), green 0x22 (34) and blue 0x33 (51); the low byte, alpha,
    // is not copied.
    red = (float) ((*colourPointer >> 8) & 0xffu);
    green = (float) ((*colourPointer >> 16) & 0xffu);
    blue = (float) ((*colourPointer >> 24) & 0xffu);
}

void SxColorSelectorPro::showHistory()
{
    for (size_t i = 0; i < colourButtons.size(); ++i)
    {
        colourButtons[i]->colour = colourFromPackedKit (historyEntryAt (store, i));
        colourButtons[i]->repaint();
    }
}

void SxColorSelectorPro::tellOwner()
{
    if (owner != nullptr)
        owner->controlChanged (this);
}

void SxColorSelectorPro::update()
{
    if (colourPointer != nullptr && selector != nullptr)
        selector->setCurrentColour (colourFromPackedKit (*colourPointer), false);

    // The rows show the bound colour, also when the owner changed it.
    readChannels();

    for (auto* row : { redRow, greenRow, blueRow })
        row->update();

    showHistory();
    repaint();
}

void SxColorSelectorPro::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (colourPointer == nullptr || selector == nullptr)
        return;

    *colourPointer = packedKitFromColour (selector->getCurrentColour());
    readChannels();
    update();

    // A colour picked in the selector or on a row need not be in the history, so there may be
    // nothing to remove. The flag is cleared at the end, so it covers one change message.
    if (! fromButton)
        removeButton->setEnabled (false);

    tellOwner();
    fromButton = false;
}

// The argument is not read: the rows' values are taken from red, green and blue. Packing 17, 34
// and 51 over alpha 0xFF gives 0x332211FF. Widening to uint32_t comes before the shift, since a
// blue of 128 or more shifted by 24 would not fit a signed int.
void SxColorSelectorPro::sliderValueChanged (juce::Slider*)
{
    if (colourPointer == nullptr)
        return;

    *colourPointer = (*colourPointer & 0xffu) | ((uint32_t) channelByte (red) << 8) | ((uint32_t) channelByte (green) << 16) | ((uint32_t) channelByte (blue) << 24);
    removeButton->setEnabled (false);

    if (selector != nullptr)
        selector->setCurrentColour (colourFromPackedKit (*colourPointer), false);
}

void SxColorSelectorPro::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    if (name.startsWith ("colorButton") && colourPointer != nullptr)
    {
        // "colorButton3" gives 3. A negative number is raised to 0 before the cast, which would
        // otherwise turn it into a huge index.
        const auto index = (size_t) juce::jmax (0, name.fromFirstOccurrenceOf ("colorButton", false, false).getIntValue());
        // Raised before update(), whose change to the selector comes back later as a change
        // message; changeListenerCallback() then leaves the remove button enabled.
        fromButton = true;
        *colourPointer = historyEntryAt (store, index);
        update();
        tellOwner();
        removeButton->setEnabled (true);
    }
    else if (name == "addColorButton" && store != nullptr && colourPointer != nullptr)
    {
        store->addColor (*colourPointer);
        removeButton->setEnabled (true);
    }
    else if (name == "removeColorButton" && store != nullptr && colourPointer != nullptr)
    {
        store->removeColor (*colourPointer);
        removeButton->setEnabled (false);
    }
    else if (name == "loadColorButton")
    {
        showPaletteMenu (*button, *this);
    }
}

void SxColorSelectorPro::colorHistoryChanged (std::vector<uint32_t>, bool)
{
    // The colours passed in are ignored; the buttons read the store again.
    showHistory();
}

void SxColorSelectorPro::popoverItemChosen (SxPopoverComboBox*, int index)
{
    if (index == 0)
    {
        if (auto* services = getColourPaletteServices())
            services->showColorPaletteList (*this);
    }
    else if (index == 1)
    {
        new SxNamingDialog ("saveDialog", this, "Save Color Palette"); // it deletes itself
    }
}

void SxColorSelectorPro::nameEntered (const juce::String& name, SxNamingDialog*)
{
    if (store != nullptr)
        saveHistoryPaletteAsking (name, *store, this);
}

void SxColorSelectorPro::paletteChosen (const juce::String&, std::vector<uint32_t> colours)
{
    setColors (colours);
}

void SxColorSelectorPro::setColors (const std::vector<uint32_t>& colours)
{
    if (store != nullptr)
        store->setColors (colours);

    update();
}

#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/colour/ColorHistoryAddon.h"
#include "widgets/colourhistory/SxColourPalettes.h"
#include "widgets/dialogs/SxNamingDialog.h"
#include "widgets/lists/SxPopoverComboBox.h"

#include <cstdint>
#include <vector>

class SxColorButton;
class SxLabelSliderPro;

//==============================================================================
/** A full colour panel (298 high): the program's colour selector, 14 history buttons and
    red, green and blue slider rows, all showing the owner's packed colour (alpha in the
    lowest byte, then red, green, blue). A change in the selector, a history button or a
    committed row gesture writes the colour at once and tells owner. The palette button's
    pop-over loads a palette into the history or saves the history as one. The panel
    listens to the store from its construction until its destruction. Message thread.
*/
class SxColorSelectorPro : public SxComponent,
                           public juce::ChangeListener,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public ColorHistoryChangedCallback,
                           public SxPopoverComboBoxCallback,
                           public SxNamingDialogCallback,
                           public SxColorPaletteListCallback
{
public:
    /** The three options go to the selector (its option bits, edge gap and gap around the
        colour space). The store and the colour must outlive the panel. Without installed
        palette services the panel has no selector (its rows and buttons still work).
    */
    SxColorSelectorPro (const juce::String& name, ColorHistoryAddon* store, SxControlChangedCallback* owner, uint32_t* colour, int selectorSections, int selectorEdgeGap, int selectorGapAroundColourSpace);

    /** Stops listening to the store and the selector, then the children go. */
    ~SxColorSelectorPro() override;

    /** The selector takes the bound colour (without asking for a notification), the rows
        its red, green and blue, and the buttons the history; repaints.
    */
    void update() override;

    /** The selector's colour changed: written into the bound colour, shown on the rows and
        reported to owner; the remove button is disabled unless a history button chose it.
    */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** A row's gesture ended: red, green and blue of the bound colour become the rows'
        whole values; the selector shows the colour.
    */
    void sliderValueChanged (juce::Slider*) override;

    /** "colorButton" + index chooses that history entry; "addColorButton" and
        "removeColorButton" edit the history with the bound colour; "loadColorButton"
        opens the palette pop-over.
    */
    void buttonClicked (juce::Button* button) override;

    /** The history changed (an add, a removal, a palette): the buttons show it. */
    void colorHistoryChanged (std::vector<uint32_t> colours, bool userEdit) override;

    /** 0 "Load Palette": the palette list; 1 "Save Palette": the naming dialog. */
    void popoverItemChosen (SxPopoverComboBox*, int index) override;

    /** Saves the history as the named palette (asking before replacing one). */
    void nameEntered (const juce::String& name, SxNamingDialog*) override;

    /** A palette from the list replaces the history. */
    void paletteChosen (const juce::String& name, std::vector<uint32_t> colours) override;

    /** Replaces the history and shows it. */
    virtual void setColors (const std::vector<uint32_t>& colours);

    ColorHistoryAddon* store = nullptr;
    SxColourSelectorAccess* selector = nullptr; // a child, null without palette services
    SxControlChangedCallback* owner = nullptr;
    uint32_t* colourPointer = nullptr;
    std::vector<SxColorButton*> colourButtons;
    SxLabelSliderPro* redRow = nullptr;
    SxLabelSliderPro* greenRow = nullptr;
    SxLabelSliderPro* blueRow = nullptr;
    juce::Button* loadButton = nullptr;
    juce::Button* removeButton = nullptr;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    bool fromButton = false;

private:
    void readChannels();
    void showHistory();
    void tellOwner();
};

#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"
#include "widgets/colour/ColorHistoryAddon.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colourhistory/SxColourPalettes.h"
#include "widgets/dialogs/SxNamingDialog.h"
#include "widgets/lists/SxPopoverComboBox.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <vector>

class SxColorButton;
class SxImageComponent;
class SxLabel;

//==============================================================================
/** A colour row with the colour history (200 high): a caption, a picker swatch, 27
    history buttons, add and remove buttons, and colour palettes: the history can be saved
    under a name (a ".opl" file with a ".jpg" swatch in the palette folder), loaded back
    from the palette list, or reset. It writes the chosen colour into the owner's packed
    colour and tells owner (when set) after every change of the colour or the history.
    It listens to the store from its construction until its destruction. Message thread.
*/
class SxLabelColorPickerWithColorHistory : public SxComponent,
                                           public juce::Button::Listener,
                                           public SxColorPickerCallback,
                                           public ColorHistoryChangedCallback,
                                           public SxNamingDialogCallback,
                                           public SxColorPaletteListCallback,
                                           public juce::ColourSelectorDelegate
{
public:
    /** reservedFlag is not used; pickerOption is the picker's dialog-panel choice. The store
        and the colour must outlive the row.
    */
    SxLabelColorPickerWithColorHistory (const juce::String& name, const juce::String& caption, ColorHistoryAddon* store, uint32_t* colour, bool reservedFlag, bool pickerOption);

    /** Stops listening to the store (when it still listens) before the children go. */
    ~SxLabelColorPickerWithColorHistory() override;

    /** Shows the bound colour on the picker and the history on the buttons; the palette
        label shows only while the history holds a colour.
    */
    void update() override;

    void buttonClicked (juce::Button* button) override;
    void colorPicked (juce::Component* picker, uint32_t colour) override;
    void colorHistoryChanged (std::vector<uint32_t> colours, bool userEdit) override;

    /** The naming dialog's name: saves the palette under it. */
    void nameEntered (const juce::String& name, SxNamingDialog*) override;

    /** A palette from the list replaces the history, fading the buttons in. */
    void paletteChosen (const juce::String& name, std::vector<uint32_t> colours) override;

    /** Return in a value box of the picker's selector closes its pop-up. */
    void colourSelectorReturnKeyPressed (juce::ColourSelector*) override;

    /** Opens the palette list with this row as the requester. */
    virtual void openPaletteList();

    /** Saves the history as the named palette (asking before replacing one); a refused
        name writes nothing. After the write the label names the palette and the owner hears.
    */
    virtual void savePalette (const juce::String& name);

    /** Binds another colour (not owned). */
    void setColourPointer (uint32_t* colour) noexcept { colourPointer = colour; }

    SxColorPicker* picker = nullptr;
    SxControlChangedCallback* owner = nullptr;
    EaseComponentAnimator animator;
    ColorHistoryAddon* store = nullptr;
    std::vector<SxColorButton*> colourButtons;
    juce::Button* removeButton = nullptr;
    SxImageComponent* selectionFrame = nullptr;
    SxComponent* buttonContainer = nullptr;
    SxLabel* paletteLabel = nullptr;
    uint32_t* colourPointer = nullptr;

private:
    void tellOwner();
    void showFrameAt (juce::Component& button);
    void hideFrame();
    uint32_t entry (size_t index) const;
};

//==============================================================================
/** What a ColorHistoryComponent asks of its owner. */
class ColorHistoryComponentCallback
{
public:
    virtual ~ColorHistoryComponentCallback() = default;
    virtual void addColorRequested() {}
    virtual void removeColorRequested() {}
    virtual void colorChosen (uint32_t /*colour*/) {}
};

/** A compact history panel (198 high): 14 history buttons with add, remove and palette
    buttons; the palette button's pop-over loads a palette into the history or saves the
    history as one. Reports to its owner. Message thread.
*/
class ColorHistoryComponent : public SxComponent,
                              public juce::Button::Listener,
                              public SxPopoverComboBoxCallback,
                              public SxNamingDialogCallback,
                              public ColorHistoryChangedCallback,
                              public SxColorPaletteListCallback
{
public:
    ColorHistoryComponent (const juce::String& name, ColorHistoryAddon* store, ColorHistoryComponentCallback* owner);
    ~ColorHistoryComponent() override;

    /** Every button shows its history entry (a zero colour beyond the end). */
    void update() override;

    void buttonClicked (juce::Button* button) override;

    /** 0 "Load Palette": the palette list; 1 "Save Palette": the naming dialog. */
    void popoverItemChosen (SxPopoverComboBox*, int index) override;
    void nameEntered (const juce::String& name, SxNamingDialog*) override;
    void paletteChosen (const juce::String& name, std::vector<uint32_t> colours) override;

    /** Replaces the history and shows it. */
    virtual void setColors (const std::vector<uint32_t>& colours);
    virtual void openPaletteList();

    /** Saves the history as the named palette (asking before replacing one). */
    virtual void paletteNameEntered (const juce::String& name);

    ColorHistoryAddon* store = nullptr;
    ColorHistoryComponentCallback* owner = nullptr;
    std::vector<SxColorButton*> colourButtons;
    juce::Button* loadButton = nullptr;
    juce::Button* removeButton = nullptr;
};

//==============================================================================
/** Builds one of the history panels' picture buttons: normal and over picture, down
    picture, opacity 1, stretched with the button, the listener attached.
*/
juce::Button* makeHistoryToolButton (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& down, juce::Button::Listener* listener, bool keepProportions);

/** Adds count history buttons named "colorButton0", "colorButton1", ... (size x size,
    perRow to a row from (x0, y0) in steps of stepX and stepY; placed by expression or
    fixed bounds), outlined opaque black and listened to.
*/
std::vector<SxColorButton*> addHistoryButtons (juce::Component& parent, juce::Button::Listener* listener, int count, int size, int perRow, int x0, int y0, int stepX, int stepY, bool expressions);

/** History entry index, or an empty place (0) beyond the end or without a store. */
uint32_t historyEntryAt (const ColorHistoryAddon* store, size_t index) noexcept;

/** Saves the store's history as the named palette, asking before replacing one (see
    saveColourPaletteAsking); a refused name writes nothing. Message thread.
*/
void saveHistoryPaletteAsking (const juce::String& name, const ColorHistoryAddon& store, juce::Component* associated);

/** Opens the panels' "Load Palette" / "Save Palette" pop-over at the button. */
void showPaletteMenu (juce::Component& button, SxPopoverComboBoxCallback& receiver);

/** Whether a packed history entry is an empty place (alpha 0). */
inline bool isEmptyHistoryEntry (uint32_t colour) noexcept
{
    return (colour & 0xffu) == 0;
}

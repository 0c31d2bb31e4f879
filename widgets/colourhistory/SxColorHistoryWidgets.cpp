/*
 * Builds two colour-history panels and the helpers they share, both working on a ColorHistoryAddon
 * store that they do not own. A click on a swatch is turned back into a history index through the
 * button's name, and the entry is read afresh from the store. The larger row then writes that
 * entry into its bound colour and edits the store itself, while the compact panel passes choices,
 * additions and removals to its owner. Both register as the store's listener while being built and
 * give that up on destruction. Palettes come and go through asynchronous dialogs and lists, whose
 * answers arrive later in nameEntered and paletteChosen.
 */
#include "widgets/colourhistory/SxColorHistoryWidgets.h"

#include "core/properties/SxPropertySet.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"

namespace
{
// The bounds text reads left, top, right, bottom, so "0, 64, left + 190, top + 23" gives a label
// 190 wide and 23 high at y 64. The parent receives the raw pointer, and the same pointer is
// returned for convenience.
juce::Label* addRowLabel (juce::Component& parent, juce::Label* label, const char* bounds)
{
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    label->setJustificationType (juce::Justification::left);
    // Captions let clicks through, so one that overlaps a control does not block it.
    label->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
    label->setBounds (bounds);
    return label;
}

// An empty place loses its outline as well as its fill. Emptiness is judged by the lowest byte
// alone: 0xff000000 counts as empty, 0x000000ff does not.
void showEntry (SxColorButton& button, uint32_t colour)
{
    button.colour = colourFromPackedKit (colour);
    button.outlineColour = isEmptyHistoryEntry (colour) ? juce::Colours::transparentBlack : juce::Colours::black;
    button.repaint();
}

// The palette form of the store's history: what the palette files hold.
SxPropertySet paletteSetOf (const ColorHistoryAddon& store)
{
    SxPropertySet set;
    store.saveToPropertySet (set);
    return set;
}

} // namespace

// Lays the swatches out row by row. With 9 to a row, origin (10, 90) and steps 24 and 28, button
// 10 lands in column 1 of row 1, at x 10 + 24 = 34 and y 90 + 28 = 118. The returned pointers do
// not own the buttons; they are valid only as long as the parent's children live.
std::vector<SxColorButton*> addHistoryButtons (juce::Component& parent, juce::Button::Listener* listener, int count, int size, int perRow, int x0, int y0, int stepX, int stepY, bool expressions)
{
    std::vector<SxColorButton*> buttons;

    for (int i = 0; i < count; ++i)
    {
        // The number in the name is the history index. Both buttonClicked methods parse it back,
        // so the prefix and the zero-based count must stay in step with them.
        auto* button = new SxColorButton ("colorButton" + juce::String (i), juce::Colours::transparentBlack, juce::Colours::black, true);
        parent.addAndMakeVisible (button);
        const int x = x0 + stepX * (i % perRow), y = y0 + stepY * (i / perRow);

        // In the expression form the last two values are the right and bottom edges, hence "left +
        // size"; the fixed form takes width and height directly.
        if (expressions)
            button->setBounds (juce::String::formatted ("%d, %d, left + %d, top + %d", x, y, size, size));
        else
            button->setBounds (x, y, size, size);

        button->addListener (listener);
        buttons.push_back (button);
    }

    return buttons;
}

// Lets callers ask for more entries than the history holds: with 3 colours stored, indices 3 and
// up give 0, which isEmptyHistoryEntry reports as empty because its low byte is 0.
uint32_t historyEntryAt (const ColorHistoryAddon* store, size_t index) noexcept
{
    return store != nullptr && index < store->colors.size() ? store->colors[index] : 0u;
}

// Unlike savePalette of the larger row, this passes no follow-up action, so nothing on the panel
// changes once the palette is written.
void saveHistoryPaletteAsking (const juce::String& name, const ColorHistoryAddon& store, juce::Component* associated)
{
    saveColourPaletteAsking (name, paletteSetOf (store), store.colors, associated, {});
}

// The caller must add the result to a parent, since nothing here keeps hold of the new button.
juce::Button* makeHistoryToolButton (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& down, juce::Button::Listener* listener, bool keepProportions)
{
    auto* button = new SxImageButton (name);
    const auto normalImage = getKitImage (normal);
    button->setKitImages (false, true, keepProportions, normalImage, 1.0f, {}, normalImage, 1.0f, {}, getKitImage (down), 1.0f, {}, 0.0f);
    button->addListener (listener);
    return button;
}

// The receiver is kept by address and must still exist when an item is picked. The order of the
// two items matters: popoverItemChosen tells them apart by index, 0 for load and 1 for save.
void showPaletteMenu (juce::Component& button, SxPopoverComboBoxCallback& receiver)
{
    auto* menu = new SxPopoverComboBox ("popoverBox", 125, 200, true); // frees itself once closed
    menu->popoverCallback = &receiver;
    menu->addItem ("Load Palette", 14, kitCaptionColour);
    menu->addItem ("Save Palette", 14, kitCaptionColour);
    menu->showPopover (&button);
}

//==============================================================================
SxLabelColorPickerWithColorHistory::SxLabelColorPickerWithColorHistory (const juce::String& name, const juce::String& caption, ColorHistoryAddon* historyStore, uint32_t* colour, bool, bool pickerOption)
    : SxComponent ({}), store (historyStore), colourPointer (colour)
{
    // The assertion stops debug builds only. A release build carries on, which is why later uses
    // of either pointer check for null again.
    jassert (store != nullptr && colourPointer != nullptr); // the row shows and writes these

    setName (name);
    setBounds ("0, 0, left + parent.width, top + 200");

    if (store != nullptr)
        store->setChangedCallback (this);

    buttonContainer = new SxComponent ("colorButtonContainerComp");
    addAndMakeVisible (buttonContainer);
    buttonContainer->setBounds ("0, 0, left + parent.width, top + parent.height");
    // The container spans the whole row, so it must not take clicks itself; its child swatches
    // still do. It holds just the swatches, the palette label and the selection frame, so fading
    // it leaves the picker and tool buttons visible.
    buttonContainer->setInterceptsMouseClicks (false, true);

    addRowLabel (*this, new juce::Label ("SxLabelColorPickerWithColorHistoryLabel", caption), "0, 0, left + 150, top + 23");
    addRowLabel (*this, new juce::Label ("SxLabelColorPickerWithColorHistoryPaletteLabel", "Color Palettes"), "100, 0, left + 150, top + 23");

    picker = new SxColorPicker (name + "Color", juce::Colours::black, juce::Colours::black, false, pickerOption);
    addAndMakeVisible (picker);
    picker->setBounds ("10, 23, left + 35, top + 35");
    picker->colorPickerCallback = this;

    if (colourPointer != nullptr)
        picker->setColour (*colourPointer);

    // The selector holds a plain pointer to this row, which the destructor clears.
    picker->getSelector().selectorDelegate = this;

    paletteLabel = new SxLabel ("brushSize", "Color Palette : ");
    paletteLabel->setSize (190, 23);
    addRowLabel (*buttonContainer, paletteLabel, "0, 64, left + 190, top + 23");

    // Three rows of nine: the last swatch sits at x 10 + 24 * 8 = 202, y 90 + 28 * 2 = 146.
    // update() treats a filled vector as the sign that the row is built, so the picker and
    // paletteLabel have to exist before this line.
    colourButtons = addHistoryButtons (*buttonContainer, this, 27, 20, 9, 10, 90, 24, 28, false);

    auto* add = makeHistoryToolButton ("addColorButton", uiImageToolMAddLessSpace, uiImageToolMAddLessSpaceDown, this, false);
    addAndMakeVisible (add);
    add->setBounds ("55, 17, left + 22, top + 28");
    add->setTooltip ("Add the chosen color to the color palette");

    removeButton = makeHistoryToolButton ("removeColorButton", uiImageToolMDeleteLessSpace, uiImageToolMDeleteLessSpaceDown, this, false);
    addAndMakeVisible (removeButton);
    removeButton->setBounds ("55, 40, left + 22, top + 22");
    removeButton->setTooltip ("Erase the selected color from the palette");
    // Removal stays off until a history colour is selected or one is added.
    removeButton->setEnabled (false);

    auto* load = new SxThreeImageButton ("loadButton", "Load", false);
    addAndMakeVisible (load);
    load->setBounds ("90, 29, left + 50, top + 23");
    load->setTooltip ("Load in a color palette");
    load->addListener (this);

    auto* save = new SxThreeImageButton ("saveButton", "Save", false);
    addAndMakeVisible (save);
    save->setBounds ("150, 29, left + 50, top + 23");
    save->setTooltip ("Save a color palette to use later");
    save->addListener (this);

    auto* reset = makeHistoryToolButton ("resetToolButton", uiImageIconMtabReset, uiImageIconMtabResetActive, this, true);
    addAndMakeVisible (reset);
    reset->setBounds ("210, 27, left + 24, top + 24");
    reset->setTooltip ("Reset the color palette. This removes the palette to allow for a new one to be created.");

    // Added after the swatches so that it draws over them, and closed to clicks so that the swatch
    // beneath can still be pressed. It is hidden through its alpha, not its visibility.
    selectionFrame = new SxImageComponent ({});
    selectionFrame->setImage (getKitImage (uiImageImageListBorder), juce::RectanglePlacement::stretchToFit);
    selectionFrame->setInterceptsMouseClicks (false, false);
    buttonContainer->addAndMakeVisible (selectionFrame);
    selectionFrame->setBounds (0, 0, 22, 22);
    selectionFrame->setAlpha (0.0f);

    update();
}

// Unregisters only if this row is still the listener. Another panel built later on the same store
// would have taken the single place, and clearing it then would cut that panel off.
SxLabelColorPickerWithColorHistory::~SxLabelColorPickerWithColorHistory()
{
    // The store keeps one listener: it must not call a row that is gone.
    if (store != nullptr && store->listener == this)
        store->setChangedCallback (nullptr);

    // Has to happen while the picker still exists, so before the children are deleted.
    if (picker != nullptr)
        picker->getSelector().selectorDelegate = nullptr;

    deleteAllChildren();
    animator.cancelAllAnimations (false);
}

uint32_t SxLabelColorPickerWithColorHistory::entry (size_t index) const
{
    return historyEntryAt (store, index);
}

// Copies model and store to the screen and writes neither. It returns early while the swatches are
// not yet built, so an early call is harmless to the missing children.
void SxLabelColorPickerWithColorHistory::update()
{
    if (colourButtons.empty())
        return;

    if (colourPointer != nullptr)
        picker->setColour (*colourPointer);

    picker->repaint();
    bool anyColour = false;

    for (size_t i = 0; i < colourButtons.size(); ++i)
    {
        showEntry (*colourButtons[i], entry (i));
        // Only entries that have a button count here; a colour past the last swatch does not bring
        // the label up.
        anyColour = anyColour || ! isEmptyHistoryEntry (entry (i));
    }

    paletteLabel->setVisible (anyColour);
}

void SxLabelColorPickerWithColorHistory::tellOwner()
{
    if (owner != nullptr)
        owner->controlChanged (this);
}

// The position is relative to buttonContainer, so the button must be a child of it. For a swatch
// at (34, 118) the 22-pixel frame goes to (33, 117), one pixel outside the 20-pixel swatch on each
// side.
void SxLabelColorPickerWithColorHistory::showFrameAt (juce::Component& button)
{
    selectionFrame->setTopLeftPosition (button.getX() - 1, button.getY() - 1);
    selectionFrame->setAlpha (1.0f);
}

void SxLabelColorPickerWithColorHistory::hideFrame()
{
    selectionFrame->setAlpha (0.0f);
}

// Dispatches on the button's name, so renaming a button in the constructor silently disconnects
// it. The swatch test is case-sensitive and looks at the start, so "addColorButton" does not match
// it.
void SxLabelColorPickerWithColorHistory::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    if (name.startsWith ("colorButton"))
    {
        // "colorButton12" gives 12. Text without digits parses as 0, and jmax keeps a negative
        // number from turning into a huge index.
        const auto colour = entry ((size_t) juce::jmax (0, name.fromFirstOccurrenceOf ("colorButton", false, false).getIntValue()));

        // A click on an empty place leaves the bound colour, the frame and the owner untouched.
        if (isEmptyHistoryEntry (colour) || colourPointer == nullptr)
            return;

        *colourPointer = colour;
        showFrameAt (*button);
        update();
        tellOwner();
        removeButton->setEnabled (true);
    }
    else if (name == "addColorButton" && store != nullptr && colourPointer != nullptr)
    {
        // No update() or tellOwner() here: refreshing and reporting are left to
        // colorHistoryChanged.
        store->addColor (*colourPointer);
        showFrameAt (*colourButtons.front());
        removeButton->setEnabled (true);
    }
    else if (name == "removeColorButton" && store != nullptr && colourPointer != nullptr)
    {
        // Removal goes by the bound colour's value, not by the framed index. This is why
        // colorPicked switches the button off as soon as the bound colour comes from the picker
        // instead of the history.
        store->removeColor (*colourPointer);
        hideFrame();
        removeButton->setEnabled (false);
    }
    else if (name == "loadButton")
    {
        openPaletteList();
    }
    else if (name == "saveButton")
    {
        new SxNamingDialog ("saveDialog", this, "Save Color Palette"); // it deletes itself
    }
    else if (name == "resetToolButton")
    {
        // The box is answered later, when the row may already be deleted; the safe pointer then
        // reads as null.
        juce::Component::SafePointer<SxLabelColorPickerWithColorHistory> self (this);
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Reset Color Palettes?", "This will clear your current color palette selection", "OK", "Cancel", this, juce::ModalCallbackFunction::create ([self] (int result)
                                                                                                                                                                                                                          {
                                                                                     // A result of 0 means Cancel.
                                                                                     if (result == 0 || self == nullptr || self->store == nullptr)
                                                                                         return;
                                                                                     self->hideFrame();
                                                                                     self->store->clearColors(); }));
    }
}

// Picking the colour already bound returns at once, so a repeated report neither drops the
// selection nor reaches the owner.
void SxLabelColorPickerWithColorHistory::colorPicked (juce::Component*, uint32_t colour)
{
    if (colourPointer == nullptr || colour == *colourPointer)
        return;

    *colourPointer = colour;
    hideFrame();
    removeButton->setEnabled (false);
    // The owner hears before the refresh, so if it adjusts the bound colour in response, update()
    // shows the adjusted value.
    tellOwner();
    update();
}

// The passed colours are ignored; update() reads the store instead. After a user edit the history
// no longer matches the loaded or saved palette, so its name is taken off the label. Other changes
// keep the name.
void SxLabelColorPickerWithColorHistory::colorHistoryChanged (std::vector<uint32_t>, bool userEdit)
{
    if (userEdit)
    {
        paletteLabel->setText ("Color Palette : ", juce::dontSendNotification);
        tellOwner();
    }

    update();
}

void SxLabelColorPickerWithColorHistory::nameEntered (const juce::String& name, SxNamingDialog*)
{
    savePalette (name);
}

void SxLabelColorPickerWithColorHistory::savePalette (const juce::String& name)
{
    if (store == nullptr)
        return;

    // Saving may first ask about replacing a palette, so the follow-up can run after the row has
    // gone.
    juce::Component::SafePointer<SxLabelColorPickerWithColorHistory> self (this);
    saveColourPaletteAsking (name, paletteSetOf (*store), store->colors, this, [self, name]
                             {
                                 if (self == nullptr)
                                     return;
                                 const auto files = resolvePaletteFiles (name);
                                 // The label shows the name of the resolved file, not the text as
                                 // typed.
                                 self->paletteLabel->setText ("Color Palette : " + files->palette.getFileNameWithoutExtension(), juce::dontSendNotification);
                                 self->tellOwner(); });
}

// Replaces the history but leaves the bound colour alone. The frame goes first, because the swatch
// it marks is about to show a different entry.
void SxLabelColorPickerWithColorHistory::paletteChosen (const juce::String& name, std::vector<uint32_t> colours)
{
    hideFrame();
    // Dropping to zero first gives the fade a transparent starting point.
    buttonContainer->setAlpha (0.0f);
    animator.fadeIn (buttonContainer, 600);
    paletteLabel->setText ("Color Palette : " + name, juce::dontSendNotification);

    if (store != nullptr)
        store->setColors (colours);

    // Refreshes directly, so the new palette appears even if another panel has become the store's
    // listener.
    update();
    tellOwner();
}

void SxLabelColorPickerWithColorHistory::colourSelectorReturnKeyPressed (juce::ColourSelector*)
{
    // There is no box while the pop-up is closed, and Return then does nothing.
    if (auto* box = picker->getCallOutBox())
        box->inputCompletedWhenModal();
}

// Without palette services nothing opens. Otherwise the choice comes back through paletteChosen.
void SxLabelColorPickerWithColorHistory::openPaletteList()
{
    if (auto* services = getColourPaletteServices())
        services->showColorPaletteList (*this);
}

//==============================================================================
ColorHistoryComponent::ColorHistoryComponent (const juce::String& name, ColorHistoryAddon* historyStore, ColorHistoryComponentCallback* callback)
    : SxComponent ({}), store (historyStore), owner (callback)
{
    setName (name);
    setBounds ("0, 0, parent.width, top + 198");

    // Takes the store's single listener place, replacing whichever panel held it before.
    if (store != nullptr)
        store->setChangedCallback (this);

    // Two rows of seven: the last swatch is at x 26 * 6 = 156, y 28.
    colourButtons = addHistoryButtons (*this, this, 14, 23, 7, 0, 0, 26, 28, true);

    auto* add = makeHistoryToolButton ("addColorButton", uiImageToolMAdd, uiImageToolMAddDown, this, false);
    addAndMakeVisible (add);
    // Tied to the parent's right edge, so the button follows a change of width. It is 35 wide and
    // 44 high and starts 10 pixels above the panel's top.
    add->setBounds ("parent.width - 55, -10, left + 35, top + 44");

    removeButton = makeHistoryToolButton ("removeColorButton", uiImageToolMDelete, uiImageToolMDeleteDown, this, false);
    addAndMakeVisible (removeButton);
    removeButton->setBounds ("parent.width - 27, -10, left + 35, top + 44");
    removeButton->setEnabled (false);

    loadButton = makeHistoryToolButton ("loadColorButton", uiImageToolMLayerDuplicate, uiImageToolMLayerDuplicateDown, this, false);
    addAndMakeVisible (loadButton);
    loadButton->setBounds ("parent.width - 37, 19, left + 35, top + 44");

    update();
}

ColorHistoryComponent::~ColorHistoryComponent()
{
    if (store != nullptr && store->listener == this)
        store->setChangedCallback (nullptr);

    deleteAllChildren();
}

// Sets the fill only. Empty places keep the black outline from addHistoryButtons, unlike those of
// the larger row.
void ColorHistoryComponent::update()
{
    for (size_t i = 0; i < colourButtons.size(); ++i)
    {
        colourButtons[i]->colour = colourFromPackedKit (historyEntryAt (store, i));
    }

    repaint();
}

// Add and remove never touch the store here; the owner has to carry them out. The remove button's
// state follows the click alone, not the owner's response.
void ColorHistoryComponent::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    if (name.startsWith ("colorButton"))
    {
        const auto index = (size_t) juce::jmax (0, name.fromFirstOccurrenceOf ("colorButton", false, false).getIntValue());
        update();

        // An empty place is reported too, as colour 0, so the owner must be ready for that value.
        if (owner != nullptr)
            owner->colorChosen (historyEntryAt (store, index));

        removeButton->setEnabled (true);
    }
    else if (name == "addColorButton")
    {
        if (owner != nullptr)
            owner->addColorRequested();

        removeButton->setEnabled (true);
    }
    else if (name == "removeColorButton")
    {
        if (owner != nullptr)
            owner->removeColorRequested();

        removeButton->setEnabled (false);
    }
    else if (name == "loadColorButton")
    {
        showPaletteMenu (*button, *this);
    }
}

// The indices follow the order of the addItem calls in showPaletteMenu; other values are ignored.
void ColorHistoryComponent::popoverItemChosen (SxPopoverComboBox*, int index)
{
    if (index == 0)
        openPaletteList();
    else if (index == 1)
        new SxNamingDialog ("saveDialog", this, "Save Color Palette"); // it deletes itself
}

void ColorHistoryComponent::nameEntered (const juce::String& name, SxNamingDialog*)
{
    paletteNameEntered (name);
}

void ColorHistoryComponent::paletteNameEntered (const juce::String& name)
{
    if (store != nullptr)
        saveHistoryPaletteAsking (name, *store, this);
}

// The palette's name is dropped, as this panel has no label for it, and the owner is not told of
// the load.
void ColorHistoryComponent::paletteChosen (const juce::String&, std::vector<uint32_t> colours)
{
    setColors (colours);
}

// The panel redraws from the store, not from the argument, so without a store the swatches show
// zero colours.
void ColorHistoryComponent::setColors (const std::vector<uint32_t>& colours)
{
    if (store != nullptr)
        store->setColors (colours);

    update();
}

void ColorHistoryComponent::openPaletteList()
{
    if (auto* services = getColourPaletteServices())
        services->showColorPaletteList (*this);
}

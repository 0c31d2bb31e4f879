#pragma once

#include "widgets/base/SxComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class SxComboBoxLookAndFeel;

//==============================================================================
/** juce::ComboBox in the kit's colours with a look-and-feel of its own (deleted with the
    box, after the box has let go of it); optionally its menu shows each entry in the
    typeface it names. The first selection of a new box is silent. Message thread.
*/
class SxComboBox : public juce::ComboBox,
                   public SxUpdateComponent
{
public:
    SxComboBox (const juce::String& name, int menuOption, bool previewFonts);
    ~SxComboBox() override;

    /** Selects the item and shows its text in the typeface the text names (height 17);
        nothing when it is already selected and shown. Listeners hear of it (with the given
        notification) only when an item was selected before.
    */
    void setSelectedId (int newItemId, juce::NotificationType notification = juce::sendNotificationAsync) override;

    bool previewFonts;

private:
    std::unique_ptr<SxComboBoxLookAndFeel> ownLookAndFeel;
};

/** Told when the combo box of an SxLabelComboBox changes. */
class SxComboBoxCallback
{
public:
    virtual ~SxComboBoxCallback() = default;

    /** The default does nothing. Message thread. */
    virtual void comboBoxChanged (juce::ComboBox*) {}
};

/** A 20-pixel row: a caption and, from 5 pixels after its text to the right edge, a combo
    box; changes go to the callback unchanged.
*/
class SxLabelComboBox : public SxComponent,
                        public juce::ComboBox::Listener
{
public:
    SxLabelComboBox (const juce::String& name, const juce::String& labelText, SxComboBoxCallback* callback, int menuOption);

    /** Stops listening to the combo box before the children are deleted. */
    ~SxLabelComboBox() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    virtual void addItem (const juce::String& text, int itemId);

    /** Selects with notification. */
    virtual void setSelectedId (int itemId);
    virtual int getSelectedId() const;

    SxComboBox* comboBox = nullptr; // a child
    SxComboBoxCallback* comboBoxCallback;
};

//==============================================================================
/** juce::ColourSelector whose channel sliders carry editable 40 x 20 value boxes on their
    left and the names "Red", "Green", "Blue" and "Alpha".
*/
class SxColorSelector : public juce::ColourSelector
{
public:
    SxColorSelector (int flags, int edgeGap, int gapAroundColourSpace);
};

/*
 * Gives JUCE's combo box and colour selector the kit's look and wraps the combo box in a captioned
 * row. SxComboBox owns the look-and-feel it draws with and keeps its text label in step with the
 * selection, font included. SxLabelComboBox creates such a box as a child, listens to it and
 * passes changes on to comboBoxCallback. SxColorSelector only restyles the children its base class
 * has already made.
 */
#include "widgets/popups/SxComboBox.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/lookandfeel/SxComboBoxLookAndFeel.h"
#include "widgets/painted/SxLabel.h"

namespace
{
// juce::ComboBox keeps its text label private, so it is looked up among the direct children. The
// result may be null, which setSelectedId allows for.
juce::Label* findLabelChild (juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}
} // namespace

SxComboBox::SxComboBox (const juce::String& name, int menuOption, bool preview)
    : juce::ComboBox (name, menuOption), previewFonts (preview), ownLookAndFeel (std::make_unique<SxComboBoxLookAndFeel>())
{
    ownLookAndFeel->previewFonts = preview;
    // The popup menu is not a child of the box and takes its colours from the look-and-feel the
    // box hands to it, so they are set there and not on the box.
    ownLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, kitComboBackground);
    ownLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, kitMenuHighlight);
    ownLookAndFeel->setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    ownLookAndFeel->setColour (juce::ComboBox::arrowColourId, kitComboArrow);
    setLookAndFeel (ownLookAndFeel.get());

    setColour (juce::ComboBox::backgroundColourId, kitComboBackground);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::BubbleComponent::backgroundColourId, kitComboBackground);
}

SxComboBox::~SxComboBox()
{
    // The look-and-feel dies with this object: everything that uses it lets go first.
    hidePopup();
    // Members are destroyed before the juce::ComboBox base, which would otherwise be left pointing
    // to a deleted look-and-feel.
    setLookAndFeel (nullptr);
}

void SxComboBox::setSelectedId (int newItemId, juce::NotificationType notification)
{
    const int previousId = getSelectedId();
    const auto itemText = getItemText (indexOfItemId (newItemId));
    auto* label = findLabelChild (*this);

    // The text is compared as well as the id, so an item whose text was changed under the same id
    // is shown afresh.
    if (previousId == newItemId && label != nullptr && label->getText() == itemText)
        return;

    // Id 0 means that nothing is selected. Going from 0 to 3 is silent and from 3 to 5 notifies;
    // after the selection has been cleared, the next one is silent again.
    juce::ComboBox::setSelectedId (newItemId, previousId != 0 ? notification : juce::dontSendNotification);

    if (label != nullptr)
    {
        // Starting from the default font drops the typeface of the previous entry when the new
        // text names no installed one. This happens whatever previewFonts says.
        juce::Font font (17.0f);

        if (isInstalledTypefaceName (itemText))
            font = juce::Font (itemText, itemText, 17.0f);

        label->setFont (font);
    }

    repaint();
}

//==============================================================================
SxLabelComboBox::SxLabelComboBox (const juce::String& name, const juce::String& labelText, SxComboBoxCallback* callback, int menuOption)
    : SxComponent (name), comboBoxCallback (callback)
{
    setBounds ("0, 0, left + parent.width, top + 20");

    auto* label = new SxLabel ("SxLabelSliderLabel", labelText);
    styleKitCaption (*label, juce::Justification::centredLeft);
    label->setBounds (0, 1, 190, 23);
    addAndMakeVisible (label);

    comboBox = new SxComboBox (name, menuOption, false);
    comboBox->setColour (juce::PopupMenu::backgroundColourId, kitComboBackground);
    addAndMakeVisible (comboBox);
    comboBox->addListener (this);
    // The four parts are left, top, right and bottom. For a caption text 80 wide in a row of 300,
    // the box runs from 85 to 300.
    comboBox->setBounds (juce::String (label->getTextWidth()) + " + 5, 0, left + parent.width - left, top + parent.height");
}

SxLabelComboBox::~SxLabelComboBox()
{
    if (comboBox != nullptr)
        comboBox->removeListener (this);

    deleteAllChildren();
    comboBox = nullptr;
}

void SxLabelComboBox::comboBoxChanged (juce::ComboBox* box)
{
    if (comboBoxCallback != nullptr)
        comboBoxCallback->comboBoxChanged (box);
}

void SxLabelComboBox::addItem (const juce::String& text, int itemId)
{
    comboBox->addItem (text, itemId);
}

// The box drops the notification while nothing is selected, so the first selection does not reach
// comboBoxCallback but a later change does.
void SxLabelComboBox::setSelectedId (int itemId)
{
    comboBox->setSelectedId (itemId, juce::sendNotification);
}

int SxLabelComboBox::getSelectedId() const
{
    return comboBox->getSelectedId();
}

//==============================================================================
SxColorSelector::SxColorSelector (int flags, int edgeGap, int gapAroundColourSpace)
    : juce::ColourSelector (flags, edgeGap, gapAroundColourSpace)
{
    static const char* const channelNames[] = { "Red", "Green", "Blue", "Alpha" };
    int channel = 0;

    // The base class adds its sliders in the order red, green, blue, alpha, and paints each
    // slider's name as its caption. If the flags ask for no sliders, the loop finds none.
    for (auto* child : getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && channel < 4)
        {
            slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
            slider->setName (channelNames[channel++]);
        }
    }

    // The selector sits on the kit's dark pop-overs: no light fill of its own, and the
    // channel names in the caption colour.
    setColour (backgroundColourId, juce::Colours::transparentBlack);
    setColour (labelTextColourId, kitCaptionColour);
}

/*
 * Adds a blend-mode combo box to a layer's row and ties it to an int that the layer owns. buildRow
 * fills the box and selects the entry for the bound number; a later choice comes back through
 * controlChanged, which writes the number into that int. Both directions shift by one between mode
 * number and item id.
 */
#include "panels/layers/CompositeModeLayerItem.h"

#include "effects/layers/SxLayer.h"
#include "panels/layers/LayerPanelLook.h"
#include "widgets/base/SxStopListening.h"
#include "widgets/popups/SxComboBox.h"

CompositeModeLayerItem::CompositeModeLayerItem (Layer* layerToShow, int* compositeMode)
    : LayerItem (layerToShow), compositeModeBinding (compositeMode)
{
}

CompositeModeLayerItem::~CompositeModeLayerItem()
{
    stopListeningTo (this, modeComboBox);
}

juce::String CompositeModeLayerItem::getBackgroundImageName (bool selected) const
{
    return selected ? layerImageNameLargeSelected : layerImageNameLargeInactive;
}

void CompositeModeLayerItem::buildRow()
{
    LayerItem::buildRow();

    modeComboBox = new SxComboBox ("paintComboBox", 0, false);
    modeComboBox->setSize (120, modeComboBox->getHeight());
    modeComboBox->setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
    modeComboBox->setColour (juce::ComboBox::textColourId, juce::Colours::black);
    modeComboBox->setColour (kitComboFaceColourId, juce::Colours::white);

    auto& look = modeComboBox->getLookAndFeel();
    look.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (139, 139, 139));
    look.setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    look.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);

    modeComboBox->setTooltip ("Blend mode of this layer.");
    addAndMakeVisible (modeComboBox);
    modeComboBox->setBounds ("80, 38, left + 100, top + 17");
    modeComboBox->addListener (this);

    int id = 1;

    for (const auto* name : compositeModeNames)
        modeComboBox->addItem (name, id++);

    // Extra entries need a name and an id, and the loop stops at the shorter list: three names
    // with two ids add two entries. Both lists have to be filled before buildRow runs.
    for (size_t i = 0; i < extraItemNames.size() && i < extraItemIds.size(); ++i)
        modeComboBox->addItem (extraItemNames[i], extraItemIds[i]);

    // Mode 2, "Multiply", selects id 3: ids start at 1 because JUCE keeps 0 for "nothing
    // selected". Without a notification, showing the mode does not write it back.
    if (compositeModeBinding != nullptr)
        modeComboBox->setSelectedId (*compositeModeBinding + 1, juce::dontSendNotification);
}

void CompositeModeLayerItem::controlChanged (juce::Component* control)
{
    if (control != nullptr && control->getName() == "paintComboBox" && compositeModeBinding != nullptr)
        if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            *compositeModeBinding = box->getSelectedId() - 1;

    LayerItem::controlChanged (control);
}

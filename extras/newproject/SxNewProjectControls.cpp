#include "extras/newproject/SxNewProjectControls.h"

#include "extras/newproject/SxNewProjectWizard.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"

namespace
{
const juce::Colour tileColour (81, 196, 212);
}

SxNewProjectImageSizeButton::SxNewProjectImageSizeButton (const juce::String& caption, SxControlChangedCallback* l)
    : SxComponent ({}), listener (l)
{
    auto* label = new juce::Label ("sxNewProjectImageSizeButtonLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    label->setBounds ("0, 0, left + parent.width, top + parent.height");
}

void SxNewProjectImageSizeButton::setSelected (bool shouldBeSelected, bool repaintNow)
{
    selected = shouldBeSelected;

    if (repaintNow)
        repaint();
}

bool SxNewProjectImageSizeButton::isInside (juce::Point<float> p) const noexcept
{
    // Both far edges count: a release on x = width still selects.
    return p.x >= 0.0f && p.x <= (float) getWidth() && p.y >= 0.0f && p.y <= (float) getHeight();
}

void SxNewProjectImageSizeButton::mouseDown (const juce::MouseEvent&)
{
    if (selected)
        return;

    pressed = true;
    repaint();
}

void SxNewProjectImageSizeButton::mouseDrag (const juce::MouseEvent& e)
{
    if (selected)
        return;

    pressed = isInside (e.position);
    repaint();
}

void SxNewProjectImageSizeButton::mouseUp (const juce::MouseEvent& e)
{
    if (selected || ! pressed || ! isInside (e.position))
        return;

    setSelected (true, false);
    pressed = false;
    repaint();

    if (listener != nullptr)
        listener->controlChanged (this);
}

void SxNewProjectImageSizeButton::paint (juce::Graphics& g)
{
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight());

    if (pressed)
    {
        g.setColour (juce::Colour (80, 80, 80));
        g.fillPath (path);
    }

    if (selected)
    {
        g.setColour (tileColour);
        g.fillPath (path);
    }

    g.setColour (tileColour);
    g.strokePath (path, juce::PathStrokeType (3.0f));
}

//==============================================================================
SxNewProjectTextBoxItem::SxNewProjectTextBoxItem (const juce::String& t, SxControlChangedCallback* l)
    : EditableNumber (t, this), listener (l)
{
}

void SxNewProjectTextBoxItem::build()
{
    fieldBackground->setColor (0x4D4D4DFF); // opaque grey 77
    valueLabel->setJustificationType (juce::Justification::centred);
    valueEditor->setName ("SxNewProjectTextBoxItemTextEditor");
    setRange (-9999, 9999);
}

void SxNewProjectTextBoxItem::showValue (int value)
{
    // The editor too: closing it copies its text into the label.
    valueLabel->setText (juce::String (value), juce::dontSendNotification);
    valueEditor->setText (juce::String (value), false);
}

void SxNewProjectTextBoxItem::startEditing()
{
    reportedByReturn = false;

    // A tile pressed earlier, without an edit to end, must not silence this one.
    if (owner != nullptr)
        owner->presetSizeClicked = false;

    editHighlight->setVisible (true);
    valueEditor->setText (valueLabel->getText(), true);
    valueEditor->setVisible (true);
    valueEditor->grabKeyboardFocus();
}

void SxNewProjectTextBoxItem::textEditorTextChanged (juce::TextEditor&)
{
    valueLabel->setText (valueEditor->getText(), juce::dontSendNotification);
    editHighlight->setVisible (false);
}

void SxNewProjectTextBoxItem::numberChanged (juce::String, int)
{
    reportedByReturn = true;

    if (listener != nullptr)
        listener->controlChanged (this);
}

void SxNewProjectTextBoxItem::numberCommitted (juce::String, int)
{
    // Return already reported this edit; closing the editor then takes its focus away.
    if (std::exchange (reportedByReturn, false))
        return;

    // A preset tile's press leaves the focus in the field (the wizard holds both); the
    // edit ends when the tile's choice hides the custom fields, after the flag was set.
    const bool byPresetTile = owner != nullptr && std::exchange (owner->presetSizeClicked, false);

    if (! byPresetTile && listener != nullptr)
        listener->controlChanged (this);
}

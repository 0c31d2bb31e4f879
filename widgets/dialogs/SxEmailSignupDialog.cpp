/*
 * Turns the naming sheet into an address form. The base constructor builds the sheet and starts
 * its slide; this one then adds the explanation and lifts the limits on the box, and acceptsText
 * replaces the base class's test for Return.
 */
#include "widgets/dialogs/SxEmailSignupDialog.h"

SxEmailSignupDialog::SxEmailSignupDialog (SxNamingDialogCallback* receiver)
    : SxNamingDialog ("EmailSignup", receiver, {}, { "(parent.width / 2) - (width / 2), -201, left+300, top+200", 100, false })
{
    if (nameBox == nullptr) // no application component: the sheet deletes itself
        return;

    // A read-only editor rather than a label: it wraps the explanation by words.
    textBlock = new juce::TextEditor ("savePresetLabel");
    textBlock->setMultiLine (true, true);
    textBlock->setReadOnly (true);
    textBlock->setCaretVisible (false);
    textBlock->setScrollbarsShown (false);
    textBlock->setReturnKeyStartsNewLine (false);
    // Without focus or mouse clicks the explanation behaves like a label, and Tab passes over it.
    textBlock->setWantsKeyboardFocus (false);
    textBlock->setInterceptsMouseClicks (false, false);
    textBlock->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textBlock->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textBlock->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textBlock->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textBlock->setFont (juce::Font (14.0f));
    textBlock->setText (explanation, false);
    addAndMakeVisible (textBlock);
    // The bottom edge is 35 + 55 = 90, ten pixels above the address box at 100.
    textBlock->setBounds ("20, 35, left+245, top+55");

    // An address, not a preset name: any text.
    nameBox->setInputRestrictions (0, {});
}

bool SxEmailSignupDialog::acceptsText (const juce::String& text) const
{
    // Trimmed for the test only: blanks around an address pass, and the receiver gets the text as
    // typed.
    const auto address = text.trim();
    return ! address.containsAnyOf (" \t") && juce::URL::isProbablyAnEmailAddress (address);
}

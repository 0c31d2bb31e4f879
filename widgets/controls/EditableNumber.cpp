/*
 * Shows a number as a label and brings up a text editor when it is clicked. mouseUp() copies the
 * label's text into the editor; finishEdit() copies it back, reports it and hides the editor.
 * getValue() reads the editor, even while that is hidden, and limits the number to the range.
 * Return reports through numberChanged() and then, as the focus goes, numberCommitted(); leaving
 * the field reports just the commit.
 */
#include "widgets/controls/EditableNumber.h"

#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"

EditableNumber::EditableNumber (const juce::String& t, EditableNumberCallback* cb)
    : SxComponent ({}), text (t), callback (cb)
{
    jassert (callback != nullptr);

    // Children added later are drawn in front, so the highlight covers this background, and the
    // label and editor lie above both.
    fieldBackground = new SxColorComponent();
    fieldBackground->setColor (0x414141FF); // opaque grey 65
    addAndMakeVisible (fieldBackground);
    fieldBackground->setBounds ("0, 0, left + parent.width, top + parent.height");

    editHighlight = new SxColorComponent();
    editHighlight->setColor (0xFFFFFFFF);
    addChildComponent (editHighlight);
    editHighlight->setBounds ("0, 0, left + parent.width, top + parent.height");

    valueLabel = new SxLabel ({}, {});
    valueLabel->setText (text, juce::dontSendNotification);
    valueLabel->setBounds ("0, 0, left + parent.width, top + parent.height");
    addAndMakeVisible (valueLabel);
    valueLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    valueLabel->setJustificationType (juce::Justification::right);
    valueLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    // The label covers the whole component, so its clicks have to be passed on to mouseUp().
    valueLabel->addMouseListener (this, true);

    valueEditor = new juce::TextEditor ("EditableNumberTextEditor");
    addChildComponent (valueEditor);
    valueEditor->setBounds ("0, 0, left + parent.width, top + parent.height");
    valueEditor->setMultiLine (false, true);
    valueEditor->addListener (this);
    valueEditor->setBorder ({ 0, 0, 0, 0 });
    valueEditor->setText (text, true);
    valueEditor->setFont (valueEditor->getFont().withHeight (12.0f));
    // setFont() applies to text added later, so the text set above needs this call.
    valueEditor->applyFontToAllText (valueEditor->getFont());
    valueEditor->setSelectAllWhenFocused (true);
    // The filter checks length and characters, not form: "-999" fits, "-1000" does not, and "1-2"
    // is accepted. The editor owns the filter.
    valueEditor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (4, "0123456789+-"), true);
}

EditableNumber::~EditableNumber()
{
    valueLabel->removeMouseListener (this);
    valueEditor->removeListener (this);
    deleteAllChildren();
}

void EditableNumber::setRange (double newMinimum, double newMaximum)
{
    minimum = (int) newMinimum;
    maximum = (int) newMaximum;
}

// Skips leading white space, takes one sign and stops at the first character that is no digit: "
// +7" gives 7, "1-2" gives 1, and an empty text or a lone "-" gives 0.
long EditableNumber::readLeadingNumber (const juce::String& s)
{
    auto p = s.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    // The editor allows four characters; the cap only keeps a longer text from overflowing.
    juce::int64 value = 0;

    while (juce::CharacterFunctions::isDigit (*p))
        value = juce::jmin ((juce::int64) 1 << 40, value * 10 + (p.getAndAdvance() - '0'));

    return (long) (negative ? -value : value);
}

int EditableNumber::getValue()
{
    const long value = readLeadingNumber (valueEditor->getText());
    // With a range of 0 to 100, 250 gives 100. A maximum below the minimum counts as the minimum,
    // so a range of 10 to 5 gives 10 for any text.
    return (int) juce::jlimit ((long) minimum, (long) juce::jmax (minimum, maximum), value);
}

void EditableNumber::mouseUp (const juce::MouseEvent&)
{
    editHighlight->setVisible (true);
    valueEditor->setText (valueLabel->getText(), true);
    valueEditor->setVisible (true);
    // JUCE gives focus just to a component that is showing, so this follows setVisible(). Gaining
    // focus selects the text, ready to be overtyped.
    valueEditor->grabKeyboardFocus();
}

void EditableNumber::finishEdit (Report report)
{
    const auto typed = valueEditor->getText();
    valueLabel->setText (typed, juce::dontSendNotification);
    // The text and the limited value can differ: 250 in a range of 0 to 100 reports "250" and 100.
    const int value = getValue();

    if (callback == nullptr)
        jassertfalse; // a number field needs a receiver
    else if (report == Report::changed)
        callback->numberChanged (typed, value);
    else
        callback->numberCommitted (typed, value);

    // After Return, hiding the editor takes its focus away, which reports the commit too.
    valueEditor->setVisible (false);
    editHighlight->setVisible (false);
}

void EditableNumber::textEditorReturnKeyPressed (juce::TextEditor&)
{
    finishEdit (Report::changed);
}

void EditableNumber::textEditorFocusLost (juce::TextEditor&)
{
    finishEdit (Report::committed);
}

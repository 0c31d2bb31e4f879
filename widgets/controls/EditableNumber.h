#pragma once

#include "widgets/base/SxComponent.h"

class SxColorComponent;
class SxLabel;

//==============================================================================
/** Told of numbers typed into an EditableNumber: the text as typed and its value limited
    to the field's range.
*/
class EditableNumberCallback
{
public:
    virtual ~EditableNumberCallback() = default;

    /** Return was pressed in the field. The default does nothing. Message thread. */
    virtual void numberChanged (juce::String /*text*/, int /*value*/) {}

    /** The field lost the keyboard focus while editing. The default does nothing. */
    virtual void numberCommitted (juce::String /*text*/, int /*value*/) {}
};

//==============================================================================
/**
    A small value box: white digits on a grey field that become a text editor when the
    mouse is released on them. Up to four characters of digits and signs may be typed;
    Return reports numberChanged, leaving the field reports numberCommitted, each with the
    typed text and its value limited to the range (-100..100 by default); after Return the
    closing editor gives up its focus, so a commit follows the change. Escape keeps
    the editor open. Pressing and dragging do nothing. The owner shows a new value by
    setting valueLabel's text. Message thread only.
*/
class EditableNumber : public SxComponent,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener
{
public:
    /** callback must not be null (a null one is skipped with a debug assertion). */
    EditableNumber (const juce::String& text, EditableNumberCallback* callback);
    ~EditableNumber() override;

    /** Stores the range, each end truncated to an integer. */
    virtual void setRange (double minimum, double maximum);

    /** The hook the field's button clicks reach; does nothing here. */
    virtual void buttonPressed() {}

    /** The editor's text read as atol reads it (no digits: 0), limited to the range. */
    virtual int getValue();

    void buttonClicked (juce::Button*) override { buttonPressed(); }

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}

    /** Opens the editor with the shown text selected. */
    void mouseUp (const juce::MouseEvent&) override;

    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override;

    /** Reads a leading whole number as C's atol does; no digits read as 0. */
    static long readLeadingNumber (const juce::String& text);

    juce::String text;
    EditableNumberCallback* callback;
    SxColorComponent* fieldBackground;
    SxColorComponent* editHighlight;
    SxLabel* valueLabel;
    juce::TextEditor* valueEditor;
    int minimum = -100, maximum = 100;

private:
    enum class Report
    {
        changed,
        committed
    };
    void finishEdit (Report report);
};

/** The same box for display only: it never opens its editor and never reports. */
class NonEditableNumber : public EditableNumber
{
public:
    using EditableNumber::EditableNumber;

    void mouseUp (const juce::MouseEvent&) override {}
};

#pragma once

#include "widgets/controls/EditableNumber.h"

class SxNewProjectWizard;

//==============================================================================
/** A selectable size tile with a centred caption ("Square", "Tall", ...): a press shows
    it pressed, a release inside it (edges included) selects it and reports it to the
    listener. A selected tile ignores the mouse until its owner deselects it. The owner
    names it. Message thread.
*/
class SxNewProjectImageSizeButton : public SxComponent
{
public:
    SxNewProjectImageSizeButton (const juce::String& caption, SxControlChangedCallback* listener);

    virtual void setSelected (bool shouldBeSelected, bool repaintNow);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    SxControlChangedCallback* listener; // not owned
    bool selected = false;
    bool pressed = false;

private:
    bool isInside (juce::Point<float> position) const noexcept;
};

//==============================================================================
/** The wizard's width or height: a number shown as a label that becomes a text editor of
    at most four of "0123456789+-" when clicked. Return reports it to the listener; losing
    the focus reports it too, unless the wizard's square, tall or wide tile took the focus
    (the owner's presetSizeClicked, which is then cleared). The owner names it and reads
    the value from valueLabel. Message thread.
*/
class SxNewProjectTextBoxItem : private EditableNumberCallback,
                                public EditableNumber
{
public:
    SxNewProjectTextBoxItem (const juce::String& text, SxControlChangedCallback* listener);

    /** Gives the field its looks and names its editor "SxNewProjectTextBoxItemTextEditor". */
    virtual void build();

    /** Shows the number in the label and in the editor, without reporting. */
    void showValue (int value);

    /** Shows the highlight and opens the editor with the label's text, focused. */
    void startEditing();

    void mouseUp (const juce::MouseEvent&) override { startEditing(); }
    void textEditorTextChanged (juce::TextEditor&) override;

    SxNewProjectWizard* owner = nullptr; // set by the wizard; may stay null
    SxControlChangedCallback* listener;  // not owned

private:
    void numberChanged (juce::String, int) override;
    void numberCommitted (juce::String, int) override;

    bool reportedByReturn = false;
};

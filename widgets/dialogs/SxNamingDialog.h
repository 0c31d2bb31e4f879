#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/panelchrome/SxPanelComponent.h"

#include <memory>

class SxNamingDialog;
class SxRoundRectangleButton;
class SxScrollerLookAndFeel;
class SxTextEditSimpleDialog;

//==============================================================================
/** Receives the name typed into a naming dialog. Not deleted through this interface. */
class SxNamingDialogCallback
{
public:
    /** "Ok" was chosen: the name (possibly empty) and the dialog, which is deleted right
        after the call; the receiver may read the dialog's name, not its children. Message
        thread, after the dialog's slide-out.
    */
    virtual void nameEntered (const juce::String& /*name*/, SxNamingDialog*) {}

protected:
    ~SxNamingDialogCallback() = default;
};

/** Receives the text of a text-edit dialog. Not deleted through this interface. */
class SxTextEditSimpleDialogCallback
{
public:
    /** The done button was clicked: the text and the dialog (still sliding out). */
    virtual void textEntered (const juce::String& text, SxTextEditSimpleDialog*) = 0;

protected:
    ~SxTextEditSimpleDialogCallback() = default;
};

//==============================================================================
/** The modal sheet that asks for a name: slides down from the application component's top
    edge (450 ms) with a caption, a name box (at most 20 of letters, digits, "_", "-" and
    blank) and "Cancel" / "Ok". Return acts as Ok, but only on a valid name (one that is not
    empty or all blanks: a Return on any other is taken and the sheet stays), and Escape as
    Cancel (without Shift, Ctrl or Alt). A click on Ok delivers whatever the box holds, the
    receiver deciding. After Ok the sheet slides up (400 ms) and the name reaches the callback through
    a posted message, then the sheet is deleted; after Cancel it is deleted without a
    call. Clicks during a slide are ignored. Create with new and forget. Needs the
    application component. Message thread only.
*/
class SxNamingDialog : public SxDialogPanelComponent,
                       public juce::Button::Listener,
                       public juce::ChangeListener
{
public:
    SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& caption);
    ~SxNamingDialog() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;

    /** True when the box's text is one Return may confirm: a name with a character other
        than a blank. A sheet asking for another kind of text has its own rule.
    */
    virtual bool acceptsText (const juce::String& text) const;

    /** The slide-out has ended: posts the name (Ok) or deletes the dialog (Cancel). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    SxNamingDialogCallback* callback = nullptr;
    EaseComponentAnimator animator;
    juce::TextEditor* nameBox = nullptr; // child "presetNameBox"
    SxRoundRectangleButton* okButton = nullptr; // child "savePresetDoneButton"
    SxRoundRectangleButton* cancelButton = nullptr; // child "cancelPresetDoneButton"
    juce::Button* clickedButton = nullptr;

protected:
    /** Where a sheet of another size puts itself and its name box. */
    struct Layout
    {
        const char* sheetBounds; // a bounds expression just above the parent's top edge
        int nameBoxTop;
        bool withCaption;
    };

    /** A sheet laid out by layout, behaving as the naming sheet. For derived sheets. */
    SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& caption, const Layout& layout);

private:
    friend class SxNameDialogPassMessage;
    juce::Component::SafePointer<juce::Component> callbackComponent; // when the callback is a component
    bool callbackIsComponent = false;
    bool finished = false;
};

//==============================================================================
/** Carries the name from a naming dialog to its callback after the slide-out. Both are
    held weakly: a dialog (or a component callback) deleted in between is not reached.
*/
class SxNameDialogPassMessage : public juce::CallbackMessage
{
public:
    SxNameDialogPassMessage (SxNamingDialog* dialog, const juce::String& name);

    /** Gives the picture view the keyboard focus, calls nameEntered with a copy of the name,
        then deletes the dialog. Message thread.
    */
    void messageCallback() override;

    juce::Component::SafePointer<SxNamingDialog> dialog;
    juce::String name;
};

//==============================================================================
/** The modal sheet that edits a block of text (400 x 200): a text box with the given font,
    "Cancel" and "Ok". Ok hands the text to the callback at once; the sheet then slides up,
    leaves modal state and is deleted. Create with new and forget. Needs the application
    component. Message thread only.
*/
class SxTextEditSimpleDialog : public SxDialogPanelComponent,
                               public juce::Button::Listener,
                               public juce::ChangeListener
{
public:
    SxTextEditSimpleDialog (const juce::String& name, SxTextEditSimpleDialogCallback* callback, const juce::String& text, const juce::Font& font, bool multiLine);

    /** Deletes the children first, then the text box's look-and-feel. */
    ~SxTextEditSimpleDialog() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    SxTextEditSimpleDialogCallback* callback = nullptr;
    EaseComponentAnimator animator;
    juce::TextEditor* textBox = nullptr; // child "SxRipTextItemTextEditor"
    SxRoundRectangleButton* okButton = nullptr; // child "SxTextEditSimpleDialogDoneButton"
    SxRoundRectangleButton* cancelButton = nullptr; // child "cancelSxTextEditSimpleDialogDoneButton"

private:
    std::unique_ptr<SxScrollerLookAndFeel> scrollerLookAndFeel;
    bool closing = false, finished = false;
};

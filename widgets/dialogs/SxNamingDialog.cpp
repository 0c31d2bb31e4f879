/*
 * Runs two modal text sheets that slide down from the top edge, take one answer and delete
 * themselves after sliding up. Both start listening to the animator only when a button is clicked,
 * so the end of the slide-up is what finishes them. The naming sheet reports late: it posts a
 * message that calls the receiver and then deletes the sheet. The text sheet calls its receiver at
 * the click, while it is still on screen, and leaves modal state only after the slide.
 */
#include "widgets/dialogs/SxNamingDialog.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/dialogs/SxDialogButtons.h"
#include "widgets/layout/SxScroller.h"

namespace
{
uint32_t packed (juce::uint8 r, juce::uint8 g, juce::uint8 b)
{
    return packedKitFromColour (juce::Colour (r, g, b));
}

SxRoundRectangleButton* makeOkButton (const juce::String& name)
{
    return new SxRoundRectangleButton (name, "Ok", {}, 3, packed (79, 195, 212), packed (81, 196, 212), packed (79, 195, 212), packed (61, 176, 192));
}

SxRoundRectangleButton* makeCancelButton (const juce::String& name)
{
    return new SxRoundRectangleButton (name, "Cancel", {}, 3, packed (75, 75, 75), packed (79, 195, 212), packed (75, 75, 75), packed (59, 59, 59));
}

// Adds the sheet to the application component at the expression (just above its top edge)
// with an empty-titled panel; false without an application component.
bool attachSheet (SxDialogPanelComponent& sheet, const char* bounds)
{
    auto* app = getAppComponentAccess();
    jassert (app != nullptr); // dialogs open inside the application

    if (app == nullptr)
        return false;

    app->getAppContainer().addAndMakeVisible (sheet);
    // The expression reads parent.width, so it can be resolved only after the sheet has its
    // parent.
    sheet.setBounds (bounds);
    sheet.setTitle ({});
    sheet.buildPanel();
    return true;
}

juce::Label* addSheetCaption (juce::Component& sheet, const juce::String& text, float relativeY)
{
    auto* label = new juce::Label ("savePresetLabel", text);
    label->setFont (juce::Font (kitCaptionFontHeight));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    sheet.addAndMakeVisible (label);
    label->setSize (190, 23);
    // A share of the sheet's height: 0.3 of 150 puts the centre at y = 45. The sheet must already
    // have its size.
    label->setCentreRelative (0.5f, relativeY);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void placeButtons (juce::Component& sheet, juce::Component& above, juce::Button& ok, juce::Button& cancel)
{
    // The box above must be placed first. On a sheet 400 wide, Cancel spans x 124 to 195 and Ok
    // 205 to 276, a gap of ten pixels about the middle.
    const int y = above.getBottom() + 12;
    ok.setBounds (sheet.getWidth() / 2 + 5, y, 71, 22);
    sheet.addAndMakeVisible (ok);
    cancel.setBounds (sheet.getWidth() / 2 - 76, y, 71, 22);
    sheet.addAndMakeVisible (cancel);
}

void slideDown (juce::Component& sheet, EaseComponentAnimator& animator)
{
    // Drops the bounds expression, which would otherwise pull the sheet back when the parent is
    // resized. A 150 high sheet goes from -151 to -151 + 150 - 24 = -25, leaving its top 25 pixels
    // above the edge.
    sheet.setPositioner (nullptr);
    animator.animateComponent (&sheet, sheet.getBounds().withY (sheet.getY() + sheet.getHeight() - 24), 1.0f, 450, false, 0.0, 0.0, 10);

    if (auto* app = getAppComponentAccess())
        app->enterModalComponent (&sheet, 1);
}

void slideUp (juce::Component& sheet, EaseComponentAnimator& animator)
{
    sheet.setPositioner (nullptr);
    // From -25 a 150 high sheet ends at -25 - 150 - 47 = -222, wholly out of sight.
    animator.animateComponent (&sheet, sheet.getBounds().withY (sheet.getY() - sheet.getHeight() - 47), 1.0f, 400, false, 0.5, 0.5, 9);
}

// The animator is still delivering its change message: delete once it has returned.
void deleteSoon (juce::Component* c)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (c)]
                                     { delete safe.getComponent(); });
}
} // namespace

//==============================================================================
SxNamingDialog::SxNamingDialog (const juce::String& name, SxNamingDialogCallback* receiver, const juce::String& caption)
    : SxNamingDialog (name, receiver, caption, { "(parent.width / 2) - (width / 2), -151, left+400, top+150", 60, true })
{
}

SxNamingDialog::SxNamingDialog (const juce::String& name, SxNamingDialogCallback* receiver, const juce::String& caption, const Layout& layout)
    : callback (receiver)
{
    setName (name);
    callbackComponent = dynamic_cast<juce::Component*> (receiver);
    // Records whether the receiver was a component at all, so that a null callbackComponent later
    // means it has been deleted. Any other receiver is not tracked and must outlive the sheet.
    callbackIsComponent = callbackComponent != nullptr;

    if (! attachSheet (*this, layout.sheetBounds))
    {
        // The constructor must finish before the object can go. The child pointers stay null,
        // which derived constructors and keyPressed test.
        deleteSoon (this);
        return;
    }

    if (layout.withCaption)
        addSheetCaption (*this, caption, 0.3f);

    nameBox = new juce::TextEditor ("presetNameBox");
    addAndMakeVisible (nameBox);
    nameBox->setBounds ("parent.width / 2 - (width / 2), " + juce::String (layout.nameBoxTop) + ", left+150, top+25");
    // Lets Return and Escape pass through the focused editor to the sheet's keyPressed.
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameBox->setInputRestrictions (20, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ");

    okButton = makeOkButton ("savePresetDoneButton");
    okButton->addListener (this);
    cancelButton = makeCancelButton ("cancelPresetDoneButton");
    cancelButton->addListener (this);
    placeButtons (*this, *nameBox, *okButton, *cancelButton);
    setUpKitSheetFocus (*this, nameBox);

    slideDown (*this, animator);
    nameBox->grabKeyboardFocus();
}

SxNamingDialog::~SxNamingDialog()
{
    // Listening ends first, so no change message can reach a sheet that is being taken down.
    animator.removeChangeListener (this);
    deleteAllChildren();
    animator.cancelAllAnimations (false);
}

bool SxNamingDialog::keyPressed (const juce::KeyPress& key)
{
    // Text that fails the test gives a null confirm button: Return is still taken but the sheet
    // stays open. The box is null if the sheet was not attached, or once its children have been
    // deleted.
    const bool valid = nameBox != nullptr && acceptsText (nameBox->getText());
    return handleKitSheetKey (key, *this, *this, valid ? okButton : nullptr, cancelButton);
}

bool SxNamingDialog::acceptsText (const juce::String& text) const
{
    return text.trim().isNotEmpty();
}

void SxNamingDialog::buttonClicked (juce::Button* button)
{
    // The first test drops clicks during either slide, the second a click between the end of the
    // slide-up and the deletion.
    if (animator.isAnimating (this) || clickedButton != nullptr)
        return;

    slideUp (*this, animator);
    unfocusAllComponents();
    clickedButton = button;
    // Added only now, so the slide-down's messages cannot close the sheet.
    animator.addChangeListener (this);

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (this);
}

void SxNamingDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message of the slide-out's start arrives too: wait for its end.
    if (animator.isAnimating (this) || finished)
        return;

    finished = true;
    animator.removeChangeListener (this);

    if (clickedButton != nullptr && clickedButton->getName() == "savePresetDoneButton")
    {
        // The text is read before the children are deleted. The sheet itself lives on until the
        // message runs, so its child pointers are cleared to keep keyPressed from using dead ones.
        // The message system owns the posted message.
        auto* message = new SxNameDialogPassMessage (this, nameBox->getText());
        clickedButton = nullptr;
        nameBox = nullptr;
        okButton = cancelButton = nullptr;
        deleteAllChildren();
        message->post();
    }
    else
    {
        deleteSoon (this);
    }
}

//==============================================================================
SxNameDialogPassMessage::SxNameDialogPassMessage (SxNamingDialog* d, const juce::String& n)
    : dialog (d), name (n)
{
}

void SxNameDialogPassMessage::messageCallback()
{
    auto* d = dialog.getComponent();

    if (d == nullptr) // closed with its window in between
        return;

    // The focus returns to the document before the receiver is called, so a receiver that moves
    // the focus has the last word.
    if (auto* app = getAppComponentAccess())
        if (auto* document = app->getDocumentAccess())
            if (document->getDocumentComponent().isShowing())
                document->getDocumentComponent().grabKeyboardFocus();

    const bool receiverGone = d->callbackIsComponent && d->callbackComponent == nullptr;

    if (d->callback != nullptr && ! receiverGone)
        d->callback->nameEntered (juce::String (name), d);

    // The pointer is read again because the receiver may have deleted the sheet; it is then null
    // and the delete does nothing, whereas d would dangle.
    delete dialog.getComponent();
}

//==============================================================================
SxTextEditSimpleDialog::SxTextEditSimpleDialog (const juce::String& name, SxTextEditSimpleDialogCallback* receiver, const juce::String& text, const juce::Font& font, bool multiLine)
    : callback (receiver), scrollerLookAndFeel (std::make_unique<SxScrollerLookAndFeel>())
{
    setName (name);

    if (! attachSheet (*this, "(parent.width / 2) - (width / 2), -201, left+400, top+200"))
    {
        deleteSoon (this);
        return;
    }

    addSheetCaption (*this, "Edit Text", 0.212f);

    textBox = new juce::TextEditor ("SxRipTextItemTextEditor");
    addAndMakeVisible (textBox);
    textBox->setBounds ("parent.width / 2 - (370 / 2), 50, left+370, top+86");
    textBox->setTextToShowWhenEmpty ("Bubble Text....", juce::Colours::dimgrey);
    textBox->setMultiLine (multiLine, true);
    textBox->setText (text, false);
    // Return typed in the box starts a new line, so it confirms only when the focus is elsewhere
    // in the sheet.
    textBox->setReturnKeyStartsNewLine (true);
    textBox->setTooltip ("Type text here.");
    textBox->setFont (font);
    // setFont applies to text added later; the text set above needs this call to change.
    textBox->applyFontToAllText (font);
    textBox->moveCaretToEnd();
    textBox->setLookAndFeel (scrollerLookAndFeel.get());
    textBox->setScrollBarThickness (10);

    okButton = makeOkButton ("SxTextEditSimpleDialogDoneButton");
    okButton->addListener (this);
    cancelButton = makeCancelButton ("cancelSxTextEditSimpleDialogDoneButton");
    cancelButton->addListener (this);
    placeButtons (*this, *textBox, *okButton, *cancelButton);
    setUpKitSheetFocus (*this, textBox);

    slideDown (*this, animator);
    textBox->grabKeyboardFocus();
}

SxTextEditSimpleDialog::~SxTextEditSimpleDialog()
{
    animator.removeChangeListener (this);
    deleteAllChildren(); // the editor lets go of the look-and-feel before it dies
    animator.cancelAllAnimations (false);
}

bool SxTextEditSimpleDialog::keyPressed (const juce::KeyPress& key)
{
    return handleKitSheetKey (key, *this, *this, okButton, cancelButton);
}

void SxTextEditSimpleDialog::buttonClicked (juce::Button* button)
{
    if (animator.isAnimating (this) || closing)
        return;

    // Set before the receiver runs, so no further click can report twice.
    closing = true;
    slideUp (*this, animator);
    animator.addChangeListener (this);
    unfocusAllComponents();

    // Comes last, when the slide has started but the box still exists. The sheet deletes itself
    // later, so the receiver need not.
    if (callback != nullptr && button != nullptr && button->getName() == "SxTextEditSimpleDialogDoneButton")
        callback->textEntered (textBox->getText(), this);
}

void SxTextEditSimpleDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (animator.isAnimating (this) || finished)
        return;

    // Keeps a further change message from leaving modal state and posting the deletion again.
    finished = true;
    animator.removeChangeListener (this);

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (this);

    deleteSoon (this);
}

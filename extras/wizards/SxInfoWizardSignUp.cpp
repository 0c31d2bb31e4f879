// The info wizard's optional newsletter sign-up strip and its request.

#include "extras/share/SxNewsletterRequest.h"
#include "extras/wizards/SxInfoWizardController.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/dialogs/SxAlertComponent.h"

void SxInfoWizardController::addSignUpStrip()
{
    // A second call returns here, so the controls are not built twice.
    if (emailField != nullptr)
        return;

    // Just above the bottom bar, over the lower edge of the page.
    const int top = bottomBarHeight + 34;

    signUpCaption = new juce::Label ("signUpCaption", "Newsletter:");
    signUpCaption->setFont (juce::Font (14.0f));
    signUpCaption->setColour (juce::Label::textColourId, juce::Colours::white);
    signUpCaption->setJustificationType (juce::Justification::centredRight);
    signUpCaption->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (signUpCaption);
    // The string gives left, top, right and bottom edges relative to the parent, so the layout
    // follows a resize. Around the centre line the caption spans -250 to -150, the field -140 to
    // 120 and the button 130 to 230, leaving gaps of 10.
    signUpCaption->setBounds (juce::String::formatted ("(parent.width / 2) - 250, parent.height - %d, left + 100, top + 24", top));

    emailField = new juce::TextEditor ("emailField");
    emailField->setTextToShowWhenEmpty ("your e-mail address", juce::Colours::grey);
    // Return still reaches textEditorReturnKeyPressed(), but the key press also goes on to the
    // parent components.
    emailField->setEscapeAndReturnKeysConsumed (false);
    emailField->addListener (this);
    addAndMakeVisible (emailField);
    emailField->setBounds (juce::String::formatted ("(parent.width / 2) - 140, parent.height - %d, left + 260, top + 24", top));

    submitButton = new SxThreeImageButton ("submitButton", "Sign Up", true);
    submitButton->addListener (this);
    addAndMakeVisible (submitButton);
    submitButton->setBounds (juce::String::formatted ("(parent.width / 2) + 130, parent.height - %d, left + 100, top + 23", top));
}

void SxInfoWizardController::textEditorReturnKeyPressed (juce::TextEditor&)
{
    grabKeyboardFocus();
    juce::Component::unfocusAllComponents();
    submitSignUp();
}

void SxInfoWizardController::submitSignUp()
{
    // The disabled button does not stop Return in the field, so a pending request is checked for
    // here as well.
    if (emailField == nullptr || signUpRequest != nullptr)
        return;

    auto* app = getAppComponentAccess();
    const auto message = app != nullptr ? app->getProductName() : juce::String();
    const auto endpoint = signUpEndpoint.isNotEmpty() ? signUpEndpoint : getNewsletterEndpoint();

    // Disabled before the request exists, because signUpFinished() is what enables it again after
    // a failure.
    submitButton->setEnabled (false);
    signUpRequest = std::make_unique<SxNewsletterSignupRequest> (
        endpoint, emailField->getText(), message, [this] (bool signedUp)
        { signUpFinished (signedUp); },
        makeSignUpTransport != nullptr ? makeSignUpTransport() : nullptr);
}

// Moving signUpRequest out leaves it null at once, so a retry passes the guard in submitSignUp()
// while the old object lives on until the queued lambda is destroyed. The lambda holds a
// shared_ptr because callAsync needs a copyable callable.
void SxInfoWizardController::signUpFinished (bool signedUp)
{
    // The request has reported: it goes once its report has returned.
    juce::MessageManager::callAsync ([request = std::shared_ptr<SxNewsletterSignupRequest> (std::move (signUpRequest))] {});

    if (! signedUp)
    {
        submitButton->setEnabled (true);
        new SxAlertFadeMessage ("sxInfoWizardFadeMessage", "Sign-up failed", nullptr, 800, this);
        return;
    }

    if (auto* app = getAppComponentAccess())
        if (auto* settings = app->getUserSettings())
            settings->setValue ("SxInfoWizardPageSignedUp", true);

    new SxAlertFadeMessage ("sxInfoWizardFadeMessage", "Registered", nullptr, 800, this);

    // The casts give the braced list one element type, which the loop needs. Nothing here clears
    // emailField, so a later addSignUpStrip() still returns early.
    for (auto* control : { (juce::Component*) emailField, (juce::Component*) submitButton, (juce::Component*) signUpCaption })
        animator.fadeOut (control, 1000);
}

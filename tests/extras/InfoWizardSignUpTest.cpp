// The info wizard's newsletter sign-up strip against a local server: only an HTTP 2xx
// answer records the sign-up and says "Registered"; anything else says it failed.

#include "extras/share/SxNewsletterRequest.h"
#include "extras/wizards/SxInfoWizardController.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "tests/extras/LocalHttpServer.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "widgets/buttons/SxButtons.h"

#include <gtest/gtest.h>

namespace
{
// Runs the sign-up strip from an entered address to the fade message, with its posts diverted to a
// server on this machine. The helper opens a wizard, adds the strip and gives it a transport aimed
// at the chosen port; each test then pumps messages until the expected text shows and compares it
// with the stored setting. That setting lives in the application's user settings, so it is removed
// before a wizard opens.
SxInfoWizardController* openSignUpWizard (int port)
{
    const std::vector<juce::Image> pages { makePicture (680, 477, juce::Colours::darkblue) };
    auto* wizard = SxInfoWizardController::show (pages, "SignUpTest", true, {}, { 680.0f, 477.0f }, false);

    if (wizard != nullptr)
    {
        wizard->addSignUpStrip();
        wizard->signUpEndpoint = "https://newsletter.test/style/js/newsletterparams.php";
        // The factory is kept by the wizard beyond this call, so the port is captured by value.
        wizard->makeSignUpTransport = [port]
        { return std::make_unique<LoopbackPostTransport> (port); };
    }

    return wizard;
}

/** The text of the wizard's fade message, or empty while none shows. */
juce::String fadeMessageText (juce::Component& wizard)
{
    for (auto* child : wizard.getChildren())
        if (child->getName() == "sxInfoWizardFadeMessage")
            for (auto* card : child->getChildren())
                for (auto* part : card->getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (part))
                        return label->getText();

    return {};
}
} // namespace

TEST (InfoWizardSignUp, A2xxAnswerRecordsTheSignUpSaysRegisteredAndFadesTheStrip)
{
    KitTestWindow window (1100, 800);
    ensurePresetStrip (*window.app);
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);
    settings->removeValue ("SxInfoWizardPageSignedUp");

    LocalHttpServer server;
    // A SafePointer turns null if the wizard is deleted, which the check after the fade relies on.
    juce::Component::SafePointer<SxInfoWizardController> wizard (openSignUpWizard (server.getPort()));
    ASSERT_NE (wizard, nullptr);
    ASSERT_NE (wizard->emailField, nullptr);
    EXPECT_EQ (wizard->submitButton->getName(), "submitButton");

    typeInto (window, *wizard->emailField, "reader@example.org");
    pressKeyInto (window, *wizard->emailField, juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (pumpUntil ([&]
                            { return fadeMessageText (*wizard) == "Registered"; },
                            20000));
    EXPECT_TRUE (settings->getBoolValue ("SxInfoWizardPageSignedUp", false));
    // getBoolValue accepts any non-zero number; this pins the stored text itself.
    EXPECT_EQ (settings->getValue ("SxInfoWizardPageSignedUp"), "1");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1);
    // The body follows the first blank line. Its values are escaped as parameters, so the @ of the
    // address travels as %40.
    const auto body = requests[0].fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    EXPECT_EQ (body, "email=" + juce::URL::addEscapeChars ("reader@example.org", true) + "&message=" + juce::URL::addEscapeChars (window.app->getProductName(), true));

    // The field, the button and the caption fade away; the wizard stays.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! wizard->emailField->isVisible() && ! wizard->submitButton->isVisible() && ! wizard->signUpCaption->isVisible(); }));
    ASSERT_NE (wizard, nullptr);
    wizard->close();
}

TEST (InfoWizardSignUp, ARefusedOrUnreachableServerRecordsNothingAndSaysItFailed)
{
    KitTestWindow window (1100, 800);
    ensurePresetStrip (*window.app);
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);

    // The inner server closes at the end of its block and leaves a port number where nothing
    // listens, the case with no answer at all.
    int closedPort = 0;
    {
        LocalHttpServer gone;
        closedPort = gone.getPort();
    }

    LocalHttpServer refusing;
    refusing.status = 500;

    for (const int port : { refusing.getPort(), closedPort })
    {
        settings->removeValue ("SxInfoWizardPageSignedUp");
        juce::Component::SafePointer<SxInfoWizardController> wizard (openSignUpWizard (port));
        ASSERT_NE (wizard, nullptr);
        wizard->emailField->setText ("reader@example.org");
        window.clickWithPointer (window.positionOf (*wizard->submitButton, { 50, 11 }));
        EXPECT_FALSE (wizard->submitButton->isEnabled()); // one request at a time

        ASSERT_TRUE (pumpUntil ([&]
                                { return fadeMessageText (*wizard) == "Sign-up failed"; },
                                20000))
            << port;
        // The key must be absent altogether; even a stored 0 would fail here.
        EXPECT_FALSE (settings->containsKey ("SxInfoWizardPageSignedUp")) << port;
        EXPECT_TRUE (wizard->emailField->isVisible());
        // The button works again after a failure, so the reader can retry.
        EXPECT_TRUE (wizard->submitButton->isEnabled());
        wizard->close();
        pumpMessages();
    }

    // Two passes, but only the first is aimed at this server, and its one click sends one request.
    EXPECT_EQ (refusing.getRequests().size(), 1);
}

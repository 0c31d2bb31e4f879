// The modal alert, the plug-in question panel and the fade message: where they stand,
// when they report and when they are gone.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/dialogs/SxAlertComponent.h"

#include <gtest/gtest.h>

namespace
{
// Records the controls reported to it in order and, for each report, whether the watched component
// still existed at that moment. An alert keeps a plain pointer to it, so it has to outlive the
// alert's last report.
struct Reports : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override
    {
        changed.push_back (c);
        // The safe pointer turns null when its component is deleted, so true here proves that the
        // report came before the deletion. It also records false when a test has set nothing to
        // watch.
        aliveAtReport.push_back (watched != nullptr);
    }

    std::vector<juce::Component*> changed;
    std::vector<bool> aliveAtReport;
    juce::Component::SafePointer<juce::Component> watched;
};

// Passing false asks whether the component is modal at all, not whether it is the foremost modal
// one.
bool isModal (juce::Component* c)
{
    return c != nullptr && c->isCurrentlyModal (false);
}
} // namespace

TEST (Alerts, DropsInCentredFollowsResizeAndReportsOnceBeforeDeletion)
{
    KitTestWindow window (1200, 600);
    Reports reports;
    // The alert puts itself into the window and deletes itself after its report, so the test
    // neither adds it nor frees it.
    auto* alert = new SxAlertComponent ("ExceededLayers", "Too Many Layers", "Cannot add this as it will exceed the maximum number of layers.", &reports);
    juce::Component::SafePointer<juce::Component> alive (alert);
    reports.watched = alive;

    EXPECT_EQ (alert->getName(), "ExceededLayers");
    EXPECT_EQ (alert->getParentComponent(), window.app);
    // Centred across: (1200 - 600) / 2 = 300. At y = -201 its 200 pixels end at -1, so it starts
    // just out of sight above the window.
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (300, -201, 600, 200));
    EXPECT_TRUE (isModal (alert));

    // A click during the slide-in does nothing.
    const auto okCentre = juce::Point<int> (48, 15);
    window.click (window.positionOf (*alert->okButton, okCentre));
    // Both conditions are needed: the position alone could be met by a passing frame while the
    // slide is still running.
    ASSERT_TRUE (pumpUntil ([&]
                            { return alert->getY() == -25 && ! alert->animator.isAnimating (alert); }));
    pumpMessages (400); // the re-centring timer puts the expression back
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (300, -25, 600, 200));
    EXPECT_EQ (alert->okButton->getBounds(), juce::Rectangle<int> (251, 149, 97, 31)); // 300 - 48.5, rounded down
    EXPECT_TRUE (reports.changed.empty());

    window.setSize (800, 600);
    window.app->setBounds (window.getLocalBounds());
    // Centred again for the new width: (800 - 600) / 2 = 100. No messages are pumped in between,
    // so the alert has to move during the resize itself.
    EXPECT_EQ (alert->getX(), 100);

    window.click (window.positionOf (*alert->okButton, okCentre));
    EXPECT_TRUE (reports.changed.empty()); // not before the slide-out
    ASSERT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));

    ASSERT_EQ (reports.changed.size(), 1u);
    // The alert has been deleted by now. Only its address is compared, and the pointer must not be
    // followed.
    EXPECT_EQ (reports.changed[0], alert);
    EXPECT_TRUE (reports.aliveAtReport[0]);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST (Alerts, PluginAlertButtonsAndWhatEachReports)
{
    struct Case
    {
        int button; // 0 apply, 1 quit, 2 cancel
        bool reportsAtOnce;
        bool deletesItself;
    };

    // Apply reports during the click, quit and cancel only later. After apply and quit the alert
    // stays alive, hidden above the window; after cancel it is gone.
    for (const auto& c : { Case { 0, true, false }, Case { 1, false, false }, Case { 2, false, true } })
    {
        KitTestWindow window (1000, 600);
        Reports reports;
        auto* alert = new SxPluginAlertComponent ("pluginQuitAlert", "Quit or Apply?", "Plugin is active, would you like to Quit or Apply?", &reports);
        juce::Component::SafePointer<juce::Component> alive (alert);

        juce::ImageButton* buttons[] = { alert->applyButton, alert->quitButton, alert->cancelButton };
        // Cancel is reported as the alert itself and not as its button, so a listener tells the
        // three answers apart by the pointer it receives.
        juce::Component* expected[] = { alert->applyButton, alert->quitButton, alert };
        const int expectedX[] = { 473, 366, 194 };

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (expectedX[i], 135, 97, 31)) << i;

        ASSERT_TRUE (pumpUntil ([&]
                                { return ! alert->animator.isAnimating (alert); }));
        window.click (window.positionOf (*buttons[c.button], { 48, 15 }));
        // The modal state ends with the click, although two of the three answers have not been
        // reported yet.
        EXPECT_FALSE (isModal (alert));
        EXPECT_EQ (reports.changed.size(), c.reportsAtOnce ? 1u : 0u) << c.button;

        // Long enough for the late reports to arrive, and for a wrong second report after apply to
        // show up in the count.
        pumpMessages (800);
        ASSERT_EQ (reports.changed.size(), 1u) << c.button;
        EXPECT_EQ (reports.changed[0], expected[c.button]);
        EXPECT_EQ (alive == nullptr, c.deletesItself) << c.button;

        if (alive != nullptr)
        {
            EXPECT_LT (alert->getBottom(), 0); // hidden above the window
        }
    }
}

TEST (Alerts, FadeMessageShowsThenDeletesItselfOrGoesAtAPressBesideTheCard)
{
    KitTestWindow window;
    auto* host = new SxComponent ("host");
    window.app->addAndMakeVisible (host);
    host->setBounds (50, 50, 500, 400);

    auto* message = new SxAlertFadeMessage ("sxInfoWizardFadeMessage", "Registered", nullptr, 100, host);
    juce::Component::SafePointer<juce::Component> alive (message);
    // The message covers the whole host, not just the card, which is how it can receive a press
    // beside the card.
    EXPECT_EQ (message->getBounds(), host->getLocalBounds());
    EXPECT_EQ (message->getAlpha(), 0.0f);
    auto* card = message->getChildComponent (0);
    // Centred across, (500 - 236) / 2 = 132, but placed higher than the middle, which would be at
    // about y = 115.
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (132, 96, 236, 169));
    auto* label = dynamic_cast<juce::Label*> (card->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Registered");
    EXPECT_EQ (label->getFont().getHeight(), 26.0f);

    pumpMessages (600);
    ASSERT_NE (alive, nullptr);
    EXPECT_EQ (message->getAlpha(), 1.0f);

    window.click (window.positionOf (*card, { 118, 30 })); // on the card: nothing
    EXPECT_NE (alive, nullptr);
    // The press on the card neither closed the message nor keeps it: it still goes by itself.
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));

    auto* second = new SxAlertFadeMessage ("again", "Registered", nullptr, 800, host);
    juce::Component::SafePointer<juce::Component> secondAlive (second);
    pumpMessages (50);
    window.click (window.positionOf (*host, { 10, 10 })); // beside the card: gone at once
    // No messages are pumped after the click, so the deletion must happen while the press is being
    // handled.
    EXPECT_EQ (secondAlive, nullptr);
    // Adding a component to a parent does not hand over ownership, so the host is freed here,
    // while the window still exists.
    delete host;
}

//==============================================================================
// The keyboard on every kind of alert: Return is the default button, Escape the cancel
// button (or the only one). Keys go to the window's peer wherever the focus is.
namespace
{
// The first two kinds are the kit's own alerts and answer through a control callback. The other
// two are JUCE alert windows and answer with a number.
enum class AlertKind
{
    kitOk,
    plugin,
    libraryOkCancel,
    libraryOk,
};

struct AlertKeyCase
{
    AlertKind kind;
    int keyCode;
    int expected; // kit: index of the reported control (0 the alert, 1 Apply); library: the result
};

struct ResultLog
{
    // Real answers start at 0, so -1 can stand for "not answered yet" and the wait below can test
    // for 0 or more.
    int result = -1;
};
} // namespace

TEST (Alerts, ReturnAndEscapeAnswerEveryAlert)
{
    const AlertKeyCase cases[] = {
        { AlertKind::kitOk, juce::KeyPress::returnKey, 0 },
        { AlertKind::kitOk, juce::KeyPress::escapeKey, 0 },
        { AlertKind::plugin, juce::KeyPress::returnKey, 1 },
        { AlertKind::plugin, juce::KeyPress::escapeKey, 0 },
        { AlertKind::libraryOkCancel, juce::KeyPress::returnKey, 1 },
        { AlertKind::libraryOkCancel, juce::KeyPress::escapeKey, 0 },
        { AlertKind::libraryOk, juce::KeyPress::returnKey, 0 },
        { AlertKind::libraryOk, juce::KeyPress::escapeKey, 0 },
    };

    for (const auto& c : cases)
    {
        // Names the kind and the key in any failure, since the same checks run for all the cases.
        SCOPED_TRACE (::testing::Message() << "kind " << (int) c.kind << ", key " << c.keyCode);
        KitTestWindow window (1000, 600);
        const juce::KeyPress key (c.keyCode);

        if (c.kind == AlertKind::kitOk || c.kind == AlertKind::plugin)
        {
            Reports reports;
            SxAlertComponent* alert = c.kind == AlertKind::kitOk ? new SxAlertComponent ("OpenImageFailed", "Cannot Open Photo", "\"x.jpg\" could not be opened.", &reports)
                                                                 : new SxPluginAlertComponent ("pluginQuitAlert", "Quit or Apply?", "Plugin is active.", &reports);
            // The downcast is valid because, among the kit's kinds, only the plug-in rows of the
            // table expect 1. Casting to the common base gives both branches of the choice one
            // type.
            juce::Component* expected = c.expected == 1 ? (juce::Component*) static_cast<SxPluginAlertComponent*> (alert)->applyButton : alert;

            // Pressed while the alert still drops in: it acts once the alert has landed.
            ASSERT_TRUE (alert->animator.isAnimating (alert));
            window.pressKey (key);
            window.pressKey (key); // a second press before it acts changes nothing
            ASSERT_TRUE (pumpUntil ([&]
                                    { return ! reports.changed.empty(); }));
            EXPECT_EQ (reports.changed[0], expected);
            // Time for the second key press to cause another report, if it were wrongly kept; the
            // count must still be 1.
            pumpMessages (700);
            EXPECT_EQ (reports.changed.size(), 1u);
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
            continue;
        }

        // The callback holds a reference to this log, so the log must live until the answer has
        // come. The wait at the end of the loop sees to that.
        ResultLog log;
        auto answer = juce::ModalCallbackFunction::create ([&log] (int result)
                                                           { log.result = result; });
        if (c.kind == AlertKind::libraryOkCancel)
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Replace Preset?", "You already have a preset named \"a\". Would you like to replace it?", {}, {}, window.app, answer);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Default Settings", "Saved.", {}, window.app, answer);

        juce::AlertWindow* alert = nullptr;
        // The box may appear only after some messages have run, and the key is handed to its peer,
        // so the wait covers both the box and its native window.
        ASSERT_TRUE (pumpUntil ([&]
                                { return (alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent())) != nullptr
                                         && alert->getPeer() != nullptr; }));
        alert->getPeer()->handleKeyPress (key);
        // The callback runs from the message loop after the box has closed, not inside the key
        // press, hence the wait.
        ASSERT_TRUE (pumpUntil ([&]
                                { return log.result >= 0; }));
        EXPECT_EQ (log.result, c.expected);
    }
}

TEST (Alerts, EscapeClosesAClickOutsideBox)
{
    KitTestWindow window (1000, 600);
    auto* box = new SxInputCloseComponent ("aboutBox");
    window.app->addAndMakeVisible (box);
    box->setBounds (300, 150, 400, 200);
    juce::Component::SafePointer<juce::Component> alive (box);
    pumpMessages();

    window.pressKey (juce::KeyPress ('a'));
    pumpMessages();
    EXPECT_NE (alive, nullptr); // other keys leave it

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    // Escape must delete the box, not just hide it, and the check below makes sure that no modal
    // entry stays behind to block input.
    EXPECT_EQ (alive, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// The naming and text-edit sheets: layout, typing limits, keys, slide timing and delivery.

#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/dialogs/SxNamingDialog.h"

#include <gtest/gtest.h>

namespace
{
// Takes the dialog's name during the call, because the dialog is deleted once it has delivered and
// could not be asked afterwards.
struct NameLog : SxNamingDialogCallback
{
    void nameEntered (const juce::String& name, SxNamingDialog* dialog) override
    {
        names.add (name);
        dialogNames.add (dialog->getName());
    }

    juce::StringArray names, dialogNames;
};

// A receiver that is itself a component, for the case where the receiving component is deleted
// before the name arrives.
struct ComponentReceiver : juce::Component,
                           SxNamingDialogCallback
{
    void nameEntered (const juce::String&, SxNamingDialog*) override { ++calls; }
    int calls = 0;
};

// True when no animation is moving the sheet. It reads the dialog, so it must not be called once
// the sheet may have deleted itself; the tests watch a SafePointer from then on.
bool settled (SxNamingDialog* d)
{
    return ! d->animator.isAnimating (d);
}
} // namespace

TEST (NamingDialog, SlidesInWithItsControlsPlaced)
{
    KitTestWindow window;
    NameLog log;
    auto* dialog = new SxNamingDialog ("PresetSaveDialog", &log, "Save Preset");
    juce::Component::SafePointer<juce::Component> alive (dialog);

    EXPECT_EQ (dialog->getParentComponent(), window.app);
    // The sheet starts just out of sight: 150 high and placed at y = -151, its bottom edge is one
    // pixel above the window. It comes to rest at y = -25, with its top 25 pixels still hidden.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (250, -151, 400, 150));
    // The pair of buttons is centred: 124 + 71 = 195, a gap of 10, then 205 + 71 = 276, which
    // leaves 124 of the 400 pixels on the right.
    EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (124, 97, 71, 22));
    EXPECT_EQ (dialog->okButton->getBounds(), juce::Rectangle<int> (205, 97, 71, 22));
    EXPECT_EQ (dialog->nameBox->getBounds(), juce::Rectangle<int> (125, 60, 150, 25));
    EXPECT_TRUE (dialog->isCurrentlyModal (false));

    // Ok during the slide-in does nothing.
    window.click (window.positionOf (*dialog->okButton, { 30, 10 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return settled (dialog); }));
    EXPECT_EQ (dialog->getY(), -25);
    EXPECT_NE (alive, nullptr);
    // The click made during the slide-in must not have been kept for later either: the sheet has
    // settled, still exists and has delivered nothing.
    EXPECT_TRUE (log.names.isEmpty());
    // Nothing has closed this sheet, so the test deletes it; a sheet that was confirmed or
    // cancelled deletes itself.
    delete dialog;
}

TEST (NamingDialog, TypingIsLimitedAndReturnDeliversAfterTheSlideOut)
{
    KitTestWindow window;
    NameLog log;
    auto* dialog = new SxNamingDialog ("saveDialog", &log, "Save Color Palette");
    juce::Component::SafePointer<juce::Component> alive (dialog);
    ASSERT_TRUE (pumpUntil ([&]
                            { return settled (dialog); }));
    ASSERT_TRUE (takeKeyboardFocus (window, *dialog->nameBox));

    // The slash, dot, exclamation mark, asterisk and backslash are dropped, while letters, the
    // digit, the blank, the underscore and the hyphen stay.
    typeInto (window, *dialog->nameBox, "Warm/.!*\\ 1_a-");
    EXPECT_EQ (dialog->nameBox->getText(), "Warm 1_a-");
    dialog->nameBox->clear();
    typeInto (window, *dialog->nameBox, "abcdefghijklmnopqrstu"); // 21 letters
    // The limit is 20 characters: the final u is refused and the text already there is kept.
    EXPECT_EQ (dialog->nameBox->getText(), "abcdefghijklmnopqrst");

    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    pumpMessages (100);
    EXPECT_TRUE (settled (dialog)); // Shift+Return does not close

    // Taken before the key press, so the time measured further down covers the whole slide-out.
    const auto pressedAt = juce::Time::getMillisecondCounter();
    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));
    // Closing has two stages: the modal state ends at once, while the sheet lives on until its
    // slide-out is over. The name is still undelivered 100 ms later.
    EXPECT_FALSE (dialog->isCurrentlyModal (false)); // left at once
    pumpMessages (100);
    EXPECT_TRUE (log.names.isEmpty());
    ASSERT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    // A lower limit alone, since a slow machine may take longer. The counter is unsigned, so the
    // difference stays right even if it wraps.
    EXPECT_GE (juce::Time::getMillisecondCounter() - pressedAt, 380u);
    EXPECT_EQ (log.names, juce::StringArray ("abcdefghijklmnopqrst"));
    EXPECT_EQ (log.dialogNames, juce::StringArray ("saveDialog"));
}

TEST (NamingDialog, ReturnConfirmsOnlyANameWithMoreThanBlanksWhileOkTakesAnything)
{
    KitTestWindow window;
    NameLog log;
    auto* dialog = new SxNamingDialog ("PresetSaveDialog", &log, "Save Preset");
    juce::Component::SafePointer<juce::Component> alive (dialog);
    ASSERT_TRUE (pumpUntil ([&]
                            { return settled (dialog); }));

    // Nothing, or blanks only: the key is taken, the sheet stays open and modal.
    for (const juce::String typed : { "", "   " })
    {
        // Each round starts from an empty box; the first types nothing, the second three blanks.
        dialog->nameBox->clear();
        typeInto (window, *dialog->nameBox, typed);
        pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (100);
        // Stops the test if the sheet has gone, because the checks that follow read through
        // dialog.
        ASSERT_NE (alive, nullptr) << "\"" << typed << "\"";
        EXPECT_TRUE (dialog->isCurrentlyModal (false)) << "\"" << typed << "\"";
        EXPECT_TRUE (settled (dialog)) << "\"" << typed << "\"";
        EXPECT_TRUE (dialog->nameBox->hasKeyboardFocus (false)) << "\"" << typed << "\"";
    }

    // A name after the blanks makes it one; blanks around it stay the receiver's to judge.
    typeInto (window, *dialog->nameBox, "a");
    // The box still holds the three blanks of the last round, so the text confirmed here is three
    // blanks and an a, and it is delivered untrimmed.
    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    EXPECT_EQ (log.names, juce::StringArray ("   a"));

    // Ok itself is never refused: an empty box reaches the receiver as an empty name.
    auto* second = new SxNamingDialog ("PresetSaveDialog", &log, "Save Preset");
    // The pointer became null when the first sheet was deleted and now follows the second one.
    alive = second;
    ASSERT_TRUE (pumpUntil ([&]
                            { return settled (second); }));
    window.click (window.positionOf (*second->okButton, { 30, 10 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    // The log is shared by both sheets, so the earlier name comes first and the empty one follows.
    EXPECT_EQ (log.names, juce::StringArray ({ "   a", "" }));
}

TEST (NamingDialog, EscapeAndCancelCallNothing)
{
    for (bool useEscape : { true, false })
    {
        // Each way of closing gets its own window and log, so nothing is carried over from the
        // round before.
        KitTestWindow window;
        NameLog log;
        auto* dialog = new SxNamingDialog ("saveDialog", &log, "Save");
        juce::Component::SafePointer<juce::Component> alive (dialog);
        ASSERT_TRUE (pumpUntil ([&]
                                { return settled (dialog); }));
        typeInto (window, *dialog->nameBox, "abc");

        if (useEscape)
            pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::escapeKey));
        else
            window.click (window.positionOf (*dialog->cancelButton, { 30, 10 }));

        ASSERT_TRUE (pumpUntil ([&]
                                { return alive == nullptr; }));
        // The sheet is already gone; the extra time gives a late delivery the chance to show up
        // before the log is checked.
        pumpMessages (50);
        EXPECT_TRUE (log.names.isEmpty());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}

TEST (NamingDialog, TabMovesAmongTheSheetsControlsAndNeverReachesTheCommandsBehind)
{
    KitTestWindow window;
    NameLog log;
    auto* dialog = new SxNamingDialog ("saveDialog", &log, "Save");
    ASSERT_TRUE (pumpUntil ([&]
                            { return settled (dialog); }));

    // Counts the keys that reach the application (its commands listen there).
    struct KeyCounter : juce::KeyListener
    {
        // Returning false counts the key without consuming it. A key that the sheet does not
        // handle travels up from the focused control to its parents, and the sheet is a child of
        // the application.
        bool keyPressed (const juce::KeyPress&, juce::Component*) override
        {
            ++keys;
            return false;
        }

        int keys = 0;
    } counter;
    window.app->addKeyListener (&counter);

    ASSERT_TRUE (takeKeyboardFocus (window, *dialog->nameBox));
    const juce::KeyPress tab (juce::KeyPress::tabKey), backTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    // Pairs a key with the control that should hold the focus after it. The steps build on each
    // other, each starting where the previous one ended, so their order matters.
    struct Step
    {
        juce::KeyPress key;
        juce::Component* focused;
    };

    // The box, then the buttons left to right, round to the box; Shift+Tab goes back.
    for (const auto& step : { Step { tab, dialog->cancelButton }, Step { tab, dialog->okButton }, Step { tab, dialog->nameBox }, Step { backTab, dialog->okButton } })
    {
        window.pressKey (step.key);
        EXPECT_TRUE (step.focused->hasKeyboardFocus (false)) << step.focused->getName();
    }

    EXPECT_EQ (counter.keys, 0);
    // counter is a local, so the application must drop it before the test returns.
    window.app->removeKeyListener (&counter);
    delete dialog;
}

TEST (NamingDialog, TheNameMessageReachesOnlyWhatStillExists)
{
    KitTestWindow window;

    // The dialog is gone (its window closed) before the message arrives.
    NameLog log;
    auto* dialog = new SxNamingDialog ("saveDialog", &log, "Save");
    // The message is made while the dialog exists and run by hand after its deletion, which fixes
    // the order of events without relying on the message queue.
    SxNameDialogPassMessage toGone (dialog, "late");
    delete dialog;
    toGone.messageCallback();
    EXPECT_TRUE (log.names.isEmpty());

    // The receiving component is gone: the dialog is still deleted, nothing is called.
    auto receiver = std::make_unique<ComponentReceiver>();
    auto* second = new SxNamingDialog ("saveDialog", receiver.get(), "Save");
    juce::Component::SafePointer<juce::Component> alive (second);
    SxNameDialogPassMessage toReceiverGone (second, "late");
    // The receiver goes between making the message and running it. The sheet must still delete
    // itself, otherwise it would stay behind with nobody to close it.
    receiver.reset();
    toReceiverGone.messageCallback();
    EXPECT_EQ (alive, nullptr);
}

TEST (TextEditDialog, ShowsThePlaceholderAndHandsTheTextOverAtOnce)
{
    struct TextLog : SxTextEditSimpleDialogCallback
    {
        void textEntered (const juce::String& text, SxTextEditSimpleDialog*) override { texts.add (text); }
        juce::StringArray texts;
    };

    KitTestWindow window;
    TextLog log;
    auto* dialog = new SxTextEditSimpleDialog ("bubbleText", &log, {}, juce::Font (15.0f), true);
    juce::Component::SafePointer<juce::Component> alive (dialog);
    // The same starting rule as the naming sheet: 200 high, placed at y = -201.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (250, -201, 400, 200));
    EXPECT_EQ (dialog->textBox->getBounds(), juce::Rectangle<int> (15, 50, 370, 86));
    EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (124, 148, 71, 22));
    EXPECT_EQ (dialog->okButton->getBounds(), juce::Rectangle<int> (205, 148, 71, 22));
    // The sheet was opened with an empty text, the case in which this placeholder is shown.
    EXPECT_EQ (dialog->textBox->getTextToShowWhenEmpty(), "Bubble Text....");

    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog->animator.isAnimating (dialog); }));
    EXPECT_EQ (dialog->getY(), -25);
    pressKeyInto (window, *dialog->textBox, juce::KeyPress ('H', {}, 'H'));
    pressKeyInto (window, *dialog->textBox, juce::KeyPress (juce::KeyPress::returnKey)); // a new line, the box takes it
    pressKeyInto (window, *dialog->textBox, juce::KeyPress ('i', {}, 'i'));
    EXPECT_EQ (dialog->textBox->getText(), "H\ni");

    window.click (window.positionOf (*dialog->okButton, { 30, 10 }));
    // Checked straight after the click, with the sheet still there: this one hands its text over
    // first and slides out afterwards, whereas the naming sheet delivers at the end of its slide.
    EXPECT_EQ (log.texts, juce::StringArray ("H\ni"));
    EXPECT_TRUE (dialog->isCurrentlyModal (false)); // until the slide-out ends
    ASSERT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    // The end of the slide-out must not deliver the text a second time.
    EXPECT_EQ (log.texts.size(), 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

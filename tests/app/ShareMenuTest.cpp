// The save button's share pop-over in the application component: its rows, size and
// closing, what each row does, and Send To handing a fully written PNG to a program.

#include "app/VantrokeAppComponent.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "platform/SxDesktopLauncher.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/extras/LocalHttpServer.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/dialogs/SxEmailSignupDialog.h"
#include "widgets/popups/SxCallOutBox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
/** The product's component with the full-size render, links and dialogs recorded. */
class ShareApp : public VantrokeAppComponent
{
public:
    // Hands out a copy, so one picture serves several sends. With no picture set it returns null,
    // which stands for a render that failed; the call is counted either way, so a test can tell
    // that a send got this far.
    std::unique_ptr<SxImageRgbaBytes> renderFullSize() override
    {
        ++renders;
        return picture != nullptr ? std::make_unique<SxImageRgbaBytes> (*picture) : nullptr;
    }

    void openURL (const juce::String& link) override { links.add (link); }
    void showSavePresetDialog() override { ++presetDialogs; }
    void savePhoto() override { ++saves; }

    juce::String getNewsletterSignupEndpoint() override { return "https://newsletter.test/style/js/newsletterparams.php"; }
    // The transport is given the local server's port, so the posts can be read back from
    // server.getRequests().
    std::unique_ptr<SxHttpPostTransport> createNewsletterTransport() override { return std::make_unique<LoopbackPostTransport> (server.getPort()); }
    // Null once the dialog is gone, as the cast passes a null pointer through. The tests poll this
    // to see the dialog open and close.
    SxEmailSignupDialog* getEmailSignupDialog() const { return dynamic_cast<SxEmailSignupDialog*> (emailSignupDialog.getComponent()); }

    void searchProgramsIn (const juce::File& folder)
    {
        // A new controller replaces the old one, so the programs found by an earlier search go
        // with it. The search ends while messages are pumped; opening the menu before that could
        // miss the program rows.
        sendToAppController = std::make_unique<SxProShareSendToAppController> (this, folder, juce::File());
        ASSERT_TRUE (pumpUntil ([&]
                                { return sendToAppController->hasSearchFinished(); }));
    }

    std::unique_ptr<SxImageRgbaBytes> picture;
    LocalHttpServer server;
    juce::StringArray links;
    int renders = 0, presetDialogs = 0, saves = 0;
};

juce::File makeRecorder (const juce::File& program, const juce::File& record)
{
    // The script writes its argument count and then each argument on its own line, so one path
    // gives "1", then the path. It writes to a ".part" file and renames it, so a test that waits
    // for the record never reads half of it. The file is written without a byte order mark and
    // with plain "\n" ends, because either a mark or a "\r" would spoil the "#!" line.
    program.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.getFullPathName() + ".part\" && mv \"" + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n", false, false, "\n");
    ::chmod (program.getFullPathName().toRawUTF8(), 0755);
    return program;
}

struct ShareFixture : ::testing::Test
{
    ShareFixture()
    {
        programs.createDirectory();
        anchor.setBounds (82, 1, 50, 30);
        app->addAndMakeVisible (anchor);
        app->restorePanelState();
        window.loadPhoto();
    }

    // The anchor is a member of the fixture, not something the component made, so it is taken out
    // of the component before the members are destroyed.
    ~ShareFixture() override { app->removeChildComponent (&anchor); }

    juce::StringArray rowTitles()
    {
        // Gives "title=id" in the controller's own order, so one comparison checks the names, the
        // command ids and the sequence.
        juce::StringArray titles;

        for (const auto& item : app->getShareController()->getItems())
            titles.add (item->title + "=" + juce::String (item->commandId));

        return titles;
    }

    void openMenu()
    {
        // Takes the path of a press on the save button: the anchor carries the name
        // "savePhotoButton" and is passed as the control that changed. A failed assertion leaves
        // only this helper, not the test that called it.
        app->controlChanged (&anchor);
        ASSERT_NE (app->getShareCallOut(), nullptr);
    }

    // A row's component is named after its command id, so row (100) looks for the child called
    // "100". The content must be built first, and an id without a row gives null, which the
    // callers do not expect.
    juce::Component* row (int id)
    {
        for (auto* child : app->getShareController()->getContent()->getChildren())
            if (child->getName() == juce::String (id))
                return child;

        return nullptr;
    }

    // Members are built in this order, and it matters: the private folder comes first, both
    // variables then point into it, and only after that is the component created, so it already
    // sees the test's folders when it starts.
    PrivateFolder home;
    ScopedEnvironment config { "XDG_CONFIG_HOME", home.folder.getChildFile ("config").getFullPathName().toRawUTF8() };
    ScopedEnvironment homeFolder { "HOME", home.folder.getFullPathName().toRawUTF8() };
    juce::File programs = home.folder.getChildFile ("Orlomet Software");
    juce::Component anchor { "savePhotoButton" };
    ShareApp* app = new ShareApp();
    KitTestWindow window { 1000, 700, app };
};

/** Pixels drawn with any cover in the pop-over's right-most 10 columns, where its scroll
    bar runs; the rows and separators end before them.
*/
int pixelsAlongTheBar (juce::Component& share)
{
    // Only the strip is rendered, not the whole pop-over. The share component must paint nothing
    // of its own background there, or a column without a bar would not count as 0.
    const auto strip = share.getLocalBounds().removeFromRight (10);
    const auto shot = share.createComponentSnapshot (strip);
    int covered = 0;

    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            covered += shot.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return covered;
}

int modalCount()
{
    // Counts modal components of the whole process, not just this window's. The tests wait for 0
    // so that a box still closing does not reach into the next step.
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}
} // namespace

TEST_F (ShareFixture, TheSaveButtonOpensSaveAndSocialRowsSizedToTheColumn)
{
    ASSERT_NE (app->getShareController(), nullptr);
    // This is the size before the first opening; building the rows then sets the height to fit
    // them.
    EXPECT_EQ (app->getShareController()->getBounds(), juce::Rectangle<int> (0, 0, 280, 1640));
    ASSERT_NE (app->getSendToAppController(), nullptr);
    app->searchProgramsIn (programs); // empty: no "Send To..." section

    openMenu();
    EXPECT_EQ (rowTitles(), juce::StringArray ({ "Save=0", "Save Preset=2", "Follow Us=8", "Newsletter Signup=9", "Email Support=10" }));
    // 8, the first section 15 and two rows, the second 15 + 15 and three rows.
    EXPECT_EQ (app->getShareController()->getHeight(), 8 + 15 + 2 * 45 + 15 + 15 + 3 * 45);
    EXPECT_EQ (app->getShareController()->getWidth(), 280);
    EXPECT_TRUE (app->getShareCallOut()->isCurrentlyModal (false));

    // The rows fit: the whole column shows, with no scroll bar reported or drawn.
    auto* scroller = app->getShareController()->getScroller();
    // The rows add up to 278, below the limit of 450 that the second half of this test reaches.
    EXPECT_FALSE (scroller->getVerticalScrollBar().isVisible());
    EXPECT_LE (app->getShareController()->getContent()->getHeight(), scroller->getHeight());
    EXPECT_EQ (pixelsAlongTheBar (*app->getShareController()), 0);

    // Escape closes and empties it; the next opening builds it again.
    pressKeyInto (window, *app->getShareController(), juce::KeyPress (juce::KeyPress::escapeKey));
    // The box closes through the message loop, so its end has to be waited for and cannot be
    // checked right after the key.
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->getShareCallOut() == nullptr; }));
    EXPECT_FALSE (app->getShareController()->isContentBuilt());
    pumpUntil ([]
               { return modalCount() == 0; });
    EXPECT_EQ (modalCount(), 0);

    // With four programs the column is taller than 450: the pop-over stops there.
    for (const juce::String name : { "Alpha", "Beta Tool.sh", "Gamma", "Delta" })
        makeRecorder (programs.getChildFile (name), home.folder.getChildFile ("unused"));

    app->searchProgramsIn (programs);
    openMenu();
    // Program ids count up from 100 in sorted order, not in the order the files were made: Delta
    // is created last but gets 102, before Gamma. The title drops the file's extension, so "Beta
    // Tool.sh" shows as "Beta Tool".
    EXPECT_EQ (rowTitles().joinIntoString (","), "Save=0,Save Preset=2,Follow Us=8,Newsletter Signup=9,Email Support=10,Alpha=100,Beta Tool=101,Delta=102,Gamma=103");
    // The sum is 488, with four program rows of 45 making the last 180. The content adds 5 below
    // it, 493 in all, so 43 pixels have to be scrolled to in a box of 450.
    EXPECT_EQ (app->getShareController()->getNextY(), 8 + 15 + 90 + 30 + 135 + 30 + 180);
    EXPECT_EQ (app->getShareController()->getHeight(), 450);
    scroller = app->getShareController()->getScroller();
    EXPECT_TRUE (scroller->getVerticalScrollBar().isVisible());
    EXPECT_EQ (app->getShareController()->getContent()->getHeight(), app->getShareController()->getNextY() + 5);
    // The strip holds 10 * 450 = 4500 pixels; more than 500 covered ones are enough to show that a
    // bar is drawn, whatever its exact shape.
    EXPECT_GT (pixelsAlongTheBar (*app->getShareController()), 10 * 50);

    // A click outside only dismisses the box: the rows stay for the next opening.
    app->getShareCallOut()->inputCompletedWhenModal();
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->getShareCallOut() == nullptr; }));
    EXPECT_TRUE (app->getShareController()->isContentBuilt());
    openMenu();
    // Still nine, not eighteen: opening with the content already built must not add the rows a
    // second time.
    EXPECT_EQ (rowTitles().size(), 9);
    // Ends the menu directly, then lets the messages this leaves behind run before the fixture is
    // torn down.
    app->shareMenuClosed();
    pumpMessages();
}

TEST_F (ShareFixture, EachRowClosesThePopoverFirstThenActs)
{
    openMenu();
    // Id 2 is "Save Preset". The click goes through the window at a point inside the row, so the
    // row's own mouse handling is part of the test.
    window.clickWithPointer (window.positionOf (*row (2), { 60, 16 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->presetDialogs == 1; }));
    // Checked as soon as the dialog was asked for: by then the box must be gone and its rows
    // cleared, unlike after a click outside, which keeps them.
    EXPECT_EQ (app->getShareCallOut(), nullptr);
    EXPECT_FALSE (app->getShareController()->isContentBuilt());

    // Goes past the menu, straight to the handler. Id 0 saves, and 8, 9 and 10 each open one link,
    // in that order; the others must change none of the counts checked below.
    for (const int id : { 0, 8, 9, 10, 7, 12, 99, 200, 15050 })
        app->shareItemChosen (id);

    pumpMessages (50);
    EXPECT_EQ (app->saves, 1);
    ASSERT_EQ (app->links.size(), 3);
    EXPECT_EQ (app->links[0], getSocialPageLink());
    EXPECT_EQ (app->links[1], getNewsletterPageLink());

    // The support mail: every blank encoded, the subject the same text once decoded.
    const auto mail = app->links[2];
    EXPECT_TRUE (mail.startsWith ("mailto:" + getSupportMailAddress() + "?Subject=")) << mail;
    EXPECT_FALSE (mail.containsChar (' ')) << mail;
    // The subject is cut out between the two markers before decoding. Its double blank and the one
    // at the end belong to the expected text.
    const auto subject = mail.fromFirstOccurrenceOf ("?Subject=", false, false).upToFirstOccurrenceOf ("&Body=", false, false);
    EXPECT_EQ (juce::URL::removeEscapeChars (subject), "Request For Service : Vantroke  Platform : " + juce::SystemStats::getOperatingSystemName() + " ");
    EXPECT_EQ (mail.fromFirstOccurrenceOf ("&Body=", false, false), "%20");
    // A send would have asked for a render, so 0 shows that neither 200 nor 15050 was taken for a
    // program.
    EXPECT_EQ (app->renders, 0);
}

TEST_F (ShareFixture, SendToWritesTheNextFreePngNameAndStartsTheProgramWithItsPath)
{
    const auto record = home.folder.getChildFile ("args.txt");
    makeRecorder (programs.getChildFile ("Recorder"), record);
    app->searchProgramsIn (programs);
    app->picture = std::make_unique<SxImageRgbaBytes> (64, 48);
    // PNG keeps pixels exactly, so the same value must come back when the written file is loaded.
    app->picture->fill (0xc06030ffu);

    const auto pictures = home.folder.getChildFile ("Pictures").getChildFile ("Orlomet");
    pictures.createDirectory();
    // With Photo.png and Photo(1).png both present, the next free name is Photo(2).png. Their text
    // is no image, so an overwritten file would show at the end of the test.
    pictures.getChildFile ("Photo.png").replaceWithText ("taken");
    pictures.getChildFile ("Photo(1).png").replaceWithText ("taken");

    struct Case
    {
        juce::String photoName, pngName;
    };

    // The second name holds blanks, quotes and "$(x)". The program must still get it as one
    // unchanged argument; a shell reading the path would split or expand it, and the recorded
    // count or text would differ.
    for (const auto& c : { Case { "Photo.jpg", "Photo(2).png" }, Case { "a \"b\" $(x).jpg", "a \"b\" $(x).png" } })
    {
        // Without this, the wait below would be met at once by the first round's record.
        record.deleteFile();
        // The photo itself is not created: it only supplies the name, while the pixels come from
        // renderFullSize().
        app->currentFile = home.folder.getChildFile (c.photoName);
        openMenu();
        window.clickWithPointer (window.positionOf (*row (100), { 60, 16 }));
        ASSERT_TRUE (pumpUntil ([&]
                                { return record.existsAsFile(); }))
            << c.photoName;

        const auto png = pictures.getChildFile (c.pngName);
        EXPECT_EQ (record.loadFileAsString(), "1\n" + png.getFullPathName() + "\n");
        // The record appears once the program has run, so the PNG has to be complete and readable
        // by now.
        const auto written = loadImageFile (png.getFullPathName());
        ASSERT_NE (written, nullptr) << c.pngName;
        EXPECT_EQ (written->width, 64);
        EXPECT_EQ (written->height, 48);
        EXPECT_EQ (written->getPixel (10, 10), 0xc06030ffu);
    }

    EXPECT_EQ (pictures.getChildFile ("Photo.png").loadFileAsString(), "taken");
    pumpUntil ([]
               { return modalCount() == 0; });
    EXPECT_EQ (modalCount(), 0);
}

TEST_F (ShareFixture, WithoutAPictureNothingIsWrittenOrStartedAndTheAlertSaysSo)
{
    const auto record = home.folder.getChildFile ("args.txt");
    makeRecorder (programs.getChildFile ("Recorder"), record);
    app->searchProgramsIn (programs);
    app->currentFile = home.folder.getChildFile ("Photo.jpg");

    // No picture is set, so the render returns null. Id 100 is the Recorder program, the only one
    // in the folder.
    app->shareItemChosen (100);
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->renders == 1; }));

    // Searches the component's direct children by name; pumpUntil calls it again and again until
    // the alert is there.
    const auto findAlert = [&]
    {
        for (auto* child : app->getChildren())
            if (child->getName() == "sendToFailedAlert")
                return true;

        return false;
    };

    ASSERT_TRUE (pumpUntil (findAlert));
    // That nothing happens cannot be waited for, so a program started by mistake gets 200 ms to
    // leave its record.
    pumpMessages (200);
    EXPECT_FALSE (record.existsAsFile());
    EXPECT_FALSE (home.folder.getChildFile ("Pictures").getChildFile ("Orlomet").getChildFile ("Photo.png").existsAsFile());
}

namespace
{
// Looks at direct children only; a component nested deeper is not found.
bool hasChildNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return true;

    return false;
}
} // namespace

TEST_F (ShareFixture, TheNewsletterDialogPostsTheAddressWithTheProductAndShowsARefusal)
{
    // Item 11 opens the dialog; Ok while it slides in does nothing.
    app->shareItemChosen (11);
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->getEmailSignupDialog() != nullptr; }));
    auto* dialog = app->getEmailSignupDialog();

    // A slow machine may have finished the slide while the dialog was awaited: the click
    // then counts, so it is only tried while the slide still runs.
    if (dialog->animator.isAnimating (dialog))
    {
        dialog->buttonClicked (dialog->okButton);
        EXPECT_EQ (dialog->clickedButton, nullptr);
    }

    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog->animator.isAnimating (dialog); }));

    // The box takes any text, but Return sends only what looks like an address.
    for (const juce::String notAnAddress : { "", "new reader@example.org", "reader", "reader@example", "@example.org" })
    {
        // Each text breaks the address form in another way: empty, a blank inside, no "@", no dot
        // after the "@", nothing before it. The field is cleared so that the last round's text
        // does not mix in.
        dialog->nameBox->clear();
        typeInto (window, *dialog->nameBox, notAnAddress);
        EXPECT_EQ (dialog->nameBox->getText(), notAnAddress);
        pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (100);
        // Stops the test on failure, because the next lines use the dialog pointer and it would
        // dangle if the dialog had closed.
        ASSERT_EQ (app->getEmailSignupDialog(), dialog) << notAnAddress;
        EXPECT_TRUE (dialog->isCurrentlyModal (false)) << notAnAddress;
        EXPECT_EQ (dialog->clickedButton, nullptr) << notAnAddress;
    }

    // The "+" is there on purpose: in a form body a bare "+" means a blank, so it has to travel as
    // "%2B".
    const juce::String address ("new.reader+1@example.org");
    dialog->nameBox->clear();
    typeInto (window, *dialog->nameBox, address);
    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (pumpUntil ([&]
                            { return hasChildNamed (*app, "newsletterFadeMessage"); },
                            20000));
    EXPECT_EQ (app->getEmailSignupDialog(), nullptr);
    auto requests = app->server.getRequests();
    // Exactly one request also proves that none of the refused texts above was posted.
    ASSERT_EQ (requests.size(), 1);
    // The body is what follows the first empty line, which ends the HTTP headers.
    const auto body = requests[0].fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    EXPECT_EQ (body, "email=" + juce::URL::addEscapeChars (address, true) + "&message=" + juce::URL::addEscapeChars ("InApp Email Signup:Vantroke", true));

    // A refusal is shown with the kit's alert.
    app->server.status = 503;
    app->submitNewsletterSignup ("reader@example.org");
    ASSERT_TRUE (pumpUntil ([&]
                            { return hasChildNamed (*app, "newsletterFailedAlert"); },
                            20000));
}

TEST_F (ShareFixture, EscapeInTheNewsletterDialogCancelsWithoutARequest)
{
    app->showEmailSignupDialog();
    auto* dialog = app->getEmailSignupDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog->animator.isAnimating (dialog); })); // the slide-in
    // The address is a valid one, so it is Escape alone that keeps it from being sent.
    typeInto (window, *dialog->nameBox, "reader@example.org");
    pressKeyInto (window, *dialog->nameBox, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->getEmailSignupDialog() == nullptr; }));
    // Leaves time for a request sent by mistake to reach the server before the count is read.
    pumpMessages (100);
    EXPECT_EQ (app->server.getRequests().size(), 0);
    EXPECT_EQ (app->getNewsletterRequest(), nullptr);
}

TEST_F (ShareFixture, TheNewsletterSheetIs300By200AndItsOkButtonTakesARealClick)
{
    app->showEmailSignupDialog();
    auto* dialog = app->getEmailSignupDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! dialog->animator.isAnimating (dialog); }));

    // 300 x 200, centred, slid from y = -201 down by 200 - 24 to -25.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (app->getWidth() / 2 - 150, -25, 300, 200));
    ASSERT_NE (dialog->textBlock, nullptr);
    EXPECT_EQ (dialog->textBlock->getBounds(), juce::Rectangle<int> (20, 35, 245, 55));
    EXPECT_EQ (dialog->textBlock->getText(), "Fill in email address to sign up for Orlomet Newsletters and new product announcements. (You can opt-out at any time)");
    EXPECT_TRUE (dialog->textBlock->isReadOnly());
    // Centred: 75 on either side of 150 makes the width of 300.
    EXPECT_EQ (dialog->nameBox->getBounds(), juce::Rectangle<int> (75, 100, 150, 25));
    // Ok at width / 2 + 5, Cancel at width / 2 - 76, both 12 below the field's bottom (125).
    EXPECT_EQ (dialog->okButton->getBounds(), juce::Rectangle<int> (155, 137, 71, 22));
    // Cancel ends at 74 + 71 = 145, which leaves a gap of 10 before Ok at 155.
    EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (74, 137, 71, 22));

    typeInto (window, *dialog->nameBox, "reader@example.org");
    // The click is aimed at the button's centre in window coordinates, so it fails if something
    // else covers the button.
    window.clickWithPointer (window.positionOf (*dialog->okButton, dialog->okButton->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&]
                            { return app->server.getRequests().size() == 1; },
                            20000));
    EXPECT_EQ (app->getEmailSignupDialog(), nullptr);
    const auto body = app->server.getRequests()[0].fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    // The "&" right after the address shows that the field ends there; the test of the dialog's
    // Return key compares the whole body.
    EXPECT_TRUE (body.startsWith ("email=" + juce::URL::addEscapeChars ("reader@example.org", true) + "&")) << body;
}

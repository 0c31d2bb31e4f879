// The maker's notifications: the feed and reminder files, the handled list, when the
// component starts and what its call-out does. Network access only to a server of the test's
// own on 127.0.0.1, or through a fetcher the test provides.

#include "core/properties/SxProductFolder.h"
#include "extras/notifications/SxAdvertisementClass.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "widgets/buttons/SxButtons.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace
{
// Encodes a plain teal picture in memory, so a test can serve it as a download or store it as a
// file. The size is what the tests look at afterwards.
juce::MemoryBlock pngOf (int width, int height)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (makePicture (width, height, juce::Colours::teal), out);
    return out.getMemoryBlock();
}

// Both addresses use https, because a plain http link is not opened and a plain http address is
// not fetched.
const juce::String pictureAddress ("https://www.orlomet.com/notify/picture.png");
const juce::String linkAddress ("https://www.orlomet.com/offer");

/** Serves fixed answers by address from any thread and lists what was asked. */
struct FakeWeb
{
    // The returned function holds a pointer to this object, so a FakeWeb has to outlive the
    // component that uses it. The tests declare it before the StartedComponent for that reason.
    SxNotificationFetcher fetcher()
    {
        return [this] (const juce::String& address, juce::int64 maxBytes, juce::MemoryBlock& out)
        {
            // The component may fetch on its worker thread while the test reads the list on its
            // own thread.
            const std::lock_guard<std::mutex> lock (mutex);
            // The address is listed before the lookup, so requests that fail are counted as well.
            requests.add (address);
            const auto found = answers.find (address);

            // An unknown address and an answer above the limit both fail and leave the output
            // untouched. An answer of exactly maxBytes is still delivered.
            if (found == answers.end() || (juce::int64) found->second.getSize() > maxBytes)
                return false;

            out = found->second;
            return true;
        };
    }

    // Stores a feed in the property list form that readFeed parses and replaces an earlier answer
    // for the same address. It takes no lock, so call it before a component is started on this
    // object.
    void serveFeed (const juce::String& feedAddress, const juce::String& id, const juce::String& link = linkAddress, const juce::String& blacklist = {})
    {
        juce::StringPairArray pairs;
        pairs.set ("notificationID", id);
        pairs.set ("imageURL", pictureAddress);
        pairs.set ("navigateToURL", link);
        pairs.set ("blacklist", blacklist);
        const auto text = plistText (pairs);
        // The byte count leaves out the terminating zero, so the answer holds the text and nothing
        // after it.
        answers[feedAddress] = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Returns a copy made under the lock, so the caller can compare it while a worker is still
    // adding requests.
    juce::StringArray requested()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return requests;
    }

    std::mutex mutex;
    std::map<juce::String, juce::MemoryBlock> answers;
    juce::StringArray requests;
};

/** Escape as the window system delivers it: the peer hands it to the modal component. */
void pressEscapeIntoModal (GuiTestWindow& window)
{
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
}

// Stands in for the code that would open a browser, so a test can check which links were passed on
// and how many.
struct LinkRecorder : SxAdvertisementCallback
{
    void openURL (const juce::String& link) override { links.add (link); }
    juce::StringArray links;
};

// Removes what earlier tests or passes left on disk, since a handled identifier would keep its
// notification from showing again. The whole folder around the handled list goes, so a test that
// writes the list itself must create that folder first.
void clearNotificationFolders()
{
    getReminderFolder().deleteRecursively();
    getHandledListFile().getParentDirectory().deleteRecursively();
}

juce::String handledListText()
{
    // A missing file gives an empty string, so this cannot tell an absent list from an empty one.
    return getHandledListFile().loadFileAsString();
}

/** A component of the test's own, started, with its worker finished. */
struct StartedComponent
{
    // The fetcher and the callback are set before start, because the worker may need the fetcher
    // straight away. The message loop then runs until setupThread is null. The result is kept in
    // finished, so a test can tell a completed setup from one that took too long.
    StartedComponent (FakeWeb& web, LinkRecorder& links)
    {
        component->fetcher = web.fetcher();
        component->callback = &links;
        component->start();
        finished = pumpUntil ([this]
                              { return component->setupThread == nullptr; });
    }

    std::unique_ptr<SxAdvertisementClass> component = std::make_unique<SxAdvertisementClass>();
    bool finished = false;
};

/** A minimal HTTP/1.0 server on 127.0.0.1 answering every request with one fixed reply. */
class LocalServer : public juce::Thread
{
public:
    // The listener is bound before the thread starts, so run has a socket to wait on and address
    // can report the port as soon as the constructor returns.
    explicit LocalServer (juce::String replyText)
        : juce::Thread ("LocalServer"), reply (std::move (replyText))
    {
        // Port 0 lets the system choose a free port, so servers of different tests do not collide.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalServer() override
    {
        // The order matters: the exit flag is set first, then closing the listener wakes a thread
        // that is waiting for a connection, and only then is the thread joined. It has to end
        // here, before the members that run uses are destroyed.
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::String address (const juce::String& scheme, const juce::String& path) const
    {
        return scheme + "://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
    }

    // Serves one connection at a time. The client socket is destroyed at the end of each pass,
    // which closes the connection and marks the end of a reply that has no Content-Length.
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            // No connection comes back once the destructor has closed the listener, so the thread
            // ends here.
            if (client == nullptr)
                return;

            // Counted before the reply is sent, so a client that has its answer is already
            // included in the number.
            ++connections;
            juce::String request;
            char c;

            // Reads byte by byte up to the blank line that ends the request headers. A closed
            // connection or two seconds of silence also ends the loop, so a stalled client cannot
            // hold the thread for ever.
            while (! request.endsWith ("\r\n\r\n") && client->waitUntilReady (true, 2000) == 1 && client->read (&c, 1, false) == 1)
                request += c;

            client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
    }

    // Atomic because the server thread increases it while the test reads it.
    std::atomic<int> connections { 0 };

private:
    juce::StreamingSocket listener;
    juce::String reply;
};
} // namespace

//==============================================================================
TEST (NotificationFiles, OnlyPlainShortIdentifiersNameFiles)
{
    // Letters, digits, underscore and hyphen appear here, and 64 characters is the longest length
    // accepted.
    for (const auto& good : { juce::String ("a"), juce::String ("spring_2026-offer"), juce::String::repeatedString ("x", 64) })
        EXPECT_TRUE (isValidNotificationIdentifier (good)) << good;

    // These cover the empty name, path separators, a space, dots alone and a letter outside ASCII,
    // which is given as UTF-8 bytes and therefore needs fromUTF8.
    for (const char* bad : { "", "../x", "a/b", "a b", "..", "caf\xc3\xa9" })
        EXPECT_FALSE (isValidNotificationIdentifier (juce::String::fromUTF8 (bad))) << bad;

    // One character above the limit that was accepted earlier in this test.
    EXPECT_FALSE (isValidNotificationIdentifier (juce::String::repeatedString ("x", 65)));
}

TEST (NotificationFiles, AnEmptyBlacklistEntryBlocksEveryApplicationAndOthersBlockIdentifiersContainingThem)
{
    struct Case
    {
        juce::String blacklist;
        bool blocked;
    };

    // An entry blocks when the application's identifier contains it, not the other way round.
    // "Orlomet.Vant" is part of com.orlomet.vantroke and blocks, while "com.orlomet.vantroke.pro"
    // is longer than the identifier and does not. A wholly empty list has no entries, so it blocks
    // nothing, unlike an empty piece beside a comma.
    const std::vector<Case> cases {
        { "", false },
        { "com.adobe.photoshop, org.gimp", false },
        { "a,,b", true }, // the empty piece between two commas
        { "org.gimp,", true }, // the empty piece after the last comma
        { "  VANTROKE  ", true }, // trimmed, case ignored
        { "Orlomet.Vant", true },
        { "com.orlomet.vantroke.pro", false },
    };

    for (const auto& c : cases)
    {
        juce::StringPairArray pairs;
        pairs.set ("notificationID", "n1");
        pairs.set ("blacklist", c.blacklist);
        SxOrloNotification n ({});
        ASSERT_TRUE (n.readFeed (plistText (pairs)));
        // Set after reading the feed, with padding and mixed case, to show that neither spoils the
        // match.
        n.bundleIdentifier = "  Com.Orlomet.Vantroke ";
        EXPECT_EQ (n.isBlacklisted(), c.blocked) << "'" << c.blacklist << "'";
        // The text is kept exactly as the feed gave it, spaces included, although matching works
        // on trimmed pieces.
        EXPECT_EQ (n.blacklist, c.blacklist);
    }

    // A declaration naming a file is never followed.
    SxOrloNotification n ({});
    // The entity names a local file. Whether this feed is accepted is left open; what counts is
    // that no content of the file reaches the identifier.
    n.readFeed ("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><plist><dict><key>notificationID</key><string>&e;</string></dict></plist>");
    EXPECT_FALSE (n.notificationID.contains ("root"));
    EXPECT_FALSE (n.readFeed ("not a feed"));
}

TEST (NotificationFiles, TheHandledListCountsNonZeroEntriesAndIsRewrittenWhole)
{
    clearNotificationFolders();
    const auto list = getHandledListFile();
    ASSERT_TRUE (list.getParentDirectory().createDirectory());
    // The list is written by hand with one non-zero and one zero value, so the checks show that
    // the value decides and not the mere presence of the key.
    juce::StringPairArray pairs;
    pairs.set ("seen", "1");
    pairs.set ("zero", "0");
    ASSERT_TRUE (list.replaceWithText (plistText (pairs)));

    EXPECT_TRUE (isIdentifierHandled ("seen"));
    EXPECT_FALSE (isIdentifierHandled ("zero"));
    EXPECT_FALSE (isIdentifierHandled ("other"));

    // Marking a new identifier must keep the earlier entries, which is why "seen" is asked for
    // again afterwards.
    EXPECT_TRUE (markIdentifierHandled ("other"));
    EXPECT_TRUE (isIdentifierHandled ("other"));
    EXPECT_TRUE (isIdentifierHandled ("seen"));
    // Kept for the refused identifiers further down, which must leave the file with exactly this
    // text.
    const auto text = handledListText();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.contains ("DOCTYPE"));
    EXPECT_TRUE (text.contains ("<key>other</key>"));

    // Identifiers that name no file are never written.
    for (const juce::String bad : { "", "../x" })
    {
        EXPECT_FALSE (markIdentifierHandled (bad));
        EXPECT_EQ (handledListText(), text);
    }

    // A damaged list counts as empty and is replaced by one holding the new entry only.
    ASSERT_TRUE (list.replaceWithText ("<plist><dict><key>seen"));
    // The cut-off text still contains the word "seen", so this also shows that the list is parsed
    // and not searched as plain text.
    EXPECT_FALSE (isIdentifierHandled ("seen"));
    EXPECT_TRUE (markIdentifierHandled ("fresh"));
    EXPECT_TRUE (isIdentifierHandled ("fresh"));
    EXPECT_FALSE (isIdentifierHandled ("seen"));
    EXPECT_EQ (list.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no temporary left
}

TEST (NotificationFiles, ReminderKeysAreWrittenInOrderAndThePictureOnlyWithAnIdentifier)
{
    // The image is left unset for the first save, so the two key lists differ only by the image
    // entry.
    SxOrloNotification n ({});
    n.notificationID = "r1";
    n.blacklist = "x";
    n.notificationURL = "https://www.orlomet.com/notify/WinOS.orloNotification";
    n.imageURL = pictureAddress;
    n.navigateToURL = linkAddress;
    n.productID = "p";

    SxPropertySet withoutPicture;
    n.saveToPropertySet (withoutPicture);
    // The comparison covers the order of the keys as well as their names.
    EXPECT_EQ (withoutPicture.getAllProperties().getAllKeys(), juce::StringArray ("notificationID", "blacklist", "notificationURL", "imageURL", "navigateToURL", "productID"));

    n.image = makePicture (40, 20, juce::Colours::red);
    SxPropertySet written;
    n.saveToPropertySet (written);
    EXPECT_EQ (written.getAllProperties().getAllKeys(), juce::StringArray ("notificationID", "image", "blacklist", "notificationURL", "imageURL", "navigateToURL", "productID"));
    // The part before the first dot must be digits only. That fits the text form of a JUCE
    // MemoryBlock, which is the byte count, a dot and the encoded bytes.
    EXPECT_TRUE (written.getValue ("image").upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789"));

    SxOrloNotification read ({});
    // Reads the saved set back into a fresh object to show that the picture keeps its 40 x 20 size
    // on the way through text.
    read.loadFromPropertySet (written);
    EXPECT_EQ (read.image.getBounds(), juce::Rectangle<int> (0, 0, 40, 20));
    EXPECT_EQ (read.navigateToURL, linkAddress);
    EXPECT_EQ (read.productID, "p");
    EXPECT_TRUE (read.blacklistEntries.isEmpty()); // a reminder passes the blacklist test

    // The image entry is still in the set, so only the emptied identifier can be the reason that
    // no picture is loaded.
    written.setValue ("notificationID", "");
    SxOrloNotification anonymous ({});
    anonymous.loadFromPropertySet (written);
    EXPECT_FALSE (anonymous.image.isValid());
}

TEST (NotificationFiles, PicturesAreDecodedOnlyWithinThePixelLimit)
{
    const auto small = pngOf (8, 4);
    EXPECT_EQ (decodeNotificationPicture (small.getData(), small.getSize()).getBounds(), juce::Rectangle<int> (0, 0, 8, 4));

    // The same file claiming 5000 x 5000 in its header is refused before decoding.
    auto huge = small;
    // In a PNG the width starts at byte 16, after the 8-byte signature and the 8 bytes of chunk
    // length and type, and the height follows at byte 20. Both are big-endian: 0x1388 is 5000, so
    // the header claims 25,000,000 pixels.
    auto* bytes = static_cast<uint8_t*> (huge.getData());
    const uint8_t size5000[] = { 0, 0, 0x13, 0x88 };
    std::memcpy (bytes + 16, size5000, 4);
    std::memcpy (bytes + 20, size5000, 4);
    EXPECT_FALSE (decodeNotificationPicture (huge.getData(), huge.getSize()).isValid());
    EXPECT_FALSE (decodeNotificationPicture ("GIF89a", 6).isValid());
}

//==============================================================================
TEST (NotificationFetch, OnlyHttpsIsFetchedAndRedirectsAndOversizedAnswersAreRefused)
{
    // Shared by all fetches in this test, so a refused fetch has to empty what an earlier one left
    // behind.
    juce::MemoryBlock data;

    {
        LocalServer server ("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        // The inner function takes an http address, which lets a local server without a
        // certificate test the transfer itself.
        EXPECT_TRUE (fetchWithoutRedirects (juce::URL (server.address ("http", "/ok")), 100, data));
        EXPECT_EQ (data.toString(), "hello");
        const int before = server.connections;

        // The same address fails here because the outer function checks the scheme first. The five
        // bytes of "hello" must be gone from the buffer as well.
        EXPECT_FALSE (fetchNotificationResource (server.address ("http", "/ok"), 100, data));
        EXPECT_EQ (data.getSize(), 0u);
        // Gives the server thread time to count a connection, if one had been made.
        juce::Thread::sleep (100);
        EXPECT_EQ (server.connections, before); // refused without a connection
    }

    struct Case
    {
        const char* what;
        juce::String reply;
    };

    // All four are fetched with a limit of 100 bytes. One declares 101 and one declares nothing
    // but sends 150, so both the header and the bytes received have to be checked.
    const std::vector<Case> refused {
        { "redirect", "HTTP/1.0 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\n\r\n" },
        { "declared too long", "HTTP/1.0 200 OK\r\nContent-Length: 101\r\n\r\n" + juce::String::repeatedString ("x", 101) },
        { "longer than it said", "HTTP/1.0 200 OK\r\n\r\n" + juce::String::repeatedString ("x", 150) },
        { "not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 2\r\n\r\nno" },
    };

    for (const auto& c : refused)
    {
        // A new server for each reply starts its count at zero. A followed redirect would come
        // back to the same server and make it 2.
        LocalServer server (c.reply);
        EXPECT_FALSE (fetchWithoutRedirects (juce::URL (server.address ("http", "/moved")), 100, data)) << c.what;
        EXPECT_EQ (server.connections, 1) << c.what; // a redirect is not followed
    }

    // Two of these do use https: one has no host and one has a space in its path.
    for (const juce::String address : { "http://www.orlomet.com/a", "file:///etc/passwd", "https://", "https://host/a b", "ftp://x" })
        EXPECT_FALSE (isPermittedNotificationAddress (address)) << address;

    EXPECT_TRUE (isPermittedNotificationAddress ("https://www.orlomet.com/notify/WinOS.orloNotification"));
}

//==============================================================================
TEST (NotificationComponent, StartsOnlyAboveFiveSavesAndOnlyOnce)
{
    clearNotificationFolders();
    KitTestWindow window (900, 600);
    auto* component = window.app->notificationComponent;
    ASSERT_NE (component, nullptr);
    EXPECT_EQ (component->getBounds(), juce::Rectangle<int>());
    FakeWeb web;
    // Replaced before the first check can start, so the window's own component does not reach the
    // network.
    component->fetcher = web.fetcher();
    auto* settings = window.app->getUserSettings();

    // Five saves are not enough, because the count has to be above five.
    settings->setValue ("currentSaveCount_v2", 5);
    window.app->startNotificationCheck();
    EXPECT_FALSE (component->started);
    // Lets messages run, so that a start which was only delayed would show up as a request.
    pumpMessages (100);
    EXPECT_TRUE (web.requested().isEmpty());

    settings->setValue ("currentSaveCount_v2", 6);
    // Called twice, and start is called directly later on. The single request at the end shows
    // that the repeats did nothing.
    window.app->startNotificationCheck();
    window.app->startNotificationCheck();
    EXPECT_TRUE (component->started);
    ASSERT_TRUE (pumpUntil ([&]
                            { return component->setupThread == nullptr; }));
    component->start();
    pumpMessages (100);
    // FakeWeb has no answer for the feed, so the run ends after this one request and no picture is
    // asked for.
    EXPECT_EQ (web.requested(), juce::StringArray (component->getNotificationURL()));
    EXPECT_TRUE (component->getNotificationURL().startsWith ("https://"));
    EXPECT_TRUE (component->getNotificationURL().endsWith ("/notify/WinOS.orloNotification"));
    EXPECT_EQ (SxShareMenuAdvertisementClass().getNotificationURL(), component->getNotificationURL().replace ("/notify/", "/notify/v2/"));
}

TEST (NotificationComponent, TheLastListedReminderIsTakenWithoutAFeedDownload)
{
    clearNotificationFolders();
    KitTestWindow window (900, 600);
    const auto folder = getReminderFolder();
    ASSERT_TRUE (folder.createDirectory());

    // Both reminders carry a 64 x 32 picture of their own, written the way the component reads it
    // back.
    for (const juce::String id : { "a1", "b2" })
    {
        SxOrloNotification n ({});
        n.notificationID = id;
        n.image = makePicture (64, 32, juce::Colours::orange);
        n.navigateToURL = linkAddress;
        SxPropertySet set;
        n.saveToPropertySet (set);
        ASSERT_TRUE (set.createPlistXml()->writeTo (folder.getChildFile (id + ".orloNotification")));
    }

    // b2's own picture file replaces the one in its reminder.
    const auto png = pngOf (128, 128);
    ASSERT_TRUE (folder.getChildFile ("b2.orloPicture").replaceWithData (png.getData(), png.getSize()));

    FakeWeb web;
    LinkRecorder links;
    StartedComponent started (web, links);
    ASSERT_TRUE (started.finished);
    auto& component = *started.component;
    ASSERT_TRUE (pumpUntil ([&]
                            { return component.callOutBox != nullptr; }));

    EXPECT_EQ (component.current->notificationID, "b2");
    // The 128 x 128 file grows to 512 x 512, plus one. The 64 x 32 picture inside the reminder
    // would have given 513 x 257, so the size shows which of the two was used.
    EXPECT_EQ (component.content->getLocalBounds(), juce::Rectangle<int> (0, 0, 513, 513));
    EXPECT_FALSE (folder.getChildFile ("b2.orloNotification").exists());
    EXPECT_FALSE (folder.getChildFile ("b2.orloPicture").exists());
    EXPECT_TRUE (folder.getChildFile ("a1.orloNotification").exists());
    // The reminder that was not taken stays in memory and on disk for a later run.
    ASSERT_EQ (component.reminders.size(), 1u);
    EXPECT_EQ (component.reminders[0]->notificationID, "a1");
    EXPECT_TRUE (web.requested().isEmpty());
    component.dismiss();
}

TEST (NotificationComponent, PicturesAreFittedIntoFiveHundredTwelvePlusOne)
{
    KitTestWindow window (1200, 800);

    struct Case
    {
        int width, height, contentWidth, contentHeight;
    };

    // The longer side becomes 512, smaller pictures are enlarged too, and one pixel is added to
    // each side. For 300 x 200 the height is 200 * 512 / 300 = 341.3, cut to 341, and 342 with the
    // extra pixel.
    for (const auto& c : std::vector<Case> { { 1024, 256, 513, 129 }, { 256, 1024, 129, 513 }, { 512, 512, 513, 513 }, { 300, 200, 513, 342 } })
    {
        // Every pass uses the identifier "size", so a record from the pass before would hide the
        // next call-out.
        clearNotificationFolders();
        FakeWeb web;
        web.serveFeed (SxAdvertisementClass().getNotificationURL(), "size");
        web.answers[pictureAddress] = pngOf (c.width, c.height);
        LinkRecorder links;
        StartedComponent started (web, links);
        auto& component = *started.component;
        ASSERT_TRUE (pumpUntil ([&]
                                { return component.callOutBox != nullptr; }))
            << c.width << " x " << c.height;

        EXPECT_EQ (component.content->getLocalBounds(), juce::Rectangle<int> (0, 0, c.contentWidth, c.contentHeight)) << c.width << " x " << c.height;
        EXPECT_EQ (component.current->imageButton->getBounds(), component.content->getLocalBounds());
        EXPECT_EQ (component.current->imageButton->getName(), "mainImageButton");
        EXPECT_TRUE (component.callOutBox->isCurrentlyModal (false));
        // The feed has to come first, since it names the picture.
        EXPECT_EQ (web.requested(), juce::StringArray (component.getNotificationURL(), pictureAddress));
        component.dismiss();
    }
}

TEST (NotificationComponent, AClickOpensTheLinkAndEscapeOnlyRecordsTheNotification)
{
    KitTestWindow window (1200, 800);

    for (const bool click : { true, false })
    {
        clearNotificationFolders();
        FakeWeb web;
        // Each way of closing has its own identifier, so the record found later belongs to this
        // pass.
        web.serveFeed (SxAdvertisementClass().getNotificationURL(), click ? "clicked" : "escaped");
        web.answers[pictureAddress] = pngOf (400, 300);
        LinkRecorder links;
        StartedComponent started (web, links);
        auto& component = *started.component;
        ASSERT_TRUE (pumpUntil ([&]
                                { return component.callOutBox != nullptr; }));
        // Becomes null when the call-out is deleted, which can be checked even after the component
        // has let go of it.
        juce::Component::SafePointer<SxCallOutBox> box (component.callOutBox.getComponent());

        if (click)
            window.clickWithPointer (window.positionOf (*component.current->imageButton, { 200, 150 }));
        else
            pressEscapeIntoModal (window);

        // Copied before the message loop runs, because closing may discard the current
        // notification.
        const auto id = component.current->notificationID;
        ASSERT_TRUE (pumpUntil ([&]
                                { return isIdentifierHandled (id); }))
            << id;
        ASSERT_TRUE (pumpUntil ([&]
                                { return box == nullptr; }));
        EXPECT_EQ (component.content, nullptr);
        EXPECT_EQ (links.links, click ? juce::StringArray (linkAddress) : juce::StringArray());
        EXPECT_TRUE (handledListText().contains ("<key>" + id + "</key>"));
        // A modal component left behind would swallow the input of the next pass.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        // Handled: the next run shows nothing.
        StartedComponent again (web, links);
        pumpMessages (200);
        // The web still offers the same feed and picture, so only the handled list can keep the
        // call-out away.
        EXPECT_EQ (again.component->callOutBox, nullptr);
    }
}

TEST (NotificationComponent, BadIdentifiersAndPlainHttpLinksAreNeverUsed)
{
    KitTestWindow window (1200, 800);

    for (const juce::String id : { "", "../x" })
    {
        clearNotificationFolders();
        FakeWeb web;
        web.serveFeed (SxAdvertisementClass().getNotificationURL(), id);
        web.answers[pictureAddress] = pngOf (100, 100);
        LinkRecorder links;
        StartedComponent started (web, links);
        ASSERT_TRUE (started.finished);
        pumpMessages (200);
        EXPECT_EQ (started.component->callOutBox, nullptr) << id;
        EXPECT_EQ (web.requested(), juce::StringArray (started.component->getNotificationURL())) << id; // no picture fetched
        // Dismissing with nothing on show must not create a handled list.
        started.component->dismiss();
        EXPECT_FALSE (getHandledListFile().exists()) << id;
    }

    // A plain http link is not opened; the notification still counts as handled.
    clearNotificationFolders();
    FakeWeb web;
    web.serveFeed (SxAdvertisementClass().getNotificationURL(), "plain", "http://www.orlomet.com/offer");
    web.answers[pictureAddress] = pngOf (100, 100);
    LinkRecorder links;
    StartedComponent started (web, links);
    ASSERT_TRUE (pumpUntil ([&]
                            { return started.component->callOutBox != nullptr; }));
    // Calls the handler directly, so the checks that follow hold as soon as it returns, without
    // running the message loop.
    started.component->current->buttonClicked (started.component->current->imageButton.get());
    EXPECT_TRUE (links.links.isEmpty());
    EXPECT_TRUE (isIdentifierHandled ("plain"));
    EXPECT_EQ (started.component->callOutBox, nullptr);
}

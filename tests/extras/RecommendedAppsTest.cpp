// The recommended-apps list: its entries and blacklist, the icon cache, and the download
// job against a server on 127.0.0.1, shown by the share pop-over.

#include "app/VantrokeAppComponent.h"
#include "core/properties/SxProductFolder.h"
#include "extras/notifications/SxNotificationFiles.h"
#include "extras/share/SxOrloProRecommendedApp.h"
#include "extras/share/SxProShareController.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "tests/extras/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace
{
// Takes the count as text, so a test can serve values that no int holds, such as "4294967299" or
// "x", and see whether readRecommendedAppsCount refuses them.
juce::String listDocument (const juce::String& count)
{
    juce::StringPairArray pairs;
    pairs.set ("amountOfRecommendedApps", count);
    return plistText (pairs);
}

// Builds one appN.xml document. The store address is derived from the name, and a blacklist left
// out is written as an empty string, which has to read as no entries and not as one empty entry.
juce::String entryDocument (const juce::String& bundleID, const juce::String& name, const juce::String& iconUrl, const juce::String& blacklist = {})
{
    juce::StringPairArray pairs;
    pairs.set ("bundleID", bundleID);
    pairs.set ("productName", name);
    pairs.set ("IconURL", iconUrl);
    pairs.set ("itunesURL", "https://store.example/" + name);
    pairs.set ("blacklistString", blacklist);
    return plistText (pairs);
}

// Encodes a real PNG in memory, so the size and pixel checks in the tests go through the decoder
// as well as through the download and the cache.
juce::MemoryBlock pngOf (int width, int height, juce::Colour colour)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (makePicture (width, height, colour), out);
    return out.getMemoryBlock();
}

/** The web's reader, sent to the local server: an https address's path goes unchanged to
    http://127.0.0.1:<port>; other addresses are refused as the real one refuses them.
*/
class LoopbackAppsTransport : public SxRecommendedAppsTransport
{
public:
    explicit LoopbackAppsTransport (int p)
        : port (p)
    {
    }

    // Clears the output before the scheme is checked, so a refused address leaves an empty body
    // behind and not the bytes of an earlier read.
    bool fetch (const juce::String& address, bool post, juce::int64 maxBytes, juce::MemoryBlock& out) override
    {
        out.reset();

        if (! address.startsWith ("https://"))
            return false;

        const auto path = address.fromFirstOccurrenceOf ("https://", false, false).fromFirstOccurrenceOf ("/", true, false);
        // The method and the size limit are passed on as the job chose them, which is what lets
        // the tests count GET and POST requests and try the limits.
        return fetchUrl (juce::URL ("http://127.0.0.1:" + juce::String (port) + path), post, maxBytes, out);
    }

    int port;
};

// The job finds its entries beside this address: the last part of the path is replaced by
// appN.xml, which is why the fixture serves /list/app0.xml to /list/app2.xml.
const juce::String listAddress ("https://apps.example/list/apps.xml");

// A server with three complete entries, a window holding the app, and a share controller that
// stands apart from the app's own. A test changes the scenario by serving another document under
// the same path before it calls download.
struct AppsFixture
{
    AppsFixture()
    {
        // Icons left by a run that was broken off would be taken from the cache, and the tests
        // that count icon requests would then find too few.
        getRecommendedAppsCacheFolder().deleteRecursively();
        server.serve ("/list/apps.xml", listDocument ("3"));
        server.serve ("/list/app0.xml", entryDocument ("com.orlomet.one", "One", "https://apps.example/icons/one.png"));
        server.serve ("/list/app1.xml", entryDocument ("com.orlomet.two", "Two", "https://apps.example/icons/two.png", "some.other.product"));
        server.serve ("/list/app2.xml", entryDocument ("com.orlomet.three", "Three", "https://apps.example/icons/three.png"));
        server.serve ("/icons/one.png", pngOf (64, 64, juce::Colours::red));
        server.serve ("/icons/two.png", pngOf (64, 64, juce::Colours::green));
        // Neither square nor as large as the other two, so a width of 32 shows that this icon
        // reached the third entry and was not swapped with a neighbour's.
        server.serve ("/icons/three.png", pngOf (32, 48, juce::Colours::blue));
    }

    ~AppsFixture() { getRecommendedAppsCacheFolder().deleteRecursively(); }

    /** Runs the job to its end; true when it handed a list to the pop-over. */
    bool download (SxProShareController& share)
    {
        // A marker for "nothing arrived". A list that is handed over replaces the vector and the
        // marker goes with it; after a refused document the marker is still the last element, also
        // when earlier refused runs left theirs.
        share.recommendedApps.push_back ({ "stale", {} });
        share.startRecommendedAppsDownload (listAddress, std::make_unique<LoopbackAppsTransport> (server.getPort()));
        // A job that delivers its list is joined and its pointer cleared, so null counts as ended.
        // A job that delivers nothing is recognised by its stopped thread.
        const bool ended = pumpUntil ([&]
                                      { return share.downloadThread == nullptr || ! share.downloadThread->isThreadRunning(); });
        pumpMessages (50); // the posted list, when there is one
        // The test for an empty list has to come first, because back() on an empty vector is
        // undefined. It also makes a served count of 0 a success, since the marker was removed by
        // the empty list.
        return ended && (share.recommendedApps.empty() || share.recommendedApps.back().productName != "stale");
    }

    juce::StringArray names (const SxProShareController& share) const
    {
        juce::StringArray result;

        for (const auto& app : share.recommendedApps)
            result.add (app.productName);

        return result;
    }

    // Members are built in the order they are declared, so app has to stand before window, which
    // receives the pointer. The fixture itself does not delete app.
    VantrokeAppComponent* app = new VantrokeAppComponent();
    KitTestWindow window { 900, 600, app };
    SxProShareController share { nullptr };
    LocalHttpServer server;
};
} // namespace

// Checks the parsing rules on their own, without a server: how an entry reads its keys, which
// identifiers may name a file, which counts are accepted and how an entry's address is formed.
TEST (RecommendedApps, EntriesReadTheirKeysAndOneBlacklistRuleHolds)
{
    juce::StringPairArray pairs;
    pairs.set ("bundleID", "com.orlomet.one");
    pairs.set ("productName", "One");
    // The spaces and the last comma are deliberate: the parts are expected trimmed, and the comma
    // at the end is expected to give a third, empty part.
    pairs.set ("blacklistString", " com.orlomet.vantroke , framework,");
    const auto set = readNotificationPlist (plistText (pairs));
    ASSERT_NE (set, nullptr);

    SxOrloProRecommendedApp app;
    app.loadFromPropertySet (*set);
    EXPECT_EQ (app.bundleID, "com.orlomet.one");
    // A key that is not in the document reads as an empty string and does not make the entry fail.
    EXPECT_EQ (app.IconURL, "");
    EXPECT_EQ (app.blacklist, (std::vector<juce::String> { "com.orlomet.vantroke", "framework", "" }));

    // The product's identifier contains an entry: blacklisted (the empty one is in all).
    struct Case
    {
        const char* blacklist;
        const char* host;
        bool listed;
    };

    // The match runs one way: "orlomet.vant" lies inside the host's identifier, while
    // "com.orlomet.vantroke.pro" is longer than it and cannot. "other, " splits into "other" and
    // an empty part, and the empty part is contained in every string. A wholly empty blacklist has
    // no parts, so nothing matches.
    for (const auto& c : { Case { "orlomet.vant", "com.orlomet.vantroke", true },
                           Case { "com.orlomet.vantroke.pro", "com.orlomet.vantroke", false },
                           Case { "other, ", "com.orlomet.vantroke", true },
                           Case { "other", " com.orlomet.vantroke ", false },
                           Case { "", "com.orlomet.vantroke", false } })
    {
        SxOrloProRecommendedApp entry;
        SxPropertySet s;
        s.setValue ("blacklistString", juce::String (c.blacklist));
        entry.loadFromPropertySet (s);
        // Set by hand after loading, so each case is judged against its own host and not against
        // the identifier of the running test program.
        entry.hostBundleID = c.host;
        EXPECT_EQ (entry.isBlacklisted(), c.listed) << c.blacklist;
    }

    // Letters, digits, dot, hyphen and underscore pass. The identifier becomes a file name in the
    // cache, so the next loop covers what could change the path: separators of both kinds and two
    // dots in a row, even without a slash.
    for (const auto* good : { "com.orlomet.one", "a", "A-b_c.9" })
        EXPECT_TRUE (isValidRecommendedAppFileName (good)) << good;

    for (const auto* bad : { "", "../x", "a..b", "a/b", "a b", "x\\y", "\xc3\xa9" })
        EXPECT_FALSE (isValidRecommendedAppFileName (juce::CharPointer_UTF8 (bad))) << bad;

    // The length limit is inclusive: 128 characters are accepted, 129 are not.
    EXPECT_TRUE (isValidRecommendedAppFileName (juce::String::repeatedString ("a", 128)));
    EXPECT_FALSE (isValidRecommendedAppFileName (juce::String::repeatedString ("a", 129)));

    EXPECT_EQ (readRecommendedAppsCount (listDocument ("3")), 3);
    EXPECT_EQ (readRecommendedAppsCount (listDocument ("0")), 0);
    EXPECT_EQ (readRecommendedAppsCount (listDocument ("32")), 32);
    // A readable document without the key counts as 0 entries. Text that is no document at all
    // gives no value, as the "not a list" check below shows, and the two must stay apart because 0
    // empties the list while no value leaves it alone.
    EXPECT_EQ (readRecommendedAppsCount ("<plist><dict></dict></plist>"), 0);

    // 33 is the first count above the highest accepted one, 32. 4294967299 is 2^32 + 3, so a
    // reader that narrowed it to 32 bits would see a plausible 3.
    for (const auto* refused : { "33", "2147483647", "-1", "4294967299", "x" })
        EXPECT_FALSE (readRecommendedAppsCount (listDocument (refused)).has_value()) << refused;

    EXPECT_FALSE (readRecommendedAppsCount ("not a list").has_value());
    EXPECT_EQ (getRecommendedAppEntryAddress ("https://h.example/a/list.xml?v=1/2", 4), "https://h.example/a/app4.xml");
}

// Follows three entries the whole way, from the server through the job and the cache to the rows
// of the app's own pop-over, so it uses the app's share controller and not the one in the fixture.
TEST (RecommendedApps, ThreeEntriesShowInOrderWithIconsInTheSharePopOver)
{
    AppsFixture f;
    f.app->restorePanelState(); // makes the share pop-over
    auto* share = f.app->getShareController();
    ASSERT_NE (share, nullptr);
    // An assertion and not an expectation, because the checks below index the list and would read
    // past its end if no list had come.
    ASSERT_TRUE (f.download (*share));
    EXPECT_EQ (f.names (*share), juce::StringArray ("One", "Two", "Three"));
    EXPECT_EQ (share->recommendedApps[2].icon.getWidth(), 32);
    EXPECT_EQ (share->recommendedApps[0].icon.getPixelAt (5, 5), juce::Colours::red);
    EXPECT_EQ (share->downloadThread, nullptr); // joined once its list arrived

    // Icons are asked for by POST, the list and its entries by GET.
    EXPECT_EQ (f.server.countRequests ("POST /icons/one.png"), 1);
    EXPECT_EQ (f.server.countRequests ("GET /list/app2.xml"), 1);

    // Cached under their identifiers, whole PNG files.
    const auto cached = juce::ImageFileFormat::loadFrom (getRecommendedAppsCacheFolder().getChildFile ("com.orlomet.two.png"));
    // The file is named after the bundleID, com.orlomet.two.png, although the address ended in
    // two.png. Decoding it again shows that the stored bytes are a complete picture.
    EXPECT_EQ (cached.getPixelAt (1, 1), juce::Colours::green);

    // The pop-over of the save button lists them after "Social", as rows from 15050.
    auto* anchor = new juce::Component();
    f.window.app->addAndMakeVisible (anchor);
    anchor->setBounds (400, 10, 40, 30);
    f.app->showShareMenu (anchor);
    juce::StringArray rows;
    std::vector<int> ids;

    // Titles and ids are collected in one pass, so a position found in rows is also valid in ids
    // and in getItems().
    for (const auto& item : share->getItems())
    {
        rows.add (item->title);
        ids.push_back (item->commandId);
    }

    const int first = rows.indexOf ("One");
    // Also guards the indexing below: indexOf gives -1 for a missing title, and being greater than
    // another index means that first is at least 0.
    ASSERT_GT (first, rows.indexOf ("Email Support"));
    EXPECT_EQ (rows[first + 1], "Two");
    EXPECT_EQ (rows[first + 2], "Three");
    // The id counts from the first recommended app and not from the top of the menu: the third one
    // has 15050 + 2 = 15052.
    EXPECT_EQ (ids[(size_t) first + 2], SxProShareController::recommendedAppFirstId + 2);
    EXPECT_TRUE (share->getItems()[(size_t) first]->icon.isValid());
    f.app->shareMenuClosed();
    pumpMessages();
    // Adding a child component passes no ownership, so the test deletes the anchor itself, after
    // the menu was closed and the waiting messages have run. The destructor takes it out of its
    // parent.
    delete anchor;
}

// Shows that the blacklist is judged before the icon is asked for, and that a stored icon saves
// the request in a later run.
TEST (RecommendedApps, BlacklistedEntriesDropWithoutAnIconAndTheCacheIsReused)
{
    AppsFixture f;
    const auto host = f.window.app->getBundleIdentifier();
    // "nothing.like.it" does not match, but the comma after it leaves an empty part, and that
    // alone blacklists the entry.
    f.server.serve ("/list/app1.xml", entryDocument ("com.orlomet.two", "Two", "https://apps.example/icons/two.png", "nothing.like.it,"));
    // Characters 4 to 11 of the running program's identifier: for "com.orlomet.vantroke" that is
    // "orlomet.". Any such piece is contained in the identifier, so this entry drops too.
    f.server.serve ("/list/app2.xml", entryDocument ("com.orlomet.three", "Three", "https://apps.example/icons/three.png", host.substring (4, 12)));

    // A zero-size cached icon is fetched again.
    ASSERT_TRUE (getRecommendedAppsCacheFolder().createDirectory());
    ASSERT_TRUE (getRecommendedAppsCacheFolder().getChildFile ("com.orlomet.one.png").replaceWithData ("", 0));

    ASSERT_TRUE (f.download (f.share));
    EXPECT_EQ (f.names (f.share), juce::StringArray ("One"));
    EXPECT_EQ (f.server.countRequests ("POST /icons/two.png"), 0);
    EXPECT_EQ (f.server.countRequests ("POST /icons/three.png"), 0);
    EXPECT_EQ (f.server.countRequests ("POST /icons/one.png"), 1);
    EXPECT_GT (getRecommendedAppsCacheFolder().getChildFile ("com.orlomet.one.png").getSize(), 0);

    // A second run takes the icon from the cache: one icon request over both.
    ASSERT_TRUE (f.download (f.share));
    EXPECT_EQ (f.names (f.share), juce::StringArray ("One"));
    EXPECT_TRUE (f.share.recommendedApps[0].icon.isValid());
    // The server's counts run on through both downloads, so a total that is still 1 means the
    // second run asked for no icon.
    EXPECT_EQ (f.server.countRequests ("POST /icons/one.png"), 1);

    // A count of 0 empties the list.
    f.server.serve ("/list/apps.xml", listDocument ("0"));
    ASSERT_TRUE (f.download (f.share));
    EXPECT_TRUE (f.share.recommendedApps.empty());
}

// Serves documents and icons that break one rule each. A bad icon costs the entry its picture but
// not its row, while a bad list hands over nothing.
TEST (RecommendedApps, OutsideDataIsRefusedInBoundedTime)
{
    AppsFixture f;
    const auto product = getProductFolder();

    // An identifier that would leave the cache names no file: the entry shows, uncached.
    f.server.serve ("/list/app0.xml", entryDocument ("../x", "Escape", "https://apps.example/icons/one.png"));
    // Icons over http, too large to read, or too large to decode are skipped.
    f.server.serve ("/list/app1.xml", entryDocument ("com.orlomet.two", "Two", "http://apps.example/icons/two.png"));
    // One byte more than an icon may have, which puts it just past the limit.
    juce::MemoryBlock big (maxRecommendedAppIconBytes + 1, true);
    f.server.serve ("/icons/big.bin", big);
    f.server.serve ("/list/app2.xml", entryDocument ("com.orlomet.three", "Three", "https://apps.example/icons/big.bin"));
    f.server.serve ("/list/app3.xml", entryDocument ("com.orlomet.four", "Four", "https://apps.example/icons/wide.png"));
    // One row of the limits is in pixels: a plain 1025 by 4 picture takes few bytes, so it is the
    // width and not the size of the file that gets it refused.
    f.server.serve ("/icons/wide.png", pngOf (1025, 4, juce::Colours::white));
    f.server.serve ("/list/apps.xml", listDocument ("4"));

    ASSERT_TRUE (f.download (f.share));
    EXPECT_EQ (f.names (f.share), juce::StringArray ("Escape", "Two", "Three", "Four"));
    // The icon was fetched and decoded although it could not be stored: the identifier matters for
    // the cache file and not for showing the picture.
    EXPECT_TRUE (f.share.recommendedApps[0].icon.isValid());

    for (size_t i = 1; i < 4; ++i)
        EXPECT_FALSE (f.share.recommendedApps[i].icon.isValid()) << i;

    EXPECT_EQ (f.server.countRequests ("POST /icons/two.png"), 0);
    // Taken from the cache folder, "../x" with .png added points one level up, so the product
    // folder is searched for the stray file. The next check covers the cache itself, where the
    // other three had no icon to store.
    EXPECT_FALSE (product.getChildFile ("x.png").exists());
    EXPECT_TRUE (getRecommendedAppsCacheFolder().findChildFiles (juce::File::findFiles, false).isEmpty());

    // An oversized list, and counts of 2^31 - 1 and -1, hand nothing over and fetch no entry.
    juce::String oversized (listDocument ("1"));
    // The text before the spaces is a valid list with a count of 1, so the length is the one thing
    // wrong with it. A reader that cut the text at the limit and parsed the rest would go on to
    // fetch app0.xml.
    oversized << juce::String::repeatedString (" ", (int) maxRecommendedAppsDocumentBytes);

    for (const auto& document : { oversized, listDocument ("2147483647"), listDocument ("-1") })
    {
        f.server.serve ("/list/apps.xml", document);
        // Taken anew for each document, because the successful download above has already asked
        // for app0.xml.
        const int entryRequests = f.server.countRequests ("GET /list/app0.xml");
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (f.download (f.share));
        // A job that tried to walk through 2^31 - 1 entries would not end within this time.
        // Unsigned subtraction keeps the difference right even when the millisecond counter wraps.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
        EXPECT_EQ (f.server.countRequests ("GET /list/app0.xml"), entryRequests);
    }

    // An address that is not https is never asked.
    const int before = (int) f.server.getRequests().size();
    // The transport has the port of the running server, so a request, had one been sent, would
    // appear in the server's record.
    f.share.startRecommendedAppsDownload ("http://apps.example/list/apps.xml", std::make_unique<LoopbackAppsTransport> (f.server.getPort()));
    // Reads the thread without a null check. That works because it is the arrival of a list that
    // clears the pointer, and no list arrives here.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! f.share.downloadThread->isThreadRunning(); }));
    EXPECT_EQ ((int) f.server.getRequests().size(), before);
}

// Covers the two ways a controller ends up without a list: it is destroyed while its job is
// reading, or the build has no address to read from.
TEST (RecommendedApps, APopOverThatGoesEndsItsJobAndHearsNothing)
{
    AppsFixture f;
    f.server.delayMs = 3000; // the list answers late
    auto share = std::make_unique<SxProShareController> (nullptr);
    share->startRecommendedAppsDownload (listAddress, std::make_unique<LoopbackAppsTransport> (f.server.getPort()));
    // Waits until the request has reached the server, so the controller is destroyed in the middle
    // of a read and not before the job has begun one.
    ASSERT_TRUE (pumpUntil ([&]
                            { return f.server.getRequests().size() == 1; }));
    const auto started = juce::Time::getMillisecondCounter();
    share.reset(); // cancels the read under way and joins the job
    // The bound lies below the server's delay of 3000 ms, so a destructor that merely waited for
    // the answer would fail here.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2500u);
    // Gives a message posted for the destroyed controller the chance to run, so that a late
    // delivery would show up inside this test.
    pumpMessages (50);

    // Without the build setting nothing is fetched at all.
    SxProShareController plain (nullptr);
    plain.requestRecommendedApps();
    // The request is marked as made even though the address is empty and no thread was started.
    EXPECT_TRUE (plain.recommendedAppsRequested);
    EXPECT_EQ (plain.downloadThread, nullptr);
    EXPECT_TRUE (getRecommendedAppsAddress().isEmpty());
}

TEST (RecommendedApps, ABodyCutShortOfItsKnownLengthIsNotTheDocument)
{
    /** A stream that knows a longer length than it delivers, as a connection closed early. */
    struct CutStream : juce::MemoryInputStream
    {
        // The base class is told not to copy, so the stream reads from the caller's block, which
        // has to outlive it.
        CutStream (const juce::MemoryBlock& data, juce::int64 claimed)
            : juce::MemoryInputStream (data, false), length (claimed)
        {
        }

        juce::int64 getTotalLength() override { return length; }
        juce::int64 length;
    };

    const juce::MemoryBlock data ("0123456789", 10);
    juce::MemoryBlock out;
    // The three streams deliver the same ten bytes and differ in what they claim: the true length,
    // one byte more, and one byte over the document limit. The last is refused for its claim
    // alone.
    CutStream whole (data, 10), cut (data, 11), tooLong (data, maxRecommendedAppsDocumentBytes + 1);
    EXPECT_TRUE (readCappedBody (whole, {}, 100, out));
    EXPECT_EQ (out.getSize(), 10u);
    EXPECT_FALSE (readCappedBody (cut, {}, 100, out));
    // The call before left ten bytes in out, so a size of 0 shows that a failed read empties the
    // block and does not leave a partial or older body.
    EXPECT_EQ (out.getSize(), 0u);
    EXPECT_FALSE (readCappedBody (tooLong, {}, maxRecommendedAppsDocumentBytes, out));

    juce::StringPairArray declared;
    declared.set ("Content-Length", "11");
    // A length of -1 means the stream does not know it, so the Content-Length header has to serve.
    // Its 11 is above the cap of 10, and the body is refused although the ten bytes delivered
    // would fit.
    CutStream unknown (data, -1);
    EXPECT_FALSE (readCappedBody (unknown, declared, 10, out));
}

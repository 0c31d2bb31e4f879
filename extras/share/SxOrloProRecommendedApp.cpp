/*
 * Downloads a list of recommended applications on a background thread and hands the accepted names
 * and icons to the share pop-over. The job reads a count from the list document, then one entry
 * document per index; the entry's blacklist is checked before its icon is taken from the cache or
 * the network. A refused list or a stopped job posts nothing, while a single unreadable entry is
 * just skipped. The job and its entries share one transport, whose lock lets stop() cancel a read
 * from another thread.
 */
#include "extras/share/SxOrloProRecommendedApp.h"

#include "core/files/SxAtomicFile.h"
#include "core/files/SxImageFileLoading.h"
#include "core/properties/SxProductFolder.h"
#include "extras/notifications/SxNotificationFiles.h"
#include "extras/share/SxProShareController.h"

#ifndef VANTROKE_RECOMMENDED_APPS_URL
#define VANTROKE_RECOMMENDED_APPS_URL ""
#endif

juce::String getRecommendedAppsAddress()
{
    return VANTROKE_RECOMMENDED_APPS_URL;
}

// The identifier comes from a downloaded document and becomes part of a path, so separators are
// excluded: "com.a_b-1" passes, "a/b" and "a..b" do not.
bool isValidRecommendedAppFileName (const juce::String& bundleID)
{
    const int length = bundleID.length();
    return length >= 1 && length <= 128 && ! bundleID.contains ("..")
        && bundleID.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-");
}

juce::File getRecommendedAppsCacheFolder()
{
    return getProductFolder().getChildFile ("RecommendedApps");
}

// A missing key counts as 0 and gives an empty list, which is not a refusal. The limit of three
// digits keeps the conversion from overflowing: "032" gives 32, while "33", "-1" and "1000" give
// nothing.
std::optional<int> readRecommendedAppsCount (const juce::String& text)
{
    const auto set = readNotificationPlist (text);

    if (set == nullptr)
        return std::nullopt;

    // The count is read as a whole number of bounded length: it sizes the job's loop.
    const auto value = set->getValue ("amountOfRecommendedApps", "0").trim();

    if (value.isEmpty() || value.length() > 3 || ! value.containsOnly ("0123456789"))
        return std::nullopt;

    const int count = value.getIntValue();
    return count <= maxRecommendedApps ? std::optional<int> (count) : std::nullopt;
}

juce::String getRecommendedAppEntryAddress (const juce::String& listAddress, int index)
{
    // The query and fragment go first, since a slash in them would be taken for the last one of
    // the path: "/apps/list.xml?from=a/b" with index 3 gives "/apps/app3.xml".
    const auto withoutQuery = listAddress.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    return withoutQuery.upToLastOccurrenceOf ("/", true, false) + "app" + juce::String (index) + ".xml";
}

juce::Image decodeRecommendedAppIcon (const void* data, size_t size)
{
    juce::int64 width = 0, height = 0;

    // The declared sides are checked before decoding, so a small file that declares a huge picture
    // costs no pixel memory.
    if (data == nullptr || size == 0 || (juce::int64) size > maxRecommendedAppIconBytes
        || ! readEncodedImageSize (data, size, width, height)
        || width <= 0 || height <= 0 || width > maxRecommendedAppIconSide || height > maxRecommendedAppIconSide)
        return {};

    return decodeNotificationPicture (data, size);
}

//==============================================================================
bool SxRecommendedAppsTransport::fetch (const juce::String& address, bool post, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    return isPermittedNotificationAddress (address) && fetchUrl (juce::URL (address), post, maxBytes, out);
}

void SxRecommendedAppsTransport::stop()
{
    const juce::ScopedLock lock (streamLock);
    stopped = true;

    if (current != nullptr)
        current->cancel();
}

bool SxRecommendedAppsTransport::fetchUrl (const juce::URL& url, bool post, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    juce::WebInputStream stream (url, post);
    stream.withConnectionTimeout (10000).withNumRedirectsToFollow (0);

    {
        const juce::ScopedLock lock (streamLock);

        if (stopped)
            return false;

        current = &stream;
    }

    // connect blocks; stop() may cancel it from another thread meanwhile.
    const bool ok = stream.connect (nullptr) && stream.getStatusCode() == 200
                 && readCappedBody (stream, stream.getResponseHeaders(), maxBytes, out);

    // The pointer is cleared under the lock before the local stream is destroyed, so a late stop()
    // cannot cancel a dead stream. A body that was completed just as stop() came is refused too.
    const juce::ScopedLock lock (streamLock);
    current = nullptr;
    return ok && ! stopped;
}

//==============================================================================
void SxOrloProRecommendedApp::loadFromPropertySet (const SxPropertySet& set)
{
    bundleID = set.getValue ("bundleID", {});
    productName = set.getValue ("productName", {});
    IconURL = set.getValue ("IconURL", {});
    itunesURL = set.getValue ("itunesURL", {});
    DROIDURL = set.getValue ("DROIDURL", {});
    blacklistString = set.getValue ("blacklistString", {});
    blacklist.clear();

    if (blacklistString.isEmpty())
        return;

    // Every "," splits, so a trailing comma leaves one last, empty entry.
    juce::StringArray pieces;
    pieces.addTokens (blacklistString, ",", {});

    for (const auto& piece : pieces)
        blacklist.push_back (piece.trim());
}

// Matches by containment, and case counts: the entry "com.x" matches the host "com.x.pro".
bool SxOrloProRecommendedApp::isBlacklisted() const
{
    const auto host = hostBundleID.trim();

    for (const auto& entry : blacklist)
        if (host.contains (entry))
            return true;

    return false;
}

juce::File SxOrloProRecommendedApp::getCacheFile() const
{
    if (! isValidRecommendedAppFileName (bundleID) || cacheFolder == juce::File())
        return {};

    return cacheFolder.getChildFile (bundleID + ".png");
}

// A cached file that is too large, unreadable or does not decode falls through to the download
// instead of ending the attempt. Failure shows only as an icon that stays null.
void SxOrloProRecommendedApp::loadIcon()
{
    if (isBlacklisted() || icon.isValid() || IconURL.isEmpty())
        return;

    const auto cached = getCacheFile();

    if (cached != juce::File() && cached.existsAsFile() && cached.getSize() <= maxRecommendedAppIconBytes)
    {
        juce::MemoryBlock data;

        if (cached.loadFileAsData (data))
            icon = decodeRecommendedAppIcon (data.getData(), data.getSize());

        if (icon.isValid())
        {
            iconFromCache = true;
            return;
        }
    }

    juce::MemoryBlock data;

    if (transport != nullptr && transport->fetch (IconURL, true, maxRecommendedAppIconBytes, data))
        icon = decodeRecommendedAppIcon (data.getData(), data.getSize());
}

bool SxOrloProRecommendedApp::saveIconToCache()
{
    const auto target = getCacheFile();

    if (! icon.isValid() || target == juce::File() || ! target.getParentDirectory().createDirectory())
        return false;

    return writeFileAtomically (target, 16384, [this] (juce::OutputStream& out)
                                { return juce::PNGImageFormat().writeImageToStream (icon, out); });
}

//==============================================================================
SxRecommendedAppsDownload::SxRecommendedAppsDownload (const juce::String& listAddress, const juce::String& hostId, const juce::File& cache,
                                                      SxProShareController& owner, std::unique_ptr<SxRecommendedAppsTransport> t)
    : juce::Thread ("SxRecommendedAppsDownload"), address (listAddress), hostBundleID (hostId), cacheFolder (cache), controller (&owner),
      transport (t != nullptr ? std::move (t) : std::make_unique<SxRecommendedAppsTransport>())
{
}

// The wait has no time limit and must end before the members are destroyed, because run uses the
// transport and the address.
SxRecommendedAppsDownload::~SxRecommendedAppsDownload()
{
    stop();
    waitForThreadToExit (-1);
}

// The exit flag is set before the read is cancelled: otherwise a cancelled entry could pass for an
// unreadable one, and downloadRecommendedApps could return a shortened list as complete.
void SxRecommendedAppsDownload::stop()
{
    signalThreadShouldExit();
    transport->stop();
}

std::unique_ptr<SxOrloProRecommendedApp> SxRecommendedAppsDownload::readEntry (int index)
{
    juce::MemoryBlock data;

    if (! transport->fetch (getRecommendedAppEntryAddress (address, index), false, maxRecommendedAppsDocumentBytes, data))
        return nullptr;

    const auto set = readNotificationPlist (decodeUtf8Text (data.getData(), data.getSize()));

    if (set == nullptr)
        return nullptr;

    auto app = std::make_unique<SxOrloProRecommendedApp>();
    app->hostBundleID = hostBundleID;
    app->cacheFolder = cacheFolder;
    // Borrowed: the job owns the transport, and run drops its entries before the thread ends.
    app->transport = transport.get();
    app->loadFromPropertySet (*set);
    return app;
}

std::optional<std::vector<std::unique_ptr<SxOrloProRecommendedApp>>> SxRecommendedAppsDownload::downloadRecommendedApps()
{
    juce::MemoryBlock data;

    if (! transport->fetch (address, false, maxRecommendedAppsDocumentBytes, data))
        return std::nullopt;

    const auto count = readRecommendedAppsCount (decodeUtf8Text (data.getData(), data.getSize()));

    if (! count)
        return std::nullopt;

    std::vector<std::unique_ptr<SxOrloProRecommendedApp>> accepted;

    for (int i = 0; i < *count && ! threadShouldExit(); ++i)
    {
        auto app = readEntry (i);

        // A dropped entry costs no icon request.
        if (app == nullptr || app->isBlacklisted())
            continue;

        app->loadIcon();

        // A failed save is ignored: the entry keeps its icon, and a later job has to download it
        // again. An entry whose icon could not be loaded is still accepted.
        if (! app->iconFromCache)
            app->saveIconToCache();

        accepted.push_back (std::move (app));
    }

    if (threadShouldExit())
        return std::nullopt;

    return accepted;
}

void SxRecommendedAppsDownload::run()
{
    auto apps = downloadRecommendedApps();

    // A failed or stopped download leaves the pop-over's list as it was, whereas an empty list is
    // posted and replaces it.
    if (! apps)
        return;

    std::vector<SxProShareRecommendedApp> list;

    for (const auto& app : *apps)
        list.push_back ({ app->productName, app->icon });

    // The pop-over is only touched on the message thread, and only while it exists.
    juce::MessageManager::callAsync ([target = controller, list = std::move (list)]() mutable
                                     {
                                         // The lambda holds its own list and a safe pointer, not
                                         // the job, so it may run after the job is gone. The cast
                                         // gives null when the pop-over no longer exists.
                                         if (auto* share = dynamic_cast<SxProShareController*> (target.getComponent()))
                                         {
                                             share->recommendedApps = std::move (list);
                                             share->triggerAsyncUpdate();
                                         } });
}

#pragma once

#include "core/properties/SxPropertySet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class SxProShareController;
struct SxProShareRecommendedApp;

//==============================================================================
// The maker's list of recommended applications, read from outside: the limits keep a
// document, a count or an icon from sizing anything by itself.

/** The largest list or entry document read (bytes). */
constexpr juce::int64 maxRecommendedAppsDocumentBytes = 256 * 1024;

/** The most entries a list may name; a list naming more (or fewer than 0) is refused. */
constexpr int maxRecommendedApps = 32;

/** The largest encoded icon read, from the network or the cache (bytes). */
constexpr juce::int64 maxRecommendedAppIconBytes = 1024 * 1024;

/** The largest icon decoded, on either side (pixels). */
constexpr int maxRecommendedAppIconSide = 1024;

/** The list's address, a build setting; empty when the program fetches no list. */
juce::String getRecommendedAppsAddress();

/** True when a bundle identifier may name a cache file: 1 to 128 of A-Z, a-z, 0-9, '.',
    '_' and '-', without "..".
*/
bool isValidRecommendedAppFileName (const juce::String& bundleID);

/** The icon cache: the product folder's "RecommendedApps". */
juce::File getRecommendedAppsCacheFolder();

/** The entry count a list document names, or nothing when the text is not a list or
    the count is outside 0..maxRecommendedApps.
*/
std::optional<int> readRecommendedAppsCount (const juce::String& text);

/** The address of entry i: "app<i>.xml" in the folder of the list's address. */
juce::String getRecommendedAppEntryAddress (const juce::String& listAddress, int index);

/** Decodes icon bytes of at most maxRecommendedAppIconBytes whose header declares at most
    maxRecommendedAppIconSide on each side; a null image otherwise.
*/
juce::Image decodeRecommendedAppIcon (const void* data, size_t size);

//==============================================================================
/** How the list, its entries and their icons are read: https only, no redirects, only an
    HTTP 200 answer, at most maxBytes. stop() (from any thread) cancels the read under way
    and refuses every later one, so a job that is told to end ends soon.
*/
class SxRecommendedAppsTransport
{
public:
    virtual ~SxRecommendedAppsTransport() = default;

    /** GET, or POST without a body, of an https address into out. */
    virtual bool fetch (const juce::String& address, bool post, juce::int64 maxBytes, juce::MemoryBlock& out);

    void stop();

protected:
    /** The read itself, for any address the GUI library opens. */
    bool fetchUrl (const juce::URL& url, bool post, juce::int64 maxBytes, juce::MemoryBlock& out);

private:
    juce::CriticalSection streamLock;
    juce::WebInputStream* current = nullptr;
    bool stopped = false;
};

//==============================================================================
/** One recommended application: identity, name, icon, store links and the products in
    which it is not recommended. Filled on the download job's thread, then only read.
*/
class SxOrloProRecommendedApp : public juce::Button::Listener
{
public:
    SxOrloProRecommendedApp() = default;

    /** Reads the six string keys (empty when missing) and splits blacklistString at every
        "," into trimmed entries.
    */
    void loadFromPropertySet (const SxPropertySet& set);

    /** True when this product's identifier (hostBundleID, trimmed) contains an entry of the
        blacklist; an empty entry is contained in every identifier.
    */
    bool isBlacklisted() const;

    /** Unless blacklisted or already loaded: the cached icon when it decodes, else the
        icon POSTed for at IconURL through transport (none without one).
    */
    void loadIcon();

    /** Writes the icon as PNG into the cache, atomically; nothing for a null icon, an
        identifier that may not name a file, or without a cache folder.
    */
    bool saveIconToCache();

    /** The cache file of this entry, or a null file when bundleID may not name one. */
    juce::File getCacheFile() const;

    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    juce::String bundleID, productName;
    juce::Image icon;
    juce::String IconURL, itunesURL, DROIDURL, blacklistString;
    std::vector<juce::String> blacklist;
    bool iconFromCache = false;

    // Set by the job before loadIcon.
    juce::String hostBundleID;
    juce::File cacheFolder;
    SxRecommendedAppsTransport* transport = nullptr;
};

//==============================================================================
/** The download job: reads the list and its entries on a thread of its own, drops the
    entries blacklisted for this product, fills icons from the cache or the network and
    posts the accepted names and icons to the share pop-over (when it still exists), which
    then joins the job. stop() ends it soon. Create and start on the message thread.
*/
class SxRecommendedAppsDownload : public juce::Thread
{
public:
    SxRecommendedAppsDownload (const juce::String& listAddress, const juce::String& hostBundleID, const juce::File& cacheFolder,
                               SxProShareController& controller, std::unique_ptr<SxRecommendedAppsTransport> transport);
    ~SxRecommendedAppsDownload() override;

    /** Asks the job to end and cancels its read under way. Any thread. */
    void stop();

    void run() override;

    /** Reads everything and returns the accepted entries in list order; nothing when
        the list could not be read or was refused. On the job's thread.
    */
    std::optional<std::vector<std::unique_ptr<SxOrloProRecommendedApp>>> downloadRecommendedApps();

private:
    std::unique_ptr<SxOrloProRecommendedApp> readEntry (int index);

    const juce::String address, hostBundleID;
    const juce::File cacheFolder;
    juce::Component::SafePointer<juce::Component> controller;
    const std::unique_ptr<SxRecommendedAppsTransport> transport;
};

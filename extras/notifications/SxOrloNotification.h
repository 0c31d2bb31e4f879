#pragma once

#include "extras/notifications/SxNotificationFiles.h"
#include "widgets/base/SxKitInterfaces.h"

#include <memory>

class SxAdvertisementClass;
class SxImageButton;

//==============================================================================
/** One notification of the maker's feed or of a reminder file: its identifier, picture,
    link and blacklist, the tests that decide whether this application shows it, and the
    clickable picture button. A notification belongs to one thread at a time: the
    notification worker fills it (downloadFeed, prepare), then the message thread builds
    the button and shows it.
*/
class SxOrloNotification : public juce::Button::Listener
{
public:
    /** A notification for the feed at that address (empty for a reminder). */
    explicit SxOrloNotification (const juce::String& feedAddress);
    ~SxOrloNotification() override;

    /** Fetches the feed document (https only, no redirects, at most
        maxNotificationFeedBytes) and reads it with readFeed. Nothing changes when the
        address is empty, the fetch fails or the text is not a feed. Worker thread.
    */
    void downloadFeed();

    /** Takes "notificationID", "imageURL", "navigateToURL" and "blacklist" (empty when
        missing) from feed text, splitting the blacklist at commas into trimmed entries
        (empty pieces count). Returns false, changing nothing, when the text is not
        property-set XML. Any thread.
    */
    bool readFeed (const juce::String& text);

    /** Whether the application's bundle identifier (lower-cased, trimmed) contains any
        blacklist entry (lower-cased, trimmed); an empty entry is in every identifier.
    */
    bool isBlacklisted() const;

    /** Decides whether the notification can be shown and fetches its picture: nothing when
        blacklisted, handled, or with an identifier that names no file; otherwise, without a
        picture, fetches imageURL (https only, at most maxNotificationPictureBytes) and
        decodes it (at most maxNotificationPicturePixels). Returns whether it holds a
        picture and may be shown. Worker thread.
    */
    bool prepare();

    /** Creates the picture button "mainImageButton" (the picture as normal, over and down
        image, rescaled with the button, proportions kept) and listens to it. Nothing
        without a picture. Message thread.
    */
    void buildImageButton();

    /** Fills the members from a reminder file's pairs: the picture from "image" (base-64
        of an encoded picture, at most maxReminderImageChars, decoded only with a non-empty
        "notificationID"), then the texts. The blacklist entries stay empty. Any thread.
    */
    void loadFromPropertySet (const SxPropertySet& set);

    /** Writes the reminder keys in order: "notificationID", "image" (JPEG at quality 0.8 in
        base-64, only with a picture), "blacklist", "notificationURL", "imageURL",
        "navigateToURL", "productID".
    */
    void saveToPropertySet (SxPropertySet& set) const;

    /** The picture was clicked: opens navigateToURL (https only) through callback, then
        the owner dismisses the notification. Message thread.
    */
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    /** Whether the handled list holds this notification. */
    bool isHandled() const;

    SxAdvertisementCallback* callback = nullptr; // not owned
    SxAdvertisementClass* owner = nullptr; // not owned
    SxNotificationFetcher fetcher; // how feed and picture are read (fetchNotificationResource unless replaced)
    juce::String bundleIdentifier; // the application's, copied on the message thread

    juce::String notificationURL, notificationID;
    juce::Image image;
    juce::String imageURL, navigateToURL, productID;
    juce::StringArray blacklistEntries;
    std::unique_ptr<SxImageButton> imageButton;
    juce::String blacklist;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxOrloNotification)
};

/*
 * Fills a notification from the feed or from a reminder's property set, decides whether it may be
 * shown, and answers the click on its picture. For a feed, downloadFeed hands the document to
 * readFeed, prepare runs the tests and fetches the picture, and buildImageButton makes the button
 * from it. A reminder starts with loadFromPropertySet instead, which may already supply the
 * picture. The blacklist test compares against bundleIdentifier, so that must be set before
 * prepare.
 */
#include "extras/notifications/SxOrloNotification.h"

#include "core/properties/SxBase64.h"
#include "extras/notifications/SxAdvertisementClass.h"
#include "widgets/buttons/SxButtons.h"

SxOrloNotification::SxOrloNotification (const juce::String& feedAddress)
    : fetcher (fetchNotificationResource), notificationURL (feedAddress)
{
}

SxOrloNotification::~SxOrloNotification()
{
    // The button is still alive here; as a member it is destroyed only after this body has run.
    if (imageButton != nullptr)
        imageButton->removeListener (this);
}

void SxOrloNotification::downloadFeed()
{
    if (notificationURL.isEmpty() || fetcher == nullptr)
        return;

    juce::MemoryBlock data;

    if (! fetcher (notificationURL, maxNotificationFeedBytes, data))
        return;

    readFeed (decodeUtf8Text (data.getData(), data.getSize()));
}

bool SxOrloNotification::readFeed (const juce::String& text)
{
    const auto set = readNotificationPlist (text);

    if (set == nullptr)
        return false;

    // Members are assigned only once the whole text has been parsed, so a refused document leaves
    // the earlier values in place.
    notificationID = set->getValue ("notificationID");
    imageURL = set->getValue ("imageURL");
    navigateToURL = set->getValue ("navigateToURL");
    blacklist = set->getValue ("blacklist");

    if (blacklist.isNotEmpty())
    {
        juce::StringArray pieces;
        pieces.addTokens (blacklist, ",", {});

        for (const auto& piece : pieces)
            blacklistEntries.add (piece.trim());
    }

    return true;
}

bool SxOrloNotification::isBlacklisted() const
{
    const auto identifier = bundleIdentifier.toLowerCase().trim();

    // An entry matches anywhere in the identifier: "Host" excludes "com.example.host".
    for (const auto& entry : blacklistEntries)
        if (identifier.contains (entry.toLowerCase().trim()))
            return true;

    return false;
}

bool SxOrloNotification::isHandled() const
{
    return isIdentifierHandled (notificationID);
}

bool SxOrloNotification::prepare()
{
    // The blacklist needs no file access, so it is tested first; the identifier's form is checked
    // before isHandled reads the list from disk. A refused notification causes no picture
    // download.
    if (isBlacklisted() || ! isValidNotificationIdentifier (notificationID) || isHandled())
        return false;

    if (! image.isValid() && imageURL.isNotEmpty() && fetcher != nullptr)
    {
        juce::MemoryBlock data;

        if (fetcher (imageURL, maxNotificationPictureBytes, data))
            image = decodeNotificationPicture (data.getData(), data.getSize());
    }

    return image.isValid();
}

void SxOrloNotification::buildImageButton()
{
    // A second call keeps the existing button, so the listener is registered once.
    if (! image.isValid() || imageButton != nullptr)
        return;

    imageButton = std::make_unique<SxImageButton> ("mainImageButton");
    imageButton->setKitImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack, 0.0f);
    imageButton->addListener (this);
}

void SxOrloNotification::loadFromPropertySet (const SxPropertySet& set)
{
    notificationID = set.getValue ("notificationID");

    if (set.containsKey ("image") && notificationID.isNotEmpty())
    {
        const auto text = set.getValue ("image");
        juce::MemoryBlock data;

        // Base-64 spends four characters on three bytes, so the 8388608-byte picture cap allows
        // 11184840 characters including the margin of 32. The length is tested before the decoder
        // runs.
        if (text.length() <= maxReminderImageChars && decodeJuceBase64 (text, data, (size_t) maxNotificationPictureBytes))
            image = decodeNotificationPicture (data.getData(), data.getSize());
    }

    blacklist = set.getValue ("blacklist");
    notificationURL = set.getValue ("notificationURL");
    notificationID = set.getValue ("notificationID");
    imageURL = set.getValue ("imageURL");
    navigateToURL = set.getValue ("navigateToURL");
    productID = set.getValue ("productID");
}

void SxOrloNotification::saveToPropertySet (SxPropertySet& set) const
{
    set.setValue ("notificationID", notificationID);

    if (image.getWidth() > 0 && image.getHeight() > 0)
    {
        // This is only the starting capacity, 65536 bytes for a 512 x 512 picture; the stream
        // grows when the JPEG needs more.
        juce::MemoryOutputStream jpeg ((size_t) (image.getWidth() * image.getHeight() / 4));
        juce::JPEGImageFormat format;
        format.setQuality (0.8f);

        if (format.writeImageToStream (image, jpeg))
            set.setValue ("image", encodeJuceBase64 (jpeg.getData(), jpeg.getDataSize()));
    }

    set.setValue ("blacklist", blacklist);
    set.setValue ("notificationURL", notificationURL);
    set.setValue ("notificationID", notificationID);
    set.setValue ("imageURL", imageURL);
    set.setValue ("navigateToURL", navigateToURL);
    set.setValue ("productID", productID);
}

void SxOrloNotification::buttonClicked (juce::Button*)
{
    // The link was stored as it came from the feed or the file, so its address is tested here,
    // just before use.
    if (callback != nullptr && isPermittedNotificationAddress (navigateToURL))
        callback->openURL (navigateToURL);

    // Comes last because dismiss ends the current notification; no member may be used after it.
    if (owner != nullptr)
        owner->dismiss();
}

// The notification feed and reminder files come from outside: reading either must never
// crash, follow a document type declaration, or decode more than the picture limits allow.

#include "extras/notifications/SxOrloNotification.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) maxNotificationFeedBytes)
        return 0;

    const auto text = decodeUtf8Text (data, size);

    SxOrloNotification feed ({});
    feed.readFeed (text);
    feed.bundleIdentifier = "com.orlomet.vantroke";
    (void) feed.isBlacklisted();
    (void) isValidNotificationIdentifier (feed.notificationID);

    if (const auto set = readNotificationPlist (text))
    {
        SxOrloNotification reminder ({});
        reminder.loadFromPropertySet (*set);

        if ((juce::int64) reminder.image.getWidth() * reminder.image.getHeight() > maxNotificationPicturePixels)
            __builtin_trap();

        SxPropertySet written;
        reminder.saveToPropertySet (written);
    }

    return 0;
}

// The recommended-apps list and its entries come from outside: reading either must never
// crash, and a count or an icon must never pass its limits.

#include "extras/notifications/SxNotificationFiles.h"
#include "extras/share/SxOrloProRecommendedApp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) maxRecommendedAppsDocumentBytes)
        return 0;

    const auto text = decodeUtf8Text (data, size);

    if (const auto count = readRecommendedAppsCount (text); count && (*count < 0 || *count > maxRecommendedApps))
        __builtin_trap();

    (void) getRecommendedAppEntryAddress (text, 31);

    if (const auto set = readNotificationPlist (text))
    {
        SxOrloProRecommendedApp app;
        app.hostBundleID = "com.orlomet.vantroke";
        app.cacheFolder = juce::File ("/nonexistent/RecommendedApps");
        app.loadFromPropertySet (*set);
        (void) app.isBlacklisted();

        // A file name never leaves the cache folder.
        const auto file = app.getCacheFile();

        if (file != juce::File() && file.getParentDirectory() != app.cacheFolder)
            __builtin_trap();
    }

    const auto icon = decodeRecommendedAppIcon (data, size);

    if (icon.getWidth() > maxRecommendedAppIconSide || icon.getHeight() > maxRecommendedAppIconSide)
        __builtin_trap();

    return 0;
}

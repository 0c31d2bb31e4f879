/*
 * Decides whether a help overlay may open and records that it has been shown, with the settings
 * looked up afresh on each call.
 */
#include "extras/wizards/SxShowOnce.h"

#include "widgets/base/SxAppAccess.h"

namespace
{
juce::PropertiesFile* userSettings()
{
    auto* app = getAppComponentAccess();
    return app != nullptr ? app->getUserSettings() : nullptr;
}
} // namespace

bool shouldShowOnce (const juce::String& key, bool forceOpen)
{
    if (forceOpen)
        return true;

    auto* settings = userSettings();
    return settings != nullptr && settings->getBoolValue (key, true);
}

void markShownOnce (const juce::String& key)
{
    // The cast picks the XML overload, which stores an empty value for null.
    if (auto* settings = userSettings())
        settings->setValue (key, static_cast<const juce::XmlElement*> (nullptr));
}

/*
 * Holds the one registered application pointer, which it neither owns nor deletes.
 */
#include "panels/presets/PresetBrowserHost.h"

namespace
{
PresetBrowserHost* currentHost = nullptr;
}

PresetBrowserHost* getPresetBrowserHost() noexcept
{
    return currentHost;
}

void setPresetBrowserHost (PresetBrowserHost* host) noexcept
{
    currentHost = host;
}

#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
// The show-once rule of the framework's help overlays: each overlay reads its key in the
// main settings file (missing: true) and, when it opens, stores the empty value there,
// which reads back as false. Message thread.

/** True when the overlay under key should open: forced, or the key's integer reading is
    not 0 (a missing key counts as true). Without settings only a forced overlay opens.
*/
bool shouldShowOnce (const juce::String& key, bool forceOpen);

/** Stores the empty value under key, so it reads false from now on. Nothing happens
    without settings.
*/
void markShownOnce (const juce::String& key);

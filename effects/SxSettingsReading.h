#pragma once

#include "core/properties/SxPropertySet.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

//==============================================================================
// Readers for settings that arrive from presets and undo states. Stored values are
// text that anyone may have edited, so a number that is not finite (or does not
// fit a float) gives the default, and bytes are limited to 0..255. Any thread.

/** The float under key; the default when the key is missing or the value is not finite. */
inline float readFloatSetting (const juce::PropertySet& set, const juce::String& key, float defaultValue)
{
    const auto value = (float) set.getDoubleValue (key, (double) defaultValue);
    return std::isfinite (value) ? value : defaultValue;
}

/** A byte stored as a number, truncated; missing or non-finite gives 0, others are
    limited to 0..255.
*/
inline uint32_t readByteSetting (const juce::PropertySet& set, const juce::String& key)
{
    const double value = set.getDoubleValue (key, 0.0);

    if (! (value > 0.0))   // also NaN
        return 0;

    return value >= 255.0 ? 255u : (uint32_t) value;
}

/** Restores the nested set stored under key. False, leaving nested alone, when set
    holds nothing under key or the value cannot be read as a nested set.
*/
inline bool readNestedSettings (const juce::PropertySet& set, const juce::String& key, SxPropertySet& nested)
{
    if (! set.containsKey (key))
        return false;

    bool readable = true;
    auto restored = getPropertySetValue (set, key, &readable);

    if (! readable)
        return false;

    nested = restored;
    return true;
}

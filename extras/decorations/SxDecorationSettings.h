#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

//==============================================================================
// Readers for the whole numbers of saved decorations. Saved items are outside input:
// the text is read as a number first, so a value out of the int range (which the GUI
// library's integer reader cannot take) or one that is not finite gives the default.
// Any thread.

/** The whole number under key, truncated; the default when the key is missing, the value
    is not a finite number or it does not fit an int. */
inline int readIntSetting (const juce::PropertySet& set, const juce::String& key, int defaultValue)
{
    if (! set.containsKey (key))
        return defaultValue;

    const double value = std::trunc (set.getDoubleValue (key, (double) defaultValue));

    if (! (value >= (double) std::numeric_limits<int>::min() && value <= (double) std::numeric_limits<int>::max()))
        return defaultValue;

    return (int) value;
}

/** A flag stored as a number: true when it is not 0; the default when missing or unreadable. */
inline bool readFlagSetting (const juce::PropertySet& set, const juce::String& key, bool defaultValue)
{
    return readIntSetting (set, key, defaultValue ? 1 : 0) != 0;
}

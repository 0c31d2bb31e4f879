#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
// The largest image the program makes from outside numbers: the size an image file
// declares, and the output size a caller gives a filter that resizes to it. Such
// sizes above the limit are refused with the same failure as an oversized file
// (each operation documents its own). Any thread.

/** Sets the limit (width x height, at least 1). Default 2^28 pixels. */
void setMaximumImagePixels (juce::int64 maxPixels) noexcept;

/** The limit setMaximumImagePixels gave. */
juce::int64 getMaximumImagePixels() noexcept;

/** True when an image of width x height (each already whole and at least 1) stays
    within getMaximumImagePixels. NaN or infinite sizes never fit. */
bool fitsMaximumImagePixels (double width, double height) noexcept;

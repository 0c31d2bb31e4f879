#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

//==============================================================================
/** The pressure every brush and canvas tool uses for a pointer event.

    A mouse on X11 reports JUCE's default pressure 0 (and some devices a negative value for
    "unknown"), while the brushes take a mouse to press fully: anything not above 0, and
    anything not finite, reads as 1. A pen's reading above 1 is limited to 1. Any thread.
*/
inline float sxToolPressure (float rawPressure) noexcept
{
    if (! std::isfinite (rawPressure) || rawPressure <= 0.0f)
        return 1.0f;

    return rawPressure > 1.0f ? 1.0f : rawPressure;
}

/** sxToolPressure of the event's pressure. */
inline float sxToolPressure (const juce::MouseEvent& e) noexcept
{
    return sxToolPressure (e.pressure);
}

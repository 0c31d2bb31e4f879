#pragma once

//==============================================================================
/**
    A timing log of the start-up, written only when the environment variable
    VANTROKE_STARTUP_LOG is set (to anything but "0"): one line per step on standard
    error, "vantroke-startup <ms> <step>", where ms counts from the process's start as the
    kernel recorded it (10 ms resolution) with a microsecond clock after it. Costs one
    environment read otherwise. Any thread; lines from two threads never interleave.
*/
namespace SxStartupTrace
{
/** True when the log is switched on (read once). */
bool isEnabled() noexcept;

/** Writes one line naming the step, when the log is on. */
void mark (const char* step) noexcept;

/** Marks "first paint" the first time it is called in this process; later calls do
    nothing. The main window calls it when its first picture has been drawn.
*/
void markFirstPaint() noexcept;
} // namespace SxStartupTrace

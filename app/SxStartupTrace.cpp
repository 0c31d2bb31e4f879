#include "app/SxStartupTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace
{
double nowMs (clockid_t clock) noexcept
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** The process's start on the boot clock: /proc/self/stat's 22nd field in clock ticks
    (the name in field 2 may hold blanks, so counting starts after its closing ')').
    Returns a negative value when it cannot be read.
*/
double processStartBootMs() noexcept
{
    char text[1024] = {};
    auto* file = std::fopen ("/proc/self/stat", "r");

    if (file == nullptr)
        return -1.0;

    const auto length = std::fread (text, 1, sizeof (text) - 1, file);
    std::fclose (file);
    text[length] = 0;

    const char* p = std::strrchr (text, ')');

    if (p == nullptr)
        return -1.0;

    // Field 3 follows ") "; field 22 is 19 blanks further on.
    for (int field = 2; field < 22 && p != nullptr; ++field)
        p = std::strchr (p + 1, ' ');

    if (p == nullptr)
        return -1.0;

    const auto ticks = std::strtoull (p + 1, nullptr, 10);
    const auto ticksPerSecond = sysconf (_SC_CLK_TCK);
    return ticksPerSecond > 0 ? (double) ticks * 1000.0 / (double) ticksPerSecond : -1.0;
}

struct TraceState
{
    TraceState()
    {
        const char* value = std::getenv ("VANTROKE_STARTUP_LOG");
        enabled = value != nullptr && *value != 0 && std::strcmp (value, "0") != 0;

        if (enabled)
        {
            startBootMs = processStartBootMs();
            firstMarkMonotonicMs = nowMs (CLOCK_MONOTONIC);
        }
    }

    bool enabled = false;
    double startBootMs = -1.0;
    double firstMarkMonotonicMs = 0.0;
    std::mutex lock;
};

TraceState& state() noexcept
{
    static TraceState s;
    return s;
}

std::atomic<bool> firstPaintMarked { false };
} // namespace

bool SxStartupTrace::isEnabled() noexcept
{
    return state().enabled;
}

void SxStartupTrace::mark (const char* step) noexcept
{
    auto& s = state();

    if (! s.enabled)
        return;

    // Without the kernel's start time the log counts from its own first line.
    const double elapsed = s.startBootMs >= 0.0 ? nowMs (CLOCK_BOOTTIME) - s.startBootMs
                                                : nowMs (CLOCK_MONOTONIC) - s.firstMarkMonotonicMs;
    const std::lock_guard<std::mutex> guard (s.lock);
    std::fprintf (stderr, "vantroke-startup %.1f %s\n", elapsed, step);
    std::fflush (stderr);
}

void SxStartupTrace::markFirstPaint() noexcept
{
    if (isEnabled() && ! firstPaintMarked.exchange (true))
        mark ("first paint");
}

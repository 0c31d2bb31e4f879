#pragma once

// A message-thread timer that records the longest gap between its calls: how long the
// message thread was kept from its timers while something ran.

#include <juce_events/juce_events.h>

#include <algorithm>

namespace benchprobe
{
struct MessageGapProbe : juce::Timer
{
    void timerCallback() override
    {
        const double now = juce::Time::getMillisecondCounterHiRes();

        if (last > 0.0)
            longest = std::max (longest, now - last);

        last = now;
    }

    double last = 0.0, longest = 0.0;
};
} // namespace benchprobe

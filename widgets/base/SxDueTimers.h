#pragma once

#include <juce_events/juce_events.h>

#include <map>

//==============================================================================
/** Due times for the timers of a juce::MultiTimer whose calls must not come before their
    time. JUCE's timer thread counts a newly started timer down from its own last wake-up
    rather than from the start, so a call can come early by as much as that thread had
    already waited: up to a few hundred milliseconds while the message thread is busy.
    Message thread only.
*/
class SxDueTimers
{
public:
    explicit SxDueTimers (juce::MultiTimer& owner) : timers (owner) {}

    /** Starts (or starts again) the owner's timer, due delayMs from now. */
    void start (int timerId, int delayMs);

    /** For a call of the owner's timer: true when it came before its due time, in which
        case the timer is started again for what is left; false when it is due, or was
        not started here.
    */
    bool restartIfEarly (int timerId);

private:
    juce::MultiTimer& timers;
    std::map<int, double> dueMs;

    JUCE_DECLARE_NON_COPYABLE (SxDueTimers)
};

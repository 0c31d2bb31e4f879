/*
 * Stores each timer's due time on the high-resolution clock, so that a call arriving early can be
 * recognised and put off.
 */
#include "widgets/base/SxDueTimers.h"

#include <algorithm>
#include <cmath>

void SxDueTimers::start (int timerId, int delayMs)
{
    dueMs[timerId] = juce::Time::getMillisecondCounterHiRes() + delayMs;
    timers.startTimer (timerId, delayMs);
}

bool SxDueTimers::restartIfEarly (int timerId)
{
    const auto due = dueMs.find (timerId);

    if (due == dueMs.end())
        return false;

    const auto left = due->second - juce::Time::getMillisecondCounterHiRes();

    if (left <= 0.0)
        return false;

    // Rounding up avoids another early call: 2.3 ms left starts a 3 ms timer.
    timers.startTimer (timerId, std::max (1, (int) std::ceil (left)));
    return true;
}

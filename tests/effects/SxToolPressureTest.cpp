// The pressure the brushes and tools read: X11's mouse reports 0, which presses fully.

#include "effects/layers/SxToolPressure.h"

#include <gtest/gtest.h>

#include <limits>

// Only a finite reading above 0 counts as real pressure. Such a reading passes through unchanged,
// even one as small as 0.005, and is capped at 1, so 1.5 gives 1. Zero, negative, NaN and infinite
// readings all give full pressure.
TEST (SxToolPressure, ReadingsWithoutPressurePressFully)
{
    struct Case { float raw, expected; };
    const Case cases[] = {
        { 0.0f, 1.0f },  // X11's mouse (MouseInputSource::defaultPressure)
        { -1.0f, 1.0f }, // a device that reports "unknown"
        { std::numeric_limits<float>::quiet_NaN(), 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { 0.005f, 0.005f },
        { 0.5f, 0.5f },
        { 1.0f, 1.0f },
        { 1.5f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (sxToolPressure (c.raw), c.expected) << c.raw;
}

TEST (SxToolPressure, ReadsTheEventsPressure)
{
    juce::Component target;
    target.setSize (10, 10);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();

    // Builds a synthetic event in which pressure alone varies, so the result below can depend on
    // nothing else. The target component must outlive the events, which hold a pointer to it.
    const auto eventWith = [&] (float pressure)
    {
        return juce::MouseEvent (source, { 2.0f, 3.0f }, {}, pressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, { 2.0f, 3.0f }, now, 1, false);
    };

    EXPECT_FLOAT_EQ (sxToolPressure (eventWith (juce::MouseInputSource::defaultPressure)), 1.0f);
    EXPECT_FLOAT_EQ (sxToolPressure (eventWith (0.25f)), 0.25f);
}

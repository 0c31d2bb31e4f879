#pragma once

// Small helpers of the application's display tests.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstring>

/** A pixel as the images pack it: bytes A, R, G, B in memory order. */
inline uint32_t argb (uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t bytes[4] = { a, r, g, b };
    uint32_t p;
    std::memcpy (&p, bytes, 4);
    return p;
}

/** Writes a component's picture as a PNG into $VANTROKE_SHOT_DIR when that is set, so a
    person can look at what a display test drew; does nothing otherwise. */
inline void saveShotIfAsked (juce::Component& c, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("VANTROKE_SHOT_DIR", {});

    if (dir.isEmpty())
        return;

    const auto file = juce::File (dir).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), out);
}

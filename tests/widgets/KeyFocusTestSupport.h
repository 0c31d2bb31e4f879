#pragma once

// Keys reach the component with the keyboard focus, which a window has only once the display
// server gave it and JUCE saw it arrive: the target takes the focus, and waits for it, before
// each key, which is then delivered before any further event runs.

#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

/** Gives the target the keyboard focus; a loaded machine may need several seconds. */
inline bool takeKeyboardFocus (juce::Component& window, juce::Component& target)
{
    return pumpUntil ([&]
                      {
                          if (! target.hasKeyboardFocus (false))
                          {
                              window.toFront (true);
                              target.grabKeyboardFocus();
                          }
                          return target.hasKeyboardFocus (false); },
                      15000);
}

inline void pressKeyInto (GuiTestWindow& window, juce::Component& target, const juce::KeyPress& key)
{
    ASSERT_TRUE (takeKeyboardFocus (window, target));
    window.pressKey (key);
}

inline void typeInto (GuiTestWindow& window, juce::Component& target, const juce::String& text)
{
    for (auto c : text)
        pressKeyInto (window, target, juce::KeyPress ((int) c, {}, c));
}

#pragma once

// Display tests share one X server, so another test's window may take the keyboard focus
// at any time: the target gets it back before each key, and the key is then delivered
// before any further event runs.

#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

inline bool takeKeyboardFocus (GuiTestWindow& window, juce::Component& target)
{
    return pumpUntil ([&]
                      {
                          if (! target.hasKeyboardFocus (false))
                          {
                              window.toFront (true);
                              target.grabKeyboardFocus();
                          }
                          return target.hasKeyboardFocus (false); });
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

#pragma once

// Display tests share one X server, so another test's window may take the keyboard focus
// at any time: the target gets it back before each key, and the key is then delivered
// before any further event runs. Test processes running side by side take the focus in
// turn under one file lock, so two of them never snatch it back and forth until one gives up.

#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

/** Holds the display's keyboard-focus lock, shared by every test process, while it lives. */
class KeyFocusLock
{
public:
    KeyFocusLock()
    {
        fd = ::open ("/tmp/vantroke-test-keyfocus.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);

        if (fd >= 0)
            while (::flock (fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }

    ~KeyFocusLock()
    {
        if (fd >= 0)
            ::close (fd); // closing drops the lock
    }

    KeyFocusLock (const KeyFocusLock&) = delete;
    KeyFocusLock& operator= (const KeyFocusLock&) = delete;

private:
    int fd = -1;
};

/** Gives the target the keyboard focus; a loaded display may need several seconds. */
inline bool takeKeyboardFocusLocked (juce::Component& window, juce::Component& target)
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

inline bool takeKeyboardFocus (GuiTestWindow& window, juce::Component& target)
{
    const KeyFocusLock lock;
    return takeKeyboardFocusLocked (window, target);
}

inline void pressKeyInto (GuiTestWindow& window, juce::Component& target, const juce::KeyPress& key)
{
    const KeyFocusLock lock; // held until the key has been delivered
    ASSERT_TRUE (takeKeyboardFocusLocked (window, target));
    window.pressKey (key);
}

inline void typeInto (GuiTestWindow& window, juce::Component& target, const juce::String& text)
{
    for (auto c : text)
        pressKeyInto (window, target, juce::KeyPress ((int) c, {}, c));
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Has the windows under a pop-up menu window painted again once it has gone.

    A chosen item closes its menu by destroying the menu's window; the X layer waits for
    that with a round trip that reads the exposures of the windows below into Xlib's queue,
    where nothing wakes the event loop for them, so the menu's pixels stayed on screen until
    the next X event. installGuiLibraryHooks hands every new menu window to this, whichever
    look-and-feel draws it: when the window hides or is deleted, a posted message asks
    every window showing under its area to repaint that area. Message thread.
*/
void repaintUnderMenuWindowWhenClosed (juce::Component& menuWindow);

#pragma once

// The display's own pointer moved and its button pressed as a hand would: events of the X
// server itself (the XTest extension, on a connection of the test's own), for a gesture that
// must stay down while messages run. The server sends the window every event it owed it
// before these ones first, so none of them (a move an earlier step made) can arrive in the
// middle of the gesture and end it. Kept apart from Xlib's headers, which clash with JUCE's.

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <cstdlib>

class DisplayHand
{
public:
    /** Connects to the display the process draws on; see isReady(). */
    DisplayHand()
    {
        auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
        auto* xtst = ::dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_NODELETE);

        if (x11 == nullptr || xtst == nullptr || ! bind (x11, "XOpenDisplay", openDisplay) || ! bind (x11, "XCloseDisplay", closeDisplay)
            || ! bind (x11, "XSync", sync) || ! bind (xtst, "XTestFakeMotionEvent", fakeMotion)
            || ! bind (xtst, "XTestFakeButtonEvent", fakeButton))
            return;

        if (const auto* name = std::getenv ("DISPLAY"))
            display = openDisplay (name);
    }

    ~DisplayHand()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    DisplayHand (const DisplayHand&) = delete;
    DisplayHand& operator= (const DisplayHand&) = delete;

    /** False when libXtst or the display cannot be reached. */
    bool isReady() const { return display != nullptr; }

    /** Moves the pointer to a point of the screen and presses the left button there. */
    void pressAt (juce::Point<int> screenPosition)
    {
        // The window's own connection may still hold a move of its own unsent: it goes first.
        juce::Desktop::getMousePosition();
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        fakeButton (display, 1, 1, 0);
        sync (display, 0);
    }

    /** Releases the left button where the pointer is. */
    void release()
    {
        fakeButton (display, 1, 0, 0);
        sync (display, 0);
    }

private:
    template <typename Function>
    static bool bind (void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function> (::dlsym (library, name));
        return function != nullptr;
    }

    // Xlib's Display* is passed as the pointer it is; Bool and Status are int.
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    int (*sync) (void*, int) = nullptr;
    int (*fakeMotion) (void*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (void*, unsigned int, int, unsigned long) = nullptr;
    void* display = nullptr;
};

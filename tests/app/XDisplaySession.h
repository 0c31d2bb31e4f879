#pragma once

// An X server of a test's own (Xvfb) and a user's hands on it: real pointer and key events
// through the XTest extension, and the screen's pixels read back. Kept apart from JUCE's
// headers: Xlib's macros (None, Bool, Status) would clash with them.

#include "tests/guilib/PrivateXServer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** A rectangle of the screen in root-window coordinates. */
struct XScreenRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** A private Xvfb started on a free display number, with a client connection to it. The
    server ends with the object. Every call runs on the caller's thread.
*/
class XDisplaySession
{
public:
    /** Starts Xvfb with a screen of the size; null (with the reason in `failure`) when the
        server or the X libraries cannot be reached.
    */
    static std::unique_ptr<XDisplaySession> start (int width, int height, std::string& failure);

    ~XDisplaySession();

    XDisplaySession (const XDisplaySession&) = delete;
    XDisplaySession& operator= (const XDisplaySession&) = delete;

    /** The DISPLAY value of the server, e.g. ":12". */
    const std::string& getDisplayName() const { return server.getDisplayName(); }

    /** The shown top-level window whose title contains `title` (the largest such one), as
        its rectangle on the screen; false when none is mapped.
    */
    bool findWindow (const std::string& title, XScreenRect& bounds);

    /** Moves the pointer to (x, y) and clicks the left button there. */
    void click (int x, int y);

    /** Presses the left button at `from`, moves in steps to `to`, releases there. */
    void drag (int fromX, int fromY, int toX, int toY);

    /** The steps of a drag on their own, for a look while the button is held: press the
        left button at (x, y); move in steps from one point to another; release.
    */
    void pressButton (int x, int y);
    void moveHeld (int fromX, int fromY, int toX, int toY);
    void releaseButton();

    /** Moves the pointer without a button. */
    void movePointer (int x, int y);

    /** Presses and releases the key named by its X keysym name ("Return", "Escape", "s"),
        with Control held when `control` is set and Shift when `shift` is.
    */
    void pressKey (const std::string& keysymName, bool control = false, bool shift = false);

    /** Types the text (printable ASCII), with Shift where the key map needs it. */
    void typeText (const std::string& text);

    /** Reads the screen's pixels in the rectangle as 0xRRGGBB row by row; false when the
        rectangle is not on the screen.
    */
    bool readPixels (const XScreenRect& area, std::vector<std::uint32_t>& rgb);

    /** Writes the whole screen as a binary PPM (for a look when a check fails). */
    bool saveScreenshot (const std::string& path);

private:
    XDisplaySession() = default;
    void sendKey (unsigned int keycode, bool down);
    bool titleContains (unsigned long window, const std::string& text);
    void flush();

    struct Library;
    std::unique_ptr<Library> x;
    PrivateXServer server; // declared first: it ends after the connection to it
    void* display = nullptr;
};

// The program loads libX11 itself at run time, so the tests reach libX11 and libXtst the
// same way instead of linking them.

#include "tests/app/XDisplaySession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// Gives a test its own X server, plays a user's pointer and keys on it and reads its screen back.
// start() resolves the Xlib and XTest functions at run time, launches the server and connects; it
// hands out a session only when all three worked, so the other methods use the function pointers
// and the connection unchecked. Each fake event is followed by a sync and a short sleep, giving
// the application time to react. Held buttons and keys live in the server, so a press needs its
// release.
struct XDisplaySession::Library
{
    void* x11 = nullptr;
    void* xtst = nullptr;

    // The signatures must match Xlib's own: the cast in bind() checks nothing, so a wrong one
    // would compile and fail only when called.
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Window (*defaultRoot) (Display*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*freeData) (void*) = nullptr;
    Status (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Bool (*translate) (Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    Status (*getTextProperty) (Display*, Window, XTextProperty*, Atom) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    KeyCode (*keysymToKeycode) (Display*, KeySym) = nullptr;
    KeySym (*stringToKeysym) (const char*) = nullptr;
    KeySym* (*getKeyboardMapping) (Display*, KeyCode, int, int*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    Bool (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    Bool (*fakeButton) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    Bool (*fakeKey) (Display*, unsigned int, Bool, unsigned long) = nullptr;

    template <typename Function>
    static bool bind (void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
        return function != nullptr;
    }

    bool load()
    {
        // RTLD_NODELETE keeps both libraries mapped until the process ends, so the bound pointers
        // stay valid; the handles are not closed here.
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
        xtst = dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_NODELETE);

        if (x11 == nullptr || xtst == nullptr)
            return false;

        // The chain stops at the first name not found, leaving the later pointers null; start()
        // then drops the session, so a half-bound table is not used.
        return bind (x11, "XOpenDisplay", openDisplay) && bind (x11, "XCloseDisplay", closeDisplay)
               && bind (x11, "XDefaultRootWindow", defaultRoot) && bind (x11, "XQueryTree", queryTree)
               && bind (x11, "XFree", freeData) && bind (x11, "XGetWindowAttributes", getAttributes)
               && bind (x11, "XTranslateCoordinates", translate) && bind (x11, "XGetTextProperty", getTextProperty)
               && bind (x11, "XInternAtom", internAtom)
               && bind (x11, "XGetImage", getImage) && bind (x11, "XKeysymToKeycode", keysymToKeycode)
               && bind (x11, "XStringToKeysym", stringToKeysym) && bind (x11, "XGetKeyboardMapping", getKeyboardMapping)
               && bind (x11, "XSync", sync) && bind (xtst, "XTestFakeMotionEvent", fakeMotion)
               && bind (xtst, "XTestFakeButtonEvent", fakeButton) && bind (xtst, "XTestFakeKeyEvent", fakeKey);
    }
};

namespace
{
void pause (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

/** The modifier keys' keysyms. */
constexpr KeySym shiftKeysym = 0xffe1;
constexpr KeySym controlKeysym = 0xffe3;
} // namespace

// Loads the libraries before launching the server, so a machine without them fails early. On a
// failure the local session is destroyed on return, its server member with it.
std::unique_ptr<XDisplaySession> XDisplaySession::start (int width, int height, std::string& failure)
{
    std::unique_ptr<XDisplaySession> session (new XDisplaySession());
    session->x = std::make_unique<Library>();

    if (! session->x->load())
    {
        failure = "libX11 or libXtst cannot be loaded";
        return {};
    }

    if (! session->server.start (width, height, failure))
        return {};

    // The server writes its number once it listens.
    session->display = session->x->openDisplay (session->server.getDisplayName().c_str());

    if (session->display == nullptr)
    {
        failure = "cannot connect to " + session->server.getDisplayName();
        return {};
    }

    return session;
}

// Runs before the members are destroyed, so the connection closes while the server member and the
// function table still exist. The display is null if start() gave up before connecting.
XDisplaySession::~XDisplaySession()
{
    if (display != nullptr)
        x->closeDisplay (static_cast<Display*> (display));
}

bool XDisplaySession::titleContains (unsigned long window, const std::string& text)
{
    // The GUI library sets the title in UTF-8 (_NET_WM_NAME), which XFetchName does not read.
    auto* d = static_cast<Display*> (display);
    // False lets the server create the atom if it does not exist yet. When the first title is
    // absent or does not match, the second is still tried.
    const Atom names[] = { x->internAtom (d, "_NET_WM_NAME", False), 39 /* WM_NAME */ };

    for (const auto name : names)
    {
        XTextProperty property {};

        if (x->getTextProperty (d, (Window) window, &property, name) == 0 || property.value == nullptr)
            continue;

        const std::string title (reinterpret_cast<const char*> (property.value), property.nitems);
        x->freeData (property.value);

        if (title.find (text) != std::string::npos)
            return true;
    }

    return false;
}

// Looks only at the root's direct children and leaves `bounds` untouched when it returns false.
// Matches of 200x100 and 800x600 have areas 20000 and 480000, so the second wins in either order;
// of equal areas the first listed stays.
bool XDisplaySession::findWindow (const std::string& title, XScreenRect& bounds)
{
    auto* d = static_cast<Display*> (display);
    const Window root = x->defaultRoot (d);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (x->queryTree (d, root, &rootReturn, &parent, &children, &count) == 0)
        return false;

    bool found = false;
    long largest = 0;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        if (x->getAttributes (d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        const bool matches = titleContains (children[i], title);
        const long area = (long) attributes.width * attributes.height;

        if (! matches || area <= largest)
            continue;

        int left = 0, top = 0;
        Window child = 0;
        // Translating the window's own (0, 0) gives the origin of its contents inside any border,
        // which fits the width and height, as they leave the border out too.
        x->translate (d, children[i], root, 0, 0, &left, &top, &child);
        bounds = { left, top, attributes.width, attributes.height };
        largest = area;
        found = true;
    }

    if (children != nullptr)
        x->freeData (children);

    return found;
}

void XDisplaySession::flush()
{
    // XSync sends the buffered requests and waits until the server has processed them; False keeps
    // queued events instead of discarding them.
    x->sync (static_cast<Display*> (display), False);
}

void XDisplaySession::movePointer (int px, int py)
{
    // Screen -1 means the one the pointer is already on, and the last 0 asks for no delay.
    x->fakeMotion (static_cast<Display*> (display), -1, px, py, 0);
    flush();
    pause (30);
}

void XDisplaySession::click (int px, int py)
{
    movePointer (px, py);
    x->fakeButton (static_cast<Display*> (display), 1, True, 0);
    flush();
    pause (60);
    x->fakeButton (static_cast<Display*> (display), 1, False, 0);
    flush();
    pause (60);
}

void XDisplaySession::drag (int fromX, int fromY, int toX, int toY)
{
    pressButton (fromX, fromY);
    moveHeld (fromX, fromY, toX, toY);
    releaseButton();
}

void XDisplaySession::pressButton (int px, int py)
{
    movePointer (px, py);
    x->fakeButton (static_cast<Display*> (display), 1, True, 0);
    flush();
    pause (60);
}

void XDisplaySession::moveHeld (int fromX, int fromY, int toX, int toY)
{
    constexpr int steps = 10;

    // Multiplying before dividing avoids losing the fraction early: from 100 to 125, step 1 gives
    // 100 + 25 / 10 = 102 and step 10 lands exactly on 125. The start point itself is not sent.
    for (int step = 1; step <= steps; ++step)
        movePointer (fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
}

void XDisplaySession::releaseButton()
{
    x->fakeButton (static_cast<Display*> (display), 1, False, 0);
    flush();
    pause (60);
}

void XDisplaySession::sendKey (unsigned int keycode, bool down)
{
    x->fakeKey (static_cast<Display*> (display), keycode, down ? True : False, 0);
    flush();
    pause (15);
}

void XDisplaySession::pressKey (const std::string& keysymName, bool control, bool shift)
{
    auto* d = static_cast<Display*> (display);
    // A keycode names a key, not a character: "s" and "S" give the same one, so the case comes
    // from `shift` alone.
    const auto keycode = x->keysymToKeycode (d, x->stringToKeysym (keysymName.c_str()));
    const auto controlKey = x->keysymToKeycode (d, controlKeysym);
    const auto shiftKey = x->keysymToKeycode (d, shiftKeysym);

    if (control)
        sendKey (controlKey, true);

    if (shift)
        sendKey (shiftKey, true);

    sendKey (keycode, true);
    sendKey (keycode, false);

    // Modifiers go up only after the key, in reverse order, so the key is seen with them held and
    // neither stays down for later input.
    if (shift)
        sendKey (shiftKey, false);

    if (control)
        sendKey (controlKey, false);

    pause (30);
}

void XDisplaySession::typeText (const std::string& text)
{
    auto* d = static_cast<Display*> (display);
    const auto shiftKey = x->keysymToKeycode (d, shiftKeysym);

    for (const char c : text)
    {
        // Printable ASCII keysyms are the characters' own codes.
        const auto keysym = (KeySym) (unsigned char) c;
        const auto keycode = x->keysymToKeycode (d, keysym);

        if (keycode == 0)
            continue;

        int perCode = 0;
        KeySym* mapping = x->getKeyboardMapping (d, keycode, 1, &perCode);
        // The first entry of a key's mapping is what it gives without Shift. For 'A' that is 'a'
        // (0x61, not 0x41), so Shift is held; for 'a' they are equal and it is not.
        const bool needsShift = mapping != nullptr && perCode > 0 && mapping[0] != keysym;

        if (mapping != nullptr)
            x->freeData (mapping);

        if (needsShift)
            sendKey (shiftKey, true);

        sendKey (keycode, true);
        sendKey (keycode, false);

        if (needsShift)
            sendKey (shiftKey, false);
    }

    pause (30);
}

bool XDisplaySession::readPixels (const XScreenRect& area, std::vector<std::uint32_t>& rgb)
{
    // Cleared first, so a false return leaves the vector empty rather than holding an older
    // picture.
    rgb.clear();

    if (area.width <= 0 || area.height <= 0)
        return false;

    auto* d = static_cast<Display*> (display);
    auto* image = x->getImage (d, x->defaultRoot (d), area.x, area.y, (unsigned int) area.width, (unsigned int) area.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return false;

    rgb.reserve ((size_t) area.width * (size_t) area.height);

    // Pixel (column, row) ends up at index row * width + column. XGetPixel and XDestroyImage are
    // macros that call through the image's own function pointers, so they need no entry in the
    // library table.
    for (int row = 0; row < area.height; ++row)
        for (int column = 0; column < area.width; ++column)
            rgb.push_back ((std::uint32_t) (XGetPixel (image, column, row) & 0xffffff));

    XDestroyImage (image);
    return true;
}

bool XDisplaySession::saveScreenshot (const std::string& path)
{
    auto* d = static_cast<Display*> (display);
    XWindowAttributes attributes {};

    if (x->getAttributes (d, x->defaultRoot (d), &attributes) == 0)
        return false;

    std::vector<std::uint32_t> rgb;

    if (! readPixels ({ 0, 0, attributes.width, attributes.height }, rgb))
        return false;

    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        return false;

    std::fprintf (file, "P6\n%d %d\n255\n", attributes.width, attributes.height);

    for (const auto value : rgb)
    {
        // PPM wants red, green, blue in that order, so 0x123456 is written as 0x12, 0x34, 0x56;
        // the casts keep just the low byte of each shift.
        const unsigned char bytes[] = { (unsigned char) (value >> 16), (unsigned char) (value >> 8), (unsigned char) value };
        std::fwrite (bytes, 1, 3, file);
    }

    return std::fclose (file) == 0;
}

// Kept apart from JUCE's headers: Xlib's macros (None, Bool, Status) would clash with them.

#include "tests/app/ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

// Copies a rectangle of the root window into rgb, with the Xlib functions it calls looked up by
// name in a library opened at run time. The vector is emptied first and filled only from a fetched
// image, so a failure at any step returns false with no pixels. Pixel (column, row) lands at index
// row * width + column.
bool readScreenPixels (int x, int y, int width, int height, std::vector<std::uint32_t>& rgb)
{
    rgb.clear();

    // The program loads libX11 itself at run time, so the tests do not link it either.
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);

    if (library == nullptr || width <= 0 || height <= 0)
        return false;

    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using RootWindowOf = Window (*) (Display*);
    using GetImage = XImage* (*) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);

    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
    const auto rootWindowOf = reinterpret_cast<RootWindowOf> (dlsym (library, "XDefaultRootWindow"));
    const auto getImage = reinterpret_cast<GetImage> (dlsym (library, "XGetImage"));

    if (openDisplay == nullptr || closeDisplay == nullptr || rootWindowOf == nullptr || getImage == nullptr)
        return false;

    auto* display = openDisplay (nullptr);

    if (display == nullptr)
        return false;

    auto* image = getImage (display, rootWindowOf (display), x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    if (image != nullptr)
    {
        rgb.reserve ((size_t) width * (size_t) height);

        // XGetPixel and XDestroyImage are Xutil.h macros that call through pointers held in the
        // image, so they need no lookup above. The mask keeps the low 24 bits: 0xff336699 is
        // stored as 0x336699.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                rgb.push_back ((std::uint32_t) (XGetPixel (image, column, row) & 0xffffff));

        XDestroyImage (image);
    }

    closeDisplay (display);
    return ! rgb.empty();
}

// A Send To program's desktop entry and icon come from a folder other software fills:
// reading either must never crash or decode a picture beyond the icon limits.

#include "extras/notifications/SxNotificationFiles.h"
#include "extras/sendto/SxProShareSendToAppController.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    (void) readDesktopEntryIcon (decodeUtf8Text (data, size));

    const auto icon = decodeAppIconPng (data, size);

    if (icon.isValid() && (icon.getWidth() > 1024 || icon.getHeight() > 1024))
        __builtin_trap();

    return 0;
}

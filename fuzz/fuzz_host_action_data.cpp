// The host's action data (the settings of an earlier edit): any bytes are read as an XML
// property set with settings, or refused leaving the settings as they were.

#include "app/host/HostHandOff.h"
#include "core/properties/SxPropertySet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SxPropertySet settings;
    settings.setValue ("Kept", 1);

    if (readHostActionData (data, size, settings).failed())
    {
        if (settings.getAllProperties().size() != 1 || settings.getIntValue ("Kept") != 1)
            __builtin_trap();

        return 0;
    }

    if (settings.getAllProperties().size() == 0)
        __builtin_trap();

    // What was read writes out and reads back.
    const auto again = makeHostActionData (settings);
    SxPropertySet reread;

    if (again.isNotEmpty() && readHostActionData (again.toRawUTF8(), again.getNumBytesAsUTF8(), reread).failed())
        __builtin_trap();

    return 0;
}

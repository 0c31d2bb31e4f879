// Property-set files ("PROP" plain or "CPRP" zlib-compressed) as they lie on disk:
// reading must stop at damage, report it, and never expand a compressed body
// beyond the limit it is given.

#include "core/properties/SxPropertySet.h"
#include "core/properties/SxPropertySetFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    SxPropertySet set;
    readPropertySetFile (in, set, 64 << 20); // a smaller limit than the program's keeps runs fast

    return 0;
}

// The byte form of a property set as it arrives inside presets, projects and the
// resource archive's index: it must load what is valid, never read out of bounds,
// and whatever it loads must write back and read again to the same pairs.

#include "core/properties/SxPropertySet.h"
#include "core/properties/SxPropertySetFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    SxPropertySet set;
    set.readFromStream (in);

    const auto bytes = propertySetToBytes (set);
    juce::MemoryInputStream again (bytes, false);
    SxPropertySet reread;

    if (! reread.readFromStream (again) || reread.getAllProperties().size() != set.getAllProperties().size())
        __builtin_trap();

    return 0;
}

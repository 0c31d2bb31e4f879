// Property-set XML as stored in nested values, built-in presets and downloaded
// property sets, images included: parsing and restoring must never crash, allocate
// without bound or follow a document type declaration, and a restored set must
// build its XML form again.

#include "core/properties/SxPropertySet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;

    const auto xml = parsePropertySetXml (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    if (xml == nullptr)
        return 0;

    SxPropertySet set;
    set.restoreFromPlistXml (*xml);
    set.restoreFromPlistXml (*xml); // a second restore must not list an image twice

    if (set.images.size() != set.imagePaths.size() || set.alphaImages.size() != set.alphaImagePaths.size())
        __builtin_trap();

    if (const auto rebuilt = set.createPlistXml())
        rebuilt->toString();

    return 0;
}

// Property-set XML as stored in nested values, built-in presets and downloaded
// property sets, images included: parsing and restoring must never crash, allocate
// without bound or follow a document type declaration, and a restored set must
// build its XML form again. Parsing with every base-64 run set aside must give the
// library parser's own tree.

#include "core/properties/SxPropertySet.h"
#include "core/properties/SxXmlDocumentParser.h"
#include "core/properties/SxXmlSanitiser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;

    const auto xml = parsePropertySetXml (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    if (xml == nullptr)
        return 0;

    // The text passed the refusals, so the library parser may read it directly.
    const auto text = makeParsableXmlText (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));
    const auto runsSetAside = parseXmlDocument (text, 1);

    if (runsSetAside == nullptr || ! runsSetAside->isEquivalentTo (xml.get(), false))
        __builtin_trap();

    SxPropertySet set;
    set.restoreFromPlistXml (*xml);
    set.restoreFromPlistXml (*xml); // a second restore must not list an image twice

    if (set.images.size() != set.imagePaths.size() || set.alphaImages.size() != set.alphaImagePaths.size())
        __builtin_trap();

    if (const auto rebuilt = set.createPlistXml())
        rebuilt->toString();

    return 0;
}

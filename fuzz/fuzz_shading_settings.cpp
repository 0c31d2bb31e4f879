// Shading settings as they arrive from a preset or an undo state: the nested plist
// text under the shading's key. Loading must never crash or allocate without bound,
// and whatever loads must light and shadow a small picture safely.

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;

    SxPropertySet parent;
    setPropertyString (parent, "shading", juce::String::fromUTF8 ((const char*) data, (int) size));

    SxShading shading;
    shading.loadFromPropertySet (parent, "shading");

    // Settings far outside anything the panels produce still render, only slowly:
    // keep the fuzzer's pictures tiny and its shadows short.
    for (auto* light : shading.lights)
    {
        light->shadowRadius = juce::jlimit (-50.0f, 50.0f, light->shadowRadius);
        light->shadowHeight = juce::jlimit (-1000.0f, 1000.0f, light->shadowHeight);
    }

    constexpr int size16 = 16;
    SxImageRgbaBytes image (size16, size16);

    for (int i = 0; i < size16 * size16; ++i)
        image.pixels[i] = (i % 5 == 0) ? 0u : 0x8040c0ffu + (uint32_t) i;

    auto map = SxHeightMap::create (size16, size16);

    for (int i = 0; i < size16 * size16; ++i)
        map->data[i] = (float) ((i * 7) % 11) * 0.1f;

    SxMaterial material;
    material.setHeightMap (map.get(), false);
    shading.prepareLights (image, &material, true);
    shading.shade (image, image, nullptr, *map, material, 1.0f);
    shading.renderShadows (image, nullptr, *map, nullptr, 1.0f, 1.0f, true);

    SxPropertySet saved;
    shading.saveToPropertySet (saved, "shading");
    return 0;
}

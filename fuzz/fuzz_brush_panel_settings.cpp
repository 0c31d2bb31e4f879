// The brush panel's saved settings as a layer's property set brings them (a preset, an
// undo state, a saved project): loading must never crash, and whatever loads must stay
// inside what the panel shows and load again to the same values once saved.

#include "core/properties/SxPropertySet.h"
#include "core/properties/SxXmlDocumentParser.h"
#include "masks/addons/BrushPointListAddonEffectUI.h"

#include <cmath>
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

    BrushPointListAddonEffectUI addon (nullptr, false);
    addon.loadFromPropertySet (set, nullptr);

    const float size0 = BrushPointListAddon::brushSize, opacity0 = BrushPointListAddon::brushOpacity;
    const int tool0 = addon.selectedTool;

    if (! std::isfinite (size0) || size0 < 0.0f || size0 > 250.0f || ! std::isfinite (opacity0) || opacity0 < 0.0f
        || opacity0 > 1.0f || (tool0 != 0 && tool0 != 1))
        __builtin_trap();

    SxPropertySet saved;
    addon.saveToPropertySet (saved, nullptr);
    addon.loadFromPropertySet (saved, nullptr);

    // Saved with six significant digits: the reload may differ in the last of them.
    if (std::abs (BrushPointListAddon::brushSize - size0) > 1.0e-3f || std::abs (BrushPointListAddon::brushOpacity - opacity0) > 1.0e-5f
        || addon.selectedTool != tool0)
        __builtin_trap();

    return 0;
}

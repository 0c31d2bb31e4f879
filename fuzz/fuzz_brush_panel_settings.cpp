// The brush panels' saved settings as a layer's property set brings them (a preset, an
// undo state, a saved project), read by the point-list brush add-on and by the hand-tint
// add-ons: loading must never crash, and whatever loads must stay inside what the panels
// and keys can show and load again to the same values once saved.

#include "core/properties/SxPropertySet.h"
#include "core/properties/SxXmlDocumentParser.h"
#include "masks/addons/BrushPointListAddonEffectUI.h"
#include "masks/addons/HandTintBrushPointListAddon.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
void checkHandTintSettings (const SxPropertySet& set)
{
    using Addon = HandTintBrushPointListAddon;
    HandTintColorizeBrushPointListAddon addon (nullptr, false);
    addon.brushColour = 0x000000abu; // the alpha is neither saved nor loaded
    addon.loadFromPropertySet (set, nullptr);

    const float size0 = Addon::brushSize, opacity0 = Addon::brushOpacity;
    const int tool0 = Addon::selectedTool;
    const uint32_t colour0 = addon.brushColour;
    const juce::String palette0 = addon.paletteName;

    if (! std::isfinite (size0) || size0 < 0.0f || size0 > 250.0f || ! std::isfinite (opacity0) || opacity0 < 0.0f || opacity0 > 1.0f
        || tool0 < -1 || tool0 > 2 || (colour0 & 0xffu) != 0xabu || palette0.isEmpty() || palette0.length() > Addon::maxPaletteNameLength)
        __builtin_trap();

    SxPropertySet saved;
    addon.saveToPropertySet (saved, nullptr);
    addon.loadFromPropertySet (saved, nullptr);

    if (std::abs (Addon::brushSize - size0) > 1.0e-3f || std::abs (Addon::brushOpacity - opacity0) > 1.0e-5f || Addon::selectedTool != tool0
        || addon.brushColour != colour0 || addon.paletteName != palette0)
        __builtin_trap();
}
} // namespace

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

    checkHandTintSettings (set);
    return 0;
}

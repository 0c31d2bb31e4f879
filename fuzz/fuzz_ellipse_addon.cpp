// The ellipse add-on's stored ellipses as they arrive with a layer, a project or an undo
// state: one selector byte, then the byte form of a property set, loaded onto a working
// picture whose size the selector picks (none, the usual preview, a tiny one, a large one).
// The count, the keys and their numbers are outside input: loading must never crash or run
// long, must keep every ellipse finite with radii of at least one pixel, and what loads must
// render a mask, save and load again to the same count.

#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "masks/addons/EllipseAddon.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
struct WorkingHost : LayerCallback
{
    SxImageRgbaBytes* getSourceImage() override { return image; }
    SxImageRgbaBytes* getOriginalImage() override { return nullptr; }
    void repaintDocument() override {}
    void saveUndoState() override {}
    void setCurrentTool (SxTool*) override {}

    SxImageRgbaBytes* image = nullptr;
};

/** The working pictures, made once (only their sizes are read). */
SxImageRgbaBytes* workingPicture (int which)
{
    static SxImageRgbaBytes preview (1101, 825), tiny (3, 2), large (6000, 4000);
    SxImageRgbaBytes* pictures[] = { nullptr, &preview, &tiny, &large };
    return pictures[which & 3];
}

void checkRanges (const EllipseAddon& addon)
{
    if (addon.ellipses.size() > (size_t) EllipseAddon::maxStoredEllipses)
        __builtin_trap();

    for (const auto& e : addon.ellipses)
        if (! std::isfinite (e.center.x) || ! std::isfinite (e.center.y) || ! std::isfinite (e.angle) || ! (e.radii.x >= 1.0f)
            || ! (e.radii.y >= 1.0f) || ! std::isfinite (e.radii.x) || ! std::isfinite (e.radii.y))
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The GUI library stays up until the process ends (see fuzz_fun_item_settings.cpp).
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    (void) gui;

    if (size < 1 || size > 65536)
        return 0;

    const uint8_t selector = data[0];
    juce::MemoryInputStream in (data + 1, size - 1, false);
    SxPropertySet set;
    set.readFromStream (in);

    WorkingHost host;
    host.image = workingPicture (selector);

    Layer layer;
    layer.setLayerCallback (&host);
    auto* addon = new EllipseAddon (&layer); // the layer owns it
    addon->loadFromPropertySet (set, nullptr);
    checkRanges (*addon);

    // A small mask of whatever loaded.
    addon->setInvert ((selector & 4) != 0);
    SxImageRgbaBytes composite (24, 16);
    LayerRenderContext ctx;
    ctx.compositeImage = &composite;
    addon->render (ctx);

    SxPropertySet saved;
    addon->saveToPropertySet (saved, nullptr);
    const auto count = addon->ellipses.size();
    addon->loadFromPropertySet (saved, nullptr);
    checkRanges (*addon);

    if (addon->ellipses.size() != count && count > 0)
        __builtin_trap();

    return 0;
}

// Stored brush strokes and stamp lists as they arrive in settings: the byte form of a
// property set holding the mask generator's "StrokeCount" / "Stroke_<i>" blobs and a
// stamp list under "sprites". Counts, blob sizes and records are outside input: loading
// must stay bounded in time and memory, and whatever loads must rescale, save and load
// again without undefined behaviour. CPU only: nothing is drawn.

#include "brushes/masks/BrushMaskGenerator.h"
#include "brushes/sprites/Sprite.h"
#include "core/properties/SxPropertySet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SxPropertySet set;
    juce::MemoryInputStream input (data, size, false);
    set.readFromStream (input);

    BrushMaskGenerator generator (nullptr);
    generator.loadFromPropertySet (set, "strokes");

    for (int mode : { 1, 2, 3, 4 })
        generator.rescaleStrokes ({ 64.0f, 48.0f }, { 100.0f, 100.0f }, mode);

    SxPropertySet saved;
    generator.saveToPropertySet (saved, "strokes");
    BrushMaskGenerator reloaded (nullptr);
    reloaded.loadFromPropertySet (saved, "strokes");

    SpriteList list;
    list.loadFromPropertySet (set, "sprites");

    for (auto& stamp : list.stamps)
        stamp->scale (0.5f);

    list.saveToPropertySet (saved, "sprites");
    SpriteList again;
    again.loadFromPropertySet (saved, "sprites");
    return 0;
}

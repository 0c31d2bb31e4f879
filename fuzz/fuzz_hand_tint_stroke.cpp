// Stored hand-tint strokes as they arrive with a layer, a project or an undo state: the
// byte form of the stroke's own set (its line, colours, mask colours and diameter block),
// stored under a key the way the add-ons store it and loaded from there. Counts, blocks
// and numbers are outside input: loading must stay bounded, the lists within what the
// data can hold, and what loads must rescale, save and load again to the same lists.

#include "core/properties/SxPropertySet.h"
#include "masks/addons/SxHandTintStroke.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;

    SxPropertySet nested;
    juce::MemoryInputStream input (data, size, false);
    nested.readFromStream (input);

    SxPropertySet outer;
    setPropertySetValue (outer, "stroke", nested);

    SxHandTintStroke stroke;
    if (stroke.loadFromPropertySet (outer, "stroke") != SxStroke::LoadResult::loaded)
        return 0;

    // Every mask colour needs a pair of the set; a diameter beyond the line's points
    // needs four bytes of the input.
    if (stroke.colorMaskColors.size() > (size_t) nested.getAllProperties().size()
        || stroke.brushDiameterList.size() > std::max (stroke.mLine.size(), size))
        __builtin_trap();

    stroke.rescale ({ 640.0f, 480.0f }, { 1000.0f, 500.0f });

    SxPropertySet saved;
    stroke.saveToPropertySet (saved, "stroke");
    SxHandTintStroke again;

    if (again.loadFromPropertySet (saved, "stroke") != SxStroke::LoadResult::loaded
        || again.colorMaskColors != stroke.colorMaskColors
        || again.brushDiameterList.size() != stroke.brushDiameterList.size()
        || again.mLine.size() != stroke.mLine.size())
        __builtin_trap();

    return 0;
}

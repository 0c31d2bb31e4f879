// Stored image blocks: the "IMAG" stream block (or a bare zlib pixel block read
// straight from a stream), and the compressed and raw forms of an image inside a
// property set. Sizes are checked before allocating; nothing may read past the
// data, however the block is damaged.

#include "core/properties/SxBase64.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const auto mode = data[0] % 4;
    ++data;
    --size;

    bool complete = false;

    if (mode == 0)
    {
        juce::MemoryInputStream in (data, size, false);
        SxImageRgbaBytes::readFromStream (in, &complete);
        return 0;
    }

    SxPropertySet set;

    if (mode == 3 && size >= 4)
    {
        // Raw form: two 16-bit sizes from the input, the rest as pixel data.
        setPropertyInt (set, "K_width", data[0] | (data[1] << 8));
        setPropertyInt (set, "K_height", data[2] | (data[3] << 8));
        data += 4;
        size -= 4;
    }

    setPropertyString (set, "K_data", encodeJuceBase64 (data, size));
    const auto raw = mode == 3;

    if (auto image = SxImageRgbaBytes::createFromPropertySet (set, "K", raw, &complete))
    {
        // A compressed image's size came from 16-bit fields: it must store again.
        SxPropertySet out;

        if (! image->saveToPropertySet (out, "K", false) && ! raw)
            __builtin_trap();
    }

    if (mode != 1)
        SxImageAlphaByte::createFromPropertySet (set, "K", raw, &complete);

    return 0;
}

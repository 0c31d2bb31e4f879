// The host image file of the hand-off: any bytes are read whole or refused, and a read
// file converts into a picture of its record's size without reading past its blocks; its
// colour profile converts a small picture or is refused, both ways. Declared sizes obey
// the image-size limit, held here to 2^20 pixels as the image-file targets hold it (a
// hundred bytes may declare a picture of 2^28 pixels, converted twice).

#include "app/host/HostColourProfile.h"
#include "app/host/HostHandOff.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageSizeLimit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    setMaximumImagePixels ((juce::int64) 1 << 20);

    HostImageFile header;
    const bool headerRead = readHostImageHeader (data, size, header).wasOk();

    HostImageFile file;

    if (readHostImageFile (data, size, file).failed())
        return 0;

    // Whatever reads whole has a readable header.
    if (! headerRead)
        __builtin_trap();

    for (const bool original : { false, true })
    {
        std::vector<uint8_t> mask;
        const auto image = convertHostPixels (file, original, mask);

        if (image == nullptr || image->width != file.record.getWidth() || image->height != file.record.getHeight())
            __builtin_trap();

        // No selection: no mask.
        if (! mask.empty() && mask.size() != (size_t) image->width * (size_t) image->height)
            __builtin_trap();

        if (! original && ! file.profile.isEmpty() && (int64_t) image->width * image->height <= 4096)
            for (const auto direction : { HostProfileDirection::hostToSrgb, HostProfileDirection::srgbToHost })
                convertImageWithHostProfile (*image, file.profile.getData(), file.profile.getSize(), direction);

        // And back into the host's layout (bounded: a small picture only).
        if ((int64_t) image->height * file.record.rowBytes <= (1 << 20))
        {
            const auto back = encodeHostPixels (*image, file.record, original, mask);

            if (back.getSize() != (size_t) ((int64_t) image->height * file.record.rowBytes))
                __builtin_trap();
        }
    }

    return 0;
}

// The TIFF loader (libtiff's RGBA reader and our raster copy) on arbitrary bytes.

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    setMaximumImagePixels ((juce::int64) 1 << 20);
    SxImageFileDetails details;
    auto image = decodeTiffImage (data, size, &details);

    if (image != nullptr && (image->width <= 0 || image->height <= 0))
        __builtin_trap();

    return 0;
}

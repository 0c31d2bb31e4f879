// The whole "load an image file" road: the first byte picks the file name (and so the
// decoder and the EXIF turn), the rest is the file's content.

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    setMaximumImagePixels ((juce::int64) 1 << 20);

    const char* name = "photo.png";

    switch (data[0])
    {
        case 'j': name = "photo.jpg"; break;
        case 't': name = "scan.tif"; break;
        case 'g': name = "anim.gif"; break;
        default: break;
    }

    SxImageFileDetails details;
    auto image = loadImageFileFromMemory (name, data + 1, size - 1, &details);

    if (image != nullptr && details.turned)
        resetExifOrientationInProperties (details.properties);

    return 0;
}

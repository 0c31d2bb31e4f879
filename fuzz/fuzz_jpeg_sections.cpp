// The JPEG section and EXIF reader on arbitrary bytes: as a whole file, as one EXIF
// block, and through the orientation rewrite and the display text.

#include "core/files/SxJpegExif.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    {
        JpegExifReader reader;
        reader.errorStream = nullptr;
        reader.outputStream = nullptr;
        reader.readMemory (data, size, jpegReadAll);
        reader.formatImageInfo (true);
        reader.clearExifOrientation();

        if (auto* iptc = reader.findJpegSection (jpegMarkerApp13))
            reader.showIptcSection (iptc->data.data() + 2, iptc->size() - 2);
    }

    if (size <= 65535)
    {
        // The bytes as an APP1 payload.
        std::vector<uint8_t> payload { 'E', 'x', 'i', 'f', 0, 0 };
        payload.insert (payload.end(), data, data + size);
        JpegExifReader reader;
        reader.errorStream = nullptr;
        reader.outputStream = nullptr;
        reader.showTags = 1;
        reader.processExifSection (payload.data(), (int) payload.size());
        resetExifOrientationInPayload (payload.data(), payload.size());
    }

    return 0;
}

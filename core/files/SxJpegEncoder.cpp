#include "core/files/SxJpegEncoder.h"

#include "core/image/SxImageRgbaBytes.h"
#include "core/files/SxJpegErrorManager.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace
{
using JumpingError = SxJpegErrorManager;

// Large enough that the library's Huffman coder writes straight into it.
constexpr size_t outputChunk = 64 * 1024;

struct StreamDestination
{
    jpeg_destination_mgr mgr;
    juce::OutputStream* out;
    JOCTET buffer[outputChunk];
    bool failed;
};

void initDestination (j_compress_ptr) {}

boolean emptyBuffer (j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<StreamDestination*> (cinfo->dest);
    d->failed = d->failed || ! d->out->write (d->buffer, outputChunk);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = outputChunk;
    return TRUE;
}

void termDestination (j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<StreamDestination*> (cinfo->dest);
    const size_t n = outputChunk - d->mgr.free_in_buffer;
    d->failed = d->failed || (n > 0 && ! d->out->write (d->buffer, n));
}

struct Segment
{
    int code;
    juce::MemoryBlock payload;
};

// Application and comment segments that fit one segment; the library writes its own JFIF header.
bool isWritableSegment (int code, const juce::MemoryBlock& payload)
{
    if (! ((code >= JPEG_APP0 && code <= JPEG_APP0 + 15) || code == JPEG_COM) || payload.getSize() > 65533)
        return false;

    if (code == JPEG_APP0 && payload.getSize() >= 5)
    {
        const auto* b = static_cast<const char*> (payload.getData());

        if (memcmp (b, "JFIF\0", 5) == 0 || memcmp (b, "Adobe", 5) == 0)
            return false;
    }

    return true;
}

std::vector<Segment> keptSegments (const juce::NamedValueSet& props)
{
    std::vector<Segment> kept;
    const int count = juce::jmax (0, (int) props.getWithDefault ("markerCount", 0));

    for (int n = 0; n < count; ++n)
    {
        Segment s { (int) props.getWithDefault ("Marker" + juce::String (n), 0), {} };
        s.payload.fromBase64Encoding (props.getWithDefault ("MarkerData" + juce::String (n), juce::String()).toString());

        if (isWritableSegment (s.code, s.payload))
            kept.push_back (std::move (s));
    }

    return kept;
}

// Only plain data lives in this frame, so the jump out of the library is safe.
bool compress (jpeg_compress_struct& cinfo, JumpingError& err, jpeg_destination_mgr& dest, const SxImageRgbaBytes& image,
               int quality, int densityX, int densityY, const std::vector<Segment>& segments)
{
    if (setjmp (err.jumpBuffer) != 0)
        return false;

    // Created after the jump buffer is set: creation itself can fail for want of memory.
    jpeg_create_compress (&cinfo);
    cinfo.dest = &dest;

    cinfo.image_width = (JDIMENSION) image.width;
    cinfo.image_height = (JDIMENSION) image.height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_XRGB;   // our A, R, G, B bytes, read by the library itself
    cinfo.write_JFIF_header = 1;

    jpeg_set_defaults (&cinfo);
    cinfo.density_unit = 1;
    cinfo.X_density = (UINT16) densityX;
    cinfo.Y_density = (UINT16) densityY;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = 0;
    jpeg_set_quality (&cinfo, quality, TRUE);

    jpeg_start_compress (&cinfo, TRUE);

    for (const auto& s : segments)
        jpeg_write_marker (&cinfo, s.code, static_cast<const JOCTET*> (s.payload.getData()), (unsigned int) s.payload.getSize());

    // The library skips the alpha byte: translucent pixels keep their straight colour.
    // Rows go in a band at a time, so the library takes whole row groups from the image.
    constexpr int bandRows = 64;
    JSAMPROW band[bandRows];

    while (cinfo.next_scanline < cinfo.image_height)
    {
        const int first = (int) cinfo.next_scanline;
        const int count = juce::jmin (bandRows, image.height - first);

        for (int i = 0; i < count; ++i)
            band[i] = reinterpret_cast<JSAMPROW> (const_cast<uint32_t*> (image.getLinePointer (first + i)));

        jpeg_write_scanlines (&cinfo, band, (JDIMENSION) count);
    }

    jpeg_finish_compress (&cinfo);
    return true;
}
} // namespace

bool encodeJpegImage (const SxImageRgbaBytes& image, float quality, const juce::NamedValueSet& properties,
                      juce::OutputStream& out)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0
        || image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
        return false;

    if (quality < 0.0f)
        quality = 0.85f;

    const int q = juce::jlimit (0, 100, juce::roundToInt (quality * 100.0f));
    const int densityX = juce::jlimit (0, 65535, (int) properties.getWithDefault ("resX", 72));
    const int densityY = juce::jlimit (0, 65535, (int) properties.getWithDefault ("resY", 72));
    const auto segments = keptSegments (properties);

    auto dest = std::make_unique<StreamDestination>();
    dest->mgr.init_destination = initDestination;
    dest->mgr.empty_output_buffer = emptyBuffer;
    dest->mgr.term_destination = termDestination;
    dest->mgr.next_output_byte = dest->buffer;
    dest->mgr.free_in_buffer = outputChunk;
    dest->out = &out;
    dest->failed = false;

    jpeg_compress_struct cinfo {};
    JumpingError err;
    cinfo.err = err.install();

    const bool ok = compress (cinfo, err, dest->mgr, image, q, densityX, densityY, segments);
    jpeg_destroy_compress (&cinfo);
    return ok && ! dest->failed;
}

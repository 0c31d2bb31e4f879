/*
 * Decodes a JPEG held in memory through libjpeg straight into 32-bit ARGB pixels. The header is
 * read first so that the size can be checked against maxPixels before pixels are allocated; rows
 * are then written into the buffer that the new image takes over. Each helper that calls into the
 * library sets its own jump target, because a jump into a helper that has already returned would
 * be undefined. Kept segments and density go into the properties after the last row has decoded.
 */
#include "core/files/SxJpegDecoder.h"

#include "core/image/SxImageRgbaBytes.h"
#include "core/files/SxJpegErrorManager.h"
#include "core/image/SxPixelBuffer.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace
{
using ErrorManager = SxJpegErrorManager;

void sourceInit (j_decompress_ptr) {}
void sourceTerm (j_decompress_ptr) {}

// The whole file is in memory: running out of data means the file was cut short.
boolean sourceFill (j_decompress_ptr) { return FALSE; }

void sourceSkip (j_decompress_ptr cinfo, long count)
{
    // A skip past the end stops at the end: with 10 bytes left, a skip of 50 moves 10. The next
    // read then asks sourceFill for data, gets FALSE, and the decode stops.
    auto* src = cinfo->src;
    const auto n = (size_t) juce::jlimit (0L, (long) src->bytes_in_buffer, count);
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
}

struct KeptMarker
{
    int code;
    juce::MemoryBlock payload;
};

// Only plain data lives in the frames that libjpeg can jump out of.
bool readHeader (jpeg_decompress_struct& cinfo, ErrorManager& err)
{
    if (setjmp (err.jumpBuffer) != 0)
        return false;

    // The limit exceeds the largest possible payload, 65533 bytes, so segments are kept whole.
    jpeg_save_markers (&cinfo, JPEG_COM, 0xffff);

    for (int m = 0; m < 16; ++m)
        jpeg_save_markers (&cinfo, JPEG_APP0 + m, 0xffff);

    if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;

    cinfo.out_color_space = JCS_EXT_ARGB;   // our byte order, alpha filled with 255
    // Fills output_width and output_height before decompression starts, which the size check
    // needs.
    jpeg_calc_output_dimensions (&cinfo);
    return true;
}

bool readPixels (jpeg_decompress_struct& cinfo, ErrorManager& err, uint32_t* pixels)
{
    if (setjmp (err.jumpBuffer) != 0)
        return false;

    // The row arithmetic below assumes four bytes per pixel; any other layout would not match the
    // buffer.
    if (! jpeg_start_decompress (&cinfo) || cinfo.output_components != 4)
        return false;

    const auto width = (size_t) cinfo.output_width;

    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = reinterpret_cast<JSAMPROW> (pixels + (size_t) cinfo.output_scanline * width);

        if (jpeg_read_scanlines (&cinfo, &row, 1) != 1)
            return false;   // the data ended early
    }

    return true;
}

void finish (jpeg_decompress_struct& cinfo, ErrorManager& err)
{
    // The pixels are complete by now, so an error raised here is swallowed and the image kept.
    if (setjmp (err.jumpBuffer) == 0)
        jpeg_finish_decompress (&cinfo);
}
} // namespace

std::unique_ptr<SxImageRgbaBytes> decodeJpegImage (const void* data, size_t size, juce::NamedValueSet* properties,
                                                   juce::int64 maxPixels)
{
    if (data == nullptr || size < 4)
        return nullptr;

    jpeg_decompress_struct cinfo {};
    ErrorManager err {};
    cinfo.err = err.install();

    jpeg_create_decompress (&cinfo);

    jpeg_source_mgr source {};
    // The library reads the caller's bytes in place, so data must stay valid until the
    // decompressor is destroyed.
    source.next_input_byte = static_cast<const JOCTET*> (data);
    source.bytes_in_buffer = size;
    source.init_source = sourceInit;
    source.fill_input_buffer = sourceFill;
    source.skip_input_data = sourceSkip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = sourceTerm;
    cinfo.src = &source;

    std::unique_ptr<SxImageRgbaBytes> image;

    if (readHeader (cinfo, err))
    {
        const auto width = (juce::int64) cinfo.output_width;
        const auto height = (juce::int64) cinfo.output_height;

        // The product is 64-bit: 65500 by 65500 is 4,290,250,000, too much for a 32-bit int.
        if (width > 0 && height > 0 && width * height <= maxPixels)
        {
            // The saved segments belong to the decompressor: copy them now, in file order.
            std::vector<KeptMarker> markers;

            for (auto* m = cinfo.marker_list; m != nullptr; m = m->next)
                markers.push_back ({ (int) m->marker, juce::MemoryBlock (m->data, m->data_length) });

            try
            {
                SxPixelBufferPtr<uint32_t> pixels (static_cast<uint32_t*> (
                    allocateUninitialisedPixelBuffer ((int) width, (int) height, sizeof (uint32_t))));

                if (readPixels (cinfo, err, pixels.get()))
                {
                    image = std::make_unique<SxImageRgbaBytes>();
                    image->replacePixels (pixels.release(), (int) width, (int) height);

                    if (properties != nullptr)
                    {
                        properties->set ("originalImageHadAlpha", false);
                        properties->set ("resX", 72);
                        properties->set ("resY", 72);

                        if (! markers.empty())
                        {
                            properties->set ("markerCount", (int) markers.size());

                            for (size_t n = 0; n < markers.size(); ++n)
                            {
                                properties->set ("Marker" + juce::String ((int) n), markers[n].code);
                                // This is JUCE's own base64 form, which
                                // MemoryBlock::fromBase64Encoding reads back.
                                properties->set ("MarkerData" + juce::String ((int) n), markers[n].payload.toBase64Encoding());
                            }
                        }

                        // Unit 1 means dots per inch. A density in dots per centimetre, or a
                        // density of 1, leaves the 72 set above.
                        if (cinfo.density_unit == 1 && cinfo.X_density != 1 && cinfo.Y_density != 1)
                        {
                            properties->set ("resX", (int) cinfo.X_density);
                            properties->set ("resY", (int) cinfo.Y_density);
                        }
                    }

                    finish (cinfo, err);
                }
            }
            catch (const std::bad_alloc&)
            {
                image.reset();
            }
        }
    }

    jpeg_destroy_decompress (&cinfo);
    return image;
}

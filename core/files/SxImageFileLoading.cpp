/*
 * Decodes image files, memory blocks, streams and named resources into pixel images. Where PNG,
 * JPEG or GIF headers give a size, it is checked against the pixel limit before a decoder
 * allocates anything. TIFF goes to libtiff, chosen by the file name. In the file loaders JPEG data
 * goes to the JPEG decoder and the rest to JUCE, and a file named as a JPEG is then turned upright
 * by its Exif orientation. The resource loaders try registered or embedded data first and fall
 * back to a file. Failures, including running out of memory while decoding, come back as a null
 * image.
 */
#include "core/files/SxImageFileLoading.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/files/SxJpegDecoder.h"
#include "core/files/SxJpegExif.h"
#include "core/image/SxPixelBuffer.h"
#include "core/resources/SxNamedBinaryResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <tiffio.h>

#include <cstring>
#include <new>

namespace
{
// Image files are read whole before decoding; larger files are refused.
constexpr juce::int64 maxEncodedFileBytes = (juce::int64) 1 << 30;

// libtiff's own buffers for one file stay below this.
constexpr tmsize_t maxTiffSingleAllocation = (tmsize_t) 256 << 20;

bool fitsPixelLimit (juce::int64 width, juce::int64 height) noexcept
{
    // Both sides are bounded before they are multiplied: two values of at most 0x7fffffff give a
    // product below 2^62, which fits the 64-bit type. The same bound makes the later casts of
    // width and height to int lossless.
    return width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff
        && width * height <= getMaximumImagePixels();
}

juce::String fullPathOf (const juce::String& nameOrPath)
{
    // juce::File expects an absolute path, so a relative one is resolved against the current
    // working directory first.
    return juce::File::isAbsolutePath (nameOrPath)
             ? nameOrPath
             : juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath).getFullPathName();
}

//==============================================================================
// Image sizes from the headers, so that oversized files are refused before decoding.

uint32_t be16 (const uint8_t* p) { return ((uint32_t) p[0] << 8) | p[1]; }
// Reads four bytes without a bounds check, as its neighbours read two; the callers check the
// length first.
uint32_t be32 (const uint8_t* p) { return (be16 (p) << 16) | be16 (p + 2); }
uint32_t le16 (const uint8_t* p) { return ((uint32_t) p[1] << 8) | p[0]; }

bool peekPngSize (const uint8_t* d, size_t n, juce::int64& w, juce::int64& h)
{
    // 24 bytes cover the 8-byte signature, the IHDR chunk's length and type (4 bytes each), then
    // width at 16 and height at 20. The unsigned 32-bit values widen to 64 bits, so a huge size
    // stays positive and is refused by fitsPixelLimit instead of wrapping.
    if (n < 24 || std::memcmp (d, "\x89PNG", 4) != 0 || std::memcmp (d + 12, "IHDR", 4) != 0)
        return false;

    w = be32 (d + 16);
    h = be32 (d + 20);
    return true;
}

bool peekJpegSize (const uint8_t* d, size_t n, juce::int64& w, juce::int64& h)
{
    if (n < 4 || d[0] != 0xff || d[1] != 0xd8)
        return false;

    // Steps from segment to segment until a frame header gives the size. The loop condition keeps
    // the marker and its two length bytes inside the data.
    for (size_t pos = 2; pos + 4 <= n;)
    {
        if (d[pos] != 0xff)
            return false;

        const int marker = d[pos + 1];

        // A marker may be preceded by extra 0xff fill bytes; moving on one byte lets the last 0xff
        // pair with the real marker code.
        if (marker == 0xff)
        {
            ++pos;
            continue;
        }

        const size_t length = be16 (d + pos + 2);

        // 0xda starts the scan, after which the data is no longer a chain of segments. The length
        // counts its own two bytes, so a value below 2 cannot be valid.
        if (marker == 0xda || length < 2)
            return false;

        // The range 0xc0 to 0xcf holds the frame headers, except 0xc4 (Huffman tables), 0xc8
        // (reserved) and 0xcc (arithmetic coding tables).
        const bool isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        // Nine bytes are needed: marker 2, length 2, sample precision 1, height 2, width 2. Height
        // comes before width.
        if (isFrame && pos + 9 <= n)
        {
            h = be16 (d + pos + 5);
            w = be16 (d + pos + 7);
            return true;
        }

        // The length leaves out the two marker bytes, so they are added here: a segment at 2 with
        // length 16 is followed by one at 20.
        pos += 2 + length;
    }

    return false;
}

bool peekGifSize (const uint8_t* d, size_t n, juce::int64& w, juce::int64& h)
{
    if (n < 13 || (std::memcmp (d, "GIF87a", 6) != 0 && std::memcmp (d, "GIF89a", 6) != 0))
        return false;

    size_t pos = 13;

    // The top bit of byte 10 announces a global colour table and its low three bits give the size:
    // for 7 that is 3 * (2 << 7) = 768 bytes, so the blocks start at 13 + 768 = 781.
    if ((d[10] & 0x80) != 0)
        pos += 3u * (2u << (d[10] & 7));

    // Skip extensions up to the first frame, whose size the decoder allocates.
    while (pos < n)
    {
        if (d[pos] == ',')
        {
            // The frame descriptor is the comma, left and top, then width and height, each two
            // bytes little-endian: nine bytes in all.
            if (pos + 9 > n)
                return false;

            w = le16 (d + pos + 5);
            h = le16 (d + pos + 7);
            return true;
        }

        if (d[pos] != '!' || pos + 2 > n)
            return false;

        pos += 2;

        // An extension's data is a chain of sub-blocks, each led by its length byte and ended by a
        // zero length. A cut or false length may carry pos past the end, which both loop
        // conditions catch before the next read.
        while (pos < n && d[pos] != 0)
            pos += 1u + d[pos];

        ++pos;
    }

    return false;
}

/** JPEG data starts as the GUI library's JPEG format recognises it. */
bool isJpegData (const void* data, size_t size)
{
    const auto* d = static_cast<const uint8_t*> (data);
    return size > 16 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff;
}

bool isWithinSizeLimit (const void* data, size_t size)
{
    juce::int64 w = 0, h = 0;

    // A header that was read but gives a zero side is refused here, because fitsPixelLimit wants
    // both sides positive.
    if (readEncodedImageSize (data, size, w, h))
        return fitsPixelLimit (w, h);

    return true;   // unknown formats are left to the decoders, which have their own limits
}

//==============================================================================
// libtiff over a memory block.

struct TiffMemory
{
    // Borrowed, not copied: the block must stay alive until the TIFF handle is closed.
    const uint8_t* data;
    toff_t size;
    // May lie beyond size after a seek; tiffRead then returns 0 bytes.
    toff_t pos = 0;
};

tmsize_t tiffRead (thandle_t h, void* buffer, tmsize_t count)
{
    auto& m = *static_cast<TiffMemory*> (h);

    if (count <= 0 || m.pos >= m.size)
        return 0;

    // The check above guarantees pos < size, so the unsigned subtraction cannot wrap. Near the end
    // the read is shortened and the smaller count returned.
    const auto n = (tmsize_t) juce::jmin ((toff_t) count, m.size - m.pos);
    std::memcpy (buffer, m.data + m.pos, (size_t) n);
    m.pos += (toff_t) n;
    return n;
}

tmsize_t tiffWrite (thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek (thandle_t h, toff_t offset, int whence)
{
    auto& m = *static_cast<TiffMemory*> (h);
    toff_t base = whence == SEEK_CUR ? m.pos : whence == SEEK_END ? m.size : 0;

    // Tests base + offset for overflow without computing it, since the unsigned sum would wrap
    // round to a small position.
    if (offset > ((toff_t) -1) - base)
        return (toff_t) -1;

    m.pos = base + offset;
    return m.pos;
}


/** A libtiff raster word (R, G, B, A from the low byte, colour premultiplied) as our
    straight A, R, G, B pixel: colours divided by alpha, rounded, at most 255. */
uint32_t straightFromPremultipliedRaster (uint32_t word) noexcept
{
    const uint32_t a = word >> 24;

    // Opaque pixels need no division and alpha 0 must not reach it, so both just move alpha from
    // the top byte to the bottom: 0xff332211 becomes 0x332211ff.
    if (a == 255 || a == 0)
        return (word >> 24) | (word << 8);

    // Adding a / 2 rounds to nearest: with a = 128, c = 64 gives (16320 + 64) / 128 = 128. A
    // colour larger than its alpha would exceed 255 and spill into the next channel, hence the
    // cap.
    const auto channel = [a] (uint32_t c) { return std::min<uint32_t> (255, (c * 255 + a / 2) / a); };
    const uint32_t r = channel (word & 0xff), g = channel ((word >> 8) & 0xff), b = channel ((word >> 16) & 0xff);
    return a | (r << 8) | (g << 16) | (b << 24);
}

int tiffClose (thandle_t) { return 0; }
toff_t tiffSize (thandle_t h) { return static_cast<TiffMemory*> (h)->size; }
// Returning 0 tells libtiff that no mapping is available, so it fetches the data through tiffRead.
int tiffMap (thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap (thandle_t, void*, toff_t) {}

// A non-zero result marks the message as handled, which keeps libtiff from passing it on to its
// global handlers.
int silentTiffHandler (TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffOptions
{
    TiffOptions()
    {
        TIFFOpenOptionsSetMaxSingleMemAlloc (options, maxTiffSingleAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR (options, silentTiffHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR (options, silentTiffHandler, nullptr);
    }

    ~TiffOptions() { TIFFOpenOptionsFree (options); }

    // This initialiser runs before the constructor body, so the options exist by the time the
    // limits and handlers are set.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
};

/** Reads the whole raster of an open TIFF, then closes it. */
std::unique_ptr<SxImageRgbaBytes> readTiffAndClose (TIFF* tif, SxImageFileDetails* details)
{
    // A failed open arrives here as null, so callers pass the result of the open call on
    // unchecked.
    if (tif == nullptr)
        return nullptr;

    std::unique_ptr<SxImageRgbaBytes> image;
    uint32_t width = 0, height = 0;

    if (TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &height) == 1
        && fitsPixelLimit (width, height))
    {
        float resolution = 0;

        // A missing resolution tag leaves the matching field of details as the caller set it.
        if (details != nullptr)
        {
            if (TIFFGetField (tif, TIFFTAG_XRESOLUTION, &resolution) == 1)
                details->tiffResolutionX = resolution;

            if (TIFFGetField (tif, TIFFTAG_YRESOLUTION, &resolution) == 1)
                details->tiffResolutionY = resolution;
        }

        // Caught inside the function so that running out of memory still reaches TIFFClose below.
        try
        {
            // libtiff's RGBA raster, read top row first straight into the image's buffer
            // (size already limited by fitsPixelLimit).
            SxPixelBufferPtr<uint32_t> raster (static_cast<uint32_t*> (
                allocateUninitialisedPixelBuffer ((int) width, (int) height, sizeof (uint32_t))));

            // The last argument, 0, asks libtiff to carry on after a read error where it can,
            // instead of stopping at the first one.
            if (TIFFReadRGBAImageOriented (tif, width, height, raster.get(), ORIENTATION_TOPLEFT, 0) == 1)
            {
                // Raster words hold R, G, B, A from the low byte up; ours A, R, G, B. The
                // raster is premultiplied whatever the file's alpha kind; ours is straight.
                auto* p = raster.get();

                for (size_t i = 0, n = (size_t) width * height; i < n; ++i)
                    p[i] = straightFromPremultipliedRaster (p[i]);

                // Created before raster gives up its buffer: if this allocation throws, raster
                // still owns the pixels and frees them.
                image = std::make_unique<SxImageRgbaBytes>();
                image->replacePixels (raster.release(), (int) width, (int) height);
            }
        }
        catch (const std::bad_alloc&)
        {
            image.reset();
        }
    }

    TIFFClose (tif);
    return image;
}

std::unique_ptr<SxImageRgbaBytes> loadTiffFile (const juce::String& path, SxImageFileDetails* details)
{
    // libtiff opens and reads the file itself, so maxEncodedFileBytes plays no part on this route.
    TiffOptions options;
    return readTiffAndClose (TIFFOpenExt (path.toRawUTF8(), "r", options.options), details);
}

void turnByOrientation (std::unique_ptr<SxImageRgbaBytes>& image, int orientation, bool& turned)
{
    std::unique_ptr<SxImageRgbaBytes> result;

    // Orientations 6, 3 and 8 are the pure rotations. Any other value, the mirrored ones included,
    // leaves the image and the flag as they are.
    switch (orientation)
    {
        case 6: result = image->rotate90Clockwise(); break;
        case 3: result = image->rotate180(); break;
        case 8: result = image->rotate90CounterClockwise(); break;
        default: return;
    }

    // If the rotation yields nothing, the unturned image is kept and turned stays false, so the
    // Exif orientation is not reset either.
    if (result != nullptr)
    {
        image = std::move (result);
        turned = true;
    }
}
} // namespace

//==============================================================================
SxImageFileKind getImageFileKind (const juce::String& path)
{
    // Cuts the folders off at either kind of separator, so that a folder's name cannot decide the
    // kind; upper case makes the endings match in any case.
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false)
                          .toUpperCase();

    if (name.endsWith ("TIF") || name.endsWith ("TIFF"))
        return SxImageFileKind::tiff;

    if (name.endsWith ("JPG") || name.endsWith ("JPEG"))
        return SxImageFileKind::jpeg;

    return SxImageFileKind::other;
}

bool readEncodedImageSize (const void* data, size_t size, juce::int64& width, juce::int64& height)
{
    if (data == nullptr)
        return false;

    const auto* d = static_cast<const uint8_t*> (data);
    // Stops at the first format that matches. Each peek sets width and height just before it
    // succeeds, so they are unchanged when this returns false.
    return peekPngSize (d, size, width, height) || peekJpegSize (d, size, width, height) || peekGifSize (d, size, width, height);
}

std::unique_ptr<SxImageRgbaBytes> decodeTiffImage (const void* data, size_t size, SxImageFileDetails* details)
{
    if (data == nullptr || size == 0)
        return nullptr;

    // Lives on this stack frame, which is enough because readTiffAndClose closes the handle before
    // returning.
    TiffMemory memory { static_cast<const uint8_t*> (data), (toff_t) size };
    TiffOptions options;
    auto* tif = TIFFClientOpenExt ("memory", "rm", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                   tiffMap, tiffUnmap, options.options);
    return readTiffAndClose (tif, details);
}

std::unique_ptr<SxImageRgbaBytes> loadImageFileFromMemory (const juce::String& path, const void* data, size_t size,
                                                           SxImageFileDetails* details)
{
    // The path is not opened here; its ending picks the TIFF route and decides whether Exif data
    // is read.
    const auto kind = getImageFileKind (path);

    if (kind == SxImageFileKind::tiff)
        return decodeTiffImage (data, size, details);

    if (data == nullptr || size == 0 || ! isWithinSizeLimit (data, size))
        return nullptr;

    try
    {
        std::unique_ptr<SxImageRgbaBytes> image;
        juce::NamedValueSet properties;

        if (isJpegData (data, size))
        {
            // Straight into our layout, without a juce::Image in between.
            image = decodeJpegImage (data, size, &properties, getMaximumImagePixels());
        }
        else
        {
            const auto decoded = juce::ImageFileFormat::loadFrom (data, size);

            if (decoded.isValid())
            {
                image = std::make_unique<SxImageRgbaBytes> (decoded);
                properties = *decoded.getProperties();
            }
        }

        if (image == nullptr)
            return nullptr;

        // Moved before the Exif step, because the orientation reset below edits the set held in
        // details.
        if (details != nullptr)
            details->properties = std::move (properties);

        if (kind == SxImageFileKind::jpeg)
        {
            // A reader of its own per call: no state is shared with another load.
            JpegExifReader reader;
            reader.outputStream = nullptr;
            reader.readMemory (data, size, jpegReadAnyMetadata);

            bool turned = false;
            turnByOrientation (image, reader.info.orientation, turned);

            if (details != nullptr)
            {
                // This is the value found in the file, even if the pixels have been rotated since;
                // turned tells the caller not to rotate them again.
                details->exifOrientation = reader.info.orientation;
                details->turned = turned;
                details->exifResolutionX = reader.info.xResolution;
                details->exifResolutionY = reader.info.yResolution;

                // The pixels are upright now: the kept Exif segment must say so too.
                if (turned)
                    resetExifOrientationInProperties (details->properties);
            }
        }

        return image;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::unique_ptr<SxImageRgbaBytes> loadImageFile (const juce::String& path, SxImageFileDetails* details)
{
    if (path.isEmpty())
        return nullptr;

    if (getImageFileKind (path) == SxImageFileKind::tiff)
        return loadTiffFile (path, details);

    const juce::File file (fullPathOf (path));

    // The size is checked before loading, so an oversized file is never read into memory.
    if (! file.existsAsFile() || file.getSize() > maxEncodedFileBytes)
        return nullptr;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return nullptr;

    return loadImageFileFromMemory (path, data.getData(), data.getSize(), details);
}

//==============================================================================
bool resetExifOrientationInProperties (juce::NamedValueSet& properties)
{
    const int count = (int) properties.getWithDefault ("markerCount", 0);

    for (int n = 0; n < count; ++n)
    {
        // 0xe1 is the APP1 marker. Other metadata such as XMP uses it too, so the payload must
        // also begin with the Exif signature.
        if ((int) properties.getWithDefault ("Marker" + juce::String (n), 0) != 0xe1)
            continue;

        const auto key = juce::Identifier ("MarkerData" + juce::String (n));
        juce::MemoryBlock payload;

        if (! payload.fromBase64Encoding (properties.getWithDefault (key, juce::String()).toString())
            || payload.getSize() < 6 || std::memcmp (payload.getData(), "Exif\0\0", 6) != 0)
            continue;

        // The first Exif segment settles the result: if its orientation cannot be reset, later
        // segments are not tried.
        if (! resetExifOrientationInPayload (static_cast<uint8_t*> (payload.getData()), payload.getSize()))
            return false;

        // payload is a decoded copy, so the change takes effect only once it is encoded again and
        // stored under the same key.
        properties.set (key, payload.toBase64Encoding());
        return true;
    }

    return false;
}

//==============================================================================
juce::String chooseImageFile()
{
    juce::FileChooser chooser ("Image Selection", juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif", true);

    // Runs a modal dialog and blocks until it closes, so it belongs on the message thread.
    // Cancelling gives an empty path, which chooseAndLoadImageFile turns into a null image.
    if (chooser.browseForFileToOpen())
        return chooser.getResult().getFullPathName();

    return {};
}

std::unique_ptr<SxImageRgbaBytes> chooseAndLoadImageFile()
{
    const auto path = chooseImageFile();
    return path.isEmpty() ? nullptr : loadImageFile (path);
}

std::unique_ptr<SxImageRgbaBytes> decodeImageRgba (const void* data, size_t size, juce::InputStream* stream)
{
    try
    {
        juce::Image decoded;

        // A stream takes precedence over the data block. With neither, decoded stays invalid and
        // the result is null. No Exif rotation happens on this route.
        if (stream != nullptr)
        {
            juce::MemoryBlock bytes;

            if (stream->readIntoMemoryBlock (bytes, maxEncodedFileBytes) <= 0 || ! isWithinSizeLimit (bytes.getData(), bytes.getSize()))
                return nullptr;

            decoded = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        }
        else if (data != nullptr && size > 0)
        {
            if (! isWithinSizeLimit (data, size))
                return nullptr;

            decoded = juce::ImageFileFormat::loadFrom (data, size);
        }

        if (! decoded.isValid())
            return nullptr;

        return std::make_unique<SxImageRgbaBytes> (decoded);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::unique_ptr<SxImageAlphaByte> decodeImageAlpha (const void* data, size_t size, juce::InputStream* stream)
{
    auto colour = decodeImageRgba (data, size, stream);

    if (colour == nullptr)
        return nullptr;

    // decodeImageRgba handles its own allocation failures; this block covers the second image,
    // built while the colour one is still held.
    try
    {
        return std::make_unique<SxImageAlphaByte> (*colour);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::unique_ptr<SxImageRgbaBytes> loadImageResource (const juce::String& nameOrPath)
{
    if (auto image = findRegisteredImage (nameOrPath))
        return image;

    int size = 0;

    // Data that does not decode is no final failure: the search goes on and treats the name as a
    // file path.
    if (const auto* data = getNamedBinaryResource (nameOrPath.toRawUTF8(), size); data != nullptr && size > 4)
        if (auto image = decodeImageRgba (data, (size_t) size, nullptr))
            return image;

    // fullPathOf would turn an empty name into the working directory itself.
    if (nameOrPath.isEmpty())
        return nullptr;

    return loadImageFile (fullPathOf (nameOrPath));
}

std::unique_ptr<SxImageAlphaByte> loadAlphaImageResource (const juce::String& nameOrPath)
{
    auto& registry = getImageRegistry();

    // names, sizes and data are parallel arrays sharing one index. The first entry with the name
    // decides; if it is empty or does not decode, the loop ends and the file is tried.
    for (size_t i = 0; i < registry.names.size(); ++i)
    {
        if (registry.names[i] != nameOrPath)
            continue;

        if (registry.sizes[i] != 0 && registry.data[i] != nullptr)
            if (auto image = decodeImageAlpha (registry.data[i], (size_t) registry.sizes[i], nullptr))
                return image;

        break;
    }

    if (nameOrPath.isEmpty())
        return nullptr;

    juce::FileInputStream in (juce::File (fullPathOf (nameOrPath)));

    if (! in.openedOk())
        return nullptr;

    // Goes through the stream route of decodeImageRgba, so neither libtiff nor the Exif rotation
    // of loadImageFile is involved here.
    return decodeImageAlpha (nullptr, 0, &in);
}

/*
 * Writes a picture as PNG, JPEG or TIFF, and provides the steps around it: proposing a name,
 * claiming a free numbered one and estimating the memory of a full-size render. writeImageFile
 * picks the format from the end of the name and sends the bytes through writeFileAtomically. PNG
 * and JPEG encode straight into its stream, while TIFF is built in memory first, because libtiff
 * needs to seek in its output. Apart from libtiff's process-wide message handlers, swapped for the
 * length of a TIFF encode, nothing is kept between calls.
 */
#include "app/save/SxImageSaving.h"

#include "core/files/SxAtomicFile.h"
#include "core/files/SxJpegEncoder.h"
#include "core/image/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t writeBufferSize = 16384;
// All four bytes are equal, so the value is the same in any channel order.
constexpr uint32_t opaqueWhite = 0xffffffffu;

// Measured peak of the full-size render and the save beyond the photo itself (the
// effect's working images, the composite, the writer's copy), with a margin.
constexpr int64_t fullSizeRenderBytesPerPixel = 16;

bool endsWithIgnoringCase (const juce::String& text, const char* ending)
{
    return text.endsWithIgnoreCase (ending);
}

// Expects the dot, as getFileExtension returns it; an empty extension is not known.
bool isKnownSaveExtension (const juce::String& extension)
{
    const auto lower = extension.toLowerCase();
    return lower == ".tiff" || lower == ".tif" || lower == ".jpg" || lower == ".jpeg" || lower == ".png";
}

//==============================================================================
// libtiff writes through these into a growing memory block, so the finished bytes can
// go through the atomic writer like every other format.
struct TiffMemory
{
    std::vector<uint8_t> bytes;
    // May lie past the end of bytes after a seek; the next write then fills the gap with zeros.
    toff_t position = 0;
};

tsize_t tiffRead (thandle_t handle, tdata_t data, tsize_t size)
{
    auto& m = *static_cast<TiffMemory*> (handle);

    if (m.position >= m.bytes.size() || size <= 0)
        return 0;

    // Clamped to what is left: with 10 bytes remaining, a request for 16 copies 10.
    const auto n = std::min ((size_t) size, m.bytes.size() - (size_t) m.position);
    std::memcpy (data, m.bytes.data() + m.position, n);
    m.position += n;
    return (tsize_t) n;
}

tsize_t tiffWrite (thandle_t handle, tdata_t data, tsize_t size)
{
    auto& m = *static_cast<TiffMemory*> (handle);

    if (size <= 0)
        return 0;

    // The block only grows. Writing 4 bytes at position 8 of a 100-byte block ends at 12, so it
    // overwrites in place and the length stays 100.
    const auto end = (size_t) m.position + (size_t) size;

    try
    {
        if (end > m.bytes.size())
            m.bytes.resize (end);
    }
    catch (const std::bad_alloc&)
    {
        // The exception must not pass through libtiff's C code; a count of 0 tells it that the
        // write failed.
        return 0;
    }

    std::memcpy (m.bytes.data() + m.position, data, (size_t) size);
    m.position = end;
    return size;
}

toff_t tiffSeek (thandle_t handle, toff_t offset, int whence)
{
    auto& m = *static_cast<TiffMemory*> (handle);
    toff_t base = 0;

    // SEEK_SET keeps the base at 0. toff_t is unsigned, so a negative offset arrives wrapped and
    // the addition wraps it back: 100 with an offset of -8 gives 92.
    if (whence == SEEK_CUR)
        base = m.position;
    else if (whence == SEEK_END)
        base = m.bytes.size();

    m.position = base + offset;
    return m.position;
}

// Nothing to release: the TiffMemory belongs to encodeTiffImage, which still reads it after
// TIFFClose.
int tiffClose (thandle_t) { return 0; }
toff_t tiffSize (thandle_t handle) { return static_cast<TiffMemory*> (handle)->bytes.size(); }
// Returning 0 says the data cannot be mapped, so libtiff goes through tiffRead instead.
int tiffMap (thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap (thandle_t, tdata_t, toff_t) {}

/** libtiff's default handlers print to stderr; a failed save reports once, by its result. */
void quietTiffHandler (const char*, const char*, va_list) {}

// Silences libtiff while it is in scope and puts the previous handlers back on every way out.
struct QuietTiffErrors
{
    QuietTiffErrors()
        : oldError (TIFFSetErrorHandler (quietTiffHandler)), oldWarning (TIFFSetWarningHandler (quietTiffHandler))
    {
    }

    ~QuietTiffErrors()
    {
        TIFFSetErrorHandler (oldError);
        TIFFSetWarningHandler (oldWarning);
    }

    TIFFErrorHandler oldError, oldWarning;
};

bool writeTiffTagsAndRows (TIFF* tiff, const SxImageRgbaBytes& picture, float dpiX, float dpiY)
{
    // Declares the fourth sample as alpha that is not multiplied into the colours.
    const uint16_t extraSamples[] = { EXTRASAMPLE_UNASSALPHA };

    // The layout must be set before the first row is written. No resolution unit is given, so the
    // TIFF default, inches, applies to the two resolutions. With one row per strip, each row is a
    // strip of its own.
    if (! TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, (uint32_t) picture.width)
        || ! TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, (uint32_t) picture.height)
        || ! TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        || ! TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
        || ! TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, 8)
        || ! TIFFSetField (tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        || ! TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, 4)
        || ! TIFFSetField (tiff, TIFFTAG_XRESOLUTION, dpiX)
        || ! TIFFSetField (tiff, TIFFTAG_YRESOLUTION, dpiY)
        || ! TIFFSetField (tiff, TIFFTAG_EXTRASAMPLES, 1, extraSamples)
        || ! TIFFSetField (tiff, TIFFTAG_ROWSPERSTRIP, 1))
        return false;

    // One buffer serves every row, so the picture itself is left unchanged.
    std::vector<uint8_t> row ((size_t) picture.width * 4);

    for (int y = 0; y < picture.height; ++y)
    {
        // Pixels hold A, R, G, B in memory; a TIFF row wants R, G, B, A.
        const auto* source = reinterpret_cast<const uint8_t*> (picture.getLinePointer (y));

        for (int x = 0; x < picture.width; ++x)
        {
            const auto* p = source + (size_t) x * 4;
            auto* q = row.data() + (size_t) x * 4;
            // Bytes 255, 10, 20, 30 become 10, 20, 30, 255.
            q[0] = p[1];
            q[1] = p[2];
            q[2] = p[3];
            q[3] = p[0];
        }

        if (TIFFWriteScanline (tiff, row.data(), (uint32_t) y, 0) < 0)
            return false;
    }

    return true;
}

/** The picture as a JUCE image carrying the properties the JUCE writers read. */
juce::Image makeWriterImage (const SxImageRgbaBytes& picture, float dpiX, float dpiY, const juce::NamedValueSet& properties)
{
    juce::Image image;
    picture.toJuceImage (image);

    if (auto* set = image.getProperties())
    {
        // Replaces the whole set, so the resolution has to be written afterwards or values in
        // properties would win over dpiX and dpiY.
        if (! properties.isEmpty())
            *set = properties;

        set->set ("resX", dpiX);
        set->set ("resY", dpiY);
    }

    return image;
}
} // namespace

//==============================================================================
SxSaveFormat getSaveFormatForName (const juce::String& path)
{
    // Endings are compared without the dot and in any case, so a full path can be passed as it is.
    if (endsWithIgnoringCase (path, "png"))
        return SxSaveFormat::png;

    if (endsWithIgnoringCase (path, "jpg") || endsWithIgnoringCase (path, "jpeg"))
        return SxSaveFormat::jpeg;

    if (endsWithIgnoringCase (path, "tiff") || endsWithIgnoringCase (path, "tif"))
        return SxSaveFormat::tiff;

    return SxSaveFormat::unsupported;
}

juce::File getProposedSaveFile (const juce::String& imagePathSetting, const juce::File& currentFile)
{
    const bool hasCurrent = currentFile != juce::File();

    // With nothing remembered yet the opened photo itself is the best guess.
    if (! juce::File::isAbsolutePath (imagePathSetting))
        return hasCurrent ? (isKnownSaveExtension (currentFile.getFileExtension()) ? currentFile : currentFile.withFileExtension (".png"))
                          : juce::File();

    auto start = juce::File (imagePathSetting);

    // The remembered path gives the folder and name, the opened photo the type: "/a/b.png" with a
    // current "c.jpg" proposes "/a/b.jpg". A current "c.gif" gives "/a/b.gif", which the next test
    // turns into "/a/b.png".
    if (hasCurrent)
        start = start.withFileExtension (currentFile.getFileExtension());

    if (! isKnownSaveExtension (start.getFileExtension()))
        start = start.withFileExtension (".png");

    return start;
}

juce::File addMissingSaveExtension (const juce::File& chosen, const juce::String& imagePathSetting)
{
    // An extension that is already there stays, even an unsupported one; writeImageFile refuses
    // that later.
    if (chosen == juce::File() || chosen.getFileExtension().isNotEmpty())
        return chosen;

    const auto extension = juce::File::isAbsolutePath (imagePathSetting) ? juce::File (imagePathSetting).getFileExtension() : juce::String();
    // The extension is added to the name: "photo" with a setting of "/a/b.jpg" becomes
    // "photo.jpg".
    return extension.isEmpty() ? chosen : chosen.getSiblingFile (chosen.getFileName() + extension);
}

// Tries the requested name, then numbered ones, and returns the first it could create. On success
// an empty file exists under that name, holding it until the caller writes the picture. On failure
// the returned file is empty and error says why.
juce::File claimNumberedOutputFile (const juce::File& requested, juce::String& error, const juce::String& separator)
{
    error.clear();

    if (requested == juce::File())
    {
        error = "No output file was given.";
        return {};
    }

    // Only the extension at the end is set aside: a folder named "x.png" keeps its name.
    const auto extension = requested.getFileExtension();
    const auto path = requested.getFullPathName();
    const auto base = path.dropLastCharacters (extension.length());

    for (int n = 0; n < 1000000; ++n)
    {
        // With a separator of one space, "/a/x.png" is followed by "/a/x (1).png", then "/a/x
        // (2).png".
        const auto candidate = n == 0 ? requested : juce::File (base + separator + "(" + juce::String (n) + ")" + extension);
        // O_CREAT with O_EXCL tests and creates in one step, so two callers cannot claim the same
        // name.
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd >= 0)
        {
            ::close (fd);
            return candidate;
        }

        // Only a name already taken is worth another number; a missing folder or a denied write
        // ends the search at once.
        if (errno != EEXIST)
        {
            error = getSaveFailedMessage (candidate);
            return {};
        }
    }

    error = getSaveFailedMessage (requested);
    return {};
}

bool encodeTiffImage (const SxImageRgbaBytes& picture, float dpiX, float dpiY, juce::MemoryBlock& out)
{
    if (picture.isEmpty())
        return false;

    // Declared before the open so that it outlives TIFFClose, which can still report errors.
    const QuietTiffErrors quiet;
    TiffMemory memory;
    auto* tiff = TIFFClientOpen ("memory", "w", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);

    if (tiff == nullptr)
        return false;

    bool ok = writeTiffTagsAndRows (tiff, picture, dpiX, dpiY);
    // The call stands on the left of && so that it runs even after a failed row, while ok still
    // stays false.
    ok = TIFFWriteDirectory (tiff) != 0 && ok;
    // Closing flushes what libtiff still holds, so memory.bytes may be read only after this.
    TIFFClose (tiff);

    if (! ok || memory.bytes.empty())
        return false;

    out.replaceAll (memory.bytes.data(), memory.bytes.size());
    return true;
}

juce::Result writeImageFile (const juce::File& target, SxImageRgbaBytes& picture, float dpiX, float dpiY, const juce::NamedValueSet& properties)
{
    const auto format = getSaveFormatForName (target.getFullPathName());

    if (format == SxSaveFormat::unsupported)
        return juce::Result::fail (getUnsupportedSaveTypeMessage (target));

    if (picture.isEmpty())
        return juce::Result::fail (getSaveFailedMessage (target));

    bool written = false;

    if (format == SxSaveFormat::tiff)
    {
        juce::MemoryBlock bytes;

        // A failed encode leaves written false and never opens the target.
        if (encodeTiffImage (picture, dpiX, dpiY, bytes))
            written = writeFileAtomically (target, writeBufferSize, [&bytes] (juce::OutputStream& out)
                                           { return out.write (bytes.getData(), bytes.getSize()); });
    }
    else if (format == SxSaveFormat::jpeg)
    {
        // JPEG has no alpha, so transparent parts are laid over white. This changes the caller's
        // picture, and it stays changed if the write fails.
        picture.flattenOntoColour (opaqueWhite);
        auto jpegProperties = properties;
        // Set on the copy after the given properties, so the resolution passed in replaces any
        // they carry.
        jpegProperties.set ("resX", dpiX);
        jpegProperties.set ("resY", dpiY);

        // Quality left unset: the encoder's default of 0.85.
        written = writeFileAtomically (target, writeBufferSize, [&] (juce::OutputStream& out)
                                       { return encodeJpegImage (picture, -1.0f, jpegProperties, out); });
    }
    else
    {
        const auto image = makeWriterImage (picture, dpiX, dpiY, properties);
        written = writeFileAtomically (target, writeBufferSize, [&image] (juce::OutputStream& out)
                                       { return juce::PNGImageFormat().writeImageToStream (image, out); });
    }

    return written ? juce::Result::ok() : juce::Result::fail (getSaveFailedMessage (target));
}

int64_t estimateFullSizeRenderBytes (int inputWidth, int inputHeight) noexcept
{
    // The factors are widened before multiplying, since 50000 x 50000 already exceeds an int. A
    // negative size counts as 0. For 6000 x 4000 the result is 384000000 bytes.
    return (int64_t) std::max (0, inputWidth) * (int64_t) std::max (0, inputHeight) * fullSizeRenderBytesPerPixel;
}

juce::Result checkFullSizeRenderMemory (int inputWidth, int inputHeight, int64_t availableBytes)
{
    const auto needed = estimateFullSizeRenderBytes (inputWidth, inputHeight);

    // A negative availableBytes skips the check and lets the render go ahead.
    if (availableBytes < 0 || needed <= availableBytes)
        return juce::Result::ok();

    // Rounds up to whole units of 2^20 bytes: 384000000 bytes show as 367, and a single byte as 1.
    const auto megabytes = [] (int64_t bytes)
    { return juce::String ((bytes + (1 << 20) - 1) >> 20); };
    return juce::Result::fail ("There is not enough free memory to render this photo at full size (" + juce::String (inputWidth) + " x "
                               + juce::String (inputHeight) + " pixels need about " + megabytes (needed) + " MB, "
                               + megabytes (availableBytes) + " MB are free). Close other programs or crop the photo, then save again.");
}

juce::String getSaveFailedMessage (const juce::File& target)
{
    return "The photo could not be saved as \"" + target.getFullPathName()
           + "\". Check that the folder exists, that you may write to it and that the disk has room.";
}

juce::String getUnsupportedSaveTypeMessage (const juce::File& target)
{
    return "\"" + target.getFileName() + "\" cannot be saved: the name must end in .jpg, .jpeg, .png, .tif or .tiff.";
}

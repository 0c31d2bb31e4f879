/*
 * Walks the sections of a JPEG from its first marker to the start of scan and gathers size,
 * density, quality, comment and EXIF data into one record, info. The file, stream and memory entry
 * points wrap their input in a ByteSource and share readSectionsFrom, which stores sections and
 * hands their contents to a parser by marker. EXIF data is a tree of directories with offsets
 * relative to a TIFF header; offsets are checked against the block before values are read through
 * them. Damaged entries are reported and skipped where parsing can go on. Many fields use 0 or an
 * empty text as "not set yet", so the order in which tags arrive decides which fallback applies.
 */
#include "core/files/SxJpegExif.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace
{
// Bytes per element, indexed by the EXIF format code: format 5, an unsigned rational, takes 8.
// Code 0 has size 0, so an entry with that format carries no number.
constexpr int bytesPerFormat[] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };
// Highest valid format code and so the last index of bytesPerFormat; a code must be compared with
// it before it is used as an index.
constexpr int numFormats = 12;

// The values are the codes stored in the file and also index bytesPerFormat, so the two must stay
// in step.
enum ExifFormat
{
    fmtByte = 1, fmtString = 2, fmtUShort = 3, fmtULong = 4, fmtURational = 5, fmtSByte = 6,
    fmtUndefined = 7, fmtSShort = 8, fmtSLong = 9, fmtSRational = 10, fmtSingle = 11, fmtDouble = 12
};

// The same numbers as in exifTagNames, written in decimal: 274 here is 0x0112 there.
enum ExifTag
{
    tagMake = 271, tagModel = 272, tagOrientation = 274, tagXResolution = 282, tagYResolution = 283,
    tagResolutionUnit = 296, tagDateTime = 306, tagThumbnailOffset = 513, tagThumbnailLength = 514,
    tagExposureTime = 33434, tagFNumber = 33437, tagExifOffset = 34665, tagExposureProgram = 34850,
    tagGpsInfo = 34853, tagIsoEquivalent = 34855, tagDateTimeOriginal = 36867,
    tagDateTimeDigitized = 36868, tagShutterSpeed = 37377, tagAperture = 37378,
    tagExposureBias = 37380, tagMaxAperture = 37381, tagSubjectDistance = 37382,
    tagMeteringMode = 37383, tagLightSource = 37384, tagFlash = 37385, tagFocalLength = 37386,
    tagMakerNote = 37500, tagUserComment = 37510, tagWinXpComment = 40092,
    tagExifImageWidth = 40962, tagExifImageLength = 40963, tagInteropOffset = 40965,
    tagFocalPlaneXRes = 41486, tagFocalPlaneUnits = 41488, tagExposureIndex = 41493,
    tagExposureMode = 41986, tagWhiteBalance = 41987, tagDigitalZoomRatio = 41988,
    tagFocalLength35mm = 41989, tagDistanceRange = 41996
};

// Date positions kept per record; further ones are reported and not stored.
constexpr int maxDateTimeTags = 10;
// Levels 0 to 4 are parsed and level 5 is refused. Links to a following directory count as a level
// too, not just nested ones.
constexpr int maxNestingLevel = 5;
constexpr int maxDirectoriesPerBlock = 256;     // bounds the work a forged block can cause
// 1 GiB, the most that is read from a file after the start of scan.
constexpr int64_t maxRestOfFileBytes = (int64_t) 1 << 30;

struct TagName
{
    int tag;
    const char* name;
};

// Names of the EXIF standard, for the diagnostic output.
constexpr TagName exifTagNames[] = {
    { 0x0001, "InteropIndex" }, { 0x0002, "InteropVersion" }, { 0x00fe, "NewSubfileType" },
    { 0x0100, "ImageWidth" }, { 0x0101, "ImageLength" }, { 0x0102, "BitsPerSample" },
    { 0x0103, "Compression" }, { 0x0106, "PhotometricInterpretation" }, { 0x010e, "ImageDescription" },
    { 0x010f, "Make" }, { 0x0110, "Model" }, { 0x0111, "StripOffsets" }, { 0x0112, "Orientation" },
    { 0x0115, "SamplesPerPixel" }, { 0x0116, "RowsPerStrip" }, { 0x0117, "StripByteCounts" },
    { 0x011a, "XResolution" }, { 0x011b, "YResolution" }, { 0x011c, "PlanarConfiguration" },
    { 0x0128, "ResolutionUnit" }, { 0x012d, "TransferFunction" }, { 0x0131, "Software" },
    { 0x0132, "DateTime" }, { 0x013b, "Artist" }, { 0x013e, "WhitePoint" },
    { 0x013f, "PrimaryChromaticities" }, { 0x0201, "ThumbnailOffset" }, { 0x0202, "ThumbnailLength" },
    { 0x0211, "YCbCrCoefficients" }, { 0x0212, "YCbCrSubSampling" }, { 0x0213, "YCbCrPositioning" },
    { 0x0214, "ReferenceBlackWhite" }, { 0x8298, "Copyright" }, { 0x829a, "ExposureTime" },
    { 0x829d, "FNumber" }, { 0x8769, "ExifOffset" }, { 0x8822, "ExposureProgram" },
    { 0x8824, "SpectralSensitivity" }, { 0x8825, "GPSInfo" }, { 0x8827, "ISOSpeedRatings" },
    { 0x8828, "OECF" }, { 0x9000, "ExifVersion" }, { 0x9003, "DateTimeOriginal" },
    { 0x9004, "DateTimeDigitized" }, { 0x9101, "ComponentsConfiguration" },
    { 0x9102, "CompressedBitsPerPixel" }, { 0x9201, "ShutterSpeedValue" }, { 0x9202, "ApertureValue" },
    { 0x9203, "BrightnessValue" }, { 0x9204, "ExposureBiasValue" }, { 0x9205, "MaxApertureValue" },
    { 0x9206, "SubjectDistance" }, { 0x9207, "MeteringMode" }, { 0x9208, "LightSource" },
    { 0x9209, "Flash" }, { 0x920a, "FocalLength" }, { 0x927c, "MakerNote" }, { 0x9286, "UserComment" },
    { 0x9290, "SubSecTime" }, { 0x9291, "SubSecTimeOriginal" }, { 0x9292, "SubSecTimeDigitized" },
    { 0x9c9b, "Windows-XP Title" }, { 0x9c9c, "Windows-XP comment" }, { 0x9c9d, "Windows-XP author" },
    { 0x9c9e, "Windows-XP keywords" }, { 0x9c9f, "Windows-XP subject" }, { 0xa000, "FlashPixVersion" },
    { 0xa001, "ColorSpace" }, { 0xa002, "ExifImageWidth" }, { 0xa003, "ExifImageLength" },
    { 0xa004, "RelatedAudioFile" }, { 0xa005, "InteroperabilityOffset" }, { 0xa20b, "FlashEnergy" },
    { 0xa20c, "SpatialFrequencyResponse" }, { 0xa20e, "FocalPlaneXResolution" },
    { 0xa20f, "FocalPlaneYResolution" }, { 0xa210, "FocalPlaneResolutionUnit" },
    { 0xa214, "SubjectLocation" }, { 0xa215, "ExposureIndex" }, { 0xa217, "SensingMethod" },
    { 0xa300, "FileSource" }, { 0xa301, "SceneType" }, { 0xa302, "CFA Pattern" },
    { 0xa401, "CustomRendered" }, { 0xa402, "ExposureMode" }, { 0xa403, "WhiteBalance" },
    { 0xa404, "DigitalZoomRatio" }, { 0xa405, "FocalLengthIn35mmFilm" }, { 0xa406, "SceneCaptureType" },
    { 0xa407, "GainControl" }, { 0xa408, "Contrast" }, { 0xa409, "Saturation" }, { 0xa40a, "Sharpness" },
    { 0xa40c, "SubjectDistanceRange" }, { 0xa420, "ImageUniqueId" }
};

// Indexed by the GPS tag number, so the order matters: tag 2 is the latitude. Names are padded to
// 16 characters to line up the diagnostic output.
constexpr const char* gpsTagNames[] = {
    "VersionID       ", "LatitudeRef     ", "Latitude        ", "LongitudeRef    ", "Longitude       ",
    "AltitudeRef     ", "Altitude        ", "TimeStamp       ", "Satellites      ", "Status          ",
    "MeasureMode     ", "DOP             ", "SpeedRef        ", "Speed           ", "TrackRef        ",
    "Track           ", "ImgDirectionRef ", "ImgDirection    ", "MapDatum        ", "DestLatitudeRef ",
    "DestLatitude    ", "DestLongitudeRef", "DestLongitude   ", "DestBearingRef  ", "DestBearing     ",
    "DestDistanceRef ", "DestDistance    ", "ProcessingMethod", "AreaInformation ", "DateStamp       ",
    "Differential    "
};

// Returns null for a tag that is not in the table; the caller then prints the number instead.
const char* findTagName (int tag)
{
    for (auto& t : exifTagNames)
        if (t.tag == tag)
            return t.name;

    return nullptr;
}

// Standard quantisation tables of ITU-T T.81 Annex K, in natural (row) order.
constexpr uint8_t standardLuminance[64] = {
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99
};

constexpr uint8_t standardChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99
};

// Natural index of the k-th coefficient in zig-zag order (the order of a DQT section).
constexpr uint8_t zigZagToNatural[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63
};

// Copies up to the first NUL, the source length, maxChars or the room in dest, whichever comes
// first, and terminates the result. A 20-byte date field with maxChars 19 gives 19 characters and
// a NUL. Source bytes need not be terminated.
template <size_t N>
void copyText (char (&dest)[N], const uint8_t* src, int64_t length, size_t maxChars)
{
    const auto n = (size_t) juce::jmin<int64_t> (length, (int64_t) juce::jmin (maxChars, N - 1));
    size_t i = 0;

    for (; i < n && src[i] != 0; ++i)
        dest[i] = (char) src[i];

    dest[i] = 0;
}

// The length is tested first, so memcmp stays inside short data. The explicit prefix length lets a
// prefix contain NULs, as "JFIF\0" does.
bool startsWith (const uint8_t* data, int length, const char* prefix, int prefixLength)
{
    return length >= prefixLength && std::memcmp (data, prefix, (size_t) prefixLength) == 0;
}

// Text longer than 2047 bytes is cut. The result goes through jpegTextToString because arguments
// such as file names may not be valid UTF-8.
juce::String formatV (const char* format, va_list args)
{
    char buffer[2048];
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    return jpegTextToString (buffer);
}

// C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) lie within the range of
// frame markers but do not start a frame.
bool isStartOfFrame (int marker)
{
    return (marker >= 0xc0 && marker <= 0xcf) && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}
} // namespace

// Valid UTF-8 is taken as it is. In other text each byte above 127 becomes '?', so a Latin-1 "é"
// (one byte, E9) reads as a single '?'. Null gives an empty string.
juce::String jpegTextToString (const char* text)
{
    if (text == nullptr)
        return {};

    const auto length = (int) std::strlen (text);

    if (juce::CharPointer_UTF8::isValidString (text, length))
        return juce::String::fromUTF8 (text, length);

    std::string ascii (text, (size_t) length);

    for (auto& c : ascii)
        if ((unsigned char) c > 127)
            c = '?';

    return juce::String (ascii.c_str());
}

//==============================================================================
/** Where the sections come from: a FILE or a memory block. */
struct JpegExifReader::ByteSource
{
    virtual ~ByteSource() = default;
    virtual int readByte() = 0;                                  // -1 at the end
    // Returns the number of bytes delivered, which is smaller than count when the input ends;
    // callers compare the two.
    virtual size_t read (uint8_t* dest, size_t count) = 0;
    virtual bool readRest (std::vector<uint8_t>& dest) = 0;      // false when too large
};

// Borrows the FILE and does not close it: readFile closes the one it opened, and readSections
// leaves the caller's open.
struct JpegExifReader::FileSource : ByteSource
{
    explicit FileSource (FILE* f) : file (f) {}

    int readByte() override { return std::fgetc (file); }
    size_t read (uint8_t* dest, size_t count) override { return std::fread (dest, 1, count, file); }

    bool readRest (std::vector<uint8_t>& dest) override
    {
        // On a seekable file the remaining size is measured by going to the end and back, so the
        // limit is checked before memory is taken and one read suffices.
        const auto here = std::ftell (file);

        if (here >= 0 && std::fseek (file, 0, SEEK_END) == 0)
        {
            const auto end = std::ftell (file);
            std::fseek (file, here, SEEK_SET);

            if (end >= here)
            {
                if ((int64_t) (end - here) > maxRestOfFileBytes)
                    return false;

                dest.resize ((size_t) (end - here));
                // Trims the buffer to what was really read, in case the read falls short of the
                // measured size.
                dest.resize (read (dest.data(), dest.size()));
                return true;
            }
        }

        // Not seekable: read in blocks.
        uint8_t block[65536];

        for (;;)
        {
            const auto n = read (block, sizeof (block));

            if (n == 0)
                return true;

            // Tested before the block is appended, so dest does not grow past the limit.
            if ((int64_t) (dest.size() + n) > maxRestOfFileBytes)
                return false;

            dest.insert (dest.end(), block, block + n);
        }
    }

    FILE* file;
};

// Borrows the caller's block. Null data is given size 0, so the first readByte reports the end and
// the read fails as not being a JPEG.
struct JpegExifReader::MemorySource : ByteSource
{
    MemorySource (const void* d, size_t s) : data (static_cast<const uint8_t*> (d)), size (d != nullptr ? s : 0) {}

    int readByte() override { return pos < size ? data[pos++] : -1; }

    size_t read (uint8_t* dest, size_t count) override
    {
        // pos does not pass size, so the subtraction cannot wrap round.
        const auto n = juce::jmin (count, size - pos);
        if (n > 0)
            std::memcpy (dest, data + pos, n);
        pos += n;
        return n;
    }

    // Copies what is left of the block and needs no separate limit, as the copy cannot be larger
    // than the block itself.
    bool readRest (std::vector<uint8_t>& dest) override
    {
        dest.assign (data + pos, data + size);
        pos = size;
        return true;
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

/** The EXIF block being parsed: offsets are relative to its TIFF header. */
struct JpegExifReader::ExifContext
{
    const uint8_t* base = nullptr;
    int64_t length = 0;
    // True for big-endian data. Every multi-byte getter depends on it, and processMakerNote
    // switches it for a while.
    bool motorola = false;
    // Offsets of directories already entered. Without it, two directories that link to each other
    // would be parsed again and again until another limit stopped them.
    juce::SortedSet<int64_t> visitedDirectories;

    // Compares count with the space left instead of adding offset and count, so large values
    // cannot overflow. In a block of 100 bytes, 4 bytes at offset 96 fit and 4 bytes at 97 do not.
    bool contains (int64_t offset, int64_t count) const noexcept
    {
        return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
    }

    // The getters do no bounds check; the caller must have asked contains first. Bytes 01 02 give
    // 258 in Motorola order and 513 in Intel order.
    int get16u (int64_t offset) const noexcept
    {
        const auto* p = base + offset;
        return motorola ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
    }

    // The cast to 16 bits restores the sign: FF FE in Motorola order is 65534 unsigned and -2
    // here.
    int get16s (int64_t offset) const noexcept { return (int16_t) get16u (offset); }

    uint32_t get32u (int64_t offset) const noexcept
    {
        const auto* p = base + offset;
        // The bytes are widened to unsigned before the shift; shifting an int by 24 could run into
        // its sign bit.
        return motorola ? ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]
                        : ((uint32_t) p[3] << 24) | ((uint32_t) p[2] << 16) | ((uint32_t) p[1] << 8) | p[0];
    }

    int32_t get32s (int64_t offset) const noexcept { return (int32_t) get32u (offset); }

    /** The number at offset in the given format; the caller has checked that its bytes
        lie inside the block. Formats that hold no number set illegal and give 0.
    */
    double convert (int64_t offset, int format, bool& illegal) const noexcept
    {
        illegal = false;

        switch (format)
        {
            case fmtByte:       return base[offset];
            case fmtSByte:      return (int8_t) base[offset];
            case fmtUShort:     return get16u (offset);
            case fmtSShort:     return get16s (offset);
            case fmtULong:      return get32u (offset);
            case fmtSLong:      return get32s (offset);

            case fmtURational:
            case fmtSRational:
            {
                const double num = format == fmtSRational ? (double) get32s (offset) : (double) get32u (offset);
                const double den = format == fmtSRational ? (double) get32s (offset + 4) : (double) get32u (offset + 4);
                // A zero denominator gives 0 rather than infinity. Otherwise 1 over 125 gives
                // 0.008.
                return den == 0 ? 0.0 : num / den;
            }

            case fmtSingle:
            {
                // get32u has already put the bytes in order, so the bit pattern can be copied into
                // the float unchanged.
                const auto bits = get32u (offset);
                float f;
                std::memcpy (&f, &bits, sizeof (f));
                return f;
            }

            case fmtDouble:
            {
                // Byte order also decides which half comes first: the high word is at offset in
                // Motorola order and at offset + 4 in Intel order.
                const uint64_t hi = get32u (motorola ? offset : offset + 4);
                const uint64_t lo = get32u (motorola ? offset + 4 : offset);
                const uint64_t bits = (hi << 32) | lo;
                double d;
                std::memcpy (&d, &bits, sizeof (d));
                return d;
            }

            default:
                illegal = true;
                return 0.0;
        }
    }
};

//==============================================================================
JpegExifReader::JpegExifReader()
{
    clearRecord();
    sections.reserve (5);
}

JpegExifReader::~JpegExifReader() = default;

void JpegExifReader::clearRecord()
{
    // info must stay plain data for this to be valid. Zeroing also gives the "not set" state that
    // the tag fallbacks test for, such as apertureFNumber == 0.
    std::memset (&info, 0, sizeof (info));
}

// Drops the stored sections but leaves info alone; readFrom clears both after a strict failure.
void JpegExifReader::resetSections()
{
    sections.clear();
    sections.reserve (5);
    haveAllOfFile = false;
}

// Keeps the message in messages even when printing is suppressed or there is no stream. Parsing
// carries on afterwards as the caller decides.
void JpegExifReader::reportNonfatal (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    const auto text = formatV (format, args);
    va_end (args);

    messages.add (text);

    if (suppressNonfatalErrors || errorStream == nullptr)
        return;

    std::fputs ("\nNonfatal Error : ", errorStream);

    if (currentFileName.isNotEmpty())
        std::fprintf (errorStream, "'%s' ", currentFileName.toRawUTF8());

    std::fprintf (errorStream, "%s\n", text.toRawUTF8());
}

// Unlike reportNonfatal, this ignores suppressNonfatalErrors and adds no prefix. The stored
// message loses its trailing newline, while the printed one keeps it.
void JpegExifReader::printError (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    const auto text = formatV (format, args);
    va_end (args);

    messages.add (text.trimEnd());

    if (errorStream != nullptr)
        std::fputs (text.toRawUTF8(), errorStream);
}

// Diagnostics go to outputStream and are not recorded in messages. Most callers test showTags
// first, which also avoids needless formatting work.
void JpegExifReader::printDiagnostic (const char* format, ...)
{
    if (outputStream == nullptr)
        return;

    va_list args;
    va_start (args, format);
    std::vfprintf (outputStream, format, args);
    va_end (args);
}

//==============================================================================
bool JpegExifReader::readFile (const char* path, int mode)
{
    // The record and the messages start afresh here, but sections do not: new ones are appended to
    // those already held until resetSections is called.
    clearRecord();
    messages.clear();

    FILE* file = path != nullptr ? std::fopen (path, "rb") : nullptr;

    if (file == nullptr)
    {
        // A file that cannot be opened fails in tolerant mode too, because there is nothing to
        // return.
        printError ("can't open '%s'\n", path != nullptr ? path : "");
        return false;
    }

    FileSource source (file);
    const bool ok = readFrom (source, mode) || (mode & jpegReadTolerant) != 0;

    // A tolerant read answers success with what was read, and says nothing.
    if (! ok)
        printError ("Not JPEG: %s\n", path);

    std::fclose (file);
    return ok;
}

// Same path as readFile, but the result is the only sign of a failed read: no "Not JPEG" message
// is added here.
bool JpegExifReader::readMemory (const void* data, size_t size, int mode)
{
    clearRecord();
    messages.clear();

    MemorySource source (data, size);
    const bool ok = readFrom (source, mode);
    return ok || (mode & jpegReadTolerant) != 0;
}

// Reads from the current position of a file the caller has opened. It goes round readFrom, so
// neither record nor messages are cleared beforehand and what was gathered stays after a failure,
// whatever the mode.
bool JpegExifReader::readSections (FILE* file, int mode)
{
    if (file == nullptr)
        return false;

    FileSource source (file);
    return readSectionsFrom (source, mode);
}

// Decides what a failure leaves behind. A strict read drops the sections and the record; a
// tolerant one keeps what was gathered and still returns false, which the public methods turn into
// success.
bool JpegExifReader::readFrom (ByteSource& source, int mode)
{
    if (readSectionsFrom (source, mode))
        return true;

    if ((mode & jpegReadTolerant) != 0)
        return false;

    resetSections();
    clearRecord();
    return false;
}

// The main loop. It returns true only on reaching the start of scan; an early end of data, an
// impossible length or an end-of-image marker returns false, with the sections read so far still
// in place.
bool JpegExifReader::readSectionsFrom (ByteSource& source, int mode)
{
    haveComment = false;

    if (source.readByte() != 0xff || source.readByte() != jpegMarkerSoi)
        return false;

    // Stand until a JFIF header supplies its own values. Without one, jfifPresent stays 0 and the
    // density reads 300.
    info.jfifUnits = 1;
    info.jfifXDensity = info.jfifYDensity = 300;
    info.orientation = 0;

    for (;;)
    {
        // Find the marker: any number of FF bytes, then a byte that is not FF.
        int marker = 0, previous = 0, count = 0;

        // For a plain FF E1 the loop ends with count 1. Eleven FF bytes before E1 end it with
        // count 11, reported as 10 padding bytes. Bytes ahead of the first FF are passed over as
        // well.
        for (;; ++count)
        {
            marker = source.readByte();

            if (marker < 0)
                return false;   // "Unexpected end of file"

            if (marker != 0xff && previous == 0xff)
                break;

            previous = marker;
        }

        if (count > 10)
            reportNonfatal ("Extraneous %d padding bytes before section %02X", count - 1, marker);

        const int hi = source.readByte();
        const int lo = source.readByte();

        if (hi < 0 || lo < 0)
            return false;       // "Unexpected end of file"

        // The length includes its own two bytes: 00 10 means 16, of which 14 are content. A value
        // below 2 is therefore impossible.
        const int itemLength = (hi << 8) | lo;

        if (itemLength < 2)
            return false;       // "invalid marker"

        // The two length bytes are stored with the section, so its content begins at index 2 of
        // data.
        JpegSection section;
        section.type = marker;
        section.data.resize ((size_t) itemLength);
        section.data[0] = (uint8_t) hi;
        section.data[1] = (uint8_t) lo;

        if (source.read (section.data.data() + 2, (size_t) itemLength - 2) != (size_t) itemLength - 2)
            return false;       // "Premature end of file?"

        sections.push_back (std::move (section));
        const auto index = sections.size() - 1;
        // Points into the stored section, so it must not be used after removeLast. The section
        // itself is reached by index, since adding to the vector may move its elements.
        const uint8_t* content = sections[index].data.data() + 2;
        const int contentLength = itemLength - 2;

        auto removeLast = [this] { sections.pop_back(); };

        switch (marker)
        {
            case jpegMarkerDht:
                showHuffmanTables (content, contentLength);
                break;

            case jpegMarkerDqt:
                estimateJpegQuality (content, contentLength);
                break;

            // The image ended before any scan began.
            case jpegMarkerEoi:
                printError ("No image in jpeg!\n");
                return false;

            // Entropy-coded data follows, which has no section lengths, so the walk must stop
            // here. With jpegReadImage the remaining bytes are kept as one unparsed section;
            // otherwise the headers alone are a success.
            case jpegMarkerSos:
                if ((mode & jpegReadImage) != 0)
                {
                    JpegSection rest;
                    rest.type = jpegSectionRestOfFile;

                    if (! source.readRest (rest.data))
                        return false;   // "could not allocate data for entire image"

                    sections.push_back (std::move (rest));
                    haveAllOfFile = true;
                }
                return true;

            case jpegMarkerApp0:
                if (! startsWith (content, contentLength, "JFIF\0", 5))
                    printError ("Header missing JFIF marker\n");

                // A total of 16 guarantees 14 content bytes, so the reads up to index 11 are
                // inside. The density is big-endian: 01 2C gives 300.
                if (itemLength >= 16)
                {
                    info.jfifPresent = 1;
                    info.jfifUnits = content[7];
                    info.jfifXDensity = (uint16_t) ((content[8] << 8) | content[9]);
                    info.jfifYDensity = (uint16_t) ((content[10] << 8) | content[11]);

                    if (showTags != 0)
                        printDiagnostic ("JFIF SOI marker: Units: %d (%s) X-density=%d Y-density=%d\n", info.jfifUnits,
                                         info.jfifUnits == 0 ? "No units" : info.jfifUnits == 1 ? "dots per inch" : "dots per cm",
                                         info.jfifXDensity, info.jfifYDensity);
                }
                else
                {
                    printError ("Jfif header too short\n");
                }

                // The JFIF section is not kept in either case; its values live on in info.
                removeLast();
                break;

            case jpegMarkerApp1:
                if ((mode & jpegReadMetadata) != 0 && startsWith (content, contentLength, "Exif", 4))
                {
                    processExifSection (content, contentLength);
                }
                else if ((mode & jpegReadMetadata) != 0 && startsWith (content, contentLength, "http:", 5))
                {
                    // Exif and XMP both arrive as APP1. The changed type tells them apart in the
                    // section list.
                    sections[index].type = jpegSectionXmp;

                    if (showTags != 0)
                        printDiagnostic ("Image contains XMP section, %d bytes long\n", itemLength);
                }
                else
                {
                    removeLast();
                }
                break;

            case jpegMarkerApp13:
                if ((mode & jpegReadMetadata) == 0)
                    removeLast();
                break;

            // The first comment is kept and copied to info; later ones are dropped from the list.
            case jpegMarkerCom:
                if ((mode & jpegReadMetadata) != 0 && ! haveComment)
                {
                    processComment (content, contentLength);
                    haveComment = true;
                }
                else
                {
                    removeLast();
                }
                break;

            // Other sections stay in the list untouched. A start of frame also supplies the image
            // size.
            default:
                if (isStartOfFrame (marker))
                    processSof (content, contentLength, marker);
                break;
        }
    }
}

// Stores the comment as single-byte text of at most 1998 characters. Control characters other than
// newline and tab become '?'. It overwrites a comment taken from Exif earlier, whereas Exif
// comments found later do not replace this one.
void JpegExifReader::processComment (const uint8_t* content, int length)
{
    constexpr int maxCommentChars = 1998;
    int out = 0;

    for (int a = 0; a < length && out < maxCommentChars; ++a)
    {
        const int ch = content[a];

        // Turns CR LF into a single LF by leaving out the CR; a CR on its own becomes '?'.
        if (ch == '\r' && a + 1 < length && content[a + 1] == '\n')
            continue;

        info.comments[out++] = (ch >= 32 || ch == '\n' || ch == '\t') ? (char) ch : '?';
    }

    info.comments[out] = 0;
    // 0 marks single-byte text; the Windows comment tag stores a count of 16-bit units here
    // instead.
    info.commentWidthChars = 0;

    if (showTags != 0)
        printDiagnostic ("COM marker comment: %s\n", info.comments);
}

void JpegExifReader::processSof (const uint8_t* content, int length, int marker)
{
    if (length < 6)
        return;

    // Content starts with the sample precision, then height, width and component count. Bytes 08
    // 04 38 07 80 03 give a height of 1080, a width of 1920 and colour.
    info.height = (content[1] << 8) | content[2];
    info.width = (content[3] << 8) | content[4];
    info.isColor = content[5] == 3 ? 1 : 0;
    info.process = marker;

    if (showTags != 0)
        printDiagnostic ("JPEG image is %uw * %uh, %d color components, %d bits per sample\n",
                         (unsigned) info.width, (unsigned) info.height, content[5], content[0]);
}

// Serves the diagnostic output alone; nothing is stored in info.
void JpegExifReader::showHuffmanTables (const uint8_t* content, int length)
{
    if (showTags == 0)
        return;

    int pos = 0;

    // One section may hold several tables, each made of a class and id byte, 16 counts and one
    // byte per code. A table with 12 codes moves pos on by 29. Counts that run past the end simply
    // end the loop.
    while (pos + 17 <= length)
    {
        const int tableClass = content[pos] >> 4;
        const int tableId = content[pos] & 15;
        int codes = 0;

        for (int i = 1; i <= 16; ++i)
            codes += content[pos + i];

        printDiagnostic ("Huffman table %s %d: %d codes\n", tableClass == 0 ? "DC" : "AC", tableId, codes);
        pos += 17 + codes;
    }
}

// Estimates the encoder's quality by comparing each quantisation table with the standard one. The
// mean ratio in percent is taken for the scale factor that libjpeg derives from a quality setting,
// and that formula is then inverted.
void JpegExifReader::estimateJpegQuality (const uint8_t* content, int length)
{
    const uint8_t* reference = standardLuminance;
    int pos = 0;

    while (pos < length)
    {
        // The low four bits number the table, and the high four tell whether its values take one
        // or two bytes.
        const int tableNumber = content[pos] & 15;
        const bool sixteenBit = (content[pos] >> 4) != 0;
        const int valueBytes = sixteenBit ? 2 : 1;
        ++pos;

        if (pos + 64 * valueBytes > length)
            break;  // a table cut short is not estimated

        // Tables numbered above 1 are compared with whichever reference was used last, the
        // luminance table at first.
        if (tableNumber == 0)
            reference = standardLuminance;
        else if (tableNumber == 1)
            reference = standardChrominance;

        double ratios[64];
        double sum = 0;
        bool allOnes = true;

        for (int k = 0; k < 64; ++k)
        {
            const int value = sixteenBit ? (content[pos] << 8) | content[pos + 1] : content[pos];
            pos += valueBytes;
            allOnes = allOnes && value == 1;
            // File values come in zig-zag order while the reference is in row order. The value at
            // k = 2 belongs to natural index 8, where luminance has 12, so a 6 there gives 50
            // percent.
            ratios[k] = value * 100.0 / reference[zigZagToNatural[k]];
            sum += ratios[k];
        }

        const double mean = sum / 64.0;
        double variance = 0;

        for (auto r : ratios)
            variance += (r - mean) * (r - mean);

        variance /= 64.0;

        // A mean of 50 gives quality 75 and a mean of 200 gives 25; the branches meet at 100,
        // quality 50. A table of ones is taken as 100 directly, because its ratios do not average
        // to zero.
        const double quality = allOnes ? 100.0 : (mean <= 100.0 ? (200.0 - mean) / 2.0 : 5000.0 / mean);

        if (showTags != 0)
            printDiagnostic ("Approximate quality factor for qtable %d: %.0f (scale %.2f, var %.2f)\n",
                             tableNumber, quality, mean, variance);
        else if (tableNumber == 0)
            info.qualityGuess = (int) (quality + 0.5);
    }
}


//==============================================================================
/** Values found in one directory that are settled once all its entries are read. */
struct JpegExifReader::DirectoryState
{
    int64_t offset = 0;
    // Offset and length are separate entries, so the thumbnail can be judged only when the whole
    // directory has been read.
    bool hasThumbnailOffset = false;
    uint32_t thumbnailOffset = 0;
    uint32_t thumbnailSize = 0;
};

// Converts through the context and reports formats that hold no number, for which the result is 0.
// The caller must have checked that the bytes lie inside the block.
double JpegExifReader::convertExifValue (const ExifContext& ctx, int64_t offset, int format)
{
    bool illegal = false;
    const auto value = ctx.convert (offset, format, illegal);

    if (illegal)
        reportNonfatal ("Illegal format code %d in Exif header", format);

    return value;
}

// Parses one Exif segment: a six-byte signature, then a TIFF header to which the directory offsets
// relate. An error in the header is reported and ends the parse, leaving the other fields of info
// as they were.
void JpegExifReader::processExifSection (const uint8_t* content, int contentLength)
{
    // Working values belong to one block and are reset so that nothing carries over from an
    // earlier Exif segment. exifBlock borrows the bytes of the stored section and is valid only
    // while that section lives.
    exifImageWidth = 0;
    focalPlaneXRes = 0;
    focalPlaneUnits = 0;
    numOrientations = 0;
    directoriesParsed = 0;
    thumbnailDirOffset = -1;
    exifBlock = content;

    if (! startsWith (content, contentLength, "Exif\0\0", 6))
    {
        reportNonfatal ("Incorrect Exif header");
        return;
    }

    if (contentLength < 8 || ! ((content[6] == 'I' && content[7] == 'I') || (content[6] == 'M' && content[7] == 'M')))
    {
        reportNonfatal ("Invalid Exif alignment marker.");
        return;
    }

    ExifContext ctx;
    // Offsets count from the byte-order mark, which is six bytes into the content.
    ctx.base = content + 6;
    ctx.length = contentLength - 6;
    ctx.motorola = content[6] == 'M';
    motorolaOrder = ctx.motorola;

    if (showTags != 0)
        printDiagnostic ("Exif header %d bytes long\n", contentLength);

    if (showTags > 1 || verbose)
        printDiagnostic (ctx.motorola ? "Exif section in Motorola order\n" : "Exif section in Intel order\n");

    // Needs the full eight-byte header: byte order, the number 42 and the offset of the first
    // directory.
    if (! ctx.contains (0, 8) || ctx.get16u (2) != 0x2a)
    {
        reportNonfatal ("Invalid Exif start (1)");
        return;
    }

    const int64_t firstOffset = ctx.get32u (4);

    // Offsets 8 to 16 pass silently. Larger ones are reported but still followed if at least 16
    // bytes remain: in a block of 1000 bytes, 20 is parsed and 990 is refused.
    if (firstOffset < 8 || firstOffset > 16)
    {
        if (firstOffset < 16 || firstOffset > ctx.length - 16)
        {
            reportNonfatal ("invalid offset for first Exif IFD value");
            return;
        }

        reportNonfatal ("Suspicious offset of first Exif IFD value");
    }

    info.largestExifOffset = 0;
    processExifDirectory (ctx, firstOffset, 0);

    // Needs the finished walk, since largestExifOffset grows with each value and link found. The
    // result is 1 when the thumbnail starts at or behind everything else seen.
    info.thumbnailAtEnd = info.thumbnailOffset >= info.largestExifOffset ? 1 : 0;

    if (focalPlaneXRes != 0 && exifImageWidth != 0)
    {
        // Pixels times millimetres per unit, divided by pixels per unit, gives the sensor width:
        // 4800 pixels at 2000 per centimetre make 24 mm. A focal length of 50 mm then corresponds
        // to 50 / 24 * 36 = 75 mm. A value given by the file's own tag takes precedence.
        info.ccdWidth = (float) (exifImageWidth * focalPlaneUnits / focalPlaneXRes);

        if (info.focalLength != 0 && info.focalLength35mmEquiv == 0 && info.ccdWidth != 0)
            info.focalLength35mmEquiv = exifNumberTo<int> (info.focalLength / info.ccdWidth * 36 + 0.5);
    }
}

// Reads one directory: a two-byte count, entries of 12 bytes and an optional four-byte link. It
// calls itself for linked directories and, through processExifTag, for nested ones. The depth,
// visited and total limits together keep this finite on damaged data.
void JpegExifReader::processExifDirectory (ExifContext& ctx, int64_t dirOffset, int nestingLevel)
{
    if (nestingLevel >= maxNestingLevel)
    {
        reportNonfatal ("Maximum Exif directory nesting exceeded (corrupt Exif header)");
        return;
    }

    // An offset seen before is rejected without being counted; a new one uses up part of the
    // budget shared with the GPS directories.
    if (ctx.visitedDirectories.contains (dirOffset) || ++directoriesParsed > maxDirectoriesPerBlock)
    {
        reportNonfatal ("Exif directory at offset %d visited twice or too many directories (corrupt Exif header)",
                        (int) dirOffset);
        return;
    }

    ctx.visitedDirectories.add (dirOffset);

    if (! ctx.contains (dirOffset, 2))
    {
        reportNonfatal ("Illegally sized Exif subdirectory (%d entries)", 0);
        return;
    }

    const int numEntries = ctx.get16u (dirOffset);
    // Three entries at offset 8 end at 8 + 2 + 36 = 46, which is where the link is expected.
    const int64_t dirEnd = dirOffset + 2 + 12 * (int64_t) numEntries;

    // The link may be absent, or cut to two bytes, at the very end of the block. In each accepted
    // case the entries themselves lie fully inside.
    if (dirEnd + 4 > ctx.length && ! (dirEnd == ctx.length || dirEnd + 2 == ctx.length))
    {
        reportNonfatal ("Illegally sized Exif subdirectory (%d entries)", numEntries);
        return;
    }

    if (showTags != 0)
    {
        printDiagnostic ("Map: %05d-%05d: Directory\n", (int) dirOffset, (int) (dirEnd + 4));
        printDiagnostic ("(dir has %d entries)\n", numEntries);
    }

    DirectoryState dir;
    dir.offset = dirOffset;

    for (int de = 0; de < numEntries; ++de)
    {
        const int64_t entry = dirOffset + 2 + 12 * (int64_t) de;
        const int tag = ctx.get16u (entry);
        const int format = ctx.get16u (entry + 2);
        const uint32_t components = ctx.get32u (entry + 4);

        // Protects the lookup in bytesPerFormat. Format 0 passes, but its byte count is 0, so no
        // number is read from it.
        if (format > numFormats)
        {
            reportNonfatal ("Illegal number format %d for tag %04x in Exif", format, tag);
            continue;
        }

        if (components > 65536)
        {
            reportNonfatal ("Too many components %d for tag %04x in Exif", (int) components, tag);
            continue;
        }

        const int64_t byteCount = (int64_t) components * bytesPerFormat[format];
        // Values of up to four bytes sit in the entry itself, already known to be inside the
        // block. Longer ones leave an offset there: two 16-bit numbers are inline, while one
        // rational of 8 bytes is reached by offset.
        int64_t valueOffset = entry + 8;

        if (byteCount > 4)
        {
            valueOffset = ctx.get32u (entry + 8);

            if (! ctx.contains (valueOffset, byteCount))
            {
                reportNonfatal ("Illegal value pointer for tag %04x in Exif", tag);
                continue;
            }

            // Tracks where the values end, which later tells whether the thumbnail comes last.
            if (valueOffset + byteCount > (int64_t) info.largestExifOffset)
                info.largestExifOffset = (uint32_t) (valueOffset + byteCount);
        }

        if (showTags != 0)
        {
            for (int a = 0; a < nestingLevel; ++a)
                printDiagnostic ("    ");

            if (const auto* name = findTagName (tag))
                printDiagnostic ("%s    %s = ", "", name);
            else
                printDiagnostic ("    Unknown Tag %04x Value = ", tag);

            printExifValue (ctx, valueOffset, format, (int) components);
        }

        // Maker notes have a private layout, so they take a route of their own.
        if (tag == tagMakerNote)
            processMakerNote (ctx, valueOffset, byteCount);
        else
            processExifTag (ctx, dir, tag, format, (int) components, valueOffset, byteCount, nestingLevel);
    }

    // A link to a further directory (the thumbnail's, normally).
    if (dirEnd + 4 <= ctx.length)
    {
        const int64_t link = ctx.get32u (dirEnd);

        // A zero link ends the chain.
        if (link != 0)
        {
            // A link up to 20 bytes past the end is taken for the remains of a removed thumbnail
            // and ignored; one further out is reported as damage.
            if (link > ctx.length + 20)
            {
                reportNonfatal ("Illegal subdirectory link in Exif header");
            }
            else if (link > ctx.length)
            {
                if (showTags != 0)
                    printDiagnostic ("Thumbnail removed with an old tool: link to a directory past the end ignored\n");
            }
            else
            {
                if (link > (int64_t) info.largestExifOffset)
                    info.largestExifOffset = (uint32_t) link;

                // The extra level matters beyond the depth limit: resolution tags count only at
                // level 0, so the linked thumbnail directory cannot replace the main image's
                // resolution.
                processExifDirectory (ctx, link, nestingLevel + 1);
            }
        }
    }

    if (dir.hasThumbnailOffset && dir.thumbnailOffset <= ctx.length)
    {
        info.thumbnailAtEnd = 0;
        auto size = dir.thumbnailSize;

        // Cuts the size to the bytes present: in a block of 5000 bytes, a thumbnail at 4000 that
        // claims 2000 gets 1000.
        if ((int64_t) size > ctx.length - dir.thumbnailOffset)
        {
            size = (uint32_t) (ctx.length - dir.thumbnailOffset);

            if (showTags != 0)
                printDiagnostic ("Thumbnail incorrectly placed in header\n");
        }

        info.thumbnailOffset = dir.thumbnailOffset;
        info.thumbnailSize = size;

        if (showTags != 0)
            printDiagnostic ("Thumbnail size: %u bytes\n", (unsigned) size);
    }
}

// Stores the value of one entry in info or the working fields. The caller has checked that
// valueOffset and byteCount lie inside the block. Unknown tags are ignored, and tags that point to
// a subdirectory are followed at once.
void JpegExifReader::processExifTag (ExifContext& ctx, DirectoryState& dir, int tag, int format, int components,
                                     int64_t valueOffset, int64_t byteCount, int nestingLevel)
{
    // False for format 0 or zero components. number() then gives 0 instead of reading bytes that
    // are not part of the value.
    const bool hasNumber = format >= 1 && byteCount >= bytesPerFormat[format];
    auto number = [&] { return hasNumber ? convertExifValue (ctx, valueOffset, format) : 0.0; };
    const uint8_t* value = ctx.base + valueOffset;

    switch (tag)
    {
        // processMakerNote picks its parser by this text, so the make has to be read before the
        // maker note is met.
        case tagMake:
            copyText (info.cameraMake, value, byteCount, 31);
            break;

        case tagModel:
            copyText (info.cameraModel, value, byteCount, 39);
            break;

        case tagOrientation:
        {
            // Room for two orientations, as the main image and the thumbnail may each carry one.
            // The position, relative to the TIFF header, and the format are noted for both.
            if (numOrientations >= 2)
            {
                reportNonfatal ("More than two orientation in Exif");
                break;
            }

            if (! hasNumber)
                break;

            orientationOffsets[numOrientations] = valueOffset;
            orientationFormats[numOrientations] = format;

            // The first orientation decides; a second one is noted but does not change
            // info.orientation. Values outside 0 to 8 count as 0.
            if (++numOrientations == 1)
            {
                auto orientation = exifNumberTo<int> (number());

                if (orientation < 0 || orientation > 8)
                {
                    reportNonfatal ("Undefined rotation value %d in Exif", orientation);
                    orientation = 0;
                }

                info.orientation = orientation;
            }
            break;
        }

        // Restricted to the first directory. A single resolution serves for both axes until the
        // other arrives: X = 300 sets Y to 300 as well, and a later Y = 150 replaces it.
        case tagXResolution:
            if (nestingLevel == 0)
            {
                info.xResolution = (float) number();

                if (info.yResolution == 0)
                    info.yResolution = info.xResolution;
            }
            break;

        case tagYResolution:
            if (nestingLevel == 0)
            {
                info.yResolution = (float) number();

                if (info.xResolution == 0)
                    info.xResolution = info.yResolution;
            }
            break;

        case tagResolutionUnit:
            if (nestingLevel == 0)
                info.resolutionUnit = exifNumberTo<int> (number());
            break;

        // The original date replaces one found earlier. The other two date tags fill the field
        // only while it does not start with a digit. All three note their position.
        case tagDateTimeOriginal:
            copyText (info.dateTime, value, byteCount, 19);
            [[fallthrough]];

        case tagDateTime:
        case tagDateTimeDigitized:
            if (! juce::CharacterFunctions::isDigit (info.dateTime[0]))
                copyText (info.dateTime, value, byteCount, 19);

            if (info.numDateTimeTags >= maxDateTimeTags)
                reportNonfatal ("More than %d date fields in Exif.  This is nuts", maxDateTimeTags);
            else
                info.dateTimeOffsets[info.numDateTimeTags++] = (int32_t) valueOffset;
            break;

        // Offset and size are gathered in dir and reach info when the directory is finished. The
        // directory's own offset is remembered as well.
        case tagThumbnailOffset:
            dir.hasThumbnailOffset = true;
            dir.thumbnailOffset = exifNumberTo<uint32_t> (number());
            thumbnailDirOffset = dir.offset;
            break;

        case tagThumbnailLength:
            dir.thumbnailSize = exifNumberTo<uint32_t> (number());
            info.thumbnailSizeOffset = (int32_t) valueOffset;
            break;

        case tagExposureTime:       info.exposureTime = (float) number(); break;
        case tagFNumber:            info.apertureFNumber = (float) number(); break;

        // The value is the offset of another directory, so it needs four bytes and must point
        // inside the block.
        case tagExifOffset:
        case tagInteropOffset:
        {
            if (byteCount < 4)
                break;

            const int64_t subdir = ctx.get32u (valueOffset);

            if (subdir >= ctx.length)
                reportNonfatal ("Illegal Exif or interop ofset directory link");
            else
                processExifDirectory (ctx, subdir, nestingLevel + 1);
            break;
        }

        // GPS directories have their own small tag numbers, so they are read by a separate parser.
        case tagGpsInfo:
        {
            if (byteCount < 4)
                break;

            const int64_t subdir = ctx.get32u (valueOffset);

            if (subdir >= ctx.length)
                reportNonfatal ("Illegal GPS directory link in Exif");
            else
                processGpsDirectory (ctx, subdir);
            break;
        }

        case tagExposureProgram:    info.exposureProgram = exifNumberTo<int> (number()); break;
        case tagMeteringMode:       info.meteringMode = exifNumberTo<int> (number()); break;
        case tagLightSource:        info.lightSource = exifNumberTo<int> (number()); break;
        case tagFlash:              info.flashUsed = exifNumberTo<int> (number()); break;
        case tagExposureMode:       info.exposureMode = exifNumberTo<int> (number()); break;
        case tagWhiteBalance:       info.whitebalance = exifNumberTo<int> (number()); break;
        case tagDistanceRange:      info.distanceRange = exifNumberTo<int> (number()); break;

        // A logarithmic value used when no exposure time is known: 7 gives 1 / 128 second. An
        // exposure time tag that comes later overwrites it.
        case tagShutterSpeed:
            if (info.exposureTime == 0)
                info.exposureTime = (float) (1.0 / std::exp2 (number()));
            break;

        case tagAperture:
        case tagMaxAperture:
            // The logarithmic aperture becomes an f-number through the square root of a power of
            // two: 6 gives 2 to the 3rd, f/8. It serves only while no f-number is set.
            if (info.apertureFNumber == 0)
                info.apertureFNumber = (float) std::exp2 (number() * 0.5);
            break;

        case tagExposureBias:       info.exposureBias = (float) number(); break;
        case tagSubjectDistance:    info.distance = (float) number(); break;
        case tagFocalLength:        info.focalLength = (float) number(); break;
        case tagDigitalZoomRatio:   info.digitalZoomRatio = (float) number(); break;

        case tagUserComment:
        {
            // An earlier comment wins, whether it came from a COM section or from another tag.
            if (info.comments[0] != 0)
            {
                if (showTags != 0)
                    printDiagnostic ("Multiple comments in exif header\n");
                break;
            }

            // At most 1999 bytes go into the 2000-byte buffer, so a terminating NUL remains.
            const auto length = (int) juce::jmin<int64_t> (byteCount, juce::jmin<int64_t> (ctx.length - valueOffset, 1999));
            char text[2000] = {};
            std::memcpy (text, value, (size_t) juce::jmax (0, length));

            // Blanks at the end are turned into NULs, since the field may be padded with spaces.
            for (int a = length; --a >= 0 && text[a] == ' ';)
                text[a] = 0;

            const char* start = text;

            // The text may follow a character code padded to eight bytes. The first byte from 5 to
            // 9 that is neither NUL nor blank starts the text: for "ASCII", three NULs and "Hello"
            // that is index 8. If there is none, the comment stays empty.
            if (length >= 5 && std::memcmp (text, "ASCII", 5) == 0)
            {
                start = nullptr;

                for (int a = 5; a < 10 && a < length; ++a)
                {
                    if (text[a] != 0 && text[a] != ' ')
                    {
                        start = text + a;
                        break;
                    }
                }
            }

            if (start != nullptr)
                copyText (info.comments, (const uint8_t*) start, length - (start - text), 1999);

            info.commentWidthChars = 0;
            break;
        }

        case tagWinXpComment:
        {
            if (info.comments[0] != 0)
            {
                if (showTags != 0)
                    printDiagnostic ("Windows XP commend and other comment in header\n");
                break;
            }

            if (byteCount < 2)
                break;

            // Sixteen-bit text: keep an even byte count and two terminating NULs.
            const auto length = (size_t) juce::jmin<int64_t> (byteCount, (int64_t) sizeof (info.comments) - 2) & ~(size_t) 1;
            std::memcpy (info.comments, value, length);
            info.comments[length] = 0;
            info.comments[length + 1] = 0;
            // A count above 0 marks the comment as 16-bit text: 10 bytes make 5 units. The bytes
            // are copied as stored, without conversion.
            info.commentWidthChars = (int) (length / 2);
            break;
        }

        case tagExifImageWidth:
        case tagExifImageLength:
            // Keeps the longer side, so a picture stored upright gives the same sensor width as
            // one stored sideways.
            exifImageWidth = juce::jmax (exifImageWidth, exifNumberTo<int> (number()));
            break;

        case tagFocalPlaneXRes:
            focalPlaneXRes = number();
            break;

        // Turns the unit code into millimetres: inch, centimetre, millimetre or micrometre. An
        // unknown code leaves 0 and so no sensor width.
        case tagFocalPlaneUnits:
            switch (exifNumberTo<int> (number()))
            {
                case 1:
                case 2: focalPlaneUnits = 25.4; break;
                case 3: focalPlaneUnits = 10; break;
                case 4: focalPlaneUnits = 1; break;
                case 5: focalPlaneUnits = 0.001; break;
                default: break;
            }
            break;

        case tagIsoEquivalent:
            info.isoEquivalent = exifNumberTo<int> (number());
            break;

        // The exposure index stands in only while no ISO value is known.
        case tagExposureIndex:
            if (info.isoEquivalent == 0)
                info.isoEquivalent = exifNumberTo<int> (number());
            break;

        case tagFocalLength35mm:
            info.focalLength35mmEquiv = exifNumberTo<int> (number());
            break;

        default:
            break;
    }

    (void) components;
}

// Builds display texts for latitude, longitude and altitude. Entries are checked one at a time, so
// those ahead of a cut in the data still count.
void JpegExifReader::processGpsDirectory (ExifContext& ctx, int64_t dirOffset)
{
    // Set before any check, so a damaged directory still shows as present, with question marks in
    // place of the coordinates.
    info.gpsInfoPresent = 1;
    std::strcpy (info.gpsLat, "? ?");
    std::strcpy (info.gpsLong, "? ?");
    info.gpsAlt[0] = 0;

    if (++directoriesParsed > maxDirectoriesPerBlock || ! ctx.contains (dirOffset, 2))
    {
        reportNonfatal ("GPS info directory goes past end of exif");
        return;
    }

    const int numEntries = ctx.get16u (dirOffset);

    for (int de = 0; de < numEntries; ++de)
    {
        const int64_t entry = dirOffset + 2 + 12 * (int64_t) de;

        if (! ctx.contains (entry, 12))
        {
            reportNonfatal ("GPS info directory goes past end of exif");
            return;
        }

        const int tag = ctx.get16u (entry);
        const int format = ctx.get16u (entry + 2);
        const int64_t components = ctx.get32u (entry + 4);

        // Format 0 is refused outright here, so the element size below is at least 1.
        if (format < 1 || format > numFormats)
        {
            reportNonfatal ("Illegal number format %d for Exif gps tag %04x", format, tag);
            continue;
        }

        const int bytes = bytesPerFormat[format];
        const int64_t byteCount = components * bytes;
        int64_t valueOffset = entry + 8;

        if (byteCount > 4)
        {
            valueOffset = ctx.get32u (entry + 8);

            if (! ctx.contains (valueOffset, byteCount))
            {
                reportNonfatal ("Illegal value pointer for Exif gps tag %04x", tag);
                continue;
            }
        }

        if (showTags != 0)
        {
            printDiagnostic ("    GPS %s = ", tag < (int) std::size (gpsTagNames) ? gpsTagNames[tag] : "Unknown         ");
            printExifValue (ctx, valueOffset, format, (int) juce::jmin<int64_t> (components, 65536));
        }

        const bool hasNumber = byteCount >= bytes;

        switch (tag)
        {
            // The hemisphere letter takes position 0 and the coordinate starts at position 1, so
            // the two entries may come in either order.
            case 1:
            case 3:
                if (byteCount >= 1)
                    (tag == 1 ? info.gpsLat : info.gpsLong)[0] = (char) ctx.base[valueOffset];
                break;

            // Position 0 of the altitude text is its sign: a reference other than 0 gives '-', for
            // below sea level.
            case 5:
                if (byteCount >= 1)
                    info.gpsAlt[0] = ctx.base[valueOffset] != 0 ? '-' : ' ';
                break;

            case 6:
                if (hasNumber)
                {
                    // Leaves a blank sign if the reference has not arrived yet; it can still
                    // overwrite that position later. Reference 1 and 12.5 give "-12.50m".
                    if (info.gpsAlt[0] == 0)
                        info.gpsAlt[0] = ' ';

                    std::snprintf (info.gpsAlt + 1, sizeof (info.gpsAlt) - 1, "%.2fm",
                                   convertExifValue (ctx, valueOffset, format));
                }
                break;

            case 2:
            case 4:
            {
                if (format != fmtURational)
                    reportNonfatal ("Inappropriate format (%d) for Exif GPS coordinates!", format);

                char text[128] = {};
                int used = 0;

                for (int a = 0; a < 3; ++a)
                {
                    const int64_t element = valueOffset + (int64_t) a * bytes;
                    double v = 0;
                    int digits = 0;

                    if (a < components && ctx.contains (element, bytes))
                    {
                        v = convertExifValue (ctx, element, format);

                        if (format == fmtURational || format == fmtSRational)
                        {
                            // The denominator sets the decimals shown, at most six: 1 gives none
                            // and 100 gives two.
                            uint32_t den = ctx.get32u (element + 4);

                            for (; den > 1 && digits < 6; ++digits)
                                den /= 10;
                        }
                    }

                    // Degrees 51/1, minutes 30/1 and seconds 2550/100 give "51d 30m 25.50s".
                    // Elements that are missing print as 0.
                    used += std::snprintf (text + used, sizeof (text) - (size_t) used, "%s%*.*f%c", a > 0 ? " " : "",
                                           digits > 0 ? digits + 3 : 2, digits, v, "dms"[a]);

                    // snprintf returns the length it wanted to write, so used may exceed the
                    // buffer; going on would then write outside it.
                    if (used >= (int) sizeof (text))
                        break;
                }

                auto* dest = tag == 2 ? info.gpsLat : info.gpsLong;
                dest[1] = ' ';
                // Leaves room for the letter, the blank and the NUL.
                const auto n = juce::jmin (std::strlen (text), sizeof (info.gpsLat) - 3);
                std::memcpy (dest + 2, text, n);
                dest[2 + n] = 0;
                break;
            }

            default:
                break;
        }
    }
}

void JpegExifReader::processMakerNote (ExifContext& ctx, int64_t valueOffset, int64_t byteCount)
{
    // Canon notes are directories read in Intel order whatever the block uses. The old order must
    // be put back, because ctx still serves the rest of the enclosing directory.
    if (std::strstr (info.cameraMake, "Canon") != nullptr)
    {
        const bool savedOrder = ctx.motorola;
        ctx.motorola = false;
        processCanonMakerNote (ctx, valueOffset);
        ctx.motorola = savedOrder;
        return;
    }

    if (showTags != 0)
    {
        printDiagnostic ("Maker note of %d bytes:\n", (int) byteCount);

        // Notes of other makers are not interpreted; the first 256 bytes at most are printed.
        for (int64_t a = 0; a < byteCount && a < 256; ++a)
            printDiagnostic ("%02x%s", ctx.base[valueOffset + a], (a % 16) == 15 ? "\n" : " ");

        printDiagnostic ("\n");
    }
}

// Reads a directory in the usual entry layout, with offsets relative to the same TIFF header. The
// whole table must fit the block, and no link after it is followed.
void JpegExifReader::processCanonMakerNote (ExifContext& ctx, int64_t dirOffset)
{
    if (! ctx.contains (dirOffset, 2))
    {
        reportNonfatal ("Illegally sized Exif makernote subdir (%d entries)", 0);
        return;
    }

    const int numEntries = ctx.get16u (dirOffset);

    if (! ctx.contains (dirOffset, 2 + 12 * (int64_t) numEntries))
    {
        reportNonfatal ("Illegally sized Exif makernote subdir (%d entries)", numEntries);
        return;
    }

    for (int de = 0; de < numEntries; ++de)
    {
        const int64_t entry = dirOffset + 2 + 12 * (int64_t) de;
        const int tag = ctx.get16u (entry);
        const int format = ctx.get16u (entry + 2);
        const uint32_t components = ctx.get32u (entry + 4);

        if (format < 1 || format > numFormats)
        {
            reportNonfatal ("Illegal Exif number format %d for maker tag %04x", format, tag);
            continue;
        }

        if (components > 65536)
        {
            reportNonfatal ("Too many components (%d) for Exif maker tag %04x", (int) components, tag);
            continue;
        }

        const int bytes = bytesPerFormat[format];
        const int64_t byteCount = (int64_t) components * bytes;
        int64_t valueOffset = entry + 8;

        if (byteCount > 4)
        {
            valueOffset = ctx.get32u (entry + 8);

            if (! ctx.contains (valueOffset, byteCount))
            {
                reportNonfatal ("Illegal value pointer for Exif maker tag %04x", tag);
                continue;
            }
        }

        if (showTags != 0)
        {
            printDiagnostic ("     Canon maker tag %04x Value = ", tag);
            printExifValue (ctx, valueOffset, format, (int) components);
        }

        // Seventeen components make element 16 readable. Values 16 to 24 double the ISO at each
        // step from 50, so 18 gives 200.
        if (tag == 1 && components >= 17)
        {
            const auto v = exifNumberTo<int> (convertExifValue (ctx, valueOffset + 16 * bytes, format));

            if (v >= 16 && v <= 24)
                info.isoEquivalent = (int) (50 * std::exp2 (v - 16));
        }

        if (tag == 4 && format == fmtUShort)
        {
            // Each element is guarded by the component count before it is read. Element 7 is
            // mapped to the codes of info.lightSource, and unknown values leave that field alone.
            if (components > 7)
            {
                switch (ctx.get16u (valueOffset + 7 * 2))
                {
                    case 1:
                    case 2: info.lightSource = 1; break;
                    case 3: info.lightSource = 3; break;
                    case 4: info.lightSource = 2; break;
                    case 5: info.lightSource = 4; break;
                    default: break;
                }
            }

            // Used only while no positive distance is known. The value is divided by 100, so 250
            // gives 2.5, and 65535 is stored as -1.
            if (components > 19 && info.distance <= 0)
            {
                const int d = ctx.get16u (valueOffset + 19 * 2);
                info.distance = d == 65535 ? -1.0f : (float) d / 100.0f;
            }
        }
    }
}

// Prints one value for the diagnostic output; the caller has checked its range. Text stops at a
// NUL or after 200 characters, with control characters shown as '?'.
void JpegExifReader::printExifValue (const ExifContext& ctx, int64_t valueOffset, int format, int components)
{
    if (format == fmtString || format == fmtUndefined)
    {
        printDiagnostic ("\"");

        for (int a = 0; a < components && a < 200; ++a)
        {
            const int c = ctx.base[valueOffset + a];

            if (c == 0)
                break;

            printDiagnostic (c >= 32 ? "%c" : "?", c);
        }

        printDiagnostic ("\"\n");
        return;
    }

    if (format < 1 || format > numFormats)
    {
        printDiagnostic ("\n");
        return;
    }

    for (int a = 0; a < components; ++a)
    {
        // Long arrays are cut after 16 numbers.
        if (a >= 16)
        {
            printDiagnostic ("...");
            break;
        }

        bool illegal = false;
        // Calls the context directly rather than convertExifValue, so printing a value adds no
        // message to the error list.
        const auto v = ctx.convert (valueOffset + (int64_t) a * bytesPerFormat[format], format, illegal);

        if (format == fmtURational || format == fmtSRational || format == fmtSingle || format == fmtDouble)
            printDiagnostic ("%s%.3f", a > 0 ? ", " : "", v);
        else
            printDiagnostic ("%s%lld", a > 0 ? ", " : "", (long long) exifNumberTo<int64_t> (v));
    }

    printDiagnostic ("\n");
}

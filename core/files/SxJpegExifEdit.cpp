/*
 * Edits the section list and EXIF record that a read left in a JpegExifReader, and writes the list
 * back as a JPEG. Edits change a section's stored bytes or its place in the list; writeJpegFile
 * then puts a marker before the stored bytes, while the last section goes out raw as the rest of
 * the file. EXIF edits use offsets counted from the TIFF header, 8 bytes into a section, and find
 * the parsed section by the address in exifBlock. They therefore need an EXIF parse first, and
 * writing back needs a read that kept the image data. The plain functions share one reader behind
 * a re-entrant lock, and the date and path helpers at the end use no reader state.
 */
#include "core/files/SxJpegExif.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace
{
// Indexed by the EXIF orientation value; entry 0 also stands in for values outside 0 to 8.
constexpr const char* orientationNames[] = { "Undefined", "Normal", "flip horizontal", "rotate 180", "flip vertical",
                                             "transpose", "rotate 90", "transverse", "rotate 270" };

// Highest offset from the TIFF header at which a replacement thumbnail may end. With the 8 bytes
// before that header the section reaches at most 65524 bytes, so its length still fits the
// two-byte field.
constexpr int maxThumbnailEnd = 65516;

// Width in bytes of the EXIF integer formats an orientation may be stored in, signed and unsigned
// alike. 0 marks a format that rewriteOrientations refuses to touch.
int orientationValueBytes (int format)
{
    switch (format)
    {
        case 1: case 6: return 1;
        case 3: case 8: return 2;
        case 4: case 9: return 4;
        default: return 0;
    }
}

// Stores the low bytes of value in the byte order of the TIFF block. The value 1 in two bytes
// becomes 00 01 with motorola set and 01 00 without it.
void putValue (uint8_t* p, int bytes, uint32_t value, bool motorola)
{
    for (int i = 0; i < bytes; ++i)
    {
        const int shift = motorola ? 8 * (bytes - 1 - i) : 8 * i;
        p[i] = (uint8_t) (value >> shift);
    }
}

// JPEG segment lengths are big-endian whatever order the TIFF data inside uses; 134 is stored as
// 00 86.
void putBigEndian16 (uint8_t* p, int value)
{
    p[0] = (uint8_t) (value >> 8);
    p[1] = (uint8_t) value;
}

// Decides what removeUnknownJpegSections keeps. APP2 and APP14 have names in JpegSectionType but
// are not listed here, so they are dropped. The rest-of-file type is not listed either; it
// survives because that loop stops before the last section.
bool isKnownSectionType (int type)
{
    return (type >= 0xc0 && type <= 0xc7) || (type >= 0xc9 && type <= 0xcb) || (type >= 0xcd && type <= 0xcf)
        || (type >= 0xd8 && type <= 0xdb) || type == jpegMarkerDri || type == jpegMarkerApp0 || type == jpegMarkerApp1
        || type == jpegMarkerApp13 || type == jpegMarkerCom || type == jpegSectionXmp;
}

// Recursive because the plain functions lock it again while their caller may already hold a
// ScopedJpegModuleLock; an ordinary mutex would deadlock there.
std::recursive_mutex& moduleMutex()
{
    static std::recursive_mutex m;
    return m;
}
} // namespace

const char* getExifOrientationName (int orientation)
{
    return orientation >= 0 && orientation <= 8 ? orientationNames[orientation] : orientationNames[0];
}

//==============================================================================
void JpegExifReader::discardJpegData()
{
    resetSections();
    clearRecord();
    // The sections are gone, so the address and the orientation offsets that referred to them must
    // go too; clearExifOrientation then returns null instead of using stale positions.
    exifBlock = nullptr;
    numOrientations = 0;
}

// The result follows the order of the type list below, not the order in the file. The compressed
// image data is dropped with everything else that is not listed.
void JpegExifReader::discardAllButExif()
{
    std::vector<JpegSection> kept;

    for (int type : { (int) jpegMarkerApp1, (int) jpegMarkerCom, (int) jpegMarkerApp13, (int) jpegSectionXmp })
    {
        for (auto& s : sections)
        {
            if (s.type == type)
            {
                // Moving hands over the byte buffer without copying it, so exifBlock still matches
                // if the parsed section is the one kept.
                kept.push_back (std::move (s));
                break;
            }
        }
    }

    sections = std::move (kept);
}

JpegSection* JpegExifReader::findJpegSection (int type)
{
    for (auto& s : sections)
        if (s.type == type)
            return &s;

    return nullptr;
}

// Matches by address, not by type, because a file can hold several APP1 sections and the recorded
// offsets fit just the one parsed last. Inserting or erasing other sections moves the vector
// objects but not their byte buffers, so the match survives that. Code that resizes the section's
// data must update exifBlock.
JpegSection* JpegExifReader::findParsedExifSection()
{
    if (exifBlock != nullptr)
        for (auto& s : sections)
            if (s.data.size() >= 2 && s.data.data() + 2 == exifBlock)
                return &s;

    return nullptr;
}

bool JpegExifReader::removeJpegSection (int type)
{
    // Written as a + 1 < size() because size() - 1 would wrap around for an empty list. The last
    // section is left out since writeJpegFile treats it as the raw rest of the file.
    for (size_t a = 0; a + 1 < sections.size(); ++a)
    {
        if (sections[a].type == type)
        {
            sections.erase (sections.begin() + (std::ptrdiff_t) a);
            return true;
        }
    }

    return false;
}

bool JpegExifReader::removeUnknownJpegSections()
{
    bool modified = false;

    for (size_t a = 0; a + 1 < sections.size();)
    {
        if (isKnownSectionType (sections[a].type))
        {
            ++a;
            continue;
        }

        // The index stays where it is, as the following section slides into this slot and must be
        // tested next.
        sections.erase (sections.begin() + (std::ptrdiff_t) a);
        modified = true;
    }

    return modified;
}

// The bytes are stored as given, so the caller's two length bytes must already count themselves
// plus the content; writeJpegFile does not recompute them.
bool JpegExifReader::insertJpegSection (int type, const uint8_t* data, int size)
{
    if (data == nullptr || size < 2)
        return false;

    size_t position = 0;
    const bool startsWithApp = ! sections.empty()
                            && (sections[0].type == jpegMarkerApp0 || sections[0].type == jpegMarkerApp1);

    // An APP1 goes to the very front, as does a section for a list that does not begin with APP0
    // or APP1. Otherwise up to three leading APP0 or APP1 sections are stepped over: with APP0,
    // APP1, DQT the new section lands at index 2.
    if (type != jpegMarkerApp1 && startsWithApp)
    {
        while (position < 3 && position < sections.size()
               && (sections[position].type == jpegMarkerApp0 || sections[position].type == jpegMarkerApp1))
            ++position;

        if (position >= sections.size())
        {
            messages.add ("Too few sections!");
            return false;
        }
    }

    JpegSection section;
    section.type = type;
    section.data.assign (data, data + size);
    sections.insert (sections.begin() + (std::ptrdiff_t) position, std::move (section));
    return true;
}

bool JpegExifReader::createExifSection()
{
    // "Exif\0\0", a little-endian TIFF header, IFD0 (DateTime, link to the EXIF IFD), the
    // EXIF IFD (DateTimeOriginal, DateTimeDigitized, ExifVersion) and two date texts.
    constexpr int sectionSize = 134;
    constexpr int tiff = 8;          // where the TIFF header starts in the section
    // Offsets from the TIFF header, packed without gaps. A directory takes 2 count bytes, 12 per
    // entry and 4 for the next link: IFD0 spans 8 + 2 + 24 + 4 = 38, the EXIF IFD 38 + 2 + 36 + 4
    // = 80. Each date takes 20 bytes, so the second ends at 120, which is byte 128 of the 134.
    // Adding an entry shifts everything behind it.
    constexpr int ifd0 = 8, exifIfd = 38, date1 = 80, date2 = 100;

    std::vector<uint8_t> d ((size_t) sectionSize, 0);
    putBigEndian16 (d.data(), sectionSize);
    std::memcpy (d.data() + 2, "Exif\0\0", 6);
    std::memcpy (d.data() + tiff, "II\x2a\0", 4);
    putValue (d.data() + tiff + 4, 4, ifd0, false);

    // Writes one 12-byte directory entry: tag, format, count, then a value or the offset of the
    // value when it needs more than 4 bytes.
    auto putEntry = [&d] (int at, int tag, int format, uint32_t count, uint32_t value)
    {
        putValue (d.data() + tiff + at, 2, (uint32_t) tag, false);
        putValue (d.data() + tiff + at + 2, 2, (uint32_t) format, false);
        putValue (d.data() + tiff + at + 4, 4, count, false);
        putValue (d.data() + tiff + at + 8, 4, value, false);
    };

    putValue (d.data() + tiff + ifd0, 2, 2, false);
    putEntry (ifd0 + 2, 306, 2, 20, date1);
    putEntry (ifd0 + 14, 34665, 4, 1, exifIfd);

    putValue (d.data() + tiff + exifIfd, 2, 3, false);
    // DateTimeOriginal points at the same text as DateTime in IFD0, so the two share one copy.
    putEntry (exifIfd + 2, 36867, 2, 20, date1);
    putEntry (exifIfd + 14, 36868, 2, 20, date2);
    // Four bytes fit into the entry itself, so the version text is written over the value field
    // and no offset is needed.
    putEntry (exifIfd + 26, 0x9000, 7, 4, 0);
    std::memcpy (d.data() + tiff + exifIfd + 26 + 8, "0220", 4);

    char date[20] = {};

    // Must run before numDateTimeTags is cleared below, since the count tells whether the record
    // holds a date; without one the file's date is used.
    if (info.numDateTimeTags > 0)
        std::memcpy (date, info.dateTime, 19);
    else
        getFileDateText (date);

    // Copies 19 characters and leaves the 20th byte at zero, the terminator that the count of 20
    // includes.
    std::memcpy (d.data() + tiff + date1, date, 19);
    std::memcpy (d.data() + tiff + date2, date, 19);

    removeJpegSection (jpegMarkerApp1);

    JpegSection section;
    section.type = jpegMarkerApp1;
    section.data = std::move (d);
    sections.insert (sections.begin(), std::move (section));

    info.numDateTimeTags = 0;
    // The parser expects content without the two length bytes. Parsing the stored copy, not a
    // temporary, lets later EXIF edits find this section.
    processExifSection (sections[0].data.data() + 2, sectionSize - 2);
    return true;
}

bool JpegExifReader::rewriteOrientations (uint8_t* base, int64_t length)
{
    if (base == nullptr || numOrientations == 0)
        return false;

    // Checks every recorded position before the first write, so a bad one leaves the block
    // unchanged instead of half rewritten.
    for (int i = 0; i < numOrientations; ++i)
    {
        const int bytes = orientationValueBytes (orientationFormats[i]);

        if (bytes == 0 || orientationOffsets[i] < 0 || orientationOffsets[i] + bytes > length)
            return false;
    }

    for (int i = 0; i < numOrientations; ++i)
        putValue (base + orientationOffsets[i], orientationValueBytes (orientationFormats[i]), 1, motorolaOrder);

    return true;
}

const char* JpegExifReader::clearExifOrientation()
{
    auto* section = findParsedExifSection();

    if (section == nullptr || section->size() < 8)
        return nullptr;

    // Skips 2 length bytes and the 6 bytes of "Exif" with its two NULs, because the offsets count
    // from the TIFF header.
    if (! rewriteOrientations (section->data.data() + 8, section->size() - 8))
        return nullptr;

    // The name must be taken before the record is set to 1. It points to a constant string, so it
    // stays valid after later reads.
    const auto* oldName = getExifOrientationName (info.orientation);
    info.orientation = 1;
    return oldName;
}

bool JpegExifReader::replaceExifThumbnail (const char* thumbFileName)
{
    auto* section = findParsedExifSection();

    // The thumbnail has to be the last thing in the block, because the resize below cuts the
    // section at the thumbnail's start and would destroy data stored behind it.
    if (info.thumbnailOffset == 0 || info.thumbnailAtEnd == 0 || section == nullptr)
    {
        if (thumbFileName != nullptr)
            printError ("Image contains no thumbnail to replace - add is not possible\n");

        return false;
    }

    std::vector<uint8_t> thumbnail;

    if (thumbFileName != nullptr)
    {
        FILE* f = std::fopen (thumbFileName, "rb");

        if (f == nullptr)
        {
            messages.add ("Could not read thumbnail file");
            return false;
        }

        std::fseek (f, 0, SEEK_END);
        const long length = std::ftell (f);
        std::fseek (f, 0, SEEK_SET);

        // Checked before the buffer is allocated, so an oversized file is refused without being
        // loaded.
        if (length < 0 || (int64_t) info.thumbnailOffset + length > maxThumbnailEnd)
        {
            std::fclose (f);
            messages.add ("Thumbnail is too large to insert into exif header");
            return false;
        }

        thumbnail.resize ((size_t) length);
        const auto got = std::fread (thumbnail.data(), 1, thumbnail.size(), f);
        std::fclose (f);

        if (got != thumbnail.size())
        {
            messages.add ("Could not read thumbnail file");
            return false;
        }
    }
    else if (info.thumbnailSize == 0)
    {
        return false;
    }

    // The new section is the 8 leading bytes, the TIFF data up to the thumbnail, then the new
    // thumbnail. With an offset of 500 and 3000 bytes that is 3508; removal leaves 508.
    const int64_t newSize = (int64_t) info.thumbnailOffset + (int64_t) thumbnail.size() + 8;

    // The thumbnail's size field must lie inside the new TIFF data, or the write of the new size
    // would land past the end of the buffer.
    if (newSize > 65535 || info.thumbnailSizeOffset < 0
        || (int64_t) info.thumbnailSizeOffset + 4 > newSize - 8)
        return false;

    section->data.resize ((size_t) newSize);
    if (! thumbnail.empty())
        std::memcpy (section->data.data() + 8 + info.thumbnailOffset, thumbnail.data(), thumbnail.size());
    putValue (section->data.data() + 8 + info.thumbnailSizeOffset, 4, (uint32_t) thumbnail.size(), motorolaOrder);
    // Two lengths must agree with the new data: the thumbnail size in the TIFF byte order and the
    // segment length in big-endian, here 3508 as 0D B4.
    putBigEndian16 (section->data.data(), (int) newSize);

    // The resize may have moved the buffer; without the new address findParsedExifSection would no
    // longer recognise the section.
    exifBlock = section->data.data() + 2;
    info.thumbnailSize = (uint32_t) thumbnail.size();
    return true;
}

bool JpegExifReader::saveExifThumbnail (const char* thumbFileName)
{
    auto* section = findParsedExifSection();

    // The offset and size came from the file, so the range is compared with the section in 64
    // bits, where the sum cannot wrap.
    if (info.thumbnailSize == 0 || section == nullptr
        || (int64_t) info.thumbnailOffset + info.thumbnailSize > (int64_t) section->size() - 8)
    {
        printError ("Image contains no thumbnail\n");
        return false;
    }

    const bool toStdout = thumbFileName != nullptr && std::strcmp (thumbFileName, "-") == 0;
    // For "-" the reader's outputStream is borrowed, which is why it is not closed below. A null
    // stream or a null name ends in the same failure as a file that does not open.
    FILE* f = toStdout ? outputStream : (thumbFileName != nullptr ? std::fopen (thumbFileName, "wb") : nullptr);

    if (f == nullptr)
    {
        messages.add ("Could not write thumbnail file");
        return false;
    }

    const auto written = std::fwrite (section->data.data() + 8 + info.thumbnailOffset, 1, info.thumbnailSize, f);

    if (! toStdout)
        std::fclose (f);

    return written == info.thumbnailSize;
}

bool JpegExifReader::writeJpegFile (const char* path)
{
    if (! haveAllOfFile || sections.empty())
    {
        messages.add ("Can't write back - didn't read all");
        return false;
    }

    FILE* f = path != nullptr ? std::fopen (path, "wb") : nullptr;

    if (f == nullptr)
    {
        messages.add ("Could not open file for write");
        return false;
    }

    bool ok = std::fwrite ("\xff\xd8", 1, 2, f) == 2;

    // Without a leading APP0 or APP1 a JFIF header is made up, so the output starts with an
    // application segment carrying the resolution.
    if (sections[0].type != jpegMarkerApp0 && sections[0].type != jpegMarkerApp1)
    {
        if (info.resolutionUnit == 2 || info.resolutionUnit == 3)
        {
            // EXIF counts inches as 2 and centimetres as 3, JFIF as 1 and 2. The conversion of the
            // densities clamps as well as truncates: 72.9 becomes 72 and 1e300 becomes 65535.
            info.jfifUnits = (uint8_t) (info.resolutionUnit - 1);
            info.jfifXDensity = exifNumberTo<uint16_t> (info.xResolution);
            info.jfifYDensity = exifNumberTo<uint16_t> (info.yResolution);
        }

        // The length 0x0010 covers the 16 bytes after the marker. The last two stay zero, meaning
        // no JFIF thumbnail.
        uint8_t jfif[18] = { 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01 };
        jfif[11] = info.jfifUnits;
        putBigEndian16 (jfif + 12, info.jfifXDensity);
        putBigEndian16 (jfif + 14, info.jfifYDensity);
        ok = ok && std::fwrite (jfif, 1, sizeof (jfif), f) == sizeof (jfif);
    }

    for (size_t a = 0; a + 1 < sections.size() && ok; ++a)
    {
        // The cast keeps the low byte, which turns the XMP type 4321 (0x10E1) back into the APP1
        // marker E1.
        const uint8_t marker[2] = { 0xff, (uint8_t) sections[a].type };
        ok = std::fwrite (marker, 1, 2, f) == 2
          && std::fwrite (sections[a].data.data(), 1, sections[a].data.size(), f) == sections[a].data.size();
    }

    // The last section has neither marker nor length of its own, so its bytes are written as they
    // are.
    const auto& last = sections.back();
    ok = ok && std::fwrite (last.data.data(), 1, last.data.size(), f) == last.data.size();
    // fclose comes first in the expression so the file is closed even after a failed write; its
    // result counts because buffered data may fail to reach the disk just then.
    ok = (std::fclose (f) == 0) && ok;
    return ok;
}

void JpegExifReader::getFileDateText (char out[20]) const
{
    const std::time_t t = (std::time_t) info.fileDate;
    std::tm local {};
    localtime_r (&t, &local);

    // The text needs exactly 19 characters and the NUL. A year of five digits does not fit and
    // strftime returns 0, leaving the buffer's content undefined, so it is made an empty string.
    if (std::strftime (out, 20, "%Y:%m:%d %H:%M:%S", &local) == 0)
        out[0] = 0;
}

//==============================================================================
bool resetExifOrientationInPayload (uint8_t* payload, size_t size)
{
    // 14 bytes are the 6-byte "Exif" prefix and the 8-byte TIFF header, the least that can be
    // parsed.
    if (payload == nullptr || size < 14 || size > 65535)
        return false;

    JpegExifReader reader;
    reader.errorStream = nullptr;
    reader.outputStream = nullptr;
    reader.processExifSection (payload, (int) size);
    // Offsets count from the TIFF header, which is 6 bytes in here and not 8, since the payload
    // comes without its length bytes.
    return reader.rewriteOrientations (payload + 6, (int64_t) size - 6);
}

int readJpegOrientation (const void* data, size_t size)
{
    JpegExifReader reader;
    reader.errorStream = nullptr;
    reader.outputStream = nullptr;
    // The result is ignored on purpose: in this mode a file that stops early still yields whatever
    // orientation was recorded before that.
    reader.readMemory (data, size, jpegReadAnyMetadata);
    return reader.info.orientation;
}

//==============================================================================
ScopedJpegModuleLock::ScopedJpegModuleLock()  { moduleMutex().lock(); }
ScopedJpegModuleLock::~ScopedJpegModuleLock() { moduleMutex().unlock(); }

JpegExifReader& getJpegModuleReader()
{
    // Built on first use; C++ guarantees that this happens once even with several threads, but
    // using the reader afterwards needs the module lock.
    static JpegExifReader reader;
    return reader;
}

ExifImageInfo& getJpegImageInfo() { return getJpegModuleReader().info; }

void resetJpegSections()                     { ScopedJpegModuleLock l; getJpegModuleReader().resetSections(); }
int readJpegFile (const char* path, int mode) { ScopedJpegModuleLock l; return getJpegModuleReader().readFile (path, mode) ? 1 : 0; }
int readJpegSections (FILE* file, int mode)  { ScopedJpegModuleLock l; return getJpegModuleReader().readSections (file, mode) ? 1 : 0; }
void discardJpegData()                       { ScopedJpegModuleLock l; getJpegModuleReader().discardJpegData(); }
void discardAllButExif()                     { ScopedJpegModuleLock l; getJpegModuleReader().discardAllButExif(); }
// The lock ends on return while the pointer still refers into the section list, so callers need
// their own ScopedJpegModuleLock for as long as they use it.
JpegSection* findJpegSection (int type)      { ScopedJpegModuleLock l; return getJpegModuleReader().findJpegSection (type); }
int removeJpegSection (int type)             { ScopedJpegModuleLock l; return getJpegModuleReader().removeJpegSection (type) ? 1 : 0; }
int removeUnknownJpegSections()              { ScopedJpegModuleLock l; return getJpegModuleReader().removeUnknownJpegSections() ? 1 : 0; }
int createExifSection()                      { ScopedJpegModuleLock l; return getJpegModuleReader().createExifSection() ? 1 : 0; }
const char* clearExifOrientation()           { ScopedJpegModuleLock l; return getJpegModuleReader().clearExifOrientation(); }
int replaceExifThumbnail (const char* name)  { ScopedJpegModuleLock l; return getJpegModuleReader().replaceExifThumbnail (name) ? 1 : 0; }
int saveExifThumbnail (const char* name)     { ScopedJpegModuleLock l; return getJpegModuleReader().saveExifThumbnail (name) ? 1 : 0; }
int writeJpegFile (const char* path)         { ScopedJpegModuleLock l; return getJpegModuleReader().writeJpegFile (path) ? 1 : 0; }
void showImageInfo (bool showFileInfo)       { ScopedJpegModuleLock l; getJpegModuleReader().showImageInfo (showFileInfo); }
void showImageInfoConcise()                  { ScopedJpegModuleLock l; getJpegModuleReader().showImageInfoConcise(); }
void getFileDateText (char out[20])          { ScopedJpegModuleLock l; getJpegModuleReader().getFileDateText (out); }

int insertJpegSection (int type, const uint8_t* data, int size)
{
    ScopedJpegModuleLock l;
    return getJpegModuleReader().insertJpegSection (type, data, size) ? 1 : 0;
}

void showIptcSection (const uint8_t* content, int contentLength)
{
    ScopedJpegModuleLock l;
    getJpegModuleReader().showIptcSection (content, contentLength);
}

//==============================================================================
bool parseExifDate (std::tm& tm, const char* text)
{
    if (text == nullptr)
        return false;

    int a = 0, b = 0, c = 0, hour = 0, minute = 0, second = 0;
    // %*c skips one separator of any kind and is not counted in n; the time parts need colons.
    // "2024:05:01 12:30" gives 5 and leaves second at 0.
    const int n = std::sscanf (text, "%d%*c%d%*c%d%*c%d:%d:%d", &a, &b, &c, &hour, &minute, &second);

    if (n < 5)
        return false;

    int year = a, month = b, day = c;

    // "05.01.2024 12:30" gives a = 5, b = 1, c = 2024 and a dot at index 2, so it is read as 1 May
    // 2024.
    if (a <= 12 && c > 2000 && std::strlen (text) > 2 && text[2] == '.')
    {
        month = a;
        day = b;
        year = c;
    }

    tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return true;
}

int renameToDateName (const char* path, const char* newName, bool quiet)
{
    namespace fs = std::filesystem;

    if (path == nullptr || newName == nullptr || *newName == 0)
        return 0;

    const fs::path source (path);
    auto folder = source.parent_path();

    if (folder.empty())
        folder = ".";

    const auto name = source.filename().string();
    const auto dot = name.rfind ('.');
    // The dot is part of the stem, so for "IMG_1.jpg" the stem "IMG_1." matches "IMG_1.wav" but
    // not "IMG_10.jpg".
    const auto stem = name.substr (0, dot == std::string::npos ? name.size() : dot) + ".";

    fs::path target (newName);

    if (! target.has_parent_path())
        target = folder / target;

    std::error_code ec;
    std::vector<fs::path> matches;

    // Matches are gathered before renaming, because changing a folder while iterating over it may
    // or may not show the changed entries. A folder that cannot be opened gives an empty loop and
    // a result of 0.
    for (const auto& entry : fs::directory_iterator (folder, ec))
    {
        const auto entryName = entry.path().filename().string();

        if (entry.is_regular_file (ec) && entryName.size() > stem.size() && entryName.compare (0, stem.size(), stem) == 0)
            matches.push_back (entry.path());
    }

    int renamed = 0;

    for (const auto& from : matches)
    {
        const auto fromName = from.filename().string();
        auto to = target;
        // Starts one character early to keep the dot. += appends plain text, where / would add a
        // path component, and it leaves dots inside newName alone.
        to += fromName.substr (stem.size() - 1);

        // Never replace another file: a name clash would lose a photo.
        if (fs::exists (to, ec))
            continue;

        fs::rename (from, to, ec);

        if (ec)
            continue;

        ++renamed;

        if (! quiet)
            std::printf ("%s --> %s\n", from.string().c_str(), to.string().c_str());
    }

    return renamed;
}

bool ensureFolderPath (const char* path)
{
    if (path == nullptr)
        return false;

    const std::string full (path);

    // Starting at 1 skips a leading '/'. "/a/b/c.jpg" checks "/a" and then "/a/b"; the part after
    // the last slash is not created.
    for (size_t slash = full.find ('/', 1); slash != std::string::npos; slash = full.find ('/', slash + 1))
    {
        const auto part = full.substr (0, slash);
        struct stat st {};

        if (::stat (part.c_str(), &st) == 0)
        {
            if (! S_ISDIR (st.st_mode))
            {
                std::fprintf (stderr, "Can't create path '%s' due to file conflict\n", part.c_str());
                return false;
            }

            continue;
        }

        // EEXIST is accepted because another process may create the folder between the stat and
        // this call.
        if (::mkdir (part.c_str(), 0777) != 0 && errno != EEXIST)
        {
            std::fprintf (stderr, "Could not create directory '%s'\n", part.c_str());
            return false;
        }
    }

    return true;
}

void combineFolderPath (char* folder, size_t folderCapacity, const char* path)
{
    if (folder == nullptr || folderCapacity == 0 || path == nullptr)
        return;

    // Bounded so that used is at most folderCapacity - 1, which leaves room for the terminator
    // even if the buffer held none.
    const size_t used = strnlen (folder, folderCapacity - 1);

    if (path[0] == '/' || path[0] == '.' || used == 0)
    {
        std::snprintf (folder, folderCapacity, "%s", path);
        return;
    }

    // The branch above has handled an empty folder, so used - 1 is a valid index. "photos" and
    // "photos/" both give "photos/a.jpg" for "a.jpg".
    const bool needsSlash = folder[used - 1] != '/';
    std::snprintf (folder + used, folderCapacity - used, "%s%s", needsSlash ? "/" : "", path);
}

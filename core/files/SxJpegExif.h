#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

//==============================================================================
/** Read modes of readJpegFile: bit value 1 reads the metadata, 2 also keeps the image
    data after the start of scan; jpegReadAnyMetadata (5) reads the metadata and still
    answers success for files that are not JPEG or stop early.
*/
enum JpegReadMode
{
    jpegReadMetadata = 1,
    jpegReadImage = 2,
    jpegReadAll = 3,
    jpegReadTolerant = 4,
    jpegReadAnyMetadata = 5
};

/** An EXIF number as an integer of type T, truncated toward zero. The numbers come
    from the file (a double or a rational may hold 1e300, and quotients of them may be
    infinite): NaN gives 0 and a value outside T's range the nearest end of it.
*/
template <typename T>
T exifNumberTo (double value) noexcept
{
    using Limits = std::numeric_limits<T>;

    if (std::isnan (value))
        return 0;

    if (value <= (double) Limits::min())
        return Limits::min();

    if (value >= (double) Limits::max())
        return Limits::max();

    return (T) value;
}

/** Section types: the marker byte, or one of these for the sections that have none. */
enum JpegSectionType
{
    jpegMarkerSof0 = 0xc0,
    jpegMarkerDht = 0xc4,
    jpegMarkerSoi = 0xd8,
    jpegMarkerEoi = 0xd9,
    jpegMarkerSos = 0xda,
    jpegMarkerDqt = 0xdb,
    jpegMarkerDri = 0xdd,
    jpegMarkerApp0 = 0xe0,
    jpegMarkerApp1 = 0xe1,
    jpegMarkerApp2 = 0xe2,
    jpegMarkerApp13 = 0xed,
    jpegMarkerApp14 = 0xee,
    jpegMarkerCom = 0xfe,
    jpegSectionRestOfFile = 291,
    jpegSectionXmp = 4321
};

/** One marker section: its two big-endian length bytes followed by its content (the FF
    and marker bytes are not stored). The rest-of-file section holds raw bytes.
*/
struct JpegSection
{
    int type = 0;
    std::vector<uint8_t> data;

    int size() const noexcept { return (int) data.size(); }
};

/** What the reader learned about one JPEG file. Texts are NUL-terminated and never
    exceed their arrays.
*/
struct ExifImageInfo
{
    char fileName[264];
    int64_t fileDate;
    uint8_t jfifPresent;
    uint8_t jfifUnits;
    uint16_t jfifXDensity;
    uint16_t jfifYDensity;
    int32_t fileSize;
    char cameraMake[32];
    char cameraModel[40];
    char dateTime[20];
    int32_t height;
    int32_t width;
    int32_t orientation;
    int32_t isColor;
    int32_t process;
    int32_t flashUsed;
    float focalLength;
    float exposureTime;
    float apertureFNumber;
    float distance;
    float ccdWidth;
    float exposureBias;
    float digitalZoomRatio;
    int32_t focalLength35mmEquiv;
    int32_t whitebalance;
    int32_t meteringMode;
    int32_t exposureProgram;
    int32_t exposureMode;
    int32_t isoEquivalent;
    int32_t lightSource;
    int32_t distanceRange;
    float xResolution;
    float yResolution;
    int32_t resolutionUnit;
    char comments[2000];
    int32_t commentWidthChars;
    uint32_t thumbnailOffset;
    uint32_t thumbnailSize;
    uint32_t largestExifOffset;
    int32_t thumbnailAtEnd;
    int32_t thumbnailSizeOffset;
    int32_t dateTimeOffsets[10];
    int32_t numDateTimeTags;
    int32_t gpsInfoPresent;
    char gpsLat[31];
    char gpsLong[31];
    char gpsAlt[22];
    int32_t qualityGuess;
};

//==============================================================================
/** The JPEG section and EXIF reader with its own state: a section list, the image-info
    record and the switches of the diagnostic output.

    Each instance is independent, so separate instances may be used on separate threads
    at the same time; one instance is used by one thread at a time. Everything read
    from a file or buffer is checked against its length: no read leaves the data.
*/
class JpegExifReader
{
public:
    JpegExifReader();
    ~JpegExifReader();

    //==============================================================================
    /** Empties the section list and clears the rest-of-file flag. */
    void resetSections();

    /** Reads a JPEG file (path as UTF-8) with the given JpegReadMode. Returns true on
        success, or with jpegReadTolerant set whatever happened once the file opened.
        Prints "can't open '%s'" when the file does not open.
    */
    bool readFile (const char* path, int mode);

    /** Reads the sections of a JPEG held in memory, as readFile does for a file. */
    bool readMemory (const void* data, size_t size, int mode);

    /** Reads sections from an open file positioned at its start; false on any failure
        (not JPEG, a fatal condition, an end of image before the scan).
    */
    bool readSections (FILE* file, int mode);

    /** Parses an EXIF APP1 content block ("Exif", two NULs, then TIFF data) into the
        record. Bad data is reported and skipped; nothing is read outside the block.
    */
    void processExifSection (const uint8_t* content, int contentLength);

    /** Takes the quality estimate from a DQT section's content (see the record). */
    void estimateJpegQuality (const uint8_t* content, int contentLength);

    //==============================================================================
    // Editing and writing back.

    /** Frees every section, empties the list and clears the record. */
    void discardJpegData();

    /** Keeps only the first EXIF, comment, IPTC and XMP sections, in that order. */
    void discardAllButExif();

    /** The first section of that type, or null. */
    JpegSection* findJpegSection (int type);

    /** Removes the first section of that type unless it is the last; true if removed. */
    bool removeJpegSection (int type);

    /** Removes every section (but the last) of a kind this module does not know;
        true when any was removed.
    */
    bool removeUnknownJpegSections();

    /** Inserts a section (data = its length bytes and content) at the place an APPn
        section belongs. False ("Too few sections!") when the list is too short.
    */
    bool insertJpegSection (int type, const uint8_t* data, int size);

    /** Replaces the first APP1 section with a new minimal EXIF section carrying a date
        and parses it. False when the new section could not be made.
    */
    bool createExifSection();

    /** Writes 1 into every orientation value seen in the EXIF section. Returns the old
        orientation's name, or null when none was seen or a value has an odd format.
    */
    const char* clearExifOrientation();

    /** Replaces the EXIF thumbnail with the named file, or removes it when the name is
        null. False when there is no thumbnail at the end of the EXIF data, the file does
        not open or would make the section too large.
    */
    bool replaceExifThumbnail (const char* thumbFileName);

    /** Writes the EXIF thumbnail's bytes to a file, or to standard output for "-".
        False when there is no thumbnail or the file does not open.
    */
    bool saveExifThumbnail (const char* thumbFileName);

    /** Writes the sections back as a JPEG file; needs a read with jpegReadImage.
        False when the rest of the file was not read or the file does not open.
    */
    bool writeJpegFile (const char* path);

    //==============================================================================
    // Display.

    /** The record as labelled lines (the text showImageInfo prints). */
    juce::String formatImageInfo (bool showFileInfo) const;

    /** The record as one line (the text showImageInfoConcise prints). */
    juce::String formatImageInfoConcise() const;

    /** Prints formatImageInfo to the output stream. */
    void showImageInfo (bool showFileInfo) const;

    /** Prints formatImageInfoConcise to the output stream. */
    void showImageInfoConcise() const;

    /** Prints the IPTC records of an APP13 ("Photoshop 3.0") section's content. */
    void showIptcSection (const uint8_t* content, int contentLength);

    /** The record's file date in local time as "YYYY:MM:DD HH:MM:SS". */
    void getFileDateText (char out[20]) const;

    //==============================================================================
    /** The record of the last read. */
    ExifImageInfo info;

    /** The section list of the last read. */
    std::vector<JpegSection> sections;

    /** True when the data after the start of scan was read. */
    bool haveAllOfFile = false;

    /** Diagnostic switches (off unless a caller sets them). */
    int showTags = 0;
    bool verbose = false;

    /** Quiet switch of renameToDateName. */
    bool quiet = false;

    /** Suppresses the "Nonfatal Error" reports (they are still collected). */
    bool suppressNonfatalErrors = false;

    /** Name shown in reports; empty by default. */
    juce::String currentFileName;

    /** Where reports and error lines go (stderr by default; null prints nothing) and
        where display operations print (stdout by default; null prints nothing).
    */
    FILE* errorStream = stderr;
    FILE* outputStream = stdout;

    /** Every report and error line of this reader, in order, for callers that show or
        test them. Cleared by readFile and readMemory.
    */
    juce::StringArray messages;

private:
    struct ByteSource;
    struct FileSource;
    struct MemorySource;
    struct ExifContext;
    struct DirectoryState;

    bool readFrom (ByteSource& source, int mode);
    bool readSectionsFrom (ByteSource& source, int mode);
    void clearRecord();
    void processComment (const uint8_t* content, int length);
    void processSof (const uint8_t* content, int length, int marker);
    void processExifDirectory (ExifContext& ctx, int64_t dirOffset, int nestingLevel);
    void processExifTag (ExifContext& ctx, DirectoryState& dir, int tag, int format, int components,
                         int64_t valueOffset, int64_t byteCount, int nestingLevel);
    double convertExifValue (const ExifContext& ctx, int64_t offset, int format);
    bool rewriteOrientations (uint8_t* base, int64_t length);
    void processGpsDirectory (ExifContext& ctx, int64_t dirOffset);
    void processMakerNote (ExifContext& ctx, int64_t valueOffset, int64_t byteCount);
    void processCanonMakerNote (ExifContext& ctx, int64_t valueOffset);
    void showHuffmanTables (const uint8_t* content, int length);
    void printExifValue (const ExifContext& ctx, int64_t valueOffset, int format, int components);
    JpegSection* findParsedExifSection();

    friend bool resetExifOrientationInPayload (uint8_t*, size_t);

    void reportNonfatal (const char* format, ...);
    void printError (const char* format, ...);
    void printDiagnostic (const char* format, ...);

    // EXIF state of the section being parsed (reset for every EXIF block).
    bool motorolaOrder = false;
    double focalPlaneXRes = 0;
    double focalPlaneUnits = 0;
    int exifImageWidth = 0;
    int numOrientations = 0;
    int64_t orientationOffsets[2] = {};
    int orientationFormats[2] = {};
    int64_t thumbnailDirOffset = -1;
    const uint8_t* exifBlock = nullptr;   // content of the section whose EXIF was parsed last
    bool haveComment = false;
    int directoriesParsed = 0;

    JUCE_DECLARE_NON_COPYABLE (JpegExifReader)
};

//==============================================================================
/** Rewrites every EXIF orientation value inside an APP1 payload ("Exif", two NULs, TIFF
    data; the segment without its two length bytes) to 1, in place. Returns true when
    at least one value was rewritten; false for a payload that holds no readable
    orientation. Never reads or writes outside the payload. Any thread.
*/
bool resetExifOrientationInPayload (uint8_t* payload, size_t size);

/** The EXIF orientation (1..8) of a JPEG held in memory, or 0 when it has none or is no
    JPEG. Uses its own reader, so it is safe on any thread.
*/
int readJpegOrientation (const void* data, size_t size);

//==============================================================================
// The module-wide reader of the framework's plain-function interface. Every function
// below locks the module for its own duration; hold a ScopedJpegModuleLock around a
// sequence of calls whose results belong together (reset, read, then the record).

/** Holds the module lock (re-entrant) for its lifetime. */
struct ScopedJpegModuleLock
{
    ScopedJpegModuleLock();
    ~ScopedJpegModuleLock();
    JUCE_DECLARE_NON_COPYABLE (ScopedJpegModuleLock)
};

/** The module's reader; use it only while holding a ScopedJpegModuleLock. */
JpegExifReader& getJpegModuleReader();

/** The module's record; use it only while holding a ScopedJpegModuleLock. */
ExifImageInfo& getJpegImageInfo();

void resetJpegSections();
int readJpegFile (const char* path, int mode);
int readJpegSections (FILE* file, int mode);
void discardJpegData();
void discardAllButExif();
JpegSection* findJpegSection (int type);
int removeJpegSection (int type);
int removeUnknownJpegSections();
int insertJpegSection (int type, const uint8_t* data, int size);
int createExifSection();
const char* clearExifOrientation();
int replaceExifThumbnail (const char* thumbFileName);
int saveExifThumbnail (const char* thumbFileName);
int writeJpegFile (const char* path);
void showImageInfo (bool showFileInfo);
void showImageInfoConcise();
void showIptcSection (const uint8_t* content, int contentLength);
void getFileDateText (char out[20]);

//==============================================================================
// Date and file-name helpers (pure; any thread).

/** Reads "year:month:day hour:minute:second" (any separators) into tm. A text with
    month first (first number <= 12, third above 2000, third character ".") is read as
    month, day, year. False with fewer than 5 numbers. tm_mon is 0-based, tm_year from
    1900, tm_isdst -1.
*/
bool parseExifDate (std::tm& tm, const char* text);

/** Renames every file beside path whose name is path's name up to its last dot plus any
    extension to newName plus that extension. Prints "%s --> %s" per rename unless quiet.
    Returns the number of files renamed.
*/
int renameToDateName (const char* path, const char* newName, bool quiet = false);

/** Creates the missing folders leading to path (each part that ends at a '/'), from the
    deepest existing one down. Reports a part that exists as a file or cannot be made.
    Returns true on success.
*/
bool ensureFolderPath (const char* path);

/** Appends a relative path to folder with one '/' between; an absolute path (leading
    '/'), one starting with '.', or an empty folder replaces folder. folder must have
    room for folderCapacity bytes; the result is cut to fit.
*/
void combineFolderPath (char* folder, size_t folderCapacity, const char* path);

/** Text from a file (any bytes) as a juce::String: valid UTF-8 is kept, otherwise every
    byte above 127 becomes '?', so malformed sequences never reach JUCE's decoder.
*/
juce::String jpegTextToString (const char* text);

/** Name of an orientation value (0..8), "Undefined" for others. */
const char* getExifOrientationName (int orientation);

/*
 * Turns the Exif data already held in info into readable text, as a labelled multi-line report or
 * a single line, and prints the text records of an IPTC section. The format methods only build
 * strings; the show methods hand the text to printTo, which writes it to outputStream as UTF-8.
 * Numeric codes become words through value/text tables searched by lookUp. Fields holding their
 * "not known" value, often zero or an empty string, leave their line out, so info has to be filled
 * before these calls. The IPTC printer does not use info: it parses the bytes it is given.
 */
#include "core/files/SxJpegExif.h"

#include <cstdarg>
#include <cstring>

namespace
{
// One call yields at most 4095 bytes, because vsnprintf cuts longer text and still ends it with a
// NUL. The arguments are plain varargs, so their types have to match the format codes; a
// juce::String cannot be passed.
juce::String format (const char* fmt, ...)
{
    char buffer[4096];
    va_list args;
    va_start (args, fmt);
    std::vsnprintf (buffer, sizeof (buffer), fmt, args);
    va_end (args);
    return jpegTextToString (buffer);
}

struct ValueText
{
    int value;
    const char* text;
};

// Returns the text of the first entry with this value, or nullptr when there is none. Callers use
// the null to drop a line or suffix, or to print a fallback word.
const char* lookUp (const ValueText* table, size_t count, int value)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].value == value)
            return table[i].text;

    return nullptr;
}

// Takes the entry count from the array type, so a table can grow without a change to its callers.
// It accepts real arrays only, not pointers.
template <size_t N>
const char* lookUp (const ValueText (&table)[N], int value)
{
    return lookUp (table, N, value);
}

// Keyed by the whole flash value rather than by single bits, so a combination without its own
// entry gets no suffix.
constexpr ValueText flashDetails[] = {
    { 0x05, " (Strobe light not detected)" }, { 0x07, " (Strobe light detected) " },
    { 0x09, " (manual)" }, { 0x0d, " (manual, return light not detected)" },
    { 0x0f, " (manual, return light  detected)" }, { 0x18, " (auto)" }, { 0x19, " (auto)" },
    { 0x1d, " (auto, return light not detected)" }, { 0x1f, " (auto, return light detected)" },
    { 0x41, " (red eye reduction mode)" }, { 0x45, " (red eye reduction mode return light not detected)" },
    { 0x47, " (red eye reduction mode return light  detected)" }, { 0x49, " (manual, red eye reduction mode)" },
    { 0x4d, " (manual, red eye reduction mode, return light not detected)" },
    { 0x4f, " (red eye reduction mode, return light detected)" }, { 0x59, " (auto, red eye reduction mode)" },
    { 0x5d, " (auto, red eye reduction mode, return light not detected)" },
    { 0x5f, " (auto, red eye reduction mode, return light detected)" }
};

constexpr ValueText noFlashDetails[] = { { 0x10, " (Off)" }, { 0x18, " (Auto)" }, { 0x20, " (No flash function)" } };

constexpr ValueText lightSources[] = {
    { 1, "Daylight" }, { 2, "Fluorescent" }, { 3, "Incandescent" }, { 4, "Flash" },
    { 9, "Fine weather" }, { 11, "Shade" }
};

constexpr ValueText meteringModes[] = {
    { 1, "average" }, { 2, "center weight" }, { 3, "spot" }, { 4, "multi spot" },
    { 5, "pattern" }, { 6, "partial" }, { 255, "other" }
};

constexpr ValueText exposurePrograms[] = {
    { 1, "Manual" }, { 2, "program (auto)" }, { 3, "aperture priority (semi-auto)" },
    { 4, "shutter priority (semi-auto)" }, { 5, "Creative Program (based towards depth of field)" },
    { 6, "Action program (based towards fast shutter speed)" }, { 7, "Portrait mode" }, { 8, "LandScape mode" }
};

constexpr ValueText exposureModes[] = { { 1, "Manual" }, { 2, "Auto bracketing" } };

constexpr ValueText distanceRanges[] = { { 1, "macro" }, { 2, "close" }, { 3, "distant" } };

constexpr ValueText jpegProcesses[] = {
    { 0xc0, "Baseline" }, { 0xc1, "Extended sequential" }, { 0xc2, "Progressive" }, { 0xc3, "Lossless" },
    { 0xc5, "Differential sequential" }, { 0xc6, "Differential progressive" }, { 0xc7, "Differential lossless" },
    { 0xc9, "Extended sequential, arithmetic coding" }, { 0xca, "Progressive, arithmetic coding" },
    { 0xcb, "Lossless, arithmetic coding" }, { 0xcd, "Differential sequential, arithmetic coding" },
    { 0xce, "Differential progressive, arithmetic coding" }, { 0xcf, "Differential lossless, arithmetic coding" }
};

constexpr ValueText iptcRecords[] = {
    { 5, "Object Name" }, { 10, "Urgency" }, { 15, "Category" }, { 20, "Supplemental Categories" },
    { 25, "Keywords" }, { 40, "Special Instructions" }, { 55, "Date Created" }, { 60, "Time Created" },
    { 80, "Byline" }, { 85, "Byline Title" }, { 90, "City" }, { 92, "Sub Location" }, { 95, "State" },
    { 100, "Country Code" }, { 101, "Country" }, { 103, "OTR" }, { 105, "Headline" }, { 110, "Credit" },
    { 115, "Source" }, { 116, "CopyrightNotice" }, { 118, "Contact" }, { 120, "Caption" }, { 122, "Caption Writer" }
};

// A null stream discards the text, so the show methods need no check of their own.
void printTo (FILE* stream, const juce::String& text)
{
    if (stream != nullptr)
        std::fputs (text.toRawUTF8(), stream);
}
} // namespace

// Labels are padded to 13 characters so that the colons line up; a new line has to keep to this.
juce::String JpegExifReader::formatImageInfo (bool showFileInfo) const
{
    juce::String s;

    if (showFileInfo)
    {
        // The zero fill makes this an empty string until getFileDateText writes to it.
        char date[20] = {};
        getFileDateText (date);
        s << format ("File name    : %s\n", info.fileName);
        s << format ("File size    : %d bytes\n", info.fileSize);
        s << format ("File date    : %s\n", date);
    }

    // The make decides for both lines: when it is empty, the model is left out too.
    if (info.cameraMake[0] != 0)
    {
        s << format ("Camera make  : %s\n", info.cameraMake);
        s << format ("Camera model : %s\n", info.cameraModel);
    }

    if (info.dateTime[0] != 0)
        s << format ("Date/Time    : %s\n", info.dateTime);

    s << format ("Resolution   : %d x %d\n", info.width, info.height);

    // Orientation 1 is the normal position and gets no line. The bounds also keep the name lookup
    // to the values 2 to 8.
    if (info.orientation > 1 && info.orientation <= 8)
        s << format ("Orientation  : %s\n", getExifOrientationName (info.orientation));

    if (info.isColor == 0)
        s << "Color/bw     : Black and white\n";

    // A negative value means that nothing is known about the flash. Otherwise bit 0 says whether
    // it fired and picks the table, while the full value picks the suffix: 0x19 gives "Yes
    // (auto)", 0x18 gives "No (Auto)", and 0x01, which has no entry, a plain "Yes".
    if (info.flashUsed >= 0)
    {
        if ((info.flashUsed & 1) != 0)
        {
            s << "Flash used   : Yes";
            if (const auto* detail = lookUp (flashDetails, info.flashUsed))
                s << detail;
        }
        else
        {
            s << "Flash used   : No";
            if (const auto* detail = lookUp (noFlashDetails, info.flashUsed))
                s << detail;
        }

        s << "\n";
    }

    if (info.focalLength != 0)
    {
        s << format ("Focal length : %4.1fmm", (double) info.focalLength);

        if (info.focalLength35mmEquiv != 0)
            s << format ("  (35mm equivalent: %dmm)", info.focalLength35mmEquiv);

        s << "\n";
    }

    if (info.digitalZoomRatio > 1)
        s << format ("Digital Zoom : %1.3fx\n", (double) info.digitalZoomRatio);

    if (info.ccdWidth != 0)
        s << format ("CCD width    : %4.2fmm\n", (double) info.ccdWidth);

    if (info.exposureTime != 0)
    {
        // Short times get a fourth decimal, since three would lose them: 0.0004 would print as
        // 0.000.
        if (info.exposureTime < 0.010)
            s << format ("Exposure time: %6.4f s ", (double) info.exposureTime);
        else
            s << format ("Exposure time: %5.3f s ", (double) info.exposureTime);

        // Up to half a second the time is also shown as a fraction. For 0.004 the sum is 0.5 + 250
        // = 250.5; the added half makes a conversion that drops the fraction round to the nearest
        // whole number.
        if (info.exposureTime <= 0.5)
            s << format (" (1/%d)", exifNumberTo<int> (0.5 + 1.0 / info.exposureTime));

        s << "\n";
    }

    if (info.apertureFNumber != 0)
        s << format ("Aperture     : f/%3.1f\n", (double) info.apertureFNumber);

    if (info.distance != 0)
    {
        // A negative distance stands for infinity, while zero means that there is no value.
        if (info.distance < 0)
            s << "Focus dist.  : Infinite\n";
        else
            s << format ("Focus dist.  : %4.2fm\n", (double) info.distance);
    }

    if (info.isoEquivalent != 0)
        s << format ("ISO equiv.   : %2d\n", info.isoEquivalent);

    if (info.exposureBias != 0)
        s << format ("Exposure bias: %4.2f\n", (double) info.exposureBias);

    // Zero is a real setting here, unlike in most fields, so an unknown white balance has to hold
    // something other than 0 or 1.
    switch (info.whitebalance)
    {
        case 1:  s << "Whitebalance : Manual\n"; break;
        case 0:  s << "Whitebalance : Auto\n"; break;
        default: break;
    }

    // From here to the focus range, a code without a table entry, 0 included, drops the whole
    // line.
    if (const auto* text = lookUp (lightSources, info.lightSource))
        s << format ("Light Source : %s\n", text);

    if (const auto* text = lookUp (meteringModes, info.meteringMode))
        s << format ("Metering Mode: %s\n", text);

    if (const auto* text = lookUp (exposurePrograms, info.exposureProgram))
        s << format ("Exposure     : %s\n", text);

    if (const auto* text = lookUp (exposureModes, info.exposureMode))
        s << format ("Exposure Mode: %s\n", text);

    if (const auto* text = lookUp (distanceRanges, info.distanceRange))
        s << format ("Focus range  : %s\n", text);

    // Zero (not known) and 0xc0 (baseline) get no line. Other codes get one even when the table
    // lacks them, with "Unknown" as the text.
    if (info.process != 0 && info.process != 0xc0)
    {
        const auto* text = lookUp (jpegProcesses, info.process);
        s << format ("Jpeg process : %s\n", text != nullptr ? text : "Unknown");
    }

    if (info.gpsInfoPresent != 0)
    {
        s << format ("GPS Latitude : %s\n", info.gpsLat);
        s << format ("GPS Longitude: %s\n", info.gpsLong);

        if (info.gpsAlt[0] != 0)
            s << format ("GPS Altitude : %s\n", info.gpsAlt);
    }

    if (info.qualityGuess != 0)
        s << format ("JPEG Quality : %d\n", info.qualityGuess);

    // In 16-bit text the first byte may be zero although the text is not empty: U+0100 is stored
    // as 00 01. The second byte is therefore checked as well.
    if (info.comments[0] != 0 || (info.commentWidthChars != 0 && info.comments[1] != 0))
    {
        s << "Comment      : ";

        if (info.commentWidthChars != 0)
        {
            // Sixteen-bit little-endian text, as Windows writes it.
            juce::String wide;

            for (int i = 0; i < info.commentWidthChars; ++i)
            {
                // The casts stop bytes of 0x80 and above from being sign-extended where char is
                // signed. The bytes 42 30 give 0x42 | 0x3000 = 0x3042.
                const auto c = (juce::juce_wchar) ((uint8_t) info.comments[2 * i] | ((uint8_t) info.comments[2 * i + 1] << 8));

                if (c == 0)
                    break;

                wide << juce::String::charToString (c);
            }

            s << wide << "\n";
        }
        else
        {
            // Converted directly rather than through format, so the 4095-byte cut does not apply
            // to a long comment.
            s << jpegTextToString (info.comments) << "\n";
        }
    }

    return s;
}

// Builds a single line from the quoted file name and short fields, ending in a newline. Unlike the
// full report, it needs both width and height to be non-zero to show the size.
juce::String JpegExifReader::formatImageInfoConcise() const
{
    juce::String s;
    s << format ("\"%s\"", info.fileName);

    if (info.width != 0 && info.height != 0)
        s << format (" %dx%d", info.width, info.height);

    if (info.exposureTime != 0)
    {
        if (info.exposureTime <= 0.5)
            s << format (" (1/%d)", exifNumberTo<int> (0.5 + 1.0 / info.exposureTime));
        else
            s << format (" (%1.1f)", (double) info.exposureTime);
    }

    if (info.apertureFNumber != 0)
        s << format (" f/%3.1f", (double) info.apertureFNumber);

    if (info.focalLength35mmEquiv != 0)
        s << format (" f(35)=%dmm", info.focalLength35mmEquiv);

    if (info.flashUsed >= 0 && (info.flashUsed & 1) != 0)
        s << " (flash)";

    if (info.isColor == 0)
        s << " (bw)";

    return s << "\n";
}

void JpegExifReader::showImageInfo (bool showFileInfo) const
{
    printTo (outputStream, formatImageInfo (showFileInfo));
}

void JpegExifReader::showImageInfoConcise() const
{
    printTo (outputStream, formatImageInfoConcise());
}

// Walks the 8BIM blocks and lists the records of the blocks of type 0x0404. The text is collected
// in out and printed once at the end, so records read before a damaged block still appear. A wrong
// signature returns early, without even the heading.
void JpegExifReader::showIptcSection (const uint8_t* content, int length)
{
    constexpr int headerLength = 14;   // "Photoshop 3.0" and its NUL

    // At least 18 bytes are needed: 14 for the header, whose NUL is compared too, and 4 for the
    // first 8BIM mark.
    if (content == nullptr || length < headerLength + 4 || std::memcmp (content, "Photoshop 3.0", 14) != 0
        || std::memcmp (content + headerLength, "8BIM", 4) != 0)
    {
        printError ("IPTC type signature mismatch\n");
        return;
    }

    juce::String out ("======= IPTC data: =======\n");
    int pos = headerLength;

    while (pos + 4 <= length && std::memcmp (content + pos, "8BIM", 4) == 0)
    {
        // 8BIM block: signature, 16-bit type, padded Pascal name, 32-bit size, padded data.
        if (pos + 7 > length)
            break;

        const int type = (content[pos + 4] << 8) | content[pos + 5];
        const int nameLength = content[pos + 6];
        // The name's length byte and its text together are padded to an even size: an empty name
        // takes 2 bytes, one of 4 characters takes 6. With pos 14 and an empty name, p is 14 + 6 +
        // 2 = 22.
        int64_t p = pos + 6 + ((nameLength + 2) & ~1);

        if (p + 4 > length)
        {
            printError ("Pointer corruption in IPTC\n");
            break;
        }

        // Held in 64 bits because the size is an unsigned 32-bit value from the file; in an int it
        // could turn negative and pass the check below.
        const int64_t blockSize = ((int64_t) content[p] << 24) | (content[p + 1] << 16) | (content[p + 2] << 8) | content[p + 3];
        p += 4;

        if (p + blockSize > length)
        {
            printError ("Pointer corruption in IPTC\n");
            break;
        }

        if (type == 0x0404)
        {
            int64_t r = p;

            // A record starts with five bytes: the 0x1c mark, one byte not examined here, the tag,
            // and a 16-bit length with the high byte first. 1c 02 69 00 05 announces tag 105,
            // "Headline", with 5 bytes of text.
            while (r + 5 <= p + blockSize && content[r] == 0x1c)
            {
                const int record = content[r + 2];
                const int recordLength = (content[r + 3] << 8) | content[r + 4];
                r += 5;

                // This break leaves only the record loop; the walk goes on with the next block,
                // whose position depends on blockSize and not on r.
                if (r + recordLength > p + blockSize)
                {
                    printError ("Pointer corruption in IPTC\n");
                    break;
                }

                if (record != 0)
                {
                    // The text has no NUL of its own, so the precision limits how far it is read.
                    if (const auto* name = lookUp (iptcRecords, record))
                        out << format ("%-16s: %.*s\n", name, recordLength, (const char*) content + r);
                    else
                        printError ("Unrecognised IPTC tag: %d\n", record);
                }

                r += recordLength;
            }
        }

        // Data of odd size is followed by a pad byte: with data at 26 and a size of 5, the next
        // block starts at 32.
        pos = (int) (p + ((blockSize + 1) & ~(int64_t) 1));
    }

    printTo (outputStream, out);
}

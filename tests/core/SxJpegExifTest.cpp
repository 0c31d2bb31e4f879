/*
 * Exercises the Exif reader and its editing functions on small JPEGs assembled in memory, so each
 * test decides exactly which bytes the parser meets. ExifBuilder lays out TIFF directories,
 * segment and fakeJpeg wrap them into a file, and a QuietReader parses that and keeps its reports
 * for checking. Links and value offsets are often patched in after a directory is added, because
 * its position is not known earlier. The editing tests go on to change the parsed sections and
 * check them directly, through the reader's functions, or by writing a file and reading it back.
 * Forged, truncated and out-of-range input is covered throughout.
 */
#include "core/files/SxJpegExif.h"
#include "tests/core/JpegTestData.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace jpegtest;

namespace
{
/** A reader that prints nothing and keeps its reports. */
struct QuietReader : JpegExifReader
{
    QuietReader()
    {
        // With both streams null nothing is printed, and tests look at the messages list instead.
        // A test that wants printed text sets a stream of its own.
        errorStream = nullptr;
        outputStream = nullptr;
    }

    // The default mode accepts data that isn't a JPEG, so a true result alone doesn't prove that
    // anything was parsed. Tests therefore check info or messages as well.
    bool read (const Bytes& data, int mode = jpegReadAnyMetadata) { return readMemory (data.data(), data.size(), mode); }

    bool reported (const juce::String& text) const
    {
        for (auto& m : messages)
            if (m.contains (text))
                return true;
        return false;
    }
};

Bytes jpegWithExif (const ExifBuilder& exif, std::vector<Bytes> before = {})
{
    // The list is taken by value, so the caller's segments stay unchanged; the Exif segment goes
    // behind them.
    before.push_back (segment (0xe1, exif.payload()));
    return fakeJpeg (before);
}

Bytes orientationJpeg (int orientation, bool mm = false)
{
    ExifBuilder exif (mm);
    exif.addIfd ({ exif.shortEntry (274, orientation) });
    return jpegWithExif (exif);
}

struct TempFile
{
    // createTempFile only picks an unused name. The file comes into being when a test writes to it
    // and is deleted when this object leaves scope, also after a failed ASSERT.
    TempFile (const char* suffix = ".jpg") : file (juce::File::createTempFile (suffix)) {}
    ~TempFile() { file.deleteFile(); }
    juce::File file;
};
} // namespace

//==============================================================================
TEST (JpegExifReader, OrientationInBothByteOrders)
{
    struct Case { bool mm; int value; int expected; bool undefinedReport; };

    // Exif defines orientations 1 to 8, so 9 is reported and stored as 0. Each case also checks
    // the report flag, so valid values must stay silent. Mixing byte orders catches a short read
    // the wrong way round, where 6 would become 1536.
    for (auto c : { Case { true, 8, 8, false }, Case { false, 6, 6, false }, Case { true, 9, 0, true },
                    Case { false, 3, 3, false } })
    {
        QuietReader r;
        ASSERT_TRUE (r.read (orientationJpeg (c.value, c.mm)));
        EXPECT_EQ (r.info.orientation, c.expected) << c.value;
        EXPECT_EQ (r.reported ("Undefined rotation value " + juce::String (c.value) + " in Exif"), c.undefinedReport);
    }
}

TEST (JpegExifReader, NonfatalReportGoesToErrorStreamInItsFormat)
{
    // A plain reader is used because QuietReader switches the error stream off.
    JpegExifReader r;
    r.outputStream = nullptr;
    r.errorStream = std::tmpfile();
    ASSERT_NE (r.errorStream, nullptr);
    const auto data = orientationJpeg (9);
    r.readMemory (data.data(), data.size(), jpegReadAnyMetadata);

    // Going from writing to reading on one stdio stream needs a reposition in between. The buffer
    // below starts zeroed and one byte is held back, so the text is terminated whatever was read.
    std::rewind (r.errorStream);
    char text[256] = {};
    std::fread (text, 1, sizeof (text) - 1, r.errorStream);
    std::fclose (r.errorStream);
    EXPECT_STREQ (text, "\nNonfatal Error : Undefined rotation value 9 in Exif\n");
}

TEST (JpegExifReader, ModesWithAndWithoutTolerance)
{
    QuietReader r;
    EXPECT_TRUE (r.read (fakeJpeg ({})));
    EXPECT_EQ (r.info.orientation, 0);
    EXPECT_EQ (r.info.width, 40);
    EXPECT_EQ (r.info.height, 30);

    const Bytes png { 0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0 };
    // The tolerant mode returns true for a PNG but leaves the info empty. Width 0 also shows that
    // the 40 from the previous read was cleared.
    EXPECT_TRUE (r.read (png, jpegReadAnyMetadata));
    EXPECT_EQ (r.info.width, 0);

    TempFile t (".png");
    t.file.replaceWithData (png.data(), png.size());
    EXPECT_TRUE (r.readFile (t.file.getFullPathName().toRawUTF8(), jpegReadAnyMetadata));
    EXPECT_EQ (r.info.width, 0);
    EXPECT_TRUE (r.messages.isEmpty()) << "mode 5 does not say \"Not JPEG\"";

    // The strict mode rejects the same file, names it in the report and keeps no sections.
    EXPECT_FALSE (r.readFile (t.file.getFullPathName().toRawUTF8(), jpegReadMetadata));
    EXPECT_TRUE (r.reported ("Not JPEG: " + t.file.getFullPathName()));
    EXPECT_TRUE (r.sections.empty());

    // Tolerance covers the content, not access: a file that can't be opened fails even in the
    // tolerant mode.
    EXPECT_FALSE (r.readFile ("/nonexistent/x.jpg", jpegReadAnyMetadata));
    EXPECT_TRUE (r.reported ("can't open '/nonexistent/x.jpg'"));
}

TEST (JpegExifReader, SecondFileInheritsNothing)
{
    ExifBuilder exif;
    exif.addIfd ({ exif.shortEntry (274, 6), exif.rationalEntry (282, 300, 1), exif.rationalEntry (283, 300, 1) });

    // One reader is used for the whole test on purpose, since a fresh one per file couldn't show
    // values left over from the file before.
    QuietReader r;
    ASSERT_TRUE (r.read (jpegWithExif (exif)));
    EXPECT_EQ (r.info.orientation, 6);
    EXPECT_FLOAT_EQ (r.info.xResolution, 300.0f);

    ASSERT_TRUE (r.read (fakeJpeg ({})));
    EXPECT_EQ (r.info.orientation, 0);
    EXPECT_EQ (r.info.xResolution, 0.0f);
    EXPECT_EQ (r.info.yResolution, 0.0f);

    // A non-JPEG after a rotated JPEG is not rotated either.
    ASSERT_TRUE (r.read (orientationJpeg (8)));
    ASSERT_TRUE (r.read (Bytes { 'G', 'I', 'F', '8', '9', 'a' }));
    EXPECT_EQ (r.info.orientation, 0);
}

TEST (JpegExifReader, ResolutionTags)
{
    struct Case { bool withY; float x, y; };

    // With an X resolution alone, Y takes the same value, 72. When Y is present it keeps its own
    // 300 and isn't overwritten by X.
    for (auto c : { Case { false, 72, 72 }, Case { true, 72, 300 } })
    {
        ExifBuilder exif;
        std::vector<Entry> e { exif.rationalEntry (282, 72, 1) };
        if (c.withY)
            e.push_back (exif.rationalEntry (283, 300, 1));
        exif.addIfd (e);

        QuietReader r;
        ASSERT_TRUE (r.read (jpegWithExif (exif)));
        EXPECT_FLOAT_EQ (r.info.xResolution, c.x);
        EXPECT_FLOAT_EQ (r.info.yResolution, c.y);
    }
}

TEST (JpegExifReader, DirectoryLinksPastTheEndLoopsAndNesting)
{
    // Links count from the start of the TIFF data, so size plus pastEnd points that many bytes
    // behind it. In both cases the directory holding the link has been read, and orientation 3
    // stays valid.
    auto readWithLink = [] (int pastEnd)
    {
        ExifBuilder exif;
        const auto dir = exif.addIfd ({ exif.shortEntry (274, 3) });
        exif.setLink (dir, (uint32_t) exif.tiff.size() + (uint32_t) pastEnd);
        QuietReader r;
        r.read (jpegWithExif (exif));
        EXPECT_EQ (r.info.orientation, 3);
        return r.reported ("Illegal subdirectory link in Exif header");
    };

    // A link slightly past the end is passed over in silence; one further out is reported. The
    // limit lies somewhere between 10 and 30 bytes.
    EXPECT_FALSE (readWithLink (10));
    EXPECT_TRUE (readWithLink (30));

    // A directory linking to itself ends.
    {
        ExifBuilder exif;
        const auto dir = exif.addIfd ({ exif.shortEntry (274, 6) });
        // The link points back at its own directory, which would be followed forever if visited
        // directories weren't remembered.
        exif.setLink (dir, dir);
        QuietReader r;
        r.read (jpegWithExif (exif));
        EXPECT_EQ (r.info.orientation, 6);
        EXPECT_TRUE (r.reported ("visited twice"));
    }

    // A chain of six directories passes the nesting limit.
    {
        // The six directories are distinct, so the check for repeated visits doesn't stop the walk
        // and the depth limit has to.
        ExifBuilder exif;
        uint32_t previous = 0;
        for (int i = 0; i < 6; ++i)
        {
            const auto dir = exif.addIfd ({ exif.shortEntry (0x9999, i) });
            // A directory's offset is known only once it has been added, so each link is filled in
            // one step later, in the directory before.
            if (i > 0)
                exif.setLink (previous, dir);
            previous = dir;
        }
        QuietReader r;
        r.read (jpegWithExif (exif));
        EXPECT_TRUE (r.reported ("Maximum Exif directory nesting exceeded (corrupt Exif header)"));
    }
}

TEST (JpegExifReader, ForgedEntriesAreReportedAndSkipped)
{
    ExifBuilder exif;
    // The valid orientation comes last: reading 8 proves that the three bad entries were skipped
    // one by one and didn't end the directory. The reports give tags in hexadecimal, so 271
    // appears as 010f.
    exif.addIfd ({ { 0x1234, 13, 1, { 0, 0, 0, 0 } },           // format above 12
                   { 0x1235, 3, 70000, { 0, 0, 0, 0 } },        // too many components
                   { 271, 2, 1000, exif.value (5000, 4) },      // value beyond the data
                   exif.shortEntry (274, 8) });
    QuietReader r;
    ASSERT_TRUE (r.read (jpegWithExif (exif)));
    EXPECT_TRUE (r.reported ("Illegal number format 13 for tag 1234 in Exif"));
    EXPECT_TRUE (r.reported ("Too many components 70000 for tag 1235 in Exif"));
    EXPECT_TRUE (r.reported ("Illegal value pointer for tag 010f in Exif"));
    EXPECT_EQ (r.info.cameraMake[0], 0);
    EXPECT_EQ (r.info.orientation, 8);

    QuietReader bad;
    // The byte order mark must be II or MM. With XX there is no way to read the numbers behind it.
    bad.read (fakeJpeg ({ segment (0xe1, { 'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 0 }) }));
    EXPECT_TRUE (bad.reported ("Invalid Exif alignment marker."));
}

TEST (JpegExifReader, TextsStayInsideTheirFields)
{
    ExifBuilder exif;
    // The comment tag holds 16-bit characters, so 3000 bytes are 1500 characters. They are cut to
    // 999, which fill bytes 0 to 1997, and bytes 1998 and 1999 form the two-byte terminator.
    Bytes xp (3000, 'A');

    const std::string longMake (100, 'M');
    const auto ifd0 = exif.addIfd ({ ExifBuilder::asciiEntry (271, longMake), { 40092, 1, (uint32_t) xp.size(), xp },
                                     exif.longEntry (34853, 0) });
    // GPS directory with six-decimal coordinates and a huge altitude.
    const auto gps = exif.addIfd ({ { 1, 2, 2, { 'N', 0 } },
                                    exif.rationalsEntry (2, { { 4000000000u, 1000000 }, { 4000000000u, 1000000 }, { 4000000000u, 1000000 } }),
                                    exif.rationalEntry (6, 4000000000u, 1) });
    // Point tag 34853 (the third entry of IFD0) at the GPS directory.
    exif.put (ifd0 + 2 + 12 * 2 + 8, gps, 4);

    QuietReader r;
    ASSERT_TRUE (r.read (jpegWithExif (exif)));
    EXPECT_EQ (std::strlen (r.info.cameraMake), 31u);
    EXPECT_EQ (r.info.commentWidthChars, 999);
    EXPECT_EQ (r.info.comments[1998], 0);
    EXPECT_EQ (r.info.comments[1999], 0);
    EXPECT_EQ (r.info.gpsInfoPresent, 1);
    EXPECT_EQ (r.info.gpsLat[0], 'N');
    EXPECT_LT (std::strlen (r.info.gpsLat), sizeof (r.info.gpsLat));
    EXPECT_TRUE (juce::String (r.info.gpsLat).startsWith ("N 4000.000000d"));
    EXPECT_LT (std::strlen (r.info.gpsAlt), sizeof (r.info.gpsAlt));
}

TEST (JpegExifReader, QualityEstimate)
{
    auto dqt = [] (int fill, bool standard)
    {
        // The leading zero stands for 8-bit values and table number 0, and 64 values follow in
        // zigzag order. The fill argument is unused when standard is set.
        Bytes t { 0 };
        static constexpr uint8_t zigzagLuminance[64] = {
            16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49, 35, 37,
            29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
            95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99
        };
        for (int i = 0; i < 64; ++i)
            t.push_back (standard ? zigzagLuminance[i] : (uint8_t) fill);
        return segment (0xdb, t);
    };

    QuietReader r;
    // A table of ones means the finest quantisation and is rated 100; the standard table unscaled
    // is rated 50.
    ASSERT_TRUE (r.read (fakeJpeg ({ dqt (1, false) })));
    EXPECT_EQ (r.info.qualityGuess, 100);
    ASSERT_TRUE (r.read (fakeJpeg ({ dqt (0, true) })));
    EXPECT_EQ (r.info.qualityGuess, 50);

    // A table cut short is not read past its section.
    ASSERT_TRUE (r.read (fakeJpeg ({ segment (0xdb, { 0, 1, 1, 1 }) })));
    EXPECT_EQ (r.info.qualityGuess, 0);
}

TEST (JpegExifReader, JfifHeaderAndComment)
{
    // Covers the clean-up of comment text: CR LF becomes a single newline, a lone CR and the
    // control byte 1 become question marks, and a tab is kept.
    const Bytes comment { 'a', '\r', '\n', 'b', '\r', 'c', 1, '\t', 'd' };
    QuietReader r;
    ASSERT_TRUE (r.read (fakeJpeg ({ segment (0xe0, jfifPayload (2, 118, 59)), segment (0xfe, comment),
                                     segment (0xfe, { 'x' }) })));
    EXPECT_EQ (r.info.jfifPresent, 1);
    EXPECT_EQ (r.info.jfifUnits, 2);
    EXPECT_EQ (r.info.jfifXDensity, 118);
    EXPECT_EQ (r.info.jfifYDensity, 59);
    EXPECT_STREQ (r.info.comments, "a\nb?c?\td");
    EXPECT_EQ (r.findJpegSection (jpegMarkerApp0), nullptr);   // the reader drops APP0
    ASSERT_NE (r.findJpegSection (jpegMarkerCom), nullptr);
    // A stored section includes its two length bytes, hence the 2 added to the payload size. The
    // later one-byte comment changes neither this section nor the text.
    EXPECT_EQ (r.findJpegSection (jpegMarkerCom)->size(), (int) comment.size() + 2);   // only the first

    ASSERT_TRUE (r.read (fakeJpeg ({ segment (0xe0, { 'J', 'F', 'X', 'X', 0 }) })));
    EXPECT_TRUE (r.reported ("Header missing JFIF marker"));
    EXPECT_TRUE (r.reported ("Jfif header too short"));
}

TEST (JpegExifReader, TruncatedFilesFailCleanly)
{
    const auto full = orientationJpeg (6);
    const size_t scanHeaderEnd = full.size() - 18;   // 16 scan bytes and EOI follow it

    // Tries every prefix, from no bytes at all to one byte short of the complete scan header. The
    // strict mode must fail on each of them, while the tolerant mode still returns true.
    for (size_t cut = 0; cut < scanHeaderEnd; ++cut)
    {
        QuietReader r;
        const Bytes part (full.begin(), full.begin() + (std::ptrdiff_t) cut);
        EXPECT_FALSE (r.readMemory (part.data(), part.size(), jpegReadMetadata)) << cut;
        EXPECT_TRUE (r.readMemory (part.data(), part.size(), jpegReadAnyMetadata));
    }
}

TEST (JpegExifReader, OrientationPayloadRewrite)
{
    for (bool mm : { false, true })
    {
        ExifBuilder exif (mm);
        // Both directories carry orientation 6, the second linked from the first as a thumbnail
        // directory is. The resolution beside it must still read 240, so the rewrite may touch
        // only the orientation value.
        const auto ifd0 = exif.addIfd ({ exif.shortEntry (274, 6), exif.rationalEntry (282, 240, 1) });
        const auto ifd1 = exif.addIfd ({ exif.shortEntry (274, 6) });
        exif.setLink (ifd0, ifd1);
        auto payload = exif.payload();

        ASSERT_TRUE (resetExifOrientationInPayload (payload.data(), payload.size()));

        QuietReader r;
        ASSERT_TRUE (r.read (fakeJpeg ({ segment (0xe1, payload) })));
        EXPECT_EQ (r.info.orientation, 1);
        EXPECT_FLOAT_EQ (r.info.xResolution, 240.0f);
    }

    // A well-formed header whose directory, at offset 8, has zero entries. There is no orientation
    // to change, so the result is false, as it is for null data.
    Bytes noExif { 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0 };
    EXPECT_FALSE (resetExifOrientationInPayload (noExif.data(), noExif.size()));
    EXPECT_FALSE (resetExifOrientationInPayload (nullptr, 0));
}

TEST (JpegExifReader, SeparateReadersRunConcurrently)
{
    // The two pictures differ in value and byte order, so any parsing state shared between readers
    // would sooner or later give one thread the other's answer.
    const auto six = orientationJpeg (6);
    const auto eight = orientationJpeg (8, true);
    std::atomic<int> wrong { 0 };

    auto work = [&] (const Bytes& data, int expected)
    {
        for (int i = 0; i < 300; ++i)
            if (readJpegOrientation (data.data(), data.size()) != expected)
                ++wrong;
    };

    // std::thread copies its arguments unless they are wrapped in cref. The referenced data
    // outlives both threads because they are joined in this function, and the counter is read only
    // after that.
    std::thread a (work, std::cref (six), 6), b (work, std::cref (eight), 8);
    a.join();
    b.join();
    EXPECT_EQ (wrong.load(), 0);
}

//==============================================================================
TEST (JpegExifEditing, WriteBackAddsJfifOnlyWhenNeeded)
{
    TempFile in, out;

    // First kept section is a DQT (the reader drops APP0): an 18-byte JFIF header goes first.
    in.file.replaceWithData (fakeJpeg ({ segment (0xdb, Bytes (65, 1)) }).data(), fakeJpeg ({ segment (0xdb, Bytes (65, 1)) }).size());
    {
        QuietReader r;
        ASSERT_TRUE (r.readFile (in.file.getFullPathName().toRawUTF8(), jpegReadAll));
        ASSERT_TRUE (r.writeJpegFile (out.file.getFullPathName().toRawUTF8()));
        juce::MemoryBlock written;
        out.file.loadFileAsData (written);
        const auto* b = static_cast<const uint8_t*> (written.getData());
        // The added header is the marker plus 16 bytes: version 1.1, unit 1 for dots per inch,
        // density 300 twice (1 * 256 + 44) and no thumbnail. The DQT marker must follow at once.
        const Bytes expected { 0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 1, 44, 1, 44, 0, 0, 0xff, 0xdb };
        ASSERT_GE (written.getSize(), expected.size());
        EXPECT_EQ (Bytes (b, b + expected.size()), expected);
    }

    // First section EXIF: written as it was, no JFIF added.
    const auto withExif = orientationJpeg (6);
    in.file.replaceWithData (withExif.data(), withExif.size());
    {
        QuietReader r;
        ASSERT_TRUE (r.readFile (in.file.getFullPathName().toRawUTF8(), jpegReadAll));
        // Returns the name of the rotation that was set and resets the value inside the loaded
        // section. The reset happens in place, which is why the written file has the same size as
        // the input.
        EXPECT_STREQ (r.clearExifOrientation(), "rotate 90");
        ASSERT_TRUE (r.writeJpegFile (out.file.getFullPathName().toRawUTF8()));

        QuietReader again;
        ASSERT_TRUE (again.readFile (out.file.getFullPathName().toRawUTF8(), jpegReadAll));
        EXPECT_EQ (again.info.orientation, 1);
        EXPECT_EQ (out.file.getSize(), (juce::int64) withExif.size());
    }

    // A metadata read doesn't load the image data, so writing must be refused; the file would
    // otherwise lack its picture.
    QuietReader metadataOnly;
    ASSERT_TRUE (metadataOnly.readFile (in.file.getFullPathName().toRawUTF8(), jpegReadMetadata));
    EXPECT_FALSE (metadataOnly.writeJpegFile (out.file.getFullPathName().toRawUTF8()));
}

TEST (JpegExifEditing, SectionListOperations)
{
    ExifBuilder exif;
    exif.addIfd ({ exif.shortEntry (274, 1) });
    QuietReader r;
    // There are two APP1 segments, told apart by content: the one starting with "http:/" gets the
    // separate XMP section type.
    ASSERT_TRUE (r.read (fakeJpeg ({ segment (0xe1, exif.payload()), segment (0xe2, { 'I', 'C', 'C' }),
                                     segment (0xfe, { 'c' }), segment (0xe1, { 'h', 't', 't', 'p', ':', '/' }) }),
                         jpegReadAll));
    EXPECT_NE (r.findJpegSection (jpegSectionXmp), nullptr);

    // The section data begins with its own length, 5, which counts the two length bytes and the
    // three that follow. The caller has to supply it.
    const Bytes app2 { 0, 5, 'a', 'b', 'c' };
    ASSERT_TRUE (r.insertJpegSection (jpegMarkerApp2, app2.data(), (int) app2.size()));
    EXPECT_EQ (r.sections[1].type, jpegMarkerApp2);   // after the leading APP1

    EXPECT_TRUE (r.removeUnknownJpegSections());       // nothing here is unknown but APP2
    EXPECT_EQ (r.findJpegSection (jpegMarkerApp2), nullptr);
    EXPECT_TRUE (r.removeJpegSection (jpegMarkerCom));
    EXPECT_FALSE (r.removeJpegSection (jpegSectionRestOfFile));   // the last section stays

    r.discardAllButExif();
    // Only the Exif and XMP sections are left. The image data is dropped too, so this list no
    // longer describes a complete picture.
    ASSERT_EQ (r.sections.size(), 2u);
    EXPECT_EQ (r.sections[0].type, jpegMarkerApp1);
    EXPECT_EQ (r.sections[1].type, jpegSectionXmp);
}

TEST (JpegExifEditing, CreatedExifSectionCarriesTheDate)
{
    QuietReader r;
    ASSERT_TRUE (r.read (fakeJpeg ({}), jpegReadAll));
    // With no file time set, the date text in info is the source for the new section. It must have
    // the fixed 19-character Exif form.
    r.info.fileDate = 0;
    std::strcpy (r.info.dateTime, "2021:03:04 05:06:07");
    r.info.numDateTimeTags = 1;
    ASSERT_TRUE (r.createExifSection());
    EXPECT_EQ (r.sections[0].type, jpegMarkerApp1);
    EXPECT_EQ (r.sections[0].size(), 134);
    EXPECT_STREQ (r.info.dateTime, "2021:03:04 05:06:07");
    // The new section is read back into info: the single date counted before becomes three date
    // tags, and building and parsing it gives no report.
    EXPECT_EQ (r.info.numDateTimeTags, 3);
    EXPECT_TRUE (r.messages.isEmpty()) << r.messages.joinIntoString ("|");
}

TEST (JpegExifEditing, ThumbnailReplaceAndSave)
{
    ExifBuilder exif;
    const auto ifd0 = exif.addIfd ({ exif.shortEntry (274, 1) });
    // Tag 513 holds the thumbnail's offset, still 0 here, and tag 514 its length of 4 bytes.
    const auto ifd1 = exif.addIfd ({ exif.longEntry (513, 0), exif.longEntry (514, 4) });
    exif.setLink (ifd0, ifd1);
    // Taken before the thumbnail bytes are appended, so the current size is the offset where they
    // will start. It goes into the value field of the first entry, 2 + 8 bytes into the directory.
    const auto thumbAt = (uint32_t) exif.tiff.size();
    exif.put (ifd1 + 2 + 8, thumbAt, 4);
    exif.tiff.insert (exif.tiff.end(), { 0xff, 0xd8, 0xff, 0xd9 });

    QuietReader r;
    ASSERT_TRUE (r.read (fakeJpeg ({ segment (0xe1, exif.payload()) }), jpegReadAll));
    EXPECT_EQ (r.info.thumbnailOffset, thumbAt);
    EXPECT_EQ (r.info.thumbnailSize, 4u);
    EXPECT_EQ (r.info.thumbnailAtEnd, 1);

    TempFile thumb, saved;
    const Bytes newThumb { 0xff, 0xd8, 1, 2, 3, 4, 5, 0xff, 0xd9 };
    thumb.file.replaceWithData (newThumb.data(), newThumb.size());
    // The new thumbnail has 9 bytes against the old 4, so the section has to grow and its stored
    // length must follow, or the saved copy would be cut short.
    ASSERT_TRUE (r.replaceExifThumbnail (thumb.file.getFullPathName().toRawUTF8()));
    ASSERT_TRUE (r.saveExifThumbnail (saved.file.getFullPathName().toRawUTF8()));
    juce::MemoryBlock back;
    saved.file.loadFileAsData (back);
    EXPECT_EQ (back, juce::MemoryBlock (newThumb.data(), newThumb.size()));

    // A null path removes the thumbnail instead of replacing it, after which saving fails with a
    // report.
    ASSERT_TRUE (r.replaceExifThumbnail (nullptr));
    EXPECT_FALSE (r.saveExifThumbnail (saved.file.getFullPathName().toRawUTF8()));
    EXPECT_TRUE (r.reported ("Image contains no thumbnail"));
}

TEST (JpegExifEditing, ImageInfoText)
{
    ExifBuilder exif;
    // The rationals give 1/250 = 0.004 s and 28/10 = f/2.8. Flash value 0x19 has bit 0 set for
    // fired and bits 3 and 4 set for automatic mode.
    exif.addIfd ({ ExifBuilder::asciiEntry (271, "Maker"), ExifBuilder::asciiEntry (272, "Model X"),
                   exif.shortEntry (274, 6), exif.rationalEntry (33434, 1, 250), exif.rationalEntry (33437, 28, 10),
                   exif.shortEntry (37385, 0x19) });
    QuietReader r;
    ASSERT_TRUE (r.read (jpegWithExif (exif)));
    const auto text = r.formatImageInfo (false);
    EXPECT_TRUE (text.contains ("Camera make  : Maker\n")) << text;
    EXPECT_TRUE (text.contains ("Resolution   : 40 x 30\n"));
    EXPECT_TRUE (text.contains ("Orientation  : rotate 90\n"));
    EXPECT_TRUE (text.contains ("Flash used   : Yes (auto)\n"));
    EXPECT_TRUE (text.contains ("Exposure time: 0.0040 s  (1/250)\n"));
    EXPECT_TRUE (text.contains ("Aperture     : f/2.8\n"));
    EXPECT_EQ (r.formatImageInfoConcise(), "\"\" 40x30 (1/250) f/2.8 (flash)\n");
}

// Numbers of any format become integers within range: NaN gives 0, values beyond an
// integer's range its nearest end. A 1/4294967295 s exposure is shown as the longest
// fraction an integer holds.
TEST (JpegExifEditing, NumbersBeyondIntegersAreConvertedInRange)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();
    const auto infinity = std::numeric_limits<double>::infinity();

    ExifBuilder exif;
    // Mixes NaN, infinity, huge doubles of both signs and the largest unsigned long. Converting
    // such doubles to int directly is undefined in C++, so the reader has to limit them first.
    // Tags 513 and 41488 have no expectation of their own but go through the same parsing.
    exif.addIfd ({ exif.doubleEntry (274, 1e300), exif.doubleEntry (296, std::numeric_limits<double>::quiet_NaN()),
                   exif.rationalEntry (33434, 1, 4294967295u), exif.doubleEntry (34850, infinity),
                   exif.longEntry (37383, 4294967295u), exif.doubleEntry (34855, 1e300),
                   exif.doubleEntry (41989, -1e300), exif.doubleEntry (513, -5.0), exif.doubleEntry (41488, 1e300) });

    QuietReader r;
    r.showTags = 1;
    r.outputStream = std::tmpfile();
    ASSERT_NE (r.outputStream, nullptr);
    ASSERT_TRUE (r.read (jpegWithExif (exif)));

    EXPECT_EQ (r.info.orientation, 0);
    // The orientation 1e300 is first limited to the largest int, which the report shows, and then
    // rejected like any value outside 1 to 8.
    EXPECT_TRUE (r.reported (juce::String ("Undefined rotation value ") + juce::String (intMax)));
    EXPECT_EQ (r.info.resolutionUnit, 0);
    EXPECT_EQ (r.info.exposureProgram, intMax);
    EXPECT_EQ (r.info.meteringMode, intMax);
    EXPECT_EQ (r.info.isoEquivalent, intMax);
    EXPECT_EQ (r.info.focalLength35mmEquiv, intMin);

    // The diagnostic listing shows an unsigned long whole.
    std::rewind (r.outputStream);
    std::string listing;
    // The character is kept in an int so that EOF stays distinct from a byte of 0xff.
    for (int c; (c = std::fgetc (r.outputStream)) != EOF;)
        listing += (char) c;
    std::fclose (r.outputStream);
    r.outputStream = nullptr;
    EXPECT_NE (listing.find ("4294967295"), std::string::npos) << listing;

    const auto text = r.formatImageInfo (false);
    // The fraction is the inverse of the time: 4294967295 doesn't fit an int and is shown as
    // 2147483647. The time itself rounds to 0.0000.
    EXPECT_TRUE (text.contains ("Exposure time: 0.0000 s  (1/" + juce::String (intMax) + ")\n")) << text;
    EXPECT_TRUE (r.formatImageInfoConcise().contains (" (1/" + juce::String (intMax) + ")"));
}

TEST (JpegExifEditing, IptcRecords)
{
    // An 8BIM block: signature, resource number 4, 4 for IPTC and an empty padded name. The
    // four-byte size and the records follow. Unlike a stored section, this data has no length
    // bytes in front.
    Bytes app13 { 'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0, '8', 'B', 'I', 'M', 4, 4, 0, 0 };
    // Each record is 0x1c, record number 2, a tag, a two-byte length and the text. Tag 120 is the
    // caption, and 200 is one the reader doesn't know.
    const Bytes records { 0x1c, 2, 120, 0, 5, 'h', 'e', 'l', 'l', 'o', 0x1c, 2, 200, 0, 1, 'z' };
    app13.insert (app13.end(), { 0, 0, 0, (uint8_t) records.size() });
    app13.insert (app13.end(), records.begin(), records.end());

    QuietReader r;
    r.outputStream = std::tmpfile();
    r.showIptcSection (app13.data(), (int) app13.size());
    std::rewind (r.outputStream);
    char text[256] = {};
    std::fread (text, 1, sizeof (text) - 1, r.outputStream);
    std::fclose (r.outputStream);
    EXPECT_TRUE (juce::String (text).contains ("Caption         : hello\n")) << text;
    EXPECT_TRUE (r.reported ("Unrecognised IPTC tag: 200"));

    app13[20] = 0x7f;   // forged block size
    // The stream was closed above, so it must be detached before the next call prints anything.
    r.outputStream = nullptr;
    // Index 42 - 16 - 1 = 25 is the low byte of the block size. It changes from 16 to 255, more
    // than the 16 record bytes present, so the block would reach past the data.
    app13[app13.size() - records.size() - 1] = 0xff;
    r.showIptcSection (app13.data(), (int) app13.size());
    EXPECT_TRUE (r.reported ("Pointer corruption in IPTC"));
}

TEST (JpegExifHelpers, ParseExifDate)
{
    std::tm tm {};
    ASSERT_TRUE (parseExifDate (tm, "2019:07:14 10:20:30"));
    // std::tm counts years from 1900 and months from 0, so 2019 is 119 and July is 6. The -1
    // leaves it to mktime to work out daylight saving.
    EXPECT_EQ (tm.tm_year, 119);
    EXPECT_EQ (tm.tm_mon, 6);
    EXPECT_EQ (tm.tm_mday, 14);
    EXPECT_EQ (tm.tm_sec, 30);
    EXPECT_EQ (tm.tm_isdst, -1);

    // The dotted form puts month and day before the year and may omit the seconds.
    ASSERT_TRUE (parseExifDate (tm, "07.14.2019 10:20"));
    EXPECT_EQ (tm.tm_year, 119);
    EXPECT_EQ (tm.tm_mon, 6);
    EXPECT_EQ (tm.tm_mday, 14);

    EXPECT_FALSE (parseExifDate (tm, "2019:07"));
}

TEST (JpegExifHelpers, FolderPathsUseSlashesOnLinux)
{
    struct Case { const char* folder; const char* path; const char* expected; };

    // A slash is added only where the folder lacks one. An absolute path, or one starting with
    // "./", replaces the folder, and an empty folder gives the path unchanged.
    for (auto c : { Case { "/home/a", "b", "/home/a/b" }, Case { "/home/a/", "b", "/home/a/b" },
                    Case { "/home/a", "/d/x", "/d/x" }, Case { "", "b", "b" }, Case { "/home/a", "./c", "./c" } })
    {
        char folder[64];
        std::snprintf (folder, sizeof (folder), "%s", c.folder);
        combineFolderPath (folder, sizeof (folder), c.path);
        EXPECT_STREQ (folder, c.expected);
    }

    // Eight bytes hold seven characters and the terminator: "/ab", the added slash and "cde". The
    // rest of the path is cut off.
    char small[8] = "/ab";
    combineFolderPath (small, sizeof (small), "cdefghijk");
    EXPECT_STREQ (small, "/ab/cde");

    const auto root = juce::File::createTempFile ("folders");
    ASSERT_TRUE (root.createDirectory());
    const auto deep = root.getFullPathName() + "/one/two/three/file.jpg";
    // The last component counts as a file name, so the three folders are created but file.jpg is
    // not.
    EXPECT_TRUE (ensureFolderPath (deep.toRawUTF8()));
    EXPECT_TRUE (root.getChildFile ("one/two/three").isDirectory());
    EXPECT_FALSE (root.getChildFile ("one/two/three/file.jpg").exists());

    // A plain file where a folder is needed makes the call fail.
    root.getChildFile ("blocker").replaceWithText ("x");
    EXPECT_FALSE (ensureFolderPath ((root.getFullPathName() + "/blocker/sub/x.jpg").toRawUTF8()));

    root.getChildFile ("IMG_1.jpg").replaceWithText ("j");
    root.getChildFile ("IMG_1.xmp").replaceWithText ("x");
    root.getChildFile ("IMG_12.jpg").replaceWithText ("other");
    // The result counts renamed files: the picture and the .xmp with the same base name.
    // IMG_12.jpg merely shares the prefix and must stay.
    EXPECT_EQ (renameToDateName ((root.getFullPathName() + "/IMG_1.jpg").toRawUTF8(), "2020_01_02", true), 2);
    EXPECT_TRUE (root.getChildFile ("2020_01_02.jpg").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("2020_01_02.xmp").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("IMG_12.jpg").existsAsFile());
    root.deleteRecursively();
}

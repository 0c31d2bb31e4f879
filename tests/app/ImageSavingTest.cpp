// The writers and the naming rules of saved photos: the type a name selects, the chooser's
// proposal, the missing extension, the " (n)" names of batch runs, what each format keeps
// (alpha, resolution, kept JPEG segments, the upright orientation) and that a failed
// write keeps the earlier file.

#include "app/save/SxImageSaving.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <thread>
#include <tiffio.h>
#include <unistd.h>

namespace
{
const uint32_t red = argb (255, 200, 30, 40);
const uint32_t green = argb (255, 20, 180, 60);
const uint32_t clear = argb (0, 0, 0, 0);
const uint32_t halfBlue = argb (128, 10, 20, 240);

/** 32 x 24: left half red, right half green, the top-right 16 x 16 (whole JPEG blocks)
    transparent, one half-transparent blue pixel at (0, 23). */
SxImageRgbaBytes makePicture()
{
    SxImageRgbaBytes picture (32, 24);

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel (x >= 16 && y < 16 ? clear : (x < 16 ? red : green), x, y);

    picture.setPixel (halfBlue, 0, 23);
    return picture;
}

uint8_t byteOf (uint32_t pixel, int index)
{
    return reinterpret_cast<const uint8_t*> (&pixel)[index];
}

/** Every byte of the two pixels within tolerance. */
void expectPixelNear (uint32_t actual, uint32_t expected, int tolerance, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (byteOf (actual, i), byteOf (expected, i), tolerance) << what << " byte " << i;
}

/** The APPn/COM segments of a JPEG file before its scan: (marker, payload). */
std::vector<std::pair<int, juce::MemoryBlock>> readJpegSegments (const juce::MemoryBlock& file)
{
    std::vector<std::pair<int, juce::MemoryBlock>> segments;
    const auto* b = static_cast<const uint8_t*> (file.getData());
    size_t pos = 2;

    while (pos + 4 <= file.getSize() && b[pos] == 0xff)
    {
        const int marker = b[pos + 1];
        const size_t length = ((size_t) b[pos + 2] << 8) | b[pos + 3];

        if (marker == 0xda || pos + 2 + length > file.getSize())
            break;

        segments.emplace_back (marker, juce::MemoryBlock (b + pos + 4, length - 2));
        pos += 2 + length;
    }

    return segments;
}

/** A little-endian Exif APP1 payload holding one Orientation entry. */
juce::MemoryBlock makeExifWithOrientation (int orientation)
{
    const uint8_t bytes[] = { 'E', 'x', 'i', 'f', 0, 0, // identifier
                              'I',
                              'I',
                              42,
                              0,
                              8,
                              0,
                              0,
                              0, // TIFF header, IFD at 8
                              1,
                              0, // one entry
                              0x12,
                              0x01,
                              3,
                              0,
                              1,
                              0,
                              0,
                              0, // Orientation, SHORT, count 1
                              (uint8_t) orientation,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0 }; // value, next IFD 0
    return juce::MemoryBlock (bytes, sizeof (bytes));
}

/** The Orientation value inside an Exif payload made by makeExifWithOrientation. */
int readExifOrientation (const juce::MemoryBlock& exif)
{
    return exif.getSize() > 24 ? static_cast<const uint8_t*> (exif.getData())[24] : -1;
}

/** Makes the folder refuse new files, for root too (chmod alone does not stop root). */
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder (const juce::File& f)
        : folder (f)
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

        if (::geteuid() == 0)
            immutable = setImmutable (true);
    }

    ~ReadOnlyFolder()
    {
        if (immutable)
            setImmutable (false);

        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    }

    bool refusesWrites() const { return ::geteuid() != 0 || immutable; }

    bool setImmutable (bool on)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

        if (fd < 0)
            return false;

        int flags = 0;
        bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return ok;
    }

    juce::File folder;
    bool immutable = false;
};

/** Files may grow to at most maxBytes while it lives, as on a nearly full disk. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t maxBytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &old);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit { maxBytes, old.rlim_max };
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);
    }

    rlimit old {};
    void (*oldHandler) (int) = nullptr;
};
} // namespace

//==============================================================================
TEST (SaveNames, TheEndOfTheNameSelectsTheWriter)
{
    const std::pair<const char*, SxSaveFormat> cases[] = {
        { "/a/photo.png", SxSaveFormat::png },
        { "/a/photo.PNG", SxSaveFormat::png },
        { "/a/photopng", SxSaveFormat::png },
        { "/a/photo.jpg", SxSaveFormat::jpeg },
        { "/a/photo.JPEG", SxSaveFormat::jpeg },
        { "/a/photo.tif", SxSaveFormat::tiff },
        { "/a/photo.Tiff", SxSaveFormat::tiff },
        { "/a/photo.bmp", SxSaveFormat::unsupported },
        { "/a/photo", SxSaveFormat::unsupported },
        { "/a/photo.png.txt", SxSaveFormat::unsupported },
    };

    for (const auto& [name, format] : cases)
        EXPECT_EQ (getSaveFormatForName (name), format) << name;
}

TEST (SaveNames, TheChooserProposesTheRememberedPathWithTheOpenedType)
{
    struct Case
    {
        const char* remembered;
        const char* opened;
        const char* proposal;
    };

    const Case cases[] = {
        { "/pics/last.jpg", "/in/scan.tif", "/pics/last.tif" }, // after a TIFF: its type
        { "/in/scan.tif", "/in/scan.tif", "/in/scan.tif" }, // opening stores its own path
        { "/pics/last.jpg", "/in/photo.JPEG", "/pics/last.JPEG" }, // known types in any case
        { "/pics/last.jpg", "/in/photo.webp", "/pics/last.png" }, // an unknown type: .png
        { "/pics/last.gif", "", "/pics/last.png" }, // nothing opened: the remembered type
        { "/pics/last.tiff", "", "/pics/last.tiff" },
    };

    for (const auto& c : cases)
    {
        const juce::File opened = juce::String (c.opened).isEmpty() ? juce::File() : juce::File (c.opened);
        EXPECT_EQ (getProposedSaveFile (c.remembered, opened).getFullPathName(), juce::String (c.proposal)) << c.remembered << " / " << c.opened;
    }
}

TEST (SaveNames, ANameWithoutExtensionTakesTheRememberedOne)
{
    EXPECT_EQ (addMissingSaveExtension (juce::File ("/out/holiday"), "/in/photo.jpg").getFullPathName(), "/out/holiday.jpg");
    EXPECT_EQ (addMissingSaveExtension (juce::File ("/out/holiday.png"), "/in/photo.jpg").getFullPathName(), "/out/holiday.png");
    EXPECT_EQ (addMissingSaveExtension (juce::File ("/out/holiday"), "").getFullPathName(), "/out/holiday");
}

TEST (SaveNames, BatchOutputTakesTheFirstFreeNumberedName)
{
    PrivateFolder home;
    const auto folder = home.folder;
    folder.getChildFile ("a.png").replaceWithText ("old");
    folder.getChildFile ("a (1).png").replaceWithText ("old");

    juce::String error;
    const auto claimed = claimNumberedOutputFile (folder.getChildFile ("a.png"), error);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (claimed, folder.getChildFile ("a (2).png"));
    EXPECT_TRUE (claimed.existsAsFile());
    EXPECT_EQ (folder.getChildFile ("a.png").loadFileAsString(), "old");

    // A free name is taken as it is.
    EXPECT_EQ (claimNumberedOutputFile (folder.getChildFile ("b.png"), error), folder.getChildFile ("b.png"));

    // Only the extension at the end is set aside: a folder named "x.png" keeps its name.
    const auto odd = folder.getChildFile ("x.png");
    odd.createDirectory();
    odd.getChildFile ("out.png").replaceWithText ("old");
    EXPECT_EQ (claimNumberedOutputFile (odd.getChildFile ("out.png"), error), odd.getChildFile ("out (1).png"));

    // A missing folder: no name, a message.
    EXPECT_EQ (claimNumberedOutputFile (folder.getChildFile ("none").getChildFile ("c.png"), error), juce::File());
    EXPECT_TRUE (error.isNotEmpty());
}

TEST (SaveNames, RunsSideBySideNeverShareAName)
{
    PrivateFolder home;
    const auto requested = home.folder.getChildFile ("same.jpg");
    constexpr int runs = 8;
    std::vector<juce::File> claimed (runs);
    std::vector<std::thread> threads;

    for (int i = 0; i < runs; ++i)
        threads.emplace_back ([&, i]
                              {
                                  juce::String error;
                                  claimed[(size_t) i] = claimNumberedOutputFile (requested, error); });

    for (auto& t : threads)
        t.join();

    juce::StringArray names;

    for (const auto& f : claimed)
        names.addIfNotAlreadyThere (f.getFileName());

    EXPECT_EQ (names.size(), runs);
    EXPECT_TRUE (names.contains ("same.jpg"));
    EXPECT_TRUE (names.contains ("same (7).jpg"));
}

//==============================================================================
TEST (SaveWriters, PngKeepsAlphaAndResolution)
{
    PrivateFolder home;
    auto picture = makePicture();
    const auto file = home.folder.getChildFile ("out.png");
    ASSERT_TRUE (writeImageFile (file, picture, 300.0f, 150.0f, {}).wasOk());

    SxImageFileDetails details;
    const auto back = loadImageFile (file.getFullPathName(), &details);
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->width, 32);
    ASSERT_EQ (back->height, 24);
    EXPECT_EQ (back->getPixel (1, 1), red);
    EXPECT_EQ (back->getPixel (20, 20), green);
    EXPECT_EQ (byteOf (back->getPixel (30, 0), 0), 0) << "transparent stays transparent";

    // The JUCE writer takes premultiplied pixels and the loader reads through them too: at
    // alpha 128 each of the two 8-bit round trips may lose up to 2 of a colour.
    expectPixelNear (back->getPixel (0, 23), halfBlue, 4, "half-transparent pixel");

    // pHYs holds pixels per metre: 300 dpi is 11811 per metre, read back as dpi.
    EXPECT_NEAR ((double) details.properties.getWithDefault ("resX", 0), 300.0, 0.05);
    EXPECT_NEAR ((double) details.properties.getWithDefault ("resY", 0), 150.0, 0.05);
}

TEST (SaveWriters, TiffKeepsStraightAlphaAndWritesItsTags)
{
    PrivateFolder home;
    auto picture = makePicture();
    const auto file = home.folder.getChildFile ("out.tif");
    ASSERT_TRUE (writeImageFile (file, picture, 240.0f, 120.0f, {}).wasOk());

    // Our own loader reads the transparency back.
    const auto back = loadImageFile (file.getFullPathName());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getPixel (1, 1), red);
    EXPECT_EQ (back->getPixel (20, 20), green);
    EXPECT_EQ (byteOf (back->getPixel (30, 0), 0), 0);

    // libtiff hands the loader premultiplied samples, which it divides back.
    expectPixelNear (back->getPixel (0, 23), halfBlue, 2, "half-transparent pixel");

    // The tags as written, and the first row's samples in the order R, G, B, A.
    auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
    ASSERT_NE (tiff, nullptr);
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, compression = 0, photometric = 0, planar = 0, extraCount = 0, unit = 0;
    uint16_t* extra = nullptr;
    float xres = 0, yres = 0;
    TIFFGetField (tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField (tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField (tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField (tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField (tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField (tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField (tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField (tiff, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField (tiff, TIFFTAG_YRESOLUTION, &yres);
    ASSERT_EQ (TIFFGetField (tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra), 1);
    EXPECT_EQ (TIFFGetField (tiff, TIFFTAG_RESOLUTIONUNIT, &unit), 0) << "no ResolutionUnit is written";
    EXPECT_EQ (width, 32u);
    EXPECT_EQ (height, 24u);
    EXPECT_EQ (samples, 4);
    EXPECT_EQ (bits, 8);
    EXPECT_EQ (compression, COMPRESSION_NONE);
    EXPECT_EQ (photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ (planar, PLANARCONFIG_CONTIG);
    EXPECT_FLOAT_EQ (xres, 240.0f);
    EXPECT_FLOAT_EQ (yres, 120.0f);
    ASSERT_EQ (extraCount, 1);
    EXPECT_EQ (extra[0], EXTRASAMPLE_UNASSALPHA);

    std::vector<uint8_t> row (32 * 4);
    ASSERT_EQ (TIFFReadScanline (tiff, row.data(), 23, 0), 1);
    EXPECT_EQ (std::vector<uint8_t> (row.begin(), row.begin() + 8), (std::vector<uint8_t> { 10, 20, 240, 128, 200, 30, 40, 255 }));
    TIFFClose (tiff);
}

TEST (SaveWriters, JpegIsFlattenedOnWhiteWithDensityAndKeptSegments)
{
    PrivateFolder home;
    auto picture = makePicture();

    // An ICC profile segment and an Exif segment whose orientation reads 1.
    juce::MemoryBlock icc;
    icc.append ("ICC_PROFILE\0\1\1", 14);

    for (int i = 0; i < 300; ++i)
        icc.append (&i, 1);

    juce::NamedValueSet properties;
    properties.set ("markerCount", 2);
    properties.set ("Marker0", 0xe1);
    properties.set ("MarkerData0", makeExifWithOrientation (1).toBase64Encoding());
    properties.set ("Marker1", 0xe2);
    properties.set ("MarkerData1", icc.toBase64Encoding());

    const auto file = home.folder.getChildFile ("out.jpg");
    ASSERT_TRUE (writeImageFile (file, picture, 300.0f, 200.0f, properties).wasOk());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto segments = readJpegSegments (bytes);
    ASSERT_GE (segments.size(), 3u);

    // JFIF first: units 1 (dots per inch), then X and Y density.
    const auto* jfif = static_cast<const uint8_t*> (segments[0].second.getData());
    EXPECT_EQ (segments[0].first, 0xe0);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) jfif, 4), "JFIF");
    EXPECT_EQ (jfif[7], 1);
    EXPECT_EQ ((jfif[8] << 8) | jfif[9], 300);
    EXPECT_EQ ((jfif[10] << 8) | jfif[11], 200);

    EXPECT_EQ (segments[1].first, 0xe1);
    EXPECT_EQ (readExifOrientation (segments[1].second), 1);
    EXPECT_EQ (segments[2].first, 0xe2);
    EXPECT_TRUE (segments[2].second == icc) << "the ICC bytes are written unchanged";

    // Transparent areas turn white; opaque colours stay close (JPEG is lossy).
    const auto back = loadImageFile (file.getFullPathName());
    ASSERT_NE (back, nullptr);
    expectPixelNear (back->getPixel (28, 4), argb (255, 255, 255, 255), 3, "transparent corner");
    expectPixelNear (back->getPixel (4, 18), red, 24, "red area");
}

TEST (SaveWriters, AnOrientationSixPhotoIsSavedUprightWithOrientationOne)
{
    PrivateFolder home;

    // Stored sideways: 16 wide, 8 high, a red left half; the camera says "turn 90 degrees clockwise".
    SxImageRgbaBytes stored (16, 8);

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            stored.setPixel (x < 8 ? red : green, x, y);

    juce::NamedValueSet exif;
    exif.set ("markerCount", 1);
    exif.set ("Marker0", 0xe1);
    exif.set ("MarkerData0", makeExifWithOrientation (6).toBase64Encoding());
    const auto source = home.folder.getChildFile ("camera.jpg");
    ASSERT_TRUE (writeImageFile (source, stored, 72.0f, 72.0f, exif).wasOk());

    // Opened as the program opens photos, then saved again.
    SxImageFileDetails details;
    auto opened = loadImageFile (source.getFullPathName(), &details);
    ASSERT_NE (opened, nullptr);
    const auto saved = home.folder.getChildFile ("saved.jpg");
    ASSERT_TRUE (writeImageFile (saved, *opened, 72.0f, 72.0f, details.properties).wasOk());

    // Upright: 8 wide, 16 high, red on top (the stored left edge turned clockwise).
    juce::MemoryBlock bytes;
    ASSERT_TRUE (saved.loadFileAsData (bytes));
    SxImageFileDetails again;
    const auto back = loadImageFile (saved.getFullPathName(), &again);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 8);
    EXPECT_EQ (back->height, 16);
    expectPixelNear (back->getPixel (4, 2), red, 24, "top");
    expectPixelNear (back->getPixel (4, 13), green, 24, "bottom");
    EXPECT_FALSE (again.turned) << "the saved file is not turned a second time";

    bool sawExif = false;

    for (const auto& [marker, payload] : readJpegSegments (bytes))
        if (marker == 0xe1)
        {
            sawExif = true;
            EXPECT_EQ (readExifOrientation (payload), 1);
        }

    EXPECT_TRUE (sawExif);
}

//==============================================================================
TEST (SaveWriters, AnUnsupportedNameOrAnEmptyPictureWritesNothing)
{
    PrivateFolder home;
    auto picture = makePicture();
    const auto bmp = home.folder.getChildFile ("out.bmp");
    const auto result = writeImageFile (bmp, picture, 72.0f, 72.0f, {});
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("out.bmp"));
    EXPECT_FALSE (bmp.exists());

    SxImageRgbaBytes empty;
    EXPECT_TRUE (writeImageFile (home.folder.getChildFile ("empty.png"), empty, 72.0f, 72.0f, {}).failed());
    EXPECT_FALSE (home.folder.getChildFile ("empty.png").exists());
}

TEST (SaveWriters, AReadOnlyFolderOrAFullDiskKeepsTheOldFile)
{
    PrivateFolder home;
    auto picture = makePicture();

    for (const char* name : { "old.png", "old.jpg", "old.tif" })
    {
        const auto target = home.folder.getChildFile (name);
        target.replaceWithText ("the earlier file");
        ReadOnlyFolder readOnly (home.folder);

        if (! readOnly.refusesWrites())
            GTEST_SKIP() << "cannot make a folder read-only for this user here";

        auto copy = makePicture();
        const auto result = writeImageFile (target, copy, 72.0f, 72.0f, {});
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().contains (target.getFullPathName())) << name;
        EXPECT_EQ (target.loadFileAsString(), "the earlier file") << name;
    }

    // A disk that fills up half way: files may not pass 200 bytes.
    const auto target = home.folder.getChildFile ("full.tif");
    target.replaceWithText ("the earlier file");
    {
        const FileSizeLimit nearlyFull (200);
        EXPECT_TRUE (writeImageFile (target, picture, 72.0f, 72.0f, {}).failed());
    }
    EXPECT_EQ (target.loadFileAsString(), "the earlier file");
    EXPECT_EQ (home.folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 4)
        << "no temporary file is left";
}

TEST (SaveMemory, ARenderThatWouldNotFitIsRefusedWithItsSize)
{
    // 16 bytes per pixel of the full-size input.
    EXPECT_EQ (estimateFullSizeRenderBytes (4000, 3000), (int64_t) 4000 * 3000 * 16);
    EXPECT_TRUE (checkFullSizeRenderMemory (4000, 3000, (int64_t) 4000 * 3000 * 16).wasOk());
    EXPECT_TRUE (checkFullSizeRenderMemory (4000, 3000, -1).wasOk()) << "unknown memory never refuses";

    const auto refused = checkFullSizeRenderMemory (4000, 3000, 100 << 20);
    ASSERT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("not enough free memory"));
    EXPECT_TRUE (refused.getErrorMessage().contains ("4000 x 3000"));
    EXPECT_TRUE (refused.getErrorMessage().contains ("184 MB")) << refused.getErrorMessage();
}

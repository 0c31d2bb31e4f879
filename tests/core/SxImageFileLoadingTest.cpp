/*
 * Tests the path from encoded image bytes to pixel buffers, then the exchange with JUCE images and
 * the image caches. Helpers encode a small two-coloured picture as JPEG or PNG, or write a TIFF
 * through libtiff, and TempFile gives each file a folder that goes away with it. The loading tests
 * check size, colour and reported details, and feed in cut, forged or oversized data that must
 * yield a null image. The pixel limit, the resource table and the image registry are shared by the
 * whole process, so tests that change them set them again before they end.
 */
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageCaches.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/files/SxJpegDecoder.h"
#include "core/files/SxJpegExif.h"
#include "core/resources/SxNamedBinaryResources.h"
#include "tests/core/JpegTestData.h"

#include <gtest/gtest.h>
#include <limits>
#include <tiffio.h>
#include "tests/core/TempFolderTestSupport.h"

using jpegtest::Bytes;

namespace
{
// Packs alpha into the lowest byte and blue into the highest: (255, 10, 20, 30) becomes
// 0x1e140aff. The casts come before the shifts because 255 << 24 does not fit a signed int.
uint32_t argb (int a, int r, int g, int b) { return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24); }

Bytes bytesOf (const juce::MemoryOutputStream& out)
{
    // Copies the bytes, so the result outlives the stream.
    auto* d = static_cast<const uint8_t*> (out.getData());
    return Bytes (d, d + out.getDataSize());
}

/** 40 x 30: the left half red, the right half blue. */
juce::Image halfRedHalfBlue()
{
    // Unequal sides reveal a quarter turn by the size alone, and the two colours tell which way
    // the picture was turned.
    juce::Image image (juce::Image::RGB, 40, 30, true);
    image.clear ({ 0, 0, 20, 30 }, juce::Colours::red);
    image.clear ({ 20, 0, 20, 30 }, juce::Colours::blue);
    return image;
}

Bytes encodeJpeg (const juce::Image& image)
{
    juce::JPEGImageFormat jpeg;
    juce::MemoryOutputStream out;
    jpeg.writeImageToStream (image, out);
    return bytesOf (out);
}

Bytes encodePng (const juce::Image& image)
{
    juce::PNGImageFormat png;
    juce::MemoryOutputStream out;
    png.writeImageToStream (image, out);
    return bytesOf (out);
}

Bytes photoWithOrientation (int orientation)
{
    // Tag 274 is the Exif orientation. The APP1 segment (0xe1) goes in right after the start
    // marker, and the pixels stay unturned, so a reader has to apply the tag itself.
    jpegtest::ExifBuilder exif;
    exif.addIfd ({ exif.shortEntry (274, orientation) });
    return jpegtest::insertAfterSoi (encodeJpeg (halfRedHalfBlue()), { jpegtest::segment (0xe1, exif.payload()) });
}

// Owns a unique folder holding one named file. The name is chosen by the caller because the loader
// looks at how it ends. Destruction removes the whole folder, including what other code, such as
// writeTiff, put there.
struct TempFile
{
    explicit TempFile (const juce::String& name)
        : file (makeUniqueTempFolder ("vt-load").getChildFile (name))
    {
        file.getParentDirectory().createDirectory();
    }

    ~TempFile() { file.getParentDirectory().deleteRecursively(); }

    juce::String write (const Bytes& data)
    {
        file.replaceWithData (data.data(), data.size());
        return file.getFullPathName();
    }

    juce::File file;
};

bool isRedAt (const SxImageRgbaBytes& image, int x, int y)
{
    // Red sits in bits 8 to 15 and blue in bits 24 to 31. The wide thresholds absorb JPEG loss,
    // yet the blue half fails both of them.
    const auto p = image.getPixel (x, y);
    return ((p >> 8) & 0xff) > 200 && ((p >> 24) & 0xff) < 60;
}

/** Writes an uncompressed RGBA TIFF whose top-left pixel is (10, 20, 30, 255). */
juce::String writeTiff (const juce::File& file, float dpi)
{
    // libtiff does not create folders, so the parent must exist already; TempFile's constructor
    // sees to that.
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    const uint32_t w = 3, h = 2;
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Declares the fourth sample as unassociated alpha, meaning the colours are not premultiplied.
    // The tag takes a count and a pointer, hence the local variable.
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField (tif, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField (tif, TIFFTAG_YRESOLUTION, dpi);
    uint8_t rows[2][12] = { { 10, 20, 30, 255, 1, 1, 1, 255, 2, 2, 2, 255 }, { 200, 0, 0, 255, 3, 3, 3, 255, 4, 4, 4, 128 } };
    TIFFWriteScanline (tif, rows[0], 0, 0);
    TIFFWriteScanline (tif, rows[1], 1, 0);
    // Closing writes out the directory, so the path is handed back only once the file is complete.
    TIFFClose (tif);
    return file.getFullPathName();
}
} // namespace

//==============================================================================
TEST (ImageFileLoading, FileKindByNameEnd)
{
    struct Case { const char* path; SxImageFileKind kind; };

    // Only the end of the name counts, in either case of letters: "photoTIF" is a TIFF without any
    // dot, "photo.tif.png" is not, and a folder called "tif" has no effect.
    for (auto c : { Case { "/a/photo.Tiff", SxImageFileKind::tiff }, Case { "PHOTO.TIF", SxImageFileKind::tiff },
                    Case { "/x/photoTIF", SxImageFileKind::tiff }, Case { "/x/photo.tif.png", SxImageFileKind::other },
                    Case { "/x/a.JPEG", SxImageFileKind::jpeg }, Case { "b.jpg", SxImageFileKind::jpeg },
                    Case { "c.jpe", SxImageFileKind::other }, Case { "/tif/c.png", SxImageFileKind::other },
                    Case { "C:\\pics\\d.tif", SxImageFileKind::tiff } })
        EXPECT_EQ (getImageFileKind (c.path), c.kind) << c.path;
}

TEST (ImageFileLoading, JpegIsTurnedByItsOrientation)
{
    struct Case { int orientation; int width, height; bool topLeftRed; };

    // Orientation 6 turns the picture clockwise, so the red left half ends up on top and 40 x 30
    // becomes 30 x 40. Orientation 8 turns it the other way and 3 upside down, which both bring
    // blue to the top left. Orientation 5, a mirrored one, is reported but not applied.
    for (auto c : { Case { 6, 30, 40, true }, Case { 8, 30, 40, false }, Case { 3, 40, 30, false },
                    Case { 1, 40, 30, true }, Case { 5, 40, 30, true } })
    {
        TempFile t ("photo.jpg");
        SxImageFileDetails details;
        auto image = loadImageFile (t.write (photoWithOrientation (c.orientation)), &details);
        ASSERT_NE (image, nullptr) << c.orientation;
        EXPECT_EQ (image->width, c.width) << c.orientation;
        EXPECT_EQ (image->height, c.height);
        EXPECT_EQ (isRedAt (*image, 2, 2), c.topLeftRed) << c.orientation;
        EXPECT_EQ (details.exifOrientation, c.orientation);

        // Saved again with the kept segments, the file must not be turned a second time.
        juce::Image out (juce::Image::RGB, image->width, image->height, true);
        *out.getProperties() = details.properties;
        const auto saved = encodeJpeg (out);
        const bool turned = c.orientation == 3 || c.orientation == 6 || c.orientation == 8;
        EXPECT_EQ (details.turned, turned);
        // A turned picture is saved with orientation 1, while an unturned one keeps its tag, so 5
        // is still 5 after the round trip.
        EXPECT_EQ (readJpegOrientation (saved.data(), saved.size()), turned ? 1 : c.orientation);
    }

    // An orientation stored as a double far outside any integer is undefined (0), as
    // any value above 8 is; a double that holds a valid one counts as that one.
    const struct
    {
        double stored;
        int orientation;
    } doubles[] = { { 1e300, 0 }, { -1e300, 0 }, { std::numeric_limits<double>::infinity(), 0 },
                    { std::numeric_limits<double>::quiet_NaN(), 0 }, { 6.0, 6 } };

    // Converting a double that does not fit an int is undefined in C++, so the range has to be
    // checked before the conversion. NaN needs care of its own, because it compares false with
    // both limits.
    for (const auto& c : doubles)
    {
        jpegtest::ExifBuilder exif (c.stored < 0);
        exif.addIfd ({ exif.doubleEntry (274, c.stored) });
        const auto photo = jpegtest::insertAfterSoi (encodeJpeg (halfRedHalfBlue()), { jpegtest::segment (0xe1, exif.payload()) });
        TempFile t ("double.jpg");
        SxImageFileDetails details;
        auto image = loadImageFile (t.write (photo), &details);
        ASSERT_NE (image, nullptr) << c.stored;
        EXPECT_EQ (details.exifOrientation, c.orientation) << c.stored;
        EXPECT_EQ (image->width, c.orientation == 6 ? 30 : 40) << c.stored;
    }

    TempFile plain ("plain.JPEG");
    auto image = loadImageFile (plain.write (encodeJpeg (halfRedHalfBlue())));
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->width, 40);
}

TEST (ImageFileLoading, DirectJpegDecoderMatchesTheGuiLibrary)
{
    jpegtest::ExifBuilder exif;
    exif.addIfd ({ exif.shortEntry (274, 1) });
    auto withJfif = encodeJpeg (halfRedHalfBlue());
    // These offsets count from the start of the file and hold only while the JFIF segment comes
    // first, so the patch precedes the insertion below. Byte 13 is the density unit, with 1 for
    // dots per inch; 15 and 17 are the low bytes of the two densities.
    withJfif[13] = 1; withJfif[15] = 200; withJfif[17] = 100;   // 200 x 100 dpi
    const auto photo = jpegtest::insertAfterSoi (withJfif, { jpegtest::segment (0xe1, exif.payload()),
                                                            jpegtest::segment (0xfe, { 'o', 'k' }) });

    juce::NamedValueSet ours;
    auto direct = decodeJpegImage (photo.data(), photo.size(), &ours, 1 << 20);
    const auto viaJuce = juce::ImageFileFormat::loadFrom (photo.data(), photo.size());
    ASSERT_NE (direct, nullptr);
    ASSERT_TRUE (viaJuce.isValid());

    const SxImageRgbaBytes converted (viaJuce);
    // Compared without tolerance: both decoders must agree on each pixel, and below on each
    // property too.
    EXPECT_TRUE (direct->isEqualTo (converted));
    EXPECT_EQ (ours, *viaJuce.getProperties());
    EXPECT_EQ ((int) ours["resX"], 200);
    // The two inserted segments and the JFIF one make three.
    EXPECT_EQ ((int) ours["markerCount"], 3);

    // The picture has 40 x 30 = 1200 pixels, above the limit of 100. The next two calls pass cut
    // data, which must give no image rather than a partly filled one.
    EXPECT_EQ (decodeJpegImage (photo.data(), photo.size(), nullptr, 100), nullptr);
    EXPECT_EQ (decodeJpegImage (photo.data(), photo.size() - 30, nullptr, 1 << 20), nullptr);
    EXPECT_EQ (decodeJpegImage (photo.data(), 3, nullptr, 1 << 20), nullptr);
}

TEST (ImageFileLoading, PngNamedJpgIsNotTurned)
{
    TempFile rotated ("r.jpg"), png ("p.jpg");
    // Loads a turned JPEG first, so that an orientation remembered from one load to the next would
    // show up in the PNG below.
    ASSERT_NE (loadImageFile (rotated.write (photoWithOrientation (6))), nullptr);

    SxImageFileDetails details;
    auto image = loadImageFile (png.write (encodePng (halfRedHalfBlue())), &details);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->width, 40);
    EXPECT_EQ (image->height, 30);
    EXPECT_EQ (details.exifOrientation, 0);
}

TEST (ImageFileLoading, TiffLoadsUprightInOurByteOrder)
{
    TempFile t ("scan.TIFF");
    SxImageFileDetails details;
    auto image = loadImageFile (writeTiff (t.file, 240.0f), &details);
    ASSERT_NE (image, nullptr);
    ASSERT_EQ (image->width, 3);
    ASSERT_EQ (image->height, 2);

    uint8_t bytes[4];
    // Alpha comes first in memory, whereas the file stores it last. Checking a pixel of the second
    // row as well shows that the rows were not flipped.
    image->getPixelBytes (bytes, 0, 0);
    EXPECT_EQ (Bytes (bytes, bytes + 4), (Bytes { 255, 10, 20, 30 }));
    EXPECT_EQ (image->getPixel (0, 1), argb (255, 200, 0, 0));
    EXPECT_FLOAT_EQ (details.tiffResolutionX, 240.0f);
    EXPECT_TRUE (details.properties.isEmpty());

    // The same bytes from memory; then cut short and forged.
    juce::MemoryBlock data;
    t.file.loadFileAsData (data);
    ASSERT_NE (decodeTiffImage (data.getData(), data.getSize()), nullptr);

    // Four bytes end inside the 8-byte header, eight leave a header that points at nothing, and
    // half the file is missing the rest.
    for (size_t cut : { (size_t) 4, (size_t) 8, data.getSize() / 2 })
        EXPECT_EQ (decodeTiffImage (data.getData(), cut), nullptr) << cut;

    EXPECT_EQ (loadImageFile (t.file.getSiblingFile ("missing.tif").getFullPathName()), nullptr);
}

TEST (ImageFileLoading, ForgedTiffSizeIsRefused)
{
    TempFile t ("big.tif");
    TIFF* tif = TIFFOpen (t.file.getFullPathName().toRawUTF8(), "w");
    // The u suffix matters: TIFFSetField is variadic, so nothing converts the argument to the
    // unsigned 32-bit type that libtiff reads.
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    uint8_t row[1] = { 7 };
    TIFFWriteScanline (tif, row, 0, 0);
    TIFFClose (tif);

    // Patch the width tag (classic little-endian TIFF, first IFD) to 4 000 000 000.
    juce::MemoryBlock data;
    t.file.loadFileAsData (data);
    auto* d = static_cast<uint8_t*> (data.getData());
    // libtiff writes in the machine's own byte order by default; the patching below works only for
    // little-endian files.
    ASSERT_EQ (d[0], 'I');
    const uint32_t ifd = d[4] | (d[5] << 8) | (d[6] << 16) | ((uint32_t) d[7] << 24);
    const int entries = d[ifd] | (d[ifd + 1] << 8);
    bool patched = false;

    for (int e = 0; e < entries; ++e)
    {
        // The directory starts with a 2-byte count, followed by 12-byte entries: tag in bytes 0
        // and 1, type in 2 and 3, count in 4 to 7, value in 8 to 11. Entry 2 therefore starts at
        // ifd + 26.
        auto* entry = d + ifd + 2 + 12 * e;
        if ((entry[0] | (entry[1] << 8)) == 256)
        {
            // A SHORT value has only 16 bits, so the type becomes LONG to make a reader take all
            // four value bytes. The number also exceeds the signed 32-bit range: forced into an
            // int it would typically read as -294967296.
            entry[2] = 4; entry[3] = 0;   // LONG
            const uint32_t huge = 4000000000u;
            std::memcpy (entry + 8, &huge, 4);
            patched = true;
        }
    }

    // Stops if the width tag was not found, so the refusal below really concerns the forged width.
    ASSERT_TRUE (patched);
    EXPECT_EQ (decodeTiffImage (data.getData(), data.getSize()), nullptr);
}

TEST (ImageFileLoading, SizeLimitAndNothingToDecode)
{
    const auto jpeg = encodeJpeg (halfRedHalfBlue());
    // The limit is global, and the picture's 1200 pixels exceed it. The checks up to the reset use
    // EXPECT, which does not leave the test on failure, so the larger limit is always put in place
    // for later tests.
    setMaximumImagePixels (1000);
    EXPECT_EQ (loadImageFileFromMemory ("a.jpg", jpeg.data(), jpeg.size()), nullptr);
    EXPECT_EQ (decodeImageRgba (jpeg.data(), jpeg.size(), nullptr), nullptr);
    setMaximumImagePixels ((juce::int64) 1 << 28);
    EXPECT_NE (loadImageFileFromMemory ("a.jpg", jpeg.data(), jpeg.size()), nullptr);

    EXPECT_EQ (decodeImageRgba (nullptr, 0, nullptr), nullptr);
    const Bytes junk { 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ (decodeImageRgba (junk.data(), junk.size(), nullptr), nullptr);
    EXPECT_EQ (loadImageResource ("no_such_image_anywhere"), nullptr);
    EXPECT_EQ (loadAlphaImageResource ("no_such_image_anywhere"), nullptr);

    juce::MemoryInputStream stream (jpeg.data(), jpeg.size(), false);
    // With null data the bytes come from the stream, which reads jpeg in place without copying it.
    auto grey = decodeImageAlpha (nullptr, 0, &stream);
    ASSERT_NE (grey, nullptr);
    EXPECT_EQ (grey->width, 40);
    // Grey is the plain mean of the three channels, so pure red gives 255 / 3 = 85; the margin of
    // 3 allows for JPEG loss.
    EXPECT_NEAR (grey->getPixel (5, 5), 255 / 3, 3);
}

TEST (ImageFileLoading, ResourcesFromRegistryTableAndFile)
{
    const auto png = encodePng (halfRedHalfBlue());

    EXPECT_EQ (hashNamedBinaryResource ("icon_png"), 0xd4093963u);
    // Starts at a value other than 0, so the check below proves that a failed lookup writes the
    // size.
    int size = 123;
    EXPECT_EQ (getNamedBinaryResource ("icon_png", size), nullptr);
    EXPECT_EQ (size, 0);

    static Bytes stored;   // the registry keeps a pointer for the rest of the run
    stored = png;
    const SxNamedBinaryResource live[] = { { hashNamedBinaryResource ("icon_png"), stored.data(), (int) stored.size() } };
    setNamedBinaryResourceTable (live, 1);
    // The lookup returns the stored pointer itself, not a copy, so the bytes must outlive their
    // use.
    EXPECT_EQ (getNamedBinaryResource ("icon_png", size), stored.data());
    EXPECT_EQ (size, (int) stored.size());
    EXPECT_EQ (getNamedBinaryResource ("", size), nullptr);
    EXPECT_EQ (getNamedBinaryResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    auto fromTable = loadImageResource ("icon_png");
    // Unset before the ASSERT, which returns from the test on failure and would otherwise leave
    // the table installed with a local array behind it.
    setNamedBinaryResourceTable (nullptr, 0);
    ASSERT_NE (fromTable, nullptr);
    EXPECT_EQ (fromTable->width, 40);

    // The process-wide registry gets its entries back when the test ends.
    struct RegistryRestorer
    {
        // The copy is taken before the test adds its entry. The destructor puts it back even when
        // a failing ASSERT leaves the test early.
        SxImageRegistry saved = getImageRegistry();
        ~RegistryRestorer() { getImageRegistry() = saved; }
    } restoreRegistry;

    EXPECT_EQ (findRegisteredImage ("button"), nullptr);
    getImageRegistry().add ("button", stored.data(), (int) stored.size());
    auto registered = findRegisteredImage ("button");
    ASSERT_NE (registered, nullptr);
    auto alpha = loadAlphaImageResource ("button");
    ASSERT_NE (alpha, nullptr);
    // This point lies in the blue half, whose mean is again 85. PNG is lossless, so the match is
    // exact.
    EXPECT_EQ (alpha->getPixel (30, 3), 255 / 3);

    TempFile t ("face.png");
    auto fromFile = loadImageResource (t.write (png));
    ASSERT_NE (fromFile, nullptr);
    EXPECT_NE (loadAlphaImageResource (t.file.getFullPathName()), nullptr);
}

//==============================================================================
TEST (ImageJuceBridge, PremultipliedBytesThroughEveryPath)
{
    // Holds the expected premultiplied bytes in the order blue, green, red, alpha. Two sets are
    // needed because the paths round differently: white at alpha 128 gives 128 through toJuceImage
    // and wrapAsJuceImage, but 127 through copyToJuceImage. At alpha 0 the colour is lost
    // altogether.
    struct Case { uint32_t pixel; Bytes copied; Bytes rounded; };

    for (auto c : { Case { argb (255, 10, 20, 30), { 30, 20, 10, 255 }, { 30, 20, 10, 255 } },
                    Case { argb (128, 255, 255, 255), { 128, 128, 128, 128 }, { 127, 127, 127, 128 } },
                    Case { argb (0, 255, 9, 9), { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } })
    {
        SxImageRgbaBytes image (2, 2);
        // Uses the last pixel of a 2 x 2 image, so a wrong row stride or pixel offset would show.
        image.setPixel (c.pixel, 1, 1);

        juce::Image copy;
        image.toJuceImage (copy);
        {
            const juce::Image::BitmapData b (copy, juce::Image::BitmapData::readOnly);
            EXPECT_EQ (Bytes (b.getPixelPointer (1, 1), b.getPixelPointer (1, 1) + 4), c.copied);
        }

        juce::Image target (juce::Image::ARGB, 2, 2, true);
        SxBounds box;   // empty: the whole image
        image.copyToJuceImage (target, box, false);
        // The empty box was filled in with the area used; its right edge is inclusive, hence 1 for
        // a width of 2.
        EXPECT_EQ (box.right, 1.0f);
        {
            const juce::Image::BitmapData b (target, juce::Image::BitmapData::readOnly);
            EXPECT_EQ (Bytes (b.getPixelPointer (1, 1), b.getPixelPointer (1, 1) + 4), c.rounded);
        }

        // Declared before the JUCE image made from it, so it is destroyed after that image.
        SxImageRgbaBytes wrapped (image);
        juce::Image over;
        wrapped.wrapAsJuceImage (over);
        {
            const juce::Image::BitmapData b (over, juce::Image::BitmapData::readOnly);
            EXPECT_EQ (Bytes (b.getPixelPointer (1, 1), b.getPixelPointer (1, 1) + 4), c.copied);
        }
    }
}

TEST (ImageJuceBridge, ReadBackAndDrawing)
{
    juce::Image source (juce::Image::ARGB, 3, 2, true);
    source.setPixelAt (2, 1, juce::Colour::fromRGBA (255, 0, 0, 128));

    SxImageRgbaBytes image (1, 1);   // a different size: the buffer is replaced
    SxBounds box;
    image.copyFromJuceImage (source, box);
    ASSERT_EQ (image.width, 3);
    ASSERT_EQ (image.height, 2);
    // Alpha survives exactly, but red passes through premultiplied form: a stored 127 comes back
    // as 127 * 255 / 128, about 253.
    EXPECT_EQ (image.getPixel (2, 1) & 0xff, 128u);
    EXPECT_GE ((image.getPixel (2, 1) >> 8) & 0xff, 250u);   // JUCE rounds when it premultiplies

    // Drawing through JUCE into the copy-backed image.
    SxImageRgbaBytes white (4, 4);
    white.fill (argb (255, 255, 255, 255));
    juce::Image drawn;
    white.toJuceImage (drawn);
    {
        // The inner scope destroys the graphics context before the pixel is read, so the drawing
        // is finished by then.
        juce::Graphics g (drawn);
        g.fillAll (juce::Colours::black);
    }
    EXPECT_EQ (drawn.getPixelAt (0, 0), juce::Colours::black);

    SxImageAlphaByte mask (2, 1);
    mask.pixels[1] = 77;
    juce::Image grey;
    mask.toJuceImage (grey);
    EXPECT_EQ (grey.getPixelAt (1, 0), juce::Colour ((juce::uint8) 77, 77, 77));
}

//==============================================================================
TEST (ImageCaches, CaseSensitiveLookupClearAndExpiry)
{
    SxColorImageCache colours;
    colours.addImage ("Paper", new SxImageRgbaBytes (2, 2));
    EXPECT_NE (findCachedImage (colours, "Paper"), nullptr);
    EXPECT_EQ (findCachedImage (colours, "paper"), nullptr);
    colours.clear();
    EXPECT_EQ (colours.size(), 0);
    EXPECT_EQ (findCachedImage (colours, "Paper"), nullptr);

    SxGrayImageCache greys;
    // Set before the image is added, since the add is what is expected to start timer 0, with a
    // period of 10000 ms.
    greys.autoExpire = true;
    greys.addImage ("crinkle", new SxImageAlphaByte (3, 3));
    EXPECT_TRUE (greys.isTimerRunning (0));
    EXPECT_EQ (greys.getTimerInterval (0), 10000);
    EXPECT_NE (findCachedImage (greys, "crinkle"), nullptr);
    // Called directly, so the test needs neither the ten-second wait nor a running message loop.
    // The callback must empty the cache and stop its own timer.
    greys.timerCallback (0);   // the quiet period ended
    EXPECT_EQ (greys.size(), 0);
    EXPECT_FALSE (greys.isTimerRunning (0));
}

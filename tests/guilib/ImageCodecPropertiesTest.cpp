// The PNG and JPEG codecs carry a photo's resolution and its APPn / comment segments
// through decode and encode, and refuse damaged or oversized files without crashing.

#include "tests/core/JpegTestData.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <malloc.h>

using jpegtest::Bytes;

namespace
{
juce::Image makeImage (int w = 24, int h = 16)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 10), (juce::uint8) (y * 15), 90));
    return image;
}

Bytes encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    auto* d = static_cast<const uint8_t*> (out.getData());
    return Bytes (d, d + out.getDataSize());
}

juce::Image decode (juce::ImageFileFormat& format, const Bytes& data)
{
    juce::MemoryInputStream in (data.data(), data.size(), false);
    return format.decodeImage (in);
}

uint32_t bigEndian32 (const uint8_t* p) { return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]; }

/** Offset of a PNG chunk's length field, or -1. */
long findPngChunk (const Bytes& png, const char* type)
{
    for (size_t pos = 8; pos + 8 <= png.size();)
    {
        const auto length = bigEndian32 (png.data() + pos);
        if (std::memcmp (png.data() + pos + 4, type, 4) == 0)
            return (long) pos;
        pos += 12 + length;
    }
    return -1;
}

/** The markers of a JPEG's segments before the first scan, with their payloads. */
std::vector<std::pair<int, Bytes>> jpegSegments (const Bytes& jpeg)
{
    std::vector<std::pair<int, Bytes>> list;

    for (size_t pos = 2; pos + 4 <= jpeg.size();)
    {
        const int marker = jpeg[pos + 1];
        const size_t length = ((size_t) jpeg[pos + 2] << 8) | jpeg[pos + 3];
        list.push_back ({ marker, Bytes (jpeg.begin() + (long) pos + 4, jpeg.begin() + (long) (pos + 2 + length)) });

        if (marker == 0xda)
            break;

        pos += 2 + length;
    }

    return list;
}

float expectedResolution (uint32_t pixelsPerMetre) { return (float) pixelsPerMetre / 39.3701f; }
} // namespace

TEST (ImageCodecProperties, PngResolutionRoundTrip)
{
    juce::PNGImageFormat png;

    // Without properties the encoder writes 72 dpi: 2834 pixels per metre.
    auto plain = encode (png, makeImage());
    const auto phys = findPngChunk (plain, "pHYs");
    ASSERT_GE (phys, 0);
    EXPECT_EQ (bigEndian32 (plain.data() + phys + 8), 2834u);
    EXPECT_EQ (bigEndian32 (plain.data() + phys + 12), 2834u);
    EXPECT_EQ (plain[(size_t) phys + 16], 1);   // metre

    auto decoded = decode (png, plain);
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ ((float) (double) decoded.getProperties()->getWithDefault ("resX", 0), expectedResolution (2834));

    // 11811 pixels per metre reads as 299.99927 and is written back as 11811.
    auto image = makeImage();
    image.getProperties()->set ("resX", expectedResolution (11811));
    image.getProperties()->set ("resY", expectedResolution (11811));
    auto dense = encode (png, image);
    const auto phys2 = findPngChunk (dense, "pHYs");
    ASSERT_GE (phys2, 0);
    EXPECT_EQ (bigEndian32 (dense.data() + phys2 + 8), 11811u);

    auto again = decode (png, dense);
    const auto resX = (float) (double) again.getProperties()->getWithDefault ("resX", 0);
    EXPECT_NEAR (resX, 299.99927f, 1e-4f);
    EXPECT_EQ (resX, (float) (double) again.getProperties()->getWithDefault ("resY", 0));
    EXPECT_EQ (bigEndian32 (encode (png, again).data() + phys2 + 8), 11811u);

    // The same image saved as JPEG gets 299 dots per inch (truncated).
    juce::JPEGImageFormat jpeg;
    auto asJpeg = encode (jpeg, again);
    EXPECT_EQ ((asJpeg[14] << 8) | asJpeg[15], 299);
    EXPECT_EQ ((int) decode (jpeg, asJpeg).getProperties()->getWithDefault ("resX", 0), 299);

    // Without a pHYs chunk neither key is set.
    Bytes stripped (plain);
    stripped.erase (stripped.begin() + phys, stripped.begin() + phys + 21);
    auto bare = decode (png, stripped);
    ASSERT_TRUE (bare.isValid());
    EXPECT_FALSE (bare.getProperties()->contains ("resX"));
}

TEST (ImageCodecProperties, JpegDensityFromJfifHeader)
{
    juce::JPEGImageFormat jpeg;
    auto image = makeImage();
    image.getProperties()->set ("resX", 300);
    image.getProperties()->set ("resY", 150);
    const auto data = encode (jpeg, image);
    ASSERT_EQ (data[13], 1);
    EXPECT_EQ ((data[14] << 8) | data[15], 300);
    EXPECT_EQ ((data[16] << 8) | data[17], 150);

    struct Case { int units, x, y, expectedX, expectedY; };

    for (auto c : { Case { 1, 300, 300, 300, 300 }, Case { 0, 1, 1, 72, 72 }, Case { 1, 1, 1, 72, 72 },
                    Case { 2, 118, 118, 72, 72 }, Case { 1, 300, 150, 300, 150 } })
    {
        Bytes patched (data);
        patched[13] = (uint8_t) c.units;
        patched[14] = (uint8_t) (c.x >> 8); patched[15] = (uint8_t) c.x;
        patched[16] = (uint8_t) (c.y >> 8); patched[17] = (uint8_t) c.y;
        auto decoded = decode (jpeg, patched);
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ ((int) decoded.getProperties()->getWithDefault ("resX", 0), c.expectedX) << c.units << " " << c.x;
        EXPECT_EQ ((int) decoded.getProperties()->getWithDefault ("resY", 0), c.expectedY);
    }
}

TEST (ImageCodecProperties, JpegKeepsApplicationAndCommentSegments)
{
    juce::JPEGImageFormat jpeg;
    const auto base = encode (jpeg, makeImage());
    const auto app0Length = (size_t) ((base[4] << 8) | base[5]) + 2;

    jpegtest::ExifBuilder exif;
    exif.addIfd ({ exif.shortEntry (274, 1) });
    Bytes icc { 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1 };
    for (int i = 0; i < 300; ++i)
        icc.push_back ((uint8_t) (i * 13));
    const Bytes comment { 'h', 'e', 'l', 'l', 'o' };

    Bytes photo (base.begin(), base.begin() + 2 + (long) app0Length);
    for (auto& s : { jpegtest::segment (0xe1, exif.payload()), jpegtest::segment (0xe2, icc), jpegtest::segment (0xfe, comment) })
        photo.insert (photo.end(), s.begin(), s.end());
    photo.insert (photo.end(), base.begin() + 2 + (long) app0Length, base.end());

    auto decoded = decode (jpeg, photo);
    ASSERT_TRUE (decoded.isValid());
    auto& props = *decoded.getProperties();
    ASSERT_EQ ((int) props["markerCount"], 4);
    EXPECT_EQ ((int) props["Marker0"], 224);
    EXPECT_EQ ((int) props["Marker1"], 225);
    EXPECT_EQ ((int) props["Marker2"], 226);
    EXPECT_EQ ((int) props["Marker3"], 254);
    juce::MemoryBlock iccBack;
    ASSERT_TRUE (iccBack.fromBase64Encoding (props["MarkerData2"].toString()));
    EXPECT_EQ (iccBack, juce::MemoryBlock (icc.data(), icc.size()));

    const auto reencoded = encode (jpeg, decoded);
    std::vector<int> appMarkers;
    Bytes iccOut;
    for (auto& [marker, payload] : jpegSegments (reencoded))
    {
        if (marker >= 0xe0 || marker == 0xfe)
            appMarkers.push_back (marker);
        if (marker == 0xe2)
            iccOut = payload;
    }
    EXPECT_EQ (appMarkers, (std::vector<int> { 0xe0, 0xe1, 0xe2, 0xfe }));
    EXPECT_EQ (iccOut, icc);

    // Without APPn or COM segments there is no markerCount and only the JFIF is written.
    Bytes noApp { 0xff, 0xd8 };
    noApp.insert (noApp.end(), base.begin() + 2 + (long) app0Length, base.end());
    auto bare = decode (jpeg, noApp);
    ASSERT_TRUE (bare.isValid());
    EXPECT_FALSE (bare.getProperties()->contains ("markerCount"));
    std::vector<int> bareMarkers;
    for (auto& [marker, payload] : jpegSegments (encode (jpeg, bare)))
        if (marker >= 0xe0)
            bareMarkers.push_back (marker);
    EXPECT_EQ (bareMarkers, (std::vector<int> { 0xe0 }));

    // Forged properties that are not APPn / COM segments are not written.
    auto forged = makeImage();
    forged.getProperties()->set ("markerCount", 2);
    forged.getProperties()->set ("Marker0", 0xd9);
    forged.getProperties()->set ("MarkerData0", juce::MemoryBlock ("xx", 2).toBase64Encoding());
    forged.getProperties()->set ("Marker1", 224);
    forged.getProperties()->set ("MarkerData1", juce::MemoryBlock ("JFIF\0abc", 8).toBase64Encoding());
    const auto forgedOut = encode (jpeg, forged);
    EXPECT_EQ (jpegSegments (forgedOut)[1].first, 0xdb);
    EXPECT_TRUE (decode (jpeg, forgedOut).isValid());
}

TEST (ImageCodecProperties, DamagedAndOversizedFilesDecodeToNothing)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;
    const auto pngData = encode (png, makeImage (40, 30));
    const auto jpegData = encode (jpeg, makeImage (40, 30));

    for (size_t cut : { (size_t) 10, (size_t) 40, (size_t) 90, pngData.size() - 20 })
        EXPECT_FALSE (decode (png, Bytes (pngData.begin(), pngData.begin() + (long) cut)).isValid()) << cut;

    for (size_t cut : { (size_t) 20, (size_t) 200, (size_t) 400, jpegData.size() - 40 })
        EXPECT_FALSE (decode (jpeg, Bytes (jpegData.begin(), jpegData.begin() + (long) cut)).isValid()) << cut;

    // Flipped bytes anywhere must not crash (the result may or may not be an image).
    for (size_t i = 2; i < jpegData.size(); i += 7)
    {
        Bytes damaged (jpegData);
        damaged[i] ^= 0x5a;
        decode (jpeg, damaged);
    }
    for (size_t i = 8; i < pngData.size(); i += 5)
    {
        Bytes damaged (pngData);
        damaged[i] ^= 0x5a;
        decode (png, damaged);
    }

    // Forged sizes.
    Bytes hugeJpeg (jpegData);
    for (size_t pos = 2; pos + 9 < hugeJpeg.size(); pos += 2 + (size_t) ((hugeJpeg[pos + 2] << 8) | hugeJpeg[pos + 3]))
    {
        if (hugeJpeg[pos + 1] == 0xc0)
        {
            hugeJpeg[pos + 5] = 0xfd; hugeJpeg[pos + 6] = 0xe8;   // 65000 x 65000
            hugeJpeg[pos + 7] = 0xfd; hugeJpeg[pos + 8] = 0xe8;
            break;
        }
    }
    EXPECT_FALSE (decode (jpeg, hugeJpeg).isValid());

    Bytes hugeGif { 'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0, 0, 0,
                    ',', 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 2, 2, 0x44, 0x01, 0, ';' };
    EXPECT_FALSE (decode (gif, hugeGif).isValid());

    // A frame under the pixel cap whose data could never fill it: one LZW code (at least
    // 2 bits) gives at most 4096 pixels, so 16000 x 16000 needs at least 15625 bytes.
    Bytes bigFrame { 'G', 'I', 'F', '8', '9', 'a', 0x80, 0x3e, 0x80, 0x3e, 0, 0, 0,
                     ',', 0, 0, 0, 0, 0x80, 0x3e, 0x80, 0x3e, 0, 2, 2, 0x4c, 0x0a, 0, ';' };
    EXPECT_FALSE (decode (gif, bigFrame).isValid());
}

TEST (ImageCodecProperties, GifFrameEndingEarlyLeavesTheRestBlack)
{
    // 64 x 64, palette white and red, no transparency; the LZW data (2-bit start size,
    // three-bit codes: clear, then 1) gives a red pixel and ends within the first row.
    const Bytes shortFrame { 'G', 'I', 'F', '8', '9', 'a', 64, 0, 64, 0, 0x80, 0, 0,
                             0xff, 0xff, 0xff, 0xff, 0x00, 0x00,
                             ',', 0, 0, 0, 0, 64, 0, 64, 0, 0,
                             2, 1, 0x0c, 0, ';' };

    // New heap blocks come filled with 0xa5 during the decode (the sanitizer's allocator
    // fills them with its own byte), so pixels nobody wrote are not black by chance.
    juce::GIFImageFormat gif;
    mallopt (M_PERTURB, 0x5a);
    const auto image = decode (gif, shortFrame);
    mallopt (M_PERTURB, 0);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 64);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xffff0000));

    int notBlack = 0;
    for (int y = 1; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            notBlack += image.getPixelAt (x, y) != juce::Colour (0xff000000) ? 1 : 0;

    EXPECT_EQ (notBlack, 0);
}

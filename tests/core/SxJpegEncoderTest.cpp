/*
 * Checks the JPEG encoder by feeding one synthetic picture and one property set to it and to
 * JUCE's JPEG writer and comparing the two outputs byte for byte. Both run at quality 0.85, since
 * another setting on one side would change the bytes. The result is then decoded to see that
 * density and marker segments survived in order. Two further tests cover alpha, which must not
 * affect the output, and input or streams that must make encoding fail.
 */
#include "core/image/SxImageRgbaBytes.h"
#include "core/files/SxJpegDecoder.h"
#include "core/files/SxJpegEncoder.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// Odd sizes, so the right and bottom blocks are partial.
SxImageRgbaBytes makePicture (uint8_t alpha)
{
    SxImageRgbaBytes im (67, 45);

    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
        {
            const uint32_t r = (uint32_t) (x * 3 + y) & 0xff, g = (uint32_t) (y * 5) & 0xff, b = (uint32_t) ((x ^ y) * 7) & 0xff;
            // Alpha takes the lowest byte, then red, green and blue. With alpha 0xff, pixel (1, 0)
            // has r = 3, g = 0, b = 7 and is stored as 0x070003ff.
            im.getLinePointer (y)[x] = alpha | (r << 8) | (g << 16) | (b << 24);
        }

    return im;
}

juce::NamedValueSet segmentProperties()
{
    juce::NamedValueSet p;
    p.set ("resX", 300);
    p.set ("resY", 150);

    // The size is passed explicitly because some payloads contain zero bytes, where a C string
    // length would stop: the first is 10 bytes long, but strlen would give 4.
    const auto add = [&p] (int n, int code, const char* text, size_t size)
    {
        p.set ("Marker" + juce::String (n), code);
        p.set ("MarkerData" + juce::String (n), juce::MemoryBlock (text, size).toBase64Encoding());
    };

    add (0, 0xe1, "Exif\0\0MM\0*", 10);
    add (1, 0xe0, "JFIF\0\1\2", 7);   // the library writes its own JFIF header: dropped
    add (2, 0xfe, "a comment", 9);
    add (3, 0x12, "not a segment we keep", 21);
    // Counts the entries offered, including the two that are expected to be dropped, so a reader
    // finds only two of them plus the library's own header.
    p.set ("markerCount", 4);
    return p;
}

juce::MemoryBlock encodeOurs (const SxImageRgbaBytes& im, const juce::NamedValueSet& props)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (encodeJpegImage (im, 0.85f, props, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock encodeWithJuce (const SxImageRgbaBytes& im, const juce::NamedValueSet& props)
{
    juce::Image juceImage;
    im.toJuceImage (juceImage);
    *juceImage.getProperties() = props;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.85f);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (jpeg.writeImageToStream (juceImage, out));
    return out.getMemoryBlock();
}
} // namespace

TEST (SxJpegEncoder, SameBytesAsTheGuiCodecWithDensityAndKeptSegments)
{
    for (const auto& props : { juce::NamedValueSet(), segmentProperties() })
    {
        const auto picture = makePicture (0xff);
        const auto ours = encodeOurs (picture, props);
        EXPECT_EQ (ours, encodeWithJuce (picture, props));

        juce::NamedValueSet read;
        const auto decoded = decodeJpegImage (ours.getData(), ours.getSize(), &read, 1 << 20);
        ASSERT_NE (decoded, nullptr);
        EXPECT_EQ (decoded->width, picture.width);
        // Without properties the file is expected to carry 72 in both directions. The set values
        // differ, 300 and 150, so swapped axes would show.
        EXPECT_EQ ((int) read["resX"], props.isEmpty() ? 72 : 300);
        EXPECT_EQ ((int) read["resY"], props.isEmpty() ? 72 : 150);

        // The library's JFIF header, then the kept segments in their order.
        const std::vector<int> expected = props.isEmpty() ? std::vector<int> { 0xe0 } : std::vector<int> { 0xe0, 0xe1, 0xfe };
        std::vector<int> codes;

        for (int n = 0; n < (int) read.getWithDefault ("markerCount", 0); ++n)
            codes.push_back ((int) read["Marker" + juce::String (n)]);

        EXPECT_EQ (codes, expected);
    }
}

TEST (SxJpegEncoder, TranslucentPixelsKeepTheirColour)
{
    const auto props = segmentProperties();
    // Equal bytes mean that alpha is ignored: blending or premultiplying at 0x40 would darken or
    // shift the colours.
    EXPECT_EQ (encodeOurs (makePicture (0x40), props), encodeOurs (makePicture (0xff), props));
}

TEST (SxJpegEncoder, FailsForAnEmptyImageOrAFailingStream)
{
    juce::MemoryOutputStream out;
    // A default-constructed image must be refused before anything is written, hence the size
    // check.
    EXPECT_FALSE (encodeJpegImage (SxImageRgbaBytes(), 0.85f, {}, out));
    EXPECT_EQ (out.getDataSize(), 0u);

    struct FailingStream : juce::OutputStream
    {
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return 0; }
        bool write (const void*, size_t) override { return false; }
    } failing;

    EXPECT_FALSE (encodeJpegImage (makePicture (0xff), 0.85f, {}, failing));
}

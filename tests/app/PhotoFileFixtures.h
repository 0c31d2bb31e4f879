#pragma once

// Small photo files written from the formats' own rules: a baseline TIFF by hand, a JPEG
// with an Exif segment carrying an orientation and a resolution, and plain PNGs.

#include "core/image/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace photofixtures
{
inline void put16 (std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back ((uint8_t) v);
    b.push_back ((uint8_t) (v >> 8));
}

inline void put32 (std::vector<uint8_t>& b, uint32_t v)
{
    put16 (b, v & 0xffff);
    put16 (b, v >> 16);
}

/** One little-endian IFD entry. */
inline void entry (std::vector<uint8_t>& b, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    put16 (b, tag);
    put16 (b, type);
    put32 (b, count);

    if (type == 3 && count == 1)
    {
        put16 (b, value);
        put16 (b, 0);
    }
    else
    {
        put32 (b, value);
    }
}

/** An uncompressed 8-bit RGB TIFF, one strip; resolution tags (inch) when dpi > 0. */
inline juce::MemoryBlock makeTiff (int width, int height, juce::Colour colour, uint32_t dpi = 0)
{
    const int entries = dpi > 0 ? 12 : 9;
    const uint32_t ifdEnd = 8 + 2 + (uint32_t) entries * 12 + 4;
    const uint32_t bpsOffset = ifdEnd, xresOffset = bpsOffset + 6, yresOffset = xresOffset + 8;
    const uint32_t pixelOffset = yresOffset + 8;
    const uint32_t bytes = (uint32_t) (width * height * 3);

    std::vector<uint8_t> b { 'I', 'I', 42, 0 };
    put32 (b, 8);
    put16 (b, (uint32_t) entries);
    entry (b, 256, 4, 1, (uint32_t) width);
    entry (b, 257, 4, 1, (uint32_t) height);
    entry (b, 258, 3, 3, bpsOffset);
    entry (b, 259, 3, 1, 1);
    entry (b, 262, 3, 1, 2);
    entry (b, 273, 4, 1, pixelOffset);
    entry (b, 277, 3, 1, 3);
    entry (b, 278, 4, 1, (uint32_t) height);
    entry (b, 279, 4, 1, bytes);

    if (dpi > 0)
    {
        entry (b, 282, 5, 1, xresOffset);
        entry (b, 283, 5, 1, yresOffset);
        entry (b, 296, 3, 1, 2);
    }

    put32 (b, 0);
    put16 (b, 8);
    put16 (b, 8);
    put16 (b, 8);
    put32 (b, dpi);
    put32 (b, 1);
    put32 (b, dpi);
    put32 (b, 1);

    for (uint32_t i = 0; i < bytes / 3; ++i)
    {
        b.push_back (colour.getRed());
        b.push_back (colour.getGreen());
        b.push_back (colour.getBlue());
    }

    return { b.data(), b.size() };
}

/** The left half red, the right half blue. */
inline juce::Image makeTwoHalves (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::blue);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, width / 2, height);
    return image;
}

inline juce::MemoryBlock encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A JPEG of the image whose Exif segment (after the start marker) holds the orientation
    and, when dpi > 0, X and Y resolution. */
inline juce::MemoryBlock makeExifJpeg (const juce::Image& image, uint16_t orientation, uint32_t dpi = 0)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.95f);
    const auto plain = encode (jpeg, image);

    const int entries = dpi > 0 ? 3 : 1;
    const uint32_t dataOffset = 8 + 2 + (uint32_t) entries * 12 + 4;
    std::vector<uint8_t> tiff { 'I', 'I', 42, 0 };
    put32 (tiff, 8);
    put16 (tiff, (uint32_t) entries);

    if (dpi > 0)
    {
        entry (tiff, 0x011a, 5, 1, dataOffset);
        entry (tiff, 0x011b, 5, 1, dataOffset + 8);
    }

    entry (tiff, 0x0112, 3, 1, orientation);
    put32 (tiff, 0);

    if (dpi > 0)
        for (int i = 0; i < 2; ++i)
        {
            put32 (tiff, dpi);
            put32 (tiff, 1);
        }

    std::vector<uint8_t> app1 { 'E', 'x', 'i', 'f', 0, 0 };
    app1.insert (app1.end(), tiff.begin(), tiff.end());
    const auto length = (uint32_t) app1.size() + 2;

    juce::MemoryOutputStream out;
    out.write (plain.getData(), 2); // the start marker
    const uint8_t marker[4] = { 0xff, 0xe1, (uint8_t) (length >> 8), (uint8_t) length };
    out.write (marker, 4);
    out.write (app1.data(), app1.size());
    out.write (static_cast<const char*> (plain.getData()) + 2, plain.getSize() - 2);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock makePng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::PNGImageFormat png;
    return encode (png, image);
}

/** Red, green, blue and alpha bytes of a pixel of our images. */
struct Rgba
{
    int a, r, g, b;
};

inline Rgba pixelAt (const SxImageRgbaBytes& image, int x, int y)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (image.getLinePointer (y) + x);
    return { bytes[0], bytes[1], bytes[2], bytes[3] };
}
} // namespace photofixtures

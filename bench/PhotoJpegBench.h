#pragma once

// The photo-like 24-megapixel picture the codec and batch benchmarks share, and its JPEG
// (quality 0.85 through the GUI library's writer), each made once per process.

#include <juce_graphics/juce_graphics.h>

namespace photobench
{
constexpr int photoWidth = 6000, photoHeight = 4000; // 24 megapixels

/** A photo-like test picture: smooth gradients with fine detail. */
inline const juce::Image& testPicture()
{
    static const juce::Image image = []
    {
        juce::Image im (juce::Image::RGB, photoWidth, photoHeight, false);
        const juce::Image::BitmapData b (im, juce::Image::BitmapData::writeOnly);
        juce::Random random (1234);

        for (int y = 0; y < photoHeight; ++y)
        {
            auto* p = b.getLinePointer (y);

            for (int x = 0; x < photoWidth; ++x, p += b.pixelStride)
            {
                const int n = random.nextInt (24);
                p[0] = (juce::uint8) ((x * 255 / photoWidth + n) & 0xff);
                p[1] = (juce::uint8) ((y * 255 / photoHeight + n) & 0xff);
                p[2] = (juce::uint8) (((x + y) / 40 + n) & 0xff);
            }
        }

        return im;
    }();

    return image;
}

inline const juce::MemoryBlock& testJpeg()
{
    static const juce::MemoryBlock data = []
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.85f);
        juce::MemoryOutputStream out;
        jpeg.writeImageToStream (testPicture(), out);
        return out.getMemoryBlock();
    }();

    return data;
}
} // namespace photobench

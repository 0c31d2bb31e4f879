#pragma once

// The photo-like 24-megapixel pictures the codec and batch benchmarks share, and their
// JPEGs (through the GUI library's writer), each made once per process.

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

/** The picture as a JPEG from the GUI library's writer at the quality given. */
inline juce::MemoryBlock encodeJpeg (const juce::Image& picture, float quality)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (quality);
    juce::MemoryOutputStream out;
    jpeg.writeImageToStream (picture, out);
    return out.getMemoryBlock();
}

inline const juce::MemoryBlock& testJpeg()
{
    static const juce::MemoryBlock data = encodeJpeg (testPicture(), 0.85f);
    return data;
}
/** A detailed photo-like picture, the same in every run: smooth shading and soft shapes
    under several octaves of value noise (foliage-like detail down to 2 pixels) and a fine
    grain, in colour. */
inline const juce::Image& detailedPicture()
{
    static const juce::Image image = []
    {
        juce::Image im (juce::Image::RGB, photoWidth, photoHeight, false);
        const juce::Image::BitmapData b (im, juce::Image::BitmapData::writeOnly);

        // A lattice value in 0..1 from a 32-bit hash of its corner.
        const auto lattice = [] (int x, int y, uint32_t salt)
        {
            auto h = (uint32_t) x * 0x8da6b343u ^ (uint32_t) y * 0xd8163841u ^ salt * 0xcb1ab31fu;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            return (float) (h & 0xffffu) / 65535.0f;
        };

        const auto noise = [&lattice] (float x, float y, uint32_t salt)
        {
            const int ix = (int) x, iy = (int) y;
            const float fx = x - (float) ix, fy = y - (float) iy;
            const float top = lattice (ix, iy, salt) + fx * (lattice (ix + 1, iy, salt) - lattice (ix, iy, salt));
            const float bottom = lattice (ix, iy + 1, salt) + fx * (lattice (ix + 1, iy + 1, salt) - lattice (ix, iy + 1, salt));
            return top + fy * (bottom - top);
        };

        constexpr float cells[] = { 700.0f, 160.0f, 40.0f, 9.0f, 2.5f };
        constexpr float weights[] = { 0.45f, 0.25f, 0.15f, 0.10f, 0.05f };
        juce::Random grain (4321);

        for (int y = 0; y < photoHeight; ++y)
        {
            auto* p = b.getLinePointer (y);

            for (int x = 0; x < photoWidth; ++x, p += b.pixelStride)
            {
                float channel[3] = {};

                for (int c = 0; c < 3; ++c)
                    for (size_t o = 0; o < std::size (cells); ++o)
                        channel[c] += weights[o] * noise ((float) x / cells[o], (float) y / cells[o], (uint32_t) (c * 8 + (int) o + 1));

                // Edges of soft-cornered objects: the coarse octave thresholded.
                const float object = noise ((float) x / 300.0f, (float) y / 300.0f, 99) > 0.55f ? 0.25f : 0.0f;
                const int g = grain.nextInt (9) - 4;

                for (int c = 0; c < 3; ++c)
                    p[c] = (juce::uint8) juce::jlimit (0, 255, (int) ((channel[c] * 0.8f + object) * 255.0f) + g);
            }
        }

        return im;
    }();

    return image;
}

inline const juce::MemoryBlock& detailedJpeg()
{
    static const juce::MemoryBlock data = encodeJpeg (detailedPicture(), 0.92f);
    return data;
}
} // namespace photobench

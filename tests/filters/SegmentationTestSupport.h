#pragma once

#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <random>
#include <set>
#include <vector>

// Small fixtures shared by the segmentation tests.

/** A packed pixel: A, R, G, B in memory. */
constexpr uint32_t argb (uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return a | r << 8 | g << 16 | b << 24;
}

inline uint32_t redOf (uint32_t p) { return (p >> 8) & 0xffu; }
inline uint32_t greenOf (uint32_t p) { return (p >> 16) & 0xffu; }
inline uint32_t blueOf (uint32_t p) { return p >> 24; }
inline uint32_t alphaOf (uint32_t p) { return p & 0xffu; }

/** An image filled with seeded random pixels (alpha forced to 255 unless asked). */
inline SxImageRgbaBytes makeRandomImage (int width, int height, uint32_t seed, bool randomAlpha = false)
{
    SxImageRgbaBytes image (width, height);
    std::mt19937 generator (seed);
    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] = randomAlpha ? (uint32_t) generator() : ((uint32_t) generator() | 0xffu);
    return image;
}

/** A smooth colour picture with a few flat blocks, so segmentations have structure. */
inline SxImageRgbaBytes makeBlockImage (int width, int height, uint32_t seed)
{
    SxImageRgbaBytes image (width, height);
    std::mt19937 generator (seed);
    std::uniform_int_distribution<int> noise (-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int block = (x * 4 / std::max (width, 1)) + 4 * (y * 3 / std::max (height, 1));
            const auto c = [&] (int base)
            { return (uint32_t) std::clamp (base + noise (generator), 0, 255); };
            image.setPixel (argb (c (block * 37 % 256), c (block * 91 % 256), c (block * 53 % 256)), x, y);
        }
    return image;
}

/** Sets the CPU count for the banded code while in scope. */
struct ScopedCpus
{
    explicit ScopedCpus (int count)
        : previous (getNumCpusCached()) { setNumCpusCached (count); }
    ~ScopedCpus() { setNumCpusCached (previous); }
    int previous;
};

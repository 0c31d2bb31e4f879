#pragma once

// Small helpers of the artistic tests: seeded random images, byte comparison and a
// scope that runs the banded code with a chosen number of threads.

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace artistictest
{
/** The image sizes the reference comparisons run over: 1 x 1 up to 40 x 30. */
inline std::vector<std::pair<int, int>> referenceSizes()
{
    return { { 1, 1 }, { 1, 7 }, { 9, 1 }, { 2, 3 }, { 13, 11 }, { 40, 30 }, { 31, 40 } };
}

/** Random pixels; with fewColours the image repeats a handful of colours (so memos,
    ties and regions matter). */
inline std::unique_ptr<SxImageRgbaBytes> randomImage (int w, int h, uint32_t seed, bool fewColours = false)
{
    std::mt19937 random (seed);
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    const uint32_t palette[5] = { 0xff204080u, 0xffffffffu, 0x000000ffu, 0x80c0a0ffu, 0x10f00ff0u };

    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = fewColours ? palette[random() % 5] : (uint32_t) random();

    return image;
}

inline std::unique_ptr<SxImageAlphaByte> randomPlane (int w, int h, uint32_t seed, int levels = 256)
{
    std::mt19937 random (seed);
    auto plane = std::make_unique<SxImageAlphaByte> (w, h);

    for (int i = 0; i < w * h; ++i)
        plane->pixels[i] = (uint8_t) (levels >= 256 ? random() & 255u : (random() % (uint32_t) levels) * 255u / (uint32_t) (levels - 1));

    return plane;
}

inline bool samePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.width == b.width && a.height == b.height
           && std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height * 4) == 0;
}

inline bool samePixels (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height
           && std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height) == 0;
}

/** Sets the thread count of the banded code for its lifetime. */
struct ThreadCountScope
{
    explicit ThreadCountScope (int n) : previous (getNumCpusCached()) { setNumCpusCached (n); }
    ~ThreadCountScope() { setNumCpusCached (previous); }
    int previous;
};

/** The thread counts the identity tests run with. */
inline std::vector<int> threadCounts() { return { 1, 2, 4, 8 }; }

inline int clampByte (int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
} // namespace artistictest

#pragma once

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/SxFilterSimd.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace filtertest
{
/** A small linear congruential generator: repeatable noise for test images. */
inline uint32_t nextValue (uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

inline std::unique_ptr<SxImageAlphaByte> makeNoiseAlpha (int w, int h, uint32_t seed)
{
    auto image = std::make_unique<SxImageAlphaByte> (w, h);
    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = (uint8_t) nextValue (seed);
    return image;
}

/** A plane of 0 and 255 blobs (long runs of equal bytes). */
inline std::unique_ptr<SxImageAlphaByte> makeMaskAlpha (int w, int h, uint32_t seed)
{
    auto image = std::make_unique<SxImageAlphaByte> (w, h);
    const int cx = (int) (nextValue (seed) % (uint32_t) std::max (w, 1));
    const int cy = (int) (nextValue (seed) % (uint32_t) std::max (h, 1));
    const int r = 1 + (int) (nextValue (seed) % (uint32_t) (std::max (w, h) / 2 + 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->pixels[y * w + x] = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r ? 255 : 0;
    return image;
}

inline std::unique_ptr<SxImageRgbaBytes> makeNoiseRgba (int w, int h, uint32_t seed)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = nextValue (seed) ^ (nextValue (seed) << 16);
    return image;
}

/** A plane of one value. */
inline std::unique_ptr<SxImageAlphaByte> filledAlpha (int w, int h, uint8_t v)
{
    auto image = std::make_unique<SxImageAlphaByte> (w, h);
    std::memset (image->pixels, v, (size_t) w * (size_t) h);
    return image;
}

/** Switches the filters' vector paths for the life of the object. */
struct ScopedSimd
{
    explicit ScopedSimd (bool on)
        : previous (filtersUseSimd()) { setFiltersUseSimd (on); }
    ~ScopedSimd() { setFiltersUseSimd (previous); }
    bool previous;
};

/** Sets the thread count parallelForRows uses for the life of the object. */
struct ScopedThreads
{
    explicit ScopedThreads (int n)
        : previous (getNumCpusCached()) { setNumCpusCached (n); }
    ~ScopedThreads() { setNumCpusCached (previous); }
    int previous;
};
} // namespace filtertest

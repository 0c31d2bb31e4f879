#pragma once

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <random>

// Small fixtures shared by the image tests.

/** An image of the given size filled with seeded random pixels. */
inline SxImageRgbaBytes makeNoiseImage (int width, int height, uint32_t seed = 1)
{
    SxImageRgbaBytes image (width, height);
    std::mt19937 generator (seed);

    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] = (uint32_t) generator();

    return image;
}

/** An alpha image of the given size filled with seeded random bytes. */
inline SxImageAlphaByte makeNoiseMask (int width, int height, uint32_t seed = 1)
{
    SxImageAlphaByte mask (width, height);
    std::mt19937 generator (seed);

    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        mask.pixels[i] = (uint8_t) generator();

    return mask;
}

/** Sets the CPU count for the banded code while in scope, then restores the system's. */
struct ScopedCpuCount
{
    explicit ScopedCpuCount (int count) : previous (getNumCpusCached()) { setNumCpusCached (count); }
    ~ScopedCpuCount() { setNumCpusCached (previous); }
    int previous;
};

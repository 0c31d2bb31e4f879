#pragma once

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <random>

// Small fixtures shared by the image tests.

/** The bilinear rule written out from its description: the point clamped into the
    image, then three lerpPixel steps (the rows toward their right neighbours, then the
    upper row toward the lower).
*/
inline uint32_t referenceBilinearSample (const SxImageRgbaBytes& image, float x, float y)
{
    x = x >= 0.0f ? std::min (x, (float) (image.width - 1)) : 0.0f;
    y = y >= 0.0f ? std::min (y, (float) (image.height - 1)) : 0.0f;
    const int x0 = (int) x, y0 = (int) y;
    const int x1 = x0 < image.width - 1 ? x0 + 1 : x0;
    const int y1 = y0 < image.height - 1 ? y0 + 1 : y0;
    uint32_t top = image.getPixel (x0, y0), bottom = image.getPixel (x0, y1);
    lerpPixel (top, image.getPixel (x1, y0), x - (float) x0);
    lerpPixel (bottom, image.getPixel (x1, y1), x - (float) x0);
    lerpPixel (top, bottom, y - (float) y0);
    return top;
}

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

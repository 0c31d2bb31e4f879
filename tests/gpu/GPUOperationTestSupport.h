#pragma once

#include "tests/gpu/GPUTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "gpu/GPUTestHooks.h"

// The fixture and driver of the GPU image operation tests: the GL limit lowered for one
// run (so that small images go the tiled road) and restored, as is a context made
// unavailable.

struct GpuOperationTest : GpuTest
{
    void TearDown() override
    {
        setGpuMaxTextureSizeForTesting (0);
        setGpuContextUnavailableForTesting (false);
        GpuTest::TearDown();
    }
};

using GpuOperation = std::function<bool (SxImageRgbaBytes&)>;

/** The operation's result on a copy of the image at a GL limit (0: the real one); empty
    when the operation returned false. */
inline std::vector<uint8_t> resultAtLimit (const SxImageRgbaBytes& image, const GpuOperation& operation, int limit = 0)
{
    setGpuMaxTextureSizeForTesting (limit);
    auto copy = image.clone();
    const bool done = operation (*copy);
    setGpuMaxTextureSizeForTesting (0);
    return done ? bytesOf (*copy) : std::vector<uint8_t> {};
}

/** A mask whose byte at (x, y) is rule (x, y, r), r a seeded random number per pixel. */
inline SxImageAlphaByte makeRuledMask (int width, int height, uint32_t seed, const std::function<int (int, int, uint32_t)>& rule)
{
    SxImageAlphaByte mask (width, height);
    std::mt19937 random (seed);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.setPixel ((uint8_t) std::clamp (rule (x, y, (uint32_t) random()), 0, 255), x, y);

    return mask;
}

#pragma once

#include "tests/gpu/GPUTestSupport.h"

#include "gpu/GPUTestHooks.h"

// The fixture and driver of the GPU image operation tests: the GL limit lowered for one
// run (so that small images go the tiled road) and restored.

struct GpuOperationTest : GpuTest
{
    void TearDown() override
    {
        setGpuMaxTextureSizeForTesting (0);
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

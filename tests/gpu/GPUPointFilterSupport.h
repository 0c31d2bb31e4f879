#pragma once

#include "gpu/operations/GPUTilePass.h"
#include "tests/gpu/GPUTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

// Helpers of the point-filter tests: channel access in colour order, the 8-bit target's
// rounding, and a comparison that names the worst pixel.

/** The four channels of a pixel as (R, G, B, A) in 0..1. */
using Rgba = std::array<double, 4>;

inline Rgba rgbaOf (uint32_t pixel) noexcept
{
    return { ((pixel >> 8) & 255u) / 255.0, ((pixel >> 16) & 255u) / 255.0, (pixel >> 24) / 255.0, (pixel & 255u) / 255.0 };
}

/** What an 8-bit framebuffer stores for a value: clamped to 0..1, rounded. */
inline uint32_t storedByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0;

    return (uint32_t) std::lround (std::min (v, 1.0) * 255.0);
}

inline uint32_t pixelOf (const Rgba& c) noexcept
{
    return argbBytes (storedByte (c[3]), storedByte (c[0]), storedByte (c[1]), storedByte (c[2]));
}

/** The image with every pixel mapped by the rule. */
inline SxImageRgbaBytes mapPixels (const SxImageRgbaBytes& image, const std::function<uint32_t (int x, int y, uint32_t pixel)>& rule)
{
    SxImageRgbaBytes result (image.width, image.height);

    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            result.setPixel (rule (x, y, image.getPixel (x, y)), x, y);

    return result;
}

/** The largest byte difference between the two (256 for a size mismatch). */
inline int largestDifference (const std::vector<uint8_t>& bytes, const SxImageRgbaBytes& expected)
{
    const auto wanted = bytesOf (expected);

    if (bytes.size() != wanted.size())
        return 256;

    int worst = 0;

    for (size_t i = 0; i < bytes.size(); ++i)
        worst = std::max (worst, std::abs ((int) bytes[i] - (int) wanted[i]));

    return worst;
}

/** The image run through first..last by the tiled runner with tiles of at most tileLimit
    pixels; empty when the run fails. */
inline std::vector<uint8_t> runTiled (const SxImageRgbaBytes& image, GPUImageInput& first, GPUImageOutput& last, int tileLimit)
{
    SxImageRgbaBytes copy (image.width, image.height);
    std::copy (image.pixels, image.pixels + (size_t) image.width * (size_t) image.height, copy.pixels);

    if (! runGpuFilterChainTiled (copy, &first, &last, 0.0f, tileLimit))
        return {};

    return bytesOf (copy);
}

/** A filter that is not ready: the tiled runner fails, records the failure and leaves the
    picture as it was. Releases the filter. */
inline void expectRefusedKeepingThePicture (GPUImageFilter& filter, const char* what)
{
    EXPECT_FALSE (filter.isReady()) << what;
    auto image = makeRandomImage (8, 8, 16);
    const auto before = bytesOf (image);
    const GLFailureScope failures;
    EXPECT_FALSE (runGpuFilterChainTiled (image, &filter, &filter, 0.0f, 2000)) << what;
    EXPECT_TRUE (failures.hasFailed()) << what;
    EXPECT_EQ (bytesOf (image), before) << what;
    filter.releaseGlResources();
}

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

/** The lowered GL limits and the odd picture sizes at which tiles must give the one-tile
    result, and the helper sizes (maps, fields) each picture is tried with: its own, half
    with odd edges rounded up, and one unrelated to it. */
inline const std::vector<int> tiledTestLimits { 64, 97 };

struct TiledTestSize
{
    int width, height;
};

inline const std::vector<TiledTestSize> tiledTestPictures { { 101, 77 }, { 255, 131 } };

inline std::vector<TiledTestSize> tiledTestHelperSizes (const TiledTestSize& picture)
{
    return { picture, { (picture.width + 1) / 2, (picture.height + 1) / 2 }, { 37, 29 } };
}

/** How the operation's results at each of the limits differ from its one-tile result
    (whole): the largest byte difference over all limits (1000 when a run failed or one
    tile gave nothing). */
struct TiledDifference
{
    int worst = 0;
    std::vector<uint8_t> whole;

    void add (const std::vector<uint8_t>& tiled, const std::vector<uint8_t>& whole)
    {
        worst = std::max (worst, maxByteDifference (tiled, whole));
    }
};

inline TiledDifference tiledDifference (const SxImageRgbaBytes& image, const GpuOperation& operation, const std::vector<int>& limits = tiledTestLimits)
{
    TiledDifference difference;
    difference.whole = resultAtLimit (image, operation);
    difference.worst = difference.whole.empty() ? 1000 : 0;

    for (int limit : limits)
        difference.add (resultAtLimit (image, operation, limit), difference.whole);

    return difference;
}

inline int worstTiledDifference (const SxImageRgbaBytes& image, const GpuOperation& operation, const std::vector<int>& limits = tiledTestLimits)
{
    return tiledDifference (image, operation, limits).worst;
}

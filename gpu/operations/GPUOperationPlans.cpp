#include "gpu/operations/GPUOperationPlans.h"

#include "gpu/filters/GPUImageDirectionalBlurs.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Pixels a linear fetch at offset texels from the centre still reads. */
int tapReach (double offset) noexcept
{
    return (int) std::ceil (std::abs (offset) + 0.5);
}

int cappedPasses (int passes) noexcept
{
    return std::clamp (passes, 1, GPUOperationBounds::maxBoxPasses);
}

/** The larger of the Part's overlap and the reach, as a plan's overlap. */
float widened (double overlap, int reach) noexcept
{
    return (float) std::max (std::floor (std::max (overlap, 0.0)), (double) reach);
}

int plainTileSize (int maxTextureSize) noexcept
{
    return (int) std::min (2000.0, maxTextureSize * 0.95);
}
} // namespace

int getGaussianGroupReach (float sigma, int passes) noexcept
{
    // The group's choice of programs by radius (GPUImageGaussianBlur).
    const double radius = std::isfinite (sigma) ? sigma * 0.5 : 0.0;
    const int renders = std::max (passes, 1);

    if (radius <= 1.5)
        return renders * tapReach (std::max (radius, 0.0));

    if (radius <= 12.0)
        return getBoxBlurReach ((float) radius, 1.0f, renders);

    const double spread = radius / 10.0;

    if (2.0 * radius <= 175.0)
        return renders * (tapReach (7.5 * spread) + tapReach (7.5));

    return 4 * tapReach (7.5 * spread * 0.7) + 3 * tapReach (11.5);
}

int getBoxBlurReach (float blurSize, float texelSpacing, int passes) noexcept
{
    if (! std::isfinite (blurSize) || ! std::isfinite (texelSpacing))
        return 0;

    // Pairs at 1.5, 3.5, .. (2 n - 0.5) texels times the spacing (GPUImageBoxBlur).
    const double h = std::clamp ((double) blurSize, 0.0, 12.0) * 0.5;
    const int pairs = (int) std::ceil (h);
    const double outermost = pairs > 0 ? (2.0 * pairs - 0.5) * texelSpacing : 0.0;
    return cappedPasses (passes) * tapReach (outermost);
}

GPUTilePlan planGaussianBlurGpu (float sigma, int maxTextureSize, int cpus) noexcept
{
    if (! std::isfinite (sigma) || maxTextureSize < 1)
        return {};

    return { cpus < 2 ? 768 : std::min (2000, maxTextureSize), widened (2.0 * sigma, getGaussianGroupReach (sigma, 2)) };
}

float getBoxBlurFilterSize (float size, float texelSpacing) noexcept
{
    return size < 1.0f ? size * texelSpacing : size;
}

GPUTilePlan planBoxBlurGpu (float size, float texelSpacing, int passes, int cpus) noexcept
{
    if (! std::isfinite (size) || ! std::isfinite (texelSpacing) || std::abs (texelSpacing) > 1.0e4f)
        return {};

    const int reach = getBoxBlurReach (getBoxBlurFilterSize (size, texelSpacing), texelSpacing, passes);
    return { cpus < 2 ? 768 : 4096, widened (size, reach) };
}

GPUTilePlan planMotionBlurGpu (float length, int maxTextureSize, int cpus) noexcept
{
    if (! std::isfinite (length) || maxTextureSize < 1)
        return {};

    const double capped = std::clamp ((double) length, 0.0, (double) GPUImageMotionBlur::maxLength);
    return { cpus < 2 ? 1000 : plainTileSize (maxTextureSize), widened (2.0 * capped, 0) };
}

GPUTilePlan planUnsharpMaskGpu (float sigma, int maxTextureSize, bool lab) noexcept
{
    if (! std::isfinite (sigma) || maxTextureSize < 1)
        return {};

    return { plainTileSize (maxTextureSize), widened (lab ? sigma : 2.0 * sigma, getGaussianGroupReach (sigma, 2)) };
}

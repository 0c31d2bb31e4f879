#pragma once

//==============================================================================
// Tile plans of the GPU image operations: pure functions of the arguments, the GL texture
// limit W and the number of CPUs, so that they can be checked without a GL context. A
// plan's overlap covers the real reach of the operation's chain: a tile pasted from an
// overlapped read-back then equals the one-tile result. The tile pass clamps the tile side
// further so that an overlapped tile fits a texture (getClampedGpuTileSize).

/** Tile side and overlap (pixels, whole numbers) of one run; tileSize 0 when the
    arguments are refused (not finite, or out of the operation's range). */
struct GPUTilePlan
{
    int tileSize = 0;
    float overlap = 0.0f;

    bool isRefused() const noexcept { return tileSize < 1; }
};

/** Upper bounds on arguments that size a loop or a pass count: settings and presets come
    from outside, and a pass count of 1e9 must not run 1e9 renders. */
namespace GPUOperationBounds
{
inline constexpr int maxBoxPasses = 64;
inline constexpr int maxMotionBlurType = 3;
} // namespace GPUOperationBounds

/** How far (pixels, per axis) the Gaussian group of a sigma reaches with its render count:
    the outermost linear tap of each box program, times the renders of each stage. */
int getGaussianGroupReach (float sigma, int passes) noexcept;

/** How far a GPUImageBoxBlur of a blur size, texel spacing and render count reaches. */
int getBoxBlurReach (float blurSize, float texelSpacing, int passes) noexcept;

/** one CPU 768, else min (2000, W); overlap 2 x sigma, at least the group's reach. */
GPUTilePlan planGaussianBlurGpu (float sigma, int maxTextureSize, int cpus) noexcept;

/** The blur size the box blur's filter gets: size x texelSpacing below 1, else size. */
float getBoxBlurFilterSize (float size, float texelSpacing) noexcept;

/** one CPU 768, else 4096; overlap (int) size, at least the filter's reach. */
GPUTilePlan planBoxBlurGpu (float size, float texelSpacing, int passes, int cpus) noexcept;

/** one CPU 1000, else (int) min (2000, 0.95 W); overlap 2 x length (one render walks the
    line in both passes), the length capped as the filter caps it. */
GPUTilePlan planMotionBlurGpu (float length, int maxTextureSize, int cpus) noexcept;

/** (int) min (2000, 0.95 W); overlap 2 x sigma (Lab: sigma), at least the blur's reach. */
GPUTilePlan planUnsharpMaskGpu (float sigma, int maxTextureSize, bool lab) noexcept;

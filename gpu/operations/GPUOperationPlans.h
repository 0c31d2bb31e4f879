#pragma once

#include "core/geometry/SxGeometry.h"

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

//==============================================================================
/** The tiles of a resize: result tiles of its own side per axis, each drawing from the
    source rect its result pixels sample (getResizeSourceSpan). */
struct GPUResizePlan
{
    int resultWidth = 0, resultHeight = 0;
    int tileWidth = 0, tileHeight = 0; // 0: refused
    double scaleX = 0.0, scaleY = 0.0;

    bool isRefused() const noexcept { return tileWidth < 1 || tileHeight < 1; }
};

/** The result tile side along an axis of scale q: source tile S = 2000 (q <= 1) or
    (int) ((2000 - 20 q) / q), result tile D = (int) (S q), both at least 1; then D is
    kept within the limit W so that its source span (getResizeSourceSpan) fits a texture.
    0 when nothing fits (W below 8). */
int getResizeTileSide (double scale, int maxTextureSize) noexcept;

/** Source pixels first..last (inclusive, clipped to 0..sourceSize - 1) that the result
    pixels r0..r1 read when the whole image is resized by q with linear sampling: result
    pixel r samples (r + 0.5) / q texels, so the texels (r + 0.5) / q - 0.5 and one beyond,
    with one more each side against rounding. */
void getResizeSourceSpan (int r0, int r1, double scale, int sourceSize, int& first, int& last) noexcept;

/** Scales per axis from the image's size to the target's whole pixels; refused for a
    target that is not finite, below 1 x 1 or above maxImagePixels, or no limit. */
GPUResizePlan planResizeGpu (int width, int height, float targetWidth, float targetHeight, int maxTextureSize) noexcept;

/** The size of local contrast's small copy along an axis: an eighth, at least 1. */
int getLocalContrastSmallSide (int side) noexcept;

/** The blur sigma of local contrast's small copy: radius x 0.125 (float) x 2.5. */
float getLocalContrastSigma (float radius) noexcept;

/** one CPU 1000, else (int) min (2000, 0.95 W); no overlap. */
GPUTilePlan planLocalContrastGpu (float radius, float intensity, int maxTextureSize, int cpus) noexcept;


//==============================================================================
/** The composites (and the hand tint), by their tile sides. */
enum class GPUCompositeKind
{
    maskBlend,       // (int) min (2000, W)
    overlay,         // (int) min (2000, W)
    overlayMultiply, // W
    lighten,         // (int) min (2000, 0.95 W)
    vividLight,      // one CPU 2000, else 4000 (the pass clamps to W)
    handTint         // W (the whole image in one tile when it fits)
};

/** The tile side of a composite of a destination dw x dh with a source sw x sh. A source of
    another size is read through each tile's helper window (getHelperWindow), which must
    fit the limit too: about T x sw / dw texels and a few for linear sampling. */
GPUTilePlan planCompositeGpu (GPUCompositeKind kind, int dw, int dh, int sw, int sh, int maxTextureSize, int cpus) noexcept;

//==============================================================================
/** The radius the two-pass bilateral filter gets: radius x blurMultiplier below a
    multiplier of 1, else radius. */
float getBilateralSentRadius (float radius, float blurMultiplier) noexcept;

/** Two-pass bilateral: one CPU 768, else (int) min (1000, W); overlap (int) radius, at least
    the reach of the walk (sent radius x max (multiplier, 1) each way per axis). */
GPUTilePlan planBilateralGpu (float radius, float rangeSigma, float blurMultiplier, int maxTextureSize, int cpus) noexcept;

/** Single-pass and edge bilateral: (int) min (1000, W); overlap (int) (2 x radius) (edge:
    x multiplier), at least the window's reach, 12.5 x multiplier per pass. */
GPUTilePlan planSinglePassBilateralGpu (float radius, float rangeSigma, float blurMultiplier, int passes, bool edge, int maxTextureSize) noexcept;

//==============================================================================
/**
    Where a tile reads a helper image made for the whole picture (a direction map, a
    tensor field, a reduced copy) that has another size: the helper's texels the tile
    uploads, and the mapping of the tile's texture coordinates onto them (per axis,
    part coordinate = tile coordinate x scale + offset). Every tile then samples the
    helper exactly where the whole picture maps onto it (picture pixel x at helper
    x x helperWidth / width), whatever the grid: a helper that does not divide evenly
    is never cut at a texel rounded from the tile's edges.
*/
struct GPUHelperWindow
{
    SxBounds part;                  // helper texels, inclusive edges
    SxStrokePoint scale { 1.0f, 1.0f }, offset { 0.0f, 0.0f };

    int getWidth() const noexcept { return (int) (part.right - part.left) + 1; }
    int getHeight() const noexcept { return (int) (part.bottom - part.top) + 1; }
};

/** The window of a tile (outer, inclusive, picture pixels) of a width x height picture onto
    a helper of helperWidth x helperHeight: the texels linear sampling anywhere in the tile
    touches, two more each side against rounding, clipped to the helper. A helper of the
    picture's size is cut exactly at the tile (scale 1, offset 0), so is the whole helper
    for a tile that is the whole picture. */
GPUHelperWindow getHelperWindow (const SxBounds& outer, int width, int height, int helperWidth, int helperHeight) noexcept;

//==============================================================================
// Tensor maps and the smoothing along them. Maps and fields are read through the
// tile's helper window (getHelperWindow), in the whole picture's coordinates.

/** The direction map's size: unless keepSize the long side becomes 1000 (h' = h x 999 / w,
    integer; above 999 the width follows instead; plus one each); a zero side gives side + 1. */
void getTensorMapSize (int width, int height, bool keepSize, int& mapWidth, int& mapHeight) noexcept;

/** The tensor blur: tensorSigma <= 12 spread sigma x 0.125 and one render, else sigma / 20
    and (int) (sigma / 10 + 1) renders (kept within the repeat bound). */
void getTensorBlurSettings (float tensorSigma, float& spread, int& passes) noexcept;

/** The map chain on a map of width x height: tile 2000 (the runner's limit); overlap
    (2 x tensorSigma + 5) x scale (scale = max side / 1024), at least the chain's reach
    (pre-blur, differences, tensor blur). Refused for sigmas that are not finite. */
GPUTilePlan planTensorAngleMapGpu (float preBlurSigma, float tensorSigma, int width, int height) noexcept;

/** The image pixels one walk along a map reaches: steps of stepPixels, the length as the
    filter compiles it (trunc, 1..maxFlowLength), the scale bounded as it bounds it. */
int getTensorFlowReach (float length, float docScale, double stepPixels) noexcept;

/** Smoothing along a map: (int) min (2000, 0.95 W); overlap (int) (2 x length x docScale),
    at least passes x the walk's reach (steps of stepRatio x docScale image pixels: 1 for
    the image's own texels, image / map size for the edge-aware walk in map texels).
    Refused for values that are not finite. */
GPUTilePlan planTensorFlowGpu (float length, float docScale, int passes, double stepRatio, int maxTextureSize) noexcept;

/** Smooth-sharpen: (int) min (2000, 0.95 W); overlap (int) (2.1 x max (motionLength,
    sharpenSigma, lumaSigma, length x docScale)), at least the chain's summed reach (walk,
    motion blur twice, both unsharp blurs). */
GPUTilePlan planSmoothSharpenGpu (float length, float motionLength, float sharpenSigma, float lumaSigma, float docScale, int maxTextureSize) noexcept;

/** Line-integral smoothing along a field: one CPU 1000, else min (2000, W); overlap
    (int) (s x 25) with s = max (width, height) / 1024, at least the walk's reach
    (sqrt (2 amplitude) x gaussPrecision steps of up to 1.11 texels, bounded as the
    filters bound it). Refused for values that are not finite. */
GPUTilePlan planFieldSmoothingGpu (int width, int height, float amplitude, float gaussPrecision, int maxTextureSize, int cpus) noexcept;

/*
 * Works out, before any GL work, how large the tiles of an operation may be and how far they must
 * overlap. The reach functions count the pixels a chain of renders can read from its centre, and
 * the plan functions take the larger of that and a nominal overlap that follows the operation's
 * settings. Settings that cannot be planned, such as values that are not finite, give a default
 * plan instead of sizes. The resize, helper window and tensor map functions do the matching
 * coordinate arithmetic. Everything here is computed from the arguments and constants, with no
 * shared state.
 */
#include "gpu/operations/GPUOperationPlans.h"

#include "core/properties/SxImagePersistence.h"
#include "gpu/filters/GPUImageAnisotropic.h"
#include "gpu/filters/GPUImageDirectionalBlurs.h"
#include "gpu/filters/GPUImageTensorFilters.h"
#include "gpu/graph/GPUImageTwoPassFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Pixels a linear fetch at offset texels from the centre still reads, saturated at 2^24
    (beyond any texture; NaN too) so that render counts times reaches stay in int. */
int tapReach (double offset) noexcept
{
    constexpr int saturated = 1 << 24;
    const double reach = std::ceil (std::abs (offset) + 0.5);
    // A NaN fails this comparison and so lands on the saturated value. An offset of 5.5 gives 6.
    return reach < (double) saturated ? (int) reach : saturated;
}

int cappedPasses (int passes) noexcept
{
    return std::clamp (passes, 1, GPUOperationBounds::maxBoxPasses);
}

/** The larger of the nominal overlap and the reach, as a plan's overlap. */
float widened (double overlap, int reach) noexcept
{
    // The nominal overlap is rounded down, the reach is already whole: 5.9 with a reach of 4 gives
    // 5, with a reach of 7 gives 7.
    return (float) std::max (std::floor (std::max (overlap, 0.0)), (double) reach);
}

int plainTileSize (int maxTextureSize) noexcept
{
    // Stays 5 percent under the GL limit: 2048 gives 1945, while 4096 gives the full 2000.
    return (int) std::min (2000.0, maxTextureSize * 0.95);
}
} // namespace

// Adds up the reach of all renders, since one render reads what the render before it wrote. The
// branches must follow the filter's own choice of programs, or the overlap would be too small for
// the program that runs. Sigma 2 with 2 passes has radius 1, a reach of 2 per render and 4 in all.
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

    // The two axes count separately because only one of them is spread. Sigma 40 has radius 20 and
    // spread 2: 16 + 8 = 24 per render, 48 for two passes.
    if (2.0 * radius <= 175.0)
        return renders * (tapReach (7.5 * spread) + tapReach (7.5));

    // The largest radii use a fixed chain, so passes plays no part. Sigma 200 has spread 10: 4 x
    // 53 + 3 x 12 = 248.
    return 4 * tapReach (7.5 * spread * 0.7) + 3 * tapReach (11.5);
}

int getBoxBlurReach (float blurSize, float texelSpacing, int passes) noexcept
{
    if (! std::isfinite (blurSize) || ! std::isfinite (texelSpacing))
        return 0;

    // Pairs at 1.5, 3.5, .. (2 n - 0.5) texels times the spacing (GPUImageBoxBlur).
    const double h = std::clamp ((double) blurSize, 0.0, 12.0) * 0.5;
    // A blur size of 5 gives h = 2.5 and so 3 pairs, the outermost at 5.5 texels: a reach of 6 per
    // pass at spacing 1.
    const int pairs = (int) std::ceil (h);
    const double outermost = pairs > 0 ? (2.0 * pairs - 0.5) * texelSpacing : 0.0;
    return cappedPasses (passes) * tapReach (outermost);
}

GPUTilePlan planGaussianBlurGpu (float sigma, int maxTextureSize, int cpus) noexcept
{
    if (! std::isfinite (sigma) || maxTextureSize < 1)
        return {};

    // Twice sigma usually wins: sigma 40 gives 80 against a reach of 48. For small sigmas the
    // reach does: 0.5 gives 1 against 2.
    return { cpus < 2 ? 768 : std::min (2000, maxTextureSize), widened (2.0 * sigma, getGaussianGroupReach (sigma, 2)) };
}

float getBoxBlurFilterSize (float size, float texelSpacing) noexcept
{
    // Sizes below 1 grow with the spacing (0.5 at spacing 3 becomes 1.5); from 1 up they pass
    // unchanged.
    return size < 1.0f ? size * texelSpacing : size;
}

GPUTilePlan planBoxBlurGpu (float size, float texelSpacing, int passes, int cpus) noexcept
{
    if (! std::isfinite (size) || ! std::isfinite (texelSpacing) || std::abs (texelSpacing) > 1.0e4f)
        return {};

    // The reach is taken from the converted size, the overlap's nominal part from the raw one.
    // Size 5 at spacing 2 with one pass reaches 11 texels, so the overlap is 12 and not 5.
    const int reach = getBoxBlurReach (getBoxBlurFilterSize (size, texelSpacing), texelSpacing, passes);
    return { cpus < 2 ? 768 : 4096, widened (size, reach) };
}

GPUTilePlan planMotionBlurGpu (float length, int maxTextureSize, int cpus) noexcept
{
    if (! std::isfinite (length) || maxTextureSize < 1)
        return {};

    const double capped = std::clamp ((double) length, 0.0, (double) GPUImageMotionBlur::maxLength);
    // The overlap is twice the capped length, with no separate reach: a length of 7.3 within the
    // cap gives 14, a negative one 0.
    return { cpus < 2 ? 1000 : plainTileSize (maxTextureSize), widened (2.0 * capped, 0) };
}

GPUTilePlan planUnsharpMaskGpu (float sigma, int maxTextureSize, bool lab) noexcept
{
    if (! std::isfinite (sigma) || maxTextureSize < 1)
        return {};

    // With lab the nominal part is sigma instead of twice sigma, so the reach can take over: sigma
    // 40 gives 48 with lab and 80 without.
    return { plainTileSize (maxTextureSize), widened (lab ? sigma : 2.0 * sigma, getGaussianGroupReach (sigma, 2)) };
}

//==============================================================================
int getResizeTileSide (double scale, int maxTextureSize) noexcept
{
    // Written as a negated comparison so that a NaN scale is refused too.
    if (! (scale > 0.0) || ! std::isfinite (scale) || maxTextureSize < 8)
        return 0;

    // The side is planned in source pixels and then scaled to result pixels. Scale 0.5 gives 2000
    // source and 1000 result pixels; scale 2 gives 980 and 1960. From scale 100 up the formula
    // reaches zero or less, and the next line holds it at one source pixel.
    const double source = scale <= 1.0 ? 2000.0 : std::floor ((2000.0 - 20.0 * scale) / scale);
    const double side = std::floor (std::max (source, 1.0) * scale);

    // D result pixels read about (D - 1) / q + 2 source pixels, plus one each side.
    const double fitting = std::floor ((maxTextureSize - 5) * scale) + 1.0;
    // A small GL limit decides through fitting: at scale 0.5 and a limit of 1024 the side drops
    // from 1000 to 510.
    return (int) std::clamp (std::min ({ side, fitting, (double) maxTextureSize }), 1.0, 1.0e9);
}

void getResizeSourceSpan (int r0, int r1, double scale, int sourceSize, int& first, int& last) noexcept
{
    // Maps the centres of the inclusive result pixels r0 and r1 to source positions, then widens
    // for the linear fetch. At scale 0.5, pixels 10 to 19 land on 20.5 and 38.5 and need source
    // pixels 19 to 40, cut at the image's edges.
    const double a = (r0 + 0.5) / scale - 0.5, b = (r1 + 0.5) / scale - 0.5;
    first = (int) std::clamp (std::floor (a) - 1.0, 0.0, (double) std::max (sourceSize - 1, 0));
    last = (int) std::clamp (std::floor (b) + 2.0, (double) first, (double) std::max (sourceSize - 1, 0));
}

GPUResizePlan planResizeGpu (int width, int height, float targetWidth, float targetHeight, int maxTextureSize) noexcept
{
    // The cap at 1e9 keeps the casts to int in range, and the product is taken in double so that
    // it cannot overflow.
    if (! std::isfinite (targetWidth) || ! std::isfinite (targetHeight) || targetWidth < 1.0f || targetHeight < 1.0f
        || (double) (int) std::min (targetWidth, 1.0e9f) * (double) (int) std::min (targetHeight, 1.0e9f) > (double) maxImagePixels)
        return {};

    GPUResizePlan plan;
    plan.resultWidth = (int) targetWidth;
    plan.resultHeight = (int) targetHeight;
    // The scale comes from the truncated size, not the requested one: 300 pixels to 100.7 gives
    // 100 pixels and a scale of 1/3. An empty side uses 1 to avoid dividing by zero.
    plan.scaleX = width > 0 ? (double) plan.resultWidth / width : 1.0;
    plan.scaleY = height > 0 ? (double) plan.resultHeight / height : 1.0;
    plan.tileWidth = getResizeTileSide (plan.scaleX, maxTextureSize);
    plan.tileHeight = getResizeTileSide (plan.scaleY, maxTextureSize);
    return plan;
}

int getLocalContrastSmallSide (int side) noexcept
{
    // An eighth of the side, rounded down but at least 1: 1000 gives 125, 7 gives 1.
    return std::max (1, (int) (side * 0.125));
}

float getLocalContrastSigma (float radius) noexcept
{
    // The radius shrinks by the same eighth as the small image's sides: 80 becomes 10, and sigma
    // 25.
    return (float) ((double) (radius * 0.125f) * 2.5);
}

GPUTilePlan planLocalContrastGpu (float radius, float intensity, int maxTextureSize, int cpus) noexcept
{
    if (! std::isfinite (radius) || ! std::isfinite (intensity) || maxTextureSize < 1)
        return {};

    // Radius and intensity can refuse the plan but do not change its sizes.
    return { cpus < 2 ? 1000 : plainTileSize (maxTextureSize), 0.0f };
}


//==============================================================================
GPUTilePlan planCompositeGpu (GPUCompositeKind kind, int dw, int dh, int sw, int sh, int maxTextureSize, int cpus) noexcept
{
    if (maxTextureSize < 2 && kind != GPUCompositeKind::vividLight)
        return {};

    int side = 0;

    switch (kind)
    {
        case GPUCompositeKind::maskBlend:
        case GPUCompositeKind::overlay:
            side = std::min (2000, maxTextureSize);
            break;
        case GPUCompositeKind::handTint:
        case GPUCompositeKind::overlayMultiply:
            side = maxTextureSize;
            break;
        case GPUCompositeKind::lighten:
            side = plainTileSize (maxTextureSize);
            break;
        case GPUCompositeKind::vividLight:
            side = cpus < 2 ? 2000 : 4000;
            break;
    }

    if (dw == sw && dh == sh)
        return { side, 0.0f };

    // A helper window spans T x sw / dw texels, plus two each side for linear sampling and
    // one for rounding at each end.
    const double ratio = std::max (dw > 0 ? (double) sw / dw : 1.0, dh > 0 ? (double) sh / dh : 1.0);
    // With an image 1000 wide, a helper 4000 wide and a limit of 4096, the ratio is 4 and the tile
    // side at most 1022. The axis with the larger ratio decides for both. A limit below 8 turns
    // this negative, which the clamp makes 0.
    const double fitting = ratio > 0.0 ? std::floor ((maxTextureSize - 8) / ratio) : (double) side;
    return { (int) std::clamp (std::min ((double) side, fitting), 0.0, (double) side), 0.0f };
}

//==============================================================================
namespace
{
bool finiteBilateral (float radius, float rangeSigma, float blurMultiplier) noexcept
{
    return std::isfinite (radius) && std::isfinite (rangeSigma) && std::isfinite (blurMultiplier);
}

/** The spread as the filters keep it (GPUBilateralSettings bounds). */
double boundedSpread (double spread) noexcept
{
    return std::clamp (spread, 0.0, 1000.0);
}
} // namespace

float getBilateralSentRadius (float radius, float blurMultiplier) noexcept
{
    // Below 1 the multiplier shrinks the radius; from 1 up it leaves the radius alone and
    // planBilateralGpu counts it as spread instead.
    return blurMultiplier < 1.0f ? radius * blurMultiplier : radius;
}

GPUTilePlan planBilateralGpu (float radius, float rangeSigma, float blurMultiplier, int maxTextureSize, int cpus) noexcept
{
    if (! finiteBilateral (radius, rangeSigma, blurMultiplier) || maxTextureSize < 1)
        return {};

    const double sent = std::clamp (std::trunc ((double) getBilateralSentRadius (radius, blurMultiplier)), 0.0, 100.0);
    // Radius 20 with multiplier 2 reaches 41 pixels, more than the nominal 20. With multiplier 0.5
    // the sent radius is 10, the reach 11, and the nominal 20 stands.
    const int reach = tapReach (sent * boundedSpread (std::max ((double) blurMultiplier, 1.0)));
    return { cpus < 2 ? 768 : std::min (1000, maxTextureSize), widened (std::min ((double) radius, 1.0e6), reach) };
}

GPUTilePlan planSinglePassBilateralGpu (float radius, float rangeSigma, float blurMultiplier, int passes, bool edge, int maxTextureSize) noexcept
{
    if (! finiteBilateral (radius, rangeSigma, blurMultiplier) || maxTextureSize < 1)
        return {};

    const double part = 2.0 * std::min ((double) radius, 1.0e6) * (edge ? std::min ((double) blurMultiplier, 1.0e3) : 1.0);
    // Passes add up: at multiplier 1 one pass reaches 13 pixels and two reach 26, which overtakes
    // a nominal 20 for radius 10.
    const int reach = std::clamp (passes, 1, 64) * tapReach (12.5 * boundedSpread (blurMultiplier));
    return { std::min (1000, maxTextureSize), widened (part, reach) };
}

//==============================================================================
namespace
{
/** One axis of getHelperWindow: the tile covers picture pixels first .. last (inclusive) of
    side pixels, the helper helperSide texels. */
void getHelperSpan (int first, int last, int side, int helperSide, float& partFirst, float& partLast, float& scale, float& offset) noexcept
{
    if (side < 1 || helperSide < 1)
    {
        partFirst = partLast = offset = 0.0f;
        scale = 1.0f;
        return;
    }

    // A helper of the picture's size is cut exactly at the tile, as the tile's pixels are.
    if (helperSide == side)
    {
        partFirst = (float) first;
        partLast = (float) last;
        scale = 1.0f;
        offset = 0.0f;
        return;
    }

    // Helper coordinates (texel edges at whole numbers) of the tile's two outer edges; a
    // linear sample at u touches texels floor (u - 0.5) and one beyond.
    const double low = (double) first * helperSide / side, high = (double) (last + 1) * helperSide / side;
    const int from = std::clamp ((int) std::floor (low) - 2, 0, helperSide - 1);
    const int to = std::clamp ((int) std::ceil (high) + 1, from, helperSide - 1);
    const double width = to - from + 1;

    // Integers products first: one tile over the whole picture gives exactly 1 and 0.
    partFirst = (float) from;
    partLast = (float) to;
    // Scale and offset take a position across the tile (0 to 1) to a position across the cut part.
    // Tile pixels 100 to 199 of 1000 with a helper of 500 texels cover 50 to 100, cut as 48 to
    // 101: scale 50 / 54, offset 2 / 54.
    scale = (float) (((double) (last - first + 1) * helperSide) / ((double) side * width));
    offset = (float) (((double) first * helperSide - (double) from * side) / ((double) side * width));
}
} // namespace

// Treats the axes independently. The outer rect has inclusive edges and must be in whole-picture
// coordinates, so a tile of a cropped image needs its offset added first.
GPUHelperWindow getHelperWindow (const SxBounds& outer, int width, int height, int helperWidth, int helperHeight) noexcept
{
    GPUHelperWindow window;
    getHelperSpan ((int) outer.left, (int) outer.right, width, helperWidth, window.part.left, window.part.right, window.scale.x, window.offset.x);
    getHelperSpan ((int) outer.top, (int) outer.bottom, height, helperHeight, window.part.top, window.part.bottom, window.scale.y, window.offset.y);
    return window;
}

void getTensorMapSize (int width, int height, bool keepSize, int& mapWidth, int& mapHeight) noexcept
{
    mapWidth = width;
    mapHeight = height;

    if (keepSize)
        return;

    if (width <= 0 || height <= 0)
    {
        // Adding 1 keeps the map at least one pixel a side, and leaving here avoids a division by
        // zero below.
        mapWidth = std::max (width, 0) + 1;
        mapHeight = std::max (height, 0) + 1;
        return;
    }

    // In 64 bits: 999 x a side near 2^31 would overflow.
    const auto h = (long long) height * 999 / width;

    // The longer side becomes 1000 and the other follows the proportions, for small pictures too:
    // 4000 x 3000 gives 1000 x 750, and 3000 x 4000 gives 750 x 1000.
    if (h <= 999)
    {
        mapWidth = 1000;
        mapHeight = (int) h + 1;
    }
    else
    {
        mapWidth = (int) ((long long) width * 999 / height) + 1;
        mapHeight = 1000;
    }
}

void getTensorBlurSettings (float tensorSigma, float& spread, int& passes) noexcept
{
    // Up to 12 a single render widens with sigma; above that the spread restarts lower and renders
    // are added. Sigma 12 gives spread 1.5 and 1 pass, 13 gives 0.65 and 2.
    if (tensorSigma <= 12.0f)
    {
        spread = tensorSigma * 0.125f;
        passes = 1;
        return;
    }

    spread = tensorSigma / 20.0f;
    passes = (int) std::min (tensorSigma / 10.0f + 1.0f, (float) GPUImageTwoPassFilter::maxRepeatedRenders);
}

GPUTilePlan planTensorAngleMapGpu (float preBlurSigma, float tensorSigma, int width, int height) noexcept
{
    if (! std::isfinite (preBlurSigma) || ! std::isfinite (tensorSigma) || std::abs (tensorSigma) > 1.0e6f)
        return {};

    float spread = 1.0f;
    int passes = 1;
    getTensorBlurSettings (tensorSigma, spread, passes);

    // Pre-blur, the neighbour differences, then 7 taps 3 spreads out per render and axis.
    const int blur = preBlurSigma > 0.0f ? getGaussianGroupReach (preBlurSigma, 2) : 0;
    const int reach = blur + 1 + std::max (passes, 1) * tapReach (3.0 * std::abs (spread));
    const double scale = std::max (width, height) / 1024.0;
    // The nominal part scales with the picture, the reach does not. Pre-blur 2 and tensor sigma 12
    // reach 4 + 1 + 5 = 10; a longer side of 2048 gives 58, one of 256 only 7, so there the reach
    // holds.
    return { 2000, widened ((2.0 * tensorSigma + 5.0) * scale, reach) };
}

int getTensorFlowReach (float length, float docScale, double stepPixels) noexcept
{
    // Whole steps, at least one: within the bounds, length 10.7 at scale 2 and step 1 walks 20
    // pixels and reaches 21.
    const double steps = std::clamp (std::trunc ((double) length), 1.0, (double) GPUImageTensorFlowFilter::maxFlowLength);
    const double scale = std::clamp ((double) docScale, 0.0, (double) GPUImageTensorFlowFilter::maxDocScale);
    return tapReach (steps * scale * std::max (stepPixels, 0.0));
}

GPUTilePlan planTensorFlowGpu (float length, float docScale, int passes, double stepRatio, int maxTextureSize) noexcept
{
    if (! std::isfinite (length) || ! std::isfinite (docScale) || ! std::isfinite (stepRatio) || maxTextureSize < 1)
        return {};

    const int renders = std::clamp (passes, 1, GPUImageTwoPassFilter::maxRepeatedRenders);
    const double part = 2.0 * std::clamp ((double) length, 0.0, 1.0e6) * std::clamp ((double) docScale, 0.0, 1.0e6);
    return { plainTileSize (maxTextureSize), widened (part, renders * getTensorFlowReach (length, docScale, stepRatio)) };
}

GPUTilePlan planSmoothSharpenGpu (float length, float motionLength, float sharpenSigma, float lumaSigma, float docScale, int maxTextureSize) noexcept
{
    for (const float value : { length, motionLength, sharpenSigma, lumaSigma, docScale })
        if (! std::isfinite (value) || std::abs (value) > 1.0e6f)
            return {};

    if (maxTextureSize < 1)
        return {};

    const double reach = std::max ({ (double) motionLength, (double) sharpenSigma, (double) lumaSigma, (double) length * docScale });
    const double motion = std::clamp ((double) motionLength, 0.0, (double) GPUImageMotionBlur::maxLength);
    // The stages read each other's results, so their reaches add up, while the nominal part
    // follows the largest one. Length 10, scale 1, motion 10 and both sigmas 2 give 11 + 21 + 4 +
    // 4 = 40 against a nominal 21, if the motion cap allows 10.
    const int chain = getTensorFlowReach (length, docScale, 1.0) + tapReach (2.0 * motion) + getGaussianGroupReach (sharpenSigma, 2)
                      + getGaussianGroupReach (lumaSigma, 2);
    return { plainTileSize (maxTextureSize), widened (reach * 2.1, chain) };
}

GPUTilePlan planFieldSmoothingGpu (int width, int height, float amplitude, float gaussPrecision, int maxTextureSize, int cpus) noexcept
{
    if (! std::isfinite (amplitude) || ! std::isfinite (gaussPrecision) || maxTextureSize < 1)
        return {};

    const double s = (double) std::max (width, height) / 1024.0;
    // Amplitude 50 and precision 2 walk 20 pixels, a reach of 23 if the walk's cap allows it. A
    // longer side of 2048 has a nominal 50, which wins; one of 512 has 12, and the reach wins. An
    // amplitude of zero or less still counts as a walk of 1.
    const double walk = std::sqrt (2.0 * std::max ((double) amplitude, 0.0)) * (double) gaussPrecision;
    const double bound = std::clamp (walk, 1.0, (double) GPUTensorWalk::maxWalkLength);
    return { cpus < 2 ? 1000 : std::min (2000, maxTextureSize), widened (s * 25.0, tapReach (1.11 * bound)) };
}

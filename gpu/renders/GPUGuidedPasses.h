#pragma once

#include "gpu/operations/GPUOperationPlans.h"

#include <juce_core/juce_core.h>

//==============================================================================
// Plans of the multi-pass sampling operations (edge- and tensor-guided, and the plain
// members): pure functions of the arguments and the GL limit W, so that they can be
// checked without a context. Each pass of these programs reads the previous one's result
// up to a fixed reach, so the overlap is the rule's value widened to passes x that reach:
// a tiled result then equals the one-tile result.

/** Upper bounds on arguments that size loops or passes (they come from settings). */
namespace GPUGuidedPassBounds
{
inline constexpr int maxPasses = 64;
inline constexpr float maxRadius = 512.0f;      // jitter, diffuse: pixels per pass
inline constexpr int maxStreakLength = 64;      // steps each way of a streak
inline constexpr float maxStreakScale = 64.0f;  // pixels per streak step
} // namespace GPUGuidedPassBounds

/** The tile side every member asks for before the tile pass clamps it: (int) min (limit,
    0.95 W) with limit 2000, or 1024 for the neighbourhood median. */
int getGuidedPassTileSize (int tileLimit, int maxTextureSize) noexcept;

/** Edge jitter and edge diffuse: overlap (int) (2 radius s), s = max (w, h) / 1024, at
    least max (passes, 1) x floor (radius). Refused for a radius that is not finite, below
    0 or above the bound, or passes above the bound. */
GPUTilePlan planEdgeGuidedPassGpu (float radius, int passes, int width, int height, int maxTextureSize) noexcept;

/** Tensor streak: overlap (int) (length x scale), at least max (passes, 1) x (ceil (steps x
    scale) + 1) (steps = max ((int) length, 1), the bilinear read one pixel further).
    Refused for values that are not finite, sigma, length or scale below 0, or length,
    scale or passes above their bounds. */
GPUTilePlan planTensorStreakGpu (float length, float sigma, float scale, int passes, int maxTextureSize) noexcept;

/** The streak's steps each way, as its program is compiled: max ((int) length, 1). */
int getTensorStreakSteps (float length) noexcept;

/** The streak program's text: HARD_CODED_LENGTH replaced by getTensorStreakSteps. */
juce::String getTensorStreakProgramText (float length);

/** The tensor map's rect for image tile (column, row) of an image w x h cut into tiles of
    tileSize with overlap: the map's own tiles, per axis J = map side / image side:
    getOverlappedTileRect (map size, (int) (tileSize x J), column, row, (int) (overlap x J)). */
SxBounds getTensorStreakMapRect (int width, int height, int mapWidth, int mapHeight, int tileSize, float overlap, int column, int row) noexcept;

/** The three plain multi-pass members. */
enum class GPUMultiPassKind
{
    diffuse,       // random neighbour within floor (diffuse) pixels, overlap 2 x diffuse x s
    neighbourhood, // 3 x 3 median, overlap 10 s, tiles of at most 1024
    plain          // widening cross blur (pass d reaches d + 1 pixels), overlap 20 s
};

/** The member's tile side and overlap (the rule's, widened to what the passes reach).
    Refused for a diffuse that is not finite, below 0 or above the radius bound, or passes
    above the bound. */
GPUTilePlan planMultiPassGpu (GPUMultiPassKind kind, float diffuse, int passes, int width, int height, int maxTextureSize) noexcept;

#pragma once

#include <cstdint>

class SxImageRgbaBytes;
class SxShading;
struct SxHeightMap;

//==============================================================================
// Paper and drop shadows of an SxShading's lights rendered on the GPU from a height map,
// tile by tile at the map's resolution, then resampled to the image and laid over (paper)
// or behind (drop) it. Each needs prepareLights for the current lights. Returns false,
// the image untouched, for a refused argument (an empty map, a second map of another
// size, a strength or scale that is not finite) or any GL failure; a shading without
// lights or an empty image changes nothing (true). Not on the message thread.

/** The rounded 8-bit product ((x y + 128) + ((x y + 128) >> 8)) >> 8. */
constexpr uint32_t shadowMul255 (uint32_t x, uint32_t y) noexcept
{
    return ((x * y + 128u) + ((x * y + 128u) >> 8)) >> 8;
}

/** The shadow the relief casts on itself for one light (an index below 0 takes light 0,
    one past the end the last), softened by a blur of the light's shadow radius, laid over
    the image in the light's shadow colour and strength. */
bool renderShadowPaperGpu (SxImageRgbaBytes& image, const SxHeightMap& heightMap, const SxShading& shading, int lightIndex, float strength);

/** The same from two height maps of one size marched level by level, without the blur. */
bool renderShadowPaperDualDepthGpu (SxImageRgbaBytes& image, const SxHeightMap& heightMap, const SxHeightMap& secondHeightMap,
                                    const SxShading& shading, int lightIndex, float strength);

/** For every light, the shadow the image's opaque parts (raised by their alpha over the
    relief) drop on the ground, blurred and laid behind the image; opaque pixels are never
    covered. docScale sizes the blur and the tile overlap. */
bool renderDropShadowsGpu (SxImageRgbaBytes& image, const SxHeightMap& heightMap, const SxShading& shading, float strength, float docScale);

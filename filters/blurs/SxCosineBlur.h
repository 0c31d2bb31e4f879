#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxHeightMap.h"

//==============================================================================
/**
    Normalised blur of a float height map with a raised-cosine window: with
    c = trunc (radius + 0.5), offset d weighs (cos (|d| / (c + 1) x 3.141592) + 1) / 2
    for |d| <= c in each direction, and every output is the weighted sum of the samples
    inside the map divided by the sum of their weights (so edges are not darkened).

    Only the overlap of the two maps is processed, and with a region (inclusive edges,
    truncated, clipped to the destination) only the pixels inside it are written. src
    and dst may be the same map. A radius below 0.5 (c = 0) copies the values of the
    region; NaN acts as 0. The cost is O (c) per pixel and direction; the weight tables
    only cover offsets that can reach a sample, so no allocation grows with the radius
    beyond the map's size. Any thread.
*/
void cosineBlurHeightMap (const SxHeightMap& src, SxHeightMap& dst, float radius, const SxBounds* region = nullptr);

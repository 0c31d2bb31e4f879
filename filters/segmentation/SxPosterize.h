#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <array>
#include <cstdint>

//==============================================================================
/**
    Posterises the image in place: one set of output levels, shared by the four
    channels, is chosen from the image's value histogram by refining the levels
    toward the weighted mean of the values each one serves (distances in linear
    light, (v / 255)^2.2), and every channel value is snapped to a level.

    0 and 255 are always levels, so a pixel whose alpha maps to 0 becomes 0, 0, 0, 0.
    With dither the pixels alternate, as a checkerboard, between a map that leans
    down and one that leans up, so flat areas between two levels mix both.
    levels below 2 act as 2. Any thread; nothing is kept between calls.
*/
void posterizeImage (SxImageRgbaBytes& image, int levels, bool dither);

//==============================================================================
/** The steps of posterizeImage, public for tests and for callers that posterise
    from their own histogram. */
namespace SxPosterizer
{
/** 256 weights, one per 8-bit value. */
using Histogram = std::array<double, 256>;

/** Entry v == v marks v as a level; any other content marks no level. */
using LevelTable = std::array<uint32_t, 256>;

/** Value -> level. */
using LevelMap = std::array<uint8_t, 256>;

/** A transparent pixel adds 4 to bin 0; any other adds A / 255 to the bins of R,
        G and B and 1 to the bin of A. Sums are exact (integer counts scaled at the end),
        so the result does not depend on the thread count. */
Histogram buildLevelHistogram (const SxImageRgbaBytes& image);

/** Black and white are always levels: when bin 0 holds weight and levels > 2, the
        bin is cleared and levels drops by one; then, when bin 255 holds weight and
        levels (as now) > 2, bin 255 is cleared. Returns whether black was removed. */
bool removeBlackAndWhite (Histogram& histogram, int& levels) noexcept;

/** The starting table: 0 and 255, plus interiorLevels levels at evenly spaced
        quantiles of the weight over the values 1..254 (fewer when values coincide). */
LevelTable makeStartingLevels (const Histogram& histogram, int interiorLevels) noexcept;

/** One refinement pass: every interior level moves to the floor of the weighted mean
        of the values that map to it (values that map to 0 or 255 do not count);
        0 and 255 are set. */
void refineLevels (const Histogram& histogram, LevelTable& table) noexcept;

/** Sum over v of h[v] (lin (v) - lin (map (v)))^2 with the plain map of the table. */
double levelError (const Histogram& histogram, const LevelTable& table) noexcept;

/** Refines until the error repeats exactly, at most maxPasses passes; returns the
        number of passes run. */
int refineUntilStable (const Histogram& histogram, LevelTable& table, int maxPasses = 100) noexcept;

/** The plain map: nearest level in linear light, a tie goes up. */
LevelMap makePlainMap (const LevelTable& table) noexcept;

/** The dither maps: the down map keeps the lower level unless the upper is less than
        half as far; the up map takes the upper level unless it is more than twice as far. */
LevelMap makeDownMap (const LevelTable& table) noexcept;
LevelMap makeUpMap (const LevelTable& table) noexcept;

/** Maps every pixel: alpha first; alpha 0 gives 0, 0, 0, 0, otherwise R, G, B
        through the same map. With dither, x + y odd uses the down map and even the up
        map. Rows are split over the cores. */
void remapLevels (SxImageRgbaBytes& image, const LevelTable& table, bool dither);
} // namespace SxPosterizer

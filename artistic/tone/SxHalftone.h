#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Halftone screens: an anti-aliased colour halftone that screens R, G and B separately
    against a threshold matrix built from a spot function, on a screen rotated per
    channel, and a threshold of an image by a threshold image.

    A threshold matrix is n x n bytes, row-major (index = column + row x n). Cells
    are at x = (column / (n - 1) - 0.5) x 2, y = (row / (n - 1) - 0.5) x 2 (so -1..1
    across the cell); v = spot (x, y) limited to -1..1 (double precision). The rank-order
    rule sorts the cells by v, ties by cell index, and gives the cell at place p the
    value p x 255 / n^2; the values rule gives trunc (v x 254).

    Any thread, one writer per image. Rows are split over the shared pool.
*/

/** How a spot function makes its matrix. */
enum class ThresholdMatrixRule
{
    rankOrder,
    values
};

/** One entry of the spot-function table. */
struct HalftoneSpotFunction
{
    const char* name;
    double (*value) (double x, double y);
    ThresholdMatrixRule rule;
};

/** The spot functions by index: 0 "Round", 1 "Line", 2 "Diamond",
    3 "PS Square (Euclidean Dot)", 4 "PS Diamond". */
constexpr int numHalftoneSpots = 5;
extern const HalftoneSpotFunction halftoneSpotFunctions[numHalftoneSpots];

/** Bounds of halftoneScreen: samples per pixel a are limited to 1..105 (the weight sums
    255 (a / 2 + 1)^4 stay below 2^31) and the cell size g to 2..maxHalftoneCell (the
    matrix has g^2 cells). */
constexpr int maxHalftoneSamples = 105;
constexpr int maxHalftoneCell = 1024;

/** The n x n matrix of a spot function; empty for a spot outside 0..4 or n outside
    2..maxHalftoneCell (n = 1 has no cell spacing). */
std::vector<uint8_t> buildThresholdMatrix (int spot, int n);

/**
    Colour halftone. Cell size g = trunc (round (max (1, |scale|) x a)) samples (half away
    from zero; a scale that is not finite counts as 1), limited to 2..maxHalftoneCell;
    M = buildThresholdMatrix (spot, g). Screen angles of R, G, B by type: 0 the given
    angle for all three, 3 45 degrees for all three, any other 15, 75 and 0 (radians,
    sine and cosine in single precision, used in double precision). With h = a / 2, the
    sample at offset (dx, dy) in -h..h weighs 255 (h + 1 - |dx|) (h + 1 - |dy|).

    For each destination pixel (row r, column c) and channel value v of the source pixel
    there: X = floor (c a cos t + r a sin t + 0.5), Y = floor (r a cos t - c a sin t + 0.5),
    each taken modulo g into 0..g - 1; the channel becomes the sum of the weights of the
    offsets whose cell ((X + dx) mod g, (Y + dy) mod g) is below v, divided by (h + 1)^4
    (integer division). Alpha is the source's. A source smaller than the destination, or
    a spot outside 0..4, leaves the destination as it was.
*/
void halftoneScreen (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float scale, int samples,
                     int type, int spot, int angle);

/** Each destination pixel's R, G, B become 255 where the threshold byte at the same
    position (clamped into the threshold image) is below the source channel, else 0;
    alpha is the source's. An empty threshold image or a source smaller than the
    destination leaves the destination as it was. */
void thresholdByImage (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte& threshold);

#pragma once

#include "core/base/SxRandom.h"
#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Jittered grid points and luminance tints. Colours are packed like pixels:
    alpha in the lowest byte, then red, green, blue.
*/

/** The most points jitteredGridPoints makes; a grid that would need more (a cell size
    of a pixel or two on a huge canvas) yields the empty list.
*/
constexpr int64_t maxJitteredGridPoints = (int64_t) 1 << 22;

/** Fills and returns points with one point per cell of a grid of the cell size,
    each moved by a seeded random offset of up to half a cell, in row-major order:
    trunc (height / cell + 2) rows of trunc (width / cell + 2) points, drawing x then y
    for every point from the shared generator seeded with the seed. Coordinates are
    whole numbers, pressure 1.
    A cell size of 0 or less, a grid without rows or columns, or one larger than
    maxJitteredGridPoints yields an empty list. Reseeds and draws from the shared
    generator: no other thread may draw from it meanwhile.
*/
std::vector<SxStrokePoint>& jitteredGridPoints (std::vector<SxStrokePoint>& points, int width, int height, int cellSize, int seed);

/** The same, returning a new list. */
std::vector<SxStrokePoint> jitteredGridPoints (int width, int height, int cellSize, int seed);

/** The same grid drawn from a generator of the caller's own (a render's), seeded with
    the seed as the shared one would be: the same points as the forms above, and the
    shared generator is not touched. The generator is left after the last draw. Any
    thread that owns the generator.
*/
std::vector<SxStrokePoint>& jitteredGridPoints (std::vector<SxStrokePoint>& points, int width, int height, int cellSize, int seed, SxSeededRandom& generator);

/** Maps each pixel's brightness L = (R + G + B) / 765 from black (L = 0) through the
    colour (L = 0.5) to white (L = 1) and mixes the result with the pixel by strength.
    The area is clipped to the image (an empty area means the whole image); null
    means the whole image. Alpha is kept; the colour's alpha is not used. Any thread.
*/
void tintByLuminance (SxImageRgbaBytes& image, uint32_t colour, float strength, const SxBounds* area = nullptr);

/** The same mapping for one pixel through lerpPixel: all four bytes move toward the
    tint (whose alpha is the pixel's) by strength.
*/
void tintPixelByLuminance (uint32_t& pixel, uint32_t colour, float strength) noexcept;

/** Table form: strength = the colour's alpha / 255; the pixel's alpha becomes 255. */
void tintPixelByLuminanceTable (uint32_t& pixel, uint32_t colour) noexcept;

/** Table form with strength trunc (colour alpha x scale) / 255; alpha kept; a colour
    with alpha 0 leaves the pixel alone.
*/
void tintPixelByLuminanceScaled (uint32_t& pixel, uint32_t colour, float scale) noexcept;

/** R, G, B of the source over the destination with the source's alpha as weight;
    the destination's alpha is kept.
*/
void blendPixelTable (uint32_t& destination, uint32_t source) noexcept;

/** As blendPixelTable with the weight (opacity x source alpha) >> 8, opacity 0..256. */
void blendPixelTableOpacity (uint32_t& destination, uint32_t source, int opacity) noexcept;

/** Builds the blend tables and tint ramps once (they are built on first use too).
    Call it before worker threads first use the table functions, or from one thread.
*/
void initBlendTables();

/** Whole image: grey g = (R + G + B) / 3 maps from the colour (black) to white (white),
    mixed with the pixel by strength. Any thread.
*/
void tintByGrey (SxImageRgbaBytes& image, uint32_t colour, float strength);

/** Whole image: x = grey / 255; each of R, G, B = (1 - x) dark + x light; alpha kept. */
void duotone (SxImageRgbaBytes& image, uint32_t darkColour, uint32_t lightColour);

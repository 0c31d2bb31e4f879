#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <functional>

//==============================================================================
/*
    Running-sum box blurs. Each replaces every pixel by the mean of the square
    window of side 2r + 1 around it, clipped to the image (near the edges only the
    samples inside count), in time independent of r.

    Common rules:
    - The source comes first, the destination second; they may be the same object
      (the source is then read from a private copy).
    - The whole radius is r = trunc (radius + 0.5). For the byte and 16-bit members a
      radius below 1 (or NaN) copies the source; a radius beyond the image acts as
      one covering it. The height-map member always blurs, with r at least 1.
    - Only the overlap of the two sizes is processed; destination pixels outside it,
      and outside the region where one is given, keep their values.
    - Results are the exact floor of the window mean (integer sums), so they do not
      drift for large radii and are identical on every machine.
    - No state, no locks: any thread, several blurs at once on different images.
*/

/** Box blur of all four channels, each averaged on its own. */
void boxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

/** Box blur whose colour channels are averaged with alpha weights (alpha plainly).
    Where the window holds no visible sample the colour is 0.
*/
void alphaWeightedBoxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

/** Box blur of a grey plane; with a region only the pixels inside it are written. */
void boxBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, const SxBounds* region = nullptr);

/** Box blur of a 16-bit plane; with a region only the pixels inside it are written. */
void boxBlurGray16 (const SxGray16Buffer& src, SxGray16Buffer& dst, float radius, const SxBounds* region = nullptr);

/** Box blur of a float plane (r at least 1); with a region only the pixels inside it are written. */
void boxBlurHeightMap (const SxHeightMap& src, SxHeightMap& dst, float radius, const SxBounds* region = nullptr);

/** Box blur with a non-integer radius x: x <= 0 copies; below 3 the box blurs at the
    floor and ceiling radius are blended by the fraction (a whole x is one pass); from
    3 on, two passes of radius x / 2.
*/
void fractionalBoxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

/** As fractionalBoxBlurRgba on a grey plane. The region is accepted for the callers'
    sake and not used: the whole plane is always blurred.
*/
void fractionalBoxBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, const SxBounds* unusedRegion = nullptr);

/** fractionalBoxBlurAlpha from src into dst where the caller no longer needs src's bytes:
    from radius 3 on, the second pass writes into src and the two planes then trade buffers,
    so no copy of the first pass is made (a full-size plane less at the peak). src and dst
    must be two planes of one size; src's bytes are undefined afterwards.
*/
void fractionalBoxBlurAlphaConsuming (SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius);

/** The bytes fractionalBoxBlurAlpha gives, handed over row by row without a whole
    blurred plane: rowDone (y, row) runs once for every row of src, from several
    threads at once for different rows (a row is valid during the call only). Covers
    radii from 3 to below 15; returns false, calling nothing, for any other radius or
    an empty plane.
*/
bool streamFractionalBoxBlurAlpha (const SxImageAlphaByte& src, float radius, const std::function<void (int y, const uint8_t* row)>& rowDone);

/** Two fractional blurs, at the floor and the ceiling of the radius, blended by its fraction. */
void blendedBoxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

/** As blendedBoxBlurRgba on a grey plane. */
void blendedBoxBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius);

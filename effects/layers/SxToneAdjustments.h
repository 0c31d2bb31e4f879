#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/colour/SxColourModels.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Tone and colour adjustments of the layer framework: a tone curve through control
    points (a natural cubic spline on 0..1, tabulated for 256 levels), the byte HSL form
    of a pixel (rgbToHslPixel and hslToRgbPixel of filters/colour/SxColourModels.h), hue
    shift, gamma, brightness and contrast with an additive brightness, solarisation, weighted grey, a histogram percentile and a
    median filter.

    Control points are SxStrokePoint records of which only x and y (0..1) are read; a
    list is sorted by x. Values that are not finite (x, amounts, exponents, radii) give
    defined results and never loop without end.

    Pure functions of their arguments: any thread, on images no other thread writes.
*/

/** The y'' of the natural cubic spline through the points (single precision), one per
    point; empty with fewer than two points. Equal x give 0 for the rows they touch. */
std::vector<float> computeSplineSecondDerivatives (const std::vector<SxStrokePoint>& points);

/** The curve at x, limited to 0..1. Completes the list's ends first (a point (0, first y)
    in front when the first x is not 0, (1, last y) behind when the last x is not 1):
    the caller's list changes. A NaN x, or x in no segment, gives the last point's y;
    an empty list gives 0. */
float evaluateToneCurve (float x, std::vector<SxStrokePoint>& points);

/** The curve through four points with the same ends added on its own list; a segment
    holds x only when x_i <= x < x_(i+1); x in none gives p3's y. */
float evaluateToneCurve4 (float x, const SxStrokePoint& p0, const SxStrokePoint& p1, const SxStrokePoint& p2, const SxStrokePoint& p3);

/** 256 entries trunc (curve (i / 255) x 255), after limiting every x to 0..1 and
    completing the ends. Changes the caller's list. */
std::vector<int> buildToneCurveTable (std::vector<SxStrokePoint>& points);

/** Adds amount x 100 to every pixel's hue byte (wrapping modulo 256). A non-finite
    amount leaves the image. */
void shiftHue (SxImageRgbaBytes& image, float amount);

/** R, G, B become clamp (trunc ((v / 255)^e x 255)); alpha kept. A non-finite exponent
    leaves the image. */
void applyGamma (SxImageRgbaBytes& image, float exponent);

/** The same for every byte of a single-channel image. */
void applyGammaAlpha (SxImageAlphaByte& image, float exponent);

/** Additive brightness (a x 100 levels) then contrast b (limited to -0.99..0.99; NaN
    acts as 0) over src's bounds clipped to the area and to dst; alpha is src's. dst
    may be src. A non-finite brightness acts as 0. */
void adjustBrightnessContrastOffset (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float brightness, float contrast, const SxBounds* area = nullptr);

/** Every R, G, B byte of 128 or more becomes 255 - value; alpha kept. */
void solarize (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src);

/** dst = clamp (trunc (R wr + G wg + B wb)) over dst's bounds clipped to the area and
    to src. */
void weightedGreyToAlpha (SxImageAlphaByte& dst, const SxImageRgbaBytes& src, float wr, float wg, float wb, const SxBounds* area = nullptr);

/** The first level whose running count reaches target; 0 when none does. */
int findHistogramPercentile (const int counts[256], int target) noexcept;

/** Median of R, G and B over a (2r + 1)^2 window (r = radius rounded half away from
    zero; edges repeat), rank ceil (w^2 / 2); dst keeps its own alpha. Radius 0 (or
    3 x radius beyond dst's width or height, or a radius that is not finite or
    negative) copies src whole. src and dst may be the same image. Works over the
    pixels both images hold. Time independent of the radius; rows are split over the
    shared workers. Throws std::bad_alloc when scratch memory runs out. */
void medianFilter (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius);

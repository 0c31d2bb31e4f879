#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <array>

//==============================================================================
/*
    The ratio sketch: a pencil-sketch filter from the ratio of a small and a large
    recursive (Deriche) Gaussian blur of the grey image. Ratios below 0.75 darken
    toward black, the others lighten toward white; the ends of both ramps come from
    histograms of the image's own ratios.

    Parameters: radius sets the large blur (|radius| + 1 pixels to 1/255 of the peak),
    detail the small one (|max (1, (1 - detail) x 10)| + 1), whiteFraction the share
    of the light ratios that turn fully white.

    Common rules: the source's width and height are used; a destination smaller than
    the source, or an empty source, leaves the destination unchanged. Non-finite
    parameters never reach an integer conversion (their pixels come out 0). Work
    buffers are allocated per call (std::bad_alloc when memory runs out, destination
    unchanged). Caller's thread; no state.
*/

/** Colour in, colour out: the grey input is rgbLightness of each pixel; R = G = B =
    the result, alpha = the source pixel's alpha. src and dst may be the same image. */
void ratioSketchRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, float detail, float whiteFraction);

/** Colour in (rgbLightness), grey out. */
void ratioSketchRgbaToAlpha (const SxImageRgbaBytes& src, SxImageAlphaByte& dst, float radius, float detail, float whiteFraction);

/** Grey in, grey out; src and dst may be the same image. */
void ratioSketchAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float detail, float whiteFraction);

/** ratioSketchAlpha (src, dst, strength, 1, 0.25). */
void ratioSketchAlphaDefault (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float strength);

/** divideByBlurAlpha (src, dst, radius, contrast); the two middle values are not read. */
void ratioSketchAlphaBoxBlur (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, float unusedDetail, float unusedWhiteFraction, float contrast);

//==============================================================================
/** The coefficients of Deriche's fourth-order recursive Gaussian for one sigma:
    causal numerators n[0..4] (n[4] = 0), anticausal numerators m[0..4] (m[0] = 0),
    denominators d[0..4] (d[0] = 0) and the edge sets (d[i] x X, d[i] x Y) that
    continue a line's first / last sample as a constant. */
struct SxDericheCoefficients
{
    std::array<double, 5> n {}, m {}, d {}, causalEdge {}, anticausalEdge {};
};

/** Fills the coefficients for sigma (any thread). */
void computeDericheCoefficients (double sigma, SxDericheCoefficients& out) noexcept;

/** Stores clamp (trunc (causal[i] + anticausal[i]), 0, 255) at destination[i x step]
    for count samples; NaN stores 0. */
void writeClampedSum (const double* causal, const double* anticausal, uint8_t* destination, int step, int count) noexcept;

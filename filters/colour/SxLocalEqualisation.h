#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    Local histogram equalisation without histograms. The equalisation curve (a power
    law of the signed grey difference between a pixel and its neighbours; a step at
    full strength) is expanded into quarter-wave sines. Each term splits into a
    function of the centre pixel times the window mean of a cosine or sine of the
    neighbours, and window means are running-sum box filters, so the cost does not
    depend on the window size. The terms are summed in fixed point into a 16-bit
    accumulator together with a pass-through of the local mean brightness, and the new
    grey level is put back into colour by scaling the pixel's XYZ values within the
    gamut.
*/

/** The series coefficients of the equalisation curve before any weighting:
    c[k - 1] = 2^(e+1) x the integral of x^e sin ((k - 1/2) pi x) over 0..1 for
    k = 1 .. count (e = 1 - strength, strength limited to 0..1). Any thread.
*/
std::vector<double> localEqualisationSeries (float strength, int count);

/** The most series terms equalizeLocalHistogram evaluates (each costs two passes over
    the image); a larger term factor acts as this count.
*/
constexpr int maxLocalEqualisationTerms = 150;

/**
    Equalises the grey level (0.71516 G + 0.212671 R + 0.072169 B) of every pixel of src
    against the square window around it and writes R, G and B of dst; dst's alpha bytes
    are not written. src and dst must have the same size (otherwise nothing happens) and
    may be the same image.

    - windowFactor: the window side is (windowFactor x 100 + 10) x max (W, H) / 1024
      pixels, limited to min (W, H) - 1 so that it fits the image both ways.
    - strength (0..1, clamped): 1 equalises fully (a step curve), 0 leaves the
      differences linear.
    - termFactor: 15 x termFactor series terms (0 leaves the pass-through alone;
      at most maxLocalEqualisationTerms).
    - smoothing: Gaussian smoothing of the curve, in hundreds of grey levels.
    - mix (0..1, clamped): 1 - mix of the local mean brightness is passed through.

    A non-finite argument leaves dst unchanged. Runs on the caller's thread, with
    rows split over threads (identical results for any count).
*/
void equalizeLocalHistogram (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, float windowFactor, float strength, float termFactor, float smoothing, float mix);

/** equalizeLocalHistogram of the image in place with window factor 0.5, strength 1,
    term factor 3, smoothing 0 and mix 0.45.
*/
void equalizeLocalHistogramDefault (SxImageRgbaBytes& image);

/** The output step of equalizeLocalHistogram for count pixels: each accumulator value
    u in levels (-16320..16320 spans black to white) gives the new grey level
    (u + 16320) / 128, which dst receives in the colour of the src pixel (its XYZ
    values scaled to that level within the gamut; greys and near-black pixels as the
    plain level, dark ones blended toward it). dst's alpha bytes are kept; src and dst
    may be the same pixels. Takes the widest vector path available (same bytes as the
    scalar rule). Any thread.
*/
void equaliseOutputRow (const uint32_t* src, uint32_t* dst, const int16_t* levels, int count) noexcept;

/** Moves the chromaticity (x, y) toward the white point until the colour of level
    (luminance) `level` fits the display gamut, for the output step of
    equalizeLocalHistogram. Returns 0 when nothing had to change (then (x, y) and
    level are unchanged, or without desaturate the level is lowered to the largest
    that fits); otherwise the level lost (level - largest fitting level) after x, y
    (and for a full white, level 255) were changed. Any thread.
*/
int clipChromaticityToGamut (float& x, float& y, int& level, bool desaturate) noexcept;

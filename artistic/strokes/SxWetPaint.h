#pragma once

#include "artistic/strokes/SxPencilStrokes.h"

#include <array>
#include <cstdint>
#include <vector>

//==============================================================================
// Wet paint: every stroke carries a small paint image (the paint on the brush),
// filled with the stroke's colour. At each dab the paint first picks up colour from
// the canvas under the tip, then deposits paint onto it, both by alpha-weighted
// mixing through three 256 x 256 tables.

/** The mixing tables, indexed [i * 256 + j]: multiply M = clamp (round (j / 255 x i))
    (float), alpha union U = trunc ((255 - i) j / 255 + i) (float) and divide
    D = clamp (round (i / j x 255)) (double; column 0 holds 0); and for a mix of weight
    w into a pixel whose alpha becomes a >= w, its two factors at [w * 256 + a]:
    f = D[w][a] in the low byte, g (see mixWetPaint) in the high one (0 where a < w). */
struct SxWetPaintTables
{
    std::array<uint8_t, 65536> multiply, alphaUnion, divide;
    std::array<uint16_t, 65536> factors;
};

/** The tables, built once on first use (any thread; later calls only read them). */
const SxWetPaintTables& wetPaintTables();

/** Builds the tables now (they are otherwise built by the first dab). Any thread. */
void buildWetPaintTables();

/** Mixes colour s into pixel p with weight w (1..254) through the tables: the alpha
    becomes a = U[p alpha][w] (a = 0 leaves p); with f = D[w][a], f2 = D[a - w][a] and
    g = f2 when f + f2 > 256, else 255 - f, each colour channel becomes
    M[s][f] + M[p][g], kept to 8 bits. */
void mixWetPaint (uint32_t& p, uint32_t s, uint32_t w) noexcept;

/** One wet-paint dab (placed and clipped like the brush dabs) with the tip the angle
    selects (the brush's own tip without a table or for a null entry). For every canvas
    pixel under a tip value t > 0, with the paint pixel at the same tip coordinates:
    pickup w = canvas alpha x trunc (pickup x 255), used as w >> 8 when at least 256,
    mixes the canvas into the paint; then w = (paint alpha x t x trunc (deposit x 255))
    >> 16, when not 0, mixes the paint into the canvas. Deposit and pickup are limited
    to 0..1 (not a number: 0); tip pixels the paint image does not hold are left out. */
void wetPaintDab (SxImageRgbaBytes& canvas, SxImageRgbaBytes& paint, const SxStrokePoint& point, SxBrush& brush,
                  float deposit, float angle, float pickup, const SxDirectionalTips* tips);

/** Renders the strokes in list order with wetPaintDab: every direction uses the
    brush's unrotated tip (one shared copy, trunc (ceil (diameter)) square); with
    resample each stroke is resampled at
    0.3 x max (4.5 x (diameter - 3) / 16, 0.25). Stroke s drifts its direction by
    (i + 1) x (2 randomAt (s, seed) - 1) x 0.0775 at point i, which with one tip for
    every direction changes no pixel (so seed changes none either); its paint starts
    as mColor; strokes of 5 points or fewer are skipped; the deposit is
    mOpacity x opacityScale x 0.6. Points that are not finite are skipped; an opacity
    that is not finite counts as 0. Only dabs that can reach the canvas are laid, and
    a run of dabs at one point stops for each pixel once a dab changes nothing there:
    the same picture at a cost bounded by the canvas. The same arguments give the same
    picture. */
void renderWetPaintStrokes (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush,
                            float opacityScale, int seed, bool resample, float pickup);

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "filters/grey/SxBevelCallback.h"

#include <cstdint>

//==============================================================================
/*
    Bevel height maps: ramps that fall from 255 at a mask's edge to 0 at a radius R,
    optionally shaped by an edge profile (SxBevelCallback; its result is clamped to
    0..1 and stored times 255, truncated).

    Common rules of the four bevel functions: src and dst must have the same size
    (otherwise nothing is written) and may be the same image; R <= 0 copies src into
    dst. The caller's source is never written. Rows are split over threads with
    identical results. Any thread.
*/

/** The largest radius the bevel functions honour; a larger one acts as this one. */
constexpr int maxBevelRadius = 1 << 16;

/**
    output[i] = 255 where current[i] >= 128 and one of its 8 neighbours in the three
    rows (columns outside 0 .. n - 1 do not exist) is below 128; otherwise 0.
*/
void markMaskEdgeRow (uint8_t* output, const uint8_t* previous, const uint8_t* current, const uint8_t* next, int n) noexcept;

/** The cone value of radius R at column offset m and row offset k:
    trunc ((1 - sqrt (u)) x 255) with u = (g(k)^2 + g(m)^2) / R^2, g(n) = |n| - 0.5
    for n != 0 and g(0) = 0; 0 where u >= 1.
*/
uint8_t bevelConeValue (int radius, int m, int k) noexcept;

/**
    Cone-shaped height around the mask's edge. Edge pixels are the covered pixels
    (>= 128) with an uncovered 8-neighbour; beyond the image's border a row stands in
    for its missing neighbour row, and missing columns do not count. Every pixel
    takes max (mask, the largest cone value of the edge pixels within R columns and
    R rows), then the profile.

    keepPolarity true: 255 inside the shape, outside a ramp trunc ((1 - d / R) x 255)
    from the nearest edge pixel (d with half-pixel offsets), 0 from distance R on.
    keepPolarity false: the same for the inverted mask, inverted: 0 outside the shape,
    inside a ramp from near 0 at its edge to 255 at depth R.
    The threshold is accepted and not used (callers pass 128).
*/
void renderBevelHeight (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, bool keepPolarity, const SxBevelCallback* profile, int unusedThreshold = 128);

/**
    The ramp on one side of the edge only. keepPolarity true: the outer ramp of
    renderBevelHeight (0 inside the shape and from distance R on); false: the inner
    ramp (255 at the edge falling to 0 at depth R inside the shape, 0 outside). The
    ramp is masked by the other side's coverage (multiplyByMaskAlpha).
*/
void renderBevelRing (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, bool keepPolarity, const SxBevelCallback* profile, int unusedThreshold = 128);

/**
    Anti-aliased distance of every covered pixel (sample > threshold; with invert the
    samples are read as 255 - v) to the nearest threshold crossing, interpolated
    between the samples on both sides of the crossing, divided by R, capped at 1 and
    stored as 0..255 (inverted again with invert). Pixels whose sample is 0 keep dst's
    value. With invert clear, the top and left borders count as crossings toward an
    assumed sample of 0.
*/
void renderBevelDistance (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, bool invert, const SxBevelCallback* profile, int threshold);

/**
    dst = fractionalBoxBlurAlpha of src with radius R; then with a profile every value
    1..254 is shaped; without one every value above 0 becomes 255 (the shape grown by
    the blur's reach).
*/
void renderSoftBevel (const SxImageAlphaByte& src, SxImageAlphaByte& dst, int radius, const SxBevelCallback* profile);

/** dst = trunc (mask / 255 x dst) in single precision inside the region (inclusive
    edges truncated toward zero, clipped to both planes), or over the planes' overlap
    when region is null. Any thread.
*/
void multiplyByMaskAlpha (SxImageAlphaByte& dst, const SxImageAlphaByte& mask, const SxBounds* region = nullptr) noexcept;

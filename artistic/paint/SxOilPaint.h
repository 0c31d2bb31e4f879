#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    Neighbourhood effects with a painted or grainy look: the oil-paint filter, in which
    every pixel takes the colour of the intensities that dominate its neighbourhood (a
    disc, or the shape of a mask), and a seeded pixel scatter.

    The oil filters build, per output pixel, a histogram of the neighbourhood over the
    intensity trunc (0.2126 R + 0.7152 G + 0.0722 B) (double precision): per bin the
    pixel count and the sums of R, G and B. histogramWeightedColour turns it into a
    colour: every bin weighs (count / largest count)^8, and the pixel takes the mean
    colours of the bins mixed by those weights. Alpha is never changed. The filters
    read one copy of the picture and write row bands on the shared pool: the bytes are
    the same for every thread count, and the same as refilling the histogram for every
    pixel (the code slides it along each row).

    The scatters move every pixel to a random nearby position in scan order, in place,
    from a generator of the call: equal seeds give equal pictures on any thread, and
    calls may run at once on different images.

    Any thread, one writer per image.
*/

/** The largest neighbourhood size weightedMask uses: the mask is scaled to
    (a + 1) x (a + 1) bytes for a = trunc (size), so a larger size acts as this one. */
constexpr int maxWeightedMaskSize = 4096;

/**
    Writes channels 1 .. channelCount - 1 of pixel (bits 8c .. 8c + 7; red, green and
    blue for a count of 4) from a 256-bin histogram: counts[bin] pixels whose channel
    sums are sums[bin][c]. With m the largest count (at least 1), each bin weighs
    w = (count / m)^exponent (single precision; repeated squaring for a whole exponent up
    to 255, else a power); total = the sum of the weights in bin order; channel c =
    clamp (trunc (sum over the non-empty bins of sums[bin][c] w / count, / total)).
    The fullest bin weighs exactly 1, so a neighbourhood of one colour keeps it exactly
    (a small constant added to the total, as an older form did, took every such colour
    one level down). An empty histogram gives 0 in every channel written. Channel 0
    and any channel at or beyond channelCount (at most 4) are left alone.
*/
void histogramWeightedColour (const int32_t counts[256], const int64_t sums[256][4], float exponent,
                              uint32_t& pixel, int channelCount) noexcept;

/**
    Oil paint over a disc: with r = floor (size / 2), the neighbours (dx, dy) with
    dx^2 + dy^2 <= r^2, clipped to the image, feed each pixel's histogram (exponent 8).
    Size below 2 keeps every colour. A size that is not finite or below 0 leaves the
    image.
*/
void oilPaint (SxImageRgbaBytes& image, float size);

/**
    Oil paint over the shape of a mask: with a = trunc (size) (at most
    maxWeightedMaskSize) and half = a / 2, the mask is drawn bilinearly from its whole
    box onto the box (0, 0, a, a) of an (a + 1) x (a + 1) plane (SxImageAlphaByte::
    drawImage); the neighbour at row y - half + i,
    column x - half + j counts when that plane's byte (i, j) is 128 or more. A mask that
    covers nothing (all below 128, or empty) gives R = G = B = 0. A size that is not
    finite or below 0 leaves the image.
*/
void weightedMask (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, float size);

/**
    The masked oil paint split over the shared pool: the same bytes as weightedMask for
    every size and thread count (each band reads one read-only copy of the picture, and
    the pool always joins before the call returns). The brush texture generators call
    this form.
*/
void weightedMaskThreaded (SxImageRgbaBytes& image, const SxImageAlphaByte& mask, float size);

/**
    Copies every pixel to a random nearby position, in place and in scan order (a pixel
    moved earlier is carried on when its new position is visited). Per pixel the
    generator of the call, seeded with seed, gives u0, u1, u2 in that order;
    angle = pi u0 - pi, dx = floor (sin (angle) (u1 d + u1 d - d)),
    dy = floor (cos (angle) (u2 d + u2 d - d)) (single precision); the pixel at (x, y) is
    stored at (x + dx, y + dy) when that lies inside the image. Distance 0 leaves the
    image; a distance that is not finite leaves it too.
*/
void scatterPixels (SxImageRgbaBytes& image, float distance, int seed);

/** scatterPixels on a grey plane, with angle = 2 pi u0 - pi. */
void scatterAlpha (SxImageAlphaByte& image, float distance, int seed);

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    Film-like grain and other noise textures built on the fractal value noise of
    core/base/SxValueNoise.h.

    The grain planes come from "row noise": per row and octave the lattice row hashes
    are taken once and the left corner values are carried from column to column, so a
    lattice cell narrower than a pixel reuses the previous right values (this defines
    the pattern). Rows are independent, so a plane may be filled in any number of row
    bands with the same bytes: the banded forms run on the shared pool
    (parallelForRows), which always joins before they return, and give identical
    results for any thread count. Planes of any size up to the image limits are
    counted in 32 bits.

    Size and scale set the grain's divisor D = size / 15 x scale; values that make D
    zero, negative or not finite still give defined bytes. Strengths and amounts that
    the effects mix with are limited to 0..1 where said. Colours are packed pixels
    (alpha in the lowest byte, then red, green, blue); alpha is never changed.

    Any thread, one writer per image.
*/

/** Fills the whole plane with grey grain (seed, scale 5, frequency 20, seven octaves,
    persistence 0.75), in row bands on the shared pool: the same bytes as
    generateGrain over the plane with origin (0, 0). An empty plane is left alone. */
void makeGrain (SxImageAlphaByte& plane, float size, float scale, int seed);

/** Fills the plane with grain as if it were the part of a larger plane whose first
    pixel lies at origin (null: (0, 0)) of that plane; rows split over the pool. */
void generateGrain (SxImageAlphaByte& plane, float size, float scale, int seed, const SxStrokePoint* origin = nullptr);

/** The same row noise with scale 20, frequency 10, the given octave count (limited to
    0..8; 0 gives a black plane) and persistence, origin (0, 0). */
void fillNoiseRows (SxImageAlphaByte& plane, float size, float scale, int octaves, float persistence, int seed);

/** Adds independent grain to R, G and B (row noise with scale 5, frequency 20, four
    octaves, persistence 0.75 and the seeds seed, seed + 1, seed + 2): each channel c
    becomes clamp (trunc (c + (trunc (acc / 257) - 127) x amount)). */
void addColourGrain (SxImageRgbaBytes& image, float size, float scale, int seed, float amount);

/** Adds (grain - 127) x amount to R, G, B inside the area (inclusive edges, clipped to
    the image; null: everywhere). Without a grain plane one of the image's size is
    made with makeGrain and released; a given plane is read over its own size only. */
void applyGrainRgba (SxImageRgbaBytes& image, const SxImageAlphaByte* grain, float size, float scale, int seed,
                     float amount, const SxBounds* area = nullptr);

/** Adds grain to a grey plane and mixes the result with the plane by strength (limited
    to 0..1): g = clamp (trunc ((grain - 127) + v)), m = trunc ((1 - strength) x 256),
    v becomes (g (256 - m) + v m + 127) >> 8. Without a grain plane one is made with
    makeGrain, blurred with blendedBoxBlurAlpha at scale x 1.5 and released; a given
    plane is read over the overlap of the two sizes. */
void applyGrainAlpha (SxImageAlphaByte& plane, const SxImageAlphaByte* grain, float size, float scale, int seed, float strength);

/** One pixel, one grain byte: R, G, B become clamp (c + grain - 127), then the pixel
    moves back toward its old value by 1 - strength (lerpPixel; strength limited to 0..1). */
void addGrainToPixel (uint32_t& pixel, const uint8_t* grain, float strength) noexcept;

/** The same with a grain byte per channel. */
void addColourGrainToPixel (uint32_t& pixel, const uint8_t* grainRed, const uint8_t* grainGreen,
                            const uint8_t* grainBlue, float strength) noexcept;

/** Every byte becomes trunc (valueNoise2D (x, y) x 255) of a noise initialised with the
    seed, scale x scaleFactor, the frequency and trunc (octaves) (limited to 0..8).
    Rows split over the pool. */
void fillValueNoise (SxImageAlphaByte& plane, int seed, float scale, float frequency, float octaves, float scaleFactor);

/** Quadratic falloff with dither: t = limit (1 - v / (high - low), 0, 1), u = 1 - t, and
    v becomes clamp (trunc ((r - 0.5) x 3 + (1 - u^2) x 255)), r uniform in 0..1 from the
    calling thread's own generator (not repeatable). With high <= low every t is 0, so
    bytes become 0 or 1 (the dither only). */
void falloffWithDither (SxImageAlphaByte& plane, int low, int high);

/**
    Roughens the starts of white runs: in four scans (rows left to right and right to
    left, columns top to bottom and bottom to top), wherever the source holds 255 after
    a sample below 255 (the first sample of a line has no predecessor and starts no
    run), the depth h = valueNoise2D (x / s, y / s) x amount of a noise initialised with
    the seed (s = noiseScale, below 1 counting as 1) is taken at that sample, and the
    destination samples from it onward in the scan direction, k = 0, 1, ... while
    k < h / 2, become 0 (staying inside the image). Nothing else of the destination
    changes. Only the source is read, so every run start counts whatever the scans
    erode; source and destination may be the same image (it is read from a copy).
    Unequal sizes work over the overlap.
*/
void roughenMaskEdges (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int noiseScale, int seed, double amount);

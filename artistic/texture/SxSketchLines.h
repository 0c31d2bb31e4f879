#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <memory>

//==============================================================================
/*
    Finishing steps of the drawing and watercolour looks: a line sketch (divide by the
    blur, inverted and brightened), the watercolour paint with its scattered outline,
    and two paper-grain fills for masks.

    Any thread, one writer per image. The grain made by makeWatercolourGrain is kept,
    keyed by size, seed and scale, behind a lock: any number of threads may ask for it.
*/

/**
    target = the line sketch of the source: divideByBlurAlpha (radius, contrast) into a
    plane of the target's size, inverted, brightened (adjustBrightnessContrastAlpha 0.4,
    0.985), blurred by fractionalBoxBlurAlpha when blur > 0 and, with a mask, every byte
    b becomes trunc (mask / 255 x b) (the mask read with its own width; bytes it does
    not cover weigh 0).
*/
void sketchLinesAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& target, const SxImageAlphaByte* mask,
                       float radius, float blur, float contrast);

/** The sketch of the source's grey ((R + G + B) / 3) as opaque grey pixels. */
void sketchLinesRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& target, const SxImageAlphaByte* mask,
                      float radius, float blur, float contrast);

/** The sketch of the source's grey into a grey target. */
void sketchLinesRgbaToAlpha (const SxImageRgbaBytes& source, SxImageAlphaByte& target, const SxImageAlphaByte* mask,
                             float radius, float blur, float contrast);

//==============================================================================
/** The working size watercolourOutline paints at for a W x H picture: with T = 1500
    when limit is set, else W, nh = H T / W, nw = nh > T ? W T / H : T, m = (nw + 1) / W
    in float, the size is (trunc (W m), trunc (H m)). A zero side gives W x H. */
struct SxWorkingSize { int width = 0, height = 0; };
SxWorkingSize watercolourWorkingSize (int width, int height, bool limit) noexcept;

/**
    Paints the picture in place with the weighted-mask filter at the working size
    (flattened over opaque mid-grey first; window size ((1 - softness) x 10 + 9) f,
    f = max (work width, work height) / T) and sets outline to a new mask of the
    picture's size: the work's ink outline (sketchOutlineMask, gain x 0.45 + 0.1,
    (1 - detail) x 0.9 + 0.1, scale f), resized bilinearly and scattered by
    (1 - softness) x scatter. A picture with a zero side is left unchanged and its
    outline is all 0.
*/
void watercolourOutline (SxImageRgbaBytes& image, std::unique_ptr<SxImageAlphaByte>& outline, const SxImageAlphaByte& window,
                         float detail, float gain, float softness, float scatter, bool limit);

/**
    Fills the mask with watercolour grain: octave noise (cell 6) brightened by -0.06
    subtracted from makeGrain (size 60) toned by -0.06 and 0.45, clamped at 0, then
    brightened by 0.04. The last grain is kept and handed out again while size, seed
    and scale match; any other request builds its own.
*/
void makeWatercolourGrain (SxImageAlphaByte& mask, int seed, float scale);

/** Forgets the kept grain (tests, and callers freeing memory). */
void clearWatercolourGrainCache();

/** Fills the mask with the watercolour grain texture tiled at
    4500 / texture width x 0.15 x scale, shifted by offsetFactor texture sizes. A
    scale that is not a finite positive number counts as 1; without the texture the
    mask is left unchanged. */
void applyGrainTexture (SxImageAlphaByte& mask, int offsetFactor, float scale);

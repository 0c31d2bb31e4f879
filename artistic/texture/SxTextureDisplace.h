#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

//==============================================================================
/*
    Effects that move pixels or modulate a mask with a texture: a seeded random
    scatter, a displacement driven by a grey texture (each texture value picks a
    direction and a distance), the canvas/oil look and the paper-fibre overlay, whose
    textures come from the resource archive ("Canvas" in "Oil_Effect_General", and
    "Fibers").

    Every operation first makes dst a copy of src (copyPixelsFrom: equal sizes copy
    whole, otherwise src's pixels land at the same coordinates, clipped to dst) and
    then moves pixels; targets outside dst are dropped and nothing outside either
    image is read. A radius, scale, amount or strength that is negative or not finite
    leaves that plain copy. Moves are made in scan order (rows top to bottom, columns
    left to right), so of two pixels moved onto one target the later wins.

    Random draws come from a generator of the call seeded with the seed, giving the
    sequence the shared seeded generator would give after setRandomSeed (seed), so
    calls on several threads at once each make their own repeatable picture.
    Any thread, one writer per image.
*/

/** dst = src, then for every pixel (x, y) of src, drawing r1 and r2 in turn:
    tx = trunc (r1 x radius + x - radius x 0.5), ty = trunc (r2 x radius + y - radius x 0.5),
    and dst (tx, ty) = src (x, y) when inside dst. When src is dst, later reads see
    earlier moves. */
void scatterPixelsRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, int seed);

/** The same for a grey plane (dst takes the copy first, then the bytes move). */
void scatterPixelsAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, int seed);

/** dst = src, then the texture, scaled by textureScale to at least 1 x 1 pixels with
    the area average, is repeated over src: with c = its byte / 255, each pixel (x, y)
    moves to (trunc (sin (2 pi c) x c x amount + x), trunc (cos (2 pi c) x c x amount + y))
    when that lies inside dst. Texture value 0 never moves a pixel. An empty texture
    leaves the copy. src and dst must be different images. */
void displaceByTexture (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, const SxImageAlphaByte& texture,
                        float textureScale, float amount);

/** The canvas/oil look: displaceByTexture with the archive's canvas texture at scale
    strength x 0.15 + 2 and amount strength x 0.75, then medianFilterRgba of radius
    trunc (strength x 0.5 + 1) on dst. Without the texture in the archive dst is the
    plain copy. src and dst must be different images. */
void canvasOilDisplace (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float strength);

/** The fibre curve byte by byte: v < 20 gives trunc (v / 20 x 193); 20 <= v < 50
    gives trunc ((1 - (v - 20) / 30) x 65 + 128); 50 and above give 128 (neutral). */
void applyFibreCurve (SxImageAlphaByte& mask) noexcept;

/** The fibre curve, then the archive texture "Fibers" of the folder, bilinearly
    resized to the mask, modulates every byte c with its fibre value f: c < 128 becomes
    (f c) >> 8, 128 stays, c > 128 becomes 128 + trunc ((c - 128) / 128 x f); then, when
    strength is not exactly 1, every byte becomes clamp (trunc (byte x strength)).
    Without the texture the mask stays as the curve left it; a negative or non-finite
    strength leaves the mask unchanged. */
void addFibres (SxImageAlphaByte& mask, const juce::String& folder, float strength);

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/geometry/SxStroke.h"

#include <cstdint>
#include <vector>

class SxBrush;
class SxImageAlphaByte;
class SxImageRgbaBytes;

//==============================================================================
// Pencil strokes: rows of source-over dabs of a stroke's colour laid into a working
// copy of the canvas, strokes in a random order, the second half of every stroke
// fading out, the layer optionally roughened by a paper texture and composited back.
//
// All run on the calling thread (the texture steps split their rows over the pool);
// a brush is used by one thread at a time.

/** One tip per whole degree of direction (index 0..359). An entry may be null (the
    brush's own tip is used then); entries are not owned, and may all be one tip. */
using SxDirectionalTips = std::vector<const SxImageAlphaByte*>;

/** The degree a direction in radians selects: trunc (angle / 2 pi x 360) in double,
    one wrap into 0..359 (a negative value adds 360, 360 and above subtracts it), then
    clamped; an angle that is not a number selects 0. */
int directionDegree (float angle) noexcept;

/** The tip a direction selects: the table's entry, or without a table (or for a null
    entry) the brush's own tip at scale 1, whose bytes are then read through
    SxBrush::getTipValue. */
struct SxDirectionalTip
{
    SxDirectionalTip (SxBrush& brush, float angle, const SxDirectionalTips* tips);

    uint8_t at (int u, int v) const noexcept;

    SxBrush& brush;
    const SxImageAlphaByte* tip = nullptr;
    bool fromBrush = false;
};

/** One pencil dab at the point (placed and clipped like the brush dabs): every pixel
    under a tip value t > 0 takes blendPixelOver (pixel, colour, w) with
    w = t g (opacity / 65025); g = 255, or with a texture (tiled at the canvas
    coordinates) clamp (trunc (texture byte x (textureGain + 0.15))). */
void pencilDab (SxImageRgbaBytes& target, const SxStrokePoint& point, uint32_t colour, SxBrush& brush,
                float opacity, float textureGain, const SxImageAlphaByte* texture);

/** A dab with the tip the direction selects from the table (the brush's own tip
    without a table or for a null entry): w = t x opacity / 255 per pixel. */
void pencilDabTable (SxImageRgbaBytes& target, const SxStrokePoint& point, uint32_t colour, SxBrush& brush,
                     float angle, float opacity, const SxDirectionalTips* tips);

/** Draws the strokes with pencilDab into a copy of the canvas and composites the copy
    over it. The order is shuffled (Fisher-Yates) from the calling thread's generator;
    with resample every stroke is resampled at brush diameter x 0.135 x 0.3. A stroke
    of one point is one dab; in a longer one point j is dabbed only when it moved in
    both x and y from point j - 1, at opacity fade x mOpacity, fade 1 up to half
    (trunc (m / 2)) and (1 - (j - half) / (m - half))^2 after. With a texture the copy's
    alpha goes through applyTextureToAlpha (amount gain x 0.75, stretched) first.
    Points that are not finite are skipped; an opacity that is not finite counts as 0. */
void renderPencilStrokes (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush, float gain,
                          const SxImageAlphaByte* texture, float textureScale, bool resample);

/** renderPencilStrokes with pencilDabTable (direction 0, no table) and no texture step. */
void renderPencilStrokesTable (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush, bool resample);

/** Scales every target alpha by a thresholded texture value. The texture is resized
    by scale (bilinear; at least 1 x 1; a scale that is not finite and positive counts
    as 1) and tiled; c = trunc (255 - amount x 255). For the texture byte t: below c
    b = 0; stretched b = trunc ((t - c) / (255 - c) x 255) (0 when c = 255); otherwise
    255 for c = 0 (amount 1, or just below it) and clamp (trunc ((t - c) / c)) else.
    The target pixel becomes the source pixel at (x, y) with alpha trunc (b / 255 x its
    alpha). Source and target may be one image; an empty texture changes nothing. */
void applyTextureToAlpha (const SxImageRgbaBytes& source, SxImageRgbaBytes& target, const SxImageAlphaByte& texture,
                          float scale, float amount, bool stretch);

/** Darkens the mask with the texture (resized by scale as above, tiled): with
    g = gain + 0.25, h = clamp (trunc (t g)) raw, else t / 255 through the tone curve
    (brightness -0.15, then contrast 0.45) x 255; each byte becomes
    trunc (h / 255 x m x amount + (1 - amount) x m), clamped. */
void applyTextureToMask (SxImageAlphaByte& mask, const SxImageAlphaByte& texture, float scale, float gain, bool raw,
                         float amount);

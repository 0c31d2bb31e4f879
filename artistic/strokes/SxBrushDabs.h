#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/geometry/SxStroke.h"

#include <cstdint>
#include <vector>

class SxBrush;
class SxImageAlphaByte;
class SxImageRgbaBytes;
struct SxHeightMap;

//==============================================================================
// Brush dabs: one imprint of a brush tip at one point, the unit every brush painter
// draws its strokes with. All share the placement of SxDabSpan (the tip clipped to
// the target) and one weight per pixel: with the tip byte t and the limit or mask
// byte m (255 without one), t = 0 or m = 0 leaves the pixel, otherwise
// c = round (t m / 255). They differ in the target and in what c does to it.
//
// The point's x, y and pressure (0..1) are read; a point with a coordinate that is
// not finite paints nothing. A limit mask is read at the target pixel's own
// coordinates; where it is smaller than the target the missing bytes weigh 0.
//
// Each dab runs on the calling thread and changes only its target; a brush is used
// by one thread at a time (its scaled tip is a cache).

/** Paints value into the mask with the tip at tipScale: a = trunc (c / 255 value),
    b = trunc (a pressure) (8-bit each), byte += floor (b (255 - byte) / 255). Repeated
    dabs approach 255 and never pass it. */
void paintBrushDab (SxImageAlphaByte& mask, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                    uint8_t value, SxBrush& brush, float tipScale);

/** Lowers the mask under the tip: byte = clamp (trunc (byte - c strength pressure)). */
void eraseBrushDab (SxImageAlphaByte& mask, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                    SxBrush& brush, float strength);

/** Composites the colour (packed, alpha lowest) over the image with coverage
    k = trunc (c pressure) through blendColorOverPixel. A mask of another width is
    sampled bilinearly at (col r, row r), r = mask width / image width. */
void paintBrushDabColor (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const SxStrokePoint& point,
                         uint32_t colour, SxBrush& brush, float tipScale);

/** Lowers the image's alpha by c (not below 0); red, green and blue stay. */
void eraseBrushDabRgbaAlpha (SxImageRgbaBytes& image, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                             SxBrush& brush);

/** Composites the source's pixel at the same place over the target with coverage
    k = trunc (c pressure), inside the area (clipped to the target; all of it when null
    or empty). The mask is read as in paintBrushDabColor; pixels the source does not
    hold are left alone. */
void paintBrushDabFromImage (SxImageRgbaBytes& target, const SxImageRgbaBytes& source, const SxImageAlphaByte* mask,
                             const SxStrokePoint& point, SxBrush& brush, const SxBounds* area, float tipScale);

/** Raises the height map under the tip: v += c / 255 strength (1 - v), no clamping. */
void paintBrushDabHeightMap (SxHeightMap& map, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                             float strength, SxBrush& brush);

/** Replays the strokes into the mask in order with a brush of diameter
    trunc (mDiameter), softness 0.5 and opacity 1 (kept while that diameter stays).
    Style 1 erases every point with strength mOpacity; any other paints with value
    trunc (mOpacity 255) for mOpacity <= 1, else trunc (mOpacity), kept to 8 bits.
    mColor and mSoftness are not used. An opacity that is not a finite number counts
    as 0 and one beyond the range of int is clamped into it before the 8-bit rule; a
    diameter that is not finite acts as 0 (paints nothing), one beyond the largest tip
    as the largest. Points that are not finite are skipped.

    A large replay runs on the shared pool in bands of rows, each replaying every dab
    clipped to its rows in the same order: the bytes are those of one thread. Its
    brushes are its own, so any thread may call it. */
void renderStrokes (SxImageAlphaByte& mask, const std::vector<SxStroke>& strokes);

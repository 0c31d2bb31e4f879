#pragma once

#include "core/geometry/SxStroke.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

class SxBrush;

//==============================================================================
/*
    Stamped strokes: many short strokes spread over a picture, for hatching and
    stippled looks. Random choices come from randomAt (k, seed) on a generator of the
    call (k a counter starting at 0), so one seed gives one list on any thread. Runs on
    the calling thread.
*/

/** The generator types. */
enum SxStampedStrokeType
{
    sxStampHatching = 0,  // straight hatches on a jittered grid, turned by the brightness
    sxStampScattered = 1, // straight strokes at random places and directions
    sxStampHook = 7,      // a three-node curved shape on a jittered grid
    sxStampArc = 9        // a two-node arc on a jittered grid
};

/** The most strokes (type 1) or grid cells (types 0, 7 and 9) one call generates;
    larger counts act as this one. */
constexpr int maxStampedStrokes = 1 << 20;

/**
    Empties out, then fills it with strokes of diameter width, softness 1, style 0.
    With t = variation x 0.7 + 0.2 and base = (1 - t) length, lengths are
    randomAt x length x t + base. Types 0, 7 and 9 visit a grid of about count cells
    (columns max (trunc (sqrt (count) W / H), 1), rows max (trunc (sqrt (count) H / W), 1))
    from -length / 2, column by column, with positions jittered by up to width x t:
    type 0 draws one hatch per cell, turned by
    (lum / 255 x angleRange + angleOffset) / 360 x pi (black along +x); types 7 and 9
    stamp their shape turned at random and scaled by length / 70. Type 1 draws count
    strokes from random whole-pixel points at random angles. Other types give nothing.

    A stroke is kept only when its colour's alpha byte is above 10 and, for types 0 and
    1, its mask byte m (255 without a mask; 0 where the mask has no pixel) is above 10;
    with maskOpacity its opacity is m / 255, else 1. Colours are the picture's pixel
    under the stroke (transparent black outside) when imageColour, else colour.

    Right after the first stroke is generated (kept or not) the brush takes its diameter
    and opacity, softness 1, and builds its tip. A negative count acts as 0, one above
    maxStampedStrokes as that; a grid never visits more than maxStampedStrokes cells.
*/
void generateStampedStrokes (const SxImageRgbaBytes& image, const SxImageAlphaByte* mask, int type, int count, int seed,
                             float length, float variation, float width, float angleOffset, SxBrush& brush,
                             std::vector<SxStroke>& out, float angleRange, bool maskOpacity, bool imageColour,
                             uint32_t colour);

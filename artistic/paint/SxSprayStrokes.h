#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    Spray strokes: short soft strokes scattered over a picture where a mask allows, and
    drawSoftCapsule, the tapered, soft-edged segment with round ends they are drawn with.
    Colours are packed like pixels (alpha in the lowest byte, then R, G, B); a colour's
    alpha scales its coverage, laid over with the straight-alpha over.

    Random choices come from randomAt on a generator of the call: equal pictures, masks
    and arguments give equal strokes, on any thread. The strokes are drawn in scan order
    on the calling thread (later strokes go over earlier ones). Any thread, one writer
    per image.
*/

/**
    Draws the colour along the segment (x1, y1)-(x2, y2): with L its length and u its
    direction, each pixel (x, y) within max (minimum radius, radius1, radius2) of the
    segment's box (clipped to the picture) has q = (x - x1, y - y1) . u along the segment,
    radius r and opacity o interpolated from the ends by q / L, and
    s = |(y - y1) u.x - (x - x1) u.y| / max (minimum radius, r) across it. Below the
    minimum radius the opacity becomes r / minimum radius x o. Past the ends
    c = q / radius1 (q < 0) or (q - L) / radius2 (q > L), 1 / radius being 100 for a radius
    below 0.01. Coverage a = trunc ((1 - sqrt (s^2 + c^2)) x 255 x o) wherever s < 1,
    c < 1, o > 0 and the root is below 1; the colour goes over with
    alpha trunc (a / 255 x colour alpha).
    A segment shorter than 1e-6, or with an end, radius or opacity that is not finite,
    paints nothing; so does a pixel where max (minimum radius, r) <= 0. Coverage beyond
    255 (an opacity above 1) counts as 255.
*/
void drawSoftCapsule (SxImageRgbaBytes& image, const uint32_t& colour, float x1, float y1, float radius1, float opacity1,
                      float x2, float y2, float radius2, float opacity2, float minimumRadius);

/**
    For every pixel (row y outer, column x inner) the picture and mask share with mask
    value m > 0, n = y x width + x: the pixel starts a stroke when
    randomAt (n, 0) < m e / 255 with e = (1 / spacing)^2 / scale. The stroke runs from
    (x + (randomAt (n + 1, 0) - 0.5) f, y + (randomAt (n + 3, 0) - 0.5) f) to
    (x + (randomAt (n + 2, 0) - 0.5) f, y + (randomAt (n + 4, 0) - 0.5) f), f = length x
    scale, and is drawn with drawSoftCapsule (radius at both ends, opacity 1, minimum
    radius scale) in the source's colour at (x, y) (scaled by the ratio of the sizes,
    clamped into the source) when useSourceColour and a source are given, else in the
    default colour.
*/
void sprayStrokes (SxImageRgbaBytes& image, const SxImageRgbaBytes* colourSource, const SxImageAlphaByte& mask,
                   float spacing, float length, bool useSourceColour, uint32_t defaultColour, float radius, float scale);

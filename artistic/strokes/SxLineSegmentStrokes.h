#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/geometry/SxStroke.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <vector>

class SxBrush;

//==============================================================================
/*
    Line-segment sketch strokes: a bright-on-dark line image is scanned on a coarse
    grid; from every bright grid point a small flood looks for the farthest point
    reachable in a straight, unbroken bright line, and the pair becomes a segment.
    Segments that continue one another are chained into strokes, jittered a little
    and smoothed.

    Random choices come from randomAt on a generator of the call (seeded per draw with
    the counter and the seed), so the same picture and seed give the same strokes on
    any thread. Everything runs on the calling thread; work images and lists belong to
    the call.
*/

/** Bresenham line from (trunc (from.x), trunc (from.y)) to (trunc (to.x), trunc (to.y)),
    both ends included: true when every pixel visited has a byte of at least threshold.
    A pixel outside the image counts as below it. */
bool lineIsClear (const SxStrokePoint& from, const SxStrokePoint& to, int threshold, const SxImageAlphaByte& image);

/**
    Appends the segments of a line image. The grid (step max (trunc (gridStep), 1),
    columns outer, rows inner) seeds a flood at every pixel above 100 that no accepted
    segment has drawn over. The flood visits 4-neighbours at max (trunc (floodStep), 1)
    pixels that are above 100, in breadth-first order, and ends at the first point
    farther than maxR = trunc (0.7 maxLength) on an axis; the point with the largest
    |dx| + |dy| that lies beyond minR = trunc (0.7 minLength) on an axis, within maxR on
    both, and is joined to the seed by a clear line (lineIsClear, 100) ends the segment,
    which is then drawn so later seeds on it are skipped. The flood list grows as needed.
    Non-finite lengths or steps act as 0 (steps as 1).
*/
void extractLineSegments (const SxImageAlphaByte& image, std::vector<SxSegment>& out, float minLength, float maxLength,
                          float gridStep, float floodStep);

/**
    Chains segments into strokes and appends them. Every stride-th segment
    (stride max (trunc (max (trunc (n / (n density 0.01 0.1)), 1) / 1.5), 1), e.g. 6 at
    density 100 and 1 at 1000; n, the first segment only, for a density that is zero,
    negative or not finite) starts a chain; two passes over the list append every
    segment that starts within 5 pixels of the chain's end with a direction
    (atan2 (dx, dy)) within 0.875 of the chain's. A chain with more than one segment
    has its anchors jittered by up to 2.5 pixels, is smoothed through its anchors
    (5 samples per stretch) and cut into five strokes; a lone segment longer than 10
    becomes a two-point stroke. Strokes take the brush diameter, softness 1, opacity 1
    and the image's colour at their middle (or end) point (transparent black outside).
*/
void chainSegmentsIntoStrokes (const SxImageRgbaBytes& image, const std::vector<SxSegment>& segments,
                               std::vector<SxStroke>& out, int density, int seed, float diameter);

/** Strokes along two ratio sketches of the picture (the plain one and one of an
    overlaid, inverted blur), chained with chainSegmentsIntoStrokes. Reads only the
    brush's diameter. */
void segmentSketchStrokes (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, int density, int seed,
                           float radius, const SxBrush& brush);

/** Strokes along the picture's ink outline (sketchOutlineMask with gain 0.75, the
    detail, scale max (width, height) / 1400), chained with chainSegmentsIntoStrokes.
    Reads only the brush's diameter. */
void outlineSketchStrokes (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, int density, int seed,
                           const SxBrush& brush, float detail);

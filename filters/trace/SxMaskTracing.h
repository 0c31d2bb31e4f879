#pragma once

#include "core/geometry/SxBezierCurve.h"
#include "core/image/SxImageAlphaByte.h"

#include <vector>

//==============================================================================
// Tracing of 8-bit masks into Bezier outlines with potrace.
//
// The mask is thresholded into a one-bit bitmap of its size: with low == -1 a pixel
// is set when its byte is at least 76; otherwise when low <= byte <= high. Bitmap row
// i is mask row i, so the outlines come back in mask pixels with y growing downward.
// potrace runs with the given turd size (the largest speckle area dropped), the given
// corner threshold alphaMax (1 for the closed variants) and its other defaults. Each
// potrace path becomes one curve whose positivePath is true exactly when the path's
// sign is '+' (an outer outline; holes are '-'). Every point made is a default point.
//
// A mask without pixels, or without a set bit, traces to nothing and potrace is not
// called. When potrace cannot allocate its parameters or fails to trace, a line
// "Error allocating parameters: ..." or "Error tracing bitmap: ..." (with the text of
// errno) goes to the standard error stream, nothing is appended or drawn, and false
// is returned; otherwise true.
//
// They run on the calling thread and share nothing, so any number of threads may
// trace their own masks at once.

/** Appends one open curve per path: a first node with all three points at the path's
    start (the end of its last segment), then for a curve segment one node with anchor
    c[1], mHandle1 c[0] and mHandle2 c[2], and for a corner segment two nodes with all
    points at the corner c[1] and at the end c[2]. The third argument has no effect. */
bool traceMaskToCurves (std::vector<SxBezierCurve>& out, const SxImageAlphaByte& mask, int ignored,
                        int turdSize, int low, int high, float alphaMax);

/** Appends one closed curve per path (alphaMax 1): node k has the anchor at the end of
    segment k, mHandle1 at its second control point (the corner for a corner segment)
    and mHandle2 at the first control point of the next segment (its end for a corner),
    the index taken round the path. */
bool traceMaskToClosedCurves (std::vector<SxBezierCurve>& out, const SxImageAlphaByte& mask,
                              int turdSize, int low, int high);

/** Traces source (alphaMax 1) and fills every outline back into out: the closed curve
    of traceMaskToClosedCurves, smoothHandles (smoothing; the first and last node keep
    their handles), flattened at density 100 and filled with fillPolygon, 255 for a '+'
    path and 0 for a hole, in potrace's order (outer outlines before the holes inside
    them). In range mode the
    one-pixel border of the bitmap stays clear, so shapes touching the edge are closed
    one pixel inside it. out is not cleared first and may be of another size (the
    fill is clipped to it) or the source itself. */
bool smoothMaskByTracing (const SxImageAlphaByte& source, SxImageAlphaByte& out,
                          int turdSize, int low, int high, float smoothing);

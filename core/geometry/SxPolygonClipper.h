#pragma once

#include <vector>

//==============================================================================
/**
    Polygon clipping on double-precision contours: intersection, union,
    difference and exclusive-or of polygons that may have holes.

    The work is done by Clipper on integer coordinates: every coordinate is
    scaled by 2^16 and rounded, so results are exact to about 1/65536 pixel.
    Contours are closed implicitly (the last vertex joins the first); a closing
    vertex equal to the first is allowed. Filling follows the non-zero rule,
    with each contour's winding taken from its hole flag rather than from the
    order of its vertices.
*/
struct SxClipVertex
{
    double x = 0.0, y = 0.0;
};

struct SxClipContour
{
    std::vector<SxClipVertex> vertices;
    bool isHole = false;
};

struct SxClipPolygon
{
    std::vector<SxClipContour> contours;

    /** Appends an outer contour (or a hole) made of the given vertices. */
    void addContour (std::vector<SxClipVertex> vertices, bool isHole = false);
};

enum class SxClipOperation
{
    intersection,
    unionOf,
    difference,
    exclusiveOr
};

/** Combines subject and clip with the operation into result (replacing its contours).

    Returns false, with an empty result, when a coordinate is not finite or lies
    beyond +/- 2^40 (outside the range the integer scale can hold), or when the
    clipper fails. An empty result with true means the polygons do not meet.
    Holes of the result carry isHole. Any thread (no shared state).
*/
bool clipPolygons (const SxClipPolygon& subject,
                   const SxClipPolygon& clip,
                   SxClipOperation operation,
                   SxClipPolygon& result);

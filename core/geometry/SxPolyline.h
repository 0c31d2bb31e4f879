#pragma once

#include "core/geometry/SxGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
// Operations on point lists (strokes, outlines, polygons): moving, smoothing,
// thinning, resampling, subdividing, splines, drawing, polygon filling and a quick
// overlap test. Only x and y of the points take part; new points get pressure 1
// and zero orientation and tilt unless said otherwise. Pure functions of their
// arguments: any thread, on lists and images no other thread touches.

using SxPointList = std::vector<SxStrokePoint>;

/** Adds dx to every x and dy to every y of the list. */
void translatePoints (SxPointList& points, float dx, float dy);

/** Moves every interior point toward the midpoint of its neighbours by amount
    (0 keeps the list, 1 moves onto the midpoint), in order, each point seeing its
    predecessor already moved. The end points stay.
*/
void smoothPolyline (SxPointList& points, float amount);

/** Replaces the list by a smooth curve through it: the first point, then twenty
    points per interior point (t = 0, 0.05 .. 0.95 along the stretch from point i to
    i + 1, shaped by i - 1 and i + 2, the index wrapping to the first point). The new
    points carry the first point's pressure, orientation and tilt. Lists of fewer than
    three points keep just their first point; an empty list stays empty.
*/
void splinePolyline (SxPointList& points);

/** Keeps the first point, the last point and every point at least spacing away from
    the last kept one.
*/
void dropClosePoints (SxPointList& points, float spacing);

/** Thins the list in place with dropClosePoints (spacing), then fills out with points
    spaced evenly along it: the first point, points exactly spacing apart (the
    remainder of each stretch carries over to the next) and the last point.

    A stretch yields at most 32767 points, and out at most maxResampledPoints; a
    spacing that is not positive (or NaN) makes out a copy of the thinned list. An
    empty list gives an empty out.
*/
void resamplePolyline (SxPointList& points, SxPointList& out, float spacing);

/** The part of resamplePolyline (points, out, spacing) that a renderer whose marks only
    reach an image near a box needs, without laying out the whole list (a long line can
    give millions of points off the image): out receives, in order, the first two
    points, every point inside area (edges included) and the point before each of
    those, each exactly as resamplePolyline gives it; indices receives their places in
    the whole list. Returns the size of the whole list. Thins points as resamplePolyline
    does; a spacing that is not positive (or NaN) holds the whole thinned list.

    With repeats, a run of points of the whole list that follow each other at one place
    (equal x and equal y) is held once, as its first point, and repeats receives for
    every held point how many points of the whole list it stands for (1 for a point
    alone). A stretch too long to measure in float lays thousands of points on one spot:
    so held, they cost what one point costs.
*/
size_t resamplePolylineWithin (SxPointList& points, SxPointList& out, std::vector<size_t>& indices, float spacing,
                               const SxBounds& area, std::vector<size_t>* repeats = nullptr);

/** The most points resamplePolyline and subdividePolyline produce (a cap against
    stroke lists whose length or count would otherwise exhaust memory).
*/
constexpr size_t maxResampledPoints = (size_t) 1 << 22;

/** out receives count points per segment of source (p[i-1] + (p[i] - p[i-1]) * j / count
    for j = 1..count, so each segment ends on its end point); the first point is not
    in out. count <= 1 copies source. count is limited to 32767 and so that out holds
    at most maxResampledPoints.
*/
void subdividePolyline (const SxPointList& source, SxPointList& out, int count);

/** Clears destination and fills it with copies of source's points. */
void copyPoints (SxPointList& destination, const SxPointList& source);

/** Removes points at turns of 90 degrees or more (smoothing up to three points on
    either side) and points closer than 4 pixels to their predecessor, in one pass.
    Returns the index at which the pass stopped (n - 1 for lists of two points or fewer).
*/
int removeSharpTurns (SxPointList& points);

/** Draws the polyline (thinned to 1-pixel spacing) in opaque white with one-pixel
    lines; the stretch from the first to the second point is not drawn.
*/
void drawPolyline (const SxPointList& points, SxImageRgbaBytes& image);

/** As drawPolyline, setting mask bytes to 255. */
void drawPolylineMask (const SxPointList& points, SxImageAlphaByte& mask);

/** Sets the mask bytes strictly inside the polygon to value, row by row (scanline
    edge table; crossing pixels themselves are not set). Closes the caller's list in
    place when its first and last points differ. Pixels outside the mask are never
    touched; an empty list draws nothing.
*/
void fillPolygon (SxPointList& points, SxImageAlphaByte& mask, uint8_t value);

/** Separating-axis test of two convex polygons: false when the normal of some edge of
    either polygon separates their vertices, true otherwise. An empty list against a
    non-empty one gives false; two empty lists give true.
*/
bool polygonsOverlap (const SxPointList& a, const SxPointList& b);

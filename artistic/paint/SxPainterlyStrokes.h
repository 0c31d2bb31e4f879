#pragma once

#include "artistic/paint/SxPainterlyGrid.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>

//==============================================================================
/*
    The painterly strokes: the entry renderPainterlyStrokes, the stroke polygons of the
    relocated grid (artistic/paint/SxPainterlyGrid.h), the split of a stroke that
    straddles an edge, and the two painters: the flat painter fills a stroke with one
    colour, the source painter repaints the picture under it with edge lighting.

    Polygons are scanned into spans per sub-row (ss x ss sub-samples per pixel, ss = 3
    with supersampling, else 1) from their vertices truncated to whole pixels: sub-rows
    trunc (min y) ss .. trunc (max y) ss - 1; an edge (x_a, y_a)-(x_b, y_b) (times ss,
    y_a < y_b) widens the span of each sub-row y in y_a .. y_b - 1 by the truncation of
    x_a + (x_b - x_a) / (y_b - y_a) (y - y_a + 0.5) (single precision); sub-pixels x with
    span minimum <= x < span maximum add 255 to their pixel, whose coverage J is the sum
    / ss^2. A polygon with a vertex that is not finite, or beyond +-2^24, paints nothing.

    The stroke work runs in the order of the cells on the calling thread: strokes read
    the picture earlier strokes painted, and the random draws follow that order.
*/

/** A stroke: up to 12 vertices. */
struct StrokePolygon
{
    static constexpr int maxVertices = 12;

    int count = 0;
    float x[maxVertices] {};
    float y[maxVertices] {};

    /** Appends a vertex; beyond the twelfth it is dropped. */
    void add (float px, float py) noexcept;

    /** The average of the vertices. */
    void centre (float& cx, float& cy) const noexcept;
};

/** The mean gradient of a stroke (see strokeGradientStats). */
struct StrokeGradientStats
{
    float meanGx = 0.0f, meanGy = 0.0f;
    float meanX = 0.0f, meanY = 0.0f;
};

/**
    Paints the picture over with strokes on a square grid: the mask (when given and of
    the picture's size; otherwise it is not used) is cleared, the settings start from
    their initial values with cellSize = max (cellSize, 4), strokeGap, detail (0..1) and
    outlineOnly as given, squares, no supersampling and no tone variation; then the
    gradient field, the grid over the whole picture, its relocation and the strokes
    (paintStrokeCells). With outlineOnly every stroke pixel becomes opaque black and the
    gaps between strokes keep the picture; otherwise each stroke takes its average
    colour. The mask receives 255 under every stroke. Equal calls give equal pictures;
    calls may run at once on different pictures. Any thread.
*/
void renderPainterlyStrokes (SxImageRgbaBytes& image, SxImageAlphaByte* mask, int cellSize, int strokeGap,
                             float detail, bool outlineOnly);

/**
    Paints every cell of the context's grid, cell rows -1 .. rows - 1 and within them
    cell columns -1 .. columns - 1. With n = (rows + 1) (columns + 1) and threshold =
    trunc (n toneVariation), the k-th cell (k from 1) varies its tone when
    threshold > randomAt (k, 0) n. Per grid type (o the cell's first point, N the points
    per cell, S the stride), in this order:
    - squares: P(o), P(o+1), P(o+S+1), P(o+S);
    - hexagons: P(o), P(o+1), P(o+2), P(o+S+1), P(o+S), P(o+3), then the hexagon between
      cells P(o+2), P(o+N+3), P(o+S+N), P(o+S+N+3), P(o+S+2), P(o+S+1);
    - octagons: P(o) .. P(o+7); the centre gap P(o+3), P(o+N+6), P(o+N+5), P(o+S+N),
      P(o+S+N+7), P(o+S+2), P(o+S+1), P(o+4); the right strip P(o+2), P(o+N+7), P(o+N+6),
      P(o+3) and the lower strip P(o+5), P(o+4), P(o+S+1), P(o+S) (the strips never split);
    - triangles: P(o), P(o+N), P(o+1); P(o+1), P(o+N), P(o+N+1); P(o+1), P(o+S+N), P(o+S);
      P(o+1), P(o+N+1), P(o+S+N).
    The grid must have been built (and the picture be the one the maps were made from).
*/
void paintStrokeCells (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const PainterlyBox& box,
                       PainterlyStrokeContext& context);

/**
    One stroke: offset = d x 127, where d is a draw when the tone varies (else 0), negated
    when a second draw u (always taken) has 2u exactly 0. With the gradient statistics
    and strength = |mean gradient - (128, 128)|, a stroke whose strength exceeds 5.5,
    whose split is allowed and whose strong pixels centre within a quarter cell of its
    vertices' centre (2 distance / cellSize < 0.5) is painted split, any other whole.
*/
void paintStroke (const StrokePolygon& polygon, bool splitAllowed, SxImageRgbaBytes& image, SxImageAlphaByte* mask,
                  bool toneVariation, const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context);

/** The stroke whole: the flat painter's colour is strokeAverageColour with the offset,
    then the polygon shrinks about its centre by the shrink factor and is painted (flat
    painter when flatColour is set, else the source painter). */
void paintWholeStroke (const StrokePolygon& polygon, SxImageRgbaBytes& image, SxImageAlphaByte* mask, float offset,
                       const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context);

/** The stroke in two halves on either side of the line through its centre across the
    mean gradient g (unit): the parts where g . (p - centre) <= -t and >= t, with
    t = strokeGap / (2 shrink), clipped Sutherland-Hodgman style (at most 12 vertices
    each); the band between them stays unpainted. Each half with vertices takes its own
    average colour, shrinks about the whole stroke's centre and is painted, first half
    first. */
void paintSplitStroke (const StrokePolygon& polygon, SxImageRgbaBytes& image, SxImageAlphaByte* mask, float offset,
                       const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context,
                       const StrokeGradientStats& stats);

/** Over the pixels the polygon covers inside the box (one sample per pixel): with k
    pixels and h of them of magnitude above 5.5, the means of gx, gy, column and row of
    those h when h / k > 0.1; otherwise gx = gy = 128 at (0, 0); all 0 when k = 0. */
StrokeGradientStats strokeGradientStats (const StrokePolygon& polygon, PainterlyStrokeContext& context, const PainterlyBox& box);

/** The average of each of the four bytes over the picture's pixels the polygon covers
    inside the box (one sample per pixel): clamp (trunc (sum / count + offset)) with an
    integer division. Without a covered pixel the colour passed in is returned. */
uint32_t strokeAverageColour (const StrokePolygon& polygon, const SxImageRgbaBytes& image, float offset,
                              const PainterlyBox& box, PainterlyStrokeContext& context, uint32_t colour);

/** Each vertex becomes centre + (vertex - centre) x factor. */
void scalePolygonAbout (StrokePolygon& polygon, float cx, float cy, float factor) noexcept;

/**
    The flat painter. The polygon is first filled into the mask (when given) with
    fillPolygonAlpha at 255. Then for each covered pixel (J > 0) with the lighting K:
    without a buffer the picture's pixel becomes opaque black with outlineOnly, else the
    colour b; with a buffer its pixel gets per byte (J s + (255 - J) shadow) / 255 where
    s = b + trunc ((highlight - b) K) for K >= 0, else b + trunc ((b - shadow) K).
*/
void fillStrokeFlat (const StrokePolygon& polygon, SxImageRgbaBytes& image, SxImageAlphaByte* mask, uint32_t colour,
                     const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context);

/** The source painter: each covered pixel m becomes per byte shadow + ((J (clamp (trunc
    (L + offset)) - shadow)) >> 8) with L = m + trunc ((highlight - m) K) for K >= 0, else
    m + trunc ((m - shadow) K); into the buffer when one is given, else back into the
    picture (so later strokes see it). */
void fillStrokeShaded (const StrokePolygon& polygon, SxImageRgbaBytes& image, float offset, const PainterlyBox& box,
                       uint32_t* buffer, PainterlyStrokeContext& context);

/** The edge from (previousX, previousY) to (x, y): end point (x, y), unit normal
    (previousY - y, x - previousX) / length ((0, 0) for no length), light term
    normal . light vector. */
void setStrokeEdge (StrokeEdge& edge, int previousX, int previousY, int x, int y, const PainterlyStrokeContext& context) noexcept;

/** K = 0.25 x the sum over the edges of w x light term, with e the distance of (x, y)
    from the edge's line (shortened by a draw times itself when randomFalloff is 1) and
    w = 1 for e < 1, 1 - e / lightFalloff for e <= lightFalloff, else 0. */
float edgeLightTerm (const StrokeEdge* edges, int count, float x, float y, PainterlyStrokeContext& context) noexcept;

/** Widens the spans of the sub-rows firstRow .. firstRow + rowCount - 1 that the edge
    crosses (see above); rows outside that range are not touched. */
void scanEdgeSpans (int xa, int ya, int xb, int yb, int firstRow, int rowCount, int* spanMin, int* spanMax) noexcept;

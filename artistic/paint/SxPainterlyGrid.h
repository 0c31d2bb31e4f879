#pragma once

#include "core/base/SxRandom.h"
#include "core/image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

//==============================================================================
/*
    The painterly stroke renderer repaints a picture as a mosaic of polygonal strokes:
    a grid of cells (squares, hexagons, octagons or triangles) whose corner points are
    pulled toward strong edges of the picture, each cell painted as one stroke (or two,
    split along an edge) in its average colour. This file holds the settings, the
    context of one render, the gradient field and the grids with their relocation;
    artistic/paint/SxPainterlyStrokes.h paints the strokes.

    A render owns its context: the settings it was given, its maps and grid, and the
    counter of its random draws (from 0, each draw increments it and takes
    randomAt (generator, counter, 0)), so renders repeat exactly and may run at once.
    Any thread, one context and one picture per thread.
*/

/** The renderer's settings, with their initial values. */
struct PainterlyStrokeSettings
{
    float cellSize = 15.0f;        ///< cell size in pixels (at least 4 when used)
    float lightFalloff = 4.0f;     ///< distance over which a stroke edge's lighting fades
    float strokeGap = 1.0f;        ///< gap between neighbouring strokes and split halves
    float detail = 0.65f;          ///< 0..1; a point moves within (1 - detail) x cell size
    int splitStrokes = 1;          ///< non-zero lets a stroke across an edge split in two
    float lightAngle = 135.0f;     ///< direction of the stroke-edge lighting, degrees
    float toneVariation = 0.2f;    ///< fraction of cells whose stroke gets a random brightness
    bool supersample = true;       ///< 3 x 3 sub-samples per pixel when painting
    int flatColour = 1;            ///< non-zero: average colour (flat painter); zero: source painter
    int gridType = 1;              ///< 0 squares, 1 hexagons, 2 octagons, 3 triangles
    int randomFalloff = 0;         ///< 1 shortens each edge-lighting distance by a random fraction
    bool outlineOnly = true;       ///< the flat painter writes opaque black instead of the colour

    /** The largest cell size used: bigger cells act as this size. */
    static constexpr float maxCellSize = 65536.0f;

    /** The settings as the renderer uses them: any float that is not finite takes its
        initial value, detail is limited to 0..1 and the cell size to 4..maxCellSize. */
    PainterlyStrokeSettings sanitised() const noexcept;
};

/** A box of pixels: columns x0 .. x1 - 1 and rows y0 .. y1 - 1. */
struct PainterlyBox
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/** One edge of a stroke polygon: its end point (whole pixels), unit normal and the light
    term normal . light. */
struct StrokeEdge
{
    int x = 0, y = 0;
    float nx = 0.0f, ny = 0.0f;
    float light = 0.0f;
};

/** Everything one render works with. */
struct PainterlyStrokeContext
{
    static constexpr int maxEdges = 12;

    /** Takes the settings (sanitised). */
    explicit PainterlyStrokeContext (const PainterlyStrokeSettings& settings = {});

    PainterlyStrokeSettings settings;

    float lightX = 0.0f, lightY = 0.0f;   ///< (-cos (lightAngle), sin (lightAngle))
    float shrink = 1.0f;                  ///< 0.5 when strokeGap > cellSize / 2, else 1 - strokeGap / cellSize

    int width = 0, height = 0;            ///< size of the maps
    std::vector<uint8_t> gx, gy, magnitude;

    std::vector<float> points;            ///< x, y pairs; see point()
    int rows = 0, columns = 0;            ///< cells without the border
    int borderRows = 1, borderColumns = 1;
    int pointsPerCell = 1;                ///< 1, 4, 8 or 2 by grid type
    int stride = 0;                       ///< points per grid row: (columns + 2) x pointsPerCell

    uint32_t shadowColour = 0;            ///< A, R, G, B all 0
    uint32_t highlightColour = 0xffffffffu;

    StrokeEdge edges[maxEdges];
    int edgeCount = 0;

    SxSeededRandom generator;
    uint32_t drawCounter = 0;

    /** Scratch rows of the polygon scan (kept between strokes). */
    std::vector<int> spanMin, spanMax, coverage;

    /** The next random draw: increments the counter, then randomAt (counter, 0). */
    float nextDraw() noexcept;

    /** Grid point i (its x; y follows), addressed from the point of cell (-1, -1): cell
        (r, c) starts at r x stride + c x pointsPerCell. */
    float* point (int index) noexcept;

    /** The light vector and shrink factor from the settings. */
    void prepareLighting() noexcept;
};

/**
    Fills gx, gy and magnitude (the picture's size) with integer Gaussian derivative
    filters of sigma 1, radius 3: Gaussian taps 2, 34, 154, 255, 154, 34, 2 (sum 635),
    derivative taps -8, -69, -154, 0, 154, 69, 8 (normaliser 462), applied as weights of
    the pixels at offsets -3..3 (so a rise to the right or downward is positive), taps
    beyond a line's ends taking its end pixel, each sum divided by its normaliser toward
    zero. The horizontal image filters each column with the Gaussian (clamped to 0..255),
    then each row with the derivative (+ 128, clamped); the vertical one columns with the
    derivative (+ 128, clamped), then rows with the Gaussian (clamped); each of A, R, G, B
    alone. gx and gy take, per pixel, the channel farthest from 128 (the earlier of A, R,
    G, B on ties); magnitude = trunc (sqrt ((gx - 128)^2 + (gy - 128)^2)), and 5 on the
    picture's outer rows and columns. Rows are split over the shared pool.
*/
void computeGradientField (const SxImageRgbaBytes& image, PainterlyStrokeContext& context);

/**
    The grids over the box (x0, y0)-(x1, y1), with c the cell size (single precision);
    cells run over rows -1..rows and columns -1..columns:
    - squares: k = trunc (c); rows (k + H - 1) / k, columns (k + W - 1) / k; one point
      per cell at (x0 + k / 2 + k j, y0 + k / 2 + k i);
    - hexagons: g = c sqrt 3; rows trunc ((H + c - 1) / c), columns trunc ((W + 2g - 1) / g);
      with f = c / 2, s = f / sqrt 3, X = j g + x0 + s, Y = i c + y0: (X, Y), (X + 2s, Y),
      (X + 3s, Y + f), (X - s, Y + f);
    - octagons: f = c / (1 + sqrt 2), g = c + f; rows trunc ((H + g - 1) / g), columns
      trunc ((W + 2g - 1) / g); with v = f / sqrt 2, X = j g + x0, Y = i g + y0: (X, Y),
      (X + f, Y), (X + f + v, Y + v), (X + f + v, Y + v + f), (X + f, Y + 2v + f),
      (X, Y + 2v + f), (X - v, Y + v + f), (X - v, Y + v);
    - triangles: h = c sqrt 3 / 2; rows trunc ((H + 2h - 1) / (2h)), columns
      trunc ((W + c - 1) / c); with X = j c + x0, Y = 2h i + y0: (X, Y), (X + c / 2, Y + h).
    An empty box gives no cells.
*/
void buildSquareGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context);
void buildHexagonGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context);
void buildOctagonGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context);
void buildTriangleGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context);

/** The builder of the settings' grid type (any type outside 0..3 builds squares). */
void buildStrokeGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context);

/**
    Moves every grid point (rows -1..rows, cells -1..columns, point by point) to the
    strongest edge near it: win = (1 - detail) x trunc (cellSize), half = trunc (win / 2);
    two draws r1, r2 give the starting choice (trunc (x + trunc (r1 - win / 2)),
    trunc (y + trunc (r2 - win / 2))); over the window of columns trunc (x - half) ..
    that + trunc (win) and rows likewise (inclusive, each clamped into the box), scanned
    rows top to bottom and columns left to right from the magnitude at its top-left
    corner, a strictly greater magnitude takes the choice. The point becomes the choice.
    The maps must have been computed over a picture that holds the box.
*/
void relocateGridPoints (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context);

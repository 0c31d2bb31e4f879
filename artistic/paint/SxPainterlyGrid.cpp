/*
 * Turns a picture into gradient maps, lays out a lattice of stroke points over a box, and pulls
 * those points towards strong edges. The stages communicate through one PainterlyStrokeContext:
 * the gradient step fills its maps, a grid builder replaces its points and their layout, and
 * relocation reads the magnitudes and rewrites the points in place. Relocation therefore needs
 * both earlier stages, and the maps must describe the picture whose coordinates the box uses.
 * Settings are sanitised again where they are used, so changing them between stages cannot bring
 * in a zero cell size.
 */
#include "artistic/paint/SxPainterlyGrid.h"

#include "core/base/SxParallel.h"
#include "core/geometry/SxRaster.h"
#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cmath>

namespace
{
// Integer smoothing and slope filters, each applied along one axis at a time. The smoothing
// divisor is the plain sum of its taps, so a constant input keeps its value. The slope taps cancel
// to 0, so their divisor is the sum of absolute values: a full step gives 231 * 255 / 462 = 127
// after truncation, which still fits a byte around 128.
constexpr int gaussianTaps[7] = { 2, 34, 154, 255, 154, 34, 2 };
constexpr int gaussianSum = 635;
constexpr int derivativeTaps[7] = { -8, -69, -154, 0, 154, 69, 8 };
constexpr int derivativeSum = 462;

inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** The channel of the four (A, R, G, B) farthest from 128; the earlier on ties. */
inline int strongestChannel (const int values[4]) noexcept
{
    // Holds the channel's value, not its index; the distance from 128 is compared without sign, so
    // 100 beats 150.
    int best = values[0];

    for (int c = 1; c < 4; ++c)
        if (std::abs (values[c] - 128) > std::abs (best - 128))
            best = values[c];

    return best;
}

/** Sets up the point storage of a grid with rows x columns cells plus the border. */
void allocateGrid (PainterlyStrokeContext& context, int rows, int columns, int pointsPerCell)
{
    // The border is one cell on each side, hence the + 2 in both directions. Stride counts points,
    // not floats: 3 columns of 4 points give (3 + 2) * 4 = 20, and the final factor of 2 in the
    // storage makes room for x and y. Even a grid of 0 x 0 keeps its border cells.
    context.rows = std::max (rows, 0);
    context.columns = std::max (columns, 0);
    context.borderRows = 1;
    context.borderColumns = 1;
    context.pointsPerCell = pointsPerCell;
    context.stride = (context.columns + 2) * pointsPerCell;
    context.points.assign ((size_t) (context.rows + 2) * (size_t) context.stride * 2, 0.0f);
}

/** Calls place (i, j, out) for every cell (-1..rows, -1..columns); out takes the cell's
    points as x, y pairs. */
template <typename Place>
void forEachCell (PainterlyStrokeContext& context, Place&& place)
{
    for (int i = -1; i <= context.rows; ++i)
        for (int j = -1; j <= context.columns; ++j)
            place (i, j, context.point (i * context.stride + j * context.pointsPerCell));
}

inline bool isEmptyBox (int x0, int y0, int x1, int y1) noexcept
{
    return x1 <= x0 || y1 <= y0;
}

/** Row counts from float divisions: trunc (v), limited to a count a grid can hold. */
inline int cellCount (float v) noexcept
{
    // Clamping comes before the cast because converting a float beyond the int range is undefined.
    return (int) std::clamp (v, 0.0f, 1.0e7f);
}
} // namespace

//==============================================================================
PainterlyStrokeSettings PainterlyStrokeSettings::sanitised() const noexcept
{
    const PainterlyStrokeSettings initial;
    PainterlyStrokeSettings s = *this;
    // Non-finite values are replaced first, since a clamp would let NaN through. The lower limit
    // of 4 keeps the later divisions by the cell size valid.
    s.cellSize = std::clamp (finiteOr (cellSize, initial.cellSize), 4.0f, maxCellSize);
    s.lightFalloff = finiteOr (lightFalloff, initial.lightFalloff);
    s.strokeGap = finiteOr (strokeGap, initial.strokeGap);
    s.detail = std::clamp (finiteOr (detail, initial.detail), 0.0f, 1.0f);
    s.lightAngle = finiteOr (lightAngle, initial.lightAngle);
    s.toneVariation = finiteOr (toneVariation, initial.toneVariation);
    return s;
}

PainterlyStrokeContext::PainterlyStrokeContext (const PainterlyStrokeSettings& s)
    : settings (s.sanitised())
{
    prepareLighting();
}

float PainterlyStrokeContext::nextDraw() noexcept
{
    // The counter advances before use, so successive calls read successive positions and the order
    // of calls decides which point gets which number.
    ++drawCounter;
    return randomAt (generator, (int) drawCounter, 0);
}

float* PainterlyStrokeContext::point (int index) noexcept
{
    // Index 0 is the first point of cell (0, 0). Skipping one border row and one border cell lets
    // cell (-1, -1), at index -stride - pointsPerCell, land on the first float of the storage.
    return points.data() + (ptrdiff_t) (index + stride + pointsPerCell) * 2;
}

void PainterlyStrokeContext::prepareLighting() noexcept
{
    // The light direction and shrink are cached here, so a later change to the angle, gap or cell
    // size needs another call to take effect.
    settings = settings.sanitised();
    const float radians = settings.lightAngle * 3.14159265358979f / 180.0f;
    lightX = -std::cos (radians);
    lightY = std::sin (radians);
    // The scale falls with the gap and stops at one half: with a cell of 20, a gap of 5 gives
    // 0.75, and a gap of 10 or more gives 0.5.
    shrink = settings.strokeGap > settings.cellSize / 2.0f ? 0.5f : 1.0f - settings.strokeGap / settings.cellSize;
}

//==============================================================================
void computeGradientField (const SxImageRgbaBytes& image, PainterlyStrokeContext& context)
{
    const int w = image.width, h = image.height;
    context.width = std::max (w, 0);
    context.height = std::max (h, 0);
    const size_t count = (size_t) context.width * (size_t) context.height;
    // 128 stands for zero slope in both direction maps, so an empty picture leaves consistent,
    // empty maps.
    context.gx.assign (count, 128);
    context.gy.assign (count, 128);
    context.magnitude.assign (count, 0);

    if (image.isEmpty())
        return;

    // Bands only read the picture and write their own rows of the maps, and the scratch rows
    // belong to one band, so no locking is needed.
    parallelForRows (h, (int64_t) w * 16, [&] (int rowBegin, int rowEnd)
                     {
        // One row of each column-filtered image (four channels per pixel), then the row filter.
        std::vector<int> smoothed ((size_t) w * 4), derived ((size_t) w * 4);

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                for (int c = 0; c < 4; ++c)
                {
                    int gaussian = 0, derivative = 0;

                    for (int i = -3; i <= 3; ++i)
                    {
                        // Rows beyond the picture repeat the edge row, which keeps the tap sums
                        // valid at the top and bottom.
                        const int row = std::clamp (y + i, 0, h - 1);
                        const int v = (int) ((image.getLinePointer (row)[x] >> (8 * c)) & 0xffu);
                        gaussian += gaussianTaps[i + 3] * v;
                        derivative += derivativeTaps[i + 3] * v;
                    }

                    smoothed[(size_t) x * 4 + (size_t) c] = std::clamp (gaussian / gaussianSum, 0, 255);
                    derived[(size_t) x * 4 + (size_t) c] = std::clamp (derivative / derivativeSum + 128, 0, 255);
                }
            }

            for (int x = 0; x < w; ++x)
            {
                // Each direction takes the slope along its own axis and smoothing along the other:
                // horizontal differentiates the smoothed row, vertical smooths the differentiated
                // one.
                int horizontal[4], vertical[4];

                for (int c = 0; c < 4; ++c)
                {
                    int derivative = 0, gaussian = 0;

                    for (int i = -3; i <= 3; ++i)
                    {
                        const size_t at = (size_t) std::clamp (x + i, 0, w - 1) * 4 + (size_t) c;
                        derivative += derivativeTaps[i + 3] * smoothed[at];
                        gaussian += gaussianTaps[i + 3] * derived[at];
                    }

                    horizontal[c] = std::clamp (derivative / derivativeSum + 128, 0, 255);
                    // No 128 is added here because derived already carries it, and smoothing
                    // preserves it: 128 * 635 / 635 = 128.
                    vertical[c] = std::clamp (gaussian / gaussianSum, 0, 255);
                }

                const int gxValue = strongestChannel (horizontal), gyValue = strongestChannel (vertical);
                const size_t i = (size_t) y * (size_t) w + (size_t) x;
                context.gx[i] = (uint8_t) gxValue;
                context.gy[i] = (uint8_t) gyValue;

                const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                const int dx = gxValue - 128, dy = gyValue - 128;
                // Pixels on the picture's edge get a fixed small magnitude instead of a measured
                // one. Elsewhere each difference lies within -127 .. 127, so the root is at most
                // 179 and fits the byte.
                context.magnitude[i] = border ? (uint8_t) 5 : (uint8_t) (int) std::sqrt ((float) (dx * dx + dy * dy));
            }
        } });
}

//==============================================================================
void buildSquareGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context)
{
    const int k = (int) context.settings.sanitised().cellSize;
    const bool empty = isEmptyBox (x0, y0, x1, y1);
    // Integer division rounded up, so a partial cell still counts: height 45 with k = 20 gives 64
    // / 20 = 3 rows. The single point is the cell's centre.
    allocateGrid (context, empty ? 0 : (k + (y1 - y0) - 1) / k, empty ? 0 : (k + (x1 - x0) - 1) / k, 1);

    forEachCell (context, [&] (int i, int j, float* out)
                 {
        out[0] = (float) (x0 + k / 2 + k * j);
        out[1] = (float) (y0 + k / 2 + k * i); });
}

void buildHexagonGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context)
{
    // Hexagons of height c and side 2s repeat every g = 6s across. A cell stores only four
    // vertices; the outlines are completed with points of neighbouring cells, which is why the
    // border cells must be filled too.
    const float c = context.settings.sanitised().cellSize;
    const float g = c * std::sqrt (3.0f);
    const bool empty = isEmptyBox (x0, y0, x1, y1);
    const auto H = (float) (y1 - y0), W = (float) (x1 - x0);
    allocateGrid (context, empty ? 0 : cellCount ((H + c - 1.0f) / c), empty ? 0 : cellCount ((W + 2.0f * g - 1.0f) / g), 4);

    const float f = c / 2.0f, s = f / std::sqrt (3.0f);

    forEachCell (context, [&] (int i, int j, float* out)
                 {
        // The shift by s puts the leftmost vertex of column 0, X - s, exactly on x0.
        const float X = (float) j * g + (float) x0 + s, Y = (float) i * c + (float) y0;
        const float xy[8] = { X, Y, X + 2.0f * s, Y, X + 3.0f * s, Y + f, X - s, Y + f };
        std::copy (xy, xy + 8, out); });
}

void buildOctagonGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context)
{
    const float c = context.settings.sanitised().cellSize;
    // f is the side of a regular octagon c wide, and the pitch g leaves a gap of f between
    // neighbours. For c = 20, f is about 8.28 and g about 28.28.
    const float f = c / (1.0f + std::sqrt (2.0f)), g = c + f;
    const bool empty = isEmptyBox (x0, y0, x1, y1);
    const auto H = (float) (y1 - y0), W = (float) (x1 - x0);
    allocateGrid (context, empty ? 0 : cellCount ((H + g - 1.0f) / g), empty ? 0 : cellCount ((W + 2.0f * g - 1.0f) / g), 8);

    const float v = f / std::sqrt (2.0f);

    forEachCell (context, [&] (int i, int j, float* out)
                 {
        const float X = (float) j * g + (float) x0, Y = (float) i * g + (float) y0;
        // The eight vertices run around the outline from the left end of the top side; f + 2v
        // equals c, so the shape is as tall as it is wide.
        const float xy[16] = { X, Y, X + f, Y, X + f + v, Y + v, X + f + v, Y + v + f,
                               X + f, Y + 2.0f * v + f, X, Y + 2.0f * v + f, X - v, Y + v + f, X - v, Y + v };
        std::copy (xy, xy + 16, out); });
}

void buildTriangleGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context)
{
    const float c = context.settings.sanitised().cellSize;
    // h is the height of an equilateral triangle of side c. One cell covers two lattice rows, the
    // second shifted by half a side: for c = 20 its point lies 10 right and about 17.32 down.
    const float h = c * std::sqrt (3.0f) / 2.0f;
    const bool empty = isEmptyBox (x0, y0, x1, y1);
    const auto H = (float) (y1 - y0), W = (float) (x1 - x0);
    allocateGrid (context, empty ? 0 : cellCount ((H + 2.0f * h - 1.0f) / (2.0f * h)), empty ? 0 : cellCount ((W + c - 1.0f) / c), 2);

    forEachCell (context, [&] (int i, int j, float* out)
                 {
        const float X = (float) j * c + (float) x0, Y = 2.0f * h * (float) i + (float) y0;
        out[0] = X;
        out[1] = Y;
        out[2] = X + c / 2.0f;
        out[3] = Y + h; });
}

void buildStrokeGrid (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context)
{
    switch (context.settings.gridType)
    {
        case 1: buildHexagonGrid (x0, y0, x1, y1, context); break;
        case 2: buildOctagonGrid (x0, y0, x1, y1, context); break;
        case 3: buildTriangleGrid (x0, y0, x1, y1, context); break;
        // Any type other than 1, 2 or 3 falls back to squares.
        default: buildSquareGrid (x0, y0, x1, y1, context); break;
    }
}

//==============================================================================
void relocateGridPoints (int x0, int y0, int x1, int y1, PainterlyStrokeContext& context)
{
    // The window never leaves the box nor the maps.
    const int right = std::min (x1, context.width) - 1, bottom = std::min (y1, context.height) - 1;
    const int left = std::max (x0, 0), top = std::max (y0, 0);

    // Besides skipping useless work, this guarantees ordered limits for the clamps below and at
    // least one valid map pixel. No draws are consumed on this path.
    if (right < left || bottom < top || context.points.empty())
        return;

    const auto settings = context.settings.sanitised();
    // The search window shrinks as detail grows: a cell of 20 with detail 0.5 searches 10 pixels,
    // from x - 5 to x + 5 inclusive, while detail 1 leaves a single pixel.
    const float win = (1.0f - settings.detail) * (float) (int) settings.cellSize;
    const int half = (int) (win / 2.0f), span = (int) win;

    auto magnitudeAt = [&] (int x, int y) { return context.magnitude[(size_t) y * (size_t) context.width + (size_t) x]; };

    for (int i = -1; i <= context.rows; ++i)
    {
        for (int j = -1; j <= context.columns; ++j)
        {
            float* cell = context.point (i * context.stride + j * context.pointsPerCell);

            for (int k = 0; k < context.pointsPerCell; ++k)
            {
                float& x = cell[2 * k];
                float& y = cell[2 * k + 1];
                // Two draws are taken for each point, border cells included, whether or not they
                // end up used, so the sequence does not depend on the picture's content.
                const float r1 = context.nextDraw(), r2 = context.nextDraw();

                int choiceX = truncCoordinate ((double) (x + (float) truncCoordinate ((double) r1 - (double) win / 2.0)));
                int choiceY = truncCoordinate ((double) (y + (float) truncCoordinate ((double) r2 - (double) win / 2.0)));

                const int startX = truncCoordinate ((double) (x - (float) half));
                const int startY = truncCoordinate ((double) (y - (float) half));
                // Both ends are clamped, so a window lying wholly outside collapses onto the
                // nearest permitted column or row instead of becoming empty.
                const int firstColumn = std::clamp (startX, left, right), lastColumn = std::clamp (startX + span, left, right);
                const int firstRow = std::clamp (startY, top, bottom), lastRow = std::clamp (startY + span, top, bottom);

                // The first corner sets the mark to beat. Only a strictly larger magnitude
                // replaces the drawn position, so in a flat area that position stands, and among
                // equal maxima the first in row order wins.
                int best = magnitudeAt (firstColumn, firstRow);

                for (int row = firstRow; row <= lastRow; ++row)
                    for (int column = firstColumn; column <= lastColumn; ++column)
                        if (const int m = magnitudeAt (column, row); m > best)
                        {
                            best = m;
                            choiceX = column;
                            choiceY = row;
                        }

                x = (float) choiceX;
                y = (float) choiceY;
            }
        }
    }
}

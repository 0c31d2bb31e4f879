/*
 * Repaints a picture with polygon strokes taken from a grid whose points have been pulled toward
 * strong edges. The entry point measures gradients, builds and relocates the grid, then walks the
 * cells; each stroke is judged for splitting, given its colour, shrunk and filled. Measuring and
 * filling share one polygon scan, which hands covered pixels to a callback. The context carries
 * the maps, grid points, edge table, scratch rows and draw counter between these steps, so the
 * gradient maps and grid must be ready before cells are painted. Strokes change the picture that
 * later strokes read, which makes their order part of the result.
 */
#include "artistic/paint/SxPainterlyStrokes.h"

#include "artistic/regions/SxRegionLabels.h"
#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/** Vertices beyond this are refused: far outside any picture, and their truncated
    multiples of 3 still fit an int. */
constexpr float vertexLimit = 16777216.0f;

// Must hold before vertices are cast to int, since converting an out-of-range float is undefined.
// At the limit, 3 x 16777216 = 50331648 still fits.
bool isPaintable (const StrokePolygon& polygon) noexcept
{
    if (polygon.count < 1 || polygon.count > StrokePolygon::maxVertices)
        return false;

    // Written as a negated "<=" so that a NaN coordinate, for which each comparison is false, is
    // refused along with infinities and large values.
    for (int i = 0; i < polygon.count; ++i)
        if (! (std::abs (polygon.x[i]) <= vertexLimit && std::abs (polygon.y[i]) <= vertexLimit))
            return false;

    return true;
}

/** The box limited to a width x height raster. */
PainterlyBox clipped (const PainterlyBox& box, int width, int height) noexcept
{
    // Boxes that miss the raster come out with x0 >= x1 or y0 >= y1, which the scan treats as
    // nothing to visit.
    return { std::max (box.x0, 0), std::max (box.y0, 0), std::min (box.x1, width), std::min (box.y1, height) };
}

/**
    The polygon scan: visit (x, y, J) for every pixel inside the box that the polygon
    covers (J > 0), rows top to bottom, columns left to right. Spans are kept only for
    the sub-rows of the box's rows and coverage only for its columns: no edge reaches
    beyond the polygon's own box, so nothing outside them could add to a visited pixel.
*/
template <typename Visit>
void scanPolygon (const StrokePolygon& polygon, int ss, const PainterlyBox& box, PainterlyStrokeContext& context, Visit&& visit)
{
    // The spans and coverage live in the context and are in use while visit runs, so a visitor
    // must not start another scan with the same context.
    if (! isPaintable (polygon))
        return;

    int tx[StrokePolygon::maxVertices], ty[StrokePolygon::maxVertices];
    float minX = polygon.x[0], maxX = polygon.x[0], minY = polygon.y[0], maxY = polygon.y[0];

    for (int i = 0; i < polygon.count; ++i)
    {
        tx[i] = (int) polygon.x[i];
        ty[i] = (int) polygon.y[i];
        minX = std::min (minX, polygon.x[i]);
        maxX = std::max (maxX, polygon.x[i]);
        minY = std::min (minY, polygon.y[i]);
        maxY = std::max (maxY, polygon.y[i]);
    }

    // The last column and row are exclusive. A square from (2, 2) to (5, 5) covers pixels 2, 3 and
    // 4 in both directions, so two squares that share an edge do not both paint it.
    const int X = (int) minX, Y = (int) minY, lastX = (int) maxX, lastY = (int) maxY;
    const int rowFirst = std::max (Y, box.y0), rowEnd = std::min (lastY, box.y1);
    const int columnFirst = std::max (X, box.x0), columnEnd = std::min (lastX, box.x1);

    if (rowFirst >= rowEnd || columnFirst >= columnEnd)
        return;

    const int subFirst = rowFirst * ss, subCount = (rowEnd - rowFirst) * ss;
    // Spans start inverted, minimum at the far right and maximum at the far left, so a sub-row
    // that no edge crosses stays empty. One span per sub-row also means that a notch in a concave
    // polygon is filled across.
    context.spanMin.assign ((size_t) subCount, lastX * ss);
    context.spanMax.assign ((size_t) subCount, X * ss);

    for (int i = 0; i < polygon.count; ++i)
    {
        const int previous = i == 0 ? polygon.count - 1 : i - 1;
        // Vertices are truncated to whole pixels first and multiplied by ss afterwards, so
        // supersampling smooths slanted edges but does not place corners at fractions of a pixel.
        scanEdgeSpans (tx[previous] * ss, ty[previous] * ss, tx[i] * ss, ty[i] * ss, subFirst, subCount,
                       context.spanMin.data(), context.spanMax.data());
    }

    const int firstSubColumn = columnFirst * ss, endSubColumn = columnEnd * ss;
    // The data pointer is taken after the resize because growing the vector may move its storage.
    // Old contents don't matter, as the buffer is zeroed for each pixel row.
    context.coverage.resize ((size_t) (endSubColumn - firstSubColumn));
    int* coverage = context.coverage.data();

    for (int y = rowFirst; y < rowEnd; ++y)
    {
        std::fill (context.coverage.begin(), context.coverage.end(), 0);

        for (int s = 0; s < ss; ++s)
        {
            const size_t sub = (size_t) ((y - rowFirst) * ss + s);
            // Spans cover the polygon's full width, so they are cut to the box's sub-columns here;
            // without that the coverage index could run outside the buffer.
            const int lo = std::max (context.spanMin[sub], firstSubColumn), hi = std::min (context.spanMax[sub], endSubColumn);

            for (int x = lo; x < hi; ++x)
                coverage[x - firstSubColumn] += 255;
        }

        for (int x = columnFirst; x < columnEnd; ++x)
        {
            int sum = 0;

            for (int s = 0; s < ss; ++s)
                sum += coverage[(x - columnFirst) * ss + s];

            // With ss = 3, one covered sub-sample of nine gives 255 / 9 = 28 and all nine give
            // 255. With ss = 1, J is either 0 or 255.
            if (const int J = sum / (ss * ss); J > 0)
                visit (x, y, J);
        }
    }
}

/** The edge table of a polygon (from its truncated vertices), in the context. */
void setEdges (const StrokePolygon& polygon, PainterlyStrokeContext& context) noexcept
{
    // The table has room for PainterlyStrokeContext::maxEdges entries, which must not be smaller
    // than StrokePolygon::maxVertices; both are 12. Callers check isPaintable first because the
    // vertices are cast to int here.
    context.edgeCount = polygon.count;

    for (int i = 0; i < polygon.count; ++i)
    {
        const int previous = i == 0 ? polygon.count - 1 : i - 1;
        setStrokeEdge (context.edges[i], (int) polygon.x[previous], (int) polygon.y[previous], (int) polygon.x[i],
                       (int) polygon.y[i], context);
    }
}

inline int byteOf (uint32_t p, int c) noexcept
{
    return (int) ((p >> (8 * c)) & 0xffu);
}

// Positive K moves the byte toward the highlight and negative K toward the shadow: b = 100,
// highlight 255 and K = 0.5 give 177, while shadow 0 and K = -0.5 give 50. K may pass 1 in size
// when several edges add up, so the result can leave 0..255 and callers clamp it.
inline int litByte (int b, int highlight, int shadow, float K) noexcept
{
    return K >= 0.0f ? b + (int) ((float) (highlight - b) * K) : b + (int) ((float) (b - shadow) * K);
}

/** Clips the polygon (relative to its centre) to one side of the line g . p = bound. */
StrokePolygon clipToSide (const StrokePolygon& polygon, float gx, float gy, float bound, bool below) noexcept
{
    StrokePolygon half;
    auto side = [&] (int i) { return gx * polygon.x[i] + gy * polygon.y[i] - bound; };
    auto inside = [&] (float d) { return below ? d <= 0.0f : d >= 0.0f; };

    // Walks the edges from previous to current vertex and adds the crossing before the current
    // vertex, which keeps the winding of the input. The winding matters later, as it decides which
    // way the edge normals point.
    for (int i = 0; i < polygon.count; ++i)
    {
        const int previous = i == 0 ? polygon.count - 1 : i - 1;
        const float dp = side (previous), dc = side (i);
        const bool previousInside = inside (dp), currentInside = inside (dc);

        if (previousInside != currentInside)
        {
            // One end is inside and the other strictly outside, so dp and dc differ and the
            // division is defined. With dp = -3 and dc = 1, t is 0.75, three quarters of the way
            // to the current vertex.
            const float t = dp / (dp - dc);
            half.add (polygon.x[previous] + t * (polygon.x[i] - polygon.x[previous]),
                      polygon.y[previous] + t * (polygon.y[i] - polygon.y[previous]));
        }

        if (currentInside)
            half.add (polygon.x[i], polygon.y[i]);
    }

    return half;
}

/** The painter the settings choose, with the flat colour from the polygon itself. */
void paintPolygon (StrokePolygon polygon, float cx, float cy, SxImageRgbaBytes& image, SxImageAlphaByte* mask,
                   float offset, const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context, uint32_t& colour)
{
    const bool flat = context.settings.flatColour != 0;

    // The average is taken before shrinking, so it includes the picture under the future gap. The
    // colour is passed by reference so that a half covering no pixel can fall back on the colour
    // of the half before it.
    if (flat)
        colour = strokeAverageColour (polygon, image, offset, box, context, colour);

    // The polygon was received by value, so scaling it leaves the caller's copy as it was.
    scalePolygonAbout (polygon, cx, cy, context.shrink);

    if (flat)
        fillStrokeFlat (polygon, image, mask, colour, box, buffer, context);
    else
        fillStrokeShaded (polygon, image, offset, box, buffer, context);
}
} // namespace

//==============================================================================
void StrokePolygon::add (float px, float py) noexcept
{
    if (count >= maxVertices)
        return;

    x[count] = px;
    y[count] = py;
    ++count;
}

// This is the mean of the corners, not the centre of area, so closely spaced corners pull it
// toward them. With no vertices it gives (0, 0) instead of dividing by zero.
void StrokePolygon::centre (float& cx, float& cy) const noexcept
{
    float sx = 0.0f, sy = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        sx += x[i];
        sy += y[i];
    }

    cx = count > 0 ? sx / (float) count : 0.0f;
    cy = count > 0 ? sy / (float) count : 0.0f;
}

//==============================================================================
void scanEdgeSpans (int xa, int ya, int xb, int yb, int firstRow, int rowCount, int* spanMin, int* spanMax) noexcept
{
    // A horizontal edge passes through no sub-row centre, and leaving here also avoids a zero
    // divisor in the slope.
    if (ya == yb)
        return;

    // Ordering the ends top to bottom makes an edge give the same columns whichever way it is
    // walked, so neighbouring polygons that share it meet without overlap or a hole.
    if (ya > yb)
    {
        std::swap (xa, xb);
        std::swap (ya, yb);
    }

    const float slope = (float) (xb - xa) / (float) (yb - ya);
    const int from = std::max (ya, firstRow), to = std::min (yb, firstRow + rowCount);

    for (int y = from; y < to; ++y)
    {
        // Samples at the middle of the sub-row. The edge (0, 0)-(6, 3) has slope 2 and gives
        // columns 1, 3 and 5 for rows 0, 1 and 2.
        const int x = (int) ((float) xa + slope * ((float) (y - ya) + 0.5f));
        spanMin[y - firstRow] = std::min (spanMin[y - firstRow], x);
        spanMax[y - firstRow] = std::max (spanMax[y - firstRow], x);
    }
}

void setStrokeEdge (StrokeEdge& edge, int previousX, int previousY, int x, int y, const PainterlyStrokeContext& context) noexcept
{
    edge.x = x;
    edge.y = y;
    // The normal points into a polygon whose corners run clockwise on screen: the top edge (0,
    // 0)-(4, 0) gets (0, 1), which is downward. Reversing the corner order would swap the lit and
    // shaded sides.
    const auto dx = (float) (x - previousX), dy = (float) (previousY - y);
    const float length = std::sqrt (dx * dx + dy * dy);
    // Truncation can make two neighbouring corners coincide. Such an edge gets a zero normal and
    // so adds no light, rather than a NaN that would spread to the whole sum.
    edge.nx = length > 0.0f ? dy / length : 0.0f;
    edge.ny = length > 0.0f ? dx / length : 0.0f;
    edge.light = edge.nx * context.lightX + edge.ny * context.lightY;
}

float edgeLightTerm (const StrokeEdge* edges, int count, float x, float y, PainterlyStrokeContext& context) noexcept
{
    const float falloff = context.settings.lightFalloff;
    float sum = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto& edge = edges[i];
        // The distance is to the infinite line through the edge, not to the segment, so an edge
        // also affects pixels beyond its ends.
        float e = std::abs ((y - (float) edge.y) * edge.ny + (x - (float) edge.x) * edge.nx);

        // Takes one draw per edge per pixel, so the number of pixels visited changes the draws
        // that later strokes receive.
        if (context.settings.randomFalloff == 1)
            e -= context.nextDraw() * e;

        // With a falloff of 4, e = 0.5 weighs 1, e = 2 weighs 0.5 and e = 5 weighs 0. The division
        // is reached only when 1 <= e <= falloff, so a zero falloff never divides.
        const float w = e < 1.0f ? 1.0f : (e <= falloff ? 1.0f - e / falloff : 0.0f);
        sum += w * edge.light;
    }

    return 0.25f * sum;
}

void scalePolygonAbout (StrokePolygon& polygon, float cx, float cy, float factor) noexcept
{
    for (int i = 0; i < polygon.count; ++i)
    {
        // For a cell of 15 and a gap of 1 the factor is 14 / 15, so a square 15 wide becomes 14
        // wide and leaves one pixel between neighbours.
        polygon.x[i] = cx + (polygon.x[i] - cx) * factor;
        polygon.y[i] = cy + (polygon.y[i] - cy) * factor;
    }
}

StrokeGradientStats strokeGradientStats (const StrokePolygon& polygon, PainterlyStrokeContext& context, const PainterlyBox& box)
{
    int64_t k = 0, h = 0, sumGx = 0, sumGy = 0, sumX = 0, sumY = 0;

    // Clipped to the size of the maps rather than of a picture, because the visitor indexes
    // magnitude, gx and gy directly.
    scanPolygon (polygon, 1, clipped (box, context.width, context.height), context, [&] (int x, int y, int)
                 {
        ++k;
        const size_t i = (size_t) y * (size_t) context.width + (size_t) x;

        // Magnitudes are whole bytes, so this accepts 6 and up. The value 5 stored on the
        // picture's outer rows and columns stays just below it, so the border never counts as an
        // edge.
        if ((float) context.magnitude[i] > 5.5f)
        {
            sumGx += context.gx[i];
            sumGy += context.gy[i];
            sumX += x;
            sumY += y;
            ++h;
        } });

    StrokeGradientStats stats;

    if (k == 0)
        return stats;

    // Passing this test implies h > 0, so the means below never divide by zero. In the other
    // branch 128 means no gradient, which gives a strength of 0 and a whole stroke.
    if ((float) h / (float) k > 0.1f)
    {
        stats.meanGx = (float) sumGx / (float) h;
        stats.meanGy = (float) sumGy / (float) h;
        stats.meanX = (float) sumX / (float) h;
        stats.meanY = (float) sumY / (float) h;
    }
    else
    {
        stats.meanGx = stats.meanGy = 128.0f;
    }

    return stats;
}

uint32_t strokeAverageColour (const StrokePolygon& polygon, const SxImageRgbaBytes& image, float offset,
                              const PainterlyBox& box, PainterlyStrokeContext& context, uint32_t colour)
{
    int64_t sums[4] {}, count = 0;

    scanPolygon (polygon, 1, clipped (box, image.width, image.height), context, [&] (int x, int y, int)
                 {
        const uint32_t p = image.getLinePointer (y)[x];

        for (int c = 0; c < 4; ++c)
            sums[c] += byteOf (p, c);

        ++count; });

    if (count == 0)
        return colour;

    uint32_t result = 0;

    // The mean is cut to an integer before the offset is added: a sum of 500 over 3 pixels gives
    // 166, and an offset of 63.5 makes 229.5, stored as 229.
    for (int c = 0; c < 4; ++c)
        result |= (uint32_t) truncToByte ((float) (sums[c] / count) + offset) << (8 * c);

    return result;
}

void fillStrokeFlat (const StrokePolygon& polygon, SxImageRgbaBytes& image, SxImageAlphaByte* mask, uint32_t colour,
                     const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context)
{
    // Tested here as well as in the scan, because the mask and the edge table are filled before
    // the scan starts.
    if (! isPaintable (polygon))
        return;

    if (mask != nullptr)
    {
        std::vector<SxStrokePoint> points;

        for (int i = 0; i < polygon.count; ++i)
            points.push_back ({ polygon.x[i], polygon.y[i], 1.0f });

        fillPolygonAlpha (*mask, points, 255.0f);
    }

    setEdges (polygon, context);
    const int ss = context.settings.supersample ? 3 : 1;
    const bool lit = buffer != nullptr || context.settings.randomFalloff == 1;
    const uint32_t opaqueBlack = makePixel (255, 0, 0, 0);
    const int bufferWidth = box.x1 - box.x0;

    scanPolygon (polygon, ss, clipped (box, image.width, image.height), context, [&] (int x, int y, int J)
                 {
        // K costs a pass over the edges; without a buffer it only matters for its draws.
        const float K = lit ? edgeLightTerm (context.edges, context.edgeCount, (float) x, (float) y, context) : 0.0f;

        // Coverage is not blended when painting straight into the picture: a pixel with J = 28 is
        // replaced as completely as one with J = 255.
        if (buffer == nullptr)
        {
            image.getLinePointer (y)[x] = context.settings.outlineOnly ? opaqueBlack : colour;
            return;
        }

        uint32_t out = 0;

        for (int c = 0; c < 4; ++c)
        {
            const int shadow = byteOf (context.shadowColour, c);
            const int s = litByte (byteOf (colour, c), byteOf (context.highlightColour, c), shadow, K);
            // Partly covered pixels fade toward the shadow colour, not toward the picture: s =
            // 200, shadow 0 and J = 28 give 5600 / 255 = 21. The clamp catches lit values outside
            // a byte.
            out |= (uint32_t) std::clamp ((J * s + (255 - J) * shadow) / 255, 0, 255) << (8 * c);
        }

        // The buffer is laid out for the whole box as passed in, not the clipped one, so it must
        // hold (x1 - x0) x (y1 - y0) pixels. Pixels outside the stroke are left as they were.
        buffer[(size_t) (y - box.y0) * (size_t) bufferWidth + (size_t) (x - box.x0)] = out; });
}

void fillStrokeShaded (const StrokePolygon& polygon, SxImageRgbaBytes& image, float offset, const PainterlyBox& box,
                       uint32_t* buffer, PainterlyStrokeContext& context)
{
    if (! isPaintable (polygon))
        return;

    setEdges (polygon, context);
    const int ss = context.settings.supersample ? 3 : 1;
    const int bufferWidth = box.x1 - box.x0;

    scanPolygon (polygon, ss, clipped (box, image.width, image.height), context, [&] (int x, int y, int J)
                 {
        const float K = edgeLightTerm (context.edges, context.edgeCount, (float) x, (float) y, context);
        // The reference reads the source pixel for all four bytes before anything is stored, so
        // writing back into the same picture cannot mix old and new bytes.
        uint32_t& pixel = image.getLinePointer (y)[x];
        uint32_t out = 0;

        for (int c = 0; c < 4; ++c)
        {
            const int shadow = byteOf (context.shadowColour, c);
            const int L = litByte (byteOf (pixel, c), byteOf (context.highlightColour, c), shadow, K);
            const int value = shadow + ((J * (truncToByte ((float) L + offset) - shadow)) >> 8);
            out |= (uint32_t) std::clamp (value, 0, 255) << (8 * c);
        }

        if (buffer != nullptr)
            buffer[(size_t) (y - box.y0) * (size_t) bufferWidth + (size_t) (x - box.x0)] = out;
        else
            pixel = out; });
}

//==============================================================================
void paintWholeStroke (const StrokePolygon& polygon, SxImageRgbaBytes& image, SxImageAlphaByte* mask, float offset,
                       const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context)
{
    float cx, cy;
    polygon.centre (cx, cy);
    uint32_t colour = 0;
    paintPolygon (polygon, cx, cy, image, mask, offset, box, buffer, context, colour);
}

void paintSplitStroke (const StrokePolygon& polygon, SxImageRgbaBytes& image, SxImageAlphaByte* mask, float offset,
                       const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context,
                       const StrokeGradientStats& stats)
{
    float cx, cy;
    polygon.centre (cx, cy);

    StrokePolygon relative = polygon;

    // Measured from the centre, the dividing line passes through the origin, so the two halves can
    // be cut with the plain bounds -t and +t.
    for (int i = 0; i < relative.count; ++i)
    {
        relative.x[i] -= cx;
        relative.y[i] -= cy;
    }

    const float dx = stats.meanGx - 128.0f, dy = stats.meanGy - 128.0f;
    // The caller must pass statistics whose mean gradient differs from (128, 128), because
    // strength divides below. paintStroke ensures this by splitting only above 5.5.
    const float strength = std::sqrt (dx * dx + dy * dy);
    const float gx = dx / strength, gy = dy / strength;
    // Dividing by the shrink factor cancels the later scaling. With gap 1 and shrink 14 / 15, t is
    // about 0.536 and the band about 1.07 wide, which shrinks to exactly 1.
    const float t = context.settings.strokeGap / (2.0f * context.shrink);
    uint32_t colour = 0;

    for (const bool first : { true, false })
    {
        StrokePolygon half = clipToSide (relative, gx, gy, first ? -t : t, first);

        // A half is empty when the whole polygon lies short of its bound, for instance when the
        // gap is wider than the stroke.
        if (half.count == 0)
            continue;

        for (int i = 0; i < half.count; ++i)
        {
            half.x[i] += cx;
            half.y[i] += cy;
        }

        // Both halves scale about the whole stroke's centre; using each half's own centre would
        // widen the band between them.
        paintPolygon (half, cx, cy, image, mask, offset, box, buffer, context, colour);
    }
}

void paintStroke (const StrokePolygon& polygon, bool splitAllowed, SxImageRgbaBytes& image, SxImageAlphaByte* mask,
                  bool toneVariation, const PainterlyBox& box, uint32_t* buffer, PainterlyStrokeContext& context)
{
    // A varied stroke takes two draws here and any other takes one. Adding, dropping or reordering
    // a draw changes the random values of all later strokes.
    float d = toneVariation ? context.nextDraw() : 0.0f;

    if (2.0f * context.nextDraw() == 0.0f)
        d = -d;

    const float offset = d * 127.0f;
    // The statistics come from the gradient maps, which painting does not alter, so the decision
    // to split does not depend on strokes already painted.
    const auto stats = strokeGradientStats (polygon, context, box);
    const float gx = stats.meanGx - 128.0f, gy = stats.meanGy - 128.0f;
    const float strength = std::sqrt (gx * gx + gy * gy);
    float cx, cy;
    polygon.centre (cx, cy);
    const float mx = stats.meanX - cx, my = stats.meanY - cy;

    // The distance test keeps splits to edges near the middle: with a cell size of 15 the strong
    // pixels must centre less than 3.75 pixels from the stroke's centre.
    if (strength > 5.5f && splitAllowed && 2.0f * std::sqrt (mx * mx + my * my) / context.settings.cellSize < 0.5f)
        paintSplitStroke (polygon, image, mask, offset, box, buffer, context, stats);
    else
        paintWholeStroke (polygon, image, mask, offset, box, buffer, context);
}

void paintStrokeCells (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const PainterlyBox& box,
                       PainterlyStrokeContext& context)
{
    if (context.points.empty())
        return;

    // For 2 rows and 3 columns this is 3 x 4 = 12 cells, and a tone variation of 0.2 gives a
    // threshold of 2, so a cell varies when its random value is below 2 / 12.
    const int n = (context.rows + 1) * (context.columns + 1);
    const int threshold = (int) ((float) n * context.settings.toneVariation);
    const bool split = context.settings.splitStrokes != 0;
    const int N = context.pointsPerCell, S = context.stride;
    int k = 0;

    // Strokes borrow corners from the next row (S) and next column (N), so both loops stop one
    // short of the last border cells, which serve as corners only.
    for (int r = -1; r < context.rows; ++r)
    {
        for (int c = -1; c < context.columns; ++c)
        {
            ++k;
            // Keyed by the cell number rather than the draw counter, so this consumes no draw. All
            // strokes of the cell share the answer, though each takes its own offset.
            const bool varies = (float) threshold > randomAt (context.generator, k, 0) * (float) n;
            // Negative for the border cells, which point() allows for. N and S must come from a
            // grid built for the same grid type as the switch below, or the index lists would pick
            // unrelated points.
            const int o = r * S + c * N;

            auto stroke = [&] (std::initializer_list<int> indices, bool allowed)
            {
                StrokePolygon polygon;

                for (const int i : indices)
                {
                    const float* p = context.point (o + i);
                    polygon.add (p[0], p[1]);
                }

                paintStroke (polygon, allowed, image, mask, varies, box, nullptr, context);
            };

            // The index lists run clockwise on screen in the unmoved grid, which keeps the edge
            // normals pointing inward for the lighting.
            switch (context.settings.gridType)
            {
                case 1:
                    stroke ({ 0, 1, 2, S + 1, S, 3 }, split);
                    // This hexagon fills the space between two columns and sits half a cell lower
                    // than the first.
                    stroke ({ 2, N + 3, S + N, S + N + 3, S + 2, S + 1 }, split);
                    break;

                case 2:
                    stroke ({ 0, 1, 2, 3, 4, 5, 6, 7 }, split);
                    stroke ({ 3, N + 6, N + 5, S + N, S + N + 7, S + 2, S + 1, 4 }, split);
                    stroke ({ 2, N + 7, N + 6, 3 }, false);
                    stroke ({ 5, 4, S + 1, S }, false);
                    break;

                case 3:
                    stroke ({ 0, N, 1 }, split);
                    stroke ({ 1, N, N + 1 }, split);
                    stroke ({ 1, S + N, S }, split);
                    stroke ({ 1, N + 1, S + N }, split);
                    break;

                default:
                    // Squares have one point per cell, so index 1 is already the point of the next
                    // cell. Unknown grid types land here too, matching the builder, which makes
                    // squares for them.
                    stroke ({ 0, 1, S + 1, S }, split);
                    break;
            }
        }
    }
}

void renderPainterlyStrokes (SxImageRgbaBytes& image, SxImageAlphaByte* mask, int cellSize, int strokeGap,
                             float detail, bool outlineOnly)
{
    if (mask != nullptr && (mask->width != image.width || mask->height != image.height || mask->pixels == nullptr))
        mask = nullptr;

    // Cleared before the empty-picture test, so a matching mask never keeps old contents even when
    // nothing is painted.
    if (mask != nullptr)
        std::memset (mask->pixels, 0, (size_t) mask->width * (size_t) mask->height);

    if (image.isEmpty())
        return;

    PainterlyStrokeSettings settings;
    settings.cellSize = (float) std::max (cellSize, 4);
    settings.strokeGap = (float) strokeGap;
    settings.detail = detail;
    settings.outlineOnly = outlineOnly;
    settings.gridType = 0;
    settings.supersample = false;
    settings.toneVariation = 0.0f;

    // The context holds its own copy of the settings, so they must be complete before this line.
    PainterlyStrokeContext context (settings);
    const PainterlyBox box { 0, 0, image.width, image.height };
    // The gradient must be measured before any stroke is painted, and relocation needs both the
    // maps and the built grid, so these four calls cannot change places.
    computeGradientField (image, context);
    buildStrokeGrid (box.x0, box.y0, box.x1, box.y1, context);
    relocateGridPoints (box.x0, box.y0, box.x1, box.y1, context);
    paintStrokeCells (image, mask, box, context);
}

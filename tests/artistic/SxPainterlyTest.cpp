/*
 * Checks the painterly stroke renderer against a slow reference that works on whole images. The
 * reference derives a gradient field, lays out a grid of points, moves them to strong gradients,
 * and paints each cell as one polygon or, along an edge, as two halves. Random numbers come from a
 * counter, so reference and renderer agree only while they draw equally often and in the same
 * order. The tests check the stages separately, then the whole renderer, and finally
 * repeatability, concurrent use and extreme arguments.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/paint/SxPainterlyStrokes.h"

#include "artistic/regions/SxRegionLabels.h"
#include "core/base/SxRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace artistictest;

namespace
{
//==============================================================================
// The renderer as stated, on whole images and the shared generator.

int gaussianTap (int i) { return (int) (std::exp (-(double) (i * i) / 2.0) * 255.0); }
// The cast truncates: e^-0.5 x 255 = 154.7 becomes 154. The sign makes the kernel antisymmetric
// with 0 in the middle, so equal neighbours cancel.
int derivativeTap (int i) { return (i < 0 ? -1 : 1) * (int) (std::exp (-(double) (i * i) / 2.0) * std::abs (i) * 255.0); }

// Row-major planes of w x h values. gx and gy are centred on 128, which stands for no slope; mag
// is the strength used to find edges.
struct Maps
{
    int w = 0, h = 0;
    std::vector<int> gx, gy, mag;
};

/** One channel plane filtered along columns (vertical) or rows with a kernel. */
std::vector<int> filterPlane (const std::vector<int>& in, int w, int h, bool columns, bool derivative)
{
    std::vector<int> out (in.size());
    // The divisors are the tap sums. 635 keeps a flat area at its value, and 462, the sum of the
    // absolute derivative taps, holds the response within -127 to 127 before 128 is added.
    const int normaliser = derivative ? 462 : 635;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int sum = 0;
            for (int i = -3; i <= 3; ++i)
            {
                // Clamping the coordinate repeats the border pixel for taps that fall outside.
                const int xx = columns ? x : std::clamp (x + i, 0, w - 1), yy = columns ? std::clamp (y + i, 0, h - 1) : y;
                sum += (derivative ? derivativeTap (i) : gaussianTap (i)) * in[(size_t) (yy * w + xx)];
            }
            // On a ramp rising by 10 per column the derivative sum is 2 x (1540 + 1380 + 240) =
            // 6320, so the result is 6320 / 462 + 128 = 141. The integer division truncates
            // towards zero.
            out[(size_t) (y * w + x)] = std::clamp (sum / normaliser + (derivative ? 128 : 0), 0, 255);
        }
    return out;
}

Maps referenceGradient (const SxImageRgbaBytes& image)
{
    const int w = image.width, h = image.height;
    Maps m { w, h, std::vector<int> ((size_t) (w * h)), std::vector<int> ((size_t) (w * h)), std::vector<int> ((size_t) (w * h)) };
    std::vector<int> horizontal[4], vertical[4];
    for (int c = 0; c < 4; ++c)
    {
        std::vector<int> plane ((size_t) (w * h));
        for (int i = 0; i < w * h; ++i)
            plane[(size_t) i] = (int) ((image.pixels[i] >> (8 * c)) & 255u);
        // Columns are filtered before rows for both directions. The order matters, since each pass
        // truncates to whole values.
        horizontal[c] = filterPlane (filterPlane (plane, w, h, true, false), w, h, false, true);
        vertical[c] = filterPlane (filterPlane (plane, w, h, true, true), w, h, false, false);
    }
    for (int i = 0; i < w * h; ++i)
    {
        // Picks the value farthest from 128 and keeps its sign. Alpha competes as channel 0, and
        // the strict comparison leaves a tie to the lower channel.
        auto strongest = [i] (const std::vector<int>* planes)
        {
            int best = planes[0][(size_t) i];
            for (int c = 1; c < 4; ++c)
                if (std::abs (planes[c][(size_t) i] - 128) > std::abs (best - 128))
                    best = planes[c][(size_t) i];
            return best;
        };
        m.gx[(size_t) i] = strongest (horizontal);
        m.gy[(size_t) i] = strongest (vertical);
        const int x = i % w, y = i / w;
        // Border pixels get a fixed 5. That is below the 5.5 which referenceRender asks of an edge
        // pixel, so the rim does not count as an edge.
        m.mag[(size_t) i] = (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                                ? 5
                                : (int) std::sqrt ((float) ((m.gx[(size_t) i] - 128) * (m.gx[(size_t) i] - 128) + (m.gy[(size_t) i] - 128) * (m.gy[(size_t) i] - 128)));
    }
    return m;
}

// A draw depends on nothing but its number, which starts at 1. One draw too many or too few would
// therefore change the later ones, which is why some draws below are taken and then not used.
struct Draws
{
    int counter = 0;
    float next() { return randomAt (++counter, 0); }
};

struct Poly
{
    std::vector<float> x, y;
};

// J is the coverage from 1 to 255; referenceScan leaves out pixels with 0.
struct Covered
{
    int x, y, J;
};

/** Spans and coverage as stated, over the polygon's whole box. */
std::vector<Covered> referenceScan (const Poly& p, int ss, int bx0, int by0, int bx1, int by1)
{
    // Each sub-row gets one span, from its leftmost to its rightmost crossing, so a concave or
    // self-crossing outline is filled across its notches. ss is the number of sub-rows and
    // sub-columns per pixel.
    const int n = (int) p.x.size();
    std::vector<int> tx, ty;
    float minX = p.x[0], maxX = p.x[0], minY = p.y[0], maxY = p.y[0];
    for (int i = 0; i < n; ++i)
    {
        // Vertices lose their fraction before they are scaled, so edges run between whole pixels
        // even with ss = 3. The cast goes towards zero for negative coordinates too.
        tx.push_back ((int) p.x[(size_t) i]);
        ty.push_back ((int) p.y[(size_t) i]);
        minX = std::min (minX, p.x[(size_t) i]), maxX = std::max (maxX, p.x[(size_t) i]);
        minY = std::min (minY, p.y[(size_t) i]), maxY = std::max (maxY, p.y[(size_t) i]);
    }
    const int X = (int) minX, Y = (int) minY, MX = (int) maxX, MY = (int) maxY;
    const int subRows = (MY - Y) * ss, rowLength = (MX - X) * ss;
    // With lo at the right end and hi at the left, a sub-row that no edge touches stays an empty
    // span.
    std::vector<int> lo ((size_t) std::max (subRows, 0), MX * ss), hi ((size_t) std::max (subRows, 0), X * ss);
    for (int i = 0; i < n; ++i)
    {
        const int prev = i == 0 ? n - 1 : i - 1;
        int xa = tx[(size_t) prev] * ss, ya = ty[(size_t) prev] * ss, xb = tx[(size_t) i] * ss, yb = ty[(size_t) i] * ss;
        // A horizontal edge crosses no sub-row centre; the other edges set the span.
        if (ya == yb)
            continue;
        if (ya > yb)
            std::swap (xa, xb), std::swap (ya, yb);
        // Leaving out yb keeps a sub-row from being counted for two edges that join there. The
        // crossing is taken at the sub-row's centre: from (0, 0) to (10, 4) the first one is 2.5 x
        // 0.5 = 1.25, stored as 1.
        for (int y = ya; y < yb; ++y)
        {
            const int x = (int) ((float) xa + (float) (xb - xa) / (float) (yb - ya) * ((float) (y - ya) + 0.5f));
            lo[(size_t) (y - Y * ss)] = std::min (lo[(size_t) (y - Y * ss)], x);
            hi[(size_t) (y - Y * ss)] = std::max (hi[(size_t) (y - Y * ss)], x);
        }
    }
    std::vector<Covered> out;
    // At least one element, so that index 0 exists even for a box without width.
    std::vector<int> coverage ((size_t) std::max (rowLength, 1));
    for (int j = 0; j < subRows; ++j)
    {
        // Coverage gathers over ss sub-rows: it is cleared on the first and read on the last.
        if (j % ss == 0)
            std::fill (coverage.begin(), coverage.end(), 0);
        for (int x = lo[(size_t) j]; x < hi[(size_t) j]; ++x)
        {
            // A position outside the row is counted in its first sub-column.
            int e = x - X * ss;
            if (e < 0 || e >= rowLength)
                e = 0;
            coverage[(size_t) e] += 255;
        }
        if (j % ss != ss - 1)
            continue;
        const int y = Y + j / ss;
        if (y < by0 || y >= by1)
            continue;
        for (int q = 0; q < rowLength; q += ss)
        {
            const int x = X + q / ss;
            int sum = 0;
            for (int s = 0; s < ss; ++s)
                sum += coverage[(size_t) (q + s)];
            // With ss = 3, a pixel holding 5 of its 9 samples gets 5 x 255 / 9 = 141. Pixels come
            // out by row and then by column, an order that callers rely on when they draw random
            // numbers per pixel.
            if (x >= bx0 && x < bx1 && sum / (ss * ss) > 0)
                out.push_back ({ x, y, sum / (ss * ss) });
        }
    }
    return out;
}

// A point on the edge's line, the unit normal, and the dot product of normal and light direction.
struct Edge
{
    float x, y, nx, ny, light;
};

std::vector<Edge> referenceEdges (const Poly& p, float lightX, float lightY)
{
    std::vector<Edge> edges;
    const int n = (int) p.x.size();
    for (int i = 0; i < n; ++i)
    {
        const int prev = i == 0 ? n - 1 : i - 1;
        const int x = (int) p.x[(size_t) i], y = (int) p.y[(size_t) i], px = (int) p.x[(size_t) prev], py = (int) p.y[(size_t) prev];
        const float len = std::sqrt ((float) ((x - px) * (x - px) + (y - py) * (y - py)));
        // The normal is the edge turned by 90 degrees: (0, 0) to (10, 0) gives (0, 1). A repeated
        // vertex gives a zero normal and no light, yet it stays in the list and still costs a draw
        // in referenceK.
        const float nx = len > 0 ? (float) (py - y) / len : 0.0f, ny = len > 0 ? (float) (x - px) / len : 0.0f;
        edges.push_back ({ (float) x, (float) y, nx, ny, nx * lightX + ny * lightY });
    }
    return edges;
}

float referenceK (const std::vector<Edge>& edges, float x, float y, float falloff, bool randomFalloff, Draws& draws)
{
    float sum = 0.0f;
    for (const auto& e : edges)
    {
        // Distance to the endless line through the edge, not to the segment, so an edge also acts
        // beyond its ends.
        float d = std::abs ((y - e.y) * e.ny + (x - e.x) * e.nx);
        // Takes one draw per edge and pixel and shortens the distance by that share.
        if (randomFalloff)
            d -= draws.next() * d;
        // With falloff 4 the weight is 1 below distance 1, 0.5 at distance 2 and 0 beyond 4. It
        // drops from 1 to 0.75 at distance 1.
        const float w = d < 1.0f ? 1.0f : (d <= falloff ? 1.0f - d / falloff : 0.0f);
        sum += w * e.light;
    }
    return 0.25f * sum;
}

int lit (int b, int hi, int sh, float K) { return K >= 0.0f ? b + (int) ((float) (hi - b) * K) : b + (int) ((float) (b - sh) * K); }
int byteAt (uint32_t p, int c) { return (int) ((p >> (8 * c)) & 255u); }
int clampTrunc (float v) { return v > 0.0f ? (v < 255.0f ? (int) v : 255) : 0; }

uint32_t referenceAverage (const Poly& p, const SxImageRgbaBytes& image, float offset, int w, int h, uint32_t colour)
{
    long long sums[4] {}, count = 0;
    for (const auto& c : referenceScan (p, 1, 0, 0, w, h))
    {
        for (int k = 0; k < 4; ++k)
            sums[k] += byteAt (image.getPixel (c.x, c.y), k);
        ++count;
    }
    // A polygon that covers no pixel has no mean, so the colour passed in is handed back.
    // referenceRender uses this to carry the first half's colour over to the second.
    if (count == 0)
        return colour;
    uint32_t out = 0;
    // The mean is an integer division made before the offset is added, and alpha is averaged and
    // shifted like the colours.
    for (int k = 0; k < 4; ++k)
        out |= (uint32_t) clampTrunc ((float) (sums[k] / count) + offset) << (8 * k);
    return out;
}

// Objects of this type are filled by position, so the order of the fields matters. The default
// light direction works out as (0.7071, 0.7071).
struct Settings
{
    float cell, gap, detail, falloff = 4.0f;
    bool outline, randomFalloff = false;
    float lightX = -std::cos (135.0f * 3.14159265358979f / 180.0f), lightY = std::sin (135.0f * 3.14159265358979f / 180.0f);
};

void referenceFlat (const Poly& p, SxImageRgbaBytes& image, SxImageAlphaByte* mask, uint32_t colour, const Settings& s, Draws& draws, int ss = 1)
{
    // The mask is filled by fillPolygonAlpha and not from referenceScan, so it may differ from the
    // painted pixels along the outline.
    if (mask != nullptr)
    {
        std::vector<SxStrokePoint> points;
        for (size_t i = 0; i < p.x.size(); ++i)
            points.push_back ({ p.x[i], p.y[i], 1.0f });
        fillPolygonAlpha (*mask, points, 255.0f);
    }
    const auto edges = referenceEdges (p, s.lightX, s.lightY);
    for (const auto& c : referenceScan (p, ss, 0, 0, image.width, image.height))
    {
        // The result is dropped on purpose: the call is there for the draws it takes when
        // randomFalloff is set.
        referenceK (edges, (float) c.x, (float) c.y, s.falloff, s.randomFalloff, draws);
        // 0xff has alpha 255 in the low byte and colours 0, opaque black. Coverage does not soften
        // the pixel here.
        image.setPixel (s.outline ? 0xffu : colour, c.x, c.y);
    }
}

/** renderPainterlyStrokes as stated. */
void referenceRender (SxImageRgbaBytes& image, SxImageAlphaByte* mask, int cellSize, int gap, float detail, bool outline)
{
    const int W = image.width, H = image.height;
    if (mask != nullptr)
        std::memset (mask->pixels, 0, (size_t) (W * H));
    // Cells below 4 are raised to 4, so the divisions by k are defined and the grid stays limited.
    Settings s { (float) std::max (cellSize, 4), (float) gap, detail, 4.0f, outline };
    Draws draws;
    // Computed once, before a stroke changes the image. The average colours, in contrast, are read
    // from the image while it is being painted, so the order of the cells matters.
    const auto maps = referenceGradient (image);

    // Rounds up: a width of 100 with k = 30 gives 129 / 30 = 4 columns.
    const int k = (int) s.cell, rows = (k + H - 1) / k, cols = (k + W - 1) / k;
    std::vector<float> px ((size_t) ((rows + 2) * (cols + 2))), py (px.size());
    // The shift by one gives the points at row or column -1 valid indices.
    auto at = [&] (int i, int j) { return (size_t) ((i + 1) * (cols + 2) + (j + 1)); };
    for (int i = -1; i <= rows; ++i)
        for (int j = -1; j <= cols; ++j)
            px[at (i, j)] = (float) (k / 2 + k * j), py[at (i, j)] = (float) (k / 2 + k * i);

    // The search window shrinks as detail grows. With k = 9 and detail 0.65, win is 3.15 and half
    // is 1, so a point at 4 searches columns 3 to 6; detail 1 leaves a single pixel.
    const float win = (1.0f - s.detail) * (float) k;
    const int half = (int) (win / 2.0f);
    for (int i = -1; i <= rows; ++i)
        for (int j = -1; j <= cols; ++j)
        {
            float& x = px[at (i, j)];
            float& y = py[at (i, j)];
            // Both draws are taken for each point, even if the search below replaces the position
            // they lead to.
            const float r1 = draws.next(), r2 = draws.next();
            int cx = (int) (x + (float) (int) ((double) r1 - (double) win / 2.0)), cy = (int) (y + (float) (int) ((double) r2 - (double) win / 2.0));
            const int sx = (int) (x - (float) half), sy = (int) (y - (float) half);
            // A window that lies outside the picture collapses onto its border.
            const int c0 = std::clamp (sx, 0, W - 1), c1 = std::clamp (sx + (int) win, 0, W - 1);
            const int r0 = std::clamp (sy, 0, H - 1), rEnd = std::clamp (sy + (int) win, 0, H - 1);
            // The strict comparison lets the first strongest pixel in reading order win. If
            // nothing beats the window's first pixel, the position from the two draws stays.
            int best = maps.mag[(size_t) (r0 * W + c0)];
            for (int r = r0; r <= rEnd; ++r)
                for (int c = c0; c <= c1; ++c)
                    if (maps.mag[(size_t) (r * W + c)] > best)
                        best = maps.mag[(size_t) (r * W + c)], cx = c, cy = r;
            x = (float) cx, y = (float) cy;
        }

    // Cell 10 with gap 2 gives 0.8. A gap above half the cell stops at 0.5, so strokes keep at
    // least half their side.
    const float shrink = s.gap > s.cell / 2.0f ? 0.5f : 1.0f - s.gap / s.cell;

    // The colour is averaged over the full-size polygon and only then is the outline shrunk about
    // the cell's centre and painted. The polygon is taken by value, so the caller's corners keep
    // their place.
    auto paint = [&] (Poly poly, float cx, float cy, float offset, uint32_t& colour)
    {
        colour = referenceAverage (poly, image, offset, W, H, colour);
        for (size_t i = 0; i < poly.x.size(); ++i)
            poly.x[i] = cx + (poly.x[i] - cx) * shrink, poly.y[i] = cy + (poly.y[i] - cy) * shrink;
        referenceFlat (poly, image, mask, colour, s, draws);
    };

    // Starts at -1 because the first points inside the picture lie at k / 2; the cells before them
    // cover the strip along the left and top.
    for (int r = -1; r < rows; ++r)
        for (int c = -1; c < cols; ++c)
        {
            Poly poly { { px[at (r, c)], px[at (r, c + 1)], px[at (r + 1, c + 1)], px[at (r + 1, c)] },
                        { py[at (r, c)], py[at (r, c + 1)], py[at (r + 1, c + 1)], py[at (r + 1, c)] } };
            // The offset comes to 0 either way, but the draw has to be taken to keep the counter
            // in step.
            float d = 0.0f;
            if (2.0f * draws.next() == 0.0f)
                d = -d;
            const float offset = d * 127.0f;

            long long kk = 0, hh = 0, sgx = 0, sgy = 0, sx = 0, sy = 0;
            for (const auto& cov : referenceScan (poly, 1, 0, 0, W, H))
            {
                ++kk;
                const size_t i = (size_t) (cov.y * W + cov.x);
                // mag is a whole number, so an edge pixel needs 6 or more.
                if ((float) maps.mag[i] > 5.5f)
                    ++hh, sgx += maps.gx[i], sgy += maps.gy[i], sx += cov.x, sy += cov.y;
            }
            float mgx = 0, mgy = 0, mx = 0, my = 0;
            if (kk > 0)
            {
                // A cell with at most a tenth of edge pixels gets the neutral slope 128, hence
                // strength 0, and is painted whole.
                if ((float) hh / (float) kk > 0.1f)
                    mgx = (float) sgx / (float) hh, mgy = (float) sgy / (float) hh, mx = (float) sx / (float) hh, my = (float) sy / (float) hh;
                else
                    mgx = mgy = 128.0f;
            }
            const float strength = std::sqrt ((mgx - 128) * (mgx - 128) + (mgy - 128) * (mgy - 128));
            const float cx = (poly.x[0] + poly.x[1] + poly.x[2] + poly.x[3]) / 4.0f, cy = (poly.y[0] + poly.y[1] + poly.y[2] + poly.y[3]) / 4.0f;
            uint32_t colour = 0;

            // A split needs a strong mean slope and edge pixels whose mean position lies within a
            // quarter of the cell from the centre, less than 5 pixels for cell 20.
            if (! (strength > 5.5f && 2.0f * std::sqrt ((mx - cx) * (mx - cx) + (my - cy) * (my - cy)) / s.cell < 0.5f))
            {
                paint (poly, cx, cy, offset, colour);
                continue;
            }

            // t is divided by shrink in advance, because shrinking about the centre multiplies it
            // again. Each half ends up gap / 2 from the centre, which leaves a bare band as wide
            // as the gap.
            const float gx = (mgx - 128) / strength, gy = (mgy - 128) / strength, t = s.gap / (2.0f * shrink);
            // Side -1 keeps the part against the gradient and side 1 the part along it, in that
            // order.
            for (const int side : { -1, 1 })
            {
                Poly halfPoly;
                const int n = 4;
                for (int i = 0; i < n; ++i)
                {
                    const int prev = i == 0 ? n - 1 : i - 1;
                    const float ax = poly.x[(size_t) prev] - cx, ay = poly.y[(size_t) prev] - cy;
                    const float bx = poly.x[(size_t) i] - cx, by = poly.y[(size_t) i] - cy;
                    // Signed distances of the edge's two ends from the cut line, measured along
                    // the unit gradient.
                    const float da = gx * ax + gy * ay - (float) side * t, db = gx * bx + gy * by - (float) side * t;
                    const bool ain = side < 0 ? da <= 0 : da >= 0, bin = side < 0 ? db <= 0 : db >= 0;
                    // The two ends lie on different sides, so da - db is not 0. The crossing is
                    // added before the end vertex to keep the outline in order.
                    if (ain != bin)
                    {
                        const float u = da / (da - db);
                        halfPoly.x.push_back (ax + u * (bx - ax) + cx), halfPoly.y.push_back (ay + u * (by - ay) + cy);
                    }
                    if (bin)
                        halfPoly.x.push_back (bx + cx), halfPoly.y.push_back (by + cy);
                }
                // A cut can leave nothing on one side, and referenceScan needs at least one
                // vertex.
                if (! halfPoly.x.empty())
                    paint (halfPoly, cx, cy, offset, colour);
            }
        }
}

// StrokePolygon has room for a limited number of vertices; the outlines handed to this helper come
// from randomPoly and have at most 8.
StrokePolygon polygonOf (const Poly& p)
{
    StrokePolygon polygon;
    for (size_t i = 0; i < p.x.size(); ++i)
        polygon.add (p.x[i], p.y[i]);
    return polygon;
}

Poly randomPoly (std::mt19937& random, int w, int h)
{
    // Reaches 5 pixels past each side, so clipping and negative coordinates are exercised. The 3
    // to 8 vertices come in random order, so outlines may be concave or cross themselves.
    std::uniform_real_distribution<float> px (-5.0f, (float) w + 5.0f), py (-5.0f, (float) h + 5.0f);
    Poly p;
    const int n = 3 + (int) (random() % 6);
    for (int i = 0; i < n; ++i)
        p.x.push_back (px (random)), p.y.push_back (py (random));
    return p;
}

/** A picture with a vertical edge at column edgeX: dark left, light right. */
std::unique_ptr<SxImageRgbaBytes> splitPicture (int w, int h, int edgeX)
{
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->setPixel (x < edgeX ? makePixel (255, 30, 40, 50) : makePixel (255, 220, 210, 200), x, y);
    return image;
}
} // namespace

//==============================================================================
TEST (Painterly, KernelsAndGradientField)
{
    // The taps from their formulas: 2, 34, 154, 255 (sum 635) and 8, 69, 154 (462).
    EXPECT_EQ (gaussianTap (3), 2);
    EXPECT_EQ (gaussianTap (2), 34);
    EXPECT_EQ (gaussianTap (1), 154);
    EXPECT_EQ (gaussianTap (0), 255);
    EXPECT_EQ (derivativeTap (1), 154);
    EXPECT_EQ (derivativeTap (2), 69);
    EXPECT_EQ (derivativeTap (3), 8);
    int gaussianSum = 0, derivativeSum = 0;
    for (int i = -3; i <= 3; ++i)
        gaussianSum += gaussianTap (i), derivativeSum += std::abs (derivativeTap (i));
    EXPECT_EQ (gaussianSum, 635);
    EXPECT_EQ (derivativeSum, 462);

    for (const auto& [w, h] : referenceSizes())
    {
        const auto image = randomImage (w, h, (uint32_t) (w * h), (w + h) % 3 == 0);
        PainterlyStrokeContext context;
        computeGradientField (*image, context);
        const auto expected = referenceGradient (*image);
        for (int i = 0; i < w * h; ++i)
            ASSERT_TRUE (context.gx[(size_t) i] == expected.gx[(size_t) i] && context.gy[(size_t) i] == expected.gy[(size_t) i]
                         && context.magnitude[(size_t) i] == expected.mag[(size_t) i])
                << w << " x " << h << " at " << i;
    }

    // A rise to the right is a positive horizontal derivative; a flat picture has none.
    SxImageRgbaBytes ramp (20, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x)
            ramp.setPixel (makePixel (255, (uint32_t) (x * 10), (uint32_t) (x * 10), (uint32_t) (x * 10)), x, y);
    PainterlyStrokeContext context;
    computeGradientField (ramp, context);
    // Row 4, column 10 is far enough inside for the plain ramp, where the derivative comes to 141.
    // The rows are alike, so the vertical value is exactly 128.
    EXPECT_GT (context.gx[4 * 20 + 10], 128);
    EXPECT_EQ (context.gy[4 * 20 + 10], 128);
    EXPECT_EQ (context.magnitude[0], 5);
    ramp.fill (makePixel (255, 90, 90, 90));
    computeGradientField (ramp, context);
    // This has to be an inner pixel, as the border holds 5 even on a flat picture.
    EXPECT_EQ (context.magnitude[4 * 20 + 10], 0);
}

TEST (Painterly, GridsAndTheirPoints)
{
    PainterlyStrokeSettings settings;
    settings.cellSize = 30.0f;
    PainterlyStrokeContext context (settings);

    // Squares on 100 x 100 with cell 30: 4 x 4 cells, 6 x 6 points (rows and columns -1..4).
    buildSquareGrid (0, 0, 100, 100, context);
    EXPECT_EQ (context.rows, 4);
    EXPECT_EQ (context.columns, 4);
    EXPECT_EQ (context.stride, 6);
    // Two floats, x and y, are stored per point.
    EXPECT_EQ (context.points.size(), 6u * 6u * 2u);
    // The index counts from cell (0, 0), so -stride - 1 is row -1, column -1, at 15 - 30 = -15.
    // Row 4, column 4 lies at 15 + 4 x 30 = 135.
    EXPECT_EQ (context.point (-context.stride - 1)[0], -15.0f);
    EXPECT_EQ (context.point (4 * context.stride + 4)[1], 135.0f);

    const float c = 30.0f, sq3 = std::sqrt (3.0f);
    buildHexagonGrid (0, 0, 100, 100, context);
    // For c = 30, g is 51.96, f is 15 and s is 8.66, so there are 129 / 30 = 4 rows and 202.92 /
    // 51.96 = 3 columns.
    const float g = c * sq3, f = c / 2, s = f / sq3;
    EXPECT_EQ (context.rows, (int) ((100 + c - 1) / c));
    EXPECT_EQ (context.columns, (int) ((100 + 2 * g - 1) / g));
    EXPECT_EQ (context.pointsPerCell, 4);
    // Row 2, column 1, with four points per cell. Even indices are x and odd ones y, so hex[4] is
    // the third point's x and hex[7] the fourth point's y.
    const float* hex = context.point (2 * context.stride + 1 * 4);
    EXPECT_FLOAT_EQ (hex[0], g + s);
    EXPECT_FLOAT_EQ (hex[4], g + s + 3 * s);
    EXPECT_FLOAT_EQ (hex[7], 2 * c + f);

    // The box starts at 5, which has to show up as an offset in the coordinates below but not in
    // the row count, 141.43 / 42.43 = 3.
    buildOctagonGrid (5, 5, 105, 105, context);
    const float fo = c / (1 + std::sqrt (2.0f)), go = c + fo, v = fo / std::sqrt (2.0f);
    EXPECT_EQ (context.rows, (int) ((100 + go - 1) / go));
    EXPECT_EQ (context.pointsPerCell, 8);
    // Row 1, column 2, with eight points per cell: oct[9] is the fifth point's y and oct[14] the
    // eighth point's x.
    const float* oct = context.point (1 * context.stride + 2 * 8);
    EXPECT_FLOAT_EQ (oct[0], 2 * go + 5);
    EXPECT_FLOAT_EQ (oct[9], go + 5 + 2 * v + fo);
    EXPECT_FLOAT_EQ (oct[14], 2 * go + 5 - v);

    buildTriangleGrid (0, 0, 100, 100, context);
    const float ht = c * sq3 / 2;
    EXPECT_EQ (context.rows, (int) ((100 + 2 * ht - 1) / (2 * ht)));
    EXPECT_EQ (context.columns, (int) ((100 + c - 1) / c));
    // Row 1, column 3, with two points per cell. The second point lies at x = 90 + 15 = 105 and y
    // = 3 x 25.98 = 77.94.
    const float* tri = context.point (1 * context.stride + 3 * 2);
    EXPECT_FLOAT_EQ (tri[2], 3 * c + c / 2);
    EXPECT_FLOAT_EQ (tri[3], 2 * ht + ht);

    // An empty box gives no cells; a cell below 4 works as 4.
    buildSquareGrid (10, 10, 10, 50, context);
    EXPECT_EQ (context.rows, 0);
    EXPECT_EQ (context.columns, 0);
    settings.cellSize = 1.0f;
    PainterlyStrokeContext tiny (settings);
    buildSquareGrid (0, 0, 16, 16, tiny);
    EXPECT_EQ (tiny.rows, 4);
}

TEST (Painterly, ShrinkFactorAndSettings)
{
    struct Case
    {
        float gap, cell, shrink;
    };
    // 7.5 is exactly half the cell, where both branches give 0.5; larger gaps do not shrink the
    // stroke further.
    for (const auto& c : { Case { 0, 15, 1.0f }, Case { 1, 15, 1.0f - 1.0f / 15.0f }, Case { 7.5f, 15, 0.5f }, Case { 8, 15, 0.5f },
                           Case { 1000, 15, 0.5f } })
    {
        PainterlyStrokeSettings s;
        s.strokeGap = c.gap, s.cellSize = c.cell;
        EXPECT_FLOAT_EQ (PainterlyStrokeContext (s).shrink, c.shrink) << c.gap;
    }

    // Settings that are not finite take a default, 15, 1 and 0.65 here, while a finite detail of 7
    // is clamped to 1.
    PainterlyStrokeSettings odd;
    odd.cellSize = std::numeric_limits<float>::quiet_NaN();
    odd.strokeGap = std::numeric_limits<float>::infinity();
    odd.detail = 7.0f;
    const auto clean = odd.sanitised();
    EXPECT_EQ (clean.cellSize, 15.0f);
    EXPECT_EQ (clean.strokeGap, 1.0f);
    EXPECT_EQ (clean.detail, 1.0f);
    odd.detail = -std::numeric_limits<float>::infinity();
    EXPECT_EQ (odd.sanitised().detail, 0.65f);
}

TEST (Painterly, Relocation)
{
    const auto image = randomImage (61, 47, 3);

    // Detail 0 searches a window as wide as the cell, 0.65 a smaller one, and 1 a single pixel.
    for (const float detail : { 0.0f, 0.65f, 1.0f })
    {
        PainterlyStrokeSettings s;
        s.cellSize = 9.0f, s.detail = detail, s.gridType = 0;
        PainterlyStrokeContext context (s);
        computeGradientField (*image, context);
        buildSquareGrid (0, 0, 61, 47, context);
        // relocateGridPoints overwrites the points, and the check below needs their regular
        // positions.
        const auto before = context.points;
        relocateGridPoints (0, 0, 61, 47, context);

        // The same steps on the shared generator and whole maps.
        const auto maps = referenceGradient (*image);
        // Repeats the search of referenceRender but starts from the context's own points, so a
        // mismatch here speaks for the relocation and not for the grid.
        Draws draws;
        const float win = (1.0f - detail) * 9.0f;
        const int half = (int) (win / 2.0f);
        // Steps through x, y pairs in storage order, which must also be the order of the draws,
        // two per point.
        for (size_t i = 0; i < before.size(); i += 2)
        {
            const float x = before[i], y = before[i + 1];
            const float r1 = draws.next(), r2 = draws.next();
            int cx = (int) (x + (float) (int) ((double) r1 - (double) win / 2.0)), cy = (int) (y + (float) (int) ((double) r2 - (double) win / 2.0));
            const int sx = (int) (x - (float) half), sy = (int) (y - (float) half);
            const int c0 = std::clamp (sx, 0, 60), c1 = std::clamp (sx + (int) win, 0, 60);
            const int r0 = std::clamp (sy, 0, 46), r1e = std::clamp (sy + (int) win, 0, 46);
            int best = maps.mag[(size_t) (r0 * 61 + c0)];
            for (int r = r0; r <= r1e; ++r)
                for (int c = c0; c <= c1; ++c)
                    if (maps.mag[(size_t) (r * 61 + c)] > best)
                        best = maps.mag[(size_t) (r * 61 + c)], cx = c, cy = r;
            ASSERT_EQ (context.points[i], (float) cx) << detail << " point " << i / 2;
            ASSERT_EQ (context.points[i + 1], (float) cy) << detail << " point " << i / 2;

            if (detail == 1.0f)   // detail 1 keeps the regular grid, truncated
            {
                ASSERT_TRUE (context.points[i] == (float) (int) x && context.points[i + 1] == (float) (int) y);
            }
        }
    }
}

TEST (Painterly, PaintersFollowTheirRules)
{
    std::mt19937 random (7);
    const auto source = randomImage (40, 30, 11);

    // The settings cycle with different periods so that they meet in many combinations.
    // outlineOnly occurs just together with supersampling, because a multiple of 4 is even.
    for (int trial = 0; trial < 200; ++trial)
    {
        const auto poly = randomPoly (random, 40, 30);
        const int ss = trial % 2 == 0 ? 3 : 1;
        PainterlyStrokeSettings s;
        s.supersample = ss == 3;
        s.randomFalloff = trial % 3 == 0 ? 1 : 0;
        s.lightFalloff = 2.0f + (float) (trial % 5);
        s.outlineOnly = trial % 4 == 0;
        PainterlyStrokeContext context (s);
        // The light direction is taken from the context, so both sides shade with the same values.
        const Settings ref { s.cellSize, s.strokeGap, s.detail, s.lightFalloff, s.outlineOnly, s.randomFalloff == 1, context.lightX, context.lightY };
        const uint32_t colour = (uint32_t) random();
        // Ranges from -100 to 99, enough to push shaded values past both ends of a byte.
        const float offset = (float) ((int) (random() % 200) - 100);
        const PainterlyBox box { 2, 3, 37, 29 };
        // x1 and y1 are exclusive, so the buffer is 35 pixels wide. Its index counts from the
        // box's corner, not the picture's.
        const int bw = box.x1 - box.x0;
        const auto edges = referenceEdges (poly, context.lightX, context.lightY);

        // Flat painter into a buffer, shaded painter into the picture and into a buffer.
        std::vector<uint32_t> buffer ((size_t) (bw * (box.y1 - box.y0)), 0x5au), expectedBuffer = buffer;
        auto image = source->clone(), expectedImage = source->clone();
        auto shadedBuffer = buffer, expectedShadedBuffer = buffer;
        Draws draws;

        // The three calls share the context's draw counter, and the second changes the picture
        // that the third reads. The expected pixels below have to be worked out in the same order.
        fillStrokeFlat (polygonOf (poly), *image, nullptr, colour, box, buffer.data(), context);
        fillStrokeShaded (polygonOf (poly), *image, offset, box, nullptr, context);
        fillStrokeShaded (polygonOf (poly), *image, offset, box, shadedBuffer.data(), context);

        for (const auto& c : referenceScan (poly, ss, box.x0, box.y0, box.x1, box.y1))
        {
            // The colour is shaded between 0 and 255 and scaled by coverage / 255, so full
            // coverage keeps it. outlineOnly plays no part when a buffer is given.
            const float K = referenceK (edges, (float) c.x, (float) c.y, ref.falloff, ref.randomFalloff, draws);
            uint32_t out = 0;
            for (int k = 0; k < 4; ++k)
                out |= (uint32_t) std::clamp ((c.J * lit (byteAt (colour, k), 255, 0, K)) / 255, 0, 255) << (8 * k);
            expectedBuffer[(size_t) ((c.y - box.y0) * bw + c.x - box.x0)] = out;
        }
        // The null target stands for the picture itself. It comes first, so the buffer pass then
        // reads pixels that are already painted.
        for (uint32_t* target : { (uint32_t*) nullptr, expectedShadedBuffer.data() })
            for (const auto& c : referenceScan (poly, ss, box.x0, box.y0, box.x1, box.y1))
            {
                const float K = referenceK (edges, (float) c.x, (float) c.y, ref.falloff, ref.randomFalloff, draws);
                const uint32_t m = expectedImage->getPixel (c.x, c.y);
                // Here coverage is applied with a shift by 8, so even full coverage darkens
                // slightly: 255 x 200 >> 8 = 199.
                uint32_t out = 0;
                for (int k = 0; k < 4; ++k)
                    out |= (uint32_t) std::clamp ((c.J * clampTrunc ((float) lit (byteAt (m, k), 255, 0, K) + offset)) >> 8, 0, 255) << (8 * k);
                if (target == nullptr)
                    expectedImage->setPixel (out, c.x, c.y);
                else
                    target[(c.y - box.y0) * bw + c.x - box.x0] = out;
            }

        ASSERT_EQ (buffer, expectedBuffer) << trial;
        ASSERT_TRUE (samePixels (*image, *expectedImage)) << trial;
        ASSERT_EQ (shadedBuffer, expectedShadedBuffer) << trial;
        // Equal pixels are not enough: a different number of draws would upset the strokes painted
        // afterwards.
        ASSERT_EQ (context.drawCounter, (uint32_t) draws.counter) << trial;

        // The flat painter without a buffer, and the average colour.
        auto flat = source->clone(), expectedFlat = source->clone();
        SxImageAlphaByte mask (40, 30), expectedMask (40, 30);
        // Without a buffer the shading value does not reach the pixels, so the reference can leave
        // random falloff off. The counters were already compared above.
        Draws none;
        fillStrokeFlat (polygonOf (poly), *flat, &mask, colour, { 0, 0, 40, 30 }, nullptr, context);
        referenceFlat (poly, *expectedFlat, &expectedMask, colour, Settings { 15, 1, 0.65f, ref.falloff, ref.outline, false }, none, ss);
        ASSERT_TRUE (samePixels (*flat, *expectedFlat)) << trial;
        ASSERT_TRUE (samePixels (mask, expectedMask)) << trial;
        // The last argument is a marker that must come back when the polygon covers no pixel. The
        // reference averages with ss = 1, whatever the context's supersampling.
        ASSERT_EQ (strokeAverageColour (polygonOf (poly), *source, offset, { 0, 0, 40, 30 }, context, 0x12345678u),
                   referenceAverage (poly, *source, offset, 40, 30, 0x12345678u));
    }

    // Polygons with vertices that are not finite or far away paint nothing.
    PainterlyStrokeContext context;
    auto image = source->clone();
    // One NaN vertex is enough to drop the whole polygon.
    StrokePolygon bad;
    bad.add (1.0f, 1.0f);
    bad.add (std::numeric_limits<float>::quiet_NaN(), 20.0f);
    bad.add (30.0f, 20.0f);
    fillStrokeFlat (bad, *image, nullptr, 0u, { 0, 0, 40, 30 }, nullptr, context);
    StrokePolygon huge;
    huge.add (-1.0e30f, -1.0e30f);
    huge.add (1.0e30f, 0.0f);
    huge.add (0.0f, 1.0e30f);
    fillStrokeShaded (huge, *image, 0.0f, { 0, 0, 40, 30 }, nullptr, context);
    EXPECT_TRUE (samePixels (*image, *source));

    // scalePolygonAbout and a polygon beyond twelve vertices.
    StrokePolygon square;
    for (const auto& [x, y] : { std::pair { 0.0f, 0.0f }, { 10.0f, 0.0f }, { 10.0f, 10.0f }, { 0.0f, 10.0f } })
        square.add (x, y);
    // About (5, 5) with factor 0.5, the corner (10, 0) moves to x = 5 + 5 x 0.5 = 7.5.
    scalePolygonAbout (square, 5.0f, 5.0f, 0.5f);
    EXPECT_EQ (square.x[1], 7.5f);
    EXPECT_EQ (square.y[2], 7.5f);
    // 24 vertices exceed the capacity; the count must stop at the maximum.
    for (int i = 0; i < 20; ++i)
        square.add (1.0f, 1.0f);
    EXPECT_EQ (square.count, StrokePolygon::maxVertices);
}

TEST (Painterly, RendererMatchesTheStatedSteps)
{
    // The settings aim at different branches: cell 2 is raised to 4, gap 4 on cell 12 shrinks to
    // 0.667, and gap 9 on cell 7 is over half the cell and stops at 0.5.
    for (const auto& [w, h] : referenceSizes())
        for (const auto& [cell, gap, detail, outline] : { std::tuple { 9, 1, 0.65f, false }, std::tuple { 2, 0, 0.0f, true },
                                                          std::tuple { 12, 4, 1.0f, false }, std::tuple { 7, 9, 0.4f, true } })
        {
            const auto source = randomImage (w, h, (uint32_t) (w + cell), cell % 2 == 0);
            auto image = source->clone(), expected = source->clone();
            SxImageAlphaByte mask (w, h), expectedMask (w, h);
            // Starts at 9 everywhere, so a renderer that failed to clear the mask would be
            // noticed.
            std::memset (mask.pixels, 9, (size_t) (w * h));
            renderPainterlyStrokes (*image, &mask, cell, gap, detail, outline);
            referenceRender (*expected, &expectedMask, cell, gap, detail, outline);
            ASSERT_TRUE (samePixels (*image, *expected)) << w << " x " << h << " cell " << cell;
            ASSERT_TRUE (samePixels (mask, expectedMask)) << w << " x " << h << " cell " << cell;
        }

    // Strokes with edges: the split halves need a picture with a strong edge.
    const auto edged = splitPicture (60, 40, 31);
    auto image = edged->clone(), expected = edged->clone();
    // With cell 10 and detail 1, one column of cells runs from 25 to 35; its centre at 30 lies
    // beside the edge at 31, close enough for a split.
    renderPainterlyStrokes (*image, nullptr, 10, 2, 1.0f, false);
    referenceRender (*expected, nullptr, 10, 2, 1.0f, false);
    EXPECT_TRUE (samePixels (*image, *expected));
}

TEST (Painterly, FlatCellsStayWholeAndAnEdgeSplitsACell)
{
    // Outline strokes: every stroke pixel is opaque black, the gaps keep the picture, and
    // the mask holds 255 under the strokes and 0 elsewhere.
    auto flat = std::make_unique<SxImageRgbaBytes> (60, 40);
    flat->fill (makePixel (255, 120, 130, 140));
    SxImageAlphaByte mask (60, 40);
    renderPainterlyStrokes (*flat, &mask, 10, 2, 1.0f, true);
    int black = 0;
    for (int i = 0; i < 60 * 40; ++i)
    {
        ASSERT_TRUE (flat->pixels[i] == 0xffu || flat->pixels[i] == makePixel (255, 120, 130, 140));
        ASSERT_TRUE (mask.pixels[i] == 0 || mask.pixels[i] == 255);
        black += flat->pixels[i] == 0xffu;
    }
    // Squares of 8 x 8 in cells of 10 x 10 cover about 64 percent of the picture.
    EXPECT_GT (black, 60 * 40 / 2);

    // A flat cell is painted whole in its own colour: no bare band inside it. With gap 2
    // and cell 10 the shrunken squares (side 8) leave bands of 2 between cells only.
    auto plain = std::make_unique<SxImageRgbaBytes> (60, 40);
    plain->fill (makePixel (255, 120, 130, 140));
    renderPainterlyStrokes (*plain, &mask, 10, 2, 1.0f, false);
    // The cell (5, 5)-(15, 15) shrinks to 6..14, so the pixels 7 to 12 lie strictly inside it.
    for (int y = 7; y < 13; ++y)
        for (int x = 7; x < 13; ++x)
            ASSERT_EQ (mask.getPixel (x, y), 255) << x << ", " << y;

    // Cell 20 puts corners at 10 + 20 j: the cell (10, 10)-(30, 30) has its centre on the
    // edge at column 20. It splits into a dark and a light half, each in its own average
    // colour, cut at t = 2 / (2 x 0.9) on either side of the centre; shrunk by 0.9 about the
    // centre the cuts lie at 19 and 21, so the halves cover columns 11..18 and 21..28 and
    // 19..20 stay bare.
    const auto edged = splitPicture (60, 40, 20);
    auto image = edged->clone();
    renderPainterlyStrokes (*image, &mask, 20, 2, 1.0f, false);
    // (The mask takes the halves' polygons with fillPolygonAlpha, strictly inside their edges.)
    for (int y = 13; y < 27; ++y)
    {
        for (int x = 11; x <= 28; ++x)
        {
            // The bare band between the halves: the mask holds 0 and the picture keeps its own
            // pixels.
            if (x >= 19 && x <= 20)
            {
                ASSERT_EQ (mask.getPixel (x, y), 0) << x << ", " << y;
                ASSERT_EQ (image->getPixel (x, y), edged->getPixel (x, y)) << x << ", " << y;
                continue;
            }

            ASSERT_EQ (image->getPixel (x, y), x < 20 ? makePixel (255, 30, 40, 50) : makePixel (255, 220, 210, 200)) << x << ", " << y;
            // Leaves out columns 11, 18, 21 and 28, which touch the halves' outlines, where the
            // mask need not follow the painted pixels.
            if ((x > 11 && x < 18) || (x > 21 && x < 28))
            {
                ASSERT_EQ (mask.getPixel (x, y), 255) << x << ", " << y;
            }
        }
    }
}

TEST (Painterly, EveryGridTypeTilesThePicture)
{
    // Gap 0 on a regular grid: the cells of each type (with the in-between polygons)
    // cover every pixel exactly once, so outline strokes blacken the whole picture.
    for (int type = 0; type < 4; ++type)
    {
        PainterlyStrokeSettings s;
        s.cellSize = 11.0f, s.strokeGap = 0.0f, s.detail = 1.0f, s.gridType = type, s.supersample = false, s.toneVariation = 0.0f;
        PainterlyStrokeContext context (s);
        SxImageRgbaBytes image (70, 50);
        image.fill (makePixel (255, 200, 200, 200));
        // The order of these calls matters: relocation reads the magnitudes and moves the grid's
        // points, and the painter then takes the moved points as corners.
        computeGradientField (image, context);
        buildStrokeGrid (0, 0, 70, 50, context);
        relocateGridPoints (0, 0, 70, 50, context);
        paintStrokeCells (image, nullptr, { 0, 0, 70, 50 }, context);
        int uncovered = 0;
        for (int i = 0; i < 70 * 50; ++i)
            uncovered += image.pixels[i] != 0xffu;
        EXPECT_EQ (uncovered, 0) << "grid type " << type;
    }
}

TEST (Painterly, RepeatableConcurrentAndHostile)
{
    // Every setting on: tone variation, supersampling, the source painter, random falloff.
    PainterlyStrokeSettings s;
    s.toneVariation = 0.6f, s.supersample = true, s.flatColour = 0, s.randomFalloff = 1, s.gridType = 1;
    const auto source = randomImage (90, 70, 5);
    auto paintOnce = [&] (SxImageRgbaBytes& image)
    {
        // A new context for each picture restarts the draw counter. Reusing one would continue the
        // sequence and change the second picture.
        PainterlyStrokeContext context (s);
        computeGradientField (image, context);
        buildStrokeGrid (0, 0, image.width, image.height, context);
        relocateGridPoints (0, 0, image.width, image.height, context);
        paintStrokeCells (image, nullptr, { 0, 0, image.width, image.height }, context);
    };

    auto first = source->clone(), second = source->clone();
    paintOnce (*first);
    paintOnce (*second);
    EXPECT_TRUE (samePixels (*first, *second));
    // Keeps the comparison above from passing merely because nothing was painted.
    EXPECT_FALSE (samePixels (*first, *source));

    // Two renders in a row, and four at once, give the same bytes.
    auto a = source->clone(), b = source->clone();
    renderPainterlyStrokes (*a, nullptr, 8, 1, 0.5f, false);
    renderPainterlyStrokes (*b, nullptr, 8, 1, 0.5f, false);
    EXPECT_TRUE (samePixels (*a, *b));
    std::vector<std::unique_ptr<SxImageRgbaBytes>> images;
    // The vector is filled before a thread starts, because the lambdas hold references to its
    // elements and growth would move them.
    for (int i = 0; i < 4; ++i)
        images.push_back (source->clone());
    std::vector<std::thread> threads;
    for (auto& image : images)
        threads.emplace_back ([&image] { renderPainterlyStrokes (*image, nullptr, 8, 1, 0.5f, false); });
    // The pictures may be read only after their threads have finished.
    for (auto& t : threads)
        t.join();
    for (const auto& image : images)
        EXPECT_TRUE (samePixels (*image, *a));

    for (const int threads : threadCounts())
    {
        const ThreadCountScope scope (threads);
        auto c = source->clone();
        renderPainterlyStrokes (*c, nullptr, 8, 1, 0.5f, false);
        EXPECT_TRUE (samePixels (*c, *a)) << threads;
    }

    // Hostile arguments end fast; a mask of another size is not used.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SxImageAlphaByte otherMask (5, 5);
    std::memset (otherMask.pixels, 77, 25);
    // Covers zero, negative and largest possible integers. The loop just has to finish; the mask
    // is checked after it.
    for (const auto& [cell, gap, detail] : { std::tuple { 0, 0, nan }, std::tuple { -5, -9, 2.0f },
                                             std::tuple { 2147483647, 2147483647, -1.0f }, std::tuple { 4, -2147483647, 0.5f } })
    {
        auto image = source->clone();
        renderPainterlyStrokes (*image, &otherMask, cell, gap, detail, true);
    }
    // Element 12 is the middle of the 5 x 5 mask; its 77 must survive because the size does not
    // match the picture.
    EXPECT_EQ (otherMask.pixels[12], 77);

    // Nothing is asserted for the empty and the one-pixel picture; the calls just have to return,
    // the second one without a mask.
    SxImageRgbaBytes empty, one (1, 1);
    SxImageAlphaByte emptyMask;
    renderPainterlyStrokes (empty, &emptyMask, 10, 1, 0.5f, true);
    renderPainterlyStrokes (one, nullptr, 10, 1, 0.5f, true);

    // NaN detail counts as its default.
    auto withNan = source->clone(), withDefault = source->clone();
    renderPainterlyStrokes (*withNan, nullptr, 9, 1, nan, false);
    renderPainterlyStrokes (*withDefault, nullptr, 9, 1, 0.65f, false);
    EXPECT_TRUE (samePixels (*withNan, *withDefault));
}

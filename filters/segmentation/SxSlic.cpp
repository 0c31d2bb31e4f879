/*
 * Groups the pixels of an image into small regions of similar Lab colour and nearby position, and
 * draws the result as contours or flat random colours. An entry point checks the size, presets the
 * labels to -1, fills the member Lab planes and computes an edge map. Seeds are then laid on a
 * square or staggered grid, clustering refines them together with the labels, and a last pass
 * merges small fragments and renumbers the rest without gaps. The planes, width and height are
 * shared state, so an image must be loaded before seeding or clustering. The contour painters need
 * only pixels and finished labels.
 */
#include "filters/segmentation/SxSlic.h"

#include "core/base/SxParallel.h"
#include "core/base/SxRandom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
/** The sRGB transfer of every 8-bit value, computed once with the exact formula. */
const std::vector<double>& linearChannel()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the row-parallel conversion can call this without a lock.
    static const auto table = []
    {
        std::vector<double> t (256);
        for (int v = 0; v < 256; ++v)
        {
            // The curve is linear near black: v = 10 gives c = 0.0392 and takes the division by
            // 12.92, while v = 11 gives 0.0431 and takes the power.
            const double c = v / 255.0;
            t[(size_t) v] = c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// The linear branch avoids the steep cube root near zero. At t = 0 it gives 16 / 116, which
// colourToLab turns into L = 116 * 16 / 116 - 16 = 0 for black.
inline double labCurve (double t) noexcept { return t > 0.008856 ? std::cbrt (t) : (903.3 * t + 16.0) / 116.0; }

// Reads red from bits 16..23, green from 8..15 and blue from 0..7. The top byte is ignored, so
// callers may leave anything there.
inline void wordToLab (uint32_t word, double& L, double& a, double& b) noexcept
{
    SLIC::colourToLab ((int) ((word >> 16) & 0xffu), (int) ((word >> 8) & 0xffu), (int) (word & 0xffu), L, a, b);
}

// Offsets run clockwise from the left neighbour. The order matters to moveSeedsToLowestEdge, where
// the first of several equally low neighbours wins.
constexpr int neighbours8[8][2] = { { -1, 0 }, { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 } };

/** Counts the in-image 8-neighbours of (x, y) for which counts (j) holds. */
template <typename Counts>
int countNeighbours (int x, int y, int w, int h, Counts counts)
{
    int n = 0;
    for (const auto& d : neighbours8)
    {
        // The bounds test comes before the index is formed, so the predicate is never handed a
        // position outside the image. A corner pixel has only 3 candidates.
        const int nx = x + d[0], ny = y + d[1];
        if (nx >= 0 && nx < w && ny >= 0 && ny < h && counts ((size_t) ny * (size_t) w + (size_t) nx))
            ++n;
    }
    return n;
}

// The gate for both segment entry points. The product is taken in 64 bits so it cannot overflow
// before the comparison, and the limit of 2^30 pixels (32768 x 32768 just passes) keeps pixel
// counts and label values within int32.
bool isUsableSize (const uint32_t* pixels, int w, int h, const int32_t* labels) noexcept
{
    return pixels != nullptr && labels != nullptr && w > 0 && h > 0 && (int64_t) w * h <= ((int64_t) 1 << 30);
}
} // namespace

//==============================================================================
void SlicSeeds::resize (size_t n)
{
    // The five arrays are parallel: entry s of each belongs to seed s, so they must always change
    // length together.
    for (auto* v : { &L, &a, &b, &x, &y })
        v->resize (n);
}

void SlicSeeds::push (double l, double aa, double bb, double xx, double yy)
{
    L.push_back (l);
    a.push_back (aa);
    b.push_back (bb);
    x.push_back (xx);
    y.push_back (yy);
}

//==============================================================================
void SLIC::colourToXyz (int red, int green, int blue, double& X, double& Y, double& Z) noexcept
{
    // Out-of-range channels are clamped rather than rejected, because each value is used directly
    // as an index into the 256-entry table.
    const auto& lin = linearChannel();
    const double r = lin[(size_t) std::clamp (red, 0, 255)];
    const double g = lin[(size_t) std::clamp (green, 0, 255)];
    const double b = lin[(size_t) std::clamp (blue, 0, 255)];
    X = r * 0.4124564 + g * 0.3575761 + b * 0.1804375;
    Y = r * 0.2126729 + g * 0.7151522 + b * 0.072175;
    Z = r * 0.0193339 + g * 0.119192 + b * 0.9503041;
}

void SLIC::colourToLab (int red, int green, int blue, double& L, double& a, double& b) noexcept
{
    double X, Y, Z;
    colourToXyz (red, green, blue, X, Y, Z);
    // X and Z are divided by the white point so that white gives about 1 on all three curves,
    // hence L near 100 and a and b near 0. Y needs no divisor because its weights already sum to
    // 1.
    const double fx = labCurve (X / 0.950456), fy = labCurve (Y), fz = labCurve (Z / 1.088754);
    L = 116.0 * fy - 16.0;
    a = 500.0 * (fx - fy);
    b = 200.0 * (fy - fz);
}

void SLIC::convertToLabPlanes (const uint32_t* pixels, std::vector<double>& L, std::vector<double>& a, std::vector<double>& b) const
{
    const auto n = (size_t) width * (size_t) height;
    L.resize (n);
    a.resize (n);
    b.resize (n);
    parallelForRows (height, width, [&] (int y0, int y1)
                     {
        // Each band writes only the plane entries of its own rows, so the threads need no locking.
        for (size_t i = (size_t) y0 * (size_t) width; i < (size_t) y1 * (size_t) width; ++i)
        {
            // Neighbouring pixels often repeat a colour; reuse the last conversion.
            if (i > (size_t) y0 * (size_t) width && ((pixels[i] ^ pixels[i - 1]) & 0xffffffu) == 0)
            {
                // The first pixel of a band never gets here: its predecessor belongs to another
                // band, whose thread may not have written it yet. The mask leaves the top byte out
                // of the comparison, as the conversion does.
                L[i] = L[i - 1];
                a[i] = a[i - 1];
                b[i] = b[i - 1];
                continue;
            }
            wordToLab (pixels[i], L[i], a[i], b[i]);
        } });
}

// Converts frameCount frames into planes owned by the caller, leaving the member planes alone.
// Only the outer arrays are tested for null, so every entry must point to at least width x height
// elements.
void SLIC::convertFramesToLabPlanes (const uint32_t* const* framePixels, double* const* L, double* const* a, double* const* b) const
{
    if (framePixels == nullptr || L == nullptr || a == nullptr || b == nullptr)
        return;
    const auto n = (size_t) width * (size_t) height;
    for (int f = 0; f < frameCount; ++f)
        for (size_t i = 0; i < n; ++i)
            wordToLab (framePixels[f][i], L[f][i], a[f][i], b[f][i]);
}

void SLIC::computeEdgeMagnitudes (const std::vector<double>& L, const std::vector<double>& a, const std::vector<double>& b, int w, int h, std::vector<double>& edges)
{
    // Border pixels keep this 0, since they lack a neighbour on at least one side. Images under 3
    // pixels wide or high therefore get an all-zero map.
    edges.assign ((size_t) w * (size_t) h, 0.0);
    parallelForRows (h, w, [&] (int y0, int y1)
                     {
        for (int y = std::max (y0, 1); y < std::min (y1, h - 1); ++y)
            for (int x = 1; x < w - 1; ++x)
            {
                const size_t i = (size_t) y * (size_t) w + (size_t) x;
                const size_t up = i - (size_t) w, down = i + (size_t) w;
                const auto sq = [] (double v) { return v * v; };
                // Squared central differences summed over L, a and b. The root is not taken
                // because the values are only compared with one another.
                const double dy = sq (L[up] - L[down]) + sq (a[up] - a[down]) + sq (b[up] - b[down]);
                const double dx = sq (L[i - 1] - L[i + 1]) + sq (a[i - 1] - a[i + 1]) + sq (b[i - 1] - b[i + 1]);
                edges[i] = dy + dx;
            } });
}

// Replaces the seeds with one per grid cell, in row order. The list stays empty when the step is
// below 1, no planes are loaded, or a side is shorter than half a step; segmentWithStep then falls
// back to a centre seed.
void SLIC::placeSeedsOnGrid (SlicSeeds& seeds, int step, bool perturb, const std::vector<double>& edges) const
{
    seeds.resize (0);
    if (step < 1 || ! hasPlanes())
        return;

    const int xstrips = (int) ((double) width / step + 0.5);
    const int ystrips = (int) ((double) height / step + 0.5);
    if (xstrips < 1 || ystrips < 1)
        return;

    // The rounding remainder is spread over the strips instead of piling up at the far edge. Width
    // 100 with step 30 gives 3 strips and xerr 3.33, so with offset 15 the columns are 15, 48 and
    // 81. The error is negative when the strip count was rounded up.
    const double xerr = (double) (width - (int64_t) step * xstrips) / xstrips;
    const double yerr = (double) (height - (int64_t) step * ystrips) / ystrips;
    const int offset = step / 2;

    for (int y = 0; y < ystrips; ++y)
        for (int x = 0; x < xstrips; ++x)
        {
            // The clamp matters when the side is about half a step: width 15 with step 30 gives
            // one strip and X = 0 - 15 * 0 + 15 = 15, one past the last column, which becomes 14.
            const auto X = (int) std::clamp ((int64_t) x * step + (int) (x * xerr) + offset, (int64_t) 0, (int64_t) width - 1);
            const auto Y = (int) std::clamp ((int64_t) y * step + (int) (y * yerr) + offset, (int64_t) 0, (int64_t) height - 1);
            const size_t i = (size_t) Y * (size_t) width + (size_t) X;
            seeds.push (planeL[i], planeA[i], planeB[i], X, Y);
        }

    if (perturb)
        moveSeedsToLowestEdge (seeds, edges);
}

// Lays seeds in staggered rows, so the number placed only approximates desiredCount. For 100 x 100
// and 25 the spacing is 20: rows 10, 30, 50, 70, 90 hold 5, 4, 5, 4, 5 seeds, 23 in all. A count
// above the pixel number makes the spacing less than 1 and repeats pixels, so the caller caps it.
void SLIC::placeSeedsOnHexGrid (SlicSeeds& seeds, int desiredCount, bool perturb, const std::vector<double>& edges) const
{
    seeds.resize (0);
    if (desiredCount < 1 || ! hasPlanes())
        return;

    const double s = std::sqrt ((double) width * (double) height / desiredCount);
    const int offset = (int) (s * 0.5);

    for (int i = 0; i < height; ++i)
    {
        const auto Y = (int64_t) (i * s + offset);
        if (Y > height - 1)
            break;
        // Odd rows start half a spacing further right, which produces the stagger.
        const int start = (i & 1) ? 2 * offset : offset;

        for (int j = 0; j < width; ++j)
        {
            const auto X = (int64_t) (j * s + start);
            if (X > width - 1)
                break;
            const size_t p = (size_t) Y * (size_t) width + (size_t) X;
            seeds.push (planeL[p], planeA[p], planeB[p], (double) X, (double) Y);
        }
    }

    if (perturb)
        moveSeedsToLowestEdge (seeds, edges);
}

// Shifts each seed by at most one pixel, to the lowest edge value among itself and its 8
// neighbours, so it is less likely to start on a colour boundary. An edge map of the wrong size
// leaves all seeds in place.
void SLIC::moveSeedsToLowestEdge (SlicSeeds& seeds, const std::vector<double>& edges) const
{
    if (! hasPlanes() || edges.size() != planeL.size())
        return;
    for (size_t n = 0; n < seeds.size(); ++n)
    {
        // Written as a negated range test so that a NaN coordinate, for which every comparison is
        // false, is skipped too instead of being cast to int.
        if (! (seeds.x[n] >= 0.0 && seeds.x[n] < width && seeds.y[n] >= 0.0 && seeds.y[n] < height))
            continue;
        const int ox = (int) seeds.x[n], oy = (int) seeds.y[n];
        int bx = ox, by = oy;
        size_t best = (size_t) oy * (size_t) width + (size_t) ox;

        for (const auto& d : neighbours8)
        {
            const int nx = ox + d[0], ny = oy + d[1];
            if (nx < 0 || nx >= width || ny < 0 || ny >= height)
                continue;
            const size_t i = (size_t) ny * (size_t) width + (size_t) nx;
            // Strictly less, so a seed in a flat area stays where it is.
            if (edges[i] < edges[best])
            {
                best = i;
                bx = nx;
                by = ny;
            }
        }

        if (bx != ox || by != oy)
        {
            seeds.x[n] = bx;
            seeds.y[n] = by;
            // The colour is sampled again at the new position; otherwise the first clustering pass
            // would compare pixels with the colour of the old one.
            seeds.L[n] = planeL[best];
            seeds.a[n] = planeA[best];
            seeds.b[n] = planeB[best];
        }
    }
}

// Alternates between assigning pixels to the best seed whose window covers them and moving each
// seed to the mean of its pixels. Labels must arrive as -1, as prepare leaves them, because a
// pixel outside every window keeps its old label. Seeds are updated in place, and label s refers
// to seed s.
void SLIC::clusterPixels (SlicSeeds& seeds, int32_t* labels, int step, int iterations) const
{
    const size_t k = seeds.size();
    const auto n = (size_t) width * (size_t) height;
    if (k == 0 || n == 0 || labels == nullptr || ! hasPlanes())
        return;

    step = std::max (step, 1);
    const int offset = clusterWindowOffset (step);
    // Squared in 64 bits, since a step above 46340 would overflow int.
    const double spatialWeight = 1.0 / (double) ((int64_t) step * step);

    std::vector<double> colourDistance (n, DBL_MAX), bestDistance (n);
    // Starts at 100 and only grows, so the division by it below is never by zero.
    std::vector<double> normaliser (k, 100.0);
    std::vector<double> sumL (k), sumA (k), sumB (k), sumX (k), sumY (k);
    std::vector<int> sizes (k);

    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        // Reset on every pass because the seeds have moved; distances to their old positions must
        // not block a new assignment. Labels are not reset.
        std::fill (bestDistance.begin(), bestDistance.end(), DBL_MAX);

        // Each band visits the seeds in index order over its own rows, so every pixel
        // sees the same sequence of comparisons as a single pass would.
        parallelForRows (height, (int64_t) width * 9, [&] (int band0, int band1)
                         {
            for (size_t s = 0; s < k; ++s)
            {
                // The window is cut to the image and then to this band. A seed outside the band
                // gets y0 >= y1 and costs nothing more.
                const int y0 = std::max ((int) std::max (0.0, seeds.y[s] - offset), band0);
                const int y1 = std::min ((int) std::min ((double) height, seeds.y[s] + offset), band1);
                const int x0 = (int) std::max (0.0, seeds.x[s] - offset);
                const int x1 = (int) std::min ((double) width, seeds.x[s] + offset);
                const double sl = seeds.L[s], sa = seeds.a[s], sb = seeds.b[s], sx = seeds.x[s], sy = seeds.y[s];
                const double norm = normaliser[s];

                for (int y = y0; y < y1; ++y)
                {
                    const size_t row = (size_t) y * (size_t) width;
                    const double dy2 = (y - sy) * (y - sy);
                    for (int x = x0; x < x1; ++x)
                    {
                        const size_t i = row + (size_t) x;
                        const double dl = planeL[i] - sl, da = planeA[i] - sa, db = planeB[i] - sb;
                        const double dc = da * da + dl * dl + db * db;
                        colourDistance[i] = dc;
                        // Colour and position are both scaled before being added. With step 10,
                        // normaliser 100, dc 50 and a pixel 5 columns away, d = 50 / 100 + 25 /
                        // 100 = 0.75.
                        const double d = dc / norm + ((x - sx) * (x - sx) + dy2) * spatialWeight;
                        // Strict comparison gives ties to the seed with the lower index, whatever
                        // the number of bands.
                        if (bestDistance[i] > d)
                        {
                            bestDistance[i] = d;
                            labels[i] = (int32_t) s;
                        }
                    }
                }
            } });

        std::fill (sumL.begin(), sumL.end(), 0.0);
        std::fill (sumA.begin(), sumA.end(), 0.0);
        std::fill (sumB.begin(), sumB.end(), 0.0);
        std::fill (sumX.begin(), sumX.end(), 0.0);
        std::fill (sumY.begin(), sumY.end(), 0.0);
        std::fill (sizes.begin(), sizes.end(), 0);

        // Normalisers only grow, so they can be raised in the same pass as the sums;
        // pixels no window has reached yet (label -1) take part in neither.
        for (size_t i = 0; i < n; ++i)
        {
            const int32_t label = labels[i];
            if (label < 0)
                continue;
            const auto s = (size_t) label;
            if (colourDistance[i] > normaliser[s])
                normaliser[s] = colourDistance[i];
            sumL[s] += planeL[i];
            sumA[s] += planeA[i];
            sumB[s] += planeB[i];
            sumX[s] += (double) (i % (size_t) width);
            sumY[s] += (double) (i / (size_t) width);
            ++sizes[s];
        }

        for (size_t s = 0; s < k; ++s)
        {
            // A seed that won no pixels has zero sums; the divisor 1 avoids a division by zero and
            // sets its colour and position to 0.
            const double inverse = 1.0 / std::max (sizes[s], 1);
            seeds.L[s] = sumL[s] * inverse;
            seeds.a[s] = sumA[s] * inverse;
            seeds.b[s] = sumB[s] * inverse;
            seeds.x[s] = sumX[s] * inverse;
            seeds.y[s] = sumY[s] * inverse;
        }
    }
}

// Renumbers 4-connected pieces in scan order and folds small ones into a neighbour, so labels run
// from 0 to labelCount - 1 without gaps. The two label buffers must not overlap, because newLabels
// is wiped before labels is read.
void SLIC::enforceConnectivity (const int32_t* labels, int w, int h, int32_t* newLabels, int& labelCount, int desiredCount)
{
    labelCount = 0;
    if (labels == nullptr || newLabels == nullptr || w <= 0 || h <= 0)
        return;

    const auto n = (size_t) w * (size_t) h;
    std::fill (newLabels, newLabels + n, -1);
    // A quarter of the expected region size: 100 x 100 pixels and 25 regions give 400 / 4 = 100,
    // so pieces of up to 100 pixels are merged. With fewer than 4 pixels per region the limit is 0
    // and every piece is kept.
    const int64_t limit = ((int64_t) n / std::max (desiredCount, 1)) / 4;

    int32_t next = 0, adjacent = 0;
    std::vector<size_t> segment;
    constexpr int neighbours4[4][2] = { { -1, 0 }, { 0, -1 }, { 1, 0 }, { 0, 1 } };

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t start = (size_t) y * (size_t) w + (size_t) x;
            if (newLabels[start] >= 0)
                continue;

            newLabels[start] = next;
            for (const auto& d : neighbours4)
            {
                const int nx = x + d[0], ny = y + d[1];
                if (nx >= 0 && nx < w && ny >= 0 && ny < h)
                {
                    const size_t j = (size_t) ny * (size_t) w + (size_t) nx;
                    // The last labelled neighbour wins. Any start but the top-left pixel has a
                    // finished pixel to its left or above, so only the first piece can find none
                    // and falls back to the initial 0.
                    if (newLabels[j] >= 0)
                        adjacent = newLabels[j];
                }
            }

            segment.assign (1, start);
            // The vector doubles as the queue of the flood fill. It grows inside the loop, so it
            // is walked by index; push_back could invalidate iterators.
            for (size_t c = 0; c < segment.size(); ++c)
            {
                const int cx = (int) (segment[c] % (size_t) w), cy = (int) (segment[c] / (size_t) w);
                for (const auto& d : neighbours4)
                {
                    const int nx = cx + d[0], ny = cy + d[1];
                    if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                        continue;
                    const size_t j = (size_t) ny * (size_t) w + (size_t) nx;
                    if (newLabels[j] < 0 && labels[j] == labels[start])
                    {
                        segment.push_back (j);
                        // Marked when queued, not when visited, so no pixel enters the segment
                        // twice.
                        newLabels[j] = next;
                    }
                }
            }

            // A merged piece does not advance next, so its provisional number is reused by the
            // next piece and no gap appears.
            if ((int64_t) segment.size() <= limit)
            {
                for (const size_t j : segment)
                    newLabels[j] = adjacent;
            }
            else
            {
                ++next;
            }
        }

    // When every piece was small they all took label 0 without using it up; label 0
    // still exists, so it counts.
    labelCount = std::max (next, 1);
}

//==============================================================================
void SLIC::loadImage (const uint32_t* pixels, int w, int h)
{
    // Negative sizes become 0, and a null image leaves the planes empty rather than holding the
    // previous picture.
    width = std::max (w, 0);
    height = std::max (h, 0);
    planeL.clear();
    planeA.clear();
    planeB.clear();
    if (pixels != nullptr)
        convertToLabPlanes (pixels, planeL, planeA, planeB);
}

int SLIC::clusterStepForCount (int w, int h, int desiredCount) noexcept
{
    if (desiredCount < 1)
        return std::max (w, h);
    // The cast applies before the multiplication, so the result is a multiple of 5. For 100 x 100
    // and 25 regions the spacing is 20 and the step 5 * 22 = 110, far wider than the distance
    // between seeds.
    return 5 * (int) (std::sqrt ((double) w * (double) h / desiredCount) + 2.0);
}

void SLIC::prepare (const uint32_t* pixels, int w, int h, int32_t* labels, std::vector<double>& edges)
{
    // clusterPixels relies on -1 to recognise pixels that no window has reached. The caller must
    // have checked pointers and size already.
    std::fill (labels, labels + (size_t) w * (size_t) h, -1);
    loadImage (pixels, w, h);
    computeEdgeMagnitudes (planeL, planeA, planeB, w, h, edges);
}

// Guarantees at least one seed for images too small for the grid. The planes must be loaded and
// non-empty, as the centre pixel is read directly.
void SLIC::addCentreSeedIfNone (SlicSeeds& seeds) const
{
    if (seeds.size() > 0)
        return;
    const int X = width / 2, Y = height / 2;
    const size_t i = (size_t) Y * (size_t) width + (size_t) X;
    seeds.push (planeL[i], planeA[i], planeB[i], X, Y);
}

void SLIC::finish (int32_t* labels, int& labelCount, int desiredCount) const
{
    // A separate buffer is needed because enforceConnectivity reads the old labels while it writes
    // the new ones.
    std::vector<int32_t> connected ((size_t) width * (size_t) height);
    enforceConnectivity (labels, width, height, connected.data(), labelCount, std::max (desiredCount, 1));
    std::copy (connected.begin(), connected.end(), labels);
}

void SLIC::segmentWithStep (const uint32_t* pixels, int w, int h, int32_t* labels, int& labelCount, int step)
{
    labelCount = 0;
    if (! isUsableSize (pixels, w, h, labels))
        return;

    std::vector<double> edges;
    prepare (pixels, w, h, labels, edges);

    SlicSeeds seeds;
    placeSeedsOnGrid (seeds, step, true, edges);
    int clusterStep = step;
    if (seeds.size() == 0)
    {
        addCentreSeedIfNone (seeds);
        // With a single seed the step is raised to at least the longer side, which also replaces a
        // step below 1.
        clusterStep = std::max ({ step, w, h });
    }

    clusterPixels (seeds, labels, clusterStep, 10);

    const auto area = (double) w * (double) h;
    // Turns the step back into a region count for the merge limit: 100 x 100 with step 30 gives
    // 11. After the fallback it can be 0, as for 100 x 50 with step 100, and finish raises it to
    // 1.
    const auto desired = (int) std::min (area / ((double) clusterStep * (double) clusterStep), (double) INT32_MAX);
    finish (labels, labelCount, desired);
}

void SLIC::segmentIntoCount (const uint32_t* pixels, int w, int h, int32_t* labels, int& labelCount, int desiredCount)
{
    labelCount = 0;
    if (! isUsableSize (pixels, w, h, labels))
        return;

    std::vector<double> edges;
    prepare (pixels, w, h, labels, edges);

    // More seeds than pixels would only repeat pixels and cost time without limit.
    const auto count = (int) std::min<int64_t> (desiredCount, (int64_t) w * h);

    SlicSeeds seeds;
    placeSeedsOnHexGrid (seeds, count, true, edges);
    // Used for the window and spatial weight only; the seeds were spaced by the count itself. A
    // count below 1 places no seeds and ends in the centre-seed branch.
    int clusterStep = clusterStepForCount (w, h, count);
    if (seeds.size() == 0)
    {
        addCentreSeedIfNone (seeds);
        clusterStep = std::max ({ clusterStep, w, h });
    }

    clusterPixels (seeds, labels, clusterStep, 5);
    finish (labels, labelCount, std::max (count, 1));
}

//==============================================================================
void SLIC::drawContoursInColour (uint32_t* pixels, const int32_t* labels, int w, int h, uint32_t colour)
{
    if (pixels == nullptr || labels == nullptr || w <= 0 || h <= 0)
        return;

    std::vector<uint8_t> taken ((size_t) w * (size_t) h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            // Pixels already drawn are not counted, which keeps lines thin. At a straight vertical
            // boundary the left pixel sees 3 foreign neighbours and is drawn; the right one then
            // sees only the undrawn pixel below left, and 1 is not enough.
            const int n = countNeighbours (x, y, w, h, [&] (size_t j)
                                           { return taken[j] == 0 && labels[j] != labels[i]; });
            if (n > 1)
            {
                pixels[i] = colour;
                taken[i] = 1;
            }
        }
}

void SLIC::drawContoursBlackAndWhite (uint32_t* pixels, const int32_t* labels, int w, int h)
{
    if (pixels == nullptr || labels == nullptr || w <= 0 || h <= 0)
        return;

    std::vector<uint8_t> taken ((size_t) w * (size_t) h, 0);
    std::vector<size_t> contour;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            // Unlike the coloured variant this counts drawn pixels too, so both sides of a
            // boundary qualify and a straight line is two pixels wide.
            if (countNeighbours (x, y, w, h, [&] (size_t j)
                                 { return labels[j] != labels[i]; })
                > 1)
            {
                contour.push_back (i);
                taken[i] = 1;
            }
        }

    for (const size_t i : contour)
    {
        pixels[i] = 0xffffffu;
        const int x = (int) (i % (size_t) w), y = (int) (i / (size_t) w);
        for (const auto& d : neighbours8)
        {
            const int nx = x + d[0], ny = y + d[1];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                continue;
            const size_t j = (size_t) ny * (size_t) w + (size_t) nx;
            // The first loop has marked every contour pixel by now, so the black outline falls
            // only on pixels beside the line and never on the white itself.
            if (taken[j] == 0)
                pixels[j] = 0;
        }
    }
}

//==============================================================================
void paintRandomSuperpixels (SLIC& slic, SxImageRgbaBytes& image, int desiredCount)
{
    if (image.isEmpty())
        return;

    const auto n = (size_t) image.width * (size_t) image.height;
    std::vector<int32_t> labels (n);
    std::vector<uint32_t> words (n);
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t p = image.pixels[i];
        // Moves red from bits 8..15, green from 16..23 and blue from 24..31 into the word order
        // wordToLab reads, dropping the low byte: 0x302010ff becomes 0x102030.
        words[i] = ((p >> 8) & 0xffu) << 16 | ((p >> 16) & 0xffu) << 8 | (p >> 24);
    }

    int count = 0;
    slic.segmentIntoCount (words.data(), image.width, image.height, labels.data(), count, desiredCount);
    // A refused size leaves the count at 0; the image then stays as it was.
    if (count <= 0)
        return;

    std::vector<uint32_t> colours ((size_t) count, 0);
    for (auto& c : colours)
    {
        const auto r = (uint32_t) (randomFloat() * 255.0f);
        const auto g = (uint32_t) (randomFloat() * 255.0f);
        const auto b = (uint32_t) (randomFloat() * 255.0f);
        // Packed in the image's own order, with the low byte at 255, so the original low byte of
        // each pixel is replaced.
        c = 0xffu | r << 8 | g << 16 | b << 24;
    }

    // Each pixel takes the colour of its label; the clamp keeps the index inside the colour table.
    for (size_t i = 0; i < n; ++i)
        image.pixels[i] = colours[(size_t) std::clamp (labels[i], 0, count - 1)];
}

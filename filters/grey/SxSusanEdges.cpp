/*
 * Finds edges in a grey plane by weighing how many pixels under a mask resemble the centre, and
 * separately thins bright shapes through a look-up table. The edge path runs in a fixed order: the
 * brightness table feeds the USAN pass, which fills R and M, susanThin then edits M while reading
 * R, and the result is drawn over the image. R must start at zero and M at 100, because the USAN
 * pass writes only the entries it accepts. thinBinary uses neither plane and erases pixels in
 * place until a full round changes nothing.
 */
#include "filters/grey/SxSusanEdges.h"

#include "core/image/SxImageAlphaByte.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Form 6 cubes the squared quotient, which gives a flatter top and a steeper fall. With threshold
// 20 and form 6, d = 10 gives 98, d = 20 gives 36 and d = 30 gives 0.
SusanBrightnessLut susanBrightnessLut (int threshold, int form)
{
    SusanBrightnessLut lut;
    lut.block = std::make_unique<uint8_t[]> (516);
    uint8_t* centre = lut.block.get() + 258;
    lut.centre = centre;
    const auto t = (float) threshold;

    for (int d = -256; d <= 256; ++d)
    {
        float q = (float) d / t;
        q = q * q;

        if (form == 6)
            q = q * q * q;

        const double v = 100.0 * (double) std::exp (-q);
        centre[d] = (uint8_t) (v > 0.0 ? (v < 100.0 ? (int) v : 100) : 0);
    }

    // With threshold 0 the loop computes 0 / 0 here, and the NaN fails v > 0 and is stored as 0.
    // Setting the entry again keeps equal brightness at full weight for any threshold.
    centre[0] = 100;
    return lut;
}

namespace
{
/** (row, column) step of an edge direction. */
struct Step
{
    // a counts rows and b columns, so a neighbour is read at (x + b, y + a).
    int a = 0, b = 0;
};

// Returns the step along the gradient, which is across the edge, so that suppression compares
// pixels on either side of it.
Step gradientStep (float X, float Y) noexcept
{
    // The large value for X = 0 leads to the row step below, so Y / X is never evaluated again
    // with a zero divisor.
    const float q = X == 0.0f ? 1000000.0f : std::abs (Y / X);

    if (q < 0.5f)
        return { 0, 1 };

    if (q > 2.0f)
        return { 1, 0 };

    return (Y / X < 0.0f) ? Step { -1, 1 } : Step { 1, 1 };
}

// X2 and Y2 are the horizontal and vertical spread of the similar pixels. A line runs along its
// larger spread, so the step returned is across it: similar pixels only above and below give X2 =
// 0 and a column step.
Step symmetryStep (float X2, float Y2, float W) noexcept
{
    if (Y2 == 0.0f)
        return { 1, 0 };

    const float q = X2 / Y2;

    if (q < 0.5f)
        return { 0, 1 };

    if (q > 2.0f)
        return { 1, 0 };

    // A positive W means the line falls to the right (dx and dy share a sign), so the step across
    // it rises to the right. The signs are therefore opposite to those in gradientStep.
    return W > 0.0f ? Step { -1, 1 } : Step { 1, 1 };
}

struct Offset
{
    int dx, dy;
};

constexpr std::array<Offset, 8> smallMask { { { -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 0 }, { 1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 } } };

// The rows hold 3, 5, 7, 7, 7, 5 and 3 pixels, 37 in all. The centre is left out because the USAN
// sum already starts with its 100.
std::vector<Offset> circularMask()
{
    std::vector<Offset> mask;
    const int halfWidths[7] = { 1, 2, 3, 3, 3, 2, 1 };

    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -halfWidths[dy + 3]; dx <= halfWidths[dy + 3]; ++dx)
            if (dx != 0 || dy != 0)
                mask.push_back ({ dx, dy });

    return mask;
}

/** The USAN pass, then the direction tests and non-maximum suppression. */
template <typename Mask>
void susanEdgesWith (const Mask& mask, int margin, const uint8_t* image, int32_t* R, uint8_t* M, const uint8_t* lut, int g, int gradientLimit, float gradientFactor, int reach, int w, int h)
{
    // R must be complete before the second pass, which compares each pixel with neighbours on both
    // sides. The margin keeps the mask inside the plane.
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin; x < w - margin; ++x)
        {
            const int centre = image[(size_t) y * (size_t) w + (size_t) x];
            int n = 100;

            for (const auto& o : mask)
                n += lut[centre - image[(size_t) (y + o.dy) * (size_t) w + (size_t) (x + o.dx)]];

            // A smaller USAN gives a larger response. In the small mask, a pixel beside a straight
            // step has 5 similar neighbours: n = 600 and R = 730 - 600 = 130. With 7 similar
            // neighbours n = 800 and R stays 0.
            if (n <= g)
                R[(size_t) y * (size_t) w + (size_t) x] = g - n;
        }

    const auto at = [R, w] (int x, int y)
    { return R[(size_t) y * (size_t) w + (size_t) x]; };

    for (int y = margin + 1; y < h - margin - 1; ++y)
        for (int x = margin + 1; x < w - margin - 1; ++x)
        {
            const int m = at (x, y);

            if (m <= 0)
                continue;

            // Recovers the USAN sum of the first pass from the stored response.
            const int n = g - m;
            const int centre = image[(size_t) y * (size_t) w + (size_t) x];
            Step step;
            uint8_t mark;

            float X = 0.0f, Y = 0.0f;
            bool gradient = false;

            // The gradient is tried only when the USAN is large enough; a smaller one goes
            // straight to the symmetry test.
            if (n > gradientLimit)
            {
                for (const auto& o : mask)
                {
                    const int c = lut[centre - image[(size_t) (y + o.dy) * (size_t) w + (size_t) (x + o.dx)]];
                    X += (float) (c * o.dx);
                    Y += (float) (c * o.dy);
                }

                // X / n and Y / n would be the USAN's centre of gravity, and multiplying by n
                // avoids the division. Beside a vertical step in the small mask X = -300, Y = 0
                // and n = 600, so 300 > 0.4 x 600 holds. On a one-pixel line the two sides cancel
                // and the symmetry branch takes over.
                gradient = std::sqrt (X * X + Y * Y) > gradientFactor * (float) n;
            }

            if (gradient)
            {
                step = gradientStep (X, Y);
                mark = 1;
            }
            else
            {
                float X2 = 0.0f, Y2 = 0.0f, W = 0.0f;

                for (const auto& o : mask)
                {
                    const int c = lut[centre - image[(size_t) (y + o.dy) * (size_t) w + (size_t) (x + o.dx)]];
                    X2 += (float) (c * o.dx * o.dx);
                    Y2 += (float) (c * o.dy * o.dy);
                    W += (float) (c * o.dx * o.dy);
                }

                step = symmetryStep (X2, Y2, W);
                mark = 2;
            }

            // Strict on one side and not on the other, so two equal neighbours leave one point
            // instead of none or both. Where both sides of a vertical step hold 130, the
            // right-hand pixel is kept.
            bool maximum = m > at (x + step.b, y + step.a) && m >= at (x - step.b, y - step.a);

            if (reach == 2)
                maximum = maximum && m > at (x + 2 * step.b, y + 2 * step.a) && m >= at (x - 2 * step.b, y - 2 * step.a);

            if (maximum)
                M[(size_t) y * (size_t) w + (size_t) x] = mark;
        }
}
} // namespace

void susanEdgesSmall (const uint8_t* image, int32_t* R, uint8_t* M, const uint8_t* lut, int, int w, int h)
{
    susanEdgesWith (smallMask, 1, image, R, M, lut, 730, 250, 0.4f, 1, w, h);
}

// The mask is built once, on the first call. Markers need a plane of at least 9 x 9, since the
// margin of 3 and one more pixel are left out on each side.
void susanEdgesFull (const uint8_t* image, int32_t* R, uint8_t* M, const uint8_t* lut, int g, int w, int h)
{
    static const std::vector<Offset> mask = circularMask();
    susanEdgesWith (mask, 3, image, R, M, lut, g, 600, 0.9f, 2, w, h);
}

//==============================================================================
namespace
{
// The neighbours in clockwise order, so that an index difference is a turn in steps of 45 degrees.
// smallMask is in row order and cannot serve for this.
constexpr int ringOrder[8][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 } };
} // namespace

// Edits M in scan order, so each decision sees the earlier ones. An edit that affects pixels
// already passed moves the scan back to them. The border of 4 leaves room for the tests that look
// 2 pixels away.
void susanThin (const int32_t* R, uint8_t* M, int w, int h)
{
    const auto set = [M, w] (int x, int y)
    { return M[(size_t) y * (size_t) w + (size_t) x] < 8; };
    const auto mark = [M, w] (int x, int y) -> uint8_t&
    { return M[(size_t) y * (size_t) w + (size_t) x]; };
    const auto usan = [R, w] (int x, int y)
    { return R[(size_t) y * (size_t) w + (size_t) x]; };

    // Every step back in the scan revisits pixels; the budget keeps the total bounded.
    int64_t stepsBack = 0;
    // Once the budget is spent, edits still happen but the scan only moves forward.
    const int64_t budget = 16 * (int64_t) w * (int64_t) h + 1024;

    for (int y = 4; y < h - 4; ++y)
    {
        for (int x = 4; x < w - 4; ++x)
        {
            if (! set (x, y))
                continue;

            const int v = mark (x, y);
            int k = 0;

            for (const auto& o : smallMask)
                k += set (x + o.dx, y + o.dy) ? 1 : 0;

            int resumeX = -1, resumeY = -1;

            if (k == 0)
            {
                mark (x, y) = 100;
            }
            else if (k == 1 && v < 6)
            {
                // Extend the line end away from its one neighbour, toward the strongest USAN.
                int setIndex = 0;

                for (int i = 0; i < 8; ++i)
                    if (set (x + ringOrder[i][0], y + ringOrder[i][1]))
                        setIndex = i;

                int best = 0, bestX = 0, bestY = 0;

                for (const auto& o : smallMask)
                {
                    int ringIndex = 0;

                    for (int i = 0; i < 8; ++i)
                        if (ringOrder[i][0] == o.dx && ringOrder[i][1] == o.dy)
                            ringIndex = i;

                    // The shorter way round the ring, 0 to 4. From index 7 (left) to index 2
                    // (upper right) the difference is 5, so the distance is 8 - 5 = 3.
                    const int distance = std::min (std::abs (ringIndex - setIndex), 8 - std::abs (ringIndex - setIndex));
                    // The existing neighbour and the two beside it score 0, so the line cannot
                    // fold back on itself. Straight ahead weighs most: a response of 100 at
                    // distance 4 beats 130 at distance 3. A pixel with no response is never
                    // chosen.
                    const int64_t product = distance >= 2 ? (int64_t) usan (x + o.dx, y + o.dy) * distance : 0;

                    if (product > best)
                    {
                        best = (int) std::min<int64_t> (product, INT32_MAX);
                        bestX = x + o.dx;
                        bestY = y + o.dy;
                    }
                }

                if (best > 0)
                {
                    // The marker counts the extension: 4, then 5, then 6. A point marked 6 fails v
                    // < 6 above, so one line end grows by at most three pixels.
                    mark (bestX, bestY) = (uint8_t) (v < 4 ? 4 : v + 1);

                    // A new point behind the scan would not be met again, so the scan returns to
                    // it; one ahead is reached anyway.
                    if (bestY < y || (bestY == y && bestX < x))
                    {
                        resumeX = std::max (bestX, 4);
                        resumeY = std::max (bestY, 4);
                    }
                }
            }
            else if (k == 2)
            {
                const bool tl = set (x - 1, y - 1), tr = set (x + 1, y - 1), bl = set (x - 1, y + 1), br = set (x + 1, y + 1);
                const bool t = set (x, y - 1), r = set (x + 1, y), b = set (x, y + 1), l = set (x - 1, y);
                bool moved = false;

                // True when the two neighbours are diagonals on the same side, so the centre is a
                // one-pixel kink. The point moves into the gap between them: with both upper
                // diagonals set it moves up one row.
                if ((int) tl + (int) tr + (int) bl + (int) br == 2 && (tl || br) && (tr || bl))
                {
                    int dx = 0, dy = 1;

                    if (tl && tr)
                        dx = 0, dy = -1;
                    else if (tl)
                        dx = -1, dy = 0;
                    else if (tr)
                        dx = 1, dy = 0;

                    const float ratio = (float) usan (x + dx, y + dy) / (float) usan (x, y);
                    bool clear;

                    // The three pixels beyond the target must be unset, otherwise the moved point
                    // would touch another line.
                    if (dy != 0)
                        clear = ! set (x - 1, y + 2 * dy) && ! set (x, y + 2 * dy) && ! set (x + 1, y + 2 * dy);
                    else
                        clear = ! set (x + 2 * dx, y - 1) && ! set (x + 2 * dx, y) && ! set (x + 2 * dx, y + 1);

                    if (ratio > 0.7f && clear)
                    {
                        mark (x, y) = 100;
                        mark (x + dx, y + dy) = 3;
                        moved = true;
                    }
                }

                // One vertical and one horizontal neighbour form a right-angled corner. They touch
                // each other diagonally, so the centre can go without breaking the line, provided
                // the line continues diagonally beyond one of them.
                if (! moved && (t != b) && (l != r))
                {
                    const bool continues = (t && (set (x - 1, y - 2) || set (x + 1, y - 2)))
                                           || (l && (set (x - 2, y - 1) || set (x - 2, y + 1)))
                                           || (r && (set (x + 2, y - 1) || set (x + 2, y + 1)))
                                           || (b && (set (x - 1, y + 2) || set (x + 1, y + 2)));

                    if (continues)
                    {
                        mark (x, y) = 100;
                        // (x - 1, y - 1) is the first pixel in scan order that has the erased
                        // point as a neighbour.
                        resumeX = std::max (x - 1, 4);
                        resumeY = std::max (y - 1, 4);
                    }
                }
            }
            else if (k > 2)
            {
                const bool tl = set (x - 1, y - 1), tr = set (x + 1, y - 1), bl = set (x - 1, y + 1), br = set (x + 1, y + 1);
                const bool t = set (x, y - 1), r = set (x + 1, y), b = set (x, y + 1), l = set (x - 1, y);

                if ((int) t + (int) r + (int) b + (int) l >= 2)
                {
                    const int p1 = tl || t, p2 = tr || r, p3 = br || b, p4 = bl || l;
                    // Counts the separate groups of set neighbours round the ring. Top, right and
                    // bottom give 3 - 2 = 1, so the centre is redundant. Top, left and lower right
                    // give 3 - 1 = 2, and erasing the centre would cut off the lower right; a
                    // closed ring gives 0.
                    const int crossings = (p1 + p2 + p3 + p4) - ((t && p2) + (r && p3) + (b && p4) + (l && p1));

                    if (crossings < 2)
                    {
                        mark (x, y) = 100;
                        resumeX = std::max (x - 1, 4);
                        resumeY = std::max (y - 1, 4);
                    }
                }
            }

            if (resumeY >= 0 && stepsBack < budget)
            {
                stepsBack += (int64_t) (y - resumeY) * w + (x - resumeX) + 1;
                // Changing y inside the inner loop is intended: the loop carries on along the
                // earlier row from resumeX.
                y = resumeY;
                x = resumeX - 1; // the loop's increment lands on resumeX
            }
        }
    }
}

void susanEdgeDraw (uint8_t* image, const uint8_t* M, int w, int h, int mode)
{
    const auto put = [image, w, h] (int x, int y, uint8_t v)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            image[(size_t) y * (size_t) w + (size_t) x] = v;
    };

    if (mode == 0)
    {
        const int around[8][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 0 }, { 0, 0 }, { -2, 1 }, { -1, 1 }, { 0, 1 } };

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (M[(size_t) y * (size_t) w + (size_t) x] < 8)
                    for (const auto& o : around)
                        put (x + o[0], y + o[1], 255);
    }

    // A separate pass after the whitening, so that the white surroundings of one point cannot
    // cover the black pixel of another.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (M[(size_t) y * (size_t) w + (size_t) x] < 8)
                put (x, y, 0);
}

// Replaces the image with black edge points on white. The pixels may be overwritten only after the
// edge pass has read them; thinning and drawing need just R and M.
void SxImageAlphaByte::susanEdges()
{
    if (isEmpty())
        return;

    const size_t count = (size_t) width * (size_t) height;
    std::vector<int32_t> R (count, 0);
    std::vector<uint8_t> M (count, 100);
    const auto lut = susanBrightnessLut (20, 6);

    susanEdgesSmall (pixels, R.data(), M.data(), lut.centre, 2650, width, height);
    susanThin (R.data(), M.data(), width, height);

    std::fill (pixels, pixels + count, (uint8_t) 255);
    susanEdgeDraw (pixels, M.data(), width, height, 1);
}

//==============================================================================
const uint8_t* thinningDeletionTable() noexcept
{
    static const std::array<uint8_t, 512> table = []
    {
        std::array<uint8_t, 512> t {};
        const int ones[] = { 19, 22, 23, 25, 26, 27, 30, 31, 50, 51, 52, 54, 55, 58, 59, 62, 63, 88, 89, 90, 91, 94, 95, 122, 123, 126, 127, 152, 153, 154, 155, 158, 159, 176, 178, 179, 180, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 208, 216, 217, 218, 219, 222, 223, 240, 242, 243, 244, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 304, 306, 307, 308, 310, 311, 314, 315, 318, 319, 378, 379, 382, 383, 400, 408, 409, 410, 411, 414, 415, 432, 434, 435, 436, 438, 439, 440, 441, 442, 443, 444, 445, 446, 447, 464, 472, 473, 474, 475, 478, 479, 496, 498, 499, 500, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511 };

        for (int i : ones)
            t[(size_t) i] = 1;

        return t;
    }();

    return table.data();
}

// Each round runs four passes, each erasing only pixels whose neighbour on one side is empty:
// above, below, left, then right. Erasing from all sides at once could remove a two-pixel line
// completely.
void SxImageAlphaByte::thinBinary()
{
    if (isEmpty())
        return;

    const int w = width, h = height;
    const uint8_t* table = thinningDeletionTable();
    // Holds each column's code from the row above, from which the next row's code is built. The
    // last column is never stored and stays 0, which stands for the empty column beyond the
    // border.
    std::vector<int> q ((size_t) w + 1, 0);
    const auto f = [this, w] (int x, int y)
    { return pixels[(size_t) y * (size_t) w + (size_t) x] >= 200 ? 1 : 0; };
    const auto erase = [this, w] (int x, int y)
    { pixels[(size_t) y * (size_t) w + (size_t) x] = 0; };

    for (bool deleted = true; deleted;)
    {
        deleted = false;

        for (const int m : { 128, 2, 32, 8 })
        {
            std::fill (q.begin(), q.end(), 0);
            const auto test = [&] (int p, int x, int y)
            {
                // The nonzero check means that deleted is set only when a pixel really changes, so
                // the rounds must end. For example, a set pixel with nothing above and its other
                // five neighbours set has code 63, which the table lists; the pass with m = 128
                // erases it, the one with m = 2 does not.
                if ((p & m) == 0 && table[p & 511] == 1 && pixels[(size_t) y * (size_t) w + (size_t) x] != 0)
                {
                    erase (x, y);
                    deleted = true;
                }
            };

            int p = f (0, 0);

            for (int x = 0; x < w - 1; ++x)
            {
                p = ((p << 1) & 6) | f (x + 1, 0);
                q[(size_t) x] = p;
            }

            for (int y = 0; y < h - 1; ++y)
            {
                p = (q[0] << 2) | f (0, y + 1);

                for (int x = 0; x < w - 1; ++x)
                {
                    // Bits 8 to 0 are the 3 x 3 block in reading order, with the centre at bit 4.
                    // Shifting moves the block one column right, and the new right column comes
                    // from the row above's code and one fresh pixel. That pixel is read before its
                    // own turn to be erased, so every code in a pass reflects the image as the
                    // pass began.
                    p = ((q[(size_t) x] & 9) << 3) | ((p & 0xdb) << 1) | f (x + 1, y + 1);
                    q[(size_t) x] = p;
                    test (p, x, y);
                }

                // In the last column nothing is shifted in, so the neighbours to the right count
                // as empty.
                p = (p & 0xdb) << 1;
                test (p, w - 1, y);
            }

            // The bottom row has no row below, so no fresh pixel is read and bits 0 to 2 stay
            // clear.
            p = q[0] << 2;

            for (int x = 0; x < w; ++x)
            {
                p = ((q[(size_t) x] & 9) << 3) | ((p & 0xdb) << 1);
                test (p, x, h - 1);
            }
        }
    }
}

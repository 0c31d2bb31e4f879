/*
 * Turns a byte mask into Bezier outlines, or redraws it from smoothed ones. Each entry point goes
 * through traceMask, which packs the mask into a one-bit bitmap, gives that to potrace and passes
 * back potrace's state. The state owns the linked list of paths, so the caller keeps it alive
 * while it walks the list and converts each path to nodes. Success with a null state means that
 * nothing was there to trace, and the callers treat it as an empty list.
 */
#include "filters/trace/SxMaskTracing.h"

#include "core/geometry/SxPolyline.h"

#include <potracelib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace
{
constexpr int bitsPerWord = (int) (8 * sizeof (potrace_word));

/** The threshold bitmap and the words it lives in. */
struct ThresholdBitmap
{
    std::vector<potrace_word> words;
    // Its map points into words, so a copied ThresholdBitmap would still refer to the first one's
    // words. They have to stay in place until potrace_trace returns.
    potrace_bitmap_t bitmap {};
    bool anySet = false;
};

/** Fills the bitmap from the mask; false when its memory cannot be had. With clearBorder
    (range mode only) the outermost rows and columns stay clear. */
bool makeThresholdBitmap (const SxImageAlphaByte& mask, int low, int high, bool clearBorder, ThresholdBitmap& result)
{
    const int w = mask.width, h = mask.height;
    // Rounds up to whole words: with 64-bit words a width of 65 takes 2. The sum is made in 64
    // bits because a width near the int limit would overflow.
    const int wordsPerRow = (int) (((int64_t) w + bitsPerWord - 1) / bitsPerWord);

    try
    {
        result.words.assign ((size_t) wordsPerRow * (size_t) h, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    result.bitmap = { w, h, wordsPerRow, result.words.data() };

    const bool rangeMode = low != -1;
    const bool skipBorder = rangeMode && clearBorder;
    // When the border is skipped, a mask one or two pixels wide or high gets a last index below
    // the first, so the loops set nothing.
    const int firstRow = skipBorder ? 1 : 0, lastRow = skipBorder ? h - 2 : h - 1;
    const int firstColumn = skipBorder ? 1 : 0, lastColumn = skipBorder ? w - 2 : w - 1;
    potrace_word any = 0;

    for (int y = firstRow; y <= lastRow; ++y)
    {
        const uint8_t* row = mask.getLinePointer (y);
        potrace_word* bits = result.words.data() + (size_t) y * (size_t) wordsPerRow;

        for (int x = firstColumn; x <= lastColumn; ++x)
        {
            const int v = row[x];
            const bool set = rangeMode ? (low <= v && v <= high) : v > 75;

            if (set)
            {
                // potrace keeps the leftmost pixel in a word's highest bit: with 64-bit words, x =
                // 70 lands in word 1 at bit 63 - 6 = 57.
                const potrace_word bit = (potrace_word) 1 << (bitsPerWord - 1 - x % bitsPerWord);
                bits[x / bitsPerWord] |= bit;
                any |= bit;
            }
        }
    }

    result.anySet = any != 0;
    return true;
}

void reportFailure (const char* what)
{
    char buffer[256];
    // The return value is printed as the text, which relies on the GNU form of strerror_r; that
    // form may leave buffer unused.
    std::fprintf (stderr, "%s: %s\n", what, strerror_r (errno, buffer, sizeof (buffer)));
}

struct PotraceDeleter
{
    void operator() (potrace_param_t* p) const noexcept { potrace_param_free (p); }
    void operator() (potrace_state_t* s) const noexcept { potrace_state_free (s); }
};

using PotraceState = std::unique_ptr<potrace_state_t, PotraceDeleter>;

/** Traces the mask's threshold bitmap. Returns false after a failure (reported); true
    with a null state when there is nothing to trace. */
bool traceMask (const SxImageAlphaByte& mask, int turdSize, int low, int high, double alphaMax, bool clearBorder,
                PotraceState& state)
{
    // A state from an earlier trace is dropped first, so the early returns below hand back null
    // and not old paths.
    state.reset();

    if (mask.isEmpty())
        return true;

    ThresholdBitmap bitmap;

    if (! makeThresholdBitmap (mask, low, high, clearBorder, bitmap))
        return false;

    if (! bitmap.anySet)
        return true;

    const std::unique_ptr<potrace_param_t, PotraceDeleter> parameters (potrace_param_default());

    if (parameters == nullptr)
    {
        reportFailure ("Error allocating parameters");
        return false;
    }

    parameters->turdsize = turdSize;
    parameters->alphamax = alphaMax;
    // The bitmap dies with this function while the state lives on: the paths are potrace's own
    // storage, not views of the bitmap.
    state.reset (potrace_trace (parameters.get(), &bitmap.bitmap));

    if (state == nullptr || state->status != POTRACE_STATUS_OK)
    {
        reportFailure ("Error tracing bitmap");
        // An incomplete trace still comes as a state that has to be freed. This follows the report
        // because freeing first could change errno.
        state.reset();
        return false;
    }

    return true;
}

SxStrokePoint pointOf (const potrace_dpoint_t& p) noexcept
{
    SxStrokePoint point;
    point.x = (float) p.x;
    point.y = (float) p.y;
    return point;
}

SxBezierNode nodeAt (const potrace_dpoint_t& p) noexcept
{
    const auto point = pointOf (p);
    return { point, point, point };
}

SxBezierCurve openCurveOf (const potrace_path_t& path)
{
    const auto& curve = path.curve;
    SxBezierCurve result;
    result.positivePath = path.sign == '+';

    if (curve.n <= 0)
        return result;

    // Room for the worst case, the start node and two nodes per corner. One curve segment and one
    // corner make 1 + 1 + 2 = 4 of the 5 reserved.
    result.nodes.reserve ((size_t) curve.n * 2 + 1);
    // potrace stores no separate start point; the path is closed, so the last segment's end is
    // where the first segment begins.
    result.nodes.push_back (nodeAt (curve.c[curve.n - 1][2]));

    for (int i = 0; i < curve.n; ++i)
    {
        const auto* c = curve.c[i];

        if (curve.tag[i] == POTRACE_CURVETO)
        {
            result.nodes.push_back ({ pointOf (c[1]), pointOf (c[0]), pointOf (c[2]) });
        }
        else if (curve.tag[i] == POTRACE_CORNER)
        {
            // c[0] is unused in a corner segment, so only the corner and the end are read.
            result.nodes.push_back (nodeAt (c[1]));
            result.nodes.push_back (nodeAt (c[2]));
        }
    }

    return result;
}

/** The nodes of the closed variants: per segment its first control point (its end for
    a corner), its end and its second control point, rotated left by one and read in
    threes. */
std::vector<SxBezierNode> closedNodesOf (const potrace_curve_t& curve)
{
    std::vector<SxStrokePoint> points;
    points.reserve ((size_t) std::max (curve.n, 0) * 3);

    for (int i = 0; i < curve.n; ++i)
    {
        const auto* c = curve.c[i];

        if (curve.tag[i] == POTRACE_CURVETO || curve.tag[i] == POTRACE_CORNER)
        {
            points.push_back (pointOf (curve.tag[i] == POTRACE_CURVETO ? c[0] : c[2]));
            points.push_back (pointOf (c[2]));
            points.push_back (pointOf (c[1]));
        }
    }

    std::vector<SxBezierNode> nodes;

    // The rotation below needs a first element: begin() + 1 is invalid on an empty list.
    if (points.empty())
        return nodes;

    // For curve segments a and b the list is a0 a2 a1 b0 b2 b1. Rotated it reads a2 a1 b0 b2 b1
    // a0, giving the nodes (a2, a1, b0) and (b2, b1, a0), so the last node takes its second handle
    // from the first segment.
    std::rotate (points.begin(), points.begin() + 1, points.end());
    nodes.reserve (points.size() / 3);

    for (size_t k = 0; k + 2 < points.size(); k += 3)
        nodes.push_back ({ points[k], points[k + 1], points[k + 2] });

    return nodes;
}
} // namespace

//==============================================================================
bool traceMaskToCurves (std::vector<SxBezierCurve>& out, const SxImageAlphaByte& mask, int /*ignored*/,
                        int turdSize, int low, int high, float alphaMax)
{
    PotraceState state;

    if (! traceMask (mask, turdSize, low, high, (double) alphaMax, false, state))
        return false;

    for (auto* path = state != nullptr ? state->plist : nullptr; path != nullptr; path = path->next)
        out.push_back (openCurveOf (*path));

    return true;
}

bool traceMaskToClosedCurves (std::vector<SxBezierCurve>& out, const SxImageAlphaByte& mask,
                              int turdSize, int low, int high)
{
    PotraceState state;

    if (! traceMask (mask, turdSize, low, high, 1.0, false, state))
        return false;

    for (auto* path = state != nullptr ? state->plist : nullptr; path != nullptr; path = path->next)
    {
        SxBezierCurve curve;
        curve.nodes = closedNodesOf (path->curve);
        curve.closed = true;
        curve.positivePath = path->sign == '+';
        out.push_back (std::move (curve));
    }

    return true;
}

bool smoothMaskByTracing (const SxImageAlphaByte& source, SxImageAlphaByte& out,
                          int turdSize, int low, int high, float smoothing)
{
    PotraceState state;

    // Tracing is finished before the first fill, which is why out may be the source: the fills can
    // no longer affect the outlines.
    if (! traceMask (source, turdSize, low, high, 1.0, true, state))
        return false;

    // The outline is closed: flattened open, its last segment would become a straight
    // chord that cuts into the shape (and leaves part of a hole filled).
    SxBezierCurve working;
    working.closed = true;
    SxPointList points;

    for (auto* path = state != nullptr ? state->plist : nullptr; path != nullptr; path = path->next)
    {
        working.nodes = closedNodesOf (path->curve);
        working.smoothHandles (smoothing);
        points.clear();
        working.flattenToPoints (points, 100.0f);
        // Fills overwrite each other, so a hole has to come after the outline around it; drawn
        // first, its 0 would be covered by 255.
        fillPolygon (points, out, path->sign == '+' ? 255 : 0);
    }

    return true;
}

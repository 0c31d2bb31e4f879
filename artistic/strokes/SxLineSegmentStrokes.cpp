/*
 * Turns a picture into sketch strokes in two stages: bright lines of a derived byte image become
 * straight segments, and segments lying head to tail become smoothed strokes. The two entry points
 * differ only in how they make the line images; both scan them at the same settings into one
 * segment list and hand it to the chaining with the original picture, which supplies the colours.
 * List order matters throughout, because the scan fixes the order of the segments and the chaining
 * picks its starts and followers by position.
 */
#include "artistic/strokes/SxLineSegmentStrokes.h"

#include "artistic/SxBlendModes.h"
#include "core/base/SxRandom.h"
#include "core/geometry/SxBezierCurve.h"
#include "core/geometry/SxRaster.h"
#include "filters/SxBoxBlur.h"
#include "filters/brush/SxBrush.h"
#include "filters/colour/SxGreyPlane.h"
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxToneAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// Seeds and flooded pixels must exceed this, while lineIsClear accepts a byte equal to it, so a
// line may cross a pixel of exactly 100 that the flood cannot enter.
constexpr int brightByte = 100;

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

/** The direction every chain compares: atan2 with the x difference first. */
float segmentDirection (const SxSegment& s) noexcept
{
    // The angle runs from the +y axis: (0, 0) to (10, 0) gives pi / 2. Swapping the ends turns it
    // by pi, so opposite segments do not count as aligned.
    return std::atan2 (s.mPt2.x - s.mPt1.x, s.mPt2.y - s.mPt1.y);
}

/** Marks the accepted segment from (x0, y0) to (x1, y1) in the drawn image. */
void drawSegment (SxImageAlphaByte& drawn, int x0, int y0, int x1, int y1)
{
    const int dx = x1 - x0, dy = y1 - y0;
    const int cLo = std::min (x0, x1), cHi = std::max (x0, x1);
    const int rLo = std::min (y0, y1), rHi = std::max (y0, y1);

    // Stepping along the longer axis leaves no gaps. The product comes before the division: from
    // (0, 0) to (3, 10), row 5 gives column 15 / 10 = 1. This truncation can mark other pixels
    // than lineIsClear tested.
    auto mark = [&] (int c, int r)
    {
        if (c >= cLo && c <= cHi && r >= rLo && r <= rHi && drawn.isInside (c, r))
            drawn.setPixel (255, c, r);
    };

    // A single point is handled apart, since the last branch would divide by a dx of 0.
    if (dx == 0 && dy == 0)
        mark (x0, y0);
    else if (std::abs (dx) < std::abs (dy))
        for (int r = rLo; r <= rHi; ++r)
            mark (x0 + (r - y0) * dx / dy, r);
    else
        for (int c = cLo; c <= cHi; ++c)
            mark (c, y0 + (c - x0) * dy / dx);
}

uint32_t pixelAtPoint (const SxImageRgbaBytes& image, const SxStrokePoint& p) noexcept
{
    return image.getPixel (truncCoordinate (p.x), truncCoordinate (p.y));
}

SxStroke makeSketchStroke (SxPointList&& points, uint32_t colour, float diameter)
{
    SxStroke stroke (std::move (points), colour, 1.0f);
    stroke.mDiameter = diameter;
    stroke.mSoftness = 1.0f;
    stroke.strokeStyle = 0;
    return stroke;
}

/** Grey of the sketch, inverted and brightened: the bright-on-dark line image. */
std::unique_ptr<SxImageAlphaByte> lineImageOf (const SxImageRgbaBytes& sketch)
{
    // The grey copy belongs to the result, so the caller may overwrite the sketch afterwards.
    auto grey = std::make_unique<SxImageAlphaByte> (sketch);
    grey->invertRegion (nullptr);
    adjustBrightnessContrastAlpha (*grey, *grey, 0.4f, 0.95f);
    return grey;
}
} // namespace

//==============================================================================
bool lineIsClear (const SxStrokePoint& from, const SxStrokePoint& to, int threshold, const SxImageAlphaByte& image)
{
    // 64-bit values keep the differences and their doubles from overflowing when the ends lie far
    // apart.
    int64_t x = truncCoordinate (from.x), y = truncCoordinate (from.y);
    const int64_t x1 = truncCoordinate (to.x), y1 = truncCoordinate (to.y);
    const int64_t dx = std::abs (x1 - x), dy = std::abs (y1 - y);
    const int64_t sx = x1 >= x ? 1 : -1, sy = y1 >= y ? 1 : -1;

    auto clear = [&] (int64_t px, int64_t py)
    {
        return image.isInside ((int) px, (int) py) && (int) image.getPixel ((int) px, (int) py) >= threshold;
    };

    if (dx >= dy)
    {
        // The error decides when the minor axis moves, and a tie moves it at once: (0, 0) to (4,
        // 2) visits (0, 0), (1, 1), (2, 1), (3, 2), (4, 2). The reverse line passes (3, 1) and (1,
        // 0) instead, so the direction can change the answer. Equal ends test one pixel.
        int64_t error = 2 * dy - dx;

        for (int64_t i = 0; i <= dx; ++i)
        {
            if (! clear (x, y))
                return false;

            if (error >= 0)
            {
                y += sy;
                error -= 2 * dx;
            }

            error += 2 * dy;
            x += sx;
        }
    }
    else
    {
        // The same walk with the axes swapped, so a steep line tests one pixel in every row.
        int64_t error = 2 * dx - dy;

        for (int64_t i = 0; i <= dy; ++i)
        {
            if (! clear (x, y))
                return false;

            if (error >= 0)
            {
                x += sx;
                error -= 2 * dy;
            }

            error += 2 * dx;
            y += sy;
        }
    }

    return true;
}

//==============================================================================
void extractLineSegments (const SxImageAlphaByte& image, std::vector<SxSegment>& out, float minLength, float maxLength,
                          float gridStep, float floodStep)
{
    if (image.isEmpty())
        return;

    const int w = image.width, h = image.height;
    // Lengths 5 and 50 give minR 3 and maxR 35, so an accepted end is at least 4 pixels away on
    // one axis and at most 34 on both.
    const int minR = truncCoordinate (finiteOr (minLength, 0.0f) * 0.7f);
    const int maxR = truncCoordinate (finiteOr (maxLength, 0.0f) * 0.7f);
    // A step of 0 would keep the scan on the same column or row for ever.
    const int grid = std::max (truncCoordinate (finiteOr (gridStep, 1.0f)), 1);
    const int step = std::max (truncCoordinate (finiteOr (floodStep, 1.0f)), 1);

    // The visited marks serve one flood, whereas the drawn marks last for the whole call.
    SxImageAlphaByte visited (w, h), drawn (w, h);
    struct Cell { int x, y; };
    std::vector<Cell> flood;
    int boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0; // the previous flood's box

    for (int x0 = 0; x0 < w; x0 += grid)
    {
        for (int y0 = 0; y0 < h; y0 += grid)
        {
            if (image.getPixel (x0, y0) <= brightByte || drawn.getPixel (x0, y0) != 0)
                continue;

            // Clearing only the box the last flood touched avoids wiping the whole image for every
            // seed. The box must therefore grow with every visited pixel.
            for (int r = boxY0; r <= boxY1; ++r)
                std::fill (visited.getLinePointer (r) + boxX0, visited.getLinePointer (r) + boxX1 + 1, (uint8_t) 0);

            flood.clear();
            flood.push_back ({ x0, y0 });
            visited.setPixel (255, x0, y0);
            boxX0 = boxX1 = x0;
            boxY0 = boxY1 = y0;

            const SxStrokePoint seed = pointAt ((float) x0, (float) y0);
            int best = 0;
            bool found = false;
            Cell bestCell { x0, y0 };

            auto visit = [&] (int nx, int ny)
            {
                if (visited.getPixel (nx, ny) != 255 && image.getPixel (nx, ny) > brightByte)
                {
                    // Marking on entry to the list, not on leaving it, keeps a pixel from being
                    // queued twice by two neighbours.
                    visited.setPixel (255, nx, ny);
                    flood.push_back ({ nx, ny });
                    boxX0 = std::min (boxX0, nx);
                    boxX1 = std::max (boxX1, nx);
                    boxY0 = std::min (boxY0, ny);
                    boxY1 = std::max (boxY1, ny);
                }
            };

            // The list grows inside the loop and may reallocate, hence the index and the copied
            // cell instead of an iterator or reference.
            for (size_t j = 0; j < flood.size(); ++j)
            {
                const Cell p = flood[j];
                const int I = std::abs (p.x - x0), K = std::abs (p.y - y0);

                // Cells leave the list in order of hops from the seed, so at step 1 everything
                // reachable within maxR hops has been examined before this ends the flood.
                if (I > maxR || K > maxR)
                    break;

                // The line walk is the costly test and comes last, only for a cell that would beat
                // the best. Ties keep the earlier cell: after (10, 20) with sum 30, (20, 10)
                // changes nothing.
                if ((I > minR || K > minR) && I < maxR && K < maxR && I + K > best
                    && lineIsClear (seed, pointAt ((float) p.x, (float) p.y), brightByte, image))
                {
                    bestCell = p;
                    best = I + K;
                    found = true;
                }

                // visit does not check bounds itself, so each neighbour is checked here.
                if (p.x - step >= 0)  visit (p.x - step, p.y);
                if (p.y - step >= 0)  visit (p.x, p.y - step);
                if (p.x + step < w)   visit (p.x + step, p.y);
                if (p.y + step < h)   visit (p.x, p.y + step);
            }

            if (found)
            {
                out.emplace_back (seed, pointAt ((float) bestCell.x, (float) bestCell.y));
                drawSegment (drawn, x0, y0, bestCell.x, bestCell.y);
            }
        }
    }
}

//==============================================================================
void chainSegmentsIntoStrokes (const SxImageRgbaBytes& image, const std::vector<SxSegment>& segments,
                               std::vector<SxStroke>& out, int density, int seed, float diameter)
{
    const size_t n = segments.size();

    if (n == 0)
        return;

    // With a stride of n the loop below runs once, for the first segment.
    size_t stride = n;

    if (density > 0)
    {
        const float share = (float) n * (float) density * 0.01f * 0.1f;
        // The cap at n keeps a low density usable: 10 segments at density 1 give 1000, capped to
        // 10, then 10 / 1.5 = stride 6, so chains start at segments 0 and 6.
        const double perStart = std::max (std::trunc ((double) n / (double) share), 1.0);
        stride = (size_t) std::max (std::trunc (std::min (perStart, (double) n) / 1.5), 1.0);
    }

    SxSeededRandom generator;
    // The counter runs on across chains, so each jittered anchor uses its own pair of draws.
    int k = 0;

    for (size_t h = 0; h < n; h += stride)
    {
        const SxSegment& start = segments[h];
        float direction = segmentDirection (start);

        SxBezierCurve chain;
        chain.nodes.push_back ({ start.mPt1, {}, {} });
        chain.nodes.push_back ({ start.mPt2, {}, {} });
        SxStrokePoint end = start.mPt2;

        // Segments are not used up and may join several chains. The second pass can pick up
        // followers listed before the segment that set the current end.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const auto& t : segments)
            {
                const float tDirection = segmentDirection (t);

                // The 8.75 tests merely reject early; the distance of 5 decides. The direction
                // compared is that of the last joined segment, so a chain can bend gradually.
                if (std::abs (end.x - t.mPt1.x) < 8.75f && std::abs (end.y - t.mPt1.y) < 8.75f
                    && distanceBetween (end, t.mPt1) < 5.0f && std::abs (direction - tDirection) < 0.875f)
                {
                    // Only the far end is added, so the small gap to the segment's start is
                    // bridged by the curve.
                    chain.nodes.push_back ({ t.mPt2, {}, {} });
                    end = t.mPt2;
                    direction = tDirection;
                }
            }
        }

        if (chain.nodes.size() > 2)
        {
            for (auto& node : chain.nodes)
            {
                auto& a = node.mAnchor;
                a.y += randomAt (generator, k, seed) * 5.0f - 2.5f;
                a.x += randomAt (generator, k + 1, seed) * 5.0f - 2.5f;
                a = pointAt (a.x, a.y);
                k += 2;
            }

            SxPointList points;
            chain.smoothThroughAnchors (points, 5.0f);

            const int count = (int) points.size();
            const float part = (float) count / 5.0f;

            for (int j = 0; j < 5; ++j)
            {
                SxPointList piece;

                // Both ends are included, so neighbouring pieces share a point and leave no gap:
                // 11 points give part 2.2 and the pieces 0-2, 2-4, 4-6, 6-8 and 8-10.
                for (int i = (int) ((float) j * part); (float) i <= (float) (j + 1) * part && i < count; ++i)
                    piece.push_back (points[(size_t) i]);

                if (piece.empty())
                    continue;

                // The colour is read before the piece is moved away.
                const uint32_t colour = pixelAtPoint (image, piece[(size_t) ((float) piece.size() * 0.5f)]);
                out.push_back (makeSketchStroke (std::move (piece), colour, diameter));
            }
        }
        else if (distanceBetween (start.mPt1, start.mPt2) > 10.0f)
        {
            SxPointList line { pointAt (start.mPt1.x, start.mPt1.y), start.mPt2 };
            out.push_back (makeSketchStroke (std::move (line), pixelAtPoint (image, start.mPt2), diameter));
        }
    }
}

//==============================================================================
void segmentSketchStrokes (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, int density, int seed,
                           float radius, const SxBrush& brush)
{
    if (image.isEmpty())
        return;

    // Segments of both sketches share one list, so a chain may pass from one to the other. The
    // block frees the work images before chaining.
    std::vector<SxSegment> segments;
    {
        SxImageRgbaBytes sketch (image);
        ratioSketchRgba (image, sketch, radius, 1.0f, 0.3625f);
        const auto plain = lineImageOf (sketch);

        SxImageRgbaBytes soft (image);
        soft.invertColours();
        boxBlurRgba (soft, soft, 6.0f);
        blendOverlay (soft, soft, image);
        blendOverlay (soft, soft, soft);
        // Reuses the sketch buffer, which is possible because the plain line image has already
        // been taken from it.
        ratioSketchRgba (soft, sketch, radius, 1.0f, 0.3625f);
        const auto overlaid = lineImageOf (sketch);

        extractLineSegments (*plain, segments, 5.0f, 50.0f, 4.0f, 1.0f);
        extractLineSegments (*overlaid, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    }

    chainSegmentsIntoStrokes (image, segments, out, density, seed, brush.diameter);
}

void outlineSketchStrokes (const SxImageRgbaBytes& image, std::vector<SxStroke>& out, int density, int seed,
                           const SxBrush& brush, float detail)
{
    if (image.isEmpty())
        return;

    std::vector<SxSegment> segments;
    {
        SxImageAlphaByte outline (image);
        // A separate grey copy keeps the input intact while the outline is written.
        const SxImageAlphaByte grey (image);
        sketchOutlineMask (grey, outline, 0.75f, detail, 0.0f, true, (float) std::max (image.width, image.height) / 1400.0f);
        extractLineSegments (outline, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    }

    chainSegmentsIntoStrokes (image, segments, out, density, seed, brush.diameter);
}

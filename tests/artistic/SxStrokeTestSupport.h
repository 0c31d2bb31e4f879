#pragma once

// References for the brush-dab tests, written from the dab rules: the placement and
// clipping rule with its limits, and the per-pixel weight.

#include "core/geometry/SxGeometry.h"
#include "core/geometry/SxStroke.h"
#include "core/image/SxImageAlphaByte.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace stroketest
{
inline uint32_t argb (uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a | (r << 8) | (g << 16) | (b << 24); }

inline SxStrokePoint at (float x, float y, float pressure = 1.0f) { return { x, y, pressure }; }

inline SxStroke strokeOf (std::vector<SxStrokePoint> points, uint32_t colour, float opacity)
{
    SxStroke stroke;
    stroke.mLine = std::move (points);
    stroke.mColor = colour;
    stroke.mOpacity = opacity;
    return stroke;
}

/** Two strokes for a 40 x 30 canvas with long stretches off it: from far away across
    it, turning outside, and back. Resampled, most of their points lie far outside. */
inline std::vector<SxStroke> farReachingStrokes (uint32_t firstColour, uint32_t secondColour)
{
    return { strokeOf ({ at (-300.0f, 5.0f), at (10.0f, 12.0f), at (25.0f, 20.0f), at (400.0f, 29.0f), at (20.0f, -500.0f),
                         at (15.0f, 15.0f) }, firstColour, 0.9f),
             strokeOf ({ at (5.0f, 5.0f), at (8.0f, 9.0f), at (-1000.0f, -1000.0f), at (30.0f, 20.0f), at (2000.0f, 25.0f) },
                       secondColour, 0.7f) };
}

/** Visits the pixels the rule processes for a tip of tw x th at the point with the
    brush diameter d on a w x h target: visit (col, row, u, v).
    left = trunc (x - tw / 2); limitX = min (max (trunc (tw + x + 1), trunc (d)), w);
    columns from max (clamp (left, 0, limitX - 1), 0) to
    min (clamp (trunc (x + tw / 2), 0, limitX - 1), left + tw - 1); a pixel counts when
    0 <= u < limitX (likewise the rows). */
template <typename Visit>
void ruleDabPixels (const SxStrokePoint& p, int tw, int th, float d, int w, int h, Visit&& visit)
{
    const int left = (int) (p.x - (float) tw * 0.5f);
    const int top = (int) (p.y - (float) th * 0.5f);
    const int limitX = std::min (std::max ((int) ((float) tw + p.x + 1.0f), (int) d), w);
    const int limitY = std::min (std::max ((int) ((float) th + p.y + 1.0f), (int) d), h);

    if (limitX < 1 || limitY < 1)
        return;

    const int x0 = std::max (std::clamp (left, 0, limitX - 1), 0);
    const int x1 = std::min (std::clamp ((int) (p.x + (float) tw * 0.5f), 0, limitX - 1), left + tw - 1);
    const int y0 = std::max (std::clamp (top, 0, limitY - 1), 0);
    const int y1 = std::min (std::clamp ((int) (p.y + (float) th * 0.5f), 0, limitY - 1), top + th - 1);

    for (int row = y0; row <= y1; ++row)
        for (int col = x0; col <= x1; ++col)
        {
            const int u = col - left, v = row - top;

            if (u >= 0 && u < limitX && v >= 0 && v < limitY)
                visit (col, row, u, v);
        }
}

/** The rule with the tip clipped to the image instead of the limits: every pixel of
    the target under the tip rectangle (left .. left + tw - 1, top .. top + th - 1). */
template <typename Visit>
void clippedDabPixels (const SxStrokePoint& p, int tw, int th, int w, int h, Visit&& visit)
{
    const int left = (int) (p.x - (float) tw * 0.5f);
    const int top = (int) (p.y - (float) th * 0.5f);

    for (int row = std::max (top, 0); row <= std::min (top + th - 1, h - 1); ++row)
        for (int col = std::max (left, 0); col <= std::min (left + tw - 1, w - 1); ++col)
            visit (col, row, col - left, row - top);
}

/** c = round (t m / 255) as (p + 128 + ((p + 128) >> 8)) >> 8. */
inline int weightOf (int t, int m)
{
    const int p = t * m;
    return (p + 128 + ((p + 128) >> 8)) >> 8;
}
} // namespace stroketest

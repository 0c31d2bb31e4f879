#pragma once

#include "core/geometry/SxGeometry.h"

#include <algorithm>
#include <cmath>

//==============================================================================
/**
    Where one imprint of a tip (tipWidth x tipHeight) at a point lands on a target of
    targetWidth x targetHeight: the tip's top-left corner (left, top) =
    trunc (x - tipWidth / 2), trunc (y - tipHeight / 2) in float, and the inclusive
    pixel span it covers, clipped to the target and to the tip. The right end stops
    at trunc (x + tipWidth / 2) (likewise the bottom), so a tip of even size centred
    on a whole coordinate covers tipWidth columns.

    A pixel (col, row) of the span reads the tip at (col - left, row - top), always
    inside the tip. A point that is not finite, or so far out that no tip can reach
    the target, gives an empty span. Shared by every dab painter; any thread.
*/
struct SxDabSpan
{
    int left = 0, top = 0;
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;

    bool isEmpty() const noexcept { return x1 < x0 || y1 < y0; }

    static SxDabSpan place (const SxStrokePoint& point, int tipWidth, int tipHeight,
                            int targetWidth, int targetHeight) noexcept
    {
        SxDabSpan span;

        // Beyond this no tip (at most a few thousand pixels) reaches an image, and
        // every value below stays well inside an int.
        constexpr float reach = 1.0e9f;

        if (! (std::abs (point.x) < reach && std::abs (point.y) < reach)
            || tipWidth <= 0 || tipHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
            return span;

        const float halfW = (float) tipWidth * 0.5f, halfH = (float) tipHeight * 0.5f;
        span.left = (int) (point.x - halfW);
        span.top = (int) (point.y - halfH);

        span.x0 = std::max (span.left, 0);
        span.y0 = std::max (span.top, 0);
        span.x1 = std::min ({ std::max ((int) (point.x + halfW), 0), span.left + tipWidth - 1, targetWidth - 1 });
        span.y1 = std::min ({ std::max ((int) (point.y + halfH), 0), span.top + tipHeight - 1, targetHeight - 1 });
        return span;
    }

    /** A box holding every point whose span on the target is not empty (with a pixel
        to spare on each side): a point outside it leaves the target untouched. */
    static SxBounds reach (int tipWidth, int tipHeight, int targetWidth, int targetHeight) noexcept
    {
        const float halfW = (float) std::max (tipWidth, 0) * 0.5f, halfH = (float) std::max (tipHeight, 0) * 0.5f;
        return { -halfW - 2.0f, -halfH - 2.0f, (float) targetWidth + halfW + 1.0f, (float) targetHeight + halfH + 1.0f };
    }
};

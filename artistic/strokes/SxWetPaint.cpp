#include "artistic/strokes/SxWetPaint.h"

#include "artistic/strokes/SxDabPlacement.h"
#include "artistic/strokes/SxStrokeLists.h"
#include "core/geometry/SxPolyline.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

//==============================================================================
const SxWetPaintTables& wetPaintTables()
{
    static SxWetPaintTables tables;
    static std::once_flag built;

    std::call_once (built, []
    {
        for (int i = 0; i < 256; ++i)
        {
            for (int j = 0; j < 256; ++j)
            {
                const auto index = (size_t) (i * 256 + j);
                const float m = std::round ((float) j / 255.0f * (float) i);
                tables.multiply[index] = (uint8_t) std::clamp ((int) m, 0, 255);
                tables.alphaUnion[index] = (uint8_t) (int) ((float) ((255 - i) * j) / 255.0f + (float) i);
                tables.divide[index] = j == 0 ? (uint8_t) 0
                                              : (uint8_t) std::clamp ((int) std::round ((double) i / (double) j * 255.0), 0, 255);
            }
        }

        for (int w = 0; w < 256; ++w)
        {
            for (int a = w; a < 256; ++a)
            {
                const uint32_t f = tables.divide[(size_t) (w * 256 + a)];
                const uint32_t f2 = tables.divide[(size_t) ((a - w) * 256 + a)];
                const uint32_t g = f + f2 > 256 ? f2 : 255 - f;
                tables.factors[(size_t) (w * 256 + a)] = (uint16_t) (f | g << 8);
            }
        }
    });

    return tables;
}

void buildWetPaintTables()
{
    wetPaintTables();
}

namespace
{
/** mixWetPaint with the tables at hand (a dab fetches them once, not per pixel). */
void mix (const SxWetPaintTables& tables, uint32_t& p, uint32_t s, uint32_t w) noexcept
{
    const uint32_t a = tables.alphaUnion[(p & 0xffu) * 256 + w];

    if (a == 0)
        return;

    const uint32_t factors = tables.factors[w * 256 + a];
    const uint32_t f = factors & 0xffu, g = factors >> 8;
    const uint8_t* const m = tables.multiply.data();

    // The three colour channels, written out: this runs once per pixel and dab.
    const auto channel = [m, f, g, s, p] (int shift) noexcept
    {
        return ((m[((s >> shift) & 0xffu) * 256 + f] + m[((p >> shift) & 0xffu) * 256 + g]) & 0xffu) << shift;
    };

    p = a | channel (8) | channel (16) | channel (24);
}
} // namespace

void mixWetPaint (uint32_t& p, uint32_t s, uint32_t w) noexcept
{
    mix (wetPaintTables(), p, s, w);
}

namespace
{
/** trunc (v x 255) limited to 0..255; 0 for a value that is not a number. */
uint32_t weightByte (float v) noexcept
{
    const float scaled = v * 255.0f;
    return scaled >= 255.0f ? 255u : (scaled > 0.0f ? (uint32_t) (int) scaled : 0u);
}

bool hasPixels (const SxImageRgbaBytes& image) noexcept
{
    return image.pixels != nullptr && image.width > 0 && image.height > 0;
}
} // namespace

namespace
{
/** One pick-up and deposit of a tip value t between a canvas pixel and the paint pixel
    under it. */
void mixUnderTip (const SxWetPaintTables& tables, uint32_t& canvasPixel, uint32_t& paintPixel, uint32_t t, uint32_t dep,
                  uint32_t pick) noexcept
{
    // Pickup: the canvas tints the paint on the brush.
    if (const uint32_t canvasAlpha = canvasPixel & 0xffu; canvasAlpha != 0 && pick != 0)
    {
        if (const uint32_t w = canvasAlpha * pick; w >= 256)
            mix (tables, paintPixel, canvasPixel, w >> 8);
    }

    // Deposit: the paint goes onto the canvas.
    if (const uint32_t paintAlpha = paintPixel & 0xffu; paintAlpha != 0)
    {
        if (const uint32_t w0 = t * dep; w0 != 0)
        {
            if (const uint32_t w = (paintAlpha * w0) >> 16; w != 0)
                mix (tables, canvasPixel, paintPixel, w);
        }
    }
}

/** repeats wet-paint dabs in a row at one point with one tip. Each canvas pixel meets
    the same paint pixel in every one of them and no other, so each pair takes its
    repeats mixes on its own, and stops at the first that changes neither pixel: from
    there on every mix leaves them as they are. */
void wetPaintDabs (SxImageRgbaBytes& canvas, SxImageRgbaBytes& paint, const SxStrokePoint& point,
                   const SxDirectionalTip& tip, uint32_t dep, uint32_t pick, size_t repeats)
{
    const auto span = SxDabSpan::place (point, tip.tip->width, tip.tip->height, canvas.width, canvas.height);
    const auto& tables = wetPaintTables();

    // Only the tip pixels the paint image holds.
    const int x1 = std::min (span.x1, span.left + paint.width - 1);
    const int y1 = std::min (span.y1, span.top + paint.height - 1);

    for (int row = span.y0; row <= y1; ++row)
    {
        const int v = row - span.top;
        uint32_t* const canvasRow = canvas.getLinePointer (row);
        uint32_t* const paintRow = paint.getLinePointer (v);
        const uint8_t* const tipRow = tip.fromBrush ? nullptr : tip.tip->getLinePointer (v);

        for (int col = span.x0; col <= x1; ++col)
        {
            const int u = col - span.left;
            const uint32_t t = tipRow != nullptr ? tipRow[u] : tip.at (u, v);

            if (t == 0)
                continue;

            uint32_t& canvasPixel = canvasRow[col];
            uint32_t& paintPixel = paintRow[u];

            if (repeats == 1)
            {
                mixUnderTip (tables, canvasPixel, paintPixel, t, dep, pick);
                continue;
            }

            for (size_t r = 0; r < repeats; ++r)
            {
                const uint32_t canvasBefore = canvasPixel, paintBefore = paintPixel;
                mixUnderTip (tables, canvasPixel, paintPixel, t, dep, pick);

                if (canvasPixel == canvasBefore && paintPixel == paintBefore)
                    break;
            }
        }
    }
}
} // namespace

void wetPaintDab (SxImageRgbaBytes& canvas, SxImageRgbaBytes& paint, const SxStrokePoint& point, SxBrush& brush,
                  float deposit, float angle, float pickup, const SxDirectionalTips* tips)
{
    if (! hasPixels (canvas) || ! hasPixels (paint))
        return;

    wetPaintDabs (canvas, paint, point, SxDirectionalTip (brush, angle, tips), weightByte (deposit), weightByte (pickup), 1);
}

void renderWetPaintStrokes (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush,
                            float opacityScale, [[maybe_unused]] int seed, bool resample, float pickup)
{
    if (! hasPixels (canvas))
        return;

    buildWetPaintTables();

    const float diameter = std::isfinite (brush.diameter) ? std::clamp (brush.diameter, 0.0f, SxBrush::maxTipDiameter) : 0.0f;

    // Every direction takes the brush's unrotated tip: one copy serves all 360.
    // Its bytes are the brush's tip at scale 1 (zeros where that tip is smaller).
    const auto& brushTip = *brush.getScaledTip (1.0f);
    const int side = (int) std::ceil (diameter);
    SxImageAlphaByte tip (side, side);

    for (int j = 0; j < std::min (side, brushTip.height); ++j)
        std::memcpy (tip.getLinePointer (j), brushTip.getLinePointer (j), (size_t) std::min (side, brushTip.width));

    const SxDirectionalTips oneTip { &tip };

    const float spacing = std::max ((1.0f - (16.0f - (brush.diameter - 3.0f)) * 0.0625f) * 4.5f, 0.25f) * 0.3f;

    const int paintSide = (int) (diameter + 1.0f);
    SxImageRgbaBytes paint (paintSide, paintSide);

    // Dabs from points beyond the tip's reach change neither the canvas nor the paint.
    const auto reach = SxDabSpan::reach (side, side, canvas.width, canvas.height);

    for (size_t s = 0; s < strokes.size(); ++s)
    {
        auto& stroke = strokes[s];

        // Each stroke's line is laid out just before it is drawn and released after.
        const auto line = takeDabLine (stroke.mLine, resample, spacing, reach);

        if (line.size <= 5)
            continue;

        paint.fill (stroke.mColor);

        const float opacity = std::isfinite (stroke.mOpacity) ? stroke.mOpacity : 0.0f;
        const float deposit = opacity * opacityScale * 0.6f;
        const auto& points = line.points;

        // With one tip for every direction, neither the direction nor its drift changes a
        // dab, and a run of dabs at one point is one repeated dab (a stretch too long to
        // measure in float lays all its points on its start).
        const SxDirectionalTip tip (brush, 0.0f, &oneTip);
        const uint32_t dep = weightByte (deposit), pick = weightByte (pickup);

        for (size_t n = 0; n < points.size();)
        {
            size_t held = 1, run = line.repeats[n];

            if (n == 0 || line.followsHeld (n))
                while (n + held < points.size() && line.followsHeld (n + held)
                       && points[n + held].x == points[n].x && points[n + held].y == points[n].y)
                    run += line.repeats[n + held++];
            else
                run = 0; // a point held only as the one before the next: out of reach

            if (run > 0)
                wetPaintDabs (canvas, paint, points[n], tip, dep, pick, run);

            n += held;
        }
    }
}

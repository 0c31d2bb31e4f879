#include "artistic/strokes/SxWetPaint.h"

#include "artistic/strokes/SxDabPlacement.h"
#include "artistic/strokes/SxStrokeLists.h"
#include "core/base/SxRandom.h"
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
    });

    return tables;
}

void buildWetPaintTables()
{
    wetPaintTables();
}

void mixWetPaint (uint32_t& p, uint32_t s, uint32_t w) noexcept
{
    const auto& tables = wetPaintTables();
    const uint32_t a = tables.alphaUnion[(p & 0xffu) * 256 + w];

    if (a == 0)
        return;

    const uint32_t f = tables.divide[w * 256 + a];
    const uint32_t f2 = tables.divide[(a - w) * 256 + a];
    const uint32_t g = f + f2 > 256 ? f2 : 255 - f;
    uint32_t result = a;

    for (int shift = 8; shift < 32; shift += 8)
    {
        const uint32_t sc = (s >> shift) & 0xffu, pc = (p >> shift) & 0xffu;
        result |= ((tables.multiply[sc * 256 + f] + tables.multiply[pc * 256 + g]) & 0xffu) << shift;
    }

    p = result;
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

void wetPaintDab (SxImageRgbaBytes& canvas, SxImageRgbaBytes& paint, const SxStrokePoint& point, SxBrush& brush,
                  float deposit, float angle, float pickup, const SxDirectionalTips* tips)
{
    if (! hasPixels (canvas) || ! hasPixels (paint))
        return;

    const SxDirectionalTip tip (brush, angle, tips);
    const uint32_t dep = weightByte (deposit), pick = weightByte (pickup);
    const auto span = SxDabSpan::place (point, tip.tip->width, tip.tip->height, canvas.width, canvas.height);

    for (int row = span.y0; row <= span.y1; ++row)
    {
        const int v = row - span.top;

        if (v >= paint.height)
            break;

        for (int col = span.x0; col <= span.x1; ++col)
        {
            const int u = col - span.left;

            if (u >= paint.width)
                break;

            const uint32_t t = tip.at (u, v);

            if (t == 0)
                continue;

            uint32_t& canvasPixel = canvas.getLinePointer (row)[col];
            uint32_t& paintPixel = paint.getLinePointer (v)[u];

            // Pickup: the canvas tints the paint on the brush.
            if (const uint32_t canvasAlpha = canvasPixel & 0xffu; canvasAlpha != 0 && pick != 0)
            {
                if (const uint32_t w = canvasAlpha * pick; w >= 256)
                    mixWetPaint (paintPixel, canvasPixel, w >> 8);
            }

            // Deposit: the paint goes onto the canvas.
            if (const uint32_t paintAlpha = paintPixel & 0xffu; paintAlpha != 0)
            {
                if (const uint32_t w0 = t * dep; w0 != 0)
                {
                    if (const uint32_t w = (paintAlpha * w0) >> 16; w != 0)
                        mixWetPaint (canvasPixel, paintPixel, w);
                }
            }
        }
    }
}

void renderWetPaintStrokes (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush,
                            float opacityScale, int seed, bool resample, float pickup)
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

    const SxDirectionalTips tips (360, &tip);

    const float spacing = std::max ((1.0f - (16.0f - (brush.diameter - 3.0f)) * 0.0625f) * 4.5f, 0.25f) * 0.3f;

    const int paintSide = (int) (diameter + 1.0f);
    SxImageRgbaBytes paint (paintSide, paintSide);
    SxSeededRandom generator;
    const double driftScale = (double) 0.0775f;

    for (size_t s = 0; s < strokes.size(); ++s)
    {
        auto& stroke = strokes[s];
        const double drift = (2.0 * (double) randomAt (generator, (int) s, seed) - 1.0) * driftScale;
        paint.fill (stroke.mColor);

        // Each stroke is resampled just before it is drawn and released after, so only one
        // (possibly long) resampled line exists at a time.
        keepFinitePoints (stroke.mLine);

        if (resample && ! stroke.mLine.empty())
        {
            SxPointList resampled;
            resamplePolyline (stroke.mLine, resampled, spacing);
            stroke.mLine = std::move (resampled);
        }

        const auto& line = stroke.mLine;

        if (line.size() <= 5)
            continue;

        const float opacity = std::isfinite (stroke.mOpacity) ? stroke.mOpacity : 0.0f;
        const float deposit = opacity * opacityScale * 0.6f;
        SxStrokePoint previous = line[0];
        previous.x = line[0].x - (line[1].x - line[0].x);
        previous.y = line[0].y - (line[1].y - line[0].y);

        for (size_t i = 0; i < line.size(); ++i)
        {
            const auto& p = line[i];
            const double angle = (double) std::atan2 (p.x - previous.x, p.y - previous.y) + (double) (i + 1) * drift;
            wetPaintDab (canvas, paint, p, brush, deposit, (float) angle, pickup, &tips);
            previous = p;
        }

        SxPointList().swap (stroke.mLine);
    }
}

#include "artistic/strokes/SxWetPaint.h"

#include "artistic/strokes/SxDabPlacement.h"
#include "artistic/strokes/SxStrokeLists.h"
#include "core/base/SxSimd.h"
#include "core/geometry/SxPolyline.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
/** M[s][f] + M[p][g] for the three colour channels, each kept to 8 bits, in a pixel
    with alpha 0. M is symmetric, so its rows for f and g serve every channel. */
inline uint32_t mixedChannels (const uint8_t* multiply, uint32_t p, uint32_t s, uint32_t f, uint32_t g) noexcept
{
    const uint8_t* const ms = multiply + f * 256;
    const uint8_t* const mp = multiply + g * 256;
    const auto channel = [ms, mp, s, p] (int shift) noexcept
    {
        return ((ms[(s >> shift) & 0xffu] + mp[(p >> shift) & 0xffu]) & 0xffu) << shift;
    };

    return channel (8) | channel (16) | channel (24);
}

#if defined(__SSE2__)
/** mixedChannels in one multiply for both pixels: round (x / 255) of each product as
    ((x + 128) + ((x + 128) >> 8)) >> 8, which is what M holds for every product of
    two bytes. */
inline uint32_t mixedChannelsSse2 (uint32_t p, uint32_t s, uint32_t f, uint32_t g) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pixels = _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) s), _mm_cvtsi32_si128 ((int) p)), zero);
    const __m128i fg = _mm_unpacklo_epi16 (_mm_cvtsi32_si128 ((int) (f | g << 16)), _mm_cvtsi32_si128 ((int) (f | g << 16)));
    const __m128i weights = _mm_unpacklo_epi32 (fg, fg); // f x 4, g x 4

    // Products of bytes are at most 65025: with 128 and their high byte added they stay
    // inside 16 bits.
    const __m128i x = _mm_add_epi16 (_mm_mullo_epi16 (pixels, weights), _mm_set1_epi16 (128));
    const __m128i scaled = _mm_srli_epi16 (_mm_add_epi16 (x, _mm_srli_epi16 (x, 8)), 8);
    const __m128i sum = _mm_and_si128 (_mm_add_epi16 (scaled, _mm_srli_si128 (scaled, 8)), _mm_set1_epi16 (0xff));
    return (uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (sum, sum)) & 0xffffff00u;
}
#endif

/** mixWetPaint with the tables at hand (a dab fetches them once, not per pixel). */
template <bool sse2>
inline void mix (const SxWetPaintTables& tables, uint32_t& p, uint32_t s, uint32_t w) noexcept
{
    const uint32_t a = tables.alphaUnion.data()[(p & 0xffu) * 256 + w];

    if (a == 0)
        return;

    const uint32_t fg = tables.factors.data()[w * 256 + a];
    const uint32_t f = fg & 0xffu, g = fg >> 8;

#if defined(__SSE2__)
    if constexpr (sse2)
    {
        p = a | mixedChannelsSse2 (p, s, f, g);
        return;
    }
#endif

    p = a | mixedChannels (tables.multiply.data(), p, s, f, g);
}

bool useSse2() noexcept
{
    return activeSimdPath() >= SxSimdPath::sse2;
}
} // namespace

void mixWetPaint (uint32_t& p, uint32_t s, uint32_t w) noexcept
{
    if (useSse2())
        mix<true> (wetPaintTables(), p, s, w);
    else
        mix<false> (wetPaintTables(), p, s, w);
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
template <bool sse2>
void mixUnderTip (const SxWetPaintTables& tables, uint32_t& canvasPixel, uint32_t& paintPixel, uint32_t t, uint32_t dep,
                  uint32_t pick) noexcept
{
    // Pickup: the canvas tints the paint on the brush. A weight that is not 0 needs a
    // canvas alpha and a pickup, so the one test stands for all three.
    if (const uint32_t w = ((canvasPixel & 0xffu) * pick) >> 8; w != 0)
        mix<sse2> (tables, paintPixel, canvasPixel, w);

    // Deposit: the paint goes onto the canvas (likewise only with paint, tip and deposit).
    if (const uint32_t w = ((paintPixel & 0xffu) * t * dep) >> 16; w != 0)
        mix<sse2> (tables, canvasPixel, paintPixel, w);
}

/** The pixel pairs of one row of a run of dabs: tipAt (u) gives the tip value at tip
    column u, the paint pixel is paintRow[u], and the canvas pixel canvasRow[u + shift]. */
template <bool sse2, typename TipAt>
void mixRow (const SxWetPaintTables& tables, uint32_t* canvasRow, uint32_t* paintRow, int shift, int u0, int u1,
             TipAt tipAt, uint32_t dep, uint32_t pick, size_t repeats)
{
    if (repeats == 1)
    {
        for (int u = u0; u <= u1; ++u)
            if (const uint32_t t = tipAt (u); t != 0)
                mixUnderTip<sse2> (tables, canvasRow[u + shift], paintRow[u], t, dep, pick);

        return;
    }

    for (int u = u0; u <= u1; ++u)
    {
        const uint32_t t = tipAt (u);

        if (t == 0)
            continue;

        uint32_t& canvasPixel = canvasRow[u + shift];
        uint32_t& paintPixel = paintRow[u];

        for (size_t r = 0; r < repeats; ++r)
        {
            const uint32_t canvasBefore = canvasPixel, paintBefore = paintPixel;
            mixUnderTip<sse2> (tables, canvasPixel, paintPixel, t, dep, pick);

            if (canvasPixel == canvasBefore && paintPixel == paintBefore)
                break;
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

    // Only the tip pixels the paint image holds, in tip columns.
    const int u0 = span.x0 - span.left;
    const int u1 = std::min (span.x1, span.left + paint.width - 1) - span.left;
    const int y1 = std::min (span.y1, span.top + paint.height - 1);

    const auto rows = [&] (auto sse2)
    {
        for (int row = span.y0; row <= y1; ++row)
        {
            const int v = row - span.top;
            uint32_t* const canvasRow = canvas.getLinePointer (row);
            uint32_t* const paintRow = paint.getLinePointer (v);

            if (tip.fromBrush)
                mixRow<sse2()> (tables, canvasRow, paintRow, span.left, u0, u1,
                                [&tip, v] (int u) { return (uint32_t) tip.at (u, v); }, dep, pick, repeats);
            else
                mixRow<sse2()> (tables, canvasRow, paintRow, span.left, u0, u1,
                                [tipRow = tip.tip->getLinePointer (v)] (int u) { return (uint32_t) tipRow[u]; }, dep, pick, repeats);
        }
    };

    if (useSse2()) // read once per run of dabs
        rows (std::true_type {});
    else
        rows (std::false_type {});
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

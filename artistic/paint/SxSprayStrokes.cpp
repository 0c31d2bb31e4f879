/*
 * Scatters short soft strokes over a picture and rasterises each one as a tapered capsule.
 * sprayStrokes walks the pixels shared by picture and mask, uses numbered random draws to decide
 * which pixels start a stroke and where its two ends fall, picks a colour, and hands each stroke
 * to drawSoftCapsule. That function blends straight into the picture, so scan order decides which
 * stroke lies on top. No state outlives a call, and the draws depend on pixel numbers, so changing
 * the numbering changes the picture.
 */
#include "artistic/paint/SxSprayStrokes.h"

#include "artistic/SxStraightOver.h"
#include "core/base/SxRandom.h"
#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cmath>

namespace
{
/** An inclusive pixel range from lo to hi, truncated and limited to 0..size - 1. */
inline void pixelRange (double lo, double hi, int size, int& first, int& last) noexcept
{
    // Clamping in double keeps huge coordinates from overflowing the int cast. A range wholly
    // outside comes out empty: with size 10, lo 12.5 gives first 10 while last is at most 9, so
    // the caller's loops do not run.
    first = (int) std::clamp (std::trunc (std::max (0.0, lo)), 0.0, (double) size);
    last = (int) std::clamp (std::trunc (std::min ((double) size - 1.0, hi)), -1.0, (double) size - 1.0);
}

inline float reciprocalRadius (float radius) noexcept
{
    return radius < 0.01f ? 100.0f : 1.0f / radius;
}

/** A repeatable draw for a pixel number and an offset, the index wrapping like a
    32-bit int. */
inline float drawFor (SxSeededRandom& generator, int64_t n, int offset) noexcept
{
    return randomAt (generator, (int) (uint32_t) (uint64_t) (n + offset), 0);
}
} // namespace

//==============================================================================
void drawSoftCapsule (SxImageRgbaBytes& image, const uint32_t& colour, float x1, float y1, float radius1, float opacity1,
                      float x2, float y2, float radius2, float opacity2, float minimumRadius)
{
    for (const float v : { x1, y1, x2, y2, radius1, radius2, opacity1, opacity2, minimumRadius })
        if (! std::isfinite (v))
            return;

    if (image.isEmpty())
        return;

    const float dx = x2 - x1, dy = y2 - y1;
    const float L = std::sqrt (dx * dx + dy * dy);

    if (! (L >= 1.0e-6f))
        return;

    const float ux = dx / L, uy = dy / L;
    const float R = std::max ({ minimumRadius, radius1, radius2 });
    int firstColumn, lastColumn, firstRow, lastRow;
    pixelRange ((double) std::min (x1, x2) - R, (double) std::max (x1, x2) + R, image.width, firstColumn, lastColumn);
    pixelRange ((double) std::min (y1, y2) - R, (double) std::max (y1, y2) + R, image.height, firstRow, lastRow);

    const float inverse1 = reciprocalRadius (radius1), inverse2 = reciprocalRadius (radius2);
    const uint32_t colourAlpha = pixelAlpha (colour);

    for (int y = firstRow; y <= lastRow; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = firstColumn; x <= lastColumn; ++x)
        {
            const float fx = (float) x - x1, fy = (float) y - y1;
            const float q = fx * ux + fy * uy;
            // Past the ends q / L leaves 0..1, so radius and opacity extrapolate: radii 4 and 2
            // with L 10 and q -5 give r 5. Hence the tests below for a non-positive width or
            // opacity.
            const float r = radius1 + (radius2 - radius1) * q / L;
            float o = opacity1 + (opacity2 - opacity1) * q / L;
            const float across = std::max (minimumRadius, r);

            if (! (across > 0.0f))
                continue;

            const float s = std::abs (fy * ux - fx * uy) / across;

            if (! (s < 1.0f))
                continue;

            // A stroke too thin to show keeps the minimum width and fades instead: r 0.25 with
            // minimum 1 quarters the opacity.
            if (r < minimumRadius)
                o = r / minimumRadius * o;

            if (! (o > 0.0f))
                continue;

            // c is negative before the start, so the c < 1 test only cuts pixels past the far end;
            // squaring in k drops the sign and rounds both ends.
            const float c = q < 0.0f ? q * inverse1 : (q > L ? (q - L) * inverse2 : 0.0f);

            if (! (c < 1.0f))
                continue;

            const float k = std::sqrt (s * s + c * c);

            if (! (k < 1.0f))
                continue;

            const float a = std::min ((1.0f - k) * 255.0f * o, 255.0f);

            if ((int) a == 0)
                continue;

            // Both steps truncate: k 0.5 at opacity 1 gives 127, and a colour alpha of 128 then
            // gives weight 63.
            const auto weight = (uint32_t) std::min ((int) ((float) (int) a / 255.0f * (float) colourAlpha), 255);

            row[x] = straightOver (row[x], weight >= 255 ? colour | 0xffu : colour, weight);
        }
    }
}

void sprayStrokes (SxImageRgbaBytes& image, const SxImageRgbaBytes* colourSource, const SxImageAlphaByte& mask,
                   float spacing, float length, bool useSourceColour, uint32_t defaultColour, float radius, float scale)
{
    const int w = std::min (image.width, mask.width), h = std::min (image.height, mask.height);

    if (w <= 0 || h <= 0 || image.pixels == nullptr || mask.pixels == nullptr)
        return;

    // Spacing 2 at scale 1 gives e 0.25, so a full mask byte starts a stroke for draws below 0.25.
    const float e = (1.0f / spacing) * (1.0f / spacing) / scale;
    const float f = length * scale;
    const bool fromSource = useSourceColour && colourSource != nullptr && ! colourSource->isEmpty();
    const float kx = fromSource ? (float) colourSource->width / (float) image.width : 1.0f;
    const float ky = fromSource ? (float) colourSource->height / (float) image.height : 1.0f;
    SxSeededRandom generator;

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int m = mask.getLinePointer (y)[x];

            if (m == 0)
                continue;

            // Counts by the full image width, not the overlap w, so a narrower mask leaves each
            // pixel's draws unchanged.
            const int64_t n = (int64_t) y * image.width + x;

            if (! (drawFor (generator, n, 0) < (float) m * e / 255.0f))
                continue;

            const float sx1 = (float) x + (drawFor (generator, n, 1) - 0.5f) * f;
            const float sy1 = (float) y + (drawFor (generator, n, 3) - 0.5f) * f;
            const float sx2 = (float) x + (drawFor (generator, n, 2) - 0.5f) * f;
            const float sy2 = (float) y + (drawFor (generator, n, 4) - 0.5f) * f;

            uint32_t colour = defaultColour;

            if (fromSource)
            {
                const int sx = kx == 1.0f && ky == 1.0f ? x : std::clamp ((int) ((float) x * kx), 0, colourSource->width - 1);
                const int sy = kx == 1.0f && ky == 1.0f ? y : std::clamp ((int) ((float) y * ky), 0, colourSource->height - 1);
                // Copied because drawSoftCapsule takes the colour by reference while writing
                // pixels.
                colour = colourSource->getLinePointer (sy)[sx];
            }

            drawSoftCapsule (image, colour, sx1, sy1, radius, 1.0f, sx2, sy2, radius, 1.0f, scale);
        }
    }
}

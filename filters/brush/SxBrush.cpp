/*
 * Renders a soft round coverage mask, optionally multiplied by a stretched pattern, keeps one
 * resized copy of it and blends a colour into a pixel by coverage. getScaledTip builds the mask on
 * first use and notes the image it returns in lastScaled, which getTipValue samples, so lookups
 * give 0 until it has run. A new pattern shows only after the next build.
 */
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>

SxBrush::SxBrush (float d, float s, float o) noexcept
    : diameter (d)
    , softness (s)
    , opacity (o)
{
}

SxBrush::~SxBrush() = default;

void SxBrush::setPattern (std::unique_ptr<SxImageAlphaByte> newPattern) noexcept
{
    pattern = std::move (newPattern);

    // An empty pattern counts as none, which keeps the division by its width in
    // buildTipWithFalloff away from zero.
    if (pattern != nullptr && pattern->isEmpty())
        pattern.reset();
}

namespace
{
inline uint8_t toByte (float v) noexcept
{
    // The range check precedes the cast because converting an out-of-range float to int is
    // undefined; NaN fails the first test and gives 0.
    return (uint8_t) (v > 0.0f ? (v < 255.0f ? (int) v : 255) : 0);
}
} // namespace

namespace
{
float smoothstepFalloff (float g) noexcept
{
    return g * g * (3.0f - 2.0f * g);
}
} // namespace

void SxBrush::buildTip()
{
    buildTipWithFalloff (smoothstepFalloff);
}

void SxBrush::buildTipWithFalloff (float (*falloff) (float g))
{
    tip.reset();
    scaledTip.reset();
    // lastScaled owns nothing and would dangle once the two images are freed.
    lastScaled = nullptr;

    const float d = std::isfinite (diameter) ? std::clamp (diameter, 0.0f, maxTipDiameter) : 0.0f;
    const int w = std::max ((int) (d + 0.99f), 1);
    int h = w;

    if (pattern != nullptr)
        h = std::max ((int) ((int64_t) w * pattern->height / pattern->width), 1);

    tip = std::make_unique<SxImageAlphaByte> (w, h);

    const float cx = (float) w * 0.5f, cy = (float) h * 0.5f;
    const float R = d * 0.5f;
    // Full opacity reaches out to r, then fades to zero at R: diameter 20 and softness 0.5 give R
    // = 10, r = 5, so distance 7.5 yields g = 0.5. With softness 0, r equals R and the division by
    // R - r is never reached.
    const float r = R - R * softness;
    const float columnStep = pattern != nullptr ? (float) (pattern->width - 1) / (w > 1 ? (float) (w - 1) : 0.0001f) : 0.0f;
    const float rowStep = pattern != nullptr ? (float) (pattern->height - 1) / (h > 1 ? (float) (h - 1) : 0.0001f) : 0.0f;

    for (int i = 0; i < h; ++i)
    {
        uint8_t* row = tip->getLinePointer (i);

        for (int j = 0; j < w; ++j)
        {
            const float dx = (float) j - cx, dy = (float) i - cy;
            const float dist = std::sqrt (dx * dx + dy * dy);
            float f = 0.0f;

            if (dist < r)
            {
                f = opacity;
            }
            else if (dist < R)
            {
                const float g = (R - dist) / (R - r);
                // The caller's falloff applies only without a pattern.
                f = (pattern == nullptr ? falloff (g) : smoothstepFalloff (g)) * opacity;
            }

            if (pattern == nullptr)
            {
                row[j] = toByte (f * 255.0f);
            }
            else
            {
                const int px = std::min ((int) ((float) j * columnStep), pattern->width - 1);
                const int py = std::min ((int) ((float) i * rowStep), pattern->height - 1);
                row[j] = toByte ((float) pattern->getLinePointer (py)[px] * f);
            }
        }
    }
}

// The brush owns the returned image; a rebuild or a request for another size may free it.
SxImageAlphaByte* SxBrush::getScaledTip (float scale)
{
    if (tip == nullptr)
        buildTip();

    const auto scaledSize = [scale] (int size)
    {
        const float s = (float) size * scale;
        return s >= 1.0f ? (s < maxTipDiameter ? (int) s : (int) maxTipDiameter) : 1;
    };

    const int w = scaledSize (tip->width), h = scaledSize (tip->height);

    if (w == tip->width && h == tip->height)
    {
        lastScaled = tip.get();
        return tip.get();
    }

    // Matching by size suffices because each rebuild drops this copy: a 10-pixel tip at scales
    // 0.55 and 0.59 shares one 5-pixel image.
    if (scaledTip == nullptr || scaledTip->width != w || scaledTip->height != h)
    {
        scaledTip = std::make_unique<SxImageAlphaByte> (w, h);
        scaledTip->drawImage (*tip, SxBounds { 0.0f, 0.0f, (float) tip->width, (float) tip->height }, SxBounds { 0.0f, 0.0f, (float) w, (float) h }, 1);
    }

    lastScaled = scaledTip.get();
    return scaledTip.get();
}

uint8_t SxBrush::getTipValue (float x, float y) const noexcept
{
    if (lastScaled == nullptr || ! (x >= 0.0f && y >= 0.0f))
        return 0;

    const float limit = (float) (1 << 30);
    return lastScaled->getPixel ((int) std::min (x, limit), (int) std::min (y, limit));
}

namespace
{
/** v / 255 rounded: (v + 128 + ((v + 128) >> 8)) >> 8. */
inline int divide255 (int v) noexcept
{
    return (v + 128 + ((v + 128) >> 8)) >> 8;
}
} // namespace

void blendColorOverPixel (uint8_t* pixel, const uint8_t* colour, int coverage) noexcept
{
    const int a = divide255 (colour[0] * std::clamp (coverage, 0, 255));

    if (a == 0)
        return;

    if (a == 255)
    {
        std::copy (colour, colour + 4, pixel);
        return;
    }

    // Since d is at most 255 - a, the sum fits a byte, and a >= 1 keeps it nonzero. With a = 128
    // over an opaque pixel, d = 127, and colour 200 over 100 gives 38300 / 255, truncated to 150.
    const int d = divide255 (pixel[0] * (255 - a));
    const auto q = (float) (1.0 / (double) (a + d));
    pixel[0] = (uint8_t) (a + d);

    for (int c = 1; c < 4; ++c)
        pixel[c] = (uint8_t) (int) ((float) (colour[c] * a + pixel[c] * d) * q);
}

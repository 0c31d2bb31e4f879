#include "artistic/strokes/SxPencilStrokes.h"

#include "artistic/strokes/SxDabPlacement.h"
#include "artistic/strokes/SxStrokeLists.h"
#include "core/base/SxParallel.h"
#include "core/base/SxRandom.h"
#include "core/base/SxShuffle.h"
#include "core/geometry/SxCompositing.h"
#include "core/geometry/SxPolyline.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"
#include "filters/colour/SxToneAdjust.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
bool hasPixels (const SxImageRgbaBytes& image) noexcept
{
    return image.pixels != nullptr && image.width > 0 && image.height > 0;
}

/** True when no byte of the tip is above 0: its dabs change no pixel. */
bool isBlank (const SxImageAlphaByte& tip) noexcept
{
    for (int y = 0; y < tip.height; ++y)
    {
        const uint8_t* row = tip.getLinePointer (y);

        if (std::any_of (row, row + tip.width, [] (uint8_t t) { return t != 0; }))
            return false;
    }

    return true;
}

//==============================================================================
/** A texture resized by a scale and tiled: the byte at (x, y) is the resized
    texture's at (x mod width, y mod height). Only the part a target of
    maxWidth x maxHeight reads is drawn, with the mapping of the whole resize. */
class TiledTexture
{
public:
    TiledTexture (const SxImageAlphaByte& texture, float scale, int maxWidth, int maxHeight)
    {
        if (texture.isEmpty() || maxWidth <= 0 || maxHeight <= 0)
            return;

        if (! (std::isfinite (scale) && scale > 0.0f))
            scale = 1.0f;

        // A size far beyond any target changes nothing it reads but the period.
        constexpr float largest = (float) (1 << 24);
        const auto scaledSize = [scale, largest] (int size)
        {
            const float s = (float) size * scale;
            return s >= 1.0f ? (int) std::min (s, largest) : 1;
        };

        period = { scaledSize (texture.width), scaledSize (texture.height) };
        pixels = std::make_unique<SxImageAlphaByte> (std::min (period.first, maxWidth), std::min (period.second, maxHeight));
        pixels->drawImage (texture, SxBounds { 0.0f, 0.0f, (float) texture.width, (float) texture.height },
                           SxBounds { 0.0f, 0.0f, (float) period.first, (float) period.second }, 1);
    }

    bool isValid() const noexcept { return pixels != nullptr; }

    const uint8_t* row (int y) const noexcept { return pixels->getLinePointer (y % period.second); }
    int column (int x) const noexcept { return x % period.first; }

private:
    std::unique_ptr<SxImageAlphaByte> pixels;
    std::pair<int, int> period { 1, 1 };
};

//==============================================================================
/** The fade of point j of a stroke of m > 1 points: 1 up to half = trunc (m / 2),
    then (1 - (j - half) / (m - half))^2. */
double fadeAt (size_t j, size_t m) noexcept
{
    const size_t half = m / 2;

    if (j <= half)
        return 1.0;

    const double f = 1.0 - (double) (j - half) / (double) (m - half);
    return f * f;
}

/** The shared body of both pencil renderers: shuffle, resample, then the dabs of
    every stroke through dab (work, point, colour, opacity). */
template <typename Dab>
void drawPencilStrokes (SxImageRgbaBytes& work, std::vector<SxStroke>& strokes, SxBrush& brush, bool resample, Dab&& dab)
{
    shuffleInPlace (strokes, callingThreadRandom());

    // The tip is at least a pixel wide, and so is the spacing's diameter: a brush far
    // below a pixel would otherwise lay out millions of dabs on a short line.
    const float diameter = brush.diameter > 0.0f && brush.diameter < 1.0f ? 1.0f : brush.diameter;
    const float spacing = diameter * 0.135f * 0.3f;

    // Dabs from points beyond the tip's reach leave the work untouched.
    const auto* tip = brush.getScaledTip (1.0f);
    const auto reach = SxDabSpan::reach (tip->width, tip->height, work.width, work.height);

    // A tip that covers no pixel lays no paint: no dabs to lay out.
    if (isBlank (*tip))
        return;

    for (auto& stroke : strokes)
    {
        // Each stroke's line is laid out just before it is drawn and released after.
        const auto line = takeDabLine (stroke.mLine, resample, spacing, reach);
        const float opacity = std::isfinite (stroke.mOpacity) ? stroke.mOpacity : 0.0f;
        const auto& points = line.points;

        if (line.size == 1)
            dab (work, points[0], stroke.mColor, opacity);

        // Point 0 is its own predecessor, so it is never dabbed; a point that moved
        // along one axis only is not dabbed either.
        for (size_t n = 1; n < points.size(); ++n)
        {
            const auto& previous = points[n - 1];

            if (line.followsHeld (n) && points[n].x != previous.x && points[n].y != previous.y)
                dab (work, points[n], stroke.mColor, (float) (fadeAt (line.indices[n], line.size) * (double) opacity));
        }
    }
}
} // namespace

//==============================================================================
int directionDegree (float angle) noexcept
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    double degree = std::trunc ((double) angle / twoPi * 360.0);

    if (! (degree == degree))
        return 0;

    if (degree < 0.0)
        degree += 360.0;
    else if (degree >= 360.0)
        degree -= 360.0;

    return (int) std::clamp (degree, 0.0, 359.0);
}

SxDirectionalTip::SxDirectionalTip (SxBrush& b, float angle, const SxDirectionalTips* tips)
    : brush (b)
{
    const auto degree = (size_t) directionDegree (angle);
    tip = tips != nullptr && degree < tips->size() ? (*tips)[degree] : nullptr;
    fromBrush = tip == nullptr;

    if (fromBrush)
        tip = brush.getScaledTip (1.0f);
}

uint8_t SxDirectionalTip::at (int u, int v) const noexcept
{
    return fromBrush ? brush.getTipValue ((float) u, (float) v) : tip->getLinePointer (v)[u];
}

void pencilDab (SxImageRgbaBytes& target, const SxStrokePoint& point, uint32_t colour, SxBrush& brush,
                float opacity, float textureGain, const SxImageAlphaByte* texture)
{
    if (! hasPixels (target))
        return;

    if (texture != nullptr && texture->isEmpty())
        texture = nullptr;

    const auto& tip = *brush.getScaledTip (1.0f);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, target.width, target.height);
    const float o = opacity * (1.0f / 65025.0f);
    const float grainGain = textureGain + 0.15f;

    for (int row = span.y0; row <= span.y1; ++row)
    {
        const uint8_t* tipRow = tip.getLinePointer (row - span.top);
        const uint8_t* textureRow = texture != nullptr ? texture->getLinePointer (row % texture->height) : nullptr;

        for (int col = span.x0; col <= span.x1; ++col)
        {
            const uint8_t t = tipRow[col - span.left];

            if (t == 0)
                continue;

            int g = 255;

            if (textureRow != nullptr)
            {
                const float grain = (float) textureRow[col % texture->width] * grainGain;
                g = grain >= 255.0f ? 255 : (grain > 0.0f ? (int) grain : 0);
            }

            const auto w = (float) ((double) t * (double) g * (double) o);
            uint32_t pixel = target.getPixel (col, row);
            blendPixelOver (pixel, colour, w);
            target.setPixel (pixel, col, row);
        }
    }
}

void pencilDabTable (SxImageRgbaBytes& target, const SxStrokePoint& point, uint32_t colour, SxBrush& brush,
                     float angle, float opacity, const SxDirectionalTips* tips)
{
    if (! hasPixels (target))
        return;

    const SxDirectionalTip tip (brush, angle, tips);
    const auto span = SxDabSpan::place (point, tip.tip->width, tip.tip->height, target.width, target.height);

    for (int row = span.y0; row <= span.y1; ++row)
    {
        for (int col = span.x0; col <= span.x1; ++col)
        {
            const int u = col - span.left, v = row - span.top;
            const uint8_t t = tip.at (u, v);

            if (t == 0)
                continue;

            const float w = (float) t * opacity / 255.0f;
            uint32_t pixel = target.getPixel (col, row);
            blendPixelOver (pixel, colour, w);
            target.setPixel (pixel, col, row);
        }
    }
}

void renderPencilStrokes (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush, float gain,
                          const SxImageAlphaByte* texture, float textureScale, bool resample)
{
    if (! hasPixels (canvas))
        return;

    auto work = canvas.clone();

    drawPencilStrokes (*work, strokes, brush, resample, [&] (SxImageRgbaBytes& target, const SxStrokePoint& point, uint32_t colour, float opacity)
                       { pencilDab (target, point, colour, brush, opacity, gain, nullptr); });

    if (texture != nullptr)
        applyTextureToAlpha (*work, *work, *texture, textureScale, gain * 0.75f, true);

    compositeOver (canvas, *work);
}

void renderPencilStrokesTable (SxImageRgbaBytes& canvas, std::vector<SxStroke> strokes, SxBrush& brush, bool resample)
{
    if (! hasPixels (canvas))
        return;

    auto work = canvas.clone();

    drawPencilStrokes (*work, strokes, brush, resample, [&] (SxImageRgbaBytes& target, const SxStrokePoint& point, uint32_t colour, float opacity)
                       { pencilDabTable (target, point, colour, brush, 0.0f, opacity, nullptr); });

    compositeOver (canvas, *work);
}

//==============================================================================
void applyTextureToAlpha (const SxImageRgbaBytes& source, SxImageRgbaBytes& target, const SxImageAlphaByte& texture,
                          float scale, float amount, bool stretch)
{
    if (! hasPixels (target))
        return;

    const TiledTexture tex (texture, scale, target.width, target.height);

    if (! tex.isValid())
        return;

    // The factor b of every texture byte: c = trunc (255 - amount x 255).
    const float threshold = 255.0f - amount * 255.0f;
    const int c = threshold == threshold ? (int) std::clamp (std::trunc (threshold), -1.0e6f, 1.0e6f) : 255;
    std::array<uint8_t, 256> factor {};

    for (int t = 0; t < 256; ++t)
    {
        int b = 0;

        if (t >= c)
        {
            if (stretch)
            {
                // c = 255 and t = 255 is 0 / 0: no alpha.
                b = c == 255 ? 0 : (int) std::clamp (std::trunc ((double) (t - c) / (double) (255 - c) * 255.0), 0.0, 255.0);
            }
            else if (amount == 1.0f || c == 0)
            {
                // Just below amount 1 c is 0 as well: the amount-1 result, not a division by 0.
                b = 255;
            }
            else
            {
                const float q = (float) (t - c) / (float) c;
                b = q >= 255.0f ? 255 : (q > 0.0f ? (int) q : 0);
            }
        }

        factor[(size_t) t] = (uint8_t) b;
    }

    parallelForRows (target.height, target.width, [&] (int begin, int end)
    {
        for (int y = begin; y < end; ++y)
        {
            const uint8_t* texRow = tex.row (y);
            uint32_t* out = target.getLinePointer (y);

            for (int x = 0; x < target.width; ++x)
            {
                const uint32_t p = source.getPixel (x, y);
                const float b = (float) factor[texRow[tex.column (x)]];
                const auto alpha = (uint32_t) (int) (b / 255.0f * (float) (p & 0xffu));
                out[x] = (p & ~0xffu) | alpha;
            }
        }
    });
}

void applyTextureToMask (SxImageAlphaByte& mask, const SxImageAlphaByte& texture, float scale, float gain, bool raw,
                         float amount)
{
    if (mask.isEmpty())
        return;

    const TiledTexture tex (texture, scale, mask.width, mask.height);

    if (! tex.isValid())
        return;

    std::array<float, 256> darkness {};
    const float g = gain + 0.25f;

    for (int t = 0; t < 256; ++t)
    {
        if (raw)
        {
            const float h = (float) t * g;
            darkness[(size_t) t] = (float) (h >= 255.0f ? 255 : (h > 0.0f ? (int) h : 0));
        }
        else
        {
            float s = adjustBrightnessContrastValue ((float) t / 255.0f, -0.15f, 0.0f);
            s = adjustBrightnessContrastValue (s, 0.0f, 0.45f);
            const float h = s * 255.0f;
            darkness[(size_t) t] = (float) (h == h ? (uint8_t) (uint32_t) (int) std::clamp (h, -1.0e6f, 1.0e6f) : 0);
        }
    }

    parallelForRows (mask.height, mask.width, [&] (int begin, int end)
    {
        for (int y = begin; y < end; ++y)
        {
            const uint8_t* texRow = tex.row (y);
            uint8_t* out = mask.getLinePointer (y);

            for (int x = 0; x < mask.width; ++x)
            {
                const float m = (float) out[x];
                const float v = darkness[texRow[tex.column (x)]] / 255.0f * m * amount + (1.0f - amount) * m;
                out[x] = (uint8_t) (v >= 255.0f ? 255 : (v > 0.0f ? (int) v : 0));
            }
        }
    });
}

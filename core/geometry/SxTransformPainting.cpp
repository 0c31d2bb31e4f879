#include "core/geometry/SxTransform.h"

#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>

SxBounds SxTransform::getPaintBox (int dstWidth, int dstHeight, const SxBounds* clip)
{
    updateCorners();

    SxBounds box;
    getBoundingBox (box);

    if (! box.isEmpty())
    {
        box.left -= 2.0f;
        box.top -= 2.0f;
        box.right += 2.0f;
        box.bottom += 2.0f;
    }

    box.clipTo ({ 0.0f, 0.0f, (float) dstWidth - 1.0f, (float) dstHeight - 1.0f });

    if (clip != nullptr)
        box.clipTo (*clip);

    return box;
}

namespace
{
// The pixels the drawing members visit: the paint box, limited to the destination
// (a clip box beyond it, or one taken whole, must never lead outside the image).
SxPixelSpan paintSpan (SxTransform& t, int dstWidth, int dstHeight, const SxBounds* clip)
{
    return pixelSpanOf (t.getPaintBox (dstWidth, dstHeight, clip), dstWidth, dstHeight);
}

// Calls body (x, y, u, v, coverage) for each pixel of the span that the rectangle
// draws: inside it, or with antialias at a non-zero coverage.
template <typename Body>
void forEachCoveredPixel (const SxTransform& t, const SxPixelSpan& span, bool antialias, Body&& body)
{
    for (int y = span.y0; y <= span.y1; ++y)
    {
        for (int x = span.x0; x <= span.x1; ++x)
        {
            float u = (float) x, v = (float) y;
            t.mapToUnit (u, v);
            const float coverage = t.coverageFromUnit (u, v, antialias);

            if (coverage != 0.0f)
                body (x, y, u, v, coverage);
        }
    }
}

// The source's pixel (or byte) at (u, v) of the unit square: nearest at the truncated
// position (0 outside the source), or bilinear (clamped into the source).
template <typename Image, typename Value>
Value sampleUnit (const Image& source, float u, float v, bool bilinear) noexcept
{
    const float x = u * (float) source.width, y = v * (float) source.height;

    if (! bilinear)
        return source.getPixel (truncCoordinate (x), truncCoordinate (y));

    Value value = 0;
    source.sampleAt (value, x, y, sxQualityBilinear);
    return value;
}

inline uint32_t sampleMask (const SxImageAlphaByte& mask, float u, float v, bool bilinear) noexcept
{
    return sampleUnit<SxImageAlphaByte, uint8_t> (mask, u, v, bilinear);
}

inline uint32_t sampleImage (const SxImageRgbaBytes& image, float u, float v, bool bilinear) noexcept
{
    return sampleUnit<SxImageRgbaBytes, uint32_t> (image, u, v, bilinear);
}

// The sample's alpha scaled by the coverage (with antialias) and the opacity.
inline uint32_t scaledAlpha (uint32_t a, float coverage, bool antialias, float opacity) noexcept
{
    if (antialias)
        a = (uint32_t) truncToByte (coverage * (float) a);

    if (opacity != 1.0f)
        a = (uint32_t) truncToByte ((float) a * opacity);

    return a;
}

inline uint32_t withAlpha (uint32_t pixel, uint32_t a) noexcept { return (pixel & 0xffffff00u) | a; }
} // namespace

//==============================================================================
void SxTransform::paintImage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxBounds* clip, bool antialias, bool bilinear, float opacity)
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float u, float v, float coverage)
    {
        const uint32_t sample = sampleImage (src, u, v, bilinear);
        const uint32_t a = scaledAlpha (sample & 0xffu, coverage, antialias, opacity);
        blendPixelOver (dst.getLinePointer (y)[x], withAlpha (sample, a));
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintImageThrough (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, SxTransform sourcePlacement, const SxBounds* clip, bool antialias)
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float, float, float coverage)
    {
        float u = (float) x, v = (float) y;
        sourcePlacement.mapToUnit (u, v);

        if (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f)
        {
            const uint32_t sample = sampleImage (src, u, v, false);
            const uint32_t a = scaledAlpha (sample & 0xffu, coverage, antialias, 1.0f);
            blendPixelOver (dst.getLinePointer (y)[x], withAlpha (sample, a));
        }
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintMask (SxImageAlphaByte& dst, const SxImageAlphaByte& src, const SxBounds* clip, bool antialias, bool bilinear, float opacity)
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float u, float v, float coverage)
    {
        const uint32_t a = scaledAlpha (sampleMask (src, u, v, bilinear), coverage, antialias, opacity);
        auto& d = dst.getLinePointer (y)[x];
        d = (uint8_t) (d + ((255u - d) * a) / 255u);
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintCoverage (SxImageAlphaByte& dst, const SxBounds* clip, bool antialias)
{
    if (dst.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float, float, float coverage)
    {
        auto& d = dst.getLinePointer (y)[x];
        const uint32_t r = (uint32_t) truncCoordinate (coverage * 255.0f) & 0xffu;
        d = (uint8_t) (d + (r * (255u - d)) / 255u);
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintMaskTinted (SxImageRgbaBytes& dst, const SxImageAlphaByte& src, uint32_t colour, const SxBounds* clip, bool antialias, bool bilinear, float opacity)
{
    const uint32_t colourAlpha = colour & 0xffu;

    if (dst.isEmpty() || src.isEmpty() || colourAlpha == 0)
        return;

    auto drawPixel = [&] (int x, int y, float u, float v, float coverage)
    {
        const uint32_t a = scaledAlpha (sampleMask (src, u, v, bilinear), coverage, antialias, opacity);
        uint32_t k = colourAlpha * a + 128;
        k = (k + k / 256) >> 8; // the colour's alpha times a / 255, rounded

        if (k != 0)
            blendPixelOver (dst.getLinePointer (y)[x], withAlpha (colour, k));
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintBorderMask (SxImageAlphaByte& dst, float amount, const SxBounds* clip)
{
    if (dst.isEmpty())
        return;

    const auto span = paintSpan (*this, dst.width, dst.height, clip);
    const float w = size.x, h = size.y;
    const float band = std::max (w, h) * 20.0f * 0.004f * amount;
    const bool drawsBand = amount > 0.05f;

    for (int y = span.y0; y <= span.y1; ++y)
    {
        auto* row = dst.getLinePointer (y);

        for (int x = span.x0; x <= span.x1; ++x)
        {
            float value = 0.0f, t = 0.0f;

            if (drawsBand)
            {
                float u = (float) x, v = (float) y;
                mapToUnit (u, v);
                t = coverageFromUnit (u, v, true);
                const float across = std::min (u, 1.0f - u) * w; // from the nearer side edge
                const float down = std::min (v, 1.0f - v) * h; // from the nearer top or bottom edge

                if (across < band || down < band)
                    value = 255.0f;
                else if (across - band < 1.0f || down - band < 1.0f)
                    value = (float) truncCoordinate ((1.0f - std::min (across - band, down - band)) * 255.0f);
            }

            row[x] = (uint8_t) truncToByte (value * t);
        }
    }
}

#include "artistic/strokes/SxBrushDabs.h"

#include "artistic/strokes/SxDabPlacement.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
/** The limit byte of (col, row): 255 without a limit, 0 where the limit has no pixel. */
inline uint32_t limitAt (const SxImageAlphaByte* limit, int col, int row) noexcept
{
    return limit == nullptr ? 255u : limit->getPixel (col, row);
}

/** Reads the mask of paintBrushDabColor and paintBrushDabFromImage: bilinear at
    (col r, row r) for a mask of another width than the image, the byte itself
    otherwise (0 where the mask has none). */
struct MaskReader
{
    MaskReader (const SxImageAlphaByte* m, int imageWidth) noexcept
        : mask (m != nullptr && ! m->isEmpty() ? m : nullptr)
        , absent (m != nullptr && mask == nullptr)
        , ratio (mask != nullptr ? (float) mask->width / (float) imageWidth : 1.0f)
    {
    }

    uint32_t at (int col, int row) const noexcept
    {
        if (mask == nullptr)
            return absent ? 0u : 255u;

        if (ratio == 1.0f)
            return mask->getPixel (col, row);

        uint8_t value = 0;
        mask->sampleAt (value, (float) col * ratio, (float) row * ratio, 1);
        return value;
    }

    const SxImageAlphaByte* mask;
    bool absent;
    float ratio;
};

/** Calls visit (col, row, c) for every pixel of the dab's span whose weight
    c = round (t m / 255) is not 0, m from weightOf (col, row). */
template <typename MaskByte, typename Visit>
void forEachDabPixel (const SxImageAlphaByte& tip, const SxDabSpan& span, MaskByte&& weightOf, Visit&& visit)
{
    for (int row = span.y0; row <= span.y1; ++row)
    {
        const uint8_t* tipRow = tip.getLinePointer (row - span.top);

        for (int col = span.x0; col <= span.x1; ++col)
        {
            const uint32_t t = tipRow[col - span.left];

            if (t == 0)
                continue;

            const uint32_t m = weightOf (col, row);

            if (m == 0)
                continue;

            visit (col, row, div255 (t * m));
        }
    }
}

inline bool hasPixels (const SxImageAlphaByte& image) noexcept { return ! image.isEmpty(); }
inline bool hasPixels (const SxImageRgbaBytes& image) noexcept { return image.pixels != nullptr && image.width > 0 && image.height > 0; }

inline void blendCoverage (uint32_t& pixel, uint32_t colour, int coverage) noexcept
{
    uint8_t bytes[4], colourBytes[4];
    std::memcpy (bytes, &pixel, 4);
    std::memcpy (colourBytes, &colour, 4);
    blendColorOverPixel (bytes, colourBytes, coverage);
    std::memcpy (&pixel, bytes, 4);
}

/** trunc (v) kept to its low 8 bits, v first clamped into the range of int (0 when NaN). */
inline uint8_t lowByteOf (double v) noexcept
{
    if (! (v == v))
        return 0;

    const double limited = std::clamp (v, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    return (uint8_t) (uint32_t) (int) limited;
}
} // namespace

//==============================================================================
void paintBrushDab (SxImageAlphaByte& mask, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                    uint8_t value, SxBrush& brush, float tipScale)
{
    if (! hasPixels (mask) || value == 0)
        return;

    const auto& tip = *brush.getScaledTip (tipScale);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, mask.width, mask.height);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         const auto a = (uint8_t) (int) ((float) c / 255.0f * (float) value);
                         const auto b = lowByteOf ((double) ((float) a * pressure));
                         uint8_t& byte = mask.getLinePointer (row)[col];
                         byte = (uint8_t) (byte + (uint32_t) b * (255u - byte) / 255u);
                     });
}

void eraseBrushDab (SxImageAlphaByte& mask, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                    SxBrush& brush, float strength)
{
    if (! hasPixels (mask))
        return;

    const auto& tip = *brush.getScaledTip (1.0f);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, mask.width, mask.height);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         uint8_t& byte = mask.getLinePointer (row)[col];
                         const float v = (float) byte - (float) c * strength * pressure;

                         if (v == v) // a strength or pressure that is not a number changes nothing
                             byte = (uint8_t) (v >= 255.0f ? 255 : (v > 0.0f ? (int) v : 0));
                     });
}

void paintBrushDabColor (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const SxStrokePoint& point,
                         uint32_t colour, SxBrush& brush, float tipScale)
{
    if (! hasPixels (image))
        return;

    const auto& tip = *brush.getScaledTip (tipScale);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, image.width, image.height);
    const MaskReader reader (mask, image.width);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span, [&reader] (int col, int row) { return reader.at (col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         const int k = lowByteOf ((double) ((float) c * pressure));
                         blendCoverage (image.getLinePointer (row)[col], colour, k);
                     });
}

void eraseBrushDabRgbaAlpha (SxImageRgbaBytes& image, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                             SxBrush& brush)
{
    if (! hasPixels (image))
        return;

    const auto& tip = *brush.getScaledTip (1.0f);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, image.width, image.height);

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         uint32_t& pixel = image.getLinePointer (row)[col];
                         const uint32_t alpha = pixel & 0xffu;
                         pixel = (pixel & ~0xffu) | (alpha > c ? alpha - c : 0u);
                     });
}

void paintBrushDabFromImage (SxImageRgbaBytes& target, const SxImageRgbaBytes& source, const SxImageAlphaByte* mask,
                             const SxStrokePoint& point, SxBrush& brush, const SxBounds* area, float tipScale)
{
    if (! hasPixels (target) || ! hasPixels (source))
        return;

    const auto& tip = *brush.getScaledTip (tipScale);
    auto span = SxDabSpan::place (point, tip.width, tip.height, target.width, target.height);

    if (area != nullptr)
    {
        SxBounds box = *area;
        box.clipTo ({ 0.0f, 0.0f, (float) target.width - 1.0f, (float) target.height - 1.0f });

        // Edges are inside the target after clipping unless the box was NaN: then no area.
        if (box.left == box.left && box.top == box.top && box.right == box.right && box.bottom == box.bottom)
        {
            // The span meets the area (clamping both ends into it would leave one column
            // or row of a span beside the area, outside the tip).
            span.x0 = std::max (span.x0, (int) box.left);
            span.x1 = std::min (span.x1, (int) box.right);
            span.y0 = std::max (span.y0, (int) box.top);
            span.y1 = std::min (span.y1, (int) box.bottom);
        }
        else
        {
            return;
        }
    }

    const MaskReader reader (mask, target.width);
    const float pressure = point.pressure;

    forEachDabPixel (tip, span,
                     [&] (int col, int row) { return col < source.width && row < source.height ? reader.at (col, row) : 0u; },
                     [&] (int col, int row, uint32_t c)
                     {
                         const int k = lowByteOf ((double) ((float) c * pressure));
                         blendCoverage (target.getLinePointer (row)[col], source.getLinePointer (row)[col], k);
                     });
}

void paintBrushDabHeightMap (SxHeightMap& map, const SxImageAlphaByte* limit, const SxStrokePoint& point,
                             float strength, SxBrush& brush)
{
    if (map.data == nullptr || map.width <= 0 || map.height <= 0)
        return;

    const auto& tip = *brush.getScaledTip (1.0f);
    const auto span = SxDabSpan::place (point, tip.width, tip.height, map.width, map.height);

    forEachDabPixel (tip, span, [limit] (int col, int row) { return limitAt (limit, col, row); },
                     [&] (int col, int row, uint32_t c)
                     {
                         float& v = map.data[(size_t) col + (size_t) row * (size_t) map.width];
                         v = v + (float) c / 255.0f * strength * (1.0f - v);
                     });
}

//==============================================================================
void renderStrokes (SxImageAlphaByte& mask, const std::vector<SxStroke>& strokes)
{
    if (! hasPixels (mask))
        return;

    // The brush of this call: rebuilt only when the whole diameter changes, which is
    // all its tip depends on.
    std::unique_ptr<SxBrush> brush;
    int brushDiameter = 0;

    for (const auto& stroke : strokes)
    {
        const float d = stroke.mDiameter;
        const int diameter = d == d ? (int) std::clamp (d, -1.0f, SxBrush::maxTipDiameter) : 0;

        if (brush == nullptr || diameter != brushDiameter)
        {
            brush = std::make_unique<SxBrush> ((float) diameter, 0.5f, 1.0f);
            brush->buildTip();
            brushDiameter = diameter;
        }

        const float opacity = std::isfinite (stroke.mOpacity) ? stroke.mOpacity : 0.0f;

        if (stroke.strokeStyle == 1)
        {
            for (const auto& point : stroke.mLine)
                eraseBrushDab (mask, nullptr, point, *brush, opacity);
        }
        else
        {
            const uint8_t value = opacity <= 1.0f ? lowByteOf ((double) (opacity * 255.0f)) : lowByteOf ((double) opacity);

            for (const auto& point : stroke.mLine)
                paintBrushDab (mask, nullptr, point, value, *brush, 1.0f);
        }
    }
}

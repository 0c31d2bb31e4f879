/*
 * Edits a field of per-pixel offsets with brush strokes and renders an image through it. A stroke
 * is cleaned of unusable points, resampled to even steps and stamped point by point, and each
 * stamp blends the pairs under the brush tip toward a target that depends on the mode. Rendering
 * reads the source at the pixel's position plus its scaled offset, so a pair says where a pixel's
 * colour comes from, not where it goes. That is why the push and bloat formulas look reversed.
 */
#include "filters/warp/SxDisplacementWarp.h"

#include "core/base/SxParallel.h"
#include "core/geometry/SxPolyline.h"
#include "filters/brush/SxBrush.h"

#include <algorithm>
#include <cmath>
#include <memory>

// At s = 0 the factors of modes 0 to 5 leave a pair as it is; at s = 1 they are 0.5, 0.5, 0.9,
// 1.1, 1 and 1.
float warpModeFactor (int mode, float s) noexcept
{
    switch (mode)
    {
        case 0:
            return 1.0f - 0.5f * s;
        case 1:
            return 0.5f * s;
        case 2:
            return 1.0f - 0.1f * s;
        case 3:
            return 1.0f + 0.1f * s;
        case 4:
        case 5:
            return s;
        default:
            return 0.0f;
    }
}

namespace
{
/** trunc (v) for a coordinate, limited so that any float converts safely. */
inline int64_t truncCoordinate (float v) noexcept
{
    // Converting a float outside the int64_t range is undefined, hence the limit. NaN passes
    // through clamp, so applyStamp tests its coordinates with isfinite beforehand.
    const float limit = 1.0e12f;
    return (int64_t) std::clamp (v, -limit, limit);
}
} // namespace

void DisplacementField::applyStamp (const SxStrokePoint& current, const SxStrokePoint& previous, float s, SxBrush& brush, int mode)
{
    if (mode < 0 || mode > 5 || data == nullptr || width <= 0 || height <= 0)
        return;

    const float cx = current.x, cy = current.y, px = previous.x, py = previous.y;

    if (! std::isfinite (cx) || ! std::isfinite (cy) || ! std::isfinite (px) || ! std::isfinite (py))
        return;

    const SxImageAlphaByte& tip = *brush.getScaledTip (1.0f);
    const int tw = tip.width, th = tip.height;
    const int hw = tw / 2, hh = th / 2;

    const int64_t left = truncCoordinate (cx - (float) hw), top = truncCoordinate (cy - (float) hh);
    const int64_t x0 = std::max<int64_t> (left, 0);
    // The bound left + tw - 1 keeps x - left inside the tip row. With tw = 4 and cx = 10, left is
    // 8 and cx + hw gives 12, but the tip ends at 11. A stamp wholly off the field gets x1 < x0
    // and does nothing.
    const int64_t x1 = std::min ({ truncCoordinate (cx + (float) hw), left + tw - 1, (int64_t) width - 1 });
    const int64_t y0 = std::max<int64_t> (top, 0);
    const int64_t y1 = std::min ({ truncCoordinate (cy + (float) hh), top + th - 1, (int64_t) height - 1 });

    const float B = warpModeFactor (mode, s);
    // A one-pixel tip has half-sizes of 0: the twirls divide by at least 1.
    const float hwf = (float) std::max (hw, 1), hhf = (float) std::max (hh, 1);

    for (int64_t y = y0; y <= y1; ++y)
    {
        const uint8_t* tipRow = tip.getLinePointer ((int) (y - top));

        for (int64_t x = x0; x <= x1; ++x)
        {
            const int t = tipRow[x - left];

            if (t == 0)
                continue;

            float* pair = data + 2 * ((size_t) y * (size_t) width + (size_t) x);
            const float dx = pair[0], dy = pair[1];
            const float fx = (float) x, fy = (float) y;
            const float w = (float) t / 255.0f;
            float ax, ay;

            if (mode == 0)
            {
                ax = B * dx;
                ay = B * dy;
            }
            else if (mode == 1)
            {
                // The offset runs against the movement: for a brush that moved 4 to the right with
                // B = 0.5, the pair drops by 2, so the pixel reads from further left and the
                // picture appears to move right. A point that is its own predecessor pushes
                // nothing.
                ax = dx - B * (cx - px);
                ay = dy - B * (cy - py);
            }
            else
            {
                float gx, gy;

                if (mode <= 3)
                {
                    // With cx = 10 and x = 20, bloat at B = 0.9 gives gx = 19, so the pixel reads
                    // nearer the centre and the picture grows there; pinch at 1.1 gives 21.
                    gx = cx + B * (fx - cx);
                    gy = cy + B * (fy - cy);
                }
                else
                {
                    // Offsets are measured in half-tips, so a tip that is not square turns along
                    // an ellipse. atan2 (u, v) counts the angle from the y axis, which is why x is
                    // rebuilt with sin and y with cos.
                    const float u = (fx - cx) / hwf, v = (fy - cy) / hhf;
                    const float r = std::sqrt (u * u + v * v);
                    const float a = std::atan2 (u, v);
                    // With B = 1 the turn is 0.1 radians at the centre and 0.4 at r = 1.
                    const float turn = 0.1f * B * (r + 1.0f) * (r + 1.0f);
                    const float turned = mode == 4 ? a - turn : a + turn;
                    gx = cx + r * std::sin (turned) * hwf;
                    gy = cy + r * std::cos (turned) * hhf;
                }

                ax = dx + gx - fx;
                ay = dy + gy - fy;
            }

            // A tip byte of 51 gives w = 0.2: restoring dx = 10 with B = 0.5 aims at 5 and stores
            // 0.8 x 10 + 0.2 x 5 = 9.
            pair[0] = (1.0f - w) * dx + w * ax;
            pair[1] = (1.0f - w) * dy + w * ay;
        }
    }
}

void DisplacementField::applyStroke (const WarpStroke& stroke)
{
    if (stroke.mode < 0 || stroke.mode > 5 || data == nullptr || width <= 0 || height <= 0)
        return;

    SxPointList points;
    points.reserve (stroke.points.size());

    for (const auto& p : stroke.points)
        if (std::isfinite (p.x) && std::isfinite (p.y))
            points.push_back (p);

    if (points.empty())
        return;

    // A diameter that is not finite counts as 0, because clamp would let NaN through to the brush.
    const float d = std::isfinite (stroke.diameter) ? std::clamp (stroke.diameter, 0.0f, SxBrush::maxTipDiameter) : 0.0f;
    SxBrush brush (std::trunc (d), 1.0f, stroke.strength);
    brush.buildTip();

    if (points.size() == 1)
    {
        // s is fixed at 1 here and in the loop below; the stroke's own strength goes into the
        // brush instead.
        applyStamp (points[0], points[0], 1.0f, brush, stroke.mode);
        return;
    }

    SxPointList path;
    resamplePolyline (points, path, (float) brush.getScaledTip (1.0f)->width / 5.0f);

    for (size_t i = 0; i < path.size(); ++i)
        applyStamp (path[i], path[i > 0 ? i - 1 : 0], 1.0f, brush, stroke.mode);
}

void DisplacementField::applyStrokes (const std::vector<WarpStroke>& strokes)
{
    for (const auto& stroke : strokes)
        applyStroke (stroke);
}

//==============================================================================
void SxImageRgbaBytes::applyDisplacementField (const SxImageRgbaBytes& source, const DisplacementField& field, float amount, const SxBounds* area)
{
    if (isEmpty() || source.isEmpty() || field.data == nullptr)
        return;

    // The whole image for no area, the empty value or four zeros; otherwise clamped.
    int x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;

    if (area != nullptr && ! area->isEmpty())
    {
        // Comparing before the cast keeps the conversion in range and sends NaN to 0. With hi =
        // 99, -3 gives 0, 12.7 gives 12 and 250 gives 99.
        const auto clampEdge = [] (float v, int hi)
        { return v > 0.0f ? (v < (float) hi ? (int) v : hi) : 0; };
        x0 = clampEdge (area->left, width - 1);
        y0 = clampEdge (area->top, height - 1);
        x1 = clampEdge (area->right, width - 1);
        y1 = clampEdge (area->bottom, height - 1);
    }

    // The field may be smaller than the image: pixels without a pair are not touched.
    x1 = std::min (x1, field.width - 1);
    y1 = std::min (y1, field.height - 1);

    // Also catches an area that lies wholly beyond a smaller field, and a field of zero width or
    // height.
    if (x1 < x0 || y1 < y0)
        return;

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* from = &source;

    // Pixels are read at displaced positions, so working in place would pick up rows already
    // overwritten, perhaps by another band.
    if (&source == this)
    {
        copy = source.clone();
        from = copy.get();
    }

    const auto w = (float) width, h = (float) height;

    parallelForRows (y1 - y0 + 1, x1 - x0 + 1, [&] (int begin, int end)
                     {
        for (int y = y0 + begin; y < y0 + end; ++y)
        {
            // Rows step by the field's width, which may differ from the image's. Bands share the
            // field and the source but write only their own rows.
            const float* pair = field.data + 2 * ((size_t) y * (size_t) field.width + (size_t) x0);
            uint32_t* out = getLinePointer (y);

            for (int x = x0; x <= x1; ++x, pair += 2)
            {
                const float X = (float) x + amount * pair[0];
                const float Y = (float) y + amount * pair[1];

                // A NaN position fails these comparisons too and takes the else branch, which
                // copies the undisplaced source pixel because this image may hold something else.
                if (X >= 0.0f && X < w && Y >= 0.0f && Y < h)
                    from->sampleAt (out[x], X, Y, 1);
                else
                    out[x] = from->getPixel (x, y);
            }
        } });
}

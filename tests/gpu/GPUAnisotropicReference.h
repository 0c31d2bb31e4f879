#pragma once

#include "core/image/SxImageRgbaFloat.h"
#include "core/image/SxPixelOps.h"
#include "gpu/filters/GPUImageAnisotropic.h"
#include "tests/gpu/GPUBlurReference.h"

#include <cmath>

// CPU models of the line-integral filters that sweep a tensor field's directions, written
// from the walk documented with their programs (GPUAnisotropicShaderSources.h), on top of
// the blur model (texel centres, clamp to edge, linear filtering, bytes per pass).

namespace anisotropic_reference
{
/** A field whose directions circle the centre: T = t t^T with t the unit tangent. */
inline SxImageRgbaFloat makeCircularField (int width, int height)
{
    SxImageRgbaFloat field (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double rx = x - width * 0.5 + 0.25, ry = y - height * 0.5 + 0.25, r = std::hypot (rx, ry);
            const double tx = -ry / r, ty = rx / r;
            field.setPixel ({ { 0.0f, (float) (tx * tx), (float) (tx * ty), (float) (ty * ty) } }, x, y);
        }

    return field;
}

/** Smooth colour waves, opaque or with alpha falling towards the right. */
inline SxImageRgbaBytes makeSmooth (int width, int height, bool opaque)
{
    SxImageRgbaBytes image (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.getLinePointer (y)[x] = makePixel (opaque ? 255u : (uint32_t) (255 - x * 2), (uint32_t) (128 + 100 * std::sin (x * 0.2)),
                                                     (uint32_t) (128 + 90 * std::cos (y * 0.25)), (uint32_t) (40 + 3 * x + y));

    return image;
}

/** The model of a walk (texel units of the colours): from the pixel's centre, at most
    bound steps while the count is below length, each reading the direction and the colour
    where it stands. Directions of another size are read at the same place of the picture
    (sx, sy: direction texels per colour texel). */
struct WalkModel
{
    const ReferenceImage& directions;
    double bound;
    double sx = 1.0, sy = 1.0;

    static void decode (const double* t, double& u, double& v)
    {
        u = (t[0] - 0.5) * 4.0; // x in the first stored byte
        v = (t[1] - 0.5) * 4.0; // y in the second
    }

    /** The mean of colours's R, G, B along the walk; rotate turns each direction. */
    void mean (const ReferenceImage& colours, int x, int y, double length, double angle, double out[3]) const
    {
        const double c = std::cos (angle), s = std::sin (angle);
        double px = x + 0.5, py = y + 0.5, sum[3] {}, count = 0;

        for (double l = 0.0; l < bound && l < length; l += 1.0)
        {
            double t[4], colour[4], u, v;
            directions.sample (px * sx, py * sy, t);
            decode (t, u, v);
            colours.sample (px, py, colour);

            for (int k = 0; k < 3; ++k)
                sum[k] += colour[k + 1];

            ++count;
            px += u * c + v * s;
            py += -u * s + v * c;
        }

        for (int k = 0; k < 3; ++k)
            out[k] = sum[k] / count;
    }

    /** The walk's length at the pixel: gaussPrec x |direction| x strength, at least 1. */
    double length (int x, int y, double gaussPrec, double strength) const
    {
        double t[4], u, v;
        directions.sample ((x + 0.5) * sx, (y + 0.5) * sy, t);
        decode (t, u, v);
        const double length = gaussPrec * std::sqrt (0.000001 + u * u + v * v) * strength;
        return length > 1.0 ? length : 1.0;
    }
};

/** The sweep: per angle the walk's mean of the source over the count, added to the running
    sum (starting at the input), alpha + 1, bytes per pass. */
inline ReferenceImage sweepModel (const SxImageRgbaFloat& field, const SxImageRgbaBytes& input, const SxImageRgbaBytes& source, float amplitude,
                           float precision, float angleStep)
{
    const ReferenceImage src (source);
    ReferenceImage sum (input);
    const int passes = (int) (360.0f / angleStep);
    const double gaussPrec = std::sqrt (2.0 * amplitude) * precision;

    for (int p = 0; p < passes; ++p)
    {
        const ReferenceImage directions (*makeRotatedTensorImage (field, (float) p * angleStep));
        const WalkModel walk { directions, std::max (gaussPrec, 1.0), (double) field.width / source.width, (double) field.height / source.height };
        ReferenceImage next (sum.width, sum.height);

        for (int y = 0; y < sum.height; ++y)
            for (int x = 0; x < sum.width; ++x)
            {
                double mean[3], centre[4];
                src.sample (x + 0.5, y + 0.5, centre);
                walk.mean (src, x, y, walk.length (x, y, gaussPrec, centre[0]), 0.0, mean);
                double* o = &next.values[((size_t) y * (size_t) sum.width + (size_t) x) * 4];
                o[0] = sum.at (x, y, 0) + 1.0;

                for (int k = 0; k < 3; ++k)
                    o[k + 1] = sum.at (x, y, k + 1) + mean[k] / passes;
            }

        next.quantise();
        sum = next;
    }

    return sum;
}

/** The single render: the walk over the input with directions turned by startAngle. */
inline ReferenceImage singlePassModel (const SxImageRgbaFloat& field, const SxImageRgbaBytes& input, float amplitude, float precision, float startAngle)
{
    const ReferenceImage in (input), directions (*makeRotatedTensorImage (field, 0.0f));
    const double gaussPrec = std::sqrt (2.0 * amplitude) * precision;
    const WalkModel walk { directions, std::max (gaussPrec, 1.0), (double) field.width / input.width, (double) field.height / input.height };
    ReferenceImage out (in.width, in.height);

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            double mean[3];
            walk.mean (in, x, y, walk.length (x, y, gaussPrec, in.at (x, y, 0)), startAngle, mean);
            double* o = &out.values[((size_t) y * (size_t) in.width + (size_t) x) * 4];
            o[0] = 1.0;

            for (int k = 0; k < 3; ++k)
                o[k + 1] = mean[k];
        }

    out.quantise();
    return out;
}

} // namespace anisotropic_reference

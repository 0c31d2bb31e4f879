#pragma once

#include "core/image/SxPixelOps.h"
#include "tests/gpu/GPUBlurReference.h"

#include <cmath>

// CPU models of the tensor pipeline and of the walk along a direction map, written from
// the encodings documented with their programs (GPUTensorShaderSources.h), on top of the
// blur model (texel centres, clamp to edge, linear filtering, bytes per pass). Stored
// order: 0 = A, 1..3 = R, G, B.

namespace tensor_reference
{
inline SxImageRgbaBytes makeColourWaves (int width, int height)
{
    SxImageRgbaBytes image (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.getLinePointer (y)[x] = makePixel ((uint32_t) (200 + y), (uint32_t) (128 + 100 * std::sin (x * 0.25 + y * 0.1)),
                                                     (uint32_t) (128 + 90 * std::cos (y * 0.3)), (uint32_t) (40 + 3 * x));

    return image;
}

/** A direction map that circles the centre, coherence falling to 0.3 at the corners. */
inline SxImageRgbaBytes makeCircularMap (int width, int height)
{
    SxImageRgbaBytes map (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double rx = x - width * 0.5 + 0.25, ry = y - height * 0.5 + 0.25;
            const double f = std::atan2 (rx, -ry), c = 1.0 - 0.7 * std::hypot (rx / width, ry / height) * 1.4;
            map.getLinePointer (y)[x] = makePixel ((uint32_t) std::lround (128 + 127 * c * std::cos (2 * f)), (uint32_t) std::lround (128 + 127 * c * std::sin (2 * f)),
                                                   (uint32_t) std::lround (255 * c), 0);
        }

    return map;
}

inline double luma (const ReferenceImage& in, int x, int y)
{
    return 0.299 * in.at (x, y, 1) + 0.587 * in.at (x, y, 2) + 0.114 * in.at (x, y, 3);
}

/** The tensor image: R, G the compressed doubled angle, B the compressed trace, A 1. */
inline ReferenceImage getTensors (const ReferenceImage& in)
{
    ReferenceImage out (in.width, in.height);

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            const double gx = 0.5 * (luma (in, x + 1, y) - luma (in, x - 1, y));
            const double gy = 0.5 * (luma (in, x, y + 1) - luma (in, x, y - 1));
            const double m2 = gx * gx + gy * gy, w = std::min (1.0, std::sqrt (2.0 * std::sqrt (m2)));
            const double dx = m2 > 1.0e-12 ? (gx * gx - gy * gy) / m2 : 0.0, dy = m2 > 1.0e-12 ? 2.0 * gx * gy / m2 : 0.0;
            double* o = &out.values[((size_t) y * (size_t) in.width + (size_t) x) * 4];
            o[0] = 1.0;
            o[1] = (128.0 + 127.0 * w * dx) / 255.0;
            o[2] = (128.0 + 127.0 * w * dy) / 255.0;
            o[3] = w;
        }

    out.quantise();
    return out;
}

/** The binomial 7-tap kernel of the tensor blur, spread texels apart. */
inline std::vector<ReferenceTap> binomialTaps (double spread)
{
    return { { 0.0, 20.0 / 64 }, { spread, 15.0 / 64 }, { -spread, 15.0 / 64 }, { 2 * spread, 6.0 / 64 },
             { -2 * spread, 6.0 / 64 }, { 3 * spread, 1.0 / 64 }, { -3 * spread, 1.0 / 64 } };
}

/** The direction map of a tensor image: A, R = 128 + 127 c (cos 2f, sin 2f), G = c, B 0. */
inline ReferenceImage getTensorsAngle (const ReferenceImage& in)
{
    ReferenceImage out (in.width, in.height);

    for (size_t i = 0; i < out.values.size(); i += 4)
    {
        const double* t = &in.values[i];
        const double dx = (t[1] * 255.0 - 128.0) / 127.0, dy = (t[2] * 255.0 - 128.0) / 127.0, len = std::hypot (dx, dy);
        const double c = t[3] >= 0.002 ? std::clamp (len / t[3], 0.0, 1.0) : 0.0;
        const double fx = len > 1.0e-6 ? -dx / len : 0.0, fy = len > 1.0e-6 ? -dy / len : 0.0;
        double* o = &out.values[i];
        o[0] = (128.0 + 127.0 * c * fx) / 255.0;
        o[1] = (128.0 + 127.0 * c * fy) / 255.0;
        o[2] = c;
        o[3] = 0.0;
    }

    out.quantise();
    return out;
}

/** The walk's flavours: every channel, or the luminance with chroma kept. */
enum class FlowKind
{
    smooth,
    edgeFlow
};

/** One pass of the walk over in along map (any size; texture coordinates 0..1 over
    both). stepTexels is the step's size in in's texels; weight (cx, cy, px, py) in
    texels of in gives the extra weight of a step. */
template <typename Weight>
ReferenceImage flowPass (const ReferenceImage& in, const ReferenceImage& map, int length, double stepX, double stepY, FlowKind kind, Weight weight)
{
    ReferenceImage out (in.width, in.height);
    const double sx = (double) map.width / in.width, sy = (double) map.height / in.height;

    const auto flowAt = [&] (double px, double py, double f[3])
    {
        double t[4];
        map.sample (px * sx, py * sy, t);
        const double dx = (t[0] * 255.0 - 128.0) / 127.0, dy = (t[1] * 255.0 - 128.0) / 127.0;
        const double c = std::min (std::hypot (dx, dy), 1.0);
        const double phi = c < 1.0e-4 ? 0.0 : 0.5 * std::atan2 (dy, dx);
        f[0] = std::cos (phi);
        f[1] = std::sin (phi);
        f[2] = c < 1.0e-4 ? 0.0 : c;
    };

    const double sigma = 0.5 * length;

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            const double cx = x + 0.5, cy = y + 0.5;
            double centre[4], f0[3], sum[3], total = 1.0;
            in.sample (cx, cy, centre);
            flowAt (cx, cy, f0);

            for (int k = 0; k < 3; ++k)
                sum[k] = centre[k + 1];

            for (int side = 0; side < 2; ++side)
            {
                double px = cx, py = cy, prevX = side == 0 ? f0[0] : -f0[0], prevY = side == 0 ? f0[1] : -f0[1];

                for (int k = 1; k <= length; ++k)
                {
                    double f[3];
                    flowAt (px, py, f);
                    const double flip = f[0] * prevX + f[1] * prevY < 0.0 ? -1.0 : 1.0;
                    prevX = f[0] * flip;
                    prevY = f[1] * flip;
                    px += prevX * f[2] * stepX;
                    py += prevY * f[2] * stepY;
                    const double w = std::exp (-(double) (k * k) / (2.0 * sigma * sigma)) * weight (cx, cy, px, py);
                    double s[4];
                    in.sample (px, py, s);

                    for (int c = 0; c < 3; ++c)
                        sum[c] += w * s[c + 1];

                    total += w;
                }
            }

            double* o = &out.values[((size_t) y * (size_t) in.width + (size_t) x) * 4];
            o[0] = centre[0];

            if (kind == FlowKind::smooth)
            {
                for (int c = 0; c < 3; ++c)
                    o[c + 1] = sum[c] / total;
                continue;
            }

            const double change = 0.299 * (sum[0] / total - centre[1]) + 0.587 * (sum[1] / total - centre[2]) + 0.114 * (sum[2] / total - centre[3]);

            for (int c = 0; c < 3; ++c)
                o[c + 1] = std::clamp (centre[c + 1] + change, 0.0, 1.0);
        }

    out.quantise();
    return out;
}

inline ReferenceImage flowPass (const ReferenceImage& in, const ReferenceImage& map, int length, double docScale, FlowKind kind)
{
    return flowPass (in, map, length, docScale, docScale, kind, [] (double, double, double, double) { return 1.0; });
}

} // namespace tensor_reference

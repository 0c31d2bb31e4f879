#pragma once

#include "tests/gpu/GPUBlurReference.h"

#include <cmath>
#include <functional>

// CPU models of the bilateral programs, written from their rules on top of the blur
// model (texel centres, clamp to edge, linear filtering, bytes per pass). Channels stay
// in stored order: 0 is alpha, 1..3 are R, G, B. Sums are taken in double precision;
// where every weight of a channel is 0 the centre is kept, as the programs do.

namespace bilateral_reference
{
constexpr double pi = 3.14159;

inline double normpdf (double x, double sigma)
{
    return 0.39894 * std::exp (-0.5 * x * x / (sigma * sigma)) / sigma;
}

/** Runs body (x, y, centre, out) for every pixel into a new image, quantised. */
inline ReferenceImage eachPixel (const ReferenceImage& in, const std::function<void (int, int, const double*, double*)>& body)
{
    ReferenceImage out (in.width, in.height);

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            double centre[4];
            in.sample (x + 0.5, y + 0.5, centre);
            body (x, y, centre, &out.values[((size_t) y * (size_t) in.width + (size_t) x) * 4]);
        }

    out.quantise();
    return out;
}

/** A tap at (ox, oy) texels with its spatial weight. */
struct WindowTap
{
    double ox, oy, spatial;
};

/** The weighted colour means of a window of taps: the range term exp (-(cur - win)^2 /
    rs^2) per channel times the tap's spatial weight; opaque out. */
inline ReferenceImage colourWindow (const ReferenceImage& in, const std::vector<WindowTap>& taps, double rangeSigma)
{
    return eachPixel (in, [&] (int x, int y, const double* cur, double* out)
    {
        double sumW[4] {}, sumC[4] {};

        for (const auto& tap : taps)
        {
            double win[4];
            in.sample (x + 0.5 + tap.ox, y + 0.5 + tap.oy, win);
            
            const double s = tap.spatial;

            for (int c = 1; c < 4; ++c)
            {
                const double d = cur[c] - win[c];
                const double w = s * std::exp (-(d * d) / (rangeSigma * rangeSigma));
                sumW[c] += w;
                sumC[c] += w * win[c];
            }
        }

        out[0] = 1.0;

        for (int c = 1; c < 4; ++c)
            out[c] = sumW[c] > 0.0 ? sumC[c] / sumW[c] : cur[c];
    });
}

/** One pass of the two-pass program along (dx, dy): taps -radius .. radius. */
inline ReferenceImage twoPassProgram (const ReferenceImage& in, double dx, double dy, double radius, double blurMultiply, double rangeSigma,
                                      double domainSigma = 18.0)
{
    const double ds2 = domainSigma * domainSigma;
    std::vector<WindowTap> taps;

    for (double i = -radius; i <= radius; i += 1.0)
        taps.push_back ({ i * dx * blurMultiply, i * dy * blurMultiply, std::exp (-(i * i) / (2.0 * ds2)) / (2.0 * pi * ds2) });

    return colourWindow (in, taps, rangeSigma);
}

/** One render of the single-pass program: offsets -12.5 .. 12.5 each way (times
    blurMultiply). */
inline ReferenceImage singlePassProgram (const ReferenceImage& in, double blurMultiply, double rangeSigma, double domainSigma = 18.0)
{
    const double ds2 = domainSigma * domainSigma;
    std::vector<WindowTap> taps;

    for (double i = -12.5; i <= 12.5; i += 1.0)
        for (double j = -12.5; j <= 12.5; j += 1.0)
            taps.push_back ({ i * blurMultiply, j * blurMultiply, std::exp (-(i * i + j * j) / (2.0 * ds2)) / (2.0 * pi * ds2) });

    return colourWindow (in, taps, rangeSigma);
}

/** One render of the alpha-guided program. */
inline ReferenceImage edgeProgram (const ReferenceImage& in, double blurMultiply, double rangeSigma)
{
    return eachPixel (in, [&] (int x, int y, const double* c, double* out)
    {
        const double bZ = 1.0 / normpdf (0.0, rangeSigma);
        double z = 0.0, sum[4] {};

        for (double i = -12.5; i <= 12.5; i += 1.0)
            for (double j = -12.5; j <= 12.5; j += 1.0)
            {
                double cc[4];
                in.sample (x + 0.5 + i * blurMultiply, y + 0.5 + j * blurMultiply, cc);
                const double factor = normpdf (cc[0] - c[0], rangeSigma) * bZ * normpdf (j, 10.0) * normpdf (i, 10.0);
                z += factor;

                for (int k = 1; k < 4; ++k)
                    sum[k] += factor * cc[k];
            }

        out[0] = c[0];

        for (int k = 1; k < 4; ++k)
            out[k] = std::min (z > 0.0 ? sum[k] / z : c[k], c[k]);
    });
}

/** One render of the gaussian-kernel program (19 x 19 whole texels). */
inline ReferenceImage gaussianProgram (const ReferenceImage& in)
{
    return eachPixel (in, [&] (int x, int y, const double* c, double* out)
    {
        const double bZ = 1.0 / normpdf (0.0, 0.10);
        double z = 0.0, sum[4] {};

        for (int i = -9; i <= 9; ++i)
            for (int j = -9; j <= 9; ++j)
            {
                double cc[4];
                in.sample (x + 0.5 + i, y + 0.5 + j, cc);
                const double d2 = (cc[1] - c[1]) * (cc[1] - c[1]) + (cc[2] - c[2]) * (cc[2] - c[2]) + (cc[3] - c[3]) * (cc[3] - c[3]);
                const double factor = 0.39894 * std::exp (-0.5 * d2 / (0.10 * 0.10)) / 0.10 * bZ * normpdf (j, 18.0) * normpdf (i, 18.0);
                z += factor;

                for (int k = 1; k < 4; ++k)
                    sum[k] += factor * cc[k];
            }

        out[0] = 1.0;

        for (int k = 1; k < 4; ++k)
            out[k] = sum[k] / z;
    });
}

} // namespace bilateral_reference

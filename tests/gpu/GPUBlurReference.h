#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A CPU model of the GPU blur passes, written from their rules: texels sampled at their
// centres, coordinates clamped to the edge, linear filtering between the four nearest
// texels, every pass written as rounded bytes. Channels are kept in stored order
// (A, R, G, B as the texture's r, g, b, a).

/** An image of channel values 0..1 in stored order, 4 per pixel. */
struct ReferenceImage
{
    int width = 0, height = 0;
    std::vector<double> values;

    explicit ReferenceImage (const SxImageRgbaBytes& image) : width (image.width), height (image.height)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (image.pixels);
        values.resize ((size_t) width * (size_t) height * 4);

        for (size_t i = 0; i < values.size(); ++i)
            values[i] = bytes[i] / 255.0;
    }

    ReferenceImage (int w, int h) : width (w), height (h), values ((size_t) w * (size_t) h * 4) {}

    double at (int x, int y, int c) const
    {
        x = std::clamp (x, 0, width - 1);
        y = std::clamp (y, 0, height - 1);
        return values[((size_t) y * (size_t) width + (size_t) x) * 4 + (size_t) c];
    }

    /** Linear filtering at (x, y) in texel units (texel i's centre at i + 0.5). */
    void sample (double x, double y, double out[4]) const
    {
        const double u = x - 0.5, v = y - 0.5;
        const int i = (int) std::floor (u), j = (int) std::floor (v);
        const double fx = u - i, fy = v - j;

        for (int c = 0; c < 4; ++c)
            out[c] = (at (i, j, c) * (1 - fx) + at (i + 1, j, c) * fx) * (1 - fy)
                   + (at (i, j + 1, c) * (1 - fx) + at (i + 1, j + 1, c) * fx) * fy;
    }

    /** Rounded to bytes, as a framebuffer of 8-bit channels stores it. */
    void quantise()
    {
        for (auto& value : values)
            value = std::round (std::clamp (value, 0.0, 1.0) * 255.0) / 255.0;
    }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> result (values.size());

        for (size_t i = 0; i < values.size(); ++i)
            result[i] = (uint8_t) std::lround (std::clamp (values[i], 0.0, 1.0) * 255.0);

        return result;
    }
};

/** One tap of a pass: offset along the pass direction in texels, and weight. */
struct ReferenceTap
{
    double offset, weight;
};

/** The taps of a box program: the centre 0.5 and, per side, taps at 1.5, 3.5, ..
    (times spread) of weight 1, the outermost pair weighing lastWeight. */
inline std::vector<ReferenceTap> boxTaps (int pairs, double spread = 1.0, double lastWeight = 1.0)
{
    std::vector<ReferenceTap> taps { { 0.0, 0.5 } };

    for (int i = 0; i < pairs; ++i)
    {
        const double w = i == pairs - 1 ? lastWeight : 1.0;
        taps.push_back ({ (2 * i + 1.5) * spread, w });
        taps.push_back ({ -(2 * i + 1.5) * spread, w });
    }

    return taps;
}

/** One pass along (dx, dy): plain (sum of weighted samples over the weight total) or
    alpha-weighted (samples swizzled to R, G, B, A and de-multiplied, colours weighted by
    weight x alpha, divided by the summed weight x alpha, the centre's alpha kept,
    premultiplied; no visible sample gives 0). */
inline ReferenceImage referencePass (const ReferenceImage& in, double dx, double dy, const std::vector<ReferenceTap>& taps, bool alphaWeighted)
{
    ReferenceImage out (in.width, in.height);
    double total = 0.0;

    for (const auto& tap : taps)
        total += tap.weight;

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            double acc[4] {}, tot = 0.0, centreAlpha = 0.0;

            for (size_t t = 0; t < taps.size(); ++t)
            {
                double s[4];
                in.sample (x + 0.5 + taps[t].offset * dx, y + 0.5 + taps[t].offset * dy, s);

                if (! alphaWeighted)
                {
                    for (int c = 0; c < 4; ++c)
                        acc[c] += s[c] * taps[t].weight;
                    continue;
                }

                // Stored A, R, G, B; colours de-multiplied.
                const double a = s[0];
                const double rgb[3] = { a > 0 ? s[1] / a : 0.0, a > 0 ? s[2] / a : 0.0, a > 0 ? s[3] / a : 0.0 };

                if (t == 0)
                    centreAlpha = a;

                for (int c = 0; c < 3; ++c)
                    acc[c + 1] += rgb[c] * a * taps[t].weight;

                tot += a * taps[t].weight;
            }

            double* o = &out.values[((size_t) y * (size_t) in.width + (size_t) x) * 4];

            if (! alphaWeighted)
            {
                for (int c = 0; c < 4; ++c)
                    o[c] = acc[c] / total;
                continue;
            }

            o[0] = centreAlpha;

            for (int c = 1; c < 4; ++c)
                o[c] = tot > 0 ? acc[c] / tot * centreAlpha : 0.0;
        }

    out.quantise();
    return out;
}

/** renders x (vertical pass, then horizontal pass), each pass with the same taps. */
inline ReferenceImage referenceTwoPass (ReferenceImage image, const std::vector<ReferenceTap>& taps, bool alphaWeighted, int renders = 1)
{
    for (int r = 0; r < std::max (renders, 1); ++r)
    {
        image = referencePass (image, 0.0, 1.0, taps, alphaWeighted);
        image = referencePass (image, 1.0, 0.0, taps, alphaWeighted);
    }

    return image;
}

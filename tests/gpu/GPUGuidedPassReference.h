#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "tests/gpu/GPUBlurReference.h"

#include <cmath>
#include <cstdint>
#include <utility>

// CPU models of the multi-pass sampling programs, written from their descriptions
// (GPUGuidedPassShaderSources.h): the integer hash, whole-pixel moves, the streak along a
// doubled-angle direction map, the 3 x 3 median and the widening cross blur. Images are
// read as stored (bytes A, R, G, B in memory order); reads clamp to the image, as a
// texture clamps to its edge.

namespace guided_reference
{
inline int mod289 (long long v)
{
    const long long r = v % 289;
    return (int) (r < 0 ? r + 289 : r);
}

inline int permute (long long v)
{
    const int a = mod289 (v);
    return mod289 ((long long) a * mod289 (34LL * a + 1));
}

/** The pixel's hash pair for a pass; seedSent is the "seed" uniform (seed + 1). */
inline std::pair<int, int> hash2 (int x, int y, int pass, float seedSent)
{
    const int s = mod289 ((long long) std::floor (seedSent)), mx = mod289 (x), my = mod289 (y);
    return { permute (permute (permute (mx + s) + my) + pass), permute (permute (permute (my + s + 97) + mx) + pass) };
}

inline int pick (int h, int n)
{
    return h * n / 289;
}

inline std::pair<int, int> offset (int x, int y, int pass, float seedSent, int radius)
{
    const auto [hx, hy] = hash2 (x, y, pass, seedSent);
    return { pick (hx, 2 * radius + 1) - radius, pick (hy, 2 * radius + 1) - radius };
}

/** Passes of a per-channel rule over channels firstChannel..3 (the rest kept), each pass
    rounded to bytes: value (current, x, y, channel, pass). */
template <typename Value>
std::vector<uint8_t> channelPasses (const SxImageRgbaBytes& image, int passes, int firstChannel, Value value)
{
    ReferenceImage current (image);

    for (int pass = 0; pass < std::max (passes, 1); ++pass)
    {
        ReferenceImage next = current;

        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int ch = firstChannel; ch < 4; ++ch)
                    next.values[((size_t) y * (size_t) image.width + (size_t) x) * 4 + (size_t) ch] = value (current, x, y, ch, pass);

        next.quantise();
        current = next;
    }

    return current.bytes();
}

/** Passes of a whole-pixel move: move (x, y, pass) answers the pixel's source (clamped). */
template <typename Move>
std::vector<uint8_t> movePasses (const SxImageRgbaBytes& image, int passes, Move move)
{
    return channelPasses (image, passes, 0, [&] (const ReferenceImage& in, int x, int y, int ch, int pass)
                          {
                              const auto [sx, sy] = move (x, y, pass);
                              return in.at (sx, sy, ch);
                          });
}

/** The edge byte at a clamped pixel (0 beyond the map). */
inline int edgeAt (const SxImageAlphaByte& edges, int width, int height, int x, int y)
{
    return edges.getPixel (std::clamp (x, 0, width - 1), std::clamp (y, 0, height - 1));
}

inline std::vector<uint8_t> edgeJitter (const SxImageRgbaBytes& image, const SxImageAlphaByte& edges, float radius, float edgeDifference, float seed, int passes)
{
    return movePasses (image, passes, [&] (int x, int y, int pass)
                       {
                           const auto [ox, oy] = offset (x, y, pass, seed + 1.0f, (int) std::floor (radius));
                           const int tx = std::clamp (x + ox, 0, image.width - 1), ty = std::clamp (y + oy, 0, image.height - 1);
                           const int difference = std::abs (edgeAt (edges, image.width, image.height, tx, ty) - edgeAt (edges, image.width, image.height, x, y));
                           return (float) difference <= edgeDifference * 255.0f ? std::pair { tx, ty } : std::pair { x, y };
                       });
}

inline std::vector<uint8_t> edgeDiffuse (const SxImageRgbaBytes& image, const SxImageAlphaByte& edges, float radius, float seed, int passes)
{
    return movePasses (image, passes, [&] (int x, int y, int pass)
                       {
                           const auto [ox, oy] = offset (x, y, pass, seed + 1.0f, (int) std::floor (radius));
                           const int keep = 255 - edgeAt (edges, image.width, image.height, x, y);
                           // Truncated towards zero, as integer division does.
                           return std::pair { x + ox * keep / 255, y + oy * keep / 255 };
                       });
}

inline std::vector<uint8_t> diffuse (const SxImageRgbaBytes& image, float radius, float seed, int passes)
{
    return movePasses (image, passes, [&] (int x, int y, int pass)
                       {
                           const auto [ox, oy] = offset (x, y, pass, seed + 1.0f, (int) std::floor (radius));
                           return std::pair { x + ox, y + oy };
                       });
}

/** The streak passes over the image along map (stretched over it). */
inline std::vector<uint8_t> tensorStreak (const SxImageRgbaBytes& image, const SxImageRgbaBytes& map, int steps, float sigma, float scale, float seed, int passes)
{
    ReferenceImage current (image);
    const ReferenceImage directions (map);
    const double sx = (double) map.width / image.width, sy = (double) map.height / image.height;
    const double spread = (double) sigma * steps;

    for (int pass = 0; pass < std::max (passes, 1); ++pass)
    {
        ReferenceImage next = current;

        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const double cx = x + 0.5, cy = y + 0.5;
                double t[4];
                directions.sample (cx * sx, cy * sy, t);
                const double dx = (t[0] * 255.0 - 128.0) / 127.0, dy = (t[1] * 255.0 - 128.0) / 127.0;
                const double c = std::min (std::hypot (dx, dy), 1.0);

                if (c < 1.0e-4)
                    continue;

                const double phi = 0.5 * std::atan2 (dy, dx);
                const double stepX = std::cos (phi) * c * scale, stepY = std::sin (phi) * c * scale;
                const int reach = 1 + pick (hash2 (x, y, pass, seed + 1.0f).first, steps);
                double centre[4], sum[3], total = 1.0;
                current.sample (cx, cy, centre);

                for (int k = 0; k < 3; ++k)
                    sum[k] = centre[k + 1];

                for (int k = 1; k <= std::min (reach, steps) && spread > 0.0; ++k)
                {
                    const double w = std::exp (-(double) (k * k) / (2.0 * spread * spread));
                    double ahead[4], behind[4];
                    current.sample (cx + k * stepX, cy + k * stepY, ahead);
                    current.sample (cx - k * stepX, cy - k * stepY, behind);

                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] += w * (ahead[ch + 1] + behind[ch + 1]);

                    total += w + w;
                }

                double* o = &next.values[((size_t) y * (size_t) image.width + (size_t) x) * 4];

                for (int ch = 0; ch < 3; ++ch)
                    o[ch + 1] = sum[ch] / total;
            }

        next.quantise();
        current = next;
    }

    return current.bytes();
}

/** The 3 x 3 median per colour channel, passes times. */
inline std::vector<uint8_t> neighbourhoodMedian (const SxImageRgbaBytes& image, int passes)
{
    return channelPasses (image, passes, 1, [] (const ReferenceImage& in, int x, int y, int ch, int)
                          {
                              std::array<double, 9> around {};

                              for (int i = 0; i < 9; ++i)
                                  around[(size_t) i] = in.at (x + i % 3 - 1, y + i / 3 - 1, ch);

                              std::nth_element (around.begin(), around.begin() + 4, around.end());
                              return around[4];
                          });
}

/** Pass d: 0.5 centre + 0.125 each neighbour d + 1 pixels away, passes times. */
inline std::vector<uint8_t> wideningCross (const SxImageRgbaBytes& image, int passes)
{
    return channelPasses (image, passes, 1, [] (const ReferenceImage& in, int x, int y, int ch, int pass)
                          {
                              const int r = pass + 1;
                              return 0.5 * in.at (x, y, ch) + 0.125 * (in.at (x - r, y, ch) + in.at (x + r, y, ch) + in.at (x, y - r, ch) + in.at (x, y + r, ch));
                          });
}
} // namespace guided_reference

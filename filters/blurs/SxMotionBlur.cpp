#include "filters/blurs/SxMotionBlur.h"

#include "core/base/SxParallel.h"
#include "core/image/SxPixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
/** A Bresenham walk: sign steps, the major and minor extents and the axis flag. */
struct Walk
{
    int64_t n = 0;
    int sx = 0, sy = 0;
    bool steep = false;
    int64_t major = 0, minor = 0, e0 = 0;
};

int signOf (int64_t v) noexcept { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

struct Accumulator
{
    int64_t a = 0, r = 0, g = 0, b = 0, count = 0;
};

/** Adds up to n samples from (x, y) stepping by (sx, sy); stops where the walk
        leaves the w x h area (it would stand still there and add nothing).
    */
void walkFrom (const SxImageRgbaBytes& src, int w, int h, int x, int y, const Walk& k, int sx, int sy, Accumulator& acc)
{
    int64_t e = k.e0;
    int64_t px = x, py = y;

    for (int64_t i = 0; i < k.n; ++i)
    {
        if (px < 0 || py < 0 || px >= w || py >= h)
            break;

        const uint32_t p = src.getLinePointer ((int) py)[px];
        const int64_t alpha = pixelAlpha (p);
        acc.a += alpha;
        acc.r += alpha * pixelRed (p);
        acc.g += alpha * pixelGreen (p);
        acc.b += alpha * pixelBlue (p);
        acc.count += 1;

        while (e >= 0 && k.major > 0)
        {
            if (k.steep)
                px += sx;
            else
                py += sy;

            e -= 2 * k.major;
        }

        e += 2 * k.minor;

        if (k.steep)
            py += sy;
        else
            px += sx;
    }
}
} // namespace

void motionBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float length, float angle, bool bothDirections)
{
    const int w = std::min (src.width, dst.width);
    const int h = std::min (src.height, dst.height);

    // A walk never takes more steps than the image has pixels along a line.
    if (! (length >= 1.0f) || w <= 0 || h <= 0 || src.pixels == nullptr || dst.pixels == nullptr)
        return;

    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* source = &src;

    if (&src == &dst)
    {
        copy = src.clone();
        source = copy.get();
    }

    Walk k;
    k.n = length < 1.0e9f ? (int64_t) length : (int64_t) 1000000000;
    const float c = std::cos (angle), s = std::sin (angle);
    const double fx = (double) c * (double) k.n, fy = (double) s * (double) k.n;
    const int64_t dx = std::isfinite (fx) ? (int64_t) fx : 0;
    const int64_t dy = std::isfinite (fy) ? (int64_t) fy : 0;
    k.sx = signOf (dx);
    k.sy = signOf (dy);
    k.steep = std::llabs (dy) > std::llabs (dx);
    k.major = std::max (std::llabs (dx), std::llabs (dy));
    k.minor = std::min (std::llabs (dx), std::llabs (dy));
    k.e0 = 2 * k.minor - k.major;

    // A walk that never moves samples its own pixel n times: one sample gives the same means.
    if (k.major == 0)
        k.n = 1;

    parallelForRows (h, (int64_t) w * std::min<int64_t> (k.n, std::max (w, h)), [&] (int begin, int end)
                     {
        for (int y = begin; y < end; ++y)
        {
            uint32_t* out = dst.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                Accumulator acc;
                walkFrom (*source, w, h, x, y, k, k.sx, k.sy, acc);

                if (bothDirections)
                    walkFrom (*source, w, h, x, y, k, -k.sx, -k.sy, acc);

                const int64_t alpha = acc.a / acc.count;

                if (alpha != 0)
                    out[x] = makePixel ((uint32_t) alpha, (uint32_t) (acc.r / acc.a), (uint32_t) (acc.g / acc.a), (uint32_t) (acc.b / acc.a));
                else
                    out[x] &= 0xffffff00u;
            }
        } });
}

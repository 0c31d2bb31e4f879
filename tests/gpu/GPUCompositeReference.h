#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "tests/gpu/GPUPointFilterSupport.h"

#include <algorithm>
#include <functional>
#include <random>

// The blend rules of the composite programs, written from their rules, per pixel in 0..1
// (R, G, B, A), and a reference that applies one over a base with a mask.

using Blend = std::function<Rgba (const Rgba& base, const Rgba& over, double mask, double strength)>;

inline Rgba mixed (const Rgba& a, const Rgba& b, double t)
{
    Rgba r;
    for (size_t i = 0; i < 4; ++i)
        r[i] = a[i] * (1.0 - t) + b[i] * t;
    return r;
}

inline Rgba overlayOf (const Rgba& base, const Rgba& over, double strength)
{
    Rgba o;
    for (size_t i = 0; i < 3; ++i)
        o[i] = base[i] < 0.5 ? 2.0 * base[i] * over[i] : 1.0 - 2.0 * (1.0 - over[i]) * (1.0 - base[i]);
    o[3] = base[3];
    return mixed (base, o, strength);
}

inline const Blend overlayRule = [] (const Rgba& b, const Rgba& s, double, double k) { return overlayOf (b, s, k); };

inline const Blend overlayMultiplyRule = [] (const Rgba& b, const Rgba& s, double, double k)
{
    auto o = overlayOf (b, s, k);
    for (size_t i = 0; i < 4; ++i)
        o[i] *= s[i];
    return mixed (b, o, k);
};

inline const Blend lightenRule = [] (const Rgba& b, const Rgba& s, double, double k)
{
    Rgba t;
    for (size_t i = 0; i < 3; ++i)
        t[i] = b[i] > s[i] * k ? b[i] : s[i] * k;
    t[3] = s[3];
    return mixed (t, s, 1.0 - s[3]);
};

inline const Blend maskBlendRule = [] (const Rgba& b, const Rgba& s, double m, double k) { return mixed (b, s, 1.0 - m * k); };

inline const Blend vividRule = [] (const Rgba& b, const Rgba& s, double, double k)
{
    Rgba v;
    for (size_t i = 0; i < 3; ++i)
        v[i] = s[i] < 0.5 ? 1.0 - (1.0 - b[i]) / std::max (2.0 * s[i], 1.0e-5)
                          : b[i] / std::max (1.0 - 2.0 * (s[i] - 0.5), 1.0e-5);
    v[3] = b[3];
    auto r = mixed (b, v, k);
    for (size_t i = 0; i < 4; ++i)
        r[i] = 1.0 - (1.0 - r[i]) / std::max (s[i], 1.0e-5);
    return mixed (b, r, k);
};

inline const Blend handTintRule = [] (const Rgba& b, const Rgba& s, double, double k)
{
    const double amount = (b[0] + b[1] + b[2]) / 3.0;
    const Rgba black { 0, 0, 0, 1 }, white { 1, 1, 1, 1 };
    auto tint = amount <= 0.5 ? mixed (black, s, amount / 0.5) : mixed (white, s, 1.0 - (amount - 0.5) / 0.5);
    tint[3] = s[3];
    auto r = mixed (b, tint, s[3] * k);
    r[3] = b[3] + 1.0 - tint[3];
    return r;
};

inline SxImageAlphaByte makeMask (int width, int height, uint32_t seed)
{
    SxImageAlphaByte mask (width, height);
    std::mt19937 generator (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.getLinePointer (y)[x] = (uint8_t) generator();
    return mask;
}

inline SxImageRgbaBytes blendReference (const SxImageRgbaBytes& base, const SxImageRgbaBytes& over, const SxImageAlphaByte& mask,
                                 const Blend& rule, double strength, int left = 0, int top = 0)
{
    return mapPixels (base, [&] (int x, int y, uint32_t pixel)
                      { return pixelOf (rule (rgbaOf (pixel), rgbaOf (over.getPixel (x + left, y + top)),
                                              mask.getLinePointer (y + top)[x + left] / 255.0, strength)); });
}

/** A random image whose channels lie in 64..191. Vivid light and colour burn divide by
    the second image's channels (and by 1 minus them): near 0 and 1 they magnify the
    sub-byte differences of texture sampling far beyond a byte, so the programs are
    compared where the rules are well conditioned. */
inline SxImageRgbaBytes makeMidRangeImage (int width, int height, uint32_t seed)
{
    auto image = makeRandomImage (width, height, seed);
    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] = ((image.pixels[i] >> 1) & 0x7f7f7f7fu) + 0x40404040u;
    return image;
}

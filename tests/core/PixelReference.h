#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"

#include <cstdint>

// Plain scalar forms of the pixel rules, written from their definitions with no SIMD
// and nothing shared with the code under test, so that tests can check every code path
// against one rule.
namespace PixelReference
{
inline int toByte (float v) noexcept
{
    if (! (v > 0.0f))
        return 0;

    return v < 255.0f ? (int) v : 255;
}

inline uint32_t channel (uint32_t p, int i) noexcept { return (p >> (8 * i)) & 0xffu; }

/** Each byte: trunc (old (1 - t) + new t) in single precision, clamped to 0..255. */
inline uint32_t lerp (uint32_t pixel, uint32_t colour, float t) noexcept
{
    uint32_t result = 0;

    for (int i = 0; i < 4; ++i)
    {
        const float mixed = (float) channel (pixel, i) * (1.0f - t) + (float) channel (colour, i) * t;
        result |= (uint32_t) toByte (mixed) << (8 * i);
    }

    return result;
}

inline uint32_t div255 (uint32_t v) noexcept
{
    return (v + 128 + ((v + 128) >> 8)) >> 8;
}

/** Source-over with straight alpha and an opacity. */
inline uint32_t over (uint32_t pixel, uint32_t colour, float opacity) noexcept
{
    const int b = (int) ((float) channel (colour, 0) * opacity);

    if (b <= 0)
        return pixel;

    if (b >= 255)
        return colour;

    const uint32_t w = div255 ((uint32_t) (255 - b) * channel (pixel, 0));
    const float f = 1.0f / (float) ((uint32_t) b + w);
    uint32_t result = (uint32_t) (int) ((float) b + (float) w);

    for (int i = 1; i < 4; ++i)
        result |= (uint32_t) (int) (((float) channel (pixel, i) * (float) w + (float) channel (colour, i) * (float) b) * f)
                  << (8 * i);

    return result;
}

/** Bilinear sample of an image: coordinates clamped into it, two moves along x and
        one along y, each a lerp.
    */
inline uint32_t sampleBilinear (const SxImageRgbaBytes& image, float x, float y) noexcept
{
    x = x < 0.0f ? 0.0f : (x > (float) (image.width - 1) ? (float) (image.width - 1) : x);
    y = y < 0.0f ? 0.0f : (y > (float) (image.height - 1) ? (float) (image.height - 1) : y);
    const int x0 = (int) x, y0 = (int) y;
    const int x1 = x0 < image.width - 1 ? x0 + 1 : x0;
    const int y1 = y0 < image.height - 1 ? y0 + 1 : y0;
    const float fx = x - (float) x0, fy = y - (float) y0;
    auto at = [&] (int cx, int cy)
    { return image.pixels[(size_t) cy * (size_t) image.width + (size_t) cx]; };
    const uint32_t top = lerp (at (x0, y0), at (x1, y0), fx);
    const uint32_t bottom = lerp (at (x0, y1), at (x1, y1), fx);
    return lerp (top, bottom, fy);
}

/** A picture whose channels rise steadily in different directions, so that any
        shift of a sampling position changes what is read.
    */
inline SxImageRgbaBytes makeRamps (int width, int height)
{
    SxImageRgbaBytes image (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[(size_t) y * (size_t) width + (size_t) x] = makePixel (255, (uint32_t) (x * 255 / width), (uint32_t) (y * 255 / height), (uint32_t) ((x + 2 * y) * 255 / (width + 2 * height)));

    return image;
}
} // namespace PixelReference

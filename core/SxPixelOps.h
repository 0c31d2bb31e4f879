#pragma once

#include <cstdint>

//==============================================================================
// Packed pixels of the program's images: one 32-bit value, alpha in bits 0-7,
// red 8-15, green 16-23, blue 24-31 (bytes A, R, G, B in memory). Straight,
// not premultiplied. Any thread.

inline constexpr uint32_t pixelAlpha (uint32_t p) noexcept  { return p & 0xffu; }
inline constexpr uint32_t pixelRed (uint32_t p) noexcept    { return (p >> 8) & 0xffu; }
inline constexpr uint32_t pixelGreen (uint32_t p) noexcept  { return (p >> 16) & 0xffu; }
inline constexpr uint32_t pixelBlue (uint32_t p) noexcept   { return p >> 24; }

/** Packs four channel values (each 0..255) into a pixel. */
inline constexpr uint32_t makePixel (uint32_t a, uint32_t r, uint32_t g, uint32_t b) noexcept
{
    return (a & 0xffu) | ((r & 0xffu) << 8) | ((g & 0xffu) << 16) | ((b & 0xffu) << 24);
}

/** Truncates a float toward zero into 0..255; NaN gives 0. */
inline int truncToByte (float v) noexcept
{
    return v > 0.0f ? (v < 255.0f ? (int) v : 255) : 0;
}

/** Moves each of the four bytes of pixel toward the matching byte of colour:
    trunc (old * (1 - t) + new * t) in single precision, clamped to 0..255.
    Used by bilinear sampling and the pixel arithmetic. Any thread.
*/
inline void lerpPixel (uint32_t& pixel, uint32_t colour, float t) noexcept
{
    const float u = 1.0f - t;
    uint32_t result = 0;

    for (int shift = 0; shift < 32; shift += 8)
    {
        const float oldValue = (float) ((pixel >> shift) & 0xffu);
        const float newValue = (float) ((colour >> shift) & 0xffu);
        result |= (uint32_t) truncToByte (oldValue * u + newValue * t) << shift;
    }

    pixel = result;
}

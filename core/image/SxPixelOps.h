#pragma once

#include <cstdint>
#include <emmintrin.h>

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
    // The four channels at once; each lane is the same single-precision product and
    // sum as the scalar formula, and the clamp maps NaN to 0 as truncToByte does.
    const __m128i zero = _mm_setzero_si128();
    auto widen = [zero] (uint32_t p)
    {
        return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) p), zero), zero));
    };

    const __m128 mixed = _mm_add_ps (_mm_mul_ps (widen (pixel), _mm_set1_ps (1.0f - t)),
                                     _mm_mul_ps (widen (colour), _mm_set1_ps (t)));
    const __m128 clamped = _mm_min_ps (_mm_max_ps (mixed, _mm_setzero_ps()), _mm_set1_ps (255.0f));
    const __m128i ints = _mm_cvttps_epi32 (clamped);
    const __m128i words = _mm_packs_epi32 (ints, ints);
    pixel = (uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (words, words));
}

#pragma once

#include <cstdint>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
/** The four channels of a packed pixel as floats, channel 0 (alpha) first. */
inline __m128 channelsOf (uint32_t p) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) p), zero), zero));
}

/** lerpPixel's rule on four channels held as floats: trunc (a (1 - t) + b t) in single
    precision, clamped to 0..255 (NaN gives 0), each lane the scalar operations in order.
    The result stays in float lanes so that the two passes of a bilinear sample can chain.
*/
inline __m128 lerpChannels (__m128 a, __m128 b, __m128 t) noexcept
{
    const __m128 mixed = _mm_add_ps (_mm_mul_ps (a, _mm_sub_ps (_mm_set1_ps (1.0f), t)), _mm_mul_ps (b, t));
    const __m128 clamped = _mm_min_ps (_mm_max_ps (mixed, _mm_setzero_ps()), _mm_set1_ps (255.0f));
    return _mm_cvtepi32_ps (_mm_cvttps_epi32 (clamped));
}

/** Truncates four channel values toward zero, clamps them to 0..255 and packs them. */
inline uint32_t packChannels (__m128 v) noexcept
{
    const __m128i i = _mm_cvttps_epi32 (v);
    const __m128i words = _mm_packs_epi32 (i, i);
    return (uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (words, words));
}
#endif

/** lerpPixel one byte at a time: the portable form of the rule. */
inline void lerpPixelScalar (uint32_t& pixel, uint32_t colour, float t) noexcept
{
    uint32_t result = 0;

    for (int shift = 0; shift < 32; shift += 8)
    {
        const float mixed = (float) ((pixel >> shift) & 0xffu) * (1.0f - t) + (float) ((colour >> shift) & 0xffu) * t;
        result |= (uint32_t) truncToByte (mixed) << shift;
    }

    pixel = result;
}

/** Moves each of the four bytes of pixel toward the matching byte of colour:
    trunc (old * (1 - t) + new * t) in single precision, clamped to 0..255.
    Used by bilinear sampling and the pixel arithmetic. Any thread.
*/
inline void lerpPixel (uint32_t& pixel, uint32_t colour, float t) noexcept
{
   #if defined(__SSE2__)
    // The four channels at once, the same operations as lerpPixelScalar lane by lane.
    pixel = packChannels (lerpChannels (channelsOf (pixel), channelsOf (colour), _mm_set1_ps (t)));
   #else
    lerpPixelScalar (pixel, colour, t);
   #endif
}

/** The bilinear rule of SxImageRgbaBytes::sampleAt (quality 1) at a point already
    clamped into a width x height raster of packed pixels (0 <= x <= width - 1,
    0 <= y <= height - 1): the two rows moved toward their right neighbours by the
    fraction of x, then the upper toward the lower by the fraction of y, each step the
    lerpPixel rule. Inline, with the four channels in one register, so that kernels
    sampling every pixel of a picture make no call per pixel. Any thread.
*/
inline uint32_t sampleBilinearClamped (const uint32_t* pixels, int width, int height, float x, float y) noexcept
{
    const int x0 = (int) x, y0 = (int) y;
    const int y1 = y0 < height - 1 ? y0 + 1 : y0;
    const float fx = x - (float) x0, fy = y - (float) y0;
    const uint32_t* top = pixels + (size_t) y0 * (size_t) width + x0;
    const uint32_t* bottom = pixels + (size_t) y1 * (size_t) width + x0;
    const __m128i zero = _mm_setzero_si128();
    __m128i topPair, bottomPair;

    if (x0 < width - 1)
    {
        topPair = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (top)), zero);
        bottomPair = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bottom)), zero);
    }
    else
    {
        // The last column is its own right neighbour.
        topPair = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) *top), zero);
        bottomPair = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) *bottom), zero);
    }

    const __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps (255.0f);
    auto left = [zero] (__m128i pair)
    { return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (pair, zero)); };
    auto right = [zero] (__m128i pair)
    { return _mm_cvtepi32_ps (_mm_unpackhi_epi16 (pair, zero)); };

    // trunc (old * (1 - t) + new * t) clamped to 0..255, lane by lane as in lerpPixel;
    // the two row results stay whole numbers in float lanes.
    auto mix = [lo, hi] (__m128 from, __m128 to, float t)
    {
        const __m128 mixed = _mm_add_ps (_mm_mul_ps (from, _mm_set1_ps (1.0f - t)), _mm_mul_ps (to, _mm_set1_ps (t)));
        return _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (mixed, lo), hi));
    };

    const __m128 upper = _mm_cvtepi32_ps (mix (left (topPair), right (topPair), fx));
    const __m128 lower = _mm_cvtepi32_ps (mix (left (bottomPair), right (bottomPair), fx));
    const __m128i ints = mix (upper, lower, fy);
    const __m128i words = _mm_packs_epi32 (ints, ints);
    return (uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (words, words));
}

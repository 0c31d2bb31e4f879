#include "filters/colour/SxLabImage.h"

#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/image/SxPixelOps.h"
#include "filters/SxFilterSimd.h"
#include "filters/colour/SxColourSpaces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
/** rgbToLab of a pixel's bytes, the transfer taken from the table. */
inline void pixelLab (uint32_t p, const std::array<float, 256>& linear, float& L, float& a, float& b) noexcept
{
    const float r = linear[pixelRed (p)], g = linear[pixelGreen (p)], bl = linear[pixelBlue (p)];
    const auto X = (float) (0.41239558896741424 * r + 0.3575834307637148 * g + 0.18049264738170157 * bl);
    const auto Y = (float) (0.21258623078559555 * r + 0.7151703037034108 * g + 0.07220049864333623 * bl);
    const auto Z = (float) (0.019297215491746945 * r + 0.11918386458084854 * g + 0.9504971251315798 * bl);
    xyzToLab (L, a, b, X, Y, Z);
}

/** The Lab bytes of one pixel by the rule: rgbToLab of its levels (the transfer from the
    table), L* x 2.55, a* + 128 and b* + 128 truncated into bytes, alpha kept.
*/
inline uint32_t labBytesOf (uint32_t p, const std::array<float, 256>& linear) noexcept
{
    float L, a, b;
    pixelLab (p, linear, L, a, b);
    return makePixel (pixelAlpha (p), (uint32_t) truncToByte (L * 2.55f), (uint32_t) truncToByte (a + 128.0f), (uint32_t) truncToByte (b + 128.0f));
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VANTROKE_AVX2 __attribute__ ((target ("avx2"))) inline

/** t^(1/3) for t >= 0.0088 within 3e-7 of the true root: a bit-pattern first guess of
    t^(-1/3) and three Newton steps, in single precision.
*/
VANTROKE_AVX2 __m256 cubeRootAvx2 (__m256 t) noexcept
{
    const __m256i third = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_castps_si256 (t)), _mm256_set1_ps (1.0f / 3.0f)));
    __m256 r = _mm256_castsi256_ps (_mm256_sub_epi32 (_mm256_set1_epi32 (0x54a21d2a), third));
    const __m256 one = _mm256_set1_ps (1.0f), oneThird = _mm256_set1_ps (1.0f / 3.0f);

#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
    {
        const __m256 r3 = _mm256_mul_ps (_mm256_mul_ps (r, r), r);
        r = _mm256_add_ps (r, _mm256_mul_ps (_mm256_mul_ps (r, _mm256_sub_ps (one, _mm256_mul_ps (t, r3))), oneThird));
    }

    return _mm256_mul_ps (_mm256_mul_ps (t, r), r);
}

/** The Lab function of a relative value: the cube root above (6/29)^3, the line below. */
VANTROKE_AVX2 __m256 labForwardAvx2 (__m256 t) noexcept
{
    const __m256 line = _mm256_add_ps (_mm256_mul_ps (t, _mm256_set1_ps (7.787037f)), _mm256_set1_ps (0.13793103f));
    const __m256 root = cubeRootAvx2 (_mm256_max_ps (t, _mm256_set1_ps (0.0088f)));
    return _mm256_blendv_ps (line, root, _mm256_cmp_ps (t, _mm256_set1_ps (0.008856452f), _CMP_GE_OQ));
}

/** Lanes whose value lies within the margin of a whole number: there the rounding of the
    rule's own single-precision steps could decide the truncated byte.
*/
VANTROKE_AVX2 __m256 nearWholeAvx2 (__m256 v, __m256 margin) noexcept
{
    const __m256 fraction = _mm256_sub_ps (v, _mm256_floor_ps (v));
    return _mm256_or_ps (_mm256_cmp_ps (fraction, margin, _CMP_LT_OQ),
                         _mm256_cmp_ps (fraction, _mm256_sub_ps (_mm256_set1_ps (1.0f), margin), _CMP_GT_OQ));
}

/** kr r + kg g + kb b (a row of the XYZ matrix, white-relative for X and Z). */
VANTROKE_AVX2 __m256 mixAvx2 (__m256 r, __m256 g, __m256 b, float kr, float kg, float kb) noexcept
{
    return _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (r, _mm256_set1_ps (kr)), _mm256_mul_ps (g, _mm256_set1_ps (kg))),
                          _mm256_mul_ps (b, _mm256_set1_ps (kb)));
}

VANTROKE_AVX2 __m256i byteOfAvx2 (__m256 v) noexcept
{
    return _mm256_min_epi32 (_mm256_cvttps_epi32 (_mm256_max_ps (v, _mm256_setzero_ps())), _mm256_set1_epi32 (255));
}

/** convertToLabBytes of n pixels, eight at a time. The roots are approximated (within
    3e-7), which moves L* x 2.55, a* + 128 and b* + 128 by less than 1e-3 from the rule's
    single-precision values; a lane that lands within 2e-3 of a whole number is
    recomputed by the rule, every other lane truncates to the rule's byte.
*/
__attribute__ ((target ("avx2"))) void labBytesRowAvx2 (const uint32_t* in, uint32_t* out, int n, const std::array<float, 256>& linear) noexcept
{
    const __m256i low = _mm256_set1_epi32 (0xff);
    const __m256 margin = _mm256_set1_ps (2.0e-3f);
    int x = 0;

    for (; x + 8 <= n; x += 8)
    {
        const __m256i p = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + x));
        const __m256 r = _mm256_i32gather_ps (linear.data(), _mm256_and_si256 (_mm256_srli_epi32 (p, 8), low), 4);
        const __m256 g = _mm256_i32gather_ps (linear.data(), _mm256_and_si256 (_mm256_srli_epi32 (p, 16), low), 4);
        const __m256 b = _mm256_i32gather_ps (linear.data(), _mm256_srli_epi32 (p, 24), 4);

        const __m256 fx = labForwardAvx2 (mixAvx2 (r, g, b, 0.41239559f / 0.950456f, 0.35758343f / 0.950456f, 0.18049265f / 0.950456f));
        const __m256 fy = labForwardAvx2 (mixAvx2 (r, g, b, 0.21258623f, 0.71517030f, 0.07220050f));
        const __m256 fz = labForwardAvx2 (mixAvx2 (r, g, b, 0.019297215f / 1.088754f, 0.11918386f / 1.088754f, 0.95049713f / 1.088754f));

        const __m256 lightness = _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (fy, _mm256_set1_ps (116.0f)), _mm256_set1_ps (16.0f)), _mm256_set1_ps (2.55f));
        const __m256 a = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (fx, fy), _mm256_set1_ps (500.0f)), _mm256_set1_ps (128.0f));
        const __m256 bb = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (fy, fz), _mm256_set1_ps (200.0f)), _mm256_set1_ps (128.0f));

        const __m256i bytes = _mm256_or_si256 (_mm256_or_si256 (_mm256_and_si256 (p, low), _mm256_slli_epi32 (byteOfAvx2 (lightness), 8)),
                                               _mm256_or_si256 (_mm256_slli_epi32 (byteOfAvx2 (a), 16), _mm256_slli_epi32 (byteOfAvx2 (bb), 24)));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x), bytes);

        const int near = _mm256_movemask_ps (_mm256_or_ps (nearWholeAvx2 (lightness, margin),
                                                           _mm256_or_ps (nearWholeAvx2 (a, margin), nearWholeAvx2 (bb, margin))));

        if (near != 0)
        {
            // The source pixels from the register: out may be the same row as in.
            alignas (32) uint32_t source[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (source), p);

            for (int lanes = near; lanes != 0; lanes &= lanes - 1)
            {
                const int i = __builtin_ctz ((unsigned) lanes);
                out[x + i] = labBytesOf (source[i], linear);
            }
        }
    }

    for (; x < n; ++x)
        out[x] = labBytesOf (in[x], linear);
}

#define VANTROKE_AVX512 __attribute__ ((target ("avx512f,avx512vl"))) inline

/*
    The same rule sixteen pixels at a time (AVX-512 F). The zero-masked forms of the
    integer and rounding operations spare the compiler's undefined-value warnings.
*/
constexpr __mmask16 allLanes = 0xffff;

VANTROKE_AVX512 __m512 cubeRootAvx512 (__m512 t) noexcept
{
    const __m512i third = _mm512_maskz_cvttps_epi32 (allLanes, _mm512_mul_ps (_mm512_maskz_cvtepi32_ps (allLanes, _mm512_castps_si512 (t)), _mm512_set1_ps (1.0f / 3.0f)));
    __m512 r = _mm512_castsi512_ps (_mm512_sub_epi32 (_mm512_set1_epi32 (0x54a21d2a), third));
    const __m512 one = _mm512_set1_ps (1.0f), oneThird = _mm512_set1_ps (1.0f / 3.0f);

#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
    {
        const __m512 r3 = _mm512_mul_ps (_mm512_mul_ps (r, r), r);
        r = _mm512_add_ps (r, _mm512_mul_ps (_mm512_mul_ps (r, _mm512_sub_ps (one, _mm512_mul_ps (t, r3))), oneThird));
    }

    return _mm512_mul_ps (_mm512_mul_ps (t, r), r);
}

VANTROKE_AVX512 __m512 labForwardAvx512 (__m512 t) noexcept
{
    const __m512 line = _mm512_add_ps (_mm512_mul_ps (t, _mm512_set1_ps (7.787037f)), _mm512_set1_ps (0.13793103f));
    const __m512 root = cubeRootAvx512 (_mm512_maskz_max_ps (allLanes, t, _mm512_set1_ps (0.0088f)));
    return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (t, _mm512_set1_ps (0.008856452f), _CMP_GE_OQ), line, root);
}

VANTROKE_AVX512 __mmask16 nearWholeAvx512 (__m512 v, __m512 margin) noexcept
{
    const __m512 fraction = _mm512_sub_ps (v, _mm512_maskz_roundscale_ps (allLanes, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    return _mm512_cmp_ps_mask (fraction, margin, _CMP_LT_OQ) | _mm512_cmp_ps_mask (fraction, _mm512_sub_ps (_mm512_set1_ps (1.0f), margin), _CMP_GT_OQ);
}

VANTROKE_AVX512 __m512 mixAvx512 (__m512 r, __m512 g, __m512 b, float kr, float kg, float kb) noexcept
{
    return _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (r, _mm512_set1_ps (kr)), _mm512_mul_ps (g, _mm512_set1_ps (kg))),
                          _mm512_mul_ps (b, _mm512_set1_ps (kb)));
}

VANTROKE_AVX512 __m512i byteOfAvx512 (__m512 v) noexcept
{
    return _mm512_maskz_min_epi32 (allLanes, _mm512_maskz_cvttps_epi32 (allLanes, _mm512_maskz_max_ps (allLanes, v, _mm512_setzero_ps())), _mm512_set1_epi32 (255));
}

/** labBytesRowAvx2 sixteen pixels at a time. */
__attribute__ ((target ("avx512f,avx512vl"))) void labBytesRowAvx512 (const uint32_t* in, uint32_t* out, int n, const std::array<float, 256>& linear) noexcept
{
    const __m512i low = _mm512_set1_epi32 (0xff);
    const __m512 margin = _mm512_set1_ps (2.0e-3f);
    int x = 0;

    for (; x + 16 <= n; x += 16)
    {
        const __m512i p = _mm512_loadu_si512 (in + x);
        const __m512 r = _mm512_mask_i32gather_ps (_mm512_setzero_ps(), allLanes, _mm512_and_si512 (_mm512_maskz_srli_epi32 (allLanes, p, 8), low), linear.data(), 4);
        const __m512 g = _mm512_mask_i32gather_ps (_mm512_setzero_ps(), allLanes, _mm512_and_si512 (_mm512_maskz_srli_epi32 (allLanes, p, 16), low), linear.data(), 4);
        const __m512 b = _mm512_mask_i32gather_ps (_mm512_setzero_ps(), allLanes, _mm512_maskz_srli_epi32 (allLanes, p, 24), linear.data(), 4);

        const __m512 fx = labForwardAvx512 (mixAvx512 (r, g, b, 0.41239559f / 0.950456f, 0.35758343f / 0.950456f, 0.18049265f / 0.950456f));
        const __m512 fy = labForwardAvx512 (mixAvx512 (r, g, b, 0.21258623f, 0.71517030f, 0.07220050f));
        const __m512 fz = labForwardAvx512 (mixAvx512 (r, g, b, 0.019297215f / 1.088754f, 0.11918386f / 1.088754f, 0.95049713f / 1.088754f));

        const __m512 lightness = _mm512_mul_ps (_mm512_sub_ps (_mm512_mul_ps (fy, _mm512_set1_ps (116.0f)), _mm512_set1_ps (16.0f)), _mm512_set1_ps (2.55f));
        const __m512 a = _mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (fx, fy), _mm512_set1_ps (500.0f)), _mm512_set1_ps (128.0f));
        const __m512 bb = _mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (fy, fz), _mm512_set1_ps (200.0f)), _mm512_set1_ps (128.0f));

        const __m512i bytes = _mm512_or_si512 (_mm512_or_si512 (_mm512_and_si512 (p, low), _mm512_maskz_slli_epi32 (allLanes, byteOfAvx512 (lightness), 8)),
                                               _mm512_or_si512 (_mm512_maskz_slli_epi32 (allLanes, byteOfAvx512 (a), 16), _mm512_maskz_slli_epi32 (allLanes, byteOfAvx512 (bb), 24)));
        _mm512_storeu_si512 (out + x, bytes);

        const auto near = (unsigned) (nearWholeAvx512 (lightness, margin) | nearWholeAvx512 (a, margin) | nearWholeAvx512 (bb, margin));

        if (near != 0)
        {
            // The source pixels from the register: out may be the same row as in.
            alignas (64) uint32_t source[16];
            _mm512_store_si512 (source, p);

            for (unsigned lanes = near; lanes != 0; lanes &= lanes - 1)
            {
                const int i = __builtin_ctz (lanes);
                out[x + i] = labBytesOf (source[i], linear);
            }
        }
    }

    labBytesRowAvx2 (in + x, out + x, n - x, linear);
}

#undef VANTROKE_AVX512

#undef VANTROKE_AVX2
#endif

/** Lab back to a packed pixel with the given alpha byte. */
inline uint32_t labPixel (float L, float a, float b, uint32_t alpha) noexcept
{
    float X, Y, Z, R, G, B;
    labToXyz (X, Y, Z, L, a, b);
    xyzToRgb (R, G, B, X, Y, Z);
    return makePixel (alpha, (uint32_t) truncToByte (R * 255.0f), (uint32_t) truncToByte (G * 255.0f), (uint32_t) truncToByte (B * 255.0f));
}

/** The Lab bytes back to RGB through tables, the same bytes as labPixel. labToXyz
        takes X from L and a only, Y from L, Z from L and b: three tables of those floats.
        The encoded byte truncToByte (linearToSrgb (v) x 255) never falls as the linear
        value v grows, so it is the number of thresholds at or below v, where threshold k
        is the smallest float whose byte is k; each threshold is found by bisection over
        the float bit patterns and checked against the function on its neighbours.
    */
struct LabByteDecoder
{
    std::vector<float> xOfLa, zOfLb; // [L byte << 8 | a or b byte]
    std::array<float, 256> yOfL {};
    std::array<float, 257> thresholds {}; // [0] = -infinity, [256] = infinity
    static constexpr int buckets = 4096; // the byte of each 1/4096 step of the linear value
    std::array<uint8_t, buckets + 1> bucketStart {};
    bool valid = true;

    static float lightness (int byte) noexcept { return (float) byte / 2.55f; }
    static float opponent (int byte) noexcept { return (float) byte - 128.0f; }
    static int encode (float v) noexcept { return truncToByte (linearToSrgb (v) * 255.0f); }

    LabByteDecoder()
        : xOfLa (65536), zOfLb (65536)
    {
        for (int l = 0; l < 256; ++l)
        {
            for (int c = 0; c < 256; ++c)
            {
                float X, Y, Z;
                labToXyz (X, Y, Z, lightness (l), opponent (c), opponent (c));
                xOfLa[(size_t) (l << 8 | c)] = X;
                zOfLb[(size_t) (l << 8 | c)] = Z;
                yOfL[(size_t) l] = Y;
            }
        }

        thresholds[0] = -std::numeric_limits<float>::infinity();
        const uint32_t top = std::bit_cast<uint32_t> (2.0f); // encodes to 255

        for (int k = 1; k < 256; ++k)
        {
            uint32_t low = 0, high = top; // encode (low) < k <= encode (high)

            while (high - low > 1)
            {
                const uint32_t mid = low + (high - low) / 2;
                (encode (std::bit_cast<float> (mid)) >= k ? high : low) = mid;
            }

            thresholds[(size_t) k] = std::bit_cast<float> (high);

            for (uint32_t bits = high > 64 ? high - 64 : 0; bits < high + 64; ++bits)
                valid = valid && ((encode (std::bit_cast<float> (bits)) >= k) == (bits >= high));
        }

        thresholds[256] = std::numeric_limits<float>::infinity();

        for (int i = 0; i <= buckets; ++i)
            bucketStart[(size_t) i] = (uint8_t) searchByte ((float) i / (float) buckets);
    }

    int searchByte (float v) const noexcept
    {
        int k = 0;

        for (int step = 128; step > 0; step >>= 1)
            k += thresholds[(size_t) (k + step)] <= v ? step : 0;

        return k;
    }

    /** The byte of a linear value (never NaN, never below zero): the byte of its bucket's
            start, stepped up past the thresholds inside the bucket.
        */
    int byteOf (float v) const noexcept
    {
        int k = bucketStart[(size_t) std::min ((int) (v * (float) buckets), buckets)];

        while (thresholds[(size_t) k + 1] <= v)
            ++k;

        return k;
    }

    uint32_t pixel (uint32_t p) const noexcept
    {
        const uint32_t l = pixelRed (p), a = pixelGreen (p), b = pixelBlue (p);
        float r, g, bl;
        xyzToLinearRgb (r, g, bl, xOfLa[l << 8 | a], yOfL[l], zOfLb[l << 8 | b]);
        return makePixel (pixelAlpha (p), (uint32_t) byteOf (r), (uint32_t) byteOf (g), (uint32_t) byteOf (bl));
    }

    static const LabByteDecoder& get()
    {
        static const LabByteDecoder decoder;
        return decoder;
    }
};

/** Runs body (row, width) over the rows both images hold, split over threads;
    nothing when either has no pixels.
*/
template <typename Source, typename Destination, typename Body>
void forOverlapRows (const Source& src, Destination& dst, Body&& body)
{
    const int w = std::min (src.width, dst.width), h = std::min (src.height, dst.height);

    if (w <= 0 || h <= 0 || src.pixels == nullptr || dst.pixels == nullptr)
        return;

    const auto band = [&] (int begin, int end)
    {
        for (int y = begin; y < end; ++y)
            body (y, w);
    };

    parallelForRows (h, w, band);
}
} // namespace

void SxImageRgbaBytes::convertToLabFloat (SxImageRgbaFloat& destination) const
{
    const auto& linear = linearOfLevels();

    forOverlapRows (*this, destination, [&] (int y, int w)
                    {
        const uint32_t* in = getLinePointer (y);
        SxRgbaFloatPixel* out = destination.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            out[x].c[0] = (float) pixelAlpha (in[x]);
            pixelLab (in[x], linear, out[x].c[1], out[x].c[2], out[x].c[3]);
        } });
}

void SxImageRgbaBytes::convertToLabBytes (SxImageRgbaBytes& destination) const
{
    const auto& linear = linearOfLevels();
    const bool vector = filtersUseSimd() && activeSimdPath() >= SxSimdPath::avx2;

    forOverlapRows (*this, destination, [&] (int y, int w)
                    {
        const uint32_t* in = getLinePointer (y);
        uint32_t* out = destination.getLinePointer (y);

#if defined(__x86_64__) && defined(__GNUC__)
        if (vector)
        {
            if (activeSimdPath() >= SxSimdPath::avx512)
                labBytesRowAvx512 (in, out, w, linear);
            else
                labBytesRowAvx2 (in, out, w, linear);

            return;
        }
#endif

        for (int x = 0; x < w; ++x)
            out[x] = labBytesOf (in[x], linear); });
}

void labFloatToRgbaBytes (SxImageRgbaBytes& dst, const SxImageRgbaFloat& src)
{
    forOverlapRows (src, dst, [&] (int y, int w)
                    {
        const SxRgbaFloatPixel* in = src.getLinePointer (y);
        uint32_t* out = dst.getLinePointer (y);

        for (int x = 0; x < w; ++x)
            out[x] = labPixel (in[x].c[1], in[x].c[2], in[x].c[3], (uint32_t) truncToByte (in[x].c[0])); });
}

void labBytesToRgbaBytes (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src)
{
    // The tables stand in for the conversion when the switch allows it (tests compare).
    const LabByteDecoder* decoder = filtersUseSimd() && LabByteDecoder::get().valid ? &LabByteDecoder::get() : nullptr;

    forOverlapRows (src, dst, [&] (int y, int w)
                    {
        const uint32_t* in = src.getLinePointer (y);
        uint32_t* out = dst.getLinePointer (y);

        if (decoder != nullptr)
        {
            for (int x = 0; x < w; ++x)
                out[x] = decoder->pixel (in[x]);

            return;
        }

        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = in[x];
            const float L = LabByteDecoder::lightness ((int) pixelRed (p));
            const float a = LabByteDecoder::opponent ((int) pixelGreen (p));
            const float b = LabByteDecoder::opponent ((int) pixelBlue (p));
            out[x] = labPixel (L, a, b, pixelAlpha (p));
        } });
}

// The lighting of a row of pixels several at a time: SxShadingPass::shadePixel's
// single-precision operations, in the same order, one pixel per vector lane.

#include "core/base/SxSimd.h"
#include "effects/SxShading.h"
#include "effects/SxShadingKernel.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTROKE_SHADING_AVX2 1
#endif

namespace
{
#if VANTROKE_SHADING_AVX2
#define VANTROKE_AVX2_INLINE __attribute__ ((target ("avx2"))) inline

/** Byte channel (shift 0, 8, 16 or 24) of eight pixels as floats. */
VANTROKE_AVX2_INLINE __m256 channelOf (__m256i pixels, int shift) noexcept
{
    return _mm256_cvtepi32_ps (_mm256_and_si256 (_mm256_srli_epi32 (pixels, shift), _mm256_set1_epi32 (0xff)));
}

/** truncToByte lane by lane (NaN gives 0), as floats. */
VANTROKE_AVX2_INLINE __m256 truncatedByte (__m256 v) noexcept
{
    const __m256 clamped = _mm256_min_ps (_mm256_max_ps (v, _mm256_setzero_ps()), _mm256_set1_ps (255.0f));
    return _mm256_round_ps (clamped, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

/** lerpPixel's rule for one channel: trunc (old (1 - t) + new t) limited to 0..255. */
VANTROKE_AVX2_INLINE __m256i mixedChannel (__m256 old, __m256 lit, __m256 t, __m256 keep) noexcept
{
    return _mm256_cvttps_epi32 (truncatedByte (_mm256_add_ps (_mm256_mul_ps (old, keep), _mm256_mul_ps (lit, t))));
}

/** sum + factor channel d + factor sheen in the lit lanes; the others keep sum. */
VANTROKE_AVX2_INLINE __m256 withLight (__m256 sum, __m256 factor, __m256 channel, __m256 d, __m256 sheen, __m256 lit) noexcept
{
    const __m256 term = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (factor, channel), d), _mm256_mul_ps (factor, sheen));
    return _mm256_blendv_ps (sum, _mm256_add_ps (sum, term), lit);
}

__attribute__ ((target ("avx2"))) int shadeRowAvx2 (const SxShadingPass& pass, uint32_t* line, const uint8_t* maskLine, const float* nx, const float* ny, const float* nz, int first, int last, float opacity, bool keepAlpha) noexcept
{
    const SxShading& shading = pass.shading;
    const SxMaterial& m = pass.material;
    const __m256 zero = _mm256_setzero_ps(), byteMax = _mm256_set1_ps (255.0f), one = _mm256_set1_ps (1.0f);
    const __m256 ambientA = _mm256_set1_ps (shading.preparedAmbient[0]), ambientR = _mm256_set1_ps (shading.preparedAmbient[1]);
    const __m256 ambientG = _mm256_set1_ps (shading.preparedAmbient[2]), ambientB = _mm256_set1_ps (shading.preparedAmbient[3]);
    const __m256 exposure = _mm256_set1_ps (shading.exposure);
    const __m256 multiplier = _mm256_set1_ps (m.specularMultiplier), two = _mm256_set1_ps (2.0f);
    const __m256 amount = _mm256_set1_ps (m.specularAmount);
    const float exponent = m.specularExponent;
    const __m256 fullOpacity = _mm256_set1_ps (opacity);
    const __m256 fullKeep = _mm256_sub_ps (one, fullOpacity);

    int x = first;

    for (; x + 7 <= last; x += 8)
    {
        const auto i = (size_t) (x - first);
        const __m256i surface = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (line + x));
        __m256 t = fullOpacity, keep = fullKeep;
        __m256i skipped = _mm256_setzero_si256();

        if (maskLine != nullptr)
        {
            const __m256i bytes = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (maskLine + x)));
            skipped = _mm256_cmpeq_epi32 (bytes, _mm256_setzero_si256());

            if (_mm256_movemask_ps (_mm256_castsi256_ps (skipped)) == 0xff)
                continue;

            // coverage = byte / 255 (the division), then coverage * opacity.
            t = _mm256_mul_ps (_mm256_div_ps (_mm256_cvtepi32_ps (bytes), byteMax), fullOpacity);
            keep = _mm256_sub_ps (one, t);
        }

        const __m256 a8 = channelOf (surface, 0), r8 = channelOf (surface, 8);
        const __m256 g8 = channelOf (surface, 16), b8 = channelOf (surface, 24);
        const __m256 a = _mm256_div_ps (a8, byteMax), r = _mm256_div_ps (r8, byteMax);
        const __m256 g = _mm256_div_ps (g8, byteMax), b = _mm256_div_ps (b8, byteMax);
        __m256 red = _mm256_mul_ps (r, ambientR), green = _mm256_mul_ps (g, ambientG);
        __m256 blue = _mm256_mul_ps (b, ambientB), alpha = _mm256_mul_ps (a, ambientA);
        const __m256 vx = _mm256_loadu_ps (nx + i), vy = _mm256_loadu_ps (ny + i), vz = _mm256_loadu_ps (nz + i);

        for (const auto& light : pass.lights)
        {
            const __m256 d = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (vx, _mm256_set1_ps (light.direction.x)),
                                                           _mm256_mul_ps (vy, _mm256_set1_ps (light.direction.y))),
                                            _mm256_mul_ps (vz, _mm256_set1_ps (light.direction.z)));
            const __m256 lit = _mm256_cmp_ps (d, zero, _CMP_GT_OQ);
            const int litLanes = _mm256_movemask_ps (lit);

            if (litLanes == 0)
                continue;

            // The power function stays the library's own, lane by lane.
            alignas (32) float ds[8], powers[8];
            _mm256_store_ps (ds, d);

            for (int lane = 0; lane < 8; ++lane)
                powers[lane] = (litLanes >> lane & 1) != 0 ? std::pow (ds[lane], exponent) : 0.0f;

            const __m256 sheen = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (_mm256_load_ps (powers), multiplier), two), amount);
            const __m256 lr = _mm256_set1_ps (light.red), lg = _mm256_set1_ps (light.green);
            const __m256 lb = _mm256_set1_ps (light.blue), li = _mm256_set1_ps (light.intensity);

            red = withLight (red, lr, r, d, sheen, lit);
            green = withLight (green, lg, g, d, sheen, lit);
            blue = withLight (blue, lb, b, d, sheen, lit);
            alpha = withLight (alpha, li, a, d, sheen, lit);
        }

        red = _mm256_mul_ps (red, exposure);
        green = _mm256_mul_ps (green, exposure);
        blue = _mm256_mul_ps (blue, exposure);
        alpha = _mm256_mul_ps (alpha, exposure);

        // SxLightSums::toPixel's bytes, then lerpPixel toward them by t.
        const __m256i outA = keepAlpha ? _mm256_cvttps_epi32 (a8)
                                       : mixedChannel (a8, truncatedByte (_mm256_mul_ps (_mm256_add_ps (a, alpha), byteMax)), t, keep);
        const __m256i outR = mixedChannel (r8, truncatedByte (_mm256_mul_ps (red, byteMax)), t, keep);
        const __m256i outG = mixedChannel (g8, truncatedByte (_mm256_mul_ps (green, byteMax)), t, keep);
        const __m256i outB = mixedChannel (b8, truncatedByte (_mm256_mul_ps (blue, byteMax)), t, keep);
        __m256i result = _mm256_or_si256 (_mm256_or_si256 (outA, _mm256_slli_epi32 (outR, 8)),
                                          _mm256_or_si256 (_mm256_slli_epi32 (outG, 16), _mm256_slli_epi32 (outB, 24)));
        result = _mm256_blendv_epi8 (result, surface, skipped);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (line + x), result);
    }

    return x;
}
#endif
} // namespace

int SxShadingPass::shadeRowVector (uint32_t* line, const uint8_t* maskLine, const float* nx, const float* ny, const float* nz, int first, int last, float opacity, bool keepAlpha) const noexcept
{
    if (! directionalOnly)
        return first;

#if VANTROKE_SHADING_AVX2
    if (activeSimdPath() >= SxSimdPath::avx2)
        return shadeRowAvx2 (*this, line, maskLine, nx, ny, nz, first, last, opacity, keepAlpha);
#endif

    (void) line, (void) maskLine, (void) nx, (void) ny, (void) nz, (void) last, (void) opacity, (void) keepAlpha;
    return first;
}

// The lighting of a row of pixels several at a time: SxShadingPass::shadePixel's
// single-precision operations, in the same order, one pixel per vector lane.

#include "core/base/SxSimd.h"
#include "effects/SxShading.h"
#include "effects/SxShadingKernel.h"
#include "effects/SxEffectsTestHooks.h"

#include <atomic>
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

/** Bounds lo <= std::pow (d, e) <= hi in every lane with d > 0, for 1 <= e <= 128, from
    a single-precision log2 and exp2. Their relative error grows with the size of
    z = e log2 d (below 2^-20 (|z| + 1) + e 2^-28 by the steps' roundings), so the bounds
    lie a relative margin (|z| + 1) + e / 64 times 'margin' either way of the estimate,
    several times that error and the library's own. Powers below 2^-64 get the bounds 0
    and 2^-64. False when a lit lane's power would exceed 2^64 or its z is not a number:
    the caller then calls the library.
*/
VANTROKE_AVX2_INLINE bool powerBounds (__m256 d, __m256 lit, __m256 e, float margin, __m256& lo, __m256& hi) noexcept
{
    // d = m 2^k with m in [sqrt (1/2), sqrt (2)).
    const __m256i bits = _mm256_castps_si256 (d);
    __m256i k = _mm256_sub_epi32 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (127));
    __m256 m = _mm256_castsi256_ps (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x7fffff)), _mm256_set1_epi32 (0x3f800000)));
    const __m256 halved = _mm256_cmp_ps (m, _mm256_set1_ps (1.41421356f), _CMP_GT_OQ);
    m = _mm256_blendv_ps (m, _mm256_mul_ps (m, _mm256_set1_ps (0.5f)), halved);
    k = _mm256_sub_epi32 (k, _mm256_castps_si256 (halved)); // the halved lanes hold -1

    // ln m = 2 atanh (s), s = (m - 1) / (m + 1), |s| < 0.172: five terms of the series.
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 s = _mm256_div_ps (_mm256_sub_ps (m, one), _mm256_add_ps (m, one));
    const __m256 s2 = _mm256_mul_ps (s, s);
    __m256 series = _mm256_set1_ps (1.0f / 9.0f);

    for (const float c : { 1.0f / 7.0f, 1.0f / 5.0f, 1.0f / 3.0f, 1.0f })
        series = _mm256_add_ps (_mm256_mul_ps (series, s2), _mm256_set1_ps (c));

    const __m256 log2m = _mm256_mul_ps (_mm256_mul_ps (s, series), _mm256_set1_ps (2.8853900817779268f)); // 2 / ln 2
    const __m256 z = _mm256_mul_ps (e, _mm256_add_ps (_mm256_cvtepi32_ps (k), log2m));

    // 2^z = 2^n 2^g with n = round (z) and |g| <= 1/2 (g is exact): seven terms of e^(g ln 2).
    const __m256 n = _mm256_round_ps (z, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 t = _mm256_mul_ps (_mm256_sub_ps (z, n), _mm256_set1_ps (0.69314718f));
    __m256 p = _mm256_set1_ps (1.0f / 720.0f);

    for (const float c : { 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        p = _mm256_add_ps (_mm256_mul_ps (p, t), _mm256_set1_ps (c));

    const __m256 tiny = _mm256_or_ps (_mm256_cmp_ps (d, _mm256_set1_ps (0x1p-64f), _CMP_LT_OQ),
                                      _mm256_cmp_ps (z, _mm256_set1_ps (-100.0f), _CMP_LT_OQ));
    const __m256 outside = _mm256_and_ps (lit, _mm256_andnot_ps (tiny, _mm256_cmp_ps (z, _mm256_set1_ps (64.0f), _CMP_NLE_UQ)));

    if (_mm256_movemask_ps (outside) != 0)
        return false;

    // 2^n from its bits; the lanes where n is out of range are tiny ones, replaced below.
    const __m256i biased = _mm256_add_epi32 (_mm256_cvtps_epi32 (n), _mm256_set1_epi32 (127));
    const __m256 approx = _mm256_mul_ps (p, _mm256_castsi256_ps (_mm256_slli_epi32 (biased, 23)));
    const __m256 absZ = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), z);
    const __m256 spread = _mm256_mul_ps (_mm256_add_ps (_mm256_add_ps (absZ, one), _mm256_mul_ps (e, _mm256_set1_ps (1.0f / 64.0f))),
                                         _mm256_set1_ps (margin));
    lo = _mm256_blendv_ps (_mm256_mul_ps (approx, _mm256_sub_ps (one, spread)), _mm256_setzero_ps(), tiny);
    hi = _mm256_blendv_ps (_mm256_mul_ps (approx, _mm256_add_ps (one, spread)), _mm256_set1_ps (0x1p-64f), tiny);
    return true;
}

/** Eight pixels of a row: the surface, its channels as bytes and as 0..1, the lanes the
    mask skips and the mix weights toward the lit colour.
*/
struct LaneGroup
{
    __m256i surface, skipped;
    __m256 a8, r8, g8, b8, a, r, g, b;
    __m256 t, keep;
};

/** Four channels of eight pixels: the light gathered, or the lit bytes made from it. */
struct LaneSums
{
    __m256 red, green, blue, alpha;
};

/** d of a directional light in every lane. */
VANTROKE_AVX2_INLINE __m256 facing (const SxPassLight& light, __m256 vx, __m256 vy, __m256 vz) noexcept
{
    return _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (vx, _mm256_set1_ps (light.direction.x)),
                                         _mm256_mul_ps (vy, _mm256_set1_ps (light.direction.y))),
                          _mm256_mul_ps (vz, _mm256_set1_ps (light.direction.z)));
}

/** The material's sheen from a power: power x multiplier x 2 x amount. */
VANTROKE_AVX2_INLINE __m256 sheenOf (__m256 power, const SxMaterial& m) noexcept
{
    return _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (power, _mm256_set1_ps (m.specularMultiplier)), _mm256_set1_ps (2.0f)),
                          _mm256_set1_ps (m.specularAmount));
}

/** A directional light's diffuse and sheen terms added to the lit lanes' sums. */
VANTROKE_AVX2_INLINE void addLight (LaneSums& sums, const SxPassLight& light, const LaneGroup& c, __m256 d, __m256 sheen, __m256 lit) noexcept
{
    sums.red = withLight (sums.red, _mm256_set1_ps (light.red), c.r, d, sheen, lit);
    sums.green = withLight (sums.green, _mm256_set1_ps (light.green), c.g, d, sheen, lit);
    sums.blue = withLight (sums.blue, _mm256_set1_ps (light.blue), c.b, d, sheen, lit);
    sums.alpha = withLight (sums.alpha, _mm256_set1_ps (light.intensity), c.a, d, sheen, lit);
}

/** addLight for the sums of two sheens at once (the diffuse term is the same for both). */
VANTROKE_AVX2_INLINE void addLightPair (LaneSums& low, LaneSums& high, const SxPassLight& light, const LaneGroup& c, __m256 d,
                                        __m256 lowSheen, __m256 highSheen, __m256 lit) noexcept
{
    auto add = [&] (__m256& lowSum, __m256& highSum, float factor, __m256 channel) __attribute__ ((target ("avx2")))
    {
        const __m256 f = _mm256_set1_ps (factor);
        const __m256 diffuse = _mm256_mul_ps (_mm256_mul_ps (f, channel), d);
        lowSum = _mm256_blendv_ps (lowSum, _mm256_add_ps (lowSum, _mm256_add_ps (diffuse, _mm256_mul_ps (f, lowSheen))), lit);
        highSum = _mm256_blendv_ps (highSum, _mm256_add_ps (highSum, _mm256_add_ps (diffuse, _mm256_mul_ps (f, highSheen))), lit);
    };

    add (low.red, high.red, light.red, c.r);
    add (low.green, high.green, light.green, c.g);
    add (low.blue, high.blue, light.blue, c.b);
    add (low.alpha, high.alpha, light.intensity, c.a);
}

/** SxLightSums::toPixel's channel bytes after the exposure (alpha from a + sum), as floats. */
VANTROKE_AVX2_INLINE LaneSums litBytes (const LaneSums& sums, const LaneGroup& c, __m256 exposure) noexcept
{
    const __m256 byteMax = _mm256_set1_ps (255.0f);
    return { truncatedByte (_mm256_mul_ps (_mm256_mul_ps (sums.red, exposure), byteMax)),
             truncatedByte (_mm256_mul_ps (_mm256_mul_ps (sums.green, exposure), byteMax)),
             truncatedByte (_mm256_mul_ps (_mm256_mul_ps (sums.blue, exposure), byteMax)),
             truncatedByte (_mm256_mul_ps (_mm256_add_ps (c.a, _mm256_mul_ps (sums.alpha, exposure)), byteMax)) };
}

/** The surface moved toward the lit bytes by t (lerpPixel); skipped lanes keep the surface. */
VANTROKE_AVX2_INLINE __m256i mixedPixels (const LaneSums& lit, const LaneGroup& c, bool keepAlpha) noexcept
{
    const __m256i outA = keepAlpha ? _mm256_cvttps_epi32 (c.a8) : mixedChannel (c.a8, lit.alpha, c.t, c.keep);
    const __m256i outR = mixedChannel (c.r8, lit.red, c.t, c.keep);
    const __m256i outG = mixedChannel (c.g8, lit.green, c.t, c.keep);
    const __m256i outB = mixedChannel (c.b8, lit.blue, c.t, c.keep);
    const __m256i result = _mm256_or_si256 (_mm256_or_si256 (outA, _mm256_slli_epi32 (outR, 8)),
                                            _mm256_or_si256 (_mm256_slli_epi32 (outG, 16), _mm256_slli_epi32 (outB, 24)));
    return _mm256_blendv_epi8 (result, c.surface, c.skipped);
}

constexpr float defaultPowerBoundMargin = 0x1p-18f;
std::atomic<float> powerBoundMargin { defaultPowerBoundMargin };

/** The bounds' margin when a row's bytes can come from the power's bounds, else 0: every
    byte must only grow with each light's power (colours, intensities and specular factors
    finite and not negative), and the exponent must lie where powerBounds holds. Read once
    per row, so that every group of the row takes the same margin.
*/
float powerBoundMarginFor (const SxShadingPass& pass) noexcept
{
    const SxMaterial& m = pass.material;
    auto usable = [] (float v) { return v >= 0.0f && std::isfinite (v); };
    const float margin = powerBoundMargin.load (std::memory_order_relaxed);

    if (! (m.specularExponent >= 1.0f && m.specularExponent <= 128.0f) || ! usable (m.specularMultiplier) || ! usable (m.specularAmount)
        || ! (margin > 0.0f))
        return 0.0f;

    for (const auto& light : pass.lights)
        if (! usable (light.red) || ! usable (light.green) || ! usable (light.blue) || ! usable (light.intensity))
            return 0.0f;

    return margin;
}

/** The group's bytes with every lit power replaced by its lower and by its upper bound.
    Where the two agree in every lane, they are the bytes of the library's own powers
    too: each byte is a non-decreasing function of each power, lying between them.
*/
VANTROKE_AVX2_INLINE __attribute__ ((always_inline)) bool boundedPixels (const SxShadingPass& pass, const LaneGroup& c, const LaneSums& start, __m256 vx, __m256 vy, __m256 vz,
                                                      __m256 exposure, float margin, bool keepAlpha, __m256i& pixels) noexcept
{
    const __m256 exponent = _mm256_set1_ps (pass.material.specularExponent);
    LaneSums low = start, high = start;

    for (const auto& light : pass.lights)
    {
        const __m256 d = facing (light, vx, vy, vz);
        const __m256 lit = _mm256_cmp_ps (d, _mm256_setzero_ps(), _CMP_GT_OQ);

        if (_mm256_movemask_ps (lit) == 0)
            continue;

        __m256 lowPower, highPower;

        if (! powerBounds (d, lit, exponent, margin, lowPower, highPower))
            return false;

        addLightPair (low, high, light, c, d, sheenOf (lowPower, pass.material), sheenOf (highPower, pass.material), lit);
    }

    // The lit bytes decide the pixel: where both bounds give the same ones, so does the
    // library's power (alpha only where the pixel takes it from them).
    const LaneSums lowBytes = litBytes (low, c, exposure), highBytes = litBytes (high, c, exposure);
    __m256 same = _mm256_and_ps (_mm256_and_ps (_mm256_cmp_ps (lowBytes.red, highBytes.red, _CMP_EQ_OQ),
                                                _mm256_cmp_ps (lowBytes.green, highBytes.green, _CMP_EQ_OQ)),
                                 _mm256_cmp_ps (lowBytes.blue, highBytes.blue, _CMP_EQ_OQ));

    if (! keepAlpha)
        same = _mm256_and_ps (same, _mm256_cmp_ps (lowBytes.alpha, highBytes.alpha, _CMP_EQ_OQ));

    if (_mm256_movemask_ps (same) != 0xff)
        return false;

    pixels = mixedPixels (lowBytes, c, keepAlpha);
    return true;
}

__attribute__ ((target ("avx2"))) int shadeRowAvx2 (const SxShadingPass& pass, uint32_t* line, const uint8_t* maskLine, const float* nx, const float* ny, const float* nz, int first, int last, float opacity, bool keepAlpha) noexcept
{
    const SxShading& shading = pass.shading;
    const SxMaterial& m = pass.material;
    const __m256 byteMax = _mm256_set1_ps (255.0f), one = _mm256_set1_ps (1.0f);
    const __m256 ambientA = _mm256_set1_ps (shading.preparedAmbient[0]), ambientR = _mm256_set1_ps (shading.preparedAmbient[1]);
    const __m256 ambientG = _mm256_set1_ps (shading.preparedAmbient[2]), ambientB = _mm256_set1_ps (shading.preparedAmbient[3]);
    const __m256 exposure = _mm256_set1_ps (shading.exposure);
    const float exponent = m.specularExponent;
    const __m256 fullOpacity = _mm256_set1_ps (opacity);
    const __m256 fullKeep = _mm256_sub_ps (one, fullOpacity);
    const float margin = powerBoundMarginFor (pass);

    int x = first;

    for (; x + 7 <= last; x += 8)
    {
        const auto i = (size_t) (x - first);
        LaneGroup c;
        c.surface = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (line + x));
        c.t = fullOpacity;
        c.keep = fullKeep;
        c.skipped = _mm256_setzero_si256();

        if (maskLine != nullptr)
        {
            const __m256i bytes = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (maskLine + x)));
            c.skipped = _mm256_cmpeq_epi32 (bytes, _mm256_setzero_si256());

            if (_mm256_movemask_ps (_mm256_castsi256_ps (c.skipped)) == 0xff)
                continue;

            // coverage = byte / 255 (the division), then coverage * opacity.
            c.t = _mm256_mul_ps (_mm256_div_ps (_mm256_cvtepi32_ps (bytes), byteMax), fullOpacity);
            c.keep = _mm256_sub_ps (one, c.t);
        }

        c.a8 = channelOf (c.surface, 0), c.r8 = channelOf (c.surface, 8);
        c.g8 = channelOf (c.surface, 16), c.b8 = channelOf (c.surface, 24);
        c.a = _mm256_div_ps (c.a8, byteMax), c.r = _mm256_div_ps (c.r8, byteMax);
        c.g = _mm256_div_ps (c.g8, byteMax), c.b = _mm256_div_ps (c.b8, byteMax);
        const LaneSums ambient { _mm256_mul_ps (c.r, ambientR), _mm256_mul_ps (c.g, ambientG),
                                 _mm256_mul_ps (c.b, ambientB), _mm256_mul_ps (c.a, ambientA) };
        const __m256 vx = _mm256_loadu_ps (nx + i), vy = _mm256_loadu_ps (ny + i), vz = _mm256_loadu_ps (nz + i);
        __m256i pixels;

        // The library's power costs more than the rest of the pixel: most groups take
        // their bytes from its bounds, the few where they differ call it below.
        if (margin > 0.0f && boundedPixels (pass, c, ambient, vx, vy, vz, exposure, margin, keepAlpha, pixels))
        {
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (line + x), pixels);
            continue;
        }

        LaneSums sums = ambient;

        for (const auto& light : pass.lights)
        {
            const __m256 d = facing (light, vx, vy, vz);
            const __m256 lit = _mm256_cmp_ps (d, _mm256_setzero_ps(), _CMP_GT_OQ);
            const int litLanes = _mm256_movemask_ps (lit);

            if (litLanes == 0)
                continue;

            // The power function stays the library's own, lane by lane.
            alignas (32) float ds[8], powers[8];
            _mm256_store_ps (ds, d);

            for (int lane = 0; lane < 8; ++lane)
                powers[lane] = (litLanes >> lane & 1) != 0 ? std::pow (ds[lane], exponent) : 0.0f;

            addLight (sums, light, c, d, sheenOf (_mm256_load_ps (powers), m), lit);
        }

        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (line + x), mixedPixels (litBytes (sums, c, exposure), c, keepAlpha));
    }

    return x;
}
#endif
} // namespace

void setShadingPowerBoundMargin (float margin) noexcept
{
#if VANTROKE_SHADING_AVX2
    powerBoundMargin.store (margin < 0.0f ? defaultPowerBoundMargin : margin, std::memory_order_relaxed);
#else
    (void) margin;
#endif
}

#if VANTROKE_SHADING_AVX2
namespace
{
__attribute__ ((target ("avx2"))) bool powerBoundsOfOneLane (float d, float e, float& lo, float& hi) noexcept
{
    __m256 low, high;
    const __m256 lit = _mm256_castsi256_ps (_mm256_setr_epi32 (-1, 0, 0, 0, 0, 0, 0, 0));

    if (! powerBounds (_mm256_set1_ps (d), lit, _mm256_set1_ps (e), powerBoundMargin.load (std::memory_order_relaxed), low, high))
        return false;

    lo = _mm256_cvtss_f32 (low);
    hi = _mm256_cvtss_f32 (high);
    return true;
}
} // namespace
#endif

bool shadingPowerBounds (float d, float e, float& lo, float& hi) noexcept
{
#if VANTROKE_SHADING_AVX2
    if (__builtin_cpu_supports ("avx2") && e >= 1.0f && e <= 128.0f && d > 0.0f)
        return powerBoundsOfOneLane (d, e, lo, hi);
#endif

    (void) d, (void) e, (void) lo, (void) hi;
    return false;
}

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

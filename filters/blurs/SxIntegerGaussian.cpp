#include "filters/blurs/SxIntegerGaussian.h"

#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxPixelBuffer.h"
#include "filters/SxFilterSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

SxIntegerGaussianKernel makeIntegerGaussianKernel (double radius)
{
    double x = std::abs (radius);

    if (! (x <= maxIntegerGaussianRadius))
        x = std::isnan (radius) ? 0.0 : maxIntegerGaussianRadius;

    // b is the reach in pixels; the variance puts weight 1/255 of the centre at b.
    const double b = std::abs (x * (double) 1.35f) + 1.0;
    const double c = std::log (1.0 / 255.0);
    const double variance = -(b * b) / (2.0 * c);
    const double sd = std::sqrt (variance);
    const double s2 = 2.0 * sd * sd;
    const double reach = std::sqrt (-s2 * c);

    int taps = 2 * (int) std::ceil (reach);

    if (taps % 2 == 0)
        ++taps;

    SxIntegerGaussianKernel k;
    k.halfLength = taps / 2;
    const int L = k.halfLength;
    k.weights.assign ((size_t) (2 * L + 1), 0);
    k.weights[(size_t) L] = 255;

    for (int i = 1; i <= L; ++i)
    {
        const auto w = (int32_t) (std::exp (-(double) (i * i) / s2) * 255.0);
        k.weights[(size_t) (L + i)] = w;
        k.weights[(size_t) (L - i)] = w;
    }

    for (int i = 0; i < 2 * L; ++i)
        k.total += k.weights[(size_t) i];

    return k;
}

namespace
{
//==============================================================================
/** Per-thread scratch for filtering lines: the line with L copies of its first
        byte before it and L copies of its last byte after it (plus slack for vector
        reads), and the run table of that extended line.
    */
struct LineScratch
{
    std::vector<uint8_t> extended;
    std::vector<int32_t> runLeft;
};

/** floor (v / total) for 0 <= v < 2^31: the half-unit offset keeps the double
        product away from the integer boundaries.
    */
inline uint8_t divideByTotal (int64_t v, double inverseTotal) noexcept
{
    return (uint8_t) (((double) v + 0.5) * inverseTotal);
}

/** One output per position as the run-length walk: every run of equal bytes inside
        the window adds its byte times the prefix-sum difference of the offsets it covers.
    */
void filterByRuns (const uint8_t* ext, const int32_t* runLeft, const int64_t* prefix, int L, int n, uint8_t* out, double inverseTotal)
{
    for (int p = 0; p < n; ++p)
    {
        // A window inside one run sums to byte x total: the byte itself.
        if (runLeft[p] >= 2 * L)
        {
            out[p] = ext[p];
            continue;
        }

        int64_t value = 0;
        int i = 0; // tap index 0 .. 2L - 1 (offset i - L)

        while (i < 2 * L)
        {
            const int q = p + i;
            const int next = std::min (i + runLeft[q], 2 * L);
            value += (int64_t) ext[q] * (prefix[next] - prefix[i]);
            i = next;
        }

        out[p] = divideByTotal (value, inverseTotal);
    }
}

/** The plain rule: out[p] = sum over the 2L taps of byte x weight, divided by the total. */
void filterDirectScalar (const uint8_t* ext, const int32_t* w, int L, int n, uint8_t* out, double inverseTotal)
{
    for (int p = 0; p < n; ++p)
    {
        int32_t value = 0;
        const uint8_t* window = ext + p;

        for (int i = 0; i < 2 * L; ++i)
            value += (int32_t) window[i] * w[i];

        out[p] = divideByTotal (value, inverseTotal);
    }
}

//==============================================================================
struct LineFilter
{
    const SxIntegerGaussianKernel& kernel;
    std::vector<int64_t> prefix; // prefix[i] = sum of the first i taps
    double inverseTotal = 0.0;

    explicit LineFilter (const SxIntegerGaussianKernel& k)
        : kernel (k)
    {
        const int L = k.halfLength;
        prefix.assign ((size_t) (2 * L + 1), 0);

        for (int i = 0; i < 2 * L; ++i)
            prefix[(size_t) i + 1] = prefix[(size_t) i] + k.weights[(size_t) i];

        inverseTotal = 1.0 / (double) k.total;
    }

    /** Filters the n bytes of line in place. */
    void filter (uint8_t* line, int n, LineScratch& s) const
    {
        const int L = kernel.halfLength;
        const size_t extendedLength = (size_t) n + 2 * (size_t) L;
        s.extended.resize (extendedLength + 16);
        uint8_t* ext = s.extended.data();
        std::memset (ext, line[0], (size_t) L);
        std::memcpy (ext + L, line, (size_t) n);
        std::memset (ext + L + n, line[n - 1], (size_t) L + 16);

        // Count the runs; long runs make the run-length walk cheaper than the taps.
        int runs = 1;

        for (size_t q = 1; q < extendedLength; ++q)
            runs += ext[q] != ext[q - 1] ? 1 : 0;

        if ((int64_t) runs * 16 < (int64_t) extendedLength)
        {
            s.runLeft.resize (extendedLength);
            int32_t* runLeft = s.runLeft.data();
            runLeft[extendedLength - 1] = 1;

            for (size_t q = extendedLength - 1; q-- > 0;)
                runLeft[q] = ext[q] == ext[q + 1] ? runLeft[q + 1] + 1 : 1;

            filterByRuns (ext, runLeft, prefix.data(), L, n, line, inverseTotal);
        }
        else
        {
            filterDirectScalar (ext, kernel.weights.data(), L, n, line, inverseTotal);
        }
    }
};

/** dst (height x width rows, i.e. transposed) from src (width x height). */
void transpose (const uint8_t* src, int width, int height, uint8_t* dst)
{
    constexpr int tile = 32;

    parallelForRows ((height + tile - 1) / tile, (int64_t) width * tile, [&] (int begin, int end)
                     {
            for (int ty = begin * tile; ty < std::min (end * tile, height); ty += tile)
                for (int tx = 0; tx < width; tx += tile)
                    for (int y = ty; y < std::min (ty + tile, height); ++y)
                        for (int x = tx; x < std::min (tx + tile, width); ++x)
                            dst[(size_t) x * (size_t) height + (size_t) y] = src[(size_t) y * (size_t) width + (size_t) x]; });
}

/** Filters every row of a plane of numLines rows of length n. */
void filterLines (uint8_t* plane, int numLines, int n, const LineFilter& filter)
{
    const int64_t work = (int64_t) n * std::max (2 * filter.kernel.halfLength / 8, 1);

    parallelForRows (numLines, work, [&] (int begin, int end)
                     {
            LineScratch scratch;

            for (int line = begin; line < end; ++line)
                filter.filter (plane + (size_t) line * (size_t) n, n, scratch); });
}

/** True when the plane is mostly long runs of equal bytes (a mask): the column pass
        then walks runs on a transposed copy instead of multiplying every tap.
    */
bool hasLongRuns (const uint8_t* plane, int width, int height)
{
    // The choice only changes the speed, never the bytes: about 64 sample rows decide.
    const int step = std::max (1, height / 64);
    int64_t runs = 0, counted = 0;

    for (int y = 0; y < height; y += step)
    {
        counted += width;
        const uint8_t* row = plane + (size_t) y * (size_t) width;
        runs += 1;

        for (int x = 1; x < width; ++x)
            runs += row[x] != row[x - 1] ? 1 : 0;
    }

    return runs * 16 < counted;
}

/** The taps of one kernel folded by its symmetry for the vector path: offsets -d and
        +d (d = 1 .. L - 1) share a weight, so their bytes are added before the multiply;
        the centre and offset -L stand alone. Terms are grouped in pairs (one 16-bit
        multiply-add each); an odd last term pairs with a zero weight.
    */
struct FoldedTaps
{
    std::vector<int> first, second; // tap indices 0 .. 2L - 1; second -1 = none
    std::vector<int32_t> pairWeights; // per pair of terms: weight | next weight << 16

    explicit FoldedTaps (const SxIntegerGaussianKernel& k)
    {
        const int L = k.halfLength;
        std::vector<int32_t> weights;
        const auto addTerm = [&] (int a, int b)
        {
            first.push_back (a);
            second.push_back (b);
            weights.push_back (k.weights[(size_t) a]);
        };

        addTerm (L, -1);

        if (L > 0)
            addTerm (0, -1);

        for (int d = 1; d < L; ++d)
            addTerm (L - d, L + d);

        if (first.size() % 2 != 0)
        {
            first.push_back (L);
            second.push_back (-1);
            weights.push_back (0);
        }

        for (size_t i = 0; i < weights.size(); i += 2)
            pairWeights.push_back ((int32_t) (((uint32_t) weights[i + 1] << 16) | (uint32_t) weights[i]));
    }
};

/** The plain rule for outputs from .. count - 1 of the tap rows: the vector filters' tails. */
void filterTapsPlain (const uint8_t* const* taps, const SxIntegerGaussianKernel& kernel, int from, int count, uint8_t* out)
{
    const double inverseTotal = 1.0 / (double) kernel.total;

    for (int x = from; x < count; ++x)
    {
        int32_t value = 0;

        for (int t = 0; t < 2 * kernel.halfLength; ++t)
            value += (int32_t) taps[t][x] * kernel.weights[(size_t) t];

        out[x] = divideByTotal (value, inverseTotal);
    }
}

/** Sixteen bytes at x of tap t's source, widened to 16 bits with the partner tap added. */
inline void loadTerm (const uint8_t* const* taps, int a, int b, int x, __m128i& low, __m128i& high) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (taps[a] + x));
    low = _mm_unpacklo_epi8 (va, zero);
    high = _mm_unpackhi_epi8 (va, zero);

    if (b >= 0)
    {
        const __m128i vb = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (taps[b] + x));
        low = _mm_add_epi16 (low, _mm_unpacklo_epi8 (vb, zero));
        high = _mm_add_epi16 (high, _mm_unpackhi_epi8 (vb, zero));
    }
}

/** divideByTotal of four sums, the same double operations two lanes at a time. */
inline __m128i divideFour (__m128i sums, __m128d inverseTotal) noexcept
{
    const __m128d half = _mm_set1_pd (0.5);
    const __m128d low = _mm_mul_pd (_mm_add_pd (_mm_cvtepi32_pd (sums), half), inverseTotal);
    const __m128d high = _mm_mul_pd (_mm_add_pd (_mm_cvtepi32_pd (_mm_shuffle_epi32 (sums, 0xee)), half), inverseTotal);
    return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (low), _mm_cvttpd_epi32 (high));
}

/** out[x] = the divided sum over t of taps[t][x] x weight for x in [0, count), sixteen
        at a time (the last few by the plain rule). Integer sums are exact, so the bytes
        equal the scalar rule's. With skipUniform, a block whose 2L tap bytes all equal
        the centre's keeps the centre (a window of one byte sums to byte x total): cheap
        on masks, where most windows are uniform.
    */
void filterTapsSse2 (const uint8_t* const* taps, const SxIntegerGaussianKernel& kernel, const FoldedTaps& folded, int count, uint8_t* out, bool skipUniform)
{
    const int L = kernel.halfLength;
    const __m128d inverseTotal = _mm_set1_pd (1.0 / (double) kernel.total);
    const size_t numPairs = folded.pairWeights.size();
    int x = 0;

    for (; x + 16 <= count; x += 16)
    {
        if (skipUniform)
        {
            const __m128i centre = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (taps[L] + x));
            __m128i differs = _mm_setzero_si128();

            for (int t = 0; t < 2 * L; ++t)
                differs = _mm_or_si128 (differs, _mm_xor_si128 (centre, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (taps[t] + x))));

            if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (differs, _mm_setzero_si128())) == 0xffff)
            {
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), centre);
                continue;
            }
        }

        __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;

        for (size_t i = 0; i < numPairs; ++i)
        {
            __m128i aLow, aHigh, bLow, bHigh;
            loadTerm (taps, folded.first[2 * i], folded.second[2 * i], x, aLow, aHigh);
            loadTerm (taps, folded.first[2 * i + 1], folded.second[2 * i + 1], x, bLow, bHigh);
            const __m128i pair = _mm_set1_epi32 (folded.pairWeights[i]);
            s0 = _mm_add_epi32 (s0, _mm_madd_epi16 (_mm_unpacklo_epi16 (aLow, bLow), pair));
            s1 = _mm_add_epi32 (s1, _mm_madd_epi16 (_mm_unpackhi_epi16 (aLow, bLow), pair));
            s2 = _mm_add_epi32 (s2, _mm_madd_epi16 (_mm_unpacklo_epi16 (aHigh, bHigh), pair));
            s3 = _mm_add_epi32 (s3, _mm_madd_epi16 (_mm_unpackhi_epi16 (aHigh, bHigh), pair));
        }

        const __m128i low = _mm_packs_epi32 (divideFour (s0, inverseTotal), divideFour (s1, inverseTotal));
        const __m128i high = _mm_packs_epi32 (divideFour (s2, inverseTotal), divideFour (s3, inverseTotal));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (low, high));
    }

    filterTapsPlain (taps, kernel, x, count, out);
}

/** Kernel totals below this divide exactly in single precision: (v + 0.5) / total lies at
    least 0.5 / total (over 6e-5) from a whole number, twice the float product's error
    (under 256 x 2^-23), and v + 0.5 is exact for sums of at most 255 x total. Radii up
    to about 30 have such totals.
*/
constexpr int32_t maxSingleDivisorTotal = 8000;

#if defined(__x86_64__) && defined(__GNUC__)
#define VANTROKE_AVX2 __attribute__ ((target ("avx2"))) inline

/** Thirty-two bytes at x of tap a's source widened to 16 bits (in-lane halves), with
    the partner tap b added.
*/
VANTROKE_AVX2 void loadTermAvx2 (const uint8_t* const* taps, int a, int b, int x, __m256i& low, __m256i& high) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i va = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (taps[a] + x));
    low = _mm256_unpacklo_epi8 (va, zero);
    high = _mm256_unpackhi_epi8 (va, zero);

    if (b >= 0)
    {
        const __m256i vb = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (taps[b] + x));
        low = _mm256_add_epi16 (low, _mm256_unpacklo_epi8 (vb, zero));
        high = _mm256_add_epi16 (high, _mm256_unpackhi_epi8 (vb, zero));
    }
}

/** floor (sums / total) of eight sums, by the single-precision product (see above). */
VANTROKE_AVX2 __m256i divideEightAvx2 (__m256i sums, __m256 inverseTotal) noexcept
{
    return _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_add_ps (_mm256_cvtepi32_ps (sums), _mm256_set1_ps (0.5f)), inverseTotal));
}

/** filterTapsSse2 thirty-two outputs at a time (the kernel's total below
    maxSingleDivisorTotal); the last few by the plain rule.
*/
__attribute__ ((target ("avx2"))) void filterTapsAvx2 (const uint8_t* const* taps, const SxIntegerGaussianKernel& kernel, const FoldedTaps& folded, int count, uint8_t* out, bool skipUniform)
{
    const int L = kernel.halfLength;
    const __m256 inverseTotal = _mm256_set1_ps (1.0f / (float) kernel.total);
    const size_t numPairs = folded.pairWeights.size();
    int x = 0;

    for (; x + 32 <= count; x += 32)
    {
        if (skipUniform)
        {
            const __m256i centre = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (taps[L] + x));
            __m256i differs = _mm256_setzero_si256();

            for (int t = 0; t < 2 * L; ++t)
                differs = _mm256_or_si256 (differs, _mm256_xor_si256 (centre, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (taps[t] + x))));

            if (_mm256_testz_si256 (differs, differs))
            {
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x), centre);
                continue;
            }
        }

        __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;

        for (size_t i = 0; i < numPairs; ++i)
        {
            __m256i aLow, aHigh, bLow, bHigh;
            loadTermAvx2 (taps, folded.first[2 * i], folded.second[2 * i], x, aLow, aHigh);
            loadTermAvx2 (taps, folded.first[2 * i + 1], folded.second[2 * i + 1], x, bLow, bHigh);
            const __m256i pair = _mm256_set1_epi32 (folded.pairWeights[i]);
            s0 = _mm256_add_epi32 (s0, _mm256_madd_epi16 (_mm256_unpacklo_epi16 (aLow, bLow), pair));
            s1 = _mm256_add_epi32 (s1, _mm256_madd_epi16 (_mm256_unpackhi_epi16 (aLow, bLow), pair));
            s2 = _mm256_add_epi32 (s2, _mm256_madd_epi16 (_mm256_unpacklo_epi16 (aHigh, bHigh), pair));
            s3 = _mm256_add_epi32 (s3, _mm256_madd_epi16 (_mm256_unpackhi_epi16 (aHigh, bHigh), pair));
        }

        // The in-lane unpacks and packs undo each other: the bytes come out in order.
        const __m256i low = _mm256_packs_epi32 (divideEightAvx2 (s0, inverseTotal), divideEightAvx2 (s1, inverseTotal));
        const __m256i high = _mm256_packs_epi32 (divideEightAvx2 (s2, inverseTotal), divideEightAvx2 (s3, inverseTotal));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x), _mm256_packus_epi16 (low, high));
    }

    filterTapsPlain (taps, kernel, x, count, out);
}

#undef VANTROKE_AVX2
#endif

/** The widest vector filter the kernel allows on this processor. */
void filterTaps (const uint8_t* const* taps, const SxIntegerGaussianKernel& kernel, const FoldedTaps& folded, int count, uint8_t* out, bool skipUniform, bool avx2)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2)
    {
        filterTapsAvx2 (taps, kernel, folded, count, out, skipUniform);
        return;
    }
#endif

    filterTapsSse2 (taps, kernel, folded, count, out, skipUniform);
}

/** Both passes on the vector path: the columns from the plane into a scratch plane
        (each output row reads 2L source rows, the end rows repeated beyond the plane),
        then each scratch row, extended by its end bytes, back into the plane.
    */
void blurSse2 (uint8_t* plane, int width, int height, const SxIntegerGaussianKernel& kernel, bool skipUniform)
{
    const int L = kernel.halfLength;
    const FoldedTaps folded (kernel);
    const bool avx2 = activeSimdPath() >= SxSimdPath::avx2 && kernel.total < maxSingleDivisorTotal;
    // Written whole by the column pass; a reused large buffer spares the page faults.
    const SxPixelBufferPtr<uint8_t> columnPlane (static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (width, height, 1)));
    uint8_t* const columns = columnPlane.get();
    const int64_t work = (int64_t) width * std::max (L / 4, 1);

    parallelForRows (height, work, [&] (int begin, int end)
                     {
            std::vector<const uint8_t*> taps ((size_t) (2 * L));

            for (int y = begin; y < end; ++y)
            {
                for (int t = 0; t < 2 * L; ++t)
                    taps[(size_t) t] = plane + (size_t) std::clamp (y - L + t, 0, height - 1) * (size_t) width;

                filterTaps (taps.data(), kernel, folded, width, columns + (size_t) y * (size_t) width, skipUniform, avx2);
            } });

    parallelForRows (height, work, [&] (int begin, int end)
                     {
            std::vector<const uint8_t*> taps ((size_t) (2 * L));
            std::vector<uint8_t> extended ((size_t) width + 2 * (size_t) L + 16);
            uint8_t* ext = extended.data();

            for (int t = 0; t < 2 * L; ++t)
                taps[(size_t) t] = ext + t;

            for (int y = begin; y < end; ++y)
            {
                const uint8_t* line = columns + (size_t) y * (size_t) width;
                std::memset (ext, line[0], (size_t) L);
                std::memcpy (ext + L, line, (size_t) width);
                std::memset (ext + L + width, line[width - 1], (size_t) L + 16);
                filterTaps (taps.data(), kernel, folded, width, plane + (size_t) y * (size_t) width, skipUniform, avx2);
            } });
}
} // namespace

//==============================================================================
void SxImageAlphaByte::gaussianBlurInPlace (double radius)
{
    if (! (radius > 0.0) || isEmpty())
        return;

    const auto kernel = makeIntegerGaussianKernel (radius);
    const LineFilter filter (kernel);

    if (filtersUseSimd())
    {
        blurSse2 (pixels, width, height, kernel, hasLongRuns (pixels, width, height));
        return;
    }

    // Columns first, as the rows of a transposed copy.
    std::vector<uint8_t> columns ((size_t) width * (size_t) height);
    transpose (pixels, width, height, columns.data());
    filterLines (columns.data(), width, height, filter);
    transpose (columns.data(), height, width, pixels);
    filterLines (pixels, height, width, filter);
}

#include "filters/blurs/SxIntegerGaussian.h"

#include "core/base/SxParallel.h"
#include "core/image/SxImageAlphaByte.h"
#include "filters/SxFilterSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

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

/** The same sums eight outputs at a time: each pair of taps is one multiply-add of
        interleaved 16-bit bytes and weights. Integer sums are exact, so the bytes equal
        the scalar rule's.
    */
void filterDirectSse2 (const uint8_t* ext, const int32_t* w, int L, int n, uint8_t* out, double inverseTotal)
{
    const __m128i zero = _mm_setzero_si128();
    alignas (16) int32_t sums[8];

    for (int p = 0; p < n; p += 8)
    {
        __m128i lowSums = zero, highSums = zero;
        const uint8_t* window = ext + p;

        for (int i = 0; i < 2 * L; i += 2)
        {
            const __m128i a = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (window + i)), zero);
            const __m128i b = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (window + i + 1)), zero);
            const __m128i pair = _mm_set1_epi32 ((int32_t) (((uint32_t) w[i + 1] << 16) | (uint32_t) w[i]));
            lowSums = _mm_add_epi32 (lowSums, _mm_madd_epi16 (_mm_unpacklo_epi16 (a, b), pair));
            highSums = _mm_add_epi32 (highSums, _mm_madd_epi16 (_mm_unpackhi_epi16 (a, b), pair));
        }

        _mm_store_si128 (reinterpret_cast<__m128i*> (sums), lowSums);
        _mm_store_si128 (reinterpret_cast<__m128i*> (sums + 4), highSums);

        for (int j = 0; j < 8 && p + j < n; ++j)
            out[p + j] = divideByTotal (sums[j], inverseTotal);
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
        else if (filtersUseSimd())
        {
            filterDirectSse2 (ext, kernel.weights.data(), L, n, line, inverseTotal);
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
    int64_t runs = 0;

    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = plane + (size_t) y * (size_t) width;
        runs += 1;

        for (int x = 1; x < width; ++x)
            runs += row[x] != row[x - 1] ? 1 : 0;
    }

    return runs * 16 < (int64_t) width * height;
}

/** The column pass straight down the rows, sixteen columns at a time: each pair of
        taps is one multiply-add of the interleaved bytes of two rows (the end rows
        repeated beyond the plane). Integer sums: the bytes equal the line rule's.
    */
void filterColumnsSse2 (uint8_t* plane, int width, int height, const SxIntegerGaussianKernel& kernel)
{
    const std::vector<uint8_t> source (plane, plane + (size_t) width * (size_t) height);
    const int L = kernel.halfLength;
    const int32_t* w = kernel.weights.data();
    const double inverseTotal = 1.0 / (double) kernel.total;

    parallelForRows (height, (int64_t) width * std::max (L / 4, 1), [&] (int begin, int end)
                     {
            const __m128i zero = _mm_setzero_si128();
            alignas (16) int32_t sums[16];

            for (int y = begin; y < end; ++y)
            {
                uint8_t* out = plane + (size_t) y * (size_t) width;
                const auto rowAt = [&] (int r) { return source.data() + (size_t) std::clamp (r, 0, height - 1) * (size_t) width; };
                int x = 0;

                for (; x + 16 <= width; x += 16)
                {
                    __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;

                    for (int t = 0; t < 2 * L; t += 2)
                    {
                        const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rowAt (y - L + t) + x));
                        const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rowAt (y - L + t + 1) + x));
                        const __m128i pair = _mm_set1_epi32 ((int32_t) (((uint32_t) w[t + 1] << 16) | (uint32_t) w[t]));
                        const __m128i aLow = _mm_unpacklo_epi8 (a, zero), bLow = _mm_unpacklo_epi8 (b, zero);
                        const __m128i aHigh = _mm_unpackhi_epi8 (a, zero), bHigh = _mm_unpackhi_epi8 (b, zero);
                        s0 = _mm_add_epi32 (s0, _mm_madd_epi16 (_mm_unpacklo_epi16 (aLow, bLow), pair));
                        s1 = _mm_add_epi32 (s1, _mm_madd_epi16 (_mm_unpackhi_epi16 (aLow, bLow), pair));
                        s2 = _mm_add_epi32 (s2, _mm_madd_epi16 (_mm_unpacklo_epi16 (aHigh, bHigh), pair));
                        s3 = _mm_add_epi32 (s3, _mm_madd_epi16 (_mm_unpackhi_epi16 (aHigh, bHigh), pair));
                    }

                    _mm_store_si128 (reinterpret_cast<__m128i*> (sums), s0);
                    _mm_store_si128 (reinterpret_cast<__m128i*> (sums + 4), s1);
                    _mm_store_si128 (reinterpret_cast<__m128i*> (sums + 8), s2);
                    _mm_store_si128 (reinterpret_cast<__m128i*> (sums + 12), s3);

                    for (int j = 0; j < 16; ++j)
                        out[x + j] = divideByTotal (sums[j], inverseTotal);
                }

                for (; x < width; ++x)
                {
                    int32_t value = 0;

                    for (int t = 0; t < 2 * L; ++t)
                        value += (int32_t) rowAt (y - L + t)[x] * w[t];

                    out[x] = divideByTotal (value, inverseTotal);
                }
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

    // Columns first: straight down the rows, or as the rows of a transposed copy where
    // long runs make the run-length walk cheaper.
    if (filtersUseSimd() && ! hasLongRuns (pixels, width, height))
    {
        filterColumnsSse2 (pixels, width, height, kernel);
    }
    else
    {
        std::vector<uint8_t> columns ((size_t) width * (size_t) height);
        transpose (pixels, width, height, columns.data());
        filterLines (columns.data(), width, height, filter);
        transpose (columns.data(), height, width, pixels);
    }

    filterLines (pixels, height, width, filter);
}

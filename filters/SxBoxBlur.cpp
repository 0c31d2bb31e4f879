#include "filters/SxBoxBlur.h"

#include "core/base/SxParallel.h"
#include "filters/SxFilterSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    //==============================================================================
    /** The processed rectangle and the whole radius of one blur. */
    struct BlurArea
    {
        int w = 0, h = 0;            // overlap of source and destination
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        int r = 0;

        bool isEmpty() const noexcept { return w <= 0 || h <= 0 || x1 < x0 || y1 < y0; }
    };

    /** trunc (radius + 0.5), limited so that a radius beyond the image (or infinite)
        acts as one that covers it. NaN gives 0.
    */
    int wholeRadius (float radius, int w, int h) noexcept
    {
        const int limit = std::max (w, h) + 1;
        const float rounded = radius + 0.5f;

        if (! (rounded >= 0.0f))
            return 0;

        return rounded >= (float) limit ? limit : (int) rounded;
    }

    int truncateEdge (float v, int lo, int hi) noexcept
    {
        // Region edges may come from anywhere: clip before converting.
        if (! (v > (float) lo))
            return lo;

        return v < (float) hi ? (int) v : hi;
    }

    BlurArea makeArea (int srcW, int srcH, int dstW, int dstH, int r, const SxBounds* region) noexcept
    {
        BlurArea a;
        a.w = std::min (srcW, dstW);
        a.h = std::min (srcH, dstH);
        a.r = r;

        if (a.w <= 0 || a.h <= 0)
            return a;

        a.x0 = 0;
        a.y0 = 0;
        a.x1 = a.w - 1;
        a.y1 = a.h - 1;

        if (region != nullptr)
        {
            a.x0 = truncateEdge (region->left, 0, a.w - 1);
            a.y0 = truncateEdge (region->top, 0, a.h - 1);
            a.x1 = truncateEdge (region->right, 0, a.w - 1);
            a.y1 = truncateEdge (region->bottom, 0, a.h - 1);
        }

        return a;
    }

    /** floor (sum / count) for non-negative integer sums: the double product with a
        half-unit offset cannot be pushed across an integer by rounding (the offset
        keeps 0.5 / count of margin, far above the double's error).
    */
    inline uint32_t floorMean (uint64_t sum, double invCount) noexcept
    {
        // Sums stay far below 2^63, so the signed conversion (one instruction) is exact.
        return (uint32_t) (((double) (int64_t) sum + 0.5) * invCount);
    }

    /** col[e] += entering[e] - leaving[e] for e in begin..end-1 (either row may be null). */
    template <typename Sample, typename ColumnSum>
    void updateColumnSums (ColumnSum* col, const Sample* entering, const Sample* leaving, int begin, int end)
    {
        int e = begin;

       #if defined (__SSE2__)
        if constexpr (std::is_same_v<Sample, uint8_t> && std::is_same_v<ColumnSum, uint32_t>)
        {
            if (entering != nullptr && leaving != nullptr)
            {
                // Sixteen bytes at a time: the signed difference widened to 32 bits.
                const __m128i zero = _mm_setzero_si128();

                for (; e + 16 <= end; e += 16)
                {
                    const __m128i in = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (entering + e));
                    const __m128i out = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (leaving + e));
                    const __m128i lo = _mm_sub_epi16 (_mm_unpacklo_epi8 (in, zero), _mm_unpacklo_epi8 (out, zero));
                    const __m128i hi = _mm_sub_epi16 (_mm_unpackhi_epi8 (in, zero), _mm_unpackhi_epi8 (out, zero));
                    const __m128i d0 = _mm_srai_epi32 (_mm_unpacklo_epi16 (lo, lo), 16);
                    const __m128i d1 = _mm_srai_epi32 (_mm_unpackhi_epi16 (lo, lo), 16);
                    const __m128i d2 = _mm_srai_epi32 (_mm_unpacklo_epi16 (hi, hi), 16);
                    const __m128i d3 = _mm_srai_epi32 (_mm_unpackhi_epi16 (hi, hi), 16);
                    auto* c = reinterpret_cast<__m128i*> (col + e);
                    _mm_storeu_si128 (c, _mm_add_epi32 (_mm_loadu_si128 (c), d0));
                    _mm_storeu_si128 (c + 1, _mm_add_epi32 (_mm_loadu_si128 (c + 1), d1));
                    _mm_storeu_si128 (c + 2, _mm_add_epi32 (_mm_loadu_si128 (c + 2), d2));
                    _mm_storeu_si128 (c + 3, _mm_add_epi32 (_mm_loadu_si128 (c + 3), d3));
                }
            }
        }
       #endif

        for (; e < end; ++e)
        {
            if (entering != nullptr)
                col[e] += entering[e];

            if (leaving != nullptr)
                col[e] -= leaving[e];
        }
    }

    //==============================================================================
   #if defined (__SSE2__)
    /** The horizontal running sum of one row of four-channel pixels in one register:
        the same sums and the same floorMean rounding, lane by lane.
    */
    void blurRgbaRow (const uint32_t* col, uint8_t* out, const BlurArea& a, int cx0, int winEnd, int rows, double interiorInverse)
    {
        const int r = a.r;
        __m128i window = _mm_setzero_si128();

        for (int c = cx0; c <= winEnd; ++c)
            window = _mm_add_epi32 (window, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (col + c * 4)));

        const __m128d half = _mm_set1_pd (0.5);

        for (int x = a.x0; x <= a.x1; ++x)
        {
            const bool interior = x - r >= 0 && x + r < a.w;
            const double inv = interior ? interiorInverse
                                        : 1.0 / ((double) rows * (double) (std::min (x + r, a.w - 1) - std::max (x - r, 0) + 1));
            const __m128d invv = _mm_set1_pd (inv);
            const __m128d low = _mm_mul_pd (_mm_add_pd (_mm_cvtepi32_pd (window), half), invv);
            const __m128d high = _mm_mul_pd (_mm_add_pd (_mm_cvtepi32_pd (_mm_shuffle_epi32 (window, _MM_SHUFFLE (1, 0, 3, 2))), half), invv);
            const __m128i means = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (low), _mm_cvttpd_epi32 (high));
            const __m128i packed = _mm_packus_epi16 (_mm_packs_epi32 (means, means), _mm_setzero_si128());
            const auto pixel = (uint32_t) _mm_cvtsi128_si32 (packed);
            std::memcpy (out + x * 4, &pixel, 4);

            if (x + r + 1 < a.w)
                window = _mm_add_epi32 (window, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (col + (x + r + 1) * 4)));

            if (x - r >= 0)
                window = _mm_sub_epi32 (window, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (col + (x - r) * 4)));
        }
    }
   #endif

    //==============================================================================
    /** Largest pixel count of a window whose byte mean the float division gives exactly:
        for a sum s and count n with s + n < 2^24 the correctly rounded quotient never
        reaches the next whole number, so its truncation is floor (s / n).
    */
    constexpr int maxFloatDivisionCount = 65535;

    /** One row of a one-channel byte blur with every window sum a difference of a prefix
        sum of the column sums: the outputs are independent, so the interior runs four
        exact divisions at a time. Edge columns use floorMean as before. prefix holds
        w + 1 entries.
    */
    void blurByteRow (const uint32_t* col, uint8_t* out, const BlurArea& a, int rows, uint32_t* prefix)
    {
        const int r = a.r;
        const int cx0 = std::max (a.x0 - r, 0);
        const int cx1 = std::min (a.x1 + r, a.w - 1);

        // prefix[c + 1] - prefix[b] = col[b] + ... + col[c] (modulo 2^32: window sums fit).
        prefix[cx0] = 0;

        for (int c = cx0; c <= cx1; ++c)
            prefix[c + 1] = prefix[c] + col[c];

        auto edgeColumn = [&] (int x)
        {
            const int first = std::max (x - r, 0), last = std::min (x + r, a.w - 1);
            out[x] = (uint8_t) floorMean (prefix[last + 1] - prefix[first], 1.0 / ((double) rows * (double) (last - first + 1)));
        };

        // Interior: the whole window lies inside the image.
        const int interiorBegin = std::max (a.x0, r);
        const int interiorEnd = std::min (a.x1, a.w - 1 - r);
        const int64_t interiorCount = (int64_t) rows * (2 * r + 1);
        int x = a.x0;

        for (; x <= a.x1 && x < interiorBegin; ++x)
            edgeColumn (x);

       #if defined (__SSE2__)
        if (interiorCount <= maxFloatDivisionCount)
        {
            const __m128 count = _mm_set1_ps ((float) interiorCount);

            auto means = [&] (int at)
            {
                const __m128i entering = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (prefix + at + r + 1));
                const __m128i leaving = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (prefix + at - r));
                return _mm_cvttps_epi32 (_mm_div_ps (_mm_cvtepi32_ps (_mm_sub_epi32 (entering, leaving)), count));
            };

            for (; x + 15 <= interiorEnd; x += 16)
            {
                const __m128i low = _mm_packs_epi32 (means (x), means (x + 4));
                const __m128i high = _mm_packs_epi32 (means (x + 8), means (x + 12));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (low, high));
            }
        }
       #endif

        // Windows too large for the float division: floorMean's double rule with one
        // reciprocal, two lanes at a time while the sums fit 31 bits.
        const double interiorInverse = 1.0 / (double) interiorCount;

       #if defined (__SSE2__)
        if ((double) interiorCount * 255.0 < 2147483647.0)
        {
            const __m128d inverse = _mm_set1_pd (interiorInverse), half = _mm_set1_pd (0.5);

            auto means = [&] (int at)
            {
                const __m128i entering = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (prefix + at + r + 1));
                const __m128i leaving = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (prefix + at - r));
                const __m128i sums = _mm_sub_epi32 (entering, leaving);
                const __m128d low = _mm_mul_pd (_mm_add_pd (_mm_cvtepi32_pd (sums), half), inverse);
                const __m128d high = _mm_mul_pd (_mm_add_pd (_mm_cvtepi32_pd (_mm_shuffle_epi32 (sums, _MM_SHUFFLE (1, 0, 3, 2))), half), inverse);
                return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (low), _mm_cvttpd_epi32 (high));
            };

            for (; x + 15 <= interiorEnd; x += 16)
            {
                const __m128i low = _mm_packs_epi32 (means (x), means (x + 4));
                const __m128i high = _mm_packs_epi32 (means (x + 8), means (x + 12));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (low, high));
            }
        }
       #endif

        for (; x <= interiorEnd; ++x)
            out[x] = (uint8_t) floorMean (prefix[x + r + 1] - prefix[x - r], interiorInverse);

        for (; x <= a.x1; ++x)
            edgeColumn (x);
    }

    //==============================================================================
    /**
        The running-sum kernel for interleaved integer planes (Channels samples per
        pixel). Column sums over the vertical window feed a running window sum along
        each row; the integer sums are exact, so nothing is rounded between the two
        directions. Writes the area's rows y0..y1.
    */
    template <int Channels, typename Sample, typename ColumnSum>
    void blurIntegerBand (const Sample* src, size_t srcStride, Sample* dst, size_t dstStride, const BlurArea& a, int y0, int y1)
    {
        const int r = a.r;
        const int cx0 = std::max (a.x0 - r, 0);
        const int cx1 = std::min (a.x1 + r, a.w - 1);
        const int e0 = cx0 * Channels;
        const int e1 = (cx1 + 1) * Channels;

        std::vector<ColumnSum> columns ((size_t) a.w * Channels, 0);
        ColumnSum* const col = columns.data();
        std::vector<uint32_t> prefix (Channels == 1 ? (size_t) a.w + 1 : 0);

        const int firstRow = std::max (y0 - r - 1, 0);
        const int lastRow = std::min (y0 + r - 1, a.h - 1);

        for (int y = firstRow; y <= lastRow; ++y)
            updateColumnSums (col, src + (size_t) y * srcStride, (const Sample*) nullptr, e0, e1);

        for (int y = y0; y <= y1; ++y)
        {
            const Sample* entering = y + r < a.h ? src + (size_t) (y + r) * srcStride : nullptr;
            const Sample* leaving = y - r - 1 >= 0 ? src + (size_t) (y - r - 1) * srcStride : nullptr;
            updateColumnSums (col, entering, leaving, e0, e1);

            const int rows = std::min (y + r, a.h - 1) - std::max (y - r, 0) + 1;
            Sample* out = dst + (size_t) y * dstStride;

            const int winEnd = std::min (a.x0 + r, a.w - 1);
            const double interiorInverse = 1.0 / ((double) rows * (double) (2 * r + 1));

            if constexpr (Channels == 1 && std::is_same_v<Sample, uint8_t> && std::is_same_v<ColumnSum, uint32_t>)
            {
                // The prefix sums wrap modulo 2^32; their differences are exact while
                // every window sum fits 32 bits.
                if ((double) rows * (double) std::min (2 * r + 1, a.w) * 255.0 < 4294967295.0)
                {
                    blurByteRow (col, out, a, rows, prefix.data());
                    continue;
                }
            }

           #if defined (__SSE2__)
            if constexpr (Channels == 4 && std::is_same_v<Sample, uint8_t> && std::is_same_v<ColumnSum, uint32_t>)
            {
                // Four channels in one register while every window sum fits 31 bits.
                if ((double) rows * (double) std::min (2 * r + 1, a.w) * 255.0 < 2147483647.0)
                {
                    blurRgbaRow (col, out, a, cx0, winEnd, rows, interiorInverse);
                    continue;
                }
            }
           #endif

            uint64_t window[Channels] = {};

            for (int c = cx0; c <= winEnd; ++c)
                for (int k = 0; k < Channels; ++k)
                    window[k] += col[c * Channels + k];

            for (int x = a.x0; x <= a.x1; ++x)
            {
                const bool interior = x - r >= 0 && x + r < a.w;
                const double inv = interior ? interiorInverse
                                            : 1.0 / ((double) rows * (double) (std::min (x + r, a.w - 1) - std::max (x - r, 0) + 1));

                for (int k = 0; k < Channels; ++k)
                    out[x * Channels + k] = (Sample) floorMean (window[k], inv);

                const int entering = x + r + 1;
                const int leaving = x - r;

                if (entering < a.w)
                    for (int k = 0; k < Channels; ++k)
                        window[k] += col[entering * Channels + k];

                if (leaving >= 0)
                    for (int k = 0; k < Channels; ++k)
                        window[k] -= col[leaving * Channels + k];
            }
        }
    }

    /** blurIntegerBand over the area's rows, in bands on several threads: each band
        starts its own column sums from the rows above its first, so every sum (and so
        every byte) is the one-thread sum.
    */
    template <int Channels, typename Sample, typename ColumnSum>
    void blurIntegerPlane (const Sample* src, size_t srcStride, Sample* dst, size_t dstStride, const BlurArea& a)
    {
        const int64_t columnsPerRow = (int64_t) (std::min (a.x1 + a.r, a.w - 1) - std::max (a.x0 - a.r, 0) + 1) * Channels;

        parallelForRows (a.y1 - a.y0 + 1, columnsPerRow * 2, [&] (int bandBegin, int bandEnd)
                         { blurIntegerBand<Channels, Sample, ColumnSum> (src, srcStride, dst, dstStride, a, a.y0 + bandBegin, a.y0 + bandEnd - 1); });
    }

    /** The image to read from: src itself, or a private copy of it when it is also the
        destination (the copy is kept in privateCopy for as long as it is read).
    */
    template <typename Image>
    const Image* separateSource (const Image& src, const Image& dst, std::unique_ptr<Image>& privateCopy)
    {
        if (&src != &dst)
            return &src;

        privateCopy = src.clone();
        return privateCopy.get();
    }

    /** True when the radius means "copy" for the byte and 16-bit members. */
    bool isCopyRadius (float radius) noexcept
    {
        return ! (radius >= 1.0f);
    }

    /** The common entry of the image blurs: a small radius copies, an in-place source
        is read from a private copy, and blur (source, area) runs unless nothing is to do.
    */
    template <typename Image, typename Blur>
    void runImageBlur (const Image& src, Image& dst, float radius, const SxBounds* region, Blur&& blur)
    {
        if (isCopyRadius (radius))
        {
            if (&src != &dst)
                dst.copyPixelsFrom (src);
            return;
        }

        if (src.isEmpty() || dst.isEmpty())
            return;

        std::unique_ptr<Image> privateCopy;
        const Image* source = separateSource (src, dst, privateCopy);

        const auto area = makeArea (source->width, source->height, dst.width, dst.height,
                                    wholeRadius (radius, source->width, source->height), region);

        if (! area.isEmpty())
            blur (*source, area);
    }
} // namespace

//==============================================================================
namespace
{
    /** floor (s / n) for 0 <= s < 256 n as (s x multiplier) >> shift, with a 16-bit
        multiplier; exact is false when no such pair holds for every s. The quotient
        never falls as s grows, so checking both ends of every run of equal quotients
        proves it for all s.
    */
    struct ByteMeanDivisor
    {
        uint16_t multiplier = 0;
        int shift = 0;
        bool exact = false;

        explicit ByteMeanDivisor (int n)
        {
            if (n < 1 || 256 * n > 65536)
                return;

            // The largest shift whose multiplier fits is the most precise one.
            for (int p = 31; p >= 16; --p)
            {
                const uint64_t m = (((uint64_t) 1 << p) + (uint64_t) n - 1) / (uint64_t) n;

                if (m > 0xffff)
                    continue;

                multiplier = (uint16_t) m;
                shift = p;
                exact = true;

                for (uint64_t q = 0; q < 256 && exact; ++q)
                    exact = ((q * (uint64_t) n * m) >> p) == q && (((q * (uint64_t) n + (uint64_t) n - 1) * m) >> p) == q;

                return;
            }
        }
    };

    /**
        A byte box blur produced one row at a time, top to bottom, for radii 1 to 7:
        there every window sum ((2r + 1)^2 x 255 at most) fits 16 bits, so the column
        and window sums run eight to a register. Each byte is floor (window sum / pixels
        in the window), the window clipped to the plane: the bytes of boxBlurAlpha.
        Rows come from a callable row (j) returning source row j; they are asked for in
        ascending order of the entering row, the leaving row 2r + 1 behind it.
    */
    class ByteBoxRowStream
    {
    public:
        ByteBoxRowStream (int width, int height, int radius)
            : w (width), h (height), r (radius), columns ((size_t) width, 0)
        {
            for (int count = 1; count <= 2 * r + 1; ++count)
                divisors.emplace_back (count * (2 * r + 1));
        }

        /** The next row produced is y. */
        template <typename Rows>
        void start (int y, Rows&& row)
        {
            std::fill (columns.begin(), columns.end(), (uint16_t) 0);

            for (int j = std::max (y - r - 1, 0); j <= std::min (y + r - 1, h - 1); ++j)
                updateColumns (row (j), nullptr);

            next = y;
        }

        template <typename Rows>
        void produce (Rows&& row, uint8_t* out)
        {
            const int y = next++;
            const uint8_t* entering = y + r < h ? row (y + r) : nullptr;
            const uint8_t* leaving = y - r - 1 >= 0 ? row (y - r - 1) : nullptr;
            updateColumns (entering, leaving);
            blurRow (std::min (y + r, h - 1) - std::max (y - r, 0) + 1, out);
        }

    private:
        const int w, h, r;
        std::vector<uint16_t> columns;
        std::vector<ByteMeanDivisor> divisors;
        int next = 0;

        /** Column sums modulo 2^16: the true sums fit, so wrapping steps cancel. */
        void updateColumns (const uint8_t* entering, const uint8_t* leaving) noexcept
        {
            uint16_t* col = columns.data();
            int x = 0;

           #if defined (__SSE2__)
            if (filtersUseSimd() && entering != nullptr && leaving != nullptr)
            {
                const __m128i zero = _mm_setzero_si128();

                for (; x + 16 <= w; x += 16)
                {
                    const __m128i in = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (entering + x));
                    const __m128i out = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (leaving + x));
                    auto* c = reinterpret_cast<__m128i*> (col + x);
                    const __m128i lo = _mm_sub_epi16 (_mm_add_epi16 (_mm_loadu_si128 (c), _mm_unpacklo_epi8 (in, zero)), _mm_unpacklo_epi8 (out, zero));
                    const __m128i hi = _mm_sub_epi16 (_mm_add_epi16 (_mm_loadu_si128 (c + 1), _mm_unpackhi_epi8 (in, zero)), _mm_unpackhi_epi8 (out, zero));
                    _mm_storeu_si128 (c, lo);
                    _mm_storeu_si128 (c + 1, hi);
                }
            }
           #endif

            for (; x < w; ++x)
                col[x] = (uint16_t) (col[x] + (entering != nullptr ? entering[x] : 0) - (leaving != nullptr ? leaving[x] : 0));
        }

       #if defined (__SSE2__)
        /** The means of the window sums of radius R, sixteen a step from column x while
            the window stays left of end; returns the first column not written. The
            radius is a constant, so that the sum of the 2R + 1 columns unrolls. */
        template <int R>
        static int interiorMeans (const uint16_t* col, uint8_t* out, int x, int end, const ByteMeanDivisor& divisor) noexcept
        {
            const __m128i multiplier = _mm_set1_epi16 ((short) divisor.multiplier);
            const __m128i shift = _mm_cvtsi32_si128 (divisor.shift - 16);

            auto means = [&] (int at)
            {
                __m128i sum = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (col + at - R));

               #pragma GCC unroll 16
                for (int k = 1 - R; k <= R; ++k)
                    sum = _mm_add_epi16 (sum, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (col + at + k)));

                return _mm_srl_epi16 (_mm_mulhi_epu16 (sum, multiplier), shift);
            };

            for (; x + 16 <= end; x += 16)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (means (x), means (x + 8)));

            return x;
        }
       #endif

        uint8_t windowMean (int x, int count) const noexcept
        {
            const int first = std::max (x - r, 0), last = std::min (x + r, w - 1);
            uint32_t sum = 0;

            for (int c = first; c <= last; ++c)
                sum += columns[(size_t) c];

            return (uint8_t) (sum / (uint32_t) (count * (last - first + 1)));
        }

        void blurRow (int count, uint8_t* out) const noexcept
        {
            int x = 0;

            for (; x < std::min (r, w); ++x)
                out[x] = windowMean (x, count);

            // Inside, the whole window lies within the row.
            const int interiorEnd = w - r; // exclusive
           #if defined (__SSE2__)
            const ByteMeanDivisor& divisor = divisors[(size_t) count - 1];

            if (filtersUseSimd() && divisor.exact)
            {
                using RowMeans = int (*) (const uint16_t*, uint8_t*, int, int, const ByteMeanDivisor&);
                static constexpr RowMeans rowMeans[] = { interiorMeans<1>, interiorMeans<2>, interiorMeans<3>, interiorMeans<4>,
                                                         interiorMeans<5>, interiorMeans<6>, interiorMeans<7> };
                x = rowMeans[r - 1] (columns.data(), out, x, interiorEnd, divisor);
            }
           #endif

            for (; x < w; ++x)
                out[x] = windowMean (x, count);
        }
    };
} // namespace

bool streamFractionalBoxBlurAlpha (const SxImageAlphaByte& src, float radius, const std::function<void (int y, const uint8_t* row)>& rowDone)
{
    // From 3 on the fractional blur is two box passes at half the radius; below 15
    // their whole radius is at most 7.
    if (! (radius >= 3.0f && radius < 15.0f) || src.isEmpty())
        return false;

    const int r = (int) (radius * 0.5f + 0.5f);
    const int w = src.width, h = src.height;

    parallelForRows (h, (int64_t) w * 2, [&] (int begin, int end)
    {
        // The first pass keeps the last 2r + 2 of its rows: the second pass reads
        // its entering row and the one 2r + 1 above it.
        const int ring = 2 * r + 2;
        std::vector<uint8_t> firstRows ((size_t) ring * (size_t) w), out ((size_t) w);
        ByteBoxRowStream first (w, h, r), second (w, h, r);

        auto sourceRow = [&src] (int j) { return src.getLinePointer (j); };
        int produced = std::max (begin - r - 1, 0);
        first.start (produced, sourceRow);

        auto firstPassRow = [&] (int j)
        {
            for (; produced <= j; ++produced)
                first.produce (sourceRow, firstRows.data() + (size_t) (produced % ring) * (size_t) w);

            return static_cast<const uint8_t*> (firstRows.data() + (size_t) (j % ring) * (size_t) w);
        };

        second.start (begin, firstPassRow);

        for (int y = begin; y < end; ++y)
        {
            second.produce (firstPassRow, out.data());
            rowDone (y, out.data());
        }
    });

    return true;
}

//==============================================================================
void boxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    runImageBlur (src, dst, radius, nullptr, [&dst] (const SxImageRgbaBytes& source, const BlurArea& area)
    {
        // The four bytes of a pixel are four interleaved planes.
        blurIntegerPlane<4, uint8_t, uint32_t> (reinterpret_cast<const uint8_t*> (source.pixels), (size_t) source.width * 4,
                                                reinterpret_cast<uint8_t*> (dst.pixels), (size_t) dst.width * 4, area);
    });
}

void alphaWeightedBoxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    runImageBlur (src, dst, radius, nullptr, [&dst] (const SxImageRgbaBytes& source, const BlurArea& a)
    {
        // Per pixel: alpha and the colour channels times alpha. The weighted colour mean
        // sum (c * a / 255) / sum (a / 255) is sum (c * a) / sum (a), taken exactly.
        const size_t count = (size_t) a.w * (size_t) a.h * 4;
        std::vector<uint32_t> weighted;
        weighted.resize (count);

        for (int y = 0; y < a.h; ++y)
        {
            const uint32_t* in = source.getLinePointer (y);
            uint32_t* out = weighted.data() + (size_t) y * (size_t) a.w * 4;

            for (int x = 0; x < a.w; ++x)
            {
                const uint32_t p = in[x];
                const uint32_t alpha = pixelAlpha (p);
                out[x * 4 + 0] = alpha;
                out[x * 4 + 1] = pixelRed (p) * alpha;
                out[x * 4 + 2] = pixelGreen (p) * alpha;
                out[x * 4 + 3] = pixelBlue (p) * alpha;
            }
        }

        // Window sums of the four products (64-bit: a product sum can exceed 32 bits).
        const int r = a.r;
        std::vector<uint64_t> columns ((size_t) a.w * 4, 0);

        auto addRow = [&] (int y, bool add)
        {
            const uint32_t* row = weighted.data() + (size_t) y * (size_t) a.w * 4;
            if (add)
                for (int e = 0; e < a.w * 4; ++e)
                    columns[(size_t) e] += row[e];
            else
                for (int e = 0; e < a.w * 4; ++e)
                    columns[(size_t) e] -= row[e];
        };

        for (int y = 0; y <= std::min (r - 1, a.h - 1); ++y)
            addRow (y, true);

        for (int y = 0; y < a.h; ++y)
        {
            if (y + r < a.h)
                addRow (y + r, true);

            if (y - r - 1 >= 0)
                addRow (y - r - 1, false);

            const int rows = std::min (y + r, a.h - 1) - std::max (y - r, 0) + 1;
            uint64_t window[4] = {};

            for (int c = 0; c <= std::min (r, a.w - 1); ++c)
                for (int k = 0; k < 4; ++k)
                    window[k] += columns[(size_t) c * 4 + (size_t) k];

            uint32_t* out = dst.getLinePointer (y);

            for (int x = 0; x < a.w; ++x)
            {
                const int cols = std::min (x + r, a.w - 1) - std::max (x - r, 0) + 1;
                const double inv = 1.0 / ((double) rows * (double) cols);
                const uint32_t alpha = floorMean (window[0], inv);
                uint32_t red = 0, green = 0, blue = 0;

                if (window[0] > 0)
                {
                    red = (uint32_t) (window[1] / window[0]);
                    green = (uint32_t) (window[2] / window[0]);
                    blue = (uint32_t) (window[3] / window[0]);
                }

                out[x] = makePixel (alpha, red, green, blue);

                if (x + r + 1 < a.w)
                    for (int k = 0; k < 4; ++k)
                        window[k] += columns[(size_t) (x + r + 1) * 4 + (size_t) k];

                if (x - r >= 0)
                    for (int k = 0; k < 4; ++k)
                        window[k] -= columns[(size_t) (x - r) * 4 + (size_t) k];
            }
        }
    });
}

void boxBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, const SxBounds* region)
{
    runImageBlur (src, dst, radius, region, [&dst] (const SxImageAlphaByte& source, const BlurArea& area)
    {
        blurIntegerPlane<1, uint8_t, uint32_t> (source.pixels, (size_t) source.width, dst.pixels, (size_t) dst.width, area);
    });
}

void boxBlurGray16 (const SxGray16Buffer& src, SxGray16Buffer& dst, float radius, const SxBounds* region)
{
    // The buffers may be shorter than their stated size (they are plain records):
    // only whole rows that exist are used.
    auto usableHeight = [] (const SxGray16Buffer& b)
    {
        return b.width > 0 ? (int) std::min<size_t> ((size_t) std::max (b.height, 0), b.pixels.size() / (size_t) b.width) : 0;
    };

    if (isCopyRadius (radius))
    {
        if (&src != &dst)
        {
            const int w = std::min (src.width, dst.width);
            const int h = std::min (usableHeight (src), usableHeight (dst));
            for (int y = 0; y < h; ++y)
                std::memcpy (dst.pixels.data() + (size_t) y * (size_t) dst.width,
                             src.pixels.data() + (size_t) y * (size_t) src.width, (size_t) std::max (w, 0) * sizeof (uint16_t));
        }
        return;
    }

    SxGray16Buffer privateCopy;
    const SxGray16Buffer* source = &src;

    if (&src == &dst)
    {
        privateCopy = src;
        source = &privateCopy;
    }

    const int srcH = usableHeight (*source);
    const auto area = makeArea (source->width, srcH, dst.width, usableHeight (dst),
                                wholeRadius (radius, source->width, srcH), region);

    if (area.isEmpty())
        return;

    blurIntegerPlane<1, uint16_t, uint64_t> (source->pixels.data(), (size_t) source->width,
                                             dst.pixels.data(), (size_t) dst.width, area);
}

void boxBlurHeightMap (const SxHeightMap& src, SxHeightMap& dst, float radius, const SxBounds* region)
{
    if (src.getNumValues() == 0 || dst.getNumValues() == 0 || src.data == nullptr || dst.data == nullptr)
        return;

    std::unique_ptr<SxHeightMap> privateCopy;
    const SxHeightMap* source = &src;

    if (&src == &dst)
    {
        privateCopy = src.clone();
        if (privateCopy == nullptr)
            return;
        source = privateCopy.get();
    }

    auto a = makeArea (source->width, source->height, dst.width, dst.height,
                       std::max (1, wholeRadius (radius, source->width, source->height)), region);

    if (a.isEmpty())
        return;

    // Double sums: far less drift than float over long running windows.
    const int r = a.r;
    const int cx0 = std::max (a.x0 - r, 0);
    const int cx1 = std::min (a.x1 + r, a.w - 1);
    std::vector<double> col ((size_t) a.w, 0.0);

    for (int y = std::max (a.y0 - r - 1, 0); y <= std::min (a.y0 + r - 1, a.h - 1); ++y)
    {
        const float* row = source->getLinePointer (y);
        for (int c = cx0; c <= cx1; ++c)
            col[(size_t) c] += row[c];
    }

    for (int y = a.y0; y <= a.y1; ++y)
    {
        if (y + r < a.h)
        {
            const float* row = source->getLinePointer (y + r);
            for (int c = cx0; c <= cx1; ++c)
                col[(size_t) c] += row[c];
        }

        if (y - r - 1 >= 0)
        {
            const float* row = source->getLinePointer (y - r - 1);
            for (int c = cx0; c <= cx1; ++c)
                col[(size_t) c] -= row[c];
        }

        const int rows = std::min (y + r, a.h - 1) - std::max (y - r, 0) + 1;
        double window = 0.0;

        for (int c = cx0; c <= std::min (a.x0 + r, a.w - 1); ++c)
            window += col[(size_t) c];

        float* out = dst.getLinePointer (y);

        for (int x = a.x0; x <= a.x1; ++x)
        {
            const int cols = std::min (x + r, a.w - 1) - std::max (x - r, 0) + 1;
            out[x] = (float) ((1.0 / ((double) rows * (double) cols)) * window);

            if (x + r + 1 < a.w)
                window += col[(size_t) (x + r + 1)];

            if (x - r >= 0)
                window -= col[(size_t) (x - r)];
        }
    }
}

//==============================================================================
void SxImageAlphaByte::blendWith (const SxImageAlphaByte& other, float t) noexcept
{
    const float scaled = t * 256.0f;
    const int q = scaled > 0.0f ? (scaled < 256.0f ? (int) scaled : 256) : 0;
    const int w = std::min (width, other.width);
    const int h = std::min (height, other.height);

    if (pixels == nullptr || other.pixels == nullptr || w <= 0 || h <= 0)
        return;

    for (int y = 0; y < h; ++y)
    {
        uint8_t* d = getLinePointer (y);
        const uint8_t* o = other.getLinePointer (y);

        for (int x = 0; x < w; ++x)
            d[x] = (uint8_t) (((int) d[x] * (256 - q) + (int) o[x] * q + 127) >> 8);
    }
}

//==============================================================================
namespace
{
    template <typename Image>
    struct BlurOps;

    template <>
    struct BlurOps<SxImageAlphaByte>
    {
        static void box (const SxImageAlphaByte& s, SxImageAlphaByte& d, float r)       { boxBlurAlpha (s, d, r, nullptr); }
        static void fractional (const SxImageAlphaByte& s, SxImageAlphaByte& d, float r) { fractionalBoxBlurAlpha (s, d, r, nullptr); }
        static void blend (SxImageAlphaByte& d, const SxImageAlphaByte& o, float t)      { d.blendWith (o, t); }
    };

    template <>
    struct BlurOps<SxImageRgbaBytes>
    {
        static void box (const SxImageRgbaBytes& s, SxImageRgbaBytes& d, float r)        { boxBlurRgba (s, d, r); }
        static void fractional (const SxImageRgbaBytes& s, SxImageRgbaBytes& d, float r) { fractionalBoxBlurRgba (s, d, r); }
        static void blend (SxImageRgbaBytes& d, const SxImageRgbaBytes& o, float t)      { d.blendWith (o, t, nullptr); }
    };

    template <typename Image>
    void copyImage (const Image& s, Image& d)
    {
        if (&s != &d)
            d.copyPixelsFrom (s);
    }

    /** Fractional radius: floor/ceiling blend below 3, two half-radius passes from 3 on.
        A spare plane of dst's size (one whose bytes may go) takes the second pass in place
        of a copy of the first, and then trades buffers with dst.
    */
    template <typename Image>
    void fractionalBlur (const Image& src, Image& dst, float x, Image* spare = nullptr)
    {
        using Ops = BlurOps<Image>;

        if (! (x > 0.0f))
        {
            copyImage (src, dst);
            return;
        }

        std::unique_ptr<Image> privateCopy;

        if (x < 3.0f)
        {
            const float c = std::ceil (x);
            const float t = 1.0f - (c - x);

            if (t == 1.0f)
            {
                Ops::box (src, dst, (float) (int) x);
                return;
            }

            const Image* s = separateSource (src, dst, privateCopy);
            auto ceilingBlur = s->clone();
            const int floorRadius = (int) x;

            if (floorRadius < 1)
                copyImage (*s, dst);
            else
                Ops::box (*s, dst, (float) floorRadius);

            Ops::box (*s, *ceilingBlur, c);
            Ops::blend (dst, *ceilingBlur, t);
            return;
        }

        const Image* s = separateSource (src, dst, privateCopy);
        Ops::box (*s, dst, x * 0.5f);

        if (spare != nullptr && spare != &dst && spare->width == dst.width && spare->height == dst.height)
        {
            Ops::box (dst, *spare, x * 0.5f);
            std::swap (spare->pixels, dst.pixels);
            return;
        }

        auto firstPass = dst.clone();
        Ops::box (*firstPass, dst, x * 0.5f);
    }

    /** Two fractional blurs at the floor and ceiling radius, blended by the fraction. */
    template <typename Image>
    void blendedBlur (const Image& src, Image& dst, float x)
    {
        using Ops = BlurOps<Image>;

        if (! (x > 0.0f))
        {
            copyImage (src, dst);
            return;
        }

        std::unique_ptr<Image> privateCopy;
        const Image* s = separateSource (src, dst, privateCopy);

        const float c = std::ceil (x);
        const float t = 1.0f - (c - x);

        if (t == 1.0f)
        {
            Ops::fractional (*s, dst, x);
            return;
        }

        auto ceilingBlur = s->clone();
        const float floorRadius = std::isfinite (x) ? std::trunc (x) : 0.0f;

        if (floorRadius <= 0.0f)
            copyImage (*s, dst);
        else
            Ops::fractional (*s, dst, floorRadius);

        Ops::fractional (*s, *ceilingBlur, c);
        Ops::blend (dst, *ceilingBlur, t);
    }
} // namespace

void fractionalBoxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    fractionalBlur (src, dst, radius);
}

void fractionalBoxBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius, const SxBounds*)
{
    fractionalBlur (src, dst, radius);
}

void fractionalBoxBlurAlphaConsuming (SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius)
{
    fractionalBlur (static_cast<const SxImageAlphaByte&> (src), dst, radius, &src);
}

void blendedBoxBlurRgba (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius)
{
    blendedBlur (src, dst, radius);
}

void blendedBoxBlurAlpha (const SxImageAlphaByte& src, SxImageAlphaByte& dst, float radius)
{
    blendedBlur (src, dst, radius);
}

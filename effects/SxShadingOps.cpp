#include "effects/SxShadingOps.h"

#include "effects/SxEffectsTestHooks.h"

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/image/SxPixelBuffer.h"
#include "core/base/SxUtilities.h"
#include "effects/SxMaterial.h"
#include "effects/SxShadingKernel.h"

#if defined (__x86_64__) && defined (__GNUC__)
 #include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

//==============================================================================
namespace
{
    void scanHeights (SxHeightRowScan& scan, const float* row, int count) noexcept
    {
        for (int x = 0; x < count; ++x)
        {
            const float v = row[x];
            scan.lowest = v < scan.lowest ? v : scan.lowest;
            scan.highest = v > scan.highest ? v : scan.highest;
            scan.negativeZero |= v == 0.0f && std::signbit (v);
            scan.negativeOrNaN |= ! (v >= 0.0f);
        }
    }

   #if defined (__x86_64__) && defined (__GNUC__)
    /** scanHeights eight lanes at a time; returns how many values it took. */
    __attribute__ ((target ("avx2"))) int scanHeightsAvx2 (SxHeightRowScan& scan, const float* row, int count) noexcept
    {
        __m256 lowest = _mm256_set1_ps (std::numeric_limits<float>::infinity());
        __m256 highest = _mm256_set1_ps (-std::numeric_limits<float>::infinity());
        __m256i negativeZero = _mm256_setzero_si256();
        __m256 negativeOrNaN = _mm256_setzero_ps();
        const __m256i minusZero = _mm256_set1_epi32 (std::numeric_limits<int>::min());
        int x = 0;

        for (; x + 8 <= count; x += 8)
        {
            const __m256 v = _mm256_loadu_ps (row + x);
            lowest = _mm256_min_ps (v, lowest);   // v < lowest ? v : lowest, so NaN is never taken
            highest = _mm256_max_ps (v, highest);
            negativeZero = _mm256_or_si256 (negativeZero, _mm256_cmpeq_epi32 (_mm256_castps_si256 (v), minusZero));
            negativeOrNaN = _mm256_or_ps (negativeOrNaN, _mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_NGE_UQ));
        }

        alignas (32) float lows[8], highs[8];
        _mm256_store_ps (lows, lowest);
        _mm256_store_ps (highs, highest);

        for (int lane = 0; lane < 8; ++lane)
        {
            scan.lowest = lows[lane] < scan.lowest ? lows[lane] : scan.lowest;
            scan.highest = highs[lane] > scan.highest ? highs[lane] : scan.highest;
        }

        scan.negativeZero |= ! _mm256_testz_si256 (negativeZero, negativeZero);
        scan.negativeOrNaN |= _mm256_movemask_ps (negativeOrNaN) != 0;
        return x;
    }
   #endif
} // namespace

SxHeightRowScan scanHeightRow (const float* row, int count) noexcept
{
    SxHeightRowScan scan { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), false, false };
    int x = 0;

   #if defined (__x86_64__) && defined (__GNUC__)
    static const bool avx2 = __builtin_cpu_supports ("avx2");

    if (avx2 && activeSimdPath() >= SxSimdPath::avx2)
        x = scanHeightsAvx2 (scan, row, count);
   #endif

    scanHeights (scan, row + x, count - x);
    return scan;
}

SxStrokePoint getHeightMapRange (const SxHeightMap& map)
{
    SxStrokePoint range;
    range.x = 65535.0f;
    range.y = -65535.0f;

    if (map.data == nullptr || map.getNumValues() == 0)
        return range;

    // Each band keeps its own extremes (NaN never replaces one), then the bands are
    // merged with the same comparisons: the same result as one scan in any order.
    std::vector<SxStrokePoint> bandRanges ((size_t) map.height, range);

    auto include = [] (SxStrokePoint& r, float v) noexcept
    {
        if (v < r.x)
            r.x = v;

        if (v > r.y)
            r.y = v;
    };

    parallelForRows (map.height, map.width, [&] (int rowBegin, int rowEnd)
                     {
        SxStrokePoint band = range;
        bool negativeZero = false;

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const auto scan = scanHeightRow (map.getLinePointer (y), map.width);
            band.x = scan.lowest < band.x ? scan.lowest : band.x;
            band.y = scan.highest > band.y ? scan.highest : band.y;
            negativeZero |= scan.negativeZero;
        }

        // The scans do not keep which of a zero and a -0 came first: then the band is
        // read in order again.
        if (negativeZero && (band.x == 0.0f || band.y == 0.0f))
        {
            band = range;

            for (int y = rowBegin; y < rowEnd; ++y)
            {
                const float* row = map.getLinePointer (y);

                for (int x = 0; x < map.width; ++x)
                    include (band, row[x]);
            }
        }

        bandRanges[(size_t) rowBegin] = band; });

    for (const auto& band : bandRanges)
    {
        range.x = std::min (range.x, band.x);
        range.y = std::max (range.y, band.y);
    }

    return range;
}

void copyAlphaFrom (SxImageAlphaByte& mask, const SxImageRgbaBytes& image)
{
    const int w = image.isEmpty() ? 0 : image.width;
    const int h = image.isEmpty() ? 0 : image.height;
    auto* bytes = static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (w, h, 1));

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
        {
            const uint32_t* src = image.getLinePointer (y);
            uint8_t* dst = bytes + (size_t) y * (size_t) w;

            for (int x = 0; x < w; ++x)
                dst[x] = (uint8_t) pixelAlpha (src[x]);
        } });

    mask.replacePixels (bytes, w, h);
}

//==============================================================================
namespace
{
    std::atomic<int> displacementPathChoice { (int) SxDisplacementPath::automatic };

   #if defined (__x86_64__) && defined (__GNUC__)
    #define VANTROKE_DISPLACE_AVX2 1

    bool useAvx2Displacement() noexcept
    {
        static const bool available = __builtin_cpu_supports ("avx2");
        const auto choice = (SxDisplacementPath) displacementPathChoice.load (std::memory_order_relaxed);
        return available && choice != SxDisplacementPath::sse2;
    }

    bool useAvx512Displacement() noexcept
    {
        static const bool available = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
        const auto choice = (SxDisplacementPath) displacementPathChoice.load (std::memory_order_relaxed);
        return available && choice == SxDisplacementPath::automatic;
    }

   #define VANTROKE_AVX2 __attribute__ ((target ("avx2"))) inline

    /** trunc (from * keep + to * take) clamped to 0..255: lerpPixel's operations lane by lane. */
    VANTROKE_AVX2 __m256i mixLanes (__m256 from, __m256 to, __m256 keep, __m256 take) noexcept
    {
        const __m256 mixed = _mm256_add_ps (_mm256_mul_ps (from, keep), _mm256_mul_ps (to, take));
        return _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_max_ps (mixed, _mm256_setzero_ps()), _mm256_set1_ps (255.0f)));
    }

    /** The byte at shift of every lane, as floats. */
    VANTROKE_AVX2 __m256 channelLanes (__m256i v, int shift) noexcept
    {
        return _mm256_cvtepi32_ps (_mm256_and_si256 (_mm256_srli_epi32 (v, shift), _mm256_set1_epi32 (0xff)));
    }

    /** The four pixels around eight points: top left, top right, bottom left, bottom right. */
    struct Corners
    {
        __m256i topLeft, topRight, bottomLeft, bottomRight;
    };

    /** The last column and the last row are their own neighbours: 1 where a point has a
        right neighbour, else 0.
    */
    VANTROKE_AVX2 __m256i rightSteps (__m256i x0, int width) noexcept
    {
        return _mm256_and_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (width - 1), x0), _mm256_set1_epi32 (1));
    }

    /** The corners of eight points, each gathered from its own address. The raster must
        hold fewer than 2^31 pixels (its indices are 32-bit lanes).
    */
    VANTROKE_AVX2 Corners gatheredCorners (const int* pixels, int width, int height, __m256i x0, __m256i y0) noexcept
    {
        const __m256i right = rightSteps (x0, width);
        const __m256i down = _mm256_and_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (height - 1), y0), _mm256_set1_epi32 (width));
        const __m256i topLeft = _mm256_add_epi32 (_mm256_mullo_epi32 (y0, _mm256_set1_epi32 (width)), x0);
        const __m256i bottomLeft = _mm256_add_epi32 (topLeft, down);
        return { _mm256_i32gather_epi32 (pixels, topLeft, 4), _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (topLeft, right), 4),
                 _mm256_i32gather_epi32 (pixels, bottomLeft, 4), _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (bottomLeft, right), 4) };
    }

    /** sampleBilinearClamped's steps for eight points from their corners, a channel of
        the eight per register: the same single-precision operations lane by lane, so the
        same bytes.
    */
    VANTROKE_AVX2 __m256i mixCorners (const Corners& c, __m256 x, __m256 y, __m256i x0, __m256i y0) noexcept
    {
        const __m256 fx = _mm256_sub_ps (x, _mm256_cvtepi32_ps (x0)), fy = _mm256_sub_ps (y, _mm256_cvtepi32_ps (y0));
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 keepX = _mm256_sub_ps (one, fx), keepY = _mm256_sub_ps (one, fy);
        __m256i result = _mm256_setzero_si256();

        for (int shift = 0; shift < 32; shift += 8)
        {
            const __m256 upper = _mm256_cvtepi32_ps (mixLanes (channelLanes (c.topLeft, shift), channelLanes (c.topRight, shift), keepX, fx));
            const __m256 lower = _mm256_cvtepi32_ps (mixLanes (channelLanes (c.bottomLeft, shift), channelLanes (c.bottomRight, shift), keepX, fx));
            result = _mm256_or_si256 (result, _mm256_slli_epi32 (mixLanes (upper, lower, keepY, fy), shift));
        }

        return result;
    }

    bool fitsThirtyTwoBitIndices (int width, int height) noexcept
    {
        return (int64_t) width * height < ((int64_t) 1 << 31);
    }

    __attribute__ ((target ("avx2"))) void sampleRowAvx2 (const uint32_t* pixels, int width, int height, const float* xs, const float* ys, uint32_t* out, int count) noexcept
    {
        int i = 0;
        const auto* words = reinterpret_cast<const int*> (pixels);

        if (fitsThirtyTwoBitIndices (width, height))
        {
            for (; i + 8 <= count; i += 8)
            {
                const __m256 x = _mm256_loadu_ps (xs + i), y = _mm256_loadu_ps (ys + i);
                const __m256i x0 = _mm256_cvttps_epi32 (x), y0 = _mm256_cvttps_epi32 (y);
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), mixCorners (gatheredCorners (words, width, height, x0, y0), x, y, x0, y0));
            }
        }

        for (; i < count; ++i)
            out[i] = sampleBilinearClamped (pixels, width, height, xs[i], ys[i]);
    }

    /** sampleRowAvx2 with AVX-512 VL: eight points on one row whose corners lie within 16
        pixels (most of them: the displacement moves neighbours alike) take their corners
        from two rows of 16 pixels by permutes rather than four gathers.
    */
    __attribute__ ((target ("avx2,avx512f,avx512vl"))) void sampleRowAvx512 (const uint32_t* pixels, int width, int height, const float* xs, const float* ys, uint32_t* out, int count) noexcept
    {
        if (width < 16 || ! fitsThirtyTwoBitIndices (width, height))
        {
            sampleRowAvx2 (pixels, width, height, xs, ys, out, count);
            return;
        }

        const auto* words = reinterpret_cast<const int*> (pixels);
        const __m256i lastOffset = _mm256_set1_epi32 (15);
        int i = 0;

        for (; i + 8 <= count; i += 8)
        {
            const __m256 x = _mm256_loadu_ps (xs + i), y = _mm256_loadu_ps (ys + i);
            const __m256i x0 = _mm256_cvttps_epi32 (x), y0 = _mm256_cvttps_epi32 (y);
            const int row = _mm256_cvtsi256_si32 (y0);
            const int base = std::clamp (_mm256_cvtsi256_si32 (x0) - 4, 0, width - 16);
            const __m256i offsets = _mm256_sub_epi32 (x0, _mm256_set1_epi32 (base));
            const __m256i rightOffsets = _mm256_add_epi32 (offsets, rightSteps (x0, width));
            const auto near = (__mmask8) (_mm256_cmpeq_epi32_mask (y0, _mm256_set1_epi32 (row))
                                          & _mm256_cmpge_epi32_mask (offsets, _mm256_setzero_si256())
                                          & _mm256_cmple_epi32_mask (rightOffsets, lastOffset));
            Corners corners;

            if (near == 0xff)
            {
                const int* top = words + (size_t) row * (size_t) width + base;
                const int* bottom = row < height - 1 ? top + width : top;
                const __m256i topLow = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (top));
                const __m256i topHigh = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (top + 8));
                const __m256i bottomLow = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bottom));
                const __m256i bottomHigh = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bottom + 8));
                corners = { _mm256_permutex2var_epi32 (topLow, offsets, topHigh), _mm256_permutex2var_epi32 (topLow, rightOffsets, topHigh),
                            _mm256_permutex2var_epi32 (bottomLow, offsets, bottomHigh), _mm256_permutex2var_epi32 (bottomLow, rightOffsets, bottomHigh) };
            }
            else
            {
                corners = gatheredCorners (words, width, height, x0, y0);
            }

            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), mixCorners (corners, x, y, x0, y0));
        }

        for (; i < count; ++i)
            out[i] = sampleBilinearClamped (pixels, width, height, xs[i], ys[i]);
    }

    /** clampIntoSize (below 0 or NaN to 0, at or beyond size to last) lane by lane. */
    VANTROKE_AVX2 __m256 clampIntoLanes (__m256 v, __m256 size, __m256 last) noexcept
    {
        v = _mm256_blendv_ps (_mm256_setzero_ps(), v, _mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GE_OQ));
        return _mm256_blendv_ps (v, last, _mm256_cmp_ps (v, size, _CMP_GE_OQ));
    }

    /** HeightDisplacement::rowPoints for a map as wide as the picture (each column reads
        its own height), eight columns per step with the same operations lane by lane.
        Returns how many columns it did.
    */
    __attribute__ ((target ("avx2"))) int rowPointsAvx2 (const float* heights, const float* columnTerm, float y, float rowTerm, float amount,
                                                         float mapWidth, float mapHeight, int width, int height, float* xs, float* ys) noexcept
    {
        const __m256 factor = _mm256_set1_ps (2.75f), amountLanes = _mm256_set1_ps (amount);
        const __m256 rowTermLanes = _mm256_set1_ps (rowTerm), yLanes = _mm256_set1_ps (y);
        const __m256 mapW = _mm256_set1_ps (mapWidth), mapH = _mm256_set1_ps (mapHeight);
        const __m256 mapLastX = _mm256_set1_ps (mapWidth - 1.0f), mapLastY = _mm256_set1_ps (mapHeight - 1.0f);
        const __m256 pictureW = _mm256_set1_ps ((float) width), pictureH = _mm256_set1_ps ((float) height);
        const __m256 lastX = _mm256_set1_ps ((float) (width - 1)), lastY = _mm256_set1_ps ((float) (height - 1));
        const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        int x = 0;

        for (; x + 8 <= width; x += 8)
        {
            const __m256 h = _mm256_loadu_ps (heights + x);
            const __m256 column = _mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (x), lanes));
            const __m256 shiftX = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (h, _mm256_loadu_ps (columnTerm + x)), factor), amountLanes);
            const __m256 shiftY = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (h, rowTermLanes), factor), amountLanes);
            const __m256 px = clampIntoLanes (clampIntoLanes (_mm256_sub_ps (column, shiftX), mapW, mapLastX), pictureW, lastX);
            const __m256 py = clampIntoLanes (clampIntoLanes (_mm256_sub_ps (yLanes, shiftY), mapH, mapLastY), pictureH, lastY);

            // The sampler's own clamp: min (v, size - 1).
            _mm256_storeu_ps (xs + x, _mm256_blendv_ps (lastX, px, _mm256_cmp_ps (px, lastX, _CMP_LT_OQ)));
            _mm256_storeu_ps (ys + x, _mm256_blendv_ps (lastY, py, _mm256_cmp_ps (py, lastY, _CMP_LT_OQ)));
        }

        return x;
    }
   #endif

    /** The per-call constants of displaceByHeight for a picture of w x h pixels: the
        map's centre terms per column and the map column each picture column reads.
    */
    struct HeightDisplacement
    {
        const SxHeightMap& map;
        float amount;
        int width, height;
        std::vector<float> columnTerm; // (x - cx) / cx, the same division as displaceByHeight
        std::vector<int> mapColumn; // clampedIndex (x, map width)

        HeightDisplacement (const SxHeightMap& heights, float displacementAmount, int w, int h)
            : map (heights), amount (displacementAmount), width (w), height (h), columnTerm ((size_t) w), mapColumn ((size_t) w)
        {
            const float cx = (float) map.width * 0.5f;

            for (int x = 0; x < w; ++x)
            {
                columnTerm[(size_t) x] = ((float) x - cx) / cx;
                mapColumn[(size_t) x] = clampedIndex ((float) x, map.width);
            }
        }

        /** The displaced, clamped sampling points of row y: displaceByHeight's
            arithmetic, then the picture's clamps, operation for operation.
        */
        void rowPoints (int y, float* xs, float* ys) const noexcept
        {
            const float cy = (float) map.height * 0.5f;
            const float rowTerm = ((float) y - cy) / cy;
            const float* heights = map.getLinePointer (clampedIndex ((float) y, map.height));
            const float mapWidth = (float) map.width, mapHeight = (float) map.height;
            const float mapLastX = (float) (map.width - 1), mapLastY = (float) (map.height - 1);
            const float pictureWidth = (float) width, pictureHeight = (float) height;
            const float lastX = (float) (width - 1), lastY = (float) (height - 1);

            // clampIntoSize: below 0 (or NaN) to 0, at or beyond the size to size - 1.
            auto clampInto = [] (float v, float size, float last)
            {
                v = v >= 0.0f ? v : 0.0f;
                return v >= size ? last : v;
            };

            int x = 0;

           #if VANTROKE_DISPLACE_AVX2
            if (map.width == width && useAvx2Displacement())
                x = rowPointsAvx2 (heights, columnTerm.data(), (float) y, rowTerm, amount, mapWidth, mapHeight, width, height, xs, ys);
           #endif

            for (; x < width; ++x)
            {
                const float h = heights[mapColumn[(size_t) x]];
                float px = (float) x - h * columnTerm[(size_t) x] * 2.75f * amount;
                float py = (float) y - h * rowTerm * 2.75f * amount;
                px = clampInto (clampInto (px, mapWidth, mapLastX), pictureWidth, lastX);
                py = clampInto (clampInto (py, mapHeight, mapLastY), pictureHeight, lastY);

                // The sampler's own clamp: min (v, size - 1).
                xs[x] = px < lastX ? px : lastX;
                ys[x] = py < lastY ? py : lastY;
            }
        }

        /** Row y of the picture, every pixel sampled bilinearly at its displaced point
            from source, which holds the picture's rows firstRow .. firstRow + rows - 1
            (w pixels each): every point of the row must fall within them.
        */
        void displaceRow (const uint32_t* source, int firstRow, int rows, uint32_t* out, int y, float* xs, float* ys) const noexcept
        {
            rowPoints (y, xs, ys);

            // A whole number at or below the point: the difference is exact, so the
            // fractions and the bytes are those of the whole picture.
            if (firstRow > 0)
                for (int x = 0; x < width; ++x)
                    ys[x] -= (float) firstRow;

           #if VANTROKE_DISPLACE_AVX2
            if (useAvx512Displacement())
            {
                sampleRowAvx512 (source, width, rows, xs, ys, out, width);
                return;
            }

            if (useAvx2Displacement())
            {
                sampleRowAvx2 (source, width, rows, xs, ys, out, width);
                return;
            }
           #endif

            for (int x = 0; x < width; ++x)
                out[x] = sampleBilinearClamped (source, width, rows, xs[x], ys[x]);
        }
    };

    /** Row by row, more rows than a displaced point can lie from its own row, for a
        picture of the map's size whose heights are all finite and at least 0 with an
        amount at least 0: then every point moves toward the middle row. Empty when
        that does not hold.
    */
    std::vector<int> displacementRowReaches (const SxHeightMap& map, float amount, int w, int h)
    {
        if (map.width != w || map.height != h || ! (amount >= 0.0f) || ! std::isfinite (amount))
            return {};

        std::vector<float> rowLargest ((size_t) h, 0.0f);
        std::vector<uint8_t> rowOutside ((size_t) h, 0);

        // A quick scan: a preview's map is read on the calling thread alone.
        parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                         {
            for (int y = rowBegin; y < rowEnd; ++y)
            {
                // From 0: a -0 never replaces it, so the zero's sign does not matter.
                const auto scan = scanHeightRow (map.getLinePointer (y), w);
                const float largest = scan.highest > 0.0f ? scan.highest : 0.0f;
                rowOutside[(size_t) y] = scan.negativeOrNaN || ! std::isfinite (largest) ? 1 : 0;
                rowLargest[(size_t) y] = largest;
            } }, (int64_t) 1 << 20);

        if (std::find (rowOutside.begin(), rowOutside.end(), (uint8_t) 1) != rowOutside.end())
            return {};

        // A row's offset is ((height * rowTerm) * 2.75) * amount, three roundings of at
        // most a relative 2^-24 each; the margin covers them and the bilinear pair.
        const double largest = (double) *std::max_element (rowLargest.begin(), rowLargest.end());
        const double bound = largest * 2.75 * (double) amount * (1.0 + 1.0e-6);

        if (! (bound < (double) h))
            return {};

        const float cy = (float) h * 0.5f;
        std::vector<int> reaches ((size_t) h);

        for (int y = 0; y < h; ++y)
            reaches[(size_t) y] = (int) std::ceil (bound * std::abs ((double) (((float) y - cy) / cy))) + 2;

        return reaches;
    }

    /** Displaces the picture in place without a copy of it. Points above the middle row
        move down and the rest up, so rows above it are done top down and the others
        bottom up, each band of rows on one thread: a row then reads only rows its band
        has not written yet (below the middle, the row under it too, with weight 0).
        Reads across a band's edge come from a buffer that holds those rows as they
        were, taken before any row is written.
    */
    void displaceInBands (SxImageRgbaBytes& image, const HeightDisplacement& displacement, const std::vector<int>& reaches)
    {
        const int w = image.width, h = image.height;
        const int threads = (int64_t) h * w < 65536 ? 1 : std::max (1, getNumCpusCached());
        const float cy = (float) h * 0.5f;
        int middle = 0; // the first row whose points move up

        while (middle < h && (float) middle < cy)
            ++middle;

        struct Band
        {
            int first, end;
            bool downward;              // above the middle: rows done top down
            int switchRow;              // from this row on (in the band's order) rows read the buffer
            int bufferFirst, bufferEnd; // the rows the buffer holds
            SxPixelBufferPtr<uint32_t> buffer;
        };

        std::vector<Band> bands;

        auto addBands = [&] (int from, int to, bool downward)
        {
            const int count = std::min (threads, to - from);

            for (int i = 0; i < count; ++i)
                bands.push_back ({ from + (int) ((int64_t) (to - from) * i / count), from + (int) ((int64_t) (to - from) * (i + 1) / count), downward, 0, 0, 0, {} });
        };

        addBands (0, middle, true);
        addBands (middle, h, false);

        for (auto& band : bands)
        {
            if (band.downward)
            {
                band.switchRow = band.end;
                int lastRead = band.end - 1;

                for (int y = band.first; y < band.end; ++y)
                {
                    const int reach = std::min (h - 1, y + reaches[(size_t) y]);
                    lastRead = std::max (lastRead, reach);

                    if (reach >= band.end)
                        band.switchRow = std::min (band.switchRow, y);
                }

                band.bufferFirst = band.switchRow;
                band.bufferEnd = lastRead + 1;
            }
            else
            {
                band.switchRow = band.first - 1;
                int firstRead = band.first;

                for (int y = band.first; y < band.end; ++y)
                {
                    const int reach = std::max (0, y - reaches[(size_t) y]);
                    firstRead = std::min (firstRead, reach);

                    if (reach < band.first)
                        band.switchRow = std::max (band.switchRow, y);
                }

                band.bufferFirst = firstRead;
                band.bufferEnd = band.switchRow + 1;
            }

            if (band.bufferEnd > band.bufferFirst)
                band.buffer.reset (static_cast<uint32_t*> (allocateUninitialisedPixelBuffer (w, band.bufferEnd - band.bufferFirst, 4)));
        }

        auto copyRows = [&] (const Band& band, int from, int to)
        {
            if (to > from)
                std::memcpy (band.buffer.get() + (size_t) (from - band.bufferFirst) * (size_t) w, image.getLinePointer (from), (size_t) (to - from) * (size_t) w * 4);
        };

        // The rows beyond each band's edge, before any band writes.
        int64_t edgeRows = 0;

        for (const auto& band : bands)
            edgeRows += band.downward ? band.bufferEnd - band.end : band.first - band.bufferFirst;

        parallelForRows ((int) bands.size(), (int64_t) w * edgeRows / (int64_t) bands.size(), [&] (int first, int last)
                         {
            for (int i = first; i < last; ++i)
            {
                const auto& band = bands[(size_t) i];

                if (band.downward)
                    copyRows (band, band.end, band.bufferEnd);
                else
                    copyRows (band, band.bufferFirst, band.first);
            } });

        std::atomic<int> nextBand { 0 };

        runParticipants (std::min (threads, (int) bands.size()), [&]
                         {
            std::vector<float> xs ((size_t) w), ys ((size_t) w);
            std::vector<uint32_t> out ((size_t) w);

            for (int i = nextBand++; i < (int) bands.size(); i = nextBand++)
            {
                const auto& band = bands[(size_t) i];
                const int count = band.end - band.first;

                for (int step = 0; step < count; ++step)
                {
                    if (step % 16 == 0 && SxParallelCancelScope::isCancelled())
                        return;

                    const int y = band.downward ? band.first + step : band.end - 1 - step;

                    // The band's own rows join the buffer while they are still unwritten.
                    if (y == band.switchRow)
                    {
                        if (band.downward)
                            copyRows (band, band.switchRow, band.end);
                        else
                            copyRows (band, band.first, band.switchRow + 1);
                    }

                    const bool fromBuffer = band.downward ? y >= band.switchRow : y <= band.switchRow;

                    if (fromBuffer)
                        displacement.displaceRow (band.buffer.get(), band.bufferFirst, band.bufferEnd - band.bufferFirst, out.data(), y, xs.data(), ys.data());
                    else
                        displacement.displaceRow (image.getLinePointer (0), 0, band.downward ? h : band.end, out.data(), y, xs.data(), ys.data());

                    std::memcpy (image.getLinePointer (y), out.data(), (size_t) w * 4);
                }
            } });
    }
} // namespace

void setHeightDisplacementPath (SxDisplacementPath path) noexcept
{
    displacementPathChoice.store ((int) path, std::memory_order_relaxed);
}

namespace
{
    // Below this a copy is cheap (a preview's comes from the kept buffers, already mapped).
    constexpr int64_t defaultInPlaceFrom = 2000000;
    std::atomic<int64_t> inPlaceFrom { defaultInPlaceFrom };
} // namespace

void setHeightDisplacementInPlaceFrom (int64_t pixels) noexcept
{
    inPlaceFrom.store (pixels < 0 ? defaultInPlaceFrom : pixels, std::memory_order_relaxed);
}

void applyHeightDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map, const SxMaterial& material)
{
    if (image.isEmpty() || ! hasHeights (map))
        return;

    const float amount = material.resolutionScale * material.heightDisplacement;
    const int w = image.width;
    const int h = image.height;
    const HeightDisplacement displacement (map, amount, w, h);

    // Every pixel reads the picture as it was: in place for a large picture whose points
    // all move toward the middle row, otherwise from a whole copy.
    if ((int64_t) w * h >= inPlaceFrom.load (std::memory_order_relaxed))
    {
        if (const auto reaches = displacementRowReaches (map, amount, w, h); ! reaches.empty())
        {
            displaceInBands (image, displacement, reaches);
            return;
        }
    }

    const SxPixelBufferPtr<uint32_t> source (static_cast<uint32_t*> (allocateUninitialisedPixelBuffer (w, h, 4)));

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     { std::memcpy (source.get() + (size_t) rowBegin * (size_t) w, image.getLinePointer (rowBegin), (size_t) (rowEnd - rowBegin) * (size_t) w * 4); });

    parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
                     {
        std::vector<float> xs ((size_t) w), ys ((size_t) w);

        for (int y = rowBegin; y < rowEnd; ++y)
            displacement.displaceRow (source.get(), 0, h, image.getLinePointer (y), y, xs.data(), ys.data()); });
}

void displaceByHeightAround (float& x, float& y, float centreX, float centreY,
                             const SxHeightMap& map, float amount) noexcept
{
    if (! hasHeights (map))
        return;

    const float h = heightUnder (map, x, y);
    const float newX = x - (x - centreX) / ((float) map.width * 0.5f) * h * 2.75f * amount;
    const float newY = y - (y - centreY) / ((float) map.height * 0.5f) * h * 2.75f * amount;

    x = clampIntoSize (newX, map.width);
    y = clampIntoSize (newY, map.height);
}

void perspectiveDisplaceBand (const SxImageRgbaBytes& source, SxImageRgbaBytes& image, const SxHeightMap& map,
                              const SxMaterial& material, const SxStrokePoint& centre, const SxBounds& band) noexcept
{
    jassert (&source != &image);

    if (image.isEmpty() || source.isEmpty())
        return;

    const float amount = (float) juce::jmax (image.width, image.height) / 1024.0f * material.heightDisplacement;
    const SxPixelArea pixels = pixelAreaOf (band, image.width, image.height);

    for (int y = pixels.top; y <= pixels.bottom; ++y)
    {
        uint32_t* row = image.getLinePointer (y);

        for (int x = pixels.left; x <= pixels.right; ++x)
        {
            float px = (float) x;
            float py = (float) y;
            displaceByHeightAround (px, py, centre.x, centre.y, map, amount);
            source.sampleAt (row[x], clampIntoSize (px, image.width), clampIntoSize (py, image.height), 1);
        }
    }
}

juce::Array<juce::Range<int>> getPerspectiveBands (int height, int numCpus)
{
    juce::Array<juce::Range<int>> bands;
    // Range holds first and last row (inclusive) as start and end.
    auto add = [&bands, height] (int first, int last)
    {
        bands.add ({ juce::jmax (0, first), juce::jmin (height - 1, last) });
    };

    if (numCpus < 2)
    {
        add (0, height - 1);
    }
    else if (numCpus == 2)
    {
        const int h2 = height / 2;
        add (0, h2 - 1);
        add (h2, height - 1);
    }
    else
    {
        const int q = height / 4;
        add (0, q - 1);
        add (q, 2 * q - 2);
        add (2 * q - 1, 3 * q - 3);
        add (3 * q - 2, height - 1);
    }

    return bands;
}

void applyPerspectiveDisplacement (SxImageRgbaBytes& image, const SxHeightMap& map,
                                   const SxMaterial& material, const SxStrokePoint& centre)
{
    if (image.isEmpty() || ! hasHeights (map))
        return;

    const auto copy = image.clone();
    const auto bands = getPerspectiveBands (image.height, getNumCpusCached());

    auto boundsOf = [&image] (juce::Range<int> rows)
    {
        return SxBounds { 0.0f, (float) rows.getStart(), (float) (image.width - 1), (float) rows.getEnd() };
    };

    std::vector<std::unique_ptr<PerspectiveThread>> threads;

    for (int i = 0; i < bands.size() - 1; ++i)
    {
        if (bands[i].getEnd() < bands[i].getStart())
            continue;

        threads.push_back (std::make_unique<PerspectiveThread> (image, *copy, map, material, centre, boundsOf (bands[i])));

        // Without a thread the band is done here, so the picture is complete either way.
        if (! threads.back()->startThread())
        {
            threads.back()->run();
            threads.pop_back();
        }
    }

    perspectiveDisplaceBand (*copy, image, map, material, centre, boundsOf (bands.getLast()));

    for (auto& thread : threads)
        thread->waitForThreadToExit (-1);
}

//==============================================================================
PerspectiveThread::PerspectiveThread (SxImageRgbaBytes& destinationImage, const SxImageRgbaBytes& sourceImage,
                                      const SxHeightMap& map, const SxMaterial& surface,
                                      const SxStrokePoint& centrePoint, const SxBounds& rows)
    : juce::Thread ("PerspectiveThread"),
      destination (destinationImage),
      source (sourceImage),
      heightMap (map),
      material (surface),
      centre (centrePoint),
      band (rows)
{
}

void PerspectiveThread::run()
{
    perspectiveDisplaceBand (source, destination, heightMap, material, centre, band);
}

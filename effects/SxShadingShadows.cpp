#include "effects/SxShading.h"

#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageKernels.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelBuffer.h"
#include "effects/SxShadingKernel.h"
#include "effects/SxShadingOps.h"
#include "filters/SxBoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTROKE_SHADOW_AVX2 1
#endif

namespace
{

    SxBounds unionOf (const SxBounds& a, const SxBounds& b) noexcept
    {
        if (a == SxBounds::empty())
            return b;

        if (b == SxBounds::empty())
            return a;

        return { std::min (a.left, b.left), std::min (a.top, b.top), std::max (a.right, b.right), std::max (a.bottom, b.bottom) };
    }

    /** A widening in whole pixels: amount truncated, NaN as 0, kept within the range
        where float boxes still count single pixels.
    */
    inline float wholePixels (float amount) noexcept
    {
        return (float) truncLimited (amount, -(1 << 24), 1 << 24);
    }

    void widen (SxBounds& b, float amount) noexcept
    {
        b.left -= amount;
        b.top -= amount;
        b.right += amount;
        b.bottom += amount;
    }

    /** Angle of a light's azimuth, in radians, with the float pi of the lighting. */
    inline float azimuthAngle (const SxLight& light) noexcept
    {
        return light.lightDirection.azimuth * 2.0f * sxLightingPi;
    }

    /** The shadow colour drawn with the given alpha. */
    inline uint32_t withAlpha (uint32_t colour, uint32_t alpha) noexcept
    {
        return (colour & ~0xffu) | (alpha & 0xffu);
    }

    /** A picture pixel put in front of its shadow; with a caller's paper mask its alpha
        is first scaled by the paper's coverage p.
    */
    inline uint32_t inFrontOfShadow (uint32_t pixel, uint32_t p, bool scaleByPaper, uint32_t shadow) noexcept
    {
        if (scaleByPaper)
            pixel = withAlpha (pixel, div255 (pixelAlpha (pixel) * p));

        return drawOverShadow (pixel, shadow);
    }

    /** Where a light throws shadows: the slope and the azimuth's cosine and sine. */
    struct ShadowDirection
    {
        explicit ShadowDirection (const SxLight& light) noexcept
            : slope (SxShading::shadowSlope (light)),
              cosA (std::cos (azimuthAngle (light))),
              sinA (std::sin (azimuthAngle (light)))
        {
        }

        float slope, cosA, sinA;
    };

    /** The box of filled shadow-mask pixels, right and bottom exclusive. */
    struct ProjectedBox
    {
        int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
        int right = std::numeric_limits<int>::min(), bottom = std::numeric_limits<int>::min();

        bool isEmpty() const noexcept { return right <= left || bottom <= top; }

        void include (int l, int t, int r, int b) noexcept
        {
            left = std::min (left, l);
            top = std::min (top, t);
            right = std::max (right, r);
            bottom = std::max (bottom, b);
        }

        void include (const ProjectedBox& other) noexcept
        {
            if (! other.isEmpty())
                include (other.left, other.top, other.right, other.bottom);
        }
    };

#if VANTROKE_SHADOW_AVX2
    /** truncLimited lane by lane. */
    __attribute__ ((target ("avx2"))) inline __m256i truncLimitedAvx2 (__m256 v, int lo, int hi) noexcept
    {
        __m256i r = _mm256_cvttps_epi32 (v);
        r = _mm256_blendv_epi8 (r, _mm256_set1_epi32 (hi), _mm256_castps_si256 (_mm256_cmp_ps (v, _mm256_set1_ps ((float) hi), _CMP_GE_OQ)));
        return _mm256_blendv_epi8 (r, _mm256_set1_epi32 (lo), _mm256_castps_si256 (_mm256_cmp_ps (v, _mm256_set1_ps ((float) lo), _CMP_NGT_UQ)));
    }

    /** std::min ({ a, b, c }) and std::max ({ a, b, c }) lane by lane: the first of equal
        or unordered values wins, as the scalar scan keeps its first candidate.
    */
    __attribute__ ((target ("avx2"))) inline __m256 firstMinimum (__m256 a, __m256 b, __m256 c) noexcept
    {
        return _mm256_min_ps (c, _mm256_min_ps (b, a));
    }

    __attribute__ ((target ("avx2"))) inline __m256 firstMaximum (__m256 a, __m256 b, __m256 c) noexcept
    {
        return _mm256_max_ps (c, _mm256_max_ps (b, a));
    }

    /** Eight paper bytes from p widened to lanes. */
    __attribute__ ((target ("avx2"))) inline __m256i bytesAt (const uint8_t* p) noexcept
    {
        return _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)));
    }

    /** The union of half-open index ranges lane by lane, starting from the first range:
        its lowest begin and highest end over the non-empty ranges (had: there was one,
        else begin and end mean nothing), and gap where a range neither touched nor
        overlapped the union before it, so the union is not one range.
    */
    struct LaneRanges
    {
        __attribute__ ((target ("avx2"))) LaneRanges (__m256i b, __m256i e) noexcept
            : begin (b), end (e), had (_mm256_cmpgt_epi32 (e, b)), gap (_mm256_setzero_si256())
        {
        }

        __m256i begin, end, had, gap;

        __attribute__ ((target ("avx2"))) void add (__m256i b, __m256i e) noexcept
        {
            const __m256i nonEmpty = _mm256_cmpgt_epi32 (e, b);
            const __m256i apart = _mm256_or_si256 (_mm256_cmpgt_epi32 (b, end), _mm256_cmpgt_epi32 (begin, e));
            gap = _mm256_or_si256 (gap, _mm256_and_si256 (_mm256_and_si256 (nonEmpty, had), apart));
            const __m256i joinedBegin = _mm256_blendv_epi8 (b, _mm256_min_epi32 (begin, b), had);
            const __m256i joinedEnd = _mm256_blendv_epi8 (e, _mm256_max_epi32 (end, e), had);
            begin = _mm256_blendv_epi8 (begin, joinedBegin, nonEmpty);
            end = _mm256_blendv_epi8 (end, joinedEnd, nonEmpty);
            had = _mm256_or_si256 (had, nonEmpty);
        }
    };

    /** The range of mask indices that three projected coordinates span, lane by lane as
        the scalar projection clamps it: begin within lo..hi, end within lo + 1..hi + 1.
    */
    __attribute__ ((target ("avx2"))) inline void spanOf (__m256 a, __m256 b, __m256 c, int lo, int hi, __m256i& begin, __m256i& end) noexcept
    {
        begin = truncLimitedAvx2 (firstMinimum (a, b, c), lo, hi);
        end = _mm256_add_epi32 (truncLimitedAvx2 (firstMaximum (a, b, c), lo - 1, hi), _mm256_set1_epi32 (1));
    }

    /** Raises the bytes begin..end - 1 of a mask row to at least value; a run of up to 16
        bytes with 16 bytes of room from its start takes one step (the bytes around it
        are written back unchanged, so room must not reach another thread's row).
    */
    __attribute__ ((target ("avx2"))) inline void raiseBytes (uint8_t* row, int begin, int end, int room, uint8_t value) noexcept
    {
        if (end - begin <= 16 && begin + 16 <= room)
        {
            auto* at = reinterpret_cast<__m128i*> (row + begin);
            const __m128i inside = _mm_cmpgt_epi8 (_mm_set1_epi8 ((char) (end - begin)),
                                                   _mm_setr_epi8 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
            _mm_storeu_si128 (at, _mm_max_epu8 (_mm_loadu_si128 (at), _mm_and_si128 (inside, _mm_set1_epi8 ((char) value))));
            return;
        }

        for (int x = begin; x < end; ++x)
            row[x] = std::max (row[x], value);
    }
#endif

    /** The rows of a shadow mask being filled: the whole mask, or a ring of rows that a
        band reuses as its projection moves down (row r lives in slot r & slotMask, so a
        ring holds any slotMask + 1 consecutive rows). width and height are the whole
        mask's.
    */
    struct MaskRows
    {
        uint8_t* base;
        size_t stride;
        int slotMask;
        int width, height;
        int room;   // bytes a row may be written from its start

        uint8_t* row (int r) const noexcept { return base + (size_t) (r & slotMask) * stride; }
    };

    /** How one light throws the paper's shape onto the supersampled shadow mask: a point
        (X, Y) at height h lands at (X - dx1 - h dx2, Y - dy1 - h dy2).
    */
    struct ShadowProjection
    {
        static constexpr int maxFactor = 3; // the supersampling factor is 1, 2 or 3

        int s;
        float dx1, dy1, dx2, dy2;

        /** Up to maxFactor half-open index ranges; a range that starts inside or right
            after the previous one joins it, so a pixel's ranges are usually one.
        */
        struct Ranges
        {
            int begin[maxFactor], end[maxFactor];
            int count = 0;
            int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();

            bool isEmpty() const noexcept { return count == 0; }

            void add (int b, int e) noexcept
            {
                if (e <= b)
                    return;

                lowest = std::min (lowest, b);
                highest = std::max (highest, e);

                if (count > 0 && b >= begin[count - 1] && b <= end[count - 1])
                {
                    end[count - 1] = std::max (end[count - 1], e);
                    return;
                }

                begin[count] = b;
                end[count] = e;
                ++count;
            }
        };

        struct Reach { float low, high; bool isFinite; };

        /** How far up (low) and down (high) of its own row a point of any height in the
            map's range can land.
        */
        Reach verticalReach (const SxStrokePoint& heightRange) const noexcept
        {
            const float a = -dy1 - heightRange.x * dy2;
            const float b = -dy1 - heightRange.y * dy2;
            const float low = std::min (a, b);
            const float high = std::max (a, b);
            return { low, high, std::isfinite (low) && std::isfinite (high) };
        }

        /** The first source row whose points can land in mask rows from rowBegin on, and
            the last that can land above rowEnd, within the working rows.
        */
        static int firstSourceRow (const Reach& reach, const SxPixelArea& work, int rowBegin) noexcept
        {
            return reach.isFinite && rowBegin > 0 ? truncLimited ((float) rowBegin - reach.high - 2.0f, work.top, work.bottom + 1)
                                                  : work.top;
        }

        static int lastSourceRow (const Reach& reach, const SxPixelArea& work, int rowEnd, int maskHeight) noexcept
        {
            return reach.isFinite && rowEnd < maskHeight ? truncLimited ((float) rowEnd - reach.low + 2.0f, work.top - 1, work.bottom)
                                                         : work.bottom;
        }

        /** Fills the shadow mask from the source rows first..last (columns left..right),
            writing only mask rows rowBegin..rowEnd - 1, and grows box by what it filled.

            The s x s points of one paper pixel share its coverage and heights, so a point's
            columns depend only on its own column and its rows only on its own row: the
            boxes of a pixel's points together cover exactly the union of their column
            ranges times the union of their row ranges, which is filled once per pixel.
        */
        void fill (const MaskRows& shadowMask, const SxImageAlphaByte& paper, const SxHeightMap& map,
                   int left, int right, int first, int last, int rowBegin, int rowEnd, ProjectedBox& box) const noexcept
        {
            if (first > last || left > right || s < 1 || s > maxFactor)
                return;

            for (int sy = first / s; sy <= last / s; ++sy)
            {
                const int firstY = std::max (first, sy * s);
                const int numY = std::min (last, sy * s + s - 1) - firstY + 1;
                const int ru = std::max (sy - 1, 0);
                const uint8_t* paperRow = paper.getLinePointer (sy);
                const uint8_t* paperAbove = paper.getLinePointer (ru);
                const float* heights = map.getLinePointer (sy);
                const float* heightsAbove = map.getLinePointer (ru);
                float baseY[maxFactor];

                for (int j = 0; j < numY; ++j)
                    baseY[j] = (float) (firstY + j) - dy1;

                int sx = left / s;

#if VANTROKE_SHADOW_AVX2
                // The boxes of eight pixels whose points are all taken are worked out at
                // once (column 0 reads itself as its left neighbour and a pixel cut by the
                // working box has fewer points, so both stay below).
                if (numY == s && activeSimdPath() >= SxSimdPath::avx2)
                {
                    for (; sx <= right / s && (sx == 0 || sx * s < left); ++sx)
                        fillPixel (shadowMask, paperRow, paperAbove, heights, heightsAbove, baseY, numY, left, right, rowBegin, rowEnd, sx, box);

                    const auto row = s == 1 ? &ShadowProjection::fillRowAvx2<1> : s == 2 ? &ShadowProjection::fillRowAvx2<2> : &ShadowProjection::fillRowAvx2<3>;
                    sx = (this->*row) (shadowMask, paperRow, paperAbove, heights, heightsAbove, baseY, left, right, rowBegin, rowEnd, sx, box);
                }
#endif

                for (; sx <= right / s; ++sx)
                    fillPixel (shadowMask, paperRow, paperAbove, heights, heightsAbove, baseY, numY, left, right, rowBegin, rowEnd, sx, box);
            }
        }

        /** Fills the boxes of the points of paper pixel sx of a paper row: numY point rows
            (baseY[j] is the row's coordinate minus dy1), its columns within left..right.
        */
        void fillPixel (const MaskRows& shadowMask, const uint8_t* paperRow, const uint8_t* paperAbove, const float* heights, const float* heightsAbove, const float* baseY, int numY, int left, int right, int rowBegin, int rowEnd, int sx, ProjectedBox& box) const noexcept
        {
            const int sw = shadowMask.width;
            const int sh = shadowMask.height;
            const uint8_t m = paperRow[sx];

            if (m == 0)
                return;

            const int firstX = std::max (left, sx * s);
            const int numX = std::min (right, sx * s + s - 1) - firstX + 1;
            const int cl = std::max (sx - 1, 0);
            const float hc = heights[sx];
            const float hu = paperAbove[sx] == 0 ? hc : heightsAbove[sx];
            const float hl = paperAbove[cl] == 0 ? hc : heightsAbove[cl];
            const float offX[3] = { hc * dx2, hu * dx2, hl * dx2 };
            const float offY[3] = { hc * dy2, hu * dy2, hl * dy2 };
            Ranges columns, rows;

            // Rows first: the source rows a band reads around its own rows mostly
            // land outside it, and then their columns are never needed.
            for (int j = 0; j < numY; ++j)
            {
                const float py[3] = { baseY[j] - offY[0], baseY[j] - offY[1], baseY[j] - offY[2] };
                rows.add (std::max (rowBegin, truncLimited (std::min ({ py[0], py[1], py[2] }), 0, sh - 1)),
                          std::min (rowEnd, truncLimited (std::max ({ py[0], py[1], py[2] }), -1, sh - 1) + 1));
            }

            if (rows.isEmpty())
                return;

            for (int i = 0; i < numX; ++i)
            {
                const float baseX = (float) (firstX + i) - dx1;
                const float px[3] = { baseX - offX[0], baseX - offX[1], baseX - offX[2] };
                columns.add (truncLimited (std::min ({ px[0], px[1], px[2] }), 0, sw - 1),
                             truncLimited (std::max ({ px[0], px[1], px[2] }), -1, sw - 1) + 1);
            }

            if (columns.isEmpty())
                return;

            for (int r = 0; r < rows.count; ++r)
                for (int fy = rows.begin[r]; fy < rows.end[r]; ++fy)
                {
                    uint8_t* row = shadowMask.row (fy);

                    for (int c = 0; c < columns.count; ++c)
                        for (int fx = columns.begin[c]; fx < columns.end[c]; ++fx)
                            row[fx] = std::max (row[fx], m);
                }

            box.include (columns.lowest, rows.lowest, columns.highest, rows.highest);
        }

#if VANTROKE_SHADOW_AVX2
        /** fillPixel for the pixels sx.. (sx >= 1, sx * s >= left, all s point rows taken,
            S = s) of a paper row, eight at a time: the row and column ranges lane by lane with the
            scalar steps, joined into one box per pixel; a pixel whose ranges leave a gap
            goes to fillPixel. Returns the first pixel it left.
        */
        template <int S>
        __attribute__ ((target ("avx2"))) int fillRowAvx2 (const MaskRows& shadowMask, const uint8_t* paperRow, const uint8_t* paperAbove, const float* heights, const float* heightsAbove, const float* baseY, int left, int right, int rowBegin, int rowEnd, int sx, ProjectedBox& box) const noexcept
        {
            const int sw = shadowMask.width;
            const int sh = shadowMask.height;
            const __m256 vdx2 = _mm256_set1_ps (dx2), vdy2 = _mm256_set1_ps (dy2), vdx1 = _mm256_set1_ps (dx1);
            const __m256i zero = _mm256_setzero_si256();
            const __m256i laneColumns = _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (S));
            const __m256i first = _mm256_set1_epi32 (rowBegin), end = _mm256_set1_epi32 (rowEnd);
            const __m256i lowest = _mm256_set1_epi32 (std::numeric_limits<int>::min());
            const __m256i highest = _mm256_set1_epi32 (std::numeric_limits<int>::max());

            // The box the whole lanes fill, lane by lane in registers: the box in memory
            // would be reloaded after every mask byte written (bytes may alias it).
            __m256i boxLeft = highest, boxTop = highest, boxRight = lowest, boxBottom = lowest;

            for (; (sx + 8) * S - 1 <= right; sx += 8)
            {
                const __m256i m = bytesAt (paperRow + sx);
                const __m256i covered = _mm256_cmpgt_epi32 (m, zero);

                if (_mm256_testz_si256 (covered, covered))
                    continue;

                const __m256 hc = _mm256_loadu_ps (heights + sx);
                const __m256 hu = _mm256_blendv_ps (_mm256_loadu_ps (heightsAbove + sx), hc, _mm256_castsi256_ps (_mm256_cmpeq_epi32 (bytesAt (paperAbove + sx), zero)));
                const __m256 hl = _mm256_blendv_ps (_mm256_loadu_ps (heightsAbove + sx - 1), hc, _mm256_castsi256_ps (_mm256_cmpeq_epi32 (bytesAt (paperAbove + sx - 1), zero)));
                const __m256 offY[3] = { _mm256_mul_ps (hc, vdy2), _mm256_mul_ps (hu, vdy2), _mm256_mul_ps (hl, vdy2) };
                const __m256 offX[3] = { _mm256_mul_ps (hc, vdx2), _mm256_mul_ps (hu, vdx2), _mm256_mul_ps (hl, vdx2) };
                // Rows first: the source rows a band reads around its own rows mostly
                // land outside it, and then their columns are never needed.
                const auto rowRange = [&] (int j) __attribute__ ((target ("avx2")))
                {
                    const __m256 by = _mm256_set1_ps (baseY[j]);
                    __m256i b, e;
                    spanOf (_mm256_sub_ps (by, offY[0]), _mm256_sub_ps (by, offY[1]), _mm256_sub_ps (by, offY[2]), 0, sh - 1, b, e);
                    return std::pair (_mm256_max_epi32 (first, b), _mm256_min_epi32 (end, e));
                };

                const __m256i pixelColumns = _mm256_add_epi32 (_mm256_set1_epi32 (sx * S), laneColumns);
                const auto columnRange = [&] (int i) __attribute__ ((target ("avx2")))
                {
                    const __m256 bx = _mm256_sub_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (pixelColumns, _mm256_set1_epi32 (i))), vdx1);
                    __m256i b, e;
                    spanOf (_mm256_sub_ps (bx, offX[0]), _mm256_sub_ps (bx, offX[1]), _mm256_sub_ps (bx, offX[2]), 0, sw - 1, b, e);
                    return std::pair (b, e);
                };

                const auto [rowBegin0, rowEnd0] = rowRange (0);
                LaneRanges rows (rowBegin0, rowEnd0);

                for (int j = 1; j < S; ++j)
                {
                    const auto [b, e] = rowRange (j);
                    rows.add (b, e);
                }

                if (_mm256_testz_si256 (covered, rows.had))
                    continue;

                const auto [columnBegin0, columnEnd0] = columnRange (0);
                LaneRanges columns (columnBegin0, columnEnd0);

                for (int i = 1; i < S; ++i)
                {
                    const auto [b, e] = columnRange (i);
                    columns.add (b, e);
                }

                const __m256i live = _mm256_and_si256 (covered, _mm256_and_si256 (rows.had, columns.had));
                const int liveLanes = _mm256_movemask_ps (_mm256_castsi256_ps (live));

                if (liveLanes == 0)
                    continue;

                const __m256i gaps = _mm256_or_si256 (rows.gap, columns.gap);
                const int gapLanes = _mm256_movemask_ps (_mm256_castsi256_ps (gaps));
                const __m256i whole = _mm256_andnot_si256 (gaps, live);
                boxLeft = _mm256_min_epi32 (boxLeft, _mm256_blendv_epi8 (highest, columns.begin, whole));
                boxTop = _mm256_min_epi32 (boxTop, _mm256_blendv_epi8 (highest, rows.begin, whole));
                boxRight = _mm256_max_epi32 (boxRight, _mm256_blendv_epi8 (lowest, columns.end, whole));
                boxBottom = _mm256_max_epi32 (boxBottom, _mm256_blendv_epi8 (lowest, rows.end, whole));
                alignas (32) int values[8], top[8], bottom[8], leftEdge[8], rightEdge[8];
                _mm256_store_si256 (reinterpret_cast<__m256i*> (values), m);
                _mm256_store_si256 (reinterpret_cast<__m256i*> (top), rows.begin);
                _mm256_store_si256 (reinterpret_cast<__m256i*> (bottom), rows.end);
                _mm256_store_si256 (reinterpret_cast<__m256i*> (leftEdge), columns.begin);
                _mm256_store_si256 (reinterpret_cast<__m256i*> (rightEdge), columns.end);

                for (int lane = 0; lane < 8; ++lane)
                {
                    if ((liveLanes >> lane & 1) == 0)
                        continue;

                    if ((gapLanes >> lane & 1) != 0)
                    {
                        fillPixel (shadowMask, paperRow, paperAbove, heights, heightsAbove, baseY, S, left, right, rowBegin, rowEnd, sx + lane, box);
                        continue;
                    }

                    const auto value = (uint8_t) values[lane];

                    for (int fy = top[lane]; fy < bottom[lane]; ++fy)
                    {
                        uint8_t* row = shadowMask.row (fy);

                        // Supersampled boxes are a few bytes wide; unsampled ones one or two.
                        if constexpr (S > 1)
                            raiseBytes (row, leftEdge[lane], rightEdge[lane], shadowMask.room, value);
                        else
                            for (int fx = leftEdge[lane]; fx < rightEdge[lane]; ++fx)
                                row[fx] = std::max (row[fx], value);
                    }
                }
            }

            alignas (32) int lefts[8], tops[8], rights[8], bottoms[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (lefts), boxLeft);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (tops), boxTop);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (rights), boxRight);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (bottoms), boxBottom);

            // A lane that filled nothing holds the extremes, which change no box.
            for (int lane = 0; lane < 8; ++lane)
                box.include (lefts[lane], tops[lane], rights[lane], bottoms[lane]);

            return sx;
        }
#endif
    };

    /** A ring of mask rows for one band: enough consecutive rows for every row that the
        points of one source row can reach and for the tallest reduced row's span, or the
        whole band where that is no less.
    */
    struct MaskRing
    {
        MaskRing (int width, int height, int bandRows, int rowsNeeded)
        {
            int slots = 1;

            while (slots < std::min (bandRows, rowsNeeded))
                slots <<= 1;

            stride = (size_t) width + 16;
            buffer.reset (new uint8_t[stride * (size_t) slots]);
            rows = { buffer.get(), stride, slots - 1, width, height, (int) stride };
        }

        int slots() const noexcept { return rows.slotMask + 1; }

        std::unique_ptr<uint8_t[]> buffer;
        size_t stride = 0;
        MaskRows rows {};
    };

    /** What SxImageAlphaByte::drawImage with quality 3 makes of the whole shadow mask
        reduced to the paper's size, without holding that mask: each band of reduced rows
        projects the source rows that reach it, in order, into a ring of mask rows, and
        averages a reduced row as soon as no later source row can reach its span.
    */
    void projectReduced (SxImageAlphaByte& reduced, const SxImageAlphaByte& paper, const SxHeightMap& map,
                         const ShadowProjection& projection, const SxPixelArea& work, const ShadowProjection::Reach& reach,
                         ProjectedBox& box)
    {
        using namespace SxImageKernels;
        const int w = reduced.width, h = reduced.height, s = projection.s;
        const int sw = w * s, sh = h * s;
        const auto columns = makeAreaSpans (0, w - 1, 0.0f, (float) w, 0.0f, (float) sw, sw);
        const auto rows = makeAreaSpans (0, h - 1, 0.0f, (float) h, 0.0f, (float) sh, sh);
        std::mutex boxLock;

        parallelForRows (h, (int64_t) sw * s, [&] (int yBegin, int yEnd)
        {
            int maskBegin = yBegin == 0 ? 0 : sh, maskEnd = yEnd == h ? sh : 0, tallest = 1;

            for (int y = yBegin; y < yEnd; ++y)
            {
                maskBegin = std::min (maskBegin, rows[(size_t) y].inBegin);
                maskEnd = std::max (maskEnd, rows[(size_t) y].inEnd);
                tallest = std::max (tallest, rows[(size_t) y].inEnd - rows[(size_t) y].inBegin);
            }

            const int bandRows = std::max (1, maskEnd - maskBegin);
            const float spread = reach.high - reach.low + (float) (tallest + 3 * s + 16);
            const MaskRing ring (sw, sh, bandRows, reach.isFinite && spread < (float) bandRows ? (int) spread + 1 : bandRows);
            const int slots = ring.slots();

            AreaAverager<uint8_t, uint32_t> averager (columns, sw);
            int low = maskBegin, cleared = maskBegin;
            const auto clearUpTo = [&] (int end)
            {
                for (; cleared < end; ++cleared)
                    std::memset (ring.rows.row (cleared), 0, ring.stride);
            };

            // A reduced row's span stays in the ring until it is averaged: the ring then
            // moves on to the next row's span.
            int y = yBegin;
            const auto reduceRow = [&]
            {
                low = std::max (low, rows[(size_t) y].inBegin);
                clearUpTo (std::min (maskEnd, low + slots));
                averager.averageRow (reduced.getLinePointer (y), ring.rows, rows[(size_t) y]);
                ++y;
            };

            clearUpTo (std::min (maskEnd, low + slots));
            const int first = ShadowProjection::firstSourceRow (reach, work, maskBegin);
            const int last = ShadowProjection::lastSourceRow (reach, work, maskEnd, sh);
            ProjectedBox bandBox;

            for (int sy = first / s; first <= last && sy <= last / s; ++sy)
            {
                const int rowLast = std::min (last, sy * s + s - 1);
                projection.fill (ring.rows, paper, map, work.left, work.right, std::max (first, sy * s), rowLast,
                                 low, std::min (maskEnd, low + slots), bandBox);

                while (y < yEnd && ShadowProjection::lastSourceRow (reach, work, rows[(size_t) y].inEnd, sh) <= rowLast)
                    reduceRow();
            }

            while (y < yEnd)
                reduceRow();

            const std::lock_guard<std::mutex> hold (boxLock);
            box.include (bandBox);
        });
    }
}

//==============================================================================
float SxShading::shadowSlope (const SxLight& light) noexcept
{
    const float lower = std::max (light.lightElevationLowerModifier, 0.35f);
    const float el = lower + (light.lightElevationUpperModifier - lower) * light.lightDirection.elevation;
    const float t = std::tan ((1.0f - el) * sxLightingPi / 2.0f);

    // Low lights are capped at ten times the height; settings beyond the range (or NaN)
    // must not throw a shadow across the whole picture the other way either.
    return std::isnan (t) ? 0.0f : juce::jlimit (-10.0f, 10.0f, t);
}

void SxShading::applyShadowOffset (SxStrokePoint& point, float distance, float lightIndex) const noexcept
{
    if (const auto* light = lightForIndex (lightIndex))
    {
        const ShadowDirection way (*light);
        point.x = way.slope * distance * way.cosA - point.x;
        point.y = way.slope * distance * way.sinA - point.y;
    }
}

void SxShading::subtractShadowOffset (SxStrokePoint& point, float distance, float lightIndex) const noexcept
{
    if (const auto* light = lightForIndex (lightIndex))
    {
        const ShadowDirection way (*light);
        point.x = point.x - way.slope * distance * way.cosA;
        point.y = point.y - way.slope * distance * way.sinA;
    }
}

//==============================================================================
void SxShading::renderShadowsForImage (SxImageRgbaBytes& target, const SxHeightMap& map, const SxBounds* area,
                                       float renderScale, float reliefFactor)
{
    renderShadows (target, nullptr, map, area, renderScale, reliefFactor, true);
}

void SxShading::renderShadows (SxImageRgbaBytes& target, const SxImageAlphaByte* paperMask, const SxHeightMap& map,
                               const SxBounds* area, float scale, float reliefFactor, bool allowSupersampling)
{
    if (target.isEmpty() || lights.isEmpty())
        return;

    const int w = target.width;
    const int h = target.height;
    const bool sizesMatch = map.data != nullptr && map.width == w && map.height == h
                            && (paperMask == nullptr || (paperMask->width == w && paperMask->height == h
                                                         && paperMask->pixels != nullptr));

    // The map and the paper mask describe the target pixel for pixel.
    jassert (sizesMatch);

    if (! sizesMatch)
        return;

    // 1. The area, limited to the target.
    const SxBounds whole { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) };
    SxBounds box = area != nullptr ? *area : whole;
    box.clipTo (whole);
    const SxPixelArea areaPixels = pixelAreaOf (box, w, h);

    if (areaPixels.isEmpty())
        return;

    const int x0 = areaPixels.left;
    const int y0 = areaPixels.top;
    const int areaWidth = areaPixels.right - x0 + 1;
    const int areaHeight = areaPixels.bottom - y0 + 1;

    // 2. Supersampling only where the blur is too small to hide one-pixel steps.
    float smallestBlur = std::numeric_limits<float>::max();

    for (const auto* light : lights)
        smallestBlur = std::min (smallestBlur, (light->shadowRadius * 0.85f + 3.0f) * scale);

    int s = scale > 2.0f ? 2 : 3;

    if (! (smallestBlur <= 7.0f) || ! allowSupersampling)
        s = 1;

    // 3. and 4.
    const bool severalLights = lights.size() > 1;
    std::unique_ptr<SxImageRgbaBytes> accumulator;

    if (severalLights)
        accumulator = std::make_unique<SxImageRgbaBytes> (areaWidth, areaHeight);

    std::unique_ptr<SxImageAlphaByte> ownMask;

    if (paperMask == nullptr)
    {
        ownMask = std::make_unique<SxImageAlphaByte>();
        copyAlphaFrom (*ownMask, target);
    }

    const SxImageAlphaByte& paper = paperMask != nullptr ? *paperMask : *ownMask;
    const bool scalePaperAlpha = paperMask != nullptr;

    // 5.
    const SxStrokePoint heightRange = getHeightMapRange (map);
    SxBounds unionBox = SxBounds::empty();
    const int sw = w * s;
    const int sh = h * s;

    // Without supersampling the projection is the mask itself, each band clearing its own
    // rows on its own thread; supersampled masks are reduced band by band as they fill.
    SxImageAlphaByte projected;

    if (s == 1)
        projected.replacePixels (static_cast<uint8_t*> (allocateUninitialisedPixelBuffer (w, h, 1)), w, h);
    else
        projected.replacePixels (static_cast<uint8_t*> (allocatePixelBuffer (w, h, 1)), w, h);

    SxImageAlphaByte blurred (w, h);

    // 6.
    for (const auto* light : lights)
    {
        const uint32_t shadowAlpha = (uint32_t) truncToByte (light->shadowStrength * 255.0f);
        const uint32_t shadowColour = withAlpha (light->shadowColor, shadowAlpha);
        const float blur = (light->shadowRadius * 0.85f + 3.0f) * scale;
        const ShadowDirection way (*light);
        const float t = way.slope;
        const float dx1 = t * scale * light->shadowHeight * (float) s * way.cosA;
        const float dy1 = t * scale * light->shadowHeight * (float) s * way.sinA;
        const float dx2 = reliefFactor * 10.0f * scale * 0.35f * t * (float) s * way.cosA;
        const float dy2 = reliefFactor * 10.0f * scale * 0.35f * t * (float) s * way.sinA;

        SxBounds working { box.left * (float) s, box.top * (float) s, box.right * (float) s, box.bottom * (float) s };
        widen (working, wholePixels ((blur + 20.0f) * 3.0f * (float) s));
        working.clipTo ({ 0.0f, 0.0f, (float) (sw - 1), (float) (sh - 1) });
        const SxPixelArea workPixels = working.isEmpty() ? SxPixelArea { 0, 0, sw - 1, sh - 1 } : pixelAreaOf (working, sw, sh);

        // 6.4 Project every covered paper point away from the light, at its own height and
        // at the heights above and above-left, and fill the box the three points span.
        // Bands of mask rows run on several threads; each takes the source rows that can
        // reach it. Fills keep the larger value, so the mask is the same in any order.
        const ShadowProjection projection { s, dx1, dy1, dx2, dy2 };
        const auto reach = projection.verticalReach (heightRange);
        ProjectedBox projectedBox;

        if (s > 1)
        {
            projectReduced (projected, paper, map, projection, workPixels, reach, projectedBox);
        }
        else
        {
            const MaskRows maskRows { projected.pixels, (size_t) w, -1, w, h, w };
            std::mutex boxLock;

            parallelForRows (h, w, [&] (int rowBegin, int rowEnd)
            {
                std::memset (maskRows.row (rowBegin), 0, (size_t) w * (size_t) (rowEnd - rowBegin));
                ProjectedBox bandBox;
                projection.fill (maskRows, paper, map, workPixels.left, workPixels.right,
                                 ShadowProjection::firstSourceRow (reach, workPixels, rowBegin),
                                 ShadowProjection::lastSourceRow (reach, workPixels, rowEnd, h),
                                 rowBegin, rowEnd, bandBox);

                const std::lock_guard<std::mutex> hold (boxLock);
                projectedBox.include (bandBox);
            });
        }

        // 6.5 A light whose shadow falls nowhere adds nothing.
        if (projectedBox.isEmpty())
            continue;

        SxBounds lightBox { (float) projectedBox.left / (float) s, (float) projectedBox.top / (float) s,
                            (float) projectedBox.right / (float) s, (float) projectedBox.bottom / (float) s };
        widen (lightBox, wholePixels (blur * 1.125f + 4.0f));
        lightBox.clipTo (whole);
        lightBox.clipTo (box);
        unionBox = unionOf (unionBox, lightBox);

        // 6.6
        // The projection is made again for the next light: its plane is the blur's scratch.
        fractionalBoxBlurAlphaConsuming (projected, blurred, blur);

        // 6.7 Shadow under every pixel the paper does not fully cover.
        const SxPixelArea lightPixels = pixelAreaOf (lightBox, w, h);

        if (lightPixels.isEmpty())
            continue;

        parallelForAreaRows (lightPixels, [&] (int y)
        {
            const uint8_t* paperRow = paper.getLinePointer (y);
            const uint8_t* shade = blurred.getLinePointer (y);
            uint32_t* line = target.getLinePointer (y);
            uint32_t* acc = severalLights ? accumulator->getLinePointer (y - y0) - x0 : nullptr;

            for (int x = lightPixels.left; x <= lightPixels.right; ++x)
            {
                const uint32_t p = paperRow[x];

                if (p == 255)
                    continue;

                const uint32_t sa = div255 (shadowAlpha * shade[x]);

                if (severalLights)
                {
                    acc[x] = drawOverShadow (withAlpha (shadowColour, sa), acc[x]);
                }
                else
                {
                    line[x] = inFrontOfShadow (line[x], p, scalePaperAlpha, withAlpha (shadowColour, sa));
                }
            }
        });
    }

    // 7. Several lights: their merged shadow goes behind the picture once.
    if (! severalLights || unionBox == SxBounds::empty() || unionBox.isEmpty())
        return;

    unionBox.clipTo (box);
    const SxPixelArea unionPixels = pixelAreaOf (unionBox, w, h);

    if (unionPixels.isEmpty())
        return;

    parallelForAreaRows (unionPixels, [&] (int y)
    {
        const uint8_t* paperRow = paper.getLinePointer (y);
        const uint32_t* acc = accumulator->getLinePointer (y - y0) - x0;
        uint32_t* line = target.getLinePointer (y);

        for (int x = unionPixels.left; x <= unionPixels.right; ++x)
        {
            const uint32_t p = paperRow[x];

            if (p == 255)
                continue;

            line[x] = inFrontOfShadow (line[x], p, scalePaperAlpha, acc[x]);
        }
    });
}

//==============================================================================
void SxShading::shadowBounds (SxBounds& result, SxBounds& area, const SxHeightMap& map,
                              float scale, float reliefFactor) const
{
    if (map.data == nullptr || map.getNumValues() == 0)
    {
        result = {};
        return;
    }

    const SxBounds limits { 0.0f, 0.0f, (float) (map.width - 1), (float) (map.height - 1) };
    area.clipTo (limits);
    result = area;
    const SxPixelArea pixels = pixelAreaOf (area, map.width, map.height);

    for (const auto* light : lights)
    {
        const ShadowDirection way (*light);
        const float t = way.slope;
        const float dx1 = t * light->shadowHeight * scale * way.cosA;
        const float dy1 = t * light->shadowHeight * scale * way.sinA;
        const float dx2 = reliefFactor * 10.0f * reliefScale * t * way.cosA;
        const float dy2 = reliefFactor * 10.0f * reliefScale * t * way.sinA;

        float minX = area.left, minY = area.top, maxX = area.right, maxY = area.bottom;

        for (int y = pixels.top; y <= pixels.bottom; ++y)
        {
            const int up = std::max (y - 1, 0);
            const float* row = map.getLinePointer (y);
            const float* rowAbove = map.getLinePointer (up);

            for (int x = pixels.left; x <= pixels.right; ++x)
            {
                const float heights[3] = { row[x], rowAbove[x], rowAbove[std::max (x - 1, 0)] };

                for (const float hgt : heights)
                {
                    const float px = (float) x - dx1 - hgt * dx2;
                    const float py = (float) y - dy1 - hgt * dy2;
                    minX = std::min (minX, std::trunc (px));
                    minY = std::min (minY, std::trunc (py));
                    maxX = std::max (maxX, std::trunc (px) + 1.0f);
                    maxY = std::max (maxY, std::trunc (py) + 1.0f);
                }
            }
        }

        SxBounds lightBox { minX, minY, maxX, maxY };

        if (lightBox.isEmpty())
            continue;

        widen (lightBox, wholePixels ((light->shadowRadius * 0.85f + 3.0f) * scale * 1.125f + 4.0f));
        result = unionOf (result, lightBox);
    }

    result.clipTo (limits);
}

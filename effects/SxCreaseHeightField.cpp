#include "effects/SxCreaseHeightField.h"

#include "core/base/SxParallel.h"
#include "core/base/SxSimd.h"
#include "core/base/SxUtilities.h"
#include "core/base/SxValueNoise.h"
#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"
#include "effects/SxEffectsTestHooks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#if defined (__x86_64__) && defined (__GNUC__)
 #include <immintrin.h>
 #define VANTROKE_CREASE_AVX2 1
#endif

//==============================================================================
/** One crease, checked and prepared once per render; read-only while bands render. */
struct SxPreparedCrease
{
    int type = 0;
    SxCreaseData data;                        // prepared copy: its noise is seeded and scaled
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;    // end points after the 0.01 nudge
    double ux = 0, uy = 0, L = 0;             // unit direction and length

    // Centre-line creases (types 0 and 1).
    double heightScale = 0;                   // K
    double bumpScale = 0;                     // depth' (the single-crease form uses mDepth / 7)
    double R = 0, R2 = 0, k = 0, rho = 0;
    double invR2 = 0, invK = 0;               // 1 / R2 and 1 / k: products instead of divisions per pixel

    // The row spans of a centre line, as lines x = base + slope y: where 0 <= along <= L
    // (bases for 0 and L) and where |across| <= rho + 1 (bases for -(rho + 1) and rho + 1).
    // Only when the direction is well away from the axes and the coordinates moderate,
    // so that their rounding is far below a pixel; otherwise each row divides afresh.
    bool linearSpans = false;
    double alongBase[2] {}, alongSlope = 0, acrossBase[2] {}, acrossSlope = 0;

    // Steps and grooves (types 2 and 9).
    double Wp = 1;

    // Inclusive box on the whole map; empty when right < left or bottom < top.
    int left = 0, top = 0, right = -1, bottom = -1;
};

struct SxPreparedCreaseList
{
    /** A crease's inclusive box, kept apart from the crease so that a tile finds the
        creases it meets by reading a few bytes each.
    */
    struct Box
    {
        int left, top, right, bottom;
    };

    std::vector<SxPreparedCrease> creases;
    std::vector<Box> boxes;                   // by crease
    int width = 0;
    int height = 0;
    float s = 1.0f;                           // render unit: max (W, H) / 1024
};

namespace
{
    constexpr float settingLimit = 1000.0f;

    float clampSetting (float v) noexcept
    {
        return v < -settingLimit ? -settingLimit : (v > settingLimit ? settingLimit : v);
    }

    /** Truncation toward zero into lo..hi; NaN gives lo. */
    int truncClamp (double v, int lo, int hi) noexcept
    {
        if (! (v > (double) lo))
            return lo;

        return v < (double) hi ? (int) v : hi;
    }

    double clampUnit (double v) noexcept
    {
        return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
    }

    double pow7 (double v) noexcept
    {
        const double v2 = v * v;
        const double v3 = v2 * v;
        return v3 * v3 * v;
    }

    float renderUnit (int width, int height) noexcept
    {
        return (float) std::max (width, height) / 1024.0f;
    }

    bool isFinitePoint (const SxStrokePoint& p) noexcept
    {
        return std::isfinite (p.x) && std::isfinite (p.y);
    }

    /** End points with the 0.01 nudge for equal coordinates, direction and length.
        False when a coordinate is not finite or the length is still 0 (coordinates so
        large that the nudge vanishes).
    */
    bool prepareGeometry (const SxSegment& segment, SxPreparedCrease& p, SxSegment& nudged)
    {
        if (! isFinitePoint (segment.mPt1) || ! isFinitePoint (segment.mPt2))
            return false;

        nudged = segment;

        if (nudged.mPt2.x == nudged.mPt1.x)
            nudged.mPt2.x = (float) ((double) nudged.mPt2.x + 0.01);

        if (nudged.mPt2.y == nudged.mPt1.y)
            nudged.mPt2.y = (float) ((double) nudged.mPt2.y + 0.01);

        p.x1 = nudged.mPt1.x;
        p.y1 = nudged.mPt1.y;
        p.x2 = nudged.mPt2.x;
        p.y2 = nudged.mPt2.y;

        const double dx = p.x2 - p.x1;
        const double dy = p.y2 - p.y1;
        p.L = std::sqrt (dx * dx + dy * dy);

        if (! (p.L > 0.0) || ! std::isfinite (p.L))
            return false;

        p.ux = dx / p.L;
        p.uy = dy / p.L;
        return true;
    }

    bool hasFiniteSettings (const SxCreaseData& c) noexcept
    {
        return std::isfinite (c.mDepth) && std::isfinite (c.mWidth) && std::isfinite (c.mFrequency)
            && std::isfinite (c.mUneven) && std::isfinite (c.mBumps);
    }

    /** Copies the record with its float settings clamped (the renderer's input rule). */
    SxCreaseData clampedCopy (const SxCreaseData& source)
    {
        SxCreaseData c (source);
        c.mDepth = clampSetting (c.mDepth);
        c.mWidth = clampSetting (c.mWidth);
        c.mUneven = clampSetting (c.mUneven);
        c.mBumps = clampSetting (c.mBumps);
        return c;
    }

    /** Centre-line crease constants from a pixel radius; false when the radius is 0. */
    bool setRadius (SxPreparedCrease& p, double radiusUnclamped, int maxSide, float s)
    {
        // Radii beyond four map sides only flatten an already map-wide crease.
        const double R = (double) truncClamp (radiusUnclamped, 0, 4 * maxSide);

        if (R <= 0.0)
            return false;

        p.R = R;
        p.rho = 0.75 * R;
        p.R2 = p.rho * p.rho;
        p.k = 3.0 * (double) s / R;
        p.invR2 = 1.0 / p.R2;
        p.invK = 1.0 / p.k;

        const double largest = std::max ({ std::abs (p.x1), std::abs (p.y1), std::abs (p.x2), std::abs (p.y2), p.L, p.rho });
        p.linearSpans = std::abs (p.ux) >= 1.0e-4 && std::abs (p.uy) >= 1.0e-4 && largest <= 1.0e6;

        if (p.linearSpans)
        {
            const double r = p.rho + 1.0;
            p.alongSlope = -p.uy / p.ux;
            p.alongBase[0] = p.x1 + (p.y1 * p.uy) / p.ux;
            p.alongBase[1] = p.x1 + (p.L + p.y1 * p.uy) / p.ux;
            p.acrossSlope = p.ux / p.uy;
            p.acrossBase[0] = p.x1 + (-r - p.y1 * p.ux) / p.uy;
            p.acrossBase[1] = p.x1 + (r - p.y1 * p.ux) / p.uy;
        }

        return true;
    }

    void setBox (SxPreparedCrease& p, double grow, int lastColumn, int lastRow)
    {
        p.left = truncClamp (std::min (p.x1, p.x2) - grow, 0, lastColumn + 1);
        p.right = truncClamp (std::max (p.x1, p.x2) + grow, -1, lastColumn);
        p.top = truncClamp (std::min (p.y1, p.y2) - grow, 0, lastRow + 1);
        p.bottom = truncClamp (std::max (p.y1, p.y2) + grow, -1, lastRow);
    }

    /** Checks and prepares one crease for the band renderer; false when it draws nothing. */
    bool prepareBandCrease (const SxSegment& segment, const SxCreaseData& source, int W, int H, float s, SxPreparedCrease& p)
    {
        p.type = source.mCreaseType;

        if (p.type != 0 && p.type != 1 && p.type != 2 && p.type != 9)
            return false;

        if (! hasFiniteSettings (source))
            return false;

        SxSegment nudged;

        if (! prepareGeometry (segment, p, nudged))
            return false;

        p.data = clampedCopy (source);
        p.data.prepare (nudged, p.data.mSeed);   // noise seed 34 x mSeed

        const int maxSide = std::max (W, H);
        const auto& c = p.data;

        if (p.type == 0 || p.type == 1)
        {
            double depth, width;

            if (p.type == 0)
            {
                depth = (double) c.mDepth * 0.1 + 0.0125;
                width = (double) c.mWidth * 0.2 + 0.1 + depth * 0.1;
            }
            else
            {
                depth = ((double) c.mDepth * 0.85 + 0.15) * (((double) c.mWidth + 1.0) * 0.5);
                width = (double) c.mWidth * 0.5 + 0.125;
            }

            p.heightScale = depth * 7.0;
            p.bumpScale = depth;

            if (! setRadius (p, (double) maxSide * 0.5 * width, maxSide, s))
                return false;

            // The last row and column never receive these creases.
            setBox (p, p.R, W - 2, H - 2);
        }
        else
        {
            // A step narrower than one pixel would divide by zero: it gets width 1.
            p.Wp = (double) truncClamp ((double) c.mWidth, 1, 4 * maxSide);
            setBox (p, p.Wp, W - 1, H - 1);
        }

        return p.right >= p.left && p.bottom >= p.top;
    }

    /** Pixels a crease will visit at most (for the work budget). */
    int64_t estimateWork (const SxPreparedCrease& p)
    {
        const int64_t rows = p.bottom - p.top + 1;
        int64_t cols = p.right - p.left + 1;

        if (p.type == 0 || p.type == 1)
        {
            const double dy = std::abs (p.y2 - p.y1);

            if (dy > 1.0e-9)
            {
                const double rowWidth = 2.0 * p.rho * (1.0 + std::abs (p.x2 - p.x1) / dy) + 5.0;
                cols = std::min<int64_t> (cols, (int64_t) std::min (rowWidth, 1.0e12));
            }
        }

        return rows * cols;
    }

    SxPreparedCreaseList prepareCreaseList (int W, int H, const std::vector<SxSegment>& segments,
                                            const std::vector<SxCreaseData>& creases)
    {
        SxPreparedCreaseList list;
        list.width = W;
        list.height = H;
        list.s = renderUnit (W, H);

        if (W <= 0 || H <= 0)
            return list;

        // Segments without a crease record are skipped (the lists come from outside).
        const size_t count = std::min ({ segments.size(), creases.size(), (size_t) maxCreasesPerRender });
        const int64_t budget = maxCreaseWorkPerPixel * (int64_t) W * (int64_t) H;
        int64_t work = 0;

        // Each crease is prepared on its own, in chunks the threads take in turn (a
        // crumple network has hundreds); the budget then goes through them in list order.
        auto& prepared = list.creases;
        prepared.resize (count);
        std::vector<char> usable (count, 0);
        constexpr size_t chunk = 64;
        const size_t chunks = (count + chunk - 1) / chunk;
        std::atomic<size_t> nextChunk { 0 };

        runParticipants ((int) std::min<size_t> (chunks, (size_t) std::max (1, getNumCpusCached())), [&]
        {
            for (size_t c = nextChunk++; c < chunks; c = nextChunk++)
                for (size_t i = c * chunk; i < std::min (count, (c + 1) * chunk); ++i)
                    usable[i] = prepareBandCrease (segments[i], creases[i], W, H, list.s, prepared[i]) ? 1 : 0;
        });

        list.boxes.reserve (count);
        size_t kept = 0;

        for (size_t i = 0; i < count; ++i)
        {
            if (usable[i] == 0)
                continue;

            // A crease that would take the total past the budget is skipped; a cheaper
            // one later in the list may still fit.
            const auto cost = estimateWork (prepared[i]);

            if (cost > budget - work)
                continue;

            work += cost;
            list.boxes.push_back ({ prepared[i].left, prepared[i].top, prepared[i].right, prepared[i].bottom });

            if (kept != i)
                prepared[kept] = std::move (prepared[i]);

            ++kept;
        }

        prepared.resize (kept);
        return list;
    }

    //==============================================================================
    /** Where a centre line meets one row: from..to narrowed to the columns within the
        crease's capsule (the points within rho of the segment) grown by one pixel, plus a
        column each side, so that only columns the per-pixel test D < R2 can never accept
        are dropped; and besideFrom..besideTo, columns whose pixels all lie beside the
        segment (0 <= along <= L as the row kernels compute along: their squared distance
        is across^2), empty (first > last) when none is sure.
    */
    void centreLineSpans (const SxPreparedCrease& p, int y, int& from, int& to, int& besideFrom, int& besideTo)
    {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        const double r = p.rho + 1.0;
        const double r2 = r * r;
        const double yd = (double) y;
        const double py = yd - p.y1;
        double lo = infinity, hi = -infinity;

        besideFrom = 1;
        besideTo = 0;

        // The two rounded ends.
        for (const auto& end : { std::pair { p.x1, p.y1 }, std::pair { p.x2, p.y2 } })
        {
            const double dy = yd - end.second;

            if (dy * dy < r2)
            {
                const double w = std::sqrt (r2 - dy * dy);
                lo = std::min (lo, end.first - w);
                hi = std::max (hi, end.first + w);
            }
        }

        // The side band: 0 <= along <= L and |across| <= r, both linear in x.
        double alongLo, alongHi, a, b;

        if (p.linearSpans)
        {
            alongLo = p.alongBase[0] + p.alongSlope * yd;
            alongHi = p.alongBase[1] + p.alongSlope * yd;
            a = p.acrossBase[0] + p.acrossSlope * yd;
            b = p.acrossBase[1] + p.acrossSlope * yd;
        }
        else
        {
            // low <= offset + slope (x - x1) <= high, as x1 + t0 .. x1 + t1.
            auto limit = [&p] (double slope, double offset, double low, double high, double& first, double& last)
            {
                if (slope == 0.0)
                {
                    const bool all = offset >= low && offset <= high;
                    first = all ? -infinity : infinity;
                    last = all ? infinity : -infinity;
                    return;
                }

                first = p.x1 + (low - offset) / slope;
                last = p.x1 + (high - offset) / slope;
            };

            limit (p.ux, py * p.uy, 0.0, p.L, alongLo, alongHi);
            limit (-p.uy, py * p.ux, -r, r, a, b);
        }

        if (alongLo > alongHi)
            std::swap (alongLo, alongHi);

        if (a > b)
            std::swap (a, b);

        a = std::max (a, alongLo);
        b = std::min (b, alongHi);

        if (a <= b)
        {
            lo = std::min (lo, a);
            hi = std::max (hi, b);
        }

        if (! (lo <= hi))
        {
            to = from - 1;
            return;
        }

        // Truncation errs by less than a column either way: two columns of margin.
        const int first = truncClamp (lo - 2.0, from, to + 1);
        const int last = truncClamp (hi + 2.0, from - 1, to);
        from = first;
        to = last;

        if (from > to)
            return;

        // In floating point too, along never turns back as x grows, so the two end
        // columns of the estimate decide for every column between them.
        const double pyuy = py * p.uy;

        auto beside = [&] (int x)
        {
            const double along = ((double) x - p.x1) * p.ux + pyuy;
            return ! (along < 0.0) && ! (along > p.L);
        };

        const int f = truncClamp (alongLo + 2.0, from, to + 1);
        const int l = truncClamp (alongHi - 2.0, from - 1, to);

        if (f <= l && beside (f) && beside (l))
        {
            besideFrom = f;
            besideTo = l;
        }
    }

    /** centreLineSpans for rows y0 .. y0 + count - 1, each narrowing from..to. */
    struct RowSpan
    {
        int first, end, besideFrom, besideTo;
    };

    void centreLineRowSpans (const SxPreparedCrease& p, int y0, int count, int from, int to, RowSpan* spans)
    {
        for (int i = 0; i < count; ++i)
        {
            auto& span = spans[i];
            span.first = from;
            span.end = to;
            centreLineSpans (p, y0 + i, span.first, span.end, span.besideFrom, span.besideTo);
        }
    }

   #if VANTROKE_CREASE_AVX2
    /** truncClamp lane by lane, with bounds by lane. */
    __attribute__ ((always_inline, target ("avx512f,avx512vl")))
    inline __m256i truncClampLanes (__m512d v, __m256i lo, __m256i hi)
    {
        const __mmask8 above = _mm512_cmp_pd_mask (v, _mm512_maskz_cvtepi32_pd (0xff, lo), _CMP_GT_OQ);
        const __mmask8 below = _mm512_cmp_pd_mask (v, _mm512_maskz_cvtepi32_pd (0xff, hi), _CMP_LT_OQ);
        const __m256i truncated = _mm512_maskz_cvttpd_epi32 (0xff, v);   // taken only where lo < v < hi
        return _mm256_mask_blend_epi32 (above, lo, _mm256_mask_blend_epi32 (below, hi, truncated));
    }

    /** std::min (current, v) lane by lane, in the lanes of m (the others keep current). */
    __attribute__ ((always_inline, target ("avx512f,avx512vl")))
    inline __m512d lowerLanes (__m512d current, __m512d v, __mmask8 m)
    {
        return _mm512_mask_blend_pd (_mm512_mask_cmp_pd_mask (m, v, current, _CMP_LT_OQ), current, v);
    }

    /** std::max (current, v) lane by lane, in the lanes of m (the others keep current). */
    __attribute__ ((always_inline, target ("avx512f,avx512vl")))
    inline __m512d higherLanes (__m512d current, __m512d v, __mmask8 m)
    {
        return _mm512_mask_blend_pd (_mm512_mask_cmp_pd_mask (m, current, v, _CMP_LT_OQ), current, v);
    }

    /** centreLineRowSpans eight rows at a time on processors with AVX-512 (F and VL), for
        creases with linear spans: the same IEEE operations lane by lane, so the same columns.
    */
    __attribute__ ((target ("avx512f,avx512vl")))
    void centreLineRowSpansAvx512 (const SxPreparedCrease& p, int y0, int count, int from, int to, RowSpan* spans)
    {
        if (! p.linearSpans)
        {
            centreLineRowSpans (p, y0, count, from, to, spans);
            return;
        }

        constexpr double infinity = std::numeric_limits<double>::infinity();
        const double r = p.rho + 1.0;
        const __m512d r2 = _mm512_set1_pd (r * r);
        const __m512d two = _mm512_set1_pd (2.0), zero = _mm512_setzero_pd(), L = _mm512_set1_pd (p.L);
        const __m512d x1 = _mm512_set1_pd (p.x1), ux = _mm512_set1_pd (p.ux), uy = _mm512_set1_pd (p.uy);
        const __m512d alongSlope = _mm512_set1_pd (p.alongSlope), acrossSlope = _mm512_set1_pd (p.acrossSlope);
        const __m256i fromLanes = _mm256_set1_epi32 (from), toLanes = _mm256_set1_epi32 (to), oneLanes = _mm256_set1_epi32 (1);
        const __m256i none = _mm256_setzero_si256();
        const std::pair<double, double> ends[] { { p.x1, p.y1 }, { p.x2, p.y2 } };

        for (int i = 0; i < count; i += 8)
        {
            const auto rows = (__mmask8) (0xffu >> (8 - std::min (count - i, 8)));
            const __m512d yd = _mm512_add_pd (_mm512_set1_pd ((double) (y0 + i)), _mm512_setr_pd (0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0));
            __m512d lo = _mm512_set1_pd (infinity), hi = _mm512_set1_pd (-infinity);

            // The two rounded ends.
            for (const auto& end : ends)
            {
                const __m512d dy = _mm512_sub_pd (yd, _mm512_set1_pd (end.second));
                const __m512d dy2 = _mm512_mul_pd (dy, dy);
                const __mmask8 near = _mm512_cmp_pd_mask (dy2, r2, _CMP_LT_OQ);
                const __m512d w = _mm512_maskz_sqrt_pd (near, _mm512_sub_pd (r2, dy2));
                const __m512d x = _mm512_set1_pd (end.first);
                lo = lowerLanes (lo, _mm512_sub_pd (x, w), near);
                hi = higherLanes (hi, _mm512_add_pd (x, w), near);
            }

            // The side band.
            __m512d alongLo = _mm512_add_pd (_mm512_set1_pd (p.alongBase[0]), _mm512_mul_pd (alongSlope, yd));
            __m512d alongHi = _mm512_add_pd (_mm512_set1_pd (p.alongBase[1]), _mm512_mul_pd (alongSlope, yd));
            __m512d a = _mm512_add_pd (_mm512_set1_pd (p.acrossBase[0]), _mm512_mul_pd (acrossSlope, yd));
            __m512d b = _mm512_add_pd (_mm512_set1_pd (p.acrossBase[1]), _mm512_mul_pd (acrossSlope, yd));

            const __mmask8 alongSwap = _mm512_cmp_pd_mask (alongLo, alongHi, _CMP_GT_OQ);
            const __m512d alongFirst = alongLo;
            alongLo = _mm512_mask_blend_pd (alongSwap, alongLo, alongHi);
            alongHi = _mm512_mask_blend_pd (alongSwap, alongHi, alongFirst);

            const __mmask8 acrossSwap = _mm512_cmp_pd_mask (a, b, _CMP_GT_OQ);
            const __m512d acrossFirst = a;
            a = _mm512_mask_blend_pd (acrossSwap, a, b);
            b = _mm512_mask_blend_pd (acrossSwap, b, acrossFirst);

            a = higherLanes (a, alongLo, 0xff);
            b = lowerLanes (b, alongHi, 0xff);

            const __mmask8 band = _mm512_cmp_pd_mask (a, b, _CMP_LE_OQ);
            lo = lowerLanes (lo, a, band);
            hi = higherLanes (hi, b, band);

            // Rows with no span keep from and end at from - 1.
            const __mmask8 some = _mm512_cmp_pd_mask (lo, hi, _CMP_LE_OQ);
            const __m256i toPlusOne = _mm256_add_epi32 (toLanes, oneLanes), fromMinusOne = _mm256_sub_epi32 (fromLanes, oneLanes);
            const __m256i first = _mm256_mask_blend_epi32 (some, fromLanes, truncClampLanes (_mm512_sub_pd (lo, two), fromLanes, toPlusOne));
            const __m256i last = _mm256_mask_blend_epi32 (some, fromMinusOne, truncClampLanes (_mm512_add_pd (hi, two), fromMinusOne, toLanes));
            const __mmask8 columns = some & _mm256_cmp_epi32_mask (first, last, _MM_CMPINT_LE);

            // Beside the segment: the two end columns of the estimate decide.
            const __m512d pyuy = _mm512_mul_pd (_mm512_sub_pd (yd, _mm512_set1_pd (p.y1)), uy);
            const __m256i f = truncClampLanes (_mm512_add_pd (alongLo, two), first, _mm256_add_epi32 (last, oneLanes));
            const __m256i l = truncClampLanes (_mm512_sub_pd (alongHi, two), _mm256_sub_epi32 (first, oneLanes), last);

            auto beside = [&] (__m256i x) __attribute__ ((always_inline, target ("avx512f,avx512vl")))
            {
                const __m512d along = _mm512_add_pd (_mm512_mul_pd (_mm512_sub_pd (_mm512_maskz_cvtepi32_pd (0xff, x), x1), ux), pyuy);
                return (__mmask8) (~(_mm512_cmp_pd_mask (along, zero, _CMP_LT_OQ) | _mm512_cmp_pd_mask (along, L, _CMP_GT_OQ)));
            };

            const __mmask8 sure = columns & _mm256_cmp_epi32_mask (f, l, _MM_CMPINT_LE) & beside (f) & beside (l);

            alignas (32) int values[4][8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (values[0]), first);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (values[1]), last);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (values[2]), _mm256_mask_blend_epi32 (sure, oneLanes, f));
            _mm256_store_si256 (reinterpret_cast<__m256i*> (values[3]), _mm256_mask_blend_epi32 (sure, none, l));

            for (int lane = 0; lane < 8 && ((rows >> lane) & 1) != 0; ++lane)
                spans[i + lane] = { values[0][lane], values[1][lane], values[2][lane], values[3][lane] };
        }
    }
   #endif

    /** What the centre-line row kernels read and write besides the crease. */
    struct CentreLineRow
    {
        float* row;
        float* secondRow;                         // null without a second map
        double py, qy;                            // y - y1, y - y2
        const double* levels;                     // texture levels by column, null without texture
        const double* terms;                      // uneven terms by column, null without unevenness
        bool bumps;                               // the rounded core has bumps
        int besideFrom = 1, besideTo = 0;         // columns sure to lie beside the segment
        const double* acrossProducts = nullptr;   // (x - x1) uy by column, at least besideFrom..besideTo; or null
    };

    /** Expands the computed columns lo..hi of a row cache to cover a..b, filling only the
        columns it did not have (and any gap between).
    */
    template <typename Fill>
    void coverColumns (int& lo, int& hi, int a, int b, Fill&& fill)
    {
        if (hi < lo)
        {
            fill (a, b);
            lo = a;
            hi = b;
            return;
        }

        if (a < lo)
        {
            fill (a, lo - 1);
            lo = a;
        }

        if (b > hi)
        {
            fill (hi + 1, b);
            hi = b;
        }
    }

    /** One noise record's values on the current row, shared by every crease that uses
        the same record: the uneven term ((n - 0.5) x 0.5) per column and the bump sampler.
    */
    struct NoiseRowValues
    {
        explicit NoiseRowValues (const SxValueNoise& source) : noise (source) {}

        SxValueNoise noise;   // the samplers point at this copy, so the record never moves
        SxValueNoiseRow uneven { noise }, bumps { noise };
        int row = std::numeric_limits<int>::min();
        bool bumpRowReady = false;
        int lo = 0, hi = -1;
        std::vector<double> terms;   // by column
        std::vector<float> xs, samples;

        JUCE_DECLARE_NON_COPYABLE (NoiseRowValues)
    };

    /** Working memory of one thread, reused for every band and crease it renders. The
        per-row values depend only on the pixel (and the noise record), never on the
        crease, so creases that overlap on a row compute them once.
    */
    struct BandScratch
    {
        static constexpr size_t maxNoiseRecords = 8;

        std::vector<std::unique_ptr<NoiseRowValues>> noises;
        size_t nextToReplace = 0;

        int textureRow = std::numeric_limits<int>::min();
        int textureLo = 0, textureHi = -1;
        std::vector<double> textureLevels;   // a / 255 by column
        std::vector<uint8_t> textureBytes;

        std::vector<const SxPreparedCrease*> active;
        std::vector<double> acrossProducts;   // by column, for one crease at a time

        /** The row values of a noise record, set to row y (slots are reused beyond a few records). */
        NoiseRowValues& noiseRow (const SxValueNoise& noise, int y, int width)
        {
            NoiseRowValues* found = nullptr;

            for (const auto& n : noises)
                if (std::memcmp (&n->noise, &noise, sizeof (SxValueNoise)) == 0)
                    found = n.get();

            if (found == nullptr)
            {
                auto fresh = std::make_unique<NoiseRowValues> (noise);
                fresh->terms.resize ((size_t) std::max (width, 1));
                found = fresh.get();

                if (noises.size() < maxNoiseRecords)
                {
                    noises.push_back (std::move (fresh));
                }
                else
                {
                    noises[nextToReplace] = std::move (fresh);
                    nextToReplace = (nextToReplace + 1) % maxNoiseRecords;
                }
            }

            if (found->row != y)
            {
                found->row = y;
                found->bumpRowReady = false;
                found->lo = 0;
                found->hi = -1;
            }

            return *found;
        }
    };

    struct CreaseTarget
    {
        SxHeightMap& map;
        SxHeightMap* second;
        const SxImageAlphaByte* texture;
        float s;
        BandScratch& scratch;
    };

    /** The squared distance from (x, y) to the segment with rounded ends. */
    inline double squaredDistance (const SxPreparedCrease& p, double px, double py, double qx, double qy) noexcept
    {
        const double along = px * p.ux + py * p.uy;

        if (along < 0.0)
            return px * px + py * py;

        if (along > p.L)
            return qx * qx + qy * qy;

        const double across = py * p.ux - px * p.uy;
        return across * across;
    }

   #if defined (__SSE2__)
    /** renderCentreLineRow's pixel pairs for a crease without noise (no unevenness, no
        bumps, so no texture either), two at a time with SSE2: the same IEEE operations lane
        by lane, so the same results. Returns the first column it did not do.
    */
    int renderPlainCentreLineSse2 (const SxPreparedCrease& p, float* row, float* secondRow, double py, double qy, int from, int to)
    {
        int x = from;
        const __m128d x1 = _mm_set1_pd (p.x1), x2 = _mm_set1_pd (p.x2);
        const __m128d ux = _mm_set1_pd (p.ux), uy = _mm_set1_pd (p.uy), L = _mm_set1_pd (p.L);
        const __m128d pyv = _mm_set1_pd (py), qyv = _mm_set1_pd (qy);
        const __m128d R2 = _mm_set1_pd (p.R2), k = _mm_set1_pd (p.k);
        const __m128d invR2 = _mm_set1_pd (p.invR2), invK = _mm_set1_pd (p.invK);
        const __m128d zero = _mm_setzero_pd(), half = _mm_set1_pd (0.5), one = _mm_set1_pd (1.0);
        const __m128d signv = _mm_set1_pd ((double) p.data.wayupSign), scale = _mm_set1_pd (p.heightScale);
        const __m128d pySquared = _mm_mul_pd (pyv, pyv), qySquared = _mm_mul_pd (qyv, qyv);
        const __m128d pyux = _mm_mul_pd (pyv, ux), pyuy = _mm_mul_pd (pyv, uy);

        auto select = [] (__m128d mask, __m128d a, __m128d b) { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); };

        for (; x + 1 <= to; x += 2)
        {
            const __m128d xv = _mm_set_pd ((double) (x + 1), (double) x);
            const __m128d px = _mm_sub_pd (xv, x1);
            const __m128d qx = _mm_sub_pd (xv, x2);
            const __m128d along = _mm_add_pd (_mm_mul_pd (px, ux), pyuy);
            const __m128d across = _mm_sub_pd (pyux, _mm_mul_pd (px, uy));
            const __m128d toStart = _mm_add_pd (_mm_mul_pd (px, px), pySquared);
            const __m128d toEnd = _mm_add_pd (_mm_mul_pd (qx, qx), qySquared);
            __m128d D = select (_mm_cmpgt_pd (along, L), toEnd, _mm_mul_pd (across, across));
            D = select (_mm_cmplt_pd (along, zero), toStart, D);

            const __m128d inside = _mm_cmplt_pd (D, R2);

            if (_mm_movemask_pd (inside) == 0)
                continue;

            __m128d d = _mm_sqrt_pd (_mm_mul_pd (D, invR2));
            const __m128d u = _mm_mul_pd (d, invK);
            const __m128d rounded = _mm_mul_pd (_mm_add_pd (_mm_mul_pd (_mm_mul_pd (u, u), half), half), k);
            d = select (_mm_cmplt_pd (d, k), rounded, d);

            const __m128d v = _mm_sub_pd (one, d);
            const __m128d hd = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_mul_pd (v, v), v), signv), scale);
            const __m128 h = _mm_cvtpd_ps (hd);
            const __m128 mask = _mm_castsi128_ps (_mm_shuffle_epi32 (_mm_castpd_si128 (inside), _MM_SHUFFLE (3, 3, 2, 0)));

            auto addMasked = [&] (float* target)
            {
                // Two floats with no alignment promise: the 64-bit integer load and store allow any address.
                const __m128 old = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (target + x)));
                const __m128 sum = _mm_add_ps (old, h);
                const __m128 result = _mm_or_ps (_mm_and_ps (mask, sum), _mm_andnot_ps (mask, old));
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (target + x), _mm_castps_si128 (result));
            };

            addMasked (row);

            if (secondRow != nullptr)
                addMasked (secondRow);
        }

        return x;
    }
   #endif

    /** The crinkle levels (a / 255) of the texture on row y, at least for columns a..b,
        indexed by column.
    */
    const double* textureLevelsFor (const CreaseTarget& t, int y, int a, int b)
    {
        auto& s = t.scratch;

        if (s.textureLevels.size() < (size_t) t.map.width)
            s.textureLevels.resize ((size_t) t.map.width);

        if (s.textureRow != y)
        {
            s.textureRow = y;
            s.textureLo = 0;
            s.textureHi = -1;
        }

        const float texScaleX = (float) t.texture->width / (float) t.map.width;
        const float texScaleY = (float) t.texture->height / (float) t.map.height;

        coverColumns (s.textureLo, s.textureHi, a, b, [&] (int first, int last)
        {
            const auto count = (size_t) (last - first + 1);

            if (s.textureBytes.size() < count)
                s.textureBytes.resize (count);

            t.texture->sampleAlongRow (s.textureBytes.data(), first, (int) count, texScaleX, (float) y * texScaleY, 1);

            for (size_t i = 0; i < count; ++i)
                s.textureLevels[(size_t) first + i] = (double) s.textureBytes[i] / 255.0;
        });

        return s.textureLevels.data();
    }

    /** The uneven terms ((n - 0.5) x 0.5) of the noise on row y, at least for columns
        a..b, indexed by column.
    */
    const double* unevenTermsFor (NoiseRowValues& n, float s, int y, int a, int b)
    {
        coverColumns (n.lo, n.hi, a, b, [&] (int first, int last)
        {
            const auto count = (size_t) (last - first + 1);

            if (n.xs.size() < count)
            {
                n.xs.resize (count);
                n.samples.resize (count);
            }

            for (size_t i = 0; i < count; ++i)
                n.xs[i] = (float) (first + (int) i) * 0.0085f / s;

            // Samples do not depend on the row's span; it only saves hashing.
            n.uneven.setRow ((float) y * 0.0085f / s);
            n.uneven.setSpan (n.xs[0], n.xs[count - 1]);
            n.uneven.sampleMany (n.xs.data(), n.samples.data(), (int) count);

            for (size_t i = 0; i < count; ++i)
                n.terms[(size_t) first + i] = ((double) n.samples[i] - 0.5) * 0.5;
        });

        return n.terms.data();
    }

   #if VANTROKE_CREASE_AVX2
    /** renderCentreLineRow's pixels four at a time on processors with AVX2: the same IEEE
        operations lane by lane (no fused multiply-add), so the same results. levels and
        terms are null when the crease has no texture or no unevenness. It stops early at a
        group where a bump falls on the rounded core (the caller does those pixels one by
        one) and returns the first column it did not do.
    */
    __attribute__ ((target ("avx2")))
    int renderCentreLineAvx2 (const SxPreparedCrease& p, const CentreLineRow& r, int from, int to)
    {
        float* const row = r.row;
        float* const secondRow = r.secondRow;
        const double py = r.py, qy = r.qy;
        const double* const levels = r.levels;
        const double* const terms = r.terms;
        const bool bumps = r.bumps;
        const __m256d x1 = _mm256_set1_pd (p.x1), x2 = _mm256_set1_pd (p.x2);
        const __m256d ux = _mm256_set1_pd (p.ux), uy = _mm256_set1_pd (p.uy), L = _mm256_set1_pd (p.L);
        const __m256d pyv = _mm256_set1_pd (py), qyv = _mm256_set1_pd (qy);
        const __m256d R2 = _mm256_set1_pd (p.R2), k = _mm256_set1_pd (p.k);
        const __m256d invR2 = _mm256_set1_pd (p.invR2), invK = _mm256_set1_pd (p.invK);
        const __m256d zero = _mm256_setzero_pd(), half = _mm256_set1_pd (0.5), one = _mm256_set1_pd (1.0);
        const __m256d signv = _mm256_set1_pd ((double) p.data.wayupSign), scale = _mm256_set1_pd (p.heightScale);
        const __m256d uneven = _mm256_set1_pd ((double) p.data.mUneven);
        const __m256d quarterUneven = _mm256_set1_pd ((double) p.data.mUneven * 0.25);
        const __m256d pySquared = _mm256_mul_pd (pyv, pyv), qySquared = _mm256_mul_pd (qyv, qyv);
        const __m256d pyux = _mm256_mul_pd (pyv, ux), pyuy = _mm256_mul_pd (pyv, uy);
        const __m256d laneOffsets = _mm256_setr_pd (0.0, 1.0, 2.0, 3.0);
        const __m256i evenLanes = _mm256_setr_epi32 (0, 2, 4, 6, 0, 0, 0, 0);

        int x = from;

        for (; x + 3 <= to; x += 4)
        {
            const __m256d xv = _mm256_add_pd (_mm256_set1_pd ((double) x), laneOffsets);
            const __m256d px = _mm256_sub_pd (xv, x1);
            const __m256d qx = _mm256_sub_pd (xv, x2);
            const __m256d along = _mm256_add_pd (_mm256_mul_pd (px, ux), pyuy);
            const __m256d across = _mm256_sub_pd (pyux, _mm256_mul_pd (px, uy));
            const __m256d toStart = _mm256_add_pd (_mm256_mul_pd (px, px), pySquared);
            const __m256d toEnd = _mm256_add_pd (_mm256_mul_pd (qx, qx), qySquared);
            __m256d D = _mm256_blendv_pd (_mm256_mul_pd (across, across), toEnd, _mm256_cmp_pd (along, L, _CMP_GT_OQ));
            D = _mm256_blendv_pd (D, toStart, _mm256_cmp_pd (along, zero, _CMP_LT_OQ));

            const __m256d inside = _mm256_cmp_pd (D, R2, _CMP_LT_OQ);

            if (_mm256_movemask_pd (inside) == 0)
                continue;

            __m256d d = _mm256_sqrt_pd (_mm256_mul_pd (D, invR2));
            const __m256d core = _mm256_cmp_pd (d, k, _CMP_LT_OQ);

            if (bumps && _mm256_movemask_pd (_mm256_and_pd (core, inside)) != 0)
                return x;

            const __m256d u = _mm256_mul_pd (d, invK);
            const __m256d rounded = _mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_mul_pd (u, u), half), half), k);
            d = _mm256_blendv_pd (d, rounded, core);

            if (levels != nullptr)
            {
                const __m256d w = _mm256_sub_pd (one, d);
                const __m256d w3 = _mm256_mul_pd (_mm256_mul_pd (w, w), w);
                const __m256d crinkle = _mm256_mul_pd (_mm256_mul_pd (_mm256_mul_pd (w3, w3), w),
                                                       _mm256_mul_pd (_mm256_loadu_pd (levels + x), uneven));
                __m256d clamped = _mm256_blendv_pd (one, crinkle, _mm256_cmp_pd (crinkle, one, _CMP_LT_OQ));
                clamped = _mm256_and_pd (clamped, _mm256_cmp_pd (crinkle, zero, _CMP_GT_OQ));
                d = _mm256_blendv_pd (d, _mm256_mul_pd (d, _mm256_sub_pd (one, clamped)), _mm256_cmp_pd (d, one, _CMP_LT_OQ));
            }

            __m256d v = _mm256_sub_pd (one, d);

            if (terms != nullptr)
                v = _mm256_mul_pd (v, _mm256_sub_pd (one, _mm256_mul_pd (_mm256_loadu_pd (terms + x), quarterUneven)));

            const __m256d hd = _mm256_mul_pd (_mm256_mul_pd (_mm256_mul_pd (_mm256_mul_pd (v, v), v), signv), scale);
            const __m128 h = _mm256_cvtpd_ps (hd);
            const __m128 mask = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (_mm256_castpd_ps (inside), evenLanes));

            const __m128 old = _mm_loadu_ps (row + x);
            _mm_storeu_ps (row + x, _mm_blendv_ps (old, _mm_add_ps (old, h), mask));

            if (secondRow != nullptr)
            {
                const __m128 oldSecond = _mm_loadu_ps (secondRow + x);
                _mm_storeu_ps (secondRow + x, _mm_blendv_ps (oldSecond, _mm_add_ps (oldSecond, h), mask));
            }
        }

        return x;
    }
   #endif

   #if VANTROKE_CREASE_AVX2
    /** renderCentreLineAvx2's work eight pixels at a time on processors with AVX-512 (F
        and VL): the same IEEE operations lane by lane, with the lanes outside the crease
        (or past the span's end) masked off every load and store, so it finishes the span.
        Returns the column after the span, or the first column of a group where a bump
        falls on the rounded core (the caller does those eight one by one). Inlined, so
        that a run of rows sets up a crease's constants once for all its rows.
    */
    template <bool plain>
    __attribute__ ((always_inline, target ("avx512f,avx512vl")))
    inline int renderCentreLineAvx512Lanes (const SxPreparedCrease& p, const CentreLineRow& r, int from, int to)
    {
        // The row's fields as locals: the stores through the row pointers could alias
        // them, which made the compiler reload and test each one in every step.
        float* const row = r.row;
        float* const secondRow = r.secondRow;
        const double* const levels = plain ? nullptr : r.levels;
        const double* const terms = plain ? nullptr : r.terms;
        const bool bumps = ! plain && r.bumps;
        const int besideFrom = r.besideFrom, besideTo = r.besideTo;
        const double* const products = plain ? r.acrossProducts : nullptr;
        const __m512d x1 = _mm512_set1_pd (p.x1), x2 = _mm512_set1_pd (p.x2);
        const __m512d ux = _mm512_set1_pd (p.ux), uy = _mm512_set1_pd (p.uy), L = _mm512_set1_pd (p.L);
        const __m512d pyv = _mm512_set1_pd (r.py), qyv = _mm512_set1_pd (r.qy);
        const __m512d R2 = _mm512_set1_pd (p.R2), k = _mm512_set1_pd (p.k);
        const __m512d invR2 = _mm512_set1_pd (p.invR2), invK = _mm512_set1_pd (p.invK);
        const __m512d zero = _mm512_setzero_pd(), half = _mm512_set1_pd (0.5), one = _mm512_set1_pd (1.0);
        // sign is +-1, so (v^3 sign) K and v^3 (sign K) round alike: one product fewer.
        const __m512d signedScale = _mm512_set1_pd ((double) p.data.wayupSign * p.heightScale);
        const __m512d uneven = _mm512_set1_pd ((double) p.data.mUneven);
        const __m512d quarterUneven = _mm512_set1_pd ((double) p.data.mUneven * 0.25);
        const __m512d pySquared = _mm512_mul_pd (pyv, pyv), qySquared = _mm512_mul_pd (qyv, qyv);
        const __m512d pyux = _mm512_mul_pd (pyv, ux), pyuy = _mm512_mul_pd (pyv, uy);
        const __m512d eight = _mm512_set1_pd (8.0);
        const __m512d nearCore = _mm512_set1_pd (p.k * p.k * (1.0 + 1.0e-9));

        // One group of eight from column x; general groups may lie before or past the
        // segment, the others lie beside it. False when a bump falls on the rounded core.
        auto group = [&] (int x, __m512d xv, __mmask8 columns, auto general, auto readProducts)
                        __attribute__ ((always_inline, target ("avx512f,avx512vl"))) -> bool
        {
            const __m512d px = _mm512_sub_pd (xv, x1);
            const __m512d across = _mm512_sub_pd (pyux, readProducts ? _mm512_loadu_pd (products + x) : _mm512_mul_pd (px, uy));
            __m512d D = _mm512_mul_pd (across, across);

            if constexpr (general)
            {
                const __m512d along = _mm512_add_pd (_mm512_mul_pd (px, ux), pyuy);
                const __mmask8 pastEnd = _mm512_cmp_pd_mask (along, L, _CMP_GT_OQ);
                const __mmask8 beforeStart = _mm512_cmp_pd_mask (along, zero, _CMP_LT_OQ);
                const __m512d qx = _mm512_sub_pd (xv, x2);
                D = _mm512_mask_add_pd (D, pastEnd, _mm512_mul_pd (qx, qx), qySquared);
                D = _mm512_mask_add_pd (D, beforeStart, _mm512_mul_pd (px, px), pySquared);
            }

            const __mmask8 inside = _mm512_mask_cmp_pd_mask (columns, D, R2, _CMP_LT_OQ);

            if (inside == 0)
                return true;

            // The all-lanes masked forms: GCC 12's plain forms warn about their undefined source.
            const __m512d t = _mm512_mul_pd (D, invR2);
            __m512d d = _mm512_maskz_sqrt_pd (0xff, t);

            // Whether the core may start here is known before the square root: lanes whose
            // t is beyond k^2 by a margin cannot take a root below k.
            if (_mm512_cmp_pd_mask (t, nearCore, _CMP_LT_OQ) != 0)
            {
                const __mmask8 core = _mm512_cmp_pd_mask (d, k, _CMP_LT_OQ);

                if (bumps && (core & inside) != 0)
                    return false;

                const __m512d u = _mm512_mul_pd (d, invK);
                d = _mm512_mask_mul_pd (d, core, _mm512_add_pd (_mm512_mul_pd (_mm512_mul_pd (u, u), half), half), k);
            }

            if (levels != nullptr)
            {
                const __m512d w = _mm512_sub_pd (one, d);
                const __m512d w3 = _mm512_mul_pd (_mm512_mul_pd (w, w), w);
                const __m512d crinkle = _mm512_mul_pd (_mm512_mul_pd (_mm512_mul_pd (w3, w3), w),
                                                       _mm512_mul_pd (_mm512_maskz_loadu_pd (inside, levels + x), uneven));
                __m512d clamped = _mm512_mask_blend_pd (_mm512_cmp_pd_mask (crinkle, one, _CMP_LT_OQ), one, crinkle);
                clamped = _mm512_maskz_mov_pd (_mm512_cmp_pd_mask (crinkle, zero, _CMP_GT_OQ), clamped);
                d = _mm512_mask_mul_pd (d, _mm512_cmp_pd_mask (d, one, _CMP_LT_OQ), d, _mm512_sub_pd (one, clamped));
            }

            __m512d v = _mm512_sub_pd (one, d);

            if (terms != nullptr)
                v = _mm512_mul_pd (v, _mm512_sub_pd (one, _mm512_mul_pd (_mm512_maskz_loadu_pd (inside, terms + x), quarterUneven)));

            const __m512d hd = _mm512_mul_pd (_mm512_mul_pd (_mm512_mul_pd (v, v), v), signedScale);
            const __m256 h = _mm512_maskz_cvtpd_ps (0xff, hd);

            _mm256_mask_storeu_ps (row + x, inside, _mm256_add_ps (_mm256_maskz_loadu_ps (inside, row + x), h));

            if (secondRow != nullptr)
                _mm256_mask_storeu_ps (secondRow + x, inside, _mm256_add_ps (_mm256_maskz_loadu_ps (inside, secondRow + x), h));

            return true;
        };

        // The groups run in up to three stretches (general, beside, general): the beside
        // stretch needs no test of where a group lies and may read the row's products.
        const int64_t groups = ((int64_t) to - from + 8) / 8;
        int64_t besideFirst = groups, besideEnd = groups;

        if (besideFrom <= besideTo)
        {
            besideFirst = std::clamp<int64_t> (((int64_t) besideFrom - from + 7) / 8, 0, groups);
            besideEnd = std::clamp<int64_t> (((int64_t) besideTo - from + 1) / 8, besideFirst, groups);
        }

        int x = from;
        __m512d xv = _mm512_add_pd (_mm512_set1_pd ((double) x), _mm512_setr_pd (0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0));
        const std::true_type yes;
        const std::false_type no;

        for (int64_t g = 0; g < besideFirst; ++g, x += 8, xv = _mm512_add_pd (xv, eight))
            if (! group (x, xv, (__mmask8) (0xffu >> (8 - std::min (to - x + 1, 8))), yes, no))
                return x;

        if (products != nullptr)
        {
            for (int64_t g = besideFirst; g < besideEnd; ++g, x += 8, xv = _mm512_add_pd (xv, eight))
                group (x, xv, (__mmask8) 0xff, no, yes);
        }
        else
        {
            for (int64_t g = besideFirst; g < besideEnd; ++g, x += 8, xv = _mm512_add_pd (xv, eight))
                if (! group (x, xv, (__mmask8) 0xff, no, no))
                    return x;
        }

        for (int64_t g = besideEnd; g < groups; ++g, x += 8, xv = _mm512_add_pd (xv, eight))
            if (! group (x, xv, (__mmask8) (0xffu >> (8 - std::min (to - x + 1, 8))), yes, no))
                return x;

        return to + 1;
    }

    /** renderCentreLineAvx512Lanes for the row: the plain form (no texture, unevenness or
        bumps, as in the crumple network) without the tests its steps do not need.
    */
    __attribute__ ((target ("avx512f,avx512vl")))
    int renderCentreLineAvx512 (const SxPreparedCrease& p, const CentreLineRow& r, int from, int to)
    {
        if (r.levels == nullptr && r.terms == nullptr && ! r.bumps)
            return renderCentreLineAvx512Lanes<true> (p, r, from, to);

        return renderCentreLineAvx512Lanes<false> (p, r, from, to);
    }

    constexpr int maxRunRows = 64;

    /** renderPlainTileAvx512's rows y0..y1 (a run that fits the cache). */
    __attribute__ ((target ("avx512f,avx512vl")))
    void renderPlainRunAvx512 (const std::vector<const SxPreparedCrease*>& creases, SxHeightMap& map, SxHeightMap* second,
                               int x0, int x1, int y0, int y1, std::vector<double>& products)
    {
        RowSpan spans[maxRunRows];

        if (products.size() < (size_t) map.width)
            products.resize ((size_t) map.width);

        for (const auto* p : creases)
        {
            const int from = std::max (p->left, x0), to = std::min (p->right, x1);
            const int top = std::max (p->top, y0), last = std::min (p->bottom, y1);
            int productsFrom = to + 1, productsTo = from - 1;

            if (top > last)
                continue;

            centreLineRowSpansAvx512 (*p, top, last - top + 1, from, to, spans);

            for (int y = top; y <= last; ++y)
            {
                const auto& span = spans[y - top];

                if (span.first <= span.end && span.besideFrom <= span.besideTo)
                {
                    productsFrom = std::min (productsFrom, span.besideFrom);
                    productsTo = std::max (productsTo, span.besideTo);
                }
            }

            // (x - x1) uy is the same on every row: the columns beside the segment read it
            // from one pass over the run's widest stretch.
            if (productsFrom <= productsTo)
            {
                const __m512d x1v = _mm512_set1_pd (p->x1), uy = _mm512_set1_pd (p->uy);
                const __m512d laneOffsets = _mm512_setr_pd (0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);

                for (int x = productsFrom; x <= productsTo; x += 8)
                {
                    const __m512d xv = _mm512_add_pd (_mm512_set1_pd ((double) x), laneOffsets);
                    const auto columns = (__mmask8) (0xffu >> (8 - std::min (productsTo - x + 1, 8)));
                    _mm512_mask_storeu_pd (products.data() + x, columns, _mm512_mul_pd (_mm512_sub_pd (xv, x1v), uy));
                }
            }

            for (int y = top; y <= last; ++y)
            {
                const auto& span = spans[y - top];

                if (span.first > span.end)
                    continue;

                const CentreLineRow row { map.getLinePointer (y), second != nullptr ? second->getLinePointer (y) : nullptr,
                                          (double) y - p->y1, (double) y - p->y2, nullptr, nullptr, false,
                                          span.besideFrom, span.besideTo, products.data() };
                renderCentreLineAvx512Lanes<true> (*p, row, span.first, span.end);
            }
        }
    }

    /** Rows y0..y1, columns x0..x1 of a tile whose creases are all plain centre lines (as
        in the crumple network), crease by crease: each pixel still adds its creases in
        list order, while a crease's set-up is done once for the tile rather than once
        for every row it crosses.
    */
    __attribute__ ((target ("avx512f,avx512vl")))
    void renderPlainTileAvx512 (const std::vector<const SxPreparedCrease*>& creases, SxHeightMap& map, SxHeightMap* second,
                                int x0, int x1, int y0, int y1, std::vector<double>& products)
    {
        // Rows go in runs that stay in the core's cache while every crease passes over them.
        const auto rowBytes = (size_t) (x1 - x0 + 1) * sizeof (float) * (second != nullptr ? 2 : 1);
        const int runRows = (int) std::clamp<size_t> ((size_t) 256 * 1024 / rowBytes, 1, maxRunRows);

        for (int runTop = y0; runTop <= y1; runTop += runRows)
            renderPlainRunAvx512 (creases, map, second, x0, x1, runTop, std::min (runTop + runRows - 1, y1), products);
    }
   #endif

    /** A centre-line crease without texture, unevenness or bumps: its rows need no
        shared row values.
    */
    bool isPlainCentreLine (const SxPreparedCrease& p) noexcept
    {
        return (p.type == 0 || p.type == 1) && (double) p.data.mUneven == 0.0 && (double) p.data.mBumps == 0.0;
    }

    /** Types 0 and 1 on row y, columns from..to (already clipped to box and band). The
        texture levels and the noise of the row come from the thread's row values, which
        every crease on the row shares.
    */
    void renderCentreLineRow (const SxPreparedCrease& p, const CreaseTarget& t, int y, int from, int to)
    {
        int besideFrom, besideTo;
        centreLineSpans (p, y, from, to, besideFrom, besideTo);

        if (from > to)
            return;

        float* row = t.map.getLinePointer (y);
        float* secondRow = t.second != nullptr ? t.second->getLinePointer (y) : nullptr;
        const auto& c = p.data;
        const double uneven = c.mUneven;
        const double bumps = c.mBumps;

        const bool plain = uneven == 0.0 && bumps == 0.0;
        const double sign = c.wayupSign;
        const float s = t.s;
        const bool useTexture = uneven != 0.0 && t.texture != nullptr && ! t.texture->isEmpty();
        NoiseRowValues* noise = plain ? nullptr : &t.scratch.noiseRow (c.noise, y, t.map.width);
        const double* levels = useTexture ? textureLevelsFor (t, y, from, to) : nullptr;
        const double* terms = uneven != 0.0 ? unevenTermsFor (*noise, s, y, from, to) : nullptr;
        const double py = (double) y - p.y1;
        const double qy = (double) y - p.y2;
        const CentreLineRow args { row, secondRow, py, qy, levels, terms, bumps != 0.0, besideFrom, besideTo };
        const auto path = activeSimdPath();

       #if VANTROKE_CREASE_AVX2
        // Without bumps the widest kernel finishes the span itself: no pixel is left for
        // the steps below (whose set-up costs as much as a short span).
        if (path >= SxSimdPath::avx512 && ! args.bumps)
        {
            renderCentreLineAvx512 (p, args, from, to);
            return;
        }
       #endif

        // Distance, rounded core with its bumps, crinkle, uneven profile: each pixel sees
        // the same operations in the same order on every path.
        auto pixel = [&] (int x)
        {
            const double D = squaredDistance (p, (double) x - p.x1, py, (double) x - p.x2, qy);

            if (D >= p.R2)
                return;

            double d = std::sqrt (D * p.invR2);

            if (d < p.k)
            {
                const double u = d * p.invK;
                const double w = (1.0 - u) * (1.0 - u);

                if (bumps != 0.0)
                {
                    if (! noise->bumpRowReady)
                    {
                        noise->bumps.setRow ((float) y * 0.15f / s);
                        noise->bumpRowReady = true;
                    }

                    const double n = noise->bumps.sample ((float) x * 0.15f / s);
                    row[x] = (float) ((double) row[x] - (n - 0.5) * w * sign * bumps * p.bumpScale);
                }

                d = (u * u * 0.5 + 0.5) * p.k;
            }

            if (useTexture && d < 1.0)
            {
                const double crinkle = pow7 (1.0 - d) * (levels[x] * uneven);
                d = d * (1.0 - clampUnit (crinkle));
            }

            double v = 1.0 - d;

            if (uneven != 0.0)
                v = v * (1.0 - terms[x] * (uneven * 0.25));

            const auto h = (float) (v * v * v * sign * p.heightScale);
            row[x] += h;

            if (secondRow != nullptr)
                secondRow[x] += h;
        };

        int x = from;

        // The widest path first, while at least shortest columns are left; a group where a
        // bump falls on the rounded core is done pixel by pixel, and the narrower paths
        // take the rest of the row.

        auto runKernel = [&] (auto kernel, int lanes, int shortest)
        {
            while (to - x + 1 >= shortest)
            {
                x = kernel (p, args, x, to);

                if (to - x + 1 < shortest)
                    return;

                for (const int end = std::min (x + lanes, to + 1); x < end; ++x)
                    pixel (x);
            }
        };

       #if VANTROKE_CREASE_AVX2
        if (path >= SxSimdPath::avx512)
            runKernel (renderCentreLineAvx512, 8, 1);

        if (path >= SxSimdPath::avx2)
            runKernel (renderCentreLineAvx2, 4, 4);
       #endif

       #if defined (__SSE2__)
        if (path >= SxSimdPath::sse2 && plain)
            x = renderPlainCentreLineSse2 (p, row, secondRow, py, qy, x, to);
       #endif

        for (; x <= to; ++x)
            pixel (x);
    }

    /** Types 0 and 1: rows y0..y1, columns x0..x1 (already clipped to box and band). */
    void renderCentreLine (const SxPreparedCrease& p, const CreaseTarget& t, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            renderCentreLineRow (p, t, y, x0, x1);
    }

    /** Types 2 and 9 on row y, columns x0..x1 (already clipped to box and band). */
    void renderStepRow (const SxPreparedCrease& p, const CreaseTarget& t, int y, int x0, int x1)
    {
        const auto& c = p.data;
        const double uneven = c.mUneven;
        const double sign = c.wayupSign;
        const double s = t.s;
        const bool oneSided = p.type == 2;
        const double scale = oneSided ? ((double) c.mDepth * 0.5 + 0.5) * 7.0 * sign
                                      : 1.45 * (double) c.mDepth * 7.0 * sign;

        float* row = t.map.getLinePointer (y);
        float* secondRow = t.second != nullptr ? t.second->getLinePointer (y) : nullptr;
        const double py = (double) y - p.y1;

        for (int x = x0; x <= x1; ++x)
        {
            const double px = (double) x - p.x1;
            const double F = py * p.ux - px * p.uy;

            if (oneSided && ! (F < 0.0))
                continue;

            const double cl = clampUnit (std::abs (F / p.Wp));
            double v = cl * cl * cl;

            if (oneSided)
            {
                v = std::min (v, 1.0);

                if (uneven != 0.0)
                {
                    const double along = px * p.ux + py * p.uy;
                    const double n = valueNoise2D (c.noise, (float) (along * 0.0075 / s), (float) (F * 0.0075 / s));
                    v = v * (1.45 - std::max (1.0 - cl, 0.0) * n * 1.75 * (uneven * 0.4));
                }
            }

            const double value = v * scale;
            row[x] = (float) ((double) row[x] + value);

            if (secondRow != nullptr)
                secondRow[x] = (float) ((double) secondRow[x] - 0.25 * value);
        }
    }

    /** Renders every prepared crease into the rows and columns of one band: row by row,
        each row taking its creases in list order (so each pixel adds them in list
        order), while the row and its shared values stay in the cache.
    */
    void renderPreparedBand (SxHeightMap& map, SxHeightMap* secondMap, const SxPreparedCreaseList& list,
                             const SxImageAlphaByte* texture, const SxBounds& band, BandScratch& scratch)
    {
        if (map.data == nullptr || map.width != list.width || map.height != list.height)
            return;

        const int bx0 = truncClamp (band.left, 0, map.width);
        const int bx1 = truncClamp (band.right, -1, map.width - 1);
        const int by0 = truncClamp (band.top, 0, map.height);
        const int by1 = truncClamp (band.bottom, -1, map.height - 1);

        if (bx1 < bx0 || by1 < by0)
            return;

        // A second map of another size cannot be indexed like the first: it is left out.
        jassert (secondMap == nullptr || (secondMap->width == map.width && secondMap->height == map.height));
        SxHeightMap* second = (secondMap != nullptr && secondMap->data != nullptr
                               && secondMap->width == map.width && secondMap->height == map.height) ? secondMap : nullptr;

        const CreaseTarget target { map, second, texture, list.s, scratch };
        auto& active = scratch.active;
        active.clear();

        for (size_t i = 0; i < list.boxes.size(); ++i)
        {
            const auto& b = list.boxes[i];

            if (std::max (b.left, bx0) <= std::min (b.right, bx1) && std::max (b.top, by0) <= std::min (b.bottom, by1))
                active.push_back (&list.creases[i]);
        }

       #if VANTROKE_CREASE_AVX2
        if (activeSimdPath() >= SxSimdPath::avx512
            && std::all_of (active.begin(), active.end(), [] (const auto* p) { return isPlainCentreLine (*p); }))
        {
            renderPlainTileAvx512 (active, map, second, bx0, bx1, by0, by1, scratch.acrossProducts);
            return;
        }
       #endif

        for (int y = by0; y <= by1; ++y)
        {
            for (const auto* p : active)
            {
                if (y < p->top || y > p->bottom)
                    continue;

                const int x0 = std::max (p->left, bx0), x1 = std::min (p->right, bx1);

                if (p->type == 0 || p->type == 1)
                    renderCentreLineRow (*p, target, y, x0, x1);
                else
                    renderStepRow (*p, target, y, x0, x1);
            }
        }
    }

    /** Row tiles for the threads to share, taken in order: each has half a thread's share
        of the rows still left (at least two), so the first tiles are large (a crease's
        set-up is paid once for many rows) and the last ones small (crease work gathers
        on a few rows, and the last tile taken decides when the call ends).
    */
    std::vector<SxBounds> rowTiles (int width, int height, int numThreads)
    {
        std::vector<SxBounds> tiles;

        if (numThreads <= 1)
        {
            tiles.push_back ({ 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) });
            return tiles;
        }

        for (int top = 0; top < height;)
        {
            const int rows = std::min (height - top, std::max (2, (height - top) / (numThreads * 2)));
            tiles.push_back ({ 0.0f, (float) top, (float) (width - 1), (float) (top + rows - 1) });
            top += rows;
        }

        return tiles;
    }

    /** Every thread that takes part renders tiles from the shared queue with its own
        working memory; the tiles are rows of the map, so no two threads write one value.
    */
    void renderOnThreads (SxHeightMap& map, SxHeightMap* secondMap, const SxPreparedCreaseList& list,
                          const SxImageAlphaByte* texture, std::vector<SxBounds> bands, int numThreads)
    {
        if (list.creases.empty() || bands.empty())
            return;

        PaperCreaseThread::BandQueue queue;
        queue.bands = std::move (bands);

        runParticipants (std::min (numThreads, (int) queue.bands.size()), [&]
        {
            PaperCreaseThread::renderBandsFromQueue (map, secondMap, list, texture, queue);
        });
    }
} // namespace

//==============================================================================
PaperCreaseThread::PaperCreaseThread (SxHeightMap& m, SxHeightMap* second, const SxPreparedCreaseList& list,
                                      const SxImageAlphaByte* texture, BandQueue& q)
    : juce::Thread ("PaperCreaseThread"), map (m), secondMap (second), creases (list), creaseTexture (texture), queue (q)
{
}

PaperCreaseThread::~PaperCreaseThread()
{
    // The bands it writes belong to a map that must not go away under it.
    waitForThreadToExit (-1);
}

void PaperCreaseThread::run()
{
    renderBandsFromQueue (map, secondMap, creases, creaseTexture, queue);
}

void PaperCreaseThread::renderBandsFromQueue (SxHeightMap& map, SxHeightMap* secondMap, const SxPreparedCreaseList& list,
                                              const SxImageAlphaByte* texture, BandQueue& queue)
{
    BandScratch scratch;

    for (;;)
    {
        const int index = queue.next.fetch_add (1);

        // Under a raised cancel scope the bands not yet taken are left as they are.
        if (index >= (int) queue.bands.size() || SxParallelCancelScope::isCancelled())
            return;

        renderPreparedBand (map, secondMap, list, texture, queue.bands[(size_t) index], scratch);
    }
}

//==============================================================================
void renderCreaseHeightField (SxHeightMap& map, SxHeightMap* secondMap,
                              const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                              const SxImageAlphaByte* creaseTexture, float passThrough)
{
    juce::ignoreUnused (passThrough);

    if (map.getNumValues() == 0 || map.data == nullptr)
        return;

    const auto list = prepareCreaseList (map.width, map.height, segments, creases);

    // Small maps (thumbnails) are not worth starting threads for.
    const int numThreads = map.getNumValues() < 16384 ? 1 : std::max (1, getNumCpusCached());
    renderOnThreads (map, secondMap, list, creaseTexture, rowTiles (map.width, map.height, numThreads), numThreads);
}

void renderCreaseBand (SxHeightMap& map, SxHeightMap* secondMap,
                       const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                       const SxImageAlphaByte* creaseTexture, float passThrough, const SxBounds& band)
{
    juce::ignoreUnused (passThrough);

    if (map.getNumValues() == 0 || map.data == nullptr)
        return;

    const auto list = prepareCreaseList (map.width, map.height, segments, creases);
    BandScratch scratch;
    renderPreparedBand (map, secondMap, list, creaseTexture, band, scratch);
}

void renderCreaseHeightFieldInBands (SxHeightMap& map, SxHeightMap* secondMap,
                                     const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                                     const SxImageAlphaByte* creaseTexture, const std::vector<SxBounds>& bands,
                                     int numThreads)
{
    if (map.getNumValues() == 0 || map.data == nullptr)
        return;

    const auto list = prepareCreaseList (map.width, map.height, segments, creases);
    renderOnThreads (map, secondMap, list, creaseTexture, bands, std::max (1, numThreads));
}

std::vector<SxBounds> paperCreaseBands (int width, int height, int numCpus)
{
    const auto right = (float) (width - 1);
    auto band = [right] (int top, int bottom) { return SxBounds { 0.0f, (float) top, right, (float) bottom }; };

    if (numCpus >= 3)
    {
        const int q = height / 4;
        return { band (0, q - 1), band (q, 2 * q - 2), band (2 * q - 1, 3 * q - 3), band (3 * q - 2, height - 1) };
    }

    if (numCpus == 2)
        return { band (0, height / 2 - 1), band (height / 2, height - 1) };

    return { band (0, height - 1) };
}

int countRenderableCreases (int width, int height, const std::vector<SxSegment>& segments,
                            const std::vector<SxCreaseData>& creases)
{
    return (int) prepareCreaseList (width, height, segments, creases).creases.size();
}

bool creaseRowSpans (int width, int height, const SxSegment& segment, const SxCreaseData& crease, int y0, int count,
                     std::vector<std::array<int, 4>>& rowByRow, std::vector<std::array<int, 4>>& batched)
{
    SxPreparedCrease p;

    if (width <= 0 || height <= 0 || count <= 0
        || ! prepareBandCrease (segment, crease, width, height, renderUnit (width, height), p) || (p.type != 0 && p.type != 1))
        return false;

    std::vector<RowSpan> spans ((size_t) count);
    auto take = [&spans] (std::vector<std::array<int, 4>>& out)
    {
        out.clear();

        for (const auto& s : spans)
            out.push_back ({ s.first, s.end, s.besideFrom, s.besideTo });
    };

    centreLineRowSpans (p, y0, count, p.left, p.right, spans.data());
    take (rowByRow);

   #if VANTROKE_CREASE_AVX2
    if (activeSimdPath() >= SxSimdPath::avx512)
        centreLineRowSpansAvx512 (p, y0, count, p.left, p.right, spans.data());
   #endif

    take (batched);
    return true;
}

//==============================================================================
double updateSegmentDerived (SxSegment& segment) noexcept
{
    if (segment.mPt2.x == segment.mPt1.x)
        segment.mPt2.x = (float) ((double) segment.mPt2.x + 0.01);

    if (segment.mPt2.y == segment.mPt1.y)
        segment.mPt2.y = (float) ((double) segment.mPt2.y + 0.01);

    segment.mDx = (double) segment.mPt2.x - (double) segment.mPt1.x;
    segment.mDy = (double) segment.mPt2.y - (double) segment.mPt1.y;
    segment.mLength = std::sqrt (segment.mDx * segment.mDx + segment.mDy * segment.mDy);
    segment.mDirX = segment.mDx / segment.mLength;
    segment.mDirY = segment.mDy / segment.mLength;
    segment.mInvLength = 1.0 / segment.mLength;
    return segment.mLength;
}

void renderSingleCrease (SxSegment& segment, SxHeightMap& map, const SxCreaseData& crease,
                         const SxImageAlphaByte* creaseTexture)
{
    if (map.getNumValues() == 0 || map.data == nullptr)
        return;

    if (! isFinitePoint (segment.mPt1) || ! isFinitePoint (segment.mPt2) || ! hasFiniteSettings (crease))
        return;

    updateSegmentDerived (segment);

    SxPreparedCrease p;
    SxSegment nudged;

    if (! prepareGeometry (segment, p, nudged))
        return;

    p.type = 0;
    p.data = clampedCopy (crease);
    p.data.prepare (nudged, p.data.mSeed);
    p.heightScale = p.data.mDepth;
    p.bumpScale = (double) p.data.mDepth / 7.0;

    const int maxSide = std::max (map.width, map.height);
    const float s = renderUnit (map.width, map.height);

    if (! setRadius (p, (double) maxSide * (double) p.data.mWidth, maxSide, s))
        return;

    setBox (p, p.R, map.width - 1, map.height - 1);

    if (p.right < p.left || p.bottom < p.top)
        return;

    BandScratch scratch;
    const CreaseTarget target { map, nullptr, creaseTexture, s, scratch };
    renderCentreLine (p, target, p.left, p.right, p.top, p.bottom);
}

//==============================================================================
bool extendSegmentToBounds (SxSegment& segment, const SxBounds& box)
{
    const double x1 = segment.mPt1.x, y1 = segment.mPt1.y;
    const double dx = (double) segment.mPt2.x - x1, dy = (double) segment.mPt2.y - y1;
    const double length = std::sqrt (dx * dx + dy * dy);

    if (! (length > 0.0) || ! std::isfinite (length))
        return false;

    const double ux = dx / length, uy = dy / length;
    const double mx = x1 + dx * 0.5, my = y1 + dy * 0.5;

    // Liang-Barsky clip of the line M - 5000 u .. M + 5000 u against the box.
    double t0 = -5000.0, t1 = 5000.0;

    auto clip = [&] (double p, double q)
    {
        if (p == 0.0)
            return q >= 0.0;

        const double r = q / p;

        if (p < 0.0)
            t0 = std::max (t0, r);
        else
            t1 = std::min (t1, r);

        return t0 <= t1;
    };

    if (! (clip (-ux, mx - box.left) && clip (ux, box.right - mx) && clip (-uy, my - box.top) && clip (uy, box.bottom - my)))
        return false;

    segment.mPt1.x = (float) (mx + t0 * ux);
    segment.mPt1.y = (float) (my + t0 * uy);
    segment.mPt2.x = (float) (mx + t1 * ux);
    segment.mPt2.y = (float) (my + t1 * uy);
    return true;
}

SxStrokePoint farthestBoundsPoint (const SxSegment& segment, const SxBounds& box)
{
    const double x1 = segment.mPt1.x, y1 = segment.mPt1.y;
    const double dx = (double) segment.mPt2.x - x1, dy = (double) segment.mPt2.y - y1;
    const double length = std::sqrt (dx * dx + dy * dy);
    const SxStrokePoint corners[] = { { box.left, box.top }, { box.right, box.top },
                                      { box.right, box.bottom }, { box.left, box.bottom } };

    SxStrokePoint farthest = corners[0];

    if (! (length > 0.0) || ! std::isfinite (length))
        return farthest;

    double best = -1.0;

    for (const auto& corner : corners)
    {
        const double distance = std::abs (((double) corner.y - y1) * dx - ((double) corner.x - x1) * dy) / length;

        if (distance > best)
        {
            best = distance;
            farthest = corner;
        }
    }

    return farthest;
}

float SxCreaseData::prepareFoldOver (SxSegment& segment, const SxBounds& pictureBox)
{
    prepare (segment, mSeed);

    if (length <= 0.0f)
        return 0.0f;

    const auto corner = farthestBoundsPoint (segment, pictureBox);
    const double x1 = segment.mPt1.x, y1 = segment.mPt1.y;
    const double dx = (double) segment.mPt2.x - x1, dy = (double) segment.mPt2.y - y1;
    const double L = std::sqrt (dx * dx + dy * dy);
    const double F = (((double) corner.y - y1) * dx - ((double) corner.x - x1) * dy) / L;

    if (F > 0.0)
    {
        std::swap (segment.mPt1, segment.mPt2);
        prepare (segment, mSeed);
    }

    return (float) std::abs (F);
}

void renderFoldOver (SxImageRgbaBytes& picture, SxImageRgbaBytes& target, SxHeightMap& map,
                     const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                     const SxImageAlphaByte* creaseTexture, float flapFraction)
{
    const int W = std::min ({ picture.width, target.width, map.width });
    const int H = std::min ({ picture.height, target.height, map.height });

    if (W <= 0 || H <= 0 || picture.isEmpty() || target.isEmpty() || map.data == nullptr || ! std::isfinite (flapFraction))
        return;

    const double s = renderUnit (map.width, map.height);
    const SxBounds box { 0.0f, 0.0f, (float) (W - 1), (float) (H - 1) };
    const bool useTexture = creaseTexture != nullptr && ! creaseTexture->isEmpty();
    const size_t count = std::min ({ segments.size(), creases.size(), (size_t) maxCreasesPerRender });

    for (size_t i = 0; i < count; ++i)
    {
        const auto& crease = creases[i];

        if (crease.mCreaseType != SxCreaseData::creaseTypeFoldOver || ! hasFiniteSettings (crease))
            continue;

        SxSegment extended = segments[i];

        if (! isFinitePoint (extended.mPt1) || ! isFinitePoint (extended.mPt2) || ! extendSegmentToBounds (extended, box))
            continue;

        SxPreparedCrease p;
        p.data = clampedCopy (crease);
        const double largest = p.data.prepareFoldOver (extended, box);
        SxSegment nudged;

        if (! prepareGeometry (extended, p, nudged))
            continue;

        const int flapWidth = truncClamp (largest * (double) flapFraction, 0, 4 * std::max (W, H));

        if (flapWidth < 1)
            continue;

        // The flap mirrors the picture as it was before this fold cleared anything.
        const auto original = picture.clone();
        const auto& c = p.data;
        const double uneven = c.mUneven;
        const double heightScale = ((double) c.mDepth * 0.65 + 0.25) * 7.0;
        const float texScaleX = useTexture ? (float) creaseTexture->width / (float) map.width : 0.0f;
        const float texScaleY = useTexture ? (float) creaseTexture->height / (float) map.height : 0.0f;

        for (int y = 0; y < H; ++y)
        {
            uint32_t* pictureRow = picture.getLinePointer (y);
            uint32_t* targetRow = target.getLinePointer (y);
            float* mapRow = map.getLinePointer (y);
            const double py = (double) y - p.y1;

            for (int x = 0; x < W; ++x)
            {
                const double px = (double) x - p.x1;
                const double along = px * p.ux + py * p.uy;

                if (along < 0.0 || along > p.L)
                    continue;

                const double F = py * p.ux - px * p.uy;

                if (F <= 0.0)
                {
                    pictureRow[x] = 0;
                    continue;
                }

                if (F >= (double) flapWidth)
                    continue;

                // Mirror across the line: F is measured along (-uy, ux).
                const double mirrorX = (double) x + 2.0 * F * p.uy;
                const double mirrorY = (double) y - 2.0 * F * p.ux;

                if (mirrorX < 0.0 || mirrorY < 0.0 || mirrorX > (double) (W - 1) || mirrorY > (double) (H - 1))
                    continue;

                uint32_t sample = 0;
                original->sampleAt (sample, (float) mirrorX, (float) mirrorY, 1);
                uint32_t marked = targetRow[x];
                blendPixelOver (marked, makePixel (pixelAlpha (sample), 255, 0, 0));
                targetRow[x] = marked;

                const double e = std::abs (F / (double) flapWidth);
                const double Z = e - 1.0;
                const double Z2 = Z * Z;
                double r = clampUnit ((Z2 + Z2 * Z + Z2 * Z2 + Z2 * Z2 * Z) * 4.5);

                if (uneven != 0.0)
                {
                    const double n = valueNoise2D (c.noise, (float) (along * 0.0075 / s), (float) (F * 0.0075 / s));
                    r = r * (1.45 - std::max (1.0 - e, 0.0) * n * 1.75 * uneven * 0.4);
                }

                if (useTexture && e < 1.0)
                {
                    uint8_t a = 0;
                    creaseTexture->sampleAt (a, (float) x * texScaleX, (float) y * texScaleY, 1);
                    r += clampUnit (pow7 (1.0 - e) * std::abs (0.5 - (double) a / 255.0) * (uneven + 0.2)) * 0.1;
                }

                mapRow[x] = (float) ((double) mapRow[x] + r * heightScale);
            }
        }
    }
}

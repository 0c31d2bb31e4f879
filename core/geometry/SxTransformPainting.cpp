/*
 * Draws images, masks, plain coverage and a border band through the rectangle of an SxTransform. A
 * paint call first gets its pixel span from getPaintBox, which also runs updateCorners, so the
 * mapping terms are current before any pixel is mapped. It then works backwards from the
 * destination: each pixel of the span is mapped into the unit square, its coverage is computed,
 * the source is sampled there where there is one, and the result is written into the row.
 * paintImage also has an eight-lane AVX2 path that has to give the scalar colours, so a change to
 * mapping, coverage, sampling or alpha scaling must be made in both paths.
 */
#include "core/geometry/SxTransform.h"

#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxRaster.h"
#include "core/base/SxSimd.h"

#include <algorithm>

#if defined (__x86_64__) && defined (__GNUC__)
 #include <immintrin.h>
 // The AVX2 functions below carry their own target attribute, so the rest of the file is built for
 // the ordinary instruction set and paintImage decides at run time whether to call them.
 #define VANTROKE_PAINT_AVX2 1
#endif

SxBounds SxTransform::getPaintBox (int dstWidth, int dstHeight, const SxBounds* clip)
{
    // Comes first because the bounding box is read from the corners, and because the callers rely
    // on the refreshed mapping terms afterwards.
    updateCorners();

    SxBounds box;
    getBoundingBox (box);

    // An empty box stays as it is; growing it by 2 on each side could turn it into an area to
    // paint.
    if (! box.isEmpty())
    {
        // The integer box stops one short of the largest coordinate, so the growth lets the walk
        // reach the soft pixels outside the edges: corners from 10 to 20 give 10..19, then 8..21.
        box.left -= 2.0f;
        box.top -= 2.0f;
        box.right += 2.0f;
        box.bottom += 2.0f;
    }

    // Box limits are inclusive, so the last column is dstWidth - 1 and the last row dstHeight - 1.
    box.clipTo ({ 0.0f, 0.0f, (float) dstWidth - 1.0f, (float) dstHeight - 1.0f });

    if (clip != nullptr)
        box.clipTo (*clip);

    return box;
}

namespace
{
// The pixels the drawing members visit: the paint box, limited to the destination
// (a clip box beyond it, or one taken whole, must never lead outside the image).
SxPixelSpan paintSpan (SxTransform& t, int dstWidth, int dstHeight, const SxBounds* clip)
{
    // Takes the transform by non-const reference because getPaintBox recomputes its corners and
    // mapping terms. Code that maps pixels or reads denomU and denomV has to run after this call.
    return pixelSpanOf (t.getPaintBox (dstWidth, dstHeight, clip), dstWidth, dstHeight);
}

// Calls body (x, y, u, v, coverage) when the rectangle draws the pixel: inside it, or
// with antialias at a non-zero coverage.
template <typename Body>
inline void ifPixelCovered (const SxTransform& t, int x, int y, bool antialias, Body&& body)
{
    // A pixel is tested at its integer position, not at its middle. For an unturned rectangle from
    // 10 to 20, pixel 10 has u = 0 and is inside, while pixel 20 has u = 1 and is not.
    float u = (float) x, v = (float) y;
    t.mapToUnit (u, v);
    const float coverage = t.coverageFromUnit (u, v, antialias);

    if (coverage != 0.0f)
        body (x, y, u, v, coverage);
}

// ifPixelCovered for each pixel of the span.
template <typename Body>
void forEachCoveredPixel (const SxTransform& t, const SxPixelSpan& span, bool antialias, Body&& body)
{
    for (int y = span.y0; y <= span.y1; ++y)
        for (int x = span.x0; x <= span.x1; ++x)
            ifPixelCovered (t, x, y, antialias, body);
}

// The source's pixel (or byte) at (u, v) of the unit square: nearest at the truncated
// position (0 outside the source), or bilinear (clamped into the source).
template <typename Image, typename Value>
Value sampleUnit (const Image& source, float u, float v, bool bilinear) noexcept
{
    // Scales the unit square to source pixels: u = 0.5 in a source 4 wide gives x = 2. With
    // antialias u and v can lie slightly outside 0..1; the bilinear branch then takes the colour
    // at the source's edge.
    const float x = u * (float) source.width, y = v * (float) source.height;

    if (! bilinear)
        return source.getPixel (truncCoordinate (x), truncCoordinate (y));

    Value value = 0;
    source.sampleAt (value, x, y, sxQualityBilinear);
    return value;
}

inline uint32_t sampleMask (const SxImageAlphaByte& mask, float u, float v, bool bilinear) noexcept
{
    return sampleUnit<SxImageAlphaByte, uint8_t> (mask, u, v, bilinear);
}

inline uint32_t sampleImage (const SxImageRgbaBytes& image, float u, float v, bool bilinear) noexcept
{
    return sampleUnit<SxImageRgbaBytes, uint32_t> (image, u, v, bilinear);
}

// The sample's alpha scaled by the coverage (with antialias) and the opacity.
inline uint32_t scaledAlpha (uint32_t a, float coverage, bool antialias, float opacity) noexcept
{
    // Coverage and opacity are applied one after the other, with a truncation after each. An alpha
    // of 255 at coverage 0.5 becomes 127, and opacity 0.8 makes that 101, where a single product
    // would give 102. The AVX2 path repeats the same two steps, so they must not be merged in one
    // place alone.
    if (antialias)
        a = (uint32_t) truncToByte (coverage * (float) a);

    if (opacity != 1.0f)
        a = (uint32_t) truncToByte ((float) a * opacity);

    return a;
}

// Alpha is the low byte of a pixel. The new value must be within 0..255, or its higher bits would
// run into the colour channels.
inline uint32_t withAlpha (uint32_t pixel, uint32_t a) noexcept { return (pixel & 0xffffff00u) | a; }

#if VANTROKE_PAINT_AVX2
// trunc (from (1 - t) + to t) clamped to 0..255 (NaN gives 0): lerpPixel's rule lane by lane.
__attribute__ ((target ("avx2"))) inline __m256i mixLanes (__m256 from, __m256 to, __m256 t)
{
    const __m256 mixed = _mm256_add_ps (_mm256_mul_ps (from, _mm256_sub_ps (_mm256_set1_ps (1.0f), t)), _mm256_mul_ps (to, t));
    // The operand order matters: the maximum returns its second operand when the first is NaN,
    // which turns NaN into 0. For example 10 and 20 mixed at 0.25 give 12.5, stored as 12.
    return _mm256_cvttps_epi32 (_mm256_min_ps (_mm256_max_ps (mixed, _mm256_setzero_ps()), _mm256_set1_ps (255.0f)));
}

// truncToByte lane by lane: trunc (v) into 0..255, NaN gives 0.
__attribute__ ((target ("avx2"))) inline __m256i truncToBytes (__m256 v)
{
    const __m256i inRange = _mm256_cvttps_epi32 (v);
    // The limits are tested on the float values because the conversion gives 0x80000000 for
    // numbers too large for an int. Lanes not below 255 take 255 instead, and the mask on the next
    // line clears those that are not above 0, NaN included.
    const __m256i upper = _mm256_blendv_epi8 (_mm256_set1_epi32 (255), inRange, _mm256_castps_si256 (_mm256_cmp_ps (v, _mm256_set1_ps (255.0f), _CMP_LT_OQ)));
    return _mm256_and_si256 (upper, _mm256_castps_si256 (_mm256_cmp_ps (v, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

// coverageFromUnit's "outside" term lane by lane.
__attribute__ ((target ("avx2"))) inline __m256 outsideLanes (__m256 t, __m256 extent)
{
    const __m256 one = _mm256_set1_ps (1.0f);
    // Both sides are computed for all lanes and the comparisons pick one. Flipping the sign bit
    // gives -t, so t = -0.005 with an extent of 100 gives 0.5, half a pixel outside. Lanes with t
    // in 0..1 end up as 0.
    const __m256 before = _mm256_mul_ps (_mm256_xor_ps (t, _mm256_set1_ps (-0.0f)), extent);
    const __m256 after = _mm256_mul_ps (_mm256_sub_ps (t, one), extent);
    const __m256 beforeClamped = _mm256_blendv_ps (one, before, _mm256_cmp_ps (before, one, _CMP_LT_OQ));
    const __m256 afterClamped = _mm256_blendv_ps (one, after, _mm256_cmp_ps (after, one, _CMP_LT_OQ));
    const __m256 result = _mm256_and_ps (afterClamped, _mm256_cmp_ps (t, one, _CMP_GT_OQ));
    return _mm256_blendv_ps (result, beforeClamped, _mm256_cmp_ps (t, _mm256_setzero_ps(), _CMP_LT_OQ));
}

// paintImage's pixels of one row for a rectangle (no perspective terms) sampled
// bilinearly, eight at a time with AVX2: the mapping, the coverage, the bilinear
// sample and the scaled alpha take the scalar steps lane by lane (no fused
// multiply-add), so every colour is the scalar one; each covered pixel is then blended
// as the scalar path blends it. The source must have fewer than 2^31 pixels. Returns
// the first column it did not do.
__attribute__ ((target ("avx2")))
int paintBilinearRectangleRowAvx2 (const SxTransform& t, uint32_t* row, const SxImageRgbaBytes& src, int y, int from, int to, bool antialias, float opacity)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f);
    const __m256 axisX = _mm256_set1_ps (t.topAxisX), axisY = _mm256_set1_ps (t.topAxisY);
    const __m256 invTop = _mm256_set1_ps (t.invTopLength), vScale = _mm256_set1_ps (t.vScale), skew = _mm256_set1_ps (t.skewU);
    const __m256 originX = _mm256_set1_ps (t.origin.x);
    // The row is fixed, so dy is the same for all lanes and is computed once.
    const __m256 dy = _mm256_set1_ps ((float) y - t.origin.y);
    const __m256 extentX = _mm256_set1_ps (t.size.x), extentY = _mm256_set1_ps (t.size.y);
    const __m256 width = _mm256_set1_ps ((float) src.width), height = _mm256_set1_ps ((float) src.height);
    const __m256 lastColumn = _mm256_set1_ps ((float) (src.width - 1)), lastRow = _mm256_set1_ps ((float) (src.height - 1));
    const __m256i lastColumnIndex = _mm256_set1_epi32 (src.width - 1), lastRowIndex = _mm256_set1_epi32 (src.height - 1);
    // The stride counts pixels, not bytes, because the gathers below index whole 32-bit pixels.
    // These indexes are 32-bit signed values, which is the reason for the limit on the source's
    // pixel count.
    const __m256i stride = _mm256_set1_epi32 (src.width), byteMask = _mm256_set1_epi32 (0xff);
    const __m256 opacityLanes = _mm256_set1_ps (opacity);
    const auto* pixels = reinterpret_cast<const int*> (src.pixels);
    const __m256 laneOffsets = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);

    // clampSampleCoordinate: NaN and negatives give 0, then at most the last index.
    auto clampInto = [zero] (__m256 v, __m256 last) __attribute__ ((target ("avx2")))
    { return _mm256_and_ps (_mm256_min_ps (last, v), _mm256_cmp_ps (v, zero, _CMP_GE_OQ)); };

    int x = from;

    // Runs only while all eight columns fit. For columns 0 to 20 it does 0..7 and 8..15 and
    // returns 16, leaving 16..20 to the caller's scalar loop.
    for (; x + 7 <= to; x += 8)
    {
        // mapToUnit with its perspective terms zero.
        const __m256 dx = _mm256_sub_ps (_mm256_add_ps (_mm256_set1_ps ((float) x), laneOffsets), originX);
        // The products and sums are grouped as in mapToUnit; another grouping could round
        // differently and break the match with the scalar path.
        const __m256 u0 = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (axisX, dx), _mm256_mul_ps (axisY, dy)), invTop);
        const __m256 v = _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (axisX, dy), _mm256_mul_ps (axisY, dx)), vScale);
        const __m256 u = _mm256_add_ps (u0, _mm256_mul_ps (skew, v));

        // coverageFromUnit.
        const __m256 inside = _mm256_and_ps (_mm256_and_ps (_mm256_cmp_ps (u, zero, _CMP_GE_OQ), _mm256_cmp_ps (u, one, _CMP_LT_OQ)),
                                             _mm256_and_ps (_mm256_cmp_ps (v, zero, _CMP_GE_OQ), _mm256_cmp_ps (v, one, _CMP_LT_OQ)));
        const __m256 hard = _mm256_and_ps (inside, one);
        __m256 coverage = hard;

        if (antialias)
        {
            const __m256 r = _mm256_mul_ps (_mm256_sub_ps (one, outsideLanes (u, extentX)), _mm256_sub_ps (one, outsideLanes (v, extentY)));
            // Where r is not below 1 the hard value stands, as in the scalar code. A point exactly
            // on the right edge has r = 1 but a hard value of 0, so it is not drawn.
            coverage = _mm256_blendv_ps (hard, r, _mm256_cmp_ps (r, one, _CMP_LT_OQ));
        }

        const int covered = _mm256_movemask_ps (_mm256_cmp_ps (coverage, zero, _CMP_NEQ_UQ));

        // Skips the gathers and blending when none of the eight pixels is covered.
        if (covered == 0)
            continue;

        // The bilinear sample at (u W, v H), clamped into the source.
        const __m256 sx = clampInto (_mm256_mul_ps (u, width), lastColumn);
        const __m256 sy = clampInto (_mm256_mul_ps (v, height), lastRow);
        const __m256i x0 = _mm256_cvttps_epi32 (sx), y0 = _mm256_cvttps_epi32 (sy);
        const __m256 fx = _mm256_sub_ps (sx, _mm256_cvtepi32_ps (x0)), fy = _mm256_sub_ps (sy, _mm256_cvtepi32_ps (y0));
        // The last column and row are their own right and lower neighbours.
        const __m256i right = _mm256_add_epi32 (_mm256_set1_epi32 (1), _mm256_cmpeq_epi32 (x0, lastColumnIndex));
        // A true comparison is -1 in each lane, so the step to the right becomes 0 in the last
        // column, and here the step down becomes 0 in the last row. In a 4 x 3 source the last
        // pixel has index 2 * 4 + 3 = 11, and all four gathers read 11 rather than going past the
        // end.
        const __m256i down = _mm256_andnot_si256 (_mm256_cmpeq_epi32 (y0, lastRowIndex), stride);
        const __m256i topLeft = _mm256_add_epi32 (_mm256_mullo_epi32 (y0, stride), x0);
        const __m256i topRight = _mm256_add_epi32 (topLeft, right);
        const __m256i p00 = _mm256_i32gather_epi32 (pixels, topLeft, 4);
        const __m256i p10 = _mm256_i32gather_epi32 (pixels, topRight, 4);
        const __m256i p01 = _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (topLeft, down), 4);
        const __m256i p11 = _mm256_i32gather_epi32 (pixels, _mm256_add_epi32 (topRight, down), 4);

        __m256i sample = _mm256_setzero_si256();
        __m256i alpha = _mm256_setzero_si256();

        // Each pass handles one byte of the pixels. mixLanes truncates the upper and lower mixes
        // to whole numbers before the vertical mix, as the scalar rule does. The lowest byte, the
        // alpha, is kept apart because it is still to be scaled.
        for (int shift = 0; shift < 32; shift += 8)
        {
            auto channel = [shift, byteMask] (__m256i p) __attribute__ ((target ("avx2")))
            { return _mm256_cvtepi32_ps (_mm256_and_si256 (_mm256_srli_epi32 (p, shift), byteMask)); };

            const __m256 upper = _mm256_cvtepi32_ps (mixLanes (channel (p00), channel (p10), fx));
            const __m256 lower = _mm256_cvtepi32_ps (mixLanes (channel (p01), channel (p11), fx));
            const __m256i value = mixLanes (upper, lower, fy);

            if (shift == 0)
                alpha = value;
            else
                sample = _mm256_or_si256 (sample, _mm256_slli_epi32 (value, shift));
        }

        // scaledAlpha.
        if (antialias)
            alpha = truncToBytes (_mm256_mul_ps (coverage, _mm256_cvtepi32_ps (alpha)));

        if (opacity != 1.0f)
            alpha = truncToBytes (_mm256_mul_ps (_mm256_cvtepi32_ps (alpha), opacityLanes));

        // The aligned store needs a 32-byte boundary. The low byte of sample was left at 0, so the
        // scaled alpha can simply be combined into it.
        alignas (32) uint32_t colours[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (colours), _mm256_or_si256 (sample, alpha));

        // Blending goes pixel by pixel through the scalar function, and uncovered lanes leave
        // their destination pixels untouched.
        for (int i = 0; i < 8; ++i)
            if ((covered & (1 << i)) != 0)
                blendPixelOver (row[x + i], colours[i]);
    }

    return x;
}
#endif
} // namespace

//==============================================================================
void SxTransform::paintImage (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, const SxBounds* clip, bool antialias, bool bilinear, float opacity)
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float u, float v, float coverage)
    {
        const uint32_t sample = sampleImage (src, u, v, bilinear);
        const uint32_t a = scaledAlpha (sample & 0xffu, coverage, antialias, opacity);
        blendPixelOver (dst.getLinePointer (y)[x], withAlpha (sample, a));
    };

    // Has to come before the test of denomU and denomV below, since it recomputes both. If either
    // is not exactly 0, the scalar path draws the whole image.
    const auto span = paintSpan (*this, dst.width, dst.height, clip);

   #if VANTROKE_PAINT_AVX2
    // A rectangle (the usual placement) sampled bilinearly: eight pixels at a time.
    if (bilinear && denomU == 0.0f && denomV == 0.0f && activeSimdPath() >= SxSimdPath::avx2
        && (int64_t) src.width * src.height < ((int64_t) 1 << 31))
    {
        for (int y = span.y0; y <= span.y1; ++y)
        {
            int x = paintBilinearRectangleRowAvx2 (*this, dst.getLinePointer (y), src, y, span.x0, span.x1, antialias, opacity);

            // Finishes the up to seven columns left over at the end of the row.
            for (; x <= span.x1; ++x)
                ifPixelCovered (*this, x, y, antialias, drawPixel);
        }

        return;
    }
   #endif

    forEachCoveredPixel (*this, span, antialias, drawPixel);
}

void SxTransform::paintImageThrough (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, SxTransform sourcePlacement, const SxBounds* clip, bool antialias)
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float, float, float coverage)
    {
        float u = (float) x, v = (float) y;
        // Each pixel is mapped twice: by this rectangle for the coverage and here by the source's
        // placement for the sample. Antialiasing therefore softens this rectangle's edges, while
        // the source's own border is cut hard by the test below.
        sourcePlacement.mapToUnit (u, v);

        if (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f)
        {
            const uint32_t sample = sampleImage (src, u, v, false);
            const uint32_t a = scaledAlpha (sample & 0xffu, coverage, antialias, 1.0f);
            blendPixelOver (dst.getLinePointer (y)[x], withAlpha (sample, a));
        }
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintMask (SxImageAlphaByte& dst, const SxImageAlphaByte& src, const SxBounds* clip, bool antialias, bool bilinear, float opacity)
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float u, float v, float coverage)
    {
        const uint32_t a = scaledAlpha (sampleMask (src, u, v, bilinear), coverage, antialias, opacity);
        auto& d = dst.getLinePointer (y)[x];
        // The added part is at most 255 - d, so the sum cannot overflow the byte. With d = 100 and
        // a = 128, 155 * 128 / 255 gives 77 and the result is 177.
        d = (uint8_t) (d + ((255u - d) * a) / 255u);
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintCoverage (SxImageAlphaByte& dst, const SxBounds* clip, bool antialias)
{
    if (dst.isEmpty())
        return;

    auto drawPixel = [&] (int x, int y, float, float, float coverage)
    {
        auto& d = dst.getLinePointer (y)[x];
        // Coverage lies between 0 and 1, so this gives 0..255 truncated: 0.5 becomes 127. The
        // union that follows is the one paintMask uses.
        const uint32_t r = (uint32_t) truncCoordinate (coverage * 255.0f) & 0xffu;
        d = (uint8_t) (d + (r * (255u - d)) / 255u);
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintMaskTinted (SxImageRgbaBytes& dst, const SxImageAlphaByte& src, uint32_t colour, const SxBounds* clip, bool antialias, bool bilinear, float opacity)
{
    // A colour with zero alpha would change nothing, so it returns before the corners are updated.
    const uint32_t colourAlpha = colour & 0xffu;

    if (dst.isEmpty() || src.isEmpty() || colourAlpha == 0)
        return;

    auto drawPixel = [&] (int x, int y, float u, float v, float coverage)
    {
        const uint32_t a = scaledAlpha (sampleMask (src, u, v, bilinear), coverage, antialias, opacity);
        // Rounded division by 255 without dividing by it. For 255 * 255 the sum is 65153, adding
        // 65153 / 256 = 254 gives 65407, and the shift yields 255, so k stays within a byte as
        // withAlpha requires.
        uint32_t k = colourAlpha * a + 128;
        k = (k + k / 256) >> 8; // the colour's alpha times a / 255, rounded

        if (k != 0)
            blendPixelOver (dst.getLinePointer (y)[x], withAlpha (colour, k));
    };

    forEachCoveredPixel (*this, paintSpan (*this, dst.width, dst.height, clip), antialias, drawPixel);
}

void SxTransform::paintBorderMask (SxImageAlphaByte& dst, float amount, const SxBounds* clip)
{
    if (dst.isEmpty())
        return;

    const auto span = paintSpan (*this, dst.width, dst.height, clip);
    const float w = size.x, h = size.y;
    // The width is in the rectangle's own pixels: a 200 x 100 rectangle with amount 0.5 gets a
    // band of 200 * 0.08 * 0.5 = 8.
    const float band = std::max (w, h) * 20.0f * 0.004f * amount;
    const bool drawsBand = amount > 0.05f;

    // Visits the whole span instead of using forEachCoveredPixel, because pixels outside the
    // rectangle or inside the frame must be overwritten with 0 too.
    for (int y = span.y0; y <= span.y1; ++y)
    {
        auto* row = dst.getLinePointer (y);

        for (int x = span.x0; x <= span.x1; ++x)
        {
            float value = 0.0f, t = 0.0f;

            if (drawsBand)
            {
                float u = (float) x, v = (float) y;
                mapToUnit (u, v);
                t = coverageFromUnit (u, v, true);
                // Outside the rectangle this distance is negative and so counts as band;
                // multiplying by the coverage t at the end fades the value out there.
                const float across = std::min (u, 1.0f - u) * w; // from the nearer side edge
                const float down = std::min (v, 1.0f - v) * h; // from the nearer top or bottom edge

                // Full strength within the band, then one pixel of fall-off towards the inside.
                // With a band of 8, a pixel 8.25 from its nearest edge gets (1 - 0.25) * 255,
                // truncated to 191.
                if (across < band || down < band)
                    value = 255.0f;
                else if (across - band < 1.0f || down - band < 1.0f)
                    value = (float) truncCoordinate ((1.0f - std::min (across - band, down - band)) * 255.0f);
            }

            row[x] = (uint8_t) truncToByte (value * t);
        }
    }
}

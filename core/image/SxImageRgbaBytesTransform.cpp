// Copying, scaling and transforms of SxImageRgbaBytes.

#include "core/image/SxImageRgbaBytes.h"

#include "core/base/SxSimd.h"
#include "core/image/SxImageKernels.h"
#include "core/image/SxPixelBuffer.h"

#include <cmath>
#include <cstring>
#include <vector>

#if defined (__x86_64__) && defined (__GNUC__)
 #include <immintrin.h>
 // Defined only for GNU-compatible compilers on x86-64. The functions under it carry their own
 // avx512f target attribute, so the rest of the file needs no AVX-512 build flags. Whether they
 // run is decided at run time by activeSimdPath().
 #define VANTROKE_SCALE_AVX512 1
#endif

using namespace SxImageKernels;

namespace
{
    using ArgbView = View<uint32_t>;
    using ConstArgbView = View<const uint32_t>;

    // The views borrow the image's pixels with rows packed width apart, so they must not outlive
    // the image or a change of its pixel buffer.
    ConstArgbView viewOf (const SxImageRgbaBytes& image) noexcept  { return { image.pixels, image.width, image.height }; }
    ArgbView viewOf (SxImageRgbaBytes& image) noexcept              { return { image.pixels, image.width, image.height }; }

    //==============================================================================
    // Destination column px of the box's left edge, source column 0 at ox; the last
    // column is the box's right edge moved by ox.
    void copyRegion (ArgbView dst, ConstArgbView src, const SxBounds& box, const SxStrokePoint& point) noexcept
    {
        const int64_t px = truncCoordinate (point.x), py = truncCoordinate (point.y);
        // The offset that maps source to destination columns. With box.left 10, box.right 19 and
        // point.x 100, px is 100, ox is 90 and lastColumn is 109: ten columns, both edges
        // included.
        const int64_t ox = truncCoordinate ((double) px - box.left);
        const int64_t oy = truncCoordinate ((double) py - box.top);
        // The floor matters left of zero: a sum of -0.5 must end at column -1, while dropping the
        // fraction alone would give column 0 and copy one column too many.
        const int64_t lastColumn = truncCoordinate (std::floor ((double) ox + box.right));
        const int64_t lastRow = truncCoordinate (std::floor ((double) oy + box.bottom));

        // A NaN edge defines no last column or row, so nothing is copied.
        if (std::isnan (box.right) || std::isnan (box.bottom))
            return;

        copyClippedRegion<uint32_t> (dst, src, px, lastColumn, py, lastRow, ox, oy);
    }

    //==============================================================================
    struct BilinearTap
    {
        // i0 and i1 are the two neighbouring source indices, f the weight of i1; i0 gets 1 - f.
        int i0, i1;
        float f;
    };

    // The neighbours and weight that sampleAt's bilinear mode uses for one coordinate.
    BilinearTap bilinearTap (float v, int size) noexcept
    {
        v = clampSampleCoordinate (v, size);
        const int i0 = (int) v;
        // At the last pixel i1 stays on i0, so nothing past the row or image end is read. For size
        // 4, v = 2.25 gives 2, 3 and 0.25, while v = 3 gives 3, 3 and 0.
        return { i0, i0 < size - 1 ? i0 + 1 : i0, v - (float) i0 };
    }

    /** One bilinear sample, one byte at a time: the portable path of the bilinear rows. */
    inline uint32_t bilinearPixel (ConstArgbView src, const BilinearTap& tx, const BilinearTap& ty) noexcept
    {
        const uint32_t* row0 = src.row (ty.i0);
        const uint32_t* row1 = src.row (ty.i1);
        // top and bottom hold packed pixels, so the horizontal results are already whole bytes
        // when the vertical lerp reads them. The vector paths must drop the fraction at the same
        // point to give equal pixels.
        uint32_t top = row0[tx.i0], bottom = row1[tx.i0];
        lerpPixelScalar (top, row0[tx.i1], tx.f);
        lerpPixelScalar (bottom, row1[tx.i1], tx.f);
        lerpPixelScalar (top, bottom, ty.f);
        return top;
    }

   #if VANTROKE_SCALE_AVX512
    // The AVX-512 conversions below take their all-lanes masked forms: GCC 12's plain
    // forms warn about an undefined source operand.

    /** lerpChannels on four pixels' channels at once, lane by lane the same steps, with
        the clamped value before its truncation.
    */
    __attribute__ ((target ("avx512f"))) inline __m512 clampedMix16 (__m512 a, __m512 b, __m512 t)
    {
        const __m512 mixed = _mm512_add_ps (_mm512_mul_ps (a, _mm512_sub_ps (_mm512_set1_ps (1.0f), t)), _mm512_mul_ps (b, t));
        // Limits each lane to 0..255 so that the later conversion to a byte cannot wrap. The
        // maximum returns its second operand for a NaN lane, which therefore becomes 0.
        return _mm512_maskz_min_ps (0xffff, _mm512_maskz_max_ps (0xffff, mixed, _mm512_setzero_ps()), _mm512_set1_ps (255.0f));
    }

    /** The horizontal pass of the bilinear rows for columns 0.. of a source row, four
        columns per step with AVX-512 (weights holds each column's weight four times);
        returns how many columns it did.
    */
    __attribute__ ((target ("avx512f")))
    size_t horizontalPassAvx512 (float* out, const uint32_t* in, const BilinearTap* columns, const float* weights, size_t count)
    {
        size_t i = 0;

        // Handles whole groups of four only. For count 10 the steps start at 0 and 4 and the
        // function returns 8; the caller's SSE2 loop finishes columns 8 and 9.
        for (; i + 4 <= count; i += 4)
        {
            const auto* c = columns + i;
            // The neighbours are not adjacent in memory in general, so each is fetched through its
            // tap. Four pixels of four bytes widen to the sixteen float lanes.
            const __m128i left = _mm_setr_epi32 ((int) in[c[0].i0], (int) in[c[1].i0], (int) in[c[2].i0], (int) in[c[3].i0]);
            const __m128i right = _mm_setr_epi32 ((int) in[c[0].i1], (int) in[c[1].i1], (int) in[c[2].i1], (int) in[c[3].i1]);
            const __m512 mixed = clampedMix16 (_mm512_maskz_cvtepi32_ps (0xffff, _mm512_maskz_cvtepu8_epi32 (0xffff, left)),
                                               _mm512_maskz_cvtepi32_ps (0xffff, _mm512_maskz_cvtepu8_epi32 (0xffff, right)), _mm512_loadu_ps (weights + 4 * i));
            // Going to integers and back drops the fraction between the passes, as packing to
            // bytes does in bilinearPixel: 127.9 is stored as 127.0. Keeping the fraction would
            // change the final pixels.
            _mm512_storeu_ps (out + 4 * i, _mm512_maskz_cvtepi32_ps (0xffff, _mm512_maskz_cvttps_epi32 (0xffff, mixed)));
        }

        return i;
    }

    /** The vertical pass of one destination row, four pixels per step with AVX-512;
        returns how many pixels it did.
    */
    __attribute__ ((target ("avx512f")))
    size_t verticalPassAvx512 (uint32_t* out, const float* top, const float* bottom, float fy, size_t count)
    {
        // A destination row has a single vertical weight, so one broadcast value serves every
        // lane.
        const __m512 t = _mm512_set1_ps (fy);
        size_t i = 0;

        for (; i + 4 <= count; i += 4)
        {
            const __m512 mixed = clampedMix16 (_mm512_loadu_ps (top + 4 * i), _mm512_loadu_ps (bottom + 4 * i), t);
            // Whole numbers 0..255: the low byte of each lane is the channel.
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm512_maskz_cvtepi32_epi8 (0xffff, _mm512_maskz_cvttps_epi32 (0xffff, mixed)));
        }

        return i;
    }
   #endif

    //==============================================================================
    struct ScaledDraw
    {
        // One scaled draw with its clipping already done. drawScaled fills the fields and checks
        // the ranges, then calls one of nearest, bilinear or areaAverage; these read the fields
        // and write only to dst.
        ArgbView dst;
        ConstArgbView src;
        SxBounds sbox, dbox;
        // First and last are both included and lie inside dst. The methods rely on first <= last,
        // since numColumns() and numRows() size their vectors.
        int firstColumn, lastColumn, firstRow, lastRow;
        // Source pixels per destination pixel: a source box 0..99 drawn into 0..49 gives 100 / 50
        // = 2.
        float rx, ry;

        // Maps the left edge of destination column x, without a half-pixel shift. It measures from
        // the unclipped dbox.left, so clipping does not move the picture: with dbox.left -10, rx 2
        // and sbox.left 0, column 0 reads from source position 20.
        float sourceX (int x) const noexcept { return ((float) x - dbox.left) * rx + sbox.left; }
        float sourceY (int y) const noexcept { return ((float) y - dbox.top) * ry + sbox.top; }
        int numColumns() const noexcept { return lastColumn - firstColumn + 1; }
        int numRows() const noexcept { return lastRow - firstRow + 1; }

        // Looks up the source column of each destination column once, with -1 for those outside
        // the source image, then reuses the table for every row. Pixels without a source become 0
        // rather than keeping their old value.
        void nearest() const
        {
            std::vector<int> columns ((size_t) numColumns());

            for (int x = firstColumn; x <= lastColumn; ++x)
            {
                const float sx = sourceX (x);
                // The range test comes before the cast because converting a NaN or a far too large
                // float to int is undefined. Values between -1 and 0 pass, as the cast takes them
                // to column 0.
                columns[(size_t) (x - firstColumn)] = sx > -1.0f && sx < (float) src.width ? (int) sx : -1;
            }

            // begin and end count from firstRow, not from the top of dst. The column table is
            // complete by now and is only read inside the rows.
            parallelForRows (numRows(), numColumns(), [&] (int begin, int end)
            {
                for (int y = firstRow + begin; y < firstRow + end; ++y)
                {
                    const float sy = sourceY (y);
                    uint32_t* out = dst.row (y) + firstColumn;

                    if (! (sy > -1.0f && sy < (float) src.height))
                    {
                        std::fill (out, out + numColumns(), 0u);
                        continue;
                    }

                    const uint32_t* in = src.row ((int) sy);

                    for (size_t i = 0; i < columns.size(); ++i)
                        out[i] = columns[i] >= 0 ? in[columns[i]] : 0u;
                }
            });
        }

        // Computes the column taps once, then fills the rows with the SSE2 code or, on the scalar
        // path, with bilinearPixel. Both paths have to give the same pixels, so a change to the
        // rounding or weights of one belongs in the other too.
        void bilinear() const
        {
            std::vector<BilinearTap> columns ((size_t) numColumns());
            std::vector<float> weights (4 * columns.size());   // each column's weight for its four channels

            for (int x = firstColumn; x <= lastColumn; ++x)
            {
                const auto i = (size_t) (x - firstColumn);
                columns[i] = bilinearTap (sourceX (x), src.width);
                // Column i owns weights 4 * i to 4 * i + 3, which lets four columns load as
                // sixteen lanes without any shuffling.
                std::fill (weights.begin() + (ptrdiff_t) (4 * i), weights.begin() + (ptrdiff_t) (4 * i + 4), columns[i].f);
            }

            parallelForRows (numRows(), numColumns(), [&] (int begin, int end)
            {
               #if defined(__SSE2__)
                if (activeSimdPath() != SxSimdPath::scalar)
                {
                    bilinearRowsSse2 (columns, weights, begin, end);
                    return;
                }
               #endif

                for (int y = firstRow + begin; y < firstRow + end; ++y)
                {
                    const BilinearTap ty = bilinearTap (sourceY (y), src.height);
                    uint32_t* out = dst.row (y) + firstColumn;

                    for (size_t i = 0; i < columns.size(); ++i)
                        out[i] = bilinearPixel (src, columns[i], ty);
                }
            });
        }

       #if defined(__SSE2__)
        /** The bilinear rows begin..end - 1 (counted from firstRow) with SSE2. The horizontal
            pass of a source row serves every destination row that reads it; the values are
            exactly those of a per-pixel lerp.
        */
        void bilinearRowsSse2 (const std::vector<BilinearTap>& columns, const std::vector<float>& weights, int begin, int end) const
        {
            // The cache is local to the call, so row ranges running at the same time share no
            // state. Two slots suffice because a destination row reads at most two source rows.
            RowCache cache[2] = { RowCache (columns.size()), RowCache (columns.size()) };
            // Relies on the SxSimdPath values being ordered, with avx512 and those above it
            // including the AVX-512 instructions used here.
            const bool wide = activeSimdPath() >= SxSimdPath::avx512;

            for (int y = firstRow + begin; y < firstRow + end; ++y)
            {
                const BilinearTap ty = bilinearTap (sourceY (y), src.height);
                uint32_t* out = dst.row (y) + firstColumn;
                // Each call names the other row as the one to keep, so fetching bottom cannot
                // overwrite the values top points to. Enlarging by two, destination rows 0 to 3
                // read source rows 0/1, 0/1, 1/2 and 1/2: row 1 is computed once and turns from
                // bottom into top.
                const float* top = horizontalPass (cache, ty.i0, ty.i1, columns, weights, wide);
                const float* bottom = horizontalPass (cache, ty.i1, ty.i0, columns, weights, wide);
                const __m128 fy = _mm_set1_ps (ty.f);
                size_t i = 0;

               #if VANTROKE_SCALE_AVX512
                if (wide)
                    i = verticalPassAvx512 (out, top, bottom, ty.f, columns.size());
               #endif

                // Goes on where the AVX-512 pass stopped, or does the whole row from 0 if that
                // pass did not run.
                for (; i < columns.size(); ++i)
                    out[i] = packChannels (lerpChannels (_mm_loadu_ps (top + 4 * i), _mm_loadu_ps (bottom + 4 * i), fy));
            }
        }

        struct RowCache
        {
            // Four floats per destination column, one for each channel.
            explicit RowCache (size_t numColumns) : values (numColumns * 4) {}
            std::vector<float> values;
            // -1 marks a slot that holds nothing yet; it equals no real row index.
            int sourceRow = -1;
        };

        // The horizontally interpolated source row, from the cache slot that holds it, or
        // computed into the slot that does not hold keepRow (the other row still needed).
        const float* horizontalPass (RowCache* cache, int sourceRow, int keepRow, const std::vector<BilinearTap>& columns,
                                     const std::vector<float>& weights, bool wide) const
        {
            for (int slot = 0; slot < 2; ++slot)
                if (cache[slot].sourceRow == sourceRow)
                    return cache[slot].values.data();

            // With slots holding rows 0 and 1, a request for row 2 that keeps row 1 finds slot 0
            // free to reuse. If slot 0 held row 1, slot 1 would be taken instead.
            auto& target = cache[cache[0].sourceRow == keepRow ? 1 : 0];
            const uint32_t* in = src.row (sourceRow);
            size_t i = 0;

           #if VANTROKE_SCALE_AVX512
            if (wide)
                i = horizontalPassAvx512 (target.values.data(), in, columns.data(), weights.data(), columns.size());
           #else
            juce::ignoreUnused (weights, wide);
           #endif

            for (; i < columns.size(); ++i)
                _mm_storeu_ps (target.values.data() + 4 * i,
                               lerpChannels (channelsOf (in[columns[i].i0]), channelsOf (in[columns[i].i1]), _mm_set1_ps (columns[i].f)));

            target.sourceRow = sourceRow;
            return target.values.data();
        }
       #endif

        // Gives each destination pixel the stretch of source it covers on both axes and leaves the
        // averaging to the kernel. With rx 2 and both boxes starting at 0, column 10 covers source
        // positions 20 to 22.
        void areaAverage() const
        {
            std::vector<AreaSpan> columns ((size_t) numColumns()), rows ((size_t) numRows());

            for (int x = firstColumn; x <= lastColumn; ++x)
                columns[(size_t) (x - firstColumn)] = makeAreaSpan (sourceX (x), ((float) (x + 1) - dbox.left) * rx + sbox.left, src.width);

            for (int y = firstRow; y <= lastRow; ++y)
                rows[(size_t) (y - firstRow)] = makeAreaSpan (sourceY (y), ((float) (y + 1) - dbox.top) * ry + sbox.top, src.height);

            // The namespace is needed: the plain name would find this member function instead of
            // the kernel.
            SxImageKernels::areaAverage<uint32_t> (dst, src, columns, firstColumn, rows, firstRow);
        }
    };

    // Draws sbox of src into dbox of dst: a plain copy when the sizes agree, otherwise a
    // ScaledDraw clipped to dst. The boxes include their right and bottom edges, so a box 0..99 is
    // 100 pixels wide. Source and destination pixels must not overlap; drawImage makes a copy for
    // that case.
    void drawScaled (ArgbView dst, ConstArgbView src, const SxBounds& sbox, const SxBounds& dbox, int quality)
    {
        if (src.pixels == nullptr || dst.pixels == nullptr || src.width <= 0 || src.height <= 0)
            return;

        const int sourceW = truncCoordinate (sbox.right - sbox.left);
        const int sourceH = truncCoordinate (sbox.bottom - sbox.top);

        // Both sides are one less than the pixel counts, which does not affect the comparison.
        // Equal sizes take this path whatever the quality, even one that the switch below does not
        // handle.
        if (sourceW == truncCoordinate (dbox.right - dbox.left) && sourceH == truncCoordinate (dbox.bottom - dbox.top))
        {
            // The right and bottom edges are rebuilt from the whole-number size, so a fraction in
            // the box cannot add a column or row.
            copyRegion (dst, src, { sbox.left, sbox.top, sbox.left + (float) sourceW, sbox.top + (float) sourceH },
                        { dbox.left, dbox.top });
            return;
        }

        // Width alone decides: wider means bilinear, while an equal or smaller width means area
        // averaging, even if the height grows.
        if (quality == sxQualityAutomatic)
            quality = (dbox.right - dbox.left) > (sbox.right - sbox.left) ? sxQualityBilinear : sxQualityAreaAverage;

        // The column and row ranges are clipped to dst, but the ratios come from the full boxes,
        // so a partly visible draw keeps its scale. The + 1.0f turns inclusive edges into pixel
        // counts.
        ScaledDraw draw { dst, src, sbox, dbox,
                          truncCoordinate (std::max (dbox.left, 0.0f)), truncCoordinate (std::min (dbox.right, (float) (dst.width - 1))),
                          truncCoordinate (std::max (dbox.top, 0.0f)), truncCoordinate (std::min (dbox.bottom, (float) (dst.height - 1))),
                          (float) truncCoordinate (sbox.right - sbox.left + 1.0f) / (float) truncCoordinate (dbox.right - dbox.left + 1.0f),
                          (float) truncCoordinate (sbox.bottom - sbox.top + 1.0f) / (float) truncCoordinate (dbox.bottom - dbox.top + 1.0f) };

        // The destination box lies wholly outside dst. Going on would turn a negative count into a
        // huge vector size.
        if (draw.firstColumn > draw.lastColumn || draw.firstRow > draw.lastRow)
            return;

        switch (quality)
        {
            case sxQualityNearest:      draw.nearest(); break;
            case sxQualityBilinear:
            // Bicubic requests are drawn with the bilinear code, as is the value 5. Any quality
            // not listed here leaves dst as it was.
            case sxQualityBicubic:
            case 5:                     draw.bilinear(); break;
            case sxQualityAreaAverage:  draw.areaAverage(); break;
            default:                    break;
        }
    }
} // namespace

//==============================================================================
void SxImageRgbaBytes::copyRegionFrom (const SxImageRgbaBytes& src, const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept
{
    copyRegion (viewOf (*this), viewOf (src), sourceBox, destPoint);
}

void SxImageRgbaBytes::copyRegionFromUnclipped (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src,
                                                const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept
{
    const int left = truncCoordinate (sourceBox.left), top = truncCoordinate (sourceBox.top);
    // Both edges count: left 3 and right 7 give 5 pixels.
    const int count = truncCoordinate (sourceBox.right - sourceBox.left + 1.0f);
    const int dx = truncCoordinate (destPoint.x), dy = truncCoordinate (destPoint.y);

    // A negative count would become an enormous size_t in the memmove.
    if (count <= 0)
        return;

    for (int row = top; (float) row <= sourceBox.bottom; ++row)
    {
        // The caller must keep both regions inside their images. These asserts check that in debug
        // builds only; nothing is clipped here.
        jassert (src.isInside (left, row) && src.isInside (left + count - 1, row));
        jassert (dst.isInside (dx, dy + row - top) && dst.isInside (dx + count - 1, dy + row - top));
        // memmove rather than memcpy, because the two runs of a row may overlap when src and dst
        // are the same image.
        std::memmove (dst.getLinePointer (dy + row - top) + dx, src.getLinePointer (row) + left,
                      (size_t) count * sizeof (uint32_t));
    }
}

void SxImageRgbaBytes::drawImage (const SxImageRgbaBytes& src, const SxBounds& sourceBox, const SxBounds& destBox, int quality)
{
    if (&src == this && ! isEmpty())
    {
        // Scaling an image into itself would read pixels already overwritten.
        const std::vector<uint32_t> copy (pixels, pixels + (size_t) width * (size_t) height);
        drawScaled (viewOf (*this), { copy.data(), width, height }, sourceBox, destBox, quality);
        return;
    }

    drawScaled (viewOf (*this), viewOf (src), sourceBox, destBox, quality);
}

void SxImageRgbaBytes::resize (int newWidth, int newHeight, int quality)
{
    // The old pixels stay in place while drawScaled reads them and are replaced only at the end.
    // Until release() the new buffer is owned here, so an exception while drawing frees it and
    // leaves the image unchanged.
    auto newPixels = makePixelBuffer<uint32_t> (newWidth, newHeight);

    // Settled here because drawScaled decides differently for equal widths: going from 100 x 50 to
    // 100 x 80 is bilinear here, but would be area averaging there.
    if (quality == sxQualityAutomatic)
        quality = newWidth < width ? sxQualityAreaAverage : sxQualityBilinear;

    // With sxQualityReallocateOnly the old picture is not carried over; the image gets the new
    // buffer just as makePixelBuffer returned it.
    if (quality != sxQualityReallocateOnly)
        drawScaled ({ newPixels.get(), newWidth, newHeight }, viewOf (*this),
                    { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) },
                    { 0.0f, 0.0f, (float) (newWidth - 1), (float) (newHeight - 1) }, quality);

    replacePixels (newPixels.release(), newWidth, newHeight);
}

void SxImageRgbaBytes::resizeToFill (const SxBounds& target, int quality)
{
    const int targetW = truncCoordinate (target.right - target.left + 1.0f);
    const int targetH = truncCoordinate (target.bottom - target.top + 1.0f);

    if (targetW < 0 || targetH < 0)
    {
        jassertfalse; // the target box is inside out
        return;
    }

    // This start value only matters for an empty image, for which drawScaled returns before using
    // it.
    SxBounds destBox { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };

    if (width > 0 && height > 0)
    {
        const double aspect = (double) width / (double) height;
        // First fits the width, then switches to fitting the height if that left the target
        // uncovered. A 200 x 100 image and a target of 0..99 by 0..99 give newH 50, which is too
        // low, so the size becomes 200 x 100.
        double newH = (double) targetW / aspect, newW = targetW;

        if ((double) targetH > newH)
        {
            newH = targetH;
            newW = targetH * aspect;
        }

        // Half the excess goes to each side. In the same example left is 0 - (200 - 100) * 0.5 =
        // -50, so destBox runs from -50 to 149 and drawScaled clips 50 columns at either side.
        const double left = target.left - (newW - targetW) * 0.5;
        const double top = target.top - (newH - targetH) * 0.5;
        destBox = { (float) left, (float) top, (float) (left + newW - 1.0), (float) (top + newH - 1.0) };
    }

    auto newPixels = makePixelBuffer<uint32_t> (targetW, targetH);
    drawScaled ({ newPixels.get(), targetW, targetH }, viewOf (*this),
                { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) }, destBox, quality);
    replacePixels (newPixels.release(), targetW, targetH);
}

void SxImageRgbaBytes::shrinkToFit (const SxBounds& box)
{
    if (isEmpty())
        return;

    // The fit works on right - left, one less than the width, and the + 1.0f below restores the
    // count. For 200 x 100 in a box 0..99 by 0..99 it fits 199 x 99 into 99 x 99, giving 99 x 49
    // and so a new size of 100 x 50.
    SxBounds fitted { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };
    fitRectCentredInside (fitted, box);
    int newW = truncCoordinate (fitted.right - fitted.left + 1.0f);
    int newH = truncCoordinate (fitted.bottom - fitted.top + 1.0f);

    // The image is never enlarged. Both sides go back together, since resetting only one would
    // distort the picture.
    if (newW > width || newH > height)
    {
        newW = width;
        newH = height;
    }

    // A box with no room left is a caller mistake: keep at least one pixel.
    jassert (newW > 0 && newH > 0);
    resize (std::max (newW, 1), std::max (newH, 1), sxQualityAutomatic);
}

void SxImageRgbaBytes::shrinkToFitBox (const SxBounds& box)
{
    if (isEmpty())
        return;

    const int boxW = truncCoordinate (box.right - box.left + 1.0f);
    const float boxH = box.bottom - box.top + 1.0f;
    int newW = width, newH = height;

    // An image that already fits on both sides keeps its size.
    if (width > boxW || truncCoordinate (boxH) < height)
    {
        // The orientation picks the limiting side, not the ratio of image and box.
        const float aspect = (float) width / (float) height;

        // A landscape image takes the box height, any other the box width. So 200 x 100 in a box
        // of 100 x 80 becomes 160 x 80, wider than the box.
        if (aspect > 1.0f)
        {
            newH = truncCoordinate (boxH);
            newW = truncCoordinate (boxH * (float) width / (float) height);
        }
        else
        {
            newW = boxW;
            newH = truncCoordinate ((float) boxW / aspect);
        }

        // Following one side can overshoot the original: 200 x 100 in a box of 150 x 120 gives 240
        // x 120, so the original size is kept.
        if (newW > width || newH > height)
        {
            newW = width;
            newH = height;
        }
    }

    jassert (newW > 0 && newH > 0);
    resize (std::max (newW, 1), std::max (newH, 1), sxQualityAutomatic);
}

//==============================================================================
std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::rotate90Clockwise() const
{
    // A quarter turn swaps the sides, so the result is created as height x width. An empty image
    // skips the turn and still returns an object, never null.
    auto result = std::make_unique<SxImageRgbaBytes> (height, width);

    if (! isEmpty())
        turn<uint32_t> (viewOf (*this), viewOf (*result), Turn::clockwise);

    return result;
}

std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::rotate90CounterClockwise() const
{
    auto result = std::make_unique<SxImageRgbaBytes> (height, width);

    if (! isEmpty())
        turn<uint32_t> (viewOf (*this), viewOf (*result), Turn::counterClockwise);

    return result;
}

std::unique_ptr<SxImageRgbaBytes> SxImageRgbaBytes::rotate180() const
{
    // A half turn keeps width and height as they are.
    auto result = std::make_unique<SxImageRgbaBytes> (width, height);

    if (! isEmpty())
        turn<uint32_t> (viewOf (*this), viewOf (*result), Turn::halfTurn);

    return result;
}

void SxImageRgbaBytes::flip (bool horizontal) noexcept
{
    // Changes this image in place, unlike the rotations, which return a new one.
    mirror (viewOf (*this), horizontal);
}

void SxImageRgbaBytes::fillWithTiledImage (const SxImageRgbaBytes& src, float scale)
{
    // Each pixel is sampled from src while this image is being written, so tiling from itself
    // would read pixels already replaced. An empty source would also make the fmod divisor 0.
    if (src.isEmpty() || isEmpty() || &src == this)
    {
        jassert (&src != this); // an image cannot tile itself
        return;
    }

    std::vector<float> columns ((size_t) width);

    // Wraps each column back into the tile. With scale 2 and a source 10 wide, column 25 lies at
    // 12.5 and wraps to 2.5; a larger scale gives larger tiles.
    for (int x = 0; x < width; ++x)
        columns[(size_t) x] = std::fmod ((float) x / scale, (float) src.width);

    parallelForRows (height, width, [&] (int begin, int end)
    {
        for (int y = begin; y < end; ++y)
        {
            const float sy = std::fmod ((float) y / scale, (float) src.height);
            uint32_t* out = getLinePointer (y);

            for (int x = 0; x < width; ++x)
                src.sampleAt (out[x], columns[(size_t) x], sy, sxQualityBilinear);
        }
    });
}

// The pieces are numbered row by row: 0 to 2 along the top, 3 to 5 in the middle, 6 to 8 at the
// bottom. Corners take their scaled size, while the edges and the centre stretch over what
// remains.
void SxImageRgbaBytes::drawNinePatch (std::array<const SxImageRgbaBytes*, 9> pieces, float scale, const SxBounds& destBox)
{
    const float l = destBox.left, t = destBox.top, r = destBox.right, b = destBox.bottom;
    // A missing piece counts as size 0, so its neighbours' positions can still be worked out.
    const auto w = [&] (int i) { return pieces[(size_t) i] != nullptr ? (float) pieces[(size_t) i]->width * scale : 0.0f; };
    const auto h = [&] (int i) { return pieces[(size_t) i] != nullptr ? (float) pieces[(size_t) i]->height * scale : 0.0f; };

    struct Placement { int piece; float left, top, right, bottom; };

    // The right edge ends above the bottom-right corner, mirroring the left edge.
    const Placement placements[] = {
        { 0, l,          t,          l + w (0),  t + h (0) },
        { 1, l + w (0),  t,          r - w (2),  t + h (0) },
        { 2, r - w (2),  t,          r,          t + h (0) },
        { 6, l,          b - h (6),  l + w (6),  b },
        { 7, l + w (6),  b - h (6),  r - w (8),  b },
        { 8, r - w (8),  b - h (6),  r,          b },
        { 3, l,          t + h (0),  l + w (3),  b - h (6) },
        { 5, r - w (5),  t + h (2),  r,          b - h (8) },
        { 4, l + w (3),  t + h (1),  r - w (5),  b - h (7) },
    };

    for (const auto& p : placements)
    {
        const auto* piece = pieces[(size_t) p.piece];

        if (piece == nullptr)
        {
            // In a release build any missing piece is simply skipped.
            jassert (p.piece == 4); // only the centre may be missing
            continue;
        }

        // Edges are cut to whole pixels after the layout. Pieces sharing an edge expression
        // therefore land on the same column or row and leave no gap between them.
        drawImage (*piece, { 0.0f, 0.0f, (float) (piece->width - 1), (float) (piece->height - 1) },
                   { (float) truncCoordinate (p.left), (float) truncCoordinate (p.top),
                     (float) truncCoordinate (p.right), (float) truncCoordinate (p.bottom) },
                   sxQualityBilinear);
    }
}

//==============================================================================
void fitRectCentredInside (SxBounds& rect, const SxBounds& area) noexcept
{
    // 64-bit values keep the products h * areaW and w * areaH below from overflowing an int.
    const int64_t w = truncCoordinate (rect.right - rect.left);
    const int64_t h = truncCoordinate (rect.bottom - rect.top);

    // A zero side would be a divisor below; the rectangle is left untouched.
    if (w == 0 || h == 0)
        return;

    const int64_t areaW = truncCoordinate (area.right - area.left);
    const int64_t areaH = truncCoordinate (area.bottom - area.top);
    // The height that goes with the full area width. A 400 x 200 rectangle in a 100 x 100 area
    // gives 50, which fits; 200 x 400 gives 200, which is too high, so the height becomes 100 and
    // the width 200 * 100 / 400 = 50.
    const int64_t fullHeight = h * areaW / w;
    int64_t newW = areaW, newH = fullHeight;

    if (areaH < fullHeight)
    {
        newW = w * areaH / h;
        newH = areaH;
    }

    // The position counts from the area's own corner; area.left and area.top are not added.
    // shrinkToFit uses only the size.
    const int64_t left = (areaW - newW) / 2, top = (areaH - newH) / 2;
    rect = { (float) left, (float) top, (float) (left + newW), (float) (top + newH) };
}

void fillRectCentredOver (SxBounds& rect, const SxBounds& area) noexcept
{
    // Works with pixel counts, edges included, whereas fitRectCentredInside uses plain
    // differences. The - 1.0 in the result turns the counts back into inclusive edges.
    const int w = truncCoordinate (rect.right - rect.left + 1.0f);
    const int h = truncCoordinate (rect.bottom - rect.top + 1.0f);

    if (w == 0 || h == 0)
        return;

    const int areaW = truncCoordinate (area.right - area.left + 1.0f);
    const int areaH = truncCoordinate (area.bottom - area.top + 1.0f);
    const double aspect = (double) w / (double) h;
    double newH = areaW / aspect, newW = areaW;

    // Takes the larger of the two fits so the area is fully covered. A 200 x 100 rectangle over
    // 0..99 by 0..99 keeps its size and ends up at -50..149 by 0..99.
    if (areaH > newH)
    {
        newH = areaH;
        newW = areaH * aspect;
    }

    const double left = area.left - (newW - areaW) * 0.5;
    const double top = area.top - (newH - areaH) * 0.5;
    rect = { (float) left, (float) top, (float) (left + newW - 1.0), (float) (top + newH - 1.0) };
}

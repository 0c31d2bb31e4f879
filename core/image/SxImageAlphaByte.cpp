/*
 * Fills, samples, scales, turns, thresholds and mixes rasters of one byte per pixel, stored
 * row-major without padding. The public methods wrap their pixels in views for the helpers at the
 * top; drawImage and resize meet in drawScaled, which picks a copy, an area average or a
 * per-sample rule. Operations that change the size build a new buffer first and pass it to
 * replacePixels, which frees the old one. Bilinear sampling exists as sample, BilinearRow::at and
 * bilinearRowAvx2, which must keep the same integer steps so that a pixel does not depend on the
 * path taken.
 */
#include "core/image/SxImageAlphaByte.h"

#include "core/base/SxSimd.h"
#include "core/image/SxBilinearBytesAvx2.h"
#include "core/image/SxImageKernels.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelBuffer.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Undefined on other targets, where the #if tests read it as 0 and the scalar loops do all the
// work.
#define VANTROKE_ALPHA_ROW_AVX2 1
#endif

using namespace SxImageKernels;

namespace
{
    using ByteView = View<uint8_t>;
    using ConstByteView = View<const uint8_t>;

    // A view only borrows the pixels, so it must not be used after replacePixels has run on the
    // image.
    ConstByteView viewOf (const SxImageAlphaByte& image) noexcept  { return { image.pixels, image.width, image.height }; }
    ByteView viewOf (SxImageAlphaByte& image) noexcept              { return { image.pixels, image.width, image.height }; }

    uint8_t averageOfColours (uint32_t p) noexcept
    {
        // The sum is divided once and truncated, and alpha plays no part: 10, 20 and 31 give 61 /
        // 3 = 20.
        return (uint8_t) ((pixelRed (p) + pixelGreen (p) + pixelBlue (p)) / 3);
    }

    void fillWithAverages (uint8_t* out, const SxImageRgbaBytes& source) noexcept
    {
        if (source.pixels == nullptr)
            return;

        // out must hold this many bytes; a source without pixels leaves it as it was.
        const auto count = (size_t) source.width * (size_t) source.height;

        for (size_t i = 0; i < count; ++i)
            out[i] = averageOfColours (source.pixels[i]);
    }

    //==============================================================================
    uint8_t sample (ConstByteView src, float x, float y, int quality) noexcept
    {
        if (src.pixels == nullptr || src.width <= 0 || src.height <= 0)
            return 0;

        if (quality == sxQualityNearest)
        {
            // A row-major index taken in single precision; one that falls outside the
            // buffer reads the clamped coordinates instead.
            const auto count = (int64_t) src.width * src.height;
            const float index = (float) src.width * y + x;

            // NaN fails these comparisons as well, so it takes the clamped path below and is never
            // converted to an index.
            if (index >= 0.0f && index < (float) count && (int64_t) index < count)
                return src.pixels[(int64_t) index];

            // For a single sample this quality means the one pixel that holds the truncated
            // coordinates.
            quality = sxQualityAreaAverage;
        }

        // The coordinates index the pixels directly from here on, so both must lie within 0 ..
        // size - 1 after this step.
        x = clampSampleCoordinate (x, src.width);
        y = clampSampleCoordinate (y, src.height);

        if (quality == sxQualityAreaAverage)
            return src.row ((int) y)[(int) x];

        if (quality == sxQualityBilinear)
        {
            const int x0 = (int) x, y0 = (int) y;
            // In the last column both neighbours are the same pixel, so the mix returns its value
            // and no byte past the row is read.
            const int x1 = x0 < src.width - 1 ? x0 + 1 : x0;
            const int y1 = y0 < src.height - 1 ? y0 + 1 : y0;
            // The fraction is truncated to 0 .. 255, so the two weights add up to 256 and the
            // shift by 8 undoes the scale.
            const int fx = (int) ((x - (float) x0) * 256.0f);
            const int fy = (int) ((y - (float) y0) * 256.0f);
            const uint8_t* row0 = src.row (y0);
            const uint8_t* row1 = src.row (y1);
            // With 100 on the left, 200 on the right and fx = 64 this is (12800 + 19200 + 127) >>
            // 8 = 125. Adding 127 instead of 128 sends an exact half down: 100 and 101 at fx = 128
            // give 100.
            const int top = (row0[x1] * fx + row0[x0] * (256 - fx) + 127) >> 8;
            const int bottom = (row1[x1] * fx + row1[x0] * (256 - fx) + 127) >> 8;
            return (uint8_t) ((top * (256 - fy) + bottom * fy + 127) >> 8);
        }

        // Every quality not handled above ends here, with separate cubic weights for the columns
        // and the rows of a 4 x 4 block.
        const Block4x4<uint8_t> block (src, x, y);
        float wx[4], wy[4];
        cubicWeights (block.fx, wx);
        cubicWeights (block.fy, wy);
        return (uint8_t) bicubicChannel (block, wx, wy, 0);
    }

    /** The bilinear rule of sample() along one row: the row pair and its weight are taken
        once; every column follows the same integer steps.
    */
    struct BilinearRow
    {
        BilinearRow (ConstByteView src, float y) noexcept
            : width (src.width)
        {
            // There is no check for an empty view here: both users, drawScaled and sampleAlongRow,
            // return or fall back before they build a row.
            y = clampSampleCoordinate (y, src.height);
            const int y0 = (int) y;
            const int y1 = y0 < src.height - 1 ? y0 + 1 : y0;
            fy = (int) ((y - (float) y0) * 256.0f);
            row0 = src.row (y0);
            row1 = src.row (y1);
        }

        uint8_t at (float x) const noexcept
        {
            // These steps repeat the bilinear branch of sample() exactly; a change to the rounding
            // or the clamping belongs in both, and in the AVX2 version.
            x = clampSampleCoordinate (x, width);
            const int x0 = (int) x;
            const int x1 = x0 < width - 1 ? x0 + 1 : x0;
            const int fx = (int) ((x - (float) x0) * 256.0f);
            const int top = (row0[x1] * fx + row0[x0] * (256 - fx) + 127) >> 8;
            const int bottom = (row1[x1] * fx + row1[x0] * (256 - fx) + 127) >> 8;
            return (uint8_t) ((top * (256 - fy) + bottom * fy + 127) >> 8);
        }

        // width is kept for clamping the columns. The row pointers borrow from the source, whose
        // pixels must stay in place while this object is used.
        int width, fy;
        const uint8_t* row0;
        const uint8_t* row1;
    };

#if VANTROKE_ALPHA_ROW_AVX2
    /** BilinearRow::at for the source columns sourceColumns (i) gives for samples i .. i + 7,
        eight per step with AVX2 (the same float steps lane by lane, so the same bytes);
        returns how many it did. Each lane reads the four bytes from min (x0, width - 4),
        which stay inside its row.
    */
    template <typename SourceColumns>
    __attribute__ ((target ("avx2"))) inline int bilinearRowAvx2 (const BilinearRow& r, uint8_t* samples, int count, SourceColumns&& sourceColumns) noexcept
    {
        // A four-byte load does not fit inside a narrower row, so the caller's scalar loop takes
        // all its samples.
        if (r.width < 4)
            return 0;

        const __m256 zero = _mm256_setzero_ps(), last = _mm256_set1_ps ((float) (r.width - 1));
        // Starting no later than width - 4 keeps each load in the row. With width 10 and x0 = 9
        // the load covers columns 6 .. 9, and the wanted byte is found (9 - 6) * 8 = 24 bits up.
        const __m256i lastColumn = _mm256_set1_epi32 (r.width - 1), lastLoad = _mm256_set1_epi32 (r.width - 4);
        const __m256i one = _mm256_set1_epi32 (1);
        const __m256i fy = _mm256_set1_epi32 (r.fy);
        // The int pointer only suits the gather intrinsic: its scale argument is 1, so the offsets
        // count bytes and the loads need no alignment.
        const auto* row0 = reinterpret_cast<const int*> (r.row0);
        const auto* row1 = reinterpret_cast<const int*> (r.row1);
        int i = 0;

        // Only full groups of eight are handled, so nothing is written past count; the callers
        // finish the rest with BilinearRow::at.
        for (; i + 8 <= count; i += 8)
        {
            __m256 x = sourceColumns (i);
            x = _mm256_and_ps (x, _mm256_cmp_ps (x, zero, _CMP_GE_OQ)); // NaN and below 0 give 0
            x = _mm256_min_ps (x, last);

            const __m256i x0 = _mm256_cvttps_epi32 (x);
            // The comparison gives all ones where x0 is before the last column; masked with 1, it
            // adds a step there and none in the last column.
            const __m256i x1 = _mm256_add_epi32 (x0, _mm256_and_si256 (_mm256_cmpgt_epi32 (lastColumn, x0), one));
            const __m256i fx = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_sub_ps (x, _mm256_cvtepi32_ps (x0)), _mm256_set1_ps (256.0f)));
            const __m256i from = _mm256_min_epi32 (x0, lastLoad);
            const __m256i words0 = _mm256_i32gather_epi32 (row0, from, 1);
            const __m256i words1 = _mm256_i32gather_epi32 (row1, from, 1);
            const __m256i value = mixBilinearBytesAvx2 (words0, words1, from, x0, x1, fx, fy);

            // The two 128-bit halves are packed as separate operands because the 256-bit pack
            // works within each half and would mix up the sample order. The values are 0 .. 255,
            // so neither pack saturates.
            const __m128i words = _mm_packus_epi32 (_mm256_castsi256_si128 (value), _mm256_extracti128_si256 (value, 1));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (samples + i), _mm_packus_epi16 (words, words));
        }

        return i;
    }

    /** BilinearRow::at for columns firstColumn + i scaled by scaleX. */
    __attribute__ ((target ("avx2"))) int bilinearRowAvx2 (const BilinearRow& r, uint8_t* samples, int firstColumn, int count, float scaleX) noexcept
    {
        // The column is formed as an integer and then converted and scaled, as in the scalar loop
        // of sampleAlongRow. Adding scaleX step by step would gather rounding errors and give
        // other bytes.
        const __m256 scale = _mm256_set1_ps (scaleX);
        const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);

        return bilinearRowAvx2 (
            r, samples, count, [&](int i) __attribute__ ((target ("avx2"))) { return _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (firstColumn + i), lanes)), scale); });
    }

    /** BilinearRow::at for the source columns xs[0 .. count - 1]. */
    __attribute__ ((target ("avx2"))) int bilinearRowAvx2 (const BilinearRow& r, uint8_t* samples, const float* xs, int count) noexcept
    {
        // Unaligned loads, as xs may start anywhere; each reads eight floats, all below count
        // because only full groups are asked for.
        return bilinearRowAvx2 (
            r, samples, count, [xs](int i) __attribute__ ((target ("avx2"))) { return _mm256_loadu_ps (xs + i); });
    }
#endif

    void truncateEdges (SxBounds& box) noexcept
    {
        // Changes the box in place, which is how the overloads taking a non-const box hand the
        // truncated edges back to their caller.
        box = { (float) truncCoordinate (box.left), (float) truncCoordinate (box.top),
                (float) truncCoordinate (box.right), (float) truncCoordinate (box.bottom) };
    }

    // The box's edges must already be whole numbers.
    void copyRegion (ByteView dst, ConstByteView src, const SxBounds& box, const SxStrokePoint& point) noexcept
    {
        // ox and oy are destination minus source. A box with left 10 sent to x = 3 gives ox = -7,
        // so source column 10 lands on column 3.
        const int64_t ox = truncCoordinate ((double) point.x - box.left);
        const int64_t oy = truncCoordinate ((double) point.y - box.top);
        copyClippedRegion<uint8_t> (dst, src, ox + (int64_t) box.left, ox + (int64_t) box.right,
                                    oy + (int64_t) box.top, oy + (int64_t) box.bottom, ox, oy);
    }

    // Boxes are measured by their extents and hold whole numbers.
    void drawScaled (ByteView dst, ConstByteView src, const SxBounds& sbox, const SxBounds& dbox, int quality)
    {
        if (dst.pixels == nullptr || src.pixels == nullptr || src.width <= 0 || src.height <= 0)
            return;

        const float sourceW = sbox.right - sbox.left, sourceH = sbox.bottom - sbox.top;
        const float destW = dbox.right - dbox.left, destH = dbox.bottom - dbox.top;

        // Equal extents need no resampling, so the pixels are copied whatever the quality says,
        // even one that is refused further down.
        if (sourceW == destW && sourceH == destH)
        {
            copyRegion (dst, src, sbox, { dbox.left, dbox.top });
            return;
        }

        // Only the widths decide: a box that grows in height alone is still area averaged.
        if (quality == sxQualityAutomatic)
            quality = destW > sourceW ? sxQualityBilinear : sxQualityAreaAverage;

        // Relies on the order of the quality constants; a value outside this range draws nothing.
        if (quality < sxQualityNearest || quality > sxQualityAreaAverage)
            return;

        // Both ends of the column and row ranges are inclusive: a box from 10 to 20 writes 11
        // columns where the destination is wide enough. A box wholly outside gives a first index
        // above the last and is dropped below.
        const int firstColumn = truncCoordinate (std::max (dbox.left, 0.0f));
        const int lastColumn = truncCoordinate (std::min (dbox.right, (float) (dst.width - 1)));
        const int firstRow = truncCoordinate (std::max (dbox.top, 0.0f));
        const int lastRow = truncCoordinate (std::min (dbox.bottom, (float) (dst.height - 1)));

        if (firstColumn > lastColumn || firstRow > lastRow)
            return;

        const int numColumns = lastColumn - firstColumn + 1, numRows = lastRow - firstRow + 1;

        if (quality == sxQualityAreaAverage)
        {
            // The spans start at the clipped first column and row, but their mapping still uses
            // the full boxes, so clipping does not shift the picture.
            const auto columns = makeAreaSpans (firstColumn, lastColumn, dbox.left, destW, sbox.left, sourceW, src.width);
            const auto rows = makeAreaSpans (firstRow, lastRow, dbox.top, destH, sbox.top, sourceH, src.height);
            areaAverage<uint8_t> (dst, src, columns, firstColumn, rows, firstRow);
            return;
        }

        // At least 1, so that a destination box of no width or height does not lead to a division
        // by zero.
        const int extentX = (int) std::max (destW, 1.0f), extentY = (int) std::max (destH, 1.0f);
        std::vector<float> sourceColumns;

        if (quality == sxQualityBilinear)
        {
            sourceColumns.resize ((size_t) numColumns);

            // The mapping depends on x alone, so one table serves every row. A source 0 .. 50
            // drawn to 0 .. 100 puts x = 25 at 25 * 50 * 0.01 = 12.5.
            for (int x = firstColumn; x <= lastColumn; ++x)
                sourceColumns[(size_t) (x - firstColumn)] = ((float) x - dbox.left) * sourceW * (1.0f / (float) extentX) + sbox.left;
        }

        // Each band writes only its own destination rows and otherwise just reads shared data, so
        // the bands may run in any order. This holds only while the source is a different buffer
        // from the destination.
        parallelForRows (numRows, numColumns, [&] (int begin, int end)
        {
            for (int y = firstRow + begin; y < firstRow + end; ++y)
            {
                uint8_t* out = dst.row (y);

                if (quality == sxQualityNearest)
                {
                    // This branch divides where the others multiply by a reciprocal. The two can
                    // differ in the last bit, enough to pick another pixel, so they are not
                    // interchangeable.
                    const float sy = ((float) y - dbox.top) * sourceH / (float) extentY + sbox.top;

                    for (int x = firstColumn; x <= lastColumn; ++x)
                    {
                        const float sx = ((float) x - dbox.left) * sourceW / (float) extentX + sbox.left;
                        // The bound is -1, not 0, because the cast truncates towards zero: -0.5
                        // reads pixel 0. Positions outside write 0 over the old byte instead of
                        // leaving it.
                        const bool inside = sx > -1.0f && sx < (float) src.width && sy > -1.0f && sy < (float) src.height;
                        out[x] = inside ? src.row ((int) sy)[(int) sx] : (uint8_t) 0;
                    }
                }
                else if (quality == sxQualityBilinear)
                {
                    // The row pair and its weight once per row, the source columns once per call.
                    const BilinearRow pair (src, ((float) y - dbox.top) * sourceH * (1.0f / (float) extentY) + sbox.top);
                    uint8_t* samples = out + firstColumn;
                    int i = 0;

#if VANTROKE_ALPHA_ROW_AVX2
                    // Asked at run time, since the AVX2 functions are compiled in even when the
                    // processor running them may lack those instructions.
                    if (activeSimdPath() >= SxSimdPath::avx2)
                        i = bilinearRowAvx2 (pair, samples, sourceColumns.data(), numColumns);
#endif

                    // Takes the last numColumns % 8 samples, or the whole row when the AVX2 step
                    // did not run or the source is narrower than 4.
                    for (; i < numColumns; ++i)
                        samples[i] = pair.at (sourceColumns[(size_t) i]);
                }
                else
                {
                    // What remains here is neither nearest, bilinear nor area average, so sample()
                    // uses its cubic rule.
                    const float sy = ((float) y - dbox.top) * sourceH * (1.0f / (float) extentY) + sbox.top;

                    for (int x = firstColumn; x <= lastColumn; ++x)
                        out[x] = sample (src, ((float) x - dbox.left) * sourceW * (1.0f / (float) extentX) + sbox.left, sy, quality);
                }
            }
        });
    }
    void turnInPlace (SxImageAlphaByte& image, Turn how)
    {
        const bool quarter = how != Turn::halfTurn;
        // A quarter turn swaps the sides, 4 x 3 becoming 3 x 4, and with them the row stride;
        // hence the separate buffer. An empty image still has its sides swapped.
        const int newWidth = quarter ? image.height : image.width;
        const int newHeight = quarter ? image.width : image.height;
        auto buffer = makePixelBuffer<uint8_t> (newWidth, newHeight);

        if (! image.isEmpty())
            turn<uint8_t> (viewOf (image), { buffer.get(), newWidth, newHeight }, how);

        // release() gives up the buffer at the moment the image takes it over, so it has one owner
        // and is freed once.
        image.replacePixels (buffer.release(), newWidth, newHeight);
    }
} // namespace

//==============================================================================
SxImageAlphaByte::SxImageAlphaByte (int w, int h)
    : pixels (static_cast<uint8_t*> (allocatePixelBuffer (w, h, 1))), width (w), height (h)
{
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageRgbaBytes& source)
    : SxImageAlphaByte (source.width, source.height)
{
    // The delegated constructor has already allocated zeroed pixels, so a source without any
    // leaves the image all 0.
    fillWithAverages (pixels, source);
}

SxImageAlphaByte::SxImageAlphaByte (const juce::Image& image)
    : SxImageAlphaByte (image.getWidth(), image.getHeight())
{
    if (! image.isValid() || isEmpty())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto format = image.getFormat();

    for (int y = 0; y < height; ++y)
    {
        const auto* in = data.getLinePointer (y);
        auto* out = getLinePointer (y);

        // Advances by the bitmap's own pixelStride, as JUCE's pixel size varies with the format
        // and platform.
        for (int x = 0; x < width; ++x, in += data.pixelStride)
        {
            // A format other than the three tested here leaves the byte at the 0 it was allocated
            // with.
            if (format == juce::Image::RGB)
            {
                const auto* p = reinterpret_cast<const juce::PixelRGB*> (in);
                out[x] = (uint8_t) ((p->getRed() + p->getGreen() + p->getBlue()) / 3);
            }
            else if (format == juce::Image::ARGB)
            {
                // The stored (premultiplied) colour bytes are averaged as they are.
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (in);
                // Premultiplied colour already carries the coverage: white at alpha 128 is stored
                // as 128, 128, 128 and gives 128, not 255.
                out[x] = p->getAlpha() == 0 ? (uint8_t) 0 : (uint8_t) ((p->getRed() + p->getGreen() + p->getBlue()) / 3);
            }
            else if (format == juce::Image::SingleChannel)
            {
                out[x] = *in;
            }
        }
    }
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageAlphaByte& other)
    : SxImageAlphaByte (other.width, other.height)
{
    // The sizes were just made equal, so nothing is clipped.
    copyPixelsFrom (other);
}

SxImageAlphaByte::~SxImageAlphaByte()
{
    freePixelBuffer (pixels);
}

std::unique_ptr<SxImageAlphaByte> SxImageAlphaByte::clone() const
{
    return std::make_unique<SxImageAlphaByte> (*this);
}

void SxImageAlphaByte::replacePixels (uint8_t* newPixels, int newWidth, int newHeight) noexcept
{
    // Takes ownership of newPixels, which must come from the pixel-buffer allocator because the
    // destructor frees them with freePixelBuffer. Passing the current pointer keeps the pixels and
    // only changes the recorded size.
    if (newPixels != pixels)
        freePixelBuffer (pixels);

    pixels = newPixels;
    width = newWidth;
    height = newHeight;
}

void SxImageAlphaByte::setFromRgbaAverage (const SxImageRgbaBytes& source)
{
    // Filled completely before the swap, so the old pixels stay in place until the new ones are
    // ready.
    auto buffer = makePixelBuffer<uint8_t> (source.width, source.height);
    fillWithAverages (buffer.get(), source);
    replacePixels (buffer.release(), source.width, source.height);
}

//==============================================================================
void SxImageAlphaByte::setRow (const uint8_t* src, int row) noexcept
{
    // The row is not range-checked, and src must hold at least width bytes that do not overlap the
    // row.
    std::memcpy (getLinePointer (row), src, (size_t) width);
}

void SxImageAlphaByte::getRow (uint8_t* dst, int row) const noexcept
{
    std::memcpy (dst, getLinePointer (row), (size_t) width);
}

void SxImageAlphaByte::copyPixelsFrom (const SxImageAlphaByte& src) noexcept
{
    jassert (src.isEmpty() || (width >= src.width && height >= src.height)); // a smaller destination clips the copy
    copyAllPixels<uint8_t> (viewOf (*this), viewOf (src));
}

void SxImageAlphaByte::copyRegionFrom (const SxImageAlphaByte& src, SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept
{
    // The caller's box keeps the truncated edges after the call; the const overload works on a
    // copy to avoid that.
    truncateEdges (sourceBox);
    copyRegion (viewOf (*this), viewOf (src), sourceBox, destPoint);
}

void SxImageAlphaByte::copyRegionFrom (const SxImageAlphaByte& src, const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept
{
    SxBounds box = sourceBox;
    copyRegionFrom (src, box, destPoint);
}

void SxImageAlphaByte::drawImage (const SxImageAlphaByte& src, SxBounds& sourceBox, SxBounds& destBox, int quality)
{
    truncateEdges (sourceBox);
    truncateEdges (destBox);

    if (&src == this && ! isEmpty())
    {
        // Scaling an image into itself would read bytes already overwritten.
        const std::vector<uint8_t> copy (pixels, pixels + (size_t) width * (size_t) height);
        drawScaled (viewOf (*this), { copy.data(), width, height }, sourceBox, destBox, quality);
        return;
    }

    drawScaled (viewOf (*this), viewOf (src), sourceBox, destBox, quality);
}

void SxImageAlphaByte::drawImage (const SxImageAlphaByte& src, const SxBounds& sourceBox, const SxBounds& destBox, int quality)
{
    SxBounds s = sourceBox, d = destBox;
    drawImage (src, s, d, quality);
}

void SxImageAlphaByte::sampleAt (uint8_t& out, float x, float y, int quality) const noexcept
{
    jassert (! isEmpty()); // sampling needs pixels
    out = sample (viewOf (*this), x, y, quality);
}

void SxImageAlphaByte::sampleAlongRow (uint8_t* samples, int firstColumn, int count, float scaleX, float y, int quality) const noexcept
{
    const auto view = viewOf (*this);

    // sample() also covers the empty image, giving 0 for each entry. This test has to come before
    // the BilinearRow, which reads the rows unchecked.
    if (quality != sxQualityBilinear || view.pixels == nullptr || view.width <= 0 || view.height <= 0)
    {
        for (int i = 0; i < count; ++i)
            samples[i] = sample (view, (float) (firstColumn + i) * scaleX, y, quality);

        return;
    }

    const BilinearRow row (view, y);
    int i = 0;

#if VANTROKE_ALPHA_ROW_AVX2
    if (activeSimdPath() >= SxSimdPath::avx2)
        i = bilinearRowAvx2 (row, samples, firstColumn, count, scaleX);
#endif

    for (; i < count; ++i)
        samples[i] = row.at ((float) (firstColumn + i) * scaleX);
}

void SxImageAlphaByte::resize (int newWidth, int newHeight, int quality)
{
    auto buffer = makePixelBuffer<uint8_t> (newWidth, newHeight);

    // With equal widths the quality stays automatic and drawScaled settles it: a plain copy if the
    // heights match too, otherwise an area average.
    if (quality == sxQualityAutomatic && newWidth != width)
        quality = newWidth < width ? sxQualityAreaAverage : sxQualityBilinear;

    if (quality != sxQualityReallocateOnly)
        drawScaled ({ buffer.get(), newWidth, newHeight }, viewOf (*this),
                    { 0.0f, 0.0f, (float) width, (float) height },
                    { 0.0f, 0.0f, (float) newWidth, (float) newHeight }, quality);

    // Must follow the drawing, which still reads the old pixels and the old size.
    replacePixels (buffer.release(), newWidth, newHeight);
}

//==============================================================================
void SxImageAlphaByte::rotate90Clockwise()         { turnInPlace (*this, Turn::clockwise); }
void SxImageAlphaByte::rotate90CounterClockwise()  { turnInPlace (*this, Turn::counterClockwise); }
void SxImageAlphaByte::rotate180()                 { turnInPlace (*this, Turn::halfTurn); }

SxBounds SxImageAlphaByte::getBoundsAbove (uint8_t threshold) const noexcept
{
    // Starts inside out, so an image with no pixel above the threshold returns left = width and
    // right = 0, which callers can tell by left > right. The edges are inclusive: a single hit at
    // (5, 7) gives 5, 7, 5, 7.
    int left = width, top = height, right = 0, bottom = 0;

    for (int y = 0; y < height && pixels != nullptr; ++y)
    {
        const uint8_t* row = getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            if (row[x] > threshold)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        }
    }

    return { (float) left, (float) top, (float) right, (float) bottom };
}

void SxImageAlphaByte::thresholdRange (int low, int high, uint8_t value) noexcept
{
    if (isEmpty())
        return;

    std::array<uint8_t, 256> table {};

    // low is inclusive and high exclusive: 100, 200 and value 255 turn bytes 100 .. 199 into 255
    // and the rest into 0. If low is not below high, every byte becomes 255 - value.
    for (int v = 0; v < 256; ++v)
        table[(size_t) v] = (low <= v && v < high) ? value : (uint8_t) (255 - value);

    for (size_t i = 0, n = (size_t) width * (size_t) height; i < n; ++i)
        pixels[i] = table[pixels[i]];
}

void SxImageAlphaByte::invertRegion (const SxBounds* box) noexcept
{
    if (isEmpty())
        return;

    // Edges here are inclusive, hence the - 1; a null box means the whole image.
    SxBounds region { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };

    if (box != nullptr)
    {
        // clipTo changes the box it is called on, so a copy is clipped and the caller's stays as
        // it was.
        SxBounds clipped = *box;
        clipped.clipTo (region);
        region = clipped;
    }

    const auto span = pixelSpanOf (region, width, height);

    // Inverting the same region twice restores it, since 255 - (255 - v) = v.
    for (int y = span.y0; y <= span.y1; ++y)
        for (int x = span.x0; x <= span.x1; ++x)
            getLinePointer (y)[x] = (uint8_t) (255 - getLinePointer (y)[x]);
}

void SxImageAlphaByte::copyFromFloatPlane (const float* plane, int planeWidth, int planeHeight) noexcept
{
    if (pixels == nullptr || plane == nullptr)
        return;

    // NaN fails b > 0 and becomes 0, so the conversion to a byte only sees 0 .. 255. The later
    // cast truncates: 0.5 gives 127.5 and then 127.
    const auto toByteScale = [] (float f) { const float b = f * 255.0f; return b > 0.0f ? std::min (255.0f, b) : 0.0f; };

    if (planeWidth == width && planeHeight == height)
    {
        for (size_t i = 0, n = (size_t) width * (size_t) height; i < n; ++i)
            pixels[i] = (uint8_t) toByteScale (plane[i]);

        return;
    }

    jassert (planeWidth <= width && planeHeight <= height); // a larger plane is clipped
    // Pixels to the right of or below a smaller plane keep their old values.
    const int w = std::min (width, planeWidth), h = std::min (height, planeHeight);

    for (int y = 0; y < h; ++y)
    {
        const float* in = plane + (size_t) y * (size_t) planeWidth;

        for (int x = 0; x < w; ++x)
        {
            float b = toByteScale (in[x]);

            if (b <= 1.0f)
                b *= 255.0f;

            getLinePointer (y)[x] = (uint8_t) b;
        }
    }
}

//==============================================================================
void copyAlphaRegionToRgba (SxImageRgbaBytes& dst, const SxImageAlphaByte& src,
                            const SxBounds& sourceBox, const SxStrokePoint& destPoint) noexcept
{
    if (dst.isEmpty() || src.isEmpty())
        return;

    // Source pixels (u, v) of the box land at (u + offsetX, v + offsetY); both rasters clip.
    const int64_t left = truncCoordinate (sourceBox.left), top = truncCoordinate (sourceBox.top);
    // A box with left 10 sent to x = -2 has offsetX = -12, so firstU becomes max (10, 12) = 12 and
    // the first copied pixel lands in column 0.
    const int64_t offsetX = truncCoordinate (destPoint.x) - left, offsetY = truncCoordinate (destPoint.y) - top;
    const auto srcSpan = pixelSpanOf (sourceBox, src.width, src.height);
    const int64_t firstU = std::max<int64_t> (srcSpan.x0, -offsetX);
    const int64_t lastU = std::min<int64_t> (srcSpan.x1, dst.width - 1 - offsetX);
    const int64_t firstV = std::max<int64_t> (srcSpan.y0, -offsetY);
    const int64_t lastV = std::min<int64_t> (srcSpan.y1, dst.height - 1 - offsetY);

    for (int64_t v = firstV; v <= lastV; ++v)
    {
        const uint8_t* in = src.getLinePointer ((int) v);
        // Shifted by the offset so that the same u indexes both rows; only u within firstU ..
        // lastU falls inside the destination row.
        uint32_t* out = dst.getLinePointer ((int) (v + offsetY)) + offsetX;

        // The multiplication repeats the byte in all four channels, 0x80 becoming 0x80808080, and
        // replaces the old pixel without blending.
        for (int64_t u = firstU; u <= lastU; ++u)
            out[u] = (uint32_t) in[u] * 0x01010101u;
    }
}

void makeGray16FromAlpha (SxGray16Buffer& out, const SxImageAlphaByte& src)
{
    // Negative sides count as 0, so they cannot turn into a huge unsigned size.
    const auto count = (size_t) std::max (0, src.width) * (size_t) std::max (0, src.height);
    out.pixels.assign (count, 0);
    out.width = src.width;
    out.height = src.height;

    // Maps 0 to 255 and 255 to 65535, the largest 16-bit value. Without source pixels the entries
    // stay at the 0 assigned above.
    for (size_t i = 0; i < count && src.pixels != nullptr; ++i)
        out.pixels[i] = (uint16_t) (src.pixels[i] * 256 + 255);
}

void mixByteRows (uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int o) noexcept
{
    jassert (o >= 0 && o <= 256);
    // o is the weight of b out of 256: 0 returns a unchanged and 256 returns b. Beyond that range
    // one weight would be negative and the 16-bit lanes would no longer match the scalar sum.
    o = std::clamp (o, 0, 256);
    int x = 0;

#if defined(__SSE2__)
    // The same sums in 16-bit lanes: at most 255 x 256 + 127, so nothing wraps.
    if (activeSimdPath() >= SxSimdPath::sse2)
    {
        const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16 (127);
        const __m128i wa = _mm_set1_epi16 ((short) (256 - o)), wb = _mm_set1_epi16 ((short) o);

        // The shift is logical because sums reach 65407, which a signed 16-bit shift would treat
        // as negative.
        auto mix = [&] (__m128i p, __m128i q)
        { return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (p, wa), _mm_mullo_epi16 (q, wb)), round), 8); };

        for (; x + 16 <= count; x += 16)
        {
            // Both inputs are loaded before the store, so out may be the same row as a or b.
            const __m128i p = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + x));
            const __m128i q = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + x));
            const __m128i low = mix (_mm_unpacklo_epi8 (p, zero), _mm_unpacklo_epi8 (q, zero));
            const __m128i high = mix (_mm_unpackhi_epi8 (p, zero), _mm_unpackhi_epi8 (q, zero));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (low, high));
        }
    }
#endif

    // Finishes the last count % 16 bytes, or the whole row without SSE2, with the same rounding.
    for (; x < count; ++x)
        out[x] = (uint8_t) ((a[x] * (256 - o) + b[x] * o + 127) >> 8);
}

#pragma once

// Shared kernels of the byte images (colour and alpha): clipped region copy,
// the unweighted area average and the 4 x 4 neighbourhood of the cubic samplers.
// The entry operations validate and map coordinates; these kernels trust them.

#include "core/base/SxParallel.h"
#include "core/image/SxPixelOps.h"
#include "core/geometry/SxRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace SxImageKernels
{
    //==============================================================================
    /** A plain view of a raster: pixels, size and row stride in pixels. */
    template <typename PixelType>
    struct View
    {
        PixelType* pixels;
        int width;
        int height;

        PixelType* row (int y) const noexcept { return pixels + (size_t) y * (size_t) width; }

        /** A writable view reads as a read-only one. */
        template <typename T = PixelType, std::enable_if_t<! std::is_const_v<T>, int> = 0>
        operator View<const T>() const noexcept { return { pixels, width, height }; }
    };

    /** Copies the source columns and rows mapped by the offsets (destination = source +
        offset), limited to the destination span [first, last] given per axis (inclusive,
        already computed from the caller's rules) and to both rasters. src and dst may be
        the same raster. */
    template <typename PixelType>
    void copyClippedRegion (View<PixelType> dst, View<const PixelType> src,
                            int64_t firstColumn, int64_t lastColumn, int64_t firstRow, int64_t lastRow,
                            int64_t offsetX, int64_t offsetY) noexcept
    {
        firstColumn = std::max ({ firstColumn, (int64_t) 0, offsetX });
        lastColumn = std::min ({ lastColumn, (int64_t) dst.width - 1, offsetX + src.width - 1 });
        firstRow = std::max ({ firstRow, (int64_t) 0, offsetY });
        lastRow = std::min ({ lastRow, (int64_t) dst.height - 1, offsetY + src.height - 1 });

        if (firstColumn > lastColumn || firstRow > lastRow || dst.pixels == nullptr || src.pixels == nullptr)
            return;

        const auto count = (size_t) (lastColumn - firstColumn + 1) * sizeof (PixelType);
        const auto copyRow = [&] (int64_t y)
        {
            std::memmove (dst.row ((int) y) + firstColumn,
                          src.row ((int) (y - offsetY)) + (firstColumn - offsetX), count);
        };

        // Within one raster, rows moving down are copied bottom first so no source row
        // is overwritten before it is read.
        if ((const void*) dst.pixels == (const void*) src.pixels && offsetY > 0)
            for (auto y = lastRow; y >= firstRow; --y)
                copyRow (y);
        else
            for (auto y = firstRow; y <= lastRow; ++y)
                copyRow (y);
    }

    /** Equal sizes: one block copy. Otherwise src goes to the same coordinates,
        clipped to dst. */
    template <typename PixelType>
    void copyAllPixels (View<PixelType> dst, View<const PixelType> src) noexcept
    {
        if (dst.pixels == nullptr || src.pixels == nullptr || (const void*) dst.pixels == (const void*) src.pixels)
            return;

        if (dst.width == src.width && dst.height == src.height)
        {
            std::memcpy ((void*) dst.pixels, src.pixels, (size_t) dst.width * (size_t) dst.height * sizeof (PixelType));
            return;
        }

        copyClippedRegion<PixelType> (dst, src, 0, src.width - 1, 0, src.height - 1, 0, 0);
    }

    //==============================================================================
    /** The source indices one destination column or row of the area average covers:
        from (int) start while index < min (limit, end). inBegin..inEnd are the indices
        inside the source; count also counts those outside (they add 0). */
    struct AreaSpan
    {
        int inBegin = 0;
        int inEnd = 0;
        int64_t count = 0;
    };

    inline AreaSpan makeAreaSpan (float start, float end, int limit) noexcept
    {
        if (start >= end)
            end = start + 1.0f;

        AreaSpan span;
        const float stop = std::min ((float) limit, end);

        if (std::isnan (start) || std::isnan (stop))
            return span;

        const int64_t first = truncCoordinate (start);
        const int64_t last = truncCoordinate (std::ceil ((double) stop));   // exclusive
        span.count = std::max<int64_t> (0, last - first);
        span.inBegin = (int) std::clamp<int64_t> (first, 0, limit);
        span.inEnd = (int) std::clamp<int64_t> (last, span.inBegin, limit);
        return span;
    }

    /** The spans of the destination indices first..last when the source run of
        sourceSize from sourceStart is averaged onto the destination run of destSize from
        destStart; limit is the source's size along that axis. */
    inline std::vector<AreaSpan> makeAreaSpans (int first, int last, float destStart, float destSize,
                                                float sourceStart, float sourceSize, int limit)
    {
        const auto start = [&] (int i) { return ((float) i - destStart) * sourceSize * (1.0f / destSize) + sourceStart; };
        std::vector<AreaSpan> spans ((size_t) std::max (0, last - first + 1));

        for (int i = first; i <= last; ++i)
            spans[(size_t) (i - first)] = makeAreaSpan (start (i), start (i + 1), limit);

        return spans;
    }

    template <typename PixelType> struct Channels;

    template <> struct Channels<uint32_t>
    {
        static constexpr int count = 4;
        static uint32_t get (uint32_t p, int c) noexcept { return (p >> (8 * c)) & 0xffu; }
        static uint32_t pack (const int* v) noexcept { return makePixel ((uint32_t) v[0], (uint32_t) v[1], (uint32_t) v[2], (uint32_t) v[3]); }
    };

    template <> struct Channels<uint8_t>
    {
        static constexpr int count = 1;
        static uint32_t get (uint8_t p, int) noexcept { return p; }
        static uint8_t pack (const int* v) noexcept { return (uint8_t) v[0]; }
    };

    /** Adds each pixel's channels of one source row to the running column sums. */
    template <typename PixelType, typename SumType>
    inline void addRowToColumnSums (const PixelType* in, SumType* sums, int count) noexcept
    {
        using Ch = Channels<PixelType>;

        for (int u = 0; u < count; ++u)
            for (int c = 0; c < Ch::count; ++c)
                sums[u * Ch::count + c] += (SumType) Ch::get (in[u], c);
    }

   #if defined(__SSE2__)
    /** Sixteen bytes per step, widened to 32-bit lanes. */
    template <>
    inline void addRowToColumnSums<uint8_t, uint32_t> (const uint8_t* in, uint32_t* sums, int count) noexcept
    {
        const __m128i zero = _mm_setzero_si128();
        int u = 0;

        for (; u + 16 <= count; u += 16)
        {
            const __m128i bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + u));
            const __m128i low = _mm_unpacklo_epi8 (bytes, zero), high = _mm_unpackhi_epi8 (bytes, zero);
            const __m128i lanes[4] = { _mm_unpacklo_epi16 (low, zero), _mm_unpackhi_epi16 (low, zero),
                                       _mm_unpacklo_epi16 (high, zero), _mm_unpackhi_epi16 (high, zero) };

            for (int k = 0; k < 4; ++k)
            {
                auto* target = reinterpret_cast<__m128i*> (sums + u + 4 * k);
                _mm_storeu_si128 (target, _mm_add_epi32 (_mm_loadu_si128 (target), lanes[k]));
            }
        }

        for (; u < count; ++u)
            sums[u] += in[u];
    }

    /** A colour pixel's channels are its four bytes in memory order (little-endian), so
        its sums are those of its bytes. */
    template <>
    inline void addRowToColumnSums<uint32_t, uint32_t> (const uint32_t* in, uint32_t* sums, int count) noexcept
    {
        addRowToColumnSums<uint8_t, uint32_t> (reinterpret_cast<const uint8_t*> (in), sums, count * 4);
    }
   #endif

    /** The area average one destination row at a time, for the destination columns the
        given spans describe: every covered source pixel counts once; the channel is
        trunc (sum * (1 / count)) in single precision; no covered pixel gives 0. Column
        sums per destination row keep the work near one read per source pixel. Holds its
        own scratch, so one averager serves one thread.
    */
    template <typename PixelType, typename SumType>
    class AreaAverager
    {
    public:
        AreaAverager (const std::vector<AreaSpan>& columnSpans, int sourceWidth)
            : columns (columnSpans), sumBegin (sourceWidth)
        {
            for (const auto& c : columns)
                if (c.inBegin < c.inEnd)
                {
                    sumBegin = std::min (sumBegin, c.inBegin);
                    sumEnd = std::max (sumEnd, c.inEnd);
                }

            columnSums.resize ((size_t) std::max (0, sumEnd - sumBegin) * C);
        }

        /** Writes the destination row out (its first span's column first) from the source
            rows rowSpan covers. Source is any raster with row (v): a View, or a ring of rows.
        */
        template <typename Source>
        void averageRow (PixelType* out, const Source& src, const AreaSpan& rowSpan)
        {
            std::fill (columnSums.begin(), columnSums.end(), SumType (0));

            for (int v = rowSpan.inBegin; v < rowSpan.inEnd; ++v)
                addRowToColumnSums (src.row (v) + sumBegin, columnSums.data(), sumEnd - sumBegin);

            // Neighbouring areas mostly share their pixel count, so its reciprocal is
            // worked out again only when the count changes.
            int64_t lastCount = 0;
            float scale = 0.0f;

            for (size_t x = 0; x < columns.size(); ++x)
            {
                const auto& columnSpan = columns[x];
                const int64_t count = columnSpan.count * rowSpan.count;
                int values[4] = { 0, 0, 0, 0 };

                if (count > 0)
                {
                    uint64_t totals[4] = { 0, 0, 0, 0 };   // a wide area can pass 32 bits

                    for (int u = columnSpan.inBegin; u < columnSpan.inEnd; ++u)
                        for (int c = 0; c < C; ++c)
                            totals[c] += columnSums[(size_t) (u - sumBegin) * C + (size_t) c];

                    if (count != lastCount)
                    {
                        lastCount = count;
                        scale = 1.0f / (float) count;
                    }

                    for (int c = 0; c < C; ++c)
                        values[c] = truncToByte ((float) totals[c] * scale);
                }

                out[x] = Ch::pack (values);
            }
        }

    private:
        using Ch = Channels<PixelType>;
        static constexpr int C = Ch::count;

        const std::vector<AreaSpan>& columns;
        int sumBegin, sumEnd = 0;
        std::vector<SumType> columnSums;
    };

    /** The area average of the destination rows [rowBegin, rowEnd) and the columns
        firstColumn.. of dst (see AreaAverager). */
    template <typename PixelType, typename SumType>
    void areaAverageRows (View<PixelType> dst, View<const PixelType> src,
                          const std::vector<AreaSpan>& columns, int firstColumn,
                          const std::vector<AreaSpan>& rows, int firstRow,
                          int rowBegin, int rowEnd)
    {
        AreaAverager<PixelType, SumType> averager (columns, src.width);

        for (int y = rowBegin; y < rowEnd; ++y)
            averager.averageRow (dst.row (y) + firstColumn, src, rows[(size_t) (y - firstRow)]);
    }

    /** Runs areaAverageRows over every destination row, split into bands, with sums wide
        enough for the tallest row span. */
    template <typename PixelType>
    void areaAverage (View<PixelType> dst, View<const PixelType> src,
                      const std::vector<AreaSpan>& columns, int firstColumn,
                      const std::vector<AreaSpan>& rows, int firstRow)
    {
        int64_t tallest = 0;

        for (const auto& r : rows)
            tallest = std::max<int64_t> (tallest, r.inEnd - r.inBegin);

        const auto numRows = (int) rows.size();
        const int64_t work = (int64_t) (src.width + (int) columns.size()) * std::max<int64_t> (1, tallest);

        parallelForRows (numRows, work, [&] (int begin, int end)
        {
            if (tallest * 255 <= (int64_t) UINT32_MAX)
                areaAverageRows<PixelType, uint32_t> (dst, src, columns, firstColumn, rows, firstRow,
                                                      firstRow + begin, firstRow + end);
            else
                areaAverageRows<PixelType, uint64_t> (dst, src, columns, firstColumn, rows, firstRow,
                                                      firstRow + begin, firstRow + end);
        });
    }

    //==============================================================================
    /** The 4 x 4 neighbourhood of ((int) x, (int) y) with indices clamped into the
        raster, and the fractional parts. x and y must already lie inside. */
    template <typename PixelType>
    struct Block4x4
    {
        PixelType p[4][4];  // [row][column]
        float fx, fy;

        Block4x4 (View<const PixelType> src, float x, float y) noexcept
        {
            const int ix = (int) x, iy = (int) y;
            fx = x - (float) ix;
            fy = y - (float) iy;

            if (ix >= 1 && ix + 2 < src.width && iy >= 1 && iy + 2 < src.height)
            {
                for (int j = 0; j < 4; ++j)
                    std::memcpy (p[j], src.row (iy - 1 + j) + (ix - 1), sizeof (p[j]));

                return;
            }

            int columns[4];

            for (int i = 0; i < 4; ++i)
                columns[i] = std::clamp (ix - 1 + i, 0, src.width - 1);

            for (int j = 0; j < 4; ++j)
            {
                const PixelType* row = src.row (std::clamp (iy - 1 + j, 0, src.height - 1));

                for (int i = 0; i < 4; ++i)
                    p[j][i] = row[columns[i]];
            }
        }
    };

    /** Bicubic value of one channel: the sum of channel * column weight * row weight
        in single precision, plus 0.5, truncated and clamped to 0..255. */
    template <typename PixelType>
    int bicubicChannel (const Block4x4<PixelType>& block, const float* wx, const float* wy, int channel) noexcept
    {
        float sum = 0.0f;

        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                sum += (float) Channels<PixelType>::get (block.p[j][i], channel) * wx[i] * wy[j];

        return truncToByte (sum + 0.5f);
    }

    /** The four cubic-kernel weights for a fractional part f: (f + 1), f, (1 - f), (2 - f). */
    void cubicWeights (float f, float* weights) noexcept;

    /** Bicubic value of a packed pixel: bicubicChannel for all four channels. */
    inline uint32_t bicubicPixel (const Block4x4<uint32_t>& block, const float* wx, const float* wy) noexcept
    {
       #if defined(__SSE2__)
        // Each lane does the scalar sum's operations in the same order, so the result is identical.
        __m128 sum = _mm_setzero_ps();

        for (int j = 0; j < 4; ++j)
        {
            const __m128 rowWeight = _mm_set1_ps (wy[j]);

            for (int i = 0; i < 4; ++i)
                sum = _mm_add_ps (sum, _mm_mul_ps (_mm_mul_ps (channelsOf (block.p[j][i]), _mm_set1_ps (wx[i])), rowWeight));
        }

        return packChannels (_mm_add_ps (sum, _mm_set1_ps (0.5f)));
       #else
        int values[4];

        for (int c = 0; c < 4; ++c)
            values[c] = bicubicChannel (block, wx, wy, c);

        return Channels<uint32_t>::pack (values);
       #endif
    }

    /** Clamps a sampling coordinate into 0..size-1; NaN becomes 0. */
    inline float clampSampleCoordinate (float v, int size) noexcept
    {
        if (! (v >= 0.0f))
            return 0.0f;

        return std::min (v, (float) (size - 1));
    }

    //==============================================================================
    enum class Turn { clockwise, counterClockwise, halfTurn };

    /** Writes src turned into dst (quarter turns: dst is src.height x src.width;
        half turn: the same size), in cache-sized tiles split over threads.
        Clockwise: new (height - 1 - y, x) = old (x, y); counter-clockwise:
        new (y, width - 1 - x) = old (x, y); half: new (w - 1 - x, h - 1 - y) = old (x, y). */
    template <typename PixelType>
    void turn (View<const PixelType> src, View<PixelType> dst, Turn how)
    {
        parallelForRows (dst.height, dst.width, [src, dst, how] (int rowBegin, int rowEnd)
        {
            if (how == Turn::halfTurn)
            {
                for (int y = rowBegin; y < rowEnd; ++y)
                    std::reverse_copy (src.row (src.height - 1 - y), src.row (src.height - 1 - y) + src.width, dst.row (y));

                return;
            }

            constexpr int tile = 64;

            for (int tileY = rowBegin; tileY < rowEnd; tileY += tile)
                for (int tileX = 0; tileX < dst.width; tileX += tile)
                    for (int y = tileY, yEnd = std::min (tileY + tile, rowEnd); y < yEnd; ++y)
                    {
                        PixelType* out = dst.row (y);
                        const int xEnd = std::min (tileX + tile, dst.width);

                        if (how == Turn::clockwise)
                            for (int x = tileX; x < xEnd; ++x)
                                out[x] = src.row (src.height - 1 - x)[y];
                        else
                            for (int x = tileX; x < xEnd; ++x)
                                out[x] = src.row (x)[src.width - 1 - y];
                    }
        });
    }

    /** Mirrors a raster in place: horizontal reverses every row, otherwise rows swap top to bottom. */
    template <typename PixelType>
    void mirror (View<PixelType> image, bool horizontal) noexcept
    {
        if (image.pixels == nullptr)
            return;

        if (horizontal)
        {
            for (int y = 0; y < image.height; ++y)
                std::reverse (image.row (y), image.row (y) + image.width);

            return;
        }

        for (int y = 0; y < image.height / 2; ++y)
            std::swap_ranges (image.row (y), image.row (y) + image.width, image.row (image.height - 1 - y));
    }
} // namespace SxImageKernels

/*
 * Blurs a float height map with a cosine-shaped window, one output row at a time. For each row the
 * source rows in reach are first summed per column, then those column sums are combined
 * horizontally into the output pixels. Weights are accumulated alongside the values, so the final
 * division corrects for samples cut off at the borders. Rows are shared out in parallel and read
 * only the source, which must therefore not be the map being written.
 */
#include "filters/blurs/SxCosineBlur.h"

#include "core/base/SxParallel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
int clipEdge (float v, int lo, int hi) noexcept
{
    // The negated test also catches NaN, and the cast below only sees values strictly between lo
    // and hi, so it cannot overflow.
    if (! (v > (float) lo))
        return lo;

    return v < (float) hi ? (int) v : hi;
}
} // namespace

void cosineBlurHeightMap (const SxHeightMap& src, SxHeightMap& dst, float radius, const SxBounds* region)
{
    const int w = std::min (src.width, dst.width);
    const int h = std::min (src.height, dst.height);

    if (w <= 0 || h <= 0 || src.data == nullptr || dst.data == nullptr)
        return;

    std::unique_ptr<SxHeightMap> copy;
    const SxHeightMap* source = &src;

    if (&src == &dst)
    {
        // Blurring in place would let later rows read finished ones. If the clone fails, the map
        // is left unchanged.
        copy = src.clone();

        if (copy == nullptr)
            return;

        source = copy.get();
    }

    const float rounded = radius + 0.5f;
    // NaN fails the first comparison and gives 0; the upper cap keeps the cast in range.
    const int64_t c = rounded >= 1.0f ? (rounded < 1.0e9f ? (int64_t) rounded : (int64_t) 1000000000) : 0;

    // Only offsets below the map's extent can pair two samples.
    const int reach = (int) std::min<int64_t> (c, std::max (w, h) - 1);
    std::vector<float> weight ((size_t) (2 * reach + 1));
    // The period comes from c, not from the shortened reach, so a small map doesn't change the
    // window's shape. Radius 2.3 gives c = 2 and weights of about 1, 0.75 and 0.25 for distances
    // 0, 1 and 2.
    const float period = (float) (c + 1);

    for (int d = -reach; d <= reach; ++d)
        weight[(size_t) (d + reach)] = (std::cos ((float) std::abs (d) / period * 3.141592f) + 1.0f) * 0.5f;

    int x0 = 0, y0 = 0, x1 = dst.width - 1, y1 = dst.height - 1;

    if (region != nullptr)
    {
        x0 = clipEdge (region->left, 0, dst.width - 1);
        y0 = clipEdge (region->top, 0, dst.height - 1);
        x1 = clipEdge (region->right, 0, dst.width - 1);
        y1 = clipEdge (region->bottom, 0, dst.height - 1);
    }

    x1 = std::min (x1, w - 1);
    y1 = std::min (y1, h - 1);

    if (x1 < x0 || y1 < y0)
        return;

    const int columnBegin = std::max (x0 - reach, 0);
    const int columnEnd = std::min (x1 + reach, w - 1);
    // Points at the middle entry, so offsets from -reach to reach index it directly.
    const float* wc = weight.data() + reach;

    parallelForRows (y1 - y0 + 1, (int64_t) (columnEnd - columnBegin + 1) * (2 * reach + 1), [&] (int begin, int end)
                     {
        // Allocated inside the lambda so that concurrent calls don't share sums; indexed by
        // absolute column.
        std::vector<float> columnSums ((size_t) w), columnWeights ((size_t) w);

        for (int y = y0 + begin; y < y0 + end; ++y)
        {
            const int rowBegin = std::max (y - reach, 0);
            const int rowEnd = std::min (y + reach, h - 1);

            // Vertical weighted sums of every column the row needs.
            for (int x = columnBegin; x <= columnEnd; ++x)
            {
                columnSums[(size_t) x] = 0.0f;
                columnWeights[(size_t) x] = 0.0f;
            }

            for (int yy = rowBegin; yy <= rowEnd; ++yy)
            {
                const float wy = wc[yy - y];
                const float* row = source->getLinePointer (yy);

                for (int x = columnBegin; x <= columnEnd; ++x)
                {
                    columnSums[(size_t) x] += wy * row[x];
                    columnWeights[(size_t) x] += wy;
                }
            }

            float* out = dst.getLinePointer (y);

            for (int x = x0; x <= x1; ++x)
            {
                float numerator = 0.0f, denominator = 0.0f;

                for (int xx = std::max (x - reach, 0); xx <= std::min (x + reach, w - 1); ++xx)
                {
                    const float wx = wc[xx - x];
                    numerator += wx * columnSums[(size_t) xx];
                    denominator += wx * columnWeights[(size_t) xx];
                }

                // The denominator is at least about 1: the pixel itself is always in the window
                // with weight 1, and no weight is negative.
                out[x] = numerator / denominator;
            }
        } });
}

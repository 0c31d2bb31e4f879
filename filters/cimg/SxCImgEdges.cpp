#include "filters/cimg/SxCImgEdges.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/cimg/SxCImgBridge.h"
#include "filters/segmentation/SxScratchArray.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

using cimg_library::CImg;

namespace
{
uint8_t saturateByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0;

    return v >= 255.0 ? (uint8_t) 255 : (uint8_t) v;
}

/** Blur with sigmas (sigma, sigma, 0), Neumann edges, Deriche's filter. */
template <typename T>
void blurXY (CImg<T>& image, float sigma)
{
    image.blur (sigma, sigma, 0.0f, 1, false);
}
} // namespace

//==============================================================================
void gradientMagnitudeCImgScheme (SxCImgFloat& field, float sigma, float gamma, bool normalise, int scheme)
{
    if (field.is_empty())
        return;

    if (sigma > 0.0f)
        blurXY (field, sigma);

    SxCImgFloat gx = field.get_gradient ("x", scheme)[0];
    SxCImgFloat gy = field.get_gradient ("y", scheme)[0];

    for (size_t i = 0; i < gx.size(); ++i)
        gx[i] = (float) std::sqrt ((double) gx[i] * gx[i] + (double) gy[i] * gy[i]);

    if (gamma != 1.0f)
        gx.pow (gamma);

    if (normalise)
        gx.normalize (0.0f, 1.0f);

    field.swap (gx);
}

void gradientMagnitudeCImg (SxCImgFloat& field, float sigma, float gamma, bool normalise)
{
    gradientMagnitudeCImgScheme (field, sigma, gamma, normalise, 3);
}

CImg<unsigned char> watershedSeeds (const SxCImgFloat& gradient, float threshold)
{
    const int w = gradient.width(), h = gradient.height();
    CImg<unsigned char> seeds (w, h, 1, 1, 0);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float e = gradient (x, y);

            if (! (e < threshold))
                continue;

            const int cx = w >= 3 ? std::clamp (x, 1, w - 2) : x;
            const int cy = h >= 3 ? std::clamp (y, 1, h - 2) : y;
            const int nx[4] = { cx + 1, cx - 1, cx, cx };
            const int ny[4] = { cy, cy, cy + 1, cy - 1 };
            bool lowest = true;

            for (int k = 0; k < 4 && lowest; ++k)
                if (nx[k] >= 0 && nx[k] < w && ny[k] >= 0 && ny[k] < h)
                    lowest = e < gradient (nx[k], ny[k]);

            seeds (x, y) = lowest ? 1 : 0;
        }

    return seeds;
}

namespace
{
/**
    The flood's pixel queue: a binary max-heap on the priority with exactly the
    comparisons of CImg's watershed queue (strict on the way up; on the way down the
    right child is taken when it beats the moving value unless the left one is
    larger, the left one only when the right one does not beat the value), so equal
    priorities leave in the same order and the fill is the same pixel for pixel.
    Records of key and pixel side by side, where CImg keeps four separate rows.
*/
template <typename Key>
class FloodQueue
{
public:
    bool isEmpty() const noexcept { return size == 0; }
    uint32_t topPixel() const noexcept { return heap[0].pixel; }

    void push (Key priority, uint32_t pixel)
    {
        if (size == heap.size())
            grow();

        size_t pos = size++;

        while (pos != 0)
        {
            const size_t parent = (pos - 1) / 2;

            if (! (priority > heap[parent].priority))
                break;

            heap[pos] = heap[parent];
            pos = parent;
        }

        heap[pos] = { priority, pixel };
    }

    void pop() noexcept
    {
        const Entry moving = heap[--size];
        const Key value = moving.priority;
        size_t pos = 0;

        for (;;)
        {
            const size_t left = 2 * pos + 1, right = left + 1;
            size_t next;

            if (right < size && value < heap[right].priority)
                next = heap[left].priority > heap[right].priority ? left : right;
            else if (left < size && value < heap[left].priority)
                next = left;
            else
                break;

            heap[pos] = heap[next];
            pos = next;
        }

        heap[pos] = moving;
    }

private:
    struct Entry
    {
        Key priority;
        uint32_t pixel;
    };

    /** Large stores come from the pixel-buffer pool (mapped once, reused by later fills). */
    void grow()
    {
        SxScratchArray<Entry> larger (std::max<size_t> (heap.size() * 2, 1024));

        if (heap.size() > 0)
            std::memcpy (larger.data(), heap.data(), heap.size() * sizeof (Entry));

        heap = std::move (larger);
    }

    SxScratchArray<Entry> heap;
    size_t size = 0;
};

constexpr int32_t queuedMark = -1;

/** An integer whose order is the float order of v for every v but NaN (-0 and +0 give
    the same key, as they compare equal). */
inline int32_t orderedKey (float v) noexcept
{
    v += 0.0f; // -0 becomes +0
    int32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits < 0 ? bits ^ 0x7fffffff : bits;
}

/**
    CImg's 4-connected watershed on a numbered seed map, for one plane: labels holds
    seed numbers 1, 2, ... in row order and 0 elsewhere (replaced by the fill); the
    priority of a pixel is keyOf (-gradient). Seeds queue their unlabelled neighbours
    in row order; each pixel taken from the queue joins the labelled neighbour (left,
    right, up, down) whose seed is nearest in float distance (the first on a tie) and
    queues its unlabelled ones.
*/
template <typename Key, typename KeyOf>
void floodFromSeeds (int32_t* labels, const float* gradient, KeyOf keyOf, int w, int h, const std::vector<size_t>& seedPositions)
{
    // Key and label of a pixel share a cache line: the flood visits pixels all over
    // the image, and the heap needs the cache for itself.
    struct Cell
    {
        Key key;
        int32_t label;
    };
    struct Position
    {
        uint32_t x, y;
    };

    const size_t stride = (size_t) w, count = (size_t) w * (size_t) h;
    SxScratchArray<Cell> cells (count);

    for (size_t i = 0; i < count; ++i)
        cells[i] = { keyOf (-gradient[i]), labels[i] };

    std::vector<Position> seedAt (seedPositions.size());

    for (size_t s = 0; s < seedPositions.size(); ++s)
        seedAt[s] = { (uint32_t) (seedPositions[s] % stride), (uint32_t) (seedPositions[s] / stride) };

    FloodQueue<Key> queue;
    const auto enqueue = [&] (size_t i)
    {
        if (cells[i].label == 0)
        {
            cells[i].label = queuedMark;
            queue.push (cells[i].key, (uint32_t) i);
        }
    };
    const auto enqueueNeighbours = [&] (int x, int y, size_t i)
    {
        if (x > 0)
            enqueue (i - 1);
        if (x + 1 < w)
            enqueue (i + 1);
        if (y > 0)
            enqueue (i - stride);
        if (y + 1 < h)
            enqueue (i + stride);
    };

    for (size_t s = 0; s < seedPositions.size(); ++s)
        enqueueNeighbours ((int) seedAt[s].x, (int) seedAt[s].y, seedPositions[s]);

    while (! queue.isEmpty())
    {
        const size_t i = queue.topPixel();
        const int x = (int) (i % stride), y = (int) (i / stride);
        queue.pop();

        float nearest = std::numeric_limits<float>::infinity();
        int32_t label = queuedMark;
        const auto consider = [&] (size_t n)
        {
            const int32_t l = cells[n].label;

            if (l > 0)
            {
                // Float arithmetic as the reference fill does, so ties and roundings agree.
                const Position seed = seedAt[(size_t) l - 1];
                const float dx = (float) x - (float) seed.x;
                const float dy = (float) y - (float) seed.y;
                const float d = dx * dx + dy * dy;

                if (d < nearest)
                {
                    nearest = d;
                    label = l;
                }
            }
            else
            {
                enqueue (n);
            }
        };

        if (x > 0)
            consider (i - 1);
        if (x + 1 < w)
            consider (i + 1);
        if (y > 0)
            consider (i - stride);
        if (y + 1 < h)
            consider (i + stride);

        cells[i].label = label;
    }

    for (size_t i = 0; i < count; ++i)
        labels[i] = std::max (cells[i].label, 0);
}
} // namespace

CImg<int> growWatershedLabels (const SxCImgFloat& gradient, const CImg<unsigned char>& seeds, std::vector<size_t>& seedPositions)
{
    const int w = gradient.width(), h = gradient.height();
    CImg<int> labels (w, h, 1, 1, 0);
    seedPositions.clear();

    if (labels.size() > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();

    for (size_t i = 0; i < seeds.size(); ++i)
        if (seeds[i] != 0)
        {
            seedPositions.push_back (i);
            labels[i] = (int) seedPositions.size();
        }

    if (seedPositions.empty())
        return labels;

    // Integer keys in the float order compare several times faster in the heap; NaN,
    // which no integer order reproduces, keeps the float comparisons.
    const bool hasNaN = std::any_of (gradient.begin(), gradient.end(), [] (float g)
                                     { return std::isnan (g); });

    if (hasNaN)
        floodFromSeeds<float> (
            labels.data(), gradient.data(), [] (float p)
            { return p; },
            w,
            h,
            seedPositions);
    else
        floodFromSeeds<int32_t> (labels.data(), gradient.data(), orderedKey, w, h, seedPositions);

    return labels;
}

//==============================================================================
void SxImageRgbaBytes::gradientMagnitudeMap (float sigma, float gamma, bool normalise)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxCImgFloat field (rgbaToCImgBytes (*this));
                 field /= 255.0f;
                 gradientMagnitudeCImgScheme (field, sigma, gamma, normalise, 3);

                 for (int y = 0; y < height; ++y)
                     for (int x = 0; x < width; ++x)
                     {
                         const double sum = (double) field (x, y, 0, 0) + field (x, y, 0, 1) + field (x, y, 0, 2);
                         auto* p = reinterpret_cast<uint8_t*> (getLinePointer (y) + x);
                         p[1] = p[2] = p[3] = saturateByte ((double) (float) (sum * 85.0));
                     } });
}

void SxImageAlphaByte::gradientMagnitudeMap (float sigma, float gamma, bool normalise)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxCImgFloat field = alphaToCImgFloat (*this);
                 gradientMagnitudeCImgScheme (field, sigma, gamma, normalise, 2);

                 for (int y = 0; y < height; ++y)
                     for (int x = 0; x < width; ++x)
                         getLinePointer (y)[x] = saturateByte ((double) (field (x, y) * 255.0f)); });
}

void SxImageAlphaByte::watershedFill (float threshold, float sigma)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 SxCImgFloat gradient = alphaToCImgFloat (*this);
                 gradientMagnitudeCImgScheme (gradient, sigma, 1.0f, false, 3);
                 const auto seeds = watershedSeeds (gradient, threshold / 255.0f);

                 SxCImgFloat values = alphaToCImgFloat (*this);

                 if (sigma != 0.0f)
                     blurXY (values, sigma);

                 std::vector<size_t> seedPositions;
                 const auto labels = growWatershedLabels (gradient, seeds, seedPositions);

                 for (size_t i = 0; i < labels.size(); ++i)
                     pixels[i] = labels[i] > 0 ? saturateByte (values[seedPositions[(size_t) labels[i] - 1]] * 255.0f) : (uint8_t) 0; });
}

void SxImageRgbaBytes::watershedFill (float threshold, float sigma)
{
    if (isEmpty())
        return;

    runCatchingCImgFailures ([&]
                             {
                 const SxImageAlphaByte grey (*this);
                 SxCImgFloat gradient = alphaToCImgFloat (grey);
                 gradientMagnitudeCImgScheme (gradient, sigma, 1.0f, false, 3);
                 const auto seeds = watershedSeeds (gradient, threshold);

                 SxCImgBytes colours = rgbaToCImgBytes (*this);

                 if (sigma != 0.0f)
                     blurXY (colours, sigma);

                 std::vector<size_t> seedPositions;
                 const auto labels = growWatershedLabels (gradient, seeds, seedPositions);
                 const size_t plane = (size_t) width * (size_t) height;

                 for (int y = 0; y < height; ++y)
                     for (int x = 0; x < width; ++x)
                     {
                         const size_t i = (size_t) y * (size_t) width + (size_t) x;
                         auto* p = reinterpret_cast<uint8_t*> (getLinePointer (y) + x);
                         const int label = labels[i];

                         for (int c = 0; c < 3; ++c)
                             p[c + 1] = label > 0 ? colours[seedPositions[(size_t) label - 1] + (size_t) c * plane] : (uint8_t) 0;
                     } });
}

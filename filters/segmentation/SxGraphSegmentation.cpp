/*
 * Segments an image by joining pixels over a graph whose edges carry colour distances.
 * segmentPlaneForest smooths each channel, writes one sort key per edge, sorts the keys by weight
 * and joins vertices in a SegmentForest; the functions on planes and images then colour the
 * segments with means, random bytes or palette entries. Size, colour and merge threshold are kept
 * up to date at a root alone, so readers call find first. Both merge passes expect edges in
 * ascending weight. The random variants also depend on the state of the generator they draw from.
 */
#include "filters/segmentation/SxGraphSegmentation.h"

#include "core/base/SxParallel.h"
#include "core/base/SxRandom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Edge identifiers are 4 x vertex + direction in 32 bits.
constexpr int64_t maxPixels = (int64_t) 1 << 29;

bool isSegmentable (int width, int height) noexcept
{
    // The limit of 2^29 pixels keeps 4 x vertex + direction below 2^31, so an edge identifier fits
    // the lower half of a sort key. The product is formed in 64 bits, where it cannot overflow.
    return width > 0 && height > 0 && (int64_t) width * height <= maxPixels;
}

// NaN needs its own test because std::max (NaN, 0.01f) returns NaN.
float sanitiseSigma (float sigma) noexcept { return std::isnan (sigma) ? 0.01f : std::max (sigma, 0.01f); }

//==============================================================================
/** Float bits mapped to unsigned integers of the same order (NaN above infinity). */
uint32_t sortableBits (float w) noexcept
{
    if (std::isnan (w))
        return 0xffffffffu;
    // Setting the sign bit puts positive values above negative ones, and inverting reverses the
    // negative ones, whose raw bits grow with magnitude. So 1.0f (0x3f800000) becomes 0xbf800000
    // and -1.0f (0xbf800000) becomes 0x407fffff.
    const auto bits = std::bit_cast<uint32_t> (w);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

float weightFromSortable (uint32_t s) noexcept
{
    // The exact inverse of sortableBits, apart from NaN, which comes back as one fixed NaN. Such a
    // weight fails both threshold tests in mergeSortedEdges.
    if (s == 0xffffffffu)
        return std::numeric_limits<float>::quiet_NaN();
    return std::bit_cast<float> ((s & 0x80000000u) ? (s & 0x7fffffffu) : ~s);
}

/** Stable LSD radix sort of n keys by their upper 32 bits (11, 11 and 10 bits per
    pass; a pass whose digit is the same for every key is skipped). Sorts between
    keys and scratch and returns the one holding the result. */
uint64_t* sortKeysByUpperHalf (uint64_t* keys, uint64_t* scratch, size_t n)
{
    constexpr int shifts[3] = { 32, 43, 54 };
    constexpr uint64_t masks[3] = { 0x7ff, 0x7ff, 0x3ff };
    std::vector<size_t> counts[3];
    for (auto& c : counts)
        c.assign (2048, 0);

    // A pass moves keys without changing them, so the digit counts of all three passes can be
    // taken in one sweep.
    for (size_t i = 0; i < n; ++i)
        for (int p = 0; p < 3; ++p)
            ++counts[p][(keys[i] >> shifts[p]) & masks[p]];

    for (int p = 0; p < 3; ++p)
    {
        auto& c = counts[p];
        // A bucket that holds all n keys means the pass would change nothing. With n = 0 every
        // pass is skipped.
        if (std::find (c.begin(), c.end(), n) != c.end())
            continue;

        // Turns counts into start positions: {2, 0, 3} becomes {0, 2, 2}. The loop below advances
        // each position as it places keys, which keeps equal digits in input order.
        size_t offset = 0;
        for (auto& count : c)
            offset += std::exchange (count, offset);

        for (size_t i = 0; i < n; ++i)
            scratch[c[(keys[i] >> shifts[p]) & masks[p]]++] = keys[i];
        // Swaps the local pointers only. Which buffer ends up with the result depends on how many
        // passes ran, so callers must use the returned pointer.
        std::swap (keys, scratch);
    }
    return keys;
}

/** The two passes of the smoothing: along x into across, then along y into out. */
void smoothRaw (const float* in, float* across, float* out, int w, int h, const std::vector<float>& mask)
{
    // mask[0] weighs the centre and mask[i] both pixels at distance i. Positions past a border are
    // clamped, which repeats the edge pixel.
    const int len = (int) mask.size();
    const auto rowOf = [w] (auto* base, int y)
    { return base + (size_t) y * (size_t) w; };

    parallelForRows (h, (int64_t) w * len, [&] (int y0, int y1)
                     {
        for (int y = y0; y < y1; ++y)
        {
            const float* src = rowOf (in, y);
            float* dst = rowOf (across, y);
            for (int x = 0; x < w; ++x)
            {
                float sum = mask[0] * src[x];
                for (int i = 1; i < len; ++i)
                    sum += mask[(size_t) i] * (src[std::min (x + i, w - 1)] + src[std::max (x - i, 0)]);
                dst[x] = sum;
            }
        } });

    // This pass reads rows of across outside its own band, so the first pass must have filled all
    // of it, and out must not overlap across. Working row by row keeps memory access sequential.
    parallelForRows (h, (int64_t) w * len, [&] (int y0, int y1)
                     {
        for (int y = y0; y < y1; ++y)
        {
            float* dst = rowOf (out, y);
            const float* centre = rowOf (across, y);
            for (int x = 0; x < w; ++x)
                dst[x] = mask[0] * centre[x];
            for (int i = 1; i < len; ++i)
            {
                const float* below = rowOf (across, std::min (y + i, h - 1));
                const float* above = rowOf (across, std::max (y - i, 0));
                const float m = mask[(size_t) i];
                for (int x = 0; x < w; ++x)
                    dst[x] += m * (below[x] + above[x]);
            }
        } });
}

//==============================================================================
/** The threshold merge and the small-segment pass over edges in sorted order;
        edgeAt (i, weight, a, b) reads edge i and returns false to skip it. */
template <typename EdgeAt>
void mergeSortedEdges (SegmentForest& forest, size_t edgeCount, float k, int minSize, EdgeAt edgeAt)
{
    // Entries are read and updated at roots; the value left at an absorbed root is no longer used.
    // A single vertex starts with k / 1 = k.
    SxScratchArray<float> threshold ((size_t) forest.getNumElements());
    std::fill_n (threshold.data(), threshold.size(), k);
    float w;
    int a, b;

    for (size_t i = 0; i < edgeCount; ++i)
    {
        if (! edgeAt (i, w, a, b))
            continue;
        a = forest.find (a);
        b = forest.find (b);
        // An edge joins two segments only if it is no heavier than either side allows, so one
        // strict segment is enough to refuse.
        if (a != b && w <= threshold[(size_t) a] && w <= threshold[(size_t) b])
        {
            forest.join (a, b);
            // join decides which of the two becomes the root, so it has to be looked up again.
            a = forest.find (a);
            // Weights ascend, so w is the largest weight this segment has been joined over. The
            // allowance shrinks with size: k = 300 and w = 10 give two single pixels 10 + 300 / 2
            // = 160.
            threshold[(size_t) a] = w + k / (float) forest.getSize (a);
        }
    }

    if (minSize <= 1)
        return;

    // Weights no longer matter here, but their order does: a small segment joins over the lightest
    // edge that still leads out of it. Sizes are read afresh for each edge, so a segment that has
    // grown to minSize stops asking for merges.
    for (size_t i = 0; i < edgeCount; ++i)
    {
        if (! edgeAt (i, w, a, b))
            continue;
        a = forest.find (a);
        b = forest.find (b);
        if (a != b && (forest.getSize (a) < minSize || forest.getSize (b) < minSize))
            forest.join (a, b);
    }
}

//==============================================================================
/** Each root takes the mean of its pixels' unsmoothed values (integer division);
    sums has room for three values per vertex. */
void colourRootsWithMeans (SegmentForest& forest, const RgbPlane& plane, uint64_t* sums)
{
    const auto n = (size_t) forest.getNumElements();
    std::fill_n (sums, n * 3, (uint64_t) 0);
    for (size_t v = 0; v < n; ++v)
    {
        const auto r = (size_t) forest.find ((int) v);
        for (size_t c = 0; c < 3; ++c)
            sums[r * 3 + c] += plane.data[v * 3 + c];
    }
    // Elements below a root keep whatever colour they had, so a pixel's colour has to be read from
    // its root.
    for (size_t v = 0; v < n; ++v)
    {
        auto& e = forest.element ((int) v);
        if (e.parent != (int) v)
            continue;
        e.colour[0] = 255;
        for (size_t c = 0; c < 3; ++c)
            e.colour[c + 1] = (uint8_t) (sums[v * 3 + c] / (uint64_t) e.size);
    }
}

/** Steps 1 to 5 (smoothing, edges, sort, threshold merge, small segments), then the
    mean colours when asked. */
std::unique_ptr<SegmentForest> segmentPlaneForest (const RgbPlane& plane, float sigma, float k, int minSize, bool meanColours)
{
    const int w = plane.width, h = plane.height;
    const auto n = (size_t) w * (size_t) h;

    // Each pixel owns four fixed slots, so rows can be filled in parallel without a shared
    // counter. The block below ends before the sort, which frees the smoothing buffers first.
    SxScratchArray<uint64_t> keys (n * 4), scratch (n * 4);
    {
        SxScratchArray<float> channel (n), across (n), smooth (n * 3);
        const auto mask = makeGaussianMask (sigma, std::max (w, h) + 1);
        for (size_t c = 0; c < 3; ++c)
        {
            for (size_t i = 0; i < n; ++i)
                channel[i] = plane.data[i * 3 + c];
            smoothRaw (channel.data(), across.data(), smooth.data() + c * n, w, h, mask);
        }

        const float* s0 = smooth.data();
        const float* s1 = s0 + n;
        const float* s2 = s1 + n;
        const auto distance = [&] (size_t p, size_t q)
        {
            const float d0 = s0[p] - s0[q], d1 = s1[p] - s1[q], d2 = s2[p] - s2[q];
            float sum = 0.0f;
            sum += d0 * d0;
            sum += d1 * d1;
            sum += d2 * d2;
            return std::sqrt (sum);
        };

        // Edges to the right, down, down-right and up-right, in this order per pixel;
        // missing ones get the largest key and sort behind every real edge.
        uint64_t* out = keys.data();
        parallelForRows (h, (int64_t) w * 4, [&] (int y0, int y1)
                         {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const size_t v = (size_t) y * (size_t) w + (size_t) x;
                    const bool right = x < w - 1;
                    // On the top row the last index wraps around, but valid[3] is false there and
                    // it is not used.
                    const size_t q[4] = { v + 1, v + (size_t) w, v + (size_t) w + 1, v - (size_t) w + 1 };
                    const bool valid[4] = { right, y < h - 1, right && y < h - 1, right && y > 0 };
                    for (int d = 0; d < 4; ++d)
                    {
                        const uint64_t id = v * 4 + (size_t) d;
                        out[id] = valid[d] ? ((uint64_t) sortableBits (distance (v, q[d])) << 32) | id : ~(uint64_t) 0;
                    }
                } });
    }

    const uint64_t* sorted = sortKeysByUpperHalf (keys.data(), scratch.data(), n * 4);

    // Counts the right, down and the two diagonal kinds of edge. A 3 x 2 image has 4 + 3 + 4 = 11
    // real edges in 24 slots; reading just these leaves out the placeholders at the end.
    const size_t edgeCount = (size_t) (w - 1) * (size_t) h + (size_t) w * (size_t) (h - 1)
                             + 2 * (size_t) (w - 1) * (size_t) (h - 1);
    // Must follow the direction order of q above, since id & 3 selects the entry.
    const int offsets[4] = { 1, w, w + 1, 1 - w };

    auto forest = std::make_unique<SegmentForest> ((int) n);
    mergeSortedEdges (*forest, edgeCount, k, minSize, [&] (size_t i, float& weight, int& a, int& b)
                      {
        const auto id = (uint32_t) sorted[i];
        weight = weightFromSortable ((uint32_t) (sorted[i] >> 32));
        // With w = 5, id 30 is vertex 7 and direction 2, so b = 7 + 6 = 13: from (2, 1) down-right
        // to (3, 2).
        a = (int) (id >> 2);
        b = a + offsets[id & 3];
        return true; });

    // The key buffer the sort left free holds the colour sums.
    if (meanColours)
        colourRootsWithMeans (*forest, plane, sorted == keys.data() ? scratch.data() : keys.data());
    return forest;
}

/** Three rand() draws per vertex in vertex order: the low bytes of channel 0, 1, 2. */
std::vector<uint8_t> drawRandomColours (size_t n)
{
    // Drawing for every vertex, not just for roots, ties a root's colour to its index and the
    // generator state, and advances rand() by the same amount however many segments there are.
    std::vector<uint8_t> colours (n * 3);
    for (auto& c : colours)
        c = (uint8_t) std::rand();
    return colours;
}

int sanitiseMinSize (float minSize) noexcept
{
    if (std::isnan (minSize))
        return 1;
    // 2147483520 is the largest float below 2^31. The largest int would round up to 2^31 as a
    // float and no longer convert back. A fraction is cut, so 20.9 becomes 20.
    return (int) std::clamp (minSize, (float) std::numeric_limits<int>::min(), 2147483520.0f);
}

void writePlaneColours (SxImageRgbaBytes& image, const RgbPlane& plane)
{
    // Alpha stays as it was in the image. The plane must be at least as large as the image.
    parallelForRows (image.height, image.width, [&] (int y0, int y1)
                     {
            for (int y = y0; y < y1; ++y)
            {
                uint32_t* row = image.getLinePointer (y);
                const uint8_t* src = plane.getRow (y);
                for (int x = 0; x < image.width; ++x, src += 3)
                    row[x] = (row[x] & 0xffu) | ((uint32_t) src[0] << 8) | ((uint32_t) src[1] << 16) | ((uint32_t) src[2] << 24);
            } });
}
} // namespace

//==============================================================================
RgbPlane::RgbPlane (int w, int h)
    : width (std::max (w, 0)), height (std::max (h, 0)), data ((size_t) width * (size_t) height * 3, 0)
{
}

RgbPlane RgbPlane::fromImage (const SxImageRgbaBytes& image)
{
    if (image.isEmpty())
        return {};
    RgbPlane plane (image.width, image.height);
    for (int y = 0; y < image.height; ++y)
    {
        const uint32_t* src = image.getLinePointer (y);
        uint8_t* dst = plane.getRow (y);
        for (int x = 0; x < image.width; ++x, dst += 3)
        {
            dst[0] = (uint8_t) (src[x] >> 8);
            dst[1] = (uint8_t) (src[x] >> 16);
            dst[2] = (uint8_t) (src[x] >> 24);
        }
    }
    return plane;
}

FloatPlane::FloatPlane (int w, int h)
    : width (std::max (w, 0)), height (std::max (h, 0)), data ((size_t) width * (size_t) height, 0.0f)
{
}

//==============================================================================
SegmentForest::SegmentForest (int numElements)
    : elements ((size_t) std::max (numElements, 0)), numSets (std::max (numElements, 0))
{
    // An element that is its own parent is a root, so the forest starts with one set per element.
    for (size_t i = 0; i < elements.size(); ++i)
    {
        elements[i] = Element();
        elements[i].parent = (int) i;
    }
}

// Walks up to the root and then points x straight at it; elements in between keep their parents.
// Because it writes, two threads must not call it on one forest at the same time.
int SegmentForest::find (int x) noexcept
{
    int y = x;
    while (y != elements[(size_t) y].parent)
        y = elements[(size_t) y].parent;
    elements[(size_t) x].parent = y;
    return y;
}

void SegmentForest::join (int a, int b) noexcept
{
    // Both arguments must be roots and must differ: with a == b the size would double and the set
    // count would drop. The root of lower rank goes under the other, which keeps paths short.
    // Equal ranks make b the root and raise its rank by one.
    auto& ea = elements[(size_t) a];
    auto& eb = elements[(size_t) b];
    if (ea.rank > eb.rank)
    {
        eb.parent = a;
        ea.size += eb.size;
    }
    else
    {
        ea.parent = b;
        eb.size += ea.size;
        if (ea.rank == eb.rank)
            ++eb.rank;
    }
    --numSets;
}

//==============================================================================
std::vector<float> makeGaussianMask (float sigma, int maxLength)
{
    const float s = sanitiseSigma (sigma);
    const double wanted = std::ceil (4.0 * (double) s) + 1.0;
    // The clamp happens in double, so a huge sigma cannot overflow the conversion to int. Sigma
    // 0.8 gives ceil (3.2) + 1 = 5 entries, for distances 0 to 4. The smallest sigma, 0.01, gives
    // weights 1 and 0, which leaves the plane unsmoothed.
    const int length = (int) std::clamp (wanted, 1.0, (double) std::max (maxLength, 1));

    std::vector<float> mask ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const float r = (float) i / s;
        mask[(size_t) i] = (float) std::exp (-0.5 * (double) (r * r));
    }

    float sum = 0.0f;
    for (size_t i = 1; i < mask.size(); ++i)
        sum += std::fabs (mask[i]);
    // Every entry but the first is applied on both sides, so it counts twice. After the division a
    // flat area keeps its value, also when the mask was cut short.
    sum = 2.0f * sum + std::fabs (mask[0]);
    for (auto& m : mask)
        m /= sum;
    return mask;
}

std::unique_ptr<FloatPlane> smoothPlane (const FloatPlane& plane, float sigma)
{
    const int w = plane.width, h = plane.height;
    auto out = std::make_unique<FloatPlane> (w, h);
    if (w <= 0 || h <= 0)
        return out;

    // Offsets past the image only repeat the edge pixel, so the mask stops there.
    FloatPlane across (w, h);
    smoothRaw (plane.data.data(), across.data.data(), out->data.data(), w, h, makeGaussianMask (sigma, std::max (w, h) + 1));
    return out;
}

//==============================================================================
std::unique_ptr<SegmentForest> segmentEdgeGraph (int vertexCount, int edgeCount, GraphEdge* edges, float k)
{
    auto forest = std::make_unique<SegmentForest> (vertexCount);
    if (edges == nullptr || edgeCount <= 0)
        return forest;

    const auto n = (size_t) edgeCount;
    std::vector<uint64_t> keys (n), scratch (n);
    // The index in the lower half does not take part in the sort but says which edge the key
    // stands for. Equal weights keep the caller's order.
    for (size_t i = 0; i < n; ++i)
        keys[i] = ((uint64_t) sortableBits (edges[i].weight) << 32) | i;
    const uint64_t* order = sortKeysByUpperHalf (keys.data(), scratch.data(), n);

    std::vector<GraphEdge> sorted (n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = edges[(uint32_t) order[i]];
    // The caller's array is left sorted by weight, NaN last.
    std::copy (sorted.begin(), sorted.end(), edges);

    // A minSize of 0 turns the small-segment pass off.
    mergeSortedEdges (*forest, n, k, 0, [&] (size_t i, float& weight, int& a, int& b)
                      {
        weight = edges[i].weight;
        a = edges[i].a;
        b = edges[i].b;
        // Compared as unsigned, a negative endpoint is as much out of range as one past the last
        // vertex, and its edge is skipped.
        return (unsigned) a < (unsigned) vertexCount && (unsigned) b < (unsigned) vertexCount; });
    return forest;
}

std::unique_ptr<SegmentForest> segmentRgbPlane (const RgbPlane& plane, float sigma, float k, int minSize, int& segmentCount, bool randomColours)
{
    // Set before the size check, so a null result comes with a count of 0.
    segmentCount = 0;
    if (! isSegmentable (plane.width, plane.height))
        return nullptr;

    auto forest = segmentPlaneForest (plane, sigma, k, minSize, ! randomColours);
    segmentCount = forest->getNumSets();

    if (randomColours)
    {
        const auto colours = drawRandomColours ((size_t) forest->getNumElements());
        for (int v = 0; v < forest->getNumElements(); ++v)
        {
            auto& e = forest->element (v);
            if (e.parent == v)
            {
                // The first colour byte is 0 here, while the mean colours set it to 255.
                e.colour[0] = 0;
                std::memcpy (e.colour + 1, colours.data() + (size_t) v * 3, 3);
            }
        }
    }
    return forest;
}

std::unique_ptr<RgbPlane> segmentRgbPlaneToColours (const RgbPlane& plane, float sigma, float k, int minSize, int& segmentCount, bool randomColours)
{
    auto forest = segmentRgbPlane (plane, sigma, k, minSize, segmentCount, randomColours);
    if (forest == nullptr)
        return nullptr;

    auto out = std::make_unique<RgbPlane> (plane.width, plane.height);
    const auto n = (size_t) forest->getNumElements();
    // segmentRgbPlane has already drawn one full set of random colours for the roots; this second
    // set is the one shown. Dropping either draw would change the output for a given seed.
    const auto colours = randomColours ? drawRandomColours (n) : std::vector<uint8_t>();

    for (size_t v = 0; v < n; ++v)
    {
        const int root = forest->find ((int) v);
        // The + 1 steps over the first byte of the colour, which is not part of R, G, B.
        const uint8_t* c = randomColours ? colours.data() + (size_t) root * 3 : forest->element (root).colour + 1;
        std::memcpy (out->data.data() + v * 3, c, 3);
    }
    return out;
}

std::unique_ptr<RgbPlane> segmentRgbPlaneToPalette (const RgbPlane& plane, float sigma, float k, int minSize, int& segmentCount, const std::vector<uint32_t>& palette)
{
    segmentCount = 0;
    if (palette.empty() || ! isSegmentable (plane.width, plane.height))
        return nullptr;

    auto forest = segmentPlaneForest (plane, sigma, k, minSize, false);
    segmentCount = forest->getNumSets();

    const auto n = (size_t) forest->getNumElements();
    std::vector<uint32_t> drawn (n);
    // One draw per vertex, of which the roots' are used, so two segments can receive the same
    // entry. With 4 entries a draw of 0.6 gives 2.4 and index 2; the limit catches a product that
    // reaches the palette size.
    for (auto& d : drawn)
        d = std::min ((uint32_t) (nextRandomFloat() * (float) palette.size()), (uint32_t) palette.size() - 1);

    auto out = std::make_unique<RgbPlane> (plane.width, plane.height);
    for (size_t v = 0; v < n; ++v)
    {
        const uint32_t entry = palette[drawn[(size_t) forest->find ((int) v)]];
        uint8_t* dst = out->data.data() + v * 3;
        dst[0] = (uint8_t) (entry >> 8);
        dst[1] = (uint8_t) (entry >> 16);
        dst[2] = (uint8_t) (entry >> 24);
    }
    return out;
}

//==============================================================================
std::unique_ptr<SegmentForest> segmentImageForest (const SxImageRgbaBytes& image, float sigma, float k, float minSize)
{
    // Checked here as well, so that an image too large to segment is not copied into a plane
    // first.
    if (image.isEmpty() || ! isSegmentable (image.width, image.height))
        return nullptr;
    int count = 0;
    return segmentRgbPlane (RgbPlane::fromImage (image), sigma, k, sanitiseMinSize (minSize), count, false);
}

void segmentImageMeanColours (SxImageRgbaBytes& image, float sigma, float k, float minSize)
{
    if (image.isEmpty() || ! isSegmentable (image.width, image.height))
        return;
    int count = 0;
    // The image is written only after the segmentation has succeeded; until then it is left alone.
    if (auto out = segmentRgbPlaneToColours (RgbPlane::fromImage (image), sigma, k, sanitiseMinSize (minSize), count, false))
        writePlaneColours (image, *out);
}

void segmentImagePaletteColours (SxImageRgbaBytes& image, float sigma, float k, float minSize, const std::vector<uint32_t>& palette)
{
    if (image.isEmpty() || palette.empty() || ! isSegmentable (image.width, image.height))
        return;
    int count = 0;
    // Works on a copy of the pixels, so writing the result back cannot disturb the segmentation.
    if (auto out = segmentRgbPlaneToPalette (RgbPlane::fromImage (image), sigma, k, sanitiseMinSize (minSize), count, palette))
        writePlaneColours (image, *out);
}

void segmentImageWatershed (SxImageRgbaBytes& image, float sigma)
{
    // Uses none of the forest code above; the image's own watershedFill does the work, and sigma
    // is handed on without sanitiseSigma.
    if (! image.isEmpty())
        image.watershedFill (10.0f, sigma);
}

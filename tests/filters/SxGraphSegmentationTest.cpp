/*
 * Compares graph-based image segmentation with a slow, plain version of the same merge written out
 * in the helpers. The reference path turns a plane into smoothed channels, the channels into
 * weighted edges between neighbouring pixels, and the edges into one root number per pixel. Root
 * numbers are arbitrary, so two results are compared only by which pixels they group together.
 * Other tests check the mask, the painting forms, thread counts and extreme arguments by
 * properties that can be worked out by hand.
 */
#include "filters/segmentation/SxGraphSegmentation.h"

#include "core/base/SxRandom.h"

#include "SegmentationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace
{
/** Union-find without ranks, for the reference merge. */
struct PlainSets
{
    // Each vertex starts as its own root with size 1. A size is kept up to date only at a root;
    // the entry of a joined vertex goes stale.
    explicit PlainSets (int n)
        : parent ((size_t) n), size ((size_t) n, 1)
    {
        std::iota (parent.begin(), parent.end(), 0);
    }
    int find (int x)
    {
        while (parent[(size_t) x] != x)
            x = parent[(size_t) x];
        return x;
    }
    // Both arguments must be roots, and different ones: joining a root to itself would double its
    // size. The first one stays the root, so the caller may go on indexing its own tables with a
    // after the call.
    void join (int a, int b)
    {
        parent[(size_t) b] = a;
        size[(size_t) a] += size[(size_t) b];
    }
    std::vector<int> parent, size;
};

/** The merge of the description: sort by weight, join under the adaptive threshold,
        then absorb small segments in the same order. Returns a root per vertex. */
std::vector<int> referenceSegments (int n, std::vector<GraphEdge> edges, float k, int minSize)
{
    // The list is taken by value, so sorting leaves the caller's edges in their order. The stable
    // sort keeps equal weights in the order they were listed, which makes the result repeatable.
    std::stable_sort (edges.begin(), edges.end(), [] (const GraphEdge& a, const GraphEdge& b)
                      { return a.weight < b.weight; });
    PlainSets sets (n);
    std::vector<float> threshold ((size_t) n, k);
    for (const auto& e : edges)
    {
        const int a = sets.find (e.a), b = sets.find (e.b);
        // An edge must pass the threshold of both segments. With k = 300, an edge of weight 40
        // between two single vertices passes 300 on both sides; the pair then gets 40 + 300 / 2 =
        // 190.
        if (a != b && e.weight <= threshold[(size_t) a] && e.weight <= threshold[(size_t) b])
        {
            sets.join (a, b);
            // The size is read after the join, so k is divided by the merged size. Weights arrive
            // in ascending order, so e.weight is the largest weight inside the segment so far.
            threshold[(size_t) a] = e.weight + k / (float) sets.size[(size_t) a];
        }
    }
    // This pass ignores the thresholds and looks only at sizes, which grow as it runs. With
    // minSize 0 or 1 it joins nothing, since a segment has at least one vertex.
    for (const auto& e : edges)
    {
        const int a = sets.find (e.a), b = sets.find (e.b);
        if (a != b && (sets.size[(size_t) a] < minSize || sets.size[(size_t) b] < minSize))
            sets.join (a, b);
    }
    std::vector<int> roots ((size_t) n);
    // The parent entries can still point at former roots, so every vertex is followed up to its
    // final root.
    for (int v = 0; v < n; ++v)
        roots[(size_t) v] = sets.find (v);
    return roots;
}

/** True when both labellings group the vertices the same way. */
bool samePartition (const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size())
        return false;
    std::map<int, int> ab, ba;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // emplace keeps an existing entry, so first->second is the partner seen first. Both
        // directions are needed: for a = {0, 0, 1} and b = {5, 5, 5} the map from a to b finds no
        // conflict, but the one from b to a already holds 5 -> 0 when 5 -> 1 arrives.
        if (ab.emplace (a[i], b[i]).first->second != b[i] || ba.emplace (b[i], a[i]).first->second != a[i])
            return false;
    }
    return true;
}

// Gives the same form as referenceSegments, one root per vertex. The numbers themselves may differ
// between the two, so compare them through samePartition.
std::vector<int> rootsOf (SegmentForest& forest)
{
    std::vector<int> roots ((size_t) forest.getNumElements());
    for (int v = 0; v < forest.getNumElements(); ++v)
        roots[(size_t) v] = forest.find (v);
    return roots;
}

/** The smoothing of the description: two passes that each smooth along x and
        write transposed. */
FloatPlane referenceSmooth (const FloatPlane& in, const std::vector<float>& mask)
{
    const auto pass = [&] (const FloatPlane& src)
    {
        // Width and height are swapped because row y of the source becomes column y of the result.
        // The second pass therefore smooths along the original y and turns the plane upright
        // again.
        FloatPlane dst (src.height, src.width);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
            {
                // The mask holds the centre and one side only, so entry 0 counts once and each
                // further entry is used for both neighbours at that distance. Positions outside
                // the row repeat its end pixel: at x = 21 in a row of 23, i = 4 reads columns 22
                // and 17.
                float sum = mask[0] * src.getRow (y)[x];
                for (size_t i = 1; i < mask.size(); ++i)
                    sum += mask[i] * (src.getRow (y)[std::min (x + (int) i, src.width - 1)] + src.getRow (y)[std::max (x - (int) i, 0)]);
                dst.getRow (x)[y] = sum;
            }
        return dst;
    };
    return pass (pass (in));
}

/** Edges built as the description lists them, from the reference smoothing. */
std::vector<GraphEdge> referenceEdges (const RgbPlane& plane, float sigma)
{
    const int w = plane.width, h = plane.height;
    // The length limit is set far above what the small sigmas of these tests need, so the mask is
    // not cut here.
    const auto mask = makeGaussianMask (sigma, 1 << 20);
    std::vector<FloatPlane> smooth;
    for (int c = 0; c < 3; ++c)
    {
        FloatPlane p (w, h);
        // The source keeps three values per pixel side by side; each channel is pulled out into
        // its own plane to be smoothed alone.
        for (int i = 0; i < w * h; ++i)
            p.data[(size_t) i] = plane.data[(size_t) i * 3 + (size_t) c];
        smooth.push_back (referenceSmooth (p, mask));
    }
    // The weight is the Euclidean distance between the two smoothed colours, so equal colours give
    // exactly 0.
    const auto weight = [&] (int x1, int y1, int x2, int y2)
    {
        float s = 0.0f;
        for (const auto& p : smooth)
        {
            const float d = p.getRow (y1)[x1] - p.getRow (y2)[x2];
            s += d * d;
        }
        return std::sqrt (s);
    };
    std::vector<GraphEdge> edges;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Only right, down, down-right and up-right are listed, so each pair of touching
            // pixels appears once. In a plane 4 wide, pixel (1, 1) is v = 5 and gets edges to 6,
            // 9, 10 and 2.
            const int v = y * w + x;
            if (x < w - 1)
                edges.push_back ({ weight (x, y, x + 1, y), v, v + 1 });
            if (y < h - 1)
                edges.push_back ({ weight (x, y, x, y + 1), v, v + w });
            if (x < w - 1 && y < h - 1)
                edges.push_back ({ weight (x, y, x + 1, y + 1), v, v + w + 1 });
            if (x < w - 1 && y > 0)
                edges.push_back ({ weight (x, y, x + 1, y - 1), v, v - w + 1 });
        }
    return edges;
}
} // namespace

TEST (SxGraphSegmentation, GaussianMask)
{
    // sigma 0 acts as 0.01: two entries, the outer one negligible.
    for (const float sigma : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        // Zero, negative and NaN sigmas must all end in the same tiny mask, which leaves a plane
        // practically unsmoothed.
        const auto mask = makeGaussianMask (sigma, 1000);
        ASSERT_EQ (mask.size(), 2u);
        EXPECT_NEAR (mask[0], 1.0f, 1e-6f);
        EXPECT_LT (mask[1], 1e-30f);
    }

    // sigma 1: ceil (4) + 1 = 5 entries, the two-sided sum 1.
    const auto mask = makeGaussianMask (1.0f, 1000);
    ASSERT_EQ (mask.size(), 5u);
    float sum = mask[0];
    for (size_t i = 1; i < mask.size(); ++i)
        sum += 2.0f * mask[i];
    EXPECT_NEAR (sum, 1.0f, 1e-6f);
    // The scaling to sum 1 cancels out in the ratio, which leaves the bare Gaussian at distance 1:
    // exp (-1 / 2), about 0.607.
    EXPECT_NEAR (mask[1] / mask[0], std::exp (-0.5), 1e-6);

    // The mask never reaches past the image.
    EXPECT_EQ (makeGaussianMask (1e30f, 12).size(), 12u);
}

// Sides of 23 and 17 make a swapped width and height visible, and the fixed generator seed gives
// the same plane on every run.
TEST (SxGraphSegmentation, SmoothingMatchesTheTransposedPasses)
{
    FloatPlane plane (23, 17);
    std::mt19937 generator (3);
    for (auto& v : plane.data)
        v = (float) (generator() % 256);

    for (const float sigma : { 0.5f, 1.7f, 40.0f })
    {
        // The limit of 24 is one more than the longer side. It matters for sigma 40, whose ceil
        // (160) + 1 = 161 entries are cut to 24; a reference mask cut elsewhere would give other
        // sums.
        const auto mask = makeGaussianMask (sigma, 24);
        const auto expected = referenceSmooth (plane, mask);
        const auto actual = smoothPlane (plane, sigma);
        ASSERT_EQ (actual->width, 23);
        for (size_t i = 0; i < plane.data.size(); ++i)
            ASSERT_FLOAT_EQ (actual->data[i], expected.data[i]) << sigma << " " << i;
    }
}

// Among edges of equal weight the order of joining can change the thresholds and so the segments,
// which is why the comparison is meant for distinct weights.
TEST (SxGraphSegmentation, MergeMatchesTheDescribedMergeOnDistinctWeights)
{
    struct Case
    {
        int w, h;
        float sigma, k;
        int minSize;
    };
    // The cases include a minimum size of 1, where nothing is absorbed, a sigma of 0, and a plane
    // one pixel wide, where only the downward edges exist.
    const Case cases[] = { { 13, 11, 0.5f, 300.0f, 1 }, { 20, 9, 0.8f, 150.0f, 5 }, { 9, 14, 0.0f, 500.0f, 12 }, { 1, 17, 0.5f, 100.0f, 3 } };

    for (const auto& c : cases)
    {
        const auto image = makeRandomImage (c.w, c.h, (uint32_t) (c.w * 31 + c.h));
        const auto plane = RgbPlane::fromImage (image);
        // Not const, because segmentEdgeGraph below sorts this list in place.
        auto edges = referenceEdges (plane, c.sigma);

        int count = 0;
        auto forest = segmentRgbPlane (plane, c.sigma, c.k, c.minSize, count, false);
        ASSERT_NE (forest, nullptr);
        const auto expected = referenceSegments (c.w * c.h, edges, c.k, c.minSize);
        EXPECT_TRUE (samePartition (rootsOf (*forest), expected)) << c.w << "x" << c.h;
        // The set holds each root once, so its size is the number of segments the reference found.
        EXPECT_EQ (count, (int) std::set<int> (expected.begin(), expected.end()).size());

        // The edge-graph form on the same edges agrees too and leaves them sorted.
        auto graphForest = segmentEdgeGraph (c.w * c.h, (int) edges.size(), edges.data(), c.k);
        EXPECT_TRUE (std::is_sorted (edges.begin(), edges.end(), [] (auto& a, auto& b)
                                     { return a.weight < b.weight; }));
        // The edges are sorted by now, and the stable sort in the reference leaves them in that
        // order. This form takes no minimum size, so the reference runs with 0.
        EXPECT_TRUE (samePartition (rootsOf (*graphForest), referenceSegments (c.w * c.h, edges, c.k, 0)));
    }
}

// In a uniform image all weights are 0. Even k = 0 must give one segment, because the threshold
// test lets equality through: 0 <= 0.
TEST (SxGraphSegmentation, OnePixelAndUniformImagesAreOneSegment)
{
    for (const auto& [w, h] : { std::pair { 1, 1 }, { 7, 5 }, { 1, 30 }, { 64, 2 } })
        for (const float k : { 0.0f, 300.0f })
        {
            SxImageRgbaBytes image (w, h);
            image.fill (argb (90, 20, 200, 77));
            auto forest = segmentImageForest (image, 0.5f, k, 0.0f);
            ASSERT_NE (forest, nullptr);
            EXPECT_EQ (forest->getNumSets(), 1) << w << "x" << h << " k " << k;
            const auto& root = forest->element (forest->find (0));
            // Entry 0 is 255 although the pixels have alpha 77, so the source alpha does not reach
            // the segment's colour.
            EXPECT_EQ (root.colour[0], 255);
            EXPECT_EQ (root.colour[1], 90);
            EXPECT_EQ (root.colour[3], 200);
        }
}

TEST (SxGraphSegmentation, MinSizeOneChangesNothingAndLargerAbsorbsSmallSegments)
{
    const auto image = makeRandomImage (24, 18, 6);
    auto none = segmentImageForest (image, 0.5f, 100.0f, 0.0f);
    auto one = segmentImageForest (image, 0.5f, 100.0f, 1.0f);
    auto nan = segmentImageForest (image, 0.5f, 100.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (samePartition (rootsOf (*none), rootsOf (*one)));
    EXPECT_TRUE (samePartition (rootsOf (*none), rootsOf (*nan)));

    auto big = segmentImageForest (image, 0.5f, 100.0f, 20.9f);
    // Pixels of an image are all connected, so a segment that is too small has an edge over which
    // it can be absorbed. A minimum of 20.9 has to guarantee at least its whole part, 20.
    for (int v = 0; v < big->getNumElements(); ++v)
        EXPECT_GE (big->getSize (big->find (v)), 20);
}

// Two colours are at most about 442 apart, so k = 1000 surely joins both pixels. The means are 21
// / 2 = 10, 203 / 2 = 101 and 1 / 2 = 0, while each pixel keeps its own alpha.
TEST (SxGraphSegmentation, MeanColoursUseIntegerDivisionAndKeepAlpha)
{
    SxImageRgbaBytes image (2, 1);
    image.setPixel (argb (10, 100, 0, 7), 0, 0);
    image.setPixel (argb (11, 103, 1, 200), 1, 0);
    segmentImageMeanColours (image, 0.5f, 1000.0f, 0.0f);
    EXPECT_EQ (image.getPixel (0, 0), argb (10, 101, 0, 7));
    EXPECT_EQ (image.getPixel (1, 0), argb (10, 101, 0, 200));
}

TEST (SxGraphSegmentation, PaintingFormsColourBySegment)
{
    const auto source = makeBlockImage (40, 30, 2);
    int count = 0;
    // The same sigma, k and minimum size are used for every painted form below, so these roots
    // tell which pixels must share a colour.
    auto forest = segmentRgbPlane (RgbPlane::fromImage (source), 0.5f, 300.0f, 10, count, false);
    auto roots = rootsOf (*forest);

    // Palette colours: every pixel of a segment takes one palette colour; alpha stays.
    const std::vector<uint32_t> palette { argb (1, 2, 3), argb (40, 50, 60), argb (200, 100, 0) };
    auto painted = SxImageRgbaBytes (source);
    segmentImagePaletteColours (painted, 0.5f, 300.0f, 10.0f, palette);
    std::map<int, uint32_t> colourOfSegment;
    for (int i = 0; i < 40 * 30; ++i)
    {
        const uint32_t rgb = painted.pixels[i] & 0xffffff00u;
        EXPECT_TRUE (rgb == (palette[0] & 0xffffff00u) || rgb == (palette[1] & 0xffffff00u) || rgb == (palette[2] & 0xffffff00u));
        // The first pixel of a segment records the colour and later ones must repeat it. Two
        // segments may share a colour, as there are only three to choose from.
        EXPECT_EQ (colourOfSegment.emplace (roots[(size_t) i], rgb).first->second, rgb);
        EXPECT_EQ (alphaOf (painted.pixels[i]), alphaOf (source.pixels[i]));
    }

    // Random colours: one colour per segment.
    auto randomPlane = segmentRgbPlaneToColours (RgbPlane::fromImage (source), 0.5f, 300.0f, 10, count, true);
    std::map<int, uint32_t> randomOfSegment;
    for (size_t i = 0; i < roots.size(); ++i)
    {
        // The colour plane has three bytes per pixel and no alpha, hence the step of 3.
        const uint8_t* c = randomPlane->data.data() + i * 3;
        const uint32_t rgb = argb (c[0], c[1], c[2]);
        EXPECT_EQ (randomOfSegment.emplace (roots[i], rgb).first->second, rgb);
    }

    // An empty palette leaves the image as it was.
    auto unchanged = SxImageRgbaBytes (source);
    segmentImagePaletteColours (unchanged, 0.5f, 300.0f, 10.0f, {});
    EXPECT_TRUE (unchanged.isEqualTo (source));
}

// Each limit lives in its own block, so the first one ends before the second run starts.
TEST (SxGraphSegmentation, SameResultForAnyThreadCount)
{
    const auto source = makeBlockImage (190, 130, 4);
    auto one = SxImageRgbaBytes (source), many = SxImageRgbaBytes (source);
    {
        ScopedCpus cpus (1);
        segmentImageMeanColours (one, 0.8f, 300.0f, 50.0f);
    }
    {
        ScopedCpus cpus (8);
        segmentImageMeanColours (many, 0.8f, 300.0f, 50.0f);
    }
    EXPECT_TRUE (one.isEqualTo (many));
}

TEST (SxGraphSegmentation, WatershedFormIsTheWatershedFillAtThreshold10)
{
    const auto source = makeBlockImage (48, 40, 3);
    for (const float sigma : { 0.0f, 1.5f })
    {
        auto viaSegmentation = SxImageRgbaBytes (source), direct = SxImageRgbaBytes (source);
        segmentImageWatershed (viaSegmentation, sigma);
        direct.watershedFill (10.0f, sigma);
        EXPECT_TRUE (viaSegmentation.isEqualTo (direct));
        // Without this check the comparison above would also hold if both calls did nothing.
        EXPECT_FALSE (viaSegmentation.isEqualTo (source));
    }
    SxImageRgbaBytes empty;
    segmentImageWatershed (empty, 1.0f);
}

TEST (SxGraphSegmentation, HostileArgumentsFinish)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    SxImageRgbaBytes empty;
    EXPECT_EQ (segmentImageForest (empty, 0.5f, 300.0f, 10.0f), nullptr);
    segmentImageMeanColours (empty, 0.5f, 300.0f, 10.0f);

    // The same value serves as sigma, k and minimum size at once. Beyond a forest with at least
    // one set, the calls only have to return.
    for (const float value : { nan, inf, -inf, 0.0f, -1.0f, 1e30f })
    {
        auto image = makeRandomImage (2, 3, 5);
        auto forest = segmentImageForest (image, value, value, value);
        ASSERT_NE (forest, nullptr);
        EXPECT_GE (forest->getNumSets(), 1);
        segmentImageMeanColours (image, value, value, value);
        segmentImagePaletteColours (image, value, value, value, { argb (1, 1, 1) });
    }

    // Edges with NaN weights or vertices outside the forest join nothing bad.
    std::vector<GraphEdge> edges { { nan, 0, 1 }, { 1.0f, 0, 7 }, { -2.0f, -1, 2 }, { 0.0f, 1, 2 } };
    auto forest = segmentEdgeGraph (3, (int) edges.size(), edges.data(), 10.0f);
    EXPECT_EQ (forest->getNumSets(), 2);
    // The sort must place the NaN weight at the end, although NaN compares false with every
    // number.
    EXPECT_TRUE (std::isnan (edges.back().weight));
    EXPECT_EQ (segmentEdgeGraph (0, 0, nullptr, 1.0f)->getNumSets(), 0);
}

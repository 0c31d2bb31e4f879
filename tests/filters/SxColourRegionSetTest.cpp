/*
 * Checks how the colours of a map image become numbered pixel regions, and how those are merged,
 * sorted and painted. An identifier is derived from a colour and is the key to both a region's
 * pixels and its neighbour list, so a merge must change the two together. The merge test therefore
 * compares the lists that merging leaves behind with lists rebuilt from pixels. The painter tests
 * use constructors that build the set from a map, average the source over a region and write a
 * palette colour to the output.
 */
#include "filters/segmentation/SxColourRegionSet.h"

#include "SegmentationTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <map>

namespace
{
/** A map of blocks: region (bx, by) of a grid of cellW x cellH pixels, each a colour. */
SxImageRgbaBytes makeGridMap (int w, int h, int cellW, int cellH)
{
    SxImageRgbaBytes map (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Blocks are numbered 16 to a row, so numbers stay distinct for up to 16 blocks across
            // and 16 down. The number goes unchanged into blue, which alone keeps the colours
            // apart: block (2, 1) is 18 and becomes (234, 126, 18).
            const uint32_t cell = (uint32_t) (x / cellW + 16 * (y / cellH));
            map.setPixel (argb (cell * 13 % 256, cell * 7 % 256, cell), x, y);
        }
    return map;
}

/** Every list sorted, without repeats, symmetric, and naming regions of the set. */
void expectAdjacencyConsistent (const ColourRegionSet& set)
{
    for (const int id : set.getIdentifiers())
    {
        const auto& list = set.getNeighbours (id);
        EXPECT_TRUE (std::is_sorted (list.begin(), list.end()));
        // Equal entries are sure to sit side by side only in a sorted list, so this check relies
        // on the one before it.
        EXPECT_EQ (std::adjacent_find (list.begin(), list.end()), list.end());
        for (const int other : list)
        {
            ASSERT_NE (set.findRegion (other), nullptr);
            const auto& back = set.getNeighbours (other);
            EXPECT_TRUE (std::binary_search (back.begin(), back.end(), id)) << id << " " << other;
        }
    }
}

uint32_t outputAt (const SxImageRgbaBytes& image, int x, int y) { return image.getPixel (x, y); }
} // namespace

TEST (SxColourRegionSet, UniformMapIsOneRegionWithoutNeighbours)
{
    SxImageRgbaBytes map (9, 7);
    map.fill (argb (4, 5, 6));
    ColourRegionSet set;
    ASSERT_TRUE (set.buildFromImage (map));
    ASSERT_EQ (set.getIdentifiers().size(), 1u);
    const int id = set.getIdentifiers()[0];
    EXPECT_EQ (id, 0x040506 + 1);
    EXPECT_EQ (set.findRegion (id)->pixels.size(), 63u);
    EXPECT_TRUE (set.getNeighbours (id).empty());

    // A failed build also drops the regions of the earlier one instead of leaving them in place.
    EXPECT_FALSE (set.buildFromImage (SxImageRgbaBytes()));
    EXPECT_EQ (set.getNumRegions(), 0u);
}

TEST (SxColourRegionSet, IdentifiersAndTheExplicitRewrite)
{
    SxImageRgbaBytes map (4, 1);
    map.setPixel (argb (255, 255, 255, 9), 0, 0);
    map.setPixel (argb (254, 254, 254, 9), 1, 0);
    map.setPixel (argb (10, 20, 30, 9), 2, 0);
    map.setPixel (argb (0, 0, 255, 9), 3, 0);
    const SxImageRgbaBytes original (map);

    ColourRegionSet set;
    set.buildFromImage (map);
    EXPECT_TRUE (map.isEqualTo (original)); // the caller's map is only read
    // Identifiers are the RGB value plus one, in ascending order. Blue 255 plus one carries into
    // green and gives 0x000100. White plus one would need a 25th bit, so white shares 0xfefeff
    // with (254, 254, 254), which makes that region two pixels large.
    EXPECT_EQ (set.getIdentifiers(), (std::vector<int> { 0x000100, 0x0a141f, 0xfefeff }));
    EXPECT_EQ (set.findRegion (0xfefeff)->pixels.size(), 2u);

    set.writeIdentifiersInto (map);
    EXPECT_EQ (map.getPixel (0, 0), argb (254, 254, 255, 9));
    EXPECT_EQ (map.getPixel (1, 0), argb (254, 254, 255, 9));
    EXPECT_EQ (map.getPixel (2, 0), argb (10, 20, 31, 9));
    EXPECT_EQ (map.getPixel (3, 0), argb (0, 1, 0, 9));

    // A smaller image gets the overlap.
    SxImageRgbaBytes small (2, 3);
    // Only row 0 of this 2 x 3 image overlaps the 4 x 1 map, so (1, 1) keeps its 0 and (1, 0)
    // keeps its own alpha of 0.
    set.writeIdentifiersInto (small);
    EXPECT_EQ (small.getPixel (1, 0), argb (254, 254, 255, 0));
    EXPECT_EQ (small.getPixel (1, 1), 0u);
}

TEST (SxColourRegionSet, AdjacencyUsesEightNeighbours)
{
    // a a b
    // c d b   (c touches a and d; d touches a, b and c diagonally too)
    SxImageRgbaBytes map (3, 2);
    // Red rises from a to d, so the identifiers do too, and the expected ascending lists can be
    // written in letter order.
    const uint32_t a = argb (1, 0, 0), b = argb (2, 0, 0), c = argb (3, 0, 0), d = argb (4, 0, 0);
    map.setPixel (a, 0, 0);
    map.setPixel (a, 1, 0);
    map.setPixel (b, 2, 0);
    map.setPixel (c, 0, 1);
    map.setPixel (d, 1, 1);
    map.setPixel (b, 2, 1);

    ColourRegionSet set;
    set.buildFromImage (map);
    const auto id = [] (uint32_t p)
    { return ColourRegionSet::identifierOf (p); };
    EXPECT_EQ (set.getNeighbours (id (a)), (std::vector<int> { id (b), id (c), id (d) }));
    EXPECT_EQ (set.getNeighbours (id (b)), (std::vector<int> { id (a), id (d) }));
    EXPECT_EQ (set.getNeighbours (id (c)), (std::vector<int> { id (a), id (d) }));
    EXPECT_EQ (set.getNeighbours (id (d)), (std::vector<int> { id (a), id (b), id (c) }));
}

TEST (SxColourRegionSet, MergesKeepTheLargerAndTheListsSymmetric)
{
    // Equal sizes: the pair's first keeps.
    SxImageRgbaBytes two (4, 1);
    two.setPixel (argb (0, 0, 1), 0, 0);
    two.setPixel (argb (0, 0, 1), 1, 0);
    two.setPixel (argb (0, 0, 9), 2, 0);
    two.setPixel (argb (0, 0, 9), 3, 0);
    ColourRegionSet pair;
    pair.buildFromImage (two);
    // The identifiers are 10 and 2, from blue 9 and 1. Both regions have two pixels, so 10
    // survives by being named first, not by its value.
    EXPECT_TRUE (pair.mergeRegions ({ 10, 2 }));
    ASSERT_NE (pair.findRegion (10), nullptr);
    EXPECT_EQ (pair.findRegion (2), nullptr);
    EXPECT_EQ (pair.findRegion (10)->pixels.size(), 4u);
    EXPECT_FALSE (pair.mergeRegions ({ 10, 2 }));
    EXPECT_FALSE (pair.mergeRegions ({ 10, 10 }));

    // Random merges: lists stay sorted and symmetric and equal the adjacency that the
    // merged regions' pixels give.
    const auto map = makeGridMap (48, 40, 5, 6);
    // The grid has 10 x 7 = 70 regions, so 60 merges leave at least 10. Blocks cut by the right
    // and lower edges hold 18, 20 or 12 pixels instead of 30, so sizes differ from the start.
    ColourRegionSet set;
    set.buildFromImage (map);
    std::mt19937 generator (5);
    for (int round = 0; round < 60; ++round)
    {
        const auto& ids = set.getIdentifiers();
        const int a = ids[generator() % ids.size()];
        const auto& neighbours = set.getNeighbours (a);
        if (neighbours.empty())
            continue;
        const int b = neighbours[generator() % neighbours.size()];
        // Both sizes are read before the merge because one of the two regions is gone afterwards.
        // a and b are copies, so nothing below depends on lists that the merge changes.
        const size_t sizeA = set.findRegion (a)->pixels.size(), sizeB = set.findRegion (b)->pixels.size();
        ASSERT_TRUE (set.mergeRegions ({ a, b }));
        const int keeper = sizeB > sizeA ? b : a;
        ASSERT_NE (set.findRegion (keeper), nullptr);
        EXPECT_EQ (set.findRegion (keeper)->pixels.size(), sizeA + sizeB);
        expectAdjacencyConsistent (set);
    }

    // The rebuild runs on a copy, so the lists left by the merges stay in set for the comparison.
    auto rebuilt = set;
    rebuilt.buildAdjacency();
    for (const int id : set.getIdentifiers())
        EXPECT_EQ (set.getNeighbours (id), rebuilt.getNeighbours (id)) << id;
}

TEST (SxColourRegionSet, MergeUniformNeighboursJoinsRegionsOfOneColour)
{
    const auto map = makeGridMap (30, 10, 10, 10); // three regions side by side
    // The first two map regions share one colour here, while red changes with x in the third. The
    // first two are therefore uniform and can join, the third stays apart, and two regions remain.
    SxImageRgbaBytes colours (30, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            colours.setPixel (x < 20 ? argb (50, 60, 70) : argb (x, 0, 0), x, y);

    ColourRegionSet set;
    set.buildFromImage (map);
    ASSERT_EQ (set.getNumRegions(), 3u);
    const int first = set.getIdentifiers()[0];
    EXPECT_TRUE (set.isRegionUniform (colours, first));
    EXPECT_FALSE (set.isRegionUniform (colours, set.getIdentifiers()[2]));
    EXPECT_FALSE (set.isRegionUniform (colours, 12345));

    set.mergeUniformNeighbours (colours);
    EXPECT_EQ (set.getNumRegions(), 2u);
    expectAdjacencyConsistent (set);
}

TEST (SxColourRegionSet, SortBoundsAndOrderingHelpers)
{
    const auto map = makeGridMap (25, 10, 10, 10); // widths 10, 10, 5
    ColourRegionSet set;
    set.buildFromImage (map);
    set.sortIdsBySize();
    const auto& ids = set.getIdentifiers();
    ASSERT_EQ (ids.size(), 3u);
    EXPECT_LT (ids[0], ids[1]);
    EXPECT_EQ (set.findRegion (ids[2])->pixels.size(), 50u);

    int x, y, w, h;
    EXPECT_TRUE (set.findRegion (ids[2])->getBounds (x, y, w, h));
    EXPECT_EQ (std::vector<int> ({ x, y, w, h }), std::vector<int> ({ 20, 0, 5, 10 }));
    ColourRegion empty;
    // An empty region reports false but still writes its outputs: the 20, 0, 5, 10 of the call
    // above become zeros.
    EXPECT_FALSE (empty.getBounds (x, y, w, h));
    EXPECT_EQ (std::vector<int> ({ x, y, w, h }), std::vector<int> ({ 0, 0, 0, 0 }));

    std::pair<int, int> pair;
    makeOrderedPair (pair, 9, 3);
    EXPECT_EQ (pair, std::make_pair (3, 9));

    ColourRegion dark, bright;
    // Blue 255 would beat green 200 in a plain sum, so the order expected below depends on
    // weighting the channels.
    dark.colour[2] = 255.0f; // blue weighs little
    bright.colour[1] = 200.0f;
    EXPECT_TRUE (regionBrighterFirst (bright, dark));
    EXPECT_FALSE (regionBrighterFirst (dark, dark));
}

TEST (SxColourRegionSet, UtilityFunctions)
{
    // A point packs x into the low 16 bits and y into the high 16. The neighbours come row by row:
    // (1, 0), then (0, 1) and (1, 1).
    EXPECT_EQ (neighbourPoints8 (0, 10, 10), (std::vector<uint32_t> { 1u, 1u << 16, 1u | 1u << 16 }));
    EXPECT_EQ (neighbourPoints8 (5u | 5u << 16, 10, 10).size(), 8u);
    // A width of 70000 has columns that 16 bits cannot hold, so the result is empty. 65536 still
    // works, since its last column is 65535.
    EXPECT_TRUE (neighbourPoints8 (3, 70000, 10).empty());
    EXPECT_EQ (neighbourPoints8 (65535, 65536, 1), (std::vector<uint32_t> { 65534u }));

    EXPECT_EQ (floatDifferences ({ 3.0f, 5.0f, 4.5f }), (std::vector<float> { 3.0f, 2.0f, -0.5f }));
    EXPECT_TRUE (floatDifferences ({}).empty());

    uint8_t mask[12] = {};
    unsigned cx = 99, cy = 99;
    // With no pixel set the call reports false and leaves cx at 99.
    EXPECT_FALSE (maskCentroid (mask, 4, 3, cx, cy));
    EXPECT_EQ (cx, 99u);
    mask[1] = 1; // (1, 0)
    mask[11] = 5; // (3, 2)
    mask[6] = 1; // (2, 1)
    ASSERT_TRUE (maskCentroid (mask, 4, 3, cx, cy));
    EXPECT_EQ (cx, 2u);
    EXPECT_EQ (cy, 1u);

    std::vector<std::pair<int, int>> pairs { { 3, 0 }, { 1, 1 }, { 3, 2 }, { 2, 3 } };
    sortPairsByFirst (pairs, true);
    EXPECT_EQ (pairs, (std::vector<std::pair<int, int>> { { 3, 0 }, { 3, 2 }, { 2, 3 }, { 1, 1 } }));
    sortPairsByFirst (pairs, false);
    EXPECT_EQ (pairs.front(), std::make_pair (1, 1));

    SxImageRgbaBytes image (2, 1);
    image.fill (argb (1, 2, 3));
    // The wanted colour has no alpha bits yet matches opaque pixels, so alpha takes no part. A
    // point outside the image makes the answer false, and an empty list makes it true.
    EXPECT_TRUE (arePointsColour (image, 0x010203, { { 0, 0 }, { 1, 0 } }));
    EXPECT_FALSE (arePointsColour (image, 0x010203, { { 0, 0 }, { 2, 0 } }));
    EXPECT_TRUE (arePointsColour (image, 7, {}));
}

TEST (SxColourRegionSet, AdlerChecksumIsZlibs)
{
    std::mt19937 generator (12);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<uint8_t> bytes (generator() % 6000);
        for (auto& b : bytes)
            b = (uint8_t) generator();
        const uint32_t start = round < 20 ? (uint32_t) generator() : 1u;
        EXPECT_EQ (adlerChecksum (start, bytes.data(), bytes.size(), false), (uint32_t) adler32_z (start, bytes.data(), bytes.size()));
    }
    EXPECT_EQ (adlerChecksum (1, (const uint8_t*) "Wikipedia", 9, false), 0x11e60398u);
    // Null data gives 1, the initial value of Adler-32, whatever the flag and despite the other
    // start value.
    EXPECT_EQ (adlerChecksum (12345, nullptr, 100, false), 1u);
    EXPECT_EQ (adlerChecksum (12345, nullptr, 100, true), 1u);
    const uint8_t byte = 0;
    EXPECT_EQ (adlerChecksum (0x00070009, &byte, 0, false), 0x00070009u);
    EXPECT_EQ (adlerChecksum (0, &byte, 0, true), 0xffffffffu);
    EXPECT_EQ (adlerChecksum (0, &byte, 0, false), 0u);
}

//==============================================================================
TEST (SxRegionPalettePainter, OneRegionTakesThePaletteColourNearestItsMean)
{
    SxImageRgbaBytes map (6, 4), source (6, 4), output (8, 5);
    map.fill (argb (9, 9, 9));
    // Rows 0 and 1 hold 100 and rows 2 and 3 hold 111, so the mean is 5.5 from both entries and
    // palette order has to break the tie.
    for (int i = 0; i < 24; ++i)
        source.pixels[i] = argb (i < 12 ? 100 : 111, 0, 0); // mean red 105.5
    output.fill (argb (1, 1, 1, 1));

    const std::vector<uint32_t> palette { argb (0, 0, 0), argb (100, 0, 0), argb (111, 0, 0) };
    // Constructing the set does the painting. The tag states the order of the image arguments:
    // here output, source, map, and with sourceFirst it is source, map, output.
    ColourRegionSet set (ColourRegionSet::outputFirst, output, source, map, palette, true, false, 7);
    EXPECT_EQ (outputAt (output, 0, 0), argb (100, 0, 0));
    EXPECT_EQ (outputAt (output, 5, 3), argb (100, 0, 0));
    EXPECT_EQ (outputAt (output, 6, 0), 0u); // outside the map: cleared, not painted
    EXPECT_EQ (outputAt (output, 0, 4), 0u);

    // Halfway between two entries: the earlier wins, in either palette order.
    const std::vector<uint32_t> reversed { argb (111, 0, 0), argb (100, 0, 0) };
    ColourRegionSet other (ColourRegionSet::sourceFirst, source, map, output, reversed, true, false, 7);
    EXPECT_EQ (outputAt (output, 0, 0), argb (111, 0, 0));
}

TEST (SxRegionPalettePainter, GroupingPaintsTheSamePictureWithOneRegionPerColour)
{
    const auto map = makeGridMap (40, 30, 7, 5);
    const auto source = makeRandomImage (40, 30, 8);
    const std::vector<uint32_t> palette { argb (0, 0, 0), argb (255, 0, 0), argb (0, 255, 0), argb (0, 0, 255), argb (255, 255, 255), argb (128, 128, 128) };
    SxImageRgbaBytes plain (40, 30), grouped (40, 30);
    ColourRegionSet a (ColourRegionSet::outputFirst, plain, source, map, palette, true, false, 1);
    ColourRegionSet b (ColourRegionSet::outputFirst, grouped, source, map, palette, true, true, 1);

    EXPECT_TRUE (plain.isEqualTo (grouped));
    EXPECT_LE (b.getNumRegions(), palette.size());
    EXPECT_LT (b.getNumRegions(), a.getNumRegions());

    std::set<uint32_t> allowed;
    for (const uint32_t p : palette)
        allowed.insert (p);
    for (int i = 0; i < 40 * 30; ++i)
        EXPECT_EQ (allowed.count (plain.pixels[i]), 1u); // alpha 255 and a palette colour

    size_t pixels = 0;
    for (const int id : b.getIdentifiers())
        pixels += b.findRegion (id)->pixels.size();
    EXPECT_EQ (pixels, 1200u);
}

TEST (SxRegionPalettePainter, SmallerImagesAndEmptyPaletteAreSafe)
{
    const auto map = makeGridMap (20, 20, 4, 4);
    SxImageRgbaBytes source (5, 3), output (3, 30);
    source.fill (argb (200, 10, 10));
    output.fill (argb (9, 9, 9, 9));

    ColourRegionSet set (ColourRegionSet::outputFirst, output, source, map, { argb (0, 0, 0), argb (255, 0, 0) }, true, true, 3);
    EXPECT_EQ (outputAt (output, 0, 0), argb (255, 0, 0)); // its region's mean lies inside the source
    EXPECT_EQ (outputAt (output, 2, 25), 0u); // painted only where the map reaches

    output.fill (argb (9, 9, 9, 9));
    // Without a palette the output is still cleared, replacing the 9s, and the 25 map regions stay
    // separate although grouping is on.
    ColourRegionSet none (ColourRegionSet::outputFirst, output, source, map, {}, true, true, 3);
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ (output.pixels[i], 0u);
    EXPECT_EQ (none.getNumRegions(), 25u);
}

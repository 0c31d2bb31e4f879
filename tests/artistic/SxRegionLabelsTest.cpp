/*
 * Tests region labelling in 8-bit masks, binarising with a region limit, and polygon filling.
 * Expected results are counted by hand on small masks, mostly drawn by blobs, while polygons are
 * also compared pixel for pixel with a second scanline fill, referencePolygon. Bounds include both
 * ends, and a pixel exactly at the threshold belongs to a region. Several tests reuse one box, map
 * or vector across calls, so later expectations depend on what the earlier calls left there.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/regions/SxRegionLabels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace artistictest;

namespace
{
/** The edge-table fill as stated: buckets per row of the y range, edges stepped row by
    row with the error term, inserted sorted by x (ties by slope), never re-sorted. */
void referencePolygon (SxImageAlphaByte& mask, std::vector<SxStrokePoint> points, float value)
{
    // The last edge has to lead back to the first point, or rows would meet an odd number of
    // edges. A list that already repeats its first point is left alone.
    if (points.front().x != points.back().x || points.front().y != points.back().y)
        points.push_back (points.front());

    // maxY starts at 0, so a polygon wholly above the mask merely gets some empty rows. The casts
    // drop fractions toward zero, so y = -2.5 counts as row -2.
    int minY = 100000, maxY = 0;
    for (const auto& p : points)
    {
        minY = std::min (minY, (int) p.y);
        maxY = std::max (maxY, (int) p.y);
    }

    struct E
    {
        // x is the column on the current row, upper is the row where the edge stops, and err is
        // twice the gathered remainder, kept between -dy and dy.
        int x, upper, dx, dy, err;
    };
    std::vector<std::vector<E>> buckets ((size_t) (maxY - minY + 1));

    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        int xa = (int) points[i].x, ya = (int) points[i].y, xb = (int) points[i + 1].x, yb = (int) points[i + 1].y;
        // A horizontal edge crosses no row, and leaving it out keeps dy above zero for the
        // divisions below.
        if (ya == yb)
            continue;
        if (ya > yb)
        {
            std::swap (xa, xb);
            std::swap (ya, yb);
        }
        buckets[(size_t) (ya - minY)].push_back ({ xa, yb, xb - xa, yb - ya, 0 });
    }

    // Up to 1 the value is a fraction of 255, so 0.75 becomes 191; larger values are taken as the
    // byte itself.
    const uint8_t byte = (uint8_t) (value <= 1.0f ? (int) (value * 255.0f) : (int) value);
    std::vector<E> active;

    for (int row = minY; row <= maxY; ++row)
    {
        // Edges leave before their end row is filled, so a vertex where one edge ends and the next
        // begins counts once. It also means the polygon's lowest row stays empty.
        active.erase (std::remove_if (active.begin(), active.end(), [row] (const E& e) { return e.upper == row; }), active.end());

        for (auto& e : active)
        {
            // Whole steps go straight to x and the remainder to err, which rounds x to the nearest
            // column. With dx = 3 and dy = 4, err runs 6 -> -2, then 4, then 10 -> 2, giving x
            // offsets 1, 1, 2 for the exact 0.75, 1.5, 2.25. A leftward edge has a negative
            // remainder and uses the second branch.
            e.x += e.dx / e.dy;
            e.err += 2 * (e.dx % e.dy);
            if (e.err > e.dy)
            {
                ++e.x;
                e.err -= 2 * e.dy;
            }
            else if (e.err < -e.dy)
            {
                --e.x;
                e.err += 2 * e.dy;
            }
        }

        // New edges join after the stepping because their x is already right for this row. If both
        // x and slope are equal, the new edge goes behind the old one.
        for (const auto& e : buckets[(size_t) (row - minY)])
        {
            auto at = std::find_if (active.begin(), active.end(), [&] (const E& o)
                                    { return e.x < o.x || (e.x == o.x && (double) e.dx / e.dy < (double) o.dx / o.dy); });
            active.insert (at, e);
        }

        // Edges pair up left to right, and both edge columns stay unfilled: edges at 2 and 8 fill
        // 3 to 7. Clipping happens per pixel, so edges may lie outside the mask.
        for (size_t i = 0; i + 1 < active.size(); i += 2)
            for (int x = active[i].x + 1; x <= active[i + 1].x - 1; ++x)
                if (mask.isInside (x, row))
                    mask.setPixel (byte, x, row);
    }
}

// With spread 50 and offset 5 the whole parts run from -5 to 44, which overhangs a 40 x 30 mask on
// all four sides. The quarter and half fractions exercise the truncation to whole pixels.
std::vector<SxStrokePoint> randomPolygon (std::mt19937& random, int n, int spread, int offset)
{
    std::vector<SxStrokePoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back ({ (float) ((int) (random() % (unsigned) spread) - offset) + 0.25f * (float) (random() % 4),
                            (float) ((int) (random() % (unsigned) spread) - offset) + 0.5f * (float) (random() % 2) });
    return points;
}

// Draws filled rectangles of 255 on a black mask. Right and bottom are included, so { 3, 2, 5, 4 }
// is 3 x 3 pixels.
SxImageAlphaByte blobs (int w, int h, std::initializer_list<SxBounds> boxes)
{
    SxImageAlphaByte mask (w, h);
    for (const auto& b : boxes)
        for (int y = (int) b.top; y <= (int) b.bottom; ++y)
            for (int x = (int) b.left; x <= (int) b.right; ++x)
                mask.setPixel (255, x, y);
    return mask;
}
} // namespace

TEST (RegionLabels, FloodLabelOfASquare)
{
    auto mask = blobs (9, 8, { { 3, 2, 5, 4 } });
    RegionLabelMap map (9, 8);
    SxBounds box;
    floodLabel (mask, map, 128, box, 4, 3, 7);
    EXPECT_EQ (box, (SxBounds { 3, 2, 5, 4 }));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ (map.getLinePointer (y)[x], (x >= 3 && x <= 5 && y >= 2 && y <= 4) ? 7 : 0);

    // The box still holds the square from the call before, so this also shows that a seed outside
    // the mask resets it.
    floodLabel (mask, map, 128, box, -1, 3, 8);   // outside: nothing, empty box
    EXPECT_EQ (box, SxBounds::empty());
    floodLabel (mask, map, 128, box, 4, 100, 8);
    EXPECT_EQ (box, SxBounds::empty());

    // A single pixel and a whole image: the fill is never cut short.
    SxImageAlphaByte one (1, 1);
    one.pixels[0] = 255;
    RegionLabelMap oneMap (1, 1);
    floodLabel (one, oneMap, 1, box, 0, 0, 1);
    EXPECT_EQ (oneMap.labels[0], 1);
    EXPECT_EQ (box, (SxBounds { 0, 0, 0, 0 }));

    // A comb: many runs to push, all labelled.
    SxImageAlphaByte comb (41, 31);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x)
            comb.setPixel ((y == 30 || x % 2 == 0) ? 255 : 0, x, y);
    RegionLabelMap combMap (41, 31);
    floodLabel (comb, combMap, 200, box, 0, 0, 3);
    // The 21 even columns are white over 31 rows, and the bottom row adds its 20 odd columns: 651
    // + 20 = 671. The teeth join only through that bottom row, so the flood must go down one and
    // up the others.
    EXPECT_EQ (std::count (combMap.labels.begin(), combMap.labels.end(), 3), 21 * 31 + 20);
    EXPECT_EQ (box, (SxBounds { 0, 0, 40, 30 }));
}

TEST (RegionLabels, RampFill)
{
    SxImageAlphaByte source (4, 1);
    const uint8_t values[4] = { 100, 150, 254, 255 };
    std::copy (values, values + 4, source.pixels);
    SxImageAlphaByte output (4, 1);
    SxBounds box;
    // The pixel equal to the threshold is still inside, and its result of 1 keeps it apart from
    // unfilled pixels at 0.
    floodLabelRamp (source, output, 100, box, 2, 0);
    // w = trunc ((v - 100) / 155 x 255): 0 -> 1, 82.25 -> 83, 253.35 -> 254, 255 -> 255.
    EXPECT_EQ (output.pixels[0], 1);
    EXPECT_EQ (output.pixels[1], 83);
    EXPECT_EQ (output.pixels[2], 254);
    EXPECT_EQ (output.pixels[3], 255);
    EXPECT_EQ (box, (SxBounds { 0, 0, 3, 0 }));

    SxImageAlphaByte top (4, 1);
    // Here 255 - threshold is zero and cannot serve as a divisor. The neighbour at 254 is below
    // the threshold and stays 0.
    floodLabelRamp (source, top, 255, box, 3, 0);   // no range: the top of the ramp
    EXPECT_EQ (top.pixels[3], 255);
    EXPECT_EQ (top.pixels[2], 0);
}

TEST (RegionLabels, LabelRegionsInScanOrder)
{
    auto mask = blobs (20, 12, { { 12, 1, 15, 3 }, { 2, 2, 4, 8 }, { 17, 9, 18, 10 } });
    RegionLabelMap map (20, 12);
    std::vector<SxBounds> regions;
    std::vector<SxStrokePoint> seeds;
    labelRegions (mask, &map, regions, seeds, 128, true);
    ASSERT_EQ (regions.size(), 3u);
    EXPECT_EQ (regions[0], (SxBounds { 12, 1, 15, 3 }));   // first pixel met at row 1
    EXPECT_EQ (regions[1], (SxBounds { 2, 2, 4, 8 }));
    EXPECT_EQ (regions[2], (SxBounds { 17, 9, 18, 10 }));
    EXPECT_EQ (seeds[0].x, 12.0f);
    EXPECT_EQ (seeds[0].y, 1.0f);
    EXPECT_EQ (seeds[1].x, 2.0f);
    // Labels count from 1, so regions[1] carries label 2 and 0 is left for the background.
    EXPECT_EQ (map.getLinePointer (5)[3], 2);

    // An area: only regions starting inside it, flooded whole.
    const SxBounds area { 0, 5, 19, 11 };
    regions.clear();
    seeds.clear();
    labelRegions (mask, nullptr, regions, seeds, 128, true, &area);
    ASSERT_EQ (regions.size(), 2u);
    EXPECT_EQ (regions[0], (SxBounds { 2, 2, 4, 8 }));
    // The second blob begins at row 2, but the scan first meets it at the area's top row, so the
    // seed is there while the box covers the whole blob.
    EXPECT_EQ (seeds[0].y, 5.0f);

    // Not separate: one box of every pixel, label 1, no seed.
    regions.clear();
    seeds.clear();
    labelRegions (mask, &map, regions, seeds, 128, false);
    ASSERT_EQ (regions.size(), 1u);
    EXPECT_EQ (regions[0], (SxBounds { 2, 1, 18, 10 }));
    EXPECT_TRUE (seeds.empty());
    // This pixel held label 3 after the first call, so the joined form must overwrite old labels.
    EXPECT_EQ (map.getLinePointer (9)[17], 1);
    EXPECT_EQ (map.getLinePointer (0)[0], 0);

    SxImageAlphaByte black (5, 5);
    regions.clear();
    labelRegions (black, nullptr, regions, seeds, 1, false);
    EXPECT_TRUE (regions.empty());

    // At most 1000 regions.
    SxImageAlphaByte dots (100, 42);
    // This gives 50 x 21 = 1050 single dots, none touching another even diagonally, which is more
    // than the limit.
    for (int y = 0; y < 42; y += 2)
        for (int x = 0; x < 100; x += 2)
            dots.setPixel (255, x, y);
    regions.clear();
    labelRegions (dots, nullptr, regions, seeds, 128, true);
    EXPECT_EQ (regions.size(), 1000u);
}

TEST (RegionLabels, BinariseMaskRegions)
{
    SxImageAlphaByte black (30, 20);
    EXPECT_FALSE (binariseMaskRegions (black, 5));

    SxImageAlphaByte disc (30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
        {
            // The edge is a ramp of 60 levels per pixel passing 128 at radius 7: distance 5 gives
            // 248 and distance 9 gives 8. Binarising at 128 therefore has real grey values to
            // decide.
            const float d = std::hypot ((float) x - 15.0f, (float) y - 10.0f);
            disc.setPixel ((uint8_t) std::clamp ((int) ((7.0f - d) * 60.0f + 128.0f), 0, 255), x, y);
        }
    auto expected = disc.clone();
    for (int i = 0; i < 600; ++i)
        expected->pixels[i] = expected->pixels[i] >= 128 ? 255 : 0;
    EXPECT_TRUE (binariseMaskRegions (disc, 1));
    EXPECT_TRUE (samePixels (disc, *expected));

    // All white inverts to all black: no region.
    SxImageAlphaByte white (10, 10);
    std::fill (white.pixels, white.pixels + 100, (uint8_t) 255);
    EXPECT_FALSE (binariseMaskRegions (white, 3));
    EXPECT_EQ (white.pixels[0], 255);

    auto two = blobs (30, 20, { { 2, 2, 5, 5 }, { 20, 10, 25, 15 } });
    auto before = two.clone();
    // Two regions fail a limit of 1 and pass a limit of 2. The failed call must leave the mask as
    // it was, since the next call uses it again.
    EXPECT_FALSE (binariseMaskRegions (two, 1));
    EXPECT_TRUE (samePixels (two, *before));
    EXPECT_TRUE (binariseMaskRegions (two, 2));
}

TEST (RegionLabels, PolygonFill)
{
    // A square from (2, 2) to (8, 6): rows 2..5, columns strictly between 2 and 8.
    const std::vector<SxStrokePoint> square { { 2, 2 }, { 8, 2 }, { 8, 6 }, { 2, 6 } };
    // The pairs cover both readings of the value: 0.5 as a fraction gives 127, 200 is a byte, 1 is
    // still a fraction, and 1000 is held at 255.
    for (const auto& [value, byte] : { std::pair { 0.5f, 127 }, std::pair { 200.0f, 200 }, std::pair { 1.0f, 255 }, std::pair { 1000.0f, 255 } })
    {
        SxImageAlphaByte mask (12, 9);
        fillPolygonAlpha (mask, square, value);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ (mask.getPixel (x, y), (y >= 2 && y <= 5 && x >= 3 && x <= 7) ? byte : 0) << x << ", " << y;
    }

    std::mt19937 random (77);
    for (int n = 0; n < 300; ++n)
    {
        const auto points = randomPolygon (random, 3 + n % 7, 50, 5);
        SxImageAlphaByte got (40, 30), expected (40, 30);
        fillPolygonAlpha (got, points, 0.75f);
        referencePolygon (expected, points, 0.75f);
        ASSERT_TRUE (samePixels (got, expected)) << "polygon " << n;
    }

    // Far outside rows are skipped without memory for them; non-finite points fill nothing.
    SxImageAlphaByte mask (40, 30), expected (40, 30);
    // These edges start up to 3000 rows above the mask, so the columns on rows 0 to 29 must match
    // those the reference reaches by stepping through the rows above.
    const std::vector<SxStrokePoint> tall { { 0, -3000 }, { 39, 2000 }, { -5, 2500 }, { 20, -1000 } };
    fillPolygonAlpha (mask, tall, 1.0f);
    referencePolygon (expected, tall, 1.0f);
    EXPECT_TRUE (samePixels (mask, expected));
    // No comparison here, because the reference keeps one bucket per row and this shape spans two
    // billion rows.
    fillPolygonAlpha (mask, { { 0, -1.0e9f }, { 39, 1.0e9f }, { -5, 1.0e9f } }, 1.0f);
    SxImageAlphaByte nan (40, 30);
    fillPolygonAlpha (nan, { { 0, 0 }, { NAN, 20 }, { 30, 29 } }, 1.0f);
    EXPECT_TRUE (std::all_of (nan.pixels, nan.pixels + 1200, [] (uint8_t v) { return v == 0; }));
    fillPolygonAlpha (nan, { { 0, 0 }, { 20, 20 }, { 30, 29 } }, NAN);
    EXPECT_TRUE (std::all_of (nan.pixels, nan.pixels + 1200, [] (uint8_t v) { return v == 0; }));
    // An empty list and a single point have no area; the calls just have to return.
    fillPolygonAlpha (nan, {}, 1.0f);
    fillPolygonAlpha (nan, { { 3, 3 } }, 1.0f);
}

TEST (RegionLabels, UnequalSizesStayInside)
{
    auto mask = blobs (20, 12, { { 0, 0, 19, 11 } });
    RegionLabelMap small (5, 4);
    SxBounds box;
    floodLabel (mask, small, 1, box, 2, 2, 1);
    // The white area is larger than the map, so the box ends at the map's last column and row, 4
    // and 3. The calls after this one only have to run to their end.
    EXPECT_EQ (box, (SxBounds { 0, 0, 4, 3 }));
    SxImageAlphaByte tiny (3, 3);
    floodLabelRamp (mask, tiny, 1, box, 1, 1);
    std::vector<SxBounds> regions;
    std::vector<SxStrokePoint> seeds;
    labelRegions (mask, &small, regions, seeds, 1, true);
    labelRegions (mask, &small, regions, seeds, 1, false);
}

/*
 * Checks the selective mask's settings and its strokes and curves from property set to pixels. The
 * helpers build small masks from rectangles whose corners are exact, so expected signs, counts and
 * pixel values can be worked by hand. The tests then save and load, damage the stored keys,
 * invert, fill, rescale and hash, comparing either with literals or with a slower calculation done
 * in the test itself. Objects are often reused on purpose: an output image, list or settings
 * object still holds the last result, so an operation that fails to replace it is caught.
 */
#include "masks/selective/SelectMaskData.h"
#include "masks/selective/SelectiveMaskSettings.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
SxStrokePoint pt (float x, float y)
{
    SxStrokePoint p;
    p.x = x;
    p.y = y;
    return p;
}

/** A closed rectangle with handles on its anchors. */
SxBezierCurve rectangle (float left, float top, float right, float bottom, bool positive = true)
{
    // Nodes run left top, right top, right bottom, left bottom, so nodes[0] and nodes[2] are
    // opposite corners; the rescale test indexes them on that basis.
    SxBezierCurve curve;
    curve.closed = true;
    curve.positivePath = positive;
    for (const auto& [x, y] : { std::pair { left, top }, { right, top }, { right, bottom }, { left, bottom } })
        curve.pushBackBezierNode (SxBezierNode::at (x, y));
    return curve;
}

SelectMaskData maskOf (std::initializer_list<SxBezierCurve> curves)
{
    SelectMaskData mask;
    mask.curves = curves;
    return mask;
}

// Gives 1 for a positive path and -1 for a negative one in list order, so one comparison checks
// the number of curves, their order and their signs.
std::vector<int> signsOf (const SelectMaskData& mask)
{
    std::vector<int> signs;
    for (const auto& c : mask.curves)
        signs.push_back (c.positivePath ? 1 : -1);
    return signs;
}

// Counts exact matches only. Adding the counts for two values up to the full image size therefore
// proves that no in-between value was written.
int countOf (const SxImageAlphaByte& image, uint8_t value)
{
    int n = 0;
    for (int i = 0; i < image.width * image.height; ++i)
        n += image.pixels[i] == value ? 1 : 0;
    return n;
}
} // namespace

//==============================================================================
TEST (SelectiveMaskSettings, DefaultsSavingAndLoadRules)
{
    // Mode, threshold, budget and the rest are given values before saving; useCanny,
    // baseThreshold, bandCount, bandSpread and regionalBudget all differ from the defaults
    // asserted below, so a key lost on the way would break the equality.
    SelectiveMaskSettings settings;
    settings.mode = 2;
    settings.useCanny = false;
    settings.invert = true;
    settings.baseThreshold = 90;
    settings.bandCount = 5;
    settings.bandSpread = 40;
    settings.intersect = 1;
    settings.sourceStamp = 123456789;
    settings.regionalRole = 6;
    settings.regionalBudget = 0.25f;

    SxPropertySet set;
    settings.saveToPropertySet (set, "sm.");
    EXPECT_EQ (set.getValue ("sm.UseCanny"), "0");
    EXPECT_EQ (set.getValue ("sm.Invert"), "1");
    EXPECT_EQ (set.getValue ("sm.RegionalBudget"), "0.25");

    SelectiveMaskSettings back;
    back.loadFromPropertySet (set, "sm.");
    EXPECT_EQ (back, settings);

    // Without prefix + "Mode" the other nine keys are not read.
    set.removeValue ("sm.Mode");
    // The object still holds the values of the round trip, so matching a fresh one shows that
    // loading resets the fields before it finds the mode key missing.
    back.loadFromPropertySet (set, "sm.");
    EXPECT_EQ (back, SelectiveMaskSettings());
    EXPECT_TRUE (back.useCanny);
    EXPECT_EQ (back.baseThreshold, 130);
    EXPECT_EQ (back.bandCount, 3);
    EXPECT_EQ (back.bandSpread, 25);
    EXPECT_EQ (back.regionalBudget, 1.0f);

    // Clamps, and a budget that is not a number.
    const struct { const char* role; const char* budget; int32_t expectedRole; float expectedBudget; } cases[] = {
        { "12", "-0.5", 7, 0.0f }, { "-3", "7", 0, 1.0f }, { "99999999999", "nan", 7, 1.0f }, { "3", "0.5", 3, 0.5f },
    };

    // Role is held to 0..7 and budget to 0..1: "12" becomes 7, "-3" becomes 0, "-0.5" becomes 0
    // and "7" becomes 1. "nan" cannot be clamped by ordinary comparisons and ends as the default
    // 1. The last case passes through unchanged.
    for (const auto& c : cases)
    {
        SxPropertySet stored;
        // The mode key has to be present, or the role and budget under test would never be read.
        setPropertyInt (stored, "Mode", 1);
        stored.setValue ("RegionalRole", c.role);
        stored.setValue ("RegionalBudget", c.budget);
        back.loadFromPropertySet (stored, "");
        EXPECT_EQ (back.regionalRole, c.expectedRole) << c.role;
        EXPECT_EQ (back.regionalBudget, c.expectedBudget) << c.budget;
        EXPECT_EQ (back.mode, 1);
        EXPECT_TRUE (back.useCanny); // missing keys keep their defaults
    }

    // The last case left mode 1 and budget 0.5 behind, so there is something to reset.
    back.setDefaults();
    EXPECT_EQ (back, SelectiveMaskSettings());
}

//==============================================================================
TEST (SelectMaskData, SavesAndLoadsStrokesAndCurves)
{
    SelectMaskData mask;
    SxStroke keep ({ pt (1, 2), pt (3, 4) }, 0x11223344u, 0.5f);
    keep.mDiameter = 12.0f;
    SxStroke drop ({ pt (5, 6) }, 0xffffffffu, 1.0f);
    drop.strokeStyle = 1;
    mask.strokes = { keep, drop };
    // The signs alternate and only the last curve is opened, so a flag stored once for the whole
    // list, or entries loaded out of order, would show.
    mask.curves = { rectangle (0, 0, 10, 10), rectangle (2, 2, 4, 4, false), rectangle (20, 20, 30, 25) };
    mask.curves[2].closed = false;

    SxPropertySet set;
    mask.saveToPropertySet (set, "mask");
    // Strokes and curves live in a set nested under the key, numbered from zero beside their two
    // counts.
    const auto nested = getPropertySetValue (set, "mask");
    EXPECT_EQ (nested.getIntValue ("StrokeCount"), 2);
    EXPECT_EQ (nested.getIntValue ("CurveCount"), 3);
    EXPECT_TRUE (nested.containsKey ("Stroke1"));
    EXPECT_TRUE (nested.containsKey ("Curve2"));

    SelectMaskData back;
    back.curves = { rectangle (0, 0, 1, 1) }; // loading clears
    back.loadFromPropertySet (set, "mask");
    ASSERT_EQ (back.strokes.size(), 2u);
    ASSERT_EQ (back.curves.size(), 3u);
    EXPECT_EQ (back.strokes[0].mLine, keep.mLine);
    EXPECT_EQ (back.strokes[0].mColor, 0x11223344u);
    EXPECT_EQ (back.strokes[0].mDiameter, 12.0f);
    EXPECT_EQ (back.strokes[1].strokeStyle, 1);
    EXPECT_EQ (signsOf (back), (std::vector<int> { 1, -1, 1 }));
    EXPECT_FALSE (back.curves[2].closed);
    EXPECT_EQ (back.curves[1].nodes, mask.curves[1].nodes);

    // A stroke entry removed from the set loads as a default stroke, still counted.
    auto damaged = nested;
    // The count stays 2 while the entry goes, so the default stroke holds index 0 and the
    // surviving stroke keeps index 1.
    damaged.removeValue ("Stroke0");
    setPropertySetValue (set, "mask", damaged);
    back.loadFromPropertySet (set, "mask");
    ASSERT_EQ (back.strokes.size(), 2u);
    EXPECT_EQ (back.strokes[0].mDiameter, 10.0f);
    EXPECT_TRUE (back.strokes[0].mLine.empty());

    // No nested set under the key: both lists empty.
    back.loadFromPropertySet (set, "missing");
    EXPECT_TRUE (back.strokes.empty());
    EXPECT_TRUE (back.curves.empty());
}

TEST (SelectMaskData, ForgedCountsLoadInBoundedTimeAndMemory)
{
    // The counts sit at the ends of the int range, below zero, beyond 64 bits, behind a trailing
    // point or are no number at all. A loader that sized its lists or ran its loop by them
    // directly could ask for two billion entries.
    const char* const counts[] = { "2147483647", "-5", "2000000000.", "-2147483648", "99999999999999999999", "nan" };

    for (const char* count : counts)
    {
        SxPropertySet nested;
        nested.setValue ("StrokeCount", count);
        nested.setValue ("CurveCount", count);
        nested.setValue ("Curve0", "2000000000.");
        nested.setValue ("Stroke0", "<not xml");
        SxPropertySet set;
        setPropertySetValue (set, "mask", nested);

        SelectMaskData mask;
        mask.loadFromPropertySet (set, "mask");
        // The nested set holds four keys, the two counts and one damaged entry of each kind, hence
        // the limit of 4.
        EXPECT_LE (mask.strokes.size(), 4u) << count; // no more entries than keys held
        EXPECT_LE (mask.curves.size(), 4u) << count;

        set.setValue ("listCount", count);
        std::vector<SelectMaskData> list;
        loadMaskDataList (list, set, "list");
        // Here the outer set holds just "mask" and "listCount", hence 2.
        EXPECT_LE (list.size(), 2u) << count;
    }

    // A stroke whose diameter is not a number is skipped; one with damaged points keeps
    // only its finite points.
    SxPropertySet bad;
    bad.setValue ("mDiameter", "nan");
    SxPropertySet nested;
    setPropertyInt (nested, "StrokeCount", 2);
    // Unlike a missing entry, which loads as a default stroke, this one is dropped, so the good
    // stroke moves from index 1 to index 0.
    setPropertySetValue (nested, "Stroke0", bad);
    SxStroke good ({ pt (1, 1) }, 0xffffffffu, 1.0f);
    good.saveToPropertySet (nested, "Stroke1");
    SxPropertySet set;
    setPropertySetValue (set, "mask", nested);
    SelectMaskData mask;
    mask.loadFromPropertySet (set, "mask");
    ASSERT_EQ (mask.strokes.size(), 1u);
    EXPECT_EQ (mask.strokes[0].mLine.size(), 1u);
}

TEST (SelectMaskData, InvertOnceAndTwice)
{
    auto mask = maskOf ({ rectangle (10, 10, 20, 20) });
    mask.strokes.emplace_back();
    // Inverting puts a positive cover in front and flips the sign of the drawn curve. The order
    // matters because later curves overwrite earlier ones: the cover fills first, then the square
    // cuts its hole. The stroke is left alone.
    mask.invert (100.0f, 50.0f);

    ASSERT_EQ (mask.curves.size(), 2u);
    EXPECT_EQ (signsOf (mask), (std::vector<int> { 1, -1 }));
    const auto& cover = mask.curves[0];
    EXPECT_TRUE (cover.closed);
    ASSERT_EQ (cover.nodes.size(), 4u);
    // For a 100 x 50 picture the cover spans x from -100 to 200, one width beyond each side, and y
    // from 0 to 50.5, just past the last row.
    const float tall = 1.01f * 50.0f;
    EXPECT_EQ (cover.nodes[0], SxBezierNode::at (-100, 0));
    EXPECT_EQ (cover.nodes[1], SxBezierNode::at (200, 0));
    EXPECT_EQ (cover.nodes[2], SxBezierNode::at (200, tall));
    EXPECT_EQ (cover.nodes[3], SxBezierNode::at (-100, tall));
    EXPECT_EQ (mask.strokes.size(), 1u);

    // The cover is now recognised as the first curve, so the signs flip and no second cover is
    // added; the list stays at two curves instead of growing with each call.
    mask.invert (100.0f, 50.0f);
    EXPECT_EQ (signsOf (mask), (std::vector<int> { -1, 1 }));

    // A first curve that only looks like the cover (handles off its anchors) is not it.
    auto lookalike = maskOf ({ rectangle (-100, 0, 200, 60) });
    // Moving one handle by 1 is enough for the curve to count as drawn by the user: it is flipped
    // to negative and a new cover goes in front.
    lookalike.curves[0].nodes[1].mHandle2.x += 1.0f;
    lookalike.invert (100.0f, 50.0f);
    EXPECT_EQ (signsOf (lookalike), (std::vector<int> { 1, -1 }));

    // The inverted mask fills everything but the drawn square.
    SxImageAlphaByte out (100, 50);
    rasteriseMaskDataList ({ maskOf ({ rectangle (10, 10, 20, 20) }) }, out);
    const int inside = countOf (out, 255);
    mask = maskOf ({ rectangle (10, 10, 20, 20) });
    mask.invert (100.0f, 50.0f);
    rasteriseMaskDataList ({ mask }, out);
    EXPECT_EQ (out.getPixel (15, 15), 0);
    EXPECT_EQ (out.getPixel (50, 30), 255);
    EXPECT_EQ (out.getPixel (99, 49), 255);
    // The square's own pixel count is measured first, so this holds whatever rule the fill uses
    // for edge pixels. Together the two counts make up all 5000 pixels, so the picture is an exact
    // complement.
    EXPECT_EQ (countOf (out, 0), inside);
    EXPECT_EQ (countOf (out, 255), 100 * 50 - inside);
}

//==============================================================================
TEST (SelectMaskData, RasterisesAListOfMasks)
{
    SxImageAlphaByte out (64, 48);
    // Filled with 9 so that an empty list has to write zeros; leaving the image untouched would
    // fail.
    std::memset (out.pixels, 9, 64 * 48);

    const auto square = maskOf ({ rectangle (10, 10, 30, 30) });
    rasteriseMaskDataList ({}, out);
    EXPECT_EQ (countOf (out, 0), 64 * 48);

    // One mask gives 255 inside; two identical ones int (255 x 0.5) = 127 each, 254.
    rasteriseMaskDataList ({ square }, out);
    EXPECT_EQ (out.getPixel (20, 20), 255);
    EXPECT_EQ (out.getPixel (5, 5), 0);
    const int inside = countOf (out, 255);
    // The square is 20 wide; asking for more than 18 x 18 leaves room for how edges are counted.
    EXPECT_GT (inside, 18 * 18);

    rasteriseMaskDataList ({ square, square }, out);
    EXPECT_EQ (countOf (out, 254), inside);
    EXPECT_EQ (countOf (out, 0), 64 * 48 - inside);

    // Three masks over one another: 85 each, 255 where all three meet.
    const auto other = maskOf ({ rectangle (20, 20, 40, 40) });
    rasteriseMaskDataList ({ square, other, square }, out);
    EXPECT_EQ (out.getPixel (25, 25), 255);
    // (15, 15) lies only in the square, which is listed twice, giving 2 x 85 = 170; (35, 35) lies
    // only in the other, giving 85.
    EXPECT_EQ (out.getPixel (15, 15), 170);
    EXPECT_EQ (out.getPixel (35, 35), 85);

    // Later curves overwrite earlier ones: a negative square cuts a hole, a positive one
    // after it fills part of the hole again. Strokes play no part.
    auto holed = maskOf ({ rectangle (5, 5, 50, 40), rectangle (10, 10, 30, 30, false), rectangle (12, 12, 16, 16) });
    // The stroke's point sits in the middle of the hole, where it would show if strokes were
    // drawn.
    holed.strokes.emplace_back (SxPointList { pt (20, 20) }, 0xffffffffu, 1.0f);
    rasteriseMaskDataList ({ holed }, out);
    EXPECT_EQ (out.getPixel (7, 7), 255);
    EXPECT_EQ (out.getPixel (20, 20), 0);
    EXPECT_EQ (out.getPixel (14, 14), 255);

    // Curves are flattened at density 100 and filled as polygons, in order.
    SxBezierCurve wavy;
    wavy.closed = true;
    wavy.nodes = { { pt (8, 6), pt (2, 10), pt (20, 2) }, { pt (55, 12), pt (40, 0), pt (62, 30) },
                   { pt (40, 44), pt (60, 46), pt (30, 40) }, { pt (5, 40), pt (12, 47), pt (0, 20) } };
    // The expected picture is built step by step, 255 for the positive curve and then 0 for the
    // negative one, and compared byte for byte so that edge pixels count too.
    SxImageAlphaByte expected (64, 48);
    SxPointList points;
    wavy.flattenToPoints (points, 100.0f);
    fillPolygon (points, expected, 255);
    points.clear();
    square.curves[0].flattenToPoints (points, 100.0f);
    fillPolygon (points, expected, 0);
    rasteriseMaskDataList ({ maskOf ({ wavy, rectangle (10, 10, 30, 30, false) }) }, out);
    EXPECT_EQ (std::memcmp (out.pixels, expected.pixels, 64 * 48), 0);

    // On a larger mask (rows shared out over threads) each mask adds trunc (b / n) of
    // what it draws alone.
    const std::vector<SelectMaskData> three { maskOf ({ wavy, rectangle (100, 50, 400, 300) }),
                                              maskOf ({ rectangle (30, 200, 480, 500), rectangle (60, 250, 90, 280, false) }),
                                              maskOf ({ rectangle (0, 0, 511, 100) }) };
    SxImageAlphaByte large (512, 512), alone (512, 512);
    std::vector<uint8_t> sum (512 * 512, 0);
    for (const auto& m : three)
    {
        rasteriseMaskDataList ({ m }, alone);
        // Drawn alone, a pixel is 0 or 255, so each mask adds 85 where it covers. The plain loop
        // on one thread gives the reference for the shared-out rows.
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] = (uint8_t) std::min (255, sum[i] + (int) ((float) alone.pixels[i] * (1.0f / 3.0f)));
    }
    rasteriseMaskDataList (three, large);
    EXPECT_EQ (std::vector<uint8_t> (large.pixels, large.pixels + sum.size()), sum);

    // Curves far outside the mask draw nothing; one reaching far beyond it on all sides
    // covers it whole.
    const auto outside = maskOf ({ rectangle (1000, 1000, 2000, 2000), rectangle (-1.0e30f, -1.0e30f, -1.0e29f, -1.0e29f) });
    rasteriseMaskDataList ({ outside, square }, out);
    // The mask that draws nothing still counts in the division: the square gets int (255 x 0.5) =
    // 127, not 255.
    EXPECT_EQ (out.getPixel (20, 20), 127);
    EXPECT_EQ (out.getPixel (50, 5), 0);
    // 1.0e30 does not fit an int, and converting such a float is undefined in C++, so the edges
    // have to be bounded before they become pixel positions.
    rasteriseMaskDataList ({ maskOf ({ rectangle (-1.0e30f, -5, 1.0e30f, 1.0e9f) }) }, out);
    EXPECT_EQ (countOf (out, 255), 64 * 48);
}

TEST (SelectMaskData, RescaleMasksAndLists)
{
    auto mask = maskOf ({ rectangle (10, 20, 30, 40) });
    mask.strokes.emplace_back (SxPointList { pt (10, 20) }, 0xffffffffu, 1.0f);
    // One handle is moved off its anchor so that scaling the anchors alone, or copying them into
    // the handles, would show.
    mask.curves[0].nodes[0].mHandle2 = pt (12, 24);
    std::vector<SelectMaskData> list { mask, mask };

    // The new size comes first, then the old: x scales by 200 / 100 = 2 and y by 50 / 100 = 0.5,
    // taking (10, 20) to (20, 10).
    rescaleMaskDataList (list, pt (200, 50), pt (100, 100));
    for (const auto& m : list)
    {
        EXPECT_EQ (m.curves[0].nodes[0].mAnchor, pt (20, 10));
        EXPECT_EQ (m.curves[0].nodes[0].mHandle2, pt (24, 12));
        EXPECT_EQ (m.curves[0].nodes[2].mAnchor, pt (60, 20));
        EXPECT_EQ (m.strokes[0].mLine[0], pt (20, 10));
        // The diameter doubles from 10, following the horizontal factor, which is also the larger
        // here, and not the mean of the two.
        EXPECT_EQ (m.strokes[0].mDiameter, 20.0f);
    }

    const auto before = list[0].curves[0].nodes;
    // A zero old width would divide by zero, and an infinite new one would spoil every point; both
    // calls must leave curves and strokes as they were.
    list[0].rescale (pt (200, 50), pt (0, 100));
    list[0].rescale (pt (std::numeric_limits<float>::infinity(), 50), pt (100, 100));
    EXPECT_EQ (list[0].curves[0].nodes, before);
    EXPECT_EQ (list[0].strokes[0].mDiameter, 20.0f);

    // Lists round-trip under a prefix; a missing count gives an empty list.
    SxPropertySet set;
    saveMaskDataList (list, set, "masks.");
    // The prefix is joined as it stands, so the dot belongs to the caller's prefix.
    EXPECT_EQ (set.getIntValue ("masks.Count"), 2);
    EXPECT_TRUE (set.containsKey ("masks.1"));
    std::vector<SelectMaskData> back;
    loadMaskDataList (back, set, "masks.");
    ASSERT_EQ (back.size(), 2u);
    EXPECT_EQ (back[1].curves[0].nodes[2].mAnchor, pt (60, 20));
    // The list still holds two masks from the load above, so it must be emptied, not just left
    // unfilled.
    loadMaskDataList (back, set, "other.");
    EXPECT_TRUE (back.empty());
}

//==============================================================================
namespace
{
/** FNV-1a over width, height and the red, green and blue bytes of the 64 x 64 grid,
    worked from its description, without the top bit cleared. */
uint32_t referenceFingerprint (const SxImageRgbaBytes& image)
{
    uint32_t h = 0x811C9DC5u;
    // Width, height and each colour byte go in as one whole step each. Unsigned arithmetic wraps
    // modulo 2^32, which the hash relies on.
    auto fold = [&h] (uint32_t v) { h = (h ^ v) * 16777619u; };
    fold ((uint32_t) image.width);
    fold ((uint32_t) image.height);

    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
        {
            // Samples are taken at the middle of each grid cell, which keeps them inside the
            // picture: at height 7 the last row is 63.5 / 64 x 7 = 6.9, cut to 6. Small pictures
            // repeat pixels, large ones skip some.
            const int y = (int) (((float) i + 0.5f) / 64.0f * (float) image.height);
            const int x = (int) (((float) j + 0.5f) / 64.0f * (float) image.width);
            uint8_t bytes[4];
            image.getPixelBytes (bytes, x, y); // A, R, G, B
            fold (bytes[1]);
            fold (bytes[2]);
            fold (bytes[3]);
        }

    return h;
}
} // namespace

TEST (SelectMaskData, SourceFingerprint)
{
    EXPECT_EQ (computeSourceFingerprint (nullptr), 0);
    SxImageRgbaBytes empty;
    EXPECT_EQ (computeSourceFingerprint (&empty), 0);

    // A 1 x 1 picture samples its one pixel 4096 times. Among a few colours, find one
    // whose full hash has the top bit set: it comes back cleared.
    bool sawTopBit = false;
    for (uint32_t colour = 0; colour < 64 && ! sawTopBit; ++colour)
    {
        SxImageRgbaBytes one (1, 1);
        // Alpha is the lowest byte, then red, green and blue: colour 10 gives red 30, green 50,
        // blue 70.
        one.setPixel (0xff | (colour * 3) << 8 | (colour * 5) << 16 | (colour * 7) << 24, 0, 0);
        const uint32_t full = referenceFingerprint (one);
        EXPECT_EQ (computeSourceFingerprint (&one), (int32_t) (full & 0x7fffffffu));
        EXPECT_GE (computeSourceFingerprint (&one), 0);
        sawTopBit = (full & 0x80000000u) != 0;
    }
    // Without this the loop could run through all its colours and never meet the case it is there
    // for.
    EXPECT_TRUE (sawTopBit);

    // A larger picture: the grid, and only red, green and blue, take part.
    SxImageRgbaBytes picture (300, 7);
    // The low byte varies as x ^ y, so alpha differs between pixels, while the shifted sum varies
    // red and green.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel ((uint32_t) (x * 7 + y * 131) << 8 | (uint32_t) (x ^ y), x, y);
    const auto fingerprint = computeSourceFingerprint (&picture);
    EXPECT_EQ (fingerprint, (int32_t) (referenceFingerprint (picture) & 0x7fffffffu));

    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel (picture.getPixel (x, y) ^ 0xffu, x, y); // alpha only
    EXPECT_EQ (computeSourceFingerprint (&picture), fingerprint);

    // The first sample is x = 0.5 / 64 x 300 = 2.3, cut to 2, in row 0. The next sampled column is
    // 7, so changing (3, 0) instead would not alter the hash.
    picture.setPixel (picture.getPixel (2, 0) ^ 0x100u, 2, 0); // red of the first sample
    EXPECT_NE (computeSourceFingerprint (&picture), fingerprint);
}

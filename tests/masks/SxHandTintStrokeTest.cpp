// The hand-tint stroke record: copies, rescaling and the stored form, with the stored
// blocks built by hand from the documented byte layout.

#include "masks/addons/SxHandTintStroke.h"

#include "core/geometry/SxVectorStorage.h"
#include "core/properties/SxBase64.h"
#include "core/properties/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
SxStrokePoint point (float x, float y, float pressure = 1.0f)
{
    return { x, y, pressure };
}

// Every field differs from what a load falls back to (diameter 50, white, opacity and softness 1,
// style 0, empty colours, hue variance 0), so a field that a copy or a load skips shows up in
// expectSame. The three diameters match the three points but are not all equal to mDiameter, which
// tells a stored list from one filled in per point.
SxHandTintStroke sampleStroke()
{
    SxHandTintStroke s;
    s.mLine = { point (1.5f, 2.0f, 0.25f), point (10.0f, 20.0f, 0.5f), point (30.0f, 5.0f) };
    s.mColor = 0x11223344u;
    s.mOpacity = 0.75f;
    s.mDiameter = 12.5f;
    s.mSoftness = 0.3f;
    s.strokeStyle = 2;
    s.colorMaskColors = { 0xAABBCCDDu, 0x010203FFu };
    s.hueVariance = 17.5f;
    s.brushDiameterList = { 12.5f, 14.0f, 3.25f };
    return s;
}

// Non-fatal checks, so one run reports every field that differs. Single floats may differ by a few
// units in the last place; the line, the colours and the diameter list must match exactly.
void expectSame (const SxHandTintStroke& a, const SxHandTintStroke& b)
{
    EXPECT_EQ (a.mLine, b.mLine);
    EXPECT_EQ (a.mColor, b.mColor);
    EXPECT_FLOAT_EQ (a.mOpacity, b.mOpacity);
    EXPECT_FLOAT_EQ (a.mDiameter, b.mDiameter);
    EXPECT_FLOAT_EQ (a.mSoftness, b.mSoftness);
    EXPECT_EQ (a.strokeStyle, b.strokeStyle);
    EXPECT_EQ (a.colorMaskColors, b.colorMaskColors);
    EXPECT_FLOAT_EQ (a.hueVariance, b.hueVariance);
    EXPECT_EQ (a.brushDiameterList, b.brushDiameterList);
}

/** The diameter block as the stored form describes it: int32 n, then the floats, all
    little-endian, as JUCE base-64 text. */
juce::String diameterText (int32_t n, const std::vector<float>& values)
{
    // The block is sized by the values actually given, not by n, so a test can store a count that
    // disagrees with the data behind it.
    std::vector<uint8_t> bytes (4 + 4 * values.size());
    // Unsigned, so a negative count shifts out as its two's complement: -3 becomes 0xFFFFFFFD,
    // stored as FD FF FF FF.
    const uint32_t count = (uint32_t) n;

    for (int b = 0; b < 4; ++b)
        bytes[(size_t) b] = (uint8_t) (count >> (8 * b));

    for (size_t i = 0; i < values.size(); ++i)
    {
        uint32_t bits;
        // Copying the bits avoids reading a float through an integer pointer, and the shifts below
        // fix the byte order on any host: 12.5 is 0x41480000, stored as 00 00 48 41.
        std::memcpy (&bits, &values[i], 4);

        for (int b = 0; b < 4; ++b)
            bytes[4 + 4 * i + (size_t) b] = (uint8_t) (bits >> (8 * b));
    }

    return encodeJuceBase64 (bytes.data(), bytes.size());
}

/** A stored stroke made of the given nested pairs (a line of numPoints points first). */
SxHandTintStroke loadNested (SxPropertySet& nested, size_t numPoints, SxStroke::LoadResult* result = nullptr)
{
    SxPointList line;

    for (size_t i = 0; i < numPoints; ++i)
        line.push_back (point ((float) i, 0.0f));

    // Writes into the caller's own set, so "mLine" counts as one of its pairs even with no points;
    // the mask colour bound depends on that.
    savePointVector (nested, "mLine", line);
    SxPropertySet outer;
    setPropertySetValue (outer, "stroke", nested);
    // A fresh stroke for each call, so nothing from an earlier load can reach the result.
    SxHandTintStroke s;
    const auto r = s.loadFromPropertySet (outer, "stroke");

    if (result != nullptr)
        *result = r;

    return s;
}
} // namespace

// Compared with a live SxStroke instead of literals, so a change to the base defaults has to hold
// for both types.
TEST (SxHandTintStroke, DefaultsAreTheStrokeDefaultsWithEmptyLists)
{
    const SxHandTintStroke s;
    const SxStroke plain;
    EXPECT_TRUE (s.mLine.empty());
    EXPECT_EQ (s.mColor, plain.mColor);
    EXPECT_EQ (s.mOpacity, plain.mOpacity);
    EXPECT_EQ (s.mDiameter, plain.mDiameter);
    EXPECT_EQ (s.mSoftness, plain.mSoftness);
    EXPECT_EQ (s.strokeStyle, plain.strokeStyle);
    EXPECT_TRUE (s.colorMaskColors.empty());
    EXPECT_EQ (s.hueVariance, 0.0f);
    EXPECT_TRUE (s.brushDiameterList.empty());
}

TEST (SxHandTintStroke, CopiesAndSelfAssignmentKeepEveryField)
{
    const SxHandTintStroke original = sampleStroke();
    SxHandTintStroke copy (original);
    expectSame (copy, original);

    SxHandTintStroke assigned;
    assigned = original;
    expectSame (assigned, original);

    // Assigning through a reference gives a true self-assignment without the warning compilers
    // raise for the direct form. An assignment that emptied its lists before reading the source
    // would lose them here.
    auto& alias = assigned;
    assigned = alias;
    expectSame (assigned, original);
}

TEST (SxHandTintStroke, SaveThenLoadRestoresEveryFieldAndList)
{
    const SxHandTintStroke original = sampleStroke();
    SxPropertySet set;
    original.saveToPropertySet (set, "stroke");

    SxHandTintStroke loaded;
    EXPECT_EQ (loaded.loadFromPropertySet (set, "stroke"), SxStroke::LoadResult::loaded);
    expectSame (loaded, original);

    // The nested keys in the documented order, the four of each colour together.
    SxPropertySet nested;
    // Fatal on failure, because every check below reads from the nested set.
    ASSERT_TRUE (readNestedPropertySet (set, "stroke", nested));
    const juce::StringArray expected { "mLine", "mColor.red", "mColor.green", "mColor.blue", "mColor.alpha",
                                       "mOpacity", "mDiameter", "mSoftness", "strokeStyle", "count",
                                       "colorMaskColor0.red", "colorMaskColor0.green", "colorMaskColor0.blue", "colorMaskColor0.alpha",
                                       "colorMaskColor1.red", "colorMaskColor1.green", "colorMaskColor1.blue", "colorMaskColor1.alpha",
                                       "hueVariance", "brushDiameterList" };
    // StringArray equality depends on order, so moving a key fails this as surely as dropping one.
    EXPECT_EQ (nested.getAllProperties().getAllKeys(), expected);

    // Colour 0 = 0xAABBCCDD: alpha DD, red CC, green BB, blue AA.
    EXPECT_EQ (nested.getValue ("colorMaskColor0.red"), "204");
    // Components are stored as decimal text: 0xBB is 11 * 16 + 11 = 187.
    EXPECT_EQ (nested.getValue ("colorMaskColor0.green"), "187");
    EXPECT_EQ (nested.getValue ("colorMaskColor0.blue"), "170");
    EXPECT_EQ (nested.getValue ("colorMaskColor0.alpha"), "221");
    EXPECT_EQ (nested.getValue ("brushDiameterList"), diameterText (3, { 12.5f, 14.0f, 3.25f }));
}

TEST (SxHandTintStroke, NoMaskColoursStoreCountZeroAndNoColourKeys)
{
    SxHandTintStroke s = sampleStroke();
    s.colorMaskColors.clear();
    SxPropertySet set;
    s.saveToPropertySet (set, "stroke");

    SxPropertySet nested;
    ASSERT_TRUE (readNestedPropertySet (set, "stroke", nested));
    EXPECT_EQ (nested.getValue ("count"), "0");

    for (const auto& key : nested.getAllProperties().getAllKeys())
        EXPECT_FALSE (key.startsWith ("colorMaskColor")) << key;

    // Starts with two colours in place, so the load has to clear the old list and not merely add
    // nothing to it.
    SxHandTintStroke loaded = sampleStroke();
    loaded.loadFromPropertySet (set, "stroke");
    EXPECT_TRUE (loaded.colorMaskColors.empty());
}

TEST (SxHandTintStroke, StrokeWithoutDiameterListGetsOneDiameterPerPoint)
{
    // What the plain stroke writes: no diameter list, no colours.
    SxStroke plain;
    plain.mLine = { point (0, 0), point (1, 1), point (2, 2) };
    plain.mDiameter = 7.0f;
    SxPropertySet set;
    plain.saveToPropertySet (set, "stroke");

    // Starts from a filled stroke, so its old diameters, colours and hue variance must be replaced
    // although the set has no keys for them.
    SxHandTintStroke s = sampleStroke();
    EXPECT_EQ (s.loadFromPropertySet (set, "stroke"), SxStroke::LoadResult::loaded);
    EXPECT_EQ (s.brushDiameterList, (std::vector<float> { 7.0f, 7.0f, 7.0f }));
    EXPECT_TRUE (s.colorMaskColors.empty());
    EXPECT_EQ (s.hueVariance, 0.0f);

    // Without "mDiameter" too: 50 per point, and every other default of the table.
    SxPropertySet nested;
    // The set holds only "mLine" with two points, so every other field takes its fallback.
    s = loadNested (nested, 2);
    EXPECT_EQ (s.mDiameter, 50.0f);
    EXPECT_EQ (s.brushDiameterList, (std::vector<float> { 50.0f, 50.0f }));
    EXPECT_EQ (s.mColor, 0xFFFFFFFFu);
    EXPECT_EQ (s.mOpacity, 1.0f);
    EXPECT_EQ (s.mSoftness, 1.0f);
    EXPECT_EQ (s.strokeStyle, 0);
}

TEST (SxHandTintStroke, MissingKeyLeavesTheStrokeUnchanged)
{
    const SxHandTintStroke original = sampleStroke();
    SxHandTintStroke s = original;
    SxPropertySet set;
    // An unrelated pair makes the set non-empty, so the result depends on the key that is asked
    // for.
    set.setValue ("other", 1);
    EXPECT_EQ (s.loadFromPropertySet (set, "stroke"), SxStroke::LoadResult::notStored);
    expectSame (s, original);
}

TEST (SxHandTintStroke, RescaleFollowsWidthForDiameters)
{
    SxHandTintStroke s = sampleStroke();
    // The new size comes first, the old one second: x scales by 2000 / 1000 = 2 and y by 2000 /
    // 500 = 4.
    s.rescale (point (2000.0f, 2000.0f), point (1000.0f, 500.0f));

    const SxHandTintStroke before = sampleStroke();

    for (size_t i = 0; i < s.mLine.size(); ++i)
    {
        EXPECT_FLOAT_EQ (s.mLine[i].x, 2.0f * before.mLine[i].x);
        EXPECT_FLOAT_EQ (s.mLine[i].y, 4.0f * before.mLine[i].y);
    }

    // Diameters take the x factor 2, not 4 or a mean: 12.5 becomes 25. Doubling is exact in
    // binary, so the list below can be compared without tolerance.
    EXPECT_FLOAT_EQ (s.mDiameter, 25.0f);
    EXPECT_EQ (s.brushDiameterList, (std::vector<float> { 25.0f, 28.0f, 6.5f }));
    EXPECT_EQ (s.colorMaskColors, before.colorMaskColors);
    EXPECT_EQ (s.hueVariance, before.hueVariance);

    // A size with a zero side changes nothing.
    SxHandTintStroke unchanged = sampleStroke();
    // The old width would be the divisor. The height alone would still give a factor of 4, but the
    // rescale is all or nothing.
    unchanged.rescale (point (2000.0f, 2000.0f), point (0.0f, 500.0f));
    expectSame (unchanged, before);
}

// The resulting length is the smaller of n and the larger of the values present and the points in
// the line: n = 1000000 with one value and three points gives three entries, the last two zero. A
// block that is present but unusable gives an empty list, not the one-per-point fallback of a
// missing key.
TEST (SxHandTintStroke, DiameterBlocksFromOutsideAreBounded)
{
    struct Case
    {
        const char* what;
        juce::String text;
        size_t points;
        std::vector<float> expected;
    };

    const Case cases[] = {
        { "exact", diameterText (2, { 4.0f, 5.0f }), 2, { 4.0f, 5.0f } },
        { "more points than n", diameterText (1, { 4.0f }), 3, { 4.0f } },
        { "n beyond values: zeros up to the line", diameterText (1000000, { 4.0f }), 3, { 4.0f, 0.0f, 0.0f } },
        { "n beyond values and line: values present", diameterText (9, { 4.0f, 5.0f, 6.0f }), 1, { 4.0f, 5.0f, 6.0f } },
        { "zero n", diameterText (0, { 4.0f }), 2, {} },
        { "negative n", diameterText (-3, { 4.0f }), 2, {} },
        { "not base-64 text", "garbage", 2, {} },
    };

    for (const auto& c : cases)
    {
        SxPropertySet nested;
        // Must be set before loadNested, which nests this set as it stands.
        nested.setValue ("brushDiameterList", c.text);
        EXPECT_EQ (loadNested (nested, c.points).brushDiameterList, c.expected) << c.what;
    }
}

TEST (SxHandTintStroke, MaskColoursFromOutsideAreBounded)
{
    // A count far beyond the keys present reads at most one colour per pair in the set.
    SxPropertySet nested;
    // Fits in an int, so it gets through parsing and only the bound on the pairs holds it back.
    nested.setValue ("count", "2000000000");
    nested.setValue ("colorMaskColor0.red", "300"); // low byte 44
    nested.setValue ("colorMaskColor0.green", "-1"); // low byte 255
    nested.setValue ("colorMaskColor0.blue", "99999999999"); // beyond int: the default 0
    nested.setValue ("colorMaskColor0.alpha", "7");
    const SxHandTintStroke s = loadNested (nested, 0);

    // The set holds the five pairs above and "mLine".
    ASSERT_EQ (s.colorMaskColors.size(), 6u);
    // Packed from the high byte down as blue, green, red, alpha: 00, FF, 2C (300 = 256 + 44), 07.
    EXPECT_EQ (s.colorMaskColors[0], 0x00FF2C07u);

    // Colours without keys get 0 for all four components, alpha included.
    for (size_t i = 1; i < s.colorMaskColors.size(); ++i)
        EXPECT_EQ (s.colorMaskColors[i], 0u);

    SxPropertySet negative;
    negative.setValue ("count", "-4");
    EXPECT_TRUE (loadNested (negative, 0).colorMaskColors.empty());
}

// The two fields fail differently: a diameter that is not a number makes the whole load unusable,
// while an infinite hue variance just falls back to 0.
TEST (SxHandTintStroke, UnusableDiameterOrHueVarianceFromOutside)
{
    SxPropertySet nested;
    nested.setValue ("mDiameter", "nan");
    SxStroke::LoadResult result {};
    loadNested (nested, 1, &result);
    EXPECT_EQ (result, SxStroke::LoadResult::unusable);

    SxPropertySet hue;
    hue.setValue ("hueVariance", "inf");
    EXPECT_EQ (loadNested (hue, 1).hueVariance, 0.0f);
}

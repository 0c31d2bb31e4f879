/*
 * Checks how strokes and their point lists are stored in property sets and read back. Points are
 * saved as a tagged binary block in base-64 text, while two older forms, an untagged block and a
 * nested set, must still load. Many cases write blocks by hand with wrong counts, cut-off data or
 * values that are not finite, and expect the usable points and nothing else. The stroke tests
 * cover construction, saving, defaults on loading, refusal without side effects, and rescaling.
 */
#include "core/geometry/SxStroke.h"
#include "core/properties/SxBase64.h"
#include "core/properties/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The defaults, full pressure and zero for the rest, are also what the loader must supply for the
// older forms, which store only x and y.
SxStrokePoint pt (float x, float y, float pressure = 1.0f, float orientation = 0.0f, float tiltX = 0.0f, float tiltY = 0.0f)
{
    return { x, y, pressure, orientation, tiltX, tiltY };
}

/** A little-endian block of 32-bit words written by hand, stored as JUCE base-64 text. */
struct Words
{
    juce::MemoryBlock block;

    // Copies the four bytes as they lie in memory and returns the object, so a whole block can be
    // written as one chain of calls.
    Words& i (int32_t v)
    {
        block.append (&v, 4);
        return *this;
    }

    Words& f (float v)
    {
        block.append (&v, 4);
        return *this;
    }

    void storeIn (juce::PropertySet& set, const juce::String& key) const
    {
        set.setValue (key, encodeJuceBase64 (block.getData(), block.getSize()));
    }
};

SxPointList loaded (const juce::PropertySet& set, const juce::String& key = "pts")
{
    // The odd starting point exposes a load that returns without clearing the list.
    SxPointList points { pt (99, 99) }; // loading clears what was there
    loadPointVector (set, key, points);
    return points;
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (SxPointBlock, SixFloatsRoundTripInOrder)
{
    // Very large and very small values show that the floats keep their exact bits, which a detour
    // through decimal text could round.
    const SxPointList points { pt (1.5f, -2.25f, 0.5f, 0.75f, -10.0f, 3.0e7f), pt (-1.0e-20f, 1.0e20f, 0.0f, 1.0f, 2.0f, 3.0f),
                               pt (0, 0) };
    SxPropertySet set;
    savePointVector (set, "pts", points);

    // The block itself: tag 258, count 3, then 18 floats.
    juce::MemoryBlock block;
    ASSERT_TRUE (decodeJuceBase64 (set.getValue ("pts"), block));
    // Each point takes six floats of 4 bytes, so the block has 8 + 3 * 24 = 80 bytes.
    ASSERT_EQ (block.getSize(), 8u + 3u * 24u);
    int32_t header[2];
    std::memcpy (header, block.getData(), 8);
    EXPECT_EQ (header[0], 258);
    EXPECT_EQ (header[1], 3);

    EXPECT_EQ (loaded (set), points);
}

TEST (SxPointBlock, OlderFormsGiveDefaultPoints)
{
    SxPropertySet set;

    // Untagged: count 2 then x/y pairs.
    Words().i (2).f (3.0f).f (4.0f).f (-5.0f).f (6.5f).storeIn (set, "pts");
    EXPECT_EQ (loaded (set), (SxPointList { pt (3, 4), pt (-5, 6.5f) }));

    // A nested set with "Count" and "Item=<i>ValueX/Y"; a missing value reads as 0.
    SxPropertySet nested;
    // Item 1 has no Y and item 2 has no X, so each coordinate must get its default separately
    // without losing the point.
    setPropertyInt (nested, "Count", 3);
    setPropertyFloat (nested, "Item=0ValueX", 1.0f);
    setPropertyFloat (nested, "Item=0ValueY", 2.0f);
    setPropertyFloat (nested, "Item=1ValueX", 7.0f);
    setPropertyFloat (nested, "Item=2ValueY", 9.0f);
    setPropertySetValue (set, "nested", nested);
    EXPECT_EQ (loaded (set, "nested"), (SxPointList { pt (1, 2), pt (7, 0), pt (0, 9) }));

    // Missing and empty values give an empty list.
    EXPECT_TRUE (loaded (set, "missing").empty());
    set.setValue ("empty", "");
    EXPECT_TRUE (loaded (set, "empty").empty());
}

TEST (SxPointBlock, CountsBeyondTheStoredData)
{
    SxPropertySet set;
    // The stored count is only an upper limit. The block holds two points, so 5 gives 2, 1 gives
    // 1, and a negative count gives none.
    const struct { int32_t count; size_t expected; } cases[] = {
        { 5, 2 }, { std::numeric_limits<int32_t>::max(), 2 }, { -1, 0 }, { std::numeric_limits<int32_t>::min(), 0 }, { 1, 1 }
    };

    for (const auto& c : cases)
    {
        Words w;
        w.i (258).i (c.count);
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 6; ++k)
                w.f ((float) (p * 10 + k));
        w.f (123.0f); // a stray word after the points is ignored
        w.storeIn (set, "pts");
        EXPECT_EQ (loaded (set).size(), c.expected) << c.count;
    }

    // The same for the untagged form and the nested form.
    Words().i (std::numeric_limits<int32_t>::max()).f (1).f (2).f (3).storeIn (set, "pts");
    EXPECT_EQ (loaded (set), (SxPointList { pt (1, 2) }));

    SxPropertySet nested;
    // The nested set holds two keys, Count and one X value, so at most two points may result
    // however large the count is.
    setPropertyInt (nested, "Count", std::numeric_limits<int32_t>::max());
    setPropertyFloat (nested, "Item=0ValueX", 1.0f);
    setPropertySetValue (set, "nested", nested);
    EXPECT_LE (loaded (set, "nested").size(), 2u); // at most one item per key held

    // A base-64 text promising two billion bytes, and one cut short.
    set.setValue ("pts", "2000000000.");
    EXPECT_TRUE (loaded (set).empty());
    Words().i (258).i (2).f (1).f (2).f (1).f (0).f (0).f (0).f (3).f (4).f (1).f (0).f (0).f (0).storeIn (set, "pts");
    // Ten base-64 characters carry 60 bits, less than 8 bytes, so the cut falls inside the second
    // point's 24 bytes. That point must be dropped whole and not filled up with zeros.
    set.setValue ("pts", set.getValue ("pts").dropLastCharacters (10));
    EXPECT_EQ (loaded (set), (SxPointList { pt (1, 2) }));
}

TEST (SxPointBlock, PointsThatAreNotFiniteAreSkipped)
{
    SxPropertySet set;
    // The second point has a bad x and the third a bad pressure: one such value in any of these
    // fields discards the point, while its neighbours stay.
    Words().i (258).i (3).f (1).f (2).f (1).f (0).f (0).f (0)
           .f (notANumber).f (2).f (1).f (0).f (0).f (0)
           .f (5).f (6).f (inf).f (0).f (0).f (0).storeIn (set, "pts");
    EXPECT_EQ (loaded (set), (SxPointList { pt (1, 2) }));

    Words().i (2).f (1).f (inf).f (3).f (4).storeIn (set, "pts");
    EXPECT_EQ (loaded (set), (SxPointList { pt (3, 4) }));
}

//==============================================================================
TEST (SxStroke, ConstructionAndCopies)
{
    const SxStroke plain;
    EXPECT_TRUE (plain.mLine.empty());
    EXPECT_EQ (plain.mColor, 0xFFFFFFFFu);
    EXPECT_EQ (plain.mOpacity, 1.0f);
    EXPECT_EQ (plain.mDiameter, 10.0f);
    EXPECT_EQ (plain.mSoftness, 1.0f);
    EXPECT_EQ (plain.strokeStyle, 0);

    SxPointList points { pt (1, 2), pt (3, 4) };
    SxStroke stroke (std::move (points), 0x11223344u, 0.25f);
    // The constructor takes over the list's storage, which leaves the caller's vector empty.
    EXPECT_TRUE (points.empty());
    EXPECT_EQ (stroke.mLine.size(), 2u);
    EXPECT_EQ (stroke.mColor, 0x11223344u);
    EXPECT_EQ (stroke.mOpacity, 0.25f);
    EXPECT_EQ (stroke.mDiameter, 10.0f);

    SxStroke copy;
    copy = stroke;
    // Assigning a stroke to itself must not clear its points.
    copy = copy;
    EXPECT_EQ (copy.mLine, stroke.mLine);
    EXPECT_EQ (copy.mColor, stroke.mColor);
}

TEST (SxStroke, SavesAndLoadsEveryField)
{
    SxStroke stroke ({ pt (1, 2, 0.5f), pt (3, 4, 0.25f, 1, 2, 3) }, 0, 0.75f);
    stroke.mColor = 0x40302010u; // alpha 0x10, red 0x20, green 0x30, blue 0x40
    stroke.mDiameter = 33.5f;
    stroke.mSoftness = 0.125f;
    stroke.strokeStyle = 1;

    SxPropertySet set;
    stroke.saveToPropertySet (set, "s");
    const auto nested = getPropertySetValue (set, "s");
    // The channels are stored as separate numbers, so a swapped order in the packed colour would
    // show here even if saving and loading made the same swap.
    EXPECT_EQ (nested.getIntValue ("mColor.red"), 0x20);
    EXPECT_EQ (nested.getIntValue ("mColor.green"), 0x30);
    EXPECT_EQ (nested.getIntValue ("mColor.blue"), 0x40);
    EXPECT_EQ (nested.getIntValue ("mColor.alpha"), 0x10);

    SxStroke back;
    ASSERT_EQ (back.loadFromPropertySet (set, "s"), SxStroke::LoadResult::loaded);
    EXPECT_EQ (back.mLine, stroke.mLine);
    EXPECT_EQ (back.mColor, stroke.mColor);
    EXPECT_EQ (back.mOpacity, 0.75f);
    EXPECT_EQ (back.mDiameter, 33.5f);
    EXPECT_EQ (back.mSoftness, 0.125f);
    EXPECT_EQ (back.strokeStyle, 1);
}

TEST (SxStroke, LoadDefaultsAndRefusals)
{
    SxStroke stroke;
    // Differs from both the constructor's 10 and the table's 50, so an unwanted write is visible.
    stroke.mDiameter = 7.0f;
    SxPropertySet set;

    // A key that is not there, or holds no nested set, leaves the stroke unchanged.
    EXPECT_EQ (stroke.loadFromPropertySet (set, "s"), SxStroke::LoadResult::notStored);
    set.setValue ("text", "12.abc");
    EXPECT_EQ (stroke.loadFromPropertySet (set, "text"), SxStroke::LoadResult::notStored);
    EXPECT_EQ (stroke.mDiameter, 7.0f);

    // An empty nested set reads the table's defaults: diameter 50, not the constructor's 10.
    SxPropertySet nested;
    // A key the loader does not use makes this a real nested set in which every field of the
    // stroke is missing.
    setPropertyInt (nested, "unrelated", 1);
    setPropertySetValue (set, "s", nested);
    // Starts from 0 so that the white expected below can only come from loading.
    stroke.mColor = 0;
    ASSERT_EQ (stroke.loadFromPropertySet (set, "s"), SxStroke::LoadResult::loaded);
    EXPECT_EQ (stroke.mDiameter, 50.0f);
    EXPECT_EQ (stroke.mColor, 0xFFFFFFFFu);
    EXPECT_EQ (stroke.mOpacity, 1.0f);

    // Colour values keep their low byte; damaged floats read their defaults; a diameter
    // that is not a number makes the stroke unusable and changes nothing.
    setPropertyInt (nested, "mColor.red", 0x1ff);
    nested.setValue ("mOpacity", "nan");
    // 1e999 is beyond the range of a float, so it does not give a finite number.
    nested.setValue ("mSoftness", "1e999");
    setPropertySetValue (set, "s", nested);
    ASSERT_EQ (stroke.loadFromPropertySet (set, "s"), SxStroke::LoadResult::loaded);
    EXPECT_EQ ((stroke.mColor >> 8) & 0xff, 0xffu);
    EXPECT_EQ (stroke.mOpacity, 1.0f);
    EXPECT_EQ (stroke.mSoftness, 1.0f);

    stroke.mDiameter = 9.0f;
    nested.setValue ("mDiameter", "1e999");
    // The opacity is valid and differs from the current 1.0, so it would show if fields were
    // written before the diameter had been checked.
    setPropertyFloat (nested, "mOpacity", 0.5f);
    setPropertySetValue (set, "s", nested);
    EXPECT_EQ (stroke.loadFromPropertySet (set, "s"), SxStroke::LoadResult::unusable);
    EXPECT_EQ (stroke.mDiameter, 9.0f);
    EXPECT_EQ (stroke.mOpacity, 1.0f);
}

TEST (SxStroke, RescaleStretchesPointsAndDiameter)
{
    SxStroke stroke ({ pt (10, 20, 0.5f), pt (0, 4) }, 0xffffffffu, 1.0f);
    stroke.mDiameter = 8.0f;

    // The new size comes first, then the old one. x grows by 200 / 100 = 2 and y shrinks by 50 /
    // 100 = 0.5, so (10, 20) becomes (20, 10), with pressure unchanged. The diameter goes from 8
    // to 16, and the call returns it.
    EXPECT_EQ (stroke.rescale (pt (200, 50), pt (100, 100)), 16.0f);
    EXPECT_EQ (stroke.mLine, (SxPointList { pt (20, 10, 0.5f), pt (0, 2) }));

    // Sizes whose ratios are not numbers leave the stroke as it was.
    const auto before = stroke.mLine;
    // An old size of 0 would divide by zero. An infinite one would give a ratio of 0 and flatten
    // the stroke, so it is refused as well.
    for (const auto& oldSize : { pt (0, 100), pt (100, 0), pt (notANumber, 100), pt (inf, 100) })
    {
        EXPECT_EQ (stroke.rescale (pt (200, 50), oldSize), 16.0f);
        EXPECT_EQ (stroke.mLine, before);
    }

    EXPECT_EQ (stroke.rescale (pt (notANumber, 50), pt (100, 100)), 16.0f);
    EXPECT_EQ (stroke.mLine, before);
}

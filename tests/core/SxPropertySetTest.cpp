/*
 * Pins down how a property set turns typed values into text, reads them back, and holds the images
 * and child sets added to it. The value tests write through the free setProperty functions and
 * then look at the raw text with getValue, so they fix the stored form as well as the round trip.
 * The image tests follow reference counts, where the test's own reference counts as one and each
 * list entry adds another. Each test builds its own sets, so none depends on another having run.
 */
#include "core/properties/SxPropertySet.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Keys come back in the order they were first added, so comparing this list checks order as well
// as names.
juce::StringArray keysOf (juce::PropertySet& set)
{
    return set.getAllProperties().getAllKeys();
}
} // namespace

TEST (SxPropertySet, KeysAreCaseSensitiveAndRewritesStayInPlace)
{
    SxPropertySet set;
    setPropertyString (set, "Seed", "1");
    setPropertyString (set, "seed", "2");
    setPropertyString (set, "other", "3");
    // Replaces "1" under the existing key; removing and re-adding it would move "Seed" behind
    // "other".
    setPropertyString (set, "Seed", "4");

    EXPECT_EQ (keysOf (set), juce::StringArray ({ "Seed", "seed", "other" }));
    EXPECT_EQ (set.getValue ("Seed"), "4");
    EXPECT_EQ (set.getValue ("seed"), "2");
}

TEST (SxPropertySet, TypedValuesAreStoredAsTheirText)
{
    SxPropertySet set;
    setPropertyInt (set, "i", -3);
    setPropertyBool (set, "yes", true);
    setPropertyBool (set, "no", false);
    setPropertyString (set, "text", "true");
    setPropertyString (set, "two", "2");

    EXPECT_EQ (set.getValue ("i"), "-3");
    EXPECT_EQ (set.getValue ("yes"), "1");
    EXPECT_EQ (set.getValue ("no"), "0");
    EXPECT_FALSE (set.getBoolValue ("text", true)); // "true" has no leading integer
    // A non-zero integer counts as true, not just the "1" that setPropertyBool writes.
    EXPECT_TRUE (set.getBoolValue ("two", false));
    EXPECT_EQ (set.getIntValue ("missing", 7), 7);
}

TEST (SxPropertySet, FloatsUseSixSignificantDigitsOfGeneralNotation)
{
    const struct
    {
        float value;
        // Exponent form begins at 1e+06 upwards and below 0.0001, so 0.0720048 stays plain while
        // 0.00001 becomes 1e-05. Trailing zeros are dropped, and 1234567 loses its seventh digit
        // by rounding.
        const char* text;
    } cases[] = { { 0.1f, "0.1" },
                  { 1234567.0f, "1.23457e+06" },
                  { 1000000.0f, "1e+06" },
                  { 0.630236f, "0.630236" },
                  { 434.522f, "434.522" },
                  { 0.0720048f, "0.0720048" },
                  { -2.5f, "-2.5" },
                  { 0.0f, "0" },
                  { 0.00001f, "1e-05" } };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        setPropertyFloat (set, "f", c.value);
        EXPECT_EQ (set.getValue ("f"), juce::String (c.text)) << c.value;
    }
}

TEST (SxPropertySet, AStoredFloatIsWhatItsTextReadsBack)
{
    // 0.12349999 is written "0.1235"; a float that already is its text stays as it is.
    const struct
    {
        // Storing can change a value: 1234567 is written as 1.23457e+06, which reads back as
        // 1234570.
        float value, stored;
    } cases[] = { { 0.12349999f, 0.1235f }, { 1234567.0f, 1234570.0f }, { 0.630236f, 0.630236f }, { -2.5f, -2.5f }, { 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        setPropertyFloat (set, "f", c.value);
        EXPECT_EQ (storedPropertyFloat (c.value), c.stored) << c.value;
        // The helper must agree with a real trip through a set, where the text is parsed as a
        // double and then narrowed to float.
        EXPECT_EQ (storedPropertyFloat (c.value), (float) set.getDoubleValue ("f", 0.0)) << c.value;
    }

    // NaN never equals itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE (std::isnan (storedPropertyFloat (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (storedPropertyFloat (std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

TEST (SxPropertySet, ColoursUseFourKeysCutToEightBits)
{
    SxPropertySet set;
    const uint32_t colour = 0x332211ffu; // alpha ff, red 11, green 22, blue 33
    setPropertyColor (set, "c", colour);

    EXPECT_EQ (keysOf (set), juce::StringArray ({ "c.r", "c.g", "c.b", "c.a" }));
    EXPECT_EQ (set.getValue ("c.r"), "17");
    EXPECT_EQ (set.getValue ("c.a"), "255");
    EXPECT_EQ (getPropertyColor (set, "c", 0), colour);

    SxPropertySet partial;
    // Only red is present, so the other three channels come from the fallback colour: 300 is cut
    // to 44 (0x2c) and replaces just the 0x22 byte.
    setPropertyInt (partial, "k.r", 300);
    EXPECT_EQ (getPropertyColor (partial, "k", 0x44332211u), 0x44332c11u); // byte 1 = 300 & 255 = 44
}

TEST (SxPropertySet, ImageListsHoldOneReferencePerEntry)
{
    auto* image = new SxImageRgbaBytes (2, 2);
    auto* other = new SxImageRgbaBytes (1, 1);

    {
        SxPropertySet set;
        set.addImage (image, "a");
        set.addImage (image, "b");
        set.addImage (other, "a"); // the path is listed: nothing happens
        // One reference is the test's own and two belong to entries "a" and "b".
        EXPECT_EQ (image->getReferenceCount(), 3);
        EXPECT_EQ (other->getReferenceCount(), 1);
        EXPECT_EQ (set.getImage ("b"), image);
        EXPECT_EQ (set.getImage ("c"), nullptr);

        {
            const SxPropertySet copy (set);
            // Copying takes one more reference per entry, 3 + 2 = 5, and the copy's destructor
            // gives both back.
            EXPECT_EQ (image->getReferenceCount(), 5);
        }
        EXPECT_EQ (image->getReferenceCount(), 3);

        set.removeImage (image); // first entry first
        EXPECT_EQ (set.imagePaths, juce::StringArray ({ "b" }));
        EXPECT_EQ (image->getReferenceCount(), 2);

        set.removeImage (other); // not listed: nothing
        EXPECT_EQ (other->getReferenceCount(), 1);

        SxPropertySet assigned;
        assigned.addImage (other, "x");
        // Assignment has to drop the reference held for "x" and take one for the copied entry "b",
        // so other falls from 2 to 1 and image rises from 2 to 3.
        assigned = set;
        EXPECT_EQ (other->getReferenceCount(), 1);
        EXPECT_EQ (image->getReferenceCount(), 3);
        // Self-assignment must leave the list and its counts as they were.
        assigned = assigned;
        EXPECT_EQ (image->getReferenceCount(), 3);
    }

    EXPECT_EQ (image->getReferenceCount(), 1);
    image->release();
    other->release();
}

TEST (SxPropertySet, AlphaImagesAreListedLikeColourImages)
{
    auto* mask = new SxImageAlphaByte (3, 1);
    SxPropertySet set;
    set.addAlphaImage (mask, "m");
    set.addAlphaImage (mask, "m");
    EXPECT_EQ (mask->getReferenceCount(), 2);
    EXPECT_EQ (set.getAlphaImage ("m"), mask);
    set.removeAlphaImage (mask);
    EXPECT_EQ (set.getAlphaImage ("m"), nullptr);
    EXPECT_EQ (mask->getReferenceCount(), 1);
    // The set is still alive here but its entry is gone, so this gives up the last reference.
    mask->release();
}

TEST (SxPropertySet, ChildSetsAreDeepCopiesUnderUniqueNames)
{
    SxPropertySet first, second, set;
    setPropertyString (first, "v", "first");
    setPropertyString (second, "v", "second");

    set.addChildSet (first, "child");
    set.addChildSet (second, "child");
    // Changing the source after adding it shows that the set holds its own copy; the second
    // "child" was ignored because the name was taken.
    setPropertyString (first, "v", "changed");

    EXPECT_EQ (set.getChildSet ("child").getValue ("v"), "first");
    EXPECT_EQ (set.getChildSet ("none").getAllProperties().size(), 0);

    const SxPropertySet copy (set);
    EXPECT_EQ (copy.getChildSet ("child").getValue ("v"), "first");
}

TEST (SxPropertySet, NestedSetsAreOneLinePlistDocuments)
{
    SxPropertySet nested;
    setPropertyFloat (nested, "mPt1.x", 1.5f);
    // The markup characters and quotes must survive being written as XML and parsed again.
    setPropertyString (nested, "note", "a<b & \"c\"");

    SxPropertySet set;
    // Everything below reads "segment", so a failed write ends the test here.
    ASSERT_TRUE (setPropertySetValue (set, "segment", nested));

    const auto stored = set.getValue ("segment");
    EXPECT_TRUE (stored.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>mPt1.x</key>"));
    EXPECT_FALSE (stored.containsAnyOf ("\r\n"));

    bool ok = false;
    const auto restored = getPropertySetValue (set, "segment", &ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (restored.getAllProperties(), nested.getAllProperties());

    // A missing key is an empty set; a value that is not property-set XML is flagged.
    EXPECT_EQ (getPropertySetValue (set, "missing", &ok).getAllProperties().size(), 0);
    EXPECT_TRUE (ok);
    setPropertyString (set, "bad", "not xml");
    EXPECT_EQ (getPropertySetValue (set, "bad", &ok).getAllProperties().size(), 0);
    EXPECT_FALSE (ok);
}

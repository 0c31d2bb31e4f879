/*
 * Checks a single brush stamp and the list that stores stamps: default values, scaling, the model
 * matrix, the test for being drawable, and saving and loading. A list is written as a version
 * number, a header and one record for each stamp, then kept as base64 text in a property set. The
 * loading tests take such bytes, or write them by hand, and alter them to cover older versions,
 * cut records and absurd counts. Loading must keep the whole records it finds and never trust a
 * stored size.
 */
#include "brushes/sheets/SpriteSheet.h"
#include "brushes/sprites/Sprite.h"
#include "core/image/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Undoes the base64 text, so that a test can look at the raw record bytes or change them.
juce::MemoryBlock listBytes (const juce::PropertySet& set, const juce::String& key)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (set.getValue (key));
    return block;
}

void storeBytes (juce::PropertySet& set, const juce::String& key, const juce::MemoryBlock& block)
{
    set.setValue (key, block.toBase64Encoding());
}

// Nearly every field gets a value of its own, so that two fields swapped in the stream would show
// up in the comparison.
Sprite makeStamp()
{
    Sprite s;
    s.setPivotOffset (1, 2);
    s.setPosition (3, 4);
    s.setRotation (0.5f);
    s.setOrigin (-1, -2);
    s.setSize (10, 20);
    s.setColour (0x04030201u); // A 1, R 2, G 3, B 4
    s.colour2[1] = 77;
    s.setOpacity (0.25f);
    s.setTextureStrength (0.3f);
    s.setStrokePoint ({ 5, 6, 0.5f, 7, 8, 9 });
    s.setOptions (0.1f, 0.2f, 0.3f);
    s.sheetIndex = 2;
    s.frameIndex = 3;
    return s;
}
} // namespace

TEST (SpriteStamp, ConstructedValuesAndScale)
{
    Sprite s;
    EXPECT_EQ (s.colour[0], 255);
    EXPECT_EQ (s.colour[1], 0);
    EXPECT_EQ (s.opacity, 1.0f);
    EXPECT_EQ (s.textureStrength, 0.0f);
    EXPECT_EQ (s.strokePoint.pressure, 1.0f);
    EXPECT_EQ (s.getTypeName(), "Sprite");
    EXPECT_EQ (Sprite3Color().getTypeName(), "Sprite3Color");

    Sprite t = makeStamp();
    // Scaling multiplies size and position but leaves pivot, origin and stroke point alone, so x
    // goes from 3 to 6 while pivotX stays 1.
    t.scale (2);
    EXPECT_EQ (t.width, 20.0f);
    EXPECT_EQ (t.height, 40.0f);
    EXPECT_EQ (t.x, 6.0f);
    EXPECT_EQ (t.pivotX, 1.0f);
    EXPECT_EQ (t.originY, -2.0f);
    EXPECT_EQ (t.strokePoint.x, 5.0f);
}

TEST (SpriteStamp, ModelMatrixTurnsAboutThePivot)
{
    Sprite s;
    s.setSize (10, 4);
    s.setPosition (100, 50);
    float m[16];
    // The second argument is added to the translation: 100 - 20 = 80 and 50 - 10 = 40. The matrix
    // is stored by columns, which puts the translation in elements 12 and 13.
    s.getModelMatrix (m, { -20, -10 });
    EXPECT_EQ (m[12], 80.0f);
    EXPECT_EQ (m[13], 40.0f);
    s.setRotation (0.000005f); // below the threshold: drawn as 0
    float unrotated[16];
    s.getModelMatrix (unrotated, {});
    EXPECT_EQ (unrotated[1], 0.0f);
    // A quarter turn about the centre (105, 52) of the 10 by 4 quad. The corner lies (-5, -2) from
    // it, which turns into (2, -5) and lands at (107, 47).
    s.setRotation (1.5707963f);
    s.getModelMatrix (m, {});
    // The pivot (105, 52) stays put; the corner (0, 0) of the quad lands at (107, 47).
    EXPECT_NEAR (m[0] * 5 + m[4] * 2 + m[12], 105.0f, 1e-4);
    EXPECT_NEAR (m[1] * 5 + m[5] * 2 + m[13], 52.0f, 1e-4);
    EXPECT_NEAR (m[12], 107.0f, 1e-4);
    EXPECT_NEAR (m[13], 47.0f, 1e-4);
}

TEST (SpriteStamp, DrawableOnlyWithAFrameAndFiniteGeometry)
{
    Sprite s;
    s.setSize (10, 10);
    // The arguments are the number of frames and the largest size allowed. Frame index 1 is thus
    // out of range for one frame, and a width of 101 is over the limit of 100.
    EXPECT_TRUE (s.isDrawable (1, 100));
    s.frameIndex = 1;
    EXPECT_FALSE (s.isDrawable (1, 100));
    s.frameIndex = 0;
    s.setPosition (std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_FALSE (s.isDrawable (1, 100));
    s.setPosition (0, 0);
    s.setSize (101, 1);
    EXPECT_FALSE (s.isDrawable (1, 100));
}

TEST (SpriteStamp, ListRoundTripAndVersions)
{
    SpriteList list;
    list.name = "stroke";
    list.flag = true;
    list.parameters[1] = 2.5f;
    list.stamps.push_back (std::make_unique<Sprite> (makeStamp()));
    // A stamp of the derived type in the same list shows that the type name in each record brings
    // back the right class.
    auto three = std::make_unique<Sprite3Color>();
    three->setFadeFrame1 (4);
    three->setFadeFrame2 (5);
    list.stamps.push_back (std::move (three));

    juce::PropertySet set;
    list.saveToPropertySet (set, "list");
    const auto bytes = listBytes (set, "list");
    juce::MemoryInputStream head (bytes, false);
    // The version comes first in the stream, so a loader can reject a list before it reads
    // anything else.
    EXPECT_EQ (head.readInt(), 258);

    SpriteList loaded;
    loaded.loadFromPropertySet (set, "list");
    ASSERT_EQ (loaded.stamps.size(), 2u);
    EXPECT_EQ (loaded.name, "stroke");
    EXPECT_TRUE (loaded.flag);
    EXPECT_EQ (loaded.parameters[1], 2.5f);
    const auto& a = *loaded.stamps[0];
    const auto expected = makeStamp();
    EXPECT_EQ (a.getTypeName(), "Sprite");
    EXPECT_EQ (a.pivotY, 2.0f);
    EXPECT_EQ (a.rotation, 0.5f);
    EXPECT_EQ (std::memcmp (a.colour, expected.colour, 4), 0);
    EXPECT_EQ (a.colour2[1], 77);
    EXPECT_EQ (a.textureStrength, 0.3f);
    EXPECT_EQ (a.strokePoint.y, 6.0f);
    EXPECT_EQ (a.strokePoint.pressure, 1.0f); // not in the record
    EXPECT_EQ (a.options[2], 0.3f);
    EXPECT_EQ (a.sheetIndex, 2);
    EXPECT_EQ (a.frameIndex, 3);
    auto* b = dynamic_cast<Sprite3Color*> (loaded.stamps[1].get());
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getFadeFrame2(), 5);

    // A Sprite3Color record is eight bytes longer than a Sprite record.
    juce::MemoryOutputStream plain, fade;
    makeStamp().writeToStream (plain, 1);
    Sprite3Color().writeToStream (fade, 1);
    EXPECT_EQ (fade.getDataSize(), plain.getDataSize() + 8);
    // Nine floats of geometry, two colours with four channels of one int each, seven more floats,
    // then the sheet and frame indices: 36 + 32 + 28 + 8 = 104 bytes.
    EXPECT_EQ (plain.getDataSize(), 9 * 4 + 8 * 4 + 7 * 4 + 8u);

    // Older records keep what they lack as constructed.
    struct Case { int version; bool colour2; bool sheet; bool frame; };
    // Each version adds one thing at its place in the record: 256 the second colour, 257 the sheet
    // index and 258 the frame index. Reading a field that the version lacks would shift everything
    // after it.
    for (auto c : { Case { 255, false, false, false }, Case { 256, true, false, false }, Case { 257, true, true, false } })
    {
        juce::MemoryOutputStream record;
        const auto s = makeStamp();
        for (float v : { s.pivotX, s.pivotY, s.x, s.y, s.rotation, s.originX, s.originY, s.width, s.height })
            record.writeFloat (v);
        // Colours are stored as R, G, B, A but held with alpha first, so the 2 written here first
        // must end up in colour[1].
        for (int v : { 2, 3, 4, 1 })
            record.writeInt (v);
        if (c.colour2)
            for (int v : { 77, 0, 0, 255 })
                record.writeInt (v);
        for (int i = 0; i < 7; ++i)
            record.writeFloat (0.5f);
        if (c.sheet)
            record.writeInt (2);
        juce::MemoryInputStream in (record.getData(), record.getDataSize(), false);
        Sprite r;
        ASSERT_TRUE (r.readFromStream (in, c.version));
        EXPECT_EQ (r.colour2[1], c.colour2 ? 77 : 0);
        EXPECT_EQ (r.sheetIndex, c.sheet ? 2 : 0);
        EXPECT_EQ (r.frameIndex, 0);
        EXPECT_EQ (r.colour[1], 2);
    }
}

TEST (SpriteStamp, HostileLists)
{
    juce::PropertySet set;
    SpriteList list;
    // The list starts with a stamp, so the checks below prove that a failed load empties it
    // instead of leaving old content behind.
    list.stamps.push_back (std::make_unique<Sprite>());
    list.loadFromPropertySet (set, "missing");
    EXPECT_TRUE (list.stamps.empty());
    set.setValue ("empty", "");
    list.loadFromPropertySet (set, "empty");
    EXPECT_TRUE (list.stamps.empty());

    SpriteList saved;
    saved.stamps.push_back (std::make_unique<Sprite> (makeStamp()));
    saved.stamps.push_back (std::make_unique<Sprite> (makeStamp()));
    saved.saveToPropertySet (set, "two");
    auto bytes = listBytes (set, "two");

    // Colours out of range clamp; a count far beyond the bytes reads the whole records.
    {
        juce::MemoryOutputStream out;
        // The record is written by hand in the order of the stream: version, name, three
        // parameters, flag and stamp count. Any change to the format has to be repeated here.
        out.writeInt (258);
        out.writeString ("x");
        for (int i = 0; i < 3; ++i)
            out.writeFloat (0);
        out.writeInt (0);
        out.writeInt (0x7fffffff);
        // A type name that is not known falls back to the plain Sprite, whose record layout the
        // following values have.
        out.writeString ("Unknown type");
        for (int i = 0; i < 9; ++i)
            out.writeFloat (1);
        // In the order R, G, B, A: 300 and 1000 clamp to 255, and -5 clamps to 0.
        for (int v : { 300, -5, 128, 1000 })
            out.writeInt (v);
        for (int v : { 0, 0, 0, 0 })
            out.writeInt (v);
        for (int i = 0; i < 7; ++i)
            out.writeFloat (0);
        out.writeInt (0);
        out.writeInt (0);
        storeBytes (set, "hostile", out.getMemoryBlock());
        SpriteList hostile;
        hostile.loadFromPropertySet (set, "hostile");
        ASSERT_EQ (hostile.stamps.size(), 1u);
        EXPECT_EQ (hostile.stamps[0]->getTypeName(), "Sprite");
        EXPECT_EQ (hostile.stamps[0]->colour[1], 255);
        EXPECT_EQ (hostile.stamps[0]->colour[2], 0);
        EXPECT_EQ (hostile.stamps[0]->colour[0], 255);
    }

    // A cut record ends the list, keeping the whole stamps before it.
    auto cut = bytes;
    // Three bytes less leave the last int of the second record incomplete, so that stamp must be
    // dropped as a whole while the first one stays.
    cut.setSize (cut.getSize() - 3);
    storeBytes (set, "cut", cut);
    SpriteList cutList;
    cutList.loadFromPropertySet (set, "cut");
    EXPECT_EQ (cutList.stamps.size(), 1u);

    // A byte count far beyond the text allocates nothing and loads nothing.
    set.setValue ("lying", "1099511627776.ABCD");
    // The number before the dot is the byte count, here 2 to the power of 40, followed by just
    // four characters of data. A loader that believed it would ask for a terabyte.
    SpriteList lying;
    lying.loadFromPropertySet (set, "lying");
    EXPECT_TRUE (lying.stamps.empty());

    // A newer list version loads empty.
    auto newer = bytes;
    // The version 258 is stored as the bytes 2 and 1, lowest first. Setting the first byte to 3
    // gives 256 + 3 = 259, and the rest of the list stays valid.
    newer[0] = (char) 3; // 259
    storeBytes (set, "newer", newer);
    SpriteList newerList;
    newerList.loadFromPropertySet (set, "newer");
    EXPECT_TRUE (newerList.stamps.empty());
}

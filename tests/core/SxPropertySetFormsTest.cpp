#include "core/base/SxUtf8.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "core/properties/SxPropertySetFile.h"
#include "tests/core/TempFolderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

Bytes toBytes (const char* text, size_t size)
{
    return Bytes (text, text + size);
}

SxPropertySet makeSet (std::initializer_list<std::pair<juce::String, juce::String>> pairs)
{
    SxPropertySet set;

    for (const auto& [key, value] : pairs)
        setPropertyString (set, key, value);

    return set;
}

/** Reads a byte form held in a string literal (which may contain zero bytes). */
template <size_t N>
bool readBytes (SxPropertySet& set, const char (&text)[N])
{
    juce::MemoryInputStream in (text, N - 1, false);
    return set.readFromStream (in);
}
} // namespace

//==============================================================================
TEST (SxPropertySetBytes, EmptyAndOnePairForms)
{
    EXPECT_EQ (toBytes (propertySetToBytes (SxPropertySet())), (Bytes { 0, 0, 0, 0 }));
    EXPECT_EQ (toBytes (propertySetToBytes (makeSet ({ { "a", "b" } }))), (Bytes { 1, 0, 0, 0, 'a', 0, 'b', 0 }));
}

TEST (SxPropertySetBytes, RoundTripKeepsOrderAndUtf8)
{
    auto set = makeSet ({ { "z", "last" }, { "a", "" }, { "k\xc3\xa9y", "v\xe2\x82\xac" } });
    setPropertyString (set, "long", juce::String::repeatedString ("0123456789", 50000)); // crosses the reader's buffer

    const auto bytes = propertySetToBytes (set);
    juce::MemoryInputStream in (bytes, false);
    SxPropertySet read;
    EXPECT_TRUE (read.readFromStream (in));
    EXPECT_EQ (read.getAllProperties(), set.getAllProperties());
    EXPECT_EQ (in.getPosition(), (juce::int64) bytes.getSize());
}

TEST (SxPropertySetBytes, MergesIntoExistingPairs)
{
    auto set = makeSet ({ { "keep", "1" }, { "a", "old" } });
    EXPECT_TRUE (readBytes (set, "\x02\0\0\0a\0new\0b\0two\0"));
    EXPECT_EQ (set.getAllProperties(), makeSet ({ { "keep", "1" }, { "a", "new" }, { "b", "two" } }).getAllProperties());
}

TEST (SxPropertySetBytes, DamagedInputsKeepWhatIsValidAndReportIt)
{
    const struct
    {
        const char* name;
        Bytes input;
        bool intact;
        std::vector<std::pair<const char*, const char*>> pairs;
    } cases[] = {
        // The pairs present are kept, but missing pairs are damage.
        { "count larger than pairs", toBytes ("\x03\0\0\0a\0b\0c\0d\0", 12), false, { { "a", "b" }, { "c", "d" } } },
        { "count one, no pair", toBytes ("\x01\0\0\0", 4), false, {} },
        { "count smaller than pairs", toBytes ("\x01\0\0\0a\0b\0c\0d\0", 12), true, { { "a", "b" } } },
        { "empty key dropped", toBytes ("\x02\0\0\0\0x\0a\0b\0", 11), true, { { "a", "b" } } },
        { "value cut off", toBytes ("\x01\0\0\0a\0bc", 8), false, { { "a", "bc" } } },
        { "value missing", toBytes ("\x01\0\0\0a\0", 6), false, { { "a", "" } } },
        { "key cut off", toBytes ("\x01\0\0\0ab", 6), false, { { "ab", "" } } },
        { "short count", toBytes ("\x01\0", 2), false, {} },
        { "nothing", {}, false, {} },
        { "negative count", toBytes ("\xff\xff\xff\xff"
                                     "a\0b\0",
                                     8),
          false,
          {} },
        { "zero count", toBytes ("\0\0\0\0", 4), true, {} },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        juce::MemoryInputStream in (c.input.data(), c.input.size(), false);
        EXPECT_EQ (set.readFromStream (in), c.intact) << c.name;

        SxPropertySet expected;
        for (const auto& [key, value] : c.pairs)
            setPropertyString (expected, key, value);

        EXPECT_EQ (set.getAllProperties(), expected.getAllProperties()) << c.name;
    }
}

TEST (SxPropertySetBytes, ReaderLeavesTheStreamAfterTheByteForm)
{
    juce::MemoryOutputStream out;
    makeSet ({ { "a", "b" } }).writeToStream (out);
    out.writeString ("trailer");

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    SxPropertySet set;
    EXPECT_TRUE (set.readFromStream (in));
    EXPECT_EQ (in.readString(), "trailer");
}

//==============================================================================
TEST_F (TempFolder, PlainAndCompressedFilesRoundTrip)
{
    const auto set = makeSet ({ { "a", "b" }, { "big", juce::String::repeatedString ("xyz", 100000) } });

    for (const auto compress : { false, true })
    {
        const auto file = folder.getChildFile (compress ? "c.prop" : "p.prop");
        ASSERT_TRUE (savePropertySetFile (set, file, compress));

        juce::MemoryBlock contents;
        ASSERT_TRUE (file.loadFileAsData (contents));
        const auto bytes = toBytes (contents);
        EXPECT_EQ (juce::String (contents.begin(), 4), compress ? "CPRP" : "PROP");

        if (compress)
        {
            EXPECT_EQ (bytes[4], 0x78);
            EXPECT_EQ (bytes[5], 0xda);
            EXPECT_LT (bytes.size(), 10000u);
        }

        bool ok = false;
        const auto read = loadPropertySetFile (file, &ok);
        EXPECT_TRUE (ok);
        EXPECT_EQ (read->getAllProperties(), set.getAllProperties());
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 2)
        << "no temporary files are left behind";
}

TEST_F (TempFolder, PlainFileBytesAndForeignMagic)
{
    const auto file = folder.getChildFile ("p");
    ASSERT_TRUE (savePropertySetFile (makeSet ({ { "a", "b" } }), file, false));
    juce::MemoryBlock contents;
    file.loadFileAsData (contents);
    EXPECT_EQ (toBytes (contents), (Bytes { 'P', 'R', 'O', 'P', 1, 0, 0, 0, 'a', 0, 'b', 0 }));

    // Any four bytes other than "CPRP" are read as a plain file.
    const char foreign[] = "XYZW\x01\0\0\0k\0v\0";
    file.replaceWithData (foreign, sizeof (foreign) - 1);
    bool ok = false;
    EXPECT_EQ (loadPropertySetFile (file, &ok)->getValue ("k"), "v");
    EXPECT_TRUE (ok);
}

TEST_F (TempFolder, DamagedOrMissingFilesAreReported)
{
    const auto file = folder.getChildFile ("c");
    juce::Random random (42);
    juce::String noise;
    for (int i = 0; i < 4000; ++i)
        noise << juce::String::toHexString (random.nextInt());
    const auto set = makeSet ({ { "first", "1" }, { "second", noise } });
    ASSERT_TRUE (savePropertySetFile (set, file, true));
    juce::MemoryBlock good;
    file.loadFileAsData (good);

    bool ok = true;
    EXPECT_EQ (loadPropertySetFile (folder.getChildFile ("missing"), &ok)->getAllProperties().size(), 0);
    EXPECT_FALSE (ok);

    // Cut short: the first pair survives, the failure is reported.
    file.replaceWithData (good.getData(), good.getSize() - 40);
    auto read = loadPropertySetFile (file, &ok);
    EXPECT_FALSE (ok);
    EXPECT_EQ (read->getValue ("first"), "1");

    // Only the checksum is missing: every pair arrives, but the file is still damaged.
    file.replaceWithData (good.getData(), good.getSize() - 4);
    read = loadPropertySetFile (file, &ok);
    EXPECT_FALSE (ok);
    EXPECT_EQ (read->getAllProperties(), set.getAllProperties());

    // Corrupt deflate data.
    auto corrupt = good;
    for (size_t i = 8; i < corrupt.getSize(); i += 7)
        corrupt[i] = (char) (corrupt[i] ^ 0x5a);
    file.replaceWithData (corrupt.getData(), corrupt.getSize());
    loadPropertySetFile (file, &ok);
    EXPECT_FALSE (ok);
}

TEST (SxPropertySetFile, ExpansionStopsAtTheContentLimit)
{
    // A compressed body whose single value expands far beyond the limit.
    juce::MemoryOutputStream body;
    body.writeInt ((int) juce::ByteOrder::littleEndianInt ("CPRP"));
    {
        juce::GZIPCompressorOutputStream zlib (body, 9);
        zlib.writeInt (1);
        zlib.writeString ("k");
        zlib.writeRepeatedByte ('v', 4 << 20);
        zlib.writeByte (0);
    }

    const auto read = [&] (juce::int64 limit, SxPropertySet& set)
    {
        juce::MemoryInputStream in (body.getData(), body.getDataSize(), false);
        return readPropertySetFile (in, set, limit);
    };

    SxPropertySet limited, unlimited;
    EXPECT_FALSE (read (1 << 20, limited));
    EXPECT_LE (limited.getValue ("k").length(), 1 << 20);
    EXPECT_TRUE (read (8 << 20, unlimited));
    EXPECT_EQ (unlimited.getValue ("k").length(), 4 << 20);
}

TEST_F (TempFolder, FailedWritesKeepThePreviousFile)
{
    const auto file = folder.getChildFile ("keep");
    ASSERT_TRUE (savePropertySetFile (makeSet ({ { "version", "1" } }), file, true));

    // The target's name is taken by a folder that cannot be replaced by a file.
    const auto blocked = folder.getChildFile ("blocked");
    blocked.getChildFile ("inside").create();
    EXPECT_FALSE (savePropertySetFile (makeSet ({ { "version", "2" } }), blocked, false));

    EXPECT_FALSE (savePropertySetFile (makeSet ({ { "version", "2" } }), folder.getChildFile ("no/such/folder"), false));
    EXPECT_EQ (loadPropertySetFile (file)->getValue ("version"), "1");

    ASSERT_TRUE (savePropertySetFile (makeSet ({ { "version", "3" } }), file, false));
    EXPECT_EQ (loadPropertySetFile (file)->getValue ("version"), "3");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";
}

//==============================================================================
TEST (SxPropertySetXml, PairsBecomeKeyAndStringElements)
{
    const auto set = makeSet ({ { "a", "1" }, { "b", "" } });
    const auto xml = set.createPlistXml();
    ASSERT_NE (xml, nullptr);

    const auto text = xml->toString();
    EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                     "<plist>\r\n  <dict>\r\n    <key>a</key>\r\n    <string>1</string>\r\n"
                     "    <key>b</key>\r\n    <string/>\r\n  </dict>\r\n</plist>\r\n");
}

TEST (SxPropertySetXml, ValuesSurviveEscapingAndBlanks)
{
    // (XML itself cannot carry a carriage return or a value of blanks only: the
    // parser turns line ends into line feeds and drops blank-only text.)
    const auto set = makeSet ({ { "markup", "<a href=\"x\">&amp;</a>" },
                                { "padded", " x " },
                                { "lines", "one\ntwo\ttab" },
                                { "unicode", "caf\xc3\xa9 \xe2\x82\xac" } });
    const auto text = set.createPlistXml()->toString();
    const auto xml = parsePropertySetXml (text);
    ASSERT_NE (xml, nullptr);

    SxPropertySet read;
    EXPECT_TRUE (read.restoreFromPlistXml (*xml));
    EXPECT_EQ (read.getAllProperties(), set.getAllProperties());
}

TEST (SxPropertySetXml, RestoreTakesChildrenInPairsWhateverTheirTags)
{
    const auto xml = parsePropertySetXml ("<root><anything><k>a</k><v>1</v><k/><v>no key</v><k>b</k></anything><other/></root>");
    ASSERT_NE (xml, nullptr);

    auto set = makeSet ({ { "old", "gone" } });
    EXPECT_TRUE (set.restoreFromPlistXml (*xml));
    EXPECT_EQ (set.getAllProperties().getAllKeys(), juce::StringArray ({ "a", "", "b" }));
    EXPECT_EQ (set.getAllProperties().getAllValues(), juce::StringArray ({ "1", "no key", "" }));

    // No dictionary: no pairs, and the caller hears of it.
    const auto bare = parsePropertySetXml ("<plist/>");
    EXPECT_FALSE (set.restoreFromPlistXml (*bare));
    EXPECT_EQ (set.getAllProperties().size(), 0);
}

TEST (SxPropertySetXml, DocumentTypeDeclarationsAreRefused)
{
    EXPECT_EQ (parsePropertySetXml ("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><dict><key>k</key><string>&a;</string></dict></plist>"), nullptr);
    EXPECT_EQ (parsePropertySetXml ("<!doctype plist SYSTEM \"file:///etc/passwd\"><plist/>"), nullptr);
    EXPECT_EQ (parsePropertySetXml ("<plist><?pi?>text</plist>"), nullptr); // endless in JUCE's parser
    EXPECT_EQ (parsePropertySetXml ("<plist>&#x"), nullptr); // JUCE's parser reads past the end
    EXPECT_EQ (parsePropertySetXml ("<plist><dict><key>&#12</key></dict></plist>"), nullptr);
    EXPECT_EQ (parsePropertySetXml ("<plist><dict><key>&<b>x;</key></dict></plist>"), nullptr); // parsed as markup
    EXPECT_EQ (parsePropertySetXml ("<plist>a & b</plist>"), nullptr);
    EXPECT_EQ (parsePropertySetXml ("not xml"), nullptr);
    EXPECT_NE (parsePropertySetXml (juce::String::fromUTF8 ("\xef\xbb\xbf <?xml version=\"1.0\"?>\n<plist><!-- note --><dict/></plist>")), nullptr);
    EXPECT_NE (parsePropertySetXml ("<plist><dict/></plist>"), nullptr);
}

TEST (SxPropertySetXml, ImagesTravelAsExtraPairsAndComeBackOnce)
{
    auto* image = new SxImageRgbaBytes (3, 2);
    for (int i = 0; i < 6; ++i)
        image->pixels[i] = 0x01020304u * (uint32_t) (i + 1);
    auto* mask = new SxImageAlphaByte (2, 2);
    mask->pixels[3] = 200;

    auto set = makeSet ({ { "own", "pair" } });
    set.addImage (image, "p");
    set.addAlphaImage (mask, "m");
    image->release();
    mask->release();

    const auto xml = set.createPlistXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (set.getAllProperties().size(), 1) << "building the form leaves the set alone";

    juce::StringArray keys;
    for (auto* child : xml->getChildElement (0)->getChildWithTagNameIterator ("key"))
        keys.add (child->getAllSubText());
    EXPECT_EQ (keys, juce::StringArray ({ "own", "propertyImageCount", "propertyImage0_data", "propertyPath0", "propertyAlphaImageCount", "propertyAlphaImage0_data", "propertyAlphaPath0" }));

    const auto parsed = parsePropertySetXml (xml->toString());
    SxPropertySet restored;
    EXPECT_TRUE (restored.restoreFromPlistXml (*parsed));
    EXPECT_TRUE (restored.restoreFromPlistXml (*parsed));

    EXPECT_EQ (restored.getAllProperties(),
               makeSet ({ { "own", "pair" }, { "propertyImageCount", "1" }, { "propertyAlphaImageCount", "1" } }).getAllProperties());
    ASSERT_EQ (restored.images.size(), 1);
    ASSERT_EQ (restored.alphaImages.size(), 1);
    EXPECT_TRUE (restored.getImage ("p")->isEqualTo (*set.getImage ("p")));
    EXPECT_EQ (restored.getAlphaImage ("m")->pixels[3], 200);
    EXPECT_EQ (restored.getImage ("p")->getReferenceCount(), 1);
}

TEST (SxPropertySetXml, LargeImagesComeBackExactlyInBothTextForms)
{
    // Noise does not compress, so each image's text is a long run (over 100,000
    // characters) that the parser sets aside.
    juce::Random random (9);
    auto* image = new SxImageRgbaBytes (160, 170);
    random.fillBitsRandomly (image->pixels, 160 * 170 * 4);
    auto* mask = new SxImageAlphaByte (301, 299);
    random.fillBitsRandomly (mask->pixels, 301 * 299);

    SxPropertySet set;
    set.addImage (image, "p");
    set.addAlphaImage (mask, "m");
    image->release();
    mask->release();

    const auto xml = set.createPlistXml();
    ASSERT_NE (xml, nullptr);

    for (const auto& text : { xml->toString(), xml->toString (juce::XmlElement::TextFormat().singleLine()) })
    {
        ASSERT_GT (text.length(), 200000);
        SxPropertySet restored;
        EXPECT_TRUE (restored.restoreFromPlistXml (*parsePropertySetXml (text)));
        ASSERT_EQ (restored.images.size(), 1);
        ASSERT_EQ (restored.alphaImages.size(), 1);
        EXPECT_TRUE (restored.getImage ("p")->isEqualTo (*set.getImage ("p")));
        EXPECT_EQ (std::memcmp (restored.getAlphaImage ("m")->pixels, set.getAlphaImage ("m")->pixels, 301 * 299), 0);
    }
}

TEST (SxPropertySetXml, DamagedImageEntriesAddNothingAndAreReported)
{
    const char* documents[] = {
        "<plist><dict><key>propertyImageCount</key><string>1</string></dict></plist>",
        "<plist><dict><key>propertyImageCount</key><string>1</string>"
        "<key>propertyImage0_data</key><string>garbage</string><key>propertyPath0</key><string>p</string></dict></plist>",
        "<plist><dict><key>propertyImageCount</key><string>2000000000</string></dict></plist>",
    };

    for (const auto* document : documents)
    {
        SxPropertySet set;
        EXPECT_FALSE (set.restoreFromPlistXml (*parsePropertySetXml (document))) << document;
        EXPECT_TRUE (set.images.isEmpty());
        EXPECT_FALSE (set.containsKey ("propertyImage0_data"));
        EXPECT_TRUE (set.containsKey ("propertyImageCount"));
    }
}

TEST (SxPropertySetXml, OversizedImagesAreRefusedNotWrapped)
{
    auto* wide = new SxImageRgbaBytes (32768, 1);
    SxPropertySet set;
    set.addImage (wide, "w");
    wide->release();

    EXPECT_EQ (set.createPlistXml(), nullptr);
    SxPropertySet outer;
    EXPECT_FALSE (setPropertySetValue (outer, "nested", set));
    EXPECT_FALSE (outer.containsKey ("nested"));
}

TEST (SxPropertySetXml, ChildSetsAreInNoForm)
{
    auto set = makeSet ({ { "a", "1" } });
    set.addChildSet (makeSet ({ { "hidden", "x" } }), "child");

    EXPECT_EQ (toBytes (propertySetToBytes (set)), (Bytes { 1, 0, 0, 0, 'a', 0, '1', 0 }));
    EXPECT_FALSE (set.createPlistXml()->toString().contains ("hidden"));
}

//==============================================================================
TEST (SxPropertySetText, InvalidUtf8IsReadAsLatin1AndWritesBackIntact)
{
    // A legacy 8-bit value, an overlong zero and a lone continuation byte.
    SxPropertySet set;
    EXPECT_TRUE (readBytes (set, "\x03\0\0\0name\0caf\xe9\0k\xc0\x80y\0v\0x\x80\0ok\0"));
    EXPECT_EQ (set.getValue ("name"), juce::String::fromUTF8 ("caf\xc3\xa9"));
    EXPECT_EQ (set.getAllProperties().getAllKeys()[1], juce::String::fromUTF8 ("k\xc3\x80\xc2\x80y"));
    EXPECT_EQ (set.getValue (juce::String::fromUTF8 ("x\xc2\x80")), "ok");

    const auto bytes = propertySetToBytes (set);
    juce::MemoryInputStream in (bytes, false);
    SxPropertySet reread;
    EXPECT_TRUE (reread.readFromStream (in));
    EXPECT_EQ (reread.getAllProperties(), set.getAllProperties());

    // The XML parser never sees invalid text.
    const char truncatedSequence[] = "<plist><dict><key>k</key><string>\xf0";
    EXPECT_EQ (parsePropertySetXml (juce::String::fromUTF8 (truncatedSequence, (int) std::strlen (truncatedSequence))), nullptr);
    const char latin1[] = "<plist><dict><key>k</key><string>\xe9t\xe9</string></dict></plist>";
    const auto xml = parsePropertySetXml (juce::String::fromUTF8 (latin1, (int) std::strlen (latin1)));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (set.restoreFromPlistXml (*xml));
    EXPECT_EQ (set.getValue ("k"), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
}

TEST (SxPropertySetText, StrictUtf8)
{
    const struct
    {
        const char* bytes;
        bool valid;
    } cases[] = { { "plain", true },
                  { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true },
                  { "\xc0\x80", false }, // overlong zero
                  { "\xe0\x80\xaf", false }, // overlong slash
                  { "\xed\xa0\x80", false }, // surrogate
                  { "\xf4\x90\x80\x80", false }, // above U+10FFFF
                  { "\xe2\x82", false }, // cut short
                  { "\x80", false },
                  { "\xff", false } };

    for (const auto& c : cases)
        EXPECT_EQ (isStrictUtf8 (c.bytes, std::strlen (c.bytes)), c.valid) << c.bytes;
}

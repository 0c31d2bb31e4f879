/*
 * Round-trips a PlistDictionary through a file and feeds it hand-written XML, checking both
 * lookups and failures. Tests that touch the disk use the fixture, which gives each one its own
 * temporary folder; the others load straight from text. The lookup tests pin down how repeated
 * keys, undecided booleans and texts found in value position are answered. The remaining ones
 * require that a failed load leaves the held pairs alone, and that entities and processing
 * instructions do no harm to a load.
 */
#include "core/properties/PlistDictionary.h"

#include "tests/core/TempFolderTestSupport.h"
#include <gtest/gtest.h>

namespace
{
struct PlistDictionaryFileTest : public ::testing::Test
{
    void SetUp() override
    {
        // The helper's result is only a location until createDirectory makes it. A failed
        // assertion here keeps the test body from running without a folder.
        folder = makeUniqueTempFolder ("vt-plist");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    juce::File folder;
};

// Serves both as the text expected in a saved file and as the prologue of a hand-written document.
const char* const documentType =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
} // namespace

TEST_F (PlistDictionaryFileTest, FourValueKindsRoundTripThroughAFile)
{
    PlistDictionary written;
    // Angle brackets, ampersand and quotes must be escaped in the XML and come back unchanged.
    written.addString ("name", "Crease <one> & \"two\"");
    written.addInteger ("count", -42);
    written.addFloat ("scale", 0.123456789f);
    written.addFloat ("big", 1234567.0f);
    written.addBool ("on", true);
    written.addBool ("off", false);
    ASSERT_TRUE (written.saveToFile (path ("a.plist")));

    const auto text = juce::File (path ("a.plist")).loadFileAsString();
    EXPECT_TRUE (text.contains (documentType));
    EXPECT_TRUE (text.contains ("encoding=\"UTF-8\""));
    EXPECT_TRUE (text.contains ("<bool>1</bool>"));

    PlistDictionary read;
    ASSERT_TRUE (read.loadFromFile (path ("a.plist")));
    EXPECT_EQ (read.getFilePath(), path ("a.plist"));
    EXPECT_EQ (read.getString ("name"), "Crease <one> & \"two\"");
    EXPECT_EQ (read.getInteger ("count"), -42);
    // The tolerance is tight enough to prove the rounding: the unrounded 0.123456789 lies about
    // 2.1e-7 from 0.123457 and would fail.
    EXPECT_NEAR (read.getFloat ("scale"), 0.123457f, 1.0e-7f);
    EXPECT_NEAR (read.getFloat ("big"), 1234570.0f, 1.0f); // six significant digits
    EXPECT_TRUE (read.getBool ("on"));
    EXPECT_FALSE (read.getBool ("off"));

    // Every pair is reachable by index, the last ones included.
    ASSERT_EQ (read.getNumPairs(), 6);
    // Indices follow the order of the add calls from 0, so 1 is "count", 4 is "on" and 5 is "off".
    EXPECT_EQ (read.getIntegerAt (1), -42);
    EXPECT_FALSE (read.getBoolAt (5));
    EXPECT_TRUE (read.getBoolAt (4));
    // With six pairs, 6 is one past the end; indices outside on either side give an empty string.
    EXPECT_EQ (read.getStringAt (6), juce::String());
    EXPECT_EQ (read.getStringAt (-1), juce::String());
}

TEST (PlistDictionaryTest, KeyLookupRules)
{
    PlistDictionary d;
    ASSERT_TRUE (d.loadFromText ("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer>"
                                 "<key>flag</key><string>TRUE</string><key>off</key><string>False</string>"
                                 "<key>maybe</key><string>yes</string><key>maybe</key><string>true</string>"
                                 "<key>x</key><string>b</string><key>after</key><string>c</string>"
                                 "<key>dangling</key></dict>"));

    EXPECT_EQ (d.getInteger ("a"), 1); // the first of two equal keys
    EXPECT_TRUE (d.getBool ("flag")); // case does not matter for true and false
    EXPECT_FALSE (d.getBool ("off"));
    EXPECT_TRUE (d.getBool ("maybe")); // an undecided value lets a later key decide
    EXPECT_FALSE (d.getBool ("missing"));
    // The text "b" occurs only as the value of "x". The search still stops there and returns the
    // text that follows it, which is the key "after".
    EXPECT_EQ (d.getString ("b"), "after"); // values are searched like keys
    // The last key has no value behind it, so the lookup must end with an empty string instead of
    // reading on.
    EXPECT_EQ (d.getString ("dangling"), juce::String());
    EXPECT_EQ (d.getInteger ("missing"), 0);
    EXPECT_EQ (d.getFloat ("missing"), 0.0f);
}

TEST (PlistDictionaryTest, PlistRootAndDictRootLoadTheSamePairs)
{
    PlistDictionary byRoot, byChild;
    ASSERT_TRUE (byRoot.loadFromText ("<dict><key>k</key><string>v</string></dict>"));
    ASSERT_TRUE (byChild.loadFromText (juce::String ("<?xml version=\"1.0\"?>") + documentType
                                       + "<plist version=\"1.0\"><dict><key>k</key><string>v</string></dict></plist>"));
    EXPECT_EQ (byRoot.getString ("k"), "v");
    EXPECT_EQ (byChild.getString ("k"), "v");
    EXPECT_TRUE (byChild.isLoaded());
}

TEST_F (PlistDictionaryFileTest, FailedLoadsKeepTheDictionary)
{
    PlistDictionary d;
    // This pair is in place before any load, so it shows whether a failing load clears or replaces
    // the contents.
    d.addString ("kept", "yes");

    EXPECT_FALSE (d.loadFromFile (path ("missing.plist")));
    EXPECT_FALSE (d.loadFromText ("not xml at all"));
    // Well-formed XML, but the plist element holds an array where a dict is needed.
    EXPECT_FALSE (d.loadFromText ("<plist><array/></plist>"));
    // Malformed references make text that is not XML.
    EXPECT_FALSE (d.loadFromText ("<a>&#x"));
    EXPECT_FALSE (d.loadFromText ("<dict><key>k</key><string>&#x"));
    EXPECT_FALSE (d.loadFromText ("<dict><key>k</key><string>a & b</string></dict>"));
    EXPECT_EQ (d.getString ("kept"), "yes");
}

TEST_F (PlistDictionaryFileTest, DocumentTypeEntitiesAreNeverExpanded)
{
    // An internal entity, an external one naming a local file, and a nested "laugh".
    ASSERT_TRUE (juce::File (path ("secret.txt")).replaceWithText ("SECRET"));
    // The external entity uses the full path of a file that really exists, so a parser that
    // follows it would bring in SECRET.
    const juce::String text = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n"
                              "  <!ENTITY word \"expanded\">\n"
                              "  <!ENTITY file SYSTEM \""
                              + path ("secret.txt") + "\">\n"
                                                      "  <!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">\n"
                                                      "]>\n<plist><dict><key>a</key><string>&word;</string>"
                                                      "<key>b</key><string>&file;</string><key>c</key><string>&lol2;</string></dict></plist>";
    ASSERT_TRUE (juce::File (path ("entities.plist")).replaceWithText (text));

    PlistDictionary d;
    // Declaring and using entities is no load error; only their replacement text must stay out of
    // the values.
    ASSERT_TRUE (d.loadFromFile (path ("entities.plist")));
    EXPECT_FALSE (d.getString ("a").contains ("expanded"));
    EXPECT_FALSE (d.getString ("b").contains ("SECRET"));
    // Full expansion gives "lol" four times in a row. Looking for two in a row lets an unexpanded
    // name such as lol2 pass.
    EXPECT_FALSE (d.getString ("c").contains ("lollol"));
}

TEST (PlistDictionaryTest, ProcessingInstructionsBeforeTextDoNotStallTheParser)
{
    // The GUI library's parser never returns from this text on its own.
    PlistDictionary d;
    ASSERT_TRUE (d.loadFromText ("<dict><key>a</key><string><?x?>b</string><key>c</key><string>d</string></dict>"));
    // Trimming leaves blanks around the text open; the value only has to be the text after the
    // instruction.
    EXPECT_EQ (d.getString ("a").trim(), "b");
    // The pair behind the instruction shows that parsing went on to the end of the dict.
    EXPECT_EQ (d.getString ("c"), "d");
}

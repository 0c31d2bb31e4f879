// Damaged XML ends in a parse error at once, whichever reader meets it: the GUI library's
// own parser (on text, on a file as the settings file is read, and under ValueTree and the
// settings file itself) and the property-list and property-set readers, which prepare
// outside text before that parser sees it. A reader that spins never returns, and the
// suite's time limit fails the test.

#include "core/properties/PlistDictionary.h"
#include "core/properties/SxPropertySet.h"

#include "tests/core/TempFolderTestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A damaged preset that a fuzzer found: the parser's view of a comment differs from the
// text's, so processing instructions followed by text reach the parser, which stopped at
// the instruction's '<' and never advanced.
const char damagedPreset[] = "<dict><key>\n<!------->b~</<?\"?>\n<!-----/->b~>cng><?></dicrr>t>cing><?x?e}<?\"?>\n"
                             "<!------->b~>cng><?x?e}<?\"?>\n<!----t>\x01\x04t>list>\n><dict>><integerplist>";

// Declared entities: a value with ';' before its '&' (the expansion loop never advanced),
// ones that name themselves (endless recursion once names are read right), and nine
// levels that each name the one below ten times (a thousand million expansions).
std::string tenfoldEntities()
{
    std::string text = "<!DOCTYPE d [ <!ENTITY e0 \"x\">";

    for (int level = 1; level <= 9; ++level)
    {
        text += " <!ENTITY e" + std::to_string (level) + " \"";

        for (int i = 0; i < 10; ++i)
            text += "&e" + std::to_string (level - 1) + ";";

        text += "\">";
    }

    return text + " ]><d>&e9;</d>";
}

std::vector<std::string> damagedDocuments()
{
    return {
        damagedPreset,
        "<dict><?pi?>text",                        // an instruction that text follows
        "<dict> <?pi x?> text <key>a</key>",
        "<dict><key>a</key><!-- never closed",     // unterminated comments
        "<dict>text<!-- never closed",
        "<dict><?pi never closed",                 // '<?' without '?>'
        "<dict>text<?pi never closed",
        "<dict><!",                                // '<!' at the end
        "<dict>text<!",
        "<!",
        "<!DOCTYPE d [<!ENTITY e \"ab;&c\">]><d>&e;</d>",
        "<!DOCTYPE d [<!ENTITY e \"&e;\">]><d>&e;</d>",
        "<!DOCTYPE d [<!ENTITY e \"<a>&amp;e;</a>\">]><d>&e;</d>", // names itself once read as markup
        tenfoldEntities(),
    };
}
} // namespace

TEST (XmlReaderEnds, TheLibraryParserGivesAnErrorForEveryDamagedDocument)
{
    const auto folder = makeUniqueTempFolder ("vt-xml");
    ASSERT_TRUE (folder.isDirectory());

    for (const auto& document : damagedDocuments())
    {
        const auto text = juce::String::fromUTF8 (document.data(), (int) document.size());

        juce::XmlDocument parser (text);
        EXPECT_EQ (parser.getDocumentElement(), nullptr) << document;
        EXPECT_TRUE (parser.getLastParseError().isNotEmpty()) << document;
        EXPECT_FALSE (juce::ValueTree::fromXml (text).isValid()) << document;

        // From a file, as the settings file is read: the parser walks the file's bytes.
        const auto file = folder.getChildFile ("damaged.xml");
        ASSERT_TRUE (file.replaceWithData (document.data(), document.size()));
        EXPECT_EQ (juce::parseXML (file), nullptr) << document;
    }

    folder.deleteRecursively();
}

TEST (XmlReaderEnds, DamagedSettingsAndPresetFilesAreRefused)
{
    const auto folder = makeUniqueTempFolder ("vt-xml");
    ASSERT_TRUE (folder.isDirectory());
    const auto settings = folder.getChildFile ("settings.xml");

    for (const auto& document : damagedDocuments())
    {
        const auto text = juce::String::fromUTF8 (document.data(), (int) document.size());
        PlistDictionary dictionary;
        EXPECT_FALSE (dictionary.loadFromText (text)) << document;
        EXPECT_EQ (parsePropertySetXml (text), nullptr) << document;

        // The settings file's own reader, with the damage after a good value (a document
        // type can only open the file, so those documents are the file as they stand).
        const bool declaresType = document.rfind ("<!DOCTYPE", 0) == 0;
        const auto damagedSettings = declaresType ? document
                                                  : "<PROPERTIES><VALUE name=\"a\" val=\"1\"/>" + document.substr (document.find ('>') + 1);
        ASSERT_TRUE (settings.replaceWithData (damagedSettings.data(), damagedSettings.size()));
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        const juce::PropertiesFile properties (settings, options);
        EXPECT_FALSE (properties.isValidFile()) << damagedSettings;
    }

    folder.deleteRecursively();
}

TEST (XmlReaderEnds, AFileCutInsideACharacterStopsAtItsEnd)
{
    const auto folder = makeUniqueTempFolder ("vt-xml");
    ASSERT_TRUE (folder.isDirectory());
    const auto file = folder.getChildFile ("cut.xml");

    // The last character's first byte announces two, three or four bytes that never come.
    for (const char* cut : { "<a>caf\xc3", "<a b=\"\xe2\x82", "<a><b>\xf0\x9f\x98", "<a>&#x4\xe2" })
    {
        ASSERT_TRUE (file.replaceWithData (cut, std::strlen (cut)));
        EXPECT_EQ (juce::parseXML (file), nullptr) << cut;
    }

    // A whole document with characters of every length still reads.
    const char whole[] = "<a b=\"\xc3\xa9\">\xe2\x82\xac\xf0\x9f\x98\x80</a>";
    ASSERT_TRUE (file.replaceWithData (whole, std::strlen (whole)));
    const auto parsed = juce::parseXML (file);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getAllSubText(), juce::String::fromUTF8 ("\xe2\x82\xac\xf0\x9f\x98\x80"));
    EXPECT_EQ (parsed->getStringAttribute ("b"), juce::String::fromUTF8 ("\xc3\xa9"));

    folder.deleteRecursively();
}

TEST (XmlReaderEnds, InstructionsInsideTextAndNestedEntitiesStillRead)
{
    // An instruction between pieces of text is passed over as one between elements is.
    const auto mixed = juce::parseXML ("<a>one <?pi data?>two<b/></a>");
    ASSERT_NE (mixed, nullptr);
    EXPECT_EQ (mixed->getAllSubText(), "one two");
    EXPECT_NE (mixed->getChildByName ("b"), nullptr);

    // A declared entity's value that names others expands each of them once.
    const auto nested = juce::parseXML ("<!DOCTYPE d [ <!ENTITY a \"x&amp;y\"> <!ENTITY b \"[&a;]\"> ]><d>&b;</d>");
    ASSERT_NE (nested, nullptr);
    EXPECT_EQ (nested->getAllSubText(), "[x&y]");
}

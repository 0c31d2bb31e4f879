#include "core/properties/SxXmlSanitiser.h"

#include <gtest/gtest.h>

TEST (SxXmlSanitiserTest, BlanksDeclarationsAndInstructionsOnly)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "<a/>", "<a/>" },
        { "<?xml version=\"1.0\"?>\n<a/>", " \n<a/>" },
        { "x<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://x/y.dtd\">y", "x y" },
        { "x<!doctype p [ <!ENTITY a \"]>\"> ]>y", "x y" }, // quotes and subset hide their '>'
        { "x<!DOCTYPE unterminated [ ", "x " },
        { "<!DOCTYPE a><!DOCTYPE b>z", "  z" },
        { "<s><?pi data?>text</s>", "<s> text</s>" },
        { "<s><?unterminated</s>", "<s> " },
        // What is left on both sides never joins into a new declaration or instruction.
        { "<!DOC<!DOCTYPE a>TYPE b [ <!ENTITY e \"x\"> ]>", "<!DOC TYPE b [ <!ENTITY e \"x\"> ]>" },
        { "<<?x?>?y?>", "< ?y?>" },
        { "<!-- <?kept?> <!DOCTYPE kept> --><a/>", "<!-- <?kept?> <!DOCTYPE kept> --><a/>" },
        { "<a><![CDATA[<?kept?>]]></a>", "<a><![CDATA[<?kept?>]]></a>" },
        { "caf\xc3\xa9<?x?>", "caf\xc3\xa9 " }
    };

    for (const auto& c : cases)
        EXPECT_EQ (sanitiseXmlForParsing (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
}

TEST (SxXmlSanitiserTest, MalformedReferencesAreFound)
{
    const struct
    {
        const char* text;
        bool malformed;
    } cases[] = {
        { "<a>x</a>", false },
        { "<a>&amp;&lt;&name_1.b-c:d;&#65;&#x4a;&#X4A;</a>", false },
        { "<a>&#x", true }, // ends inside a hex reference
        { "<a>&#", true },
        { "<a>&", true },
        { "<a>&amp</a>", true }, // no semicolon
        { "<a>&#x;</a>", true }, // no digits
        { "<a>&#xg1;</a>", true },
        { "<a>&#1a;</a>", true },
        { "<a>&<b/>;</a>", true }, // a name that is markup
        { "<a b=\"&#x\"/>", true }
    };

    for (const auto& c : cases)
        EXPECT_EQ (hasMalformedXmlReference (c.text), c.malformed) << c.text;
}

TEST (SxXmlSanitiserTest, ParsableTextLosesItsByteOrderMark)
{
    EXPECT_EQ (makeParsableXmlText (juce::String::fromUTF8 ("\xef\xbb\xbf<a/>")), "<a/>");
    EXPECT_EQ (makeParsableXmlText (juce::String::fromUTF8 ("caf\xc3\xa9")), juce::String::fromUTF8 ("caf\xc3\xa9"));
}

// The GUI library's own parser must stop at the end of text that ends inside a
// character reference, in element text and in attributes alike.
TEST (SxXmlSanitiserTest, LibraryParserStopsAtTheEndOfAReference)
{
    for (const char* text : { "<a>&#x", "<a>&#x4", "<a>&#", "<a>&#1", "<a b=\"&#x", "<a b='&#x4" })
        EXPECT_EQ (juce::parseXML (juce::String (text)), nullptr) << text;

    const auto a = juce::parseXML ("<a b=\"&#x42;\">&#x41;&#67;</a>");
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getAllSubText(), "AC");
    EXPECT_EQ (a->getStringAttribute ("b"), "B");
}

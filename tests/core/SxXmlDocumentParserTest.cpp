#include "core/properties/SxXmlDocumentParser.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> parseWithJuce (const juce::String& text)
{
    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (false);
    return document.getDocumentElement();
}

/** Both trees null, or equal in tags, attributes and every text element. */
bool sameTree (const juce::XmlElement* a, const juce::XmlElement* b)
{
    return a == nullptr ? b == nullptr : b != nullptr && a->isEquivalentTo (b, false);
}
} // namespace

TEST (SxXmlDocumentParser, GivesTheLibraryParsersTreeWhereverRunsStand)
{
    // Every run of base-64 characters is set aside (the shortest run length is 1), so
    // each document tries the way round the parser; the library's own tree is the rule.
    const char* documents[] = {
        "<plist><dict><key>K_data</key><string>12.ABCdef+.09</string><key>n</key><string>1</string></dict></plist>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist>\r\n  <dict>\r\n    <key>a</key>\r\n    <string>AB</string>\r\n  </dict>\r\n</plist>\r\n",
        "<a><!--c-->ABC<b/>DEF</a>",                      // a comment before a run
        "<a>xx<!--c-->ABC</a>",                           // a comment inside a text block
        "<a><!-- x>ABC<y --><b/></a>",                    // a run inside a comment
        "<a><![CDATA[x>ABC<]]></a>",                      // inside CDATA
        "<a b=\"x>ABC<y\" c='>D<'/>",                     // inside attribute values
        "<a>x>ABC</a>",                                   // '>' in text
        "<a>&amp;</a><b>ABC</b>",                         // named references elsewhere
        "<r><a>&lt;ABC&gt;</a><b>ABC</b></r>",
        "<r><a>&#1;0&#1;</a><b>ABC</b></r>",              // a reference making a stand-in
        "<r><a>&#1;0&#1;</a><!-- >ABC< --></r>",         // ... while the run's own is lost
        "<r><a>\x01" "0\x01</a><b>ABC</b></r>",           // a stand-in written out
        "<r><a>\x01" "0\x01</a><!-- >ABC< --></r>",
        "<r><a>\x01" "1\x01</a><b>ABC</b><c>DEF</c></r>",
        "<r><a>ABC</a>\x01</r>",                          // the mark elsewhere
        "<r x=\"\x01" "0\x01\"><b>ABC</b></r>",
        "<a/>ABC<b/>",                                    // after the root
        "<a>ABC",                                         // damaged documents
        "<a>ABC<",
        "<a><b>ABC</a>",
        "<a>ABC</b>",
        "<a>\r\nABC</a>",
        "<a>ABC<![CDATA[z]]>DEF</a>",
        "<a><b>AB</b><b>CD</b><b>EF</b><b></b><b> G </b></a>",
    };

    for (const auto* document : documents)
    {
        const auto text = juce::String::fromUTF8 (document);
        const auto expected = parseWithJuce (text);
        EXPECT_TRUE (sameTree (parseXmlDocument (text, 1).get(), expected.get())) << document;
        EXPECT_TRUE (sameTree (parseXmlDocument (text).get(), expected.get())) << document;
    }
}

TEST (SxXmlDocumentParser, LongRunsComeBackWhole)
{
    juce::String run;
    juce::Random random (4);
    run.preallocateBytes (200000 + 1); // else every added character copies the whole run

    for (int i = 0; i < 200000; ++i)
        run += ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"[random.nextInt (64)];

    const auto text = "<plist><dict><key>k</key><string>" + run + "</string><key>j</key><string>"
                      + run.substring (7) + "</string></dict></plist>";
    const auto parsed = parseXmlDocument (text);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getChildElement (0)->getChildElement (1)->getAllSubText(), run);
    EXPECT_EQ (parsed->getChildElement (0)->getChildElement (3)->getAllSubText(), run.substring (7));
    EXPECT_TRUE (sameTree (parsed.get(), parseWithJuce (text).get()));
}

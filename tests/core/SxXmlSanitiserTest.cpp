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

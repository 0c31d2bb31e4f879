/*
 * Cleans and checks XML text before it reaches JUCE's parser, walking it once from front to back
 * without building a tree. One function cuts out declarations and processing instructions, one
 * repairs the encoding and drops a leading byte-order mark, and one looks for broken references.
 * They share no state and do not call one another, so the caller chooses which to apply and in
 * what order.
 */
#include "core/properties/SxXmlSanitiser.h"

#include "core/base/SxUtf8.h"

#include <cstring>

namespace
{
using Cursor = juce::String::CharPointerType;

bool startsWith (Cursor p, const char* prefix, bool ignoreCase)
{
    const juce::CharPointer_ASCII other (prefix);
    const int length = (int) strlen (prefix);
    return (ignoreCase ? p.compareIgnoreCaseUpTo (other, length) : p.compareUpTo (other, length)) == 0;
}

/** The position just after terminator, or the end of the text. */
Cursor skipPast (Cursor p, const char* terminator)
{
    const int at = p.indexOf (juce::CharPointer_ASCII (terminator));

    // An unterminated construct runs to the end of the text, so nothing after its opening is
    // looked at again.
    if (at < 0)
        return p.findTerminatingNull();

    // Both the index and the cursor's step count characters, not bytes: in "<?a b?>" the
    // terminator is found at 5, and 5 + 2 lands just past the '>'.
    return p + (at + (int) strlen (terminator));
}

/** Past a document type declaration: its first '>' outside quotes and outside the
        bracketed internal subset. */
Cursor skipDocumentType (Cursor p)
{
    // In <!DOCTYPE a [<!ENTITY b "]>">]> the quoted "]>" is ignored, the entity's own '>' is
    // passed at depth 1, and the '>' after the closing bracket ends the declaration.
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            ++depth;
        else if (c == ']')
            depth = juce::jmax (0, depth - 1);
        else if (c == '>' && depth == 0)
            return p + 1;
    }

    return p;
}
} // namespace

juce::String sanitiseXmlForParsing (const juce::String& text)
{
    juce::String result;
    // Text from keptFrom up to p has been scanned but not yet copied; it is appended when a
    // construct is cut out, or at the end.
    auto keptFrom = text.getCharPointer();
    auto p = keptFrom;

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
        }
        else if (startsWith (p, "<!--", false))
        {
            p = skipPast (p, "-->");
        }
        else if (startsWith (p, "<![CDATA[", false))
        {
            p = skipPast (p, "]]>");
        }
        else if (startsWith (p, "<!DOCTYPE", true) || startsWith (p, "<?", false))
        {
            // A blank takes the construct's place, so the text around it cannot join
            // into a new declaration or instruction.
            result += juce::String (keptFrom, p) + " ";
            // The 9 is the length of "<!DOCTYPE".
            p = *(p + 1) == '?' ? skipPast (p, "?>") : skipDocumentType (p + 9);
            keptFrom = p;
        }
        else
        {
            ++p;
        }
    }

    return result + juce::String (keptFrom, p);
}

juce::String makeParsableXmlText (const juce::String& text)
{
    // Repair comes first, because the mark is then looked for as a decoded character.
    auto valid = makeValidUtf8 (text);
    return valid.startsWithChar (0xfeff) ? valid.substring (1) : valid;
}

namespace
{
/** True when the reference starting at p (at its '&') is malformed. */
bool isMalformedReference (const char* p, const char* end)
{
    ++p;
    const auto numeric = p < end && *p == '#';
    const auto hex = numeric && end - p >= 2 && (p[1] == 'x' || p[1] == 'X');
    p += numeric ? (hex ? 2 : 1) : 0;

    const auto isReferenceChar = [numeric, hex] (char c)
    {
        if (hex)
            return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) c) >= 0;

        if (numeric)
            return c >= '0' && c <= '9';

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ':' || c == '.' || c == '-';
    };

    const auto* start = p;

    while (p < end && isReferenceChar (*p))
        ++p;

    // "&#x1F;" passes: the prefix is skipped, two hex digits follow and ';' ends it. "&;" and
    // "&#x;" fail for having no characters, "&amp" at the end of the text for having no ';'.
    return p == start || p == end || *p != ';';
}
} // namespace

bool hasMalformedXmlReference (const juce::String& text)
{
    const auto* p = text.toRawUTF8();
    const auto* end = p + std::strlen (p);

    for (; (p = std::strchr (p, '&')) != nullptr; ++p)
        if (isMalformedReference (p, end))
            return true;

    return false;
}

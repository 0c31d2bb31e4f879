#include "core/properties/SxXmlDocumentParser.h"

#include "core/image/SxPixelBuffer.h"

#include <cstring>
#include <vector>

namespace
{
// Stand-ins are this character, the run's index in decimal and this character again.
// Where the rest of the text holds none of it and no numeric reference (which could
// make one), a text element holding exactly a stand-in can only have come from the
// stand-in's own characters, read as one text block.
constexpr char standInMark = '\x01';

/** 1 for the base-64 alphabet (".", "A" to "Z", "a" to "z", "0" to "9", "+"), else 0;
    byte arithmetic only, so that a loop over it vectorises. */
inline unsigned char isRunCharacter (char ch) noexcept
{
    const auto c = (unsigned char) ch;
    const unsigned char letter = (unsigned char) ((c | 0x20) - 'a') < 26 ? 1 : 0;
    const unsigned char digit = (unsigned char) (c - '0') < 10 ? 1 : 0;
    const unsigned char dot = c == '.' ? 1 : 0;
    const unsigned char plus = c == '+' ? 1 : 0;
    return (unsigned char) (letter | digit | dot | plus);
}

/** Past the run characters from p on. */
const char* skipRunCharacters (const char* p, const char* end) noexcept
{
    constexpr ptrdiff_t blockLength = 64; // fixed-length blocks, which the compiler vectorises

    for (; end - p >= blockLength; p += blockLength)
    {
        unsigned char inside = 1;

        for (ptrdiff_t i = 0; i < blockLength; ++i)
            inside &= isRunCharacter (p[i]);

        if (inside == 0)
            break;
    }

    while (p < end && isRunCharacter (*p) != 0)
        ++p;

    return p;
}

struct Run
{
    const char* start;
    size_t length;
};

std::vector<Run> findLongRuns (const char* p, const char* end, size_t minRunLength)
{
    std::vector<Run> runs;

    while (p < end)
    {
        const auto* close = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));

        if (close == nullptr)
            break;

        const auto* runStart = close + 1;
        p = skipRunCharacters (runStart, end);

        const auto length = (size_t) (p - runStart);

        if (p < end && *p == '<' && length > 0 && length >= minRunLength)
            runs.push_back ({ runStart, length });
    }

    return runs;
}

/** True when the text between the runs holds no stand-in mark and no reference but
    the five named ones, so that only stand-ins can put the mark into a text element. */
bool canHoldStandIns (const char* p, const char* end)
{
    if (std::memchr (p, standInMark, (size_t) (end - p)) != nullptr)
        return false;

    for (; (p = static_cast<const char*> (std::memchr (p, '&', (size_t) (end - p)))) != nullptr; ++p)
    {
        const auto rest = (size_t) (end - p - 1);
        const auto named = [p, rest] (const char* name)
        {
            const auto length = std::strlen (name);
            return rest >= length && std::memcmp (p + 1, name, length) == 0;
        };

        if (! (named ("amp;") || named ("lt;") || named ("gt;") || named ("quot;") || named ("apos;")))
            return false;
    }

    return true;
}

juce::String makeStandIn (size_t index)
{
    return juce::String::charToString (standInMark) + juce::String ((juce::uint64) index)
           + juce::String::charToString (standInMark);
}

/** A string holding a copy of the bytes (plain ASCII here), written straight into
    its buffer: JUCE's own constructors copy a character at a time. */
juce::String copyAsString (const char* start, size_t numBytes)
{
    juce::String result;
    result.preallocateBytes (numBytes + 1);
    auto* dest = result.getCharPointer().getAddress();
    adviseHugePages (dest, numBytes); // fresh memory, written once in full
    std::memcpy (dest, start, numBytes);
    dest[numBytes] = 0;
    return result;
}

std::unique_ptr<juce::XmlElement> parseWithJuce (const juce::String& text)
{
    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (false);
    return document.getDocumentElement();
}

/** The text elements holding exactly each run's stand-in, in run order; empty when
    any stand-in is missing, repeated or broken up. */
std::vector<juce::XmlElement*> findStandIns (juce::XmlElement& root, size_t numRuns)
{
    std::vector<juce::XmlElement*> found (numRuns, nullptr);
    std::vector<juce::XmlElement*> pending { &root };
    size_t numFound = 0;

    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        if (element->isTextElement())
        {
            const auto& text = element->getText();

            if (! text.containsChar (standInMark))
                continue;

            const auto index = (size_t) text.substring (1).getLargeIntValue();

            if (index >= numRuns || found[index] != nullptr || text != makeStandIn (index))
                return {};

            found[index] = element;
            ++numFound;
            continue;
        }

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return numFound == numRuns ? found : std::vector<juce::XmlElement*>();
}

/** The tree with the runs set aside, or null when that way does not apply. */
std::unique_ptr<juce::XmlElement> parseSettingRunsAside (const char* start, const char* end, const std::vector<Run>& runs)
{
    juce::MemoryOutputStream skeleton;
    const auto* keptFrom = start;

    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (! canHoldStandIns (keptFrom, runs[i].start))
            return nullptr;

        skeleton.write (keptFrom, (size_t) (runs[i].start - keptFrom));
        skeleton << makeStandIn (i);
        keptFrom = runs[i].start + runs[i].length;
    }

    if (! canHoldStandIns (keptFrom, end))
        return nullptr;

    skeleton.write (keptFrom, (size_t) (end - keptFrom));

    auto root = parseWithJuce (skeleton.toUTF8());

    if (root == nullptr)
        return nullptr;

    const auto standIns = findStandIns (*root, runs.size());

    if (standIns.empty())
        return nullptr;

    for (size_t i = 0; i < runs.size(); ++i)
        standIns[i]->setText (copyAsString (runs[i].start, runs[i].length));

    return root;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlDocument (const juce::String& text, size_t minRunLength)
{
    const auto* start = text.toRawUTF8();
    const auto* end = start + std::strlen (start);
    const auto runs = findLongRuns (start, end, minRunLength);

    if (! runs.empty())
        if (auto root = parseSettingRunsAside (start, end, runs))
            return root;

    return parseWithJuce (text);
}

/*
 * Keeps key and value pairs as alternating children of one XML element and converts the values to
 * and from text. Loading from a file passes its contents to the text loader, which replaces the
 * element only after every check has passed. Adding goes through one helper that appends two
 * children. Lookups by key share one linear search, while lookups by index compute the child's
 * position from the pair number.
 */
#include "core/properties/PlistDictionary.h"

#include "core/files/SxAtomicFile.h"
#include "core/properties/SxPropertySet.h"
#include "core/properties/SxXmlSanitiser.h"

namespace
{
/** The document-type declaration that saveToFile writes. */
const char* const propertyListDocumentType =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

/** A property-list file larger than this is not read. */
constexpr juce::int64 maxPlistFileBytes = 64 * 1024 * 1024;

constexpr size_t fileBufferSize = 32768;

juce::File resolvePath (const juce::String& path)
{
    // An absolute path is used as it stands; a relative one is taken from the working directory at
    // the time of the call.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// No trimming is done, so " 1" or "01" is neither true nor false.
bool isTrueText (const juce::String& text) { return text == "1" || text.equalsIgnoreCase ("true"); }
bool isFalseText (const juce::String& text) { return text == "0" || text.equalsIgnoreCase ("false"); }
} // namespace

//==============================================================================
PlistDictionary::PlistDictionary()
    : dictionary (std::make_unique<juce::XmlElement> ("dict"))
{
}

PlistDictionary::~PlistDictionary() = default;

bool PlistDictionary::loadFromText (const juce::String& text)
{
    const auto parsable = makeParsableXmlText (text);

    if (hasMalformedXmlReference (parsable))
        return false;

    juce::XmlDocument document (sanitiseXmlForParsing (parsable));
    const auto root = document.getDocumentElement();

    if (root == nullptr)
        return false;

    // Only the root and its direct children are considered; a "dict" nested deeper is not found.
    const juce::XmlElement* found = root->hasTagName ("dict") ? root.get() : root->getChildByName ("dict");

    if (found == nullptr)
        return false;

    // The element is copied because root owns it and is destroyed on return. Every failure returns
    // before this line, so the old dictionary survives.
    dictionary = std::make_unique<juce::XmlElement> (*found);
    return true;
}

bool PlistDictionary::loadFromFile (const juce::String& path)
{
    // Stored before any check, so getFilePath gives this path even when loading fails.
    filePath = path;
    const juce::File file = resolvePath (path);

    if (! file.existsAsFile() || file.getSize() > maxPlistFileBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    return loadFromText (in.readEntireStreamAsString());
}

bool PlistDictionary::saveToFile (const juce::String& path) const
{
    if (dictionary == nullptr)
        return false;

    juce::XmlElement::TextFormat format;
    format.dtd = propertyListDocumentType;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    // The dictionary is written as the root itself, a form loadFromText accepts directly.
    return writeFileAtomically (resolvePath (path), fileBufferSize, [&] (juce::OutputStream& out)
                                {
                                    dictionary->writeTo (out, format);
                                    return true; });
}

// Both children are appended together, since findValue takes the element after a match and
// getStringAt relies on values at odd positions.
void PlistDictionary::addPair (const juce::String& key, const juce::String& tag, const juce::String& text)
{
    if (dictionary == nullptr)
        return;

    dictionary->createNewChildElement ("key")->addTextElement (key);
    dictionary->createNewChildElement (tag)->addTextElement (text);
}

void PlistDictionary::addString (const juce::String& key, const juce::String& text) { addPair (key, "string", text); }
void PlistDictionary::addInteger (const juce::String& key, int value) { addPair (key, "integer", juce::String (value)); }
void PlistDictionary::addFloat (const juce::String& key, float value) { addPair (key, "float", formatPropertyFloat (value)); }
void PlistDictionary::addBool (const juce::String& key, bool value) { addPair (key, "bool", value ? "1" : "0"); }

// Returns the element after the match, whatever its tag. With children "a", "b", "b", "c",
// searching for "b" matches child 1, a value, and returns child 2. foundAt is written only on a
// match.
const juce::XmlElement* PlistDictionary::findValue (const juce::String& key, int startChild, int* foundAt) const
{
    if (dictionary == nullptr)
        return nullptr;

    // Keys and values alike are compared, as the format's readers always have.
    const int children = dictionary->getNumChildElements();

    // Stops one short of the end, because the last child has no element after it to return.
    for (int i = startChild; i + 1 < children; ++i)
    {
        if (dictionary->getChildElement (i)->getAllSubText() == key)
        {
            if (foundAt != nullptr)
                *foundAt = i;

            return dictionary->getChildElement (i + 1);
        }
    }

    return nullptr;
}

juce::String PlistDictionary::getString (const juce::String& key) const
{
    const auto* value = findValue (key);
    return value != nullptr ? value->getAllSubText() : juce::String();
}

int PlistDictionary::getInteger (const juce::String& key) const
{
    return getString (key).getIntValue();
}

float PlistDictionary::getFloat (const juce::String& key) const
{
    return getString (key).getFloatValue();
}

bool PlistDictionary::getBool (const juce::String& key) const
{
    int at = -1;

    // Each retry resumes just past the last match. For "on", "maybe", "on", "1", the match at 0
    // decides nothing, the search restarts at 1, matches at 2 and gives true.
    for (const auto* value = findValue (key, 0, &at); value != nullptr; value = findValue (key, at + 1, &at))
    {
        const auto text = value->getAllSubText();

        if (isTrueText (text))
            return true;

        if (isFalseText (text))
            return false;
    }

    return false;
}

int PlistDictionary::getNumPairs() const noexcept
{
    // The division drops an unpaired last child: five children count as two pairs.
    return dictionary != nullptr ? dictionary->getNumChildElements() / 2 : 0;
}

juce::String PlistDictionary::getStringAt (int index) const
{
    // This also covers a null dictionary, whose pair count is 0.
    if (index < 0 || index >= getNumPairs())
        return {};

    // Pair 1 has its key at child 2 and its value at child 3.
    return dictionary->getChildElement (2 * index + 1)->getAllSubText();
}

int PlistDictionary::getIntegerAt (int index) const { return getStringAt (index).getIntValue(); }
float PlistDictionary::getFloatAt (int index) const { return getStringAt (index).getFloatValue(); }
// Unlike getBool, this looks at one value only and never searches on.
bool PlistDictionary::getBoolAt (int index) const { return isTrueText (getStringAt (index)); }

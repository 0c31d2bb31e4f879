#pragma once

#include <juce_core/juce_core.h>

#include <memory>

//==============================================================================
/**
    A property list in the format of Apple's property-list DTD 1.0: one "dict" element
    whose children alternate between a "key" element and a typed value element
    ("string", "integer", "float", "bool"). The dictionary is kept as an XML element;
    the object remembers the file it was loaded from.

    Values are text: "integer" in decimal, "float" with six significant digits ("%g"),
    "bool" as "1" or "0". Adding never replaces: a key added twice is stored twice and
    the getters by key find the first.

    Reading ignores document type declarations and processing instructions (see
    sanitiseXmlForParsing): no entity is expanded and no file a declaration names is
    read. Not thread-safe: one owner at a time.
*/
class PlistDictionary
{
public:
    /** An empty dictionary with no file. */
    PlistDictionary();
    ~PlistDictionary();

    /** True while the dictionary holds its element. */
    bool isLoaded() const noexcept { return dictionary != nullptr; }

    /** Parses the text: a "dict" root becomes the dictionary, otherwise the root's first
        child tagged "dict". Returns false and keeps the current dictionary when the
        text is not XML (a malformed "&" reference among it) or holds no dictionary.
        Text that is not valid UTF-8 is repaired first (see makeValidUtf8). */
    bool loadFromText (const juce::String& text);

    /** Remembers the path; when the file exists, loads it as loadFromText does.
        Returns false, keeping the dictionary, when the file is missing, unreadable,
        larger than 64 MB or holds no dictionary. */
    bool loadFromFile (const juce::String& path);

    /** Writes the dictionary as the document's root with the property-list document
        type declaration, UTF-8, lines wrapped at 60. Returns false when the file
        cannot be written. */
    bool saveToFile (const juce::String& path) const;

    /** Appends a key element and a value element of the type. */
    void addString (const juce::String& key, const juce::String& text);
    void addInteger (const juce::String& key, int value);
    void addFloat (const juce::String& key, float value);
    void addBool (const juce::String& key, bool value);

    /** The text of the element after the first element whose text equals key; "" when
        there is none. */
    juce::String getString (const juce::String& key) const;
    /** The leading decimal integer of that text; 0 when the key is not found. */
    int getInteger (const juce::String& key) const;
    /** The decimal number of that text; 0 when the key is not found. */
    float getFloat (const juce::String& key) const;
    /** "1" or "true" (any case) give true, "0" or "false" false; any other text makes
        the search go on to a later occurrence of the key; false when none decides. */
    bool getBool (const juce::String& key) const;

    /** The same conversions of the value of pair index (0-based); "", 0 or false
        outside the dictionary. */
    juce::String getStringAt (int index) const;
    int getIntegerAt (int index) const;
    float getFloatAt (int index) const;
    /** True for "1" or "true", false for anything else. */
    bool getBoolAt (int index) const;

    /** The number of complete key and value pairs. */
    int getNumPairs() const noexcept;

    /** The file given to loadFromFile, or empty. */
    const juce::String& getFilePath() const noexcept { return filePath; }

    /** The dictionary element (null only when none could be made). */
    const juce::XmlElement* getDictionary() const noexcept { return dictionary.get(); }

private:
    void addPair (const juce::String& key, const juce::String& tag, const juce::String& text);
    const juce::XmlElement* findValue (const juce::String& key, int startChild = 0, int* foundAt = nullptr) const;

    std::unique_ptr<juce::XmlElement> dictionary;
    juce::String filePath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlistDictionary)
};

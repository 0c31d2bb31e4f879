#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/**
    The key/value store of settings, presets, layer and tool states, undo states and
    the resource archive's index.

    A juce::PropertySet with case-sensitive keys and text values, plus two lists of
    images (colour and single-channel), each filed under a path, and a list of named
    child sets. The pairs keep their insertion order; writing an existing key
    replaces its value in place.

    Forms: the byte form (writeToStream / readFromStream; propertySetToBytes and the
    property-set files in SxPropertySetFile.h) carries only the pairs; the plist XML
    form (createPlistXml / restoreFromPlistXml) also carries the images. No form
    carries the child sets.

    Threads: the base's re-entrant lock guards every pair operation, and the XML
    operations hold it throughout. The image and child lists are not locked: a set
    is filled and read by the thread that owns it.
*/
class SxPropertySet : public juce::PropertySet
{
public:
    //==============================================================================
    /** An empty set: no pairs, no images, no child sets. */
    SxPropertySet();

    /** Copies the pairs; shares the images (one more reference each) and copies
        their paths; copies the child sets deeply. */
    SxPropertySet (const SxPropertySet& other);

    /** Releases this set's images, then copies the other set as the copy
        constructor does and notifies propertyChanged. Self-assignment does nothing. */
    SxPropertySet& operator= (const SxPropertySet& other);

    /** Releases every listed image once. */
    ~SxPropertySet() override;

    //==============================================================================
    /** Lists the image under path and takes a reference to it. Nothing happens when
        the path is already listed (no reference is taken) or the image is null. */
    void addImage (SxImageRgbaBytes* image, const juce::String& path);

    /** Removes the first entry holding this very image and releases it once; an
        image that is not listed changes nothing. */
    void removeImage (SxImageRgbaBytes* image);

    /** The image filed under path, or null. No reference is added for the caller. */
    SxImageRgbaBytes* getImage (const juce::String& path) const;

    /** The same three operations on the single-channel images. */
    void addAlphaImage (SxImageAlphaByte* image, const juce::String& path);
    void removeAlphaImage (SxImageAlphaByte* image);
    SxImageAlphaByte* getAlphaImage (const juce::String& path) const;

    //==============================================================================
    /** Appends a deep copy of child under name; nothing happens when the name is
        already listed (the old child stays). */
    void addChildSet (const SxPropertySet& child, const juce::String& name);

    /** A copy of the child set listed under name, or an empty set. */
    SxPropertySet getChildSet (const juce::String& name) const;

    //==============================================================================
    /** The plist XML form: a "plist" element holding one "dict" of alternating "key"
        and "string" elements, with the images added as extra pairs
        ("propertyImageCount", "propertyImage" + i + "_data", "propertyPath" + i and
        their alpha counterparts). The set itself is not changed.
        Returns null when an image cannot be stored (a side above 32767 pixels or
        more pixels than an image may have). */
    std::unique_ptr<juce::XmlElement> createPlistXml() const;

    /** Replaces the pairs by those of a plist element (the first child element is the
        dictionary, its children alternate key and value, whatever their tags) and adds
        the images it carries, skipping paths already listed. The image keys are
        removed from the pairs; the count keys stay.
        Returns false when the element has no dictionary or an image entry is missing
        or damaged; whatever was readable is kept. */
    bool restoreFromPlistXml (const juce::XmlElement& element);

    //==============================================================================
    /** Writes the byte form of the pairs: a little-endian 32-bit count, then each
        key and value as UTF-8 followed by one zero byte. Returns false when the
        stream refuses a write. */
    bool writeToStream (juce::OutputStream& output) const;

    /** Reads a byte form and merges its pairs (existing keys take the read value;
        pairs with an empty key are dropped).
        Returns false for a damaged input: fewer than 4 bytes, a negative count, a key
        or value cut off by the end of the input, or an input that ends after fewer
        pairs than its count. The pairs read before the damage are kept. A seekable input is left just after the byte form. Text that
        is not valid UTF-8 is taken byte by byte as Latin-1, so it writes back intact. */
    bool readFromStream (juce::InputStream& input);

    //==============================================================================
    /** The pairs in their order, for reading from a const set (the base offers only a
        non-const accessor). Take getLock() while reading a set other threads change. */
    using juce::PropertySet::getAllProperties;
    const juce::StringPairArray& getAllProperties() const noexcept
    {
        return const_cast<SxPropertySet*> (this)->juce::PropertySet::getAllProperties();
    }

    //==============================================================================
    /** Colour images (one reference held each) and the paths at the same index. */
    juce::Array<SxImageRgbaBytes*> images;
    juce::StringArray imagePaths;

    /** Single-channel images (one reference held each) and their paths. */
    juce::Array<SxImageAlphaByte*> alphaImages;
    juce::StringArray alphaImagePaths;

    /** Named child sets (owned copies) and their names. */
    std::vector<SxPropertySet> childSets;
    juce::StringArray childSetNames;

private:
    void copyListsFrom (const SxPropertySet& other);
    void releaseLists();
    void storePair (const juce::String& key, const juce::String& value);

    template <typename ImageType>
    bool restoreImages (const char* countKey, const char* imageKey, const char* pathKey, juce::Array<ImageType*>& list, juce::StringArray& paths);

    JUCE_LEAK_DETECTOR (SxPropertySet)
};

//==============================================================================
// Typed values on any property set. Everything is stored as text through the
// base's setValue (replace or append, notifying when the text changed). Read them
// back with the base's getters: getIntValue reads the leading decimal integer (so
// "true" reads as 0), getBoolValue is true when that integer is not 0,
// getDoubleValue reads the decimal number. Threads: as the set's own operations.

/** Stores the text. */
void setPropertyString (juce::PropertySet& set, juce::String key, const juce::String& text);

/** Stores the decimal text ("-3"). */
void setPropertyInt (juce::PropertySet& set, juce::String key, int32_t value);

/** Stores the value with six significant digits in general notation, as printf's
    %g writes it in the C locale ("0.630236", "1e+06"). */
void setPropertyFloat (juce::PropertySet& set, juce::String key, float value);

/** Stores "1" or "0". */
void setPropertyBool (juce::PropertySet& set, juce::String key, bool value);

/** Stores a packed colour (alpha in byte 0, then red, green, blue) as four integer
    keys: key + ".r", ".g", ".b" (bytes 1, 2, 3) and ".a" (byte 0), in that order. */
void setPropertyColor (juce::PropertySet& set, juce::String key, uint32_t packedColour);

/** Reads the four keys of setPropertyColor; a missing key keeps the default's byte,
    and each value is cut to its low 8 bits. */
uint32_t getPropertyColor (const juce::PropertySet& set, juce::String key, uint32_t defaultColour);

/** Stores a nested set as its plist XML on one line (declaration, a blank, then the
    elements). Returns false, storing nothing, when the nested set's images cannot be
    stored (see SxPropertySet::createPlistXml). */
bool setPropertySetValue (juce::PropertySet& set, juce::String key, const SxPropertySet& nested);

/** A new set restored from the plist XML stored under key; empty when the key is
    missing or its value is not property-set XML. When succeeded is given it is set to
    false for a value that is present but unreadable or damaged. */
SxPropertySet getPropertySetValue (const juce::PropertySet& set, juce::String key, bool* succeeded = nullptr);

/** The six-significant-digit general-notation text of setPropertyFloat. */
juce::String formatPropertyFloat (double value);

/** The float a set gives back for what setPropertyFloat stored of value: what a saved
    and reloaded setting holds. Values that are not finite are returned as they are. */
float storedPropertyFloat (float value);

//==============================================================================
/** Parses property-set XML text. Returns null when the text is not XML, carries a
    document type declaration (which would let the parser expand entities or read
    other files) or a processing instruction other than the XML declaration (which
    can send JUCE's parser into an endless loop). Text that is not valid UTF-8 is
    repaired first (see makeValidUtf8). Any thread. */
std::unique_ptr<juce::XmlElement> parsePropertySetXml (const juce::String& text);

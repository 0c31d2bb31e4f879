/*
 * Saves and restores a set of text pairs together with its listed images, and provides typed
 * setters and getters for single values. There are two stored forms: a plist XML element, in which
 * images travel as extra pairs, and a byte form that holds the pairs alone. A set can be nested in
 * another as one XML string, and that text passes a markup check before it is parsed. Loaders keep
 * what they could read and report damage through their result. Each image list runs parallel to
 * its path list, and each entry owns one reference to its image.
 */
#include "core/properties/SxPropertySet.h"

#include "core/base/SxUtf8.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxXmlDocumentParser.h"
#include "core/properties/SxXmlSanitiser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
/** Values may be whole encoded images: read them with a large buffer and growth step. */
constexpr int byteFormBufferSize = 231072;

/** Passes a stream through and remembers the last byte it delivered, so the byte-form
    reader can tell a string ended by its zero byte from one cut off by the end. */
class LastByteTrackingStream : public juce::InputStream
{
public:
    explicit LastByteTrackingStream (juce::InputStream& s)
        : source (s) {}

    int read (void* dest, int numBytes) override
    {
        // An empty or failed read leaves lastByte alone, so it still holds the final byte once the
        // end has been reached.
        const auto numRead = source.read (dest, numBytes);

        if (numRead > 0)
            lastByte = static_cast<const char*> (dest)[numRead - 1];

        return numRead;
    }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source.setPosition (newPosition); }

    char lastByte = 0;

private:
    juce::InputStream& source;
};

template <typename ImageType>
int indexOfImage (const juce::Array<ImageType*>& list, const ImageType* image)
{
    // The cast is there because the list holds non-const pointers; the image is compared by
    // address and not touched.
    return list.indexOf (const_cast<ImageType*> (image));
}

template <typename ImageType>
void addListedImage (juce::Array<ImageType*>& list, juce::StringArray& paths, ImageType* image, const juce::String& path)
{
    jassert (image != nullptr); // a set lists images, not empty entries

    // The first image listed under a path stays. This return comes before retain(), so a refused
    // image keeps its reference count.
    if (image == nullptr || paths.contains (path))
        return;

    image->retain();
    list.add (image);
    paths.add (path);
}

template <typename ImageType>
void removeListedImage (juce::Array<ImageType*>& list, juce::StringArray& paths, ImageType* image)
{
    // Finds the first entry of the image. An image listed under two paths holds two references and
    // needs two calls to go completely.
    const auto index = indexOfImage (list, image);

    if (index < 0)
        return;

    list.remove (index);
    paths.remove (index);
    // Released last, when the list no longer holds a pointer that this call may leave dangling.
    image->release();
}

// Returns a borrowed pointer without adding a reference; a caller that keeps it beyond the set's
// own entry must retain it.
template <typename ImageType>
ImageType* findListedImage (const juce::Array<ImageType*>& list, const juce::StringArray& paths, const juce::String& path)
{
    const auto index = paths.indexOf (path);
    return index >= 0 ? list[index] : nullptr;
}

void addKeyValueElements (juce::XmlElement& dict, const juce::StringPairArray& pairs)
{
    for (int i = 0; i < pairs.size(); ++i)
    {
        dict.createNewChildElement ("key")->addTextElement (pairs.getAllKeys()[i]);
        // An empty value still gets its element. Without it the key and string elements would fall
        // out of step, and restoreFromPlistXml pairs them purely by position.
        auto* value = dict.createNewChildElement ("string");

        if (pairs.getAllValues()[i].isNotEmpty())
            value->addTextElement (pairs.getAllValues()[i]);
    }
}

juce::XmlElement* firstNonTextChild (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
}
} // namespace

//==============================================================================
SxPropertySet::SxPropertySet()
    : juce::PropertySet (false)
{
}

SxPropertySet::SxPropertySet (const SxPropertySet& other)
    : juce::PropertySet (other)
{
    copyListsFrom (other);
}

SxPropertySet& SxPropertySet::operator= (const SxPropertySet& other)
{
    // Without this test, self-assignment would empty the lists before copying them.
    if (this == &other)
        return *this;

    // The lists are replaced before the pairs, so whatever reacts to the notification of the base
    // assignment finds the new images and child sets in place.
    releaseLists();
    copyListsFrom (other);
    juce::PropertySet::operator= (other); // replaces the pairs and notifies
    return *this;
}

SxPropertySet::~SxPropertySet()
{
    releaseLists();
}

// Shares the images by taking one more reference per entry, and copies the child sets. The old
// lists are overwritten without being released, so they must be empty or already released when
// this is called.
void SxPropertySet::copyListsFrom (const SxPropertySet& other)
{
    for (auto* image : other.images)
        image->retain();

    for (auto* image : other.alphaImages)
        image->retain();

    images = other.images;
    imagePaths = other.imagePaths;
    alphaImages = other.alphaImages;
    alphaImagePaths = other.alphaImagePaths;
    childSets = other.childSets;
    childSetNames = other.childSetNames;
}

// Gives back one reference per entry, then clears the lists so that a second call has nothing to
// release twice.
void SxPropertySet::releaseLists()
{
    for (auto* image : images)
        image->release();

    for (auto* image : alphaImages)
        image->release();

    images.clear();
    imagePaths.clear();
    alphaImages.clear();
    alphaImagePaths.clear();
    childSets.clear();
    childSetNames.clear();
}

//==============================================================================
void SxPropertySet::addImage (SxImageRgbaBytes* image, const juce::String& path)
{
    addListedImage (images, imagePaths, image, path);
}

void SxPropertySet::removeImage (SxImageRgbaBytes* image)
{
    removeListedImage (images, imagePaths, image);
}

SxImageRgbaBytes* SxPropertySet::getImage (const juce::String& path) const
{
    return findListedImage (images, imagePaths, path);
}

void SxPropertySet::addAlphaImage (SxImageAlphaByte* image, const juce::String& path)
{
    addListedImage (alphaImages, alphaImagePaths, image, path);
}

void SxPropertySet::removeAlphaImage (SxImageAlphaByte* image)
{
    removeListedImage (alphaImages, alphaImagePaths, image);
}

SxImageAlphaByte* SxPropertySet::getAlphaImage (const juce::String& path) const
{
    return findListedImage (alphaImages, alphaImagePaths, path);
}

//==============================================================================
void SxPropertySet::addChildSet (const SxPropertySet& child, const juce::String& name)
{
    if (childSetNames.contains (name))
        return;

    // Stores a copy, so later changes to the caller's set do not reach this one.
    childSets.push_back (child);
    childSetNames.add (name);
}

SxPropertySet SxPropertySet::getChildSet (const juce::String& name) const
{
    const auto index = childSetNames.indexOf (name);
    // Returns a copy as well. An unknown name gives an empty set, which looks the same as a child
    // that is empty.
    return index >= 0 ? childSets[(size_t) index] : SxPropertySet();
}

//==============================================================================
void SxPropertySet::storePair (const juce::String& key, const juce::String& value)
{
    // Loading stores without a change notification; the loaders notify once if at all.
    const juce::ScopedLock sl (getLock());
    // A key stored twice keeps the later value at its first position.
    getAllProperties().set (key, value);
}

// Builds the plist from a working copy, so the set itself gains no image pairs. Two images give
// propertyImageCount = 2, then the data and path for index 0 and for index 1. Child sets are not
// written.
std::unique_ptr<juce::XmlElement> SxPropertySet::createPlistXml() const
{
    const juce::ScopedLock sl (getLock());

    // The images travel as extra pairs of a working copy, after the set's own pairs.
    juce::PropertySet working (*this);

    if (! images.isEmpty())
    {
        setPropertyInt (working, "propertyImageCount", images.size());

        for (int i = 0; i < images.size(); ++i)
        {
            // One image that cannot be saved abandons the whole document, so no caller receives a
            // plist whose count promises more images than it holds.
            if (! images[i]->saveToPropertySet (working, "propertyImage" + juce::String (i), false))
                return nullptr;

            setPropertyString (working, "propertyPath" + juce::String (i), imagePaths[i]);
        }
    }

    if (! alphaImages.isEmpty())
    {
        setPropertyInt (working, "propertyAlphaImageCount", alphaImages.size());

        for (int i = 0; i < alphaImages.size(); ++i)
        {
            if (! alphaImages[i]->saveToPropertySet (working, "propertyAlphaImage" + juce::String (i), false))
                return nullptr;

            setPropertyString (working, "propertyAlphaPath" + juce::String (i), alphaImagePaths[i]);
        }
    }

    auto plist = std::make_unique<juce::XmlElement> ("plist");
    addKeyValueElements (*plist->createNewChildElement ("dict"), working.getAllProperties());
    return plist;
}

// Turns the image pairs back into list entries and returns false on any damage, while still
// keeping the images that could be read.
template <typename ImageType>
bool SxPropertySet::restoreImages (const char* countKey, const char* imageKey, const char* pathKey, juce::Array<ImageType*>& list, juce::StringArray& paths)
{
    auto& pairs = getAllProperties();

    // Every image needs a pair of its own, so a count beyond the pairs is damage.
    const auto declared = pairs.getAllKeys().contains (countKey) ? pairs[countKey].getIntValue() : 0;
    // With 5 pairs and a declared count of 9, the loop runs 5 times and the result is false; a
    // count of -1 gives no rounds and also false. This bounds the work a damaged count can cause.
    const auto count = juce::jlimit (0, pairs.size(), declared);
    bool intact = declared == count;

    for (int i = 0; i < count; ++i)
    {
        const auto baseKey = imageKey + juce::String (i);
        const auto pathName = pathKey + juce::String (i);
        bool complete = false;
        auto image = ImageType::createFromPropertySet (*this, baseKey, false, &complete);
        // An image that was returned but is not complete is still listed below; it just makes the
        // result false.
        intact = intact && image != nullptr && complete;

        const auto path = pairs.getValue (pathName, {});

        // A second image for a path already listed is dropped with its smart pointer, and this
        // does not count as damage.
        if (image != nullptr && ! paths.contains (path))
        {
            // This is the smart pointer's release(), which hands the pointer over without lowering
            // the image's count, unlike release() on an image in releaseLists.
            list.add (image.release()); // the set keeps the new image's reference
            paths.add (path);
        }

        // Both pairs go even when the image could not be read, so the encoded data does not linger
        // among the ordinary values.
        pairs.remove (juce::StringRef (baseKey + "_data"));
        pairs.remove (juce::StringRef (pathName));
    }

    return intact;
}

bool SxPropertySet::restoreFromPlistXml (const juce::XmlElement& element)
{
    // The lock is recursive, so storePair can take it again while it is held here.
    const juce::ScopedLock sl (getLock());

    clear();

    // The first child element is taken as the dictionary whatever its tag name is.
    auto* dict = firstNonTextChild (element);

    if (dict != nullptr)
    {
        juce::Array<const juce::XmlElement*> entries;

        // Text between the elements, such as indentation, must be left out or it would shift the
        // pairing below.
        for (auto* child : dict->getChildIterator())
            if (! child->isTextElement())
                entries.add (child);

        // Entries are taken two at a time as key and value. With three entries, the third becomes
        // a key with an empty value.
        for (int i = 0; i < entries.size(); i += 2)
            storePair (entries[i]->getAllSubText(),
                       i + 1 < entries.size() ? entries[i + 1]->getAllSubText() : juce::String());
    }

    const auto imagesIntact = restoreImages ("propertyImageCount", "propertyImage", "propertyPath", images, imagePaths);
    const auto alphaIntact = restoreImages ("propertyAlphaImageCount", "propertyAlphaImage", "propertyAlphaPath", alphaImages, alphaImagePaths);

    // Notifies after the images have been restored, so a listener does not see their encoded
    // pairs.
    if (getAllProperties().size() > 0)
        propertyChanged();

    return dict != nullptr && imagesIntact && alphaIntact;
}

//==============================================================================
bool SxPropertySet::writeToStream (juce::OutputStream& output) const
{
    const juce::ScopedLock sl (getLock());
    const auto& pairs = getAllProperties();
    bool ok = output.writeInt (pairs.size());

    for (int i = 0; i < pairs.size() && ok; ++i)
        ok = output.writeString (pairs.getAllKeys()[i]) && output.writeString (pairs.getAllValues()[i]);

    return ok;
}

// Adds the stream's pairs to those already present, replacing values of equal keys, and sends no
// notification. False means the input was damaged or short; pairs read up to then stay.
bool SxPropertySet::readFromStream (juce::InputStream& input)
{
    const auto seekable = input.getTotalLength() >= 0;
    LastByteTrackingStream tracked (input);
    juce::BufferedInputStream in (tracked, byteFormBufferSize); // shrinks to a shorter input

    // The bytes are read directly because readInt returns 0 on short input, which would look like
    // a valid count of zero.
    char countBytes[4] = {};
    const auto haveCount = in.read (countBytes, 4) == 4;
    const auto count = haveCount ? (int) juce::ByteOrder::littleEndianInt (countBytes) : 0;
    bool intact = haveCount && count >= 0;

    for (int i = 0; i < count; ++i)
    {
        const auto keyStart = in.getPosition();
        const auto key = makeValidUtf8 (in.readString());

        // Even an empty string consumes its zero byte, so an unmoved position means the end of the
        // input. This also stops a hugely overstated count from looping on.
        if (in.getPosition() == keyStart)
        {
            intact = false; // the input ended on a pair boundary: fewer pairs than counted
            break;
        }

        // A key that reaches the end has no value, or was cut off itself.
        intact = intact && ! in.isExhausted();

        const auto valueStart = in.getPosition();
        const auto value = makeValidUtf8 (in.readString (byteFormBufferSize));
        // If input remains, the string must have stopped at a zero byte. If none remains, the
        // buffer has fetched everything and lastByte is the input's final byte. A value 1 cut off
        // before its zero is stored as 1, but the result is false.
        const auto valueTerminated = in.getPosition() > valueStart
                                     && (! in.isExhausted() || tracked.lastByte == 0);
        intact = intact && valueTerminated;

        if (key.isNotEmpty())
            storePair (key, value);
    }

    // The buffer reads ahead of what was used, so the caller's stream is moved back to just after
    // the last string taken. An input of unknown length stays wherever buffering left it.
    if (seekable)
        input.setPosition (in.getPosition());

    return intact;
}

//==============================================================================
juce::String formatPropertyFloat (double value)
{
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6);
    return juce::String (text, (size_t) (result.ptr - text));
}

// Gives the value a float will have after being saved and loaded, for instance 1234570 for
// 1234567. Infinities and NaN are returned as they are.
float storedPropertyFloat (float value)
{
    if (! std::isfinite (value))
        return value;

    // Read back as juce::PropertySet::getDoubleValue reads it.
    return (float) formatPropertyFloat ((double) value).getDoubleValue();
}

void setPropertyString (juce::PropertySet& set, juce::String key, const juce::String& text)
{
    set.setValue (key, text);
}

void setPropertyInt (juce::PropertySet& set, juce::String key, int32_t value)
{
    set.setValue (key, juce::String (value));
}

void setPropertyFloat (juce::PropertySet& set, juce::String key, float value)
{
    set.setValue (key, formatPropertyFloat ((double) value));
}

void setPropertyBool (juce::PropertySet& set, juce::String key, bool value)
{
    set.setValue (key, value ? "1" : "0");
}

// Blue is in the top byte, then green, red and alpha. For 0x112233ff this stores b = 17, g = 34, r
// = 51 and a = 255.
void setPropertyColor (juce::PropertySet& set, juce::String key, uint32_t packedColour)
{
    setPropertyInt (set, key + ".r", (int32_t) ((packedColour >> 8) & 0xff));
    setPropertyInt (set, key + ".g", (int32_t) ((packedColour >> 16) & 0xff));
    setPropertyInt (set, key + ".b", (int32_t) ((packedColour >> 24) & 0xff));
    setPropertyInt (set, key + ".a", (int32_t) (packedColour & 0xff));
}

uint32_t getPropertyColor (const juce::PropertySet& set, juce::String key, uint32_t defaultColour)
{
    const auto channel = [&] (const char* suffix, int shift)
    {
        const auto fallback = (int) ((defaultColour >> shift) & 0xff);
        // Each missing channel falls back on its own to that of the default colour. The mask keeps
        // a stored number from spilling into its neighbours: 300 becomes 44.
        return ((uint32_t) set.getIntValue (key + suffix, fallback) & 0xff) << shift;
    };

    return channel (".r", 8) | channel (".g", 16) | channel (".b", 24) | channel (".a", 0);
}

bool setPropertySetValue (juce::PropertySet& set, juce::String key, const SxPropertySet& nested)
{
    const auto xml = nested.createPlistXml();

    // On failure the key keeps its previous value.
    if (xml == nullptr)
        return false;

    set.setValue (key, xml->toString (juce::XmlElement::TextFormat().singleLine()));
    return true;
}

// A missing key counts as success and gives an empty set. Text that cannot be parsed gives an
// empty set and false; a damaged plist gives what could be restored and false.
SxPropertySet getPropertySetValue (const juce::PropertySet& set, juce::String key, bool* succeeded)
{
    SxPropertySet result;
    bool ok = true;

    if (set.containsKey (key))
    {
        const auto xml = parsePropertySetXml (set.getValue (key));
        ok = xml != nullptr && result.restoreFromPlistXml (*xml);
    }

    if (succeeded != nullptr)
        *succeeded = ok;

    return result;
}

//==============================================================================
namespace
{
/** True when the markup holds something property-set XML never does and JUCE's
    parser handles dangerously: a document type declaration (its entities are
    expanded without bound and may name files to read), a processing instruction
    after the XML declaration (followed by text inside an element, it sends the
    parser into an endless loop) or a malformed reference. */
bool hasRefusedMarkup (const juce::String& text)
{
    // Scanning bytes is enough, since the bytes of multi-byte UTF-8 characters are all above the
    // ASCII range and cannot match a markup character.
    const auto* start = text.toRawUTF8();
    const auto* end = start + std::strlen (start);
    const auto* p = start;

    // The declaration may come first, after blanks.
    while (p < end && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) *p))
        ++p;

    if (end - p >= 5 && std::memcmp (p, "<?xml", 5) == 0)
    {
        const auto* close = std::strstr (p, "?>");

        if (close == nullptr)
            return true;

        // Scanning resumes after the declaration, whose own opening would otherwise be refused as
        // a processing instruction.
        p = close + 2;
    }

    if (hasMalformedXmlReference (text))
        return true;

    // Looks at every remaining <, including those within comments and CDATA. A < inside a stored
    // value does not trip this, because JUCE writes it as an escaped reference.
    for (; (p = std::strchr (p, '<')) != nullptr; ++p)
    {
        if (end - p < 2)
            continue;

        if (p[1] == '?')
            return true;

        // The nine characters are the length of <!DOCTYPE, checked first so the comparison stays
        // inside the text. Letter case is ignored.
        if (end - p >= 9 && p[1] == '!' && strncasecmp (p + 2, "DOCTYPE", 7) == 0)
            return true;
    }

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parsePropertySetXml (const juce::String& text)
{
    // JUCE's parser can also step past the end of text that is not valid UTF-8.
    const auto validText = makeParsableXmlText (text);

    // The check and the parser must work on the same converted string, otherwise the parser could
    // meet markup that was not checked.
    if (hasRefusedMarkup (validText))
        return nullptr;

    return parseXmlDocument (validText);
}

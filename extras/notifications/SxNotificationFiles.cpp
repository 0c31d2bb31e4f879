/*
 * Reads what the notifications take from https answers and from files on disk, under fixed size
 * caps, and keeps the list of identifiers already handled. A download passes the address test in
 * fetchNotificationResource, then fetchWithoutRedirects and readCappedBody; its bytes go on to
 * decodeUtf8Text and readNotificationPlist, or to decodeNotificationPicture. The handled list is
 * not cached: it is read from disk again for each question and each change. Failures come back as
 * false, null or an empty result.
 */
#include "extras/notifications/SxNotificationFiles.h"

#include "core/files/SxAtomicFile.h"
#include "core/files/SxImageFileLoading.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxXmlSanitiser.h"

#include <limits>

bool isPermittedNotificationAddress (const juce::String& address)
{
    if (! address.startsWith ("https://") || address.length() <= 8)
        return false;

    // One comparison covers the blank (0x20) and the control characters below it; 0x7f is the one
    // control character above the printable ASCII range.
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7f)
            return false;

    return true;
}

bool fetchWithoutRedirects (const juce::URL& url, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    int status = 0;
    juce::StringPairArray headers;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (10000)
                             .withNumRedirectsToFollow (0)
                             .withStatusCode (&status)
                             .withResponseHeaders (&headers);
    const auto stream = url.createInputStream (options);

    // With no redirects followed, a 302 arrives here as the status itself and fails the test for
    // 200. The body is read only after both tests pass.
    return stream != nullptr && status == 200 && readCappedBody (*stream, headers, maxBytes, out);
}

bool readCappedBody (juce::InputStream& stream, const juce::StringPairArray& headers, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();

    // A declared length above the cap is refused before anything is read.
    const auto declared = headers.getValue ("Content-Length", {}).trim();

    // Up to 18 digits always fit a 64-bit integer, whose maximum has 19, so the length test must
    // come before the conversion. A missing header passes; "-5" or "12, 12" fails the digit test.
    if (declared.isNotEmpty() && (! declared.containsOnly ("0123456789") || declared.length() > 18 || declared.getLargeIntValue() > maxBytes))
        return false;

    // The stream's own reading of the length as well: JUCE's header list can miss the
    // first header line.
    const auto total = stream.getTotalLength();

    // An unknown length is -1 and passes here; the loop below then enforces the cap alone.
    if (total > maxBytes)
        return false;

    char buffer[16384];

    for (;;)
    {
        const int got = stream.read (buffer, (int) sizeof (buffer));

        if (got <= 0)
            break;

        // Tested before appending, so out never holds more than maxBytes. With a cap of 262144,
        // sixteen full reads of 16384 fit exactly and one byte more fails the whole body.
        if ((juce::int64) out.getSize() + got > maxBytes)
        {
            out.reset();
            return false;
        }

        out.append (buffer, (size_t) got);
    }

    // A body cut short of its declared length is not the document.
    if (total >= 0 && (juce::int64) out.getSize() != total)
    {
        out.reset();
        return false;
    }

    return true;
}

bool fetchNotificationResource (const juce::String& address, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    return isPermittedNotificationAddress (address) && fetchWithoutRedirects (juce::URL (address), maxBytes, out);
}

bool isValidNotificationIdentifier (const juce::String& identifier)
{
    const int length = identifier.length();
    return length >= 1 && length <= 64 && identifier.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
}

std::unique_ptr<SxPropertySet> readNotificationPlist (const juce::String& text)
{
    const auto xml = parsePropertySetXml (sanitiseXmlForParsing (text));

    if (xml == nullptr)
        return nullptr;

    const auto* dict = xml->getFirstChildElement();

    if (dict == nullptr)
        return nullptr;

    auto set = std::make_unique<SxPropertySet>();

    // Each round consumes two elements: key is moved onto its value, then the loop steps past it.
    // A last key without a value ends the reading, and the pairs before it are kept.
    for (auto* key = dict->getFirstChildElement(); key != nullptr; key = key->getNextElement())
    {
        auto* value = key->getNextElement();

        if (value == nullptr)
            break;

        set->setValue (key->getAllSubText(), value->getAllSubText());
        key = value;
    }

    return set;
}

juce::String readCappedTextFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return {};

    juce::MemoryBlock data;

    // The size is tested again after loading, because the file may have grown since the first
    // test.
    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() > maxBytes)
        return {};

    return decodeUtf8Text (data.getData(), data.getSize());
}

juce::String decodeUtf8Text (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);

    // The validity check takes the size as an int, so the limit must be tested before the cast.
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return {};

    return juce::String::fromUTF8 (text, (int) size);
}

juce::MemoryBlock readPictureFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (file.existsAsFile() && file.getSize() <= maxNotificationPictureBytes)
        if (! file.loadFileAsData (data) || (juce::int64) data.getSize() > maxNotificationPictureBytes)
            data.reset();

    return data;
}

juce::Image decodeNotificationPicture (const void* data, size_t size)
{
    juce::int64 width = 0, height = 0;

    // The size declared in the header is tested before decoding, because a small file can unfold
    // into a huge picture. The cap is on the product, 16777216: 8192 x 2048 passes, 8192 x 2049
    // does not.
    if (data == nullptr || size == 0 || (juce::int64) size > maxNotificationPictureBytes
        || ! readEncodedImageSize (data, size, width, height)
        || width <= 0 || height <= 0 || width * height > maxNotificationPicturePixels)
        return {};

    juce::MemoryInputStream input (data, size, false);

    if (auto* format = juce::ImageFileFormat::findImageFormatForStream (input))
    {
        // Recognising the format reads from the stream, while decoding has to start at the first
        // byte.
        input.setPosition (0);
        return format->decodeImage (input);
    }

    return {};
}

juce::File getReminderFolder()
{
    return getProductFolder().getChildFile ("RemindNotifications");
}

juce::File getHandledListFile()
{
    return getProductFolder().getChildFile ("Notifications").getChildFile ("notification.plist");
}

namespace
{
std::unique_ptr<SxPropertySet> readHandledList()
{
    return readNotificationPlist (readCappedTextFile (getHandledListFile(), maxNotificationFileBytes));
}
} // namespace

bool isIdentifierHandled (const juce::String& identifier)
{
    const auto list = readHandledList();
    return list != nullptr && identifier.isNotEmpty() && list->getBoolValue (identifier, false);
}

bool markIdentifierHandled (const juce::String& identifier)
{
    if (! isValidNotificationIdentifier (identifier))
        return false;

    // The existing list is loaded first so that its other identifiers survive the rewrite.
    auto list = readHandledList();

    if (list == nullptr)
        list = std::make_unique<SxPropertySet>();

    list->setValue (identifier, true);
    const auto xml = list->createPlistXml();
    const auto target = getHandledListFile();

    if (xml == nullptr || ! target.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    const auto text = xml->toString (format);
    // The first false selects UTF-8 rather than UTF-16, matching the encoding named in the XML
    // header.
    return writeFileAtomically (target, 16384, [&text] (juce::OutputStream& out)
                                { return out.writeText (text, false, false, nullptr); });
}

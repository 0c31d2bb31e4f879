#pragma once

#include "core/properties/SxPropertySet.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

//==============================================================================
// What the maker's notifications read from outside and keep on disk, with the limits
// that keep outside data from sizing anything by itself. Any thread unless stated.

/** The largest feed document read (bytes). */
constexpr juce::int64 maxNotificationFeedBytes = 256 * 1024;

/** The largest encoded picture read, from the network or a file (bytes). */
constexpr juce::int64 maxNotificationPictureBytes = 8 * 1024 * 1024;

/** The largest picture decoded (width x height). */
constexpr juce::int64 maxNotificationPicturePixels = 4096 * 4096;

/** The largest reminder or handled-list file read (bytes). */
constexpr juce::int64 maxNotificationFileBytes = 16 * 1024 * 1024;

/** The longest reminder "image" text decoded (base-64 characters). */
constexpr int maxReminderImageChars = (int) (maxNotificationPictureBytes / 3 * 4 + 32);

/** Reads what an address serves into out, at most maxBytes; false when it was refused,
    failed or was larger. May be called on a worker; shouldStop, when given, is polled
    while reading.
*/
using SxNotificationFetcher = std::function<bool (const juce::String& address, juce::int64 maxBytes, juce::MemoryBlock& out)>;

/** True for an address the notifications may fetch or open: "https://" followed by a
    host, with no blank or control character anywhere.
*/
bool isPermittedNotificationAddress (const juce::String& address);

/** GET of the address without following redirects: only an HTTP 200 answer is read, at
    most maxBytes (a larger Content-Length or body fails). Any scheme the GUI library
    opens; the https rule is fetchNotificationResource's. 10-second connection time-out.
*/
bool fetchWithoutRedirects (const juce::URL& url, juce::int64 maxBytes, juce::MemoryBlock& out);

/** Reads the body of an answer whose headers are given, at most maxBytes: a larger
    Content-Length (declared or known to the stream), a malformed one, a larger body or a
    body cut short of its known length fails and leaves out empty.
*/
bool readCappedBody (juce::InputStream& stream, const juce::StringPairArray& headers, juce::int64 maxBytes, juce::MemoryBlock& out);

/** The notifications' fetcher: refuses addresses isPermittedNotificationAddress refuses,
    then fetchWithoutRedirects.
*/
bool fetchNotificationResource (const juce::String& address, juce::int64 maxBytes, juce::MemoryBlock& out);

/** True when the identifier may name files: 1 to 64 characters of A-Z, a-z, 0-9, '_' and
    '-'. Notifications with any other identifier are never shown or recorded.
*/
bool isValidNotificationIdentifier (const juce::String& identifier);

/** Reads the pairs of property-set XML (a "plist" holding one "dict" of alternating key
    and value elements) after the XML sanitiser; images are not read. Null when the text
    is not such XML.
*/
std::unique_ptr<SxPropertySet> readNotificationPlist (const juce::String& text);

/** The file's text when it exists and holds at most maxBytes; empty otherwise. */
juce::String readCappedTextFile (const juce::File& file, juce::int64 maxBytes);

/** Text of downloaded or stored bytes, or an empty text when they are not well-formed
    UTF-8 (JUCE reads past the end of a cut multi-byte sequence). Any thread.
*/
juce::String decodeUtf8Text (const void* data, size_t size);

/** The bytes of a picture file of at most maxNotificationPictureBytes; empty otherwise. */
juce::MemoryBlock readPictureFile (const juce::File& file);

/** Decodes PNG, JPEG or GIF bytes whose header declares at most
    maxNotificationPicturePixels; a null image otherwise.
*/
juce::Image decodeNotificationPicture (const void* data, size_t size);

/** The folder of reminder files: the product folder's "RemindNotifications". */
juce::File getReminderFolder();

/** The handled list: the product folder's "Notifications/notification.plist". */
juce::File getHandledListFile();

/** Whether the handled list holds the identifier with a value whose integer reading is not
    0. An unreadable list counts as empty.
*/
bool isIdentifierHandled (const juce::String& identifier);

/** Adds the identifier with "1" to the handled list (an unreadable list starts empty) and
    writes it whole beside the old one, renamed over it (UTF-8, no document type, lines
    wrapped at 60). Nothing for an identifier isValidNotificationIdentifier refuses.
    Returns whether the list now holds it.
*/
bool markIdentifierHandled (const juce::String& identifier);

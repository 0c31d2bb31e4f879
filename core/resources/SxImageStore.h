#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
// The image store: images kept by name in SQLite databases in the product folder.
// Each database holds one table per image list, "(key TEXT PRIMARY KEY, value BLOB)",
// every value a PNG image with each byte combined with imageStoreScrambleKey.
//
// Every function opens the database, ensures the table, does its work and closes the
// connection again; nothing is kept between calls, so any thread may call them.
// Names are checked before they reach SQL or the file system: a table name must match
// [A-Za-z_][A-Za-z0-9_]* (it is also quoted as an identifier) and a database name must
// be one plain file name inside the product folder. Keys and values always travel as
// bound parameters, so any text is a valid key.
//
// Argument order: key first, then table, then database. Functions that can fail
// return a juce::Result; the readers return an empty result and, when asked, say why.

/** Every stored byte is combined with this one by exclusive or, so that the stored
    pictures are not browsable as loose PNG data; it protects nothing. */
inline constexpr uint8_t imageStoreScrambleKey = 0x5c;

/** True when the table name is allowed: [A-Za-z_][A-Za-z0-9_]*, at most 128 characters. */
bool isValidImageStoreTableName (const juce::String& table);

/** True when the database name is one plain file name: not empty, not "." or "..",
    without a slash, backslash or control character, at most 255 bytes. */
bool isValidImageStoreDatabaseName (const juce::String& database);

/** The database file in the product folder, or an empty string when the name is not
    allowed. */
juce::String getImageStorePath (const juce::String& database);

/** Every key of the table in the order the images were stored; the table is created
    when missing. Empty on failure (outcome tells why). */
juce::StringArray getImageStoreKeys (const juce::String& table, const juce::String& database, juce::Result* outcome = nullptr);

/** The number of keys of the table; 0 on failure. */
int countImageStoreKeys (const juce::String& table, const juce::String& database, juce::Result* outcome = nullptr);

/** The stored value of key, descrambled; an empty block when the key is missing (not
    a failure) or on failure. */
juce::MemoryBlock readImageStoreBlob (const juce::String& key, const juce::String& table, const juce::String& database, juce::Result* outcome = nullptr);

/** The value of key decoded by the GUI library's image formats; a null image when the
    key is missing, the value does not decode, or it claims a size the program does
    not decode. */
juce::Image readImageStoreImage (const juce::String& key, const juce::String& table, const juce::String& database);

/** A new colour image of key's value, owned by the caller; null when there is none. */
SxImageRgbaBytes* readImageStoreRgbaImage (const juce::String& key, const juce::String& table, const juce::String& database);

/** A new grey image ((R + G + B) / 3) of key's value, owned by the caller; null when
    there is none. */
SxImageAlphaByte* readImageStoreAlphaImage (const juce::String& key, const juce::String& table, const juce::String& database);

/** Stores a scrambled copy of the data under key. A key that is already stored keeps
    its first value and the result is a failure saying so. */
juce::Result writeImageStoreBlob (const void* data, size_t size, const juce::String& key, const juce::String& table, const juce::String& database);

/** Encodes the image as PNG and stores it under key (see writeImageStoreBlob). */
juce::Result writeImageStoreImage (const SxImageRgbaBytes& image, const juce::String& key, const juce::String& table, const juce::String& database);

/** Encodes the mask as an opaque grey PNG and stores it under key. */
juce::Result writeImageStoreAlphaImage (const SxImageAlphaByte& image, const juce::String& key, const juce::String& table, const juce::String& database);

/** Removes the row of key; removing a key that is not stored succeeds. */
juce::Result deleteImageStoreEntry (const juce::String& key, const juce::String& table, const juce::String& database);

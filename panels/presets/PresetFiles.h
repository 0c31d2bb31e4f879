#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

//==============================================================================
// The files of the preset strips: their order, the stored favourites and the thumbnail
// pictures read from outside files. Any thread unless said otherwise.

/** Compares two file names the way preset listings are ordered: both lower-cased, then
    byte by byte of their UTF-8 text; where both have a digit, the two runs of digits
    compare by numeric value and comparison goes on after them; where only one has a
    digit, that one sorts first; other bytes compare as signed 8-bit values (so non-ASCII
    text sorts before ASCII); a name that ends first sorts first. Returns < 0, 0 or > 0.
*/
int comparePresetFileNames (const juce::String& first, const juce::String& second);

/** Sorts files in ascending order of their file names (extension included) with
    comparePresetFileNames; files whose names compare equal keep their order.
*/
void sortPresetFiles (juce::Array<juce::File>& files);

/** The favourite preset names stored as text: trimmed at both ends, then every piece
    that a ";" follows, in text order. Text after the last ";" is not a name.
*/
std::vector<juce::String> parseFavouriteNames (const juce::String& stored);

/** The text that stores the names: each name followed by ";", concatenated. */
juce::String makeFavouriteText (const std::vector<juce::String>& names);

//==============================================================================
/** The most pixels a thumbnail may declare; larger pictures are not decoded. */
inline constexpr juce::int64 maxThumbnailPixels = (juce::int64) 4096 * 4096;

/** The most bytes read from a file for one thumbnail. */
inline constexpr juce::int64 maxThumbnailFileBytes = (juce::int64) 64 << 20;

/** Decodes an encoded PNG, JPEG or GIF picture whose header declares at most
    maxThumbnailPixels pixels. A null image for anything else: other formats, a header
    declaring more, or data that does not decode.
*/
juce::Image decodeThumbnailData (const void* data, size_t size);

/** Where the thumbnail of a "VER3" preset starts, read from the file's first 12 bytes
    (magic "VER3", then the offset as a 32-bit little-endian signed integer): the offset
    when it lies inside a file of fileSize bytes, nothing for another magic, a short
    header, or a negative or past-the-end offset.
*/
std::optional<juce::int64> findEmbeddedThumbnailOffset (const void* header, size_t headerSize, juce::int64 fileSize);

/** Where the settings of a preset's byte form end: the byte form at data (a 32-bit
    little-endian pair count, then each key and value as text ended by one zero byte)
    walked without building any text. Nothing for a negative count or a byte form cut off
    by the end of the data.
*/
std::optional<size_t> findByteFormEnd (const void* data, size_t size);

/** Whether a whole "VER3" file keeps the layout a writer gives it: the stored thumbnail
    offset is where the settings after the 12-byte header end, and offset + length is the
    file size. A file that does not is forged or damaged; nobody seeks to its thumbnail.
*/
bool hasConsistentVer3Layout (const void* fileData, size_t fileSize);

/** The thumbnail embedded in the bytes of a whole "VER3" preset: the picture from the
    stored offset to the end (at most maxThumbnailFileBytes), decoded with
    decodeThumbnailData; a null image when there is none or the layout is not consistent
    (hasConsistentVer3Layout).
*/
juce::Image extractEmbeddedThumbnail (const void* fileData, size_t fileSize);

/** The same, read from the file (at most maxThumbnailFileBytes plus the settings'
    share of it: a larger file gives no picture). A null image when the file does not
    open.
*/
juce::Image readEmbeddedThumbnail (const juce::File& presetFile);

/** A side thumbnail (the picture file beside a preset), decoded with
    decodeThumbnailData; a null image for a file larger than maxThumbnailFileBytes or one
    that does not open.
*/
juce::Image readSideThumbnail (const juce::File& pictureFile);

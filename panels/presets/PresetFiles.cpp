/*
 * Orders preset files, converts the favourites between stored text and names, and reads thumbnail
 * pictures under size limits. The bytes of a whole preset pass an offset check, a walk over the
 * settings and a layout check before the picture is decoded; a side picture goes from its file to
 * the same decoder. The functions keep no state between calls, and a picture that fails a check
 * comes back as a null image.
 */
#include "panels/presets/PresetFiles.h"

#include "core/files/SxImageFileLoading.h"

#include <algorithm>
#include <cstring>

namespace
{
bool isAsciiDigit (char c) noexcept { return c >= '0' && c <= '9'; }

juce::Image decodeWithinLimit (const juce::MemoryBlock& block)
{
    return decodeThumbnailData (block.getData(), block.getSize());
}
} // namespace

//==============================================================================
int comparePresetFileNames (const juce::String& first, const juce::String& second)
{
    const auto lowerA = first.toLowerCase(), lowerB = second.toLowerCase();
    const char* a = lowerA.toRawUTF8();
    const char* b = lowerB.toRawUTF8();

    for (;;)
    {
        if (*a == 0 || *b == 0)
            return *a == 0 ? (*b == 0 ? 0 : -1) : 1;

        const bool digitA = isAsciiDigit (*a), digitB = isAsciiDigit (*b);

        if (digitA && digitB)
        {
            // Values of any length: leading zeros carry none, then the longer run is the
            // larger number, and runs of one length compare digit by digit.
            const char* endA = a;
            const char* endB = b;

            while (isAsciiDigit (*endA))
                ++endA;

            while (isAsciiDigit (*endB))
                ++endB;

            // Stops at the last digit, so "000" keeps one zero and equals "0".
            while (a < endA - 1 && *a == '0')
                ++a;

            while (b < endB - 1 && *b == '0')
                ++b;

            // "Preset 9" sorts before "Preset 10" because the runs have 1 and 2 digits; no number
            // is built, so a long run cannot overflow.
            if (endA - a != endB - b)
                return endA - a < endB - b ? -1 : 1;

            for (; a < endA; ++a, ++b)
                if (*a != *b)
                    return *a < *b ? -1 : 1;

            // Both pointers now stand just after runs of equal value, so "a07b" and "a7c" are
            // decided by b and c.
            continue;
        }

        if (digitA != digitB)
            return digitA ? -1 : 1;

        // The first UTF-8 byte of "é" is 0xC3, which is -61 here and sorts before "a" at 97.
        const auto byteA = (signed char) *a, byteB = (signed char) *b;

        if (byteA != byteB)
            return byteA < byteB ? -1 : 1;

        ++a;
        ++b;
    }
}

void sortPresetFiles (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& x, const juce::File& y)
                      { return comparePresetFileNames (x.getFileName(), y.getFileName()) < 0; });
}

std::vector<juce::String> parseFavouriteNames (const juce::String& stored)
{
    std::vector<juce::String> names;
    const auto text = stored.trim();
    int start = 0;

    // "Warm;Cold;x" gives Warm (0 to 4) and Cold (5 to 9), then no ";" is found and x is left out.
    // Two ";" in a row give an empty name.
    for (int end = text.indexOfChar (';'); end >= 0; end = text.indexOfChar (start, ';'))
    {
        names.push_back (text.substring (start, end));
        start = end + 1;
    }

    return names;
}

juce::String makeFavouriteText (const std::vector<juce::String>& names)
{
    juce::String text;

    for (const auto& name : names)
        text << name << ";";

    // The last name carries its ";" too, because parseFavouriteNames drops a piece without one.
    return text;
}

//==============================================================================
juce::Image decodeThumbnailData (const void* data, size_t size)
{
    juce::int64 width = 0, height = 0;

    if (data == nullptr || size == 0 || ! readEncodedImageSize (data, size, width, height))
        return {};

    // Testing each side first keeps the product within 64 bits: both are then at most 2 to the
    // power 24. A picture of 8192 x 2048 just passes and one of 4097 x 4096 does not, and this is
    // settled from the header, before pixels are decoded.
    if (width <= 0 || height <= 0 || width > maxThumbnailPixels || height > maxThumbnailPixels || width * height > maxThumbnailPixels)
        return {};

    return juce::ImageFileFormat::loadFrom (data, size);
}

std::optional<juce::int64> findEmbeddedThumbnailOffset (const void* header, size_t headerSize, juce::int64 fileSize)
{
    if (header == nullptr || headerSize < 12 || std::memcmp (header, "VER3", 4) != 0)
        return std::nullopt;

    const auto* bytes = static_cast<const juce::uint8*> (header);
    // Passing through a signed 32-bit value makes the bytes FF FF FF FF read as -1, which is
    // rejected below, and not as 4294967295.
    const auto offset = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    // An offset equal to the file size fails as well, since no picture byte would follow it.
    if (offset < 0 || offset >= fileSize)
        return std::nullopt;

    return offset;
}

std::optional<size_t> findByteFormEnd (const void* data, size_t size)
{
    if (data == nullptr || size < 4)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);

    if (count < 0)
        return std::nullopt;

    size_t position = 4;

    // Two texts per pair, each ended by a zero byte.
    for (juce::int64 text = 0; text < (juce::int64) count * 2; ++text)
    {
        // position never exceeds size, so the searched length cannot wrap. A count larger than the
        // data can hold ends here at the first missing zero byte.
        const auto* end = static_cast<const char*> (std::memchr (bytes + position, 0, size - position));

        if (end == nullptr)
            return std::nullopt;

        // With one pair, "a" and "b", position goes from 4 to 6 to 8.
        position = (size_t) (end - bytes) + 1;
    }

    return position;
}

bool hasConsistentVer3Layout (const void* fileData, size_t fileSize)
{
    if (fileData == nullptr || fileSize < 12 || std::memcmp (fileData, "VER3", 4) != 0)
        return false;

    const auto* bytes = static_cast<const char*> (fileData);
    const auto offset = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto length = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 8);
    const auto settingsEnd = findByteFormEnd (bytes + 12, fileSize - 12);

    // A file without pairs has 4 bytes of settings, so its offset must be 16; with a picture
    // length of 10 the file must be 26 bytes long.
    return settingsEnd.has_value() && offset == 12 + (juce::int64) *settingsEnd && length >= 0
           && offset + length == (juce::int64) fileSize;
}

juce::Image extractEmbeddedThumbnail (const void* fileData, size_t fileSize)
{
    // A file whose picture length is 0 can have a consistent layout, but it stops here because its
    // offset equals the file size.
    const auto offset = findEmbeddedThumbnailOffset (fileData, fileSize, (juce::int64) fileSize);

    if (! offset.has_value() || ! hasConsistentVer3Layout (fileData, fileSize))
        return {};

    const auto length = std::min ((juce::int64) fileSize - *offset, maxThumbnailFileBytes);
    return decodeThumbnailData (static_cast<const char*> (fileData) + *offset, (size_t) length);
}

juce::Image readEmbeddedThumbnail (const juce::File& presetFile)
{
    juce::FileInputStream in (presetFile);

    if (in.failedToOpen())
        return {};

    // The whole file is read: the layout check walks the settings before the picture.
    const auto fileSize = in.getTotalLength();

    // The upper limit is 128 MiB and is tested before the block is filled.
    if (fileSize < 12 || fileSize > 2 * maxThumbnailFileBytes)
        return {};

    juce::MemoryBlock contents;

    if (in.readIntoMemoryBlock (contents, (size_t) fileSize) != (size_t) fileSize)
        return {};

    return extractEmbeddedThumbnail (contents.getData(), contents.getSize());
}

juce::Image readSideThumbnail (const juce::File& pictureFile)
{
    // Tested before loading, so an oversized file is not read into memory.
    if (pictureFile.getSize() > maxThumbnailFileBytes)
        return {};

    juce::MemoryBlock picture;

    if (! pictureFile.loadFileAsData (picture))
        return {};

    return decodeWithinLimit (picture);
}

/*
 * Saves a property set as a file and reads it back: a four-byte magic chooses between the plain
 * and the zlib body, and the set's own byte form supplies the pairs in both cases. Saving passes a
 * writer callback to the atomic file writer. Loading opens the file and goes through the same
 * stream reader that callers holding a stream can use directly.
 */
#include "core/properties/SxPropertySetFile.h"

#include "core/files/SxAtomicFile.h"
#include "core/files/SxZlibInputStream.h"

namespace
{
/** The magics, read and written as little-endian 32-bit integers. */
const auto plainMagic = (int) juce::ByteOrder::littleEndianInt ("PROP");
const auto compressedMagic = (int) juce::ByteOrder::littleEndianInt ("CPRP");

constexpr size_t fileBufferSize = 32768;
} // namespace

juce::MemoryBlock propertySetToBytes (const SxPropertySet& set)
{
    juce::MemoryOutputStream out (256);
    set.writeToStream (out);
    return out.getMemoryBlock();
}

bool savePropertySetFile (const SxPropertySet& set, const juce::File& target, bool compress)
{
    const auto writeFile = [&] (juce::OutputStream& out)
    {
        // writeInt puts the low byte first, so 0x50525043 lands in the file as the letters C, P,
        // R, P.
        if (! out.writeInt (compress ? compressedMagic : plainMagic))
            return false;

        if (! compress)
            return set.writeToStream (out);

        out.flush();
        juce::GZIPCompressorOutputStream zlib (out, 9); // window bits 0: the zlib format
        const auto written = set.writeToStream (zlib);
        zlib.flush(); // ends the zlib stream
        return written;
    };

    return writeFileAtomically (target, fileBufferSize, writeFile);
}

bool readPropertySetFile (juce::InputStream& input, SxPropertySet& set, juce::int64 maxContent)
{
    char magicBytes[4] = {};

    if (input.read (magicBytes, 4) != 4)
        return false;

    const auto magic = (int) juce::ByteOrder::littleEndianInt (magicBytes);

    // The magic is already consumed here, so either body starts at its pair count.
    if (magic != compressedMagic)
        return set.readFromStream (input);

    SxZlibInputStream zlib (input, maxContent);
    const auto pairsIntact = set.readFromStream (zlib);

    // The stream must also end intact (end marker and checksum) after the byte form.
    char rest[4096];

    // The pair reader stops after the last counted pair; draining the rest drives the decoder on
    // to the end marker and checksum.
    while (zlib.read (rest, (int) sizeof (rest)) > 0)
    {
    }

    return pairsIntact && zlib.isComplete();
}

std::unique_ptr<SxPropertySet> loadPropertySetFile (const juce::File& file, bool* succeeded)
{
    auto set = std::make_unique<SxPropertySet>();
    juce::FileInputStream in (file);
    // A file that did not open is not read, so its set stays empty.
    const auto ok = in.openedOk() && readPropertySetFile (in, *set);

    if (succeeded != nullptr)
        *succeeded = ok;

    return set;
}

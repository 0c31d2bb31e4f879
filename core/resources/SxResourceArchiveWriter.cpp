/*
 * Builds the archive in two passes over the same folder list. addEntry and setOptionText collect
 * data through getFolder; toMemoryBlock first works out where every entry will land and records it
 * in the index, then writes the bytes in that same order. The result is a 4-byte index position,
 * the entries, a 4-byte index size and the index. writeToFile calls toMemoryBlock and hands the
 * finished block to an atomic file write, so an oversized archive never touches the target.
 */
#include "core/resources/SxResourceArchiveWriter.h"

#include "core/files/SxAtomicFile.h"
#include "core/properties/SxPropertySet.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"

#include <limits>

SxResourceArchiveWriter::SxResourceArchiveWriter (int version)
    : binaryFileVersion (version)
{
}

// Finds the folder by exact name with a linear search, or appends it. The flag matters only for a
// new folder. The reference points into the vector, so use it before another folder is added.
SxResourceArchiveWriter::Folder& SxResourceArchiveWriter::getFolder (const juce::String& name, bool isOptionRecord)
{
    for (auto& folder : folders)
        if (folder.name == name)
            return folder;

    folders.push_back ({ name, {}, {}, {}, isOptionRecord });
    return folders.back();
}

void SxResourceArchiveWriter::addEntry (const juce::String& folder, const juce::String& storedName, const juce::MemoryBlock& data)
{
    auto& f = getFolder (folder, false);
    jassert (! f.isOptionRecord); // a folder cannot be both
    f.storedNames.add (storedName);
    f.entries.push_back (data);
}

void SxResourceArchiveWriter::setOptionText (const juce::String& folder, const juce::String& optionText)
{
    getFolder (folder + resourceOptionFolderSuffix, true).optionText = optionText;
}

juce::MemoryBlock SxResourceArchiveWriter::toMemoryBlock() const
{
    // Entries follow the 4-byte index position; the index comes last.
    juce::int64 position = 4;
    SxPropertySet index;
    setPropertyInt (index, "binaryFileVersion", binaryFileVersion);

    for (const auto& folder : folders)
    {
        if (folder.isOptionRecord)
        {
            setPropertyString (index, folder.name, folder.optionText);
            continue;
        }

        SxPropertySet record;
        setPropertyInt (record, "Count", (int) folder.entries.size());

        // With entries of 10 and 20 bytes in the first folder, Location0 is 4, Location1 is 14 and
        // the index position becomes 34.
        for (size_t j = 0; j < folder.entries.size(); ++j)
        {
            const juce::String suffix ((int) j);
            setPropertyString (record, "Name" + suffix, folder.storedNames[(int) j]);
            setPropertyInt (record, "Location" + suffix, (int32_t) position);
            setPropertyInt (record, "Size" + suffix, (int32_t) folder.entries[j].getSize());
            position += (juce::int64) folder.entries[j].getSize();

            if (position > std::numeric_limits<int32_t>::max())
                return {};
        }

        setPropertySetValue (index, folder.name, record);
    }

    juce::MemoryOutputStream indexBytes;
    index.writeToStream (indexBytes);

    // The extra 4 is the index size field; the index itself must also end within the 32-bit range.
    if (position + 4 + (juce::int64) indexBytes.getDataSize() > std::numeric_limits<int32_t>::max())
        return {};

    juce::MemoryOutputStream out;
    out.writeInt ((int) position);

    for (const auto& folder : folders)
    {
        for (const auto& entry : folder.entries)
        {
            if (binaryFileVersion > 0)
            {
                // Works on a copy, so the stored entries stay plain and this const method can run
                // again. XOR keeps the length, so the recorded sizes and locations still hold.
                juce::MemoryBlock scrambled (entry);
                auto* bytes = static_cast<uint8_t*> (scrambled.getData());

                for (size_t i = 0; i < scrambled.getSize(); ++i)
                    bytes[i] ^= resourceArchiveScrambleKey;

                out.write (scrambled.getData(), scrambled.getSize());
            }
            else
            {
                out.write (entry.getData(), entry.getSize());
            }
        }
    }

    jassert (out.getPosition() == position);
    out.writeInt ((int) indexBytes.getDataSize());
    out.write (indexBytes.getData(), indexBytes.getDataSize());
    return out.getMemoryBlock();
}

juce::Result SxResourceArchiveWriter::writeToFile (const juce::File& target) const
{
    const auto bytes = toMemoryBlock();

    // Even an archive without folders holds two 4-byte integers, so an empty block can only mean
    // the size limit was hit.
    if (bytes.isEmpty())
        return juce::Result::fail ("The archive is too large for its 32-bit positions");

    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("Cannot create the folder " + target.getParentDirectory().getFullPathName());

    const auto written = writeFileAtomically (target, 65536, [&] (juce::OutputStream& out)
                                              { return out.write (bytes.getData(), bytes.getSize()); });

    return written ? juce::Result::ok() : juce::Result::fail ("Cannot write " + target.getFullPathName());
}

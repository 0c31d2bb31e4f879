// The resource archive's index and entry reader: any bytes as an archive must give
// records whose entries are read only from inside the archive, never crash, and
// never let the index's numbers size an allocation beyond the archive.

#include "core/resources/SxResourceArchive.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream archive (data, size, false);
    SxResourceArchiveIndex index;
    index.read (archive);

    for (const auto& record : index.getRecords())
    {
        index.getEntryCount (record.name);
        index.getEntryNames (record.name, false);

        for (const auto& name : index.getEntryNames (record.name, true))
        {
            juce::MemoryBlock block;

            if (index.appendEntry (archive, record.name, name, block) && block.getSize() > size)
                __builtin_trap(); // an entry can never be larger than the archive
        }

        const auto folder = record.name.upToLastOccurrenceOf ("_optionData", false, false);
        index.getOption (folder, record.optionText.upToFirstOccurrenceOf (" ", false, false));
        index.getOption (folder, "limestone_t");
    }

    return 0;
}

/*
 * Reads named entries out of a single archive file and hands them on as bytes, option tokens or
 * decoded images. The index class parses the table of folders from a stream and checks positions
 * against the stream's length before reading. Around it, the free functions share one lock-guarded
 * state holding the chosen file, its index and a generation number. A lookup loads the index if
 * needed, copies the entry's position under the lock, then reads the bytes through its own file
 * stream. Cached images are keyed by generation, so switching archives leaves earlier pointers
 * valid.
 */
#include "core/resources/SxResourceArchive.h"
#include "core/base/SxJoiningThread.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageCaches.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "core/properties/SxXmlSanitiser.h"
#include "core/resources/SxResourceNames.h"

#include <memory>
#include <mutex>

//==============================================================================
juce::String getResourceEntryFileName (const juce::String& storedName)
{
    // A name without a backslash is kept whole, and only the last extension goes: "Maps\\a.b.png"
    // gives "a.b". A forward slash does not separate folders here.
    const auto fileName = storedName.fromLastOccurrenceOf ("\\", false, false);
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

static bool entryMatches (const juce::String& storedName, const juce::String& name)
{
    // "Textures\\Paper.jpg" is found by that full text or by "Paper", but not by "Paper.jpg",
    // because the shortened form has lost both its folder and its extension.
    return storedName == name || getResourceEntryFileName (storedName) == name;
}

static SxResourceArchiveRecord parseRecord (const juce::String& name, const juce::String& value)
{
    SxResourceArchiveRecord record;
    record.name = name;

    if (const auto xml = parsePropertySetXml (sanitiseXmlForParsing (value)))
    {
        SxPropertySet folder;
        folder.restoreFromPlistXml (*xml);

        // Every entry takes pairs of its own, so a count above the number of pairs
        // can only come from a damaged index; it must not size the lists.
        const int pairs = folder.getAllProperties().size();
        record.count = juce::jlimit (0, pairs, folder.getIntValue ("Count", 0));

        // A missing pair still adds an element to its list, so the three lists stay equally long
        // and index j means the same entry in each of them. findEntry relies on this.
        for (int j = 0; j < record.count; ++j)
        {
            const juce::String suffix (j);
            record.entryNames.add (folder.getValue ("Name" + suffix));
            record.locations.push_back (folder.getIntValue ("Location" + suffix, 0));
            record.sizes.push_back (folder.getIntValue ("Size" + suffix, 0));
        }
    }
    else
    {
        // Any value that does not parse as XML ends up here with a count of 0, so entry lookups
        // pass over the record and only getOption uses its text.
        record.optionText = value;
    }

    return record;
}

bool SxResourceArchiveIndex::read (juce::InputStream& archive)
{
    // Clearing first means that every early return below leaves an index without records and with
    // version 0.
    clear();
    archiveLength = archive.getTotalLength();

    // Eight bytes are the least an archive can have: four for the index position and four for the
    // index length.
    if (archiveLength < 8 || ! archive.setPosition (0))
        return false;

    const int position = archive.readInt();

    // A position below 4 would overlap the position field itself. The sum is made in 64 bits
    // because a position near the largest int would overflow when 4 is added.
    if (position < 4 || (juce::int64) position + 4 > archiveLength || ! archive.setPosition (position))
        return false;

    const int length = archive.readInt();

    // With position 100 and length 50 the file must have at least 154 bytes. Checking this before
    // the read keeps a false length from sizing the block.
    if (length < 0 || length > maxResourceArchiveIndexBytes || (juce::int64) position + 4 + length > archiveLength)
        return false;

    juce::MemoryBlock indexBytes;

    if (archive.readIntoMemoryBlock (indexBytes, length) != (size_t) length)
        return false;

    // A damaged byte form still yields the pairs before the damage; they are used.
    SxPropertySet index;
    // The stream refers to indexBytes without copying it, so the block has to outlive the stream.
    juce::MemoryInputStream indexStream (indexBytes, false);
    index.readFromStream (indexStream);

    binaryFileVersion = index.getIntValue ("binaryFileVersion", 0);
    const auto& pairs = index.getAllProperties();

    // Every pair becomes a record, including "binaryFileVersion" itself, so the record list can
    // hold more than real folders.
    for (int i = 0; i < pairs.size(); ++i)
        records.push_back (parseRecord (pairs.getAllKeys()[i], pairs.getAllValues()[i]));

    return true;
}

void SxResourceArchiveIndex::clear()
{
    records.clear();
    binaryFileVersion = 0;
    archiveLength = 0;
}

bool SxResourceArchiveIndex::findEntry (const juce::String& folder, const juce::String& name, int& location, int& size) const
{
    // A record of the right name without a matching entry does not end the search; a later record
    // of the same name is tried too. The outputs are written only on a match, and their values are
    // still unchecked until readEntryBytes sees them.
    for (const auto& record : records)
    {
        if (record.name != folder)
            continue;

        for (int j = 0; j < record.count; ++j)
        {
            if (entryMatches (record.entryNames[j], name))
            {
                location = record.locations[(size_t) j];
                size = record.sizes[(size_t) j];
                return true;
            }
        }
    }

    return false;
}

bool SxResourceArchiveIndex::readEntryBytes (juce::InputStream& archive, int location, int size, bool scrambled, juce::MemoryBlock& destination)
{
    // The index comes from disk: its numbers are checked against the file before
    // they size anything.
    if (location < 0 || size < 0 || (juce::int64) location + size > archive.getTotalLength()
        || ! archive.setPosition (location))
        return false;

    // The block may already hold data from the caller. The old size marks where the new bytes
    // begin and is what a short read restores.
    const size_t start = destination.getSize();
    destination.setSize (start + (size_t) size, false);
    auto* bytes = static_cast<uint8_t*> (destination.getData()) + start;

    if (archive.read (bytes, size) != size)
    {
        destination.setSize (start, false);
        return false;
    }

    // Only the bytes just appended are changed, never those the caller had before. Exclusive or
    // undoes itself: a stored 0xe2 becomes 0xe2 ^ 0x6b = 0x89.
    if (scrambled)
        for (int i = 0; i < size; ++i)
            bytes[i] ^= resourceArchiveScrambleKey;

    return true;
}

bool SxResourceArchiveIndex::appendEntry (juce::InputStream& archive, const juce::String& folder, const juce::String& name, juce::MemoryBlock& destination) const
{
    int location = 0, size = 0;
    // The stream must be the archive this index was read from, since the positions mean nothing in
    // another file. The short circuit keeps readEntryBytes from running when nothing was found.
    return findEntry (folder, name, location, size)
           && readEntryBytes (archive, location, size, binaryFileVersion > 0, destination);
}

int SxResourceArchiveIndex::getEntryCount (const juce::String& folder) const
{
    // The first record of that name decides, whereas getEntryNames gathers from all of them, so
    // the two can differ if a name occurs twice.
    for (const auto& record : records)
        if (record.name == folder)
            return record.count;

    return 0;
}

juce::StringArray SxResourceArchiveIndex::getEntryNames (const juce::String& folder, bool keepNames) const
{
    juce::StringArray names;

    for (const auto& record : records)
        if (record.name == folder)
            for (const auto& stored : record.entryNames)
                names.add (keepNames ? stored : getResourceEntryFileName (stored));

    return names;
}

juce::String SxResourceArchiveIndex::getOption (const juce::String& folder, const juce::String& key) const
{
    const juce::String optionFolder = folder + resourceOptionFolderSuffix;

    for (const auto& record : records)
    {
        if (record.name != optionFolder)
            continue;

        juce::StringArray tokens;
        tokens.addTokens (record.optionText, " \t\r\n", "\"");

        // Every token is compared, not just every second one. With the text: size 20 title "Old
        // paper", the key title gives Old paper, and the key 20 gives title.
        for (int i = 0; i < tokens.size(); ++i)
            if (tokens[i].unquoted() == key)
                return tokens[i + 1].unquoted(); // past the end gives the empty text

        return {};
    }

    return {};
}

//==============================================================================
namespace
{
/** The program's archive: which file, and its index once loaded. */
struct ArchiveState
{
    // Guards every other member; functions ending in Locked expect the caller to hold it already.
    std::mutex lock;
    juce::File fileOverride;
    SxResourceArchiveIndex index;
    bool loaded = false;
    int generation = 0; // counts archive switches; cached images are kept per archive
};

ArchiveState& getArchiveState()
{
    static ArchiveState state;
    return state;
}

juce::File getArchiveFileLocked (const ArchiveState& state)
{
    // A default-constructed File stands for "no override", which is why setting an empty file
    // brings back the default archive.
    if (state.fileOverride != juce::File())
        return state.fileOverride;

    return juce::File::getSpecialLocation (juce::File::currentApplicationFile)
        .getParentDirectory()
        .getChildFile (getProductFolderName() + ".bin");
}

void loadIndexLocked (ArchiveState& state)
{
    state.index.clear();
    // Set even if the file cannot be opened, so a missing archive costs one attempt and not one
    // per lookup. Another attempt needs setResourceArchiveFile or readResourceArchiveIndex.
    state.loaded = true;
    juce::FileInputStream in (getArchiveFileLocked (state));

    if (in.openedOk())
        state.index.read (in);
}

/** Finds the entry under the lock, then reads it without holding the lock. */
bool appendArchiveEntry (const juce::String& folder, const juce::String& name, juce::MemoryBlock& destination)
{
    auto& state = getArchiveState();
    int location = 0, size = 0;
    bool scrambled = false;
    juce::File file;

    {
        const std::lock_guard<std::mutex> guard (state.lock);

        if (! state.loaded)
            loadIndexLocked (state);

        if (! state.index.findEntry (folder, name, location, size))
            return false;

        scrambled = state.index.getBinaryFileVersion() > 0;
        // The file is taken under the same lock as the position and the scramble flag. If another
        // archive is chosen after this block, the read below still uses values that belong
        // together.
        file = getArchiveFileLocked (state);
    }

    juce::FileInputStream in (file);
    return in.openedOk() && SxResourceArchiveIndex::readEntryBytes (in, location, size, scrambled, destination);
}

/** The start-up's worker that reads the index ahead of its first lookup. */
SxJoiningThread& archiveIndexRead()
{
    static SxJoiningThread read;
    return read;
}

template <typename Query>
auto queryIndex (Query&& query)
{
    // The query runs while the lock is held, and the mutex is not recursive, so a query must not
    // call anything that locks the state again. Results are returned by value, so no reference
    // into the index escapes the lock.
    auto& state = getArchiveState();
    const std::lock_guard<std::mutex> guard (state.lock);

    if (! state.loaded)
        loadIndexLocked (state);

    return query (state.index);
}

std::unique_ptr<SxImageRgbaBytes> loadRgba (const juce::String& folder, const juce::String& name)
{
    juce::MemoryBlock bytes;
    // A missing entry gives null without reaching the decoder.
    return appendArchiveEntry (folder, name, bytes) ? decodeImageRgba (bytes.getData(), bytes.getSize(), nullptr)
                                                    : nullptr;
}

std::unique_ptr<SxImageAlphaByte> loadAlpha (const juce::String& folder, const juce::String& name)
{
    juce::MemoryBlock bytes;
    return appendArchiveEntry (folder, name, bytes) ? decodeImageAlpha (bytes.getData(), bytes.getSize(), nullptr)
                                                    : nullptr;
}

/** The process-wide caches of archive images, created on first use and never
        cleared: their images stay valid for the life of the process. */
template <typename Cache>
struct ArchiveImageCache
{
    std::mutex lock; // makes look-up and insertion one step
    Cache cache;
};

template <typename Cache, typename Loader>
auto* findOrLoadCached (ArchiveImageCache<Cache>& holder, const juce::String& folder, const juce::String& name, Loader&& load)
{
    // Held through the load as well, so two threads asking for the same image decode it once; the
    // second waits and finds it cached. The order is this lock first, then the state's lock, and
    // it must stay so to avoid a deadlock.
    const std::lock_guard<std::mutex> guard (holder.lock);
    int generation = 0;

    {
        auto& state = getArchiveState();
        // Released before load is called, because loading takes the same lock in
        // appendArchiveEntry and would otherwise block itself.
        const std::lock_guard<std::mutex> stateGuard (state.lock);
        // In generation 2 the key is "2|Textures|Paper"; after a switch it is "3|Textures|Paper",
        // which misses and loads from the new archive.
        generation = state.generation;
    }

    // Images of an archive used before stay cached (callers may still hold them).
    const juce::String key = juce::String (generation) + "|" + folder + "|" + name;

    if (auto* cached = findCachedImage (holder.cache, key))
        return cached;

    auto image = load (folder, name);
    auto* result = image.get();

    // A failed load is not remembered, so the next request for that name tries again. The plain
    // pointer was taken before release hands the image over.
    if (result != nullptr)
        holder.cache.addImage (key, image.release());

    return result;
}
} // namespace

juce::File getResourceArchiveFile()
{
    auto& state = getArchiveState();
    const std::lock_guard<std::mutex> guard (state.lock);
    return getArchiveFileLocked (state);
}

void setResourceArchiveFile (const juce::File& archive)
{
    auto& state = getArchiveState();
    const std::lock_guard<std::mutex> guard (state.lock);
    state.fileOverride = archive;
    // Nothing is read here; clearing the flag makes the next lookup load the new archive's index.
    state.index.clear();
    state.loaded = false;
    ++state.generation;
}

bool readResourceArchiveIndex()
{
    auto& state = getArchiveState();
    const std::lock_guard<std::mutex> guard (state.lock);
    loadIndexLocked (state);
    // The file may have changed on disk under the same path, so images cached earlier must no
    // longer match new requests.
    ++state.generation;
    // An index that was read but holds no pairs also gives false.
    return ! state.index.getRecords().empty();
}

void startReadingResourceArchiveIndex()
{
    const auto archive = getResourceArchiveFile();

    // The path is captured by value because the worker can still be running after this function
    // has returned.
    archiveIndexRead().start ([archive]
                              {
                    auto& state = getArchiveState();
                    // Keeping the lock during the whole load is what makes a lookup wait. The
                    // generation stays as it is, since a first load does not switch archives.
                    const std::lock_guard<std::mutex> guard (state.lock);

                    // Another archive chosen meanwhile is read on its first lookup.
                    if (! state.loaded && getArchiveFileLocked (state) == archive)
                        loadIndexLocked (state); });
}

void waitForResourceArchiveIndexRead()
{
    archiveIndexRead().join();
}

bool readResourceEntry (const juce::String& folder, const juce::String& name, juce::HeapBlock<uint8_t>& data, int& length)
{
    juce::MemoryBlock bytes;

    if (! appendArchiveEntry (folder, name, bytes))
        return false;

    // At least one byte is allocated, so an entry of length 0 does not ask for an empty
    // allocation.
    data.malloc (juce::jmax ((size_t) 1, bytes.getSize()));
    bytes.copyTo (data.get(), 0, bytes.getSize());
    // The cast cannot lose anything: the block began empty and received one entry, whose size was
    // itself an int.
    length = (int) bytes.getSize();
    return true;
}

int getResourceArchiveEntryCount (const juce::String& folder)
{
    return queryIndex ([&] (const SxResourceArchiveIndex& index)
                       { return index.getEntryCount (folder); });
}

juce::StringArray getResourceArchiveEntryNames (const juce::String& folder, bool keepNames)
{
    return queryIndex ([&] (const SxResourceArchiveIndex& index)
                       { return index.getEntryNames (folder, keepNames); });
}

juce::Image loadResourceArchiveImage (const juce::String& folder, const juce::String& name)
{
    juce::MemoryBlock bytes;

    // The codecs refuse pictures larger than the program decodes.
    if (! appendArchiveEntry (folder, name, bytes))
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

SxImageRgbaBytes* loadResourceArchiveRgbaImage (const juce::String& folder, const juce::String& name)
{
    return loadRgba (folder, name).release();
}

SxImageAlphaByte* loadResourceArchiveAlphaImage (const juce::String& folder, const juce::String& name)
{
    return loadAlpha (folder, name).release();
}

SxImageRgbaBytes* getCachedResourceArchiveRgbaImage (const juce::String& folder, const juce::String& name)
{
    // Colour and grey images have separate holders, so the same folder and name can be cached in
    // both forms without their keys clashing.
    static ArchiveImageCache<SxColorImageCache> holder;
    return findOrLoadCached (holder, folder, name, loadRgba);
}

SxImageAlphaByte* getCachedResourceArchiveAlphaImage (const juce::String& folder, const juce::String& name)
{
    static ArchiveImageCache<SxGrayImageCache> holder;
    return findOrLoadCached (holder, folder, name, loadAlpha);
}

void appendResourceArchiveEntry (const juce::String& folder, const juce::String& name, juce::MemoryBlock& destination)
{
    // The result is dropped; a caller that needs to notice a missing entry can compare the block's
    // size before and after.
    appendArchiveEntry (folder, name, destination);
}

juce::String getResourceArchiveOption (const juce::String& folder, const juce::String& key)
{
    return queryIndex ([&] (const SxResourceArchiveIndex& index)
                       { return index.getOption (folder, key); });
}

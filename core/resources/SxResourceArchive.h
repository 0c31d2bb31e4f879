#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
// The resource archive: paper textures, crinkle maps and background papers kept in
// one file beside the executable (the product's short name + ".bin").
//
// Layout (little-endian): a signed 32-bit position P of the index; at P a signed
// 32-bit length L and L bytes of index, an SxPropertySet in byte form; entry data
// anywhere else. The index's pair "binaryFileVersion" says whether entries are
// scrambled (above 0); every other pair is a folder: its value is either the plist
// XML of a set holding "Count" and "Name"/"Location"/"Size" + j, or (for a folder
// named with resourceOptionFolderSuffix) a plain option text.

/** Every entry byte of an archive whose "binaryFileVersion" is above 0 is combined
    with this byte by exclusive or, by the archive generator and by the reader alike.
    It keeps the pictures from being browsed as loose files; it protects nothing. */
inline constexpr uint8_t resourceArchiveScrambleKey = 0x6b;

/** The largest index the reader accepts; an archive claiming more is treated as
    missing. */
inline constexpr int maxResourceArchiveIndexBytes = 64 * 1024 * 1024;

//==============================================================================
/** One folder of the archive's index. */
struct SxResourceArchiveRecord
{
    int count = 0; ///< number of entries (0 for an option record)
    juce::String name; ///< folder name
    juce::StringArray entryNames; ///< stored names, possibly with a folder part and extension
    std::vector<int> sizes; ///< entry lengths in bytes
    std::vector<int> locations; ///< entry positions in the archive file
    juce::String optionText; ///< the non-XML value of an option record, else empty
};

//==============================================================================
/**
    An archive's index, read from any seekable stream that holds the whole archive.
    The free functions below keep one of these for the archive file; tests and the
    fuzz target use it on memory. Not thread-safe: one owner at a time.
*/
class SxResourceArchiveIndex
{
public:
    /** Reads the index of the archive in the stream, replacing what was held. An index
        that does not parse leaves no records (every lookup then finds nothing).
        Returns true when an index was read. */
    bool read (juce::InputStream& archive);

    /** Forgets every record. */
    void clear();

    /** Finds the first entry of a record named folder whose stored name or file name
        (without folder part and extension) equals name; gives its position and length
        as the index states them. Returns false when there is none. */
    bool findEntry (const juce::String& folder, const juce::String& name, int& location, int& size) const;

    /** Appends size bytes from location of the archive to the block, unscrambled when
        scrambled is set. Returns false, appending nothing, unless every byte lies
        inside the archive. */
    static bool readEntryBytes (juce::InputStream& archive, int location, int size, bool scrambled, juce::MemoryBlock& destination);

    /** Appends the bytes of the first entry of a record named folder whose stored name
        or file name (without folder part and extension) equals name, unscrambled.
        Returns false, appending nothing, when there is no such entry or its bytes are
        not all inside the archive. */
    bool appendEntry (juce::InputStream& archive, const juce::String& folder, const juce::String& name, juce::MemoryBlock& destination) const;

    /** The entry count of the first record named folder; 0 when there is none. */
    int getEntryCount (const juce::String& folder) const;

    /** The entry names of every record named folder, in order: as stored with
        keepNames, else reduced to the file name without folder part and extension. */
    juce::StringArray getEntryNames (const juce::String& folder, bool keepNames) const;

    /** The token after the first token equal to key in the option text of the record
        named folder + "_optionData"; empty when there is none. */
    juce::String getOption (const juce::String& folder, const juce::String& key) const;

    /** The folders, in the index's order. */
    const std::vector<SxResourceArchiveRecord>& getRecords() const noexcept { return records; }

    /** The index's "binaryFileVersion"; above 0 means scrambled entries. */
    int getBinaryFileVersion() const noexcept { return binaryFileVersion; }

private:
    std::vector<SxResourceArchiveRecord> records;
    int binaryFileVersion = 0;
    juce::int64 archiveLength = 0;
};

/** The stored entry name reduced to its file name: the text after the last backslash,
    up to its last full stop ("Textures\\PaperTexture_01.jpg" gives "PaperTexture_01"). */
juce::String getResourceEntryFileName (const juce::String& storedName);

//==============================================================================
// The program's archive. Each operation loads the index on first use. The index is
// held behind a lock and entries are read through a new file stream each time, so
// every function may be called from any thread (the render workers load textures
// while the message thread fills image lists).

/** The archive file: beside the executable, named after the product ("Vantroke.bin"),
    unless setResourceArchiveFile chose another. */
juce::File getResourceArchiveFile();

/** Makes the functions below read another archive file (tests, tools) and forgets
    the loaded index; an empty file returns to the default. Any thread. */
void setResourceArchiveFile (const juce::File& archive);

/** Reads the archive's index again, replacing the held one. A missing or damaged
    archive leaves no folders. Returns true when an index was read. Any thread. */
bool readResourceArchiveIndex();

/** Starts reading the archive's index on a worker, so the first lookup finds it ready; a
    lookup made meanwhile waits for it. An earlier read is waited for first; once the index
    is loaded (or another archive was chosen) the worker reads nothing. The archive's path
    is worked out on the calling thread first: finding the executable asks the dynamic
    loader, whose lock a library load on another thread may hold for a long time.
    Message thread, at start-up.
*/
void startReadingResourceArchiveIndex();

/** Returns once a read started by startReadingResourceArchiveIndex has ended (at once
    when none runs). Message thread.
*/
void waitForResourceArchiveIndexRead();

/** The unscrambled bytes of the entry (see SxResourceArchiveIndex::appendEntry) in a
    new block with its length. When there is no such entry, both outputs keep what
    the caller put there and the result is false. Any thread. */
bool readResourceEntry (const juce::String& folder, const juce::String& name, juce::HeapBlock<uint8_t>& data, int& length);

/** The entry count of the first record named folder; 0 when there is none. Any thread. */
int getResourceArchiveEntryCount (const juce::String& folder);

/** The entry names of every record named folder, as stored (keepNames) or reduced to
    file names without folder part and extension; empty when there is none. Any thread. */
juce::StringArray getResourceArchiveEntryNames (const juce::String& folder, bool keepNames);

/** The entry decoded with the GUI library's image formats; a null image when it is
    missing, does not decode or claims a size the program does not decode. Any thread. */
juce::Image loadResourceArchiveImage (const juce::String& folder, const juce::String& name);

/** A new colour image of the entry, owned by the caller; null when there is none. */
SxImageRgbaBytes* loadResourceArchiveRgbaImage (const juce::String& folder, const juce::String& name);

/** A new grey image of the entry ((R + G + B) / 3), owned by the caller; null when
    there is none. */
SxImageAlphaByte* loadResourceArchiveAlphaImage (const juce::String& folder, const juce::String& name);

/** As loadResourceArchiveRgbaImage through a process-wide cache keyed by folder +
    name (per archive file: after setResourceArchiveFile or readResourceArchiveIndex the
    entries are decoded again); the cache owns the image and keeps it for the life of
    the process. */
SxImageRgbaBytes* getCachedResourceArchiveRgbaImage (const juce::String& folder, const juce::String& name);

/** As loadResourceArchiveAlphaImage through a process-wide cache; the cache owns it. */
SxImageAlphaByte* getCachedResourceArchiveAlphaImage (const juce::String& folder, const juce::String& name);

/** Appends the entry's unscrambled bytes to the block; nothing when it is missing.
    Any thread. */
void appendResourceArchiveEntry (const juce::String& folder, const juce::String& name, juce::MemoryBlock& destination);

/** The token that follows key in the option text of folder (split at white space,
    double-quoted phrases kept as one token without their quotes); empty when key is
    the last token, absent, or the folder has no option record. Any thread. */
juce::String getResourceArchiveOption (const juce::String& folder, const juce::String& key);

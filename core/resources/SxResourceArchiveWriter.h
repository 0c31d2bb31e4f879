#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/**
    Builds a resource archive (see SxResourceArchive.h) in memory: folders of named
    entries and option records, written with their index. The build's archive
    generator uses it, and so do the tests that need archives of their own.

    Folders appear in the index in the order they were first used. With a
    binaryFileVersion above 0 every entry byte is scrambled as the reader expects.
    Not thread-safe: one owner at a time.
*/
class SxResourceArchiveWriter
{
public:
    explicit SxResourceArchiveWriter (int binaryFileVersion = 1);

    /** Adds an entry to a folder under its stored name (which may carry a folder part
        and an extension, e.g. "Textures\\PaperTexture_01.jpg"). */
    void addEntry (const juce::String& folder, const juce::String& storedName, const juce::MemoryBlock& data);

    /** Sets the option text of a folder; it is stored under the folder's name followed
        by "_optionData". */
    void setOptionText (const juce::String& folder, const juce::String& optionText);

    /** The complete archive. Returns an empty block when the archive would not fit the
        format's signed 32-bit positions. */
    juce::MemoryBlock toMemoryBlock() const;

    /** Writes the archive beside the target and moves it over the target, so a failed
        write leaves the old file as it was. Returns an error message on failure. */
    juce::Result writeToFile (const juce::File& target) const;

private:
    struct Folder
    {
        juce::String name;
        juce::StringArray storedNames;
        std::vector<juce::MemoryBlock> entries;
        juce::String optionText;
        bool isOptionRecord = false;
    };

    Folder& getFolder (const juce::String& name, bool isOptionRecord);

    int binaryFileVersion;
    std::vector<Folder> folders;
};

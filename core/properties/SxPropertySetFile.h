#pragma once

#include "core/properties/SxPropertySet.h"

#include <juce_core/juce_core.h>

#include <memory>

//==============================================================================
// Property-set files: the four bytes "PROP" and the byte form of the pairs, or
// "CPRP" and a zlib stream (RFC 1950, level 9) of the byte form. Threads: the
// thread that owns the set.

/** The largest byte form read from a compressed file (a guard against streams that
    expand without bound). */
constexpr juce::int64 maxPropertySetFileContent = (juce::int64) 1 << 30;

/** The byte form of the set's pairs, exactly its length. */
juce::MemoryBlock propertySetToBytes (const SxPropertySet& set);

/** Writes a property-set file, compressed or plain. The file is written beside the
    target and renamed over it, so on failure (missing folder, full disk) the previous
    file stays as it was. Returns true when the target holds the new file. */
bool savePropertySetFile (const SxPropertySet& set, const juce::File& target, bool compress);

/** Reads a property-set file into a new set (never null). A file that cannot be
    opened gives an empty set; a damaged one gives the pairs read before the damage.
    When succeeded is given it tells whether the file was read intact. */
std::unique_ptr<SxPropertySet> loadPropertySetFile (const juce::File& file, bool* succeeded = nullptr);

/** Reads the contents of a property-set file (magic and body) from a stream and
    merges its pairs into set: "CPRP" is read compressed, any other four bytes as a
    plain byte form. A compressed body may expand to at most maxContent bytes.
    Returns false for a short, corrupt or oversized input; the pairs read before the
    damage are kept. */
bool readPropertySetFile (juce::InputStream& input, SxPropertySet& set, juce::int64 maxContent = maxPropertySetFileContent);

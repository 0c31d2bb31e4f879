#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

class SxPropertySet;

//==============================================================================
// The pieces the stored vector records (strokes, Bezier curves, selective masks) are
// saved and read with: nested property sets, little-endian binary blocks kept as
// JUCE's base-64 text, and numbers read defensively from outside data (projects,
// presets), so that no stored text can ask for an unbounded loop or allocation or
// carry an undefined conversion into the geometry. Any thread, on sets no other
// thread changes.

/** True when the value under key is property-set XML (a nested set); nested then
    holds its pairs (whatever part of it is readable). False, leaving nested empty,
    when the key is missing or holds something else (a block's text, say). */
bool readNestedPropertySet (const juce::PropertySet& set, const juce::String& key, SxPropertySet& nested);

/** The leading decimal integer of the text under key, as juce::PropertySet::getIntValue
    reads it, but saturated to the int range (JUCE's own reader overflows on long
    digit runs); defaultValue when the key is missing. */
int readStoredInt (const juce::PropertySet& set, const juce::String& key, int defaultValue);

/** The number under key as a float (possibly not finite); defaultValue when the key is
    missing. */
float readStoredFloat (const juce::PropertySet& set, const juce::String& key, float defaultValue);

/** readStoredFloat, with defaultValue also for a value that is not a finite float. */
float readFiniteFloat (const juce::PropertySet& set, const juce::String& key, float defaultValue);

/** A count from outside data made safe to loop over: a negative count gives 0, and the
    result is at most available (what the stored data can actually hold) and at most
    maximum. Computed in 64 bits. */
int limitStoredCount (int64_t count, int64_t available, int64_t maximum) noexcept;

/** The number of pairs in the set: the most entries a count stored in it can name. */
int64_t countStoredKeys (const juce::PropertySet& set);

/** True when every one of the count values is a finite float. */
bool allFinite (const float* values, int count) noexcept;

//==============================================================================
/** Writes bytes under key as the text of juce::MemoryBlock::toBase64Encoding. */
void writeStoredBlock (juce::PropertySet& set, const juce::String& key, const juce::MemoryBlock& block);

/** Decodes the base-64 text under key into block (its previous contents replaced).
    Truncated text gives the bytes present; text whose byte count exceeds maxBytes, or
    that is not such text at all, gives an empty block. */
void readStoredBlock (const juce::PropertySet& set, const juce::String& key, juce::MemoryBlock& block, size_t maxBytes);

/** Fills a block with little-endian 32-bit values: the block is sized to numWords
    words at the start, and writes beyond them are dropped. */
class SxBlockWriter
{
public:
    SxBlockWriter (juce::MemoryBlock& target, size_t numWords);

    void writeInt (int32_t value) noexcept;
    void writeFloat (float value) noexcept;

private:
    juce::MemoryBlock& block;
    size_t position = 0;
};

/** Reads little-endian 32-bit values from the start of a block. The caller checks
    how many remain before reading; reads past the end give 0. */
class SxBlockReader
{
public:
    explicit SxBlockReader (const juce::MemoryBlock& source) noexcept
        : data (static_cast<const uint8_t*> (source.getData())), size (source.getSize()) {}

    /** Whole 32-bit values left to read. */
    int64_t remainingWords() const noexcept { return (int64_t) ((size - position) / 4); }

    int32_t readInt() noexcept;
    float readFloat() noexcept;

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

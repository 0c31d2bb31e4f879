/*
 * Reads and writes numbers, nested property sets and binary blocks kept as text in a
 * juce::PropertySet. Writing runs from SxBlockWriter into a MemoryBlock and through
 * writeStoredBlock into the set; reading runs back through readStoredBlock and SxBlockReader,
 * which must take the 32-bit words in the order they were written, because the block holds no
 * tags. limitStoredCount and countStoredKeys bound a stored count by what the set or block can
 * hold.
 */
#include "core/geometry/SxVectorStorage.h"

#include "core/properties/SxBase64.h"
#include "core/properties/SxPropertySet.h"

#include <cmath>
#include <cstring>
#include <limits>

bool readNestedPropertySet (const juce::PropertySet& set, const juce::String& key, SxPropertySet& nested)
{
    // Cleared before the checks, so both early returns leave no pairs from an earlier read.
    nested.clear();

    if (! set.containsKey (key))
        return false;

    const auto xml = parsePropertySetXml (set.getValue (key));

    if (xml == nullptr)
        return false;

    nested.restoreFromPlistXml (*xml);
    return true;
}

int readStoredInt (const juce::PropertySet& set, const juce::String& key, int defaultValue)
{
    if (! set.containsKey (key))
        return defaultValue;

    const auto text = set.getValue (key);
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    int64_t value = 0;
    // One above the int maximum, so that -2147483648 is still reached; the same digits without the
    // sign are clamped to 2147483647 at the end.
    constexpr int64_t limit = (int64_t) std::numeric_limits<int>::max() + 1;

    // Capping after each digit keeps the next product near 2.1e10, far inside 64 bits, however
    // long the digit run is; text with no digits gives 0.
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        value = std::min (value * 10 + (c - '0'), limit);

    value = negative ? -value : value;
    return (int) juce::jlimit<int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

float readStoredFloat (const juce::PropertySet& set, const juce::String& key, float defaultValue)
{
    if (! set.containsKey (key))
        return defaultValue;

    return (float) set.getDoubleValue (key, (double) defaultValue);
}

float readFiniteFloat (const juce::PropertySet& set, const juce::String& key, float defaultValue)
{
    const float value = readStoredFloat (set, key, defaultValue);
    return std::isfinite (value) ? value : defaultValue;
}

int limitStoredCount (int64_t count, int64_t available, int64_t maximum) noexcept
{
    // The maximum with 0 is taken last, so a negative available or maximum also gives 0: (5, -1,
    // 10) becomes 0.
    return (int) std::max<int64_t> (0, std::min ({ count, available, maximum, (int64_t) std::numeric_limits<int>::max() }));
}

int64_t countStoredKeys (const juce::PropertySet& set)
{
    const juce::ScopedLock lock (set.getLock());
    return const_cast<juce::PropertySet&> (set).getAllProperties().size();
}

bool allFinite (const float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (values[i]))
            return false;

    return true;
}

//==============================================================================
void writeStoredBlock (juce::PropertySet& set, const juce::String& key, const juce::MemoryBlock& block)
{
    set.setValue (key, encodeJuceBase64 (block.getData(), block.getSize()));
}

void readStoredBlock (const juce::PropertySet& set, const juce::String& key, juce::MemoryBlock& block, size_t maxBytes)
{
    block.reset();

    if (set.containsKey (key))
        decodeJuceBase64 (set.getValue (key), block, maxBytes);
}

SxBlockWriter::SxBlockWriter (juce::MemoryBlock& target, size_t numWords)
    : block (target)
{
    block.setSize (numWords * 4, false);
}

void SxBlockWriter::writeInt (int32_t value) noexcept
{
    // position moves by 4 only after this test, so it never passes the size and the unsigned
    // subtraction cannot wrap.
    if (block.getSize() - position < 4)
        return;

    const auto bits = juce::ByteOrder::swapIfBigEndian ((uint32_t) value);
    std::memcpy (static_cast<uint8_t*> (block.getData()) + position, &bits, sizeof (bits));
    position += 4;
}

void SxBlockWriter::writeFloat (float value) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    writeInt ((int32_t) bits);
}

int32_t SxBlockReader::readInt() noexcept
{
    if (size - position < 4)
        return 0;

    const auto value = (int32_t) juce::ByteOrder::littleEndianInt (data + position);
    position += 4;
    return value;
}

float SxBlockReader::readFloat() noexcept
{
    const auto bits = (uint32_t) readInt();
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

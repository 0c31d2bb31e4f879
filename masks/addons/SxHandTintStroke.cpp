/*
 * Rescales, saves and loads a hand-tint stroke, adding mask colours, hue variance and per-point
 * diameters to what the base stroke handles. Saving puts the base keys and the added ones into one
 * nested property set stored under a single key. Loading takes that set apart again, base keys
 * first, because the diameter list falls back on the loaded line and diameter. Counts and colour
 * bytes from the stored data are bounded before use.
 */
#include "masks/addons/SxHandTintStroke.h"

#include "core/geometry/SxVectorStorage.h"
#include "core/properties/SxBase64.h"
#include "core/properties/SxPropertySet.h"

#include <algorithm>
#include <limits>

namespace
{
/** The largest diameter block read: a count and one value per storable point. */
constexpr size_t maxDiameterBlockBytes = 4 + 4 * (size_t) maxStoredPoints;

/** One colour byte from outside data: a value beyond the int range (read saturated)
    counts as missing; otherwise its low byte. */
uint32_t storedColourByte (const juce::PropertySet& set, const juce::String& key, int defaultValue)
{
    int value = readStoredInt (set, key, defaultValue);

    // Must come before the masking: a saturated maximum would otherwise pass as 255 and a
    // saturated minimum as 0. Other out-of-range values just wrap, so 300 gives 44.
    if (value == std::numeric_limits<int>::max() || value == std::numeric_limits<int>::min())
        value = defaultValue;

    return (uint32_t) value & 0xffu;
}

/** The packed colour (alpha lowest, then red, green, blue) from four keys under prefix. */
uint32_t readPackedColour (const juce::PropertySet& set, const juce::String& prefix, int defaultValue)
{
    // Red 1, green 2, blue 3 and alpha 255 pack to 0x030201ff; writePackedColour must take the
    // bytes from the same positions.
    return storedColourByte (set, prefix + ".alpha", defaultValue)
         | storedColourByte (set, prefix + ".red", defaultValue) << 8
         | storedColourByte (set, prefix + ".green", defaultValue) << 16
         | storedColourByte (set, prefix + ".blue", defaultValue) << 24;
}

void writePackedColour (juce::PropertySet& set, const juce::String& prefix, uint32_t colour)
{
    setPropertyInt (set, prefix + ".red", (int32_t) ((colour >> 8) & 0xff));
    setPropertyInt (set, prefix + ".green", (int32_t) ((colour >> 16) & 0xff));
    setPropertyInt (set, prefix + ".blue", (int32_t) ((colour >> 24) & 0xff));
    setPropertyInt (set, prefix + ".alpha", (int32_t) (colour & 0xff));
}

juce::String maskColourKey (size_t index)
{
    return "colorMaskColor" + juce::String ((juce::int64) index);
}
} // namespace

//==============================================================================
float SxHandTintStroke::rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize)
{
    if (! canRescaleBetween (newSize, oldSize))
        return mDiameter;

    // The base class knows nothing of this list, so it is scaled here. Going from 400 to 1600
    // pixels wide gives ratio 4, and a diameter of 12.5 becomes 50; height plays no part.
    const float widthRatio = newSize.x / oldSize.x;

    for (auto& d : brushDiameterList)
        d *= widthRatio;

    return SxStroke::rescale (newSize, oldSize);
}

void SxHandTintStroke::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    writeStrokeKeys (nested);
    setPropertyInt (nested, "count", (int32_t) colorMaskColors.size());

    for (size_t i = 0; i < colorMaskColors.size(); ++i)
        writePackedColour (nested, maskColourKey (i), colorMaskColors[i]);

    setPropertyFloat (nested, "hueVariance", hueVariance);

    juce::MemoryBlock block;
    // One word for the count plus one per diameter: three diameters make 4 words, 16 bytes.
    SxBlockWriter writer (block, 1 + brushDiameterList.size());
    writer.writeInt ((int32_t) brushDiameterList.size());

    for (const float d : brushDiameterList)
        writer.writeFloat (d);

    writeStoredBlock (nested, "brushDiameterList", block);
    setPropertySetValue (set, key, nested);
}

SxStroke::LoadResult SxHandTintStroke::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    SxPropertySet nested;

    if (! readNestedPropertySet (set, key, nested))
        return LoadResult::notStored;

    // On this return the mask colours, hue variance and diameters still hold their earlier values.
    if (! readStrokeKeys (nested))
        return LoadResult::unusable;

    hueVariance = readFiniteFloat (nested, "hueVariance", 0.0f);
    readMaskColours (nested);
    readDiameters (nested);
    return LoadResult::loaded;
}

void SxHandTintStroke::readMaskColours (const SxPropertySet& nested)
{
    colorMaskColors.clear();
    // The stored count is limited before the reserve, so a huge number can't force a huge
    // allocation. A colour whose keys are missing reads as 0.
    const int count = limitStoredCount (readStoredInt (nested, "count", 0), countStoredKeys (nested), maxStoredPoints);
    colorMaskColors.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
        colorMaskColors.push_back (readPackedColour (nested, maskColourKey ((size_t) i), 0));
}

void SxHandTintStroke::readDiameters (const SxPropertySet& nested)
{
    brushDiameterList.clear();
    const juce::String text = nested.getValue ("brushDiameterList");

    if (text.isEmpty())
    {
        brushDiameterList.assign (mLine.size(), mDiameter);
        return;
    }

    juce::MemoryBlock block;
    decodeJuceBase64 (text, block, maxDiameterBlockBytes); // a truncated block keeps the bytes present
    SxBlockReader reader (block);
    const int32_t stored = reader.readInt();

    // Values past the block's end read 0, but only as far as the line reaches.
    const int64_t present = reader.remainingWords();
    // The count word is already consumed, so present covers diameters only. With a stored count of
    // 10, 4 values in the block and 6 points, n is 6 and the last two read 0. A stored count of 3
    // stays 3, leaving the list shorter than the line.
    const int n = limitStoredCount (stored, std::max (present, (int64_t) mLine.size()), maxStoredPoints);
    brushDiameterList.reserve ((size_t) n);

    for (int i = 0; i < n; ++i)
        brushDiameterList.push_back (reader.readFloat());
}

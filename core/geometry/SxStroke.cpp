/*
 * Stores strokes and their point lists in property sets, reads them back and scales them between
 * image sizes. A stroke becomes a nested set whose point list goes through savePointVector;
 * loading unpacks that set, checks the diameter, then lets loadPointVector tell the stored forms
 * apart. Counts from storage are limited before they drive a loop, and points with non-finite
 * values are dropped. writeStrokeKeys and readStrokeKeys must agree on key names and colour
 * packing.
 */
#include "core/geometry/SxStroke.h"

#include "core/geometry/SxVectorStorage.h"
#include "core/properties/SxPropertySet.h"

#include <cmath>

namespace
{
// Written by savePointVector and tested by loadPointBlock; with another value, blocks already
// stored would be taken for the untagged form.
constexpr int32_t pointBlockTag = 258;
constexpr int floatsPerPoint = 6;

SxStrokePoint pointFromFloats (const float* f) noexcept
{
    SxStrokePoint p;
    p.x = f[0];
    p.y = f[1];
    p.pressure = f[2];
    p.orientation = f[3];
    p.tiltX = f[4];
    p.tiltY = f[5];
    return p;
}

void loadNestedPointList (const SxPropertySet& nested, SxPointList& points)
{
    // The count comes from storage, so it is bounded by the keys in the set and by maxStoredPoints
    // before it drives the loop.
    const int count = limitStoredCount (readStoredInt (nested, "Count", 0), countStoredKeys (nested), maxStoredPoints);

    for (int i = 0; i < count; ++i)
    {
        const juce::String item = "Item=" + juce::String (i);
        SxStrokePoint p;
        p.x = readStoredFloat (nested, item + "ValueX", 0.0f);
        p.y = readStoredFloat (nested, item + "ValueY", 0.0f);

        if (std::isfinite (p.x) && std::isfinite (p.y))
            points.push_back (p);
    }
}

void loadPointBlock (const juce::MemoryBlock& block, SxPointList& points)
{
    SxBlockReader reader (block);

    if (reader.remainingWords() < 1)
        return;

    const int32_t first = reader.readInt();

    if (first == pointBlockTag)
    {
        const int64_t count = reader.readInt();
        // The tag and count are already consumed here, so the remaining words are point data: a
        // 14-word block leaves 12, and a count of 5 is cut to 2 points. This bounds the reserve
        // below as well.
        const int n = limitStoredCount (count, reader.remainingWords() / floatsPerPoint, maxStoredPoints);
        points.reserve ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            float f[floatsPerPoint];

            // All six floats are read before the test, so a dropped point still leaves the reader
            // at the start of the next one.
            for (auto& v : f)
                v = reader.readFloat();

            if (allFinite (f, floatsPerPoint))
                points.push_back (pointFromFloats (f));
        }
    }
    else
    {
        // The untagged form: the first word is the count of (x, y) pairs.
        const int n = limitStoredCount (first, reader.remainingWords() / 2, maxStoredPoints);
        points.reserve ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            SxStrokePoint p;
            p.x = reader.readFloat();
            p.y = reader.readFloat();

            if (std::isfinite (p.x) && std::isfinite (p.y))
                points.push_back (p);
        }
    }
}

int colourByte (const SxPropertySet& nested, const char* key)
{
    // Masking keeps the result in 0..255 for any stored int: 256 becomes 0 and -1 becomes 255.
    return readStoredInt (nested, key, 255) & 0xff;
}
} // namespace

//==============================================================================
void savePointVector (juce::PropertySet& set, const juce::String& key, const SxPointList& points)
{
    juce::MemoryBlock block;
    // Two header words plus six per point, so three points take 20 words.
    SxBlockWriter writer (block, 2 + points.size() * floatsPerPoint);
    writer.writeInt (pointBlockTag);
    writer.writeInt ((int32_t) points.size());

    // The order of the six values must match the indices in pointFromFloats.
    for (const auto& p : points)
        for (const float v : { p.x, p.y, p.pressure, p.orientation, p.tiltX, p.tiltY })
            writer.writeFloat (v);

    writeStoredBlock (set, key, block);
}

void loadPointVector (const juce::PropertySet& set, const juce::String& key, SxPointList& points)
{
    // Clearing first means that every way out below, such as a block too short for a count, leaves
    // no old points behind.
    points.clear();

    SxPropertySet nested;

    if (readNestedPropertySet (set, key, nested))
    {
        loadNestedPointList (nested, points);
        return;
    }

    juce::MemoryBlock block;
    // The size limit is the largest tagged block in bytes: 8 for tag and count, then 24 for each
    // of maxStoredPoints points.
    readStoredBlock (set, key, block, 8 + (size_t) maxStoredPoints * floatsPerPoint * 4);
    loadPointBlock (block, points);
}

//==============================================================================
SxStroke::SxStroke (SxPointList&& points, uint32_t colour, float opacity)
    : mLine (std::move (points)), mColor (colour), mOpacity (opacity)
{
    points.clear(); // a moved-from vector is already empty; this says so
}

bool canRescaleBetween (const SxStrokePoint& newSize, const SxStrokePoint& oldSize) noexcept
{
    const bool sizesUsable = std::isfinite (newSize.x) && std::isfinite (newSize.y)
                          && std::isfinite (oldSize.x) && std::isfinite (oldSize.y)
                          && oldSize.x != 0.0f && oldSize.y != 0.0f;
    // Finite sizes can still have an overflowing ratio, such as 1e30 / 1e-30, which would turn
    // coordinates infinite.
    return sizesUsable && std::isfinite (newSize.x / oldSize.x) && std::isfinite (newSize.y / oldSize.y);
}

float SxStroke::rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize)
{
    if (! canRescaleBetween (newSize, oldSize))
        return mDiameter;

    for (auto& p : mLine)
        rescalePoint (p, newSize, oldSize, sxFitStretch);

    // The diameter follows the width ratio alone: going from 100 to 200 wide turns 10 into 20,
    // whatever the heights are.
    mDiameter = newSize.x / oldSize.x * mDiameter;
    return mDiameter;
}

void SxStroke::writeStrokeKeys (SxPropertySet& nested) const
{
    savePointVector (nested, "mLine", mLine);
    // Alpha sits in the lowest byte, so 0x112233FF is stored as red 0x33, green 0x22, blue 0x11
    // and alpha 0xFF.
    setPropertyInt (nested, "mColor.red", (int32_t) ((mColor >> 8) & 0xff));
    setPropertyInt (nested, "mColor.green", (int32_t) ((mColor >> 16) & 0xff));
    setPropertyInt (nested, "mColor.blue", (int32_t) ((mColor >> 24) & 0xff));
    setPropertyInt (nested, "mColor.alpha", (int32_t) (mColor & 0xff));
    setPropertyFloat (nested, "mOpacity", mOpacity);
    setPropertyFloat (nested, "mDiameter", mDiameter);
    setPropertyFloat (nested, "mSoftness", mSoftness);
    setPropertyInt (nested, "strokeStyle", strokeStyle);
}

bool SxStroke::readStrokeKeys (const SxPropertySet& nested)
{
    // Read into a local and tested before any member is assigned, so a refused set leaves the
    // stroke as it was. A missing key gives 50, not the 10 of a new stroke.
    const float diameter = readStoredFloat (nested, "mDiameter", 50.0f);

    if (! std::isfinite (diameter))
        return false;

    loadPointVector (nested, "mLine", mLine);
    // Each byte is cast to unsigned before it is shifted, since a blue of 128 or more moved up 24
    // bits would not fit a signed int.
    mColor = (uint32_t) colourByte (nested, "mColor.alpha")
           | (uint32_t) colourByte (nested, "mColor.red") << 8
           | (uint32_t) colourByte (nested, "mColor.green") << 16
           | (uint32_t) colourByte (nested, "mColor.blue") << 24;
    mOpacity = readFiniteFloat (nested, "mOpacity", 1.0f);
    mDiameter = diameter;
    mSoftness = readFiniteFloat (nested, "mSoftness", 1.0f);
    strokeStyle = readStoredInt (nested, "strokeStyle", 0);
    return true;
}

void SxStroke::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    writeStrokeKeys (nested);
    setPropertySetValue (set, key, nested);
}

SxStroke::LoadResult SxStroke::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    SxPropertySet nested;

    if (! readNestedPropertySet (set, key, nested))
        return LoadResult::notStored;

    return readStrokeKeys (nested) ? LoadResult::loaded : LoadResult::unusable;
}

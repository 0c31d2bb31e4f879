#include "effects/SxCreaseData.h"

#include "core/properties/SxPropertySet.h"

#include <cmath>
#include <cstring>

SxCreaseData::SxCreaseData()
{
    // Every record starts from the same tables: worked out once, copied after.
    static const SxValueNoise initial = []
    {
        SxValueNoise n;
        initValueNoise (n, 200);
        return n;
    }();

    noise = initial;
}

void SxCreaseData::saveToPropertySet (SxPropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    setPropertyInt (nested, "mCreaseType", mCreaseType);
    setPropertyFloat (nested, "mDepth", mDepth);
    setPropertyFloat (nested, "mWidth", mWidth);
    setPropertyInt (nested, "mWayup", mWayup);
    setPropertyFloat (nested, "mFrequency", mFrequency);
    setPropertyInt (nested, "mSeed", mSeed);
    setPropertyFloat (nested, "mUneven", mUneven);
    setPropertyFloat (nested, "mBumps", mBumps);
    setPropertySetValue (set, key, nested);
}

void SxCreaseData::loadFromPropertySet (const SxPropertySet& set, const juce::String& key)
{
    if (! set.containsKey (key))
        return;

    bool readable = true;
    const auto nested = getPropertySetValue (set, key, &readable);

    if (! readable)
        return;

    // Presets and undo states are outside input: a value that is not a finite float
    // reads as 0 like a missing one, so no NaN reaches the renderer from here.
    auto readFloat = [&nested] (const char* name)
    {
        const auto value = (float) nested.getDoubleValue (name, 0.0);
        return std::isfinite (value) ? value : 0.0f;
    };

    mCreaseType = nested.getIntValue ("mCreaseType", 0);
    mDepth = readFloat ("mDepth");
    mWidth = readFloat ("mWidth");
    mWayup = nested.getIntValue ("mWayup", 0);
    mFrequency = readFloat ("mFrequency");
    mSeed = nested.getIntValue ("mSeed", 0);
    mUneven = readFloat ("mUneven");
    mBumps = readFloat ("mBumps");
}

void SxCreaseData::prepare (const SxSegment& segment, int seedOffset)
{
    const double dx = (double) segment.mPt2.x - (double) segment.mPt1.x;
    const double dy = (double) segment.mPt2.y - (double) segment.mPt1.y;
    const double segmentLength = std::sqrt (dx * dx + dy * dy);

    if (segmentLength > 0.0 && std::isfinite (segmentLength))
    {
        length = (float) segmentLength;
        invLength = (float) (1.0 / segmentLength);
        normalX = (float) (-dy / segmentLength);
        normalY = (float) (dx / segmentLength);
    }
    else
    {
        length = 0.0f;
        invLength = 0.0f;
        normalX = 0.0f;
        normalY = 0.0f;
    }

    wayupSign = mWayup != 0 ? 1.0f : -1.0f;

    setValueNoiseSeed (noise, noiseSeedFor (seedOffset, mSeed));

    // The octave tables follow from the settings alone, and the setters keep them in step:
    // a record prepared before at the same scale (a render prepares copies of prepared
    // records) holds them already.
    const float scale = mFrequency / 25.0f * 0.5f;

    if (std::memcmp (&noise.scale, &scale, sizeof (float)) != 0 || noise.octaves != 7)
    {
        setValueNoiseScale (noise, scale);
        setValueNoiseOctaves (noise, 7);
    }
}

#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/base/SxValueNoise.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class SxPropertySet;

//==============================================================================
/**
    One crease's parameters: the kind of crease, how deep and wide, which way it
    bends and how irregular it is. Lists of these run parallel to an effect's
    segment lists (the record at index i belongs to segment i).

    The record owns nothing and is copied member by member. prepare() fills the
    derived members and configures the crease's own noise for one segment; the
    renderer does that on a private copy for every render.

    Threads: a record is changed by one thread at a time; renders read copies.
*/
class SxCreaseData
{
public:
    /** The defaults below, with the noise initialised with seed 200. */
    SxCreaseData();
    virtual ~SxCreaseData() = default;

    SxCreaseData (const SxCreaseData&) = default;
    SxCreaseData& operator= (const SxCreaseData&) = default;

    /** Stores the eight settings as one nested set (plist XML) under key. The noise and
        the prepared members are not stored. Any thread that owns the set.
    */
    virtual void saveToPropertySet (SxPropertySet& set, const juce::String& key) const;

    /** Reads the eight settings from the nested set under key; a missing setting reads 0
        (not its default). A missing or unreadable key leaves the record unchanged.
        Values that are not finite numbers read 0.
    */
    virtual void loadFromPropertySet (const SxPropertySet& set, const juce::String& key);

    /** Fills length, invLength, wayupSign and the unit normal from the segment's end
        points (double precision), then seeds the noise with seedOffset + 33 x mSeed,
        scales it by mFrequency / 25 x 0.5 and gives it seven octaves.
        A zero-length (or non-finite) segment leaves length 0 and the normal 0.
    */
    void prepare (const SxSegment& segment, int seedOffset);

    /** For a fold-over (type 3): prepares the record for the segment and orients the
        segment (swapping its ends when needed, then preparing again) so that the point of
        the picture box farthest from its line lies on its negative side. Returns that
        point's distance, the largest distance of a pixel on the folding side; 0 for a
        segment without direction. Defined with the crease renderer.
    */
    float prepareFoldOver (SxSegment& segment, const SxBounds& pictureBox);

    //==============================================================================
    enum CreaseType
    {
        creaseTypeCrease = 0,     // "Crease": narrow centre-line crease
        creaseTypeFold = 1,       // "Fold": wider centre-line fold
        creaseTypeStep = 2,       // one-sided step along the line (width in pixels)
        creaseTypeFoldOver = 3,   // a flap folded over the line (renderFoldOver)
        creaseTypeGroove = 9      // groove on both sides (width in pixels)
    };

    int32_t mCreaseType = creaseTypeFold;
    float mDepth = 0.5f;         // 0..1
    float mWidth = 0.25f;        // a fraction for types 0 and 1, pixels for types 2 and 9
    int32_t mWayup = 0;          // 0 "Down" (pressed in), 1 "Up" (raised)
    float mFrequency = 50.0f;    // feature size of the crease noise
    int32_t mSeed = 5;
    float mUneven = 0.25f;       // irregularity ("Crinkle")
    float mBumps = 0.65f;        // bumpiness of the centre line

    SxValueNoise noise;

    // Set by prepare().
    float invLength = 0.0f;
    float length = 0.0f;
    float wayupSign = -1.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;

    /** The seed value prepare() gives the noise: seedOffset + 33 x seed, wrapping in
        32 bits as the stored seeds always have.
    */
    static int noiseSeedFor (int seedOffset, int seed) noexcept
    {
        return (int) ((uint32_t) seedOffset + 33u * (uint32_t) seed);
    }
};

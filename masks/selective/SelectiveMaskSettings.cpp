/*
 * Resets, saves and loads the settings of a selective mask as flat prefixed keys, and separately
 * computes a fingerprint of a picture from a fixed grid of samples. A load starts from the
 * defaults, so whatever the set lacks ends up at its default value.
 */
#include "masks/selective/SelectiveMaskSettings.h"

#include "core/geometry/SxVectorStorage.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"
#include "core/properties/SxPropertySet.h"

#include <algorithm>
#include <cmath>

void SelectiveMaskSettings::setDefaults() noexcept
{
    *this = SelectiveMaskSettings();
}

void SelectiveMaskSettings::saveToPropertySet (juce::PropertySet& set, const juce::String& prefix) const
{
    // This key also marks the whole group as present: loadFromPropertySet ignores the other nine
    // without it.
    setPropertyInt (set, prefix + "Mode", mode);
    setPropertyInt (set, prefix + "UseCanny", useCanny ? 1 : 0);
    setPropertyInt (set, prefix + "Invert", invert ? 1 : 0);
    setPropertyInt (set, prefix + "BaseThreshold", baseThreshold);
    setPropertyInt (set, prefix + "BandCount", bandCount);
    setPropertyInt (set, prefix + "BandSpread", bandSpread);
    setPropertyInt (set, prefix + "Intersect", intersect);
    setPropertyInt (set, prefix + "SourceStamp", sourceStamp);
    setPropertyInt (set, prefix + "RegionalRole", regionalRole);
    setPropertyFloat (set, prefix + "RegionalBudget", regionalBudget);
}

void SelectiveMaskSettings::loadFromPropertySet (const juce::PropertySet& set, const juce::String& prefix)
{
    setDefaults();

    if (! set.containsKey (prefix + "Mode"))
        return;

    const SelectiveMaskSettings defaults;
    auto readInt = [&] (const char* name, int32_t fallback) { return readStoredInt (set, prefix + name, fallback); };

    // The plain ints are taken as stored; of the numbers only the role and the budget are brought
    // into range.
    mode = readInt ("Mode", defaults.mode);
    useCanny = readInt ("UseCanny", defaults.useCanny ? 1 : 0) != 0;
    invert = readInt ("Invert", defaults.invert ? 1 : 0) != 0;
    baseThreshold = readInt ("BaseThreshold", defaults.baseThreshold);
    bandCount = readInt ("BandCount", defaults.bandCount);
    bandSpread = readInt ("BandSpread", defaults.bandSpread);
    intersect = readInt ("Intersect", defaults.intersect);
    sourceStamp = readInt ("SourceStamp", defaults.sourceStamp);
    regionalRole = std::clamp (readInt ("RegionalRole", defaults.regionalRole), 0, 7);

    const float budget = readStoredFloat (set, prefix + "RegionalBudget", defaults.regionalBudget);
    // NaN needs its own test because std::clamp would pass it through. A stored 1.5 becomes 1 and
    // -0.5 becomes 0.
    regionalBudget = std::isnan (budget) ? 1.0f : std::clamp (budget, 0.0f, 1.0f);
}

//==============================================================================
int32_t computeSourceFingerprint (const SxImageRgbaBytes* image) noexcept
{
    if (image == nullptr || image->isEmpty())
        return 0;

    constexpr uint32_t prime = 16777619u;
    uint32_t h = 2166136261u;
    // Each step mixes in a whole 32-bit value, not its single bytes, and unsigned overflow wraps
    // as the hash needs.
    h = (h ^ (uint32_t) image->width) * prime;
    h = (h ^ (uint32_t) image->height) * prime;

    for (int i = 0; i < 64; ++i)
    {
        // Samples sit at cell centres: height 128 gives rows 1, 3, up to 127, and height 4 uses
        // each row 16 times. Other rounding could pick other rows and so change the fingerprint.
        const int y = std::min ((int) (((float) i + 0.5f) / 64.0f * (float) image->height), image->height - 1);
        const uint32_t* row = image->getLinePointer (y);

        for (int j = 0; j < 64; ++j)
        {
            const int x = std::min ((int) (((float) j + 0.5f) / 64.0f * (float) image->width), image->width - 1);
            const uint32_t pixel = row[x];

            // Alpha is left out, so pictures that differ only in alpha get the same fingerprint.
            for (const uint32_t byte : { pixelRed (pixel), pixelGreen (pixel), pixelBlue (pixel) })
                h = (h ^ byte) * prime;
        }
    }

    // With the top bit cleared the result is never negative as an int32_t.
    return (int32_t) (h & 0x7FFFFFFFu);
}

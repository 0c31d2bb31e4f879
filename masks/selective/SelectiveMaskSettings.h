#pragma once

#include <cstdint>

namespace juce { class PropertySet; class String; }
class SxImageRgbaBytes;

//==============================================================================
/**
    The settings a selective mask was made with, kept beside its data: the wizard's
    mode, edge option, thresholds and bands, the regional role and budget and the stamp
    of the source picture. Reset to the defaults whenever the user edits the mask by
    hand; the wizard's invert command consults them.

    Stored flat in a set, each field under a prefix followed by its name ("Mode",
    "UseCanny", "Invert", "BaseThreshold", "BandCount", "BandSpread", "Intersect",
    "SourceStamp", "RegionalRole", "RegionalBudget"): the bools as 0 or 1, the budget as
    a float, the rest as ints. A plain value; one thread at a time.
*/
struct SelectiveMaskSettings
{
    int32_t mode = 0;
    bool useCanny = true;
    bool invert = false;
    int32_t baseThreshold = 130;
    int32_t bandCount = 3;
    int32_t bandSpread = 25;
    int32_t intersect = 0;
    int32_t sourceStamp = 0;
    int32_t regionalRole = 0;      // 0..7
    float regionalBudget = 1.0f;   // 0..1

    /** The defaults above. */
    void setDefaults() noexcept;

    /** Writes the ten keys. */
    void saveToPropertySet (juce::PropertySet& set, const juce::String& prefix) const;

    /** Sets the defaults, then, only when the set holds prefix + "Mode", reads the ten
        keys (a missing one keeps its default): the bools are true for a non-zero int,
        the role is clamped to 0..7, the budget to 0..1 with a value that is not a
        number reading as 1. */
    void loadFromPropertySet (const juce::PropertySet& set, const juce::String& prefix);

    bool operator== (const SelectiveMaskSettings&) const = default;
};

//==============================================================================
/**
    A 31-bit fingerprint of a picture: the 32-bit FNV-1a hash of its width, its height
    and the red, green and blue bytes of a 64 x 64 grid of samples (row
    trunc ((i + 0.5) / 64 x height), column trunc ((j + 0.5) / 64 x width), single
    precision), with the top bit cleared. 0 for a null or empty image. Any thread.
*/
int32_t computeSourceFingerprint (const SxImageRgbaBytes* image) noexcept;

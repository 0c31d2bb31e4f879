#pragma once

#include "core/geometry/SxStroke.h"

#include <cstdint>
#include <vector>

//==============================================================================
/**
    The stroke record of the hand-tint add-ons: a stroke that also carries the colours
    of a colour-selection mask, the hue variance that widens that selection, and the
    brush diameter in force at every point of its line.

    Styles as the hand-tint add-ons use them: 0 paints with mColor, 1 erases, 2 paints
    with the picture's own colour.

    A plain value: copies copy every field and the three lists. One thread at a time.
*/
class SxHandTintStroke : public SxStroke
{
public:
    /** The stroke defaults, no mask colours, hue variance 0, no diameters. */
    SxHandTintStroke() = default;
    ~SxHandTintStroke() override = default;
    SxHandTintStroke (const SxHandTintStroke&) = default;
    SxHandTintStroke& operator= (const SxHandTintStroke&) = default;
    SxHandTintStroke (SxHandTintStroke&&) noexcept = default;
    SxHandTintStroke& operator= (SxHandTintStroke&&) noexcept = default;

    /** The stroke's rescale (points per axis, diameter by the width ratio); every
        entry of brushDiameterList follows the width ratio too. Colours and hue
        variance are kept. Sizes canRescaleBetween refuses change nothing. */
    float rescale (const SxStrokePoint& newSize, const SxStrokePoint& oldSize) override;

    /** The stroke's keys, then "count" and "colorMaskColor<i>.red/.green/.blue/.alpha"
        per mask colour, "hueVariance", and "brushDiameterList": JUCE base-64 text of
        a little-endian int32 n followed by n float32 diameters. */
    void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const override;

    /** Reads what saveToPropertySet stored, with the stroke's defaults. Outside data is
        bounded: "count" by the keys present; the diameter count by the larger of the
        values the block holds and the points of the line (missing values read 0); a
        negative or zero count gives no diameters. Without a diameter text the list
        gets one entry per point, each the stroke's diameter. Colour values keep their
        low byte. */
    LoadResult loadFromPropertySet (const juce::PropertySet& set, const juce::String& key) override;

    /** Packed colours (alpha in the lowest byte, then red, green, blue). */
    std::vector<uint32_t> colorMaskColors;
    float hueVariance = 0.0f;
    std::vector<float> brushDiameterList;

private:
    void readMaskColours (const SxPropertySet& nested);
    void readDiameters (const SxPropertySet& nested);
};

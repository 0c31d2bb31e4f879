/*
 * Converts a light's azimuth and elevation into a direction vector, and writes and reads the
 * light's settings as a property set nested under one key. The direction is a cached result of the
 * two angles and the two elevation modifiers. It is not saved; the constructor and loading work it
 * out again once those inputs are set, and code that changes them elsewhere has to do the same.
 */
#include "effects/SxLight.h"

#include "core/geometry/SxGeometry.h"
#include "core/image/SxPixelOps.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxSettingsReading.h"

#include <cmath>

SxLight::SxLight (float azimuth, float elevation, uint32_t lightColour) noexcept
    : lightColor (lightColour)
{
    lightDirection.azimuth = azimuth;
    lightDirection.elevation = elevation;
    direction = computeDirection();
}

// Azimuth counts in full turns. Elevation is a fraction that runs linearly from the lower to the
// upper modifier, themselves fractions of a right angle. With modifiers 0.2 and 0.8, elevation 0
// gives 18 degrees and 0.5 gives 45. At azimuth 0.25 and 45 degrees the vector is about (0, 0.707,
// 0.707).
SxVector3 SxLight::computeDirection() const noexcept
{
    const double lower = lightElevationLowerModifier;
    const double upper = lightElevationUpperModifier;
    const double e = (lower + (upper - lower) * lightDirection.elevation) * juce::MathConstants<double>::pi / 2.0;
    const double a = lightDirection.azimuth * juce::MathConstants<double>::twoPi;

    SxVector3 v { (float) (std::cos (a) * std::cos (e)), (float) (std::sin (a) * std::cos (e)), (float) std::sin (e) };
    // The trigonometric form already has length 1 apart from rounding to float, so this only evens
    // out that error.
    normalizeVector3 (v.x, v.y, v.z);
    return v;
}

//==============================================================================
namespace
{
    // The four suffixes must match those in readColourBytes, or a saved colour will not be found
    // again.
    void setColourBytes (juce::PropertySet& set, const juce::String& prefix, uint32_t colour)
    {
        setPropertyFloat (set, prefix + ".red", (float) pixelRed (colour));
        setPropertyFloat (set, prefix + ".green", (float) pixelGreen (colour));
        setPropertyFloat (set, prefix + ".blue", (float) pixelBlue (colour));
        setPropertyFloat (set, prefix + ".alpha", (float) pixelAlpha (colour));
    }

    uint32_t readColourBytes (const juce::PropertySet& set, const juce::String& prefix)
    {
        return makePixel (readByteSetting (set, prefix + ".alpha"),
                          readByteSetting (set, prefix + ".red"),
                          readByteSetting (set, prefix + ".green"),
                          readByteSetting (set, prefix + ".blue"));
    }
}

// The names written here are the ones loadFromPropertySet looks up, so a renamed setting must
// change in both places.
void SxLight::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    SxPropertySet nested;
    setPropertyInt (nested, "lightType", lightType);
    setPropertyFloat (nested, "lightDirection.azimuth", lightDirection.azimuth);
    setPropertyFloat (nested, "lightDirection.elevation", lightDirection.elevation);
    setColourBytes (nested, "lightColor", lightColor);
    setPropertyFloat (nested, "lightStrength", lightStrength);
    setColourBytes (nested, "shadowColor", shadowColor);
    setPropertyFloat (nested, "shadowStrength", shadowStrength);
    setPropertyFloat (nested, "shadowHeight", shadowHeight);
    setPropertyFloat (nested, "shadowRadius", shadowRadius);
    setPropertyFloat (nested, "featherDistance", featherDistance);
    setPropertyInt (nested, "selected", selected ? 1 : 0);
    setPropertyFloat (nested, "lightElevationLowerModifier", lightElevationLowerModifier);
    setPropertyFloat (nested, "lightElevationUpperModifier", lightElevationUpperModifier);
    setPropertySetValue (set, key, nested);
}

void SxLight::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    SxPropertySet nested;

    // Without readable nested settings the light keeps all its present values, including its
    // direction.
    if (! readNestedSettings (set, key, nested))
        return;

    // From here on a missing integer setting takes the default given here, not the light's present
    // value.
    lightType = nested.getIntValue ("lightType", 0);
    lightDirection.azimuth = readFloatSetting (nested, "lightDirection.azimuth", 0.0f);
    lightDirection.elevation = readFloatSetting (nested, "lightDirection.elevation", 0.0f);
    lightColor = readColourBytes (nested, "lightColor");
    lightStrength = readFloatSetting (nested, "lightStrength", 0.0f);
    shadowColor = readColourBytes (nested, "shadowColor");
    shadowStrength = readFloatSetting (nested, "shadowStrength", 0.0f);
    shadowHeight = readFloatSetting (nested, "shadowHeight", 0.0f);
    shadowRadius = readFloatSetting (nested, "shadowRadius", 0.0f);
    featherDistance = readFloatSetting (nested, "featherDistance", 0.0f);
    selected = nested.getIntValue ("selected", 0) != 0;
    // The defaults 0 and 1 let the elevation span the whole right angle when a set has no
    // modifiers.
    lightElevationLowerModifier = readFloatSetting (nested, "lightElevationLowerModifier", 0.0f);
    lightElevationUpperModifier = readFloatSetting (nested, "lightElevationUpperModifier", 1.0f);
    // Must follow the angles and both modifiers, otherwise the cached vector would still describe
    // the light before loading.
    direction = computeDirection();
}

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

//==============================================================================
/** A float direction or normal (x, y, z). */
struct SxVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator== (const SxVector3&) const = default;
};

//==============================================================================
/**
    One light of a paper scene, with the drop shadow it casts.

    Angles are fractions: the azimuth is in turns, measured from +x towards +y (down
    the picture); the elevation runs 0..1 between the two elevation modifiers, as a
    fraction of a right angle. Colours are packed pixels (alpha in the lowest byte,
    then red, green, blue); in lightColor the alpha is the intensity.

    Lights are owned by the SxShading whose list holds them and are copied member by
    member. Not thread-safe: edited on the message thread, read by the render worker
    while the render overlay blocks edits.
*/
class SxLight
{
public:
    /** Angle pair saved as "lightDirection.azimuth" and "lightDirection.elevation". */
    struct Direction
    {
        float azimuth = 0.0f;
        float elevation = 0.0f;
    };

    /** Values used wherever a light is made without others: azimuth, elevation and
        white at intensity 127.
    */
    static constexpr float defaultAzimuth = -0.375f;
    static constexpr float defaultElevation = 0.5f;
    static constexpr uint32_t defaultLightColour = 0xffffff7fu;

    /** Directional light: shades the relief and casts a drop shadow. */
    static constexpr int32_t directionalLight = 0;
    /** Pool light: a circular patch of light on the picture plane. */
    static constexpr int32_t poolLight = 1;

    /** The member defaults with the given angles and colour; direction is computed. */
    SxLight (float azimuth = defaultAzimuth, float elevation = defaultElevation,
             uint32_t lightColour = defaultLightColour) noexcept;

    virtual ~SxLight() = default;

    SxLight (const SxLight&) = default;
    SxLight& operator= (const SxLight&) = default;

    /** The unit vector towards the light from its angles and elevation modifiers,
        evaluated in double precision. The shading recomputes its own before each pass.
    */
    SxVector3 computeDirection() const noexcept;

    /** Stores the light as one nested plist value under key in set. Caller's thread. */
    virtual void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;

    /** Reads the light back from the nested value under key. A key the nested set lacks
        takes the saved form's default (not the constructor's); a non-finite number
        also takes that default. With nothing under key the light is unchanged.
        Caller's thread.
    */
    virtual void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    //==============================================================================
    int32_t lightType = directionalLight;
    Direction lightDirection;
    uint32_t lightColor = defaultLightColour;
    float lightStrength = 0.5f;
    uint32_t shadowColor = 0x000000ffu;   // opaque black; only its colour is used
    float shadowStrength = 0.6f;
    float shadowHeight = 10.0f;
    float shadowRadius = 10.0f;
    float featherDistance = 0.375f;
    SxVector3 direction;
    float preparedIntensity = 0.0f;
    float preparedColour[3] = { 0.0f, 0.0f, 0.0f };
    bool selected = false;
    float lightElevationLowerModifier = 0.0f;
    float lightElevationUpperModifier = 1.0f;

private:
    JUCE_LEAK_DETECTOR (SxLight)
};

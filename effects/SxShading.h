#pragma once

#include "core/geometry/SxGeometry.h"
#include "effects/SxLight.h"

#include <juce_core/juce_core.h>

#include <cstdint>

struct SxHeightMap;
class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxMaterial;

//==============================================================================
/**
    The lighting engine of the paper effects: an ambient term and a list of lights
    that shade a picture from a height map, cast its drop shadows and, on request,
    darken the paper where its own relief hides it from a light.

    The shading owns its lights: removing one from `lights` deletes it (OwnedArray).

    Threads: edits and persistence on the message thread; prepareLights, shade and the
    shadow operations on the render worker, which the render overlay keeps apart from
    edits. A pass only reads the lights and the prepared members, so shade may split
    its rows over helper threads.
*/
class SxShading
{
public:
    /** The most lights a saved shading loads; a larger "lightCount" is cut to it. */
    static constexpr int maxLights = 64;

    /** The defaults and one default light, selected. */
    SxShading();

    /** Copies the settings (not the prepared values) and a copy of each light with
        `selected` cleared.
    */
    SxShading (const SxShading& other);

    /** As the copy constructor; the replaced lights are deleted. Self-assignment does nothing. */
    SxShading& operator= (const SxShading& other);

    virtual ~SxShading();

    /** Deletes every light and empties the list. */
    void deleteLights();

    //==============================================================================
    /** Derives the light directions, colours and intensities, the ambient factors,
        the exposure (with normalise, so that mid-grey 64 lights back to 64; 1 when the
        lit grey is black), the resolution scale and the normal's z from the target's
        size. Call it before shade whenever the lights or the image size changed. The
        material is not consulted. Render thread.
    */
    void prepareLights (const SxImageRgbaBytes& target, const SxMaterial* material, bool normalise);

    /** Shades the area (the whole source when null; otherwise clipped to the source and
        written back) of the destination in place. source and destination may be the
        same image; mask, map and both images must have one size, else nothing happens.
        A mask byte of 0 leaves its pixel untouched. Rows are split over threads unless
        refraction reads back the picture being shaded; the result is the same either
        way. Render thread.
    */
    void shade (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                const SxHeightMap& map, const SxMaterial& material, float opacity, SxBounds* area = nullptr);

    /** shade over a given area that already lies inside the source, on this thread. */
    void shadeArea (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                    const SxHeightMap& map, const SxMaterial& material, float opacity, const SxBounds& area) const;

    /** Lights one pixel in place from its surface normal (unit length) and relief
        height at picture point (x, y). source (optional) feeds refraction and sizes the
        environment lookup.
    */
    void shadePixel (const SxImageRgbaBytes* source, uint32_t& pixel, const SxVector3& normal,
                     const SxMaterial& material, float opacity, float height, int x, int y) const noexcept;

    /** Lights one colour in place with the ambient and the diffuse term of the
        directional lights only (no sheen, caustic, pool lights or exposure).
    */
    void lightColour (uint32_t& colour, const SxVector3& normal) const noexcept;

    //==============================================================================
    /** Draws the drop shadows of all lights into the target within the area (the
        whole target when null), behind the picture's existing pixels. paperMask is
        the paper's coverage (made from the target's alpha when null); the map gives
        the relief that lengthens the shadows; reliefFactor scales that. With
        supersampling allowed, small blurs are projected at 2x or 3x. A map or mask of
        another size than the target draws nothing. Render thread.
    */
    void renderShadows (SxImageRgbaBytes& target, const SxImageAlphaByte* paperMask, const SxHeightMap& map,
                        const SxBounds* area, float renderScale, float reliefFactor, bool allowSupersampling);

    /** renderShadows without a paper mask, supersampling allowed. */
    void renderShadowsForImage (SxImageRgbaBytes& target, const SxHeightMap& map, const SxBounds* area,
                                float renderScale, float reliefFactor);

    /** The box of pixels the current lights' shadows can reach from the area (clamped
        to the map in place); empty (all zero) for an empty map.
    */
    void shadowBounds (SxBounds& result, SxBounds& area, const SxHeightMap& map,
                       float renderScale, float reliefFactor) const;

    /** Moves the point to (t d cos a - x, t d sin a - y), t the light's shadow slope and
        a its azimuth angle: from the origin, the offset of the light's shadow for a
        paper height d. The index is truncated and clamped to the list; without lights
        the point is unchanged.
    */
    void applyShadowOffset (SxStrokePoint& point, float distance, float lightIndex) const noexcept;

    /** Moves the point against the shadow offset: (x - t d cos a, y - t d sin a). */
    void subtractShadowOffset (SxStrokePoint& point, float distance, float lightIndex) const noexcept;

    /** The shadow slope of a light: tan ((1 - el) pi / 2) limited to -10..10, el the
        elevation between max (lower modifier, 0.35) and the upper modifier.
    */
    static float shadowSlope (const SxLight& light) noexcept;

    //==============================================================================
    /** Darkens the target where the relief of map A (and B) hides it from each light,
        within the band of map rows (clipped to map A; the whole map when null). The
        target may be larger than the map; the band is scaled to it. Render thread.
    */
    void renderShadowPaperDualDepth (SxImageRgbaBytes& target, const SxImageAlphaByte* mask, const SxHeightMap& mapA,
                                     const SxHeightMap& mapB, float reliefFactor, const SxBounds* band = nullptr) const;

    /** renderShadowPaperDualDepth over the whole map: with 2 or more CPUs the top half
        runs on a ShadowPaperThread while the caller does the bottom half.
    */
    void renderShadowPaperThreaded (SxImageRgbaBytes& target, const SxImageAlphaByte* mask,
                                    const SxHeightMap& mapA, const SxHeightMap& mapB, float reliefFactor) const;

    /** The single-map ray march, half a pixel per step, over the whole image. */
    void renderShadowPaper (SxImageRgbaBytes& target, const SxImageAlphaByte* mask, const SxHeightMap& map,
                            float reliefFactor) const;

    /** The single-map march a whole offset per step, its shadow resized to the target and
        softened by a Gaussian of the light's shadow radius: on the GPU, or through the CPU's
        box cascade on the message thread or when the GPU fails. The two middle arguments
        are not used. Not on the message thread for the GPU road.
    */
    void renderSoftShadowPaper (SxImageRgbaBytes& target, const SxImageAlphaByte* mask, const SxHeightMap& map,
                                float unusedA, float unusedB, float reliefFactor) const;

    /** Writes one light's diffuse term (n . direction) and sheen term into two float
        maps of the height map's size, over the area clipped to the map. A sheen whose
        diffuse is negative is not a number; applyLightTerms skips it.
    */
    void computeLightTerms (SxHeightMap& diffuse, SxHeightMap& sheen, const SxHeightMap& map,
                            const SxMaterial& material, int lightIndex, const SxBounds& area) const;

    /** Lights the image from one light's term maps (ambient plus that light), blended
        in by opacity, over the area clipped to the image and the maps.
    */
    void applyLightTerms (SxImageRgbaBytes& image, const SxHeightMap& diffuse, const SxHeightMap& sheen,
                          int lightIndex, float opacity, const SxBounds& area) const;

    /** Writes a grey shading of the relief under a fixed light (from the upper left,
        45 degrees up) into the mask, over the area clipped to the mask. Without a map
        (or with one of another size) the surface is flat.
    */
    void renderGreyShade (SxImageAlphaByte& mask, const SxHeightMap* map, const SxMaterial& material,
                          const SxBounds& area) const;

    //==============================================================================
    /** Stores the ambient, caustic, highlight width, the two flags and the lights as
        one nested plist value under key. Message thread.
    */
    virtual void saveToPropertySet (juce::PropertySet& set, const juce::String& key) const;

    /** Replaces the settings and lights from the nested value under key; nothing
        changes when set holds nothing there. "lightCount" is limited to 0..maxLights
        and non-finite numbers take their defaults. Message thread.
    */
    virtual void loadFromPropertySet (const juce::PropertySet& set, const juce::String& key);

    //==============================================================================
    uint32_t ambientLight = 0xffffff7fu;   // white, intensity 127
    float caustic = 0.0f;
    float highlightWidth = 0.25f;
    bool edgeIlliminate = false;
    float reliefScale = 1.0f;
    float resolutionScale = 1.0f;
    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    bool illuminateAsTranslucent = false;
    uint32_t fixedColour = 0xffffffffu;
    bool useFixedColour = false;
    float normalZ = 0.02f;
    float preparedAmbient[4] = { 0.0f, 0.0f, 0.0f, 0.0f };   // intensity, then red, green, blue factors
    juce::OwnedArray<SxLight> lights;
    float exposure = 1.0f;

private:
    void copySettingsFrom (const SxShading& other);
    void appendCopiesOfLights (const SxShading& other);
    const SxLight* lightForIndex (float lightIndex) const noexcept;

    JUCE_LEAK_DETECTOR (SxShading)
};

//==============================================================================
/** The second thread of SxShading::renderShadowPaperThreaded: one band of rows of
    renderShadowPaperDualDepth. Owns nothing; every object must outlive it.
*/
class ShadowPaperThread : public juce::Thread
{
public:
    ShadowPaperThread (SxImageRgbaBytes& target, const SxImageAlphaByte* mask, const SxHeightMap& mapA,
                       const SxHeightMap& mapB, float reliefFactor, const SxShading& shading, const SxBounds& band);

    /** Waits for the band to end (a caller that unwinds early must not leave it running
        over what it reads). */
    ~ShadowPaperThread() override { waitForThreadToExit (-1); }

    void run() override;

private:
    SxImageRgbaBytes& target;
    const SxImageAlphaByte* mask;
    const SxHeightMap& mapA;
    const SxHeightMap& mapB;
    float reliefFactor;
    const SxShading& shading;
    SxBounds band;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShadowPaperThread)
};

#pragma once

#include <juce_core/juce_core.h>

struct SxHeightMap;
class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/**
    The surface of one lighting pass: paper texture and how it lies over the picture,
    the crease height map, and the weights that shape the highlights.

    A render fills one on its stack, calls setHeightMap last, and passes it to the
    displacement and the shading. It owns none of the images or the map it points to.
    Read-only during a pass, so the banded workers may share it.
*/
class SxMaterial
{
public:
    SxMaterial() noexcept = default;
    virtual ~SxMaterial() = default;

    SxMaterial (const SxMaterial&) = default;
    SxMaterial& operator= (const SxMaterial&) = default;

    /** Stores the map (may be null) and the full-size flag, derives the specular
        multiplier and exponent from glossiness, and the resolution scale
        max (width, height) / 1024 of the map (1 without one). Call it after the other
        members are set.
    */
    void setHeightMap (const SxHeightMap* map, bool isFullSizeRender) noexcept;

    /** (1 - glossiness * 0.75) * 2 + 1 */
    static float specularMultiplierFor (float glossiness) noexcept;

    /** ((1 - (glossiness * 0.65 + 0.2) + 0.1) * 10) squared */
    static float specularExponentFor (float glossiness) noexcept;

    /** The paper-texture relief at a picture point, for a picture of the given size;
        0 without a texture. Any thread (reads only).
    */
    float textureHeightAt (float x, float y, float pictureWidth, float pictureHeight) const noexcept;

    /** out[i] = textureHeightAt (firstColumn + i, y, pictureWidth, pictureHeight) for
        i < count, with what the row shares worked out once. Any thread (reads only).
    */
    void textureHeightsAlongRow (float* out, int firstColumn, int count, float y, float pictureWidth, float pictureHeight) const noexcept;

    //==============================================================================
    bool fullSizeRender = false;
    float specularAmount = 0.15f;
    float glossiness = 0.75f;
    float environmentMix = 0.2f;
    float refraction = 0.0f;
    float textureStrength = 0.3f;
    float textureScale = 0.5f;
    float textureOffsetX = 0.0f;
    float textureOffsetY = 0.0f;
    bool tileTexture = false;
    float overlayMix = 0.0f;
    float heightDisplacement = 0.0f;
    const SxHeightMap* heightMap = nullptr;
    const SxImageRgbaBytes* environmentImage = nullptr;
    const SxImageRgbaBytes* overlayImage = nullptr;
    const SxImageAlphaByte* texture = nullptr;
    float resolutionScale = 1.0f;
    float specularMultiplier = specularMultiplierFor (0.75f);
    float specularExponent = specularExponentFor (0.75f);

    /** True when textureHeightAt can give anything but 0 (a texture and a non-zero strength). */
    bool hasTextureRelief() const noexcept { return texture != nullptr && textureStrength != 0.0f; }

private:
    JUCE_LEAK_DETECTOR (SxMaterial)
};

//==============================================================================
/** Moves the picture point (x, y) outward from the map's centre by the height under
    it: x -= h * (x - cx) / cx * 2.75 * amount, likewise y, then clamps into the map
    (below 0 gives 0, at or beyond the size gives size - 1). An empty map leaves the
    point alone. Any thread.
*/
void displaceByHeight (float& x, float& y, const SxHeightMap& map, float amount) noexcept;

/** How a paper texture is laid over the picture. */
struct SxPaperTextureOptions
{
    bool tiled = false;
    float strengthFactor = 1.0f;
};

/** The options of a paper texture from its name and its archive option text: with an
    empty name or text, stretched at factor 1; otherwise the factor is the text's
    integer / 100 (1 when that is 0), and the texture tiles when its name ends with
    "_t" in any case. Any thread.
*/
SxPaperTextureOptions readPaperTextureOptions (const juce::String& textureName, const juce::String& optionText);

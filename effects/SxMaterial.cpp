#include "effects/SxMaterial.h"

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "effects/SxShadingKernel.h"

#include <cmath>

namespace
{
    /** Clamps a texture coordinate into 0..limit; NaN gives 0. */
    inline float clampTextureCoordinate (float v, float limit) noexcept
    {
        if (! (v > 0.0f))
            return 0.0f;

        return v > limit ? limit : v;
    }
}

//==============================================================================
float SxMaterial::specularMultiplierFor (float gloss) noexcept
{
    return (1.0f - gloss * 0.75f) * 2.0f + 1.0f;
}

float SxMaterial::specularExponentFor (float gloss) noexcept
{
    const float root = (1.0f - (gloss * 0.65f + 0.2f) + 0.1f) * 10.0f;
    return root * root;
}

void SxMaterial::setHeightMap (const SxHeightMap* map, bool isFullSizeRender) noexcept
{
    heightMap = map;
    fullSizeRender = isFullSizeRender;
    specularMultiplier = specularMultiplierFor (glossiness);
    specularExponent = specularExponentFor (glossiness);

    resolutionScale = (map != nullptr && map->getNumValues() > 0)
                          ? (float) juce::jmax (map->width, map->height) / 1024.0f
                          : 1.0f;
}

float SxMaterial::textureHeightAt (float x, float y, float pictureWidth, float pictureHeight) const noexcept
{
    if (texture == nullptr || texture->isEmpty())
        return 0.0f;

    if (heightDisplacement != 0.0f && heightMap != nullptr)
        displaceByHeight (x, y, *heightMap, heightDisplacement);

    const auto textureWidth = (float) texture->width;
    const auto textureHeight = (float) texture->height;
    float tx, ty;

    if (tileTexture)
    {
        tx = std::fmod ((x + textureOffsetX) / textureScale / resolutionScale, textureWidth);
        ty = std::fmod ((y + textureOffsetY) / textureScale / resolutionScale, textureHeight);
    }
    else
    {
        tx = textureWidth / pictureWidth * x;
        ty = textureHeight / pictureHeight * y;
    }

    // A zero scale or picture size makes the coordinate NaN or infinite: it lands on an edge.
    tx = clampTextureCoordinate (tx, textureWidth);
    ty = clampTextureCoordinate (ty, textureHeight);

    uint8_t value = 0;
    texture->sampleAt (value, tx, ty, 1);

    const float relief = fullSizeRender ? 1.0f : 1.35f;
    return relief * 0.03f * (float) value * textureStrength * 0.1f;
}

//==============================================================================
void displaceByHeight (float& x, float& y, const SxHeightMap& map, float amount) noexcept
{
    if (map.data == nullptr || map.getNumValues() == 0)
        return;

    const float cx = (float) map.width * 0.5f;
    const float cy = (float) map.height * 0.5f;
    const float rx = (x - cx) / cx;
    const float ry = (y - cy) / cy;
    const float h = heightUnder (map, x, y);

    x = clampIntoSize (x - h * rx * 2.75f * amount, map.width);
    y = clampIntoSize (y - h * ry * 2.75f * amount, map.height);
}

//==============================================================================
SxPaperTextureOptions readPaperTextureOptions (const juce::String& textureName, const juce::String& optionText)
{
    SxPaperTextureOptions options;

    if (textureName.isEmpty() || optionText.isEmpty())
        return options;

    const int percent = optionText.getIntValue();
    options.strengthFactor = percent != 0 ? (float) percent / 100.0f : 1.0f;
    options.tiled = textureName.endsWithIgnoreCase ("_t");
    return options;
}

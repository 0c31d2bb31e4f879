/*
 * Shades an image as if it lay on a textured surface: two numbered textures picked from a seed are
 * blended into a height plane, and an emboss lighting pass writes that relief into the image. The
 * seed alone decides the two textures and their mix, so a repeated seed gives the same relief. One
 * variant lights the textures alone, one first blends them with a plane made from the picture
 * itself, and one stretches whole textures without a scale. An empty image or a missing texture
 * leaves the picture as it was.
 */
#include "effects/SxTextureReliefs.h"

#include "artistic/SxSharpenMix.h"
#include "core/base/SxRandom.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "effects/SxShadingOps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using Plane = std::unique_ptr<SxImageAlphaByte>;

// An empty texture comes back as null too, so callers need only the null test.
Plane loadTexture (const juce::String& folder, const juce::String& prefix, int number)
{
    Plane texture (loadResourceArchiveAlphaImage (folder, prefix + juce::String (number)));
    return texture != nullptr && ! texture->isEmpty() ? std::move (texture) : nullptr;
}

/** The texture's top-left part (k = min (1, scale) of each side, at least one pixel)
    stretched over a plane of the picture's size by area average, inverted. */
Plane texturePlane (const SxImageAlphaByte& texture, int width, int height, float scale)
{
    const float k = std::min (1.0f, scale);
    auto plane = std::make_unique<SxImageAlphaByte> (width, height);
    // The bounds name the last pixel, not one past it: a 512 pixel side at scale 0.5 ends at 255,
    // and a side cut below one pixel ends at 0.
    const SxBounds from { 0.0f, 0.0f, std::max ((float) texture.width * k - 1.0f, 0.0f),
                          std::max ((float) texture.height * k - 1.0f, 0.0f) };
    const SxBounds to { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };
    plane->drawImage (texture, from, to, 4);
    plane->invertRegion (nullptr);
    return plane;
}

/** The two planes of the choice blended by its mix; null when a texture is missing. */
Plane blendedTexturePlanes (const SxImageRgbaBytes& image, const SxReliefChoice& choice, const juce::String& folder,
                            const juce::String& prefix, float scale)
{
    const auto a = loadTexture (folder, prefix, choice.first);
    const auto b = loadTexture (folder, prefix, choice.second);

    if (a == nullptr || b == nullptr)
        return nullptr;

    auto planeA = texturePlane (*a, image.width, image.height, scale);
    planeA->blendWith (*texturePlane (*b, image.width, image.height, scale), choice.mix);
    return planeA;
}

// Zero, negative and non-finite scales fall back to 1, which takes the whole texture.
float usableScale (float scale) noexcept
{
    return std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
}

void lightWith (SxImageRgbaBytes& image, const SxImageAlphaByte& height, float depth, float highlight)
{
    applyEmbossLighting (image, height, nullptr, 1.0f, -45.0f, 55.0f, depth, 0.0f, highlight);
}
} // namespace

SxReliefChoice chooseReliefTextures (int seed) noexcept
{
    SxSeededRandom generator (seed);
    // A draw of 0.6 gives 3.4, cut to texture 3.
    auto number = [&generator] { return (int) (generator.nextFloat() * 4.0f + 1.0f); };

    SxReliefChoice choice;
    choice.first = number();
    choice.second = number();

    // A repeat is drawn again once only, so both numbers may still agree. The extra draw also
    // shifts the mix, so changing the order or number of draws changes the relief of existing
    // seeds.
    if (choice.second == choice.first)
        choice.second = number();

    choice.mix = generator.nextFloat();
    return choice;
}

void applyTextureRelief (SxImageRgbaBytes& image, int seed, float strength, const juce::String& folder,
                         const juce::String& prefix, float scale)
{
    if (image.isEmpty())
        return;

    // The depth runs from 10 at strength 0 to 55 at strength 1.
    if (const auto height = blendedTexturePlanes (image, chooseReliefTextures (seed), folder, prefix, usableScale (scale)))
        lightWith (image, *height, strength * 45.0f + 10.0f, 0.0f);
}

void applyGouacheRelief (SxImageRgbaBytes& image, int seed, float strength, float amount, const juce::String& folder,
                         bool light, float scale)
{
    if (image.isEmpty())
        return;

    SxImageAlphaByte own (image);
    own.invertRegion (nullptr);
    // The last argument follows the longer side, 0.8 at 1024 pixels and 1.6 at 2048, keeping the
    // sharpening in proportion to the picture.
    sharpen (own, own, 2.2f, (float) std::max (image.width, image.height) / 1024.0f * 0.8f);

    const auto textures = blendedTexturePlanes (image, chooseReliefTextures (seed), folder, resourceGouacheTexturePrefix,
                                                usableScale (scale));

    if (textures == nullptr)
        return;

    own.blendWith (*textures, light ? 0.35f : 0.65f);
    // The amount scales the constant part as well: strength 1 with amount 0.5 gives a depth of 30,
    // and amount 0 gives none.
    lightWith (image, own, (strength * 45.0f + 15.0f) * amount, 0.35f);
}

void applyRealismRelief (SxImageRgbaBytes& image, int seed, float strength, float amount, const juce::String& folder)
{
    if (image.isEmpty())
        return;

    const auto choice = chooseReliefTextures (seed);
    const auto a = loadTexture (folder, resourceRealismTexturePrefix, choice.first);
    const auto b = loadTexture (folder, resourceRealismTexturePrefix, choice.second);

    if (a == nullptr || b == nullptr)
        return;

    // Both planes must reach the picture's size before they are blended and lit.
    for (auto* plane : { a.get(), b.get() })
    {
        plane->resize (image.width, image.height, 1);
        plane->invertRegion (nullptr);
    }

    a->blendWith (*b, choice.mix);
    lightWith (image, *a, strength * 50.0f * amount, 0.35f);
}

#pragma once

#include "core/image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

//==============================================================================
/*
    Reliefs that light a picture with a height map made from two brush-paint textures of
    the resource archive, numbered 1 to 4 and chosen per seed: a generator seeded with
    the seed draws a = trunc (4 r + 1), b likewise (drawn once more when it equals a)
    and the mix of the two. The picture is lit with applyEmbossLighting (angle -45,
    elevation 55, no mask, scale 1).

    A texture missing from the archive leaves the picture unchanged. A scale that is not
    a finite positive number counts as 1. Any thread, one writer per picture.
*/

/** The texture numbers and mix a relief uses for a seed. */
struct SxReliefChoice
{
    int first = 1, second = 1;
    float mix = 0.0f;
};
SxReliefChoice chooseReliefTextures (int seed) noexcept;

/** Lights with prefix + a blended toward prefix + b (each stretched from its top-left
    min (1, scale) part over the picture and inverted); depth strength x 45 + 10. */
void applyTextureRelief (SxImageRgbaBytes& image, int seed, float strength, const juce::String& folder,
                         const juce::String& prefix, float scale);

/** Lights with the picture's own inverted, sharpened grey blended toward the gouache
    textures (by 0.35 when light, else 0.65); depth (strength x 45 + 15) x amount,
    highlight 0.35. */
void applyGouacheRelief (SxImageRgbaBytes& image, int seed, float strength, float amount, const juce::String& folder,
                         bool light, float scale);

/** Lights with the realism textures, each resized bilinearly to the picture and
    inverted; depth strength x 50 x amount, highlight 0.35. */
void applyRealismRelief (SxImageRgbaBytes& image, int seed, float strength, float amount, const juce::String& folder);

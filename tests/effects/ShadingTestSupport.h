#pragma once

#include "core/image/SxHeightMap.h"
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "tests/core/ImageTestSupport.h"

#include <cmath>
#include <memory>

// Fixtures shared by the lighting tests.

/** A map of smooth hills and creases: heights 0..about 2, never flat. */
inline std::unique_ptr<SxHeightMap> makeHillyMap (int width, int height)
{
    auto map = SxHeightMap::create (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map->data[(size_t) y * (size_t) width + (size_t) x]
                = 1.0f + std::sin ((float) x * 0.37f) * std::cos ((float) y * 0.23f)
                  + 0.3f * std::abs (std::sin ((float) (x + 2 * y) * 0.05f));

    return map;
}

/** A map filled with one value. */
inline std::unique_ptr<SxHeightMap> makeFlatMap (int width, int height, float value = 0.0f)
{
    auto map = SxHeightMap::create (width, height);

    for (int64_t i = 0; i < map->getNumValues(); ++i)
        map->data[i] = value;

    return map;
}

/** An image of one colour. */
inline SxImageRgbaBytes makeFilledImage (int width, int height, uint32_t colour)
{
    SxImageRgbaBytes image (width, height);

    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] = colour;

    return image;
}

/** A shading with one low light from the azimuth (a fraction of a turn) and an opaque
    shadow, prepared for a 64 x 64 target. */
inline SxShading makeLowLight (float azimuth)
{
    SxShading shading;
    shading.lights[0]->lightDirection = { azimuth, 0.0f };
    shading.lights[0]->shadowStrength = 1.0f;
    SxImageRgbaBytes sizing (64, 64);
    SxMaterial material;
    shading.prepareLights (sizing, &material, true);
    return shading;
}

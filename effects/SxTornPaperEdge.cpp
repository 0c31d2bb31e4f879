/*
 * Turns a mask into two coverage maps, P for the paper and Q for the photo, and builds a cut-out
 * with a paper rim from them. renderTornPaperEdge picks bevel profiles and radii by style,
 * composites paper and then photo into the image, and for style 0 hands P to lightPaper, which
 * derives a relief from it and lights the composited pixels in place. The mask is both input and
 * output: it is first reduced by the photo's alpha, then serves as the source of both maps, and
 * takes their combined coverage only at the end.
 */
#include "effects/SxTornPaperEdge.h"

#include "artistic/SxBevelProfiles.h"
#include "artistic/SxStraightOver.h"
#include "core/base/SxParallel.h"
#include "core/geometry/SxRaster.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxPixelOps.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "filters/SxBoxBlur.h"
#include "filters/grey/SxBevelMaps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
inline int radiusOf (float v) noexcept
{
    return truncCoordinate ((double) v);
}

/** Runs body (y) over the rows, split over the shared pool. */
template <typename Body>
void forEachRow (int width, int height, Body&& body)
{
    // Bands may run at the same time, so body may write only to row y of its outputs. The width is
    // widened to 64 bits before the multiplication so that the product cannot overflow an int.
    parallelForRows (height, (int64_t) width * 4, [&] (int rowBegin, int rowEnd)
                     {
        for (int y = rowBegin; y < rowEnd; ++y)
            body (y); });
}

/** The feature size of a torn edge. */
inline float ripFeature (float spread, float s, float F) noexcept
{
    // The divisions and the factor 25 come to spread x s x F / 16. Style 0 with w = 0.5, r = 0.5
    // and s = 1 has F = 16.5 and spread 3, which gives about 3.09.
    return (spread * s * F / 20.0f) / 20.0f * 25.0f;
}


/** The relief of the paper band into the height field, and its lighting. */
void lightPaper (SxImageRgbaBytes& image, const SxImageAlphaByte& P, SxHeightMap& field, SxImageAlphaByte* paperMask,
                 float F, float s, float reliefHeight, uint8_t heightMapMode, SxShading* shading, float textureStrength)
{
    // The copy below covers only the size both maps share; without this, a larger field from the
    // caller would keep old heights outside it.
    field.clear();

    SxImageAlphaByte H (P.width, P.height);
    renderBevelHeight (P, H, radiusOf (F), false, nullptr);
    boxBlurAlpha (H, H, 3.0f * s);

    const int w = std::min (field.width, H.width), h = std::min (field.height, H.height);

    for (int y = 0; y < h; ++y)
    {
        float* out = field.getLinePointer (y);
        const uint8_t* in = H.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            // A byte of 51 becomes 0.2 and ends as 0.2 x reliefHeight; zero stays plain zero
            // whatever the sign of reliefHeight.
            const float v = (float) in[x] / 255.0f;
            out[x] = v > 0.0f ? v * reliefHeight : v;
        }
    }

    // Without a shading the relief is still left in the field for the caller, and the image stays
    // unlit.
    if (shading == nullptr)
        return;

    // The material is given plain pointers to this texture and to the field, so both must live
    // until shade has returned.
    std::unique_ptr<SxImageAlphaByte> texture (loadResourceArchiveAlphaImage (resourceFolderSharedContent, resourceNewsprintTexture));

    SxMaterial material;
    material.environmentMix = 0.0f;
    material.textureStrength = textureStrength * 0.1f;
    material.textureScale = 0.35f;
    material.tileTexture = true;
    material.texture = texture.get();
    material.setHeightMap (&field, heightMapMode != 0);
    material.resolutionScale = s;

    shading->prepareLights (image, &material, true);

    // Set between prepareLights and shade, so that shade finds this value. With s = 2 and a relief
    // scale of 1 it is 0.1; a relief scale of 0 divides to infinity and leaves normalZ as it was.
    if (const float relief = 0.2f / s / shading->reliefScale; std::isfinite (relief))
        shading->normalZ = relief;

    shading->shade (image, image, paperMask, field, material, 1.0f, nullptr);
}
} // namespace

//==============================================================================
void renderTornPaperEdge (SxImageRgbaBytes& image, const SxImageRgbaBytes& photo, SxImageAlphaByte& mask,
                          SxHeightMap* heightField, SxImageAlphaByte* paperMask, float edgeWidth, float roughness,
                          uint32_t paperColour, int seed, int style, float reliefHeight, float scale,
                          uint8_t heightMapMode, SxShading* shading, float textureStrength)
{
    const int width = mask.width, height = mask.height;

    if (image.width != width || image.height != height || photo.width != width || photo.height != height
        || mask.isEmpty() || image.isEmpty() || photo.isEmpty())
        return;

    const float s = std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
    // Only NaN differs from itself, and std::clamp would let it through; infinities are clamped to
    // 0 or 1.
    const float w = std::clamp (edgeWidth == edgeWidth ? edgeWidth : 0.0f, 0.0f, 1.0f);
    const float r = std::clamp (roughness == roughness ? roughness : 0.0f, 0.0f, 1.0f);
    reliefHeight = std::isfinite (reliefHeight) ? reliefHeight : 0.0f;
    textureStrength = std::isfinite (textureStrength) ? textureStrength : 0.0f;

    // A paper mask of another size counts as not given: nothing is written to it, and the lighting
    // gets no mask.
    if (paperMask != nullptr && (paperMask->width != width || paperMask->height != height || paperMask->isEmpty()))
        paperMask = nullptr;

    // 1. The mask times the photo's alpha.
    forEachRow (width, height, [&] (int y)
                {
        uint8_t* m = mask.getLinePointer (y);
        const uint32_t* in = photo.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // A rounded division by 255 done with shifts: alpha 128 and mask 128 give t = 16512,
            // then (16512 + 64) >> 8 = 64, where the exact quotient is 64.25.
            const uint32_t t = pixelAlpha (in[x]) * m[x] + 128;
            m[x] = (uint8_t) ((t + (t >> 8)) >> 8);
        } });

    // 2. The paper area P and the photo area Q.
    SxImageAlphaByte P (width, height), Q (width, height);
    const SxBevelStraight straight;
    // The sum is unsigned because signed overflow is undefined: seed 2147483647 becomes
    // -2147483647.
    const int outerSeed = (int) ((uint32_t) seed + 2u); // wraps for the largest seeds
    float F = 0.0f;

    switch (style)
    {
        case 0:
        {
            // F runs from 3 at w = 0 to 30 at w = 1. It is declared outside the switch because the
            // relief step needs it again.
            F = (w * 0.9f + 0.1f) * 30.0f;
            const float k = ripFeature (r * 3.0f + 1.5f, s, F);
            SxImageAlphaByte T (width, height);
            renderBevelHeight (mask, T, radiusOf (s * F / 2.0f), true, &straight);
            const SxBevelRipOutside outside (k, outerSeed);
            const SxBevelRipInside inside (k, seed);
            // Both edges start from T, so they share one base contour and differ in profile, seed
            // and radius.
            renderBevelHeight (T, P, radiusOf (s * F), false, &outside);
            fractionalBoxBlurAlpha (P, P, 1.25f * s);
            renderBevelHeight (T, Q, radiusOf (1.5f * F * s), false, &inside);
            fractionalBoxBlurAlpha (Q, Q, s);
            break;
        }

        case 1:
            // F runs from 6 to 14 here; roughness and seed have no part in this style.
            F = (w * 0.8f + 0.2f) * 10.0f + 4.0f;
            P.copyPixelsFrom (mask);
            renderBevelHeight (mask, Q, radiusOf (s * F), false, &straight);
            break;

        case 2:
        {
            F = (w * 0.8f + 0.2f) * 6.0f + 2.0f;
            const SxBevelRipOutside outside (ripFeature (r * 4.0f + 4.0f, s, F), outerSeed);
            const SxBevelRipInside inside (ripFeature (r * 6.0f + 4.0f, s, F), seed);
            renderBevelHeight (mask, P, radiusOf (s * F), false, &outside);
            fractionalBoxBlurAlpha (P, P, 0.75f * s);
            renderBevelHeight (mask, Q, radiusOf (s * F), false, &inside);
            fractionalBoxBlurAlpha (Q, Q, 0.75f * s);
            break;
        }

        case 3:
            P.copyPixelsFrom (mask);
            Q.copyPixelsFrom (mask);
            break;

        // P and Q stay empty, so the image keeps its pixels and the mask ends as 0.
        default:
            break;
    }

    // 3. Paper and photo onto the image; 4. the paper band.
    const uint32_t paper = (paperColour & 0xffffff00u) | 0xffu;

    forEachRow (width, height, [&] (int y)
                {
        uint32_t* out = image.getLinePointer (y);
        const uint32_t* in = photo.getLinePointer (y);
        const uint8_t* p = P.getLinePointer (y);
        const uint8_t* q = Q.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // q = 128 over a photo alpha of 200 gives 100.39, cut to 100.
            const int a = (int) ((float) q[x] / 255.0f * (float) pixelAlpha (in[x]));

            // The pixel is replaced, not blended: what the image held is lost, and the photo's
            // colour is kept even at alpha 0.
            if (style == 3)
            {
                out[x] = (in[x] & 0xffffff00u) | (uint32_t) a;
                continue;
            }

            // Paper goes on first so that the photo can cover it; what stays visible is the rim
            // where Q is low.
            out[x] = straightOver (straightOver (out[x], paper, p[x]), in[x], (uint32_t) a);
        }

        if (paperMask != nullptr)
        {
            uint8_t* band = paperMask->getLinePointer (y);

            // The difference is taken as int and limited at 0, since p = 40 and q = 60 would
            // otherwise wrap to 236 as a byte.
            for (int x = 0; x < width; ++x)
                band[x] = (uint8_t) std::max (0, (int) p[x] - (int) q[x]);
        } });

    // 5. Relief and lighting of the torn, lit style.
    if (style == 0)
    {
        std::unique_ptr<SxHeightMap> made;

        if (heightField == nullptr)
        {
            made = SxHeightMap::create (width, height);
            heightField = made.get();
        }

        // When no field could be made, or it has no data, relief and lighting are skipped and the
        // flat composite stays.
        if (heightField != nullptr && heightField->data != nullptr)
            lightPaper (image, P, *heightField, paperMask, F, s, reliefHeight, heightMapMode, shading, textureStrength);
    }

    // 6. The covered area.
    forEachRow (width, height, [&] (int y)
                {
        // The mask may be overwritten only now, as step 2 reads it as the bevel source. The sum
        // cannot pass 255: p = 200 and q = 128 give 200 + 55 x 128 / 255 = 227.
        uint8_t* m = mask.getLinePointer (y);
        const uint8_t* p = P.getLinePointer (y);
        const uint8_t* q = Q.getLinePointer (y);

        for (int x = 0; x < width; ++x)
            m[x] = (uint8_t) (p[x] + (255 - p[x]) * q[x] / 255); });
}

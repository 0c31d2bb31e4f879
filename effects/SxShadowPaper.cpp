#include "effects/SxShading.h"

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/base/SxUtilities.h"
#include "effects/SxShadingKernel.h"
#include "effects/SxShadingOps.h"
#include "filters/blurs/SxBoxCascade.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

    /** The value of a map cell; no bounds check. */
    inline float valueAt (const SxHeightMap& map, int x, int y) noexcept
    {
        return map.data[(int64_t) y * map.width + x];
    }

    /** A height in 8-bit steps, trunc (v * 255). NaN (and anything beyond a billion
        steps) lands far below every height, so it never touches the relief.
    */
    inline float quantise (float v) noexcept
    {
        const float q = std::trunc (v * 255.0f);
        return (q > -1.0e9f && q < 1.0e9f) ? q : -1.0e12f;
    }

    /** r - k <= q <= r + k */
    inline bool within (float q, float r, float k) noexcept
    {
        return r - k <= q && q <= r + k;
    }


    /** Where the sampled terrain starts: far below any height. */
    constexpr float noTerrain = -65535.0f;

    /** The relief seen by a ray: one map, or two maps that both count. Heights in
        8-bit steps; a touch within `near` steps of a sampled height, a point's own
        heights within `own` steps do not count as hits.
    */
    struct Terrain
    {
        const SxHeightMap& a;
        const SxHeightMap* b;   // null for the single-map march
        float near, own;
        float sampledA = noTerrain, sampledB = noTerrain;
        float ownA = 0.0f, ownB = 0.0f;

        void startAt (int x, int y) noexcept
        {
            sampledA = sampledB = noTerrain;
            ownA = quantise (valueAt (a, x, y));
            ownB = b != nullptr ? quantise (valueAt (*b, x, y)) : ownA;
        }

        void sample (int x, int y) noexcept
        {
            sampledA = quantise (valueAt (a, x, y));

            if (b != nullptr)
                sampledB = quantise (valueAt (*b, x, y));
        }

        bool touches (float q) const noexcept { return within (q, sampledA, near) || (b != nullptr && within (q, sampledB, near)); }
        bool isOwn (float q) const noexcept   { return within (q, ownA, own) || within (q, ownB, own); }
    };

    /** Marches a ray from map point (x, y) towards the light, (dx, dy) and `step` of
        height per step, until it hits relief other than its own start, rises to the
        map's top or leaves the map. True when the point lies in shadow: the last height
        touches the relief and is neither the floor nor the point's own height.
    */
    bool isHiddenFromLight (Terrain& terrain, int x, int y, float dx, float dy, float step,
                            float top, float floorLevel) noexcept
    {
        const int mw = terrain.a.width;
        const int mh = terrain.a.height;
        auto inside = [mw, mh] (float px, float py) { return px >= 0.0f && py >= 0.0f && px < (float) mw && py < (float) mh; };

        float px = (float) x;
        float py = (float) y;
        float h = valueAt (terrain.a, x, y);
        terrain.startAt (x, y);
        float q;
        bool touches;

        for (;;)
        {
            q = quantise (h);
            touches = terrain.touches (q);

            if (touches && ! terrain.isOwn (q))
                break;

            // The position moves at least half a pixel per step, so the ray leaves the map.
            if (! (h < top) || ! inside (px, py))
                break;

            px += dx;
            py += dy;
            h += step;

            if (inside (px, py))
                terrain.sample ((int) px, (int) py);
        }

        return touches && ! within (q, floorLevel, terrain.near) && ! terrain.isOwn (q);
    }

    /** Draws a shadow mask of the band's size (resized to it first when needed) over
        the target band: G = trunc (div255 (v * mask byte) / 255 * Sa).
    */
    void drawShadowPaperMask (SxImageRgbaBytes& target, const SxImageAlphaByte* mask, const SxImageAlphaByte& shadow,
                              const SxPixelArea& targetBand, uint32_t shadowColour)
    {
        const SxImageAlphaByte* source = &shadow;
        std::unique_ptr<SxImageAlphaByte> resized;

        if (shadow.width != targetBand.width() || shadow.height != targetBand.height())
        {
            resized = std::make_unique<SxImageAlphaByte> (targetBand.width(), targetBand.height());
            resized->drawImage (shadow, SxBounds { 0.0f, 0.0f, (float) shadow.width, (float) shadow.height },
                                SxBounds { 0.0f, 0.0f, (float) targetBand.width(), (float) targetBand.height() }, 3);
            source = resized.get();
        }

        const float shadowAlpha = (float) pixelAlpha (shadowColour);

        for (int y = targetBand.top; y <= targetBand.bottom; ++y)
        {
            const uint8_t* shade = source->getLinePointer (y - targetBand.top) - targetBand.left;
            const uint8_t* maskRow = mask != nullptr ? mask->getLinePointer (y) : nullptr;
            uint32_t* line = target.getLinePointer (y);

            for (int x = targetBand.left; x <= targetBand.right; ++x)
            {
                const uint32_t coverage = maskRow != nullptr ? maskRow[x] : 255u;
                const auto g = (uint32_t) truncToByte ((float) div255 (shade[x] * coverage) / 255.0f * shadowAlpha);

                if (g == 0)
                    continue;

                line[x] = g >= 255 ? shadowColour : overStep (line[x], shadowColour, g);
            }
        }
    }

    /** The light's shadow colour with alpha trunc (shadowStrength * 255). */
    uint32_t shadowPaperColour (const SxLight& light) noexcept
    {
        return (light.shadowColor & ~0xffu) | (uint32_t) truncToByte (light.shadowStrength * 255.0f);
    }

    bool maskFits (const SxImageAlphaByte* mask, const SxImageRgbaBytes& target) noexcept
    {
        return mask == nullptr || (mask->pixels != nullptr && mask->width == target.width && mask->height == target.height);
    }

    /** A soft-shadow ray climbs the map's span in 50 steps; the bound only guards against
        steps that rounding loses on heights far larger than the span. */
    constexpr int maxSoftShadowSteps = 64;

    /** The soft march from (x, y): a whole offset and span / 50 of height per step while
        the ray is above the last sample, not above the top and inside the map. Shadowed
        when the ray ends at or below the last sample. */
    bool isSoftShadowed (const SxHeightMap& map, int x, int y, float dx, float dy, float step, float top) noexcept
    {
        auto inside = [&map] (float px, float py) { return px >= 0.0f && py >= 0.0f && px < (float) map.width && py < (float) map.height; };
        float px = (float) x, py = (float) y;
        float h = valueAt (map, x, y);
        float sample = noTerrain;

        for (int i = 0; i < maxSoftShadowSteps && h > sample && ! (h > top) && inside (px, py); ++i)
        {
            px += dx;
            py += dy;
            h += step;

            if (inside (px, py))
                sample = valueAt (map, (int) px, (int) py);
        }

        return h <= sample;
    }

    /** Blurs the shadow on the GPU; the CPU's form of the same box cascade on the message
        thread (GPU work is not allowed there) or when the GPU fails. */
    void blurSoftShadow (SxImageAlphaByte& shadow, float sigma)
    {
        if (juce::MessageManager::existsAndIsCurrentThread() || ! shadow.gaussianBlurGpu (sigma, false))
            boxCascadeBlurAlpha (shadow, sigma, 2);
    }
}

//==============================================================================
void SxShading::renderShadowPaperDualDepth (SxImageRgbaBytes& target, const SxImageAlphaByte* mask,
                                            const SxHeightMap& mapA, const SxHeightMap& mapB, float reliefFactor,
                                            const SxBounds* band) const
{
    if (lights.isEmpty() || target.isEmpty() || ! hasHeights (mapA))
        return;

    const bool fits = mapB.data != nullptr && mapB.width == mapA.width && mapB.height == mapA.height
                      && maskFits (mask, target);

    // Both maps describe one relief, and the mask covers the target.
    jassert (fits);

    if (! fits)
        return;

    const int mw = mapA.width;
    const int mh = mapA.height;

    // 1. The map band and the target rows it covers (as extents, so that neighbouring
    // bands of a scaled target meet without a gap).
    SxBounds limits { 0.0f, 0.0f, (float) (mw - 1), (float) (mh - 1) };
    SxBounds box = limits;

    if (band != nullptr)
    {
        box = *band;
        box.clipTo (limits);
    }

    const SxPixelArea mapBand = pixelAreaOf (box, mw, mh);

    if (mapBand.isEmpty())
        return;

    const float fx = (float) target.width / (float) mw;
    const float fy = (float) target.height / (float) mh;
    SxPixelArea targetBand { 0, 0, target.width - 1, target.height - 1 };

    if (band != nullptr)
        targetBand = { truncLimited ((float) mapBand.left * fx, 0, target.width - 1),
                       truncLimited ((float) mapBand.top * fy, 0, target.height - 1),
                       truncLimited ((float) (mapBand.right + 1) * fx, 0, target.width) - 1,
                       truncLimited ((float) (mapBand.bottom + 1) * fy, 0, target.height) - 1 };

    if (targetBand.isEmpty())
        return;

    // 2.
    const SxStrokePoint range = getHeightMapRange (mapA);
    const float floorLevel = range.x * 255.0f;
    const float span = std::abs (range.y - range.x);
    const float baseStep = span / 255.0f;
    const float distance = span * 0.021568628f * reliefFactor * (float) juce::jmax (mw, mh) / 1024.0f;

    SxImageAlphaByte shadow (mapBand.width(), mapBand.height());

    for (int i = 0; i < lights.size(); ++i)
    {
        // 3.
        SxStrokePoint offset;
        offset.x = offset.y = 0.0f;
        applyShadowOffset (offset, distance, (float) i);
        float dx = offset.x;
        float dy = offset.y;
        float step = baseStep;
        float tolerance = 2.0f * baseStep;
        const float length = std::sqrt (dx * dx + dy * dy);

        // An overhead light or a flat map gives no direction to march in: no shadow.
        if (! (length > 0.0f) || ! std::isfinite (length))
            continue;

        if (length < 1.0f)
        {
            dx /= length;
            dy /= length;
            step /= length;
            tolerance = 2.0f * step;
        }

        const float near = std::trunc (tolerance * 255.0f);
        const float own = std::trunc (3.0f * tolerance * 255.0f);

        // 4. and 5. March from every point towards the light.
        Terrain terrain { mapA, &mapB, near, own };

        for (int y = mapBand.top; y <= mapBand.bottom; ++y)
        {
            uint8_t* out = shadow.getLinePointer (y - mapBand.top) - mapBand.left;

            for (int x = mapBand.left; x <= mapBand.right; ++x)
                out[x] = isHiddenFromLight (terrain, x, y, dx, dy, step, range.y, floorLevel) ? 255 : 0;
        }

        // 6.
        drawShadowPaperMask (target, mask, shadow, targetBand, shadowPaperColour (*lights.getUnchecked (i)));
    }
}

void SxShading::renderShadowPaperThreaded (SxImageRgbaBytes& target, const SxImageAlphaByte* mask,
                                           const SxHeightMap& mapA, const SxHeightMap& mapB, float reliefFactor) const
{
    if (lights.isEmpty() || ! hasHeights (mapA))
        return;

    const int h2 = mapA.height / 2;

    if (getNumCpusCached() < 2 || h2 == 0)
    {
        renderShadowPaperDualDepth (target, mask, mapA, mapB, reliefFactor, nullptr);
        return;
    }

    const float right = (float) (mapA.width - 1);
    ShadowPaperThread upper (target, mask, mapA, mapB, reliefFactor, *this, { 0.0f, 0.0f, right, (float) (h2 - 1) });
    const bool started = upper.startThread();
    const SxBounds lower { 0.0f, (float) h2, right, (float) (mapA.height - 1) };
    renderShadowPaperDualDepth (target, mask, mapA, mapB, reliefFactor, &lower);

    if (started)
        upper.waitForThreadToExit (-1);
    else
        upper.run();   // no thread to be had: the caller does both halves
}

void SxShading::renderShadowPaper (SxImageRgbaBytes& target, const SxImageAlphaByte* mask, const SxHeightMap& map,
                                   float reliefFactor) const
{
    if (lights.isEmpty() || target.isEmpty() || ! hasHeights (map))
        return;

    jassert (maskFits (mask, target));

    if (! maskFits (mask, target))
        return;

    const int mw = map.width;
    const int mh = map.height;
    const SxStrokePoint range = getHeightMapRange (map);
    const float floorLevel = range.x * 255.0f;
    const float span = std::abs (range.y - range.x);
    const float baseStep = span / 255.0f;
    const float distance = span * 0.025490196f * reliefFactor * (float) juce::jmax (mw, mh) / 1024.0f;
    const SxPixelArea targetBand { 0, 0, target.width - 1, target.height - 1 };
    SxImageAlphaByte shadow (mw, mh);

    for (int i = 0; i < lights.size(); ++i)
    {
        SxStrokePoint offset;
        offset.x = offset.y = 0.0f;
        applyShadowOffset (offset, distance, (float) i);
        const float length = std::sqrt (offset.x * offset.x + offset.y * offset.y);

        // An overhead light or a flat map gives no direction to march in: no shadow.
        if (! (length > 0.0f) || ! std::isfinite (length))
            continue;

        // Half a pixel per step.
        const float dx = offset.x * 0.5f / length;
        const float dy = offset.y * 0.5f / length;
        const float step = baseStep * 0.5f / length;
        const float near = std::trunc (2.0f * step * 255.0f);
        const float own = std::trunc (5.0f * 2.0f * step * 255.0f);

        Terrain terrain { map, nullptr, near, own };

        for (int y = 0; y < mh; ++y)
        {
            uint8_t* out = shadow.getLinePointer (y);

            for (int x = 0; x < mw; ++x)
                out[x] = isHiddenFromLight (terrain, x, y, dx, dy, step, range.y, floorLevel) ? 255 : 0;
        }

        drawShadowPaperMask (target, mask, shadow, targetBand, shadowPaperColour (*lights.getUnchecked (i)));
    }
}

void SxShading::renderSoftShadowPaper (SxImageRgbaBytes& target, const SxImageAlphaByte* mask, const SxHeightMap& map,
                                       float, float, float reliefFactor) const
{
    if (lights.isEmpty() || target.isEmpty() || ! hasHeights (map) || ! maskFits (mask, target))
        return;

    float lowest = 16384.0f, highest = -16384.0f;

    for (int64_t i = 0; i < map.getNumValues(); ++i)
    {
        lowest = map.data[i] < lowest ? map.data[i] : lowest;
        highest = map.data[i] > highest ? map.data[i] : highest;
    }

    const float span = std::abs (highest - lowest);
    const float step = span / 50.0f;
    const float distance = span * 0.15f * reliefFactor * (float) juce::jmax (map.width, map.height) / 1024.0f;
    const SxPixelArea targetBand { 0, 0, target.width - 1, target.height - 1 };

    for (int i = 0; i < lights.size(); ++i)
    {
        SxStrokePoint offset;
        offset.x = offset.y = 0.0f;
        applyShadowOffset (offset, distance, (float) i);

        if (! std::isfinite (offset.x) || ! std::isfinite (offset.y))
            continue;

        SxImageAlphaByte shadow (map.width, map.height);

        for (int y = 0; y < map.height; ++y)
        {
            uint8_t* out = shadow.getLinePointer (y);

            for (int x = 0; x < map.width; ++x)
                out[x] = isSoftShadowed (map, x, y, offset.x, offset.y, step, highest) ? 255 : 0;
        }

        SxImageAlphaByte soft (target.width, target.height);

        if (shadow.width == target.width && shadow.height == target.height)
            soft.copyPixelsFrom (shadow);
        else
            soft.drawImage (shadow, SxBounds { 0.0f, 0.0f, (float) shadow.width, (float) shadow.height },
                            SxBounds { 0.0f, 0.0f, (float) target.width, (float) target.height }, 3);

        const auto& light = *lights.getUnchecked (i);
        blurSoftShadow (soft, light.shadowRadius * 0.25f * (float) juce::jmax (target.width, target.height) / 1024.0f);
        drawShadowPaperMask (target, mask, soft, targetBand, shadowPaperColour (light));
    }
}

//==============================================================================
void SxShading::computeLightTerms (SxHeightMap& diffuse, SxHeightMap& sheen, const SxHeightMap& map,
                                   const SxMaterial& material, int lightIndex, const SxBounds& area) const
{
    const bool fits = hasHeights (map) && diffuse.data != nullptr && sheen.data != nullptr
                      && diffuse.width == map.width && diffuse.height == map.height
                      && sheen.width == map.width && sheen.height == map.height
                      && juce::isPositiveAndBelow (lightIndex, lights.size());
    jassert (fits);

    if (! fits)
        return;

    const SxVector3 l = lights.getUnchecked (lightIndex)->direction;
    const SxPixelArea pixels = clippedPixelArea (area, map.width, map.height);

    sweepReliefNormals (&map, material, map.width, map.height, pixels, normalZ * 0.5f,
                        [&] (int y, const SxReliefRows&, const float* nx, const float* ny, const float* nz)
    {
        float* d = diffuse.getLinePointer (y);
        float* s = sheen.getLinePointer (y);

        for (int x = pixels.left; x <= pixels.right; ++x)
        {
            const auto i = (size_t) (x - pixels.left);
            const float dot = nx[i] * l.x + ny[i] * l.y + nz[i] * l.z;
            d[x] = dot;
            s[x] = std::pow (dot, material.specularExponent) * material.specularMultiplier * 2.0f * material.specularAmount;
        }
    });
}

void SxShading::applyLightTerms (SxImageRgbaBytes& image, const SxHeightMap& diffuse, const SxHeightMap& sheen,
                                 int lightIndex, float opacity, const SxBounds& area) const
{
    const bool fits = ! image.isEmpty() && diffuse.data != nullptr && sheen.data != nullptr
                      && diffuse.width == image.width && diffuse.height == image.height
                      && sheen.width == image.width && sheen.height == image.height
                      && juce::isPositiveAndBelow (lightIndex, lights.size());
    jassert (fits);

    if (! fits)
        return;

    const SxPixelArea pixels = clippedPixelArea (area, image.width, image.height);
    const SxLight& light = *lights.getUnchecked (lightIndex);

    parallelForAreaRows (pixels, [&] (int y)
    {
        uint32_t* line = image.getLinePointer (y);
        const float* d = diffuse.getLinePointer (y);
        const float* s = sheen.getLinePointer (y);

        for (int x = pixels.left; x <= pixels.right; ++x)
        {
            SxLightSums sums (line[x], preparedAmbient);

            if (d[x] > 0.0f)
            {
                sums.addDiffuse (light.preparedColour, light.preparedIntensity, d[x]);

                if (s[x] > 0.0f)
                {
                    sums.red += light.preparedColour[0] * s[x];
                    sums.green += light.preparedColour[1] * s[x];
                    sums.blue += light.preparedColour[2] * s[x];
                    sums.alpha += light.preparedIntensity * s[x];
                }
            }

            const uint32_t lit = makePixel ((uint32_t) truncToByte (exposure * sums.alpha * 255.0f),
                                            (uint32_t) truncToByte (exposure * sums.red * 255.0f),
                                            (uint32_t) truncToByte (exposure * sums.green * 255.0f),
                                            (uint32_t) truncToByte (exposure * sums.blue * 255.0f));
            lerpPixel (line[x], lit, opacity);
        }
    });
}

void SxShading::renderGreyShade (SxImageAlphaByte& mask, const SxHeightMap* map, const SxMaterial& material,
                                 const SxBounds& area) const
{
    if (mask.isEmpty())
        return;

    const SxPixelArea pixels = clippedPixelArea (area, mask.width, mask.height);

    // A fixed light from the upper left, 45 degrees up.
    const float azimuth = -3.0f * sxLightingPi / 4.0f;
    const float elevation = sxLightingPi / 4.0f;
    float lx = std::cos (azimuth) * std::cos (elevation);
    float ly = std::sin (azimuth) * std::cos (elevation);
    float lz = std::sin (elevation);
    normalizeInline (lx, ly, lz);

    // SxReliefRows treats a map of another size as flat.
    sweepReliefNormals (map, material, mask.width, mask.height, pixels, normalZ * 0.5f,
                        [&] (int y, const SxReliefRows&, const float* nx, const float* ny, const float* nz)
    {
        uint8_t* out = mask.getLinePointer (y);

        for (int x = pixels.left; x <= pixels.right; ++x)
        {
            const auto i = (size_t) (x - pixels.left);
            const float d = nx[i] * lx + ny[i] * ly + nz[i] * lz;
            float value = 0.0f;

            if (d == 0.0f)
                value = 0.125f;
            else if (d > 0.0f)
                value = d * 0.5f + 0.125f
                        + std::pow (d, material.specularExponent) * material.specularMultiplier * 2.0f
                              * material.specularAmount * 0.5f;

            out[x] = (uint8_t) truncToByte (value * exposure * 255.0f);
        }
    });
}

//==============================================================================
ShadowPaperThread::ShadowPaperThread (SxImageRgbaBytes& targetImage, const SxImageAlphaByte* coverage,
                                      const SxHeightMap& firstMap, const SxHeightMap& secondMap, float relief,
                                      const SxShading& owner, const SxBounds& rows)
    : juce::Thread ("ShadowPaperThread"),
      target (targetImage),
      mask (coverage),
      mapA (firstMap),
      mapB (secondMap),
      reliefFactor (relief),
      shading (owner),
      band (rows)
{
}

void ShadowPaperThread::run()
{
    shading.renderShadowPaperDualDepth (target, mask, mapA, mapB, reliefFactor, &band);
}

#include "effects/SxShadowRendersGpu.h"

#include "core/image/SxHeightMap.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelOps.h"
#include "effects/SxShading.h"
#include "effects/SxShadingOps.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/filters/GPUImageShadowFilters.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/operations/GPUOperationPlans.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
using ShadowMaker = std::function<std::unique_ptr<GPUImageShadowFilter> (const SxBounds& outer)>;

bool hasValues (const SxHeightMap& map) noexcept
{
    return map.data != nullptr && map.width > 0 && map.height > 0;
}

/** The light an index names: below 0 the first, past the end the last. */
int clampedLight (const SxShading& shading, int index) noexcept
{
    return std::clamp (index, 0, shading.lights.size() - 1);
}

GPUShadowOffsetFunction offsetOf (const SxShading& shading)
{
    return [&shading] (SxStrokePoint& point, float distance, float light) { shading.applyShadowOffset (point, distance, light); };
}

/** The larger side of the offset a paper height of distance casts for the light, in whole
    pixels (0 when not finite: the filters then cast none). */
int offsetReach (const SxShading& shading, float distance, int light)
{
    SxStrokePoint point {};
    shading.applyShadowOffset (point, distance, (float) light);
    const float reach = std::max (std::abs (point.x), std::abs (point.y));
    return std::isfinite (reach) ? (int) std::min (std::ceil (reach), 1.0e6f) : 0;
}

/** The overlap the tile rule gives, widened to the shadow's march and the blur's reach so
    that every tile sees what its pixels need. */
float widenedOverlap (float ruled, int march, float sigma)
{
    const int blur = sigma >= 0.0f ? getGaussianGroupReach (sigma, 2) : 0;
    return std::max (ruled > 0.0f ? std::trunc (ruled) : 0.0f, (float) (march + blur + 1));
}

/** A zero-filled copy of the map's values inside outer (which lies inside the map). */
std::unique_ptr<SxHeightMap> cropMap (const SxHeightMap& map, const SxBounds& outer)
{
    const int x0 = (int) outer.left, y0 = (int) outer.top;
    const int width = (int) outer.right - x0 + 1, height = (int) outer.bottom - y0 + 1;
    auto crop = SxHeightMap::create (width, height);

    if (crop == nullptr)
        return nullptr;

    const int columns = std::min (width, map.width - x0);

    for (int y = 0; y < height && y0 + y < map.height && columns > 0; ++y)
        std::copy_n (map.data + (int64_t) (y0 + y) * map.width + x0, columns, crop->data + (int64_t) y * width);

    return crop;
}

/** Sets up the single-map shadow filter of a tile: the crop of its outer rect, quantised
    and scaled in the whole map's frame. */
template <typename Filter>
ShadowMaker singleMapShadows (const SxHeightMap& map, const GPUDepthRange& range, int longest, const SxShading& shading, int light, float strength)
{
    return [&map, range, longest, &shading, light, strength] (const SxBounds& outer) -> std::unique_ptr<GPUImageShadowFilter>
    {
        const auto crop = cropMap (map, outer);

        if (crop == nullptr)
            return nullptr;

        auto filter = std::make_unique<Filter>();
        filter->setWholeMapFrame (range, longest);
        filter->initWithHeightMap (*crop, offsetOf (shading), light, strength);
        return filter;
    };
}

/** The coverage of the map (R byte 255 in shadow) at the map's size, rendered tile by tile
    through the shadow filter the maker sets up for each tile's outer rect, then blurred
    when sigma is 0 or more. Null on any failure. */
std::unique_ptr<SxImageRgbaBytes> renderCoverage (const SxHeightMap& map, float overlap, float sigma, const ShadowMaker& make)
{
    auto coverage = std::make_unique<SxImageRgbaBytes> (map.width, map.height);

    if (coverage->pixels == nullptr)
        return nullptr;

    const int limit = gpuMaxTextureSize();
    const GPUTilePlan plan { limit > 0 ? (int) std::min (2000.0, 0.95 * limit) : 0, overlap };

    const bool drawn = runGpuOperation (*coverage, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                                        {
                                            auto filter = make (tile.outer);

                                            if (filter == nullptr)
                                                return false;

                                            auto& shadow = stages.add (std::move (filter));
                                            stages.first = &shadow;
                                            stages.last = &shadow;

                                            if (sigma >= 0.0f)
                                            {
                                                auto& blur = stages.add (std::make_unique<GPUImageGaussianBlur>());
                                                blur.setBlur (sigma, 2, false);
                                                shadow.addTarget (&blur);
                                                stages.last = &blur;
                                            }

                                            return shadow.isReady();
                                        });

    return drawn ? std::move (coverage) : nullptr;
}

/** The coverage resampled to the image's size (kept when the sizes agree). */
bool fitToImage (SxImageRgbaBytes& coverage, const SxImageRgbaBytes& image)
{
    if (coverage.width == image.width && coverage.height == image.height)
        return true;

    SxStrokePoint size {};
    size.x = (float) image.width;
    size.y = (float) image.height;
    return coverage.resizeGpu (size, 1);
}

/** The light's shadow colour with its alpha replaced by the opacity. */
uint32_t shadowColourOf (const SxLight& light, uint32_t& opacity) noexcept
{
    opacity = (uint32_t) truncToByte (light.shadowStrength * 255.0f);
    return (light.shadowColor & ~0xffu) | opacity;
}

/** (x e + y w) / (e + w) per colour channel, truncated; e + w above 0. */
uint32_t mixColours (uint32_t x, uint32_t e, uint32_t y, uint32_t w, uint32_t alpha) noexcept
{
    const uint32_t total = e + w;
    return makePixel (alpha, (pixelRed (x) * e + pixelRed (y) * w) / total, (pixelGreen (x) * e + pixelGreen (y) * w) / total,
                      (pixelBlue (x) * e + pixelBlue (y) * w) / total);
}

/** The shadow over every pixel (source over): a = trunc (mul255 (m, 255) / 255 x opacity)
    for the coverage m. */
void layShadowOver (SxImageRgbaBytes& image, const SxImageRgbaBytes& coverage, uint32_t colour, uint32_t opacity) noexcept
{
    for (int y = 0; y < image.height; ++y)
    {
        uint32_t* line = image.getLinePointer (y);
        const uint32_t* shade = coverage.getLinePointer (y);

        for (int x = 0; x < image.width; ++x)
        {
            const auto a = (uint32_t) ((float) shadowMul255 (pixelRed (shade[x]), 255) / 255.0f * (float) opacity);

            if (a == 0)
                continue;

            if (a >= 255)
            {
                line[x] = colour;
                continue;
            }

            const uint32_t e = shadowMul255 (255 - a, pixelAlpha (line[x]));
            line[x] = mixColours (line[x], e, colour, a, a + e);
        }
    }
}

/** The source behind the target (destination over). */
uint32_t behind (uint32_t target, uint32_t source) noexcept
{
    const uint32_t d = pixelAlpha (target);

    if (d == 0)
        return source;

    if (d == 255)
        return target;

    const uint32_t e = shadowMul255 (255 - d, pixelAlpha (source));
    return mixColours (source, e, target, d, d + e);
}

/** The shadow colour with alpha mul255 (m, opacity) behind every pixel of the target. */
void layShadowBehind (SxImageRgbaBytes& target, const SxImageRgbaBytes& coverage, uint32_t colour, uint32_t opacity) noexcept
{
    for (int y = 0; y < target.height; ++y)
    {
        uint32_t* line = target.getLinePointer (y);
        const uint32_t* shade = coverage.getLinePointer (y);

        for (int x = 0; x < target.width; ++x)
            line[x] = behind (line[x], (colour & ~0xffu) | shadowMul255 (pixelRed (shade[x]), opacity));
    }
}

/** The heights raised by the image's alpha a at the same coordinates (0 outside the image):
    a x raise + a x height + (1 - a) x floor. */
std::unique_ptr<SxHeightMap> raiseByAlpha (const SxHeightMap& map, const SxImageRgbaBytes& image, float raise, float floor)
{
    auto raised = SxHeightMap::create (map.width, map.height);

    if (raised == nullptr)
        return nullptr;

    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
        {
            const int64_t i = (int64_t) y * map.width + x;
            const float a = x < image.width && y < image.height ? (float) pixelAlpha (image.getLinePointer (y)[x]) / 255.0f : 0.0f;
            raised->data[i] = a * raise + (a * map.data[i] + (1.0f - a) * floor);
        }

    return raised;
}

bool refuse (const juce::String& why)
{
    GLFailureScope::report (why);
    return false;
}
} // namespace

bool renderShadowPaperGpu (SxImageRgbaBytes& image, const SxHeightMap& heightMap, const SxShading& shading, int lightIndex, float strength)
{
    GLFailureScope failures;

    if (! std::isfinite (strength) || ! hasValues (heightMap))
        return refuse ("shadow paper refused its strength or an empty height map");

    if (shading.lights.isEmpty() || image.isEmpty())
        return true;

    const int light = clampedLight (shading, lightIndex);
    const auto& settings = *shading.lights.getUnchecked (light);
    const int longest = std::max (heightMap.width, heightMap.height);
    const float d = (float) longest / 1024.0f;
    const float radius = settings.shadowRadius * 0.25f + 0.0f;
    const float sigma = std::isfinite (radius) ? std::max (radius * d, 0.0f) : 0.0f;
    const auto range = findGpuDepthRange (heightMap);
    const float overlap = widenedOverlap (d * 40.0f, offsetReach (shading, std::abs (range.span()) * 0.1f * strength, light), sigma);

    auto coverage = renderCoverage (heightMap, overlap, sigma,
                                    singleMapShadows<GPUImageRenderShadowPaper> (heightMap, range, longest, shading, light, strength));

    if (coverage == nullptr || ! fitToImage (*coverage, image))
        return false;

    uint32_t opacity = 0;
    const uint32_t colour = shadowColourOf (settings, opacity);
    layShadowOver (image, *coverage, colour, opacity);
    return true;
}

bool renderShadowPaperDualDepthGpu (SxImageRgbaBytes& image, const SxHeightMap& heightMap, const SxHeightMap& secondHeightMap,
                                    const SxShading& shading, int lightIndex, float strength)
{
    GLFailureScope failures;

    if (! std::isfinite (strength) || ! hasValues (heightMap) || ! hasValues (secondHeightMap)
        || secondHeightMap.width != heightMap.width || secondHeightMap.height != heightMap.height)
        return refuse ("dual-depth shadow paper refused its strength or its height maps");

    if (shading.lights.isEmpty() || image.isEmpty())
        return true;

    const int light = clampedLight (shading, lightIndex);
    const int longest = std::max (heightMap.width, heightMap.height);
    const float d = (float) longest / 1024.0f;
    const auto heights = getHeightMapRange (heightMap);

    // The march takes up to 255 steps of the offset: its reach is the nominal overlap.
    SxStrokePoint point {};
    point.pressure = 1.0f;
    shading.applyShadowOffset (point, std::abs (heights.y - heights.x) * 0.055f * strength * d, (float) light);
    const float overlap = std::trunc (std::max (std::abs (point.x * 100.0f), std::abs (point.y * 100.0f)) + 5.0f);

    if (! std::isfinite (overlap))
        return refuse ("dual-depth shadow paper: the shadow offset is not finite");

    const auto range = findGpuDepthRange (heightMap);
    auto coverage = renderCoverage (heightMap, overlap, -1.0f, [&] (const SxBounds& outer) -> std::unique_ptr<GPUImageShadowFilter>
                                    {
                                        const auto first = cropMap (heightMap, outer);
                                        const auto second = cropMap (secondHeightMap, outer);

                                        if (first == nullptr || second == nullptr)
                                            return nullptr;

                                        auto filter = std::make_unique<GPUImageRenderShadowPaperDualDepth>();
                                        filter->setWholeMapFrame (range, longest);
                                        filter->initWithHeightMap (*first, *second, offsetOf (shading), light, strength, d);
                                        return filter;
                                    });

    if (coverage == nullptr || ! fitToImage (*coverage, image))
        return false;

    uint32_t opacity = 0;
    const uint32_t colour = shadowColourOf (*shading.lights.getUnchecked (light), opacity);
    layShadowOver (image, *coverage, colour, opacity);
    return true;
}

bool renderDropShadowsGpu (SxImageRgbaBytes& image, const SxHeightMap& heightMap, const SxShading& shading, float strength, float docScale)
{
    GLFailureScope failures;

    if (! std::isfinite (strength) || ! std::isfinite (docScale) || ! hasValues (heightMap))
        return refuse ("drop shadows refused their strength, scale or an empty height map");

    if (shading.lights.isEmpty() || image.isEmpty())
        return true;

    const int count = shading.lights.size();
    const int longest = std::max (heightMap.width, heightMap.height);
    const float floor = getHeightMapRange (heightMap).x;

    // Everything is drawn on copies: the image changes only once every light has rendered.
    const auto result = image.clone();
    const auto combined = count > 1 ? std::make_unique<SxImageRgbaBytes> (image.width, image.height) : nullptr;
    auto& target = combined != nullptr ? *combined : *result;

    for (int light = 0; light < count; ++light)
    {
        const auto& settings = *shading.lights.getUnchecked (light);
        const auto raised = raiseByAlpha (heightMap, image, settings.shadowHeight / 15.0f * 3.5f, floor);

        if (raised == nullptr)
            return refuse ("drop shadows: no memory for the raised heights");

        const auto range = findGpuDepthRange (*raised);
        const auto sigmaValue = (double) (settings.shadowRadius * 0.85f + 3.0f) * (double) docScale;
        const float sigma = std::isfinite (sigmaValue) ? (float) std::max (sigmaValue, 0.0) : 0.0f;
        const int march = offsetReach (shading, std::abs (range.span()) * 0.1f * strength * (float) longest / 1024.0f, light);

        // Each light gets a shadow image of its own at the map's size.
        auto coverage = renderCoverage (*raised, widenedOverlap (docScale * 40.0f, march, sigma), sigma,
                                        singleMapShadows<GPUImageDropShadow> (*raised, range, longest, shading, light, strength));

        if (coverage == nullptr || ! fitToImage (*coverage, image))
            return false;

        uint32_t opacity = 0;
        const uint32_t colour = shadowColourOf (settings, opacity);
        layShadowBehind (target, *coverage, colour, opacity);
    }

    if (combined != nullptr)
        for (size_t i = 0; i < (size_t) image.width * (size_t) image.height; ++i)
            result->pixels[i] = behind (result->pixels[i], combined->pixels[i]);

    image.copyPixelsFrom (*result);
    return true;
}

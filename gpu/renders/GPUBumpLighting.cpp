// Bump-map lighting on the GPU: one directional white light over a height map, lit
// per tile through the tile pass (every tile reads the unlit image).

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/renders/GPUExtraTextureFilter.h"
#include "gpu/renders/GPURenders.h"
#include "gpu/shaders/GPUBumpShaderSources.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The filter of a bump-lighting program over its tile's height texture. */
class GPUImageBumpLightingFilter : public GPUImageExtraTextureFilter
{
public:
    GPUImageBumpLightingFilter (bool offset, std::shared_ptr<const SxImageRgbaBytes> heights, const std::array<float, 3>& light)
        : GPUImageExtraTextureFilter (offset ? "bumpLightingOffset" : "bumpLighting",
                                      offset ? bumpLightingOffsetFragmentShaderSource : bumpLightingFragmentShaderSource,
                                      "bumpMapTexture", std::move (heights), GL_LINEAR),
          lightNormal (light)
    {
        lightNormalUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("lightNormal") : -1;
        lightColourUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("lightColor") : -1;
        sendDirectUniformsNow();
    }

protected:
    void sendDirectUniforms() override
    {
        GPUImageExtraTextureFilter::sendDirectUniforms();
        glUniform3f (lightNormalUniform, lightNormal[0], lightNormal[1], lightNormal[2]);
        glUniform4f (lightColourUniform, 1.0f, 1.0f, 1.0f, 1.0f);
    }

private:
    std::array<float, 3> lightNormal;
    GLint lightNormalUniform = -1;
    GLint lightColourUniform = -1;
};

/** The heights as grey RGBA. */
std::shared_ptr<const SxImageRgbaBytes> greyOf (const SxImageAlphaByte& heights)
{
    auto grey = std::make_shared<SxImageRgbaBytes> (heights.width, heights.height);
    grey->copyFromAlphaByte (heights);
    return grey;
}

/** The map texels (first..last of a side of n) that image pixels p0..p1 of a tile read
    through the repeat: places (p + 0.5) x scale / n of the map, wrapped, one texel either
    way and the linear reads' neighbours. The whole side when the span wraps, or comes
    within a hundredth of a period of wrapping (the GPU's rounding must not carry a place
    across it). */
void getRepeatedMapSpan (float p0, float p1, float scale, int n, int& first, int& last) noexcept
{
    const double a = (p0 + 0.5) * scale / n, b = (p1 + 0.5) * scale / n;
    const double low = std::min (a, b), high = std::max (a, b);
    first = 0;
    last = n - 1;

    // Places from 0 up cannot round below 0; any other period's start can.
    const double period = std::floor (low);
    const bool nearStart = low - period < 0.01 && ! (period == 0.0 && low > 0.0);

    if (nearStart || std::floor (high + 0.01) != period)
        return;

    first = std::max (0, (int) std::floor ((low - period) * n - 1.5) - 1);
    last = std::min (n - 1, (int) std::floor ((high - period) * n + 0.5) + 2);
}

/** The part of a map of another size that a tile reads (null: the whole map). */
std::unique_ptr<SxImageAlphaByte> cropRepeatedMap (const SxImageAlphaByte& heightMap, const GPUTile& tile, float scale, SxBounds& rect)
{
    int left, right, top, bottom;
    getRepeatedMapSpan (tile.outer.left, tile.outer.right, scale, heightMap.width, left, right);
    getRepeatedMapSpan (tile.outer.top, tile.outer.bottom, scale, heightMap.height, top, bottom);
    rect = { (float) left, (float) top, (float) right, (float) bottom };
    return isWholeImageRect (rect, heightMap.width, heightMap.height) ? nullptr : cropAlphaTile (heightMap, rect);
}

bool areFinite (std::initializer_list<float> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace

std::array<float, 3> getBumpLightNormal (float azimuth, float elevation) noexcept
{
    const double pi = 3.14159265358979323846;
    const double az = ((azimuth - 90.0) / 360.0) * 2.0 * pi;
    const double el = (elevation / 360.0) * pi * 0.5;
    const double x = std::cos (az) * std::cos (el), y = std::sin (az) * std::cos (el), z = std::sin (el);
    const double length = std::sqrt (x * x + y * y + z * z);
    return { (float) (x / length), (float) (y / length), (float) (z / length) };
}

float getBumpNormalizedHeight (int width, int height, float depth) noexcept
{
    const double depthTerm = (std::max (width, height) / 1024.0 + 1.0) * 0.5 * depth;
    return (float) (2550.0 / std::max (depthTerm * 0.4, 0.001) / 255.0);
}

bool bumpMapLightingGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& heightMap, float textureScale, float azimuth, float elevation,
                         float depth, float lightAdjuster, float shadowAdjuster)
{
    GLFailureScope failures;
    const bool sizesDiffer = heightMap.width != image.width || heightMap.height != image.height;

    if (! areFinite ({ textureScale, azimuth, elevation, depth, lightAdjuster, shadowAdjuster }) || heightMap.isEmpty())
    {
        GLFailureScope::report ("bump lighting refused its arguments or a height map of " + juce::String (heightMap.width) + " x "
                                + juce::String (heightMap.height));
        return false;
    }

    const auto light = getBumpLightNormal (azimuth, elevation);
    const float normalizedHeight = getBumpNormalizedHeight (image.width, image.height, depth);
    const auto wholeMap = sizesDiffer ? greyOf (heightMap) : nullptr;
    const GPUTilePlan plan { std::min (2000, gpuMaxTextureSize()), 20.0f };

    return runGpuOperation (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                            {
                                // The image's own heights are cut to the tile; another map repeats from the tile's
                                // corner, cut to what the tile reads of it (it must fit a texture).
                                SxBounds rect { 0.0f, 0.0f, (float) heightMap.width - 1.0f, (float) heightMap.height - 1.0f };
                                const auto part = sizesDiffer ? cropRepeatedMap (heightMap, tile, textureScale, rect) : nullptr;
                                const auto heights = ! sizesDiffer ? greyOf (*cropAlphaTile (heightMap, tile.outer)) : part != nullptr ? greyOf (*part) : wholeMap;

                                if (std::max (heights->width, heights->height) > gpuMaxTextureSize())
                                {
                                    GLFailureScope::report ("bump lighting: the height map a tile reads passes the GL limit");
                                    return false;
                                }

                                const SxStrokePoint offset { sizesDiffer ? tile.outer.left : 0.0f, sizesDiffer ? tile.outer.top : 0.0f };
                                auto& filter = stages.addOnly (std::make_unique<GPUImageBumpLightingFilter> (sizesDiffer, heights, light));
                                filter.setIntUniform (4, "bumpMapTexture");
                                filter.setFloatUniform (normalizedHeight, "normalizedHeight");
                                // Another map's resolution is its whole size: its places wrap over the whole map.
                                const SxStrokePoint resolution { (float) (sizesDiffer ? heightMap.width : heights->width),
                                                                 (float) (sizesDiffer ? heightMap.height : heights->height) };
                                filter.setPointUniform (resolution, "bumpMapTextureResolution");
                                filter.setFloatUniform (textureScale, "bumpMapTextureScale");
                                filter.setPointUniform (offset, "bumpMapOffset");
                                filter.setPointUniform ({ (float) heightMap.width / (float) heights->width, (float) heightMap.height / (float) heights->height },
                                                        "bumpMapCropScale");
                                filter.setPointUniform ({ rect.left / (float) heights->width, rect.top / (float) heights->height }, "bumpMapCropShift");
                                filter.setFloatUniform (lightAdjuster, "lightAdjuster");
                                filter.setFloatUniform (shadowAdjuster, "shadowAdjuster");
                                return filter.isReady();
                            });
}

bool bumpMapLightingFixedLightGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& heightMap, float textureScale, float depth,
                                   float lightAdjuster, float shadowAdjuster)
{
    return bumpMapLightingGpu (image, heightMap, textureScale, -45.0f, 55.0f, depth, lightAdjuster, shadowAdjuster);
}

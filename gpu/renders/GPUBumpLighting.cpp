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

    // A map of another size goes up whole with every tile: it has to fit a texture.
    if (! areFinite ({ textureScale, azimuth, elevation, depth, lightAdjuster, shadowAdjuster }) || heightMap.isEmpty()
        || (sizesDiffer && std::max (heightMap.width, heightMap.height) > gpuMaxTextureSize()))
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
                                // The image's own heights are cut to the tile; another map repeats from the tile's corner.
                                const auto heights = sizesDiffer ? wholeMap : greyOf (*cropAlphaTile (heightMap, tile.outer));
                                const SxStrokePoint offset { sizesDiffer ? tile.outer.left : 0.0f, sizesDiffer ? tile.outer.top : 0.0f };
                                auto& filter = stages.addOnly (std::make_unique<GPUImageBumpLightingFilter> (sizesDiffer, heights, light));
                                filter.setIntUniform (4, "bumpMapTexture");
                                filter.setFloatUniform (normalizedHeight, "normalizedHeight");
                                filter.setPointUniform ({ (float) heights->width, (float) heights->height }, "bumpMapTextureResolution");
                                filter.setFloatUniform (textureScale, "bumpMapTextureScale");
                                filter.setPointUniform (offset, "bumpMapOffset");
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

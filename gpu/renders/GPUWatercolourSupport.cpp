/*
 * Sizes the tiles, limits the colours and cuts the inputs for the watercolour renders, then frees
 * their stages. A tile side of 0 means that the render cannot run. A crop copies pixels only when
 * the rect is smaller than the image; otherwise the caller gets the same shared image back.
 */
#include "gpu/renders/GPUWatercolourSupport.h"

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/graph/GPUImageOutput.h"
#include "gpu/operations/GPUOperationChain.h"

#include <algorithm>
#include <cmath>

int getWatercolourTileSize (int maxTextureSize)
{
    // A limit of 2048 gives 1748 * 0.95 = 1660.6, so 1660; from 3458 up the cap of 3000 holds.
    const double side = std::min (3000.0, (maxTextureSize - 2 * watercolourTileOverlap) * 0.95);

    if (! (side >= 1.0))
    {
        GLFailureScope::report ("watercolour: the GL limit " + juce::String (maxTextureSize) + " leaves no tile beside the overlap");
        return 0;
    }

    return (int) side;
}

int getWatercolourColourCount (const std::vector<uint32_t>& colours) noexcept
{
    return (int) std::min<size_t> (colours.size(), 255);
}

std::shared_ptr<const SxImageRgbaBytes> cropWatercolourImage (const std::shared_ptr<const SxImageRgbaBytes>& image, const SxBounds& rect)
{
    if (isWholeImageRect (rect, image->width, image->height))
        return image;

    // Both edges count: left 10 and right 19 make 10 pixels.
    const int width = (int) (rect.right - rect.left) + 1, height = (int) (rect.bottom - rect.top) + 1;
    auto crop = std::make_shared<SxImageRgbaBytes> (width, height);
    SxImageRgbaBytes::copyRegionFromUnclipped (*crop, *image, rect, {});
    return crop;
}

std::shared_ptr<const SxImageRgbaBytes> cropWatercolourTile (const std::shared_ptr<const SxImageRgbaBytes>& image, const GPUTile& tile)
{
    return cropWatercolourImage (image, tile.outer);
}

void releaseWatercolourStages (std::initializer_list<GPUImageOutput*> stages)
{
    for (auto* stage : stages)
        if (stage != nullptr)
            stage->releaseGlResources();
}

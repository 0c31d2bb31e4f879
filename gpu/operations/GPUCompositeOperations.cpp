// The GPU composites of a source into an SxImageRgbaBytes (declared with the image): one
// composite filter per tile with the source tile its mapping picks.

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageComposite.h"
#include "gpu/operations/GPUCompositeOperations.h"
#include "gpu/operations/GPUOperationChain.h"

#include <cmath>

bool runGpuComposite (SxImageRgbaBytes& image, const SxImageRgbaBytes& givenSource, const SxImageAlphaByte* mask, float strength,
                      GPUCompositeKind kind, const GPUCompositeMaker& make)
{
    if (! std::isfinite (strength))
    {
        GLFailureScope::report ("composite refused strength " + juce::String (strength));
        return false;
    }

    if (mask != nullptr && (mask->width != image.width || mask->height != image.height || (mask->pixels == nullptr && image.width > 0 && image.height > 0)))
    {
        GLFailureScope::report ("mask blend refused a mask of another size");
        return false;
    }

    if (image.width <= 0 || image.height <= 0 || givenSource.width <= 0 || givenSource.height <= 0 || givenSource.pixels == nullptr)
        return true;

    const auto plan = planCompositeGpu (kind, image.width, image.height, givenSource.width, givenSource.height, gpuMaxTextureSize(), getNumCpusCached());
    const int tileSide = getClampedGpuTileSize (plan.tileSize, 0.0f, std::max (gpuMaxTextureSize(), 1));

    // A source of another size is drawn to the image's size once when tiles would cut it.
    std::unique_ptr<SxImageRgbaBytes> resizedSource;

    if (! plan.isRefused() && compositeNeedsResizedSource (kind, image.width, image.height, givenSource.width, givenSource.height, tileSide))
    {
        resizedSource = std::make_unique<SxImageRgbaBytes> (image.width, image.height);
        resizedSource->drawImage (givenSource, { 0.0f, 0.0f, (float) (givenSource.width - 1), (float) (givenSource.height - 1) },
                                  { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) }, 1);
    }

    const auto& source = resizedSource != nullptr ? *resizedSource : givenSource;
    const bool proportional = kind == GPUCompositeKind::maskBlend || kind == GPUCompositeKind::overlay || kind == GPUCompositeKind::handTint;
    std::unique_ptr<SxImageRgbaBytes> sourceTile;
    std::unique_ptr<SxImageAlphaByte> maskTile;

    return runGpuOperation (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                            {
                                const auto rect = proportional ? getProportionalSourceRect (tile.outer, image.width, image.height, source.width, source.height)
                                                               : getSameCoordinatesSourceRect (tile.outer, source.width, source.height);
                                const SxImageRgbaBytes* over = &source;

                                if (! isWholeImageRect (rect, source.width, source.height))
                                {
                                    sourceTile = std::make_unique<SxImageRgbaBytes> ((int) (rect.right - rect.left) + 1, (int) (rect.bottom - rect.top) + 1);
                                    SxImageRgbaBytes::copyRegionFromUnclipped (*sourceTile, source, rect, {});
                                    over = sourceTile.get();
                                }

                                auto& filter = stages.add (make());
                                filter.setSourceImage (over);
                                filter.setStrength (strength);

                                if (mask != nullptr)
                                {
                                    const SxImageAlphaByte* maskPart = mask;

                                    if (! isWholeImageRect (tile.outer, image.width, image.height))
                                    {
                                        maskTile = cropAlphaTile (*mask, tile.outer);
                                        maskPart = maskTile.get();
                                    }

                                    static_cast<GPUImageMaskBlend&> (filter).setMaskImage (maskPart);
                                }

                                stages.first = &filter;
                                stages.last = &filter;
                                return filter.isReady();
                            });
}

namespace
{
template <typename Filter>
std::unique_ptr<GPUImageComposite> makeComposite()
{
    auto filter = std::make_unique<Filter>();
    filter->useProgramCache = true;
    filter->init();
    return filter;
}
} // namespace

bool SxImageRgbaBytes::maskBlendGpu (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float strength)
{
    return runGpuComposite (*this, source, &mask, strength, GPUCompositeKind::maskBlend, makeComposite<GPUImageMaskBlend>);
}

bool SxImageRgbaBytes::overlayGpu (const SxImageRgbaBytes& source, float strength)
{
    return runGpuComposite (*this, source, nullptr, strength, GPUCompositeKind::overlay, makeComposite<GPUImageOverlay>);
}

bool SxImageRgbaBytes::overlayMultiplyGpu (const SxImageRgbaBytes& source, float strength)
{
    return runGpuComposite (*this, source, nullptr, strength, GPUCompositeKind::overlayMultiply, makeComposite<GPUImageOverlayMultiply>);
}

bool SxImageRgbaBytes::lightenModeGpu (const SxImageRgbaBytes& source, float strength)
{
    return runGpuComposite (*this, source, nullptr, strength, GPUCompositeKind::lighten, makeComposite<GPUImageLightenMode>);
}

bool SxImageRgbaBytes::vividLightColorBurnGpu (const SxImageRgbaBytes& source, float strength)
{
    return runGpuComposite (*this, source, nullptr, strength, GPUCompositeKind::vividLight, makeComposite<GPUImageVividLightColorBurn>);
}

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

// Checks the arguments, plans the tiles, then builds one composite filter per tile with the
// matching parts of source and mask. The refusals come before the test for empty images, so a NaN
// strength or a mask of the wrong size gives false even when there is nothing to draw.
bool runGpuComposite (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, const SxImageAlphaByte* mask, float strength,
                      GPUCompositeKind kind, const GPUCompositeMaker& make)
{
    if (! std::isfinite (strength))
    {
        GLFailureScope::report ("composite refused strength " + juce::String (strength));
        return false;
    }

    // The mask is cropped with the image's own tile rectangles, hence the equal size. Null mask
    // pixels are refused only if the image has an area; an empty image with an equally empty mask
    // passes.
    if (mask != nullptr && (mask->width != image.width || mask->height != image.height || (mask->pixels == nullptr && image.width > 0 && image.height > 0)))
    {
        GLFailureScope::report ("mask blend refused a mask of another size");
        return false;
    }

    if (image.width <= 0 || image.height <= 0 || source.width <= 0 || source.height <= 0 || source.pixels == nullptr)
        return true;

    const auto plan = planCompositeGpu (kind, image.width, image.height, source.width, source.height, gpuMaxTextureSize(), getNumCpusCached());

    // A source of another size lies stretched over the picture, as one tile draws it: every
    // tile reads it where the whole picture lies on it.
    std::unique_ptr<SxImageRgbaBytes> sourcePart;
    // Both crops are declared outside the lambda because the filter is given plain pointers to
    // them: they have to outlive the build call and stay until the tile is drawn. Building the
    // next tile replaces them.
    std::unique_ptr<SxImageAlphaByte> maskTile;

    return runGpuOperation (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                            {
                                // The window is worked out from the tile's outer rectangle, and
                                // its scale and offset tell the filter where the tile lies on the
                                // source image it is given.
                                const auto window = getHelperWindow (tile.outer, image.width, image.height, source.width, source.height);
                                sourcePart = cropHelperPart (source, window);
                                // A null crop means the whole source is used as it is, without a
                                // copy.
                                const SxImageRgbaBytes* over = sourcePart != nullptr ? sourcePart.get() : &source;

                                auto& filter = stages.add (make());
                                filter.setSourceImage (over);
                                filter.setSourceWindow (window.scale, window.offset);
                                filter.setStrength (strength);

                                if (mask != nullptr)
                                {
                                    const SxImageAlphaByte* maskPart = mask;

                                    // A tile covering the whole image reads the caller's mask
                                    // directly; only smaller tiles need a cropped copy.
                                    if (! isWholeImageRect (tile.outer, image.width, image.height))
                                    {
                                        maskTile = cropAlphaTile (*mask, tile.outer);
                                        maskPart = maskTile.get();
                                    }

                                    // The cast is unchecked: whoever passes a mask must also pass
                                    // a maker that builds a GPUImageMaskBlend, as maskBlendGpu
                                    // does.
                                    static_cast<GPUImageMaskBlend&> (filter).setMaskImage (maskPart);
                                }

                                // The single filter is both ends of the chain, taking the tile's
                                // input and giving its result.
                                stages.first = &filter;
                                stages.last = &filter;
                                return filter.isReady();
                            });
}

namespace
{
// Makes one concrete composite and returns it as the base type, so that each instantiation fits
// GPUCompositeMaker.
template <typename Filter>
std::unique_ptr<GPUImageComposite> makeComposite()
{
    auto filter = std::make_unique<Filter>();
    // Set before init, which is where the filter gets its program, so that the tiles' filters can
    // share one through the cache.
    filter->useProgramCache = true;
    filter->init();
    return filter;
}
} // namespace

// The only entry point here that passes a mask. In this and the four below, the kind steers the
// plan and the maker decides what is drawn, so the two must be changed together.
bool SxImageRgbaBytes::maskBlendGpu (const SxImageRgbaBytes& source, const SxImageAlphaByte& mask, float strength)
{
    return runGpuComposite (*this, source, &mask, strength, GPUCompositeKind::maskBlend, makeComposite<GPUImageMaskBlend>);
}

// The null mask skips both the mask check and the mask cast, so any composite type may be made.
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

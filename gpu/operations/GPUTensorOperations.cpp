// The GPU direction map of an SxImageRgbaBytes and the smoothing along such a map (declared
// with the image). Maps may have another size than the image: each tile reads the map in
// the whole picture's coordinates (its helper window), so map and image tiles cover the
// same part of the picture whatever the grid and however the sizes divide.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageColourFilters.h"
#include "gpu/filters/GPUImageDirectionalBlurs.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/filters/GPUImageTensorFilters.h"
#include "gpu/filters/GPUImageUnsharpMask.h"
#include "gpu/operations/GPUOperationChain.h"

#include <algorithm>
#include <cmath>

namespace
{
// A size alone proves nothing: width and height may be set while the pixel pointer is null, so
// both are tested before a caller divides by the size or reads pixels.
bool hasPixels (const SxImageRgbaBytes& image) noexcept
{
    return image.width > 0 && image.height > 0 && image.pixels != nullptr;
}

/** A map the walk can read: k = map width / image width must not divide by nothing. */
bool refusesMap (const SxImageRgbaBytes& map)
{
    // Reports as well as answering, so a caller has nothing left to do but return false.
    if (hasPixels (map))
        return false;

    GLFailureScope::report ("smoothing refused an empty direction map");
    return true;
}

/** The map's part for a tile and where the tile's coordinates land on it, the part kept
    alive until the next tile: the walk reads it at render. */
class MapTiles
{
public:
    // Holds references to both images, so they must outlive this object; the callers make it on
    // the stack next to the tile pass that uses it.
    MapTiles (const SxImageRgbaBytes& m, const SxImageRgbaBytes& i)
        : map (m), image (i) {}

    // Tells the filter where the tile and the map part lie in their whole pictures, then returns
    // the part to walk. With a picture 4000 wide and a map 1000 wide, picture pixel 2000 lands on
    // map texel 500; if the window starts at 480, that is texel 20 of the part.
    const SxImageRgbaBytes& forTile (const GPUTile& tile, GPUImageTensorFlowFilter& filter)
    {
        const auto window = getHelperWindow (tile.outer, image.width, image.height, map.width, map.height);
        // Assigning frees the previous tile's part, so that tile's filter must have finished
        // rendering by now.
        part = cropHelperPart (map, window);
        filter.setPicturePlacement ({ { tile.outer.left, tile.outer.top }, { (float) image.width, (float) image.height }, { window.part.left, window.part.top },
                                      { (float) map.width, (float) map.height } });
        // Without a part of its own the tile reads the map itself, uncopied.
        return part != nullptr ? *part : map;
    }

private:
    const SxImageRgbaBytes& map;
    const SxImageRgbaBytes& image;
    std::unique_ptr<SxImageRgbaBytes> part;
};

/** The smoothing filters along a map, one per tile. */
template <typename Filter>
bool runFlow (SxImageRgbaBytes& image, const SxImageRgbaBytes& map, const GPUTilePlan& plan,
              const std::function<bool (Filter&, const SxImageRgbaBytes&, const GPUTile&)>& init)
{
    // The map is judged before the image: an empty map fails here even when the image has no
    // pixels either.
    if (refusesMap (map))
        return false;

    MapTiles maps (map, image);

    return runGpuOperation (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                            {
                                // A new filter per tile, because its map part and placement differ
                                // from tile to tile.
                                auto& filter = stages.addOnly (std::make_unique<Filter>());
                                // forTile is evaluated as an argument, so the placement is set
                                // before init's body runs. isReady is asked last, once init has
                                // had its chance to build the filter.
                                return init (filter, maps.forTile (tile, filter), tile) && filter.isReady();
                            });
}
} // namespace

// Turns this image into its direction map by running a copy through an optional Gaussian blur, the
// tensors, their blur and the angle. This image is written only after the whole chain has
// succeeded.
bool SxImageRgbaBytes::computeTensorAngleMapGpu (float preBlurSigma, float tensorSigma, bool keepSize)
{
    // Opened before anything can report, since the result below also depends on what was reported
    // during the run.
    GLFailureScope failures;
    int mapWidth = 0, mapHeight = 0;
    // For 4000 x 3000 without keepSize the height is 3000 x 999 / 4000 = 749 in whole numbers; one
    // more on each side gives a map of 1000 x 750.
    getTensorMapSize (width, height, keepSize, mapWidth, mapHeight);
    // Planned from the map's size, not the image's: the chain runs on the resized copy, and the
    // overlap scales with that copy's longer side.
    const auto plan = planTensorAngleMapGpu (preBlurSigma, tensorSigma, mapWidth, mapHeight);

    if (plan.isRefused())
    {
        GLFailureScope::report ("tensor map refused sigma " + juce::String (preBlurSigma) + " or " + juce::String (tensorSigma));
        return false;
    }

    // Nothing to map counts as success, but only after the sigmas were accepted.
    if (mapWidth <= 0 || mapHeight <= 0)
        return true;

    // The map is made on a copy: a failure leaves this image as it was, size included.
    auto map = clone();

    if (mapWidth != width || mapHeight != height)
        map->resize (mapWidth, mapHeight, 1);

    float spread = 1.0f;
    int passes = 1;
    // A tensorSigma of 8 gives spread 1 and one render; 40 gives spread 2 and (int) (40 / 10 + 1)
    // = 5 renders.
    getTensorBlurSettings (tensorSigma, spread, passes);

    // The filters are declared outside the context's block and so outlive it; that is why their GL
    // resources are released by hand inside the block.
    std::unique_ptr<GPUImageGaussianBlur> blur;
    GPUImageGetTensors tensors;
    GPUImageBlurTensors blurTensors;
    GPUImageGetTensorsAngle angle;
    bool done = false;

    {
        const GPUContextScope context;

        if (context.isCurrent())
        {
            // A sigma of zero or below leaves the blur out, and the tensors then become the
            // chain's first stage.
            if (preBlurSigma > 0.0f)
            {
                blur = std::make_unique<GPUImageGaussianBlur>();
                blur->setBlur (preBlurSigma, 2, false);
                blur->addTarget (&tensors);
            }

            tensors.init();
            blurTensors.init();
            blurTensors.setBlurSpread (spread);
            blurTensors.setPasses (passes);
            angle.init();
            tensors.addTarget (&blurTensors);
            blurTensors.addTarget (&angle);

            // The cast gives both arms of the conditional one common type, the input interface
            // that the tile runner takes.
            GPUImageInput* first = blur != nullptr ? static_cast<GPUImageInput*> (blur.get()) : &tensors;
            // The failure scope is asked after the run, so a failure reported along the way
            // discards the map even if the runner returned true. The plan's tile side serves as an
            // upper limit here; the runner may choose a smaller one.
            done = runGpuFilterChainTiled (*map, first, &angle, plan.overlap, plan.tileSize) && ! failures.hasFailed();

            // Must stay inside this block, while the context scope is alive; the destructors run
            // after it has ended.
            angle.releaseGlResources();
            blurTensors.releaseGlResources();
            tensors.releaseGlResources();

            if (blur != nullptr)
                blur->releaseGlResources();
        }
    }

    if (! done)
        return false;

    // Takes on the map's size first, so that the copy below meets an image of equal dimensions.
    if (map->width != width || map->height != height)
        resize (map->width, map->height, sxQualityReallocateOnly);

    copyPixelsFrom (*map);
    return true;
}

bool SxImageRgbaBytes::smoothAnisotropicGpu (const SxImageRgbaBytes& tensorMap, float length, float docScale, int passes)
{
    // The step ratio is 1 because this walk steps in the image's own texels, whatever the size of
    // the map.
    const auto plan = planTensorFlowGpu (length, docScale, passes, 1.0, gpuMaxTextureSize());

    return runFlow<GPUImageAnisotropicSmooth> (*this, tensorMap, plan, [&] (GPUImageAnisotropicSmooth& smooth, const SxImageRgbaBytes& mapPart, const GPUTile&)
                                               {
                                                   // The pass count is not part of this init and is set
                                                   // afterwards, whereas edgeFlowGpu hands it to init
                                                   // directly.
                                                   if (! smooth.initWithTensorImage (&mapPart, length, docScale))
                                                       return false;

                                                   smooth.setPassCount (passes);
                                                   return true;
                                               });
}

// Here passes comes before docScale, in smoothAnisotropicGpu after it. Both convert implicitly
// between int and float, so swapped arguments would still compile.
bool SxImageRgbaBytes::edgeFlowGpu (const SxImageRgbaBytes& tensorMap, float length, int passes, float docScale)
{
    const auto plan = planTensorFlowGpu (length, docScale, passes, 1.0, gpuMaxTextureSize());

    return runFlow<GPUImageEdgeFlow> (*this, tensorMap, plan, [&] (GPUImageEdgeFlow& flow, const SxImageRgbaBytes& mapPart, const GPUTile&)
                                      { return flow.initWithTensorImage (&mapPart, length, passes, docScale); });
}

bool SxImageRgbaBytes::edgeFlowEdgeAwareGpu (const SxImageRgbaBytes& tensorMap, const SxImageAlphaByte& edgeMask, float length, float sigma, float docScale,
                                             int passes)
{
    // The mask is cut with the tile's rect in image pixels, so it must have the image's size. A
    // mask without pixels passes only if the image has none either.
    if (! std::isfinite (sigma) || edgeMask.width != width || edgeMask.height != height || (edgeMask.pixels == nullptr && hasPixels (*this)))
    {
        GLFailureScope::report ("edge-aware flow refused sigma " + juce::String (sigma) + " or an edge mask of another size");
        return false;
    }

    // The walk steps in map texels: docScale of them are (image / map) pixels each.
    const double stepRatio = hasPixels (tensorMap) ? std::max ((double) width / tensorMap.width, (double) height / tensorMap.height) : 1.0;
    // An image of 4000 x 3000 on a map of 1000 x 750 has a ratio of 4: with docScale 1.5 a step
    // covers 6 image pixels, and the overlap has to grow with it.
    const auto plan = planTensorFlowGpu (length, docScale, passes, stepRatio, gpuMaxTextureSize());

    return runFlow<GPUImageEdgeFlowEdgeAware> (
        *this, tensorMap, plan, [&] (GPUImageEdgeFlowEdgeAware& flow, const SxImageRgbaBytes& mapPart, const GPUTile& tile)
        {
            // The filter keeps copies of its own: the edge tile may go at once.
            const auto edgeTile = isWholeImageRect (tile.outer, width, height) ? nullptr : cropAlphaTile (edgeMask, tile.outer);

            // A tile that is the whole image uses the caller's mask directly and saves the crop.
            if (! flow.initWithTensorImage (&mapPart, edgeTile != nullptr ? edgeTile.get() : &edgeMask, length, sigma, docScale))
                return false;

            flow.setPassCount (passes);
            return true;
        });
}

// Reads from source and writes the result into this image. The stages run in a fixed order:
// smoothing along the map, motion blur, unsharp mask, then a second unsharp mask between the
// conversions to Lab and back.
bool SxImageRgbaBytes::smoothSharpenGpu (const SxImageRgbaBytes& source, const SxImageRgbaBytes& tensorMap, float length, float motionLength,
                                         float motionAngle, float sharpenSigma, float sharpenIntensity, float lumaSigma, float lumaIntensity, float docScale)
{
    // The angle and the two intensities are checked here because the plan does not receive them;
    // the lengths, sigmas and docScale go to the plan.
    if (! std::isfinite (motionAngle) || ! std::isfinite (sharpenIntensity) || ! std::isfinite (lumaIntensity) || source.width != width
        || source.height != height || (source.pixels == nullptr && hasPixels (*this)))
    {
        GLFailureScope::report ("smooth-sharpen refused its arguments or a source of another size");
        return false;
    }

    // An empty image succeeds before the map is looked at, unlike in runFlow.
    if (! hasPixels (*this))
        return true;

    // With motionLength 20, sigmas 3 and 5, and length 10 at docScale 1.5, the largest value is 20
    // and the overlap at least (int) (2.1 x 20) = 42, more if the summed reach is longer.
    const auto plan = planSmoothSharpenGpu (length, motionLength, sharpenSigma, lumaSigma, docScale, gpuMaxTextureSize());

    if (refusesMap (tensorMap))
        return false;

    // Lives outside the tile callback, since the map part must survive the callback's return and
    // last until the tile is rendered.
    MapTiles maps (tensorMap, *this);

    return runGpuOperation (
        *this, plan,
        [&] (const GPUTile& tile, GPUOperationStages& stages)
        {
            auto& smooth = stages.add (std::make_unique<GPUImageAnisotropicSmooth>());
            auto& motion = stages.add (std::make_unique<GPUImageMotionBlur>());
            auto unsharpGroup = std::make_unique<GPUImageUnsharpMaskFilter>();
            unsharpGroup->programKeyPrefix = "unSharpMaskFilter1";
            auto& unsharp = stages.add (std::move (unsharpGroup));
            auto& toLab = stages.add (std::make_unique<GPUImageRGBToLabColorConversion>());
            auto lumaGroup = std::make_unique<GPUImageUnsharpMaskChannelFilter>();
            lumaGroup->programKeyPrefix = "unSharpMaskFilter2";
            auto& luma = stages.add (std::move (lumaGroup));
            auto& toRgb = stages.add (std::make_unique<GPUImageLabToRGBColorConversion>());

            // The short circuit matters: the motion blur is not set up when the smoothing could
            // not take its map part.
            if (! smooth.initWithTensorImage (&maps.forTile (tile, smooth), length, docScale) || ! motion.initWithLength (motionLength, 0))
                return false;

            motion.setAngle (motionAngle);
            motion.setPasses (1);
            unsharp.setUp (sharpenSigma, sharpenIntensity);
            toLab.init();
            luma.setUp (lumaSigma, lumaIntensity, 0.0f, 0.0f);
            toRgb.init();

            // The first unsharp mask works before the conversion, the second on Lab values; moving
            // a conversion would change what each one sharpens.
            smooth.addTarget (&motion);
            motion.addTarget (&unsharp);
            unsharp.addTarget (&toLab);
            toLab.addTarget (&luma);
            luma.addTarget (&toRgb);
            // The ends are named by hand because six stages were added; input enters at first, and
            // the result is read from last.
            stages.first = &smooth;
            stages.last = &toRgb;
            return smooth.isReady() && motion.isReady() && toLab.isReady() && toRgb.isReady();
        },
        &source);
}

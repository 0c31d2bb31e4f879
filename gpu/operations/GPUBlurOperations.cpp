// The GPU blurs and unsharp masks of SxImageRgbaBytes and SxImageAlphaByte (declared with
// the images): one filter or a short chain built per tile and run with the tile pass.

#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageBoxBlurFilters.h"
#include "gpu/filters/GPUImageColourFilters.h"
#include "gpu/filters/GPUImageDirectionalBlurs.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/filters/GPUImageUnsharpMask.h"
#include "gpu/operations/GPUOperationChain.h"

#include <algorithm>
#include <cmath>

namespace
{
// Tells whether a chain stage can be used. The dynamic_cast gives null for a stage that is not a
// GPUImageFilter; such a stage has no isReady to ask and counts as ready.
bool isReadyFilter (GPUImageOutput& stage)
{
    auto* filter = dynamic_cast<GPUImageFilter*> (&stage);
    return filter == nullptr || filter->isReady();
}
} // namespace

bool SxImageRgbaBytes::gaussianBlurGpu (float sigma, bool alphaWeighted)
{
    const auto plan = planGaussianBlurGpu (sigma, gpuMaxTextureSize(), getNumCpusCached());

    return runGpuOperation (*this, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& group = stages.addOnly (std::make_unique<GPUImageGaussianBlur>());
                                group.setBlur (sigma, 2, alphaWeighted);
                                return true;
                            });
}

// Blurs a one-channel mask by packing it into a colour image, running the colour blur on that and
// unpacking the result. The mask's own pixels are written only after the blur has succeeded.
bool SxImageAlphaByte::gaussianBlurGpu (float sigma, bool alphaWeighted)
{
    // With no pixels there is nothing to blur, yet a NaN or infinite sigma still gives false, so a
    // bad parameter is not hidden by an empty mask.
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return std::isfinite (sigma);

    // The mask rides in the R byte of an opaque image: alpha 0 would leave the alpha-weighted
    // blur nothing to weigh (0 / 0), and alpha 255 leaves the plain blur's R alone.
    SxImageRgbaBytes carrier (width, height);
    auto* bytes = reinterpret_cast<uint8_t*> (carrier.pixels);
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than a 32-bit int can hold.
    const size_t count = (size_t) width * (size_t) height;

    for (size_t i = 0; i < count; ++i)
    {
        // Byte 0 of each pixel is the alpha and byte 1 the R that carries the mask, so a mask
        // value of 200 is stored as 255, 200, 0, 0. The read-back below must use the same offset
        // of 1.
        bytes[i * 4] = 255;
        bytes[i * 4 + 1] = pixels[i];
        bytes[i * 4 + 2] = 0;
        bytes[i * 4 + 3] = 0;
    }

    // Leaving here on failure keeps the mask as it was, since only the carrier has been handed to
    // the blur.
    if (! carrier.gaussianBlurGpu (sigma, alphaWeighted))
        return false;

    for (size_t i = 0; i < count; ++i)
        pixels[i] = bytes[i * 4 + 1];

    return true;
}

// Turns size and spacing into one filter size up front, then builds the same box blur for each
// tile. The plan sees the caller's size, spacing and pass count, not the derived values.
bool SxImageRgbaBytes::boxBlurGpu (float size, float texelSpacing, int passes)
{
    const auto plan = planBoxBlurGpu (size, texelSpacing, passes, getNumCpusCached());
    const float filterSize = getBoxBlurFilterSize (size, texelSpacing);
    // At least one render is made, so a pass count of 0 or below acts as 1; the upper end is the
    // plan's own limit for box passes.
    const int renders = std::clamp (passes, 1, GPUOperationBounds::maxBoxPasses);

    return runGpuOperation (*this, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto filter = std::make_unique<GPUImageBoxBlur>();
                                // Both flags are set before initWithSize, because they govern how
                                // the filter obtains its programs. The filter is therefore made
                                // first and moved into the stages afterwards; the local pointer is
                                // null from then on.
                                filter->useProgramCache = false;
                                filter->compareCachedSource = true;
                                // The init's own result is the answer for the tile, so a failed
                                // init fails the operation.
                                return stages.addOnly (std::move (filter)).initWithSize (filterSize, texelSpacing, renders, false);
                            });
}

bool SxImageRgbaBytes::motionBlurGpu (float length, float angle, int blurType)
{
    // The plan is never given the angle, so a NaN or infinite one has to be refused here, before
    // any tile is built.
    if (! std::isfinite (angle))
    {
        GLFailureScope::report ("motion blur refused angle " + juce::String (angle));
        return false;
    }

    const auto plan = planMotionBlurGpu (length, gpuMaxTextureSize(), getNumCpusCached());

    return runGpuOperation (*this, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& blur = stages.addOnly (std::make_unique<GPUImageMotionBlur>());

                                // Angle and passes are set only once the init has succeeded; a
                                // failure ends the tile's build at once.
                                if (! blur.initWithLength (length, blurType))
                                    return false;

                                blur.setAngle (angle);
                                blur.setPasses (1);
                                return true;
                            });
}

bool SxImageRgbaBytes::unsharpMaskGpu (float sigma, float intensity)
{
    // Only sigma goes to the plan, so the intensity is checked here.
    if (! std::isfinite (intensity))
    {
        GLFailureScope::report ("unsharp mask refused intensity " + juce::String (intensity));
        return false;
    }

    const auto plan = planUnsharpMaskGpu (sigma, gpuMaxTextureSize(), false);

    return runGpuOperation (*this, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& unsharp = stages.addOnly (std::make_unique<GPUImageUnsharpMaskFilter>());
                                unsharp.setUp (sigma, intensity);
                                return true;
                            });
}

// Sharpens in Lab with a separate intensity for each channel. Every tile gets a chain of three
// stages: RGB to Lab, the per-channel unsharp mask, and Lab back to RGB.
bool SxImageRgbaBytes::unsharpMaskLabGpu (float sigma, float intensityL, float intensityA, float intensityB)
{
    if (! std::isfinite (intensityL) || ! std::isfinite (intensityA) || ! std::isfinite (intensityB))
    {
        GLFailureScope::report ("Lab unsharp mask refused an intensity");
        return false;
    }

    // The last argument marks the Lab variant; the plain unsharp mask passes false to the same
    // planner.
    const auto plan = planUnsharpMaskGpu (sigma, gpuMaxTextureSize(), true);

    return runGpuOperation (*this, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& toLab = stages.add (std::make_unique<GPUImageRGBToLabColorConversion>());
                                toLab.init();
                                auto& unsharp = stages.add (std::make_unique<GPUImageUnsharpMaskChannelFilter>());
                                unsharp.setUp (sigma, intensityL, intensityA, intensityB);
                                auto& toRgb = stages.add (std::make_unique<GPUImageLabToRGBColorConversion>());
                                toRgb.init();

                                // Each stage feeds the next through addTarget, so this order is
                                // the processing order. A stage inserted later has to be linked
                                // here, and first and last must still name the two ends, because
                                // stages.add is used here in place of addOnly.
                                toLab.addTarget (&unsharp);
                                unsharp.addTarget (&toRgb);
                                stages.first = &toLab;
                                stages.last = &toRgb;
                                // Both conversions have to be ready, or the build of this tile
                                // reports failure.
                                return isReadyFilter (toLab) && isReadyFilter (toRgb);
                            });
}

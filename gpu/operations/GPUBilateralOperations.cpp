// The GPU bilateral blurs of SxImageRgbaBytes (declared with the image): one bilateral
// filter per tile over the unprocessed image.

#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageBilateralFilters.h"
#include "gpu/operations/GPUOperationChain.h"

#include <algorithm>

namespace
{
// Shared body of the two single-pass variants, which differ in the filter type and the edge flag.
// The flag reaches only the plan, so a caller must pass the one that belongs to its Filter.
template <typename Filter>
bool runSinglePass (SxImageRgbaBytes& image, float radius, float rangeSigma, float blurMultiplier, int passes, bool edge)
{
    // The plan is given the pass count as the caller sent it, while the filter below gets it
    // clamped.
    const auto plan = planSinglePassBilateralGpu (radius, rangeSigma, blurMultiplier, passes, edge, gpuMaxTextureSize());

    // The lambda builds a new filter for a tile and captures the parameters by reference, which
    // works because they outlive this call.
    return runGpuOperation (image, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& filter = stages.addOnly (std::make_unique<Filter>());
                                filter.init();
                                filter.setRadius (radius);
                                filter.setRangeSigma (rangeSigma);
                                filter.setBlurMultiply (blurMultiplier);
                                // Keeps the count within 1 to 64: 0 becomes 1 and 100 becomes 64.
                                filter.setPasses (std::clamp (passes, 1, 64));
                                return filter.isReady();
                            });
}
} // namespace

// Unlike the single-pass variants this one takes no pass count, and its plan also depends on the
// number of CPUs.
bool SxImageRgbaBytes::bilateralGpu (float radius, float rangeSigma, float blurMultiplier)
{
    const auto plan = planBilateralGpu (radius, rangeSigma, blurMultiplier, gpuMaxTextureSize(), getNumCpusCached());

    return runGpuOperation (*this, plan, [&] (const GPUTile&, GPUOperationStages& stages)
                            {
                                auto& filter = stages.addOnly (std::make_unique<GPUImageBilateralFilter>());
                                filter.init();
                                // The filter does not get the caller's radius but one derived from
                                // radius and multiplier together. The plan above is given the raw
                                // pair, so a change to this derivation has to be checked against
                                // planBilateralGpu.
                                filter.setRadius (getBilateralSentRadius (radius, blurMultiplier));
                                filter.setRangeSigma (rangeSigma);
                                // Multipliers below 1 are sent as 1, so 0.5 acts as 1 here, while
                                // the radius above is still derived from the 0.5.
                                filter.setBlurMultiply (std::max (blurMultiplier, 1.0f));
                                return filter.isReady();
                            });
}

bool SxImageRgbaBytes::singlePassBilateralGpu (float radius, float rangeSigma, float blurMultiplier, int passes)
{
    return runSinglePass<GPUImageSinglePassBilateralFilter> (*this, radius, rangeSigma, blurMultiplier, passes, false);
}

bool SxImageRgbaBytes::bilateralEdgeGpu (float radius, float rangeSigma, float blurMultiplier, int passes)
{
    return runSinglePass<GPUImageBilateralEdgeFilter> (*this, radius, rangeSigma, blurMultiplier, passes, true);
}

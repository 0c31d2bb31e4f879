/*
 * Wires a Gaussian blur and a two-input combining filter into one group that sharpens. Both setUp
 * methods share buildUnsharpGroup and differ in the fragment program and in the intensities they
 * send, which must follow the build because they go to the filter it returns.
 */
#include "gpu/filters/GPUImageUnsharpMask.h"

#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/graph/GPUImageTwoInputFilter.h"
#include "gpu/shaders/GPUBlurShaderSources.h"

namespace
{
/** The shared wiring of both groups: blur, combining filter on the blur's second
    input, the group's input to both. Returns the combining filter for its intensities. */
GPUImageTwoInputFilter* buildUnsharpGroup (GPUImageFilterGroup& group, float sigma, const char* key, const char* fragmentSource,
                                           GPUImageGaussianBlur*& blurOut)
{
    if (group.getOutputTexture() == 0)
        group.initializeOutputTexture();

    auto blur = std::make_unique<GPUImageGaussianBlur>();

    if (group.programKeyPrefix.isNotEmpty())
        blur->programKeyPrefix = group.programKeyPrefix + "GPUImageGaussianBlur";

    blur->setBlur (sigma, 2, false);

    auto combine = std::make_unique<GPUImageTwoInputFilter>();
    combine->useProgramCache = true;
    // The key names the cached program, so each group passes its own for its own source.
    combine->programKey = key;
    combine->initWithFragmentShader (fragmentSource);

    blur->addTargetAtIndex (combine.get(), 1);

    // Raw pointers are taken before the moves below, which leave blur and combine null. The group
    // owns both filters; blurFilter and unsharpFilter merely point at them.
    blurOut = blur.get();
    auto* combining = combine.get();
    group.inputFilterToIgnore = combining;
    // Both filters receive the group's input, as the combining filter needs the unblurred image to
    // compare with.
    group.initialFilters = { blurOut, combining };
    group.terminalFilter = combining;
    group.addFilter (std::move (blur));
    group.addFilter (std::move (combine));
    return combining;
}

} // namespace

void GPUImageUnsharpMaskFilter::setUp (float newSigma, float newIntensity)
{
    sigma = newSigma;
    intensity = newIntensity;
    unsharpFilter = buildUnsharpGroup (*this, newSigma, "UnsharpMaskFilter", unsharpMaskFragmentShaderSource, blurFilter);
    unsharpFilter->setFloatUniform (newIntensity, "intensity");
}

void GPUImageUnsharpMaskChannelFilter::setUp (float newSigma, float red, float green, float blue)
{
    sigma = newSigma;
    unsharpFilter = buildUnsharpGroup (*this, newSigma, "UnsharpMaskChannelFilter", unsharpMaskChannelFragmentShaderSource, blurFilter);
    unsharpFilter->setFloatUniform (red, "intensityRed");
    unsharpFilter->setFloatUniform (green, "intensityGreen");
    unsharpFilter->setFloatUniform (blue, "intensityBlue");
}

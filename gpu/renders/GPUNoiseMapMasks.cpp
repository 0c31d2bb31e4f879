// Roughening a grey mask with noise maps on the GPU: a Gaussian blur, then a program that
// combines the blurred mask with the noise (one map, or two maps in one texture and a
// second blur and program), in overlapped tiles.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/renders/GPUExtraTextureFilter.h"
#include "gpu/renders/GPURenders.h"
#include "gpu/shaders/GPUNoiseShaderSources.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The filter of a noise-map program over its tile's noise texture. */
class GPUImageNoiseMapFilter : public GPUImageExtraTextureFilter
{
public:
    // The noise tile is shared and read-only, so several filters of a chain can use the same
    // pixels. Nearest filtering keeps the noise values unblended.
    GPUImageNoiseMapFilter (const char* key, const char* fragmentSource, std::shared_ptr<const SxImageRgbaBytes> noiseTile)
        : GPUImageExtraTextureFilter (key, fragmentSource, "noiseMapSource", std::move (noiseTile), GL_NEAREST) {}

    /** The uniforms every noise-map program takes. */
    void setNoiseUniforms (float seed, float mapWidth, float mapHeight)
    {
        setIntUniform (4, "noiseMapSource");
        setFloatUniform (seed, "seed");
        setFloatUniform (1.0f, "scale");
        // The caller chooses this size: the one-map operation sends the whole map's, the two-map
        // one the tile's.
        setPointUniform ({ mapWidth, mapHeight }, "noiseMapSize");
    }
};

/** Runs the chain over the mask as grey and writes the channel average back; the mask is
    untouched on failure. */
bool roughenMask (SxImageAlphaByte& mask, float overlap, const GPUOperationBuilder& build)
{
    // An empty mask counts as done, not as a failure. The callers have checked sigma and seed by
    // then, so bad values are refused even for an empty mask.
    if (mask.width <= 0 || mask.height <= 0 || mask.pixels == nullptr)
        return true;

    // The chain runs on this copy, which is why a failure at any tile leaves the mask as it was.
    SxImageRgbaBytes grey (mask.width, mask.height);
    grey.copyFromAlphaByte (mask);
    // The side is 95 per cent of the GL limit, at most 2000: a limit of 2048 gives 1945.
    const GPUTilePlan plan { (int) std::min (2000.0, gpuMaxTextureSize() * 0.95), overlap };

    if (! runGpuOperation (grey, plan, build))
        return false;

    mask.setFromRgbaAverage (grey);
    return true;
}

bool isUsableSigma (float sigma) noexcept
{
    // Sigma 0 is accepted and there is no upper bound. The isfinite test is what stops infinity,
    // which would pass the comparison.
    return std::isfinite (sigma) && sigma >= 0.0f;
}

/** The rule's overlap, at least what the blurs reach, so that tiles equal one tile. */
float getNoiseMapOverlap (double ruleOverlap, int reach) noexcept
{
    // A rule overlap of 7.8 with a reach of 12 gives 12; with a reach of 5 it gives 7.
    return (float) std::max (std::floor (ruleOverlap), (double) reach);
}
} // namespace

bool roughenMaskWithNoiseMapGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& noiseMap, float seed, float sigma, bool alternate)
{
    GLFailureScope failures;

    if (! isUsableSigma (sigma) || ! std::isfinite (seed))
    {
        GLFailureScope::report ("noise-map roughen refused sigma " + juce::String (sigma) + " or seed " + juce::String (seed));
        return false;
    }

    const double s = std::max (mask.width, mask.height) / 1024.0;
    // The 2 passed to the reach is the same 2 that setBlur gets below; change them together, or
    // the overlap no longer fits the blur. For sigma 4 and a longest side of 2048 the rule itself
    // gives 4 x 2 x 2 = 16.
    const float overlap = getNoiseMapOverlap (sigma * 2.0 * s, getGaussianGroupReach (sigma, 2));

    return roughenMask (mask, overlap, [&] (const GPUTile& tile, GPUOperationStages& stages)
                        {
                            auto& blur = stages.add (std::make_unique<GPUImageGaussianBlur>());
                            blur.setBlur (sigma, 2, false);
                            // The two variants differ in key and program only; noise tile,
                            // uniforms and wiring are the same.
                            auto& filter = stages.add (std::make_unique<GPUImageNoiseMapFilter> (alternate ? "noiseMapAlternate" : "noiseMap",
                                                                                                 alternate ? noiseMapAlternateFragmentShaderSource : noiseMapFragmentShaderSource,
                                                                                                 makeMapTile (tile, noiseMap, nullptr)));
                            // The program gets the seed plus one, so a seed of 0 arrives as 1.
                            filter.setNoiseUniforms (seed + 1.0f, (float) noiseMap.width, (float) noiseMap.height);
                            // The picture goes through the blur first and the noise program
                            // combines the blurred result, so the blur is the chain's entry and
                            // the filter its exit.
                            blur.addTarget (&filter);
                            stages.first = &blur;
                            stages.last = &filter;
                            return filter.isReady();
                        });
}

bool roughenMaskWithTwoNoiseMapsGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& noiseMap, const SxImageAlphaByte& secondNoiseMap,
                                     float seed, float firstSigma, float secondSigma)
{
    GLFailureScope failures;

    if (! isUsableSigma (firstSigma) || ! isUsableSigma (secondSigma) || ! std::isfinite (seed))
    {
        GLFailureScope::report ("two-map roughen refused sigma " + juce::String (firstSigma) + ", " + juce::String (secondSigma)
                                + " or seed " + juce::String (seed));
        return false;
    }

    const double s = std::max (mask.width, mask.height) / 1024.0;
    // The second blur reads what the first has already spread, so their reaches add up: 6 and 9
    // pixels would need 15. The rule's part below looks at the first sigma alone, so this sum is
    // what accounts for the second.
    const int reach = getGaussianGroupReach (firstSigma, 1) + getGaussianGroupReach (secondSigma, 1);
    const float overlap = getNoiseMapOverlap ((firstSigma + firstSigma) * s, reach);

    return roughenMask (mask, overlap, [&] (const GPUTile& tile, GPUOperationStages& stages)
                        {
                            // Both maps are packed into one tile texture, built once and shared by
                            // the two filters; each program reads it for itself.
                            const auto noise = makeMapTile (tile, noiseMap, &secondNoiseMap);
                            auto& blurOne = stages.add (std::make_unique<GPUImageGaussianBlur>());
                            blurOne.setBlur (firstSigma, 1, false);
                            auto& filterOne = stages.add (std::make_unique<GPUImageNoiseMapFilter> ("noiseMap", noiseMapFragmentShaderSource, noise));
                            auto& blurTwo = stages.add (std::make_unique<GPUImageGaussianBlur>());
                            blurTwo.setBlur (secondSigma, 1, false);
                            auto& filterTwo = stages.add (std::make_unique<GPUImageNoiseMapFilter> ("noiseMapSecond", noiseMapSecondFragmentShaderSource, noise));

                            // Both programs get the same seed and the tile's size, so they address
                            // the shared noise texture in the same way.
                            for (auto* filter : { &filterOne, &filterTwo })
                                filter->setNoiseUniforms (seed + 1.0f, (float) tile.getWidth(), (float) tile.getHeight());

                            // The order matters: the second blur has to soften the mask after the
                            // first noise has been applied, and the second program then works on
                            // that. Each stage feeds only the next one.
                            blurOne.addTarget (&filterOne);
                            filterOne.addTarget (&blurTwo);
                            blurTwo.addTarget (&filterTwo);
                            stages.first = &blurOne;
                            stages.last = &filterTwo;
                            // One noise filter that is not ready is enough to fail the tile, as
                            // the chain needs both programs.
                            return filterOne.isReady() && filterTwo.isReady();
                        });
}

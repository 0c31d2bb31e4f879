// Watercolour wet fill on the GPU: per colour a fill and an outline over the region maps,
// then flow passes along a direction map, in a framebuffer pair per overlapped tile.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUSourceImageBinding.h"
#include "gpu/graph/GPUImageRawDataInput.h"
#include "gpu/operations/GPUOperationPlans.h"
#include "gpu/operations/GPUTilePass.h"
#include "gpu/operations/GPUTiles.h"
#include "gpu/renders/GPUAccumulationFilter.h"
#include "gpu/renders/GPURenders.h"
#include "gpu/renders/GPUWatercolourSupport.h"
#include "gpu/shaders/GPUWatercolourShaderSources.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Flow passes per colour at most: the rule's largest sensible count is below 200. */
constexpr int maxWetFlowPasses = 256;

/** Walk step in pixels at most: a longer step leaves every tile at its first tap. */
constexpr float maxWetFlowStep = 4096.0f;

/** The smallest SIGMA: below half a byte step the flow would divide by (almost) zero. */
constexpr float minWetFlowSigma = 0.5f / 255.0f;

/** The flow's walk length, put in for the program's placeholder. */
constexpr const char* wetFlowLength = "7";

// Worked out once per picture by watercolorWetFillGpu and copied unchanged into every tile's
// stage, so neighbouring tiles flow alike.
struct WetFillSettings
{
    int passes = 0;
    float g = 0.0f, sigma = 0.0f, outlineStrength = 0.0f, v = 0.0f;
};

//==============================================================================
/** The tile's stage: fill, outline and flow passes per colour over the region tile (its
    input) and the direction tile. */
class WetFillAccumulator : public GPUImageAccumulationFilter
{
public:
    WetFillAccumulator (const std::vector<uint32_t>& c, const WetFillSettings& s, std::shared_ptr<const SxImageRgbaBytes> d, const GPUHelperWindow& w)
        : GPUImageAccumulationFilter (1.0f, 1.0f, 1.0f, 1.0f), colours (c), settings (s), directions (std::move (d)), window (w)
    {
        // accumulate() reads the map without checking it again; a stage that is not ready makes
        // prepareTile return null.
        if (directions == nullptr || directions->width <= 0 || directions->height <= 0)
            setNotReady ("wet fill: no direction map");
    }

protected:
    // The target that the last draw of accumulate() writes. Draw n goes to target n % 2, counted
    // from 0 over all colours: 3 colours with 5 passes make 21 draws, the last is number 20, so
    // target 0. Any change to the number of draws per colour must be made here too.
    int getFinalTarget() const override
    {
        const long draws = (long) getWatercolourColourCount (colours) * (2 + settings.passes);
        return draws % 2 == 1 ? 0 : 1;
    }

    // Uploads the direction map once, then draws each colour in list order on top of what the
    // earlier ones left: fill, outline, flow passes. The framebuffer pair swaps at every draw,
    // since GL does not define reading a texture while drawing into it. The first failed draw ends
    // the tile with false.
    bool accumulate() override
    {
        const auto fill = getLinkedProgram ("kWatercolorWetFill", wetFillFragmentShaderSource);
        const auto outline = getLinkedProgram ("kWatercolorWetOutline", wetOutlineFragmentShaderSource);
        const auto flow = getLinkedProgram ("kWatercolorRegionTensor",
                                            juce::String (regionTensorFragmentShaderSource).replace ("HARD_CODED_LENGTH", wetFlowLength));

        if (fill == nullptr || outline == nullptr || flow == nullptr || ! flow->use())
            return false;

        GPUSourceImageBinding tensor;
        // Frees the direction texture on every way out below, including a failed upload or draw.
        const juce::ScopeGuard freeTensor { [&tensor] { tensor.release(); } };
        tensor.set (directions->pixels, directions->width, directions->height);

        if (! tensor.upload (GL_TEXTURE3, flow->getUniformIndex ("tensorImageTexture"), GL_LINEAR))
            return false;

        const int count = getWatercolourColourCount (colours);
        // Draws made so far, over all colours; its parity picks the target and has to agree with
        // getFinalTarget().
        long n = 0;

        for (int j = 0; j < count; ++j)
        {
            const uint32_t colour = colours[(size_t) j];
            const float darkness = perceivedDarkness (colour);
            // Indices start at 1: the first colour gets 1/255 and the 255th gets 1.0, the values
            // that bytes 1 and 255 have when sampled from a texture.
            const float id = (float) (j + 1) / 255.0f;
            // Red sits in bits 8 to 15, green in 16 to 23, blue in 24 to 31. The low byte is not
            // used: the draws below pass their own alpha. This g is green, not settings.g.
            const float r = (float) ((colour >> 8) & 255u) / 255.0f, g = (float) ((colour >> 16) & 255u) / 255.0f, b = (float) (colour >> 24) / 255.0f;
            // Not always 0: with 5 passes a colour takes 7 draws, so the second colour starts at
            // draw 7 and fills target 1.
            const int fillTarget = n % 2 == 0 ? 0 : 1;
            // A smoothstep curve of the darkness, scaled by the strength, plus a linear fifth.
            // Darkness 0.5 at strength 1 gives 0.5 * 0.8 + 0.1 = 0.5.
            const float outlineColour = (3.0f - 2.0f * darkness) * darkness * darkness * settings.outlineStrength * 0.8f + darkness * 0.2f;

            const auto paint = [&] (float perceived, const char* colourName, float alpha)
            {
                // The three named values are copied because they are parameters of paint and are
                // gone once it returns; the rest lives for the whole loop step and can be held by
                // reference.
                return [&, perceived, colourName, alpha] (const GLProgram& program)
                {
                    setUniform (program, "perceivedColor", perceived);
                    setUniform (program, "colorID", id);
                    setUniform (program, colourName, r, g, b, alpha);
                    setTexelUniforms (program);
                };
            };

            // The fill reads the other texture of the pair, and the outline reads the fill and
            // writes back over that other texture. Afterwards the newest picture is in 1 -
            // fillTarget.
            if (! drawPass (fillTarget, *fill, { { GL_TEXTURE0, firstInputTexture, "inputImageTexture" }, { GL_TEXTURE4, getPairTexture (1 - fillTarget), "accumulateWetTexture" } },
                            paint (darkness, "fillColor", 1.0f))
                || ! drawPass (1 - fillTarget, *outline, { { GL_TEXTURE0, firstInputTexture, "inputImageTexture" }, { GL_TEXTURE4, getPairTexture (fillTarget), "accumulateWetTexture" } },
                               paint (outlineColour, "outlineColor", 0.7f)))
                return false;

            n += 2;
            // Darker colours take shorter steps. With g 0.5, darkness 0.5 and v 2 the step is 0.6
            // * 1.5 * 2 = 1.8. The clamp works on both sides because a negative scale makes the
            // step negative.
            const float docScale = std::clamp ((settings.g * 0.5f + 0.35f) * (2.0f - darkness) * settings.v, -maxWetFlowStep, maxWetFlowStep);

            // n advances with k, so after the loop it is already the number of the next colour's
            // fill.
            for (int k = 0; k < settings.passes; ++k, ++n)
            {
                // Same parity rule as fillTarget: after a fill into 0 and an outline into 1, n is
                // 2 and the first pass reads 1 and writes 0.
                const int target = n % 2 == 1 ? 1 : 0;

                if (! drawPass (target, *flow, { { GL_TEXTURE0, getPairTexture (1 - target), "inputImageTexture" }, { GL_TEXTURE3, tensor.texture, "tensorImageTexture" }, { GL_TEXTURE4, firstInputTexture, "regionTexture" } },
                                [&, k] (const GLProgram& program)
                                {
                                    setUniform (program, "SIGMA", settings.sigma);
                                    setUniform (program, "DOC_SCALE", docScale);
                                    // Scale and offset belong to the cropped direction map, so
                                    // they must come from the same window as the crop.
                                    glUniform2f (program.getUniformIndex ("tensorScale"), window.scale.x, window.scale.y);
                                    glUniform2f (program.getUniformIndex ("tensorOffset"), window.offset.x, window.offset.y);
                                    setTexelUniforms (program);
                                    glUniform1i (program.getUniformIndex ("filterPass"), k);
                                }))
                    return false;
            }
        }

        return true;
    }

private:
    void setTexelUniforms (const GLProgram& program) const
    {
        setUniform (program, "texelWidth", 1.0f / inputSize.x);
        setUniform (program, "texelHeight", 1.0f / inputSize.y);
    }

    // Only a reference: the caller's vector has to outlive the stage.
    const std::vector<uint32_t>& colours;
    const WetFillSettings settings;
    const std::shared_ptr<const SxImageRgbaBytes> directions;
    const GPUHelperWindow window;
};

/** Per tile: the accumulator over the region tile and the direction map read where the
    whole picture lies on it (the tile's helper window). */
class WetFillChain : public GPUTileChain
{
public:
    WetFillChain (const std::vector<uint32_t>& c, const WetFillSettings& s, std::shared_ptr<const SxImageRgbaBytes> d, int w, int h)
        : colours (c), settings (s), directions (std::move (d)), width (w), height (h) {}

    // Builds a new stage for each tile, with just the part of the direction map that its outer
    // rect needs, and hangs it on the tile's input. The accumulator copies the window, so the
    // local one may go.
    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        const auto window = getHelperWindow (tile.outer, width, height, directions->width, directions->height);
        accumulator = std::make_unique<WetFillAccumulator> (colours, settings, cropWatercolourImage (directions, window.part), window);
        input.addTarget (accumulator.get());
        return accumulator->isReady() ? accumulator.get() : nullptr;
    }

    // GL resources are released while the stage still exists, then the stage itself is destroyed.
    void finishTile (const GPUTile&) override
    {
        releaseWatercolourStages ({ accumulator.get() });
        accumulator.reset();
    }

private:
    const std::vector<uint32_t>& colours;
    const WetFillSettings settings;
    const std::shared_ptr<const SxImageRgbaBytes> directions;
    const int width, height;
    // The input is given a raw pointer to this stage, so the chain keeps it alive until
    // finishTile.
    std::unique_ptr<WetFillAccumulator> accumulator;
};

// packRegions takes its size from the first map and reads the other two without a check, so all
// three must pass here first.
bool hasSize (const SxImageAlphaByte& map, int width, int height) noexcept
{
    return map.width == width && map.height == height && map.pixels != nullptr;
}

/** The three maps as one image: R, G, B the maps, A 255. */
SxImageRgbaBytes packRegions (const SxImageAlphaByte& first, const SxImageAlphaByte& second, const SxImageAlphaByte& third)
{
    SxImageRgbaBytes regions (first.width, first.height);

    for (int y = 0; y < regions.height; ++y)
    {
        const uint8_t *a = first.getLinePointer (y), *b = second.getLinePointer (y), *c = third.getLinePointer (y);
        auto* row = regions.getLinePointer (y);

        // Same byte order as the colours. Bytes 1, 0 and 2 give 0x020001FF. The casts come before
        // the shifts because a byte of 128 or more shifted by 24 would not fit a signed int.
        for (int x = 0; x < regions.width; ++x)
            row[x] = 255u | ((uint32_t) a[x] << 8) | ((uint32_t) b[x] << 16) | ((uint32_t) c[x] << 24);
    }

    return regions;
}
} // namespace

// Spread 1 gives 0.5, or 1.0 in mode 1.
float getWetFlowStrength (float spread, int mode) noexcept
{
    return spread * 0.5f + (mode == 1 ? 0.5f : 0.0f);
}

// The more colours, the fewer passes for each: 5 colours at g 0.5 give 51 * 0.7 * 0.625 = 22.3. No
// colours give 0 instead of a division by zero.
float getWetFlowPasses (int colourCount, float g) noexcept
{
    return colourCount > 0 ? 255.0f / (float) colourCount * 0.7f * (g * 0.75f + 0.25f) : 0.0f;
}

// Rounds up by counting, so 22.3 becomes 23. Zero, negative and NaN input give 0 and infinity
// stops at the cap, with no float to int conversion that could overflow.
int getWetFlowPassCount (float passes) noexcept
{
    int count = 0;

    while (count < maxWetFlowPasses && (float) count < passes)
        ++count;

    return count;
}

// A weighted mean of 0 gives about 0.0235 and a mean of 1 about 0.0706. Negative input can go
// below zero, which the caller catches with minWetFlowSigma.
float getWetFlowSigma (float g, float sigmaAmount) noexcept
{
    return (g * 0.25f + sigmaAmount * 0.75f) * 0.047058824f + 0.023529412f;
}


// Checks the input, derives the settings, packs the region maps into one source image and runs the
// chain over the tiles. Returns false for refused input or a failed pass.
bool watercolorWetFillGpu (SxImageRgbaBytes& output, const SxImageRgbaBytes& directionMap, const SxImageAlphaByte& region1,
                           const SxImageAlphaByte& region2, const SxImageAlphaByte& region3, const std::vector<uint32_t>& colours,
                           float spread, float sigmaAmount, float outlineStrength, int mode, float scale)
{
    GLFailureScope failures;
    const int width = output.width, height = output.height;

    // Checked first because std::max and std::clamp further down would let a NaN through to the
    // shaders.
    if (! std::isfinite (spread) || ! std::isfinite (sigmaAmount) || ! std::isfinite (outlineStrength) || ! std::isfinite (scale))
    {
        GLFailureScope::report ("wet fill refused spread " + juce::String (spread) + ", sigma " + juce::String (sigmaAmount)
                                + ", outline " + juce::String (outlineStrength) + " or scale " + juce::String (scale));
        return false;
    }

    // An empty picture needs no drawing and counts as success.
    if (width <= 0 || height <= 0)
        return true;

    if (output.pixels == nullptr)
    {
        GLFailureScope::report ("wet fill refused an output without pixels");
        return false;
    }

    // The direction map may be smaller than the picture, as each tile's window maps onto it; the
    // region maps must match it exactly.
    if (directionMap.width <= 0 || directionMap.height <= 0 || directionMap.pixels == nullptr || directionMap.width > width || directionMap.height > height
        || ! hasSize (region1, width, height) || ! hasSize (region2, width, height) || ! hasSize (region3, width, height))
    {
        GLFailureScope::report ("wet fill refused an empty or larger direction map, or region maps of another size");
        return false;
    }

    const int tileSize = getWatercolourTileSize (gpuMaxTextureSize());

    // getWatercolourTileSize has already reported the reason.
    if (tileSize < 1)
        return false;

    WetFillSettings settings;
    // g comes first: the pass count and sigma are derived from it.
    settings.g = getWetFlowStrength (spread, mode);
    // The size is capped before the cast so that it cannot wrap to a negative int.
    settings.passes = getWetFlowPassCount (getWetFlowPasses ((int) std::min<size_t> (colours.size(), 1u << 30), settings.g));
    settings.sigma = std::max (getWetFlowSigma (settings.g, sigmaAmount), minWetFlowSigma);
    settings.outlineStrength = outlineStrength;
    // Uses the whole picture's longer side, not the tile's: 2048 pixels at scale 1 give 2.
    settings.v = (float) (std::max (width, height) / 1024.0 * scale);

    // The options keep only a pointer to this image, so it must stay alive until the pass returns.
    const auto regions = packRegions (region1, region2, region3);
    // The caller's map outlives the pass: shared without a copy.
    const std::shared_ptr<const SxImageRgbaBytes> directions (&directionMap, [] (const SxImageRgbaBytes*) {});
    WetFillChain chain (colours, settings, directions, width, height);
    GPUTilePassOptions options;
    options.tileSize = tileSize;
    options.overlap = (float) watercolourTileOverlap;
    options.source = &regions;
    return runGpuTilePass (output, options, chain);
}

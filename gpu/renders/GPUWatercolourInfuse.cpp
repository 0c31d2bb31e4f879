// Watercolour colour infuse on the GPU: per colour a mask of its index, blurred, its edge
// roughened twice by cached noise, and the colour's brightness and index accumulated into
// a framebuffer pair, in overlapped tiles.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/colour/SxToneAdjust.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/graph/GPUImageRawDataInput.h"
#include "gpu/graph/GPUImageTextureSamplingFilter.h"
#include "gpu/operations/GPUTilePass.h"
#include "gpu/renders/GPUAccumulationFilter.h"
#include "gpu/renders/GPUExtraTextureFilter.h"
#include "gpu/renders/GPURenders.h"
#include "gpu/renders/GPUWatercolourSupport.h"
#include "gpu/shaders/GPUShaderSources.h"
#include "gpu/shaders/GPUWatercolourShaderSources.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
// Bounds both the caller's blurSigma and the second sigma derived from the image size and scale,
// so a large image can be refused for a scale that a small one accepts.
constexpr float maxInfuseBlurSigma = 1000.0f;

//==============================================================================
/** The three roughen maps of the last size and scale, freed at exit. */
struct InfuseNoiseMaps
{
    int width = 0, height = 0;
    // NaN compares unequal to every value, so the first lookup, and any lookup after a cancelled
    // build, takes the rebuild branch whatever s it asks for.
    float s = std::numeric_limits<float>::quiet_NaN();
    std::unique_ptr<SxImageAlphaByte> coarse, fine, second;
};

// Held for the whole lookup, including the packing of the maps into an image: a caller with
// another size must not replace the maps while their rows are being read.
std::mutex infuseNoiseLock;
std::atomic<int> infuseNoiseBuilds { 0 };

// The maps are built on first use. The reference is to shared state, so callers hold
// infuseNoiseLock for as long as they use it.
InfuseNoiseMaps& getInfuseNoiseMaps()
{
    static InfuseNoiseMaps maps;
    return maps;
}

// Null only when the generation was cancelled. A size or scale the generator cannot use, such as s
// = 0, yields a map of zeros and still counts as a success.
std::unique_ptr<SxImageAlphaByte> makeRoughenMap (int width, int height, float size, float s, int seed, float contrast)
{
    auto map = std::make_unique<SxImageAlphaByte> (width, height);

    if (! map->generateRoughenImage (size, s, seed))
        return nullptr;

    adjustBrightnessContrastAlpha (*map, *map, 0.0f, contrast);
    return map;
}

/** The noise image of the size and s (R the coarse map, G the fine one, B the second
    coarse one, A 0), from maps rebuilt whenever the size or s changes; null on a cancel. */
std::shared_ptr<const SxImageRgbaBytes> getInfuseNoiseImage (int width, int height, float s)
{
    const std::lock_guard<std::mutex> lock (infuseNoiseLock);
    auto& maps = getInfuseNoiseMaps();

    if (maps.width != width || maps.height != height || maps.s != s || maps.coarse == nullptr)
    {
        // The old maps go first, so old and new sets are not in memory together, and a cancel
        // below leaves an empty cache rather than maps that no longer match their key.
        maps = {};
        // Each map is started only if the one before it succeeded, so testing the last one covers
        // all three. The two coarse maps differ only in seed (0 and 5); the fine one has cells
        // about 17 times smaller (30 / 1.75).
        auto coarse = makeRoughenMap (width, height, 30.0f, s, 0, 0.25f);
        auto second = coarse != nullptr ? makeRoughenMap (width, height, 30.0f, s, 5, 0.25f) : nullptr;
        auto fine = second != nullptr ? makeRoughenMap (width, height, 1.75f, s, 0, 0.2f) : nullptr;

        if (fine == nullptr)
            return nullptr;

        // Stored together with their key only once all three exist, so a non-null coarse map
        // implies the other two.
        maps = { width, height, s, std::move (coarse), std::move (fine), std::move (second) };
        ++infuseNoiseBuilds;
    }

    // The packed image is made anew on each call and shared with the caller, so it stays valid
    // after the lock is released and the cached maps are replaced.
    auto noise = std::make_shared<SxImageRgbaBytes> (width, height);

    for (int y = 0; y < height; ++y)
    {
        const uint8_t* a = maps.coarse->getLinePointer (y);
        const uint8_t* c = maps.fine->getLinePointer (y);
        const uint8_t* b = maps.second->getLinePointer (y);
        auto* row = noise->getLinePointer (y);

        // Pixels hold A in the lowest byte, then R, G, B. Coarse 10, fine 20 and second 30 give A
        // 0, R 10, G 20, B 30.
        for (int x = 0; x < width; ++x)
            row[x] = ((uint32_t) a[x] << 8) | ((uint32_t) c[x] << 16) | ((uint32_t) b[x] << 24);
    }

    return noise;
}

//==============================================================================
/** The tile's stage: per colour renders the mask chain from the tile's index image and
    accumulates its two results. The last draw of every colour goes to pair 1. */
class InfuseAccumulator : public GPUImageAccumulationFilter
{
public:
    // Keeps references only: the colours, the mask and the last edge filter must outlive the
    // accumulator.
    InfuseAccumulator (const std::vector<uint32_t>& c, float t, GPUImageFilter& m, GPUImageOutput& e)
        : GPUImageAccumulationFilter (0.0f, 1.0f, 0.0f, 0.0f), colours (c), threshold (t), mask (m), edges (e) {}

protected:
    int getFinalTarget() const override { return 1; }

    // Each colour takes two draws that swap the pair: the first reads texture 1 and writes 0, the
    // second reads 0 and writes 1. No draw reads its own target, and the next colour continues
    // from texture 1, which is why that is the final target.
    bool accumulate() override
    {
        const auto whole = getLinkedProgram ("kWatercolorAccumulate", accumulateFragmentShaderSource);
        const auto blue = getLinkedProgram ("kWatercolorAccumulateBlue", accumulateBlueFragmentShaderSource);
        const auto split = getLinkedProgram ("kWatercolorAccumulateSplit", accumulateSplitFragmentShaderSource);

        if (whole == nullptr || blue == nullptr || split == nullptr)
            return false;

        const int count = getWatercolourColourCount (colours);

        for (int j = 0; j < count; ++j)
        {
            const float darkness = perceivedDarkness (colours[(size_t) j]);
            // Index 0 means no colour, so entry 0 is sent as 1 / 255 and entry 254 as 255 / 255,
            // matching the index byte in the source's A channel once it is sampled as 0..1.
            const float id = (float) (j + 1) / 255.0f;

            // The mask is not a target of the tile's input; it is fed by hand here, once per
            // colour. Its frameReady also drives the blurs and edges attached behind it, so the
            // colour must be set first, and both textures drawn below then belong to this colour.
            mask.setFloatUniform (id, "colorID");
            mask.setInputSize (inputSize, 0);
            mask.setInputTexture (firstInputTexture, 0);
            mask.frameReady();

            // frameReady returns nothing, so a failure anywhere in the chain is read from the
            // failure scope before its textures are used.
            if (GLFailureScope::innermostHasFailed())
                return false;

            const auto uniforms = [this, darkness, id] (const GLProgram& program)
            {
                setUniform (program, "perceivedColor", 1.0f - darkness);
                setUniform (program, "colorID", id);
                setUniform (program, "texelWidth", 1.0f / inputSize.x);
                setUniform (program, "texelHeight", 1.0f / inputSize.y);
                setUniform (program, "adjustedFBOWidth", 1.0f);
                setUniform (program, "adjustedFBOHeight", 1.0f);
            };
            // The first draw uses the plain mask, before any blur or roughening; the second uses
            // the end of the chain.
            auto& first = watercolorInfuseTakesWholeColour (darkness, threshold) ? *whole : *blue;

            if (! drawPass (0, first, { { GL_TEXTURE0, mask.getOutputTexture(), "inputImageTexture" }, { GL_TEXTURE4, getPairTexture (1), "accumulateTexture" } }, uniforms)
                || ! drawPass (1, *split, { { GL_TEXTURE0, edges.getOutputTexture(), "inputImageTexture" }, { GL_TEXTURE4, getPairTexture (0), "accumulateTexture" } }, uniforms))
                return false;
        }

        return true;
    }

private:
    const std::vector<uint32_t>& colours;
    const float threshold;
    GPUImageFilter& mask;
    GPUImageOutput& edges;
};

/** The filters of one tile: mask, blur, edge, blur, second edge (the noise cut to the
    tile), driven by the accumulator. */
class InfuseChain : public GPUTileChain
{
public:
    InfuseChain (const std::vector<uint32_t>& c, std::shared_ptr<const SxImageRgbaBytes> n, float sigma, float sigmaFour, float t, float sd)
        : colours (c), noise (std::move (n)), blurSigma (sigma), secondSigma (sigmaFour), threshold (t), seed (sd) {}

    // Builds a fresh chain for the tile. Only the accumulator is attached to the input, since it
    // runs the other filters itself; it is also the stage whose output becomes the tile.
    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        // Cutting the whole image's noise, rather than making noise per tile, gives a pixel the
        // same noise in every tile that covers it, so overlapping tiles agree.
        const auto noiseTile = cropWatercolourTile (noise, tile);

        mask = std::make_unique<GPUImageTextureSamplingFilter>();
        mask->useProgramCache = true;
        mask->programKey = "kGPUImageWatercolorInfuseFragmentShaderString";
        mask->initWithShaders (defaultVertexShaderSource, colorIdMaskFragmentShaderSource);
        blurTwo = makeBlur ("GaussianBlurFilter2", blurSigma);
        edge = makeEdge ("kGPUImageWatercolorRoughenEdgeFragmentShaderString", roughenEdgeFragmentShaderSource, noiseTile, tile);
        blurFour = makeBlur ("GaussianBlurFilter4", secondSigma);
        edgeTwo = makeEdge ("kGPUImageWatercolorRoughenEdge2FragmentShaderString", roughenEdge2FragmentShaderSource, noiseTile, tile);

        mask->addTarget (blurTwo.get());
        blurTwo->addTarget (edge.get());
        edge->addTarget (blurFour.get());
        blurFour->addTarget (edgeTwo.get());

        // Made after the filters, because it takes references to the first and last of them.
        accumulator = std::make_unique<InfuseAccumulator> (colours, threshold, *mask, *edgeTwo);
        input.addTarget (accumulator.get());

        const bool ready = mask->isReady() && edge->isReady() && edgeTwo->isReady() && accumulator->isReady();
        return ready ? accumulator.get() : nullptr;
    }

    void finishTile (const GPUTile&) override
    {
        // The stages are released while their owners still hold them, then destroyed from the
        // accumulator back to the mask, so nothing outlives a filter it refers to.
        releaseWatercolourStages ({ accumulator.get(), edgeTwo.get(), blurFour.get(), edge.get(), blurTwo.get(), mask.get() });
        accumulator.reset();
        edgeTwo.reset();
        blurFour.reset();
        edge.reset();
        blurTwo.reset();
        mask.reset();
    }

private:
    static std::unique_ptr<GPUImageGaussianBlur> makeBlur (const char* prefix, float sigma)
    {
        auto blur = std::make_unique<GPUImageGaussianBlur>();
        blur->programKeyPrefix = prefix;
        blur->setBlur (sigma, 1, false);
        return blur;
    }

    std::unique_ptr<GPUImageExtraTextureFilter> makeEdge (const char* key, const char* source, std::shared_ptr<const SxImageRgbaBytes> noiseTile,
                                                          const GPUTile& tile) const
    {
        auto filter = std::make_unique<GPUImageExtraTextureFilter> (key, source, "noiseMapSource", std::move (noiseTile), GL_NEAREST);
        // A sampler uniform takes the number of the texture unit, here 4, not a GL_TEXTURE
        // constant.
        filter->setIntUniform (4, "noiseMapSource");
        filter->setFloatUniform (seed + 1.0f, "seed");
        filter->setFloatUniform (1.0f, "scale");
        // The tile's size, not the image's, because the noise texture was cut to the tile.
        filter->setPointUniform ({ (float) tile.getWidth(), (float) tile.getHeight(), 1.0f, 0.0f, 0.0f, 0.0f }, "noiseMapSize");
        return filter;
    }

    const std::vector<uint32_t>& colours;
    const std::shared_ptr<const SxImageRgbaBytes> noise;
    const float blurSigma, secondSigma, threshold, seed;
    std::unique_ptr<GPUImageTextureSamplingFilter> mask;
    std::unique_ptr<GPUImageGaussianBlur> blurTwo, blurFour;
    std::unique_ptr<GPUImageExtraTextureFilter> edge, edgeTwo;
    std::unique_ptr<InfuseAccumulator> accumulator;
};

/** One byte (1 R, 2 G, 3 B) of every pixel as a plane. */
std::unique_ptr<SxImageAlphaByte> extractChannel (const SxImageRgbaBytes& image, int byte)
{
    auto plane = std::make_unique<SxImageAlphaByte> (image.width, image.height);

    for (int y = 0; y < image.height; ++y)
    {
        const auto* row = image.getLinePointer (y);
        auto* out = plane->getLinePointer (y);

        // Byte 2 shifts by 16 and the cast drops what lies above it, leaving G.
        for (int x = 0; x < image.width; ++x)
            out[x] = (uint8_t) (row[x] >> (8 * byte));
    }

    return plane;
}
} // namespace

float perceivedDarkness (uint32_t colour) noexcept
{
    // The lowest byte, A, is ignored. The weights add up to 1, so white gives 0 and black 1; pure
    // red gives 1 - sqrt (0.241), about 0.51.
    const double r = ((colour >> 8) & 255u) / 255.0, g = ((colour >> 16) & 255u) / 255.0, b = (colour >> 24) / 255.0;
    return (float) (1.0 - std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b));
}

bool watercolorInfuseTakesWholeColour (float darkness, float threshold) noexcept
{
    // At threshold 0.5 the limits are 0.2875 and 0.785: darkness 0.2 and 0.8 take the whole
    // colour, 0.5 does not. At threshold 0 the two ranges overlap, so every darkness takes it.
    return darkness <= 0.575f - 0.575f * threshold || darkness > 0.43f * threshold + 0.57f;
}

int getWatercolorNoiseMapBuildsForTesting() noexcept
{
    return infuseNoiseBuilds.load();
}

bool watercolorInfuseGpu (std::unique_ptr<SxImageAlphaByte>& brightness, std::unique_ptr<SxImageAlphaByte>& index,
                          std::unique_ptr<SxImageAlphaByte>& secondBrightness, const SxImageRgbaBytes& source,
                          const std::vector<uint32_t>& colours, float blurSigma, float threshold, float seed, bool narrow, float scale)
{
    GLFailureScope failures;
    // For a 2048 x 1000 source at scale 1, s is 2 and the second sigma 3.5 when narrow, else 5.5.
    const float s = (float) (std::max (source.width, source.height) / 1024.0 * scale);
    const float secondSigma = s * (narrow ? 1.75f : 2.75f);

    // The second sigma is tested as a negated <=, so a NaN or an overflow to infinity from a huge
    // scale is refused too.
    if (! std::isfinite (blurSigma) || ! std::isfinite (threshold) || ! std::isfinite (seed) || ! std::isfinite (scale)
        || blurSigma < 0.0f || scale < 0.0f || blurSigma > maxInfuseBlurSigma || ! (secondSigma <= maxInfuseBlurSigma))
    {
        GLFailureScope::report ("watercolour infuse refused blur " + juce::String (blurSigma) + ", threshold " + juce::String (threshold)
                                + ", seed " + juce::String (seed) + " or scale " + juce::String (scale));
        return false;
    }

    // An empty source succeeds without any GL work, and the outputs become empty images.
    if (source.width <= 0 || source.height <= 0)
    {
        brightness = std::make_unique<SxImageAlphaByte>();
        index = std::make_unique<SxImageAlphaByte>();
        secondBrightness = std::make_unique<SxImageAlphaByte>();
        return true;
    }

    if (source.pixels == nullptr)
    {
        GLFailureScope::report ("watercolour infuse refused a source without pixels");
        return false;
    }

    // Checked before the noise is built, so a limit that leaves no tile does not cost three
    // full-size maps.
    const int tileSize = getWatercolourTileSize (gpuMaxTextureSize());

    if (tileSize < 1)
        return false;

    // Keyed by size and s only. The caller's seed goes to the edge shaders instead, so changing it
    // reuses the cached maps.
    const auto noise = getInfuseNoiseImage (source.width, source.height, s);

    if (noise == nullptr)
        return false;

    // Tiles are collected here and the outputs assigned only after the whole pass has succeeded,
    // which keeps them untouched on failure.
    SxImageRgbaBytes result (source.width, source.height);
    result.clear();
    InfuseChain chain (colours, noise, blurSigma, secondSigma, threshold, seed);
    GPUTilePassOptions options;
    options.tileSize = tileSize;
    options.overlap = (float) watercolourTileOverlap;
    options.source = &source;

    if (! runGpuTilePass (result, options, chain))
        return false;

    brightness = extractChannel (result, 1);
    index = extractChannel (result, 2);
    secondBrightness = extractChannel (result, 3);
    return true;
}

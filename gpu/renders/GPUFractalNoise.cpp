// Fractal noise on the GPU: a noise mask and two in-place noise blends, all drawn from one
// process-wide permutation texture.

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUTestHooks.h"
#include "gpu/graph/GPUImageTextureSamplingFilter.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/renders/GPURenders.h"
#include "gpu/shaders/GPUNoiseShaderSources.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr std::array<uint8_t, 256> improvedNoisePermutation {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23,
    190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174,
    20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133,
    230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18,
    169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38,
    147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2,
    44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185,
    112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107,
    49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114,
    67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180
};

// Sixteen rows let v % 16 pick one without a bounds check; the last four repeat earlier
// directions. Components stay within -1 to 1, which the byte encoding in
// makeNoisePermutationTexels relies on.
constexpr int noiseGradients[16][3] = { { 0, 1, 1 }, { 0, 1, -1 }, { 0, -1, 1 }, { 0, -1, -1 }, { 1, 0, 1 }, { 1, 0, -1 },
                                        { -1, 0, 1 }, { -1, 0, -1 }, { 1, 1, 0 }, { 1, -1, 0 }, { -1, 1, 0 }, { -1, -1, 0 },
                                        { 1, 0, -1 }, { -1, 0, -1 }, { 0, -1, 1 }, { 0, 1, 1 } };

// The permutation texture: made once under the GL lock by the first call, kept for the
// life of the process (the context is never destroyed).
GLuint permutationTexture = 0;
// Counts successful builds only. It is atomic because the test getter reads it without taking the
// GL lock.
std::atomic<int> permutationTextureBuilds { 0 };

/** Binds the permutation texture on unit 4, building it on first use. The caller holds
    the context; false (reported) when GL fails. */
bool bindPermutationTexture()
{
    // Both paths below bind to whichever unit is active, so unit 4 must be selected before either
    // of them.
    glActiveTexture (GL_TEXTURE4);

    if (permutationTexture != 0)
    {
        glBindTexture (GL_TEXTURE_2D, permutationTexture);
        return true;
    }

    const auto texels = makeNoisePermutationTexels();
    GLuint texture = 0;
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Neighbouring texels hold unrelated table values, so linear filtering would blend them into
    // meaningless ones. The default minifying filter would also expect mipmaps, and only level 0
    // is uploaded.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The global is assigned only after this check, so a failed build leaves it 0 and the next
    // draw tries again.
    if (const auto error = glGetError(); error != GL_NO_ERROR)
    {
        glDeleteTextures (1, &texture);
        GLFailureScope::report ("noise permutation texture failed with GL error " + juce::String (error));
        return false;
    }

    permutationTexture = texture;
    ++permutationTextureBuilds;
    return true;
}

/** A texture-sampling filter whose program also reads the permutation texture. */
class GPUImageFractalNoiseFilter : public GPUImageTextureSamplingFilter
{
public:
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override
    {
        // The callback's false result carries a failed texture build back to the base class's
        // draw.
        renderQuadBinding (vertices, textureCoordinates, sourceTexture, [] { return bindPermutationTexture(); });
    }
};

/** Runs the program over the image: uniforms of the whole picture, each tile told where
    it lies. strength is sent only when the program has it (the blends). */
bool runFractalNoise (SxImageRgbaBytes& image, const char* programKey, const char* fragmentSource, float scale, float roughness, float seed, const float* strength)
{
    GLFailureScope failures;

    // A null strength marks the mask program, which has no such uniform; the blends pass a pointer
    // and have the value checked too.
    if (! std::isfinite (scale) || scale <= 0.0f || ! std::isfinite (roughness) || ! std::isfinite (seed)
        || (strength != nullptr && ! std::isfinite (*strength)))
    {
        GLFailureScope::report ("fractal noise refused scale " + juce::String (scale) + ", roughness " + juce::String (roughness)
                                + ", seed " + juce::String (seed));
        return false;
    }

    // The weights depend on roughness alone, so they are computed once here and shared by the
    // tiles.
    const auto weights = getFractalNoiseWeights (roughness);

    // A roughness far past 1 overflows the octave sum: the weights would be NaN.
    if (! std::all_of (weights.begin(), weights.end(), [] (float w) { return std::isfinite (w); }))
    {
        GLFailureScope::report ("fractal noise refused roughness " + juce::String (roughness));
        return false;
    }
    // The tile overlap follows the noise scale and the longer side: scale 4 on a 2048 pixel side
    // gives 8 * 2048 / 1024 = 16.
    const float overlap = (scale + scale) * (float) std::max (image.width, image.height) / 1024.0f;
    const GPUTilePlan plan { 2000, overlap };
    const auto width = (float) image.width;
    const auto height = (float) image.height;

    return runGpuOperation (image, plan, [&] (const GPUTile& tile, GPUOperationStages& stages)
                            {
                                auto& filter = stages.addOnly (std::make_unique<GPUImageFractalNoiseFilter>());
                                // Compiled once for the process: every tile and call shares it.
                                filter.useProgramCache = true;
                                // The cached program is found by this key, so each fragment text
                                // needs a key of its own; reusing one would mix up the programs.
                                filter.programKey = programKey;
                                filter.initWithShaders (defaultVertexShaderSource, fragmentSource);

                                if (strength != nullptr)
                                    filter.setFloatUniform (*strength, "strength");

                                filter.setFloatUniform (seed, "seed");
                                filter.setFloatUniform (scale * 0.325f, "scale");

                                // Uniform names count from 1: weights[0] goes to "weight1" and
                                // weights[6] to "weight7".
                                for (size_t k = 0; k < weights.size(); ++k)
                                    filter.setFloatUniform (weights[k], "weight" + juce::String (k + 1));

                                // These are the sizes of the whole image, not of the tile, so they
                                // stay equal from tile to tile while tileOrigin changes.
                                filter.setFloatUniform (width, "imageWidth");
                                filter.setFloatUniform (height, "imageHeight");
                                filter.setPointUniform ({ tile.outer.left, tile.outer.top }, "tileOrigin");
                                // Must name the same unit that bindPermutationTexture selects with
                                // GL_TEXTURE4.
                                filter.setIntUniform (4, "permTexture");
                                return filter.isReady();
                            });
}
} // namespace

// The reference is to a constant of static storage, so callers may keep it for the life of the
// process.
const std::array<uint8_t, 256>& getImprovedNoisePermutation() noexcept
{
    return improvedNoisePermutation;
}

// Bakes a two-step table lookup and its gradient into 256 x 256 RGBA texels, with i as the row and
// j as the column. The shader can then fetch the gradient and the next table value in one read.
std::vector<uint8_t> makeNoisePermutationTexels()
{
    std::vector<uint8_t> texels ((size_t) 256 * 256 * 4);
    const auto& perm = improvedNoisePermutation;

    for (size_t i = 0; i < 256; ++i)
        for (size_t j = 0; j < 256; ++j)
        {
            // perm[i] + j can reach 510, so the sum wraps to stay inside the 256 entries.
            const uint8_t v = perm[(perm[i] + j) % 256];
            // Only the low four bits of v choose the gradient, while alpha keeps the whole value.
            // A v of 17 picks row 1, { 0, 1, -1 }, stored as 64, 128, 0 with alpha 17.
            const auto* g = noiseGradients[v % 16];
            auto* texel = texels.data() + (i * 256 + j) * 4;
            // Maps -1, 0 and 1 to 0, 64 and 128, since the unsigned bytes cannot hold a negative
            // component. A reader must undo this same offset and step.
            texel[0] = (uint8_t) (g[0] * 64 + 64);
            texel[1] = (uint8_t) (g[1] * 64 + 64);
            texel[2] = (uint8_t) (g[2] * 64 + 64);
            texel[3] = v;
        }

    return texels;
}

// Builds seven octave weights as a geometric series and scales them to add up to 1, so roughness
// shifts the balance between octaves without changing the total. Non-finite results are not
// handled here; runFractalNoise rejects them.
std::array<float, 7> getFractalNoiseWeights (float roughness) noexcept
{
    // The ratio between octaves is 0.55 at roughness 0 and about 0.7 at 0.5. Near 1.5 it reaches
    // 1, where all seven weights come to about 1/7; beyond that the later octaves outweigh the
    // earlier ones. Subtracting and adding 0.5 can affect only the float rounding.
    const float g = ((roughness * 0.3f + 0.55f) - 0.5f) + 0.5f;
    std::array<float, 7> weights {};
    weights[0] = 0.5f;

    for (size_t k = 1; k < weights.size(); ++k)
        weights[k] = weights[k - 1] * g;

    float sum = weights[1] + weights[0];

    for (size_t k = 2; k < weights.size(); ++k)
        sum = weights[k] + sum;

    // The starting 0.5 cancels out in this division; only the ratio shapes the result.
    for (auto& w : weights)
        w /= sum;

    return weights;
}

// Renders into a cleared scratch image of the mask's size and copies one channel back. The mask's
// old contents play no part in the result, and on failure they are left as they were.
bool fractalNoiseGpu (SxImageAlphaByte& mask, float scale, float roughness, float seed)
{
    SxImageRgbaBytes target (mask.width, mask.height);
    target.clear();

    if (! runFractalNoise (target, "fractalNoise", fractalNoiseFragmentShaderSource, scale, roughness, seed, nullptr))
        return false;

    for (int y = 0; y < mask.height; ++y)
    {
        const auto* from = target.getLinePointer (y);
        auto* to = mask.getLinePointer (y);

        // The noise is taken from the red byte, bits 8 to 15: a pixel of 0x12345678 gives 0x56.
        for (int x = 0; x < mask.width; ++x)
            to[x] = (uint8_t) ((from[x] >> 8) & 0xffu);
    }

    return true;
}

// Passing the address of strength is what makes runFractalNoise check it and send the uniform. The
// image is both input and result.
bool noiseBlendAGpu (SxImageRgbaBytes& image, float scale, float strength, float roughness, float seed)
{
    return runFractalNoise (image, "noiseBlendA", noiseBlendAFragmentShaderSource, scale, roughness, seed, &strength);
}

// Takes the same path as noiseBlendAGpu, with the same argument checks, weights and tiling; only
// the program key and fragment text differ.
bool noiseBlendBGpu (SxImageRgbaBytes& image, float scale, float strength, float roughness, float seed)
{
    return runFractalNoise (image, "noiseBlendB", noiseBlendBFragmentShaderSource, scale, roughness, seed, &strength);
}

// Stays at 0 until a first build succeeds, then at 1 however many renders follow, because the
// texture is kept and bound again.
int getNoisePermutationTextureBuildsForTesting() noexcept
{
    return permutationTextureBuilds.load();
}

// Fractal noise and the noise blends against a per-pixel model written from the noise rule
// (improved-noise permutation, its 16 gradients, quintic fade, seven weighted octaves),
// the permutation texture's bytes, the octave weights and hostile arguments.

#include "GPUOperationTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "gpu/renders/GPURenders.h"

#include <set>

namespace
{
using GpuFractalNoise = GpuOperationTest;

// The x and y parts of the gradients, indexed by hash mod 16. The model measures no distance along
// a third axis, so that part is left out, which is why some pairs appear more than once.
constexpr int gradients[16][2] = { { 0, 1 }, { 0, 1 }, { 0, -1 }, { 0, -1 }, { 1, 0 }, { 1, 0 }, { -1, 0 }, { -1, 0 },
                                   { 1, 1 }, { 1, -1 }, { -1, 1 }, { -1, -1 }, { 1, 0 }, { -1, 0 }, { 0, -1 }, { 0, 1 } };

// Hashes a lattice corner to a gradient and returns its dot product with the offset (fx, fy) from
// that corner. Both cx and cy must already be wrapped to 0..255, since cx indexes the table
// directly. Corner (0, 0) reads perm[0] = 151, then perm[151].
float corner (int cx, int cy, float fx, float fy)
{
    const auto& perm = getImprovedNoisePermutation();
    const int v = perm[(size_t) ((perm[(size_t) cx] + cy) % 256)];
    return (float) gradients[v % 16][0] * fx + (float) gradients[v % 16][1] * fy;
}

// Runs from 0 at t = 0 to 1 at t = 1 with flat slopes at both ends, so neighbouring cells join
// without a crease. At t = 0.5 it gives 0.125 * 4 = 0.5.
float fade (float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Blends the four corner values of the cell holding the point, first along x on the upper and
// lower edges, then along y.
float gradientNoise (float px, float py)
{
    const float cx = std::floor (px), cy = std::floor (py);
    const float fx = px - cx, fy = py - cy;
    // The second modulo is for negative cells, because % keeps the sign in C++: cell -1 becomes
    // (-1 + 256) % 256 = 255.
    const int x0 = ((int) cx % 256 + 256) % 256, y0 = ((int) cy % 256 + 256) % 256;
    // The right and lower neighbours wrap as well, so cell 255 joins cell 0 and the noise repeats
    // every 256 cells.
    const int x1 = (x0 + 1) % 256, y1 = (y0 + 1) % 256;
    const float a = corner (x0, y0, fx, fy) + (corner (x1, y0, fx - 1.0f, fy) - corner (x0, y0, fx, fy)) * fade (fx);
    const float b = corner (x0, y1, fx, fy - 1.0f) + (corner (x1, y1, fx - 1.0f, fy - 1.0f) - corner (x0, y1, fx, fy - 1.0f)) * fade (fx);
    return a + (b - a) * fade (fy);
}

/** The noise value of pixel (x, y) of a width x height picture, 0..1. */
float modelValue (int x, int y, int width, int height, float scale, float roughness, float seed)
{
    // Each octave's weight is the previous one times g, which runs from 0.55 at roughness 0 to
    // 0.85 at roughness 1.
    const float g = roughness * 0.3f + 0.55f;
    float w[7] = { 0.5f };
    float sum = 0.5f;

    for (int k = 1; k < 7; ++k)
    {
        w[k] = w[k - 1] * g;
        sum += w[k];
    }

    // Cell size in pixels of the coarsest octave. The longer side sets it for both axes, so cells
    // stay square: 64 x 64 at scale 1 gives 0.325 * 64 / 16 = 1.3 pixels.
    const float cell = scale * 0.325f * (float) std::max (width, height) / 16.0f;
    const float qx = ((float) x + 0.5f) / cell, qy = ((float) y + 0.5f) / cell;
    // The seed shifts the lattice. Wrapping the shift into one 256-cell period leaves the noise
    // the same but keeps the coordinates small enough for float precision. Seed -12.5 gives -462.5
    // + 512 = 49.5 here.
    const float sx = seed * 37.0f - 256.0f * std::floor (seed * 37.0f / 256.0f);
    const float sy = seed * 17.0f - 256.0f * std::floor (seed * 17.0f / 256.0f);
    float n = 0.0f;

    // Octave k samples at 2^k times the base frequency, while the seed shift is added unscaled.
    // Dividing by sum makes the weights total 1.
    for (int k = 0; k < 7; ++k)
        n += w[k] / sum * gradientNoise (qx * (float) (1 << k) + sx, qy * (float) (1 << k) + sy);

    return std::clamp (0.5f + 0.5f * n, 0.0f, 1.0f);
}

// Rounds to nearest, with halves going up for the non-negative values used here: 0.5 gives 127.5,
// so 128. Callers clamp to 0..1 first.
int toByte (float v) { return (int) std::lround (v * 255.0f); }

// Runs the GPU mask under a texture size limit and returns its bytes, or an empty vector if the
// call fails. The limit outlives the call, so it is put back to 0 before returning.
std::vector<uint8_t> noiseMaskAtLimit (int width, int height, float scale, float roughness, float seed, int limit)
{
    setGpuMaxTextureSizeForTesting (limit);
    SxImageAlphaByte mask (width, height);
    const bool done = fractalNoiseGpu (mask, scale, roughness, seed);
    setGpuMaxTextureSizeForTesting (0);
    return done ? std::vector<uint8_t> (mask.pixels, mask.pixels + width * height) : std::vector<uint8_t> {};
}

using Blend = bool (*) (SxImageRgbaBytes&, float, float, float, float);
} // namespace

TEST (FractalNoiseTables, PermutationIsTheStandardOneAndTheTextureFollowsIt)
{
    const auto& perm = getImprovedNoisePermutation();
    // 256 different bytes means every value from 0 to 255 occurs.
    EXPECT_EQ (std::set<uint8_t> (perm.begin(), perm.end()).size(), 256u);
    EXPECT_EQ (perm[0], 151);
    EXPECT_EQ (perm[1], 160);
    EXPECT_EQ (perm[2], 137);
    EXPECT_EQ (perm[253], 61);
    EXPECT_EQ (perm[254], 156);
    EXPECT_EQ (perm[255], 180);

    const auto texels = makeNoisePermutationTexels();
    // 256 x 256 texels of four bytes. The loops below index up to this size, so a mismatch has to
    // stop the test.
    ASSERT_EQ (texels.size(), 262144u);

    // Row 0: v = perm[(perm[0] + j) mod 256] = perm[151], perm[152], ...
    for (size_t j = 0; j < 256; ++j)
        EXPECT_EQ (texels[j * 4 + 3], perm[(151 + j) % 256]) << j;

    // v mod 16 = 0 takes the first gradient, (0, 1, 1): bytes (64, 128, 128).
    for (size_t t = 0; t < texels.size(); t += 4)
    {
        // Gradient components are stored in steps of 64: -1 as 0, 0 as 64 and 1 as 128.
        for (size_t c = 0; c < 3; ++c)
            ASSERT_TRUE (texels[t + c] == 0 || texels[t + c] == 64 || texels[t + c] == 128) << t;

        if (texels[t + 3] % 16 == 0)
        {
            ASSERT_TRUE (texels[t] == 64 && texels[t + 1] == 128 && texels[t + 2] == 128) << t;
        }
    }
}

TEST (FractalNoiseTables, RoughnessZeroWeightsAreHalfThenTimesPointFiftyFive)
{
    const auto w = getFractalNoiseWeights (0.0f);
    // Sum of the seven unnormalised weights below, which the expected values are divided by.
    const float sum = 1.0941951f;
    const float expected[] = { 0.5f, 0.275f, 0.15125f, 0.0831875f, 0.045753125f, 0.025164219f, 0.01384032f };

    for (size_t k = 0; k < 7; ++k)
        EXPECT_NEAR (w[k], expected[k] / sum, 1.0e-6f) << k;

    // Roughness 1: g = 0.85.
    const auto r = getFractalNoiseWeights (1.0f);
    // Normalising divides both weights by the same sum, so their ratio is still g.
    EXPECT_NEAR (r[1] / r[0], 0.85f, 1.0e-6f);
    EXPECT_NEAR (r[6] / r[5], 0.85f, 1.0e-6f);
}

TEST_F (GpuFractalNoise, MaskMatchesTheModelAndTilesContinueThePicture)
{
    struct Case { int width, height; float scale, roughness, seed; };

    // The sizes make width and height the longer side in turn. The last case has cells of 0.4 *
    // 0.325 * 64 / 16 = 0.52 pixels and a negative seed, which exercises the wrapping.
    for (const auto& c : { Case { 64, 64, 1.0f, 0.0f, 0.0f }, Case { 64, 48, 3.0f, 0.7f, 5.0f }, Case { 40, 64, 0.4f, 1.0f, -12.5f } })
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height) + " scale " + std::to_string (c.scale));
        const auto whole = noiseMaskAtLimit (c.width, c.height, c.scale, c.roughness, c.seed, 0);
        ASSERT_FALSE (whole.empty());
        int worst = 0;
        std::set<int> distinct;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const int expected = toByte (modelValue (x, y, c.width, c.height, c.scale, c.roughness, c.seed));
                worst = std::max (worst, std::abs (whole[(size_t) (y * c.width + x)] - expected));
                distinct.insert (whole[(size_t) (y * c.width + x)]);
            }

        // One byte of slack covers float rounding differences between the GPU and the model.
        EXPECT_LE (worst, 1);
        EXPECT_GT (distinct.size(), 20u); // a picture, not a flat fill

        // A limit of 16 is below both sides of every case. A tile that restarted the noise at its
        // own origin would differ from the whole picture by far more than one byte.
        const auto tiled = noiseMaskAtLimit (c.width, c.height, c.scale, c.roughness, c.seed, 16);
        ASSERT_EQ (tiled.size(), whole.size());
        EXPECT_LE (maxByteDifference (tiled, whole), 1);
    }
}

TEST_F (GpuFractalNoise, BlendsMatchTheirRulesKeepAlphaAndTile)
{
    const auto image = makeRandomImage (48, 40, 7);
    const float scale = 2.0f, strength = 0.6f, roughness = 0.3f, seed = 3.0f;

    // A blend and its expected rule for a colour c and noise v, both 0..1. Noise of 0.5 changes
    // nothing in either rule. At v = 1 and strength 0.6 the first adds 0.3 and the second
    // multiplies by 1.6, so black stays black only in the second.
    struct Road { Blend blend; std::function<float (float, float)> rule; };
    const Road roads[] = {
        { noiseBlendAGpu, [&] (float c, float v) { return c + (v - 0.5f) * strength; } },
        { noiseBlendBGpu, [&] (float c, float v) { return c * (1.0f + (v + v - 1.0f) * strength); } },
    };

    for (const auto& road : roads)
    {
        const auto op = [&] (SxImageRgbaBytes& im) { return road.blend (im, scale, strength, roughness, seed); };
        const auto whole = resultAtLimit (image, op);
        ASSERT_FALSE (whole.empty());
        const auto source = bytesOf (image);
        int worst = 0;

        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const float v = modelValue (x, y, image.width, image.height, scale, roughness, seed);
                const size_t at = (size_t) (y * image.width + x) * 4;
                EXPECT_EQ (whole[at], source[at]); // alpha

                // Byte 0 of a pixel is alpha, so the colours start at 1.
                for (size_t ch = 1; ch < 4; ++ch)
                {
                    // The rules can leave 0..1, so the clamp comes before the rounding.
                    const int expected = toByte (std::clamp (road.rule ((float) source[at + ch] / 255.0f, v), 0.0f, 1.0f));
                    worst = std::max (worst, std::abs (whole[at + ch] - expected));
                }
            }

        EXPECT_LE (worst, 1);
        EXPECT_LE (maxByteDifference (resultAtLimit (image, op, 16), whole), 1);
    }
}

TEST_F (GpuFractalNoise, PermutationTextureIsBuiltOnce)
{
    SxImageAlphaByte mask (8, 8);
    ASSERT_TRUE (fractalNoiseGpu (mask, 1.0f, 0.0f, 0.0f));
    auto image = makeRandomImage (8, 8, 2);
    ASSERT_TRUE (noiseBlendAGpu (image, 1.0f, 0.5f, 0.0f, 1.0f));
    // The mask and the blend differ in size and seed yet must share one texture; a build per call
    // would count 2.
    EXPECT_EQ (getNoisePermutationTextureBuildsForTesting(), 1);
}

TEST_F (GpuFractalNoise, RefusalsAndFailuresLeaveThePicture)
{
    forEachHostileCase (20, [] (const SxImageRgbaBytes& image, float value)
                        {
                            // Spoils one argument at a time and leaves the others valid, so a
                            // failure message names the culprit.
                            for (int argument = 0; argument < 4; ++argument)
                            {
                                float args[] = { 1.0f, 0.5f, 0.5f, 1.0f }; // scale, strength, roughness, seed
                                args[argument] = value;
                                auto copy = image.clone();
                                const bool done = noiseBlendBGpu (*copy, args[0], args[1], args[2], args[3]);

                                // Non-finite values must be refused in any position, and scale
                                // must also be above zero because the cell size is a divisor.
                                // Other finite values may succeed or be refused.
                                if (! std::isfinite (value) || (argument == 0 && value <= 0.0f))
                                {
                                    EXPECT_FALSE (done) << argument;
                                }

                                // Whatever the reason for a refusal, the pixels must be untouched.
                                if (! done)
                                {
                                    EXPECT_EQ (bytesOf (*copy), bytesOf (image)) << argument;
                                }
                            }
                        });

    SxImageAlphaByte mask (6, 5);
    // Fills all 6 * 5 = 30 pixels with a marker value, so any write by the failed call shows.
    std::memset (mask.pixels, 77, 30);
    setGpuContextUnavailableForTesting (true);
    EXPECT_FALSE (fractalNoiseGpu (mask, 1.0f, 0.0f, 0.0f));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (std::vector<uint8_t> (mask.pixels, mask.pixels + 30), std::vector<uint8_t> (30, 77));
}

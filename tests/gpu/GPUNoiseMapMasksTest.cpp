// Noise-map roughening against a model of its programs applied to the Gaussian group's
// own blur of the mask (the blur is checked in the blur tests), tiled against one tile,
// maps smaller than the mask and hostile arguments.

#include "GPUOperationTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/operations/GPUOperationChain.h"
#include "gpu/renders/GPURenders.h"
#include "tests/core/TestTimeLimit.h"

namespace
{
using GpuNoiseMapMasks = GpuOperationTest;

SxImageAlphaByte makeMask (int width, int height, uint32_t seed)
{
    // A soft disc (edges to roughen) with some random bytes.
    return makeRuledMask (width, height, seed, [=] (int x, int y, uint32_t r)
                          {
                              const double d = std::hypot (x - width / 2.0, y - height / 2.0) - width / 4.0;
                              return x % 9 == 0 ? (int) (r % 256) : (int) (128.0 - d * 20.0);
                          });
}

SxImageAlphaByte makeNoiseMap (int width, int height, uint32_t seed)
{
    return makeRuledMask (width, height, seed, [] (int, int, uint32_t r) { return (int) (r % 256); });
}

/** The grey mask's bytes blurred by the Gaussian group alone (one tile). */
std::vector<int> groupBlur (const std::vector<int>& grey, int width, int height, float sigma, int passes)
{
    SxImageRgbaBytes image (width, height);

    for (int i = 0; i < width * height; ++i)
        image.pixels[i] = argbBytes (255, (uint32_t) grey[(size_t) i], (uint32_t) grey[(size_t) i], (uint32_t) grey[(size_t) i]);

    EXPECT_TRUE (runGpuOperation (image, { 2000, 0.0f }, [&] (const GPUTile&, GPUOperationStages& stages)
                                  {
                                      stages.addOnly (std::make_unique<GPUImageGaussianBlur>()).setBlur (sigma, passes, false);
                                      return true;
                                  }));

    std::vector<int> result ((size_t) (width * height));

    for (int i = 0; i < width * height; ++i)
        result[(size_t) i] = (int) ((image.pixels[i] >> 8) & 0xffu);

    return result;
}

float seeded (int n, float seed)
{
    const float u = (float) n / 255.0f + 0.618034f * (seed + 1.0f);
    return std::abs (2.0f * (u - std::floor (u)) - 1.0f);
}

int edgeRule (int m, int n, float seed)
{
    const float mf = (float) m / 255.0f;
    return (int) std::lround (std::clamp (mf + (seeded (n, seed) - 0.5f) * 2.0f * (1.0f - std::abs (2.0f * mf - 1.0f)), 0.0f, 1.0f) * 255.0f);
}

int thresholdRule (int m, int n, float seed)
{
    return (int) std::lround (std::clamp (((float) m / 255.0f - seeded (n, seed)) * 8.0f + 0.5f, 0.0f, 1.0f) * 255.0f);
}

std::vector<int> bytesOfMask (const SxImageAlphaByte& mask)
{
    return std::vector<int> (mask.pixels, mask.pixels + mask.width * mask.height);
}

/** A rule applied per pixel with the map's byte (0 where the map does not reach). */
std::vector<int> applyRule (const std::vector<int>& blurred, int width, const SxImageAlphaByte& map, const std::function<int (int, int)>& rule)
{
    std::vector<int> result (blurred.size());

    for (size_t i = 0; i < blurred.size(); ++i)
        result[i] = rule (blurred[i], map.getPixel ((int) i % width, (int) i / width));

    return result;
}

int maxDifference (const std::vector<int>& a, const std::vector<int>& b)
{
    int worst = a.size() == b.size() ? 0 : 999;

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));

    return worst;
}

std::vector<int> atLimit (const SxImageAlphaByte& mask, int limit, const std::function<bool (SxImageAlphaByte&)>& operation)
{
    setGpuMaxTextureSizeForTesting (limit);
    SxImageAlphaByte copy (mask);
    const bool done = operation (copy);
    setGpuMaxTextureSizeForTesting (0);
    return done ? bytesOfMask (copy) : std::vector<int> {};
}
} // namespace

TEST_F (GpuNoiseMapMasks, OneMapMatchesItsRuleOverTheBlurAndTiles)
{
    const auto mask = makeMask (64, 64, 3);
    const float seed = 2.0f, sigma = 3.0f;

    // The same-size map, and a smaller one that leaves the rest of the mask noise 0.
    for (const auto& map : { makeNoiseMap (64, 64, 4), makeNoiseMap (40, 24, 5) })
        for (const bool alternate : { false, true })
        {
            SCOPED_TRACE (std::to_string (map.width) + (alternate ? " alternate" : " edge"));
            const auto operation = [&] (SxImageAlphaByte& m) { return roughenMaskWithNoiseMapGpu (m, map, seed, sigma, alternate); };
            const auto whole = atLimit (mask, 0, operation);
            const auto blurred = groupBlur (bytesOfMask (mask), 64, 64, sigma, 2);
            const auto expected = applyRule (blurred, 64, map, [&] (int m, int n)
                                             { return alternate ? thresholdRule (m, n, seed) : edgeRule (m, n, seed); });
            // The blur's rounding may differ by a byte (2 for blurs); the threshold's ramp is
            // steep, but the edge move is not.
            EXPECT_LE (maxDifference (whole, expected), alternate ? 2 : 1);
            EXPECT_NE (whole, bytesOfMask (mask));
            EXPECT_LE (maxDifference (atLimit (mask, 24, operation), whole), 1);
        }
}

TEST_F (GpuNoiseMapMasks, TwoMapsRunBothStagesAndTile)
{
    const auto mask = makeMask (64, 48, 6);
    const auto first = makeNoiseMap (64, 48, 7);
    const auto second = makeNoiseMap (50, 48, 8);
    const float seed = -1.5f, firstSigma = 2.0f, secondSigma = 1.5f;
    const auto operation = [&] (SxImageAlphaByte& m) { return roughenMaskWithTwoNoiseMapsGpu (m, first, second, seed, firstSigma, secondSigma); };
    const auto whole = atLimit (mask, 0, operation);

    // Stage one's bytes are what stage two blurs.
    const auto stageOne = applyRule (groupBlur (bytesOfMask (mask), 64, 48, firstSigma, 1), 64, first, [&] (int m, int n) { return edgeRule (m, n, seed); });
    const auto expected = applyRule (groupBlur (stageOne, 64, 48, secondSigma, 1), 64, second, [&] (int m, int n) { return edgeRule (m, n, seed); });

    // A byte of the first stage's rounding reaches the second stage's edge move, whose slope
    // is at most 3: within 4.
    EXPECT_LE (maxDifference (whole, expected), 4);
    EXPECT_LE (maxDifference (atLimit (mask, 24, operation), whole), 1);
}

TEST_F (GpuNoiseMapMasks, RefusalsAndFailuresLeaveTheMask)
{
    const auto map = makeNoiseMap (8, 8, 1);
    const float inf = std::numeric_limits<float>::infinity();
    const ProcessCpuTimer cpu;

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf, -5.0f, 1.0e30f })
        for (int argument = 0; argument < 3; ++argument)
        {
            SCOPED_TRACE (std::to_string (bad) + " @" + std::to_string (argument));
            GLFailureScope failures;
            float args[] = { 1.0f, 2.0f, 1.0f }; // seed, first sigma, second sigma
            args[argument] = bad;
            const auto mask = makeMask (8, 8, 2);
            auto forOne = mask, forTwo = mask;
            const bool one = roughenMaskWithNoiseMapGpu (forOne, map, args[0], args[1], false);
            const bool two = roughenMaskWithTwoNoiseMapsGpu (forTwo, map, map, args[0], args[1], args[2]);

            // 1e30 as a seed is a number; as a sigma it reaches past any tile.
            if (argument > 0 || ! std::isfinite (bad))
            {
                EXPECT_FALSE (two);
            }

            if (argument == 1 || (argument == 0 && ! std::isfinite (bad)))
            {
                EXPECT_FALSE (one);
            }

            if (! one)
            {
                EXPECT_EQ (bytesOfMask (forOne), bytesOfMask (mask));
            }

            if (! two)
            {
                EXPECT_EQ (bytesOfMask (forTwo), bytesOfMask (mask));
            }
        }

    EXPECT_LT (cpu.seconds(), 20);

    // An empty map is all zeros; an empty mask has nothing to do.
    auto mask = makeMask (8, 8, 2);
    EXPECT_TRUE (roughenMaskWithNoiseMapGpu (mask, SxImageAlphaByte (0, 0), 1.0f, 1.0f, false));
    SxImageAlphaByte empty (0, 0);
    EXPECT_TRUE (roughenMaskWithTwoNoiseMapsGpu (empty, map, map, 1.0f, 1.0f, 1.0f));

    const auto before = bytesOfMask (mask);
    setGpuContextUnavailableForTesting (true);
    EXPECT_FALSE (roughenMaskWithNoiseMapGpu (mask, map, 1.0f, 1.0f, true));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (bytesOfMask (mask), before);
}

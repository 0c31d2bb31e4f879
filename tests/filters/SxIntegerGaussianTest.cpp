/*
 * Checks the in-place integer Gaussian blur of 8-bit alpha images against a plain scalar model
 * written out below. The model builds one weight table from the radius, runs it down the columns
 * and then along the rows, and truncates to whole numbers after each pass, so the bytes can be
 * compared exactly, with no tolerance. Expected bytes are computed before the blur, which
 * overwrites its input. Other tests cover the kernel tables, radii that must leave the image
 * alone, the radius cap and equal output for different thread counts.
 */
#include "filters/blurs/SxIntegerGaussian.h"

#include "SxFilterTestUtils.h"
#include "tests/core/SimdPathTesting.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

using namespace filtertest;

namespace
{
/** The weights of the text: b = |radius x 1.35f| + 1, the variance that puts 1/255
        of the centre at b, N = 2 ceil (b) (+1 when even), weights trunc (exp (-i^2 / s2) x 255).
    */
std::vector<int> referenceWeights (double radius, int& L)
{
    // The float constant matters: 1.35f lies slightly above 1.35, so radius 40 gives b just over
    // 55 and L = 56, where an exact 1.35 would give 55.
    const double b = std::abs (radius * (double) 1.35f) + 1.0;
    const double c = std::log (1.0 / 255.0);
    // Makes weight i equal to 255^(1 - (i/b)^2) before truncation, which is 255 at the centre and
    // 1 at distance b. For radius 1, b = 2.35 and s2 is about 0.997, so offsets 1, 2 and 3 give
    // about 93.5, 4.6 and 0.03, stored as 93, 4 and 0.
    const double s2 = 2.0 * (-(b * b) / (2.0 * c));
    int n = 2 * (int) std::ceil (std::sqrt (-s2 * c));
    if (n % 2 == 0)
        ++n;
    L = n / 2;
    std::vector<int> w ((size_t) (2 * L + 1));
    for (int i = -L; i <= L; ++i)
        w[(size_t) (i + L)] = i == 0 ? 255 : (int) (std::exp (-(double) (i * i) / s2) * 255.0);
    return w;
}

/** One line: offsets -L .. L - 1, end bytes repeated, integer sum / total. */
void referenceLine (std::vector<int>& line, const std::vector<int>& w, int L)
{
    const int n = (int) line.size();
    int64_t total = 0;
    // Leaves out the weight at +L, as the sum below does. The two ranges must match, or a constant
    // line could change value.
    for (int i = 0; i < 2 * L; ++i)
        total += w[(size_t) i];
    // Results need their own buffer because later positions still read the unblurred values to
    // their left.
    std::vector<int> out ((size_t) n);
    for (int p = 0; p < n; ++p)
    {
        int64_t v = 0;
        // Clamping the index keeps windows longer than the line valid: a line of 2 at radius 5 has
        // L = 8, so most samples are repeats of an end value.
        for (int i = -L; i < L; ++i)
            v += (int64_t) line[(size_t) std::clamp (p + i, 0, n - 1)] * w[(size_t) (i + L)];
        out[(size_t) p] = (int) (v / total);
    }
    line = out;
}

/** Columns first, then rows. */
std::vector<uint8_t> referenceBlur (const SxImageAlphaByte& src, double radius)
{
    int L = 0;
    const auto w = referenceWeights (radius, L);
    const int W = src.width, H = src.height;
    std::vector<int> plane (src.pixels, src.pixels + W * H);
    for (int x = 0; x < W; ++x)
    {
        std::vector<int> line ((size_t) H);
        for (int y = 0; y < H; ++y)
            line[(size_t) y] = plane[(size_t) (y * W + x)];
        referenceLine (line, w, L);
        for (int y = 0; y < H; ++y)
            plane[(size_t) (y * W + x)] = line[(size_t) y];
    }
    // Rows read column results that are already truncated, so swapping the two passes could change
    // bytes.
    for (int y = 0; y < H; ++y)
    {
        std::vector<int> line (plane.begin() + y * W, plane.begin() + (y + 1) * W);
        referenceLine (line, w, L);
        std::copy (line.begin(), line.end(), plane.begin() + y * W);
    }
    // Narrowing loses nothing, since a truncated weighted mean of values in 0..255 stays in that
    // range.
    return std::vector<uint8_t> (plane.begin(), plane.end());
}
} // namespace

TEST (IntegerGaussian, KernelsOfTheTextForRadiusOneAndTwo)
{
    const auto one = makeIntegerGaussianKernel (1.0);
    EXPECT_EQ (one.halfLength, 3);
    EXPECT_EQ (one.weights, (std::vector<int32_t> { 0, 4, 93, 255, 93, 4, 0 }));
    EXPECT_EQ (one.total, 449);

    const auto two = makeIntegerGaussianKernel (2.0);
    EXPECT_EQ (two.halfLength, 4);
    EXPECT_EQ (two.weights, (std::vector<int32_t> { 0, 6, 50, 170, 255, 170, 50, 6, 0 }));

    for (double r : { 0.3, 0.5, 3.7, 12.0, 40.0 })
    {
        int L = 0;
        const auto w = referenceWeights (r, L);
        const auto k = makeIntegerGaussianKernel (r);
        // Stops the test on a mismatch, because the next comparison reads 2L + 1 entries from
        // k.weights.
        ASSERT_EQ (k.halfLength, L) << r;
        EXPECT_TRUE (std::equal (w.begin(), w.end(), k.weights.begin())) << r;
    }
}

TEST (IntegerGaussian, MatchesTheLineRuleOnNoiseAndMasksOnEveryPath)
{
    struct Case
    {
        int w, h;
        double radius;
    };
    // At 2x2 with radius 5 (L = 8) and 5x40 with radius 30 (L = 42), the window passes both ends
    // of the line at every position.
    const Case cases[] = { { 1, 1, 2.0 }, { 1, 9, 1.0 }, { 9, 1, 1.0 }, { 2, 2, 5.0 }, { 17, 11, 1.0 }, { 23, 9, 2.0 }, { 40, 30, 3.7 }, { 33, 21, 0.3 }, { 40, 30, 12.0 }, { 5, 40, 30.0 }, { 96, 64, 3.0 } };

    for (bool simd : { false, true })
    {
        const ScopedSimd mode (simd);

        for (const auto& c : cases)
        {
            for (int kind = 0; kind < 2; ++kind)
            {
                // The seed leaves out the SIMD mode, so both modes blur the same images.
                const uint32_t seed = (uint32_t) (c.w * 131 + c.h * 7 + kind);
                auto image = kind == 0 ? makeNoiseAlpha (c.w, c.h, seed) : makeMaskAlpha (c.w, c.h, seed);
                const auto expected = referenceBlur (*image, c.radius);
                image->gaussianBlurInPlace (c.radius);
                ASSERT_TRUE (std::equal (expected.begin(), expected.end(), image->pixels))
                    << c.w << "x" << c.h << " r " << c.radius << " kind " << kind << " simd " << simd;
            }
        }
    }
}

TEST (IntegerGaussian, ConstantPlaneStaysAndNonPositiveRadiusDoesNothing)
{
    SxImageAlphaByte plane (31, 17);
    std::fill (plane.pixels, plane.pixels + 31 * 17, (uint8_t) 173);
    // Exact equality holds because 173 x total / total has no remainder in either pass.
    plane.gaussianBlurInPlace (6.5);
    EXPECT_TRUE (std::all_of (plane.pixels, plane.pixels + 31 * 17, [] (uint8_t v)
                              { return v == 173; }));

    auto noise = makeNoiseAlpha (13, 9, 5);
    const SxImageAlphaByte before (*noise);
    // NaN fails every ordered comparison, so a guard written as radius <= 0 would let it through.
    // The image is reused, so a change made by one radius would normally show up in the later
    // checks too.
    for (double r : { 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
    {
        noise->gaussianBlurInPlace (r);
        EXPECT_TRUE (std::equal (before.pixels, before.pixels + 13 * 9, noise->pixels)) << r;
    }

    SxImageAlphaByte empty;
    empty.gaussianBlurInPlace (3.0);
    EXPECT_TRUE (empty.isEmpty());
}

TEST (IntegerGaussian, HugeRadiiAreBoundedAndThreadCountDoesNotMatter)
{
    const ProcessCpuTimer cpu;
    auto small = makeNoiseAlpha (30, 20, 3);
    small->gaussianBlurInPlace (1.0e6);
    auto capped = makeNoiseAlpha (30, 20, 3);
    capped->gaussianBlurInPlace (maxIntegerGaussianRadius);
    EXPECT_TRUE (std::equal (small->pixels, small->pixels + 600, capped->pixels));
    // Only the time of this call is checked, not its pixels.
    small->gaussianBlurInPlace (std::numeric_limits<double>::infinity());
    EXPECT_LT (cpu.seconds(), 10);

    auto one = makeNoiseAlpha (900, 700, 11);
    // The copy has to be taken before either blur, so that both runs start from the same noise.
    auto many = std::make_unique<SxImageAlphaByte> (*one);
    {
        const ScopedThreads threads (1);
        one->gaussianBlurInPlace (4.0);
    }
    {
        const ScopedThreads threads (8);
        many->gaussianBlurInPlace (4.0);
    }
    EXPECT_TRUE (std::equal (one->pixels, one->pixels + 900 * 700, many->pixels));
}

class IntegerGaussianPaths : public SimdPathTest
{
};

TEST_P (IntegerGaussianPaths, WideRowsFollowTheLineRule)
{
    // Rows of several 32-byte blocks plus a tail; kernel totals on both sides of the
    // single-precision division's bound (radius 40 takes the double one).
    struct Case
    {
        int w, h;
        double radius;
    };
    // Beyond whole 32-byte blocks, width 70 leaves 6 bytes, 131 leaves 3, 100 leaves 4 and 96
    // leaves none.
    for (const auto& c : { Case { 70, 45, 3.0 }, Case { 131, 40, 10.0 }, Case { 100, 37, 29.0 }, Case { 96, 50, 40.0 } })
    {
        for (int kind = 0; kind < 2; ++kind)
        {
            const uint32_t seed = (uint32_t) (c.w * 17 + kind);
            auto image = kind == 0 ? makeNoiseAlpha (c.w, c.h, seed) : makeMaskAlpha (c.w, c.h, seed);
            const auto expected = referenceBlur (*image, c.radius);
            image->gaussianBlurInPlace (c.radius);
            ASSERT_TRUE (std::equal (expected.begin(), expected.end(), image->pixels)) << c.w << "x" << c.h << " r " << c.radius << " kind " << kind;
        }
    }
}

// Supplies the parameter values; without it the TEST_P body above would run for no path.
INSTANTIATE_TEST_SUITE_P (IntegerGaussian, IntegerGaussianPaths, VANTROKE_EVERY_SIMD_PATH);

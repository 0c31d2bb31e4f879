/*
 * Checks the Gaussian blur and the unsharp mask byte for byte against slow reference filters
 * written out here. A sigma below 10 goes through a kernel and a larger one through three box
 * passes; gaussianBoxWidth makes that choice, and the reference is handed its answer. Rows are
 * filtered first, then columns of the rounded rows, and the result is mixed with the source by an
 * amount, where -1 yields the pure blur. Further tests vary vector paths, thread counts and
 * in-place use, none of which may change the output bytes.
 */
#include "filters/blurs/SxGaussianBlur.h"

#include "filters/SxBoxBlur.h"

#include "SxFilterTestUtils.h"
#include "tests/core/SimdPathTesting.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace filtertest;

namespace
{
/** One channel of a line filtered by the text's rule for a kernel. */
std::vector<int> referenceKernelLine (const std::vector<int>& in, const std::vector<double>& k)
{
    const int n = (int) in.size(), L = (int) k.size(), m = L / 2;
    std::vector<int> out ((size_t) n);
    for (int x = 0; x < n; ++x)
    {
        double value = 0.0, scale = 0.0;
        for (int j = 0; j < n; ++j)
            if (j - x + m >= 0 && j - x + m < L)
            {
                value += in[(size_t) j] * k[(size_t) (j - x + m)];
                scale += k[(size_t) (j - x + m)];
            }
        // Near the ends some taps fall outside the line, so the sum is divided by the weights that
        // were used. The middle skips the division: its taps add up to 1 only within rounding, and
        // dividing could tip a value that lies close to .5. With 7 taps and n = 8 the middle is x
        // = 3 and x = 4.
        const bool middle = L <= n && x >= m && x <= n - m - 1;
        out[(size_t) x] = (int) ((middle ? value : value / scale) + 0.5);
    }
    return out;
}

/** One channel of a line through one box pass of the text. */
std::vector<int> referenceBoxPass (const std::vector<int>& in, int W, int o0)
{
    const int n = (int) in.size();
    std::vector<int> out ((size_t) n);
    for (int o = 0; o < n; ++o)
    {
        // The window of W inputs ends at o - o0 and is cut at the ends of the line, and the mean
        // is taken over the c inputs left. The windows that referenceBoxes asks for contain o
        // itself, so c is at least 1.
        const int first = std::max (o - o0 - W + 1, 0), last = std::min (o - o0, n - 1);
        uint32_t sum = 0, c = 0;
        for (int j = first; j <= last; ++j, ++c)
            sum += (uint32_t) in[(size_t) j];
        out[(size_t) o] = (int) ((sum + c / 2) / c);
    }
    return out;
}

// An odd width is centred in all three passes. An even one cannot be: for d = 20 the passes cover
// o - 9 to o + 10, then o - 10 to o + 9, then 21 inputs from o - 10 to o + 10, so the two
// half-pixel shifts cancel.
std::vector<int> referenceBoxes (std::vector<int> line, int d)
{
    const int m = d / 2;
    if (d % 2 == 1)
        for (int i = 0; i < 3; ++i)
            line = referenceBoxPass (line, d, -m);
    else
        line = referenceBoxPass (referenceBoxPass (referenceBoxPass (line, d, -m), d, -m + 1), d + 1, -m);
    return line;
}

/** The whole operation from the text, channel by channel: rows, columns, mix. */
std::vector<uint32_t> referenceGaussian (const SxImageRgbaBytes& src, double sigma, double amount, int boxWidth)
{
    const int w = src.width, h = src.height;
    const auto kernel = makeGaussianKernel (sigma);
    auto filter = [&] (const std::vector<int>& line)
    { return boxWidth > 0 ? referenceBoxes (line, boxWidth) : referenceKernelLine (line, kernel); };
    std::vector<uint32_t> out ((size_t) (w * h), 0);
    for (int c = 0; c < 4; ++c)
    {
        std::vector<int> plane ((size_t) (w * h));
        for (int i = 0; i < w * h; ++i)
            plane[(size_t) i] = (int) ((src.pixels[i] >> (8 * c)) & 255u);
        // Rows are finished and rounded to integers before the columns read them; the other order
        // could round differently.
        for (int y = 0; y < h; ++y)
        {
            auto row = filter (std::vector<int> (plane.begin() + y * w, plane.begin() + (y + 1) * w));
            std::copy (row.begin(), row.end(), plane.begin() + y * w);
        }
        for (int x = 0; x < w; ++x)
        {
            std::vector<int> column ((size_t) h);
            for (int y = 0; y < h; ++y)
                column[(size_t) y] = plane[(size_t) (y * w + x)];
            column = filter (column);
            for (int y = 0; y < h; ++y)
                plane[(size_t) (y * w + x)] = column[(size_t) y];
        }
        for (int i = 0; i < w * h; ++i)
        {
            const double a = (double) ((src.pixels[i] >> (8 * c)) & 255u);
            // Moves the source away from its blur: with a = 100, a blur of 80 and amount 0.5 the
            // result is 110, while amount -1 gives the blur itself and 0 the source. The clamp
            // also keeps the value from spilling into the next channel's bits.
            const double v = std::clamp (a + (a - plane[(size_t) i]) * amount, 0.0, 255.0);
            out[(size_t) i] |= (uint32_t) (int) v << (8 * c);
        }
    }
    return out;
}
} // namespace

TEST (GaussianKernel, LengthSymmetryAndSum)
{
    const auto k = makeGaussianKernel (0.65);
    ASSERT_EQ (k.size(), 7u);
    EXPECT_NEAR (std::accumulate (k.begin(), k.end(), 0.0), 1.0, 1.0e-12);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (k[i], k[6 - i]);

    // The text's taps: averaged samples of exp (-u^2 / (2 a^2)), a = 1.65, cut at u <= 3.3.
    const double a = 1.65;
    auto e = [a] (double u)
    { return std::exp (-u * u / (2 * a * a)); };
    std::vector<double> raw (7);
    for (int i = 4; i < 7; ++i)
    {
        double s = 0;
        // The 50 samples cover one pixel in steps of 0.02. Those past 3.3 add nothing but still
        // count in the division by 50, which lowers the outermost tap.
        for (int j = 1; j <= 50; ++j)
            if (i - 3 - 0.5 + 0.02 * j <= 3.3)
                s += e (i - 3 - 0.5 + 0.02 * j);
        raw[(size_t) i] = raw[(size_t) (6 - i)] = s / 50;
    }
    double centre = 0;
    for (int j = 0; j <= 50; ++j)
        centre += e (0.02 * j - 0.5);
    raw[3] = centre / 51;
    const double total = std::accumulate (raw.begin(), raw.end(), 0.0);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR (k[i], raw[i] / total, 1.0e-15) << i;

    EXPECT_EQ (makeGaussianKernel (0.0).size(), 5u); // a = 1, R = 2: L = 2 ceil (1.5) + 1
    EXPECT_EQ (makeGaussianKernel (-0.65), k); // |sigma|
    // NaN falls back to the length for sigma 0, and a huge sigma is limited, which bounds the size
    // of the kernel.
    EXPECT_EQ (makeGaussianKernel (std::numeric_limits<double>::quiet_NaN()).size(), 5u);
    EXPECT_EQ (makeGaussianKernel (-1.0e12).size(), makeGaussianKernel (-maxGaussianKernelSigma).size());
}

TEST (GaussianKernel, ShortLinesTakeTheRenormalisedTaps)
{
    const auto k = makeGaussianKernel (0.65);
    // Lengths 1, 2 and 5 are shorter than the 7 taps, so no pixel there gets the full kernel; 7
    // has one such pixel and 8 has two.
    for (bool simd : { false, true })
        for (int n : { 1, 2, 5, 7, 8, 30 })
        {
            const ScopedSimd mode (simd);
            std::vector<uint8_t> src ((size_t) n * 4), dst ((size_t) n * 4);
            uint32_t seed = (uint32_t) n;
            for (auto& v : src)
                v = (uint8_t) nextValue (seed);
            convolveLine (k.data(), 7, src.data(), dst.data(), n, 4);
            for (int c = 0; c < 4; ++c)
            {
                std::vector<int> channel ((size_t) n);
                for (int x = 0; x < n; ++x)
                    channel[(size_t) x] = src[(size_t) (x * 4 + c)];
                const auto expected = referenceKernelLine (channel, k);
                for (int x = 0; x < n; ++x)
                    ASSERT_EQ (dst[(size_t) (x * 4 + c)], expected[(size_t) x]) << "n " << n << " x " << x;
            }
            if (n == 1)
            {
                EXPECT_EQ (dst, src);
            }
        }
}

TEST (GaussianBlur, BoxWidthsOfTheText)
{
    EXPECT_EQ (gaussianBoxWidth (9.99, 100, 100), 0);
    EXPECT_EQ (gaussianBoxWidth (10.0, 100, 100), 19);
    EXPECT_EQ (gaussianBoxWidth (10.67, 100, 100), 20);
    EXPECT_EQ (gaussianBoxWidth (1.0e9, 40, 30), 83); // limited: a box wider covers every line
    EXPECT_EQ (gaussianBoxWidth (std::numeric_limits<double>::quiet_NaN(), 40, 30), 0);
}

TEST (GaussianBlur, MatchesTheTextForSizesSigmasAndAmounts)
{
    struct Case
    {
        int w, h;
        double sigma, amount;
    };
    // The cases mix images smaller than the kernel or box with larger ones, sigmas on both sides
    // of 10, an odd and an even box width, and an amount of 50 that drives values into the clamp.
    const Case cases[] = { { 1, 1, 0.65, -1.0 }, { 5, 3, 0.65, -1.0 }, { 17, 11, 0.65, 0.65 }, { 40, 30, 3.0, -1.0 }, { 23, 19, 9.99, 2.0 }, { 40, 30, 10.0, -1.0 }, { 33, 28, 10.67, -1.0 }, { 12, 40, 25.0, 0.5 }, { 3, 2, 40.0, -1.0 }, { 40, 30, 1.5, 0.0 }, { 9, 9, 2.0, 50.0 } };

    for (bool simd : { false, true })
        for (const auto& c : cases)
        {
            const ScopedSimd mode (simd);
            auto src = makeNoiseRgba (c.w, c.h, (uint32_t) (c.w * 7 + c.h));
            SxImageRgbaBytes dst (c.w, c.h);
            gaussianBlurRgba (dst, *src, c.sigma, c.amount);
            const auto expected = referenceGaussian (*src, c.sigma, c.amount, gaussianBoxWidth (c.sigma, c.w, c.h));
            ASSERT_TRUE (std::equal (expected.begin(), expected.end(), dst.pixels)) << c.w << "x" << c.h << " sigma " << c.sigma << " simd " << simd;

            if (c.amount == 0.0)
            {
                EXPECT_TRUE (dst.isEqualTo (*src));
            }

            // This overwrites src, so it has to follow the comparisons that still read it; dst
            // holds the expected bytes.
            gaussianBlurRgba (*src, *src, c.sigma, c.amount);
            ASSERT_TRUE (src->isEqualTo (dst)) << "in place";
        }
}

TEST (GaussianBlur, ConstantImagesStayAndHostileArgumentsFinish)
{
    SxImageRgbaBytes flat (13, 9);
    flat.fill (makePixel (200, 10, 120, 250));
    SxImageRgbaBytes out (13, 9);
    // On a flat image the source minus its blur is 0, so no amount may change it. Sigma 12 takes
    // the boxes, the other two the kernel.
    for (double sigma : { 0.65, 4.0, 12.0 })
        for (double amount : { -1.0, 0.65, 3.0 })
        {
            gaussianBlurRgba (out, flat, sigma, amount);
            ASSERT_TRUE (out.isEqualTo (flat)) << sigma << " " << amount;
        }

    auto noise = makeNoiseRgba (20, 10, 4);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (auto [sigma, amount] : { std::pair { nan, -1.0 }, std::pair { inf, -1.0 }, std::pair { 1.0, nan }, std::pair { 1.0, -inf } })
    {
        SxImageRgbaBytes copy (20, 10);
        gaussianBlurRgba (copy, *noise, sigma, amount);
        EXPECT_TRUE (copy.isEqualTo (*noise));
    }

    const ProcessCpuTimer cpu;
    SxImageRgbaBytes target (20, 10);
    // 1e12 is finite, so it does not fall under the plain copy checked above. The time limit needs
    // the work to be bounded instead of growing with sigma.
    gaussianBlurRgba (target, *noise, 1.0e12, -1.0);
    gaussianBlurRgba (target, *noise, -1.0e12, -1.0);
    gaussianBlurRgba (target, *noise, 2.0, 1.0e300);
    EXPECT_LT (cpu.seconds(), 10);

    SxImageRgbaBytes other (21, 10);
    // The sizes differ by one column, so both calls must leave other at its initial zeros.
    gaussianBlurRgba (other, *noise, 2.0, -1.0);
    unsharpMaskRgba (other, *noise, 2.0, 1.0);
    EXPECT_TRUE (std::all_of (other.pixels, other.pixels + 210, [] (uint32_t p)
                              { return p == 0; }));
}

TEST (GaussianBlur, ThreadCountDoesNotChangeBytes)
{
    auto src = makeNoiseRgba (800, 500, 21);
    for (double sigma : { 2.0, 12.0 })
    {
        SxImageRgbaBytes one (800, 500), many (800, 500);
        {
            const ScopedThreads threads (1);
            gaussianBlurRgba (one, *src, sigma, 0.7);
        }
        {
            const ScopedThreads threads (8);
            gaussianBlurRgba (many, *src, sigma, 0.7);
        }
        EXPECT_TRUE (one.isEqualTo (many)) << sigma;
    }
}

TEST (UnsharpMask, BoxBlurOfRadiusTimesOnePointSevenFive)
{
    // Radius 2 blurs with 3.5, which the box blur takes as r = 4.
    auto src = makeNoiseRgba (30, 20, 8);
    SxImageRgbaBytes blurred (30, 20);
    boxBlurRgba (*src, blurred, 4.0f);
    for (double amount : { -1.0, 0.0, 0.8, 4.0 })
    {
        SxImageRgbaBytes dst (30, 20), into (30, 20);
        unsharpMaskRgba (dst, *src, 2.0, amount);
        unsharpMaskRgbaInto (into, *src, 2.0, amount);
        EXPECT_TRUE (into.isEqualTo (dst));
        const auto* a = reinterpret_cast<const uint8_t*> (src->pixels);
        const auto* b = reinterpret_cast<const uint8_t*> (blurred.pixels);
        const auto* d = reinterpret_cast<const uint8_t*> (dst.pixels);
        for (int i = 0; i < 30 * 20 * 4; ++i)
            ASSERT_EQ (d[i], (int) std::clamp (a[i] + ((double) a[i] - b[i]) * amount, 0.0, 255.0)) << i;
    }

    auto grey = makeNoiseAlpha (30, 20, 9);
    SxImageAlphaByte greyBlur (30, 20), sharp (30, 20);
    boxBlurAlpha (*grey, greyBlur, 4.0f);
    unsharpMaskAlpha (sharp, *grey, 2.0, 1.5);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ (sharp.pixels[i], (int) std::clamp (grey->pixels[i] + ((double) grey->pixels[i] - greyBlur.pixels[i]) * 1.5, 0.0, 255.0));

    // Runs in place, so it has to come after the loop above, which reads the unchanged grey.
    unsharpMaskAlpha (*grey, *grey, 2.0, 1.5);
    EXPECT_TRUE (std::equal (grey->pixels, grey->pixels + 600, sharp.pixels));
    unsharpMaskRgba (*src, *src, 2.0, 0.8);
    SxImageRgbaBytes separate (30, 20);
    // src was overwritten by the call before, so the input is made again from the same seed.
    unsharpMaskRgba (separate, *makeNoiseRgba (30, 20, 8), 2.0, 0.8);
    EXPECT_TRUE (src->isEqualTo (separate));
}

class GaussianBlurPaths : public SimdPathTest
{
};

TEST_P (GaussianBlurPaths, KernelBlursFollowTheText)
{
    // Rows long enough for several vector blocks of the interior plus a tail.
    struct Case
    {
        int w, h;
        double sigma, amount;
    };
    // These sigmas are below 10, so the reference uses the kernel too. Sigma 9.99 needs 45 taps,
    // more than the 30 rows of its image, so its columns are renormalised throughout while its
    // rows of 100 have a full middle.
    for (const auto& c : { Case { 70, 45, 0.65, -1.0 }, Case { 61, 50, 3.0, -1.0 }, Case { 100, 30, 9.99, -1.0 }, Case { 37, 41, 2.2, 0.65 } })
    {
        auto src = makeNoiseRgba (c.w, c.h, (uint32_t) (c.w * 3 + c.h));
        SxImageRgbaBytes dst (c.w, c.h);
        gaussianBlurRgba (dst, *src, c.sigma, c.amount);
        const auto expected = referenceGaussian (*src, c.sigma, c.amount, gaussianBoxWidth (c.sigma, c.w, c.h));
        ASSERT_TRUE (std::equal (expected.begin(), expected.end(), dst.pixels)) << c.w << "x" << c.h << " sigma " << c.sigma;
    }
}

INSTANTIATE_TEST_SUITE_P (GaussianBlur, GaussianBlurPaths, VANTROKE_EVERY_SIMD_PATH);

#include "filters/colour/SxLocalEqualisation.h"

#include "SxFilterTestUtils.h"
#include "tests/core/SimdPathTesting.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace filtertest;

namespace
{
/** 2^(e+1) x the integral of x^e sin (b x) over 0..1, by Simpson's rule after
        substituting x = t^4 (which makes the integrand smooth at 0).
    */
double referenceCoefficient (double e, int k)
{
    const double b = (k - 0.5) * 3.14159265358979323846;
    const int n = 20000;
    auto f = [&] (double t)
    { return 4.0 * std::pow (t, 3.0 + 4.0 * e) * std::sin (b * std::pow (t, 4.0)); };
    double sum = f (0.0) + f (1.0);
    for (int i = 1; i < n; ++i)
        sum += (i % 2 == 1 ? 4.0 : 2.0) * f ((double) i / n);
    return std::pow (2.0, e + 1.0) * sum / (3.0 * n);
}

SxImageRgbaBytes makeUniform (int w, int h, uint32_t pixel)
{
    SxImageRgbaBytes image (w, h);
    image.fill (pixel);
    return image;
}
} // namespace

TEST (LocalEqualisation, SeriesCoefficientsAreTheQuarterWaveSineCoefficients)
{
    const auto full = localEqualisationSeries (1.0f, 45);
    ASSERT_EQ (full.size(), 45u);
    for (int k = 1; k <= 45; ++k)
        EXPECT_NEAR (full[(size_t) k - 1], 4.0 / (3.14159265358979323846 * (2 * k - 1)), 1.0e-6) << k;

    for (float strength : { 0.0f, 0.25f, 0.7f })
    {
        const double e = 1.0 - strength;
        const auto c = localEqualisationSeries (strength, 12);
        for (int k = 1; k <= 12; ++k)
            EXPECT_NEAR (c[(size_t) k - 1], referenceCoefficient (e, k), 2.0e-6) << "strength " << strength << " k " << k;
    }

    // Strength is limited to 0..1 (the Gamma polynomial's range).
    EXPECT_EQ (localEqualisationSeries (3.0f, 5), localEqualisationSeries (1.0f, 5));
    EXPECT_EQ (localEqualisationSeries (-1.0f, 5), localEqualisationSeries (0.0f, 5));
}

TEST (LocalEqualisation, NoTermsIsThePassThroughOfTheText)
{
    // Term factor below 1/15: n = 0. Mix 0.45: grey 0 gives level 57, 255 gives 197.
    struct Case
    {
        uint32_t grey;
        uint32_t level;
    };
    for (const auto& c : { Case { 0, 57 }, Case { 255, 197 } })
    {
        auto image = makeUniform (9, 7, makePixel (77, c.grey, c.grey, c.grey));
        equalizeLocalHistogram (image, image, 0.5f, 1.0f, 0.05f, 0.0f, 0.45f);
        for (int i = 0; i < 63; ++i)
            ASSERT_EQ (image.pixels[i], makePixel (77, c.level, c.level, c.level)) << c.grey;
    }
}

TEST (LocalEqualisation, GreysStayGreyUniformImagesStayUniformAlphaUntouched)
{
    // A uniform image: every pixel gets the same level, near 127.5 + p (g - 127.5).
    for (uint32_t g : { 30u, 128u, 220u })
    {
        auto src = makeUniform (64, 48, makePixel (255, g, g, g));
        SxImageRgbaBytes dst (64, 48);
        dst.fill (makePixel (9, 0, 0, 0));
        equalizeLocalHistogramDefault (src);
        equalizeLocalHistogram (dst, makeUniform (64, 48, makePixel (255, g, g, g)), 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
        const uint32_t first = dst.pixels[0];
        EXPECT_EQ (pixelAlpha (first), 9u);
        EXPECT_NEAR ((double) pixelRed (first), 127.5 + 0.55 * ((double) g - 127.5), 3.0) << g;
        for (int i = 0; i < 64 * 48; ++i)
            ASSERT_EQ (dst.pixels[i], first);
        EXPECT_EQ (src.pixels[0], makePixel (255, pixelRed (first), pixelRed (first), pixelRed (first)));
    }

    // Grey pixels of a noisy grey image come out as (t, t, t).
    auto noise = makeNoiseRgba (50, 40, 3);
    for (int i = 0; i < 2000; ++i)
    {
        const uint32_t v = pixelRed (noise->pixels[i]);
        noise->pixels[i] = makePixel (pixelAlpha (noise->pixels[i]), v, v, v);
    }
    SxImageRgbaBytes out (50, 40);
    equalizeLocalHistogram (out, *noise, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_EQ (pixelRed (out.pixels[i]), pixelGreen (out.pixels[i]));
        ASSERT_EQ (pixelRed (out.pixels[i]), pixelBlue (out.pixels[i]));
        ASSERT_EQ (pixelAlpha (out.pixels[i]), 0u);
    }
}

TEST (LocalEqualisation, EqualisesAStepAndColourFollowsTheLevel)
{
    // Left half dark, right half bright, with a faint ramp: the local contrast is
    // stretched, so the darkest pixel of the bright side lands well below the
    // brightest of the dark side's level would by pass-through alone.
    SxImageRgbaBytes src (60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const uint32_t v = (x < 30 ? 60u : 180u) + (uint32_t) (y / 4);
            src.setPixel (makePixel (255, v, v / 2, v / 3), x, y);
        }
    SxImageRgbaBytes dst (60, 40);
    equalizeLocalHistogram (dst, src, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);

    // Within a flat column, brighter rows stay brighter (the curve is monotonic).
    EXPECT_LT (pixelRed (dst.getPixel (10, 2)), pixelRed (dst.getPixel (10, 37)));
    // Colour keeps its hue order: red above green above blue.
    const uint32_t p = dst.getPixel (45, 20);
    EXPECT_GT (pixelRed (p), pixelGreen (p));
    EXPECT_GT (pixelGreen (p), pixelBlue (p));
}

TEST (LocalEqualisation, InPlaceThreadsAndHostileArguments)
{
    auto src = makeNoiseRgba (700, 400, 5);
    SxImageRgbaBytes one (700, 400), many (700, 400);
    {
        const ScopedThreads threads (1);
        equalizeLocalHistogram (one, *src, 0.5f, 0.8f, 1.0f, 0.1f, 0.45f);
    }
    {
        const ScopedThreads threads (8);
        equalizeLocalHistogram (many, *src, 0.5f, 0.8f, 1.0f, 0.1f, 0.45f);
    }
    ASSERT_TRUE (one.isEqualTo (many));

    auto inPlace = src->clone();
    for (int i = 0; i < 700 * 400; ++i)
        one.pixels[i] = (one.pixels[i] & 0xffffff00u) | pixelAlpha (src->pixels[i]);
    equalizeLocalHistogram (*inPlace, *inPlace, 0.5f, 0.8f, 1.0f, 0.1f, 0.45f);
    EXPECT_TRUE (inPlace->isEqualTo (one));

    // A window taller than the image, tiny images, unequal sizes, non-finite values.
    const ProcessCpuTimer cpu;
    for (auto [w, h] : { std::pair { 300, 3 }, std::pair { 3, 300 }, std::pair { 1, 1 }, std::pair { 2, 1 } })
    {
        auto image = makeNoiseRgba (w, h, 7);
        equalizeLocalHistogram (*image, *image, 5.0f, 1.0f, 3.0f, 0.0f, 0.45f);
        equalizeLocalHistogram (*image, *image, -5.0f, 2.0f, 1.0e9f, 1.0e6f, 7.0f);
    }
    auto image = makeNoiseRgba (20, 10, 8);
    const auto before = image->clone();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    equalizeLocalHistogram (*image, *image, nan, 1.0f, 3.0f, 0.0f, 0.45f);
    equalizeLocalHistogram (*image, *image, 0.5f, inf, 3.0f, 0.0f, 0.45f);
    equalizeLocalHistogram (*image, *image, 0.5f, 1.0f, -inf, 0.0f, 0.45f);
    equalizeLocalHistogram (*image, *image, 0.5f, 1.0f, 3.0f, nan, 0.45f);
    equalizeLocalHistogram (*image, *image, 0.5f, 1.0f, 3.0f, 0.0f, nan);
    EXPECT_TRUE (image->isEqualTo (*before));
    SxImageRgbaBytes other (21, 10);
    equalizeLocalHistogram (other, *image, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
    EXPECT_TRUE (std::all_of (other.pixels, other.pixels + 210, [] (uint32_t p)
                              { return p == 0; }));
    EXPECT_LT (cpu.seconds(), 20);
}

TEST (LocalEqualisation, GamutClipMovesTowardWhite)
{
    // A saturated red at a level above what it can reach moves toward the white point.
    float x = 0.64f, y = 0.33f;
    int level = 200;
    const int lost = clipChromaticityToGamut (x, y, level, true);
    EXPECT_GT (lost, 0);
    EXPECT_LT (x, 0.64f);
    EXPECT_GT (x, 0.3128f);

    // At full level the colour becomes white.
    x = 0.64f;
    y = 0.33f;
    level = 255;
    EXPECT_GT (clipChromaticityToGamut (x, y, level, true), 0);
    EXPECT_EQ (x, 0.3128f);
    EXPECT_EQ (y, 0.329f);
    EXPECT_EQ (level, 255);

    // The white itself never clips; without desaturation the level is lowered instead.
    x = 0.3128f;
    y = 0.329f;
    level = 250;
    EXPECT_EQ (clipChromaticityToGamut (x, y, level, true), 0);
    x = 0.64f;
    y = 0.33f;
    level = 200;
    EXPECT_EQ (clipChromaticityToGamut (x, y, level, false), 0);
    EXPECT_LT (level, 200);
    EXPECT_EQ (x, 0.64f);
}

class LocalEqualisationPaths : public SimdPathTest
{
};

TEST_P (LocalEqualisationPaths, EveryPathGivesTheScalarRulesBytes)
{
    // Noise and smooth scenes (large local means), odd widths, windows from 3 rows to
    // the whole image, and several column strips.
    struct Case
    {
        int w, h;
        bool smooth;
        float window, strength, terms, smoothing, mix;
        int threads;
    };
    const Case cases[] = {
        { 97, 61, false, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f, 1 },
        { 403, 57, true, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f, 5 },
        { 300, 40, true, 0.2f, 0.7f, 2.0f, 0.05f, 0.3f, 8 },
        { 41, 300, false, 3.0f, 1.0f, 1.0f, 0.0f, 0.6f, 2 },
        { 9, 4, true, 0.5f, 0.4f, 3.0f, 0.0f, 0.45f, 1 },
        { 320, 200, false, 0.1f, 1.0f, 3.0f, 0.0f, 0.1f, 4 },
        // Strips narrower than the window's reach from either edge, with odd widths
        // and partial groups of eight; many rows leaving the window again.
        { 1000, 30, false, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f, 3 },
        { 523, 301, true, 0.3f, 1.0f, 3.0f, 0.0f, 0.45f, 2 },
        // Strength 0 (linear differences), the most terms, and images narrower or
        // lower than the window would be.
        { 77, 53, false, 0.5f, 0.0f, 3.0f, 0.0f, 0.45f, 3 },
        { 131, 29, true, 0.5f, 1.0f, 20.0f, 0.0f, 0.45f, 2 },
        { 260, 3, false, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f, 1 },
        { 3, 150, true, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f, 1 },
        { 1, 1, false, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f, 1 },
    };

    for (const auto& c : cases)
    {
        auto src = makeNoiseRgba (c.w, c.h, (uint32_t) c.w);
        if (c.smooth)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    src->setPixel (makePixel (255, (uint32_t) (x * 255 / c.w), (uint32_t) (y * 255 / c.h), (uint32_t) ((x / 7 + y / 5) % 2 * 200)), x, y);

        // White and near-white pixels reach the top grey level.
        for (int x = 0; x < std::min (c.w, 12); ++x)
            src->setPixel (makePixel (255, 255, 255, x % 3 == 0 ? 254u : 255u), x, c.h / 2);

        SxImageRgbaBytes expected (c.w, c.h), actual (c.w, c.h);
        {
            const ScopedSimd scalar (false);
            const ScopedThreads one (1);
            equalizeLocalHistogram (expected, *src, c.window, c.strength, c.terms, c.smoothing, c.mix);
        }
        {
            const ScopedThreads threads (c.threads);
            equalizeLocalHistogram (actual, *src, c.window, c.strength, c.terms, c.smoothing, c.mix);
        }
        EXPECT_TRUE (actual.isEqualTo (expected)) << c.w << " x " << c.h;
    }
}

INSTANTIATE_TEST_SUITE_P (LocalEqualisation, LocalEqualisationPaths, VANTROKE_EVERY_SIMD_PATH);

TEST_P (LocalEqualisationPaths, OutputStepGivesTheLevelInTheSourceColour)
{
    // Worked by hand from the rule: level (u + 16320) / 128; (200, 100, 50) has X, Y,
    // Z = 125, 117, 61, fits the gamut at level 127 (largest 153) and scales to X' 135,
    // Z' 66; (100, 50, 20) gives X', Z' = 133, 54 and, being dark (P = (155/255)^3),
    // blends (209, 112, 39) toward 127. Greys and near-black pixels take the plain level.
    struct Case
    {
        uint32_t r, g, b;
        int u;
        uint32_t expectedR, expectedG, expectedB;
    };
    const Case cases[] = { { 200, 100, 50, 0, 209, 110, 51 }, { 100, 50, 20, 0, 190, 115, 58 }, { 90, 90, 90, 1000, 135, 135, 135 }, { 90, 90, 90, -20000, 0, 0, 0 }, { 5, 1, 14, 5000, 166, 166, 166 } };

    for (const auto& c : cases)
    {
        uint32_t source[9];
        std::fill (source, source + 9, makePixel (0, c.r, c.g, c.b));
        int16_t levels[9];
        uint32_t out[9];
        std::fill (levels, levels + 9, (int16_t) c.u);
        std::fill (out, out + 9, makePixel (77, 1, 2, 3));
        equaliseOutputRow (source, out, levels, 9);

        for (const uint32_t p : out)
            EXPECT_EQ (p, makePixel (77, c.expectedR, c.expectedG, c.expectedB)) << c.r << ", " << c.g << ", " << c.b << " at " << c.u;
    }
}

TEST_P (LocalEqualisationPaths, OutputStepEqualsTheScalarRuleWhereWholeGroupsAgree)
{
    // Runs of sixteen equal pixels at one level: each group of eight lanes is brightened
    // beyond its luminance in every lane or in none, dark in every lane or in none.
    const uint32_t channel[] = { 0, 1, 5, 14, 60, 126, 127, 200, 255 };
    const int16_t levels[] = { -32768, -16320, -3000, 0, 1500, 6000, 16320, 32767 };
    std::vector<uint32_t> source, expected, actual;
    std::vector<int16_t> acc;
    for (const uint32_t r : channel)
        for (const uint32_t g : channel)
            for (const uint32_t b : channel)
                for (const int16_t u : levels)
                    for (int i = 0; i < 16; ++i)
                    {
                        source.push_back (makePixel (r, r, g, b));
                        acc.push_back (u);
                        expected.push_back (makePixel ((uint32_t) source.size() & 0xffu, 9, 9, 9));
                    }

    actual = expected;
    {
        const ScopedSimd scalar (false);
        equaliseOutputRow (source.data(), expected.data(), acc.data(), (int) source.size());
    }
    equaliseOutputRow (source.data(), actual.data(), acc.data(), (int) source.size());
    EXPECT_EQ (actual, expected);
}

TEST_P (LocalEqualisationPaths, OutputStepEqualsTheScalarRuleForEveryLevel)
{
    // Colours near every threshold of the rule (grey, near-black, dark, the gamut's
    // sectors) against levels across the whole accumulator range, in place and into a
    // separate row, with odd row lengths for the vector tails.
    const uint32_t channel[] = { 0, 1, 2, 5, 6, 14, 15, 60, 126, 127, 128, 200, 254, 255 };
    std::vector<uint32_t> colours;
    for (const uint32_t r : channel)
        for (const uint32_t g : channel)
            for (const uint32_t b : channel)
                colours.push_back (makePixel ((r * 7 + g) & 0xffu, r, g, b));

    std::vector<int16_t> levels;
    for (int u = -32768; u <= 32767; u += 37)
        levels.push_back ((int16_t) u);
    levels.push_back (32767);

    const size_t count = colours.size() * 61 + 5; // every colour meets many levels
    std::vector<uint32_t> source (count), expected (count), separate (count), inPlace (count);
    std::vector<int16_t> acc (count);
    for (size_t i = 0; i < count; ++i)
    {
        source[i] = colours[i % colours.size()];
        acc[i] = levels[(i * 7919) % levels.size()];
        expected[i] = separate[i] = makePixel ((uint32_t) i & 0xffu, 9, 9, 9);
    }

    {
        const ScopedSimd scalar (false);
        equaliseOutputRow (source.data(), expected.data(), acc.data(), (int) count);
    }

    equaliseOutputRow (source.data(), separate.data(), acc.data(), (int) count);
    EXPECT_EQ (separate, expected);

    for (size_t i = 0; i < count; ++i)
        inPlace[i] = (source[i] & 0xffffff00u) | (expected[i] & 0xffu);
    equaliseOutputRow (inPlace.data(), inPlace.data(), acc.data(), 1001);
    equaliseOutputRow (inPlace.data() + 1001, inPlace.data() + 1001, acc.data() + 1001, (int) count - 1001);
    EXPECT_EQ (inPlace, expected);
}

TEST_P (LocalEqualisationPaths, OutputStepEqualsTheScalarRuleAtEveryColoursGamutEdge)
{
    // Every colour of a grid (four steps a channel) at the first level that leaves its
    // gamut: the largest level that fits (clipChromaticityToGamut without desaturation)
    // plus one. Eight pixels alike, so that a vector group takes the gamut step or
    // skips it as one: skipping it where a colour clips gives other bytes.
    std::vector<uint32_t> source;
    std::vector<int16_t> acc;
    for (int r = 0; r <= 255; r += r == 252 ? 3 : 4)
        for (int g = 0; g <= 255; g += g == 252 ? 3 : 4)
            for (int b = 0; b <= 255; b += b == 252 ? 3 : 4)
            {
                if ((r == g && g == b) || (r < 5.20209854658134 && g < 1.898288494882264 && b < 14.356364921226566))
                    continue;

                const int X = (int) (0.392453 * r + 0.37758 * g + 0.180423 * b);
                const int Y = (int) (0.71516 * g + 0.212671 * r + 0.072169 * b);
                const int Z = (int) (0.119193 * g + 0.009334 * r + 0.950227 * b);
                const auto total = (float) (X + Y + Z);
                float x = (float) X / total, y = (float) Y / total;
                int level = 1000;
                clipChromaticityToGamut (x, y, level, false);

                // Only a level above the colour's own luminance is put through the gamut.
                const int first = level + 1;
                if (first <= Y || first > 383)
                    continue;

                for (int i = 0; i < 8; ++i)
                {
                    source.push_back (makePixel (200, (uint32_t) r, (uint32_t) g, (uint32_t) b));
                    acc.push_back ((int16_t) (first * 128 - 16320));
                }
            }
    ASSERT_GT (source.size(), (size_t) 1000000);

    std::vector<uint32_t> expected (source.size(), makePixel (31, 9, 9, 9)), actual (expected);
    {
        const ScopedSimd scalar (false);
        equaliseOutputRow (source.data(), expected.data(), acc.data(), (int) source.size());
    }
    equaliseOutputRow (source.data(), actual.data(), acc.data(), (int) source.size());

    const auto differs = std::mismatch (actual.begin(), actual.end(), expected.begin());
    EXPECT_TRUE (differs.first == actual.end()) << "first at colour " << std::hex << source[(size_t) (differs.first - actual.begin())];
}

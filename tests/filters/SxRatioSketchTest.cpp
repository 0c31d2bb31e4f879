/*
 * Checks the ratio sketch filter from its parts to its entry points. The Deriche coefficients come
 * first: they run through a direct form of the recursion, and the impulse response is compared
 * with the exact Gaussian. The sketch then runs on constant planes, where a blur is only a gain
 * and the result can be worked out by hand. The colour form is compared with the single-plane
 * form, and the last tests cover extreme parameters and the range threshold.
 */
#include "filters/colour/SxRatioSketch.h"
#include "filters/colour/SxColourModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** The recursion of the filter on one line, written from its equations. */
std::vector<double> filterLine (const SxDericheCoefficients& k, const std::vector<double>& x)
{
    // Two recursions are added: plus runs left to right and includes the sample itself, minus runs
    // right to left from t = 1, so the sample counts once. Before the start of the line x[0] is
    // taken to continue for ever, and causalEdge[t] * x[0] replaces d[t] times the settled output.
    // The right end does the same with the last sample.
    const int n = (int) x.size();
    std::vector<double> plus ((size_t) n), minus ((size_t) n), out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        double y = 0;
        for (int t = 0; t <= 4; ++t)
            y += t <= i ? k.n[t] * x[(size_t) (i - t)] - (t > 0 ? k.d[t] * plus[(size_t) (i - t)] : 0.0)
                        : (k.n[t] - k.causalEdge[t]) * x[0];
        plus[(size_t) i] = y;
    }
    for (int i = n - 1; i >= 0; --i)
    {
        double y = 0;
        for (int t = 1; t <= 4; ++t)
            y += i + t < n ? k.m[t] * x[(size_t) (i + t)] - k.d[t] * minus[(size_t) (i + t)]
                           : (k.m[t] - k.anticausalEdge[t]) * x[(size_t) n - 1];
        minus[(size_t) i] = y;
    }
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = plus[(size_t) i] + minus[(size_t) i];
    return out;
}

// Solves exp (-r * r / (2 * sigma * sigma)) = 1/255 for sigma; r = 11 gives about 3.30.
double sigmaFor (double r) { return std::sqrt (-(r * r) / (2.0 * std::log (1.0 / 255.0))); }

/** A constant byte after the vertical and the horizontal pass. */
int blurredConstant (double sigma, int v)
{
    SxDericheCoefficients k;
    computeDericheCoefficients (sigma, k);
    // An edge coefficient is d[t] times the settled output for input 1, so dividing by d[1] gives
    // that output back. The value is cut to a whole number after each pass, not once at the end.
    const double gain = (k.causalEdge[1] / k.d[1]) + (k.anticausalEdge[1] / k.d[1]); // X + Y
    return (int) (gain * (int) (gain * v));
}

std::unique_ptr<SxImageAlphaByte> constantPlane (int w, int h, uint8_t v)
{
    auto p = std::make_unique<SxImageAlphaByte> (w, h);
    std::memset (p->pixels, v, (size_t) (w * h));
    return p;
}
} // namespace

TEST (SxColourModels, LightnessRoundsHalfUp)
{
    // Lightness is the mean of the largest and smallest channel; the middle one has no say. Here
    // 127.5 becomes 128, and (10 + 31) / 2 = 20.5 becomes 21.
    EXPECT_EQ (rgbLightness (255, 0, 0), 128);
    EXPECT_EQ (rgbLightness (10, 20, 31), 21);
    EXPECT_EQ (rgbLightness (7, 7, 7), 7);
    EXPECT_EQ (rgbLightness (0, 255, 100), 128);
}

TEST (SxRatioSketch, DericheCoefficientsApproximateTheGaussian)
{
    for (double r : { 2.0, 11.0, 40.0 })
    {
        const double sigma = sigmaFor (r);
        SxDericheCoefficients k;
        computeDericheCoefficients (sigma, k);

        EXPECT_EQ (k.n[4], 0.0);
        EXPECT_EQ (k.m[0], 0.0);
        EXPECT_NEAR (k.d[4], std::exp (-2.0 * (1.783 + 1.723) / sigma), 1e-12);
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR (k.m[i], k.n[i] - k.d[i] * k.n[0], 1e-12);

        // The impulse response is the normalised Gaussian, falling to 1/255 at r.
        const int n = 8 * (int) r + 41, c = n / 2;
        // The impulse sits at the centre, index 28 of 57 for r = 2, so both end samples are zero
        // and the edge terms add nothing.
        std::vector<double> impulse ((size_t) n, 0.0);
        impulse[(size_t) c] = 1.0;
        const auto h = filterLine (k, impulse);
        const double peak = 1.0 / (std::sqrt (2.0 * M_PI) * sigma);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (h[(size_t) i], peak * std::exp (-(i - c) * (i - c) / (2 * sigma * sigma)), 2e-3 * peak) << r << " " << i;
        EXPECT_NEAR (h[(size_t) (c + (int) r)] / h[(size_t) c], 1.0 / 255.0, 2e-3);
    }
}

TEST (SxRatioSketch, LargeBlurOfTwoOrLessGivesBlack)
{
    for (uint8_t v : { 0, 1, 2 })
    {
        auto src = constantPlane (20, 15, v);
        SxImageAlphaByte dst (20, 15);
        // Filling all 20 * 15 pixels with 99 first proves that the zeros were written by the
        // filter.
        std::memset (dst.pixels, 99, 300);
        ratioSketchAlpha (*src, dst, 6.0f, 0.5f, 0.3f);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (dst.pixels[i], 0) << (int) v;
    }
}

TEST (SxRatioSketch, WhiteFractionEnds)
{
    auto src = constantPlane (24, 17, 200);
    SxImageAlphaByte dst (24, 17);

    // Fraction 1: every ratio from 0.75 up is white.
    ratioSketchAlpha (*src, dst, 10.0f, 0.0f, 1.0f);
    for (int i = 0; i < 24 * 17; ++i)
        ASSERT_EQ (dst.pixels[i], 255);

    // Fraction 0: equal radii give ratio 1 everywhere, which becomes 255 - 0.75 (255 - s).
    ratioSketchAlpha (*src, dst, 10.0f, 0.0f, 0.0f);
    // The blur uses the radius plus one, hence 11 for a radius of 10. If s were 198, the result
    // would be 255 - 42.75 = 212.25, cut to 212.
    const int s = blurredConstant (sigmaFor (11.0), 200);
    ASSERT_GT (s, 190);
    for (int i = 0; i < 24 * 17; ++i)
        ASSERT_EQ (dst.pixels[i], (int) (255.0 - 0.75 * (255.0 - s)));
}

TEST (SxRatioSketch, RgbaInPlaceEqualsSeparateAndKeepsAlpha)
{
    SxImageRgbaBytes image (37, 29);
    uint32_t seed = 5;
    for (int i = 0; i < 37 * 29; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        image.pixels[i] = seed;
    }

    SxImageRgbaBytes separate (37, 29);
    ratioSketchRgba (image, separate, 8.0f, 0.7f, 0.2f);

    SxImageAlphaByte grey (37, 29);
    ratioSketchRgbaToAlpha (image, grey, 8.0f, 0.7f, 0.2f);

    for (int i = 0; i < 37 * 29; ++i)
    {
        // Byte 0 is the low byte of the pixel word on a little-endian machine and holds alpha; the
        // other three carry the same grey.
        const auto* p = reinterpret_cast<const uint8_t*> (separate.pixels + i);
        ASSERT_EQ (p[0], reinterpret_cast<const uint8_t*> (image.pixels + i)[0]);
        ASSERT_EQ (p[1], grey.pixels[i]);
        ASSERT_EQ (p[2], p[1]);
        ASSERT_EQ (p[3], p[1]);
    }

    // This comes last because it overwrites image, which the loop above still reads for its alpha.
    ratioSketchRgba (image, image, 8.0f, 0.7f, 0.2f);
    EXPECT_TRUE (image.isEqualTo (separate));
}

TEST (SxRatioSketch, HostileParametersFinish)
{
    auto src = constantPlane (9, 7, 120);
    SxImageAlphaByte dst (9, 7);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float radius : { nan, inf, -inf, 0.0f, -5.0f, 1e30f })
        for (float fraction : { nan, -1.0f, 2.0f, 0.5f })
            ratioSketchAlpha (*src, dst, radius, fraction, fraction);

    SxImageAlphaByte empty, small (3, 3);
    ratioSketchAlpha (empty, dst, 5.0f, 0.5f, 0.5f);
    ratioSketchAlpha (*src, small, 5.0f, 0.5f, 0.5f); // too small a destination: unchanged
    EXPECT_EQ (small.pixels[0], 0);
}

TEST (SxSelectionMasks, ThresholdRangeBand)
{
    // Pixel v holds the value v, so the result shows that the upper limit is exclusive: 26 becomes
    // 255 and 27 becomes 0.
    SxImageAlphaByte plane (256, 1);
    for (int v = 0; v < 256; ++v)
        plane.pixels[v] = (uint8_t) v;
    plane.thresholdRange (0, 27, 255);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ (plane.pixels[v], v < 27 ? 255 : 0) << v;
}

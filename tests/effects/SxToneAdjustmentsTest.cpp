/*
 * Checks the colour and tone operations against values worked out by hand or by a slow reference.
 * Pixels are built with px and read with ch, channel 0 being alpha in the low byte, and many
 * checks give alpha its own value to show that it is carried through unchanged. Curve tests cover
 * interpolation and odd points, while the median filter is compared with refMedian, which sorts
 * whole windows. The last test changes the shared CPU count and puts it back.
 */
#include "effects/layers/SxToneAdjustments.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
// Each argument must lie in 0 to 255, since nothing is masked and a larger value would run into
// the next channel.
uint32_t px (int a, int r, int g, int b) { return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24); }
int ch (uint32_t p, int c) { return (int) ((p >> (8 * c)) & 0xffu); }
SxStrokePoint point (float x, float y) { return { x, y, 1.0f, 0.0f, 0.0f, 0.0f }; }

/** The median of each colour byte over the clamped (2r + 1)^2 window, by sorting. */
uint32_t refMedian (const SxImageRgbaBytes& image, int x, int y, int r, uint32_t keepAlpha)
{
    // Alpha is not filtered: the caller passes the value the destination should keep.
    uint32_t result = keepAlpha & 0xffu;

    for (int c = 1; c < 4; ++c)
    {
        std::vector<int> values;

        // Coordinates are clamped one by one, so edge pixels are counted several times and the
        // window always holds (2r + 1)^2 values.
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                values.push_back (ch (image.getPixel (std::clamp (x + dx, 0, image.width - 1), std::clamp (y + dy, 0, image.height - 1)), c));

        std::sort (values.begin(), values.end());
        // For r = 1 there are 9 values, so the rank is 5 and index 4 is read, the true middle. The
        // window side is odd, so the count is odd as well.
        const size_t rank = (values.size() + 1) / 2; // ceil (w^2 / 2), counted from 1
        result |= (uint32_t) values[rank - 1] << (8 * c);
    }

    return result;
}
} // namespace

TEST (ToneAdjustments, HslOfRedAndGrey)
{
    // The converted pixel holds hue, lightness and saturation in the bytes of red, green and blue.
    // Lightness is (255 + 0) / 2 cut to 127, and that lost half is why red may come back one step
    // off.
    uint32_t red = px (9, 255, 0, 0);
    rgbToHslPixel (red);
    EXPECT_EQ (red, px (9, 0, 127, 255)); // hue 0, lightness 127, saturation 255
    hslToRgbPixel (red);
    EXPECT_NEAR (ch (red, 1), 255, 1);
    EXPECT_EQ (ch (red, 2), 0);
    EXPECT_EQ (ch (red, 3), 0);
    EXPECT_EQ (ch (red, 0), 9);

    uint32_t grey = px (255, 90, 90, 90);
    rgbToHslPixel (grey);
    EXPECT_EQ (grey, px (255, 0, 90, 0));
    hslToRgbPixel (grey);
    EXPECT_EQ (grey, px (255, 90, 90, 90));

    // Only the largest and smallest colours count: (200 + 10) / 2 = 105, with 51 ignored.
    EXPECT_EQ (pixelLightness (px (0, 10, 200, 51)), 105);
}

TEST (ToneAdjustments, ShiftHueByAFullTurnKeepsRed)
{
    SxImageRgbaBytes image (1, 1);
    image.pixels[0] = px (255, 255, 0, 0);
    // Hue is stored in a byte, so a full turn of 256 steps, written here as 2.56, wraps back to
    // the starting hue.
    shiftHue (image, 2.56f);
    EXPECT_NEAR (ch (image.pixels[0], 1), 255, 1);
    EXPECT_EQ (ch (image.pixels[0], 2), 0);
    EXPECT_EQ (ch (image.pixels[0], 3), 0);

    shiftHue (image, std::numeric_limits<float>::quiet_NaN()); // left alone
    EXPECT_NEAR (ch (image.pixels[0], 1), 255, 1);
}

TEST (ToneAdjustments, ToneCurveStraightLineFlatStartAndOddInput)
{
    std::vector<SxStrokePoint> line { point (0, 0), point (1, 1) };

    // Steps of 15 land exactly on 255. The tolerance is one byte step plus a little for float
    // rounding.
    for (int i = 0; i <= 255; i += 15)
        EXPECT_NEAR (evaluateToneCurve ((float) i / 255.0f, line), (float) i / 255.0f, 1.0f / 255.0f + 1e-6f);

    const auto table = buildToneCurveTable (line);
    ASSERT_EQ (table.size(), 256u);

    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR (table[(size_t) i], i, 1);

    // This list begins at x = 0.2, so evaluation needs a start point and inserts one with the
    // first point's y of 0.3. The list is taken by reference and grows, so the later call below
    // already works on three points.
    std::vector<SxStrokePoint> late { point (0.2f, 0.3f), point (1, 1) };
    EXPECT_FLOAT_EQ (evaluateToneCurve (0.0f, late), 0.3f);
    EXPECT_EQ (late.size(), 3u); // the start point was added to the caller's list
    // The natural spline through the added point sags a little below it: at the walked
    // point 26/255, t = 0.5098, y'' = 0.875 / (1/3) gives 0.3 + (t^3 - t) 2.625 x 0.04 / 6.
    EXPECT_NEAR (evaluateToneCurve (0.1f, late), 0.3f - 0.0066f, 0.0002f);

    // Equal x and a NaN x give defined values (and return).
    std::vector<SxStrokePoint> doubled { point (0, 0), point (0.5f, 0.2f), point (0.5f, 0.8f), point (1, 1) };
    // Two points at x = 0.5 make a segment of zero width; only the range is checked, not which y
    // wins.
    const float v = evaluateToneCurve (0.5f, doubled);
    EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
    std::vector<SxStrokePoint> plain { point (0, 0), point (1, 0.7f) };
    // A NaN x yields the y of the last point; ending the curve at 0.7 tells that result apart from
    // a plain 1.
    EXPECT_FLOAT_EQ (evaluateToneCurve (std::numeric_limits<float>::quiet_NaN(), plain), 0.7f);
    std::vector<SxStrokePoint> far { point (-1e30f, 0), point (1, 1) };
    const float farValue = evaluateToneCurve (0.5f, far);
    EXPECT_TRUE (farValue >= 0.0f && farValue <= 1.0f);

    // The four-point form takes x = 1 as outside every segment: p3's y.
    EXPECT_FLOAT_EQ (evaluateToneCurve4 (1.0f, point (0, 0), point (0.3f, 0.3f), point (0.6f, 0.6f), point (1, 0.9f)), 0.9f);
}

TEST (ToneAdjustments, SplineSecondDerivativesOfThreePoints)
{
    // One inner row: (0.5 / 6) y''0 + (1 / 3) y''1 + (0.5 / 6) y''2 = slope difference, ends 0.
    const auto y2 = computeSplineSecondDerivatives ({ point (0, 0), point (0.5f, 1), point (1, 0) });
    ASSERT_EQ (y2.size(), 3u);
    EXPECT_FLOAT_EQ (y2[0], 0.0f);
    // The slopes are 2 and -2, so the middle value is -4 / (1 / 3) = -12.
    EXPECT_FLOAT_EQ (y2[1], (-2.0f - 2.0f) / (1.0f / 3.0f));
    EXPECT_FLOAT_EQ (y2[2], 0.0f);
    // A single point has no segment, and the result is an empty list rather than one zero.
    EXPECT_TRUE (computeSplineSecondDerivatives ({ point (0, 0) }).empty());
}

TEST (ToneAdjustments, BrightnessContrastGammaSolarize)
{
    SxImageRgbaBytes image (256, 1), out (256, 1);

    for (int i = 0; i < 256; ++i)
        image.pixels[i] = px (i, i, i, i);

    adjustBrightnessContrastOffset (out, image, -0.5f, 0.0f);

    // A brightness of -0.5 takes 50 off each colour and stops at 0: 40 becomes 0 and 200 becomes
    // 150, while alpha stays i.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (out.pixels[i], px (i, std::max (0, i - 50), std::max (0, i - 50), std::max (0, i - 50))) << i;

    adjustBrightnessContrastOffset (out, image, 0.0f, 0.5f);

    // The samples include both sides of 128, where the formula changes branch. For example, 64
    // darkens to 32 and 200 brightens to 231, so contrast pushes values away from the middle.
    for (int i : { 0, 64, 127, 128, 200, 255 })
    {
        // contrast 0.5: exponent 1 / (1 - 0.5) = 2
        const double v = i >= 128 ? 1.0 - std::pow (2.0 * (1.0 - i / 255.0), 2.0) / 2.0 : std::pow (2.0 * i / 255.0, 2.0) / 2.0;
        EXPECT_NEAR (ch (out.pixels[i], 1), (int) (v * 255.0), 1) << i;
    }

    SxImageRgbaBytes g (1, 1);
    g.pixels[0] = px (3, 64, 128, 255);
    applyGamma (g, 2.0f);
    // With exponent 2, 64 becomes 16 and 128 becomes 64, fractions cut off, while 255 is a fixed
    // point.
    EXPECT_EQ (g.pixels[0], px (3, (int) (std::pow (64 / 255.0f, 2.0f) * 255.0f), (int) (std::pow (128 / 255.0f, 2.0f) * 255.0f), 255));

    SxImageRgbaBytes s (1, 1);
    s.pixels[0] = px (5, 127, 128, 255);
    solarize (s, s);
    // Values from 128 up are inverted, so 128 becomes 127 and 255 becomes 0; 127 stays. Source and
    // destination are the same image here.
    EXPECT_EQ (s.pixels[0], px (5, 127, 127, 0));
}

TEST (ToneAdjustments, HistogramPercentile)
{
    int counts[256] = {};
    counts[3] = 5;
    counts[10] = 5;
    // The running total is 5 at level 3 and 10 at level 10. A target of 5 is met at level 3, 6
    // needs level 10, and 11 exceeds the total, which gives 0.
    EXPECT_EQ (findHistogramPercentile (counts, 5), 3);
    EXPECT_EQ (findHistogramPercentile (counts, 6), 10);
    EXPECT_EQ (findHistogramPercentile (counts, 11), 0);
}

TEST (ToneAdjustments, MedianFilterRadii)
{
    SxImageRgbaBytes src (24, 19);
    // The fixed seed makes the same noise on each run, so a failure can be repeated.
    std::mt19937 rng (7);

    for (int i = 0; i < src.width * src.height; ++i)
        src.pixels[i] = rng();

    // Radius 0.4: a 1 x 1 window, the colours come back and dst keeps its alpha.
    SxImageRgbaBytes dst (24, 19);
    dst.fill (px (33, 0, 0, 0));
    medianFilter (src, dst, 0.4f);

    for (int i = 0; i < src.width * src.height; ++i)
        ASSERT_EQ (dst.pixels[i], (src.pixels[i] & 0xffffff00u) | 33u);

    // Radius 0 copies everything, alpha too.
    medianFilter (src, dst, 0.0f);
    EXPECT_TRUE (dst.isEqualTo (src));

    // Radius 2.5 rounds away from zero to 3. Radius 6 is the largest whole one still filtered
    // here, since a third of the shorter side is 19 / 3 = 6.33; that is why 7 copies below.
    for (float radius : { 1.0f, 2.5f, 6.0f })
    {
        dst.fill (px (200, 0, 0, 0));
        medianFilter (src, dst, radius);
        const int r = (int) std::round (radius);

        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                ASSERT_EQ (dst.getPixel (x, y), refMedian (src, x, y, r, 200)) << radius << " at " << x << "," << y;
    }

    // In place, and a radius beyond a third of the size copies.
    auto same = src.clone();
    // Filtering in place must still read unfiltered neighbours; src stays untouched and serves as
    // the reference.
    medianFilter (*same, *same, 1.0f);
    EXPECT_EQ (same->getPixel (5, 5), refMedian (src, 5, 5, 1, src.getPixel (5, 5)));
    medianFilter (src, dst, 7.0f);
    EXPECT_TRUE (dst.isEqualTo (src));
}

TEST (ToneAdjustments, MedianFilterBandsMatchOnePass)
{
    // Tall enough for several row bands: every row, band edges included, follows the rule,
    // and one thread gives the same image.
    SxImageRgbaBytes src (23, 300), many (23, 300), one (23, 300);
    std::mt19937 rng (9);

    for (int i = 0; i < src.width * src.height; ++i)
        src.pixels[i] = rng();

    medianFilter (src, many, 3.0f);

    // Every row is checked so that no band edge is missed, but only every fifth column, because
    // each reference pixel sorts three lists of 49 values.
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; x += 5)
            ASSERT_EQ (many.getPixel (x, y), refMedian (src, x, y, 3, 0)) << x << "," << y;

    // The count is shared by the whole process, so it is restored right after the call, with no
    // fatal assertion in between that could return early.
    const int cpus = getNumCpusCached();
    setNumCpusCached (1);
    medianFilter (src, one, 3.0f);
    setNumCpusCached (cpus);
    EXPECT_TRUE (one.isEqualTo (many));
}

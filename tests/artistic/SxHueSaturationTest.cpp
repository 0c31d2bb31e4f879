/*
 * Checks the hue/saturation adjustment against a second implementation that is written for clarity
 * instead of speed. The reference turns settings into six rows of lookup tables, converts a pixel
 * to byte hue, saturation and lightness, picks or blends table rows by hue, and converts back. The
 * tests pin table entries worked by hand, then compare whole pictures pixel by pixel with the
 * reference, and finally cover in-place use, thread counts, differing image sizes and the
 * per-pixel saturation shortcut. Tables have to be built before applyToPixel is called, while
 * apply is called here without that step.
 */
#include "SxArtisticTestSupport.h"
#include "artistic/colour/SxHueSaturation.h"

#include "filters/colour/SxColourModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace artistictest;

namespace
{
//==============================================================================
// The adjustment as stated.

struct Tables
{
    // The first index is the hue range, 0 to 5, and the second the byte value being looked up.
    int hue[6][256], light[6][256], sat[6][256];
};

// Row r combines the master setting at index 0 with the range's own at index r + 1. Casting to int
// before clamping is fine for the magnitudes passed here, but would not be for something like
// 1e300.
Tables referenceTables (const HueSaturationSettings& s)
{
    // Applied to each setting before the sum, so a NaN in one range leaves the master value
    // working.
    auto v = [] (double d) { return std::isfinite (d) ? d : 0.0; };
    Tables t {};

    for (int r = 0; r < 6; ++r)
    {
        // A full turn is 255 steps, and the fraction is dropped towards zero: 90 degrees are
        // 63.75, so 63 steps.
        const int shift = (int) std::trunc ((v (s.hue[0]) + v (s.hue[r + 1])) * 255.0 / 360.0);
        const int b = std::clamp ((int) std::trunc ((v (s.lightness[0]) + v (s.lightness[r + 1])) * 127.0 / 100.0), -255, 255);
        const int c = std::clamp ((int) std::trunc ((v (s.saturation[0]) + v (s.saturation[r + 1])) * 255.0 / 100.0), -255, 255);

        for (int i = 0; i < 256; ++i)
        {
            // Wrapping goes by 255, not 256, because 0 and 255 are the same hue. The value 255
            // itself is left alone: with a shift of 255, entry 0 gives 255 and entry 1 gives 256 -
            // 255 = 1.
            int n = i + shift;
            while (n < 0)
                n += 255;
            while (n > 255)
                n -= 255;
            t.hue[r][i] = n;
            // Negative b scales towards black and positive b moves towards white by a share of the
            // remaining distance. For entry 100, b = -127 gives 100 * 128 / 255 = 50 and b = 127
            // gives 100 + 155 * 127 / 255 = 177.
            t.light[r][i] = b < 0 ? i * (b + 255) / 255 : i + (255 - i) * b / 255;
            t.sat[r][i] = std::clamp (i * (c + 255) / 255, 0, 255);
        }
    }

    return t;
}

// Rebuilds the tables for each pixel, which is slow but keeps the reference free of state that
// could go stale.
uint32_t referencePixel (const HueSaturationSettings& s, uint32_t pixel)
{
    const auto t = referenceTables (s);
    // Exclusive upper borders of the ranges. Hues from 234 up belong to range 0 again, since red
    // lies on both ends of the scale.
    const int B[7] = { 21, 64, 106, 149, 192, 234, 255 };
    int H = (int) pixelRed (pixel), S = (int) pixelGreen (pixel), L = (int) pixelBlue (pixel);
    rgbToHsl255 (H, S, L);

    // Feather 100 gives a half-width of 21 hue steps, as much as the first range is wide.
    const float f = (float) (std::isfinite (s.feather) ? s.feather : 0.0) / 100.0f * 21.0f;
    int o = 0;
    // The search border is moved up by f, so a hue slightly above a border still finds the lower
    // range and is then blended with the next one. With f = 21, hue 30 stops at o = 0 because 30 <
    // 42.
    while (o < 7 && ! ((float) H < f + (float) B[o]))
        ++o;

    // Both 6 and 7 mean range 0; 7 is reached by hue 255 when there is no feather.
    const int p = o >= 6 ? 0 : o;
    int h2, l2, s2;

    if (f > 1.0f && o < 6 && (float) H > (float) B[o] - f)
    {
        // The neighbour above range 5 is range 0.
        const int q = o + 1 == 6 ? 0 : o + 1;
        // Runs from 0 at B - f to 1 at B + f and is one half on the border. Hue 30 with f = 21
        // gives (30 - 21 + 21) / 42 = 0.71, mostly the upper range.
        const float d = ((float) H - (float) B[o] + f) / (2.0f * f);
        l2 = (int) ((float) t.light[p][L] * (1.0f - d) + (float) t.light[q][L] * d);
        s2 = (int) ((float) t.sat[p][S] * (1.0f - d) + (float) t.sat[q][S] * d);
        int hp = t.hue[p][H], hq = t.hue[q][H];
        if (std::abs (hp - hq) > 127)
        {
            // Blends the short way round the circle. Between 250 and 10 the lower one becomes 265,
            // so halfway is 257, which the modulo below brings to 2; without this step the result
            // would be 130, on the opposite side.
            if (hp < hq)
                hp += 255;
            else
                hq += 255;
        }
        h2 = (int) ((float) hp * (1.0f - d) + (float) hq * d) % 255;
    }
    else
    {
        h2 = t.hue[p][H], l2 = t.light[p][L], s2 = t.sat[p][S];
    }

    // With saturation 0 the pixel is grey and its three channels are the lightness.
    int red = l2, green = l2, blue = l2;
    if (s2 != 0)
    {
        const double Ld = l2, Sd = s2;
        // m1 and m2 lie on a scale of 0 to 1 although lightness and saturation are bytes.
        // Lightness 100 with saturation 255 gives m2 = 510 * 100 / 65025 = 0.784 and m1 = 0. Red
        // and blue sit 85 steps, a third of the circle, on either side of green.
        const double m2 = Ld < 128 ? (Sd + 255) * Ld / 65025 : (Ld + Sd - Ld * Sd / 255) / 255;
        const double m1 = Ld / 127.5 - m2;
        red = hueToChannel255 (m1, m2, h2 + 85.0);
        green = hueToChannel255 (m1, m2, h2);
        blue = hueToChannel255 (m1, m2, h2 - 85.0);
    }

    return makePixel (pixelAlpha (pixel), (uint32_t) red, (uint32_t) green, (uint32_t) blue);
}

// The ranges overshoot on purpose: master plus range can reach 800 degrees or 240 percent, which
// exercises repeated wrapping and the clamps. At least a third of the draws have no feather.
HueSaturationSettings randomSettings (std::mt19937& random)
{
    HueSaturationSettings s;
    std::uniform_real_distribution<double> degrees (-400.0, 400.0), percent (-120.0, 120.0), feather (0.0, 100.0);
    for (int i = 0; i < 7; ++i)
        s.hue[i] = degrees (random), s.lightness[i] = percent (random), s.saturation[i] = percent (random);
    s.feather = random() % 3 == 0 ? 0.0 : feather (random);
    return s;
}

/** A pixel of the given byte hue, saturation and lightness (through hslToRgbPixel). */
uint32_t fromHsl (int hue, int lightness, int saturation)
{
    // The packing order is hue, lightness, saturation, whereas rgbToHsl255 takes hue, saturation,
    // lightness.
    uint32_t p = makePixel (255, (uint32_t) hue, (uint32_t) lightness, (uint32_t) saturation);
    hslToRgbPixel (p);
    return p;
}
} // namespace

//==============================================================================
TEST (HueSaturation, TablesOfThePartsNumbers)
{
    HueSaturationSettings s;
    s.buildTables();
    for (int i = 0; i < 256; ++i)
        for (int r = 0; r < 6; ++r)
            ASSERT_TRUE (s.hueTables[r][i] == i && s.lightnessTables[r][i] == i && s.saturationTables[r][i] == i);

    s.lightness[0] = 100.0;   // b = 127: i + (255 - i) 127 / 255
    s.saturation[0] = -100.0; // every saturation to 0
    s.hue[0] = 360.0;         // 255 hue steps
    s.buildTables();
    EXPECT_EQ (s.lightnessTables[0][0], 127);
    EXPECT_EQ (s.lightnessTables[3][100], 177);
    EXPECT_EQ (s.lightnessTables[5][255], 255);
    EXPECT_EQ (s.saturationTables[2][200], 0);
    EXPECT_EQ (s.hueTables[0][0], 255);
    EXPECT_EQ (s.hueTables[0][1], 1);
    EXPECT_EQ (s.hueTables[4][200], 200);

    s.reset();
    s.saturation[0] = 100.0;  // doubles up to 255
    s.buildTables();
    EXPECT_EQ (s.saturationTables[0][100], 200);
    EXPECT_EQ (s.saturationTables[0][200], 255);

    // Master and range shifts past a turn wrap as often as it takes: 300 + 300 degrees
    // are 425 steps, and one wrap would leave hues beyond 255.
    s.reset();
    s.hue[0] = 300.0;
    s.hue[1] = 300.0;
    s.buildTables();
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_GE (s.hueTables[0][i], 0);
        ASSERT_LE (s.hueTables[0][i], 255);
        ASSERT_EQ (s.hueTables[0][i], referenceTables (s).hue[0][i]);
    }
    EXPECT_EQ (s.hueTables[0][100], 15);   // 525 - 255 - 255; one wrap would leave 270

    // Settings that are not numbers count as 0; huge ones stay inside the tables.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    HueSaturationSettings odd;
    odd.hue[0] = nan, odd.hue[2] = inf, odd.lightness[1] = -inf, odd.saturation[3] = nan, odd.feather = nan;
    odd.buildTables();
    HueSaturationSettings zero;
    zero.buildTables();
    EXPECT_EQ (std::memcmp (odd.hueTables, zero.hueTables, sizeof (zero.hueTables)), 0);
    EXPECT_EQ (std::memcmp (odd.lightnessTables, zero.lightnessTables, sizeof (zero.lightnessTables)), 0);

    // These are finite, so the check for non-numbers lets them through and they must be limited
    // before becoming integers. lightness[1] is still minus infinity and counts as 0, so row 0 has
    // b = 255, which turns each entry into 255.
    odd.hue[0] = 1.0e300, odd.hue[1] = 1.0e300, odd.lightness[0] = 1.0e300, odd.saturation[0] = -1.0e300;
    odd.buildTables();
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (odd.hueTables[0][i] >= 0 && odd.hueTables[0][i] <= 255 && odd.lightnessTables[0][i] == 255
                     && odd.saturationTables[0][i] == 0);
}

TEST (HueSaturation, RangesAndFeather)
{
    // Range 0 lightens fully, range 1 darkens fully: with feather 0, hue 20 takes range 0
    // and hue 21 range 1.
    HueSaturationSettings s;
    s.lightness[1] = 100.0;
    s.lightness[2] = -100.0;
    s.buildTables();

    const uint32_t hue20 = fromHsl (20, 100, 200), hue21 = fromHsl (21, 100, 200);
    // Confirms that both colours survive the trip through bytes with their hues on either side of
    // the border; otherwise the comparison below would prove nothing.
    int h = (int) pixelRed (hue20), sat = (int) pixelGreen (hue20), l = (int) pixelBlue (hue20);
    rgbToHsl255 (h, sat, l);
    ASSERT_EQ (h, 20);
    h = (int) pixelRed (hue21), sat = (int) pixelGreen (hue21), l = (int) pixelBlue (hue21);
    rgbToHsl255 (h, sat, l);
    ASSERT_EQ (h, 21);

    uint32_t a = hue20, b = hue21;
    s.applyToPixel (a);
    s.applyToPixel (b);
    // Byte lightness 100 goes to 177 in range 0 and to 50 in range 1, so the margins leave room
    // for rounding.
    EXPECT_GT (pixelLightness (a), pixelLightness (hue20) + 50);
    EXPECT_LT (pixelLightness (b), pixelLightness (hue21) - 20);

    // Saturation -100 makes every pixel grey.
    HueSaturationSettings grey;
    grey.saturation[0] = -100.0;
    const auto image = randomImage (13, 11, 3);
    SxImageRgbaBytes out (13, 11);
    grey.apply (*image, out);
    for (int i = 0; i < 13 * 11; ++i)
        ASSERT_TRUE (pixelRed (out.pixels[i]) == pixelGreen (out.pixels[i]) && pixelGreen (out.pixels[i]) == pixelBlue (out.pixels[i])
                     && pixelAlpha (out.pixels[i]) == pixelAlpha (image->pixels[i]));
}

TEST (HueSaturation, MatchesTheRuleOnRandomSettingsAndPictures)
{
    std::mt19937 random (5);

    for (int trial = 0; trial < 60; ++trial)
    {
        auto s = randomSettings (random);
        const auto image = randomImage (40, 30, (uint32_t) trial, trial % 4 == 0);
        SxImageRgbaBytes out (40, 30);
        s.apply (*image, out);

        for (int i = 0; i < 40 * 30; ++i)
            ASSERT_EQ (out.pixels[i], referencePixel (s, image->pixels[i])) << trial << " pixel " << i;
    }

    // Range 1's shift reaches hue 21 (with a border of 22 it would stay in range 0, unchanged).
    HueSaturationSettings s;
    // Index 2 is range 1, as index 0 holds the master value.
    s.hue[2] = 90.0;
    uint32_t p = fromHsl (21, 120, 200), q = p;
    s.buildTables();
    s.applyToPixel (p);
    EXPECT_NE (p, q);
}

TEST (HueSaturation, ApplyWorksOverTheOverlapAndInPlaceForEveryThreadCount)
{
    std::mt19937 random (9);
    auto s = randomSettings (random);
    const auto image = randomImage (300, 200, 4);
    std::unique_ptr<SxImageRgbaBytes> first;

    for (const int threads : threadCounts())
    {
        const ThreadCountScope scope (threads);
        auto inPlace = image->clone();
        // Source and target are the same image here; the clone keeps the original unchanged for
        // the next round.
        s.apply (*inPlace, *inPlace);

        if (first == nullptr)
            first = std::move (inPlace);
        else
            EXPECT_TRUE (samePixels (*inPlace, *first)) << threads;
    }

    // Narrower but taller than the source, so the overlap is 7 x 200 and the rows below must keep
    // their fill.
    SxImageRgbaBytes small (7, 300);
    small.fill (0x12345678u);
    s.apply (*image, small);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ (small.getPixel (x, y), y < 200 ? first->getPixel (x, y) : 0x12345678u);

    SxImageRgbaBytes empty;
    s.apply (empty, small);
}

TEST (HueSaturation, SaturationShortcuts)
{
    const auto image = randomImage (40, 30, 11);

    for (const float amount : { -1.0f, -0.35f, 0.0f, 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        SxImageRgbaBytes out (40, 30);
        adjustSaturation (*image, out, amount);
        HueSaturationSettings s;
        s.saturation[0] = std::isfinite (amount) ? (double) amount * 100.0 : 0.0;

        // The pixel shortcut keeps its tables between calls and rebuilds them when the amount
        // changes. NaN is the delicate case, because it compares unequal to itself and a plain
        // comparison would rebuild for each pixel.
        const int before = adjustSaturationPixelBuildsOnThisThread();
        for (int i = 0; i < 40 * 30; ++i)
        {
            ASSERT_EQ (out.pixels[i], referencePixel (s, image->pixels[i])) << amount;
            uint32_t p = image->pixels[i];
            adjustSaturationPixel (p, amount);
            ASSERT_EQ (p, out.pixels[i]);
        }
        EXPECT_EQ (adjustSaturationPixelBuildsOnThisThread(), before + 1) << "one build per amount";
    }

    // Threads with different amounts at once each keep their own settings.
    std::vector<uint32_t> results[2];
    const float amounts[2] = { -0.8f, 0.6f };
    std::vector<std::thread> threads;
    // t is captured by value because the loop variable moves on while the threads run. Each thread
    // writes to its own results list; the first round records, and later rounds replace a
    // differing pixel with a marker for the comparison below to find.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back ([&, t]
                              {
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < 40 * 30; ++i)
                {
                    uint32_t p = image->pixels[i];
                    adjustSaturationPixel (p, amounts[t]);
                    if (round == 0)
                        results[t].push_back (p);
                    else if (results[t][(size_t) i] != p)
                        results[t][(size_t) i] = 0xdeadu;
                } });
    // The lists may be read only after both joins.
    for (auto& t : threads)
        t.join();

    for (int t = 0; t < 2; ++t)
    {
        SxImageRgbaBytes out (40, 30);
        adjustSaturation (*image, out, amounts[t]);
        for (int i = 0; i < 40 * 30; ++i)
            ASSERT_EQ (results[t][(size_t) i], out.pixels[i]);
    }
}

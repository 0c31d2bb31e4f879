/*
 * Checks the conversions between RGB and HSV, HSL and CMYK, mostly against values worked out by
 * hand. The integer converters change their arguments in place, so a small helper runs them on a
 * copy and returns the result for comparison. Later tests feed in out-of-range integers and NaN,
 * and check the form that packs HSL into the bytes of one pixel, which truncates where the integer
 * converters round.
 */
#include "filters/colour/SxColourModels.h"

#include "core/image/SxPixelOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
struct Triple
{
    int a, b, c;
};

// Takes the triple by value, so the converter's reference arguments change this copy and the
// caller's colour stays intact.
template <typename Convert>
Triple convert (Triple in, Convert&& f)
{
    f (in.a, in.b, in.c);
    return in;
}

void expectTriple (Triple got, Triple want, const char* what)
{
    EXPECT_EQ (got.a, want.a) << what;
    EXPECT_EQ (got.b, want.b) << what;
    EXPECT_EQ (got.c, want.c) << what;
}
} // namespace

TEST (ColourModels, HsvOfTheDocumentedColours)
{
    const struct
    {
        Triple rgb, hsv;
    } cases[] = {
        { { 255, 0, 0 }, { 0, 255, 255 } },
        { { 0, 255, 0 }, { 120, 255, 255 } },
        { { 255, 0, 128 }, { 330, 255, 255 } },   // (0 - 128) x 60 / 255 = -30.1 -> 329.9
        { { 128, 128, 128 }, { 0, 0, 128 } },
        { { 0, 0, 0 }, { 0, 0, 0 } },
        { { 255, 255, 0 }, { 60, 255, 255 } },     // a tie of red and green counts as red
        { { 10, 20, 30 }, { 210, 170, 30 } },      // (10 - 20) 60 / 20 + 240; 20 / 30 x 255 = 170
    };

    for (const auto& c : cases)
        expectTriple (convert (c.rgb, [] (int& a, int& b, int& d) { rgbToHsv (a, b, d); }), c.hsv, "rgbToHsv");

    // With saturation 0 the hue plays no part and all three channels take the value, 200.
    expectTriple (convert ({ 0, 0, 200 }, [] (int& a, int& b, int& d) { hsvToRgb (a, b, d); }), { 200, 200, 200 }, "grey");
    expectTriple (convert ({ -10, 100, 100 }, [] (int& a, int& b, int& d) { hsvToRgb (a, b, d); }), { -10, 100, 100 }, "hue -10 unchanged");
    expectTriple (convert ({ 361, 100, 100 }, [] (int& a, int& b, int& d) { hsvToRgb (a, b, d); }), { 361, 100, 100 }, "hue 361 unchanged");
    expectTriple (convert ({ 360, 255, 255 }, [] (int& a, int& b, int& d) { hsvToRgb (a, b, d); }), { 255, 0, 0 }, "360 counts as 0");
    // Sector 1 at h = 90: f = 0.5, q = (1 - 0.5 x 1) = 0.5 -> 127.5 rounds to 128.
    expectTriple (convert ({ 90, 255, 255 }, [] (int& a, int& b, int& d) { hsvToRgb (a, b, d); }), { 128, 255, 0 }, "sector 1");
}

TEST (ColourModels, HsvRoundTripsPrimariesAndSecondaries)
{
    // These hues are multiples of 60 and the channels are 0 or 255, or equal, so no rounding can
    // spoil the exact round trip.
    for (const Triple rgb : { Triple { 255, 0, 0 }, Triple { 0, 255, 0 }, Triple { 0, 0, 255 }, Triple { 255, 255, 0 },
                              Triple { 0, 255, 255 }, Triple { 255, 0, 255 }, Triple { 40, 40, 40 } })
    {
        auto t = rgb;
        rgbToHsv (t.a, t.b, t.c);
        hsvToRgb (t.a, t.b, t.c);
        expectTriple (t, rgb, "round trip");
    }
}

TEST (ColourModels, HslOfTheDocumentedColours)
{
    expectTriple (convert ({ 255, 0, 0 }, [] (int& a, int& b, int& d) { rgbToHslDegrees (a, b, d); }), { 0, 255, 128 }, "red");
    // The sum of largest and smallest is 250, so L = 125, S = 150 x 255 / 250 = 153 and hue = 60 x
    // (100 - 50) / 150 = 20.
    expectTriple (convert ({ 200, 100, 50 }, [] (int& a, int& b, int& d) { rgbToHslDegrees (a, b, d); }), { 20, 153, 125 }, "orange");
    expectTriple (convert ({ 50, 50, 50 }, [] (int& a, int& b, int& d) { rgbToHslDegrees (a, b, d); }), { 0, 0, 50 }, "grey");
    // L = 191.5 >= 128: the divisor is 511 - 255 - 128 = 128, S = 127 x 255 / 128 = 253.0.
    expectTriple (convert ({ 128, 255, 255 }, [] (int& a, int& b, int& d) { rgbToHslDegrees (a, b, d); }), { 180, 253, 192 }, "light cyan");
    // On this scale a full turn is 255: 240 degrees becomes 240 x 255 / 360 = 170, and 120 becomes
    // 85.
    expectTriple (convert ({ 0, 0, 255 }, [] (int& a, int& b, int& d) { rgbToHsl255 (a, b, d); }), { 170, 255, 128 }, "blue on 0..255");
    expectTriple (convert ({ 0, 255, 0 }, [] (int& a, int& b, int& d) { rgbToHsl255 (a, b, d); }), { 85, 255, 128 }, "green on 0..255");
}

TEST (ColourModels, HslBackToRgb)
{
    // (0, 255, 128): m2 = (L + S - L S / 255) / 255 = 1.0, m1 = 128 / 127.5 - 1; red
    // (hue 120 -> flat part) = 255, green (hue 0) = m1 = 0.0039 x 255 + 0.5 -> 1.
    expectTriple (convert ({ 0, 255, 128 }, [] (int& a, int& b, int& d) { hslDegreesToRgb (a, b, d); }), { 255, 1, 1 }, "red");
    expectTriple (convert ({ 77, 0, 99 }, [] (int& a, int& b, int& d) { hslDegreesToRgb (a, b, d); }), { 99, 99, 99 }, "grey");
    EXPECT_EQ (hueToChannelDegrees (0.0, 1.0, 30.0), 128);     // half way up: 0.5 x 255 + 0.5
    EXPECT_EQ (hueToChannelDegrees (0.0, 1.0, 390.0), 128);    // wrapped once
    EXPECT_EQ (hueToChannelDegrees (0.2, 1.0, 200.0), 187);    // 0.2 + 0.8 x 40 / 60 = 0.7333 -> 187.0 + 0.5
    // A sixth of the turn is 42.5 here, so 21.25 is half way up the ramp; 100 lies on the flat top
    // and 200 in the flat bottom part.
    EXPECT_EQ (hueToChannel255 (0.0, 1.0, 21.25), 128);
    EXPECT_EQ (hueToChannel255 (0.0, 1.0, 100.0), 255);
    EXPECT_EQ (hueToChannel255 (0.0, 1.0, 200.0), 0);
}

TEST (ColourModels, LightnessAndCmyk)
{
    // Only the largest and smallest channels count, and halves round up: 255 / 2 = 127.5 gives
    // 128.
    EXPECT_EQ (rgbLightness (0, 10, 255), 128);
    EXPECT_EQ (rgbLightness (3, 4, 4), 4);

    // For 50 percent, the inverted colour is 155, 105, 55. Half of the smallest gives K = 27, and
    // each channel becomes (v - 27) x 256 / 229, truncated: 143, 87 and 31.
    const struct
    {
        Triple rgb;
        int percentage;
        Triple cmy;
        int black;
    } cases[] = {
        { { 255, 255, 255 }, 100, { 0, 0, 0 }, 0 },
        { { 0, 0, 0 }, 100, { 0, 0, 0 }, 255 },
        { { 100, 150, 200 }, 50, { 143, 87, 31 }, 27 },
        { { 100, 150, 200 }, 0, { 155, 105, 55 }, 0 },
        { { 100, 150, 200 }, 400, { 127, 63, 0 }, 55 },   // limited to 100: 100 x 256 / 201, 50 x 256 / 201
    };

    for (const auto& c : cases)
    {
        auto t = c.rgb;
        // One argument serves both ways: it passes in the percentage of black to extract and
        // returns the black value.
        int k = c.percentage;
        rgbToCmyk (t.a, t.b, t.c, k);
        expectTriple (t, c.cmy, "rgbToCmyk");
        EXPECT_EQ (k, c.black);
    }

    Triple cmy { 143, 87, 31 };
    // K = 27: each v becomes (229 v >> 8) + 27, then 255 minus it.
    const int g = cmykToRgb (cmy.a, cmy.b, cmy.c, 27);
    // This comes to 101, 151, 201 and not the original 100, 150, 200, because both directions
    // truncate.
    expectTriple (cmy, { 255 - ((229 * 143 >> 8) + 27), 255 - ((229 * 87 >> 8) + 27), 255 - ((229 * 31 >> 8) + 27) }, "cmykToRgb");
    // The return value repeats the second converted channel.
    EXPECT_EQ (g, cmy.b);

    Triple plain { 10, 20, 30 };
    cmykToRgb (plain.a, plain.b, plain.c, 0);
    expectTriple (plain, { 245, 235, 225 }, "K = 0");
}

TEST (ColourModels, HostileIntegersStayDefined)
{
    // No results are checked here; the calls only have to finish on extreme input. The output of
    // rgbToHslDegrees is passed straight on to the two reverse conversions.
    for (const int v : { INT_MIN, -1, 256, INT_MAX })
    {
        Triple t { v, 0, v };
        rgbToHsv (t.a, t.b, t.c);
        t = { v, v, 0 };
        rgbToHslDegrees (t.a, t.b, t.c);
        hsvToRgb (t.a, t.b, t.c);
        hslDegreesToRgb (t.a, t.b, t.c);
        int k = v;
        t = { v, 1, 2 };
        rgbToCmyk (t.a, t.b, t.c, k);
        cmykToRgb (t.a, t.b, t.c, v);
    }

    EXPECT_EQ (hueToChannelDegrees (NAN, NAN, NAN), 0);
}

TEST (ColourModels, BytePixelHslKeepsItsBytes)
{
    // The byte HSL form the layers use: red byte = hue (42.5 per sixth), green =
    // lightness, blue = saturation, alpha untouched; bytes truncated.
    uint32_t red = makePixel (200, 255, 0, 0);
    rgbToHslPixel (red);
    // The lightness of pure red is 127.5, stored as 127 here, whereas the integer converter above
    // rounds it to 128.
    EXPECT_EQ (red, makePixel (200, 0, 127, 255));

    uint32_t blue = makePixel (9, 0, 0, 255);
    rgbToHslPixel (blue);
    EXPECT_EQ (pixelRed (blue), 170u);
    EXPECT_EQ (pixelLightness (makePixel (0, 10, 200, 51)), 105);

    EXPECT_EQ (shiftHueByte (10, 256.0f), 10u);
    // The hue wraps within a byte: 10 - 11 = -1 becomes 255, just as a shift of 256 is a full
    // turn.
    EXPECT_EQ (shiftHueByte (10, -11.0f), 255u);
    // In float, 10 + 1e30 is just 1e30, far beyond any integer type, so the remainder by 256 must
    // be taken before the conversion to an integer.
    EXPECT_EQ (shiftHueByte (10, 1.0e30f), (uint32_t) (int64_t) std::fmod (std::trunc ((double) (10.0f + 1.0e30f)), 256.0) & 0xffu);
    // A NaN shift leaves the hue as it was.
    EXPECT_EQ (shiftHueByte (10, NAN), 10u);
}

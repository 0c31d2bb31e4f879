#include "filters/colour/SxColourSpaces.h"
#include "filters/colour/SxLabImage.h"

#include "SxFilterTestUtils.h"

#include "tests/core/SimdPathTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace filtertest;

namespace
{
using Conversion = void (*) (float&, float&, float&, float, float, float);

struct Pair
{
    const char* name;
    Conversion forward, inverse;
};

/** From XYZ and back, so that the XYZ-based pairs can be driven from RGB. */
template <Conversion toSpace, Conversion fromSpace>
void viaXyzForward (float& a, float& b, float& c, float R, float G, float B)
{
    float X, Y, Z;
    rgbToXyz (X, Y, Z, R, G, B);
    toSpace (a, b, c, X, Y, Z);
}

template <Conversion toSpace, Conversion fromSpace>
void viaXyzInverse (float& R, float& G, float& B, float a, float b, float c)
{
    float X, Y, Z;
    fromSpace (X, Y, Z, a, b, c);
    xyzToRgb (R, G, B, X, Y, Z);
}
} // namespace

TEST (ColourSpaces, EveryPairRoundTripsAColourGrid)
{
    const Pair pairs[] = {
        { "YUV", rgbToYuv, yuvToRgb },
        { "YCbCr", rgbToYcbcr, ycbcrToRgb },
        { "JPEG YCbCr", rgbToJpegYcbcr, jpegYcbcrToRgb },
        { "YPbPr", rgbToYpbpr, ypbprToRgb },
        { "YDbDr", rgbToYdbdr, ydbdrToRgb },
        { "YIQ", rgbToYiq, yiqToRgb },
        { "HSV", rgbToHsv, hsvToRgb },
        { "HSL", rgbToHsl, hslToRgb },
        { "HSI", rgbToHsi, hsiToRgb },
        { "XYZ", rgbToXyz, xyzToRgb },
        { "Lab", rgbToLab, labToRgb },
        { "Luv", rgbToLuv, luvToRgb },
        { "LCh", rgbToLch, lchToRgb },
        { "CAT02", rgbToCat02Lms, cat02LmsToRgb },
        { "Lab (XYZ)", viaXyzForward<xyzToLab, labToXyz>, viaXyzInverse<xyzToLab, labToXyz> },
        { "Luv (XYZ)", viaXyzForward<xyzToLuv, luvToXyz>, viaXyzInverse<xyzToLuv, luvToXyz> },
        { "LCh (XYZ)", viaXyzForward<xyzToLch, lchToXyz>, viaXyzInverse<xyzToLch, lchToXyz> },
        { "CAT02 (XYZ)", viaXyzForward<xyzToCat02Lms, cat02LmsToXyz>, viaXyzInverse<xyzToCat02Lms, cat02LmsToXyz> },
    };

    for (const auto& pair : pairs)
        for (float r = 0.0f; r <= 1.0f; r += 0.125f)
            for (float g = 0.0f; g <= 1.0f; g += 0.125f)
                for (float b = 0.0f; b <= 1.0f; b += 0.125f)
                {
                    float p, q, s, R, G, B;
                    pair.forward (p, q, s, r, g, b);
                    pair.inverse (R, G, B, p, q, s);
                    ASSERT_NEAR (R, r, 1.0e-5) << pair.name << " " << r << "," << g << "," << b;
                    ASSERT_NEAR (G, g, 1.0e-5) << pair.name << " " << r << "," << g << "," << b;
                    ASSERT_NEAR (B, b, 1.0e-5) << pair.name << " " << r << "," << g << "," << b;
                }
}

TEST (ColourSpaces, PublishedValuesAndHueConventions)
{
    float a, b, c;
    rgbToYcbcr (a, b, c, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR (a, 235.0f, 1.0e-4);
    EXPECT_NEAR (b, 128.0f, 1.0e-4);
    rgbToJpegYcbcr (a, b, c, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR (a, 0.114f, 1.0e-6);
    EXPECT_NEAR (b, 1.0f, 1.0e-6);

    rgbToHsv (a, b, c, 1.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ (a, 30.0f);
    EXPECT_FLOAT_EQ (b, 1.0f);
    EXPECT_FLOAT_EQ (c, 1.0f);
    rgbToHsv (a, b, c, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (a, 240.0f);
    rgbToHsv (a, b, c, 1.0f, 0.0f, 0.5f); // magenta side of red: + 6 sectors
    EXPECT_FLOAT_EQ (a, 330.0f);

    // Greys: H = S = 0 in HSV, HSL and HSI; black HSI is all zero.
    for (float v : { 0.0f, 0.3f, 1.0f })
    {
        rgbToHsv (a, b, c, v, v, v);
        EXPECT_EQ (a, 0.0f);
        EXPECT_EQ (b, 0.0f);
        rgbToHsl (a, b, c, v, v, v);
        EXPECT_EQ (a, 0.0f);
        EXPECT_EQ (b, 0.0f);
        rgbToHsi (a, b, c, v, v, v);
        EXPECT_EQ (a, 0.0f);
        EXPECT_EQ (b, 0.0f);
    }

    // Hue wrapping: -30 equals 330 and 360 equals 0 in every hue space.
    const Conversion hueInverses[] = { hsvToRgb, hslToRgb, hsiToRgb };
    for (auto inverse : hueInverses)
    {
        float r1, g1, b1, r2, g2, b2;
        inverse (r1, g1, b1, -30.0f, 0.8f, 0.6f);
        inverse (r2, g2, b2, 330.0f, 0.8f, 0.6f);
        EXPECT_FLOAT_EQ (r1, r2);
        EXPECT_FLOAT_EQ (g1, g2);
        EXPECT_FLOAT_EQ (b1, b2);
        inverse (r1, g1, b1, 360.0f, 0.8f, 0.6f);
        inverse (r2, g2, b2, 0.0f, 0.8f, 0.6f);
        EXPECT_FLOAT_EQ (r1, r2);
        EXPECT_FLOAT_EQ (g1, g2);
        EXPECT_FLOAT_EQ (b1, b2);
    }

    // A hue a hair below 0 wraps to 360 in float: still red, not black.
    hsvToRgb (a, b, c, -1.0e-6f, 1.0f, 1.0f);
    EXPECT_EQ (a, 1.0f);
    EXPECT_EQ (b, 0.0f);

    // A hue that is not a number takes the "other" row: black.
    hsvToRgb (a, b, c, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);
    EXPECT_EQ (a + b + c, 0.0f);
    hslToRgb (a, b, c, std::numeric_limits<float>::infinity(), 1.0f, 0.5f);
    EXPECT_EQ (a + b + c, 0.0f);

    // White is L = 100, a = b = 0 to five digits; black Luv is all zero and back.
    rgbToLab (a, b, c, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR (a, 100.0f, 1.0e-2);
    EXPECT_NEAR (b, 0.0f, 5.0e-2);
    EXPECT_NEAR (c, 0.0f, 5.0e-2);
    xyzToLuv (a, b, c, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (a, 0.0f);
    EXPECT_EQ (b, 0.0f);
    EXPECT_EQ (c, 0.0f);
    luvToXyz (a, b, c, 0.0f, 0.0f, 0.0f); // zero up to the float rounding of 16 / 116
    EXPECT_NEAR (a, 0.0f, 1.0e-9);
    EXPECT_NEAR (b, 0.0f, 1.0e-9);
    EXPECT_NEAR (c, 0.0f, 1.0e-9);

    // A negative linear red shifts all three channels up before encoding.
    float R, G, B;
    xyzToRgb (R, G, B, 0.1f, 0.3f, 0.1f);
    const float r = (float) (3.2406 * 0.1f - 1.5372 * 0.3f - 0.4986 * 0.1f);
    ASSERT_LT (r, 0.0f);
    EXPECT_EQ (R, 0.0f);
    EXPECT_GT (G, 0.0f);

    // Above 1 stays above 1.
    xyzToRgb (R, G, B, 2.0f, 2.0f, 2.0f);
    EXPECT_GT (R, 1.0f);
}

TEST (LabImage, BytesOfWhiteAndBlackAndAGrid)
{
    SxImageRgbaBytes src (2, 1);
    src.pixels[0] = makePixel (255, 255, 255, 255);
    src.pixels[1] = makePixel (17, 0, 0, 0);
    SxImageRgbaBytes lab (2, 1);
    src.convertToLabBytes (lab);
    const auto* bytes = reinterpret_cast<const uint8_t*> (lab.pixels);
    EXPECT_EQ (std::vector<int> (bytes, bytes + 4), (std::vector<int> { 255, 254, 128, 127 }));
    EXPECT_EQ (std::vector<int> (bytes + 4, bytes + 8), (std::vector<int> { 17, 0, 128, 128 }));

    // Every pixel of a grid: the bytes and floats follow rgbToLab of bytes / 255.
    SxImageRgbaBytes grid (16, 16);
    for (int i = 0; i < 256; ++i)
        grid.pixels[i] = makePixel ((uint32_t) i, (uint32_t) (i * 37 % 256), (uint32_t) (i * 91 % 256), (uint32_t) (255 - i));
    SxImageRgbaBytes gridLab (16, 16);
    SxImageRgbaFloat gridFloat (16, 16);
    grid.convertToLabBytes (gridLab);
    grid.convertToLabFloat (gridFloat);
    for (int i = 0; i < 256; ++i)
    {
        const uint32_t p = grid.pixels[i];
        float L, a, b;
        rgbToLab (L, a, b, (float) pixelRed (p) / 255.0f, (float) pixelGreen (p) / 255.0f, (float) pixelBlue (p) / 255.0f);
        EXPECT_EQ (gridFloat.pixels[i].c[0], (float) pixelAlpha (p));
        EXPECT_EQ (gridFloat.pixels[i].c[1], L);
        EXPECT_EQ (gridFloat.pixels[i].c[2], a);
        EXPECT_EQ (gridFloat.pixels[i].c[3], b);
        EXPECT_EQ (gridLab.pixels[i], makePixel (pixelAlpha (p), (uint32_t) (L * 2.55f), (uint32_t) (a + 128.0f), (uint32_t) (b + 128.0f)));

        SxRgbaFloatPixel record;
        record.c[0] = 42.0f;
        pixelToLab (p, record);
        EXPECT_EQ (record.c[0], 42.0f);
        EXPECT_EQ (record.c[1], L);
    }

    // Back to RGB: the bytes follow labToRgb of the decoded values; the float layout
    // returns every pixel within one level (the byte layout may not: its truncated
    // a* and b* can cross the gamut edge of saturated colours).
    SxImageRgbaBytes back (16, 16);
    labBytesToRgbaBytes (back, gridLab);
    SxImageRgbaBytes backFromFloat (16, 16);
    labFloatToRgbaBytes (backFromFloat, gridFloat);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (pixelAlpha (back.pixels[i]), pixelAlpha (grid.pixels[i]));
        EXPECT_EQ (pixelAlpha (backFromFloat.pixels[i]), pixelAlpha (grid.pixels[i]));
        const uint32_t q = gridLab.pixels[i];
        float R, G, B;
        labToRgb (R, G, B, (float) pixelRed (q) / 2.55f, (float) pixelGreen (q) - 128.0f, (float) pixelBlue (q) - 128.0f);
        EXPECT_EQ (back.pixels[i], makePixel (pixelAlpha (q), (uint32_t) std::clamp (R * 255.0f, 0.0f, 255.0f), (uint32_t) std::clamp (G * 255.0f, 0.0f, 255.0f), (uint32_t) std::clamp (B * 255.0f, 0.0f, 255.0f)));
        for (int shift = 8; shift <= 24; shift += 8)
            EXPECT_NEAR ((int) ((backFromFloat.pixels[i] >> shift) & 255u), (int) ((grid.pixels[i] >> shift) & 255u), 1) << i;
    }
}

TEST (LabImage, OutOfGamutClampsAndNotANumberStoresZero)
{
    SxImageRgbaFloat lab (4, 1);
    lab.pixels[0] = { { 255.0f, 100.0f, 127.0f, 127.0f } }; // far outside sRGB: red above 1
    lab.pixels[1] = { { 300.0f, 50.0f, 0.0f, 0.0f } }; // alpha above 255
    lab.pixels[2] = { { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f } };
    lab.pixels[3] = { { -5.0f, 0.0f, -1.0e30f, 1.0e30f } };
    SxImageRgbaBytes out (4, 1);
    labFloatToRgbaBytes (out, lab);
    EXPECT_EQ (pixelRed (out.pixels[0]), 255u);
    EXPECT_EQ (pixelAlpha (out.pixels[1]), 255u);
    EXPECT_EQ (out.pixels[2], 0u);
    EXPECT_EQ (pixelAlpha (out.pixels[3]), 0u);

    SxImageRgbaBytes labBytes (1, 1);
    labBytes.pixels[0] = makePixel (200, 255, 255, 255);
    SxImageRgbaBytes rgb (1, 1);
    labBytesToRgbaBytes (rgb, labBytes);
    EXPECT_EQ (pixelRed (rgb.pixels[0]), 255u);
    EXPECT_EQ (pixelAlpha (rgb.pixels[0]), 200u);

    // A smaller destination is written where it overlaps.
    SxImageRgbaBytes big (5, 5), small (2, 2);
    big.fill (makePixel (255, 10, 20, 30));
    big.convertToLabBytes (small);
    labBytesToRgbaBytes (small, big);
}

TEST (LabImage, BytesBackToRgbFollowLabToRgbOverTheByteCube)
{
    // Every L byte against a lattice of a and b bytes (ends included), on both paths:
    // each pixel is the truncated labToRgb of the decoded values.
    std::vector<int> levels;
    for (int v = 0; v < 256; v += 5)
        levels.push_back (v);
    levels.push_back (255);
    const int n = (int) levels.size();
    SxImageRgbaBytes lab (n * n, 256);
    for (int l = 0; l < 256; ++l)
        for (int i = 0; i < n * n; ++i)
            lab.pixels[l * n * n + i] = makePixel ((uint32_t) (i % 251), (uint32_t) l, (uint32_t) levels[(size_t) (i / n)], (uint32_t) levels[(size_t) (i % n)]);

    for (bool simd : { false, true })
    {
        const ScopedSimd mode (simd);
        SxImageRgbaBytes rgb (n * n, 256);
        labBytesToRgbaBytes (rgb, lab);
        for (int i = 0; i < n * n * 256; ++i)
        {
            const uint32_t q = lab.pixels[i];
            float R, G, B;
            labToRgb (R, G, B, (float) pixelRed (q) / 2.55f, (float) pixelGreen (q) - 128.0f, (float) pixelBlue (q) - 128.0f);
            const auto level = [] (float v)
            { return (uint32_t) std::clamp (v * 255.0f, 0.0f, 255.0f); };
            ASSERT_EQ (rgb.pixels[i], makePixel (pixelAlpha (q), level (R), level (G), level (B))) << i << " simd " << simd;
        }
    }
}

TEST (ColourSpaces, LinearValueOfChannelLevelsAndBetweenThem)
{
    // The sRGB decoding of the text, in double and rounded to float, at every level
    // k / 255 and at the floats either side of it.
    const auto rule = [] (float t)
    {
        const double v = t;
        return (float) (v <= 0.0404482362771076 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4));
    };
    for (int k = 0; k < 256; ++k)
    {
        const float level = (float) k / 255.0f;
        for (float t : { level, std::nextafter (level, -1.0f), std::nextafter (level, 2.0f) })
            ASSERT_EQ (srgbToLinear (t), rule (t)) << k << " " << t;
    }
    for (float t : { -0.5f, 1.5f, 0.3333f })
        EXPECT_EQ (srgbToLinear (t), rule (t)) << t;
}

class LabBytePaths : public SimdPathTest
{
};

TEST_P (LabBytePaths, EveryColourGivesTheRulesBytes)
{
    // All 2^24 colours (alpha varying too), each against the rule pixel by pixel.
    SxImageRgbaBytes cube (4096, 4096);
    for (uint32_t i = 0; i < (1u << 24); ++i)
        cube.pixels[i] = makePixel (i * 7u, i >> 16, i >> 8, i);

    SxImageRgbaBytes lab (4096, 4096);
    cube.convertToLabBytes (lab);

    // In place gives the same bytes.
    auto inPlace = cube.clone();
    inPlace->convertToLabBytes (*inPlace);
    ASSERT_TRUE (inPlace->isEqualTo (lab));

    for (uint32_t i = 0; i < (1u << 24); ++i)
    {
        const uint32_t p = cube.pixels[i];
        float L, A, B;
        rgbToLab (L, A, B, (float) pixelRed (p) / 255.0f, (float) pixelGreen (p) / 255.0f, (float) pixelBlue (p) / 255.0f);
        const auto byte = [] (float v)
        { return (uint32_t) std::clamp (v, 0.0f, 255.0f); };
        ASSERT_EQ (lab.pixels[i], makePixel (pixelAlpha (p), byte (L * 2.55f), byte (A + 128.0f), byte (B + 128.0f))) << std::hex << p;
    }
}

INSTANTIATE_TEST_SUITE_P (LabImage, LabBytePaths, VANTROKE_EVERY_SIMD_PATH);

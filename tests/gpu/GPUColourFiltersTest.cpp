// The contrast, colour-conversion, saturation and lookup filters against references
// written from their rules (and the CPU's Lab conversions), straight and tile by tile.

#include "filters/colour/SxLabImage.h"
#include "gpu/filters/GPUImageColourFilters.h"
#include "tests/gpu/GPUPointFilterSupport.h"

namespace
{
/** A colour rule applied to R, G and B of every pixel, alpha kept. */
SxImageRgbaBytes colourReference (const SxImageRgbaBytes& image, const std::function<double (double c)>& rule)
{
    return mapPixels (image, [&] (int, int, uint32_t pixel)
                      {
        auto c = rgbaOf (pixel);
        for (size_t i = 0; i < 3; ++i)
            c[i] = rule (c[i]);
        return pixelOf (c); });
}

/** An identity lookup table: tile k holds blue k / 63, x red and y green in 64 steps. */
SxImageRgbaBytes makeLookupTable (const std::function<uint32_t (int r, int g, int k)>& colour)
{
    SxImageRgbaBytes table (512, 512);
    for (int k = 0; k < 64; ++k)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                table.setPixel (colour (x, y, k), (k % 8) * 64 + x, (k / 8) * 64 + y);
    return table;
}

uint32_t levelOf64 (int i) { return (uint32_t) std::lround (i * 255.0 / 63.0); }
} // namespace

using ColourFilters = GpuTest;

//==============================================================================
TEST_F (ColourFilters, ContrastAboutMidGrey)
{
    const auto image = makeRandomImage (33, 21, 1);
    GPUImageContrastFilter filter;
    filter.init();
    EXPECT_EQ (filter.getContrast(), 2.0f);

    // 2.0 (the initial value) maps 0.25 to 0 and 0.75 to 1.
    SxImageRgbaBytes quarters (2, 1);
    quarters.setPixel (argbBytes (255, 64, 191, 128), 0, 0);
    quarters.setPixel (argbBytes (255, 0, 255, 32), 1, 0);
    const auto ends = renderThrough (quarters, filter, filter);
    ASSERT_EQ (ends.size(), 8u);
    EXPECT_LE (ends[1], 1);
    EXPECT_GE (ends[2], 254);
    EXPECT_EQ (ends[3], 128);

    for (const float contrast : { 2.0f, 1.0f, 0.4f, -1.5f })
    {
        filter.setContrast (contrast);
        const auto expected = colourReference (image, [=] (double c) { return (c - 0.5) * contrast + 0.5; });
        EXPECT_LE (largestDifference (renderThrough (image, filter, filter), expected), contrast == 1.0f ? 0 : 1) << contrast;
        EXPECT_LE (largestDifference (runTiled (image, filter, filter, 16), expected), contrast == 1.0f ? 0 : 1) << contrast;
    }

    for (const float hostile : { std::nanf (""), INFINITY, -INFINITY })
        filter.setContrast (hostile);
    EXPECT_EQ (filter.getContrast(), -1.5f);
    filter.releaseGlResources();
}

TEST_F (ColourFilters, LocalContrastAgainstTheBlurredCopy)
{
    const auto image = makeRandomImage (30, 20, 2);
    const auto blurred = makeRandomImage (30, 20, 3);
    GPUImageContrast filter;
    filter.init();
    filter.setSource (blurred.pixels, blurred.width, blurred.height);

    // Intensity 0 returns the input, colour and alpha.
    EXPECT_EQ (renderThrough (image, filter, filter), bytesOf (image));

    filter.setIntensity (0.8f);
    const auto expected = mapPixels (image, [&] (int x, int y, uint32_t pixel)
                                     {
        auto c = rgbaOf (pixel);
        const auto b = rgbaOf (blurred.getPixel (x, y));
        for (size_t i = 0; i < 3; ++i)
            c[i] += (c[i] - b[i]) * 0.8;
        return pixelOf (c); });
    EXPECT_LE (largestDifference (renderThrough (image, filter, filter), expected), 1);
    filter.releaseGlResources();

    // Without the copy the filter is not ready and the runner keeps the picture.
    GPUImageContrast lacking;
    lacking.init();
    expectRefusedKeepingThePicture (lacking, "no blurred copy");
}

TEST_F (ColourFilters, LabMatchesTheCpuConversionsBothWays)
{
    auto image = makeRandomImage (64, 48, 4);

    // Greys and the primaries and their ends too.
    const uint32_t corners[] = { argbBytes (255, 0, 0, 0), argbBytes (255, 255, 255, 255), argbBytes (9, 255, 0, 0),
                                 argbBytes (255, 0, 255, 0), argbBytes (0, 0, 0, 255), argbBytes (255, 128, 128, 128) };
    for (int i = 0; i < 6; ++i)
        image.setPixel (corners[i], i, 0);

    SxImageRgbaBytes cpuLab (64, 48), cpuBack (64, 48);
    image.convertToLabBytes (cpuLab);
    labBytesToRgbaBytes (cpuBack, cpuLab);

    GPUImageRGBToLabColorConversion toLab;
    GPUImageLabToRGBColorConversion toRgb;
    toLab.init();
    toRgb.init();

    const auto gpuLab = renderThrough (image, toLab, toLab);
    EXPECT_LE (largestDifference (gpuLab, cpuLab), 1);
    EXPECT_LE (largestDifference (runTiled (image, toLab, toLab, 16), cpuLab), 1);

    // Back from the CPU's Lab bytes, and from any Lab bytes.
    EXPECT_LE (largestDifference (renderThrough (cpuLab, toRgb, toRgb), cpuBack), 1);
    const auto anyLab = makeRandomImage (64, 48, 5);
    SxImageRgbaBytes anyBack (64, 48);
    labBytesToRgbaBytes (anyBack, anyLab);
    EXPECT_LE (largestDifference (renderThrough (anyLab, toRgb, toRgb), anyBack), 1);

    // The GPU round trip is no worse than the CPU's plus 1.
    toLab.addTarget (&toRgb);
    const int gpuTrip = largestDifference (renderThrough (image, toLab, toRgb), image);
    const int cpuTrip = largestDifference (bytesOf (cpuBack), image);
    EXPECT_LE (gpuTrip, cpuTrip + 1);

    toLab.releaseGlResources();
    toRgb.releaseGlResources();

    // The base conversion passes the input through.
    GPUImageColorConversion plain;
    plain.init();
    EXPECT_EQ (renderThrough (image, plain, plain), bytesOf (image));
    plain.releaseGlResources();
}

TEST_F (ColourFilters, SaturationContrastGamma)
{
    const auto image = makeRandomImage (31, 17, 6);
    GPUImageSaturateContrastGamma filter;
    filter.init();

    const auto& w = filter.getConversionMatrix();
    EXPECT_FLOAT_EQ (w[0] + w[1] + w[2], 1.0f);

    // The settings (0, 0, 0) send 0, 1 and 1: the identity.
    EXPECT_LE (largestDifference (renderThrough (image, filter, filter), image), 1);

    const auto reference = [&] (double saturation, double contrast, double gamma, std::array<double, 3> weights)
    {
        return mapPixels (image, [=] (int, int, uint32_t pixel)
                          {
            auto c = rgbaOf (pixel);
            const double grey = c[0] * weights[0] + c[1] * weights[1] + c[2] * weights[2];
            for (size_t i = 0; i < 3; ++i)
            {
                const double s = grey + (c[i] - grey) * (1.0 + saturation);
                const double k = std::clamp ((s - 0.5) * (contrast + 1.0) + 0.5, 0.0, 1.0);
                c[i] = std::pow (k, 1.0 / std::max (gamma + 1.0, 0.01));
            }
            return pixelOf (c); });
    };

    filter.setSaturation (0.6f);
    filter.setContrast (0.3f);
    filter.setGamma (-0.4f);
    EXPECT_LE (largestDifference (renderThrough (image, filter, filter), reference (0.6, 0.3, -0.4, { 0.2125, 0.7154, 0.0721 })), 1);

    // A gamma setting of -1 or below sends 0.01, never 0 (the program divides by it).
    const auto queued = [&] (const char* name)
    {
        for (const auto& [key, value] : filter.getUniformQueue().floats)
            if (key == name)
                return value;
        return -1.0f;
    };
    filter.setGamma (-3.0f);
    EXPECT_FLOAT_EQ (queued ("gammaAmount"), 0.01f);

    // The record's first float is not read; values that are not finite are refused.
    filter.setConversionMatrix ({ 99.0f, 0.5f, 0.25f, 0.25f });
    filter.setSaturation (-1.0f);
    filter.setGamma (-0.5f);
    filter.setGamma (std::nanf (""));
    filter.setContrast (INFINITY);
    EXPECT_FLOAT_EQ (queued ("contrastAmount"), 1.3f);
    const auto expected = reference (-1.0, 0.3, -0.5, { 0.5, 0.25, 0.25 });
    EXPECT_LE (largestDifference (renderThrough (image, filter, filter), expected), 1);
    EXPECT_LE (largestDifference (runTiled (image, filter, filter, 8), expected), 1);
    filter.releaseGlResources();
}

TEST_F (ColourFilters, LookupTable)
{
    const auto image = makeRandomImage (40, 24, 7);
    const auto identity = makeLookupTable ([] (int r, int g, int k) { return argbBytes (255, levelOf64 (r), levelOf64 (g), levelOf64 (k)); });

    GPUImageLookupFilter filter;
    filter.init();
    filter.setLookupImage (&identity);

    // Strength 1 with an identity table: the input up to the table's steps.
    EXPECT_LE (largestDifference (renderThrough (image, filter, filter), image), 2);
    EXPECT_LE (largestDifference (runTiled (image, filter, filter, 16), image), 2);

    // Strength 0 is the identity.
    filter.setStrength (0.0f);
    filter.setStrength (std::nanf (""));
    EXPECT_EQ (renderThrough (image, filter, filter), bytesOf (image));

    // A blue of exactly k / 63 (bytes 0, 85, 170, 255 for k 0, 21, 42, 63) reads tile k
    // alone: every tile holds red 4 k.
    const auto marked = makeLookupTable ([] (int, int, int k) { return argbBytes (255, (uint32_t) (4 * k), 0, 0); });
    filter.setLookupImage (&marked);
    filter.setStrength (1.0f);
    SxImageRgbaBytes blues (4, 1);
    for (int i = 0; i < 4; ++i)
        blues.setPixel (argbBytes (200, 30, 60, (uint32_t) (85 * i)), i, 0);
    const auto read = renderThrough (blues, filter, filter);
    ASSERT_EQ (read.size(), 16u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (read[(size_t) i * 4 + 1], 84 * i, 1) << i;
        EXPECT_EQ (read[(size_t) i * 4], 200) << i;
    }
    filter.releaseGlResources();

    // A table of another size: not ready, nothing drawn.
    const auto small = makeRandomImage (64, 64, 8);
    GPUImageLookupFilter wrong;
    wrong.init();
    wrong.setLookupImage (&small);
    expectRefusedKeepingThePicture (wrong, "a 64 x 64 table");
}

TEST_F (ColourFilters, EmptyAndSinglePixelImages)
{
    SxImageRgbaBytes one (1, 1);
    one.setPixel (argbBytes (77, 10, 128, 250), 0, 0);
    const SxImageRgbaBytes identityTable = makeLookupTable ([] (int r, int g, int k) { return argbBytes (255, levelOf64 (r), levelOf64 (g), levelOf64 (k)); });

    GPUImageContrastFilter contrast;
    GPUImageSaturateContrastGamma saturation;
    GPUImageLookupFilter lookup;
    contrast.init();
    contrast.setContrast (1.0f);
    saturation.init();
    lookup.init();
    lookup.setLookupImage (&identityTable);

    for (auto* filter : std::initializer_list<GPUImageFilter*> { &contrast, &saturation, &lookup })
    {
        // A 0 x 0 image has no tiles: nothing to do, nothing failed.
        SxImageRgbaBytes empty;
        const GLFailureScope failures;
        EXPECT_TRUE (runGpuFilterChainTiled (empty, filter, filter, 0.0f, 2000));
        EXPECT_LE (largestDifference (runTiled (one, *filter, *filter, 1), one), 2);
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
        filter->releaseGlResources();
    }
}

// The plain programs of the GPU image operations: the three accumulation programs against
// their rule (mark above 0.5 writes, exactly 0.5 does not, alpha always 1) and the colour
// identifier mask (only the exact 8-bit identifier).

#include "GPUTestSupport.h"

#include "gpu/filters/GPUImageComposite.h"
#include "gpu/shaders/GPUOperationShaderSources.h"

namespace
{
struct GpuOperationPrograms : GpuTest
{
};

/** A filter drawing an accumulation program: the mark is its input, the accumulation the
    second image on unit 3 (the composite's binding, pointed at "accumulateTexture"). */
struct AccumulateFilter : GPUImageComposite
{
    AccumulateFilter() { useProgramCache = false; }

    bool initWithProgram (const char* fragment)
    {
        const bool linked = GPUImageComposite::initWithShaders (defaultVertexShaderSource, fragment);

        if (filterProgram != nullptr)
            sourceSamplerUniform = filterProgram->getUniformIndex ("accumulateTexture");

        return linked;
    }
};

uint8_t byteAt (const std::vector<uint8_t>& bytes, int pixel, int channel)
{
    return bytes[(size_t) pixel * 4 + (size_t) channel];
}
} // namespace

TEST_F (GpuOperationPrograms, AccumulationsWriteWhereTheMarkIsAboveHalfAndStayOpaque)
{
    // Four pixels: mark red 128 (0.502, marks), 127 (0.498, does not), 0, and blue 128 alone.
    SxImageRgbaBytes mark (4, 1), accumulation (4, 1);
    mark.pixels[0] = argbBytes (255, 128, 0, 0);
    mark.pixels[1] = argbBytes (255, 127, 0, 0);
    mark.pixels[2] = argbBytes (255, 0, 0, 0);
    mark.pixels[3] = argbBytes (255, 0, 0, 128);

    for (int i = 0; i < 4; ++i)
        accumulation.pixels[i] = argbBytes (40, 10, 20, 30);

    struct Case
    {
        const char* source;
        // Expected (R, G, B) per pixel; perceived 200, identifier 77.
        std::array<std::array<int, 3>, 4> rgb;
    };

    const std::vector<Case> cases {
        { accumulateFragmentShaderSource, { { { 200, 77, 200 }, { 10, 20, 30 }, { 10, 20, 30 }, { 10, 20, 30 } } } },
        { accumulateBlueFragmentShaderSource, { { { 10, 20, 200 }, { 10, 20, 30 }, { 10, 20, 30 }, { 10, 20, 30 } } } },
        { accumulateSplitFragmentShaderSource, { { { 200, 77, 30 }, { 10, 20, 30 }, { 10, 20, 30 }, { 10, 20, 200 } } } },
    };

    for (size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE (c);
        GLFailureScope failures;
        AccumulateFilter filter;
        ASSERT_TRUE (filter.initWithProgram (cases[c].source));
        filter.setSourceImage (&accumulation);
        filter.setFloatUniform (1.0f, "adjustedFBOWidth");
        filter.setFloatUniform (1.0f, "adjustedFBOHeight");
        filter.setFloatUniform (200.0f / 255.0f, "perceivedColor");
        filter.setFloatUniform (77.0f / 255.0f, "colorID");

        const auto bytes = renderThrough (mark, filter, filter);
        ASSERT_EQ (bytes.size(), 16u);

        for (int p = 0; p < 4; ++p)
        {
            SCOPED_TRACE (p);
            EXPECT_EQ (byteAt (bytes, p, 0), 255); // alpha 1 always
            EXPECT_NEAR (byteAt (bytes, p, 1), cases[c].rgb[(size_t) p][0], 1);
            EXPECT_NEAR (byteAt (bytes, p, 2), cases[c].rgb[(size_t) p][1], 1);
            EXPECT_NEAR (byteAt (bytes, p, 3), cases[c].rgb[(size_t) p][2], 1);
        }

        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
        filter.releaseGlResources();
    }
}

TEST_F (GpuOperationPrograms, ColorIdMaskMarksOnlyTheExactIdentifier)
{
    SxImageRgbaBytes image (5, 1);
    const uint32_t alphas[] = { 99, 100, 101, 0, 255 };

    for (int i = 0; i < 5; ++i)
        image.pixels[i] = argbBytes (alphas[i], 100, 100, 100);

    GLFailureScope failures;
    GPUImageFilter filter;
    filter.initWithShaders (defaultVertexShaderSource, colorIdMaskFragmentShaderSource);
    filter.setFloatUniform (100.0f / 255.0f, "colorID");
    const auto bytes = renderThrough (image, filter, filter);
    ASSERT_EQ (bytes.size(), 20u);

    for (int p = 0; p < 5; ++p)
    {
        SCOPED_TRACE (p);
        const int expected = p == 1 ? 255 : 0;
        EXPECT_EQ (byteAt (bytes, p, 0), 255);

        for (int c = 1; c < 4; ++c)
            EXPECT_EQ (byteAt (bytes, p, c), expected);
    }

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    filter.releaseGlResources();
}

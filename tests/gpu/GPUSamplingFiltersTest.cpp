// The filter bases that read neighbours or run several passes: texel sizes, the
// multi-pass ping-pong, the 3 x 3 sampling and convolution filters, two-input and
// two-pass filters, and direct uploads that stay each filter's own.

#include "gpu/graph/GPUImage3x3ConvolutionFilter.h"
#include "gpu/graph/GPUImageMultiPassTextureSamplingFilter.h"
#include "gpu/graph/GPUImageTextureSamplingFilter.h"
#include "gpu/graph/GPUImageTwoInputFilter.h"
#include "gpu/graph/GPUImageTwoPassTextureSamplingFilter.h"
#include "gpu/graph/ProgramCache.h"
#include "gpu/shaders/GPUShaderSources.h"
#include "tests/gpu/GPUTestSupport.h"

#include <array>
#include <cmath>

/** Filter classes of their own, outside any namespace, for their cache keys. */
struct SamplingTestTwoPass : GPUImageTwoPassTextureSamplingFilter
{
};
struct SamplingTestConvolution : GPUImage3x3ConvolutionFilter
{
};

namespace
{
// All three uniforms feed the colour, which keeps them active in the linked program. An unused one
// could be dropped by the linker and would then have no location to read back.
constexpr char samplingFragment[] =
    "precision highp float; varying vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform float texelWidth; uniform float texelHeight; uniform float strength; "
    "void main() { gl_FragColor = texture2D(inputImageTexture, textureCoordinate + vec2(texelWidth, texelHeight) * strength); }";

/** Each pass adds 1 to the first stored byte and writes its pass number into the second. */
constexpr char countingFragment[] =
    "precision highp float; varying vec2 textureCoordinate; uniform sampler2D inputImageTexture; uniform int filterPass; "
    "void main() { vec4 c = texture2D(inputImageTexture, textureCoordinate); "
    "gl_FragColor = vec4(c.r + 1.0 / 255.0, float(filterPass) / 255.0, c.b, 1.0); }";

// Serves as both programs of the two-pass tests. Using both offsets keeps each uniform active even
// in the pass where its value is 0.
constexpr char offsetFragment[] =
    "precision highp float; varying vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "uniform float texelWidthOffset; uniform float texelHeightOffset; "
    "void main() { gl_FragColor = texture2D(inputImageTexture, textureCoordinate + vec2(texelWidthOffset, texelHeightOffset)); }";

/** Adds n / 255 to the first stored byte (the second pass's program reads unit 3). */
constexpr char addOneFragment[] =
    "precision highp float; varying vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "void main() { vec4 c = texture2D(inputImageTexture, textureCoordinate); gl_FragColor = vec4(c.r + 1.0 / 255.0, c.gba); }";
// The step differs from that of addOneFragment so that the result tells which passes ran: +1 for
// the first alone, +2 for the second alone, +3 for both.
constexpr char addTwoFragment[] =
    "precision highp float; varying vec2 textureCoordinate; uniform sampler2D inputImageTexture; "
    "void main() { vec4 c = texture2D(inputImageTexture, textureCoordinate); gl_FragColor = vec4(c.r + 2.0 / 255.0, c.gba); }";

// The zero-weighted read keeps the first input referenced without changing the colour, so the
// output is the second input alone.
constexpr char secondInputFragment[] =
    "precision highp float; varying vec2 textureCoordinate; varying vec2 textureCoordinate2; "
    "uniform sampler2D inputImageTexture; uniform sampler2D inputImageTexture2; "
    "void main() { gl_FragColor = texture2D(inputImageTexture2, textureCoordinate2) + 0.0 * texture2D(inputImageTexture, textureCoordinate); }";

// Asks GL for the value the program holds, which can differ from what the filter object remembers.
// The starting -1 stays in place when the name has no location, so a missing uniform fails the
// comparison instead of passing by chance.
float uniformValue (GLProgram& program, const char* name)
{
    const GPUContextScope context;
    GLfloat value = -1.0f;
    glGetUniformfv (program.getProgramId(), program.getUniformIndex (name), &value);
    return value;
}

/** The pixels of a framebuffer, read straight from GL. */
std::vector<uint8_t> readFramebuffer (GLuint framebuffer, int width, int height)
{
    const GPUContextScope context;
    std::vector<uint8_t> bytes ((size_t) width * (size_t) height * 4);
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    // Rows of four-byte pixels meet GL's default pack alignment at any width, so the bytes arrive
    // without padding. The framebuffer stays bound afterwards.
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

/** The 3 x 3 convolution written out: kernel in reading order, edges repeated, each
    byte the rounded, clamped sum. */
SxImageRgbaBytes referenceConvolution (const SxImageRgbaBytes& image, const std::array<float, 9>& kernel)
{
    // The four bytes of a pixel go through the same sum, so the order of the channels doesn't
    // matter here.
    SxImageRgbaBytes result (image.width, image.height);
    const auto* in = reinterpret_cast<const uint8_t*> (image.pixels);
    auto* out = reinterpret_cast<uint8_t*> (result.pixels);

    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int channel = 0; channel < 4; ++channel)
            {
                float sum = 0.0f;

                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        // Clamping the coordinates repeats the border: at x = 0 the left neighbour
                        // is pixel 0 itself.
                        const int sx = std::clamp (x + dx, 0, image.width - 1), sy = std::clamp (y + dy, 0, image.height - 1);
                        // The kernel index runs from 0 at the upper left (dx = dy = -1) through 4
                        // at the centre to 8 at the lower right.
                        sum += kernel[(size_t) ((dy + 1) * 3 + dx + 1)] * (float) in[((size_t) sy * (size_t) image.width + (size_t) sx) * 4 + (size_t) channel];
                    }

                // Rounding comes before clamping, and the clamp is needed for kernels with
                // negative weights. The sharpen kernel turns 255 among zeros into 1275, stored as
                // 255, and 0 among 255s into -1020, stored as 0.
                out[((size_t) y * (size_t) image.width + (size_t) x) * 4 + (size_t) channel] = (uint8_t) std::clamp (std::lround (sum), 0L, 255L);
            }

    return result;
}

// Allows a difference of one per byte, since the shader's arithmetic may round differently from
// the reference. The size check guards the indexing below; when it fails it leaves only this
// helper, and the calling test goes on.
void expectWithinOne (const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    int worst = 0;

    for (size_t i = 0; i < actual.size(); ++i)
        worst = std::max (worst, std::abs ((int) actual[i] - (int) expected[i]));

    EXPECT_LE (worst, 1);
}
} // namespace

using SamplingFilters = GpuTest;

//==============================================================================
TEST_F (SamplingFilters, TexelSizeIsOneOverTheFramebufferSize)
{
    GPUImageTextureSamplingFilter filter;
    ASSERT_TRUE (filter.initWithShaders (defaultVertexShaderSource, samplingFragment));
    filter.setStrength (0.5f);
    // The size alone sets the steps: 1 / 200 = 0.005 and 1 / 100 = 0.01. They are checked in the
    // filter and again in the GL program, and the strength set beforehand must still be there.
    filter.setInputSize (gpuSize (200.0f, 100.0f), 0);

    EXPECT_EQ (filter.getTexelWidth(), 0.005f);
    EXPECT_EQ (filter.getTexelHeight(), 0.01f);
    EXPECT_EQ (uniformValue (*filter.getFilterProgram(), "texelWidth"), 0.005f);
    EXPECT_EQ (uniformValue (*filter.getFilterProgram(), "texelHeight"), 0.01f);
    EXPECT_EQ (uniformValue (*filter.getFilterProgram(), "strength"), 0.5f);
    filter.releaseGlResources();
}

TEST_F (SamplingFilters, MultiPassPingPongsAndReadsTheLastPass)
{
    SxImageRgbaBytes image (2, 2);
    // Alpha is the first stored byte and is what the shader sees as c.r, so the count starts from
    // 10. The 77 is the third stored byte, which the shader passes on unchanged.
    image.fill (argbBytes (10, 0, 77, 0));

    // Passes: the first stored byte grows by one per pass; the second holds the pass number.
    const struct
    {
        // Even passes draw into the first framebuffer and odd ones into the second. With 3 passes
        // the first gets (11, 0), the second (12, 1), then the first is overwritten with (13, 2),
        // which is also what the read-back must give.
        int passes;
        uint8_t readBack[2]; // what the read-back gives
        uint8_t first[2]; // the first framebuffer
        uint8_t second[2]; // the second framebuffer (0 when no pass drew there)
    } cases[] = {
        { 0, { 11, 0 }, { 11, 0 }, { 0, 0 } }, // 0 or 1: pass 0 alone
        { 1, { 11, 0 }, { 11, 0 }, { 0, 0 } },
        { 2, { 12, 1 }, { 11, 0 }, { 12, 1 } },
        { 3, { 13, 2 }, { 13, 2 }, { 12, 1 } },
        { 4, { 14, 3 }, { 13, 2 }, { 14, 3 } },
    };

    for (const auto& c : cases)
    {
        GPUImageMultiPassTextureSamplingFilter filter;
        ASSERT_TRUE (filter.initWithPasses (defaultVertexShaderSource, countingFragment, c.passes));

        // A second frame (a second tile) starts again from pass 0.
        for (int frame = 0; frame < 2; ++frame)
        {
            const auto bytes = renderThrough (image, filter, filter);
            ASSERT_EQ (bytes.size(), 16u);
            EXPECT_EQ (bytes[0], c.readBack[0]) << c.passes;
            EXPECT_EQ (bytes[1], c.readBack[1]) << c.passes;
            // The third byte is copied from pass to pass, so 77 shows that the picture itself came
            // through the whole chain.
            EXPECT_EQ (bytes[2], 77) << c.passes;
        }

        // Reading both framebuffers directly shows where each pass landed, which the read-back
        // alone can't tell.
        const auto first = readFramebuffer (filter.getOutputFramebuffer(), 2, 2);
        const auto second = readFramebuffer (filter.getSecondFramebuffer(), 2, 2);
        EXPECT_EQ (first[0], c.first[0]) << c.passes;
        EXPECT_EQ (first[1], c.first[1]) << c.passes;
        EXPECT_EQ (second[0], c.second[0]) << c.passes;
        EXPECT_EQ (second[1], c.second[1]) << c.passes;

        // A target wired after it receives the last pass's texture.
        GPUImageFilter after;
        // The passthrough adds nothing of its own, so its output shows which texture it was given.
        // The last pass ends in the first framebuffer for 3 passes and in the second for 4, so a
        // fixed choice of texture would fail one of these cases.
        after.initWithFragmentShader (passthroughFragmentShaderSource);
        filter.addTarget (&after);
        const auto chained = renderThrough (image, filter, after);
        ASSERT_EQ (chained.size(), 16u);
        EXPECT_EQ (chained[0], c.readBack[0]) << c.passes;
        after.releaseGlResources();
        filter.releaseGlResources();
    }
}

TEST_F (SamplingFilters, AFixedTexelWidthSurvivesSizeChanges)
{
    GPUImage3x3ConvolutionFilter filter;
    filter.init();
    filter.setInputSize (gpuSize (4.0f, 8.0f), 0);
    EXPECT_EQ (filter.getTexelWidth(), 0.25f);
    EXPECT_EQ (filter.getTexelHeight(), 0.125f);

    // The value is the one already in force, so this call changes nothing but the fixed state.
    // That state covers the height too: without it, the 16 x 32 size below would give 0.0625 and
    // 0.03125.
    filter.setTexelWidth (0.25f);
    EXPECT_TRUE (filter.isTexelSizeFixed());
    filter.setInputSize (gpuSize (16.0f, 32.0f), 0);
    EXPECT_EQ (filter.getTexelWidth(), 0.25f);
    EXPECT_EQ (filter.getTexelHeight(), 0.125f);
    filter.releaseGlResources();
}

TEST_F (SamplingFilters, ConvolutionMatchesTheReferenceWithEdgesRepeated)
{
    const auto image = makeRandomImage (9, 7, 4);
    GPUImage3x3ConvolutionFilter filter;
    filter.init();

    // init's kernel is the identity, already in force.
    EXPECT_EQ (filter.getConvolutionKernel(), (std::array<float, 9> { 0, 0, 0, 0, 1, 0, 0, 0, 0 }));
    // The identity kernel has to give back the exact bytes, so no tolerance is allowed here.
    EXPECT_EQ (renderThrough (image, filter, filter), bytesOf (image));

    // The box has fractional weights, the sharpen kernel leaves the 0 to 255 range, and the last
    // one has a single weight off the centre. That one fixes the orientation: a kernel flipped in
    // either direction would read a different corner.
    const std::array<std::array<float, 9>, 3> kernels { {
        { 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9, 1.0f / 9 }, // box
        { 0.0f, -1.0f, 0.0f, -1.0f, 5.0f, -1.0f, 0.0f, -1.0f, 0.0f }, // sharpen
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, // shift from the bottom-right
    } };

    for (const auto& kernel : kernels)
    {
        // The same filter takes one kernel after another without a new init, so each kernel must
        // fully replace the one before it.
        filter.setConvolutionKernel (kernel);
        expectWithinOne (renderThrough (image, filter, filter), bytesOf (referenceConvolution (image, kernel)));
    }

    filter.releaseGlResources();
}

TEST_F (SamplingFilters, FiltersSharingACachedProgramDrawWithTheirOwnKernels)
{
    const auto image = makeRandomImage (6, 4, 8);
    // The weight at index 3 belongs to dx = -1, dy = 0, so this kernel gives each pixel the value
    // of its left neighbour.
    const std::array<float, 9> identity { 0, 0, 0, 0, 1, 0, 0, 0, 0 }, left { 0, 0, 0, 1, 0, 0, 0, 0, 0 };

    SamplingTestConvolution first, second;
    // Set before init, which is where the program is made or taken from the cache.
    first.useProgramCache = second.useProgramCache = true;
    first.init();
    second.init();
    // The rest of the test means something only if both filters really hold the same program, so
    // the test stops here otherwise.
    ASSERT_EQ (first.getFilterProgram(), second.getFilterProgram());
    first.setConvolutionKernel (left);
    second.setConvolutionKernel (identity); // uploaded last into the shared program

    // Uniform values belong to the GL program, not to the filter, so the identity kernel may be
    // the one in the program at this point. The first filter has to bring its own kernel back for
    // its draw, and the second must then do the same.
    expectWithinOne (renderThrough (image, first, first), bytesOf (referenceConvolution (image, left)));
    EXPECT_EQ (renderThrough (image, second, second), bytesOf (image));
    first.releaseGlResources();
    second.releaseGlResources();
}

//==============================================================================
TEST_F (SamplingFilters, TwoInputFiltersNumberTheirSourcesAndRotateTheSecond)
{
    GPUImageTwoInputFilter filter;
    ASSERT_TRUE (filter.initWithFragmentShader (secondInputFragment));

    SxImageRgbaBytes first (3, 3), second (3, 3);
    first.fill (argbBytes (255, 1, 1, 1));

    // Each pixel gets its own red and green, such as (80, 4) for the centre, so a wrong position
    // can't pass as the right one. The first image is one flat colour that doesn't occur here.
    for (int i = 0; i < 9; ++i)
        second.pixels[i] = argbBytes (255, (uint32_t) (20 * i), (uint32_t) i, 9);

    const GPUContextScope context;
    GPUImageRawDataInput firstInput, secondInput;
    firstInput.setBytes (first.pixels, gpuSize (3.0f, 3.0f));
    secondInput.setBytes (second.pixels, gpuSize (3.0f, 3.0f));
    EXPECT_EQ (filter.getNextTextureIndex(), 0);
    // The order of the two addTarget calls decides the numbering: the source added first becomes
    // input 0, the next one input 1.
    firstInput.addTarget (&filter);
    EXPECT_EQ (filter.getNextTextureIndex(), 1);
    secondInput.addTarget (&filter);
    EXPECT_EQ (firstInput.getTargetTextureIndices(), std::vector<int> { 0 });
    EXPECT_EQ (secondInput.getTargetTextureIndices(), std::vector<int> { 1 });
    EXPECT_EQ (filter.getSecondInputTexture(), secondInput.getOutputTexture());

    // A size on input 1 changes nothing.
    filter.setInputSize (gpuSize (3.0f, 3.0f), 0);
    filter.setInputSize (gpuSize (7.0f, 5.0f), 1);
    EXPECT_TRUE (isSameGpuSize (filter.getInputSize(), gpuSize (3.0f, 3.0f)));

    // The second input's coordinates follow mode 2: output (x, y) samples (y, 1 - x).
    filter.setInputRotation (2, 1);
    // The rotation was set for input 1 only, so that of input 0 must still be 0.
    EXPECT_EQ (filter.getInputRotation(), 0);
    // Only the first source is run. The second one's texture was already handed to the filter when
    // it was added as a source, as checked above.
    firstInput.processData();
    int stride = 4;
    const auto* bytes = filter.readPixels (stride);
    ASSERT_NE (bytes, nullptr);

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            uint32_t actual = 0;
            // Copying the four bytes into an integer compares all channels at once without relying
            // on the alignment of the read buffer.
            std::memcpy (&actual, bytes + row * stride + column * 4, 4);
            // Traced for column 0, row 0: the sample falls on (0, 2) of the second image, index 6,
            // so red 120 and green 6. Column 2, row 1 falls on (1, 0), index 1, so red 20 and
            // green 1.
            EXPECT_EQ (actual, second.getPixel (row, 2 - column)) << column << ", " << row;
        }

    filter.freeReadBuffer();

    // Removing the first source (zero size on input 0) frees input 0 for the next source.
    firstInput.removeAllTargets();
    filter.setInputSize (gpuZeroSize(), 0);
    EXPECT_EQ (filter.getNextTextureIndex(), 0);

    firstInput.releaseGlResources();
    secondInput.releaseGlResources();
    filter.releaseGlResources();
}

TEST_F (SamplingFilters, TwoPassFiltersCacheBothProgramsAndStepEachPassItsOwnWay)
{
    SamplingTestTwoPass filter;
    filter.useProgramCache = true;
    ASSERT_TRUE (filter.initWithShaders (offsetFragment, offsetFragment));
    {
        const GPUContextScope context;
        // The first program is cached under the class name and the second under the same name with
        // a prefix, so the two never share an entry although their sources are equal here.
        EXPECT_EQ (ProgramCache::getInstance().getProgram ("SamplingTestTwoPass").get(), filter.getFilterProgram());
        EXPECT_EQ (ProgramCache::getInstance().getProgram ("secondProgramSamplingTestTwoPass").get(), filter.getSecondProgramObject());
    }

    // The first pass steps vertically by 1 / 100 = 0.01 and the second horizontally by 1 / 400 =
    // 0.0025. The other component of each stays 0.
    filter.setInputSize (gpuSize (400.0f, 100.0f), 0);
    EXPECT_EQ (filter.getFirstPassOffsets()[0], 0.0f);
    EXPECT_EQ (filter.getFirstPassOffsets()[1], 0.01f);
    EXPECT_EQ (filter.getSecondPassOffsets()[0], 0.0025f);
    EXPECT_EQ (filter.getSecondPassOffsets()[1], 0.0f);
    // These reads come before the rotated filter below is given its size. It is of the same class
    // and uses the cache too, so its offsets can land in the same programs.
    EXPECT_EQ (uniformValue (*filter.getFilterProgram(), "texelHeightOffset"), 0.01f);
    EXPECT_EQ (uniformValue (*filter.getSecondProgramObject(), "texelWidthOffset"), 0.0025f);

    // Rotation 1 swaps width and height: the first pass steps (1 / h, 0).
    SamplingTestTwoPass rotated;
    rotated.useProgramCache = true;
    rotated.initWithShaders (offsetFragment, offsetFragment);
    rotated.setInputRotation (1, 0);
    rotated.setInputSize (gpuSize (400.0f, 100.0f), 0);
    // The input is 400 x 100, so the horizontal step of 0.01 comes from the height of 100. Without
    // the swap it would be 0.0025.
    EXPECT_EQ (rotated.getFirstPassOffsets()[0], 0.01f);
    EXPECT_EQ (rotated.getFirstPassOffsets()[1], 0.0f);

    filter.releaseGlResources();
    rotated.releaseGlResources();
}

TEST_F (SamplingFilters, TwoPassReadBackAndTargetsSeeTheSecondPass)
{
    SxImageRgbaBytes image (3, 2);
    image.fill (argbBytes (20, 30, 40, 50));

    GPUImageTwoPassFilter filter;
    ASSERT_TRUE (filter.initWithShaders (addOneFragment, addTwoFragment));
    GPUImageFilter after;
    after.initWithFragmentShader (passthroughFragmentShaderSource);
    filter.addTarget (&after);
    // The wiring is checked before anything is drawn: a new target gets the second pass's texture
    // straight away, not the first's.
    EXPECT_EQ (after.getFirstInputTexture(), filter.getSecondOutputTexture());

    // The first stored byte goes 20, 21, 23 through the two passes and the other three stay as
    // they were. A read-back or a target that saw only the first pass would show 21.
    const std::vector<uint8_t> expected { 23, 30, 40, 50, 23, 30, 40, 50, 23, 30, 40, 50, 23, 30, 40, 50, 23, 30, 40, 50, 23, 30, 40, 50 };
    EXPECT_EQ (renderThrough (image, filter, filter), expected);
    EXPECT_EQ (renderThrough (image, filter, after), expected);
    after.releaseGlResources();
    filter.releaseGlResources();
}

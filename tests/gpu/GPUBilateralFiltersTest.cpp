// The bilateral programs and filters against CPU models of their rules
// (GPUBilateralReference.h), their settings as the programs receive them, and their
// behaviour on flat, noisy-edge and hostile input. The 676-tap programs are slow on
// llvmpipe: their images stay at most 64 x 48.

#include "filters/cimg/SxCImgBridge.h"
#include "gpu/filters/GPUImageBilateralFilters.h"
#include "gpu/graph/GPUImageTwoPassFilter.h"
#include "gpu/operations/GPUTilePass.h"
#include "gpu/shaders/GPUBilateralShaderSources.h"
#include "tests/gpu/GPUBilateralReference.h"
#include "tests/gpu/GPUTestSupport.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
namespace ref = bilateral_reference;
using Bytes = std::vector<uint8_t>;

// Renders small fixtures through the bilateral filters and compares the bytes with CPU models, or
// with properties that hold for a bilateral blur. The factories build an initialised filter with
// its settings, render draws one image through it, and ProgramCase pairs such a filter with the
// model of its whole pass sequence. Other tests read uniforms back from the programs, either
// straight after a setter or after a render, when they hold what the last pass drew with. Bytes
// are ordered alpha, red, green, blue, so offset 0 of a pixel is its alpha and 1 to 3 are its
// colours.
struct GpuBilateral : GpuTest
{
};

/** Smooth waves in every channel, alpha varying gently (for the alpha-guided program). */
SxImageRgbaBytes makeWaves (int width, int height)
{
    SxImageRgbaBytes image (width, height);

    // The amplitudes keep every channel inside a byte without clamping: alpha runs within 110 to
    // 230, red within 28 to 228, green within 38 to 218. Blue is a ramp that stays below 256 for
    // heights up to 67; at 48 x 40 its largest value is 40 + 146 + 39 = 225.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.getLinePointer (y)[x] = argbBytes ((uint32_t) (170 + 60 * std::sin (x * 0.21 + y * 0.07)), (uint32_t) (128 + 100 * std::sin (x * 0.3)),
                                                     (uint32_t) (128 + 90 * std::cos (y * 0.27 + x * 0.05)), (uint32_t) (40 + x * 150 / width + y));

    return image;
}

/** A step edge at the middle column, 60 left and 190 right in R, G and B, opaque, with
    seeded uniform noise of +-noise. */
SxImageRgbaBytes makeNoisyStep (int width, int height, int noise, uint32_t seed)
{
    SxImageRgbaBytes image (width, height);
    // A fixed seed makes the fixture repeatable with one standard library. The distribution's
    // algorithm is left to the library, so another one may give other noise; tests should compare
    // with measured values and not with stored bytes.
    std::mt19937 generator (seed);
    std::uniform_int_distribution<int> spread (-noise, noise);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int base = x < width / 2 ? 60 : 190;
            // Each call draws a new number, so the three channels get independent noise. C++
            // leaves the order in which the arguments below are evaluated open, so which draw
            // lands in which channel can depend on the compiler. With noise 24 the values span 36
            // to 84 and 166 to 214, and the clamp leaves them alone.
            const auto v = [&] { return (uint32_t) std::clamp (base + spread (generator), 0, 255); };
            image.getLinePointer (y)[x] = argbBytes (255, v(), v(), v());
        }

    return image;
}

/** Renders the image once through the filter. */
Bytes render (const SxImageRgbaBytes& image, GPUImageFilter& filter)
{
    return renderThrough (image, filter, filter);
}

// Reads a float uniform back from the linked program, which keeps its value between draws. A null
// program yields -1, a value that no expectation here accepts, so it shows up as a failed
// comparison and not as a crash.
float uniformValue (const GLProgram* program, const char* name)
{
    // The GL query below needs a current context, so the scope is taken before it and held until
    // the value has been read.
    const GPUContextScope context;
    GLfloat value = -1.0f;

    if (program != nullptr)
        glGetUniformfv (program->getProgramId(), program->getUniformIndex (name), &value);

    return value;
}

/** A test filter that runs the gaussian-kernel program (no class of the family does). */
struct GaussianBilateralProgramFilter : GPUImageTextureSamplingFilter
{
    void init() override { initWithShaders (bilateralVertexShaderSource, gaussianBilateralFragmentShaderSource); }
};

/** A filter and the model of what it renders, with the passes it takes. */
struct ProgramCase
{
    const char* name;
    // Called inside the test body, so that the filter and its GL objects are created under that
    // test's failure scope.
    std::function<std::unique_ptr<GPUImageFilter>()> make;
    // Must apply every pass the filter makes, since it is compared with the finished output and
    // not with a single render.
    std::function<ReferenceImage (const ReferenceImage&)> model;
    // Doubles as the tolerance in byte levels: each render rounds to bytes once, so GPU and model
    // may drift apart by one level per pass.
    int passes;
};

/** An initialised filter of the family with spread and range set. */
template <typename Filter>
std::unique_ptr<Filter> initialised (float blurMultiply, float rangeSigma)
{
    auto filter = std::make_unique<Filter>();
    filter->init();
    filter->setBlurMultiply (blurMultiply);
    filter->setRangeSigma (rangeSigma);
    return filter;
}

// The radius goes in as a float and is truncated by the setter: 3.6 acts as 3, which is why the
// matching model in programCases is given 3.
std::unique_ptr<GPUImageBilateralFilter> twoPass (float radius, float blurMultiply, float rangeSigma)
{
    auto filter = initialised<GPUImageBilateralFilter> (blurMultiply, rangeSigma);
    filter->setRadius (radius);
    return filter;
}

// Filter has to offer setPasses, as the single-pass family does; the two-pass filter takes a
// radius instead and has its own factory above.
template <typename Filter>
std::unique_ptr<Filter> singlePass (float blurMultiply, float rangeSigma, int passes)
{
    auto filter = initialised<Filter> (blurMultiply, rangeSigma);
    filter->setPasses (passes);
    return filter;
}

/** The repeats of the single-pass family: spreadOf (p) and rangeOf (p) per pass. */
ReferenceImage repeated (ReferenceImage image, int passes, const std::function<double (int)>& spreadOf, const std::function<double (int)>& rangeOf,
                         bool alphaGuided = false)
{
    // Each round feeds on the result of the one before. The pass index starts at 0, so the first
    // odd pass, the one a cartoon spread widens, is the second render.
    for (int p = 0; p < passes; ++p)
        image = alphaGuided ? ref::edgeProgram (image, spreadOf (p), rangeOf (p)) : ref::singlePassProgram (image, spreadOf (p), rangeOf (p));

    return image;
}

// The models restate the numbers each filter should draw with, independently of the setters. For 5
// Verazud passes the late phase starts at 5 / 2 = 2, so the spreads are 1, 1.25, 0.5, 0.5, 0.5 and
// the range drops from 0.905 to 0.4525 at the third pass. With 1 pass the division gives 0, yet
// nothing is halved, hence the separate one-pass case.
std::vector<ProgramCase> programCases()
{
    // The setting is mapped by 0.09 x setting + 0.005, so settings 1, 3 and 10 become 0.095, 0.275
    // and 0.905. The model lambdas copy these values because they are called after this function
    // has returned; capturing by reference would leave them dangling.
    const double rs1 = 1.0 * 0.09 + 0.005, rs3 = 3.0 * 0.09 + 0.005, rs10 = 10.0 * 0.09 + 0.005;
    // Adapts a fixed value to the per-pass signature that repeated expects, for filters whose
    // spread or range is the same in every pass.
    const auto constant = [] (double v) { return [v] (int) { return v; }; };

    return {
        { "two-pass radius 5", [] { return twoPass (5.0f, 1.0f, 1.0f); },
          [=] (const ReferenceImage& in) { return ref::twoPassProgram (ref::twoPassProgram (in, 0, 1, 5, 1, rs1), 1, 0, 5, 1, rs1); }, 2 },
        { "two-pass radius 3.6, spread 1.5", [] { return twoPass (3.6f, 1.5f, 3.0f); },
          [=] (const ReferenceImage& in) { return ref::twoPassProgram (ref::twoPassProgram (in, 0, 1, 3, 1.5, rs3), 1, 0, 3, 1.5, rs3); }, 2 },
        { "single pass", [] { return singlePass<GPUImageSinglePassBilateralFilter> (1.0f, 1.0f, 1); },
          [=] (const ReferenceImage& in) { return ref::singlePassProgram (in, 1, rs1); }, 1 },
        { "single pass, 2 passes, spread 0.5", [] { return singlePass<GPUImageSinglePassBilateralFilter> (0.5f, 3.0f, 2); },
          [=] (const ReferenceImage& in) { return repeated (in, 2, constant (0.5), constant (rs3)); }, 2 },
        { "edge", [] { return singlePass<GPUImageBilateralEdgeFilter> (1.0f, 1.0f, 1); },
          [=] (const ReferenceImage& in) { return ref::edgeProgram (in, 1, rs1); }, 1 },
        { "cartoon, 3 passes", [] { return singlePass<GPUImageCartoonBilateralFilter> (1.0f, 1.0f, 3); },
          [=] (const ReferenceImage& in) { return repeated (in, 3, [] (int p) { return p % 2 == 1 ? 1.25 : 1.0; }, constant (rs1)); }, 3 },
        { "verazud, 5 passes", [] { return singlePass<GPUImageVerazudBilateralFilter> (1.0f, 10.0f, 5); },
          [=] (const ReferenceImage& in)
          {
              return repeated (in, 5, [] (int p) { return p >= 2 ? 0.5 : (p % 2 == 1 ? 1.25 : 1.0); },
                               [=] (int p) { return p >= 2 ? rs10 * 0.5 : rs10; });
          }, 5 },
        { "verazud, 1 pass", [] { return singlePass<GPUImageVerazudBilateralFilter> (1.0f, 1.0f, 1); },
          [=] (const ReferenceImage& in) { return ref::singlePassProgram (in, 1, rs1); }, 1 },
        { "gaussian-kernel program", []
          {
              auto filter = std::make_unique<GaussianBilateralProgramFilter>();
              filter->init();
              return filter;
          },
          [] (const ReferenceImage& in) { return ref::gaussianProgram (in); }, 1 },
    };
}

} // namespace

TEST_F (GpuBilateral, ProgramsMatchTheirModelsWithinOneLevelPerPass)
{
    const auto image = makeWaves (40, 30);

    // The failure scope is made anew for each case, so an error is reported under the name of the
    // program that caused it.
    for (const auto& program : programCases())
    {
        SCOPED_TRACE (program.name);
        GLFailureScope failures;
        auto filter = program.make();
        EXPECT_TRUE (filter->isReady());
        // Computed once and used for both frames: a filter that carried its pass counter or a
        // changed spread over to the next frame would miss it the second time.
        const auto expected = program.model (ReferenceImage (image)).bytes();
        EXPECT_LE (maxByteDifference (render (image, *filter), expected), program.passes);

        // A second frame starts again at pass 0.
        EXPECT_LE (maxByteDifference (render (image, *filter), expected), program.passes);
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
        filter->releaseGlResources();
    }
}

TEST_F (GpuBilateral, TheModelsSeeTheDomainSigmaAndTheVerazudHalving)
{
    // The comparisons above would catch a program with another domain sigma or without
    // the late halving: the models differ by far more than their tolerance.
    const ReferenceImage image (makeWaves (40, 30));
    const double rs = 10.0 * 0.09 + 0.005;
    // Both renders of the two-pass model with the domain sigma left open. Radius 12 matters:
    // Gaussians of sigma 18 and 9 are hard to tell apart near the centre and separate towards the
    // rim of the window.
    const auto pass = [&] (double sigma) { return ref::twoPassProgram (ref::twoPassProgram (image, 0, 1, 12, 1, rs, sigma), 1, 0, 12, 1, rs, sigma); };

    GLFailureScope failures;
    auto two = twoPass (12.0f, 1.0f, 10.0f);
    const auto twoRendered = render (makeWaves (40, 30), *two);
    // The two bounds work as a pair. A program using 9 would land within 2 levels of the second
    // model and fail the lower bound of 4, while a correct one has to lie near the first model and
    // away from the second.
    EXPECT_LE (maxByteDifference (twoRendered, pass (18.0).bytes()), 2);
    EXPECT_GE (maxByteDifference (twoRendered, pass (9.0).bytes()), 4);
    two->releaseGlResources();

    auto single = singlePass<GPUImageSinglePassBilateralFilter> (1.0f, 10.0f, 1);
    const auto rendered = render (makeWaves (40, 30), *single);
    // One render, so the tolerance is 1 here against 2 above.
    EXPECT_LE (maxByteDifference (rendered, ref::singlePassProgram (image, 1, rs, 18.0).bytes()), 1);
    EXPECT_GE (maxByteDifference (rendered, ref::singlePassProgram (image, 1, rs, 9.0).bytes()), 4);
    single->releaseGlResources();

    const double rs10 = 10.0 * 0.09 + 0.005;
    // Models only, nothing is drawn. Both sequences agree in passes 0 and 1 and part from pass 2
    // on, where one has spread 0.5 and half the range and the other goes on with 1, 1.25, 1.
    const auto halved = repeated (image, 5, [] (int p) { return p >= 2 ? 0.5 : (p % 2 == 1 ? 1.25 : 1.0); }, [=] (int p) { return p >= 2 ? rs10 * 0.5 : rs10; });
    const auto cartoon = repeated (image, 5, [] (int p) { return p % 2 == 1 ? 1.25 : 1.0; }, [=] (int) { return rs10; });
    // The five-pass Verazud case is allowed 5 levels, so a gap of at least 6 proves that this
    // tolerance could not hide a missing halving.
    EXPECT_GE (maxByteDifference (halved.bytes(), cartoon.bytes()), 6);
}

TEST_F (GpuBilateral, RepeatsLeaveTheLastPassValuesInTheProgram)
{
    // What the last pass drew with: cartoon repeats spread odd passes by 1.25; Verazud
    // halves spread and range from passes / 2 on, and with one pass repeats nothing.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<GPUImageSinglePassBilateralFilter>()> make;
        // The uniform values expected after the render, not the settings passed to the factory.
        float spread, range;
    };

    const float rs = bilateralRangeSigmaUniform (2.0f);
    // Only the last pass index counts. Cartoon with 2 passes ends on index 1, so 2 x 1.25 = 2.5;
    // with 3 it ends on index 2 and is back at 2. Verazud with 2 passes starts halving at 2 / 2 =
    // 1, which is also its last pass, so it ends at 2 x 0.5 = 1 and the odd-pass factor does not
    // apply.
    const Case cases[] = {
        { "cartoon 2", [] { return singlePass<GPUImageCartoonBilateralFilter> (2.0f, 2.0f, 2); }, 2.5f, rs },
        { "cartoon 3", [] { return singlePass<GPUImageCartoonBilateralFilter> (2.0f, 2.0f, 3); }, 2.0f, rs },
        { "verazud 1", [] { return singlePass<GPUImageVerazudBilateralFilter> (2.0f, 2.0f, 1); }, 2.0f, rs },
        { "verazud 5", [] { return singlePass<GPUImageVerazudBilateralFilter> (2.0f, 2.0f, 5); }, 1.0f, rs * 0.5f },
        { "verazud 2", [] { return singlePass<GPUImageVerazudBilateralFilter> (2.0f, 2.0f, 2); }, 1.0f, rs * 0.5f },
        { "single 4", [] { return singlePass<GPUImageSinglePassBilateralFilter> (2.0f, 2.0f, 4); }, 2.0f, rs },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto filter = c.make();
        // The render has to come before the reads, because the per-pass values are set while
        // drawing; earlier the uniforms would hold what the setters sent. The image content plays
        // no part, so a tiny one will do.
        render (makeWaves (6, 5), *filter);
        EXPECT_FLOAT_EQ (uniformValue (filter->getFilterProgram(), "blurMultiply"), c.spread);
        EXPECT_FLOAT_EQ (uniformValue (filter->getFilterProgram(), "range_sigma"), c.range);
        filter->releaseGlResources();
    }
}

TEST_F (GpuBilateral, SettersSendTruncatedRadiusAndMappedRange)
{
    GLFailureScope failures;
    GPUImageBilateralFilter filter;
    filter.init();
    // Read before any setter has run, so these are the defaults that init itself must send to the
    // programs.
    EXPECT_EQ (uniformValue (filter.getFilterProgram(), "radius"), 5.0f);
    EXPECT_EQ (uniformValue (filter.getSecondProgramObject(), "blurMultiply"), 1.0f);
    // Never 0 before a setter: the range weights divide by it.
    EXPECT_FLOAT_EQ (uniformValue (filter.getFilterProgram(), "range_sigma"), 0.005f);

    filter.setRadius (7.9f);
    EXPECT_EQ (filter.getRadius(), 7);
    EXPECT_EQ (uniformValue (filter.getFilterProgram(), "radius"), 7.0f);
    // The two-pass filter draws with two program objects, each with its own uniforms. A setter
    // that reached only one of them would blur the two directions differently.
    EXPECT_EQ (uniformValue (filter.getSecondProgramObject(), "radius"), 7.0f);

    // Negative settings count as 0: -5 would otherwise map to -0.445, but 0.005 is sent. The pair
    // with 10 comes last, and the check after the refused infinity below relies on 10 being the
    // value kept.
    const std::pair<float, float> ranges[] = { { 1.0f, 0.095f }, { 0.0f, 0.005f }, { -5.0f, 0.005f }, { 10.0f, 0.905f } };

    for (const auto& [setting, sent] : ranges)
    {
        filter.setRangeSigma (setting);
        EXPECT_NEAR (uniformValue (filter.getFilterProgram(), "range_sigma"), sent, 1.0e-6f) << setting;
        EXPECT_NEAR (uniformValue (filter.getSecondProgramObject(), "range_sigma"), sent, 1.0e-6f) << setting;
    }

    filter.setBlurMultiply (2.5f);
    EXPECT_EQ (uniformValue (filter.getSecondProgramObject(), "blurMultiply"), 2.5f);
    // Has to stand before the refused values that follow, since the same scope is expected to have
    // recorded a failure after them.
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();

    // Not finite: refused and reported, the value kept; large radii and counts capped.
    filter.setRadius (std::numeric_limits<float>::quiet_NaN());
    filter.setRangeSigma (std::numeric_limits<float>::infinity());
    EXPECT_EQ (filter.getRadius(), 7);
    EXPECT_EQ (filter.getRangeSigma(), 10.0f);
    EXPECT_TRUE (failures.hasFailed());
    // Finite, so it is capped and not refused. The cap has to act before the conversion to int,
    // because converting a float of this size is undefined in C++.
    filter.setRadius (1.0e30f);
    EXPECT_EQ (filter.getRadius(), GPUBilateralSettings::maxRadius);
    filter.releaseGlResources();

    GPUImageSinglePassBilateralFilter single;
    single.init();
    single.setRadius (7.9f);
    single.setRangeSigma (1.0f);
    EXPECT_EQ (single.getRadius(), 7); // the programs declare "radius" but never read it
    EXPECT_NEAR (uniformValue (single.getFilterProgram(), "range_sigma"), 0.095f, 1.0e-6f);
    // Counts are limited at both ends: too large a number gives the family's maximum, and zero or
    // less has to end as one render, as -3 does here.
    single.setPasses (1000);
    EXPECT_EQ (single.getPasses(), GPUImageTwoPassFilter::maxRepeatedRenders);
    single.setPasses (-3);
    EXPECT_EQ (single.getPasses(), 1);
    single.releaseGlResources();
}

TEST_F (GpuBilateral, RadiusFiveReachesFiveTexelsEachWay)
{
    // A lone white pixel with a range so wide that only the window limits the spread.
    SxImageRgbaBytes image (21, 21);
    // Black but opaque, so any colour found away from the centre can only have come from the white
    // pixel. The pixel lies 10 texels from each border, twice the radius, which keeps edge
    // clamping out of the result.
    image.fill (argbBytes (255, 0, 0, 0));
    image.getLinePointer (10)[10] = argbBytes (255, 255, 255, 255);

    GLFailureScope failures;
    auto filter = twoPass (5.0f, 1.0f, 1000.0f);
    const auto out = render (image, *filter);
    ASSERT_EQ (out.size(), (size_t) 21 * 21 * 4);

    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
        {
            // Columns and rows 5 to 15 must be lit, and 4 and 16 must stay black. The corners are
            // the hardest: with equal weights, 255 / 11 is about 23 after the first pass and 23 /
            // 11 about 2 after the second, still above 0 once rounded. A much larger radius would
            // round the corners to 0 and break this check.
            const bool inside = std::abs (x - 10) <= 5 && std::abs (y - 10) <= 5;
            EXPECT_EQ (out[((size_t) y * 21 + (size_t) x) * 4 + 1] > 0, inside) << x << "," << y;
        }

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    filter->releaseGlResources();
}

TEST_F (GpuBilateral, FlatRegionsComeBackUnchangedAndTheEdgeProgramNeverBrightens)
{
    SxImageRgbaBytes flat (24, 18);
    // Alpha is deliberately below 255, which shows the difference between the programs: the four
    // filters in the list write opaque alpha, while the edge program hands 200 back.
    flat.fill (argbBytes (200, 30, 140, 220));
    const auto random = makeRandomImage (24, 18, 7);

    const std::function<std::unique_ptr<GPUImageFilter>()> makers[] = {
        [] { return twoPass (5.0f, 1.0f, 1.0f); },
        [] { return singlePass<GPUImageSinglePassBilateralFilter> (1.0f, 1.0f, 2); },
        [] { return singlePass<GPUImageCartoonBilateralFilter> (1.0f, 1.0f, 3); },
        [] { return singlePass<GPUImageVerazudBilateralFilter> (1.0f, 1.0f, 4); },
    };

    for (const auto& make : makers)
    {
        auto filter = make();
        const auto out = render (flat, *filter);
        ASSERT_EQ (out.size(), bytesOf (flat).size());

        // Equality is exact despite several passes: a weighted mean of equal values is that value
        // only if the weights are divided by their own sum, and any bias would add up from pass to
        // pass.
        for (size_t i = 0; i < out.size(); i += 4)
            ASSERT_EQ (Bytes (out.begin() + (long) i, out.begin() + (long) i + 4), (Bytes { 255, 30, 140, 220 })) << i;

        filter->releaseGlResources();
    }

    GLFailureScope failures;
    auto edge = singlePass<GPUImageBilateralEdgeFilter> (1.0f, 1.0f, 1);
    EXPECT_EQ (render (flat, *edge), bytesOf (flat));

    // Never brighter channel by channel, the alpha kept.
    const auto out = render (random, *edge);
    const auto in = bytesOf (random);
    ASSERT_EQ (out.size(), in.size());

    // Offset 0 of each pixel is alpha, which must match exactly; the colours may only stay or
    // fall. Random input gives pixels both brighter and darker than their surroundings, so both
    // outcomes occur.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (i % 4 == 0 ? out[i] == in[i] : out[i] <= in[i]) << i;

    // Where every neighbour is at least as bright, the pixel stays: a dark dot on white.
    SxImageRgbaBytes dot (24, 18);
    dot.fill (argbBytes (255, 250, 250, 250));
    // Alpha is 255 everywhere, so the guide does not set the dot apart from its neighbours. A
    // plain mean would pull it up towards 250, and only the rule against brightening keeps it at
    // 10, 20, 30.
    dot.getLinePointer (9)[12] = argbBytes (255, 10, 20, 30);
    const auto dotOut = render (dot, *edge);
    ASSERT_EQ (dotOut.size(), bytesOf (dot).size());
    EXPECT_EQ (Bytes (dotOut.begin() + (9 * 24 + 12) * 4, dotOut.begin() + (9 * 24 + 12) * 4 + 4), (Bytes { 255, 10, 20, 30 }));
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    edge->releaseGlResources();
}

TEST_F (GpuBilateral, NoisyStepKeepsItsStepAndLosesHalfItsNoise)
{
    constexpr int width = 64, height = 48, noise = 24;
    const auto image = makeNoisyStep (width, height, noise, 11);

    // The step (mean of the four columns right of the edge minus the four left of it) and
    // the noise (RMS distance from the clean level, away from the edge).
    const auto measure = [&] (const Bytes& bytes, double& step, double& rms)
    {
        double left = 0, right = 0, squares = 0;
        int count = 0;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 1; c < 4; ++c)
                {
                    const double v = bytes[((size_t) y * width + (size_t) x) * 4 + (size_t) c];

                    if (x >= width / 2 - 4 && x < width / 2)
                        left += v;
                    else if (x >= width / 2 && x < width / 2 + 4)
                        right += v;

                    // A separate test and not another branch, because columns 28, 29 and 35 count
                    // towards both figures. Columns 30 to 34 are left out of the noise: smoothing
                    // across the edge there would be counted as noise.
                    if (std::abs (x - width / 2) >= 3)
                    {
                        // Measured against the clean levels and not the mean of the output, so a
                        // shift in overall brightness raises the figure as well.
                        const double d = v - (x < width / 2 ? 60.0 : 190.0);
                        squares += d * d;
                        ++count;
                    }
                }

        step = (right - left) / (4.0 * height * 3);
        rms = std::sqrt (squares / count);
    };

    double step0, rms0;
    // The limits below are relative to the noisy input. Whole-number noise of +-24 has an RMS of
    // about sqrt (24 x 25 / 3) = 14.1, so a filter has to get to about 7 while keeping about 117
    // of the 130 step.
    measure (bytesOf (image), step0, rms0);

    // The fixture is one a bilateral blur handles: the CPU one keeps the step too.
    {
        // The CPU blur works in place, so it gets a copy; the GPU filters below need the noisy
        // original.
        auto cpu = image.clone();
        bilateralBlurRgbaCImg (*cpu, 3.0f, 40.0f, 100.0f, 1);
        double step, rms;
        measure (bytesOf (*cpu), step, rms);
        EXPECT_GE (step, 0.9 * step0);
        EXPECT_LE (rms, 0.5 * rms0);
    }

    // The edge filter is not in this list: it is guided by alpha, which is 255 all over this
    // fixture, so the step in the colours would mean nothing to its range weights.
    const std::pair<const char*, std::function<std::unique_ptr<GPUImageFilter>()>> filters[] = {
        { "two-pass", [] { return twoPass (5.0f, 1.0f, 1.0f); } },
        { "single pass", [] { return singlePass<GPUImageSinglePassBilateralFilter> (1.0f, 1.0f, 1); } },
        { "cartoon", [] { return singlePass<GPUImageCartoonBilateralFilter> (1.0f, 1.0f, 2); } },
        { "verazud", [] { return singlePass<GPUImageVerazudBilateralFilter> (1.0f, 1.0f, 3); } },
    };

    for (const auto& [name, make] : filters)
    {
        SCOPED_TRACE (name);
        GLFailureScope failures;
        auto filter = make();
        const auto out = render (image, *filter);
        ASSERT_EQ (out.size(), bytesOf (image).size());
        double step, rms;
        measure (out, step, rms);
        EXPECT_GE (step, 0.9 * step0);
        EXPECT_LE (rms, 0.5 * rms0);
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
        filter->releaseGlResources();
    }
}

TEST_F (GpuBilateral, WhereEveryWeightUnderflowsTheCentreIsKept)
{
    // A checkerboard: every 26 x 26 tap falls between texels and reads mid grey, half a
    // level from every centre, so at the smallest range every weight is 0.
    SxImageRgbaBytes board (16, 12);

    // Any point midway between four texels averages two white and two black ones, which is 0.5.
    // Every centre is 0 or 1, so the difference is 0.5, or 100 times the smallest range of 0.005,
    // and a Gaussian that far out is 0 in a float.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            board.getLinePointer (y)[x] = (x + y) % 2 == 0 ? argbBytes (255, 255, 255, 255) : argbBytes (255, 0, 0, 0);

    // The same pattern in alpha, which is what the edge program compares. The colours are
    // constant, so the check is that a zero sum of weights spoils neither them nor the alternating
    // alpha.
    SxImageRgbaBytes alphaBoard (16, 12);

    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            alphaBoard.getLinePointer (y)[x] = argbBytes ((x + y) % 2 == 0 ? 255 : 0, 100, 50, 25);

    GLFailureScope failures;
    // Setting 0 here and -10 below both end at the range of 0.005. Dividing by a weight sum of 0
    // would give no usable colour, so exact equality shows that the centre pixel is returned
    // instead.
    auto single = singlePass<GPUImageSinglePassBilateralFilter> (1.0f, 0.0f, 1);
    EXPECT_EQ (render (board, *single), bytesOf (board));
    auto edge = singlePass<GPUImageBilateralEdgeFilter> (1.0f, -10.0f, 1);
    EXPECT_EQ (render (alphaBoard, *edge), bytesOf (alphaBoard));
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    single->releaseGlResources();
    edge->releaseGlResources();
}

TEST_F (GpuBilateral, TargetsReceiveTheTextureOfTheLastPass)
{
    std::vector<std::string> log;

    for (int passes : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE (passes);
        GLFailureScope failures;
        auto filter = singlePass<GPUImageCartoonBilateralFilter> (1.0f, 1.0f, passes);
        RecordingTarget target (log, "t");
        // The target has to be attached before the render, because it records the texture it is
        // handed when the frame is passed on.
        filter->addTarget (&target);
        const auto image = makeWaves (12, 9);
        const auto out = render (image, *filter);
        // Repeated passes alternate between two textures, as a pass cannot read the one it is
        // drawing into. The first pass fills the output texture and the second the other, so odd
        // counts end in the output texture and even ones in the second. Handing over the wrong one
        // would show the result of the pass before.
        EXPECT_EQ (target.lastTexture, passes % 2 == 0 ? filter->getSecondTexture() : filter->getOutputTexture());
        EXPECT_EQ (out.size(), bytesOf (image).size());
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
        filter->releaseGlResources();
    }
}

TEST_F (GpuBilateral, TiledRunEqualsTheWholeImageAwayFromTileSeams)
{
    // The filter's reach (12.5 texels) fits the overlap, so tiles join without seams.
    const auto image = makeWaves (48, 40);
    GLFailureScope failures;
    // 26 taps one texel apart reach 12.5 texels to each side, below the 14 given to the tiled run.
    // A larger spread widens the reach: at 1.25 it would be about 15.6, and this test would then
    // need a larger overlap.
    auto filter = singlePass<GPUImageSinglePassBilateralFilter> (1.0f, 1.0f, 1);
    const auto whole = render (image, *filter);
    // The tiled run overwrites its image, so it works on a copy and the whole-image result comes
    // from the untouched original.
    auto tiled = image.clone();
    ASSERT_TRUE (runGpuFilterChainTiled (*tiled, filter.get(), filter.get(), 14.0f, 32));
    // One level is allowed because texture coordinates are computed for another image size in each
    // tile, which can tip a value to the other side of a rounding step.
    EXPECT_LE (maxByteDifference (bytesOf (*tiled), whole), 1);
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    filter->releaseGlResources();
}

TEST_F (GpuBilateral, HostileNumbersAndTinyImagesStayBoundedAndCompile)
{
    forEachHostileCase (60, [&] (const SxImageRgbaBytes& image, float value)
    {
        // Converting NaN, infinity or a huge float to int is undefined in C++, so the value is
        // checked and clamped first. The range still includes counts below 1, which setPasses has
        // to deal with; values that are not finite use 2 passes.
        const int passes = std::isfinite (value) ? (int) std::clamp (value, -100.0f, 100.0f) : 2;

        // Cached programs: compiling every filter anew would take most of the time.
        std::vector<std::unique_ptr<GPUImageFilter>> filters;
        auto two = std::make_unique<GPUImageBilateralFilter>();
        // Set before init, since that is where the program is obtained; afterwards the flag would
        // come too late to save a compilation.
        two->useProgramCache = true;
        two->init();
        two->setRadius (value);
        two->setBlurMultiply (value);
        two->setRangeSigma (value);
        // The move leaves two empty, so it has to follow the last setter.
        filters.push_back (std::move (two));

        // The casts give all four elements one type, without which the loop's list could not be
        // deduced. The loop sees base pointers, so the setters of the shared base class serve all
        // four filters.
        for (auto filter : { (GPUImageSinglePassBilateralFilter*) new GPUImageSinglePassBilateralFilter(), (GPUImageSinglePassBilateralFilter*) new GPUImageBilateralEdgeFilter(),
                             (GPUImageSinglePassBilateralFilter*) new GPUImageCartoonBilateralFilter(), (GPUImageSinglePassBilateralFilter*) new GPUImageVerazudBilateralFilter() })
        {
            // Ownership passes to the vector before the filter is used, so it is deleted with the
            // others at the end of the case.
            filters.emplace_back (filter);
            filter->useProgramCache = true;
            filter->init();
            filter->setRadius (value);
            filter->setBlurMultiply (value);
            filter->setRangeSigma (value);
            filter->setPasses (passes);
        }

        for (auto& filter : filters)
        {
            // Checked after the setters, so a hostile value must not have left a filter without a
            // usable program.
            EXPECT_TRUE (filter->isReady());
            // Each filter runs alone on the image, so one filter's output does not become the next
            // one's input.
            runEachTiled (image, { filter.get() });
        }
    });
}

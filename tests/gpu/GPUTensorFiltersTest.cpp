// The tensor pipeline (tensor image, its blur, the direction map) and the smoothing
// filters along a direction map, against CPU models of their documented encodings and
// walk (GPUTensorReference.h), and their behaviour on stripes, noise, edges and
// hostile input.

#include "core/image/SxPixelOps.h"
#include "gpu/filters/GPUImageTensorFilters.h"
#include "gpu/operations/GPUTilePass.h"
#include "tests/gpu/GPUTensorReference.h"
#include "gpu/shaders/GPUTensorShaderSources.h"
#include "tests/gpu/GPUTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
namespace ref = tensor_reference;
using ref::makeCircularMap;
using ref::makeColourWaves;
using Bytes = std::vector<uint8_t>;

// The fixture adds nothing to GpuTest: the tests share no filters, maps or images through it, and
// each one builds its own, so their order does not matter.
struct GpuTensors : GpuTest
{
};

constexpr double pi = 3.14159265358979;

/** Grey stripes along the angle (degrees, image axes: x right, y down) with the period,
    plus seeded grey noise of +-noise. */
SxImageRgbaBytes makeStripes (int width, int height, double angle, double period, int noise = 0, uint32_t seed = 3)
{
    SxImageRgbaBytes image (width, height);
    // A fixed seed makes the noise repeatable, so noise thresholds measured on these stripes do
    // not vary from run to run.
    std::mt19937 generator (seed);
    std::uniform_int_distribution<int> spread (-noise, noise);
    const double a = angle * pi / 180.0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The coordinate at right angles to the direction (cos a, sin a), so the grey value is
            // constant along the stripe. At 0 degrees it is y, which gives horizontal stripes; at
            // 90 degrees it is -x, which gives vertical ones.
            const double across = -x * std::sin (a) + y * std::cos (a);
            // The clean wave spans 48 to 208. Noise of 30 therefore stays within 18 to 238 and the
            // clamp does not bite; noise above 47 would start to be clipped and would no longer be
            // evenly spread.
            const int v = std::clamp ((int) std::lround (128 + 80 * std::sin (2 * pi * across / period)) + (noise > 0 ? spread (generator) : 0), 0, 255);
            image.getLinePointer (y)[x] = makePixel (255, (uint32_t) v, (uint32_t) v, (uint32_t) v);
        }

    return image;
}

/** A map of one direction (degrees) with coherence 1. */
SxImageRgbaBytes makeUniformMap (int width, int height, double angle)
{
    SxImageRgbaBytes map (width, height);
    const double f = angle * pi / 180.0;
    // The map stores the doubled angle, because a stripe direction has no sign: f and f + 180
    // degrees must give the same bytes. 0 degrees gives (255, 128) and 90 degrees gives (1, 128).
    // The factor 127 around 128 keeps both bytes in 1 to 255. The third byte is the coherence,
    // here full, and the fourth is unused and 0.
    map.fill (makePixel ((uint32_t) std::lround (128 + 127 * std::cos (2 * f)), (uint32_t) std::lround (128 + 127 * std::sin (2 * f)), 255, 0));
    return map;
}

/** The tensor chain over the image (GetTensors -> BlurTensors -> GetTensorsAngle). */
struct TensorChain
{
    // Only the links made here join the stages, so a render that enters at tensors reaches angle
    // through blur. The addresses handed over are those of sibling members, so a chain is used
    // where it was built and not copied.
    explicit TensorChain (int blurPasses, float spread = 1.0f)
    {
        tensors.init();
        blur.init();
        blur.setPasses (blurPasses);
        blur.setBlurSpread (spread);
        angle.init();
        tensors.addTarget (&blur);
        blur.addTarget (&angle);
    }

    // Releasing in the destructor also covers tests that leave early through a failed ASSERT. The
    // chain has to be a local of the test body, so that this runs while the fixture's GL context
    // still exists.
    ~TensorChain()
    {
        tensors.releaseGlResources();
        blur.releaseGlResources();
        angle.releaseGlResources();
    }

    SxImageRgbaBytes mapOf (const SxImageRgbaBytes& image)
    {
        // Names only the two ends of the chain; the blur between them runs because tensors targets
        // it. One chain can be used for images of different sizes in turn.
        const auto bytes = renderThrough (image, tensors, angle);
        SxImageRgbaBytes map (image.width, image.height);

        // A render of an unexpected size is not copied, which keeps memcpy inside both buffers.
        // Nothing is reported here, so a failed render shows up only in the caller's checks of the
        // map's contents.
        if (bytes.size() == (size_t) image.width * (size_t) image.height * 4)
            std::memcpy (map.pixels, bytes.data(), bytes.size());

        return map;
    }

    // The tiled test bypasses mapOf and passes tensors and angle itself as the first and last
    // stage.
    GPUImageGetTensors tensors;
    GPUImageBlurTensors blur;
    GPUImageGetTensorsAngle angle;
};

SxImageRgbaBytes fromBytes (const Bytes& bytes, int width, int height)
{
    // Turns the rendered bytes of one stage into the input image of the next. As in mapOf, bytes
    // of the wrong size are dropped without a report.
    SxImageRgbaBytes image (width, height);

    if (bytes.size() == (size_t) width * (size_t) height * 4)
        std::memcpy (image.pixels, bytes.data(), bytes.size());

    return image;
}

Bytes smoothThrough (GPUImageTensorFlowFilter& filter, const SxImageRgbaBytes& image)
{
    // A smoothing filter stands alone, so it is both the first and the last of the chain.
    return renderThrough (image, filter, filter);
}

/** RMS of the R bytes' distance from the clean image, margin pixels from the edges. */
double noiseOf (const Bytes& bytes, const SxImageRgbaBytes& clean, int margin)
{
    // The bytes are indexed by the clean image's dimensions without a check, so callers make sure
    // first that both have the same size.
    const auto reference = bytesOf (clean);
    double squares = 0;
    int count = 0;

    for (int y = margin; y < clean.height - margin; ++y)
        for (int x = margin; x < clean.width - margin; ++x)
        {
            // Byte 0 of a pixel is alpha and byte 1 is R. One channel is enough because the
            // stripes are grey.
            const size_t i = ((size_t) y * (size_t) clean.width + (size_t) x) * 4 + 1;
            const double d = (double) bytes[i] - reference[i];
            squares += d * d;
            ++count;
        }

    // The margin must leave at least one pixel, so width and height have to exceed twice the
    // margin; otherwise this divides 0 by 0 and gives NaN, which fails any comparison.
    return std::sqrt (squares / count);
}

/** Mean R where the clean image is bright minus where it is dark. */
double contrastOf (const Bytes& bytes, const SxImageRgbaBytes& clean, int margin)
{
    // Pixels are sorted into bright and dark by the clean image and not by the measured one, so
    // the two groups hold the same positions whichever picture is measured, and noise cannot move
    // a pixel across.
    const auto reference = bytesOf (clean);
    double high = 0, low = 0;
    int highs = 0, lows = 0;

    for (int y = margin; y < clean.height - margin; ++y)
        for (int x = margin; x < clean.width - margin; ++x)
        {
            const size_t i = ((size_t) y * (size_t) clean.width + (size_t) x) * 4 + 1;
            (reference[i] >= 128 ? high : low) += bytes[i];
            ++(reference[i] >= 128 ? highs : lows);
        }

    // Both groups must have pixels. The clean stripes, a sine of 80 around 128, average about 51
    // above and 51 below the middle, so their contrast is roughly 100.
    return high / highs - low / lows;
}

} // namespace

TEST_F (GpuTensors, ProgramTextsCarryTheBoundedLengthAndScale)
{
    // Lengths are cut to whole steps and held in 1 to 64: 7.9 becomes 7, 0.3 would be 0 and
    // becomes 1, 1.0e9 becomes 64. Scales are held in 0 to 64 and written with two decimals, so -3
    // becomes 0.00.
    const std::tuple<float, float, const char*, const char*> cases[] = {
        { 7.9f, 0.5f, "k <= 7;", "vec2(0.50)" }, { 0.3f, 1.0f, "k <= 1;", "vec2(1.00)" }, { 12.7f, 2.0f, "k <= 12;", "vec2(2.00)" },
        { -5.0f, -3.0f, "k <= 1;", "vec2(0.00)" }, { 1.0e9f, 1.0e9f, "k <= 64;", "vec2(64.00)" },
    };

    for (const auto& [length, scale, lengthText, scaleText] : cases)
    {
        // The length and scale are written into the shader text in place of the placeholders, so
        // they are fixed once the program is compiled. Checking the text needs no rendering.
        const auto text = GPUImageTensorFlowFilter::programText (anisotropicSmoothFragmentShaderSource, length, scale);
        EXPECT_TRUE (text.contains (lengthText)) << length;
        EXPECT_TRUE (text.contains (scaleText)) << scale;
        // A placeholder left in the text would not compile as GLSL, so both must be gone whatever
        // the numbers were.
        EXPECT_FALSE (text.contains ("HARD_CODED_LENGTH") || text.contains ("DOC_SCALE"));
    }

    GLFailureScope failures;
    const auto map = makeUniformMap (8, 6, 0.0);
    GPUImageEdgeFlow flow;
    // The same bound must reach the filter object: 7.9 reads back as 7 from getLength, in step
    // with the loop limit in the text.
    EXPECT_TRUE (flow.initWithTensorImage (&map, 7.9f, 2, 0.5f));
    EXPECT_EQ (flow.getLength(), 7);
    EXPECT_EQ (flow.getPassCount(), 2);
    EXPECT_TRUE (flow.isReady());
    flow.releaseGlResources();
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();

    // Finite numbers out of range are clamped, but NaN and infinity are refused: init returns
    // false and the filter stays not ready. One pair breaks the length and the other the scale, so
    // each is checked on its own.
    for (const auto& [length, scale] : { std::pair { NAN, 1.0f }, std::pair { 3.0f, INFINITY } })
    {
        GPUImageAnisotropicSmooth smooth;
        EXPECT_FALSE (smooth.initWithTensorImage (&map, length, scale));
        EXPECT_FALSE (smooth.isReady());
        smooth.releaseGlResources();
    }
}

TEST_F (GpuTensors, TensorStagesMatchTheirModels)
{
    const auto image = makeColourWaves (40, 30);
    GLFailureScope failures;

    GPUImageGetTensors tensors;
    tensors.init();
    const auto tensorBytes = renderThrough (image, tensors, tensors);
    const auto tensorModel = ref::getTensors (ReferenceImage (image));
    EXPECT_LE (maxByteDifference (tensorBytes, tensorModel.bytes()), 1);

    // The later stages get the GPU's own tensor bytes, and so do their models. Each comparison
    // then measures one stage alone, without the rounding of the stage before it.
    const auto tensorImage = fromBytes (tensorBytes, 40, 30);

    for (const auto& [passes, spread] : { std::pair { 1, 1.0f }, std::pair { 2, 1.5f } })
    {
        // A pass is a row render and a column render, each rounded to bytes, so the allowed
        // difference grows by 2 per pass: 2 for one pass, 4 for two. The second case also widens
        // the spread to 1.5.
        GPUImageBlurTensors blur;
        blur.init();
        blur.setPasses (passes);
        blur.setBlurSpread (spread);
        EXPECT_LE (maxByteDifference (renderThrough (tensorImage, blur, blur), referenceTwoPass (ReferenceImage (tensorImage), ref::binomialTaps (spread), false, passes).bytes()),
                   2 * passes);
        blur.releaseGlResources();
    }

    GPUImageGetTensorsAngle angle;
    angle.init();
    // The coherence is a ratio of two small averages: the texture unit's fixed-point
    // weights, a fraction of a level, can move it by two.
    EXPECT_LE (maxByteDifference (renderThrough (tensorImage, angle, angle), ref::getTensorsAngle (ReferenceImage (tensorImage)).bytes()), 2);

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    tensors.releaseGlResources();
    angle.releaseGlResources();
}

TEST_F (GpuTensors, BlurTensorsSpreadsAnImpulseIntoTheBinomialKernelAndZeroPassesRenderOnce)
{
    SxImageRgbaBytes impulse (15, 15);
    impulse.clear();
    // The impulse sits in the middle, 7 texels from each edge, so the kernel's reach of 3 never
    // touches the border and edge handling plays no part.
    impulse.getLinePointer (7)[7] = makePixel (255, 255, 255, 255);
    GLFailureScope failures;

    GPUImageBlurTensors blur;
    blur.init();
    // Rendered with the default pass count; the result is kept as the reference for zero passes
    // below.
    const auto once = renderThrough (impulse, blur, blur);
    ASSERT_EQ (once.size(), (size_t) 15 * 15 * 4);

    // Row and column through the impulse: round (round (255 x 20/64) x k / 64 x 64) ..
    const int kernel[] = { 1, 6, 15, 20, 15, 6, 1 };
    // 255 x 20 / 64 = 79.7, stored as 80 between the two renders. The second render works on that
    // rounded byte, so the model rounds twice as well.
    const int centre = (int) std::lround (255.0 * 20 / 64);

    for (int i = -7; i <= 7; ++i)
    {
        // The kernel sums to 64. From the centre outwards the values are 25, 19, 8 and 1 (80 x 20,
        // 15, 6 and 1, over 64), then 0 from a distance of 4 on.
        const int expected = std::abs (i) <= 3 ? (int) std::lround (centre * kernel[i + 3] / 64.0) : 0;
        EXPECT_NEAR (once[((size_t) 7 * 15 + (size_t) (7 + i)) * 4 + 1], expected, 1) << i;
        // The column is compared with the row and not with the model: both axes must use the same
        // taps, though their rounding may differ by a level.
        EXPECT_NEAR (once[((size_t) (7 + i) * 15 + 7) * 4 + 1], once[((size_t) 7 * 15 + (size_t) (7 + i)) * 4 + 1], 1) << i;
    }

    // Zero passes must still produce an image, and exactly the bytes of the first render, so a
    // count of 0 does not skip the filter.
    blur.setPasses (0);
    EXPECT_EQ (renderThrough (impulse, blur, blur), once);
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    blur.releaseGlResources();
}

TEST_F (GpuTensors, StripesGiveTheirTangentAndFlatGivesNoDirection)
{
    constexpr int width = 48, height = 40, margin = 6;
    GLFailureScope failures;
    // With one pass a map pixel depends on texels up to 1 + 3 = 4 away. The margin of 6 therefore
    // keeps the image borders out of the measured pixels.
    TensorChain chain (1);

    for (const double angle : { 0.0, 30.0, 90.0, 135.0 })
    {
        SCOPED_TRACE (angle);
        const auto map = chain.mapOf (makeStripes (width, height, angle, 12.0));
        double worst = 0, lowestCoherence = 1;

        for (int y = margin; y < height - margin; ++y)
            for (int x = margin; x < width - margin; ++x)
            {
                const auto* t = reinterpret_cast<const uint8_t*> (&map.getLinePointer (y)[x]);
                // Halving undoes the doubled angle. The result lies in -90 to 90 degrees, so
                // stripes at 135 come back as -45.
                const double found = 0.5 * std::atan2 ((t[1] - 128.0), (t[0] - 128.0)) * 180.0 / pi;
                // Folds the difference so that directions 180 degrees apart count as equal. Found
                // -45 against 135: 180 + 90 = 270, modulo 180 is 90, minus 90 is 0. Found -89
                // against 90: 179 + 90 = 269, modulo 180 is 89, minus 90 is -1, an error of 1
                // degree.
                const double error = std::fmod (std::abs (found - angle) + 90.0, 180.0) - 90.0;
                worst = std::max (worst, std::abs (error));
                lowestCoherence = std::min (lowestCoherence, t[2] / 255.0);
            }

        EXPECT_LE (worst, 3.0);
        EXPECT_GE (lowestCoherence, 0.9);
    }

    SxImageRgbaBytes flat (20, 16);
    flat.fill (makePixel (255, 90, 140, 200));
    const auto flatMap = bytesOf (chain.mapOf (flat));

    // Without any gradient there is no direction: both angle bytes sit at their zero point of 128
    // and the coherence is 0. The match is exact, since any other value would claim a direction on
    // a flat area.
    for (size_t i = 0; i < flatMap.size(); i += 4)
        ASSERT_EQ (Bytes (flatMap.begin() + (long) i, flatMap.begin() + (long) i + 4), (Bytes { 128, 128, 0, 0 })) << i;

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
}

TEST_F (GpuTensors, SmoothingFiltersMatchTheWalkModel)
{
    constexpr int width = 40, height = 30;
    const auto image = makeColourWaves (width, height);
    const auto map = makeCircularMap (width, height);
    const ReferenceImage in (image), mapModel (map);
    GLFailureScope failures;

    GPUImageAnisotropicSmooth smooth;
    smooth.initWithTensorImage (&map, 5.0f, 1.0f);
    EXPECT_LE (maxByteDifference (smoothThrough (smooth, image), ref::flowPass (in, mapModel, 5, 1.0, ref::FlowKind::smooth).bytes()), 1);

    GPUImageEdgeFlow flow;
    flow.initWithTensorImage (&map, 4.0f, 2, 1.5f);
    // The filter was given two passes, so the model feeds its own result in again, with the same
    // map both times. The tolerance of 2 allows one level of rounding per pass.
    const auto flowModel = ref::flowPass (ref::flowPass (in, mapModel, 4, 1.5, ref::FlowKind::edgeFlow), mapModel, 4, 1.5, ref::FlowKind::edgeFlow);
    EXPECT_LE (maxByteDifference (smoothThrough (flow, image), flowModel.bytes()), 2);

    // The edge-aware walk in texels of a half-size tensor map, across a grey edge map.
    SxImageRgbaBytes halfMap (width / 2, height / 2);
    halfMap.copyPixelsFrom (makeCircularMap (width / 2, height / 2));
    SxImageAlphaByte edgeMap (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            edgeMap.getLinePointer (y)[x] = (uint8_t) (x < width / 2 ? 40 : 200);

    GPUImageEdgeFlowEdgeAware aware;
    aware.initWithTensorImage (&halfMap, &edgeMap, 4.0f, 0.3f, 1.0f);
    // The model samples four-channel images, so the grey edge map is expanded first; the weight
    // below then reads channel 1, R.
    SxImageRgbaBytes edgeImage (width, height);
    edgeImage.copyFromAlphaByte (edgeMap);
    const ReferenceImage edges (edgeImage);
    // The step is measured in texels of the tensor map. A 20 x 15 map over a 40 x 30 image makes
    // one texel 2 pixels wide and high, so the filter's scale of 1.0 becomes 2.0 on each axis in
    // the model.
    const auto awareModel = ref::flowPass (in, ReferenceImage (halfMap), 4, 2.0, 2.0, ref::FlowKind::edgeFlow,
                                           [&] (double cx, double cy, double px, double py)
                                           {
                                               double a[4], b[4];
                                               edges.sample (px, py, a);
                                               edges.sample (cx, cy, b);
                                               // The edge value at the walked point is compared
                                               // with that at the centre, not with the previous
                                               // step. On the same side of the step at x = 20 the
                                               // difference is 0 and the weight is 1; across it the
                                               // weight falls.
                                               const double e = a[1] - b[1];
                                               return std::exp (-(e * e) / (2.0 * 0.3 * 0.3));
                                           });
    EXPECT_LE (maxByteDifference (smoothThrough (aware, image), awareModel.bytes()), 1);

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    smooth.releaseGlResources();
    flow.releaseGlResources();
    aware.releaseGlResources();
}

TEST_F (GpuTensors, NoisyStripesLoseHalfTheirNoiseAndKeepTheirContrast)
{
    constexpr int width = 64, height = 48, margin = 8;
    const auto clean = makeStripes (width, height, 30.0, 16.0);
    // Same angle and period as the clean picture, so the two differ by the noise alone and the
    // clean one can serve as the truth.
    const auto noisy = makeStripes (width, height, 30.0, 16.0, 30, 5);
    GLFailureScope failures;
    TensorChain chain (3);
    // The map comes from the noisy picture, so the directions have to survive the noise too; the
    // chain blurs three times for that.
    const auto map = chain.mapOf (noisy);

    // The baseline is measured and not assumed. Even noise over -30 to 30 has an RMS of about
    // 17.6, so the filtered result has to come down to about 8.8.
    const double noise0 = noiseOf (bytesOf (noisy), clean, margin), contrast0 = contrastOf (bytesOf (clean), clean, margin);

    GPUImageAnisotropicSmooth smooth;
    smooth.initWithTensorImage (&map, 8.0f, 1.0f);
    GPUImageEdgeFlow flow;
    flow.initWithTensorImage (&map, 8.0f, 1, 1.0f);

    for (GPUImageTensorFlowFilter* filter : { (GPUImageTensorFlowFilter*) &smooth, (GPUImageTensorFlowFilter*) &flow })
    {
        const auto out = smoothThrough (*filter, noisy);
        // The size is asserted first because noiseOf and contrastOf index the bytes unchecked.
        ASSERT_EQ (out.size(), bytesOf (noisy).size());
        EXPECT_LE (noiseOf (out, clean, margin), 0.5 * noise0);
        EXPECT_GE (contrastOf (out, clean, margin), 0.9 * contrast0);
        filter->releaseGlResources();
    }

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
}

TEST_F (GpuTensors, FlatStaysFlatAndDocScaleTwoReachesTwiceAsFar)
{
    GLFailureScope failures;
    SxImageRgbaBytes flat (24, 18);
    flat.fill (makePixel (230, 90, 140, 200));
    TensorChain chain (1);
    const auto flatMap = chain.mapOf (flat);

    GPUImageAnisotropicSmooth smooth;
    smooth.initWithTensorImage (&flatMap, 6.0f, 1.0f);
    // With no direction in the map and equal pixels all around, the weighted average must return
    // the input exactly, alpha of 230 included. A weight sum that is not normalised would show
    // here.
    EXPECT_EQ (smoothThrough (smooth, flat), bytesOf (flat));
    smooth.releaseGlResources();

    // A lone bright pixel, a horizontal map: the spread ends length x scale texels away.
    SxImageRgbaBytes dot (41, 5);
    dot.fill (makePixel (255, 0, 0, 0));
    dot.getLinePointer (2)[20] = makePixel (255, 255, 255, 255);
    const auto horizontal = makeUniformMap (41, 5, 0.0);

    // The walk goes 4 steps of 1 or 2 texels, so the light should end 4 or 8 columns from x = 20.
    // The 20 columns on either side leave room for both.
    for (const float scale : { 1.0f, 2.0f })
    {
        GPUImageAnisotropicSmooth reach;
        reach.initWithTensorImage (&horizontal, 4.0f, scale);
        const auto out = smoothThrough (reach, dot);
        ASSERT_EQ (out.size(), (size_t) 41 * 5 * 4);
        int furthest = 0;

        for (int x = 0; x < 41; ++x)
            if (out[((size_t) 2 * 41 + (size_t) x) * 4 + 1] > 0)
                furthest = std::max (furthest, std::abs (x - 20));

        // Equality checks both directions: the walk must not go too far, and its last step must
        // still weigh enough to leave at least one level.
        EXPECT_EQ (furthest, (int) (4 * scale)) << scale;
        reach.releaseGlResources();
    }

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
}

TEST_F (GpuTensors, EdgeAwareSigmasDifferOnlyNearTheEdgeMapsEdges)
{
    constexpr int width = 48, height = 20, edgeColumn = 24, length = 4;
    const auto image = makeColourWaves (width, height);
    const auto map = makeUniformMap (width, height, 0.0);
    SxImageAlphaByte edgeMap (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            edgeMap.getLinePointer (y)[x] = (uint8_t) (x == edgeColumn ? 255 : 0);

    GLFailureScope failures;
    GPUImageEdgeFlowEdgeAware narrow, wide;
    // The two filters differ only in the edge sigma. A small one makes the edge column count
    // strongly, a large one nearly ignores it.
    narrow.initWithTensorImage (&map, &edgeMap, (float) length, 0.05f, 1.0f);
    wide.initWithTensorImage (&map, &edgeMap, (float) length, 10.0f, 1.0f);
    const auto a = smoothThrough (narrow, image), b = smoothThrough (wide, image);
    ASSERT_EQ (a.size(), b.size());
    int differingNear = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const size_t i = ((size_t) y * width + (size_t) x) * 4 + (size_t) c;

                // A horizontal walk of 4 steps from x = 18 ends at 22 and never meets column 24,
                // so the sigma cannot matter there and the bytes must be identical. The extra
                // column allows for interpolation between neighbouring texels.
                if (std::abs (x - edgeColumn) > length + 1)
                    ASSERT_EQ (a[i], b[i]) << x << "," << y;
                else if (a[i] != b[i])
                    ++differingNear;
            }

    // Without this the test would also pass for a filter that ignores its edge map, since both
    // results would then be equal everywhere.
    EXPECT_GT (differingNear, 0);
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    narrow.releaseGlResources();
    wide.releaseGlResources();
}

TEST_F (GpuTensors, TiledTensorChainEqualsTheWholeImage)
{
    const auto image = makeColourWaves (70, 50);

    for (const int passes : { 1, 2 })
    {
        SCOPED_TRACE (passes);
        GLFailureScope failures;
        TensorChain chain (passes);
        const auto whole = bytesOf (chain.mapOf (image));
        // The tiled run replaces its image, so it works on a clone. The overlap it is given comes
        // to 5 texels for one pass and 8 for two, one more than the summed reach; too small an
        // overlap would show as seams against the whole render.
        auto tiled = image.clone();
        // Reach: 1 texel for the differences and 3 per blur pass and axis.
        ASSERT_TRUE (runGpuFilterChainTiled (*tiled, &chain.tensors, &chain.angle, (float) (1 + 3 * passes + 1), 32));
        EXPECT_LE (maxByteDifference (bytesOf (*tiled), whole), 1);
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    }
}

TEST_F (GpuTensors, TwoSmoothingFiltersOfOtherLengthsEachKeepTheirOwnProgram)
{
    const auto image = makeColourWaves (32, 24);
    const auto map = makeCircularMap (32, 24);
    GLFailureScope failures;

    // Both filters are set up before either renders. If the class kept a single program for all
    // its objects, the later length of 9 would replace the 3 baked into the first one's text.
    GPUImageAnisotropicSmooth shortWalk, longWalk;
    shortWalk.initWithTensorImage (&map, 3.0f, 1.0f);
    longWalk.initWithTensorImage (&map, 9.0f, 1.0f);
    const auto shortResult = smoothThrough (shortWalk, image);
    const auto longResult = smoothThrough (longWalk, image);
    const ReferenceImage in (image), mapModel (map);

    EXPECT_LE (maxByteDifference (shortResult, ref::flowPass (in, mapModel, 3, 1.0, ref::FlowKind::smooth).bytes()), 1);
    EXPECT_LE (maxByteDifference (longResult, ref::flowPass (in, mapModel, 9, 1.0, ref::FlowKind::smooth).bytes()), 1);
    // Runs the short filter again after the long one, to show that rendering with another length
    // leaves its program alone.
    EXPECT_EQ (smoothThrough (shortWalk, image), shortResult);
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    shortWalk.releaseGlResources();
    longWalk.releaseGlResources();
}

TEST_F (GpuTensors, MissingImagesLeaveTheFilterNotReadyAndTheImageKept)
{
    const auto image = makeColourWaves (12, 10);
    const auto map = makeUniformMap (12, 10, 0.0);
    const SxImageRgbaBytes emptyMap (0, 0);
    const SxImageAlphaByte noEdges;

    GPUImageAnisotropicSmooth noTensor;
    // The result of init is not looked at here; the helper below checks that the filter is not
    // ready and that the image is kept.
    noTensor.initWithTensorImage (nullptr, 3.0f, 1.0f);
    GPUImageEdgeFlow emptyTensor;
    emptyTensor.initWithTensorImage (&emptyMap, 3.0f, 1, 1.0f);
    GPUImageEdgeFlowEdgeAware noEdgeMap;
    // The tensor map is valid in this case, so only the empty edge map can be the cause of the
    // refusal.
    noEdgeMap.initWithTensorImage (&map, &noEdges, 3.0f, 0.2f, 1.0f);

    expectNotReadyAndImageKept (noTensor, image);
    expectNotReadyAndImageKept (emptyTensor, image);
    expectNotReadyAndImageKept (noEdgeMap, image);
}

TEST_F (GpuTensors, HostileNumbersAndTinyImagesStayBoundedAndCompile)
{
    forEachHostileCase (60, [&] (const SxImageRgbaBytes& image, float value)
    {
        // Test images may have a side of 0. The maps are at least 1 x 1, so what is tried is the
        // numbers and the image size, not an empty map.
        const auto map = makeUniformMap (std::max (image.width, 1), std::max (image.height, 1), 30.0);
        SxImageAlphaByte edges (std::max (image.width, 1), std::max (image.height, 1));

        for (int y = 0; y < edges.height; ++y)
            for (int x = 0; x < edges.width; ++x)
                edges.getLinePointer (y)[x] = 7;
        // Converting NaN, infinity or a float beyond int's range to int is undefined in C++, so
        // the value is tested and clamped before the cast. Non-finite values use 2 passes.
        const int passes = std::isfinite (value) ? (int) std::clamp (value, -100.0f, 100.0f) : 2;

        GPUImageBlurTensors blur;
        blur.init();
        blur.setBlurSpread (value);
        blur.setPasses (passes);
        GPUImageAnisotropicSmooth smooth;
        // init may refuse the value, and its result is ignored on purpose: the filter is run below
        // either way, ready or not.
        smooth.initWithTensorImage (&map, value, value);
        smooth.setPassCount (passes);
        GPUImageEdgeFlow flow;
        flow.initWithTensorImage (&map, value, passes, value);
        GPUImageEdgeFlowEdgeAware aware;
        aware.initWithTensorImage (&map, &edges, value, value, value);

        runEachTiled (image, { &blur, &smooth, &flow, &aware });

    });
}

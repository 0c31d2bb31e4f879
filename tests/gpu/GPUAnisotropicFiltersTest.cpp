// The line-integral filters that sweep a tensor field's directions: the direction image,
// the compiled walk bound, both filters against a CPU model of their programs and beside
// the landed CPU line-integral smoothing, and their failure behaviour.

#include "core/image/SxPixelOps.h"
#include "filters/cimg/SxLineIntegral.h"
#include "gpu/filters/GPUImageAnisotropic.h"
#include "gpu/operations/GPUTilePass.h"
#include "gpu/shaders/GPUAnisotropicShaderSources.h"
#include "tests/gpu/GPUAnisotropicReference.h"
#include "tests/gpu/GPUTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace anisotropic_reference;
using Bytes = std::vector<uint8_t>;

struct GpuAnisotropic : GpuTest
{
};

double meanDifference (const Bytes& a, const Bytes& b)
{
    // Bytes cannot differ by more than 255, so 1000 makes a missing or wrongly sized result fail
    // the limits used here instead of passing as a perfect match.
    if (a.size() != b.size() || a.empty())
        return 1000.0;

    double total = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        total += std::abs ((int) a[i] - (int) b[i]);

    return total / (double) a.size();
}

/** Renders the sweep over a transparent black start with the source set. */
Bytes renderSweep (GPUImageAnisotropic& filter, const SxImageRgbaBytes& source)
{
    SxImageRgbaBytes start (source.width, source.height);
    // The sweep's passes add to what is already there, so a cleared start leaves just the sweep's
    // own contribution to compare.
    start.clear();
    // The source has to be set before rendering; without it the filter is not ready and draws
    // nothing.
    filter.setSource (source.pixels, source.width, source.height);
    return renderThrough (start, filter, filter);
}

/** Records the angles the sweep asks directions for. */
struct RecordingAnisotropic : GPUImageAnisotropic
{
    // Notes the angle and then hands over to the base class, so the sweep still renders with real
    // direction images.
    std::unique_ptr<SxImageRgbaBytes> makeRotatedTensorImage (float angle) const override
    {
        angles.push_back (angle);
        return GPUImageAnisotropic::makeRotatedTensorImage (angle);
    }

    // Mutable because the overridden method is const.
    mutable std::vector<float> angles;
};

} // namespace

TEST_F (GpuAnisotropic, DirectionImageBytesFollowTheirFormula)
{
    SxImageRgbaFloat field (4, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Components 1, 2 and 3 hold the tensor and component 0 must be ignored, which the second
    // entry tests with a 9. The others cover zero, NaN, very small, negative and very large
    // tensors.
    const SxRgbaFloatPixel tensors[] = { { { 0, 0, 0, 0 } }, { { 9, 1, 0, 0 } }, { { 0, 0.3f, -0.2f, 0.7f } }, { { 0, 2, 1, 0.5f } },
                                         { { 0, nan, 0, 0 } }, { { 0, 0.001f, 0, 0.001f } }, { { 0, -4, 0.5f, 3 } }, { { 0, 1e30f, 0, 1e30f } } };

    for (int i = 0; i < 8; ++i)
        field.setPixel (tensors[i], i % 4, i / 4);

    for (float angle : { 0.0f, 30.0f, 135.0f, 330.0f })
    {
        SCOPED_TRACE (angle);
        const auto image = makeRotatedTensorImage (field, angle);
        ASSERT_EQ (image->width, 4);
        const double theta = angle * 3.14159265358979 / 180.0;

        for (int i = 0; i < 8; ++i)
        {
            const float* t = tensors[i].c;
            // Multiplies the symmetric tensor by the unit vector at this angle. Sine and cosine
            // are taken in float so that rounding stays close to that of the tested function.
            const double c = (float) std::cos ((float) theta), s = (float) std::sin ((float) theta);
            const float u = (float) (c * t[1] + s * t[2]), v = (float) (s * t[3] + c * t[2]);
            // Scales the vector to a length of about 1.1; the small constant avoids a division by
            // zero. At angle 0 the tensor 2, 1, 0.5 gives u = 2, v = 1 and k = 0.492, so the bytes
            // are 190 and 159. Squaring in double keeps 1e30 from overflowing.
            const double k = 1.1 / std::sqrt ((double) u * u + 0.00001 + (double) v * v);
            // NaN needs its own case because converting it to int is undefined. It maps to 128,
            // the code for no direction.
            const auto byte = [] (double b) { return std::isnan (b) ? 128 : (int) std::clamp (std::trunc (b), 0.0, 255.0); };
            const auto* bytes = reinterpret_cast<const uint8_t*> (&image->getLinePointer (i / 4)[i % 4]);
            EXPECT_NEAR (bytes[0], byte (k * u * 64 + 128), 1) << i;
            EXPECT_NEAR (bytes[1], byte (k * v * 64 + 128), 1) << i;
            EXPECT_EQ (bytes[2], 0);
            EXPECT_EQ (bytes[3], 0);
        }

        // A zero tensor (and a NaN one) has no direction: 128, 128.
        const auto* zero = reinterpret_cast<const uint8_t*> (&image->getLinePointer (0)[0]);
        const auto* nanBytes = reinterpret_cast<const uint8_t*> (&image->getLinePointer (1)[0]);
        EXPECT_EQ (Bytes (zero, zero + 2), (Bytes { 128, 128 }));
        EXPECT_EQ (Bytes (nanBytes, nanBytes + 2), (Bytes { 128, 128 }));
    }

    // An empty field must yield an image of width 0, not a null pointer.
    EXPECT_EQ (makeRotatedTensorImage (SxImageRgbaFloat(), 0.0f)->width, 0);
}

TEST_F (GpuAnisotropic, AngleStepsAndWalkBoundsFollowTheirSettings)
{
    GLFailureScope failures;
    const auto field = makeCircularField (8, 6);
    const auto source = makeSmooth (8, 6, true);

    // The number of passes is 360 / step rounded down: a step of 7 gives 51, and the last angle is
    // 50 x 7 = 350.
    for (const auto& [step, passes] : { std::pair { 30.0f, 12 }, std::pair { 45.0f, 8 }, std::pair { 7.0f, 51 }, std::pair { 360.0f, 1 } })
    {
        RecordingAnisotropic filter;
        EXPECT_TRUE (filter.initWithTensorField (&field, 4.0f, 1.0f, step, 1.0f));
        EXPECT_EQ (filter.getTotalPasses(), passes);
        renderSweep (filter, source);
        ASSERT_EQ ((int) filter.angles.size(), passes);

        // Angles must start at 0 and rise by one step per pass, so 360, which would repeat 0, is
        // not reached.
        for (int p = 0; p < passes; ++p)
            EXPECT_FLOAT_EQ (filter.angles[(size_t) p], p * step);

        filter.releaseGlResources();
    }

    // L = sqrt (2 amplitude) x precision, within 1 .. 1024, a '.' in every literal.
    const std::tuple<float, float, const char*> bounds[] = { { 4.0f, 1.0f, "l < 2.82843;" }, { 0.0f, 1.0f, "l < 1.0;" }, { 72.0f, 1.0f, "l < 12.0;" },
                                                             { -3.0f, 1.0f, "l < 1.0;" }, { 1.0e30f, 1.0e30f, "l < 1024.0;" } };

    // Worked values: amplitude 4 gives sqrt (8) = 2.82843 and 72 gives sqrt (144) = 12. Amplitudes
    // 0 and -3 end at the lower limit of 1, and the negative one must not bring a NaN into the
    // shader. 1.0e30 is held at 1024.
    for (const auto& [amplitude, precision, literal] : bounds)
    {
        SCOPED_TRACE (literal);
        GPUImageAnisotropic sweep;
        GPUImageAnisotropicSinglePass single;
        EXPECT_TRUE (sweep.initWithTensorField (&field, amplitude, 1.0f, 30.0f, precision));
        // The argument order differs between the two classes: precision comes last for the sweep,
        // but before the angle for the single pass.
        EXPECT_TRUE (single.initWithTensorField (&field, amplitude, 0.0f, precision, 0.0f));
        EXPECT_TRUE (sweep.getFragmentText().contains (literal)) << sweep.getFragmentText();
        EXPECT_TRUE (single.getFragmentText().contains (literal));
        // The placeholder must be gone from the text, since the bound is written into the program
        // before it is compiled.
        EXPECT_FALSE (sweep.getFragmentText().contains ("HARD_CODED_LENGTH"));
        sweep.releaseGlResources();
        single.releaseGlResources();
    }

    // Six significant digits are kept, and whole numbers gain a \".0\" so that the shader compares
    // a float with a float.
    EXPECT_EQ (formatShaderFloat (2.8284271), "2.82843");
    EXPECT_EQ (formatShaderFloat (12.0), "12.0");
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();

    // Refused: angle steps outside 1..360 or not finite, amplitudes or precisions not finite.
    for (const auto& [amplitude, step, precision] : { std::tuple { 4.0f, 0.5f, 1.0f }, std::tuple { 4.0f, 400.0f, 1.0f }, std::tuple { 4.0f, NAN, 1.0f },
                                                      std::tuple { NAN, 30.0f, 1.0f }, std::tuple { 4.0f, 30.0f, INFINITY } })
    {
        GPUImageAnisotropic filter;
        EXPECT_FALSE (filter.initWithTensorField (&field, amplitude, 1.0f, step, precision));
        // A refused setup must leave the filter not ready, and releasing it afterwards must still
        // work.
        EXPECT_FALSE (filter.isReady());
        filter.releaseGlResources();
    }
}

TEST_F (GpuAnisotropic, BothFiltersMatchTheirModelsOnACircularField)
{
    constexpr int width = 40, height = 30;
    const auto field = makeCircularField (width, height);
    const auto opaque = makeSmooth (width, height, true);
    const auto fading = makeSmooth (width, height, false);
    GLFailureScope failures;

    for (const auto& [image, step] : { std::pair { &opaque, 30.0f }, std::pair { &fading, 90.0f } })
    {
        GPUImageAnisotropic sweep;
        // Amplitude 12.5 gives a walk of sqrt (25) = 5 texels, long enough to bend with the
        // circular field.
        sweep.initWithTensorField (&field, 12.5f, 1.0f, step, 1.0f);
        const auto expected = sweepModel (field, SxImageRgbaBytes (width, height), *image, 12.5f, 1.0f, step).bytes();
        // Within a level per pass; on average far closer.
        const auto got = renderSweep (sweep, *image);
        // Each pass may round by a level, so the limit follows the pass count: 12 for a step of 30
        // and 4 for a step of 90.
        EXPECT_LE (maxByteDifference (got, expected), sweep.getTotalPasses()) << step;
        // The limit on the mean catches a small shift across the whole image that the looser limit
        // per byte would let through.
        EXPECT_LE (meanDifference (got, expected), 0.25) << step;
        sweep.releaseGlResources();
    }

    for (const float angle : { 0.0f, 0.7f })
    {
        GPUImageAnisotropicSinglePass single;
        single.initWithTensorField (&field, 12.5f, 0.0f, 1.0f, angle);
        // One pass rounds once, so a single level is the most that is accepted.
        EXPECT_LE (maxByteDifference (renderThrough (fading, single, single), singlePassModel (field, fading, 12.5f, 1.0f, angle).bytes()), 1) << angle;
        single.releaseGlResources();
    }

    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
}

TEST_F (GpuAnisotropic, SweepStaysCloseToTheCpuLineIntegral)
{
    constexpr int width = 48, height = 36;
    const auto field = makeCircularField (width, height);
    SxImageRgbaBytes image (width, height);

    // The pattern varies slowly and no channel reaches 0 or 255: blue, for example, ends at 40 + 3
    // x 47 + 35 = 216. Clipping would hide differences between the two versions.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.getLinePointer (y)[x] = makePixel (255, (uint32_t) (128 + 100 * std::sin (x * 0.1)), (uint32_t) (128 + 90 * std::cos (y * 0.12)), (uint32_t) (40 + 3 * x + y));

    SxCImgFloat cimgField (width, height, 1, 3);
    SxCImgBytes planes (width, height, 1, 3);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& t = field.getLinePointer (y)[x].c;
            const auto* bytes = reinterpret_cast<const uint8_t*> (&image.getLinePointer (y)[x]);

            for (int c = 0; c < 3; ++c)
            {
                // The CPU version wants separate planes with three components, so element 0 of
                // both the tensor and the pixel is skipped. The comparison below uses the same
                // offset of 1.
                cimgField (x, y, 0, c) = t[c + 1];
                planes (x, y, 0, c) = bytes[c + 1];
            }
        }

    // Works on planes in place, with the same amplitude, angle step and precision that the sweep
    // receives below. Those numbers must be changed together.
    ASSERT_TRUE (smoothAlongIntegralLines (planes, cimgField, 12.5f, 1.0f, 30.0f, 1.0f, nullptr));

    GLFailureScope failures;
    GPUImageAnisotropic sweep;
    sweep.initWithTensorField (&field, 12.5f, 1.0f, 30.0f, 1.0f);
    const auto out = renderSweep (sweep, image);
    // An assertion rather than an expectation, because the loop below indexes out directly and a
    // short result would be read past its end.
    ASSERT_EQ (out.size(), (size_t) width * height * 4);
    // The CPU kernel truncates each angle's share (0 to 1 level lost per angle, 12 angles)
    // where the GPU rounds, and it stops a walk at the image's edge where the GPU repeats
    // the edge texels. So: a walk's length (5 texels) from the edges, the bias must stay
    // within what truncation loses, and past it the two agree within 3 levels on average.
    constexpr int margin = 5;
    std::vector<double> differences;

    for (int y = margin; y < height - margin; ++y)
        for (int x = margin; x < width - margin; ++x)
            for (int c = 0; c < 3; ++c)
                differences.push_back ((double) out[((size_t) y * width + (size_t) x) * 4 + (size_t) c + 1] - planes (x, y, 0, c));

    double bias = 0, spread = 0;

    for (double d : differences)
        bias += d / (double) differences.size();

    // Spread is measured around the bias, which separates a constant loss from real disagreement.
    // With a bias of 6, a difference of 8 adds 2 before averaging.
    for (double d : differences)
        spread += std::abs (d - bias) / (double) differences.size();

    EXPECT_GE (bias, 0.0);
    // Twelve angles losing at most one level each give the upper limit of 12.
    EXPECT_LE (bias, 12.0);
    EXPECT_LE (spread, 3.0);
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    sweep.releaseGlResources();
}

TEST_F (GpuAnisotropic, SinglePassAtAmplitudeZeroReturnsTheInputColours)
{
    const auto field = makeCircularField (20, 14);
    const auto image = makeSmooth (20, 14, false);
    GLFailureScope failures;
    GPUImageAnisotropicSinglePass single;
    // The walk bound is held at 1 even for amplitude 0, so the loop still runs; its samples must
    // then add up to the pixel itself.
    single.initWithTensorField (&field, 0.0f, 0.0f, 1.0f, 0.0f);
    const auto out = renderThrough (image, single, single);
    auto expected = bytesOf (image);

    // The source has varying alpha, but the filter's output is opaque. Just the first byte of each
    // pixel is replaced, and the colours must match exactly.
    for (size_t i = 0; i < expected.size(); i += 4)
        expected[i] = 255;

    EXPECT_EQ (out, expected);
    EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
    single.releaseGlResources();
}

TEST_F (GpuAnisotropic, TargetsReceiveTheLastPassTexture)
{
    const auto field = makeCircularField (10, 8);
    const auto source = makeSmooth (10, 8, true);
    std::vector<std::string> log;

    // A step of 90 makes 4 passes and 120 makes 3, one even and one odd count.
    for (const auto& [step, even] : { std::pair { 90.0f, true }, std::pair { 120.0f, false } })
    {
        GLFailureScope failures;
        GPUImageAnisotropic sweep;
        sweep.initWithTensorField (&field, 4.0f, 1.0f, step, 1.0f);
        RecordingTarget target (log, "t");
        sweep.addTarget (&target);
        EXPECT_EQ (renderSweep (sweep, source).size(), (size_t) 10 * 8 * 4);
        // Passes alternate between two textures, starting with the output texture. An even count
        // therefore ends in the second one, and handing on the wrong texture would give targets
        // the result before last.
        EXPECT_EQ (target.lastTexture, even ? sweep.getSecondTexture() : sweep.getOutputTexture());
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
        sweep.releaseGlResources();
    }
}

TEST_F (GpuAnisotropic, WithoutFieldOrSourceNothingIsDrawnAndTheImageIsKept)
{
    const auto field = makeCircularField (10, 8);
    const SxImageRgbaFloat empty;
    const auto image = makeSmooth (10, 8, true);

    GPUImageAnisotropic noSource, noField;
    noSource.initWithTensorField (&field, 4.0f, 1.0f, 30.0f, 1.0f);
    noField.initWithTensorField (&empty, 4.0f, 1.0f, 30.0f, 1.0f);
    // The source is set here so that the empty field is the one thing missing. The single pass
    // covers the null field pointer instead.
    noField.setSource (image.pixels, 10, 8);
    GPUImageAnisotropicSinglePass singleNoField;
    singleNoField.initWithTensorField (nullptr, 4.0f, 0.0f, 1.0f, 0.0f);

    // Missing input must not cost the caller the picture: the image passed in has to come back as
    // it was.
    expectNotReadyAndImageKept (noSource, image);
    expectNotReadyAndImageKept (noField, image);
    expectNotReadyAndImageKept (singleNoField, image);
}

TEST_F (GpuAnisotropic, HostileNumbersAndTinyImagesStayBoundedAndCompile)
{
    forEachHostileCase (60, [&] (const SxImageRgbaBytes& image, float value)
    {
        // The field takes the size of the image under test, so tiny images bring equally tiny
        // fields.
        const auto field = makeCircularField (image.width, image.height);
        GPUImageAnisotropic sweep;
        // A finite positive value is replaced by a step of 120, so setup is not refused for its
        // step and three passes run with the extreme amplitude and precision. Other values go in
        // as the step too and exercise the refusal.
        sweep.initWithTensorField (&field, value, value, std::isfinite (value) && value > 0 ? 120.0f : value, value);
        sweep.setSource (image.pixels, image.width, image.height);
        GPUImageAnisotropicSinglePass single;
        single.initWithTensorField (&field, value, value, value, value);

        // Both filters run even when their setup was refused, so the path of a filter that is not
        // ready is covered as well.
        runEachTiled (image, { &sweep, &single });

    });
}

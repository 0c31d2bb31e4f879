// Ink lines along a plane's flow against a reference made from the steps: the direction
// map of the fitted copy (its own tests check it), the walk model of the smoothing
// (GPUTensorReference.h), the CPU box blur and the threshold worked from the rule.

#include "GPUOperationTestSupport.h"
#include "GPUTensorReference.h"

#include "core/image/SxImageAlphaByte.h"
#include "filters/SxBoxBlur.h"
#include "gpu/filters/GPUImageBoxBlurFilters.h"

namespace
{
using GpuFlowInkLines = GpuOperationTest;
namespace ref = tensor_reference;

/** Soft waves with darker valleys and some noise. */
SxImageAlphaByte makeWaves (int width, int height)
{
    return makeRuledMask (width, height, 4, [] (int x, int y, uint32_t r)
                          { return (int) (128.0 + 90.0 * std::sin (x * 0.45 + y * 0.2) + (double) (r % 9)); });
}

/** Smooths a plane along a map: length, docScale, passes (grey in, channel average out). */
using Smoothing = std::function<void (SxImageAlphaByte&, const SxImageRgbaBytes&, float, float, int)>;

/** The walk model, passes times. */
void modelSmoothing (SxImageAlphaByte& plane, const SxImageRgbaBytes& map, float length, float docScale, int passes)
{
    SxImageRgbaBytes grey (plane.width, plane.height);
    grey.copyFromAlphaByte (plane);
    // The program takes the step with two decimals.
    const double step = GPUImageBoxBlur::formatShaderNumber (docScale, 2).getDoubleValue();
    ReferenceImage current (grey);

    for (int pass = 0; pass < passes; ++pass)
        current = ref::flowPass (current, ReferenceImage (map), (int) length, step, ref::FlowKind::smooth);

    const auto bytes = current.bytes();
    std::memcpy (grey.pixels, bytes.data(), bytes.size());
    plane.setFromRgbaAverage (grey);
}

/** The GPU operation itself (checked against the model in its own tests). */
void gpuSmoothing (SxImageAlphaByte& plane, const SxImageRgbaBytes& map, float length, float docScale, int passes)
{
    SxImageRgbaBytes grey (plane.width, plane.height);
    grey.copyFromAlphaByte (plane);
    EXPECT_TRUE (grey.smoothAnisotropicGpu (map, length, docScale, passes));
    plane.setFromRgbaAverage (grey);
}

/** The direction map of the plane's copy: 64 x 48 fitted into (0, 0, 999, 999) is
    999 x 749.25, plus one: 1000 x 750. */
SxImageRgbaBytes makeFittedMap (const SxImageAlphaByte& plane, float tensorSigma)
{
    SxImageAlphaByte small (1000, 750);
    small.drawImage (plane, plane.getBounds(), small.getBounds(), 1);
    SxImageRgbaBytes map (1000, 750);
    map.copyFromAlphaByte (small);
    EXPECT_TRUE (map.computeTensorAngleMapGpu (0.0f, tensorSigma, true));
    return map;
}

SxImageAlphaByte referenceInkLines (const SxImageAlphaByte& plane, const SxImageRgbaBytes& map, float smoothing, float thresholdFactor, const Smoothing& smooth)
{
    const float f = 64.0f / 1024.0f;
    auto result = plane;
    smooth (result, map, 7.5f, f, (int) (smoothing * 5.0f + 1.0f));
    SxImageAlphaByte blurred (64, 48);
    fractionalBoxBlurAlpha (result, blurred, f * thresholdFactor);

    for (int i = 0; i < 64 * 48; ++i)
    {
        const uint8_t thresholded = blurred.pixels[i] - 10.200000151991844 > result.pixels[i] ? 0 : 255;
        result.pixels[i] = (uint8_t) (255 - thresholded);
    }

    smooth (result, map, 3.5f, f * 0.5f, 1);
    return result;
}
std::vector<uint8_t> bytesOfPlane (const SxImageAlphaByte& plane)
{
    return std::vector<uint8_t> (plane.pixels, plane.pixels + plane.width * plane.height);
}
} // namespace

TEST_F (GpuFlowInkLines, FollowsTheStepsOnA64By48Plane)
{
    const auto plane = makeWaves (64, 48);
    auto lines = plane;
    ASSERT_TRUE (lines.flowInkLines (0.4f, 24.0f, 2.0f));
    const auto map = makeFittedMap (plane, 2.0f);

    // The steps with the GPU smoothing itself: the same bytes.
    EXPECT_EQ (bytesOfPlane (lines), bytesOfPlane (referenceInkLines (plane, map, 0.4f, 24.0f, gpuSmoothing)));

    // With the walk model: the smoothing's rounding (a byte or two over three passes) can
    // flip a pixel whose value sits on its local mean - 10.2; everything else agrees
    // within 2.
    const auto expected = referenceInkLines (plane, map, 0.4f, 24.0f, modelSmoothing);
    int flipped = 0, lit = 0;

    for (int i = 0; i < 64 * 48; ++i)
    {
        flipped += std::abs (lines.pixels[i] - expected.pixels[i]) > 2 ? 1 : 0;
        lit += expected.pixels[i] > 128 ? 1 : 0;
    }

    EXPECT_LE (flipped, 64 * 48 / 20);
    // Both lines and background: the reference is not trivial.
    EXPECT_GT (lit, 64 * 48 / 10);
    EXPECT_LT (lit, 64 * 48 * 9 / 10);
}

TEST_F (GpuFlowInkLines, RefusalsAndNoGpuLeaveThePlane)
{
    const auto plane = makeWaves (64, 48);
    const float inf = std::numeric_limits<float>::infinity();

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
        for (int argument = 0; argument < 3; ++argument)
        {
            float args[] = { 0.4f, 24.0f, 2.0f };
            args[argument] = bad;
            auto copy = plane;
            EXPECT_FALSE (copy.flowInkLines (args[0], args[1], args[2]));
            EXPECT_EQ (bytesOfPlane (copy), bytesOfPlane (plane));
        }

    // More smoothing passes than the bound (and than int holds).
    auto copy = plane;
    EXPECT_FALSE (copy.flowInkLines (1.0e9f, 24.0f, 2.0f));
    EXPECT_FALSE (copy.flowInkLines (13.0f, 24.0f, 2.0f)); // 66 passes
    EXPECT_EQ (bytesOfPlane (copy), bytesOfPlane (plane));

    setGpuContextUnavailableForTesting (true);
    EXPECT_FALSE (copy.flowInkLines (0.4f, 24.0f, 2.0f));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (bytesOfPlane (copy), bytesOfPlane (plane));

    // An empty plane has nothing to do; a huge threshold radius still ends.
    SxImageAlphaByte empty (0, 0);
    EXPECT_TRUE (empty.flowInkLines (0.4f, 24.0f, 2.0f));
    auto small = makeWaves (8, 6);
    EXPECT_TRUE (small.flowInkLines (0.0f, 1.0e30f, 0.0f));
}

// The GPU bilateral blurs of the images against the bilateral model
// (GPUBilateralReference.h), tiled (the limit lowered) against one tile, a flat image
// unchanged, and hostile arguments.

#include "GPUBilateralReference.h"
#include "GPUOperationTestSupport.h"

#include "gpu/GPUTestHooks.h"
#include "gpu/operations/GPUOperationPlans.h"

namespace
{
namespace ref = bilateral_reference;

// Adds nothing to GpuOperationTest; it only gives these tests a suite name of their own.
struct GpuBilateralOperations : GpuOperationTest
{
};

using Operation = GpuOperation;
} // namespace

TEST_F (GpuBilateralOperations, EachBlurFollowsTheModelTiledOrNot)
{
    const auto image = makeRandomImage (40, 32, 61);
    // The range sigma the models take at spread 1: 0.09 + 0.005 = 0.095. It has to change together
    // with the spread argument in the cases below.
    const double rs = 1.0 * 0.09 + 0.005;

    // Pairs a GPU call with the model for the same arguments; overlap is what the planner reports
    // for that call, and it sets the lowered limit.
    struct Case
    {
        const char* name;
        Operation run;
        std::function<ReferenceImage (const ReferenceImage&)> model;
        float overlap;
    };

    // The two-pass model runs along x first and feeds that result to the pass along y. The other
    // two scale their 12.5 offsets by 0.5, so their taps reach 6.25 texels.
    const std::vector<Case> cases {
        // Multiplier 0.5 halves the radius (6 -> 3) at spread 1.
        { "two-pass", [] (SxImageRgbaBytes& i) { return i.bilateralGpu (6.0f, 1.0f, 0.5f); },
          [=] (const ReferenceImage& in) { return ref::twoPassProgram (ref::twoPassProgram (in, 0, 1, 3, 1, rs), 1, 0, 3, 1, rs); },
          planBilateralGpu (6.0f, 1.0f, 0.5f, 16384, 4).overlap },
        { "single pass", [] (SxImageRgbaBytes& i) { return i.singlePassBilateralGpu (3.0f, 1.0f, 0.5f, 1); },
          [=] (const ReferenceImage& in) { return ref::singlePassProgram (in, 0.5, rs); },
          planSinglePassBilateralGpu (3.0f, 1.0f, 0.5f, 1, false, 16384).overlap },
        { "edge", [] (SxImageRgbaBytes& i) { return i.bilateralEdgeGpu (3.0f, 1.0f, 0.5f, 1); },
          [=] (const ReferenceImage& in) { return ref::edgeProgram (in, 0.5, rs); },
          planSinglePassBilateralGpu (3.0f, 1.0f, 0.5f, 1, true, 16384).overlap },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = resultAtLimit (image, c.run);
        ASSERT_FALSE (whole.empty());
        EXPECT_LE (maxByteDifference (whole, c.model (ReferenceImage (image)).bytes()), 2);
        // The limit must grow with the overlap, so 20 pixels remain after one overlap on each
        // side. The tiled result is held against the GPU's own whole result, hence the tighter
        // bound of 1.
        EXPECT_LE (maxByteDifference (resultAtLimit (image, c.run, 20 + 2 * (int) c.overlap), whole), 1);
    }
}

TEST_F (GpuBilateralOperations, FlatImagesPassAndHostileArgumentsRefuseOrEnd)
{
    SxImageRgbaBytes flat (24, 20);

    for (int i = 0; i < 24 * 20; ++i)
        flat.pixels[i] = argbBytes (255, 90, 140, 200);

    // Each entry puts the tested value into one argument and keeps the others ordinary.
    const std::vector<std::function<bool (SxImageRgbaBytes&, float)>> operations {
        [] (SxImageRgbaBytes& i, float v) { return i.bilateralGpu (v, 1.0f, 2.0f); },
        [] (SxImageRgbaBytes& i, float v) { return i.bilateralGpu (5.0f, v, 1.0f); },
        [] (SxImageRgbaBytes& i, float v) { return i.singlePassBilateralGpu (5.0f, 1.0f, v, 2); },
        [] (SxImageRgbaBytes& i, float v) { return i.bilateralEdgeGpu (v, 1.0f, 1.0f, 2); },
    };

    for (size_t o = 0; o < operations.size(); ++o)
    {
        SCOPED_TRACE (o);
        auto copy = flat.clone();
        ASSERT_TRUE (operations[o] (*copy, 3.0f));
        // A weighted mean of equal colours is that colour, so the bytes must match exactly.
        EXPECT_EQ (bytesOf (*copy), bytesOf (flat));

        for (float bad : { std::nanf (""), INFINITY, -INFINITY })
        {
            auto refused = flat.clone();
            EXPECT_FALSE (operations[o] (*refused, bad));
        }

        for (float value : { 0.0f, -5.0f, 1.0e9f })
        {
            auto copyAgain = flat.clone();
            // The result is ignored on purpose: zero, negative and huge values may be refused or
            // run, but the call has to return.
            operations[o] (*copyAgain, value);
        }

        SxImageRgbaBytes empty;
        // An image without pixels counts as success, not as a refusal.
        EXPECT_TRUE (operations[o] (empty, 2.0f));
    }

    auto many = flat.clone();
    // One billion as the last argument must still return true, and within the time a test may
    // take.
    EXPECT_TRUE (many->singlePassBilateralGpu (2.0f, 1.0f, 0.2f, 1000000000));
}

// The multi-pass sampling members (diffuse, neighbourhood median, widening cross blur)
// against CPU models of their programs, tiled against one tile, their plans, mask twins
// and hostile arguments.

#include "GPUGuidedPassReference.h"
#include "GPUOperationTestSupport.h"

#include "gpu/renders/GPUGuidedPasses.h"
#include "gpu/renders/GPURenders.h"

namespace
{
using GpuMultiPassSampling = GpuOperationTest;
using namespace guided_reference;

// Runs multi-pass GPU filters on small images and compares their bytes with CPU models of the same
// passes. A table pairs each GPU call with its model and tolerance, and one test walks it at one
// and three passes, first whole and then cut into tiles. The mask versions are held to the same
// models, run on a grey copy of the mask. The remaining tests check planned tile sides and
// overlaps as plain numbers, then bad radii, seeds and pass counts and an unavailable GPU context.
struct Member
{
    const char* name;
    std::function<bool (SxImageRgbaBytes&, int)> run;
    std::function<std::vector<uint8_t> (const SxImageRgbaBytes&, int)> model;
    int tolerance; // after several passes
};

// The models take seed - 1, so a member given 6 is compared with a model given 5. Changing the
// seed at only one of the two calls breaks the match.
const float diffuseRadius = 3.5f, seed = 6.0f;

std::vector<Member> members()
{
    return { { "diffuse", [] (SxImageRgbaBytes& im, int passes) { return im.diffuseGpu (diffuseRadius, passes, seed); },
               [] (const SxImageRgbaBytes& im, int passes) { return diffuse (im, diffuseRadius, seed - 1.0f, passes); }, 1 },
             { "median", [] (SxImageRgbaBytes& im, int passes) { return im.neighbourhoodMultiPassGpu (passes); },
               [] (const SxImageRgbaBytes& im, int passes) { return neighbourhoodMedian (im, passes); }, 1 },
             // Each pass rounds its mix to bytes; a rounding of a byte carries into the next.
             { "plain", [] (SxImageRgbaBytes& im, int passes) { return im.plainMultiPassGpu (passes); },
               [] (const SxImageRgbaBytes& im, int passes) { return wideningCross (im, passes); }, 2 } };
}
} // namespace

TEST_F (GpuMultiPassSampling, PlansKeepTheirTileLimitsAndWidenTheOverlap)
{
    using Kind = GPUMultiPassKind;

    // The neighbourhood median never takes tiles above 1024, whatever the GL limit.
    EXPECT_EQ (planMultiPassGpu (Kind::neighbourhood, 0.0f, 1, 64, 64, 16384).tileSize, 1024);
    // This limit is below the 1024 cap, so the side follows the limit instead, and comes out at
    // 950 rather than the full 1000.
    EXPECT_EQ (planMultiPassGpu (Kind::neighbourhood, 0.0f, 1, 64, 64, 1000).tileSize, 950);
    EXPECT_EQ (planMultiPassGpu (Kind::diffuse, 1.0f, 1, 64, 64, 16384).tileSize, 2000);
    EXPECT_EQ (planMultiPassGpu (Kind::plain, 0.0f, 1, 64, 64, 16384).tileSize, 2000);

    // Overlaps: the rule (2 diffuse s, 10 s, 20 s) or the passes' reach, the larger.
    EXPECT_EQ (planMultiPassGpu (Kind::diffuse, 3.5f, 2, 64, 64, 4096).overlap, 6.0f);    // 2 x 3
    // The expected values fit s = 4 at width 4096 and s = 2 at width 2048. Here 2 x 3.5 x 4 = 28
    // beats the reach of two passes, 2 x 3 = 6.
    EXPECT_EQ (planMultiPassGpu (Kind::diffuse, 3.5f, 2, 4096, 64, 4096).overlap, 28.0f); // 7 x 4
    EXPECT_EQ (planMultiPassGpu (Kind::neighbourhood, 0.0f, 3, 64, 64, 4096).overlap, 3.0f);
    EXPECT_EQ (planMultiPassGpu (Kind::neighbourhood, 0.0f, 3, 2048, 64, 4096).overlap, 20.0f);
    EXPECT_EQ (planMultiPassGpu (Kind::plain, 0.0f, 5, 64, 64, 4096).overlap, 15.0f); // 1 + 2 + .. + 5
    // Zero passes still plan for the one pass that runs, which reaches 1 texel.
    EXPECT_EQ (planMultiPassGpu (Kind::plain, 0.0f, 0, 64, 64, 4096).overlap, 1.0f);
    EXPECT_EQ (planMultiPassGpu (Kind::plain, 0.0f, 5, 4096, 64, 4096).overlap, 80.0f);

    EXPECT_TRUE (planMultiPassGpu (Kind::diffuse, std::numeric_limits<float>::quiet_NaN(), 1, 64, 64, 4096).isRefused());
    EXPECT_TRUE (planMultiPassGpu (Kind::diffuse, -1.0f, 1, 64, 64, 4096).isRefused());
    EXPECT_TRUE (planMultiPassGpu (Kind::plain, 0.0f, GPUGuidedPassBounds::maxPasses + 1, 64, 64, 4096).isRefused());
}

TEST_F (GpuMultiPassSampling, MembersMatchTheirModelsAndTile)
{
    const auto image = makeRandomImage (64, 64, 11);

    for (const auto& member : members())
        for (const int passes : { 1, 3 })
        {
            SCOPED_TRACE (std::string (member.name) + " passes " + std::to_string (passes));
            const auto operation = [&] (SxImageRgbaBytes& im) { return member.run (im, passes); };
            const auto whole = resultAtLimit (image, operation);
            // A single pass has no earlier rounding to carry, so it is held to 1 whatever the
            // member's own tolerance.
            EXPECT_LE (maxByteDifference (whole, member.model (image, passes)), passes == 1 ? 1 : member.tolerance);
            // Without this, a member and a model that both left the image alone would pass.
            EXPECT_NE (whole, bytesOf (image));
            // A 64-pixel side cannot fit a limit of 40, so the image is cut into tiles. An overlap
            // narrower than the passes' reach, such as 1 + 2 + 3 = 6 texels for three plain
            // passes, would show as seams here.
            EXPECT_LE (maxByteDifference (resultAtLimit (image, operation, 40), whole), 1);

            // Passes 0 and 1 both run the first pass alone.
            if (passes == 1)
            {
                EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return member.run (im, 0); }), whole);
            }
        }
}

TEST_F (GpuMultiPassSampling, MaskTwinsAverageTheGreyResult)
{
    // The % binds tighter than the ^, so the random part changes only the low five bits and the
    // value stays within 0 to 255: 230 ^ 5 = 227.
    const auto mask = makeRuledMask (64, 48, 3, [] (int x, int y, uint32_t r) { return (x * 5 + y * 9) % 256 ^ (int) (r % 32); });
    SxImageRgbaBytes grey (64, 48);
    grey.copyFromAlphaByte (mask);

    const std::pair<std::function<bool (SxImageAlphaByte&)>, std::vector<uint8_t>> cases[] = {
        { [] (SxImageAlphaByte& m) { return diffuseMaskGpu (m, diffuseRadius, 2, seed); }, diffuse (grey, diffuseRadius, seed - 1.0f, 2) },
        { [] (SxImageAlphaByte& m) { return neighbourhoodMultiPassMaskGpu (m, 2); }, neighbourhoodMedian (grey, 2) },
        { [] (SxImageAlphaByte& m) { return plainMultiPassMaskGpu (m, 1); }, wideningCross (grey, 1) },
    };

    for (const auto& [run, modelBytes] : cases)
    {
        auto result = mask;
        ASSERT_TRUE (run (result));

        for (int i = 0; i < 64 * 48; ++i)
        {
            // Byte 0 of each pixel is left out. The division truncates, so 100, 101 and 101 give
            // 302 / 3 = 100; the tolerance of 1 below leaves room for that.
            const int average = (modelBytes[(size_t) i * 4 + 1] + modelBytes[(size_t) i * 4 + 2] + modelBytes[(size_t) i * 4 + 3]) / 3;
            ASSERT_LE (std::abs (result.pixels[i] - average), 1) << i;
        }
    }
}

TEST_F (GpuMultiPassSampling, HostileArgumentsRefuseOrEnd)
{
    forEachHostileCase (30, [&] (const SxImageRgbaBytes& image, float value)
                        {
                            // Separate copies, because a radius that is accepted changes its image
                            // before the seed is tried.
                            auto forRadius = *image.clone(), forSeed = *image.clone();

                            // A finite radius may be accepted or refused; the rule is only that a
                            // refusal leaves the bytes as they were.
                            if (! forRadius.diffuseGpu (value, 2, 1.0f))
                            {
                                EXPECT_EQ (bytesOf (forRadius), bytesOf (image));
                            }

                            // Any finite seed must be accepted, however large, and NaN or infinity
                            // refused.
                            EXPECT_EQ (forSeed.diffuseGpu (1.0f, 2, value), (bool) std::isfinite (value));

                            if (! std::isfinite (value))
                            {
                                EXPECT_FALSE (forRadius.diffuseGpu (value, 2, 1.0f));
                            }

                            auto copy = *image.clone();
                            EXPECT_FALSE (copy.plainMultiPassGpu (1000000000));
                            EXPECT_FALSE (copy.neighbourhoodMultiPassGpu (65));
                            // A negative pass count is accepted, unlike one that is too large.
                            EXPECT_TRUE (copy.neighbourhoodMultiPassGpu (-3));
                        });

    auto image = makeRandomImage (16, 16, 4);
    const auto before = bytesOf (image);
    // The checks up to the reset are EXPECT, not ASSERT, so a failure still reaches the line that
    // makes the context available again for later tests.
    setGpuContextUnavailableForTesting (true);
    EXPECT_FALSE (image.plainMultiPassGpu (2));
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (bytesOf (image), before);
}

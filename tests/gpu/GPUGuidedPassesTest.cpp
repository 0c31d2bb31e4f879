// Edge- and tensor-guided multi-pass operations against CPU models of their programs
// (GPUGuidedPassReference.h), tiled against one tile, their plans, maps of other sizes
// and hostile arguments.

#include "GPUGuidedPassReference.h"
#include "GPUOperationTestSupport.h"
#include "GPUTensorReference.h"

#include "gpu/renders/GPUGuidedPasses.h"
#include "gpu/renders/GPURenders.h"

namespace
{
using GpuGuidedPasses = GpuOperationTest;
using namespace guided_reference;

/** Regions of flat edge bytes (0, 90, 200) split by a ring and a vertical band. */
SxImageAlphaByte makeEdgeMap (int width, int height)
{
    return makeRuledMask (width, height, 1, [=] (int x, int y, uint32_t)
                          {
                              // For a 64 x 64 map the disc has centre (25.6, 32) and radius 16, so
                              // it ends near x = 41.6, while the band starts at x = 45. The strip
                              // of 0 between them keeps the two flat regions from touching.
                              const double d = std::hypot (x - width * 0.4, y - height * 0.5);
                              return d < width * 0.25 ? 200 : (x > width * 0.7 ? 90 : 0);
                          });
}

std::vector<uint8_t> bytesOfGreyMask (const SxImageAlphaByte& mask)
{
    // Reads width x height bytes in one run, so this holds for masks whose rows follow each other
    // without padding.
    return std::vector<uint8_t> (mask.pixels, mask.pixels + mask.width * mask.height);
}

/** Counts the live GL textures and framebuffers (names below 20000). */
int liveGlObjects()
{
    // glIsTexture and glIsFramebuffer answer only for the context that is current, so the scope
    // has to stay open for the whole count.
    const GPUContextScope context;
    int live = 0;

    // Name 0 is skipped because GL never gives it to an object. Textures and framebuffers have
    // separate name spaces, so one number can add 2. The total is meant to be compared with
    // another total, not read by itself.
    for (GLuint name = 1; name < 20000; ++name)
        live += (glIsTexture (name) ? 1 : 0) + (glIsFramebuffer (name) ? 1 : 0);

    return live;
}
} // namespace

// Pins the integer hash and the pick of the CPU model. The later comparisons with the GPU rest on
// both, so an error here would make their failures misleading.
TEST_F (GpuGuidedPasses, HashAndPicksAreTheProgramsIntegers)
{
    // permute (v) = (34 a + 1) a mod 289, worked by hand.
    EXPECT_EQ (permute (0), 0);
    EXPECT_EQ (permute (1), 35);
    EXPECT_EQ (permute (2), 138);                 // 2 x 69
    EXPECT_EQ (permute (290), permute (1));       // a = v mod 289
    // A negative input wraps to 288 instead of staying -1 as C++'s % would leave it. 34 x 288 + 1
    // = 9793, and the product mod 289 is 33.
    EXPECT_EQ (permute (-1), (288 * 9793) % 289); // a = 288
    // 288 is the largest hash value: 288 x 7 / 289 = 2016 / 289, cut to 6. A pick among 7
    // therefore stays within 0..6.
    EXPECT_EQ (pick (288, 7), 6);
    EXPECT_EQ (pick (41, 7), 0); // 287 / 289
    EXPECT_EQ (pick (42, 7), 1); // 294 / 289
}

// The overlap is the larger of two values: the general rule's, which grows with the image, and the
// distance the passes can reach together. With less than the reach, a tile's inner pixels would
// read beyond what was uploaded for it.
TEST_F (GpuGuidedPasses, PlansWidenTheRuleToThePassesReach)
{
    struct Case
    {
        float radius;
        int passes, width, height, limit;
        int tile;
        float overlap;
    };

    // The rule's scale is the longer side over 1024: 64 gives 0.0625 and 4096 gives 4. That is why
    // only the fourth case is decided by the rule and the others by radius times passes.
    const Case cases[] = {
        { 3.0f, 1, 64, 64, 4096, 2000, 3.0f },     // rule trunc (6 x 0.0625) = 0; reach 3
        { 3.0f, 4, 64, 64, 4096, 2000, 12.0f },    // 4 passes of 3
        { 3.0f, 0, 64, 64, 4096, 2000, 3.0f },     // 0 passes still run one
        { 3.0f, 2, 4096, 100, 4096, 2000, 24.0f }, // rule trunc (6 x 4) = 24 above 6
        { 2.5f, 2, 64, 64, 1000, 950, 4.0f },      // 0.95 W; floor (2.5) per pass
    };

    for (const auto& c : cases)
    {
        const auto plan = planEdgeGuidedPassGpu (c.radius, c.passes, c.width, c.height, c.limit);
        // Exact comparison of floats is fine here, since the expected overlaps are small whole
        // numbers.
        EXPECT_EQ (plan.tileSize, c.tile);
        EXPECT_EQ (plan.overlap, c.overlap);
    }

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0e9f })
        EXPECT_TRUE (planEdgeGuidedPassGpu (bad, 1, 64, 64, 4096).isRefused());

    // One above the bound, the smallest pass count that has to be refused.
    EXPECT_TRUE (planEdgeGuidedPassGpu (1.0f, GPUGuidedPassBounds::maxPasses + 1, 64, 64, 4096).isRefused());

    // Streak: rule trunc (length x scale), reach ceil (steps x scale) + 1 per pass.
    EXPECT_EQ (planTensorStreakGpu (7.9f, 0.5f, 2.0f, 1, 4096).overlap, 15.0f); // ceil (14) + 1 = 15 above 15
    // Each pass reaches ceil (4 x 1) + 1 = 5, and three passes add up to 15, above the rule's 4.
    EXPECT_EQ (planTensorStreakGpu (4.0f, 0.5f, 1.0f, 3, 4096).overlap, 15.0f); // 3 x 5
    // The rule gives 30 and the reach 31, so the extra pixel per pass decides.
    EXPECT_EQ (planTensorStreakGpu (30.0f, 0.5f, 1.0f, 1, 4096).overlap, 31.0f);
    EXPECT_TRUE (planTensorStreakGpu (4.0f, -1.0f, 1.0f, 1, 4096).isRefused());
    EXPECT_TRUE (planTensorStreakGpu (100.0f, 0.5f, 1.0f, 1, 4096).isRefused());
    EXPECT_TRUE (planTensorStreakGpu (4.0f, 0.5f, std::numeric_limits<float>::infinity(), 1, 4096).isRefused());
}

// The length is cut to a whole number of steps and then raised to at least 1, so short, zero or
// negative lengths still give a loop that runs once. The same step count sets the reach in the
// plan: 7.9 counts as 7 there.
TEST_F (GpuGuidedPasses, StreakProgramTakesTheLengthAtLeastOne)
{
    EXPECT_EQ (getTensorStreakSteps (0.3f), 1);
    EXPECT_EQ (getTensorStreakSteps (-4.0f), 1);
    EXPECT_EQ (getTensorStreakSteps (7.9f), 7);

    const auto shortText = getTensorStreakProgramText (0.3f);
    // The placeholder must be gone from the finished text, because the shader compiler would meet
    // it as an undeclared name.
    EXPECT_FALSE (shortText.contains ("HARD_CODED_LENGTH"));
    EXPECT_TRUE (shortText.contains ("k <= 1;"));
    EXPECT_TRUE (shortText.contains ("float(1)"));
    EXPECT_TRUE (getTensorStreakProgramText (12.0f).contains ("k <= 12;"));
}

// The map is cut by the ratio of its size to the image's, so that each image tile gets the
// matching part of the map. The last two arguments are the tile's column and row, and the edges of
// the box are inclusive.
TEST_F (GpuGuidedPasses, HalfSizeMapTakesHalfTheTileAndOverlap)
{
    // Image 64 x 64 in tiles of 16 with overlap 4; map 32 x 32: tiles of 8, overlap 2.
    const auto rect = getTensorStreakMapRect (64, 64, 32, 32, 16, 4.0f, 1, 2);
    // Column 1 begins at 8 in the map, less the overlap of 2, which gives 6. It ends at 8 + 8 - 1
    // + 2 = 17. Row 2 begins at 16, giving 14 and 25 in the same way.
    EXPECT_EQ (rect.left, 6.0f);
    EXPECT_EQ (rect.right, 17.0f);
    EXPECT_EQ (rect.top, 14.0f);
    EXPECT_EQ (rect.bottom, 25.0f);

    // Each axis by its own ratio: a map as wide as the image but half as tall.
    const auto tall = getTensorStreakMapRect (64, 64, 64, 32, 16, 4.0f, 1, 2);
    // Across, the ratio is 1, so tile 16 and overlap 4 stay: 16 - 4 = 12 and 31 + 4 = 35. Down,
    // the ratio is a half, so the top is 14 as before.
    EXPECT_EQ (tall.left, 12.0f);
    EXPECT_EQ (tall.right, 35.0f);
    EXPECT_EQ (tall.top, 14.0f);

    // A map too small for the tile grid still covers what the tile reads of it.
    const auto tiny = getTensorStreakMapRect (64, 64, 2, 2, 16, 0.0f, 3, 3);
    // Scaled down, a tile would be 16 x 2 / 64 = 0.5 map pixels wide, which no whole-pixel grid
    // can hold. Here the box takes both columns, 0 and 1.
    EXPECT_EQ (tiny.left, 0.0f);
    EXPECT_EQ (tiny.right, 1.0f);
}

// Each operation is checked twice: the untiled result against the CPU model, then the tiled result
// against the untiled one. The second check fails if the overlap is too short or if the random
// moves depend on a pixel's place in its tile instead of in the image.
TEST_F (GpuGuidedPasses, EdgeJitterAndDiffuseMatchTheirModelsAndTile)
{
    const auto image = makeRandomImage (64, 64, 5);
    const float seed = 2.0f;

    // The same-size edge map, and a smaller one that counts 0 where it does not reach.
    for (const auto& edges : { makeEdgeMap (64, 64), makeEdgeMap (40, 30) })
        for (const int passes : { 1, 3 })
        {
            SCOPED_TRACE (std::to_string (edges.width) + " passes " + std::to_string (passes));
            const auto jitter = [&] (SxImageRgbaBytes& im) { return edgeJitterGpu (im, edges, 3.0f, 0.2f, seed, passes); };
            const auto whole = resultAtLimit (image, jitter);
            EXPECT_LE (maxByteDifference (whole, edgeJitter (image, edges, 3.0f, 0.2f, seed, passes)), 1);
            // Without this check an operation that changes nothing could pass the tiled comparison
            // below.
            EXPECT_NE (whole, bytesOf (image));
            // The image is 64 wide and the limit 40, so it cannot be processed as one texture and
            // has to be split.
            EXPECT_LE (maxByteDifference (resultAtLimit (image, jitter, 40), whole), 1);

            // The radius 4.5 counts as 4 per pass, so three passes need an overlap of 12.
            const auto spread = [&] (SxImageRgbaBytes& im) { return edgeDiffuseGpu (im, edges, 4.5f, seed, passes); };
            const auto diffused = resultAtLimit (image, spread);
            EXPECT_LE (maxByteDifference (diffused, edgeDiffuse (image, edges, 4.5f, seed, passes)), 1);
            EXPECT_LE (maxByteDifference (resultAtLimit (image, spread, 40), diffused), 1);
        }

    // Another seed draws other moves; passes 0 runs one pass.
    const auto edges = makeEdgeMap (64, 64);
    const auto once = resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return edgeJitterGpu (im, edges, 3.0f, 0.2f, seed, 1); });
    // The comparison is exact: equal arguments and equal seeds must draw the same moves, byte for
    // byte.
    EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return edgeJitterGpu (im, edges, 3.0f, 0.2f, seed, 0); }), once);
    EXPECT_NE (resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return edgeJitterGpu (im, edges, 3.0f, 0.2f, seed + 5.0f, 1); }), once);
}

TEST_F (GpuGuidedPasses, JitterNeverCrossesAnEdgeAndEdgesDoNotDiffuse)
{
    // A black left half and a white right half, the edge map telling them apart.
    SxImageRgbaBytes image (64, 64);

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.getLinePointer (y)[x] = x < 32 ? makePixel (255, 0, 0, 0) : makePixel (255, 255, 255, 255);

    const auto halves = makeRuledMask (64, 64, 1, [] (int x, int, uint32_t) { return x < 32 ? 0 : 255; });
    // Across the border the edge bytes differ by 255, a difference of 1.0 and above the 0.5
    // allowed, so those moves are rejected. Moves inside one half swap equal colours, which is why
    // the image must stay exactly the same.
    EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return edgeJitterGpu (im, halves, 6.0f, 0.5f, 1.0f, 4); }), bytesOf (image));

    // Full edge bytes keep their pixels; with edgeDifference 1 the halves mix.
    const auto mixed = resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return edgeJitterGpu (im, halves, 6.0f, 1.0f, 1.0f, 4); });
    // An empty result would also differ from the image, so the check below would pass on a failed
    // call.
    ASSERT_FALSE (mixed.empty());
    EXPECT_NE (mixed, bytesOf (image));
    const auto solid = makeRuledMask (64, 64, 1, [] (int, int, uint32_t) { return 255; });
    EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return edgeDiffuseGpu (im, solid, 6.0f, 1.0f, 4); }), bytesOf (image));
}

TEST_F (GpuGuidedPasses, StreakFollowsTheDecodedMapOfAnySize)
{
    const auto image = tensor_reference::makeColourWaves (64, 64);
    const float seed = 3.0f, sigma = 0.5f, scale = 1.0f;

    for (const auto& map : { tensor_reference::makeCircularMap (64, 64), tensor_reference::makeCircularMap (32, 32) })
        for (const int passes : { 1, 2 })
        {
            SCOPED_TRACE (std::to_string (map.width) + " passes " + std::to_string (passes));
            const auto streak = [&] (SxImageRgbaBytes& im) { return tensorStreakGpu (im, map, 4.0f, sigma, scale, seed, passes); };
            const auto whole = resultAtLimit (image, streak);
            // The model takes the step count as an integer, 4, which is what the operation derives
            // from the length 4.0.
            EXPECT_LE (maxByteDifference (whole, tensorStreak (image, map, 4, sigma, scale, seed, passes)), 2);
            EXPECT_NE (whole, bytesOf (image));
            // Limit 48: tiles of 28 with overlap 10 (half on the half-size map), aligned.
            EXPECT_LE (maxByteDifference (resultAtLimit (image, streak, 48), whole), 1);
        }

    // A map without orientation, or sigma 0, leaves every pixel.
    SxImageRgbaBytes flat (16, 16);
    std::fill (flat.pixels, flat.pixels + 16 * 16, makePixel (128, 128, 0, 0));
    EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return tensorStreakGpu (im, flat, 4.0f, sigma, scale, seed, 2); }), bytesOf (image));
    const auto circular = tensor_reference::makeCircularMap (64, 64);
    // This map does have orientation, so here the unchanged result comes from sigma 0 alone.
    EXPECT_EQ (resultAtLimit (image, [&] (SxImageRgbaBytes& im) { return tensorStreakGpu (im, circular, 4.0f, 0.0f, scale, seed, 2); }), bytesOf (image));
}

// The mask versions should equal the colour operation run on a grey copy of the mask, with its
// channels averaged back to one byte. The expected masks are built exactly that way from the CPU
// models.
TEST_F (GpuGuidedPasses, MaskTwinsAverageTheGreyResult)
{
    // % binds tighter than ^, so the random part flips only the low four bits of a byte and the
    // value stays within 0..255. For example x = 10, y = 4 gives 82, and 82 ^ 5 = 87.
    const auto mask = makeRuledMask (64, 48, 9, [] (int x, int y, uint32_t r) { return (x * 7 + y * 3) % 256 ^ (int) (r % 16); });
    const auto edges = makeEdgeMap (64, 48);
    SxImageRgbaBytes grey (64, 48);
    grey.copyFromAlphaByte (mask);

    auto jittered = mask;
    ASSERT_TRUE (edgeJitterMaskGpu (jittered, edges, 2.0f, 0.3f, 4.0f, 2));
    SxImageAlphaByte expected (0, 0);
    // The clone only lends storage of the right size; its pixels are overwritten by the model's
    // bytes before they are averaged.
    auto modelled = grey.clone();
    const auto bytes = edgeJitter (grey, edges, 2.0f, 0.3f, 4.0f, 2);
    std::memcpy (modelled->pixels, bytes.data(), bytes.size());
    expected.setFromRgbaAverage (*modelled);
    EXPECT_EQ (bytesOfGreyMask (jittered), bytesOfGreyMask (expected));

    auto diffused = mask;
    ASSERT_TRUE (edgeDiffuseMaskGpu (diffused, edges, 2.0f, 4.0f, 2));
    const auto diffusedBytes = edgeDiffuse (grey, edges, 2.0f, 4.0f, 2);
    std::memcpy (modelled->pixels, diffusedBytes.data(), diffusedBytes.size());
    expected.setFromRgbaAverage (*modelled);
    EXPECT_EQ (bytesOfGreyMask (diffused), bytesOfGreyMask (expected));
}

// The contract under test is that a call returning false leaves its image as it was. A call
// returning true may change it, so the byte checks sit inside the failure branches.
TEST_F (GpuGuidedPasses, HostileArgumentsRefuseAndNothingSurvives)
{
    const auto edges = makeEdgeMap (8, 8);
    const auto map = tensor_reference::makeCircularMap (8, 8);

    forEachHostileCase (30, [&] (const SxImageRgbaBytes& image, float value)
                        {
                            for (int argument = 0; argument < 4; ++argument)
                            {
                                // In order: radius or length, edge difference or sigma, seed, and
                                // scale. One of them at a time is replaced by the hostile value
                                // while the others stay ordinary.
                                float args[] = { 2.0f, 0.5f, 1.0f, 1.0f };
                                args[argument] = value;
                                auto forJitter = *image.clone(), forDiffuse = *image.clone(), forStreak = *image.clone();

                                if (! edgeJitterGpu (forJitter, edges, args[0], args[1], args[2], 2))
                                {
                                        EXPECT_EQ (bytesOf (forJitter), bytesOf (image));
                                }

                                if (! edgeDiffuseGpu (forDiffuse, edges, args[0], args[2], 2))
                                {
                                        EXPECT_EQ (bytesOf (forDiffuse), bytesOf (image));
                                }

                                if (! tensorStreakGpu (forStreak, map, args[0] * 2.0f, args[1], args[3], args[2], 2))
                                {
                                        EXPECT_EQ (bytesOf (forStreak), bytesOf (image));
                                }

                                // Not finite anywhere is refused, also on an empty image.
                                if (! std::isfinite (value))
                                {
                                    // Jitter has no scale argument, so a bad value in slot 3 never
                                    // reaches it and the call must succeed. The streak takes all
                                    // four values and has to refuse in each round.
                                    EXPECT_EQ (edgeJitterGpu (forJitter, edges, args[0], args[1], args[2], 2), argument == 3);
                                    EXPECT_FALSE (tensorStreakGpu (forStreak, map, args[0], args[1], args[3], args[2], 2));
                                }
                            }

                            auto copy = *image.clone();
                            EXPECT_FALSE (edgeJitterGpu (copy, edges, 1.0f, 0.5f, 1.0f, 1000000000));
                            EXPECT_FALSE (tensorStreakGpu (copy, SxImageRgbaBytes (0, 0), 4.0f, 0.5f, 1.0f, 1.0f, 1));
                        });

    // No context: false, untouched; no GL object of a call survives it.
    auto image = makeRandomImage (32, 32, 2);
    const auto before = bytesOf (image);
    setGpuContextUnavailableForTesting (true);
    EXPECT_FALSE (edgeDiffuseGpu (image, edges, 2.0f, 1.0f, 2));
    // Lifted before the calls below, which need a real context; left set, it would make them fail.
    setGpuContextUnavailableForTesting (false);
    EXPECT_EQ (bytesOf (image), before);

    ASSERT_TRUE (edgeJitterGpu (image, edges, 2.0f, 0.5f, 1.0f, 2)); // programs made
    ASSERT_TRUE (tensorStreakGpu (image, map, 3.0f, 0.5f, 1.0f, 1.0f, 2));
    // The baseline is taken after both operations have run once, so programs and other objects
    // kept for reuse are already made and do not look like leaks.
    const int live = liveGlObjects();
    // A tile may take only part of the limit, so even this 32 x 32 image is split. The count
    // afterwards thus covers the textures of several tiles and passes.
    setGpuMaxTextureSizeForTesting (32);
    EXPECT_TRUE (edgeJitterGpu (image, edges, 2.0f, 0.5f, 1.0f, 3));
    EXPECT_TRUE (tensorStreakGpu (image, map, 3.0f, 0.5f, 1.0f, 1.0f, 3));
    setGpuMaxTextureSizeForTesting (0);
    EXPECT_EQ (liveGlObjects(), live);
}

// The GPU direction map and the smoothing along a map of the images against the tensor
// models (GPUTensorReference.h), tiled (the limit lowered) against one tile, maps of half
// the size, and hostile arguments.

#include "GPUTensorReference.h"
#include "GPUOperationTestSupport.h"

#include "core/image/SxImageAlphaByte.h"
#include "gpu/GPUTestHooks.h"
#include "gpu/filters/GPUImageTensorFilters.h"
#include "gpu/operations/GPUOperationPlans.h"

#include <optional>

namespace
{
namespace ref = tensor_reference;

struct GpuTensorOperations : GpuOperationTest
{
};

using Operation = GpuOperation;

/** The limit that cuts tiles of side tile with the overlap (the pass keeps 0.95 x limit). */
int limitFor (int tile, float overlap)
{
    return tile + 2 * (int) overlap;
}

SxImageAlphaByte makeEdgeMask (int width, int height)
{
    SxImageAlphaByte edges (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            edges.getLinePointer (y)[x] = (uint8_t) (x < width / 2 ? 40 : 200);

    return edges;
}

/** The edge-aware walk's extra weight across the edge mask (as the filter's model). */
auto edgeWeight (const ReferenceImage& edges, double sigma)
{
    return [&edges, sigma] (double cx, double cy, double px, double py)
    {
        double a[4], b[4];
        edges.sample (px, py, a);
        edges.sample (cx, cy, b);
        const double e = a[1] - b[1];
        return std::exp (-(e * e) / (2.0 * sigma * sigma));
    };
}
} // namespace

TEST_F (GpuTensorOperations, DirectionMapFollowsTheModelTiledOrNotAndTakesItsSize)
{
    const auto image = ref::makeColourWaves (40, 30);
    // Sigma 8: spread 1, one render of the binomial blur.
    const Operation map = [] (SxImageRgbaBytes& i) { return i.computeTensorAngleMapGpu (0.0f, 8.0f, true); };
    const auto whole = resultAtLimit (image, map);
    ASSERT_EQ (whole.size(), (size_t) 40 * 30 * 4);

    // The stages' filters wired by hand (each within 2 of its model in the filter tests).
    {
        GPUImageGetTensors tensors;
        GPUImageBlurTensors blur;
        GPUImageGetTensorsAngle angle;
        tensors.init();
        blur.init();
        blur.setBlurSpread (1.0f);
        blur.setPasses (1);
        angle.init();
        tensors.addTarget (&blur);
        blur.addTarget (&angle);
        EXPECT_LE (maxByteDifference (renderThrough (image, tensors, angle), whole), 0);
        tensors.releaseGlResources();
        blur.releaseGlResources();
        angle.releaseGlResources();
    }

    // The models chained: the coherence is a ratio over the blurred trace, so a level of
    // the stages before moves it by several; the direction and the average stay close.
    const auto model = ref::getTensorsAngle (referenceTwoPass (ref::getTensors (ReferenceImage (image)), ref::binomialTaps (1.0), false, 1)).bytes();
    double total = 0.0;

    for (size_t i = 0; i < whole.size(); ++i)
        total += std::abs ((int) whole[i] - (int) model[i]);

    EXPECT_LE (total / (double) whole.size(), 0.75);

    const auto overlap = planTensorAngleMapGpu (0.0f, 8.0f, 40, 30).overlap;
    EXPECT_EQ (overlap, 5.0f);
    EXPECT_LE (maxByteDifference (resultAtLimit (image, map, limitFor (14, overlap)), whole), 1);

    // A pre-blur changes the map, tiled or not alike.
    const Operation blurred = [] (SxImageRgbaBytes& i) { return i.computeTensorAngleMapGpu (3.0f, 8.0f, true); };
    const auto blurredWhole = resultAtLimit (image, blurred);
    EXPECT_GT (maxByteDifference (blurredWhole, whole), 2);
    EXPECT_LE (maxByteDifference (resultAtLimit (image, blurred, limitFor (14, planTensorAngleMapGpu (3.0f, 8.0f, 40, 30).overlap)), blurredWhole), 1);

    // Without keepSize the long side becomes 1000 pixels.
    auto small = image.clone();
    small->resize (8, 4, 1);
    ASSERT_TRUE (small->computeTensorAngleMapGpu (0.0f, 2.0f, false));
    EXPECT_EQ (small->width, 1000);
    EXPECT_EQ (small->height, 500);
}

TEST_F (GpuTensorOperations, SmoothingAlongAMapFollowsTheWalkModelTiledOrNot)
{
    constexpr int width = 40, height = 30;
    const auto image = ref::makeColourWaves (width, height);
    const auto map = ref::makeCircularMap (width, height);
    const SxImageRgbaBytes halfMap (ref::makeCircularMap (width / 2, height / 2));
    const auto edgeMask = makeEdgeMask (width, height);
    SxImageRgbaBytes edgeImage (width, height);
    edgeImage.copyFromAlphaByte (edgeMask);
    const ReferenceImage in (image), mapModel (map), halfModel (halfMap), edges (edgeImage);
    const auto flow = [] (const ReferenceImage& i, const ReferenceImage& m, int length, double step, ref::FlowKind kind)
    { return ref::flowPass (i, m, length, step, kind); };

    struct Case
    {
        const char* name;
        Operation run;
        ReferenceImage model;
        float overlap;
    };

    const std::vector<Case> cases {
        { "smooth, two passes", [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicGpu (map, 3.0f, 1.0f, 2); },
          flow (flow (in, mapModel, 3, 1.0, ref::FlowKind::smooth), mapModel, 3, 1.0, ref::FlowKind::smooth),
          planTensorFlowGpu (3.0f, 1.0f, 2, 1.0, 16384).overlap },
        { "smooth, half-size map", [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicGpu (halfMap, 3.0f, 1.0f, 1); },
          flow (in, halfModel, 3, 1.0, ref::FlowKind::smooth), planTensorFlowGpu (3.0f, 1.0f, 1, 1.0, 16384).overlap },
        { "edge flow, two passes", [&] (SxImageRgbaBytes& i) { return i.edgeFlowGpu (map, 4.0f, 2, 1.5f); },
          flow (flow (in, mapModel, 4, 1.5, ref::FlowKind::edgeFlow), mapModel, 4, 1.5, ref::FlowKind::edgeFlow),
          planTensorFlowGpu (4.0f, 1.5f, 2, 1.0, 16384).overlap },
        // Steps of 1.25 map texels, 2.5 pixels: overlap 8.
        { "edge-aware, half-size map", [&] (SxImageRgbaBytes& i) { return i.edgeFlowEdgeAwareGpu (halfMap, edgeMask, 3.0f, 0.3f, 1.25f, 1); },
          ref::flowPass (in, halfModel, 3, 2.5, 2.5, ref::FlowKind::edgeFlow, edgeWeight (edges, 0.3)),
          planTensorFlowGpu (3.0f, 1.25f, 1, 2.0, 16384).overlap },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = resultAtLimit (image, c.run);
        ASSERT_FALSE (whole.empty());
        EXPECT_LE (maxByteDifference (whole, c.model.bytes()), 2);
        EXPECT_LE (maxByteDifference (resultAtLimit (image, c.run, limitFor (20, c.overlap)), whole), 1);
    }
}

TEST_F (GpuTensorOperations, SmoothSharpenEqualsItsStagesOneByOne)
{
    constexpr int width = 40, height = 30;
    const auto source = ref::makeColourWaves (width, height);
    const auto map = ref::makeCircularMap (width, height);
    const Operation chain = [&] (SxImageRgbaBytes& i) { return i.smoothSharpenGpu (source, map, 3.0f, 2.0f, 0.5f, 2.0f, 0.8f, 3.0f, 0.6f, 1.0f); };

    // The stages: the walk once (model), then the landed motion blur, unsharp mask and
    // Lab unsharp (L only), each tested against its own model.
    auto staged = source.clone();
    ASSERT_TRUE (staged->smoothAnisotropicGpu (map, 3.0f, 1.0f, 1));
    EXPECT_LE (maxByteDifference (bytesOf (*staged), ref::flowPass (ReferenceImage (source), ReferenceImage (map), 3, 1.0, ref::FlowKind::smooth).bytes()), 1);
    ASSERT_TRUE (staged->motionBlurGpu (2.0f, 0.5f, 0));
    ASSERT_TRUE (staged->unsharpMaskGpu (2.0f, 0.8f));
    ASSERT_TRUE (staged->unsharpMaskLabGpu (3.0f, 0.6f, 0.0f, 0.0f));

    SxImageRgbaBytes destination (width, height);
    destination.clear();
    const auto whole = resultAtLimit (destination, chain);
    EXPECT_LE (maxByteDifference (whole, bytesOf (*staged)), 1);

    const auto overlap = planSmoothSharpenGpu (3.0f, 2.0f, 2.0f, 3.0f, 1.0f, 16384).overlap;
    EXPECT_LE (maxByteDifference (resultAtLimit (destination, chain, limitFor (16, overlap)), whole), 1);
}

TEST_F (GpuTensorOperations, HostileArgumentsRefuseOrEndAndKeepTheImage)
{
    const auto image = ref::makeColourWaves (24, 20);
    const auto map = ref::makeCircularMap (24, 20);
    const auto edgeMask = makeEdgeMask (24, 20);
    const SxImageRgbaBytes emptyMap;
    const SxImageAlphaByte otherMask (10, 10);

    const std::vector<std::function<bool (SxImageRgbaBytes&, float)>> operations {
        [&] (SxImageRgbaBytes& i, float v) { return i.computeTensorAngleMapGpu (v, 2.0f, true); },
        [&] (SxImageRgbaBytes& i, float v) { return i.computeTensorAngleMapGpu (1.0f, v, true); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicGpu (map, v, 1.0f, 1); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothAnisotropicGpu (map, 3.0f, v, 1); },
        [&] (SxImageRgbaBytes& i, float v) { return i.edgeFlowGpu (map, v, 2, 1.0f); },
        [&] (SxImageRgbaBytes& i, float v) { return i.edgeFlowEdgeAwareGpu (map, edgeMask, 3.0f, v, 1.0f, 1); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothSharpenGpu (image, map, 3.0f, v, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f); },
        [&] (SxImageRgbaBytes& i, float v) { return i.smoothSharpenGpu (image, map, 3.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, v, 1.0f); },
    };

    for (size_t o = 0; o < operations.size(); ++o)
    {
        SCOPED_TRACE (o);

        for (float bad : { std::nanf (""), INFINITY, -INFINITY })
        {
            auto copy = image.clone();
            EXPECT_FALSE (operations[o] (*copy, bad));
            EXPECT_EQ (bytesOf (*copy), bytesOf (image));
        }

        for (float value : { 0.0f, -5.0f, 1.0e9f })
        {
            auto copy = image.clone();
            operations[o] (*copy, value);
        }
    }

    // Maps without pixels, masks and sources of another size.
    auto copy = image.clone();
    EXPECT_FALSE (copy->smoothAnisotropicGpu (emptyMap, 3.0f, 1.0f, 1));
    EXPECT_FALSE (copy->edgeFlowGpu (emptyMap, 3.0f, 1, 1.0f));
    EXPECT_FALSE (copy->edgeFlowEdgeAwareGpu (map, otherMask, 3.0f, 1.0f, 1.0f, 1));
    EXPECT_FALSE (copy->smoothSharpenGpu (SxImageRgbaBytes (10, 10), map, 3.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));

    // Pass counts of 1e9 are capped; tiny and empty images finish.
    EXPECT_TRUE (copy->smoothAnisotropicGpu (map, 2.0f, 1.0f, 1000000000));
    SxImageRgbaBytes one (1, 1);
    one.fill (makePixel (255, 10, 20, 30));
    EXPECT_TRUE (one.smoothAnisotropicGpu (map, 3.0f, 1.0f, 1));
    EXPECT_TRUE (one.computeTensorAngleMapGpu (1.0f, 1.0f, true));
    SxImageRgbaBytes empty;
    EXPECT_TRUE (empty.smoothAnisotropicGpu (map, 3.0f, 1.0f, 1));
    EXPECT_TRUE (empty.computeTensorAngleMapGpu (1.0f, 1.0f, true));
}

TEST_F (GpuTensorOperations, TilesOfAnyGridReadTheMapWhereTheWholePictureLies)
{
    const Operation mapOf = [] (SxImageRgbaBytes& i) { return i.computeTensorAngleMapGpu (0.0f, 4.0f, true); };

    for (const auto& picture : tiledTestPictures)
    {
        const auto image = ref::makeColourWaves (picture.width, picture.height);
        const auto edgeMask = makeEdgeMask (picture.width, picture.height);
        const ReferenceImage in (image);
        SCOPED_TRACE (std::to_string (picture.width) + " x " + std::to_string (picture.height));
        EXPECT_LE (worstTiledDifference (image, mapOf), 1);

        for (const auto& size : tiledTestHelperSizes (picture))
        {
            SCOPED_TRACE ("map " + std::to_string (size.width) + " x " + std::to_string (size.height));
            const auto map = ref::makeCircularMap (size.width, size.height);
            const ReferenceImage mapModel (map);

            struct Case
            {
                const char* name;
                Operation run;
                std::optional<ReferenceImage> model; // of one tile, where the walk model covers it
                bool slow = false;                   // the costlier chains: the larger picture with the half map only
            };

            const std::vector<Case> cases {
                { "smooth", [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicGpu (map, 4.0f, 1.0f, 2); },
                  ref::flowPass (ref::flowPass (in, mapModel, 4, 1.0, ref::FlowKind::smooth), mapModel, 4, 1.0, ref::FlowKind::smooth) },
                { "edge flow", [&] (SxImageRgbaBytes& i) { return i.edgeFlowGpu (map, 4.0f, 2, 1.0f); },
                  ref::flowPass (ref::flowPass (in, mapModel, 4, 1.0, ref::FlowKind::edgeFlow), mapModel, 4, 1.0, ref::FlowKind::edgeFlow) },
                { "edge-aware", [&] (SxImageRgbaBytes& i) { return i.edgeFlowEdgeAwareGpu (map, edgeMask, 3.0f, 0.3f, 1.0f, 1); }, std::nullopt, true },
                { "smooth-sharpen", [&] (SxImageRgbaBytes& i) { return i.smoothSharpenGpu (image, map, 4.0f, 2.0f, 0.5f, 2.0f, 0.8f, 1.5f, 0.5f, 1.0f); },
                  std::nullopt, true },
            };
            const bool halfMap = size.width == (picture.width + 1) / 2;

            for (const auto& c : cases)
            {
                if (c.slow && picture.width > tiledTestPictures.front().width && ! halfMap)
                    continue;

                SCOPED_TRACE (c.name);
                // Smooth-sharpen sharpens twice through Lab bytes: a level apart after the walk
                // would come out several apart, so the walk must give the same bytes.
                const auto difference = tiledDifference (image, c.run);
                EXPECT_LE (difference.worst, 1);

                if (c.model.has_value())
                {
                    EXPECT_LE (maxByteDifference (difference.whole, c.model->bytes()), 2);
                }
            }
        }
    }
}

TEST_F (GpuTensorOperations, AHalfSizeMapWithOddEdgesAsFirstSeen)
{
    // A 101 x 77 picture with its direction map made at 51 x 39, the GL limit lowered to 64:
    // the tiles' map crops used to drift by up to a texel (14 levels apart from one tile).
    const auto image = ref::makeColourWaves (101, 77);
    auto map = image.clone();
    map->resize (51, 39, 1);
    ASSERT_TRUE (map->computeTensorAngleMapGpu (0.0f, 4.0f, true));

    const Operation smooth = [&] (SxImageRgbaBytes& i) { return i.smoothAnisotropicGpu (*map, 4.0f, 1.0f, 2); };
    const Operation flow = [&] (SxImageRgbaBytes& i) { return i.edgeFlowGpu (*map, 4.0f, 2, 1.0f); };

    for (const auto* run : { &smooth, &flow })
    {
        const auto whole = resultAtLimit (image, *run);
        ASSERT_FALSE (whole.empty());
        EXPECT_LE (maxByteDifference (resultAtLimit (image, *run, 64), whole), 1);
    }
}

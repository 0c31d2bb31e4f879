// The shadow filters: depth quantisation, displacement and uniforms from their rules,
// the coverage of a raised square against the light's shadow offset, the dual-depth
// march against the CPU renderer, and hostile heights and settings.

#include "core/image/SxHeightMap.h"
#include "gpu/filters/GPUImageShadowFilters.h"
#include "gpu/graph/ProgramCache.h"
#include "tests/effects/ShadingTestSupport.h"
#include "tests/gpu/GPUPointFilterSupport.h"

#include <limits>

namespace
{
/** A height map over its own values. */
struct Map
{
    Map (int w, int h, float value = 0.0f) : values ((size_t) w * (size_t) h, value), map (values.data(), w, h) {}
    float& at (int x, int y) { return values[(size_t) y * (size_t) map.width + (size_t) x]; }

    std::vector<float> values;
    SxHeightMap map;
};

GPUShadowOffsetFunction offsetOf (const SxShading& shading)
{
    return [&shading] (SxStrokePoint& point, float distance, float light) { shading.applyShadowOffset (point, distance, light); };
}

/** Moves the origin by (distance, 0). */
const GPUShadowOffsetFunction alongX = [] (SxStrokePoint& point, float distance, float) { point.x = distance - point.x; };

/** A floor of 0 with a square of height 1 over [from, to) each way. */
void raiseSquare (Map& square, int from, int to)
{
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x)
            square.at (x, y) = 1.0f;
}

/** The coverage (red byte > 127) of a rendered frame. */
std::vector<bool> coverageOf (const std::vector<uint8_t>& bytes)
{
    std::vector<bool> covered (bytes.size() / 4);
    for (size_t i = 0; i < covered.size(); ++i)
        covered[i] = bytes[i * 4 + 1] > 127;
    return covered;
}

int redLevel (const SxImageRgbaBytes& depth, int x, int y) { return (int) ((depth.getPixel (x, y) >> 8) & 255u); }
int greenLevel (const SxImageRgbaBytes& depth, int x, int y) { return (int) ((depth.getPixel (x, y) >> 16) & 255u); }
} // namespace

using ShadowFilters = GpuTest;

//==============================================================================
TEST_F (ShadowFilters, HeightsAreQuantisedOverATrueRange)
{
    // Heights 10 to 265: range 255, step 1; 100.7 is level 90.
    Map ramp (16, 16);
    for (int i = 0; i < 256; ++i)
        ramp.values[(size_t) i] = 10.0f + (float) i;
    ramp.at (5, 0) = 100.7f;

    GPUImageRenderShadowPaper filter;
    EXPECT_TRUE (filter.initWithHeightMap (ramp.map, alongX, 0, 1.0f));
    const auto* depth = filter.getDepthImage();
    ASSERT_NE (depth, nullptr);
    EXPECT_EQ (redLevel (*depth, 0, 0), 0);
    EXPECT_EQ (redLevel (*depth, 5, 0), 90);
    EXPECT_EQ (redLevel (*depth, 15, 15), 255);
    EXPECT_EQ (depth->getPixel (15, 15) & 0xffff00ffu, 0u); // alpha, green and blue 0
    filter.releaseGlResources();

    const GPUDepthRange five { 0.0f, 5.0f };
    EXPECT_EQ (gpuDepthLevel (5.0f, five), 254); // 5 / (5 / 255) is 254.99998 in single precision
    EXPECT_EQ (gpuDepthLevel (-3.0f, five), 0);
    EXPECT_EQ (gpuDepthLevel (9.0f, five), 255);

    // A map far beyond +-16384 keeps its levels; heights that are not finite are left out
    // of the range and get level 0; a flat map is all 0.
    Map far (4, 1);
    far.at (0, 0) = 20010.0f;
    far.at (1, 0) = 20265.0f;
    far.at (2, 0) = std::numeric_limits<float>::quiet_NaN();
    far.at (3, 0) = INFINITY;
    const auto range = findGpuDepthRange (far.map);
    EXPECT_EQ (range.minimum, 20010.0f);
    EXPECT_EQ (range.maximum, 20265.0f);
    EXPECT_EQ (gpuDepthLevel (20265.0f, range), 255);
    EXPECT_EQ (gpuDepthLevel (NAN, range), 0);
    EXPECT_EQ (gpuDepthLevel (-INFINITY, range), 0);
    EXPECT_EQ (gpuDepthLevel (4.0f, GPUDepthRange { 4.0f, 4.0f }), 0);
}

TEST_F (ShadowFilters, DisplacementAndUniformsOfEachClass)
{
    Map ramp (32, 16);
    for (int i = 0; i < 32 * 16; ++i)
        ramp.values[(size_t) i] = (float) (i % 51); // range 50

    GPUImageRenderShadowPaper paper;
    paper.initWithHeightMap (ramp.map, alongX, 0, 2.0f);
    EXPECT_FLOAT_EQ (paper.getShadowDisplaceX(), 50.0f * 0.1f * 2.0f);
    EXPECT_FLOAT_EQ (paper.getDepthScaler(), 0.01f);

    GPUImageDropShadow drop;
    drop.initWithHeightMap (ramp.map, alongX, 0, 2.0f);
    EXPECT_FLOAT_EQ (drop.getShadowDisplaceX(), 50.0f * 0.1f * 2.0f * 32.0f / 1024.0f);

    // The dual-depth filter: 5.5 / 255 of the range, 255 steps, closeness 4 steps, also
    // for a flat map; its second map's levels in green over the first map's range.
    Map second (32, 16, 25.0f);
    second.at (0, 0) = 500.0f;
    GPUImageRenderShadowPaperDualDepth dual;
    dual.initWithHeightMap (ramp.map, second.map, alongX, 0, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ (dual.getShadowDisplaceX(), 50.0f * 0.021568628f * 2.0f * 0.5f);
    EXPECT_FLOAT_EQ (dual.getDepthScaler(), 1.0f / 255.0f);
    EXPECT_FLOAT_EQ (dual.getDepthClosenessCheck(), 4.0f / 255.0f);
    EXPECT_EQ (greenLevel (*dual.getDepthImage(), 1, 0), 127);
    EXPECT_EQ (greenLevel (*dual.getDepthImage(), 0, 0), 255);

    const Map flat (8, 8, 3.0f);
    GPUImageRenderShadowPaperDualDepth flatDual;
    EXPECT_TRUE (flatDual.initWithHeightMap (flat.map, flat.map, alongX, 0, 2.0f, 1.0f));
    EXPECT_FLOAT_EQ (flatDual.getDepthScaler(), 1.0f / 255.0f);
    EXPECT_EQ (flatDual.getShadowDisplaceX(), 0.0f);

    // The loop lengths put into the texts.
    auto& cache = ProgramCache::getInstance();
    EXPECT_TRUE (cache.getFragmentSource ("GPUImageRenderShadowPaper").contains ("i <= 100 + 0;"));
    EXPECT_TRUE (dual.getFilterProgram() != nullptr && dual.getFilterProgram()->isInitialized());
    EXPECT_FALSE (cache.getFragmentSource ("GPUImageRenderShadowPaper").contains ("HARD_CODED_LENGTH"));

    for (auto* f : std::initializer_list<GPUImageShadowFilter*> { &paper, &drop, &dual, &flatDual })
        f->releaseGlResources();
}

TEST_F (ShadowFilters, ARaisedSquareShadowsTheSideAwayFromTheLight)
{
    const auto shading = makeLowLight (0.0f);
    Map square (48, 48);
    raiseSquare (square, 16, 32);
    const auto image = makeRandomImage (48, 48, 1);

    SxStrokePoint offset {};
    shading.applyShadowOffset (offset, 1.0f * 0.1f * 60.0f, 0.0f);
    ASSERT_GT (offset.x, 5.0f);
    ASSERT_NEAR (offset.y, 0.0f, 1.0e-3f);

    GPUImageRenderShadowPaper filter;
    ASSERT_TRUE (filter.initWithHeightMap (square.map, offsetOf (shading), 0, 60.0f));
    EXPECT_FLOAT_EQ (filter.getShadowDisplaceX(), offset.x);
    const auto covered = coverageOf (renderThrough (image, filter, filter));
    ASSERT_EQ (covered.size(), 48u * 48u);

    // The ray marches towards the light (+x): the shadow lies left of the square, as long
    // as the offset, and nowhere else.
    for (int y = 0; y < 48; ++y)
    {
        int run = 0, elsewhere = 0;
        for (int x = 0; x < 48; ++x)
        {
            const bool shadowed = covered[(size_t) (y * 48 + x)];
            const bool inShadowBand = y >= 16 && y < 32 && x < 16;
            run += shadowed && inShadowBand ? 1 : 0;
            elsewhere += shadowed && ! inShadowBand ? 1 : 0;
        }
        EXPECT_EQ (elsewhere, 0) << y;
        if (y >= 16 && y < 32)
        {
            EXPECT_NEAR (run, offset.x, 1.0f) << y;
        }
    }

    // Tile by tile the same (the depth image covers the whole map; one tile here).
    EXPECT_EQ (coverageOf (runTiled (image, filter, filter, 2000)), covered);

    // Strength 0: no displacement, no shadow.
    ASSERT_TRUE (filter.initWithHeightMap (square.map, offsetOf (shading), 0, 0.0f));
    EXPECT_EQ (filter.getShadowDisplaceX(), 0.0f);
    const auto none = coverageOf (renderThrough (image, filter, filter));
    EXPECT_EQ (std::count (none.begin(), none.end(), true), 0);
    filter.releaseGlResources();

    // The drop shadow also covers the ground under the square.
    GPUImageDropShadow drop;
    ASSERT_TRUE (drop.initWithHeightMap (square.map, offsetOf (shading), 0, 60.0f * 1024.0f / 48.0f));
    const auto dropped = coverageOf (renderThrough (image, drop, drop));
    EXPECT_TRUE (dropped[(size_t) (24 * 48 + 20)]);
    EXPECT_TRUE (dropped[(size_t) (24 * 48 + 10)]);
    EXPECT_FALSE (dropped[(size_t) (24 * 48 + 40)]);
    drop.releaseGlResources();
}

TEST_F (ShadowFilters, DualDepthAgreesWithTheCpuRenderer)
{
    const int w = 64, h = 48;
    Map first (w, h), second (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float a = std::round (127.5f + 127.5f * std::sin ((float) x / 7.0f) * std::cos ((float) y / 5.0f));
            first.at (x, y) = a;
            second.at (x, y) = std::round (0.6f * a + 40.0f * (float) ((x / 9 + y / 11) % 2));
        }
    first.at (0, 0) = 0.0f;
    first.at (1, 0) = 255.0f;

    for (const float azimuth : { 0.0f, 0.3f, 0.625f })
    {
        for (const float relief : { 2.0f, 7.0f })
        {
            const auto shading = makeLowLight (azimuth);

            SxImageRgbaBytes target (w, h);
            std::fill (target.pixels, target.pixels + w * h, 0xffffffffu);
            shading.renderShadowPaperDualDepth (target, nullptr, first.map, second.map, relief);

            GPUImageRenderShadowPaperDualDepth filter;
            ASSERT_TRUE (filter.initWithHeightMap (first.map, second.map, offsetOf (shading), 0, relief, (float) std::max (w, h) / 1024.0f));
            const auto covered = coverageOf (renderThrough (target, filter, filter));
            ASSERT_EQ (covered.size(), (size_t) (w * h));

            int agree = 0, shadowed = 0;
            for (int i = 0; i < w * h; ++i)
            {
                const bool cpu = target.pixels[i] != 0xffffffffu;
                shadowed += cpu ? 1 : 0;
                agree += cpu == covered[(size_t) i] ? 1 : 0;
            }

            EXPECT_GT (shadowed, w * h / 50) << azimuth; // the fixture does cast shadows
            EXPECT_GE (agree, w * h * 99 / 100) << azimuth << ": " << agree << " of " << w * h;
            filter.releaseGlResources();
        }
    }
}

TEST_F (ShadowFilters, HostileHeightsAndSettings)
{
    const auto shading = makeLowLight (0.1f);
    Map square (12, 12);
    raiseSquare (square, 4, 8);
    square.at (0, 0) = std::numeric_limits<float>::quiet_NaN();
    square.at (1, 0) = INFINITY;
    square.at (2, 0) = -INFINITY;
    square.at (3, 0) = 1.0e30f;
    const auto image = makeRandomImage (12, 12, 2);

    for (const float strength : { NAN, INFINITY, -INFINITY, 0.0f, -5.0f, 1.0e30f, 1.0e-30f })
    {
        GPUImageRenderShadowPaper paper;
        GPUImageRenderShadowPaperDualDepth dual;
        EXPECT_TRUE (paper.initWithHeightMap (square.map, offsetOf (shading), 0, strength));
        EXPECT_TRUE (dual.initWithHeightMap (square.map, square.map, offsetOf (shading), 7, strength, strength));
        EXPECT_TRUE (std::isfinite (paper.getShadowDisplaceX()) && std::isfinite (dual.getShadowDisplaceY()));

        const GLFailureScope failures;
        EXPECT_EQ (renderThrough (image, paper, paper).size(), 12u * 12u * 4u);
        EXPECT_EQ (renderThrough (image, dual, dual).size(), 12u * 12u * 4u);
        EXPECT_FALSE (failures.hasFailed()) << strength << failures.getFailureText();
        EXPECT_EQ (redLevel (*paper.getDepthImage(), 0, 0), 0);
        paper.releaseGlResources();
        dual.releaseGlResources();
    }

    // 1 x 1 maps and images draw.
    Map one (1, 1, 7.0f);
    SxImageRgbaBytes pixel (1, 1);
    pixel.setPixel (argbBytes (1, 2, 3, 4), 0, 0);
    GPUImageDropShadow drop;
    EXPECT_TRUE (drop.initWithHeightMap (one.map, offsetOf (shading), 0, 1.0f));
    EXPECT_EQ (renderThrough (pixel, drop, drop), (std::vector<uint8_t> { 255, 0, 0, 0 }));
    drop.releaseGlResources();

    // An empty map or a second map of another size: not ready, nothing drawn.
    const SxHeightMap empty;
    GPUImageRenderShadowPaper noMap;
    {
        const GLFailureScope failures;
        EXPECT_FALSE (noMap.initWithHeightMap (empty, offsetOf (shading), 0, 1.0f));
        EXPECT_TRUE (failures.hasFailed());
    }
    expectRefusedKeepingThePicture (noMap, "an empty map");

    Map other (5, 5);
    GPUImageRenderShadowPaperDualDepth mismatched;
    {
        const GLFailureScope failures;
        EXPECT_FALSE (mismatched.initWithHeightMap (square.map, other.map, offsetOf (shading), 0, 1.0f, 1.0f));
    }
    expectRefusedKeepingThePicture (mismatched, "a second map of another size");
}

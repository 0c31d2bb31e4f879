// The GPU point filters beside the CPU and OpenCV: RGB to Lab, the overlay composite,
// contrast about mid grey, the colour lookup and the dual-depth paper shadow, each at
// 1101 x 825 (a preview) and on the 6000 x 4000 photo, through the tile pass.
//
// llvmpipe reads its thread count once, when the driver loads: run the binary once per
// LP_NUM_THREADS, e.g.
//     LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=GpuColour

#include "FilterBenchPhoto.h"
#include "PhotoJpegBench.h"

#include "artistic/SxBlendModes.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "gpu/filters/GPUImageColourFilters.h"
#include "gpu/filters/GPUImageComposite.h"
#include "gpu/filters/GPUImageShadowFilters.h"
#include "gpu/graph/GPUImageRawDataInput.h"
#include "gpu/operations/GPUTilePass.h"

#include <benchmark/benchmark.h>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <memory>

namespace
{
/** Arg 0: the 1101 x 825 preview (the photo's top-left corner); arg 1: the whole photo. */
const SxImageRgbaBytes& benchImage (int64_t which)
{
    static const auto photo = std::make_unique<SxImageRgbaBytes> (photobench::testPicture());
    static const auto preview = []
    {
        auto image = std::make_unique<SxImageRgbaBytes> (1101, 825);
        for (int y = 0; y < 825; ++y)
            std::copy (photo->getLinePointer (y), photo->getLinePointer (y) + 1101, image->getLinePointer (y));
        return image;
    }();

    return which == 0 ? *preview : *photo;
}

/** A second image of the same size for the blends: the photo mirrored. */
const SxImageRgbaBytes& blendImage (int64_t which)
{
    static std::unique_ptr<SxImageRgbaBytes> images[2];

    if (images[which] == nullptr)
    {
        const auto& base = benchImage (which);
        images[which] = std::make_unique<SxImageRgbaBytes> (base.width, base.height);
        for (int y = 0; y < base.height; ++y)
            for (int x = 0; x < base.width; ++x)
                images[which]->getLinePointer (y)[x] = base.getLinePointer (y)[base.width - 1 - x];
    }

    return *images[which];
}

/** Runs op on a fresh copy of the image per iteration (the copy untimed). */
template <typename Op>
void timeOnImage (benchmark::State& state, Op&& op)
{
    const auto& source = benchImage (state.range (0));
    filterbench::timeInPlace (state, source, op);
    state.SetLabel (std::to_string (source.width) + " x " + std::to_string (source.height));
}

void runPointFilter (benchmark::State& state, GPUImageFilter& filter)
{
    bool ok = true;
    timeOnImage (state, [&] (SxImageRgbaBytes& image) { ok = runGpuFilterChainTiled (image, &filter, &filter, 0.0f, 2000) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");

    filter.releaseGlResources();
}

//==============================================================================
void BM_GpuColour_RgbToLab (benchmark::State& state)
{
    GPUImageRGBToLabColorConversion filter;
    filter.init();
    runPointFilter (state, filter);
}
BENCHMARK (BM_GpuColour_RgbToLab)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuColour_CpuConvertToLabBytes (benchmark::State& state)
{
    timeOnImage (state, [] (SxImageRgbaBytes& image) { image.convertToLabBytes (image); });
}
BENCHMARK (BM_GpuColour_CpuConvertToLabBytes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

#if VANTROKE_HAVE_OPENCV
/** OpenCV's 8-bit RGB to Lab of the four-channel pixels into a three-channel image (its
    channel order differs from ours; the work is the same). */
void BM_GpuColour_OpenCvRgbToLab (benchmark::State& state)
{
    const auto& source = benchImage (state.range (0));
    cv::Mat lab (source.height, source.width, CV_8UC3);
    timeOnImage (state, [&] (SxImageRgbaBytes& image)
                 {
                     const cv::Mat rgba (image.height, image.width, CV_8UC4, image.pixels);
                     cv::cvtColor (rgba, lab, cv::COLOR_RGBA2RGB);
                     cv::cvtColor (lab, lab, cv::COLOR_RGB2Lab); });
}
BENCHMARK (BM_GpuColour_OpenCvRgbToLab)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
#endif

//==============================================================================
/** The overlay with each tile's own crop of the second image (a composite's second image
    is stretched over its framebuffer, so a tiled run hands it the tile's part). */
struct OverlayChain : GPUTileChain
{
    explicit OverlayChain (const SxImageRgbaBytes& o) : over (o) { filter.init(); }
    ~OverlayChain() override { filter.releaseGlResources(); }

    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        const int left = (int) tile.outer.left, top = (int) tile.outer.top;

        if (crop == nullptr || crop->width != tile.getWidth() || crop->height != tile.getHeight())
            crop = std::make_unique<SxImageRgbaBytes> (tile.getWidth(), tile.getHeight());

        for (int y = 0; y < tile.getHeight(); ++y)
            std::copy (over.getLinePointer (y + top) + left, over.getLinePointer (y + top) + left + tile.getWidth(), crop->getLinePointer (y));

        filter.setSourceImage (crop.get());
        input.addTarget (&filter);
        return &filter;
    }

    const SxImageRgbaBytes& over;
    GPUImageOverlay filter;
    std::unique_ptr<SxImageRgbaBytes> crop;
};

void BM_GpuColour_Overlay (benchmark::State& state)
{
    OverlayChain chain (blendImage (state.range (0)));
    bool ok = true;
    timeOnImage (state, [&] (SxImageRgbaBytes& image) { ok = runGpuTilePass (image, {}, chain) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuColour_Overlay)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuColour_CpuBlendOverlay (benchmark::State& state)
{
    const auto& over = blendImage (state.range (0));
    timeOnImage (state, [&] (SxImageRgbaBytes& image) { blendOverlay (image, image, over); });
}
BENCHMARK (BM_GpuColour_CpuBlendOverlay)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

//==============================================================================
void BM_GpuColour_Contrast (benchmark::State& state)
{
    GPUImageContrastFilter filter;
    filter.init();
    runPointFilter (state, filter);
}
BENCHMARK (BM_GpuColour_Contrast)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

#if VANTROKE_HAVE_OPENCV
/** The same map on the CPU: c -> (c - 127.5) x 2 + 127.5 per byte (alpha too). */
void BM_GpuColour_OpenCvContrast (benchmark::State& state)
{
    timeOnImage (state, [] (SxImageRgbaBytes& image)
                 {
                     cv::Mat mat (image.height, image.width, CV_8UC4, image.pixels);
                     mat.convertTo (mat, -1, 2.0, -127.5); });
}
BENCHMARK (BM_GpuColour_OpenCvContrast)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
#endif

void BM_GpuColour_Lookup (benchmark::State& state)
{
    static const auto table = []
    {
        auto t = std::make_unique<SxImageRgbaBytes> (512, 512);
        for (int k = 0; k < 64; ++k)
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    t->setPixel (0xffu | ((uint32_t) (x * 4) << 8) | ((uint32_t) (y * 4) << 16) | ((uint32_t) (k * 4) << 24),
                                 (k % 8) * 64 + x, (k / 8) * 64 + y);
        return t;
    }();

    GPUImageLookupFilter filter;
    filter.init();
    filter.setLookupImage (table.get());
    runPointFilter (state, filter);
}
BENCHMARK (BM_GpuColour_Lookup)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

//==============================================================================
/** Smooth hills of heights 0..255 over the preview's size. */
struct ShadowScene
{
    ShadowScene() : values ((size_t) width * height), second ((size_t) width * height), mapA (values.data(), width, height), mapB (second.data(), width, height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const float a = std::round (127.5f + 127.5f * std::sin ((float) x / 37.0f) * std::cos ((float) y / 23.0f));
                values[(size_t) y * width + x] = a;
                second[(size_t) y * width + x] = std::round (0.7f * a);
            }

        shading.lights[0]->lightDirection = { 0.3f, 0.2f };
        SxMaterial material;
        shading.prepareLights (benchImage (0), &material, true);
    }

    static constexpr int width = 1101, height = 825;
    static constexpr float relief = 2.0f;
    std::vector<float> values, second;
    SxHeightMap mapA, mapB;
    SxShading shading;
};

void BM_GpuColour_ShadowDualDepth (benchmark::State& state)
{
    ShadowScene scene;
    GPUImageRenderShadowPaperDualDepth filter;
    filter.initWithHeightMap (scene.mapA, scene.mapB, [&] (SxStrokePoint& p, float d, float i) { scene.shading.applyShadowOffset (p, d, i); },
                              0, ShadowScene::relief, (float) ShadowScene::width / 1024.0f);
    runPointFilter (state, filter);
}
BENCHMARK (BM_GpuColour_ShadowDualDepth)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuColour_CpuShadowDualDepth (benchmark::State& state)
{
    ShadowScene scene;
    timeOnImage (state, [&] (SxImageRgbaBytes& image)
                 { scene.shading.renderShadowPaperDualDepth (image, nullptr, scene.mapA, scene.mapB, ShadowScene::relief); });
}
BENCHMARK (BM_GpuColour_CpuShadowDualDepth)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace

// The layer blend kernels and Layer::compositeOnto on a 24-megapixel layer, beside
// libvips' composite2 with the matching blend mode where it is installed; and the layer
// median filter at radii 2, 8 and 32 beside OpenCV's medianBlur. Our kernels split rows
// over every core; the peers run with their own default thread pools.

#include "FilterBenchPhoto.h"
#include "artistic/SxBlendModes.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxToneAdjustments.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#if VANTROKE_HAVE_VIPS
#include <vips/vips.h>
#endif

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
// Times blending and median filtering of RGBA images against peers doing the same job. Two seeded
// random layers, built on first use and shared by the blend benchmarks, serve as lower and upper
// image; they are handed out const, so a benchmark that changes pixels does so on an image of its
// own. The median pair reads the shared bench photo instead. A benchmark's argument is a blend
// mode number or a median radius, and rates count pixels.
constexpr int layerW = 6000, layerH = 4000;

/** Photo-like noise with every alpha from transparent to opaque. */
std::unique_ptr<SxImageRgbaBytes> makeLayer (uint32_t seed)
{
    auto image = std::make_unique<SxImageRgbaBytes> (layerW, layerH);
    std::mt19937 generator (seed);

    // One 32-bit draw fills a whole pixel, so a colour byte may exceed the alpha byte. The fixed
    // seed gives the same pixels in each run.
    for (size_t i = 0; i < (size_t) layerW * layerH; ++i)
        image->pixels[i] = generator();

    return image;
}

const SxImageRgbaBytes& baseLayer()
{
    static auto image = makeLayer (11);
    return *image;
}

const SxImageRgbaBytes& blendLayer()
{
    static auto image = makeLayer (12);
    return *image;
}

void BM_LayerBlendMode (benchmark::State& state)
{
    const auto mode = (SxBlendMode) state.range (0);
    SxImageRgbaBytes dst (baseLayer());

    for (auto _ : state)
    {
        state.PauseTiming();
        // The blend works in place on dst, so the base pixels go back before each pass; otherwise
        // the second pass would blend over the first one's result. The copy moves 96,000,000
        // bytes, hence the paused clock.
        std::copy_n (baseLayer().pixels, (size_t) layerW * layerH, dst.pixels);
        state.ResumeTiming();
        blendImagesWithMode (mode, dst, blendLayer(), nullptr);
        benchmark::DoNotOptimize (dst.pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) layerW * layerH);
}

void BM_LayerCompositeOnto (benchmark::State& state)
{
    Layer layer;
    layer.compositeMode = (int) state.range (0);
    SxImageRgbaBytes below (baseLayer()), dst (layerW, layerH);
    auto layerImage = std::make_unique<SxImageRgbaBytes> (blendLayer());
    LayerRenderContext ctx;
    ctx.compositeImage = &below;

    for (auto _ : state)
    {
        layer.compositeOnto (ctx, layerImage.get(), &dst);
        benchmark::DoNotOptimize (dst.pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) layerW * layerH);
}

void BM_LayerMedianFilter (benchmark::State& state)
{
    const auto& src = filterbench::photo();
    SxImageRgbaBytes dst (src.width, src.height);

    for (auto _ : state)
        medianFilter (src, dst, (float) state.range (0));

    state.SetItemsProcessed (state.iterations() * (int64_t) src.width * src.height);
}

#if VANTROKE_HAVE_VIPS
/** libvips' blend mode for each of ours (-1: none). */
int vipsModeFor (int mode)
{
    // Modes 10 and 11, which our own kernels also run, fall to -1. That value must not reach
    // vips_composite2, so the libvips benchmark is registered for 0 to 9 only.
    switch (mode)
    {
        case 0:
            return VIPS_BLEND_MODE_OVER;
        case 1:
            return VIPS_BLEND_MODE_DARKEN;
        case 2:
            return VIPS_BLEND_MODE_MULTIPLY;
        case 3:
            return VIPS_BLEND_MODE_COLOUR_BURN;
        case 4:
            return VIPS_BLEND_MODE_LIGHTEN;
        case 5:
            return VIPS_BLEND_MODE_SCREEN;
        case 6:
            return VIPS_BLEND_MODE_COLOUR_DODGE;
        case 7:
            return VIPS_BLEND_MODE_OVERLAY;
        case 8:
            return VIPS_BLEND_MODE_SOFT_LIGHT;
        case 9:
            return VIPS_BLEND_MODE_HARD_LIGHT;
        default:
            return -1;
    }
}

VipsImage* vipsImageOf (SxImageRgbaBytes& rgba)
{
    // libvips wraps the pixel memory without copying it, so rgba must outlive the returned image,
    // which the caller has to unref.
    VipsImage* raw = vips_image_new_from_memory (rgba.pixels, (size_t) rgba.width * rgba.height * 4, rgba.width, rgba.height, 4, VIPS_FORMAT_UCHAR);
    VipsImage* srgb = nullptr;
    vips_copy (raw, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    // The copy keeps its own reference to raw, so giving up ours here does not free it early.
    g_object_unref (raw);
    return srgb;
}

void BM_VipsComposite2Mode (benchmark::State& state)
{
    static const bool ready = VIPS_INIT ("vantroke_bench") == 0;

    if (! ready)
    {
        state.SkipWithError ("libvips did not start");
        return;
    }

    SxImageRgbaBytes base (baseLayer()), blend (blendLayer());
    base.convertToRgbaOrder();
    blend.convertToRgbaOrder();
    VipsImage* b = vipsImageOf (base);
    VipsImage* s = vipsImageOf (blend);
    const auto mode = (VipsBlendMode) vipsModeFor ((int) state.range (0));

    for (auto _ : state)
    {
        VipsImage* out = nullptr;

        // This call only sets up the pipeline; libvips computes the pixels when the write to
        // memory below asks for them, so both must stay inside the timed loop.
        if (vips_composite2 (b, s, &out, mode, nullptr) != 0)
        {
            state.SkipWithError (vips_error_buffer());
            break;
        }

        size_t size = 0;
        void* memory = vips_image_write_to_memory (out, &size);
        benchmark::DoNotOptimize (memory);
        g_free (memory);
        g_object_unref (out);
    }

    // The images still point into the pixels of base and blend, so they are released before those
    // go out of scope; the break on failure leads here too.
    g_object_unref (s);
    g_object_unref (b);
    state.SetItemsProcessed (state.iterations() * (int64_t) layerW * layerH);
}
#endif

#if VANTROKE_HAVE_OPENCV
void BM_LayerMedianOpenCV (benchmark::State& state)
{
    const auto& src = filterbench::photo();
    const cv::Mat input (src.height, src.width, CV_8UC4, (void*) src.pixels);
    cv::Mat output;

    // OpenCV takes an odd aperture, not a radius: 2, 8 and 32 become 5, 17 and 65. Channels are
    // filtered separately, so their order needs no conversion.
    for (auto _ : state)
        cv::medianBlur (input, output, 2 * (int) state.range (0) + 1);

    state.SetItemsProcessed (state.iterations() * (int64_t) src.width * src.height);
}
#endif
} // namespace

// Wall time is used because the calling thread's CPU time would leave out the work done on other
// threads.
BENCHMARK (BM_LayerBlendMode)->DenseRange (0, 11)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LayerCompositeOnto)->Arg (0)->Arg (2)->Arg (7)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LayerMedianFilter)->Arg (2)->Arg (8)->Arg (32)->Unit (benchmark::kMillisecond)->UseRealTime();

#if VANTROKE_HAVE_VIPS
BENCHMARK (BM_VipsComposite2Mode)->DenseRange (0, 9)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

#if VANTROKE_HAVE_OPENCV
BENCHMARK (BM_LayerMedianOpenCV)->Arg (2)->Arg (8)->Arg (32)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

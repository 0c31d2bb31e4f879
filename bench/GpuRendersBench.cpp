// The GPU renders beside their CPU roads: the roughen noise's two-band split against one
// band and the octave-noise fill, the whole-image Lab conversion against the CPU's Lab
// bytes and OpenCV's cvtColor, the SEEDS set-up with its Lab step on either road, the soft
// shadow paper's blur on both roads, fractal noise, noise-map roughening and bump lighting
// (beside ImageMagick's ShadeImage, BM_Peer_MagickShadeImage at 1101 x 825 in
// ShadingBench). The paper and drop shadows on the GPU are in ShadingBench beside their
// CPU renders.
//
// llvmpipe reads its thread count once, when the driver loads: run the binary once per
// LP_NUM_THREADS, e.g.
//     LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=GpuRenders

#include "FilterBenchPhoto.h"
#include "PhotoJpegBench.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/blurs/SxBoxCascade.h"
#include "filters/segmentation/SxSeeds.h"
#include "gpu/renders/GPURenders.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#if VANTROKE_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
/** A 4000 x 3000 mask (the roughen noise's size on a 12 MP picture). */
SxImageAlphaByte& noiseMask()
{
    static SxImageAlphaByte mask (4000, 3000);
    return mask;
}

/** The blurred soft shadow: a 2000 x 1500 mask with a hard-edged shadow band. */
const SxImageAlphaByte& shadowMask()
{
    static const auto mask = []
    {
        auto m = std::make_unique<SxImageAlphaByte> (2000, 1500);
        for (int y = 0; y < m->height; ++y)
            std::memset (m->getLinePointer (y), (y / 40) % 2 == 0 ? 255 : 0, (size_t) m->width);
        return m;
    }();
    return *mask;
}
} // namespace

void BM_GpuRenders_RoughenSplit (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (noiseMask().generateRoughenImage (30.0f, 4.0f, 0));
}
BENCHMARK (BM_GpuRenders_RoughenSplit)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_RoughenOneBand (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (noiseMask().generateRoughenBand (30.0f, 4.0f, 0, {}));
}
BENCHMARK (BM_GpuRenders_RoughenOneBand)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_OctaveNoiseFill (benchmark::State& state)
{
    for (auto _ : state)
        noiseMask().fillOctaveNoise (30.0f, 4.0f, 0);
}
BENCHMARK (BM_GpuRenders_OctaveNoiseFill)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_LabGpu (benchmark::State& state)
{
    const SxImageRgbaBytes photo (photobench::testPicture());
    bool ok = true;
    filterbench::timeInPlace (state, photo, [&] (SxImageRgbaBytes& image) { ok = image.convertRgbToLabGpu() && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuRenders_LabGpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

#if VANTROKE_HAVE_OPENCV
/** OpenCV's 8-bit RGB to Lab of the same photo, handed over as the packed three-channel
    RGB it takes (the repacking is not timed); OpenCV's own threads. */
void BM_GpuRenders_LabOpenCv (benchmark::State& state)
{
    const SxImageRgbaBytes photo (photobench::testPicture());
    cv::Mat rgb (photo.height, photo.width, CV_8UC3), lab;

    for (int y = 0; y < photo.height; ++y)
    {
        const uint32_t* from = photo.getLinePointer (y);
        auto* to = rgb.ptr<uint8_t> (y);

        for (int x = 0; x < photo.width; ++x, to += 3)
        {
            to[0] = (uint8_t) (from[x] >> 8);
            to[1] = (uint8_t) (from[x] >> 16);
            to[2] = (uint8_t) (from[x] >> 24);
        }
    }

    for (auto _ : state)
    {
        cv::cvtColor (rgb, lab, cv::COLOR_RGB2Lab);
        benchmark::DoNotOptimize (lab.data);
    }
}
BENCHMARK (BM_GpuRenders_LabOpenCv)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
#endif

/** The SEEDS set-up as the superpixel painting does it (400 superpixels, 5 bins, radius 1,
    margin 0.1, spatial weight 0.25): the Lab copy, the labels and the histogram pyramid.
    Args: 0 the 1101 x 825 corner of the 4000 x 3000 photo, 1 the whole photo; the Lab step
    0 the CPU's default, 1 the GPU step the application installs. */
void BM_GpuRenders_SeedsSetUp (benchmark::State& state)
{
    const auto& photo = filterbench::photo();
    const bool whole = state.range (0) != 0;
    const bool gpu = state.range (1) != 0;
    SxImageRgbaBytes image (whole ? photo.width : 1101, whole ? photo.height : 825);

    for (int y = 0; y < image.height; ++y)
        std::copy_n (photo.getLinePointer (y), image.width, image.getLinePointer (y));

    // The GPU step falls back to the CPU's bytes quietly (on the message thread or when a
    // run fails): make sure it would take the GPU here.
    if (gpu)
    {
        SxImageRgbaBytes probe (64, 64);

        if (juce::MessageManager::existsAndIsCurrentThread() || ! probe.convertRgbToLabGpu())
        {
            state.SkipWithError ("the GPU Lab step would fall back to the CPU");
            return;
        }

        installGpuLabStepForSegmentation();
    }

    bool prepared = true;

    for (auto _ : state)
    {
        SEEDSRevisedMeanPixels seeds (image, 400, 5, 1, 0.1f, 0.25f);
        prepared = seeds.prepareLabels() && seeds.prepareHistograms() && prepared;
        benchmark::DoNotOptimize (seeds.getLabels().data());
    }

    setSeedsLabStep (nullptr);
    state.SetLabel (std::to_string (image.width) + " x " + std::to_string (image.height) + (gpu ? ", GPU Lab" : ", CPU Lab"));

    if (! prepared)
        state.SkipWithError ("the set-up failed");
}
BENCHMARK (BM_GpuRenders_SeedsSetUp)
    ->ArgNames ({ "whole", "gpu" })
    ->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_SoftShadowBlurGpu (benchmark::State& state)
{
    bool ok = true;
    filterbench::timeInPlace (state, shadowMask(), [&] (SxImageAlphaByte& mask) { ok = mask.gaussianBlurGpu (6.25f, false) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuRenders_SoftShadowBlurGpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_SoftShadowBlurCpu (benchmark::State& state)
{
    filterbench::timeInPlace (state, shadowMask(), [] (SxImageAlphaByte& mask) { boxCascadeBlurAlpha (mask, 6.25f, 2); });
}
BENCHMARK (BM_GpuRenders_SoftShadowBlurCpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_FractalNoiseGpu (benchmark::State& state)
{
    bool ok = true;
    filterbench::timeInPlace (state, shadowMask(), [&] (SxImageAlphaByte& mask) { ok = fractalNoiseGpu (mask, 4.0f, 0.5f, 3.0f) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuRenders_FractalNoiseGpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_NoiseMapRoughenGpu (benchmark::State& state)
{
    bool ok = true;
    filterbench::timeInPlace (state, shadowMask(), [&] (SxImageAlphaByte& mask) { ok = roughenMaskWithNoiseMapGpu (mask, noiseMask(), 2.0f, 4.0f, false) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuRenders_NoiseMapRoughenGpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuRenders_BumpLightingGpu (benchmark::State& state)
{
    SxImageRgbaBytes image (1101, 825);
    image.fill (0xff808080u);
    SxImageAlphaByte heights (1101, 825);

    for (int y = 0; y < heights.height; ++y)
        for (int x = 0; x < heights.width; ++x)
            heights.setPixel ((uint8_t) ((x * 5 + y * 3) % 256), x, y);

    bool ok = true;
    filterbench::timeInPlace (state, image, [&] (SxImageRgbaBytes& im) { ok = bumpMapLightingFixedLightGpu (im, heights, 1.0f, 5.0f, 0.8f, 0.6f) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuRenders_BumpLightingGpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The GPU blurs, resize and unsharp mask at 1101 x 825 (argument 0) and 24 megapixels
// (argument 1) on llvmpipe through the tiled runner, beside the CPU filters they stand in
// for and OpenCV (peer):
// - the Gaussian group at sigma 3, 20 and 200 beside gaussianBlurRgba and
//   cv::GaussianBlur at the box chain's equivalent deviation (reported as eq_sigma);
// - one Box8 render beside boxBlurRgba (radius 8);
// - the motion blur (length 20, both ways; the GPU applies it twice, so the CPU peer runs
//   twice) beside motionBlurRgba;
// - resize to half and double beside SxImageRgbaBytes::resize (bilinear) and cv::resize
//   (INTER_LINEAR), with the largest byte difference to each (max_diff_*); the resize
//   draws the whole result at once (one texture holds it), as its source is one buffer;
// - the unsharp mask (sigma 4, intensity 1) beside unsharpMaskRgba.
//
// llvmpipe reads its thread count once, when the driver loads: run with LP_NUM_THREADS set,
//     LP_NUM_THREADS=8 ./build/bench/vantroke_bench --benchmark_filter=GpuBlur

#include "GpuBenchPhoto.h"

#include "core/image/SxImageRgbaBytes.h"
#include "filters/SxBoxBlur.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "filters/blurs/SxMotionBlur.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageBoxBlurFilters.h"
#include "gpu/filters/GPUImageDirectionalBlurs.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/filters/GPUImageResize.h"
#include "gpu/filters/GPUImageUnsharpMask.h"
#include "gpu/operations/GPUTilePass.h"

#include <benchmark/benchmark.h>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using gpubench::timeOn;

const SxImageRgbaBytes& blurPhoto (int64_t which) { return gpubench::photo (which); }

/** Runs a stage over the photo with the tiled runner. */
void runTiled (benchmark::State& state, GPUImageOutput& stage, float overlap) { gpubench::runTiled (state, stage, stage, overlap); }

//==============================================================================
/** The variance along one axis of one pass whose taps (offset, weight) sample linearly. */
double passVariance (const std::vector<std::pair<double, double>>& taps)
{
    double sum = 0.0, total = 0.0;

    for (const auto& [offset, weight] : taps)
    {
        const double low = std::floor (offset), f = offset - low;
        sum += weight * ((1.0 - f) * low * low + f * (low + 1.0) * (low + 1.0));
        total += weight;
    }

    return sum / total;
}

std::vector<std::pair<double, double>> boxPassTaps (int pairs, double spread, double lastWeight)
{
    std::vector<std::pair<double, double>> taps { { 0.0, 0.5 } };

    for (int i = 0; i < pairs; ++i)
    {
        const double w = i == pairs - 1 ? lastWeight : 1.0;
        taps.push_back ({ (2 * i + 1.5) * spread, w });
        taps.push_back ({ -(2 * i + 1.5) * spread, w });
    }

    return taps;
}

/** The standard deviation the group's box chain has for a sigma (one render per filter
    where the rule leaves it to passes = 1). */
double equivalentSigma (double sigma)
{
    const double r = sigma * 0.5;

    if (r <= 1.5)
        return std::sqrt (passVariance ({ { 0.0, 0.2 }, { r, 0.4 }, { -r, 0.4 } }));

    if (r <= 12.0)
    {
        const double h = r * 0.5, n = std::ceil (h);
        return std::sqrt (passVariance (boxPassTaps ((int) n, 1.0, 1.0 - (n - h))));
    }

    if (2.0 * r <= 175.0)
        return std::sqrt (passVariance (boxPassTaps (4, r / 10.0, 1.0)) + passVariance (boxPassTaps (4, 1.0, 1.0)));

    return std::sqrt (4.0 * passVariance (boxPassTaps (4, r / 10.0 * 0.7, 1.0)) + 3.0 * passVariance (boxPassTaps (6, 1.0, 1.0)));
}

/** How far the chain reaches (texels per axis), for the tile overlap. */
float gaussianReach (double sigma)
{
    const double r = sigma * 0.5;

    if (r <= 12.0)
        return (float) std::ceil (r + 2.0);

    if (2.0 * r <= 175.0)
        return (float) std::ceil (7.5 * r / 10.0 + 10.0);

    return (float) std::ceil (4.0 * (7.5 * r / 10.0 * 0.7 + 1.0) + 3.0 * 12.5);
}

//==============================================================================
void BM_GpuBlur_GaussianGroup (benchmark::State& state)
{
    const double sigma = (double) state.range (1);
    GPUImageGaussianBlur group;
    group.setBlur ((float) sigma, 1, false);
    runTiled (state, group, gaussianReach (sigma));
    state.counters["eq_sigma"] = equivalentSigma (sigma);
    group.releaseGlResources();
}
BENCHMARK (BM_GpuBlur_GaussianGroup)->ArgsProduct ({ { 0, 1 }, { 3, 20, 200 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

void BM_GpuBlur_CpuGaussian (benchmark::State& state)
{
    const double sigma = equivalentSigma ((double) state.range (1));
    auto out = blurPhoto (state.range (0)).clone();
    timeOn (state, [&] (SxImageRgbaBytes& image) { gaussianBlurRgba (*out, image, sigma, -1.0); });
    state.counters["eq_sigma"] = sigma;
}
BENCHMARK (BM_GpuBlur_CpuGaussian)->ArgsProduct ({ { 0, 1 }, { 3, 20, 200 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

#if VANTROKE_HAVE_OPENCV
void BM_GpuBlur_OpenCvGaussian (benchmark::State& state)
{
    const double sigma = equivalentSigma ((double) state.range (1));
    timeOn (state, [&] (SxImageRgbaBytes& image)
            {
                cv::Mat mat (image.height, image.width, CV_8UC4, image.pixels);
                cv::GaussianBlur (mat, mat, cv::Size (0, 0), sigma, sigma, cv::BORDER_REPLICATE); });
    state.counters["eq_sigma"] = sigma;
}
BENCHMARK (BM_GpuBlur_OpenCvGaussian)->ArgsProduct ({ { 0, 1 }, { 3, 20, 200 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
#endif

//==============================================================================
void BM_GpuBlur_Box8 (benchmark::State& state)
{
    GPUImageBox8BlurFilter box;
    box.initWithAlphaWeighting (false);
    runTiled (state, box, 9.0f);
    box.releaseGlResources();
}
BENCHMARK (BM_GpuBlur_Box8)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

void BM_GpuBlur_CpuBox8 (benchmark::State& state)
{
    timeOn (state, [&] (SxImageRgbaBytes& image) { boxBlurRgba (image, image, 8.0f); });
}
BENCHMARK (BM_GpuBlur_CpuBox8)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

//==============================================================================
constexpr float motionLength = 20.0f, motionAngle = 0.5f;

void BM_GpuBlur_Motion (benchmark::State& state)
{
    GPUImageMotionBlur motion;
    motion.initWithLength (motionLength, 0);
    motion.setAngle (motionAngle);
    runTiled (state, motion, 2.0f * motionLength + 2.0f);
    motion.releaseGlResources();
}
BENCHMARK (BM_GpuBlur_Motion)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

void BM_GpuBlur_CpuMotionTwice (benchmark::State& state)
{
    timeOn (state, [&] (SxImageRgbaBytes& image)
            {
                motionBlurRgba (image, image, motionLength, motionAngle, true);
                motionBlurRgba (image, image, motionLength, motionAngle, true); });
}
BENCHMARK (BM_GpuBlur_CpuMotionTwice)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

//==============================================================================
int maxByteDifference (const SxImageRgbaBytes& a, const uint8_t* b)
{
    const auto* p = reinterpret_cast<const uint8_t*> (a.pixels);
    int worst = 0;

    for (size_t i = 0; i < (size_t) a.width * (size_t) a.height * 4; ++i)
        worst = std::max (worst, std::abs ((int) p[i] - (int) b[i]));

    return worst;
}

/** Arguments: photo, then the new size in percent (50 or 200). */
void BM_GpuBlur_Resize (benchmark::State& state)
{
    const auto& photo = blurPhoto (state.range (0));
    const int width = (int) (photo.width * state.range (1) / 100), height = (int) (photo.height * state.range (1) / 100);
    SxImageRgbaBytes result (width, height);

    const GPUContextScope context;
    GPUImageResize resize;
    resize.init();
    resize.setSource (photo.pixels, photo.width, photo.height, 0);
    resize.setInputSize (gpuSize ((float) width, (float) height), 0);

    for (auto _ : state)
    {
        resize.frameReady();

        if (! resize.readPixelsInto (result))
            state.SkipWithError ("the GPU run failed");
    }

    resize.releaseGlResources();

    auto bilinear = photo.clone();
    bilinear->resize (width, height, 1);
    state.counters["max_diff_sx"] = maxByteDifference (result, reinterpret_cast<const uint8_t*> (bilinear->pixels));
#if VANTROKE_HAVE_OPENCV
    cv::Mat source (photo.height, photo.width, CV_8UC4, photo.pixels), resized;
    cv::resize (source, resized, cv::Size (width, height), 0, 0, cv::INTER_LINEAR);
    state.counters["max_diff_cv"] = maxByteDifference (result, resized.data);
#endif
}
BENCHMARK (BM_GpuBlur_Resize)->ArgsProduct ({ { 0, 1 }, { 50, 200 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

void BM_GpuBlur_CpuResize (benchmark::State& state)
{
    const auto& photo = blurPhoto (state.range (0));
    const int width = (int) (photo.width * state.range (1) / 100), height = (int) (photo.height * state.range (1) / 100);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto image = photo.clone();
        state.ResumeTiming();
        image->resize (width, height, 1);
        benchmark::DoNotOptimize (image->pixels);
    }
}
BENCHMARK (BM_GpuBlur_CpuResize)->ArgsProduct ({ { 0, 1 }, { 50, 200 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

#if VANTROKE_HAVE_OPENCV
void BM_GpuBlur_OpenCvResize (benchmark::State& state)
{
    const auto& photo = blurPhoto (state.range (0));
    const int width = (int) (photo.width * state.range (1) / 100), height = (int) (photo.height * state.range (1) / 100);
    cv::Mat source (photo.height, photo.width, CV_8UC4, photo.pixels), resized;

    for (auto _ : state)
        cv::resize (source, resized, cv::Size (width, height), 0, 0, cv::INTER_LINEAR);
}
BENCHMARK (BM_GpuBlur_OpenCvResize)->ArgsProduct ({ { 0, 1 }, { 50, 200 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
#endif

//==============================================================================
void BM_GpuBlur_Unsharp (benchmark::State& state)
{
    GPUImageUnsharpMaskFilter unsharp;
    unsharp.setUp (4.0f, 1.0f);
    runTiled (state, unsharp, 8.0f);
    unsharp.releaseGlResources();
}
BENCHMARK (BM_GpuBlur_Unsharp)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

void BM_GpuBlur_CpuUnsharp (benchmark::State& state)
{
    // Box radius 2 (1.15 x 1.75 truncated), as the GPU's two renders of a size-2 box.
    auto out = blurPhoto (state.range (0)).clone();
    timeOn (state, [&] (SxImageRgbaBytes& image) { unsharpMaskRgba (*out, image, 1.15, 1.0); });
}
BENCHMARK (BM_GpuBlur_CpuUnsharp)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
} // namespace

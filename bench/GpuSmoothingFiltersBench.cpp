// The GPU edge-preserving and orientation-following filters on llvmpipe through the tiled
// runner, at 1101 x 825 (argument 0) and 24 megapixels (argument 1), beside the landed CPU
// kernels and OpenCV (peer):
// - the two-pass bilateral (radius 5, range sigma 1 -> "range_sigma" 0.095) beside
//   bilateralBlurRgbaCImg (spatial 18, range 0.095 x 255 / sqrt 2, full-resolution grid;
//   at 1101 x 825 only: it takes over 10 s there)
//   and cv::bilateralFilter (d 11, sigmaSpace 18, the same sigmaColor);
// - the 676-tap single-pass bilateral, at 1101 x 825 only;
// - the tensor-map chain (GetTensors -> BlurTensors -> GetTensorsAngle) beside
//   computeStructureTensors and cv::cornerEigenValsAndVecs (block 7, aperture 3) of the
//   green channel;
// - GPUImageAnisotropic (angle step 30, amplitude 12.5) beside smoothAlongIntegralLines (dl
//   1, the same field);
// - GPUImageAnisotropicSmooth (length 5, 5 passes) beside
//   SxImageRgbaBytes::smoothAnisotropic (amplitude 12.5, angle step 30).
//
// llvmpipe reads its thread count once, when the driver loads: run with LP_NUM_THREADS set,
//     LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=GpuSmoothing

#include "GpuBenchPhoto.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxImageRgbaFloat.h"
#include "filters/cimg/SxCImgBridge.h"
#include "filters/cimg/SxLineIntegral.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageAnisotropic.h"
#include "gpu/filters/GPUImageBilateralFilters.h"
#include "gpu/filters/GPUImageTensorFilters.h"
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
using gpubench::runTiled;
using gpubench::timeOn;

const SxImageRgbaBytes& smoothingPhoto (int64_t which) { return gpubench::photo (which); }

/** The tensor-map chain, wired. */
struct TensorMapChain
{
    TensorMapChain()
    {
        tensors.init();
        blur.init();
        angle.init();
        tensors.addTarget (&blur);
        blur.addTarget (&angle);
    }

    ~TensorMapChain()
    {
        tensors.releaseGlResources();
        blur.releaseGlResources();
        angle.releaseGlResources();
    }

    GPUImageGetTensors tensors;
    GPUImageBlurTensors blur;
    GPUImageGetTensorsAngle angle;
};

/** The filter over the whole image in one upload (its CPU-side field or map covers the
    whole image, so it is not cut into tiles). */
bool runWhole (SxImageRgbaBytes& image, GPUImageFilter& filter)
{
    GPUImageRawDataInput input;
    input.setBytes (image.pixels, gpuSize ((float) image.width, (float) image.height));
    input.addTarget (&filter);
    input.processData();
    const bool read = filter.readPixelsInto (image);
    input.releaseGlResources();
    return read;
}

constexpr float rangeSigmaSetting = 1.0f;

double sigmaColour()
{
    return bilateralRangeSigmaUniform (rangeSigmaSetting) * 255.0 / std::sqrt (2.0);
}

SxImageAlphaByte greenOf (const SxImageRgbaBytes& image)
{
    SxImageAlphaByte grey (image.width, image.height);
    image.copyChannelTo (grey, 2);
    return grey;
}

/** The CImg field of the photo's green channel as the GPU's tensor field (t1, t2, t3 in
    components 1..3). */
struct PhotoField
{
    explicit PhotoField (const SxImageRgbaBytes& image) : cimg (computeStructureTensors (greenOf (image))), field (image.width, image.height)
    {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                field.setPixel ({ { 0.0f, cimg (x, y, 0, 0), cimg (x, y, 0, 1), cimg (x, y, 0, 2) } }, x, y);
    }

    SxCImgFloat cimg;
    SxImageRgbaFloat field;
};

//==============================================================================
/** A bilateral filter at the bench's range, tiled with its reach as overlap. */
template <typename Filter>
void timeBilateral (benchmark::State& state, float overlap)
{
    const GPUContextScope context;
    Filter filter;
    filter.init();
    filter.setRangeSigma (rangeSigmaSetting);
    runTiled (state, filter, filter, overlap);
    filter.releaseGlResources();
}

void BM_GpuSmoothing_BilateralTwoPass (benchmark::State& state)
{
    timeBilateral<GPUImageBilateralFilter> (state, 6.0f);
}

void BM_GpuSmoothing_BilateralCImg (benchmark::State& state)
{
    timeOn (state, [] (SxImageRgbaBytes& image) { bilateralBlurRgbaCImg (image, 18.0f, (float) sigmaColour(), 100.0f, 1); });
}

void BM_GpuSmoothing_SinglePassBilateral (benchmark::State& state)
{
    timeBilateral<GPUImageSinglePassBilateralFilter> (state, 14.0f);
}

void BM_GpuSmoothing_TensorMapChain (benchmark::State& state)
{
    const GPUContextScope context;
    TensorMapChain chain;
    runTiled (state, chain.tensors, chain.angle, 5.0f);
}

void BM_GpuSmoothing_StructureTensorsCpu (benchmark::State& state)
{
    timeOn (state, [] (SxImageRgbaBytes& image) { benchmark::DoNotOptimize (computeStructureTensors (greenOf (image))); });
}

void BM_GpuSmoothing_AnisotropicSweep (benchmark::State& state)
{
    const PhotoField field (smoothingPhoto (state.range (0)));
    const auto& photo = smoothingPhoto (state.range (0));
    const GPUContextScope context;
    GPUImageAnisotropic filter;
    filter.initWithTensorField (&field.field, 12.5f, 1.0f, 30.0f, 1.0f);
    filter.setSource (photo.pixels, photo.width, photo.height);
    SxImageRgbaBytes start (photo.width, photo.height);

    for (auto _ : state)
    {
        state.PauseTiming();
        start.clear();
        state.ResumeTiming();

        if (! runWhole (start, filter))
            state.SkipWithError ("the GPU run failed");
    }

    filter.releaseGlResources();
}

void BM_GpuSmoothing_LineIntegralCpu (benchmark::State& state)
{
    const PhotoField field (smoothingPhoto (state.range (0)));
    timeOn (state, [&] (SxImageRgbaBytes& image) { image.smoothAnisotropic (12.5f, 1.0f, 30.0f, 1.0f, &field.cimg, nullptr); });
}

void BM_GpuSmoothing_AnisotropicSmoothFivePasses (benchmark::State& state)
{
    const auto& photo = smoothingPhoto (state.range (0));
    auto map = photo.clone();
    const GPUContextScope context;
    {
        TensorMapChain chain;
        runGpuFilterChainTiled (*map, &chain.tensors, &chain.angle, 5.0f, 2000);
    }

    GPUImageAnisotropicSmooth filter;
    filter.setPassCount (5);
    filter.initWithTensorImage (map.get(), 5.0f, 1.0f);

    timeOn (state, [&] (SxImageRgbaBytes& image)
            {
                if (! runWhole (image, filter))
                    state.SkipWithError ("the GPU run failed"); });
    filter.releaseGlResources();
}

#if VANTROKE_HAVE_OPENCV
cv::Mat bgrOf (const SxImageRgbaBytes& image)
{
    cv::Mat argb (image.height, image.width, CV_8UC4, image.pixels), bgr;
    // Stored A, R, G, B: drop A, reverse R, G, B.
    const int fromTo[] = { 1, 2, 2, 1, 3, 0 };
    bgr.create (image.height, image.width, CV_8UC3);
    cv::mixChannels (&argb, 1, &bgr, 1, fromTo, 3);
    return bgr;
}

void BM_GpuSmoothing_BilateralOpenCv (benchmark::State& state)
{
    const auto bgr = bgrOf (smoothingPhoto (state.range (0)));
    cv::Mat out;

    for (auto _ : state)
        cv::bilateralFilter (bgr, out, 11, sigmaColour(), 18.0);
}

void BM_GpuSmoothing_CornerEigenOpenCv (benchmark::State& state)
{
    const auto grey = greenOf (smoothingPhoto (state.range (0)));
    cv::Mat plane (grey.height, grey.width, CV_8UC1, grey.pixels), out;

    for (auto _ : state)
        cv::cornerEigenValsAndVecs (plane, out, 7, 3);
}

BENCHMARK (BM_GpuSmoothing_BilateralOpenCv)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_CornerEigenOpenCv)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK (BM_GpuSmoothing_BilateralTwoPass)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_BilateralCImg)->Arg (0)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_SinglePassBilateral)->Arg (0)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_TensorMapChain)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_StructureTensorsCpu)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_AnisotropicSweep)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_LineIntegralCpu)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GpuSmoothing_AnisotropicSmoothFivePasses)->Arg (0)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

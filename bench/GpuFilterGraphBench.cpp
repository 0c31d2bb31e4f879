// The GPU filter graph on a 24-megapixel photo: two 3 x 3 box convolutions through the
// tiled runner (tile limits 500, 1000, 2000), the same two passes on the CPU with the
// filter library's convolveLine over parallelForRows (1 and 4 threads) and OpenCV's
// filter2D (peer), and copyThroughGpu (the transfer floor every GPU operation pays).
//
// llvmpipe reads its thread count once, when the driver loads: run the binary once with
// LP_NUM_THREADS=1 and once with LP_NUM_THREADS=4, e.g.
//     LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=GpuGraph

#include "GpuBenchPhoto.h"
#include "PhotoJpegBench.h"

#include "core/base/SxParallel.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GPUImage3x3ConvolutionFilter.h"
#include "gpu/operations/GPUTilePass.h"

#include <benchmark/benchmark.h>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const SxImageRgbaBytes& benchPhoto()
{
    static const auto photo = std::make_unique<SxImageRgbaBytes> (photobench::testPicture());
    return *photo;
}

/** Runs op on a fresh copy of the photo per iteration (the copy untimed) and reports the
    process's CPU time per iteration. */
template <typename Op>
void timeOnPhoto (benchmark::State& state, Op&& op)
{
    gpubench::timeWithProcessCpu (state, benchPhoto(), op);
}

void addTimings (benchmark::State& state, const GPUTilePassTimings& t)
{
    state.counters["upload_ms"] = benchmark::Counter (t.uploadMs, benchmark::Counter::kAvgIterations);
    state.counters["draw_ms"] = benchmark::Counter (t.drawMs, benchmark::Counter::kAvgIterations);
    state.counters["readback_ms"] = benchmark::Counter (t.readBackMs, benchmark::Counter::kAvgIterations);
    state.counters["paste_ms"] = benchmark::Counter (t.pasteMs, benchmark::Counter::kAvgIterations);
    state.counters["tiles"] = benchmark::Counter (t.tiles, benchmark::Counter::kAvgIterations);
}

constexpr float ninth = 1.0f / 9.0f;

//==============================================================================
void BM_GpuGraph_TwoBoxPasses (benchmark::State& state)
{
    GPUImage3x3ConvolutionFilter first, second;
    first.init();
    second.init();
    const std::array<float, 9> box { ninth, ninth, ninth, ninth, ninth, ninth, ninth, ninth, ninth };
    first.setConvolutionKernel (box);
    second.setConvolutionKernel (box);
    first.addTarget (&second);

    GPUTilePassTimings timings;
    bool ok = true;
    timeOnPhoto (state, [&] (SxImageRgbaBytes& image)
                 { ok = runGpuFilterChainTiled (image, &first, &second, 2.0f, (int) state.range (0), &timings) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");

    addTimings (state, timings);
    first.releaseGlResources();
    second.releaseGlResources();
}
BENCHMARK (BM_GpuGraph_TwoBoxPasses)->Arg (500)->Arg (1000)->Arg (2000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuGraph_CopyThroughGpu (benchmark::State& state)
{
    bool ok = true;
    timeOnPhoto (state, [&] (SxImageRgbaBytes& image)
                 { ok = image.copyThroughGpu() && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuGraph_CopyThroughGpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

//==============================================================================
/** One 3 x 3 box pass as two 3-tap line passes of convolveLine: along every row, then
    down the columns, where a band of rows is one line whose "pixels" are whole rows (each
    byte position convolved on its own), with a row of context at each end of the band. */
void cpuBoxPass (SxImageRgbaBytes& image, SxImageRgbaBytes& scratch)
{
    const double kernel[3] = { 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0 };
    const int width = image.width, height = image.height;
    const auto rowBytes = (size_t) width * 4;

    parallelForRows (height, width, [&] (int begin, int end)
                     {
                         for (int y = begin; y < end; ++y)
                             convolveLine (kernel, 3, reinterpret_cast<const uint8_t*> (image.getLinePointer (y)),
                                           reinterpret_cast<uint8_t*> (scratch.getLinePointer (y)), width, 4); });

    parallelForRows (height, width, [&] (int begin, int end)
                     {
                         const int first = std::max (begin - 1, 0), last = std::min (end + 1, height);
                         std::vector<uint8_t> band ((size_t) (last - first) * rowBytes);
                         convolveLine (kernel, 3, reinterpret_cast<const uint8_t*> (scratch.getLinePointer (first)), band.data(),
                                       last - first, width * 4);
                         std::memcpy (image.getLinePointer (begin), band.data() + (size_t) (begin - first) * rowBytes,
                                      (size_t) (end - begin) * rowBytes); });
}

void BM_GpuGraph_CpuTwoBoxPasses (benchmark::State& state)
{
    const int previous = getNumCpusCached();
    setNumCpusCached ((int) state.range (0));
    SxImageRgbaBytes scratch (benchPhoto().width, benchPhoto().height);
    timeOnPhoto (state, [&] (SxImageRgbaBytes& image)
                 {
                     cpuBoxPass (image, scratch);
                     cpuBoxPass (image, scratch); });
    setNumCpusCached (previous);
}
BENCHMARK (BM_GpuGraph_CpuTwoBoxPasses)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

#if VANTROKE_HAVE_OPENCV
void BM_GpuGraph_OpenCvTwoBoxPasses (benchmark::State& state)
{
    const int previous = cv::getNumThreads();
    cv::setNumThreads ((int) state.range (0));
    const cv::Mat kernel (3, 3, CV_32F, cv::Scalar (1.0f / 9.0f));
    timeOnPhoto (state, [&] (SxImageRgbaBytes& image)
                 {
                     cv::Mat mat (image.height, image.width, CV_8UC4, image.pixels);
                     cv::filter2D (mat, mat, -1, kernel, cv::Point (-1, -1), 0.0, cv::BORDER_REPLICATE);
                     cv::filter2D (mat, mat, -1, kernel, cv::Point (-1, -1), 0.0, cv::BORDER_REPLICATE); });
    cv::setNumThreads (previous);
}
BENCHMARK (BM_GpuGraph_OpenCvTwoBoxPasses)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
#endif
} // namespace

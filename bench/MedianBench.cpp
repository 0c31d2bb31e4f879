// The constant-time median beside OpenCV's medianBlur (both replicate the edges) on
// a 4000 x 3000 photo, one thread each side, and the two-band variant on two threads.
// The CPU column is the process's (every thread's) time: for the two bands it shows
// the work the split adds, which the wall time on a loaded machine cannot.

#include "FilterBenchPhoto.h"
#include "filters/blurs/SxMedianFilter.h"

#include <benchmark/benchmark.h>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace filterbench;

static void BM_Median_Alpha (benchmark::State& state)
{
    const auto& src = greyPhoto();
    SxImageAlphaByte dst (src.width, src.height);
    for (auto _ : state)
        medianFilterAlpha (src, dst, (int) state.range (0));
    state.SetItemsProcessed (state.iterations() * (int64_t) src.width * src.height);
}
BENCHMARK (BM_Median_Alpha)->Arg (3)->Arg (15)->Arg (50)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

static void BM_Median_Rgba (benchmark::State& state)
{
    const auto& src = photo();
    SxImageRgbaBytes dst (src.width, src.height);
    for (auto _ : state)
        medianFilterRgba (src, dst, (int) state.range (0));
    state.SetItemsProcessed (state.iterations() * (int64_t) src.width * src.height);
}
BENCHMARK (BM_Median_Rgba)->Arg (3)->Arg (15)->Arg (50)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// One band in place, the call the two-band variants split (both read a private copy).
static void BM_Median_AlphaInPlace (benchmark::State& state)
{
    timeInPlace (state, greyPhoto(), [&] (SxImageAlphaByte& image)
                 { medianFilterAlpha (image, image, (int) state.range (0)); });
}
BENCHMARK (BM_Median_AlphaInPlace)->Arg (15)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

static void BM_Median_RgbaInPlace (benchmark::State& state)
{
    timeInPlace (state, photo(), [&] (SxImageRgbaBytes& image)
                 { medianFilterRgba (image, image, (int) state.range (0)); });
}
BENCHMARK (BM_Median_RgbaInPlace)->Arg (15)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

static void BM_Median_AlphaTwoBands (benchmark::State& state)
{
    timeInPlace (state, greyPhoto(), [&] (SxImageAlphaByte& image)
                 { image.medianFilterThreaded ((int) state.range (0)); });
}
BENCHMARK (BM_Median_AlphaTwoBands)->Arg (15)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

static void BM_Median_RgbaTwoBands (benchmark::State& state)
{
    timeInPlace (state, photo(), [&] (SxImageRgbaBytes& image)
                 { image.medianFilterThreaded ((int) state.range (0)); });
}
BENCHMARK (BM_Median_RgbaTwoBands)->Arg (15)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

#if VANTROKE_HAVE_OPENCV
static void openCvMedian (benchmark::State& state, const cv::Mat& input)
{
    cv::setNumThreads (1);
    cv::Mat output;
    for (auto _ : state)
        cv::medianBlur (input, output, 2 * (int) state.range (0) + 1);
    state.SetItemsProcessed (state.iterations() * (int64_t) input.cols * input.rows);
}

static void BM_Median_OpenCV_8UC1 (benchmark::State& state)
{
    const auto& src = greyPhoto();
    openCvMedian (state, cv::Mat (src.height, src.width, CV_8UC1, (void*) src.pixels));
}
BENCHMARK (BM_Median_OpenCV_8UC1)->Arg (3)->Arg (15)->Arg (50)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Median_OpenCV_8UC4 (benchmark::State& state)
{
    const auto& src = photo();
    openCvMedian (state, cv::Mat (src.height, src.width, CV_8UC4, (void*) src.pixels));
}
BENCHMARK (BM_Median_OpenCV_8UC4)->Arg (3)->Arg (15)->Arg (50)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

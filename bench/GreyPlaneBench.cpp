// Grey-plane edges and thresholds beside OpenCV on a 4000 x 3000 photo, one thread
// each side: Sobel magnitude, Otsu and the local-mean threshold.

#include "FilterBenchPhoto.h"
#include "core/base/SxUtilities.h"
#include "filters/colour/SxGreyPlane.h"

#include <benchmark/benchmark.h>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace filterbench;

// Times a Sobel edge magnitude, an Otsu threshold and a local-mean threshold on one shared grey
// photo and, where OpenCV is built in, its counterparts on the same bytes. The source photo stays
// unchanged, so the benchmarks can run in any order. Besides times, both Otsu benchmarks report
// the threshold they chose, and the OpenCV Sobel one counts the inner bytes where the two results
// differ.
static void BM_Grey_SobelMagnitude (benchmark::State& state)
{
    const auto& src = greyPhoto();
    SxImageAlphaByte dst (src.width, src.height);
    for (auto _ : state)
        src.sobelEdgeMagnitude (dst);
    state.SetItemsProcessed (state.iterations() * (int64_t) src.width * src.height);
}
BENCHMARK (BM_Grey_SobelMagnitude)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Grey_Otsu (benchmark::State& state)
{
    timeInPlace (state, greyPhoto(), [] (SxImageAlphaByte& image)
                 { otsuBinarizeAlpha (image); });
    // Worked out again from the source photo once timing is over, so the counter adds nothing to
    // the measured time.
    state.counters["threshold"] = otsuThreshold (greyPhoto());
}
BENCHMARK (BM_Grey_Otsu)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Grey_AdaptiveThreshold (benchmark::State& state)
{
    const auto& src = greyPhoto();
    SxImageAlphaByte dst (src.width, src.height);
    for (auto _ : state)
        adaptiveThresholdAlpha (src, dst, (float) state.range (0), 0.5f);
}
BENCHMARK (BM_Grey_AdaptiveThreshold)->Arg (7)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same on the calling thread alone, to set beside OpenCV's one thread.
static void BM_Grey_AdaptiveThresholdOneThread (benchmark::State& state)
{
    const auto& src = greyPhoto();
    SxImageAlphaByte dst (src.width, src.height);
    // The CPU count is shared state: it is saved here, set to 1 before the timed loop and put back
    // afterwards, or later benchmarks would run on one thread too.
    const int cpus = getNumCpusCached();
    setNumCpusCached (1);
    for (auto _ : state)
        adaptiveThresholdAlpha (src, dst, (float) state.range (0), 0.5f);
    setNumCpusCached (cpus);
}
BENCHMARK (BM_Grey_AdaptiveThresholdOneThread)->Arg (7)->Unit (benchmark::kMillisecond)->UseRealTime();

#if VANTROKE_HAVE_OPENCV
namespace
{
// Wraps the photo's pixels without copying them. The cast drops const only because cv::Mat takes a
// plain pointer, so use the result as input only.
cv::Mat greyMat() { return cv::Mat (greyPhoto().height, greyPhoto().width, CV_8UC1, (void*) greyPhoto().pixels); }
} // namespace

static void BM_Grey_OpenCV_SobelXYSaturated (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto input = greyMat();
    cv::Mat gx, gy, ax, ay, out;
    for (auto _ : state)
    {
        // 16-bit signed output is needed because a 3 x 3 Sobel of bytes ranges from -1020 to 1020.
        cv::Sobel (input, gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel (input, gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        // Clipping each part to 255 before the saturating add cannot change the result: 300 and 10
        // become 255 and 10, and their sum is 255 either way.
        cv::convertScaleAbs (gx, ax);
        cv::convertScaleAbs (gy, ay);
        cv::add (ax, ay, out); // saturating
    }
    // Inner bytes equal to ours: both are min (|gx| + |gy|, 255) away from the border.
    SxImageAlphaByte ours (greyPhoto().width, greyPhoto().height);
    greyPhoto().sobelEdgeMagnitude (ours);
    int64_t differing = 0;
    for (int y = 1; y < input.rows - 1; ++y)
        for (int x = 1; x < input.cols - 1; ++x)
            differing += std::min (255, (int) std::abs (gx.at<short> (y, x)) + std::abs (gy.at<short> (y, x))) != ours.getPixel (x, y);
    state.counters["innerBytesDiffering"] = (double) differing;
}
BENCHMARK (BM_Grey_OpenCV_SobelXYSaturated)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Grey_OpenCV_Otsu (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto input = greyMat();
    cv::Mat out;
    double threshold = 0;
    // With THRESH_OTSU the 0 passed as threshold is ignored; the call returns the value it found.
    for (auto _ : state)
        threshold = cv::threshold (input, out, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    state.counters["threshold"] = threshold;
}
BENCHMARK (BM_Grey_OpenCV_Otsu)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Grey_OpenCV_AdaptiveThreshold (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto input = greyMat();
    cv::Mat out;
    for (auto _ : state)
        cv::adaptiveThreshold (input, out, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 2 * (int) state.range (0) + 1, 6.375);
}
BENCHMARK (BM_Grey_OpenCV_AdaptiveThreshold)->Arg (7)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

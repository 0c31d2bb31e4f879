// The CImg bridge beside the bare CImg call it wraps (conversion cost), the line-
// integral smoothing beside CImg's own anisotropic blur at the same amplitude, dl and
// da, the Lanczos resize beside OpenCV's Lanczos-4 and the watershed fill beside
// OpenCV's watershed. 4000 x 3000 photo, one thread each side.

#include "FilterBenchPhoto.h"
#include "filters/cimg/SxCImgBridge.h"
#include "filters/cimg/SxCImgEdges.h"
#include "filters/cimg/SxCImgSmoothing.h"
#include "filters/cimg/SxLineIntegral.h"

#include <benchmark/benchmark.h>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace filterbench;

namespace
{
// Runs op through timeInPlace on the interleaved photo, so a bridge entry also pays for whatever
// conversion its call makes. Set against the matching onBarePlanes entry, the difference is the
// price of the bridge.
template <typename Op>
void onPhotoCopy (benchmark::State& state, Op&& op)
{
    timeInPlace (state, photo(), op);
}

// Converts the photo to planes once, before the loop, and times op alone. op works in place, so
// each iteration gets its own copy of the untouched planes.
template <typename Op>
void onBarePlanes (benchmark::State& state, Op&& op)
{
    const auto planes = rgbaToCImgBytes (photo());
    for (auto _ : state)
    {
        // Without a fresh copy, the second iteration would filter the first one's result. The copy
        // is made with the clock stopped, but work is freed at the end of the body, with the clock
        // running.
        state.PauseTiming();
        auto work = planes;
        state.ResumeTiming();
        op (work);
    }
}
} // namespace

static void BM_CImg_BlurBridge (benchmark::State& state)
{
    onPhotoCopy (state, [] (SxImageRgbaBytes& i)
                 { blurRgbaCImg (i, 5.0f); });
}
BENCHMARK (BM_CImg_BlurBridge)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_CImg_BlurBare (benchmark::State& state)
{
    // The same 5.0 as the bridge entry. The trailing 1 repeats the edge pixels outward, and false
    // selects CImg's recursive Deriche filter.
    onBarePlanes (state, [] (SxCImgBytes& p)
                  { p.blur (5.0f, 5.0f, 5.0f, 1, false); });
}
BENCHMARK (BM_CImg_BlurBare)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_CImg_BilateralBridge (benchmark::State& state)
{
    onPhotoCopy (state, [] (SxImageRgbaBytes& i)
                 { bilateralBlurRgbaCImg (i, 8.0f, 20.0f, -64.0f, 1); });
}
BENCHMARK (BM_CImg_BilateralBridge)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

static void BM_CImg_BilateralBare (benchmark::State& state)
{
    onBarePlanes (state,
                  [] (SxCImgBytes& p)
                  {
                      // The guide must be a separate copy, because p is overwritten while the
                      // guide still steers the filter. Being inside op, this copy and the range
                      // scan below are part of the measured time.
                      const SxCImgBytes guide (p);
                      unsigned char lo = 0;
                      // max_min returns the maximum and writes the minimum to lo, so one scan
                      // gives both.
                      const unsigned char hi = guide.max_min (lo);
                      // The sampling steps divide the photo into 64 cells along each axis, 62.5 by
                      // 46.875 pixels, and the value range into 32. With lo 0 and hi 255 a range
                      // step is about 7.97.
                      p.blur_bilateral (guide, 8.0f, 8.0f, 8.0f, 20.0f, 4000.0f / 64.0f, 3000.0f / 64.0f, 1.0f, (hi - lo) / 32.0f);
                  });
}
BENCHMARK (BM_CImg_BilateralBare)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

static void BM_CImg_LanczosBridge (benchmark::State& state)
{
    onPhotoCopy (state, [] (SxImageRgbaBytes& i)
                 { i.resizeLanczos (2000.0f, 1500.0f); });
}
BENCHMARK (BM_CImg_LanczosBridge)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

static void BM_CImg_LanczosBare (benchmark::State& state)
{
    const auto& src = photo();
    cimg_library::CImg<unsigned char> planes (src.width, src.height, 1, 4);
    for (auto _ : state)
    {
        state.PauseTiming();
        // resize replaces work's own buffer, so each iteration needs a full-size copy. A second
        // resize of the same object to 2000 x 1500 would find the size already right and do
        // nothing.
        auto work = planes;
        state.ResumeTiming();
        // Depth 1 and 4 channels stay as they are. Interpolation 6 is CImg's Lanczos, and boundary
        // 0 reads zero outside the picture.
        work.resize (2000, 1500, 1, 4, 6, 0, 0);
    }
}
BENCHMARK (BM_CImg_LanczosBare)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

static void BM_CImg_AnisotropicBridge (benchmark::State& state)
{
    onPhotoCopy (state, [] (SxImageRgbaBytes& i)
                 { i.smoothAnisotropicCImg (1.0f, 0.6f, 1); });
}
BENCHMARK (BM_CImg_AnisotropicBridge)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

static void BM_CImg_AnisotropicBare (benchmark::State& state)
{
    // The tensors are computed before the loop, with the bridge entry's 1.0 and 0.6, so the figure
    // holds the smoothing and not the cost of the field.
    const auto field = computeDiffusionTensorsRgba (photo(), 1.0f, 0.6f, true, false);
    // 60 is the amplitude, 0.8 the step along a line and 30 the angle in degrees between
    // directions. The 0 asks for nearest-neighbour sampling.
    onBarePlanes (state, [&] (SxCImgBytes& p)
                  { p.blur_anisotropic (field, 60.0f, 0.8f, 30.0f, 1.1f, 0, true); });
}
BENCHMARK (BM_CImg_AnisotropicBare)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

static void BM_CImg_IntegralLines (benchmark::State& state)
{
    // The same field as in the CImg entry above. Amplitude, dl and da match it too, while the
    // argument after them is 1.0 here and 1.1 there.
    const auto field = computeDiffusionTensorsRgba (photo(), 1.0f, 0.6f, true, false);
    onBarePlanes (state, [&] (SxCImgBytes& p)
                  { smoothAlongIntegralLines (p, field, 60.0f, 0.8f, 30.0f, 1.0f, nullptr); });
}
BENCHMARK (BM_CImg_IntegralLines)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

static void BM_CImg_WatershedFillGrey (benchmark::State& state)
{
    // Times the complete fill call. The two flood entries further down receive a finished gradient
    // and finished seeds instead.
    timeInPlace (state, greyPhoto(), [] (SxImageAlphaByte& image)
                 { image.watershedFill (255.0f, 2.0f); });
}
BENCHMARK (BM_CImg_WatershedFillGrey)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

namespace
{
/** The fill's gradient (sigma 2) of the grey photo and its seeds below 1. */
struct FloodInput
{
    SxCImgFloat gradient;
    cimg_library::CImg<unsigned char> seeds;
};

// Built on the first call and shared read-only afterwards, so both floods start from identical
// data. Callers fetch it before their loop, which keeps the building out of the timing.
const FloodInput& floodInput()
{
    static const FloodInput input = []
    {
        // gradient first holds the grey picture and is then turned into its gradient in place. The
        // seeds can only be taken after that step.
        FloodInput in { alphaToCImgFloat (greyPhoto()), {} };
        gradientMagnitudeCImg (in.gradient, 2.0f, 1.0f, false);
        in.seeds = watershedSeeds (in.gradient, 1.0f);
        return in;
    }();
    return input;
}
} // namespace

// The flood alone, ours beside CImg's own watershed on the same numbered seeds.
static void BM_CImg_WatershedFloodOurs (benchmark::State& state)
{
    const auto& in = floodInput();
    std::vector<size_t> positions;
    for (auto _ : state)
        benchmark::DoNotOptimize (growWatershedLabels (in.gradient, in.seeds, positions));
    state.counters["seeds"] = (double) positions.size();
}
BENCHMARK (BM_CImg_WatershedFloodOurs)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

static void BM_CImg_WatershedFloodCImg (benchmark::State& state)
{
    const auto& in = floodInput();
    for (auto _ : state)
    {
        // The label image is allocated and numbered inside the timed loop, since the flood it is
        // compared with also starts from the unnumbered seeds.
        cimg_library::CImg<int> labels (in.gradient.width(), in.gradient.height(), 1, 1, 0);
        int count = 0;
        // Both images have one slice and one channel of equal size, so a linear index names the
        // same pixel in each. Every seed pixel gets its own number from 1 up, and 0 marks a pixel
        // still to be filled.
        for (size_t i = 0; i < in.seeds.size(); ++i)
            if (in.seeds[i] != 0)
                labels[i] = ++count;
        // CImg floods the highest priority first, so the gradient is negated: a pixel at 0.5
        // becomes -0.5 and goes before one at 3, which becomes -3.
        labels.watershed (-in.gradient, false);
        benchmark::DoNotOptimize (labels.data());
    }
}
BENCHMARK (BM_CImg_WatershedFloodCImg)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

#if VANTROKE_HAVE_OPENCV
static void BM_CImg_OpenCV_Lanczos4 (benchmark::State& state)
{
    cv::setNumThreads (1);
    // The Mat only points at the photo's pixels and copies nothing. The cast drops const, which is
    // acceptable because resize just reads its input.
    const cv::Mat input (photo().height, photo().width, CV_8UC4, (void*) photo().pixels);
    cv::Mat out;
    for (auto _ : state)
        cv::resize (input, out, cv::Size (2000, 1500), 0, 0, cv::INTER_LANCZOS4);
}
BENCHMARK (BM_CImg_OpenCV_Lanczos4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

static void BM_CImg_OpenCV_Watershed (benchmark::State& state)
{
    // The same seeds as our fill (gradient minima below the threshold), numbered.
    cv::setNumThreads (1);
    // These steps repeat floodInput with the same 2.0 and 1.0. Change them together, or the
    // entries no longer start from the same seeds.
    const auto& grey = greyPhoto();
    SxCImgFloat gradient = alphaToCImgFloat (grey);
    gradientMagnitudeCImg (gradient, 2.0f, 1.0f, false);
    const auto seeds = watershedSeeds (gradient, 1.0f);
    // cv::watershed requires 32-bit signed markers, with 0 for unknown pixels and positive numbers
    // for seeds.
    cv::Mat markers (grey.height, grey.width, CV_32SC1, cv::Scalar (0));
    int next = 0;
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            if (seeds (x, y) != 0)
                markers.at<int> (y, x) = ++next;
    // cv::watershed accepts only 8-bit images with three channels, so the grey value is repeated
    // in each. This happens before the loop and is not timed.
    cv::Mat colour;
    cv::cvtColor (cv::Mat (grey.height, grey.width, CV_8UC1, (void*) grey.pixels), colour, cv::COLOR_GRAY2BGR);
    for (auto _ : state)
    {
        state.PauseTiming();
        // The flood writes its labels, and -1 on the borders, into the markers. A second run on
        // the same Mat would find hardly anything left to fill.
        auto work = markers.clone();
        state.ResumeTiming();
        cv::watershed (colour, work);
    }
    state.counters["seeds"] = next;
}
BENCHMARK (BM_CImg_OpenCV_Watershed)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
#endif

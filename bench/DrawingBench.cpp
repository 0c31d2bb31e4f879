// Polygon filling, thick lines and drawing an image through a turned rectangle,
// beside OpenCV's fillPoly, line and warpAffine on the same sizes where it is
// installed (held to one thread, as our kernels are single-threaded).

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/geometry/SxPolyline.h"
#include "core/geometry/SxRaster.h"
#include "core/geometry/SxTransform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
// Measures three drawing kernels and, where OpenCV is present, its counterparts on the same
// shapes. The helpers below build the star, the lines, the placement and the source picture from
// fixed numbers or seeds, so both sides draw the same scene. Targets are allocated once per
// benchmark and not cleared between passes, so later passes draw over earlier ones. The benchmarks
// are registered at the end of the file.
constexpr int maskW = 4000, maskH = 3000;
constexpr int lineCanvas = 2000, numLines = 500;
constexpr float lineWidth = 7.0f;

// A 400-point star across most of the mask: many edges active on every row.
SxPointList starPolygon()
{
    SxPointList points;
    for (int i = 0; i < 400; ++i)
    {
        const double angle = i * juce::MathConstants<double>::twoPi / 400.0;
        // Even points lie on the outer radius and odd ones on the inner, which makes 200 spikes.
        // The outer radius spans x 550 to 3450 and y 50 to 2950, so nothing is clipped by the
        // mask.
        const double radius = (i % 2 == 0) ? 1450.0 : 900.0;
        points.push_back (pointAt (2000.0 + radius * std::cos (angle), 1500.0 + radius * std::sin (angle)));
    }
    return points;
}

std::vector<std::pair<SxStrokePoint, SxStrokePoint>> randomLines()
{
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> coordinate (0.0f, (float) lineCanvas);
    std::vector<std::pair<SxStrokePoint, SxStrokePoint>> lines;

    for (int i = 0; i < numLines; ++i)
        lines.push_back ({ pointAt (coordinate (generator), coordinate (generator)),
                           pointAt (coordinate (generator), coordinate (generator)) });
    return lines;
}

// A 1500 x 1000 picture turned by 30 degrees and enlarged twice onto 4000 x 3000.
SxTransform turnedPlacement()
{
    // The size is twice 1500 x 1000. Turned by 30 degrees, it reaches about 1799 pixels either
    // side of the centre and 1616 above and below, so its top and bottom corners fall outside the
    // 3000 rows.
    SxTransform t (pointAt (2000.0, 1500.0), juce::MathConstants<double>::pi / 6.0, pointAt (3000.0, 2000.0));
    t.updateCorners();
    return t;
}

const SxImageRgbaBytes& picture()
{
    static const auto image = []
    {
        auto p = std::make_unique<SxImageRgbaBytes> (1500, 1000);
        std::mt19937 generator (5);
        for (size_t i = 0; i < (size_t) 1500 * 1000; ++i)
            p->pixels[i] = (uint32_t) generator() | 0xffu;
        return p;
    }();
    return *image;
}

void BM_FillPolygon (benchmark::State& state)
{
    SxImageAlphaByte mask (maskW, maskH);
    const auto star = starPolygon();

    for (auto _ : state)
    {
        // fillPolygon gets a list it could modify, so each pass works on a fresh copy and the star
        // stays as built. The copy is part of the measured time.
        auto points = star;
        fillPolygon (points, mask, 255);
        benchmark::DoNotOptimize (mask.pixels);
    }

    // Counts all 12 million mask pixels, not just those inside the star, as the OpenCV version
    // does.
    state.SetItemsProcessed (state.iterations() * (int64_t) maskW * maskH);
}

void BM_ThickLines (benchmark::State& state)
{
    SxImageAlphaByte mask (lineCanvas, lineCanvas);
    const auto lines = randomLines();

    for (auto _ : state)
    {
        for (const auto& [from, to] : lines)
            mask.drawThickLine (from, to, 255, lineWidth);
        benchmark::DoNotOptimize (mask.pixels);
    }

    state.SetItemsProcessed (state.iterations() * numLines);
}

void BM_PaintImageThroughTransform (benchmark::State& state)
{
    SxImageRgbaBytes dst (maskW, maskH);
    auto placement = turnedPlacement();

    for (auto _ : state)
    {
        placement.paintImage (dst, picture(), nullptr, true, true, 1.0f);
        benchmark::DoNotOptimize (dst.pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) maskW * maskH);
}

#if VANTROKE_HAVE_OPENCV
struct OneOpenCvThread
{
    // The old thread count is read before the body sets it to one. The destructor puts it back, so
    // the limit does not leak into other benchmarks.
    OneOpenCvThread()
        : previous (cv::getNumThreads()) { cv::setNumThreads (1); }
    ~OneOpenCvThread() { cv::setNumThreads (previous); }
    int previous;
};

// The casts drop the fraction, so OpenCV draws from whole-pixel points: 2899.7 becomes 2899.
cv::Point cvPoint (const SxStrokePoint& p) { return { (int) p.x, (int) p.y }; }

void BM_OpenCvFillPoly (benchmark::State& state)
{
    OneOpenCvThread oneThread;
    cv::Mat mask (maskH, maskW, CV_8UC1, cv::Scalar (0));
    std::vector<cv::Point> star;
    for (const auto& p : starPolygon())
        star.push_back (cvPoint (p));
    const std::vector<std::vector<cv::Point>> polygons { star };

    for (auto _ : state)
    {
        cv::fillPoly (mask, polygons, cv::Scalar (255), cv::LINE_8);
        benchmark::DoNotOptimize (mask.data);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) maskW * maskH);
}

void BM_OpenCvThickLines (benchmark::State& state)
{
    OneOpenCvThread oneThread;
    cv::Mat mask (lineCanvas, lineCanvas, CV_8UC1, cv::Scalar (0));
    const auto lines = randomLines();

    for (auto _ : state)
    {
        for (const auto& [from, to] : lines)
            cv::line (mask, cvPoint (from), cvPoint (to), cv::Scalar (255), (int) lineWidth, cv::LINE_8);
        benchmark::DoNotOptimize (mask.data);
    }

    state.SetItemsProcessed (state.iterations() * numLines);
}

void BM_OpenCvWarpAffine (benchmark::State& state)
{
    OneOpenCvThread oneThread;
    const auto& source = picture();
    // The Mat wraps the picture's memory without copying it. This holds because the picture is
    // static, and it must stay an input, as const is cast away.
    const cv::Mat input (source.height, source.width, CV_8UC4, (void*) source.pixels);
    cv::Mat output (maskH, maskW, CV_8UC4, cv::Scalar (0));

    // Source pixel -> destination: scale 2, turn 30 degrees, centre on (2000, 1500).
    const auto t = turnedPlacement();
    const double sx = t.size.x / source.width, sy = t.size.y / source.height;
    const double c = std::cos (t.orientation), s = std::sin (t.orientation);
    // The columns are the step for one source pixel right, the step for one down, and the place of
    // source (0, 0), which is corner 0. With both scales 2, the source centre (750, 500) lands
    // about (1799, 116) from that corner, which is the placement's centre.
    const cv::Mat forward = (cv::Mat_<double> (2, 3) << c * sx, s * sy, t.corners[0].x, -s * sx, c * sy, t.corners[0].y);

    for (auto _ : state)
    {
        // Without WARP_INVERSE_MAP, OpenCV takes the matrix as source to destination and inverts
        // it itself. The transparent border leaves output pixels outside the picture untouched.
        cv::warpAffine (input, output, forward, output.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize (output.data);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) maskW * maskH);
}
#endif
} // namespace

// Process CPU time includes work done on other threads, while rates are taken from the wall clock.
BENCHMARK (BM_FillPolygon)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_ThickLines)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_PaintImageThroughTransform)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

#if VANTROKE_HAVE_OPENCV
BENCHMARK (BM_OpenCvFillPoly)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_OpenCvThickLines)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_OpenCvWarpAffine)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#endif

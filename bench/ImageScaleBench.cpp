// Scaling, sampling and quarter turns of the colour image, beside OpenCV on the same
// pixels where it is installed. The sizes are the application's: a 6000 x 4000 photo
// reduced to the 1101-pixel preview, and a preview enlarged to the 2000-pixel
// full-size render input.

#include "core/image/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

#if VANTROKE_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
    constexpr int photoW = 6000, photoH = 4000;
    constexpr int previewW = 1101, previewH = 734;    // 6000 x 4000 fitted to a 1101 long side
    constexpr int enlargedW = 2000, enlargedH = 1333; // the preview fitted to a 2000 long side

    const SxImageRgbaBytes& noiseImage (int width, int height)
    {
        static std::map<std::pair<int, int>, std::unique_ptr<SxImageRgbaBytes>> images;
        auto& image = images[{ width, height }];

        if (image == nullptr)
        {
            image = std::make_unique<SxImageRgbaBytes> (width, height);
            std::mt19937 generator (42);

            for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
                image->pixels[i] = (uint32_t) generator();
        }

        return *image;
    }

    const SxImageRgbaBytes& photo()    { return noiseImage (photoW, photoH); }
    const SxImageRgbaBytes& preview()  { return noiseImage (previewW, previewH); }

    SxBounds wholeBox (int width, int height) { return { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) }; }

    void drawBench (benchmark::State& state, const SxImageRgbaBytes& source, int targetW, int targetH, int quality)
    {
        SxImageRgbaBytes target (targetW, targetH);

        for (auto _ : state)
        {
            target.drawImage (source, wholeBox (source.width, source.height), wholeBox (targetW, targetH), quality);
            benchmark::DoNotOptimize (target.pixels);
        }

        state.SetItemsProcessed (state.iterations() * (int64_t) targetW * targetH);
    }

   #if VANTROKE_HAVE_OPENCV
    cv::Mat matOf (const SxImageRgbaBytes& image)
    {
        return cv::Mat (image.height, image.width, CV_8UC4, (void*) image.pixels);
    }

    void openCvResizeBench (benchmark::State& state, const SxImageRgbaBytes& source, int targetW, int targetH, int interpolation)
    {
        const auto input = matOf (source);
        cv::Mat output (targetH, targetW, CV_8UC4);

        for (auto _ : state)
        {
            cv::resize (input, output, cv::Size (targetW, targetH), 0.0, 0.0, interpolation);
            benchmark::DoNotOptimize (output.data);
        }

        state.SetItemsProcessed (state.iterations() * (int64_t) targetW * targetH);
    }
   #endif
} // namespace

//==============================================================================
static void BM_Scale_AreaDownscalePhotoToPreview (benchmark::State& state)
{
    drawBench (state, photo(), previewW, previewH, sxQualityAreaAverage);
}
BENCHMARK (BM_Scale_AreaDownscalePhotoToPreview)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Scale_BilinearEnlargePreviewTo2000 (benchmark::State& state)
{
    drawBench (state, preview(), enlargedW, enlargedH, sxQualityBilinear);
}
BENCHMARK (BM_Scale_BilinearEnlargePreviewTo2000)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Scale_BicubicSampleAtPreviewTo2000 (benchmark::State& state)
{
    // One sampleAt call per destination pixel, on one thread: the per-sample cost.
    const auto& source = preview();
    SxImageRgbaBytes target (enlargedW, enlargedH);
    const float rx = (float) previewW / (float) enlargedW, ry = (float) previewH / (float) enlargedH;

    for (auto _ : state)
    {
        for (int y = 0; y < enlargedH; ++y)
        {
            uint32_t* out = target.getLinePointer (y);

            for (int x = 0; x < enlargedW; ++x)
                source.sampleAt (out[x], (float) x * rx, (float) y * ry, sxQualityBicubic);
        }

        benchmark::DoNotOptimize (target.pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) enlargedW * enlargedH);
}
BENCHMARK (BM_Scale_BicubicSampleAtPreviewTo2000)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Scale_QuarterTurnPhoto (benchmark::State& state)
{
    const auto& source = photo();

    for (auto _ : state)
    {
        auto turned = source.rotate90Clockwise();
        benchmark::DoNotOptimize (turned->pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) photoW * photoH);
}
BENCHMARK (BM_Scale_QuarterTurnPhoto)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
#if VANTROKE_HAVE_OPENCV
static void BM_Scale_OpenCV_InterAreaPhotoToPreview (benchmark::State& state)
{
    openCvResizeBench (state, photo(), previewW, previewH, cv::INTER_AREA);
}
BENCHMARK (BM_Scale_OpenCV_InterAreaPhotoToPreview)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Scale_OpenCV_InterLinearPreviewTo2000 (benchmark::State& state)
{
    openCvResizeBench (state, preview(), enlargedW, enlargedH, cv::INTER_LINEAR);
}
BENCHMARK (BM_Scale_OpenCV_InterLinearPreviewTo2000)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Scale_OpenCV_InterCubicPreviewTo2000 (benchmark::State& state)
{
    // Threads as given: 1 compares with the one-thread sampleAt loop, 0 is OpenCV's default.
    const int previous = cv::getNumThreads();
    cv::setNumThreads ((int) state.range (0) == 1 ? 1 : -1);
    openCvResizeBench (state, preview(), enlargedW, enlargedH, cv::INTER_CUBIC);
    cv::setNumThreads (previous);
}
BENCHMARK (BM_Scale_OpenCV_InterCubicPreviewTo2000)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_Scale_OpenCV_RotateQuarterTurnPhoto (benchmark::State& state)
{
    const auto input = matOf (photo());

    for (auto _ : state)
    {
        cv::Mat turned;   // a new buffer each time, as the image's quarter turn makes one
        cv::rotate (input, turned, cv::ROTATE_90_CLOCKWISE);
        benchmark::DoNotOptimize (turned.data);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) photoW * photoH);
}
BENCHMARK (BM_Scale_OpenCV_RotateQuarterTurnPhoto)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

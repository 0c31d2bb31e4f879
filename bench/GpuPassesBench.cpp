// The multi-pass sampling operations on the GPU (edge jitter and diffuse, tensor streaks,
// diffuse, the neighbourhood median, the widening blur) on a 2000 x 1500 picture, the
// median beside OpenCV's 3 x 3 medianBlur, and the ink lines of a 2000 x 1500 plane.
//
// llvmpipe reads its thread count once, when the driver loads: run the binary once per
// LP_NUM_THREADS, e.g.
//     LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=GpuPasses

#include "FilterBenchPhoto.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/renders/GPURenders.h"

#include <benchmark/benchmark.h>

#include <cmath>

#if VANTROKE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
/** A 2000 x 1500 picture of colour waves. */
const SxImageRgbaBytes& wavesPicture()
{
    // Built on the first call and kept until the program ends, so the benchmarks that call this
    // share one picture; the const reference keeps them from altering it.
    static const auto image = []
    {
        auto im = std::make_unique<SxImageRgbaBytes> (2000, 1500);

        // The low byte is a constant 255. The sine byte stays within 28 to 228, so the conversion
        // to unsigned never sees a negative value. The upper two bytes are ramps that wrap every
        // 256 rows and columns, which adds hard steps to the smooth waves. Pixel (0, 0) comes out
        // as 0x000080ff.
        for (int y = 0; y < im->height; ++y)
            for (int x = 0; x < im->width; ++x)
                im->getLinePointer (y)[x] = 0xffu | ((uint32_t) (128 + 100 * std::sin (x * 0.05 + y * 0.02)) << 8) | ((uint32_t) (y % 256) << 16)
                                            | ((uint32_t) (x % 256) << 24);
        return im;
    }();
    return *image;
}

/** Edges: a grid of 100-pixel cells outlined by 255. */
const SxImageAlphaByte& edgeGrid()
{
    static const auto edges = []
    {
        auto e = std::make_unique<SxImageAlphaByte> (2000, 1500);

        // Lines are three pixels thick and start at each multiple of 100: columns 0 to 2, 100 to
        // 102 and so on up to 1900 to 1902. The right and bottom borders therefore have no line of
        // their own.
        for (int y = 0; y < e->height; ++y)
            for (int x = 0; x < e->width; ++x)
                e->setPixel (x % 100 < 3 || y % 100 < 3 ? 255 : 0, x, y);
        return e;
    }();
    return *edges;
}

/** A direction map of a quarter of the picture's area: the flow turning across it. */
const SxImageRgbaBytes& directionMap()
{
    static const auto map = []
    {
        auto m = std::make_unique<SxImageRgbaBytes> (1000, 750);

        for (int y = 0; y < m->height; ++y)
            for (int x = 0; x < m->width; ++x)
            {
                // The angle grows from 0 at the top left to about 9 radians at the bottom right,
                // so the stored vector makes more than one full turn across the map.
                const double twoF = 2.0 * (x * 0.003 + y * 0.002);
                // Cosine and sine are scaled to 8 to 248 around 128, so each fits its byte without
                // spilling into the next one. At (0, 0) they give 248 and 128, and with the
                // constant 240 the pixel is 0x00f080f8.
                m->getLinePointer (y)[x] = (uint32_t) std::lround (128 + 120 * std::cos (twoF)) | ((uint32_t) std::lround (128 + 120 * std::sin (twoF)) << 8)
                                           | (240u << 16);
            }
        return m;
    }();
    return *map;
}

template <typename Run>
void timeGpu (benchmark::State& state, Run run)
{
    bool ok = true;
    // The run stands before ok in the && so that it still executes after an earlier failure; once
    // false, ok stays false and the benchmark is marked after the loop.
    filterbench::timeInPlace (state, wavesPicture(), [&] (SxImageRgbaBytes& im) { ok = run (im) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
} // namespace

void BM_GpuPasses_EdgeJitter (benchmark::State& state)
{
    timeGpu (state, [] (SxImageRgbaBytes& im) { return edgeJitterGpu (im, edgeGrid(), 3.0f, 0.2f, 1.0f, 2); });
}
// The iteration count is fixed at three, and wall time is reported because the rendering may run
// on threads other than the calling one.
BENCHMARK (BM_GpuPasses_EdgeJitter)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuPasses_EdgeDiffuse (benchmark::State& state)
{
    timeGpu (state, [] (SxImageRgbaBytes& im) { return edgeDiffuseGpu (im, edgeGrid(), 3.0f, 1.0f, 2); });
}
BENCHMARK (BM_GpuPasses_EdgeDiffuse)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuPasses_TensorStreak (benchmark::State& state)
{
    timeGpu (state, [] (SxImageRgbaBytes& im) { return tensorStreakGpu (im, directionMap(), 8.0f, 0.5f, 1.0f, 1.0f, 2); });
}
BENCHMARK (BM_GpuPasses_TensorStreak)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuPasses_Diffuse (benchmark::State& state)
{
    timeGpu (state, [] (SxImageRgbaBytes& im) { return im.diffuseGpu (3.0f, 2, 1.0f); });
}
BENCHMARK (BM_GpuPasses_Diffuse)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuPasses_NeighbourhoodMedian (benchmark::State& state)
{
    timeGpu (state, [] (SxImageRgbaBytes& im) { return im.neighbourhoodMultiPassGpu (1); });
}
BENCHMARK (BM_GpuPasses_NeighbourhoodMedian)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuPasses_PlainMultiPass (benchmark::State& state)
{
    timeGpu (state, [] (SxImageRgbaBytes& im) { return im.plainMultiPassGpu (3); });
}
BENCHMARK (BM_GpuPasses_PlainMultiPass)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuPasses_FlowInkLines (benchmark::State& state)
{
    SxImageAlphaByte plane (2000, 1500);
    // The plane is filled once, before the timing starts, so the conversion from colour is not
    // measured.
    plane.setFromRgbaAverage (wavesPicture());
    bool ok = true;
    filterbench::timeInPlace (state, plane, [&] (SxImageAlphaByte& p) { ok = p.flowInkLines (0.4f, 24.0f, 2.0f) && ok; });

    if (! ok)
        state.SkipWithError ("the GPU run failed");
}
BENCHMARK (BM_GpuPasses_FlowInkLines)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

#if VANTROKE_HAVE_OPENCV
void BM_Peer_OpenCV_MedianBlur3 (benchmark::State& state)
{
    const auto& picture = wavesPicture();
    // The Mat wraps the picture's pixels without copying them, which holds because the picture
    // outlives the benchmark. The result goes to a separate Mat, so the shared picture stays
    // unchanged.
    const cv::Mat in (picture.height, picture.width, CV_8UC4, picture.pixels);
    cv::Mat out;

    // The first pass allocates out; later passes reuse it because size and type stay the same.
    for (auto _ : state)
        cv::medianBlur (in, out, 3);
}
BENCHMARK (BM_Peer_OpenCV_MedianBlur3)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
#endif

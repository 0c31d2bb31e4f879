#pragma once

#include "FilterBenchPhoto.h"
#include "PhotoJpegBench.h"

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/operations/GPUTilePass.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

// The photo and the timing loop of the GPU filter benchmarks: argument 0 is the bench photo
// scaled to 1101 x 825, argument 1 its full 24 megapixels.

namespace gpubench
{
inline const SxImageRgbaBytes& photo (int64_t which)
{
    static const auto full = std::make_unique<SxImageRgbaBytes> (photobench::testPicture());
    static const auto small = []
    {
        auto image = full->clone();
        image->resize (1101, 825, 1);
        return image;
    }();
    return which == 0 ? *small : *full;
}

/** Runs op on a fresh copy of the state's photo per iteration (the copy untimed). */
template <typename Op>
void timeOn (benchmark::State& state, Op&& op)
{
    const auto& source = photo (state.range (0));
    filterbench::timeInPlace (state, source, op);
    state.counters["megapixels"] = (double) source.width * source.height / 1.0e6;
}

/** The process's CPU time (every thread: llvmpipe's too), in milliseconds. */
inline double processCpuMilliseconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Runs op on a fresh copy of source per iteration (the copy untimed) and reports the
    process's CPU time per iteration as process_cpu_ms. */
template <typename Op>
void timeWithProcessCpu (benchmark::State& state, const SxImageRgbaBytes& source, Op&& op)
{
    auto image = source.clone();
    double cpuMs = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        image->copyPixelsFrom (source);
        state.ResumeTiming();
        const double before = processCpuMilliseconds();
        op (*image);
        cpuMs += processCpuMilliseconds() - before;
        benchmark::DoNotOptimize (image->pixels);
    }

    state.counters["process_cpu_ms"] = benchmark::Counter (cpuMs, benchmark::Counter::kAvgIterations);
}

/** Runs first .. last over the photo with the tiled runner; marks the benchmark on failure. */
inline void runTiled (benchmark::State& state, GPUImageInput& first, GPUImageOutput& last, float overlap)
{
    timeOn (state, [&] (SxImageRgbaBytes& image)
            {
                if (! runGpuFilterChainTiled (image, &first, &last, overlap, 2000))
                    state.SkipWithError ("the GPU run failed"); });
}

} // namespace gpubench

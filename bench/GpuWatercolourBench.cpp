// The GPU watercolour renders with 8 and 32 colours on a 1000 x 750 picture: the infuse
// (noise maps cached after the first call, as while the picture's size stays) and the wet
// fill over its maps (spread 0.5: 10 flow passes per colour with 8 colours, 3 with 32).
// Figures only: no other implementation of these renders exists to set beside them.
//
// llvmpipe reads its thread count once, when the driver loads: run the binary once per
// LP_NUM_THREADS, e.g.
//     LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=GpuWatercolour

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/renders/GPURenders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int benchWidth = 1000, benchHeight = 750;

/** Index blobs 1..colours (0 between them) in A over a colour ramp. */
SxImageRgbaBytes makeIndexPicture (int colours)
{
    SxImageRgbaBytes image (benchWidth, benchHeight);

    for (int y = 0; y < benchHeight; ++y)
        for (int x = 0; x < benchWidth; ++x)
        {
            const int cell = ((x + y / 3) / 90 + (y / 110) * 7) % (colours + 1);
            image.pixels[y * benchWidth + x] = (uint32_t) cell | ((uint32_t) (x & 255) << 8) | ((uint32_t) (y & 255) << 16);
        }

    return image;
}

std::vector<uint32_t> makeColours (int count)
{
    std::vector<uint32_t> colours;

    for (int i = 0; i < count; ++i)
        colours.push_back (255u | ((uint32_t) (i * 37 % 256) << 8) | ((uint32_t) (i * 91 % 256) << 16) | ((uint32_t) (i * 53 % 256) << 24));

    return colours;
}

/** A direction map of half the picture's size: a slow turn of the flow. */
SxImageRgbaBytes makeDirections()
{
    SxImageRgbaBytes map (benchWidth / 2, benchHeight / 2);

    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
        {
            const double angle = (x + y) * 0.01;
            const auto c = (uint32_t) (128 + 127 * std::cos (angle)), s = (uint32_t) (128 + 127 * std::sin (angle));
            map.pixels[y * map.width + x] = c | (s << 8) | (200u << 16);
        }

    return map;
}

struct Infused
{
    std::unique_ptr<SxImageAlphaByte> brightness, index, second;
};

bool infuse (const SxImageRgbaBytes& source, const std::vector<uint32_t>& colours, Infused& maps)
{
    return watercolorInfuseGpu (maps.brightness, maps.index, maps.second, source, colours, 4.0f, 0.5f, 1.0f, false, 1.0f);
}
} // namespace

void BM_GpuWatercolour_Infuse (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto source = makeIndexPicture (count);
    const auto colours = makeColours (count);
    Infused maps;

    if (! infuse (source, colours, maps))
    {
        state.SkipWithError ("no GPU");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (infuse (source, colours, maps));
}
BENCHMARK (BM_GpuWatercolour_Infuse)->Arg (8)->Arg (32)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_GpuWatercolour_WetFill (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto colours = makeColours (count);
    const auto directions = makeDirections();
    Infused maps;

    if (! infuse (makeIndexPicture (count), colours, maps))
    {
        state.SkipWithError ("no GPU");
        return;
    }

    SxImageRgbaBytes output (benchWidth, benchHeight);

    for (auto _ : state)
        benchmark::DoNotOptimize (watercolorWetFillGpu (output, directions, *maps.brightness, *maps.index, *maps.second, colours,
                                                        0.5f, 1.0f, 1.0f, 0, 1.0f));
}
BENCHMARK (BM_GpuWatercolour_WetFill)->Arg (8)->Arg (32)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

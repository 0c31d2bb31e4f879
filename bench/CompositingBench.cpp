// Straight-alpha compositing of a 24-megapixel layer, beside libvips on the same
// pixels where it is installed. Both run on one thread: our kernels are single-threaded
// (callers split rows), so the peer's thread pool is held to one worker for the run.

#include "core/geometry/SxCompositing.h"
#include "core/image/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "VipsPeer.h"

namespace
{
constexpr int photoW = 6000, photoH = 4000;

// A layer as the stack composites it: tiles of 64 x 64 pixels, 30 % transparent,
// 50 % opaque and 20 % soft; or every pixel partly transparent (the slowest path).
std::unique_ptr<SxImageRgbaBytes> makeLayer (bool allPartial, uint32_t seed)
{
    auto image = std::make_unique<SxImageRgbaBytes> (photoW, photoH);
    std::mt19937 generator (seed);
    std::vector<uint32_t> tileKinds ((size_t) (photoW / 64 + 1) * (photoH / 64 + 1));

    for (auto& kind : tileKinds)
        kind = generator() % 10;

    for (int y = 0; y < photoH; ++y)
    {
        for (int x = 0; x < photoW; ++x)
        {
            const uint32_t r = generator();
            const uint32_t kind = tileKinds[(size_t) (y / 64) * (photoW / 64 + 1) + (size_t) (x / 64)];
            const uint32_t partial = 1 + (r & 0xffu) % 254;
            const uint32_t alpha = allPartial ? partial : (kind < 3 ? 0u : (kind < 8 ? 255u : partial));
            image->pixels[(size_t) y * photoW + (size_t) x] = (r & 0xffffff00u) | alpha;
        }
    }

    return image;
}

const SxImageRgbaBytes& layer (bool allPartial)
{
    static auto mixed = makeLayer (false, 1);
    static auto partial = makeLayer (true, 2);
    return allPartial ? *partial : *mixed;
}

const SxImageRgbaBytes& background()
{
    static auto image = makeLayer (false, 3);
    return *image;
}

void BM_CompositeOver (benchmark::State& state)
{
    const auto& src = layer (state.range (0) != 0);
    SxImageRgbaBytes dst (background());

    for (auto _ : state)
    {
        compositeOver (dst, src); // the work per pixel follows the source's alpha alone
        benchmark::DoNotOptimize (dst.pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) photoW * photoH);
}

void BM_FlattenOntoColour (benchmark::State& state)
{
    const auto& src = layer (state.range (0) != 0);
    SxImageRgbaBytes image (src.width, src.height);

    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy (image.pixels, src.pixels, (size_t) photoW * photoH * 4);
        state.ResumeTiming();

        image.flattenOntoColour (0xffffffffu);
        benchmark::DoNotOptimize (image.pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) photoW * photoH);
}

#if VANTROKE_HAVE_VIPS
// libvips wants R, G, B, A bands: the same pixels in that byte order.
std::unique_ptr<SxImageRgbaBytes> rgbaCopy (const SxImageRgbaBytes& image)
{
    auto copy = std::make_unique<SxImageRgbaBytes> (image);
    copy->convertToRgbaOrder();
    return copy;
}

VipsImage* vipsImageOf (const SxImageRgbaBytes& rgba)
{
    return vipspeer::wrap (rgba.pixels, rgba.width, rgba.height, 4, VIPS_INTERPRETATION_sRGB);
}

template <typename Operation>
void vipsBench (benchmark::State& state, Operation&& operation)
{
    vipspeer::run (state, (int64_t) photoW * photoH, operation);
}

void BM_VipsComposite2 (benchmark::State& state)
{
    const auto src = rgbaCopy (layer (state.range (0) != 0));
    const auto dst = rgbaCopy (background());
    VipsImage* base = vipsImageOf (*dst);
    VipsImage* overlay = vipsImageOf (*src);

    auto composite = [&]() -> VipsImage*
    {
        VipsImage* out = nullptr;
        return vips_composite2 (base, overlay, &out, VIPS_BLEND_MODE_OVER, nullptr) == 0 ? out : nullptr;
    };

    vipsBench (state, composite);

    g_object_unref (overlay);
    g_object_unref (base);
}

void BM_VipsFlatten (benchmark::State& state)
{
    const auto src = rgbaCopy (layer (state.range (0) != 0));
    VipsImage* in = vipsImageOf (*src);
    VipsArrayDouble* white = vips_array_double_newv (3, 255.0, 255.0, 255.0);

    auto flatten = [&]() -> VipsImage*
    {
        VipsImage* out = nullptr;
        return vips_flatten (in, &out, "background", white, nullptr) == 0 ? out : nullptr;
    };

    vipsBench (state, flatten);

    vips_area_unref (VIPS_AREA (white));
    g_object_unref (in);
}
#endif
} // namespace

// Argument: 0 a typical layer (mostly transparent or opaque), 1 every pixel partly transparent.
BENCHMARK (BM_CompositeOver)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_FlattenOntoColour)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

#if VANTROKE_HAVE_VIPS
BENCHMARK (BM_VipsComposite2)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK (BM_VipsFlatten)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#endif

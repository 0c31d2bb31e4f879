// Lighting of the paper: shading sweep, drop shadows, the shadow paper and height
// displacement, with ImageMagick's ShadeImage and OpenCV's remap as peers when they are
// installed. The paper and drop shadows' GPU roads (BM_GpuRenders_*) stand beside their
// CPU renders; llvmpipe reads its thread count once, so run them with LP_NUM_THREADS set.

#include "core/base/SxUtilities.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "effects/SxShadingOps.h"
#include "effects/SxShadowRendersGpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>

#if VANTROKE_HAVE_MAGICK
 #include <magick/MagickCore.h>
#endif

#if VANTROKE_HAVE_OPENCV
 #include <opencv2/core/utility.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
    /** A crease-like map: long ridges and smooth bumps, heights 0..about 3. */
    std::unique_ptr<SxHeightMap> makeBenchMap (int w, int h)
    {
        auto map = SxHeightMap::create (w, h);

        for (int y = 0; y < h; ++y)
        {
            float* row = map->getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                const float u = (float) x / (float) w;
                const float v = (float) y / (float) h;
                row[x] = 1.0f + std::sin (u * 37.0f) * std::cos (v * 23.0f)
                         + std::abs (std::sin ((u + 2.0f * v) * 11.0f)) * 1.2f;
            }
        }

        return map;
    }

    /** A photo-like picture: opaque noise over gradients. */
    std::unique_ptr<SxImageRgbaBytes> makeBenchImage (int w, int h)
    {
        auto image = std::make_unique<SxImageRgbaBytes> (w, h);
        std::mt19937 generator (7);

        for (int y = 0; y < h; ++y)
        {
            uint32_t* row = image->getLinePointer (y);

            for (int x = 0; x < w; ++x)
                row[x] = makePixel (255, (uint32_t) (x * 255 / w), (uint32_t) (y * 255 / h), generator() & 0xffu);
        }

        return image;
    }

    /** The fixtures of one size, made once per process. */
    struct Scene
    {
        std::unique_ptr<SxHeightMap> map;
        std::unique_ptr<SxImageRgbaBytes> picture;
        std::unique_ptr<SxImageAlphaByte> texture;
    };

    const Scene& sceneOfSize (int w, int h)
    {
        static std::map<std::pair<int, int>, Scene> scenes;
        auto& scene = scenes[{ w, h }];

        if (scene.map == nullptr)
        {
            scene.map = makeBenchMap (w, h);
            scene.picture = makeBenchImage (w, h);
            scene.texture = std::make_unique<SxImageAlphaByte> (512, 512);
            std::mt19937 generator (3);

            for (int i = 0; i < 512 * 512; ++i)
                scene.texture->pixels[i] = (uint8_t) (generator() & 0xffu);
        }

        return scene;
    }

    /** The share of pixels a shadow render changed: shows that two roads cast alike. */
    double changedShare (const SxImageRgbaBytes& before, const SxImageRgbaBytes& after)
    {
        const size_t count = (size_t) before.width * (size_t) before.height;
        size_t changed = 0;

        for (size_t i = 0; i < count; ++i)
            changed += before.pixels[i] != after.pixels[i] ? 1 : 0;

        return count > 0 ? (double) changed / (double) count : 0.0;
    }

    /** Times render (target) on a fresh copy of source per iteration (the copy untimed);
        reports the pixels per second and the share the last render changed. */
    template <typename Render>
    void timeShadowRender (benchmark::State& state, const SxImageRgbaBytes& source, Render&& render)
    {
        std::unique_ptr<SxImageRgbaBytes> target;
        bool ok = true;

        for (auto _ : state)
        {
            state.PauseTiming();
            target = source.clone();
            state.ResumeTiming();
            ok = render (*target) && ok;
            benchmark::DoNotOptimize (target->pixels);
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * source.width * source.height);
        state.counters["changed"] = target != nullptr ? changedShare (source, *target) : 0.0;

        if (! ok)
            state.SkipWithError ("the render failed");
    }

    /** A picture with a transparent border around the paper, as the effects make it. */
    std::unique_ptr<SxImageRgbaBytes> makePaperPicture (const Scene& scene)
    {
        auto image = scene.picture->clone();
        const int border = image->width / 12;

        for (int y = 0; y < image->height; ++y)
        {
            uint32_t* row = image->getLinePointer (y);

            for (int x = 0; x < image->width; ++x)
                if (x < border || y < border || x >= image->width - border || y >= image->height - border)
                    row[x] = 0;
        }

        return image;
    }
}

//==============================================================================
// Shading in place: args width, height, lights (1 or 3), texture (0 or 1), and
// optionally the number of CPUs the bands may use (all when absent).
static void BM_ShadePaper (benchmark::State& state)
{
    const int previousCpus = getNumCpusCached();

    if (state.range (4) > 0)
        setNumCpusCached ((int) state.range (4));

    const int w = (int) state.range (0);
    const int h = (int) state.range (1);
    const auto& scene = sceneOfSize (w, h);
    auto image = scene.picture->clone();

    SxShading shading;

    for (int i = 1; i < state.range (2); ++i)
        shading.lights.add (new SxLight (0.15f * (float) i, 0.4f, 0xffe0c080u));

    SxMaterial material;

    if (state.range (3) != 0)
    {
        material.texture = scene.texture.get();
        material.tileTexture = true;
        material.textureStrength = 0.3f;
    }

    material.heightDisplacement = 0.4f;
    material.setHeightMap (scene.map.get(), false);

    for (auto _ : state)
    {
        shading.prepareLights (*image, &material, true);
        shading.shade (*image, *image, nullptr, *scene.map, material, 1.0f);
        benchmark::DoNotOptimize (image->pixels);
    }

    setNumCpusCached (previousCpus);
    state.SetItemsProcessed ((int64_t) state.iterations() * w * h);
}
BENCHMARK (BM_ShadePaper)
    ->ArgNames ({ "w", "h", "lights", "texture", "cpus" })
    ->Args ({ 1101, 825, 1, 0, 0 })->Args ({ 1101, 825, 3, 0, 0 })->Args ({ 1101, 825, 1, 1, 0 })->Args ({ 1101, 825, 3, 1, 0 })
    ->Args ({ 6000, 4000, 1, 0, 0 })->Args ({ 6000, 4000, 3, 0, 0 })->Args ({ 6000, 4000, 1, 1, 0 })->Args ({ 6000, 4000, 3, 1, 0 })
    ->Args ({ 1101, 825, 1, 0, 1 })->Args ({ 1101, 825, 1, 1, 1 })->Args ({ 6000, 4000, 1, 0, 4 })
    ->Args ({ 1101, 825, 1, 1, 4 })->Args ({ 6000, 4000, 1, 1, 1 })->Args ({ 6000, 4000, 1, 1, 4 })->Args ({ 6000, 4000, 1, 0, 1 })
    ->Unit (benchmark::kMillisecond)->UseRealTime();

// Drop shadows of one light: args width, height, shadow radius and the CPUs the rows may
// use (all when 0); render scale from the size.
static void BM_RenderShadows (benchmark::State& state)
{
    const int previousCpus = getNumCpusCached();

    if (state.range (3) > 0)
        setNumCpusCached ((int) state.range (3));

    const int w = (int) state.range (0);
    const int h = (int) state.range (1);
    const auto& scene = sceneOfSize (w, h);
    const auto paper = makePaperPicture (scene);
    SxImageAlphaByte paperMask;
    copyAlphaFrom (paperMask, *paper);

    SxShading shading;
    shading.lights[0]->shadowRadius = (float) state.range (2);
    const float renderScale = (float) std::max (w, h) / 1024.0f;

    timeShadowRender (state, *paper, [&] (SxImageRgbaBytes& target)
                      {
                          shading.renderShadows (target, &paperMask, *scene.map, nullptr, renderScale, 1.0f, true);
                          return true;
                      });

    setNumCpusCached (previousCpus);
}
BENCHMARK (BM_RenderShadows)
    ->ArgNames ({ "w", "h", "radius", "cpus" })
    ->Args ({ 1101, 825, 2, 0 })
    ->Args ({ 1101, 825, 10, 0 })
    ->Args ({ 6000, 4000, 2, 0 })
    ->Args ({ 6000, 4000, 10, 0 })
    ->Args ({ 1101, 825, 2, 1 })
    ->Args ({ 1101, 825, 10, 1 })
    ->Args ({ 1101, 825, 2, 4 })
    ->Args ({ 1101, 825, 10, 4 })
    ->Args ({ 6000, 4000, 2, 4 })
    ->Args ({ 6000, 4000, 10, 4 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

namespace
{
    /** Makes the shading's light the shadow paper's: low (elevation 0), opaque shadows,
        prepared for the picture (a copy of a shading would drop the prepared values). */
    void setShadowPaperLight (SxShading& shading, const SxImageRgbaBytes& picture)
    {
        shading.lights[0]->lightDirection = { SxLight::defaultAzimuth, 0.0f };
        shading.lights[0]->shadowStrength = 1.0f;
        shading.prepareLights (picture, nullptr, true);
    }

    /** The relief factor of the CPU's shadow paper: its ray climbs the scene's height range
        over about 390 pixels per 1024 of the picture's longest side under the low light. */
    constexpr float shadowPaperRelief = 10.0f;
}

// The shadow the relief casts on the paper, one low light, the opaque picture as the
// target, on the calling thread: args width and height. The march grows with the picture's
// side per pixel, so the large size is 2000 x 1500 (about 3 minutes a run at 6000 x 4000).
static void BM_ShadowPaperCpu (benchmark::State& state)
{
    const auto& scene = sceneOfSize ((int) state.range (0), (int) state.range (1));
    SxShading shading;
    setShadowPaperLight (shading, *scene.picture);

    timeShadowRender (state, *scene.picture, [&] (SxImageRgbaBytes& target)
                      {
                          shading.renderShadowPaper (target, nullptr, *scene.map, shadowPaperRelief);
                          return true;
                      });
}
BENCHMARK (BM_ShadowPaperCpu)
    ->ArgNames ({ "w", "h" })->Args ({ 1101, 825 })->Args ({ 2000, 1500 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The same on the GPU: a whole offset per step and the light's shadow blur (radius 10).
// The CPU's ray climbs the height range over 255 of its offsets (span x 0.0255 x relief x
// longest side / 1024), the GPU's over its whole displacement (span x 0.1 x strength):
// strength 65 x relief x longest side / 1024 gives both rays one slope.
static void BM_GpuRenders_ShadowPaperGpu (benchmark::State& state)
{
    const int w = (int) state.range (0);
    const int h = (int) state.range (1);
    const auto& scene = sceneOfSize (w, h);
    SxShading shading;
    setShadowPaperLight (shading, *scene.picture);
    const float strength = 65.0f * shadowPaperRelief * (float) std::max (w, h) / 1024.0f;

    timeShadowRender (state, *scene.picture, [&] (SxImageRgbaBytes& target)
                      { return renderShadowPaperGpu (target, *scene.map, shading, 0, strength); });
}
BENCHMARK (BM_GpuRenders_ShadowPaperGpu)
    ->ArgNames ({ "w", "h" })->Args ({ 1101, 825 })->Args ({ 2000, 1500 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// Drop shadows on the GPU beside BM_RenderShadows: the same paper picture, light and
// shadow radius, the render scale as the document scale; strength 35 lifts the relief as
// far as relief factor 1 does on the CPU. Args width, height and shadow radius.
static void BM_GpuRenders_DropShadowsGpu (benchmark::State& state)
{
    const int w = (int) state.range (0);
    const int h = (int) state.range (1);
    const auto& scene = sceneOfSize (w, h);
    const auto paper = makePaperPicture (scene);
    SxShading shading;
    shading.lights[0]->shadowRadius = (float) state.range (2);
    shading.prepareLights (*paper, nullptr, true);
    const float renderScale = (float) std::max (w, h) / 1024.0f;

    timeShadowRender (state, *paper, [&] (SxImageRgbaBytes& target)
                      { return renderDropShadowsGpu (target, *scene.map, shading, 35.0f, renderScale); });
}
BENCHMARK (BM_GpuRenders_DropShadowsGpu)
    ->ArgNames ({ "w", "h", "radius" })->Args ({ 1101, 825, 10 })->Args ({ 6000, 4000, 10 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The picture pushed outwards by the heights (bilinear resampling of every pixel):
// args width, height and the CPUs the rows may use (all when 0).
static void BM_HeightDisplacement (benchmark::State& state)
{
    const int previousCpus = getNumCpusCached();

    if (state.range (2) > 0)
        setNumCpusCached ((int) state.range (2));

    const int w = (int) state.range (0);
    const int h = (int) state.range (1);
    const auto& scene = sceneOfSize (w, h);
    auto image = scene.picture->clone();
    SxMaterial material;
    material.heightDisplacement = 0.775f;
    material.setHeightMap (scene.map.get(), false);

    for (auto _ : state)
    {
        applyHeightDisplacement (*image, *scene.map, material);
        benchmark::DoNotOptimize (image->pixels);
    }

    setNumCpusCached (previousCpus);
    state.SetItemsProcessed ((int64_t) state.iterations() * w * h);
}
BENCHMARK (BM_HeightDisplacement)
    ->ArgNames ({ "w", "h", "cpus" })
    ->Args ({ 1101, 825, 1 })
    ->Args ({ 1101, 825, 4 })
    ->Args ({ 6000, 4000, 1 })
    ->Args ({ 6000, 4000, 4 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

//==============================================================================
#if VANTROKE_HAVE_MAGICK
// ImageMagick's relief shading of the same height map as a grey image (gray = true).
static void BM_Peer_MagickShadeImage (benchmark::State& state)
{
    const int w = (int) state.range (0);
    const int h = (int) state.range (1);
    const auto& scene = sceneOfSize (w, h);

    static const bool started = [] { MagickCoreGenesis (nullptr, MagickFalse); return true; }();
    (void) started;

    std::vector<float> grey ((size_t) w * (size_t) h);

    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = std::min (1.0f, scene.map->data[i] / 3.5f);

    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* heights = ConstituteImage ((size_t) w, (size_t) h, "I", FloatPixel, grey.data(), exception);

    for (auto _ : state)
    {
        Image* shaded = ShadeImage (heights, MagickTrue, -135.0, 45.0, exception);
        benchmark::DoNotOptimize (shaded);
        DestroyImage (shaded);
    }

    DestroyImage (heights);
    DestroyExceptionInfo (exception);
    state.SetItemsProcessed ((int64_t) state.iterations() * w * h);
}
BENCHMARK (BM_Peer_MagickShadeImage)
    ->ArgNames ({ "w", "h" })->Args ({ 1101, 825 })->Args ({ 6000, 4000 })
    ->Unit (benchmark::kMillisecond)->UseRealTime();
#endif

#if VANTROKE_HAVE_OPENCV
// OpenCV's bilinear remap through the same displaced coordinates: args width, height,
// whether building the coordinate maps counts (1) or is done beforehand (0), and
// OpenCV's thread count. Our displacement computes its points as it goes, so the
// fair comparison counts the maps.
static void BM_Peer_OpenCvRemap (benchmark::State& state)
{
    const int w = (int) state.range (0);
    const int h = (int) state.range (1);
    const bool mapsInTiming = state.range (2) != 0;
    const int previousThreads = cv::getNumThreads();
    cv::setNumThreads ((int) state.range (3));

    const auto& scene = sceneOfSize (w, h);
    SxMaterial material;
    material.heightDisplacement = 0.775f;
    material.setHeightMap (scene.map.get(), false);
    const float amount = material.resolutionScale * material.heightDisplacement;

    cv::Mat mapX (h, w, CV_32FC1), mapY (h, w, CV_32FC1);

    auto buildMaps = [&]
    {
        cv::parallel_for_ (cv::Range (0, h), [&] (const cv::Range& rows)
                           {
            for (int y = rows.start; y < rows.end; ++y)
            {
                auto* xs = mapX.ptr<float> (y);
                auto* ys = mapY.ptr<float> (y);

                for (int x = 0; x < w; ++x)
                {
                    float px = (float) x, py = (float) y;
                    displaceByHeight (px, py, *scene.map, amount);
                    xs[x] = px;
                    ys[x] = py;
                }
            } });
    };

    buildMaps();
    const cv::Mat source (h, w, CV_8UC4, scene.picture->pixels);
    cv::Mat result (h, w, CV_8UC4);

    for (auto _ : state)
    {
        if (mapsInTiming)
            buildMaps();

        cv::remap (source, result, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize (result.data);
    }

    cv::setNumThreads (previousThreads);
    state.SetItemsProcessed ((int64_t) state.iterations() * w * h);
}
BENCHMARK (BM_Peer_OpenCvRemap)
    ->ArgNames ({ "w", "h", "maps", "threads" })
    ->Args ({ 1101, 825, 0, 1 })
    ->Args ({ 1101, 825, 1, 1 })
    ->Args ({ 1101, 825, 1, 4 })
    ->Args ({ 6000, 4000, 0, 1 })
    ->Args ({ 6000, 4000, 1, 1 })
    ->Args ({ 6000, 4000, 1, 4 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
#endif

// Lighting of the paper: shading sweep, drop shadows and height displacement, with
// ImageMagick's ShadeImage and OpenCV's remap as peers when they are installed.

#include "core/base/SxUtilities.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "effects/SxShadingOps.h"

#include <benchmark/benchmark.h>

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

    for (auto _ : state)
    {
        state.PauseTiming();
        auto target = paper->clone();
        state.ResumeTiming();
        shading.renderShadows (*target, &paperMask, *scene.map, nullptr, renderScale, 1.0f, true);
        benchmark::DoNotOptimize (target->pixels);
    }

    setNumCpusCached (previousCpus);
    state.SetItemsProcessed ((int64_t) state.iterations() * w * h);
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

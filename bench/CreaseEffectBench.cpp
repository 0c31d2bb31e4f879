// The crease effect from its settings to finished pixels: the preview render of a
// 1101 x 825 picture and the full-size render of a 24-megapixel one, each with five
// hand-drawn creases, one default light and the "limestone_t" paper texture. The full
// render also reports its peak memory beyond the input picture, in bytes per pixel.
// The fold effect's entries render a 4 x 4 fold grid instead of the hand-drawn creases, the
// crumple effect's the default crumple network over its crinkle relief.

#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/image/SxPixelBuffer.h"
#include "BenchArchive.h"
#include "core/resources/SxResourceArchive.h"
#include "effects/crease/AutoFoldEffect.h"
#include "effects/crease/CreaseEffect.h"
#include "effects/crease/CrumpleEffect.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{
/** A picture with some structure, the effect with five creases across it. */
struct CreaseScene
{
    CreaseScene (int w, int h, int canvasW, int canvasH, std::unique_ptr<CreaseEffect> effectToUse = std::make_unique<CreaseEffect>())
        : picture (w, h), effect (std::move (effectToUse))
    {
        useBuiltArchive();

        for (int y = 0; y < h; ++y)
        {
            auto* row = picture.getLinePointer (y);

            for (int x = 0; x < w; ++x)
                row[x] = 0xffu | ((uint32_t) ((x * 7) & 0xff) << 8) | ((uint32_t) ((y * 5) & 0xff) << 16) | ((uint32_t) ((x + y) & 0xff) << 24);
        }

        const float fw = (float) canvasW, fh = (float) canvasH;
        const SxStrokePoint ends[][2] = {
            { { 0.1f * fw, 0.2f * fh }, { 0.9f * fw, 0.7f * fh } },
            { { 0.3f * fw, 0.0f }, { 0.5f * fw, fh } },
            { { 0.0f, 0.8f * fh }, { fw, 0.3f * fh } },
            { { 0.6f * fw, 0.1f * fh }, { 0.95f * fw, 0.95f * fh } },
            { { 0.05f * fw, 0.5f * fh }, { 0.45f * fw, 0.45f * fh } },
        };

        effect->manualSegments.clear();
        effect->manualSegmentData.clear();

        for (int i = 0; i < 5; ++i)
        {
            effect->manualSegments.emplace_back (ends[i][0], ends[i][1]);
            SxCreaseData record;
            record.mCreaseType = i % 2;
            record.mDepth = 0.4f;
            record.mUneven = 0.5f;
            record.mBumps = 0.5f;
            effect->manualSegmentData.push_back (record);
        }

        effect->shading->deleteLights();
        effect->addDefaultLight();
        effect->setPaperTexture ("limestone_t");
        effect->paperTextureStrength = 0.4f;
        effect->textureScale = 0.5f;
        effect->perspective = 0.4f;
        effect->seed = 0.3f;
        effect->imageSize = 0.95f;
        effect->segmentCanvasSize = { fw, fh };
    }

    /** Settings to finished pixels: the snapshot, then the whole render. */
    SxImageRgbaBytes* render (bool fullSize)
    {
        LayerRenderContext ctx;
        ctx.compositeImage = &picture;
        ctx.baseImage = &picture;
        ctx.fullSizeRender = fullSize;
        ctx.renderScale = (float) std::max (picture.width, picture.height) / 1024.0f;
        ctx.area = { 0.0f, 0.0f, (float) (picture.width - 1), (float) (picture.height - 1) };
        effect->markChanged (true);
        const auto snapshot = effect->snapshotForRender();
        ctx.snapshot = snapshot.get();
        return effect->getRenderedImage (ctx);
    }

    SxImageRgbaBytes picture;
    std::unique_ptr<CreaseEffect> effect;
};

/** The crease scene with a 4 x 4 fold grid in place of the hand-drawn creases. */
std::unique_ptr<CreaseScene> makeFoldScene (int w, int h)
{
    auto scene = std::make_unique<CreaseScene> (w, h, 1101, 825, std::make_unique<AutoFoldEffect>());
    auto& fold = static_cast<AutoFoldEffect&> (*scene->effect);
    fold.manualSegments.clear();
    fold.manualSegmentData.clear();
    fold.columns = fold.rows = 4.0f;
    fold.foldDirection = 0;
    fold.foldWidth = 0.5f;
    fold.foldNeatness = 0.6f;
    fold.depth = 0.4f;
    fold.crinkle = 0.3f;
    return scene;
}

/** The crease scene with the default crumple network (scale 0.25) in place of the
    hand-drawn creases. */
std::unique_ptr<CreaseScene> makeCrumpleScene (int w, int h)
{
    auto scene = std::make_unique<CreaseScene> (w, h, 1101, 825, std::make_unique<CrumpleEffect>());
    auto& crumple = static_cast<CrumpleEffect&> (*scene->effect);
    crumple.manualSegments.clear();
    crumple.manualSegmentData.clear();
    crumple.crumpleScale = 0.25f;
    crumple.depth = 0.3f;
    crumple.crinkle = 0.3f;
    return scene;
}

/** A field of /proc/self/status in kB. */
int64_t readStatusKb (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stoll (line.substr (std::strlen (field)));

    return 0;
}

/** CPU time of the whole process (every thread) in milliseconds. */
double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Starts a new peak measurement: the high-water mark falls back to the current size. */
void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}
} // namespace

/** Preview renders; editBefore (when given) changes the scene before each one. */
static void previewBenchmark (benchmark::State& state, CreaseScene& scene, const std::function<void (int)>& editBefore = {})
{
    const int cpus = getNumCpusCached();
    setNumCpusCached ((int) state.range (0));
    scene.render (false); // textures decoded, buffers mapped
    const double cpuBefore = processCpuMs();
    int step = 0;

    for (auto _ : state)
    {
        if (editBefore)
            editBefore (++step);

        benchmark::DoNotOptimize (scene.render (false));
    }

    // The work of all threads: on a loaded machine the wall time mostly measures waiting.
    state.counters["process_cpu_ms"] = benchmark::Counter (processCpuMs() - cpuBefore, benchmark::Counter::kAvgIterations);
    setNumCpusCached (cpus);
}

static void BM_CreaseEffectPreview (benchmark::State& state)
{
    CreaseScene scene (1101, 825, 1101, 825);
    previewBenchmark (state, scene);
}
BENCHMARK (BM_CreaseEffectPreview)->Arg (1)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_FoldEffectPreview4x4 (benchmark::State& state)
{
    previewBenchmark (state, *makeFoldScene (1101, 825));
}
BENCHMARK (BM_FoldEffectPreview4x4)->Arg (1)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_CrumpleEffectPreview (benchmark::State& state)
{
    previewBenchmark (state, *makeCrumpleScene (1101, 825));
}
BENCHMARK (BM_CrumpleEffectPreview)->Arg (1)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_CrumpleEffectPreviewNewField (benchmark::State& state)
{
    // Each render changes the variation, so each makes its network and height field anew
    // (the entry above changes nothing: its renders reuse the last preview's field, as an
    // edit of the lights, texture, perspective or background does).
    auto scene = makeCrumpleScene (1101, 825);
    previewBenchmark (state, *scene, [&] (int step) { scene->effect->seed = step % 2 != 0 ? 0.31f : 0.3f; });
}
BENCHMARK (BM_CrumpleEffectPreviewNewField)->Arg (1)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime();

static void fullSizeBenchmark (benchmark::State& state, CreaseScene& scene)
{
    const int cpus = getNumCpusCached();
    setNumCpusCached ((int) state.range (0));
    SxImageRgbaBytes working (1101, 825);
    double peakBytesPerPixel = 0.0, cpuMs = 0.0;

    for (auto _ : state)
    {
        // Each iteration starts as a save does: no output kept, nothing cached to reuse.
        state.PauseTiming();
        scene.effect->releaseCaches();
        releaseKeptPixelBuffers();
        resetPeakMemory();
        const auto before = readStatusKb ("VmRSS:");
        const double cpuBefore = processCpuMs();
        state.ResumeTiming();

        scene.effect->beginFullSizeRender (&working, &scene.picture);
        benchmark::DoNotOptimize (scene.render (true));
        scene.effect->endFullSizeRender (&working, &scene.picture);

        state.PauseTiming();
        cpuMs += processCpuMs() - cpuBefore;
        const auto peak = readStatusKb ("VmHWM:");
        peakBytesPerPixel = std::max (peakBytesPerPixel, (double) (peak - before) * 1024.0 / (6000.0 * 4000.0));
        state.ResumeTiming();
    }

    state.counters["peak_bytes_per_pixel"] = peakBytesPerPixel;
    state.counters["process_cpu_ms"] = benchmark::Counter (cpuMs, benchmark::Counter::kAvgIterations);
    setNumCpusCached (cpus);
}

static void BM_CreaseEffectFullSize24MP (benchmark::State& state)
{
    CreaseScene scene (6000, 4000, 1101, 825);
    fullSizeBenchmark (state, scene);
}
BENCHMARK (BM_CreaseEffectFullSize24MP)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

static void BM_FoldEffectFullSize24MP (benchmark::State& state)
{
    fullSizeBenchmark (state, *makeFoldScene (6000, 4000));
}
BENCHMARK (BM_FoldEffectFullSize24MP)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

static void BM_CrumpleEffectFullSize24MP (benchmark::State& state)
{
    fullSizeBenchmark (state, *makeCrumpleScene (6000, 4000));
}
BENCHMARK (BM_CrumpleEffectFullSize24MP)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The brush sprite renderer: 10,000 turned 64-pixel dabs on a 4096 x 4096 canvas through
// renderStrokes on llvmpipe (one render, the canvas read back straight), beside the same
// dabs painted on the CPU through a round brush tip (fillColourThroughMaskAt), a mask dab
// on 2048 x 2048 through the mask generator, and the matrix products and inverses of the
// brush maths beside glm (peer, when libglm-dev is installed).
//
// llvmpipe reads its thread count once, when the driver loads: run with LP_NUM_THREADS set,
// e.g.  LP_NUM_THREADS=4 ./build/bench/vantroke_bench --benchmark_filter=Brush

#include "brushes/masks/BrushMaskGenerator.h"
#include "brushes/math/BrushVectorMath.h"
#include "brushes/renderer/SpriteRenderer.h"
#include "brushes/renderer/SpriteRendererDualPass.h"
#include "brushes/renderer/SpriteRendererLitBrushes.h"
#include "brushes/renderer/SpriteRendererWetOil.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GLProgram.h"
#include "brushes/sheets/SpriteSheet.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"
#include "gpu/GPUTextureLimit.h"

#include <benchmark/benchmark.h>

#if __has_include(<glm/glm.hpp>)
// Defined only when the compiler finds the glm headers. The glm benchmarks at the end are guarded
// by it, so without glm they drop out and the rest still builds.
#define VANTROKE_HAVE_GLM 1
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#endif

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int dabCount = 10000;
constexpr int canvasSide = 4096;

/** count turned 64-pixel dabs of random colour spread over a square canvas. */
std::vector<Sprite> turnedDabs (const SpriteSheet& sheet, int count, int side, unsigned seed)
{
    // The seed fixes the sequence, so two calls with the same count, side and seed yield the same
    // dabs. The benchmarks that are compared with each other rely on this.
    std::mt19937 rng (seed);
    // Positions stop 64 short of the side, at 4032 for a 4096 canvas, so an unturned 64-pixel
    // square with its corner there still ends on the canvas. The rotation range is just under one
    // full turn in radians.
    std::uniform_real_distribution<float> position (0.0f, (float) side - 64.0f), turn (0.0f, 6.28f);
    std::vector<Sprite> dabs ((size_t) count);
    for (auto& dab : dabs)
    {
        dab.setFrame (sheet, 0);
        dab.setSize (64, 64);
        dab.setPosition (position (rng), position (rng));
        dab.setRotation (turn (rng));
        // The low byte is forced to 255 and the upper 24 bits stay random: 0x12345678 becomes
        // 0x123456ff.
        dab.setColour ((uint32_t) rng() | 0xffu);
    }
    return dabs;
}

std::vector<Sprite> makeDabs (const SpriteSheet& sheet)
{
    auto dabs = turnedDabs (sheet, dabCount, canvasSide, 5);
    for (auto& dab : dabs)
        dab.setOpacity (0.8f);
    return dabs;
}

void BrushGpuDabs (benchmark::State& state)
{
    setMaxTextureSize (16384);
    SpriteSheetList none;
    // Built over an empty list just to supply its default sheet. Locals are destroyed in reverse
    // order, so it outlives dabRenderer, which draws with that sheet.
    SpriteRenderer renderer (none);
    SpriteSheetList list;
    list.push_back (renderer.getDefaultSheet());
    SpriteRenderer dabRenderer (list);
    auto dabs = makeDabs (*renderer.getDefaultSheet());
    // The stamps point into dabs, so dabs must not grow or be reassigned once they have been
    // collected.
    std::vector<Sprite*> stamps;
    for (auto& dab : dabs)
        stamps.push_back (&dab);
    SxImageRgbaBytes canvas (canvasSide, canvasSide);

    for (auto _ : state)
    {
        if (! dabRenderer.renderStrokes (canvas, stamps, true, nullptr, true, true, false))
            state.SkipWithError ("render failed");
        // Makes the compiler treat the canvas memory as observed, so it cannot drop or delay the
        // writes past the end of the iteration.
        benchmark::ClobberMemory();
    }

    // Reports a rate in dabs per second, comparable with the CPU benchmark, which counts the same
    // way.
    state.SetItemsProcessed (state.iterations() * dabCount);
}
// Wall time is used because llvmpipe rasterises on its own worker threads, whose work the calling
// thread's CPU time would leave out. Three fixed iterations keep the slow render from being
// repeated until the library is satisfied.
BENCHMARK (BrushGpuDabs)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

/** The dabs through a renderer of the family made over the default sheet, with a 256 x 256
    canvas texture and a canvas-sized reference photo where the renderer takes them. */
template <typename MakeRenderer>
void runFamilyDabs (benchmark::State& state, MakeRenderer&& make)
{
    setMaxTextureSize (16384);
    SpriteSheetList none;
    SpriteRenderer owner (none);
    SpriteSheetList list;
    list.push_back (owner.getDefaultSheet());
    std::mt19937 rng (7);
    SxImageAlphaByte paper (256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            paper.getLinePointer (y)[x] = (uint8_t) rng();
    // The cast keeps the low 8 bits of each draw, which gives noise over the full 0 to 255 range.
    SxImageRgbaBytes photo (canvasSide, canvasSide);
    photo.fill (0xff806040u);
    // Called once, outside the timing. The factories pass on the addresses of paper and photo, so
    // both are declared before the renderer and are destroyed after it.
    auto renderer = make (list, paper, photo);
    auto dabs = makeDabs (*owner.getDefaultSheet());
    std::vector<Sprite*> stamps;
    for (auto& dab : dabs)
    {
        dab.setTextureStrength (0.4f);
        // The third option stays 0 here, while reliefDabs sets it to 0.001 to mark a continued
        // stroke.
        dab.setOptions (0.0f, 0.6f, 0.0f);
        stamps.push_back (&dab);
    }
    SxImageRgbaBytes canvas (canvasSide, canvasSide);

    for (auto _ : state)
    {
        if (! renderer->renderStrokes (canvas, stamps, true, nullptr, true, true, false))
            state.SkipWithError ("render failed");
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * dabCount);
}

// The family benchmarks share dabs, paper, photo and loop and differ only in the renderer their
// factory builds, so a difference between their figures comes from the renderer.
void BrushGpuDabsSpill (benchmark::State& state)
{
    runFamilyDabs (state, [] (const SpriteSheetList& list, const SxImageAlphaByte& paper, const SxImageRgbaBytes& photo)
                   { return std::make_unique<SpriteRendererTextured_Spill> (list, &paper, 2.0f, &photo, 0.5f, 0.2f, 0.3f, 0.6f, 0xffffffffu); });
}
BENCHMARK (BrushGpuDabsSpill)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BrushGpuDabsMultiColourSurfaceNormal (benchmark::State& state)
{
    runFamilyDabs (state, [] (const SpriteSheetList& list, const SxImageAlphaByte& paper, const SxImageRgbaBytes& photo)
    {
        // The normal sheet: the default tip's layout, a gentle dome.
        auto* normals = new SpriteSheet();
        auto* atlas = new SxImageRgbaBytes (250, 250);
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 250; ++x)
                atlas->setPixel ((uint32_t) (64 + x / 2) | ((uint32_t) (64 + y / 2) << 8) | 0xff0000u | 0xc0000000u, x, y);
        normals->setImage (atlas, true);
        return std::make_unique<SpriteRendererMultiColorSurfaceNormalBrush> (list, &paper, 2.0f, &photo, nullptr, normals, 0.5f, 0.2f,
                                                                            0.3f, 0.6f, 0xffffffffu);
    });
}
BENCHMARK (BrushGpuDabsMultiColourSurfaceNormal)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BrushGpuDabsCharcoal (benchmark::State& state)
{
    runFamilyDabs (state, [] (const SpriteSheetList& list, const SxImageAlphaByte& paper, const SxImageRgbaBytes& photo)
                   { return std::make_unique<SpriteRendererCharcoal> (list, &paper, 2.0f, SxStrokePoint { 3, 5, 1, 0, 0, 0 }, &photo, 0.5f); });
}
BENCHMARK (BrushGpuDabsCharcoal)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

/** 2,500 turned 64-pixel dabs over a square canvas, continuing a stroke (options.z). */
std::vector<Sprite> reliefDabs (const SpriteSheet& sheet, int side)
{
    // A quarter of makeDabs' count on a 2048 canvas, itself a quarter of the 4096 area, keeps the
    // same density. The fixed seed gives the dual-pass and wet-oil benchmarks the same layout at
    // that size.
    auto dabs = turnedDabs (sheet, 2500, side, 9);
    for (auto& dab : dabs)
        dab.setOptions (0.0f, 0.7f, 0.001f);
    return dabs;
}

/** The dual-pass relief on 2048 x 2048 with cast shadow and occlusion on, one figure per
    step: the render (colour, normal and height passes), the colour upload and the
    lighting (shadow march and relighting with its read-back). Steps 3 and 4 are the
    upload and the lighting again where 100 dabs paint only a 256 x 256 corner of a
    translucent canvas: the upload premultiplies the rest and the lighting gives the
    untouched rest back as it was. */
void BrushDualPassRelief (benchmark::State& state)
{
    setMaxTextureSize (16384);
    SpriteSheetList none;
    SpriteRenderer owner (none);
    SpriteSheetList list;
    list.push_back (owner.getDefaultSheet());
    SpriteRendererMultiColorDualPassSurfaceNormalBrush renderer (list, nullptr, 1.0f, nullptr, nullptr, nullptr, 0.0f, 0.2f, 0.3f,
                                                                 0.8f, 0xffffffffu);
    renderer.castShadowStrength = 0.6f;
    renderer.aoStrength = 0.5f;
    const int step = (int) state.range (0);
    const bool corner = step > 2;
    auto dabs = reliefDabs (*owner.getDefaultSheet(), corner ? 256 : 2048);
    // Cuts the list to its first 100 dabs. Their positions lie between 0 and 192, so an unturned
    // dab ends by 256. This must come before the stamps are collected, or they would point at
    // removed dabs.
    if (corner)
        dabs.resize (100);
    std::vector<Sprite*> stamps;
    for (auto& dab : dabs)
        stamps.push_back (&dab);
    SxImageRgbaBytes background (2048, 2048);
    if (corner)
        background.fill (0x80406080u);
    const SxImageRgbaBytes* source = corner ? &background : nullptr;
    auto canvas = background.clone();

    for (auto _ : state)
    {
        state.PauseTiming();
        // The steps write into the canvas, so each iteration starts from a fresh copy; otherwise
        // later ones would work on a picture already painted or lit. The copy is made while the
        // clock is stopped.
        canvas = background.clone();
        // The steps build on one another: the upload follows a render, and the lighting follows
        // both. The earlier ones run here untimed. For step 4, the render and the upload happen
        // while paused and only composeLighting is measured; for step 0 nothing is prepared.
        if (step > 0 && ! renderer.renderStrokes (*canvas, stamps, true, source, true, false, false))
            state.SkipWithError ("render failed");
        SxBounds all = SxBounds::empty();
        if ((step == 2 || step == 4) && ! renderer.uploadColourTexture (*canvas, all))
            state.SkipWithError ("upload failed");
        state.ResumeTiming();

        // Exactly one call runs on the clock: the render for step 0, the upload for 1 and 3, the
        // lighting for 2 and 4.
        const bool ok = step == 0                ? renderer.renderStrokes (*canvas, stamps, true, source, true, false, false)
                      : step == 1 || step == 3 ? renderer.uploadColourTexture (*canvas, all)
                                               : renderer.composeLighting (*canvas);
        if (! ok)
            state.SkipWithError ("step failed");
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BrushDualPassRelief)->DenseRange (0, 4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

/** The wet-oil renderer on 2048 x 2048 with bleed, finger pull (stripes) and melt, one
    figure per step: the render (colour pass with wet pick-up and refreshes, normal, height
    and paint-field passes), each flow pass alone, and the whole composition. */
struct BenchWetOil : SpriteRendererWetOilBrush
{
    using SpriteRendererWetOilBrush::SpriteRendererWetOilBrush;
    using SpriteRendererWetOilBrush::renderFieldMelt;
    using SpriteRendererWetOilBrush::renderFingerPull;
    using SpriteRendererWetOilBrush::renderFlowBleed;
};

void BrushWetOilSteps (benchmark::State& state)
{
    setMaxTextureSize (16384);
    constexpr int side = 2048;
    SpriteSheetList none;
    SpriteRenderer owner (none);
    SpriteSheetList list;
    list.push_back (owner.getDefaultSheet());
    BenchWetOil renderer (list, nullptr, 1.0f, nullptr, nullptr, nullptr, 0.0f, 0.2f, 0.3f, 0.8f, 0xffffffffu);
    renderer.wetness = 0.5f;
    renderer.wetRefreshInterval = 4;
    renderer.castShadowStrength = 0.5f;
    renderer.reliefDrag = 0.5f;
    auto tensor = std::make_unique<SxImageRgbaBytes> (side, side);
    auto stripes = std::make_unique<SxImageRgbaBytes> (side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // A swirl: the flow turns with the angle around the centre.
            const float a = std::atan2 ((float) (y - side / 2), (float) (x - side / 2));
            // Maps the unit vector (-sin a, cos a), which is at right angles to the radius, from
            // -1..1 to 0..255. Right of the centre a is 0, giving r = 127 and g = 255; straight
            // below it a is a quarter turn, giving r = 0 and g = 127. The centre pixel has atan2
            // (0, 0) = 0 and so matches the right side.
            const auto r = (uint32_t) (127.5f + 127.5f * -std::sin (a)), g = (uint32_t) (127.5f + 127.5f * std::cos (a));
            // r goes into the second byte and g into the third, not the first two; the outer bytes
            // stay at 128.
            tensor->setPixel (128u | (r << 8) | (g << 16) | (128u << 24), x, y);
            // Two sawtooth ramps: the second byte wraps about every 51 pixels across, the top byte
            // about every 85 down. At x = 52, 260 wraps to 4.
            stripes->setPixel (0xffu | ((uint32_t) (x * 5 % 256) << 8) | (128u << 16) | ((uint32_t) (y * 3 % 256) << 24), x, y);
        }
    // The renderer takes over both images here, so tensor and stripes are null after the moves.
    renderer.setTensorImage (std::move (tensor), 0.6f);
    renderer.setStripeImage (std::move (stripes));
    renderer.setCrossBleed (0.6f, 0.3f);
    renderer.setMeltAmount (0.5f);

    auto dabs = reliefDabs (*owner.getDefaultSheet(), side);
    std::vector<Sprite*> stamps;
    for (auto& dab : dabs)
        stamps.push_back (&dab);
    SxImageRgbaBytes canvas (side, side);
    // 0 is the render, 1 the bleed, 2 the finger pull, 3 the melt and 4 the whole composition.
    const int step = (int) state.range (0);

    for (auto _ : state)
    {
        state.PauseTiming();
        SxBounds all = SxBounds::empty();
        // Steps 1 to 4 need a rendered and uploaded picture, prepared with the clock stopped. If
        // the render fails, the && skips the upload.
        if (step > 0 && ! (renderer.renderStrokes (canvas, stamps, true, nullptr, true, false, false) && renderer.uploadColourTexture (canvas, all)))
            state.SkipWithError ("render failed");
        state.ResumeTiming();

        if (step == 0)
        {
            if (! renderer.renderStrokes (canvas, stamps, true, nullptr, true, false, false))
                state.SkipWithError ("render failed");
        }
        else if (step == 4)
        {
            if (! renderer.composeLighting (canvas))
                state.SkipWithError ("composition failed");
        }
        else
        {
            // The single passes are called directly here, so the benchmark holds the context
            // itself, for them and for the glFinish below.
            const GPUContextScope context;
            if (step == 1)
                renderer.renderFlowBleed();
            else if (step == 2)
                renderer.renderFingerPull();
            else
                renderer.renderFieldMelt();
            // GL commands may only be queued when a pass returns. Waiting for them puts the
            // drawing itself, not just its submission, inside the measured time.
            glFinish();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BrushWetOilSteps)->DenseRange (0, 4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BrushCpuDabs (benchmark::State& state)
{
    SxBrush brush (64.0f, 0.15f, 1.0f);
    brush.buildTip();
    const auto* tip = brush.getScaledTip (1.0f);
    SpriteSheet sheet;
    SpriteFrame frame;
    // Frame edges are inclusive: 64 pixels run from 0 to 63.
    frame.right = frame.bottom = 63;
    sheet.setImage (new SxImageRgbaBytes (64, 64), true);
    sheet.addFrame (frame, 0);
    // The sheet is needed only to give the dabs a frame. The loop reads their colour and position,
    // and the shape comes from the brush tip.
    const auto dabs = makeDabs (sheet);
    SxImageRgbaBytes canvas (canvasSide, canvasSide);

    for (auto _ : state)
    {
        // A round tip needs no turning: the CPU peer composites it straight.
        for (const auto& dab : dabs)
        {
            // Packs the four bytes with the first one lowest: 0x11, 0x22, 0x33, 0x44 become
            // 0x44332211.
            const uint32_t colour = (uint32_t) dab.colour[0] | ((uint32_t) dab.colour[1] << 8)
                                  | ((uint32_t) dab.colour[2] << 16) | ((uint32_t) dab.colour[3] << 24);
            // The casts drop the fraction, so a dab at 100.7 lands on pixel 100.
            canvas.fillColourThroughMaskAt (colour, *tip, (int) dab.x, (int) dab.y);
        }
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * dabCount);
}
BENCHMARK (BrushCpuDabs)->Unit (benchmark::kMillisecond)->UseRealTime();

void BrushMaskDab (benchmark::State& state)
{
    setMaxTextureSize (16384);
    std::vector<float> directions (64 * 64, 0.3f);
    // The height map is built over the vector's data and the generator is given its address, so
    // directions and field are declared first and outlive the generator.
    SxHeightMap field (directions.data(), 64, 64);
    BrushMaskGenerator generator (&field);
    auto sheet = std::make_unique<SpriteSheet>();
    sheet->setImage (new SxImageRgbaBytes (64, 32), true);
    sheet->getImage()->fill (0xffffffffu);
    SpriteFrame frame;
    frame.right = 63;
    frame.bottom = 31;
    sheet->addFrame (frame, 0);
    generator.setSpriteSheet (std::move (sheet));
    SxImageAlphaByte mask (2048, 2048);
    // Done once before the loop, so the timing covers only the single dabs added afterwards.
    generator.renderAllStrokes (mask, false);
    std::mt19937 rng (3);
    SxBounds dirty;

    for (auto _ : state)
        if (! generator.addDab ({ (float) (rng() % 2048), (float) (rng() % 2048) }, mask, 60, 0.9f, false, dirty))
            state.SkipWithError ("dab failed");

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BrushMaskDab)->Unit (benchmark::kMicrosecond)->UseRealTime();

//==============================================================================
std::vector<Mat4> randomMatrices (int count)
{
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> d (-2.0f, 2.0f);
    std::vector<Mat4> out ((size_t) count);
    for (auto& m : out)
    {
        for (auto& e : m.m)
            e = d (rng);
        // Indices 0, 5, 10 and 15 are the diagonal. It ends up between 6 and 10, while the other
        // three entries of a row add up to at most 6 in size, which keeps the matrices away from
        // singular ones for the inverse benchmarks.
        for (int i = 0; i < 4; ++i)
            m.m[5 * i] += 8.0f; // well conditioned
    }
    return out;
}

void BrushMat4Multiply (benchmark::State& state)
{
    const auto ms = randomMatrices (1024);
    Mat4 acc;
    mat4Identity (&acc);
    for (auto _ : state)
        for (const auto& m : ms)
        {
            // acc is both the left operand and the output, so each product waits for the one
            // before it. This measures a dependent chain, as the glm peer does with acc = acc * m.
            mat4Multiply (&acc, &acc, &m);
            benchmark::DoNotOptimize (acc);
        }
    state.SetItemsProcessed (state.iterations() * 1024);
}
BENCHMARK (BrushMat4Multiply);

void BrushMat4Inverse (benchmark::State& state)
{
    const auto ms = randomMatrices (1024);
    Mat4 out;
    for (auto _ : state)
        for (const auto& m : ms)
            benchmark::DoNotOptimize (mat4Inverse (&out, &m));
    state.SetItemsProcessed (state.iterations() * 1024);
}
BENCHMARK (BrushMat4Inverse);

void BrushVec4TransformArray (benchmark::State& state)
{
    // The same seed makes this the first matrix of the longer lists, and the glm peer uses the
    // same one.
    const auto ms = randomMatrices (1);
    std::vector<Vec4> in (4096, Vec4 { 1, 2, 3, 1 }), out (4096);
    for (auto _ : state)
    {
        vec4TransformArray (out.data(), 1, in.data(), 1, &ms[0], 4096);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * 4096);
}
BENCHMARK (BrushVec4TransformArray);

#if VANTROKE_HAVE_GLM
void BrushGlmMat4Multiply (benchmark::State& state)
{
    // Built from the same seeded floats as the Mat4 benchmark and converted before the loop, so
    // the conversion is not timed.
    std::vector<glm::mat4> ms;
    for (const auto& m : randomMatrices (1024))
        ms.push_back (glm::make_mat4 (m.m));
    glm::mat4 acc (1.0f);
    for (auto _ : state)
        for (const auto& m : ms)
        {
            acc = acc * m;
            benchmark::DoNotOptimize (acc);
        }
    state.SetItemsProcessed (state.iterations() * 1024);
}
BENCHMARK (BrushGlmMat4Multiply);

void BrushGlmMat4Inverse (benchmark::State& state)
{
    std::vector<glm::mat4> ms;
    for (const auto& m : randomMatrices (1024))
        ms.push_back (glm::make_mat4 (m.m));
    for (auto _ : state)
        for (const auto& m : ms)
            benchmark::DoNotOptimize (glm::inverse (m));
    state.SetItemsProcessed (state.iterations() * 1024);
}
BENCHMARK (BrushGlmMat4Inverse);

void BrushGlmVec4TransformArray (benchmark::State& state)
{
    // make_mat4 copies the 16 floats, so the temporary vector may go at the end of this statement.
    const glm::mat4 m = glm::make_mat4 (randomMatrices (1)[0].m);
    std::vector<glm::vec4> in (4096, glm::vec4 (1, 2, 3, 1)), out (4096);
    for (auto _ : state)
    {
        // The peer transforms one vector at a time, where the Mat4 version hands the whole array
        // to a single call; both count 4096 vectors per iteration.
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = m * in[i];
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * 4096);
}
BENCHMARK (BrushGlmVec4TransformArray);
#endif
} // namespace

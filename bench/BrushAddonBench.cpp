// The brush add-ons' hot paths: renderToMask mode 0 of 20 strokes of 300 points, diameter
// 120 (the point-list and the hand-tint add-ons), at preview size and rescaled to 24 MP (the
// full-size render), beside cairo stroking
// the same polylines (round caps and joins into an A8 surface) where it is installed; the
// point-list replay runs in bands on the pool, so it is timed on the wall with the process's
// CPU beside it, on all threads and on one; and
// one drag event of a 40-pixel brush tool at preview size: its dabs and the re-render of
// their area through the brush add-on's mask.

#include "BenchDocumentView.h"
#include "core/base/SxTestHooks.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayer.h"
#include "masks/addons/BrushAddon.h"
#include "masks/addons/BrushPointListAddon.h"
#include "masks/addons/HandTintBrushPointListAddon.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#if VANTROKE_HAVE_CAIRO
#include <cairo.h>
#endif

namespace
{
constexpr int previewWidth = 1101, previewHeight = 825;
constexpr int fullWidth = 6000, fullHeight = 4000;

/** Twenty wavy strokes of 300 points across the picture (preview pixels), alternating
    paint and erase. */
std::vector<SxStroke> twentyStrokes()
{
    std::vector<SxStroke> strokes;

    for (int s = 0; s < 20; ++s)
    {
        SxPointList line;

        for (int i = 0; i < 300; ++i)
        {
            const float t = (float) i / 299.0f;
            line.push_back ({ 40.0f + t * 1020.0f, 40.0f + (float) s * 38.0f + 25.0f * std::sin (t * 12.0f + (float) s), 1.0f, 0.0f, 0.0f, 0.0f });
        }

        SxStroke stroke (std::move (line), 0u, 1.0f);
        stroke.mDiameter = 120.0f;
        stroke.strokeStyle = s % 5 == 4 ? 1 : 0;
        strokes.push_back (std::move (stroke));
    }

    return strokes;
}

/** renderToMask mode 0 of the add-on's strokes into an emptied mask, at preview size or
    (first range 1) after the strokes were mapped to the full size, on the pool's threads
    or (second range 1) the calling thread alone. */
template <class Addon>
void renderStrokesToMask (benchmark::State& state, Addon& addon)
{
    const bool full = state.range (0) != 0;
    const bool oneThread = state.range (1) != 0;
    SxImageRgbaBytes working (previewWidth, previewHeight), fullSize (fullWidth, fullHeight);

    if (full)
        addon.beginFullSizeRender (&working, &fullSize);

    SxImageAlphaByte mask (full ? fullWidth : previewWidth, full ? fullHeight : previewHeight);

    limitParallelThreadsForTesting (oneThread ? 1 : 0);

    for (auto _ : state)
    {
        std::fill (mask.pixels, mask.pixels + (size_t) mask.width * (size_t) mask.height, (uint8_t) 0);
        addon.renderToMask (mask, 0);
        benchmark::DoNotOptimize (mask.pixels);
    }

    limitParallelThreadsForTesting (0);
    state.SetLabel (std::to_string (mask.width) + " x " + std::to_string (mask.height) + ", "
                    + (oneThread ? std::string ("1 thread") : std::to_string (getNumCpusCached()) + " threads"));
}

void BM_PointListRenderToMask (benchmark::State& state)
{
    BrushPointListAddon addon (nullptr, false);
    addon.strokes = twentyStrokes();
    renderStrokesToMask (state, addon);
}
BENCHMARK (BM_PointListRenderToMask)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

/** The hand-tint add-on's coverage of the same strokes: each line resampled a fifth of its
    diameter apart, one dab of a softness-0.2 tip per resampled point. */
void BM_HandTintRenderToMask (benchmark::State& state)
{
    HandTintBrushPointListAddon addon (nullptr, false);

    for (auto& stroke : twentyStrokes())
    {
        SxHandTintStroke tinted;
        static_cast<SxStroke&> (tinted) = stroke;
        addon.strokes.push_back (std::move (tinted));
    }

    renderStrokesToMask (state, addon);
}
BENCHMARK (BM_HandTintRenderToMask)->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMillisecond);

#if VANTROKE_HAVE_CAIRO
void BM_PointListStrokesCairo (benchmark::State& state)
{
    const bool full = state.range (0) != 0;
    auto strokes = twentyStrokes();
    const int width = full ? fullWidth : previewWidth, height = full ? fullHeight : previewHeight;

    for (auto& stroke : strokes)
        stroke.rescale ({ (float) width, (float) height, 1.0f, 0.0f, 0.0f, 0.0f }, { (float) previewWidth, (float) previewHeight, 1.0f, 0.0f, 0.0f, 0.0f });

    auto* surface = cairo_image_surface_create (CAIRO_FORMAT_A8, width, height);
    auto* cr = cairo_create (surface);
    cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);

    for (auto _ : state)
    {
        cairo_set_operator (cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint (cr);

        for (const auto& stroke : strokes)
        {
            cairo_set_operator (cr, stroke.strokeStyle == 1 ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
            cairo_set_source_rgba (cr, 0, 0, 0, 1);
            cairo_set_line_width (cr, stroke.mDiameter);
            cairo_move_to (cr, stroke.mLine[0].x, stroke.mLine[0].y);

            for (const auto& p : stroke.mLine)
                cairo_line_to (cr, p.x, p.y);

            cairo_stroke (cr);
        }

        cairo_surface_flush (surface);
        benchmark::DoNotOptimize (cairo_image_surface_get_data (surface));
    }

    cairo_destroy (cr);
    cairo_surface_destroy (surface);
    state.SetLabel ("cairo " + std::to_string (width) + " x " + std::to_string (height));
}
BENCHMARK (BM_PointListStrokesCairo)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#endif

/** Records the area the tool asks to re-render and renders it through the add-on's mask,
    as the composite does for the layer that holds the add-on. */
struct AreaRenderServices : LayerAppServices
{
    LayerCallback* getAppLayerCallback() override { return nullptr; }
    SxTool* getCurrentTool() override { return nullptr; }
    void forgetTool (SxTool*) override {}
    SxTool* getPanTool() override { return nullptr; }
    juce::String getApplicationName() override { return "Vantroke"; }

    void renderRegion (const SxBounds& area, bool) override
    {
        LayerRenderContext ctx;
        ctx.compositeImage = composite;
        ctx.area = area;
        addon->applyMask (ctx, output, source);
    }

    BrushAddon* addon = nullptr;
    SxImageRgbaBytes *composite = nullptr, *output = nullptr, *source = nullptr;
};

void BM_BrushToolDragEvent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SxImageRgbaBytes composite (previewWidth, previewHeight), output (previewWidth, previewHeight), source (previewWidth, previewHeight);
    composite.fill (0xff406080u);
    source.fill (0xffc08040u);

    Layer layer;
    auto* addon = new BrushAddon (&layer, false);
    addon->sourceImageChanged (&source, false);
    AreaRenderServices services;
    services.addon = addon;
    services.composite = &composite;
    services.output = &output;
    services.source = &source;
    setLayerAppServices (&services);

    BenchView view (previewWidth, previewHeight);
    view.down = { 100.0f, 400.0f };
    view.pressure = 0.0f; // a mouse on X11
    SxBrushTool tool ("brushOnTool", {}, {}, {}, false);
    tool.callback = addon;
    tool.setBrushSize (40.0f);
    tool.setDocumentComponent (&view);
    tool.mouseDown (view.pointer (view.down));

    // Each event moves 30 pixels (six 5-pixel spacings): six dabs and one area render.
    float x = 100.0f;

    for (auto _ : state)
    {
        x = x > 1000.0f ? 100.0f : x + 30.0f;
        tool.mouseDrag (view.pointer ({ x, 400.0f }));
        benchmark::DoNotOptimize (output.pixels);
    }

    setLayerAppServices (nullptr);
    state.SetLabel ("40 px brush, 1101 x 825");
}
BENCHMARK (BM_BrushToolDragEvent)->Unit (benchmark::kMicrosecond);
} // namespace

// Mask tools: the ellipse add-on's mask of four ellipses at preview size (1101 x 825,
// argument 0) and 24 MP (6000 x 4000, argument 1), its rows on the shared pool (read the
// process CPU time beside the wall time); and one paint of the point-list line tool's
// preview over a line of 100 or 5000 points that grew by 10 points since the last paint
// under the clip of the step's repaint box, as the view paints it (the outline is stroked
// incrementally into cached pieces and a paint fills the pieces its clip reaches, so it
// should cost about the same at both lengths). No peer library draws either.

#include "bench/BenchDocumentView.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayer.h"
#include "masks/addons/EllipseAddon.h"
#include "masks/tools/SxPointListLineTool.h"
#include "widgets/base/SxAppAccess.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
void BM_EllipseAddonRender (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const int w = state.range (0) == 0 ? 1101 : 6000, h = state.range (0) == 0 ? 825 : 4000;
    SxImageRgbaBytes composite (w, h);
    Layer layer;
    auto* addon = new EllipseAddon (&layer);
    const float fw = (float) w, fh = (float) h;

    for (int i = 0; i < 4; ++i)
    {
        SxEllipse e;
        e.center = { fw * (0.2f + 0.2f * (float) i), fh * (0.3f + 0.1f * (float) i), 1.0f };
        e.radii = { fw / 8.0f, fh / 6.0f, 1.0f };
        e.angle = 0.2 * i;
        e.inner = 0.4;
        e.updateCachedTerms();
        addon->ellipses.push_back (e);
    }

    addon->handOverToRender();
    LayerRenderContext ctx;
    ctx.compositeImage = &composite;

    for (auto _ : state)
    {
        addon->render (ctx);
        benchmark::DoNotOptimize (addon->getMask()->pixels);
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) w * h);
}

BENCHMARK (BM_EllipseAddonRender)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

/** A wavy line over the view, point i of n. */
SxStrokePoint linePoint (int i)
{
    const float t = (float) i * 0.2f;
    return { 50.0f + std::fmod (t, 1000.0f), 400.0f + 300.0f * std::sin (t * 0.05f), 1.0f };
}

void BM_PointListLinePaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const int length = (int) state.range (0);
    BenchView view (1101, 825);
    SxPointListLineTool tool ("lineTool", {}, {}, {}, false);
    tool.document = &view;
    tool.drawing = true;
    juce::Image canvas (juce::Image::ARGB, 1101, 825, true);
    juce::Graphics g (canvas);

    for (auto _ : state)
    {
        state.PauseTiming();
        tool.points.clear();
        tool.viewChanged();

        for (int i = 0; i < length - 10; ++i)
            tool.points.push_back (linePoint (i));

        tool.paintOverlay (g, canvas.getBounds()); // the line so far goes into the cache

        for (int i = length - 10; i < length; ++i)
            tool.points.push_back (linePoint (i));

        state.ResumeTiming();

        // The view repaints the step's box grown by 10 (the last ten points here).
        juce::Rectangle<float> step (linePoint (length - 11).x, linePoint (length - 11).y, 0.0f, 0.0f);

        for (int i = length - 10; i < length; ++i)
            step = step.getUnion ({ linePoint (i).x, linePoint (i).y, 1.0f, 1.0f });

        juce::Graphics::ScopedSaveState state2 (g);
        g.reduceClipRegion (step.expanded (10.0f).getSmallestIntegerContainer());
        tool.paintOverlay (g, canvas.getBounds());
    }
}

BENCHMARK (BM_PointListLinePaint)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
} // namespace

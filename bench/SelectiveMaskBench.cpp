// The selective-mask wizard's pictures: the whole render (curve fills and the tinted
// picture) and the re-render of 20 strokes of 200 points, at preview size and at 24 MP
// (the strokes scaled as the picture), and one live mark of a drag from the dab to the
// pixels of the repainted view area at preview size.

#include "BenchDocumentView.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "filters/brush/SxBrush.h"
#include "masks/selective/SelectiveMaskRender.h"
#include "masks/selective/SelectiveMaskWizard.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
constexpr int previewWidth = 1101, previewHeight = 825;

struct Size
{
    int width, height;
};

Size sizeOf (const benchmark::State& state)
{
    return state.range (0) != 0 ? Size { 6000, 4000 } : Size { previewWidth, previewHeight };
}

/** Twenty wavy strokes of 200 points across the picture, every fifth one dropping, of
    diameter 30 at preview size (scaled with the picture). */
SelectMaskData twentyStrokes (Size size)
{
    const float scale = (float) size.width / (float) previewWidth;
    SelectMaskData data;

    for (int s = 0; s < 20; ++s)
    {
        SxPointList line;

        for (int i = 0; i < 200; ++i)
        {
            const float t = (float) i / 199.0f;
            line.push_back ({ (40.0f + t * 1020.0f) * scale, (40.0f + (float) s * 38.0f + 25.0f * std::sin (t * 12.0f + (float) s)) * scale });
        }

        SxStroke stroke (std::move (line), 0xFFFFFFFFu, 1.0f);
        stroke.mDiameter = 30.0f * scale;
        stroke.strokeStyle = s % 5 == 4 ? 1 : 0;
        data.strokes.push_back (std::move (stroke));
    }

    return data;
}

/** Three overlapping curves, one of them a hole. */
SelectMaskData threeCurves (Size size)
{
    SelectMaskData data;
    const float w = (float) size.width, h = (float) size.height;

    for (const auto& [l, t, r, b, positive] : { std::tuple { 0.1f, 0.1f, 0.6f, 0.7f, true }, { 0.4f, 0.3f, 0.9f, 0.9f, true }, { 0.2f, 0.2f, 0.3f, 0.4f, false } })
    {
        SxBezierCurve curve;
        curve.closed = true;
        curve.positivePath = positive;
        curve.nodes = { SxBezierNode::at (l * w, t * h), SxBezierNode::at (r * w, t * h), SxBezierNode::at (r * w, b * h), SxBezierNode::at (l * w, b * h) };
        data.curves.push_back (curve);
    }

    return data;
}

void BM_SelectiveMaskRender (benchmark::State& state)
{
    const auto size = sizeOf (state);
    SxImageRgbaBytes picture (size.width, size.height);
    picture.fill (0x808080FFu);
    const auto data = threeCurves (size);
    SelectiveMaskLayers layers;
    SelectiveMaskBrushes brushes;

    for (auto _ : state)
    {
        renderSelectiveMask (data, picture, false, layers, brushes);
        benchmark::DoNotOptimize (layers.curveOverlay->pixels);
    }

    state.SetLabel (std::to_string (size.width) + " x " + std::to_string (size.height));
}
BENCHMARK (BM_SelectiveMaskRender)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SelectiveMaskRerenderStrokes (benchmark::State& state)
{
    const auto size = sizeOf (state);
    const auto data = twentyStrokes (size);
    SelectiveMaskLayers layers;
    SelectiveMaskBrushes brushes;

    for (auto _ : state)
    {
        rerenderSelectiveMaskStrokes (data, size.width, size.height, layers, brushes);
        benchmark::DoNotOptimize (layers.strokeMask->pixels);
    }

    state.SetLabel (std::to_string (size.width) + " x " + std::to_string (size.height));
}
BENCHMARK (BM_SelectiveMaskRerenderStrokes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

/** One recorded point of a drag with the 30-pixel brush: the hard and soft dabs, the
    overlay's box into its JUCE copy and the view area repainted through the wizard's
    paint (both overlays drawn into the area). */
void BM_SelectiveMaskDragMarkToScreen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    BenchView view (previewWidth, previewHeight);
    SxImageRgbaBytes picture (previewWidth, previewHeight);
    picture.fill (0x808080FFu);
    SelectiveMaskWizard wizard (nullptr);
    wizard.showIn (&view, &picture, threeCurves ({ previewWidth, previewHeight }), {});
    juce::Image screen (juce::Image::ARGB, previewWidth, previewHeight, true);
    SxBrush unused (30.0f, 0.2f, 1.0f);
    float x = 100.0f;

    for (auto _ : state)
    {
        const SxStrokePoint p { x, 400.0f };
        wizard.lineSegment (nullptr, p, p, unused, false);
        const auto area = selectiveMaskRepaintArea ({ p.x - 15.0f, p.y - 15.0f, p.x + 15.0f, p.y + 15.0f });
        juce::Graphics g (screen);
        g.reduceClipRegion (area);
        wizard.paintDocument (view, g);
        x = x < 1000.0f ? x + 6.0f : 100.0f;
    }
}
BENCHMARK (BM_SelectiveMaskDragMarkToScreen)->Unit (benchmark::kMicrosecond);
} // namespace

// The drawing canvas of the drawing dialog: one drag event on its 700 x 250 canvas over a
// 5600 x 2000 target (the dabs it stamps and the display region it copies), and
// redrawStrokes of 40 strokes. No peer library does these (they are the canvas's own
// stamping and display copy); the canvas is off screen, so no window paints.

#include "core/image/SxImageAlphaByte.h"
#include "extras/drawing/SxDrawOnCanvasComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr int targetW = 5600, targetH = 2000;

struct CanvasOverTarget
{
    explicit CanvasOverTarget (float brushSize)
    {
        std::memset (target.pixels, 255, (size_t) targetW * targetH);
        canvas.setSize (drawingCanvasWidth, drawingCanvasHeight);
        canvas.setTarget (&target);
        canvas.setBrushSize (brushSize);
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    SxImageAlphaByte target { targetW, targetH };
    SxDrawOnCanvasComponent canvas { "signatureDrawnComponent", nullptr };
};

/** A point of a wavy line across the canvas, one per drag event, 10 pixels apart. */
juce::Point<float> wavePoint (int step)
{
    const float x = 30.0f + (float) ((step * 10) % 640);
    return { x, 125.0f + 80.0f * std::sin (x * 0.03f) };
}

void BM_CanvasDragEvent (benchmark::State& state)
{
    CanvasOverTarget scene ((float) state.range (0));
    int step = 0;
    scene.canvas.beginStrokeAt (wavePoint (0));

    for (auto _ : state)
    {
        // A new stroke at each pass across, so the list stays short.
        if (++step % 64 == 0)
        {
            state.PauseTiming();
            scene.canvas.strokes.clear();
            scene.canvas.beginStrokeAt (wavePoint (step));
            state.ResumeTiming();
            continue;
        }

        scene.canvas.extendStrokeTo (wavePoint (step));
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_CanvasDragEvent)->Arg (15)->Arg (120)->Unit (benchmark::kMicrosecond);

void BM_CanvasRedrawStrokes (benchmark::State& state)
{
    CanvasOverTarget scene (15.0f);

    // 40 strokes of 60 points each across the 700 x 250 space.
    SxStrokeList strokes;

    for (int s = 0; s < 40; ++s)
    {
        SxPointList points;

        for (int i = 0; i < 60; ++i)
        {
            SxStrokePoint p;
            p.x = 20.0f + (float) i * 11.0f;
            p.y = 10.0f + (float) s * 5.5f + 8.0f * std::sin ((float) i * 0.4f);
            points.push_back (p);
        }

        strokes.push_back (std::move (points));
    }

    scene.canvas.setStrokes (strokes);

    for (auto _ : state)
    {
        scene.canvas.redrawStrokes();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_CanvasRedrawStrokes)->Unit (benchmark::kMillisecond);
} // namespace

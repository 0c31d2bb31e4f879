// Brush dabs, the mask replay of stroke lists, the pencil renderers and the wet-paint
// renderer at preview size (1101 x 825, argument 0) and full size (6000 x 4000,
// argument 1). No peer library draws these dabs. The dabs run on the calling thread (the
// order of dabs matters), as do the renderers apart from the pencil texture step; read
// process_cpu_ms beside the wall time.

#include "ArtisticBenchSupport.h"
#include "artistic/strokes/SxBrushDabs.h"
#include "artistic/strokes/SxPencilBrush.h"
#include "artistic/strokes/SxPencilStrokes.h"
#include "artistic/strokes/SxWetPaint.h"
#include "filters/brush/SxBrush.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace artisticbench;

namespace
{
/** Dab centres spread over the picture on a diagonal lattice (inside, so every dab
    paints its whole tip unless it is larger than the picture). */
std::vector<SxStrokePoint> dabPoints (const Size& s, int count)
{
    std::vector<SxStrokePoint> points;

    for (int i = 0; i < count; ++i)
        points.push_back ({ (float) ((i * 37) % s.w) + 0.5f, (float) ((i * 53) % s.h) + 0.25f, 0.8f });

    return points;
}

/** 120 wavy strokes of 60 points across the picture, diameters proportional to its size. */
std::vector<SxStroke> strokeList (const Size& s, float diameter)
{
    const float scale = (float) std::max (s.w, s.h) / 1101.0f;
    std::vector<SxStroke> strokes;

    for (int k = 0; k < 120; ++k)
    {
        SxStroke stroke;
        stroke.mColor = 0xff000000u | (uint32_t) (k * 2654435761u & 0xffffff00u) | 0xffu;
        stroke.mOpacity = 0.4f + (float) (k % 5) * 0.12f;
        stroke.mDiameter = diameter * scale;
        const float y0 = (float) s.h * (float) ((k * 7) % 120) / 120.0f;

        for (int i = 0; i < 60; ++i)
        {
            const float x = (float) s.w * (float) i / 60.0f + (float) (k % 9) * 3.0f * scale;
            stroke.mLine.push_back ({ x, y0 + 12.0f * scale * std::sin ((float) (i + k) * 0.3f), 1.0f });
        }

        strokes.push_back (std::move (stroke));
    }

    return strokes;
}

constexpr int dabsPerIteration = 2000;

/** Times 2000 dabs (dab (brush, point)) per iteration with a brush whose tip is the
    second argument wide: 9, 65 or 513 pixels. */
template <typename Dab>
void timeDabs (benchmark::State& state, Dab&& dab)
{
    SxBrush brush ((float) state.range (1), 0.5f, 1.0f);
    brush.buildTip();
    const auto points = dabPoints (sizeOf (state), dabsPerIteration);

    for (auto _ : state)
        for (const auto& p : points)
            dab (brush, p);

    state.SetItemsProcessed (state.iterations() * dabsPerIteration);
}

/** paintBrushDab into a mask. */
void BM_Strokes_MaskDab (benchmark::State& state)
{
    const auto s = sizeOf (state);
    SxImageAlphaByte mask (s.w, s.h);
    std::memset (mask.pixels, 1, (size_t) s.w * (size_t) s.h); // map its pages before timing
    timeDabs (state, [&] (SxBrush& brush, const SxStrokePoint& p) { paintBrushDab (mask, nullptr, p, 128, brush, 1.0f); });
}
BENCHMARK (BM_Strokes_MaskDab)->ArgsProduct ({ { 0, 1 }, { 9, 65, 513 } })->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

/** paintBrushDabColor onto the picture. */
void BM_Strokes_ColourDab (benchmark::State& state)
{
    auto image = picture (state).clone();
    timeDabs (state, [&] (SxBrush& brush, const SxStrokePoint& p) { paintBrushDabColor (*image, nullptr, p, 0xc0204080u, brush, 1.0f); });
}
BENCHMARK (BM_Strokes_ColourDab)->ArgsProduct ({ { 0, 1 }, { 9, 65, 513 } })->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

/** renderStrokes: 120 strokes of 60 points, diameter 25 at preview size. */
void BM_Strokes_RenderStrokes (benchmark::State& state)
{
    const auto s = sizeOf (state);
    SxImageAlphaByte mask (s.w, s.h);
    const auto strokes = strokeList (s, 25.0f);

    for (auto _ : state)
        renderStrokes (mask, strokes);

    state.SetItemsProcessed (state.iterations() * 120 * 60);
}
ARTISTIC_BENCH (BM_Strokes_RenderStrokes);

/** Times render (image, strokes, brush) on a copy of the picture with the stroke list
    and a brush of the given preview-size diameter, both scaled with the picture. */
template <typename Brush, typename Render>
void timeStrokeRenderer (benchmark::State& state, float diameter, float softness, Render&& render)
{
    const auto s = sizeOf (state);
    Brush brush (diameter * (float) std::max (s.w, s.h) / 1101.0f, softness, 1.0f);
    brush.buildTip();
    const auto strokes = strokeList (s, diameter);
    timeOnCopy (state, [&] (SxImageRgbaBytes& image) { render (image, strokes, brush); });
}

/** renderPencilStrokes with a pencil brush of 9, resampled, with a 256 x 256 paper texture. */
void BM_Strokes_RenderPencilStrokes (benchmark::State& state)
{
    static const auto texture = []
    {
        auto t = std::make_unique<SxImageAlphaByte> (256, 256);

        for (int i = 0; i < 256 * 256; ++i)
            t->pixels[i] = (uint8_t) (((uint32_t) i * 2654435761u) >> 24);

        return t;
    }();

    timeStrokeRenderer<SxPencilBrush> (state, 9.0f, 1.0f, [] (SxImageRgbaBytes& image, const std::vector<SxStroke>& strokes, SxBrush& brush)
                                       { renderPencilStrokes (image, strokes, brush, 0.5f, texture.get(), 1.0f, true); });
}
ARTISTIC_BENCH (BM_Strokes_RenderPencilStrokes);

/** renderWetPaintStrokes with a brush of 15, resampled, pick-up 0.4. */
void BM_Strokes_RenderWetPaintStrokes (benchmark::State& state)
{
    timeStrokeRenderer<SxBrush> (state, 15.0f, 0.6f, [] (SxImageRgbaBytes& image, const std::vector<SxStroke>& strokes, SxBrush& brush)
                                 { renderWetPaintStrokes (image, strokes, brush, 0.8f, 7, true, 0.4f); });
}
ARTISTIC_BENCH (BM_Strokes_RenderWetPaintStrokes);
} // namespace

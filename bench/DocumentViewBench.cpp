// The picture view at preview size: handing it a freshly rendered 1101 x 825 preview
// (the premultiplied copy it keeps, done after every render) and painting the whole view
// at the fitted zoom (shadow, backdrop and the scaled picture).

#include "app/GenericAppDocument.h"
#include "core/image/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
constexpr int previewW = 1101, previewH = 825;
constexpr int viewW = 1000, viewH = 700;

std::unique_ptr<SxImageRgbaBytes> previewPicture()
{
    auto picture = std::make_unique<SxImageRgbaBytes> (previewW, previewH);

    for (int y = 0; y < previewH; ++y)
        for (int x = 0; x < previewW; ++x)
            picture->setPixel (0xFF000000u | (uint32_t) ((x * 7) & 0xFF) << 8 | (uint32_t) ((y * 3) & 0xFF) << 16 | 0xFFu, x, y);

    return picture;
}

/** The view at its usual size showing a preview. */
struct PreviewView
{
    PreviewView()
    {
        view.setSize (viewW, viewH);
        view.setImage (picture.get());
    }

    ~PreviewView() { view.setImage (nullptr); }

    const juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<SxImageRgbaBytes> picture = previewPicture();
    GenericAppDocument view;
};

void BM_DocumentSetImagePreview (benchmark::State& state)
{
    PreviewView shown;

    for (auto _ : state)
    {
        shown.view.setImage (shown.picture.get()); // same size: refreshed in place
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * previewW * previewH);
}
BENCHMARK (BM_DocumentSetImagePreview)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_DocumentPaintPreview (benchmark::State& state)
{
    PreviewView shown;
    shown.view.fitInWindow (false);
    juce::Image canvas (juce::Image::ARGB, viewW, viewH, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        shown.view.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * viewW * viewH);
}
BENCHMARK (BM_DocumentPaintPreview)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

// The message thread while previews of a 24-megapixel photo render on the worker: a probe
// timer every 10 ms records the longest gap between its calls, for each paper effect
// (one slider release) and for repeated releases (each cancelling the render before it).
// Counter max_gap_ms: the longest gap over all iterations (target: at most 50 ms).

#include "app/GenericAppComponentLayers.h"
#include "bench/MessageGapProbe.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "effects/crease/AutoFoldEffect.h"
#include "effects/crease/CreaseEffect.h"
#include "effects/crease/CrumpleEffect.h"
#include "effects/layers/SxLayerManager.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
template <class Effect>
struct OneEffectProduct : GenericAppComponentLayers
{
    juce::String getProductName() override { return "PreviewBenchProduct"; }
    juce::Rectangle<float> getPreviewSize() override { return { 0.0f, 0.0f, 1100.0f, 1100.0f }; }
    bool usesAreaAverageScaling() override { return true; }
    void registerEffects() override { addEffect (std::make_unique<Effect>()); }
};

void runUntilIdle (GenericAppComponent& app)
{
    while (app.isRenderRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

template <class Effect>
void BM_PreviewRenderMessageGap (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto previous = getProductFolder();
    const juce::TemporaryFile folder;
    setProductFolder (folder.getFile());

    {
        OneEffectProduct<Effect> app;
        app.initialise();
        app.setSize (1280, 800);

        // 6000 x 4000 with structure, so the preview is not flat.
        auto photo = std::make_unique<SxImageRgbaBytes> (6000, 4000);

        for (int y = 0; y < photo->height; ++y)
        {
            auto* row = photo->getLinePointer (y);

            for (int x = 0; x < photo->width; ++x)
            {
                const uint8_t bytes[4] = { 255, (uint8_t) (x / 24), (uint8_t) (y / 16), (uint8_t) ((x ^ y) & 0xff) };
                std::memcpy (row + x, bytes, 4);
            }
        }

        app.replaceOriginalImage (std::move (photo));
        app.rebuildDocument (false);
        runUntilIdle (app);

        auto* effect = app.getLayerManager()->getEffectLayer();
        const int releases = (int) state.range (0);
        double worst = 0.0;

        for (auto _ : state)
        {
            benchprobe::MessageGapProbe probe;
            probe.startTimer (10);

            for (int i = 0; i < releases; ++i)
            {
                effect->notifyChanged (nullptr);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
            }

            runUntilIdle (app);
            probe.stopTimer();
            worst = std::max (worst, probe.longest);
        }

        state.counters["max_gap_ms"] = worst;
    }

    folder.getFile().deleteRecursively();
    setProductFolder (previous);
}

BENCHMARK_TEMPLATE (BM_PreviewRenderMessageGap, AutoFoldEffect)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK_TEMPLATE (BM_PreviewRenderMessageGap, CreaseEffect)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK_TEMPLATE (BM_PreviewRenderMessageGap, CrumpleEffect)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace

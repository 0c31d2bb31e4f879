// The message thread while a 24-megapixel JPEG opens in the product's window: a probe timer
// every 10 ms records the longest gap between its calls, from before the open until the
// first preview render of the new photo has ended. Arg 1: the interactive open (read,
// scaled and its working copy written on a worker under the busy overlay); arg 0: the
// same photo read on the calling thread (the batch road, as every open once did).
// Counters: max_gap_ms, the longest gap (target: at most 100 ms), and open_ms, from the
// call until the open returned.

#include "app/VantrokeAppComponent.h"
#include "bench/MessageGapProbe.h"
#include "bench/PhotoJpegBench.h"
#include "core/properties/SxProductFolder.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void dispatchFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void dispatchUntilIdle (GenericAppComponent& app)
{
    while (app.isRenderRunning())
        dispatchFor (5);
}

void BM_OpenPhotoMessageStall (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto previous = getProductFolder();
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    setProductFolder (folder.getFile());

    const auto photo = folder.getFile().getChildFile ("photo.jpg");
    const auto& jpeg = photobench::testJpeg();
    photo.replaceWithData (jpeg.getData(), jpeg.getSize());

    {
        VantrokeAppComponent app;
        app.initialise();
        app.setSize (1280, 800);
        app.batchMode = state.range (0) == 0;

        // A first photo shows, as when the user opens the next one.
        app.openImage (photo, false);
        dispatchUntilIdle (app);

        double worst = 0.0, openTotal = 0.0;

        for (auto _ : state)
        {
            benchprobe::MessageGapProbe probe;
            probe.startTimer (10);
            dispatchFor (50);

            const double start = juce::Time::getMillisecondCounterHiRes();
            app.openImage (photo, false);
            openTotal += juce::Time::getMillisecondCounterHiRes() - start;

            dispatchFor (20);
            dispatchUntilIdle (app);
            dispatchFor (20);
            probe.stopTimer();
            worst = std::max (worst, probe.longest);
        }

        state.counters["max_gap_ms"] = worst;
        state.counters["open_ms"] = openTotal / (double) state.iterations();
        app.stopWorkers();
    }

    folder.getFile().deleteRecursively();
    setProductFolder (previous);
}

BENCHMARK (BM_OpenPhotoMessageStall)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace

#include "app/save/RenderHiResActivityThread.h"

#include "app/GenericAppComponent.h"

RenderHiResActivityThread::RenderHiResActivityThread (const juce::String& message, int stopTimeoutMs, LayerManager& layers, GenericAppComponent& app, bool shouldRestorePreview, std::function<void()> workAfterRender)
    : ThreadedActivityWindow (message, stopTimeoutMs), layerManager (layers), appComponent (app), restorePreview (shouldRestorePreview), afterRender (std::move (workAfterRender))
{
}

RenderHiResActivityThread::~RenderHiResActivityThread()
{
    // Never killed: a half-written composite would be worse than waiting.
    while (isThreadRunning())
        juce::Thread::sleep (1);
}

void RenderHiResActivityThread::run()
{
    appComponent.renderFullSizeOnWorker (restorePreview);

    if (afterRender != nullptr)
        afterRender();
}

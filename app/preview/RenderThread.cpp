/*
 * Runs one planned composite of a layer stack on a std::thread and records how it ended. The
 * outcome fields are plain bools, so join before reading them; only the cancel and finished flags
 * are atomic.
 */
#include "app/preview/RenderThread.h"

#include "effects/layers/SxLayerManager.h"

#include <new>
#include <stdexcept>

RenderThread::RenderThread (LayerManager& layerStack, std::unique_ptr<LayerRenderPlan> renderPlan, const SxBounds& area, std::function<void()> finishedCallback)
    : region (area), layers (layerStack), plan (std::move (renderPlan)), onFinished (std::move (finishedCallback))
{
    jassert (plan != nullptr);
}

RenderThread::~RenderThread()
{
    cancel();
    join();
}

void RenderThread::start()
{
    jassert (! thread.joinable());

    if (! thread.joinable())
        thread = std::thread ([this]
                              { run(); });
}

void RenderThread::join()
{
    // A thread cannot join itself, so a call made from the finished callback returns at once.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void RenderThread::run()
{
    juce::Thread::setCurrentThreadName ("Rendering...");

    try
    {
        auto area = region;
        produced = plan != nullptr && layers.renderComposite (*plan, &area, &cancelFlag) != nullptr;
        // Read from the plan after the render; an exception skips this and leaves completed false.
        completed = plan != nullptr && plan->completed;
    }
    catch (const std::bad_alloc&)
    {
        outOfMemory = true;
    }
    catch (const std::length_error&)
    {
        // A size too large for a container: the same failure as an allocation.
        outOfMemory = true;
    }

    // Set after the handlers, so a failed render counts as finished too.
    finished = true;

    if (onFinished)
        onFinished();
}

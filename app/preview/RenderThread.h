#pragma once

#include "core/geometry/SxGeometry.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class LayerManager;
struct LayerRenderPlan;

//==============================================================================
/** One preview render of a layer stack on its own thread ("Rendering..."): it brings
    every layer's cached output up to date for the region, as the plan it was handed says,
    then calls the finished callback on the worker thread (the application posts its
    completion message from there). The composite itself is not kept: the message thread
    composites again from the caches. The worker reads the plan and, under the stack's
    render lock, the layers' caches; nothing of the application.

    An allocation failure inside the render is caught and reported by ranOutOfMemory.
    The destructor raises the cancel flag and joins, so the stack may be deleted right
    after the worker; it never kills the thread.

    Threads: construct, start, cancel, join and destroy on the message thread; the
    results are read there once the finished callback ran (join first).
*/
class RenderThread
{
public:
    /** plan: made by layers.planRender on the message thread just before. region: the
        area to render (inclusive). onFinished runs on the worker thread as its last step
        and must not touch the stack.
    */
    RenderThread (LayerManager& layers, std::unique_ptr<LayerRenderPlan> plan, const SxBounds& region, std::function<void()> onFinished);

    /** Cancels the render and waits for the thread to end. */
    ~RenderThread();

    /** Starts the thread; once only. */
    void start();

    /** Asks the render to stop at its next check. Any thread. */
    void cancel() noexcept { cancelFlag = true; }

    /** Waits until the thread has ended (at once when it already has). */
    void join();

    /** True once the render body has returned (before the finished callback). Any thread. */
    bool hasFinished() const noexcept { return finished.load(); }

    /** True when the composite came back (false: cancelled, failed or nothing to render). */
    bool producedComposite() const noexcept { return produced; }

    /** True when the composite went through every layer of its plan (false: cancelled by
        an edit or the owner, refused because the stack changed since the plan, failed). */
    bool completedPlan() const noexcept { return completed; }

    /** True when an allocation inside the render failed. */
    bool ranOutOfMemory() const noexcept { return outOfMemory; }

    const SxBounds region;

private:
    void run();

    LayerManager& layers;
    std::unique_ptr<LayerRenderPlan> plan;
    std::function<void()> onFinished;
    std::thread thread;
    std::atomic<bool> cancelFlag { false };
    std::atomic<bool> finished { false };
    bool produced = false;
    bool completed = false;
    bool outOfMemory = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderThread)
};

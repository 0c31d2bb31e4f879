#pragma once

#include "app/activity/ThreadedActivityWindow.h"
#include "core/base/SxSmartPtr.h"
#include "core/image/SxImageRgbaBytes.h"

#include <atomic>
#include <functional>
#include <memory>

class LayerManager;
class SxImageRgbaBytes;
struct LayerRenderPlan;

//==============================================================================
/** What the worker of a full-size render is handed and what it hands back. The message
    thread plans both renders before the worker starts (the stack over the full-size
    input, and, when the preview is to be shown again, the stack over the preview as it
    was before), and reads the results once the worker has ended. The worker reads only
    the plans, the stack's caches under its render lock, and what afterRender reads.
*/
struct FullSizeRenderWork
{
    explicit FullSizeRenderWork (LayerManager& stack) noexcept
        : layers (stack) {}

    /** The worker's part: the full-size composite into result, afterRender on it, then
        the preview composite. Stops early, with no result, once cancel is raised. An
        allocation failure leaves result null. Worker thread.
    */
    void run();

    LayerManager& layers;
    std::unique_ptr<LayerRenderPlan> fullSizePlan;
    std::unique_ptr<LayerRenderPlan> previewPlan; // null: the preview is not rendered again
    std::function<void (SxImageRgbaBytes&)> afterRender; // on the worker, on a result only

    /** Raised by the owner when it must go before the render has ended. Any thread. */
    std::atomic<bool> cancel { false };

    std::unique_ptr<SxImageRgbaBytes> result;
    SxImageRgbaBytes* previewComposite = nullptr; // owned by the stack's top layer

    /** A full-size input handed over to the work (a batch run's photo): released on the
        worker once the render reads it no more (LayerRenderContext::inputNoLongerRead). */
    SxRef<SxImageRgbaBytes> handedInput;
    std::atomic<bool> inputReleased { false };
    bool outOfMemory = false;
};

//==============================================================================
/** The full-size render of a save under the busy overlay: its worker runs the work
    (FullSizeRenderWork::run). Constructed, run and deleted on the message thread by
    GenericAppComponent::runFullSizeJob.
*/
class RenderHiResActivityThread : public ThreadedActivityWindow
{
public:
    /** The overlay shows message; the destructor waits stopTimeoutMs before it reports an
        unfinished worker (and keeps waiting). The work must outlive the job. */
    RenderHiResActivityThread (const juce::String& message, int stopTimeoutMs, FullSizeRenderWork& work);

    /** Waits for the worker before the members it reads go. */
    ~RenderHiResActivityThread() override;

    /** Worker thread. */
    void run() override;

    FullSizeRenderWork& work;

protected:
    /** Raises the work's cancel flag (the composite stops at its next check). */
    void cancelWork() override
    {
        ThreadedActivityWindow::cancelWork();
        work.cancel = true;
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderHiResActivityThread)
};

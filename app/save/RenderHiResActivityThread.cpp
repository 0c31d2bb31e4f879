/*
 * Runs the full-size render of a save on the overlay's worker, then afterRender on the composite,
 * then an optional preview render. The window only wraps FullSizeRenderWork, which holds the
 * plans, the cancel flag and the results.
 */
#include "app/save/RenderHiResActivityThread.h"

#include "effects/layers/SxLayerManager.h"

#include <new>
#include <stdexcept>

void FullSizeRenderWork::run()
{
    try
    {
        if (fullSizePlan != nullptr)
            result = layers.renderCompositeDetached (*fullSizePlan, nullptr, &cancel);

        // A composite returned despite a cancel is dropped here, before afterRender can use it.
        if (cancel)
        {
            result.reset();
            return;
        }

        if (result != nullptr && afterRender != nullptr)
            afterRender (*result);

        if (previewPlan != nullptr && ! cancel)
            previewComposite = layers.renderComposite (*previewPlan, nullptr, &cancel);
    }
    catch (const std::bad_alloc&)
    {
        // The preview render can end here too, which drops a full-size result already made.
        outOfMemory = true;
        result.reset();
    }
    catch (const std::length_error&)
    {
        // A size too large for a container: the same failure as an allocation.
        outOfMemory = true;
        result.reset();
    }
}

//==============================================================================
RenderHiResActivityThread::RenderHiResActivityThread (const juce::String& message, int stopTimeoutMs, FullSizeRenderWork& fullSizeWork)
    : ThreadedActivityWindow (message, stopTimeoutMs), work (fullSizeWork)
{
}

RenderHiResActivityThread::~RenderHiResActivityThread()
{
    // Never killed: a half-written composite would be worse than waiting.
    waitUntilFinished();
}

void RenderHiResActivityThread::run()
{
    work.run();
}

// The application component's preview render pipeline: requests start one worker
// (RenderThread) that brings the layers' caches up to date; its completion composites
// from those caches on the message thread and shows the result.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/StaticImageLayer.h"
#include "app/preview/RenderThread.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "widgets/dialogs/SxAlertComponent.h"
#include "widgets/indicators/SxActivityContainer.h"

#include <atomic>

namespace
{
/** Serials are unique in the process, so a completion posted by a component that is gone
    can never be taken for the current render of the next one. */
std::atomic<juce::uint64> lastRenderSerial { 0 };

/** Posted by the worker when it is done; handled by whichever component is current. */
class RenderPreviewCompleteMessage : public juce::CallbackMessage
{
public:
    explicit RenderPreviewCompleteMessage (juce::uint64 renderSerial)
        : serial (renderSerial) {}

    void messageCallback() override
    {
        if (auto* app = getAppComponent())
            app->previewRenderCompleted (serial);
    }

private:
    const juce::uint64 serial;
};

/** True when a layer the composite would render is marked changed or, after a render that
    did not go through (cancelled or refused), has no output of the picture's size (a cache
    edit dropped it meanwhile). Message thread, no worker running. */
bool stackNeedsRender (const LayerManager& layers, const SxImageRgbaBytes& picture, bool lastRenderCompleted)
{
    for (int j = 0; j < layers.getNumLayers(); ++j)
        if (auto* layer = layers.getLayer (j))
            if (j == 0 || layer->isVisible() || layer->isAlwaysRendered())
            {
                if (layer->needsRendering())
                    return true;

                const auto* output = layer->getOutputImage();

                if (! lastRenderCompleted && j > 0 && (output == nullptr || output->width != picture.width || output->height != picture.height))
                    return true;
            }

    return false;
}

SxBounds wholeImage (const SxImageRgbaBytes& image)
{
    return { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) };
}
} // namespace

//==============================================================================
void GenericAppComponent::renderPreview()
{
    renderLayers (true, nullptr);
}

void GenericAppComponent::renderLayers (bool showProgress, const SxBounds* area)
{
    startRender (showProgress, area, true);
}

void GenericAppComponent::renderRegion (const SxBounds& area, bool)
{
    // A partial update while the user drags: nothing modal, so the gesture keeps its input.
    startRender (false, &area, false);
}

void GenericAppComponent::startRender (bool showProgress, const SxBounds* area, bool modal)
{
    // A component that is going starts no worker (its parts may already be gone).
    if (workersStopped)
        return;

    startTimingB();
    stopTimer (delayedEffectSelectionTimerId);
    stopTimer (pendingPresetTimerId);

    // The request record merges areas; an empty area stands for the whole picture.
    const bool whole = area == nullptr || area->isEmpty();

    if (whole || (renderPending && pendingRenderArea.isEmpty()))
        pendingRenderArea = SxBounds::empty();
    else if (! renderPending)
        pendingRenderArea = *area;
    else
    {
        pendingRenderArea.expandToInclude ({ area->left, area->top });
        pendingRenderArea.expandToInclude ({ area->right, area->bottom });
    }

    renderPending = true;

    if (previewImage == nullptr || previewImage->isEmpty() || layerManager == nullptr || layerManager->getNumLayers() == 0)
        return;

    auto region = wholeImage (*previewImage);

    if (! whole)
    {
        region = *area;
        region.clipTo (wholeImage (*previewImage));
    }

    // Dropped: the running render's completion composites every changed layer again (after
    // a full-size render, its end renders what was edited meanwhile).
    if (batchRunning || runningRenderThread != nullptr || fullSizeRendering)
        return;

    renderBusy = true;
    rendering = true;

    if (document != nullptr)
        document->repaint();

    if (! modal)
    {
        startRenderThread (region);
        return;
    }

    const bool attach = shouldShowActivityOverlay() && showProgress;
    showActivityOverlay ("Rendering...", true, attach);

    if (auto* overlay = getActivityOverlay(); overlay != nullptr && ! overlay->isCurrentlyModal (false))
        beginModalActivity (overlay, 1);

    layerManager->fullSizeRender = false;
    startRenderThread (region);
}

void GenericAppComponent::startRenderThread (const SxBounds& area)
{
    if (workersStopped)
    {
        finishRender();
        return;
    }

    // The view may still show a layer's previous output, which this render writes into:
    // it gets a copy of its own first.
    if (compositeImage != nullptr && layerManager->isSpareBuffer (compositeImage))
        holdShownComposite();

    // What the render reads is planned now: the user may keep editing meanwhile.
    auto plan = layerManager->planRender();
    const auto serial = ++lastRenderSerial;
    renderSerial = serial;
    runningRenderThread = std::make_unique<RenderThread> (*layerManager, std::move (plan), area, [serial]
                                                          { (new RenderPreviewCompleteMessage (serial))->post(); });
    runningRenderThread->start();
}

void GenericAppComponent::stopPreviewRender()
{
    if (runningRenderThread == nullptr)
        return;

    // Its completion message then finds no render of its serial and is dropped.
    runningRenderThread->cancel();
    runningRenderThread->join();
    runningRenderThread.reset();

    if (auto* overlay = getActivityOverlay(); overlay != nullptr && overlay->isCurrentlyModal (false))
        endModalActivity (overlay);

    hideActivityOverlay();
    rendering = false;
}

void GenericAppComponent::previewRenderCompleted (juce::uint64 serial)
{
    if (runningRenderThread == nullptr || serial != renderSerial)
        return;

    // It posted this as its last step: the join returns at once.
    runningRenderThread->join();
    const bool outOfMemory = runningRenderThread->ranOutOfMemory();
    const bool completed = runningRenderThread->completedPlan();
    runningRenderThread.reset();

    if (outOfMemory)
    {
        // The layers kept their last outputs: the view keeps showing the last composite.
        lastRenderFailed = true;
        finishRender();
        showRenderMemoryFailure();
        return;
    }

    lastRenderFailed = false;

    // An edit cancelled the composite or came after it: render again, never show it half.
    if (previewImage != nullptr && layerManager != nullptr && stackNeedsRender (*layerManager, *previewImage, completed))
    {
        startRenderThread (wholeImage (*previewImage));
        return;
    }

    renderNow();
    finishRender();
}

void GenericAppComponent::finishRender()
{
    if (auto* overlay = getActivityOverlay(); overlay != nullptr && overlay->isCurrentlyModal (false))
        endModalActivity (overlay);

    hideActivityOverlay();
    renderBusy = false;
    rendering = false;
    onRenderComplete();
    runDeferredActions();
}

void GenericAppComponent::renderNow()
{
    if (layerManager == nullptr || runningRenderThread != nullptr)
        return;

    layerManager->fullSizeRender = false;

    if (auto* composite = layerManager->renderComposite (nullptr, false))
        compositeImage = composite;

    maskCompositeForHost();

    if (compositeImage != nullptr)
        setDocumentImage (compositeImage);
}

void GenericAppComponent::onRenderComplete()
{
    logTimingTotalB ("Render Complete");
    photosHostRenderCompleted();
}

void GenericAppComponent::runWhenRenderIdle (std::function<void()> action)
{
    if (action == nullptr)
        return;

    if (! isRenderRunning())
    {
        action();
        return;
    }

    deferredActions.push_back (std::move (action));
}

void GenericAppComponent::runDeferredActions()
{
    while (! deferredActions.empty() && ! isRenderRunning())
    {
        auto action = std::move (deferredActions.front());
        deferredActions.pop_front();
        action();
    }
}

void GenericAppComponent::showRenderMemoryFailure()
{
    // The alert shows and deletes itself.
    new SxAlertComponent ("RenderMemoryFailure", "Not Enough Memory", "There is not enough memory to render the picture. The last result is still shown.", nullptr);
}

float GenericAppComponent::getRenderScale()
{
    // During a full-size render the base layer shows the full-size input.
    const SxImageRgbaBytes* image = fullSizeInput != nullptr ? fullSizeInput : previewImage;

    if (auto* base = getBaseLayer(); fullSizeInput == nullptr && base != nullptr && base->image != nullptr)
        image = base->image;

    if (image == nullptr || image->isEmpty())
        return 1.0f;

    return (float) std::max (image->width, image->height) * (1.0f / 1024.0f);
}

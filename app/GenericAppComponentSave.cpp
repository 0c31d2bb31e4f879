// The save road: full-size render, the output file's name and the writers.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/SxStartupTrace.h"
#include "app/save/RenderHiResActivityThread.h"
#include "app/save/SxImageSaving.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "platform/SxSystemMemory.h"
#include "widgets/dialogs/SxAlertComponent.h"

#include <iostream>
#include <thread>

namespace
{
/** Clears the view's tool drawing and the busy flag however renderFullSize leaves (unless
    the component went meanwhile). */
struct FullSizeRenderScope
{
    explicit FullSizeRenderScope (GenericAppComponent& c)
        : app (&c)
    {
        c.renderBusy = true;
        c.fullSizeRendering = true;

        if (auto* view = c.getDocument())
        {
            view->suppressToolPaint = true;
            view->repaint();
        }
    }

    ~FullSizeRenderScope()
    {
        if (app == nullptr)
            return;

        app->fullSizeRendering = false;

        if (auto* view = app->getDocument())
        {
            view->suppressToolPaint = false;
            view->repaint();
        }

        app->renderBusy = false;
    }

    juce::Component::SafePointer<GenericAppComponent> app;
};
} // namespace

//==============================================================================
int64_t GenericAppComponent::getMemoryAvailableForRender()
{
    return getAvailableMemoryBytes();
}

juce::File GenericAppComponent::chooseSaveFile (const juce::File& proposal)
{
    juce::FileChooser chooser ("Save Image Location", proposal, "*.jpg;*.jpeg;*.png;*.tif", false);

    if (! chooser.browseForFileToSave (true))
        return {};

    return chooser.getResult();
}

void GenericAppComponent::reportSaveFailure (const juce::String& message)
{
    lastSaveError = message;

    if (batchMode)
    {
        batchFailed = true;
        std::cerr << getProductName() << ": " << message << std::endl;

        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->setApplicationReturnValue (1);

        return;
    }

    // The alert shows itself and deletes itself once dismissed.
    new SxAlertComponent ("saveFailedAlert", "Save Photo", message, nullptr);
}

juce::Result GenericAppComponent::writeSavedImage (const juce::File& file, SxImageRgbaBytes& picture)
{
    return writeImageFile (file, picture, documentDpiX, documentDpiY, imageProperties);
}

//==============================================================================
std::unique_ptr<SxImageRgbaBytes> GenericAppComponent::renderFullSize()
{
    return renderFullSizeThen ({});
}

std::unique_ptr<SxImageRgbaBytes> GenericAppComponent::renderFullSizeThen (const std::function<void (SxImageRgbaBytes&)>& afterRender)
{
    lastSaveError.clear();
    auto* layers = getLayerManager();
    auto* effect = layers != nullptr ? layers->getEffectLayer() : nullptr;

    if (originalImage == nullptr || originalImage->isEmpty() || effect == nullptr)
        return {};

    // A preview render still running would composite the stack the full-size state changes.
    stopPreviewRender();
    const FullSizeRenderScope scope (*this);
    startTimingB(); // the completion's timing line measures this render

    // The view keeps the last preview while the stack's images change under it.
    std::unique_ptr<SxImageRgbaBytes> shownCopy;

    if (document != nullptr && document->getImage() != nullptr)
    {
        shownCopy = document->getImage()->clone();
        document->setImage (shownCopy.get());
    }

    auto* input = effect->prepareInput (originalImage);
    std::unique_ptr<SxImageRgbaBytes> enlargedInput (input != originalImage ? input : nullptr);

    // Refused before it starts: a render that runs out of memory half way helps nobody.
    const auto memoryCheck = checkFullSizeRenderMemory (input->width, input->height, getMemoryAvailableForRender());

    if (memoryCheck.failed())
    {
        lastSaveError = memoryCheck.getErrorMessage();

        if (document != nullptr && shownCopy != nullptr)
            document->setImage (compositeImage != nullptr ? compositeImage : previewImage);

        return {};
    }

    // A batch run ends after the save: nothing shows the preview again.
    const bool restorePreview = ! batchMode && (restoresPreviewAfterFullSizeRender() || isLayerStackMode());
    FullSizeRenderWork work (*layers);
    work.afterRender = afterRender;

    // The preview is planned as it is now, before the stack turns to the full-size input.
    // What is edited during the save goes into the next render, not into this one.
    if (restorePreview)
    {
        work.previewPlan = layers->planRender();
        work.previewPlan->stopsOnEdit = false;
    }

    enterFullSizeState (*input);
    work.fullSizePlan = layers->planRender();
    work.fullSizePlan->stopsOnEdit = false;
    handOverBatchInput (work, *input);

    if (! runFullSizeJob (work))
        return {}; // the component went while the job ran: nothing of it is left to touch

    takeBackBatchInput (work);
    leaveFullSizeState();
    auto result = std::move (work.result);
    enlargedInput.reset();

    if (work.outOfMemory)
        lastSaveError = "There is not enough memory to render the picture at full size.";
    else if (result == nullptr)
        lastSaveError = "The picture could not be rendered at full size.";

    if (restorePreview)
    {
        // The worker rendered the preview again; without it (cancelled or out of memory)
        // the view keeps its copy until the next render.
        if (work.previewComposite != nullptr)
        {
            compositeImage = work.previewComposite;
            setDocumentImage (compositeImage);
            shownCopy.reset();
        }
        else
        {
            holdShownCopy (std::move (shownCopy));
        }
    }
    else
    {
        // The framework variant without restore (and a batch run) keeps showing the private
        // copy as the effect's picture until the next render; the component owns it till then.
        if (document != nullptr)
            document->setOriginalImage (nullptr);

        if (shownCopy != nullptr)
            shownAfterSave = std::move (shownCopy);
    }

    // Not busy any more before the actions that waited for this render run.
    renderBusy = false;
    fullSizeRendering = false;
    onRenderComplete();
    runDeferredActions();
    renderEditsMadeMeanwhile();
    return result;
}

std::unique_ptr<SxImageRgbaBytes> GenericAppComponent::renderHostRepeat (const std::function<void (SxImageRgbaBytes&)>& afterRender)
{
    lastSaveError.clear();
    auto* layers = getLayerManager();

    if (originalImage == nullptr || originalImage->isEmpty() || layers == nullptr || layers->getEffectLayer() == nullptr)
    {
        lastSaveError = "There is no picture to hand back.";
        return {};
    }

    // The host's own picture, not enlarged: the host takes back what it gave.
    const auto memoryCheck = checkFullSizeRenderMemory (originalImage->width, originalImage->height, getMemoryAvailableForRender());

    if (memoryCheck.failed())
    {
        lastSaveError = memoryCheck.getErrorMessage();
        return {};
    }

    stopPreviewRender();
    const FullSizeRenderScope scope (*this);

    // The view keeps its picture while the stack's images change under it.
    if (document != nullptr && document->getImage() != nullptr)
    {
        repeatShownCopy = document->getImage()->clone();
        document->setImage (repeatShownCopy.get());
    }

    FullSizeRenderWork work (*layers);
    work.afterRender = afterRender;
    enterFullSizeState (*originalImage);
    work.fullSizePlan = layers->planRender();
    work.fullSizePlan->stopsOnEdit = false;

    if (! runFullSizeJob (work))
        return {};

    leaveFullSizeState();

    if (work.result == nullptr)
        lastSaveError = "The picture could not be rendered at full size.";

    renderBusy = false;
    fullSizeRendering = false;
    onRenderComplete();
    runDeferredActions();
    renderEditsMadeMeanwhile();
    return std::move (work.result);
}

void GenericAppComponent::handOverBatchInput (FullSizeRenderWork& work, SxImageRgbaBytes& input)
{
    // A batch run ends after its save: once the effect has placed the photo, nothing reads
    // the decoded picture again, and the rest of the render goes without it.
    if (! batchMode || &input != originalImage || ownedOriginal.get() != originalImage || work.fullSizePlan == nullptr
        || layerManager == nullptr || layerManager->getNumLayers() != 2)
        return;

    work.handedInput = std::move (ownedOriginal);
    work.fullSizePlan->context.inputNoLongerRead = [&work]
    {
        work.handedInput = {};
        work.inputReleased = true;
    };
}

void GenericAppComponent::takeBackBatchInput (FullSizeRenderWork& work)
{
    if (work.inputReleased)
        originalImage = nullptr;
    else if (work.handedInput)
        ownedOriginal = std::move (work.handedInput);
}

void GenericAppComponent::renderEditsMadeMeanwhile()
{
    // Render requests during the full-size render were dropped: what they asked for shows now.
    if (layerManager == nullptr || isRenderRunning())
        return;

    for (int j = 0; j < layerManager->getNumLayers(); ++j)
        if (auto* layer = layerManager->getLayer (j); layer != nullptr && layer->needsRendering() && (j == 0 || layer->isVisible()))
        {
            renderLayers (true, nullptr);
            return;
        }
}

void GenericAppComponent::enterFullSizeState (SxImageRgbaBytes& input)
{
    auto* layers = getLayerManager();

    if (layers == nullptr)
        return;

    // Stops a preview composite that still runs before the stack's images change.
    layers->beginFullSizeRender (previewImage, &input);
    layers->fullSizeRender = true;
    fullSizeInput = &input;
    setBaseLayerImage (&input);
}

void GenericAppComponent::leaveFullSizeState()
{
    auto* layers = getLayerManager();

    if (layers == nullptr)
        return;

    layers->endFullSizeRender (previewImage, fullSizeInput);
    layers->fullSizeRender = false;
    fullSizeInput = nullptr;
    setBaseLayerImage (previewImage);
}

bool GenericAppComponent::runFullSizeJob (FullSizeRenderWork& work)
{
    if (batchMode)
    {
        // Joined, not waited for in a modal loop: without a display nothing shows, and
        // JUCE ends the modal loop of a component that does not show.
        SxStartupTrace::mark ("render started");
        std::thread worker ([&work]
                            { work.run(); });
        worker.join();
        SxStartupTrace::mark ("render done");
        return true;
    }

    const juce::Component::SafePointer<GenericAppComponent> alive (this);
    RenderHiResActivityThread job ("Rendering...", 10000, work);
    job.setStatusMessageNow ("Saving...");
    job.runThread (5);
    return alive != nullptr;
}

void GenericAppComponent::holdShownCopy (std::unique_ptr<SxImageRgbaBytes> copy)
{
    if (copy == nullptr)
        return;

    compositeImage = copy.get();
    heldComposite = std::move (copy);
}

//==============================================================================
void GenericAppComponent::savePhoto()
{
    willSavePhoto();

    if (handBackToHost() || handFileBackToHost())
        return;

    auto* user = getUserSettings();
    const auto imagePath = user != nullptr ? user->getValue ("ImagePath") : juce::String();

    const juce::Component::SafePointer<GenericAppComponent> alive (this);
    auto rendered = renderFullSize();

    if (alive == nullptr)
        return; // the window closed during the render: nothing is saved

    fullSizeImage = std::move (rendered);

    if (fullSizeImage == nullptr)
    {
        if (lastSaveError.isNotEmpty())
            reportSaveFailure (lastSaveError);
        else if (batchMode)
            reportSaveFailure ("There is no photo to save.");

        return;
    }

    juce::File target;

    if (batchMode)
    {
        const auto requested = addMissingSaveExtension (juce::File (batchOutputPath), imagePath);

        if (getSaveFormatForName (requested.getFullPathName()) == SxSaveFormat::unsupported)
        {
            fullSizeImage.reset();
            reportSaveFailure (getUnsupportedSaveTypeMessage (requested));
            return;
        }

        juce::String error;
        target = claimNumberedOutputFile (requested, error);

        if (error.isNotEmpty())
        {
            fullSizeImage.reset();
            reportSaveFailure (error);
            return;
        }
    }
    else
    {
        target = chooseSaveFile (getProposedSaveFile (imagePath, currentFile));

        if (target == juce::File())
        {
            fullSizeImage.reset();
            return;
        }

        target = addMissingSaveExtension (target, imagePath);
    }

    if (! useImageLocation && user != nullptr)
        user->setValue ("ImagePath", target.getFullPathName());

    SxStartupTrace::mark ("encode started");
    const auto written = writeSavedImage (target, *fullSizeImage);
    fullSizeImage.reset();
    SxStartupTrace::mark ("written");

    if (written.failed())
    {
        // The claimed batch name was created empty: take it back.
        if (batchMode && target.existsAsFile() && target.getSize() == 0)
            target.deleteFile();

        reportSaveFailure (written.getErrorMessage());
    }
}

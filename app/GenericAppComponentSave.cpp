// The save road: full-size render, the output file's name and the writers.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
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
/** Clears the view's tool drawing and the busy flag however renderFullSize leaves. */
struct FullSizeRenderScope
{
    explicit FullSizeRenderScope (GenericAppComponent& c)
        : app (c)
    {
        app.renderBusy = true;

        if (auto* view = app.getDocument())
        {
            view->suppressToolPaint = true;
            view->repaint();
        }
    }

    ~FullSizeRenderScope()
    {
        if (auto* view = app.getDocument())
        {
            view->suppressToolPaint = false;
            view->repaint();
        }

        app.renderBusy = false;
    }

    GenericAppComponent& app;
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

    enterFullSizeState (*input);
    const bool restorePreview = restoresPreviewAfterFullSizeRender() || isLayerStackMode();
    runFullSizeJob (restorePreview, afterRender);

    auto result = std::move (fullSizeImage);
    fullSizeInput = nullptr;
    enlargedInput.reset();

    if (restorePreview)
    {
        setDocumentImage (compositeImage);
        shownCopy.reset();
    }
    else
    {
        // The framework variant without restore keeps showing the private copy as the
        // effect's picture until the next render.
        layers->fullSizeRender = false;
        setBaseLayerImage (previewImage);

        if (document != nullptr)
            document->setOriginalImage (nullptr);

        shownCopy.release();
    }

    // Not busy any more before the actions that waited for this render run.
    renderBusy = false;
    onRenderComplete();
    runDeferredActions();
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

    const FullSizeRenderScope scope (*this);

    // The view keeps its picture while the stack's images change under it.
    if (document != nullptr && document->getImage() != nullptr)
    {
        repeatShownCopy = document->getImage()->clone();
        document->setImage (repeatShownCopy.get());
    }

    enterFullSizeState (*originalImage);
    runFullSizeJob (false, afterRender);

    // The worker returned the layers' data to preview size; the base layer follows.
    layers->fullSizeRender = false;
    fullSizeInput = nullptr;
    setBaseLayerImage (previewImage);

    if (fullSizeImage == nullptr)
        lastSaveError = "The picture could not be rendered at full size.";

    renderBusy = false;
    onRenderComplete();
    runDeferredActions();
    return std::move (fullSizeImage);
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
    layers->prepareRenderSnapshots();
}

void GenericAppComponent::runFullSizeJob (bool restorePreview, const std::function<void (SxImageRgbaBytes&)>& afterRender)
{
    auto* layers = getLayerManager();

    if (layers == nullptr)
        return;

    std::function<void()> onResult;

    if (afterRender != nullptr)
        onResult = [this, &afterRender]
        {
            if (fullSizeImage != nullptr)
                afterRender (*fullSizeImage);
        };

    if (batchMode)
    {
        // Joined, not waited for in a modal loop: without a display nothing shows, and
        // JUCE ends the modal loop of a component that does not show.
        std::thread worker ([this, restorePreview, &onResult]
                            {
                                renderFullSizeOnWorker (restorePreview);

                                if (onResult != nullptr)
                                    onResult();
                            });
        worker.join();
        return;
    }

    RenderHiResActivityThread job ("Rendering...", 10000, *layers, *this, restorePreview, std::move (onResult));
    job.setStatusMessageNow ("Saving...");
    job.runThread (5);
}

void GenericAppComponent::renderFullSizeOnWorker (bool restorePreview)
{
    auto* layers = getLayerManager();

    if (layers == nullptr)
        return;

    fullSizeImage = layers->renderCompositeDetached (nullptr, false);
    layers->endFullSizeRender (previewImage, fullSizeInput);

    if (restorePreview)
    {
        layers->fullSizeRender = false;
        fullSizeInput = nullptr;
        setBaseLayerImage (previewImage);
        compositeImage = layers->renderComposite (nullptr, false);
    }
}

//==============================================================================
void GenericAppComponent::savePhoto()
{
    willSavePhoto();

    if (handBackToHost() || handFileBackToHost())
        return;

    auto* user = getUserSettings();
    const auto imagePath = user != nullptr ? user->getValue ("ImagePath") : juce::String();

    fullSizeImage = renderFullSize();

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

    const auto written = writeSavedImage (target, *fullSizeImage);
    fullSizeImage.reset();

    if (written.failed())
    {
        // The claimed batch name was created empty: take it back.
        if (batchMode && target.existsAsFile() && target.getSize() == 0)
            target.deleteFile();

        reportSaveFailure (written.getErrorMessage());
    }
}

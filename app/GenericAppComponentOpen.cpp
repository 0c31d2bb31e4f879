// The application component's open road (chooser, drop, command line, second start) and
// the document rebuild that puts a new photo under the layer stack.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/StaticImageLayer.h"
#include "app/SxPhotoFile.h"
#include "app/open/PhotoOpenJob.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "filters/blurs/SxGaussianBlur.h"
#include "widgets/dialogs/SxAlertComponent.h"

#include <new>

namespace
{
/** Opens the chooser once the click that asked for it has been handled. */
class CallbackFileChooserStart : public juce::CallbackMessage
{
public:
    explicit CallbackFileChooserStart (GenericAppComponent* owner)
        : app (owner) {}

    void messageCallback() override
    {
        if (auto* owner = app.getComponent())
            owner->getPhoto();
    }

private:
    juce::Component::SafePointer<GenericAppComponent> app;
};

/** Every effect of the group and of its sub-groups, in order. */
void forEachEffect (const EffectGroup& group, const std::function<void (Layer&)>& action)
{
    for (auto* effect : group.effects)
        if (effect != nullptr)
            action (*effect);

    for (const auto& sub : group.subGroups)
        forEachEffect (sub, action);
}
} // namespace

//==============================================================================
void GenericAppComponent::postGetPhoto()
{
    (new CallbackFileChooserStart (this))->post();
}

juce::File GenericAppComponent::choosePhotoFile()
{
    const auto path = chooseImageFile();
    return path.isEmpty() ? juce::File() : juce::File (path);
}

void GenericAppComponent::getPhoto()
{
    const auto file = choosePhotoFile();

    if (file.existsAsFile())
    {
        // A successful open stores the path itself; a failed one leaves it as it was.
        openImage (file, false);
        return;
    }

    if (useImageLocation && file == juce::File())
        if (auto* user = getUserSettings())
            user->setValue ("ImagePath", juce::String());
}

void GenericAppComponent::showOpenFailure (const juce::File& file)
{
    // Batch mode reports on the error stream (the save road says why it stopped).
    if (batchMode)
        return;

    // The alert shows and deletes itself.
    new SxAlertComponent ("OpenImageFailed", "Cannot Open Photo", "\"" + file.getFileName() + "\" could not be opened. It may be damaged, or not a JPEG, PNG or TIFF picture.", nullptr);
}

void GenericAppComponent::replaceOriginalImage (std::unique_ptr<SxImageRgbaBytes> photo)
{
    jassert (! isRenderRunning());
    ownedOriginal = SxRef<SxImageRgbaBytes>::adopt (photo.release());
    originalImage = ownedOriginal.get();
}

void GenericAppComponent::openImage (const juce::File& file, bool refitLater)
{
    // The render worker reads the images this replaces.
    if (isRenderRunning())
    {
        runWhenRenderIdle ([this, file, refitLater]
                           { openImage (file, refitLater); });
        return;
    }

    // One open at a time: a file that arrives while a photo is read (a second start's, a
    // drop) opens after it; of several, the last.
    if (photoOpenRunning)
    {
        queuedOpen = { file, refitLater };
        return;
    }

    requestedImageFile = file;
    stopPresetPreviewThread();

    // Read and scaled into temporaries: until they are ready nothing of the document
    // changes, and the picture that shows stays.
    auto work = createPhotoOpenWork();
    work->file = file;
    work->maximumSide = limitsImageSize() ? getMaximumImageSize() : 0;
    work->previewBox = getPreviewSize();
    work->areaAverage = usesAreaAverageScaling();

    // A batch run writes no working copy: the copy in the product folder belongs to a
    // window that may run beside it. It waits for the photo anyway and may have no display
    // to keep answering, so it reads the photo itself.
    if (batchMode)
    {
        work->run();
    }
    else
    {
        work->workingCopyName = workingCopyFileName;
        const juce::Component::SafePointer<GenericAppComponent> alive (this);
        photoOpenRunning = true;

        {
            PhotoOpenJob job (*work);
            job.runThread (5);
        }

        if (alive == nullptr)
            return; // the window closed while the photo was read

        photoOpenRunning = false;
    }

    // Something the loop above dispatched may have started a render meanwhile.
    if (isRenderRunning())
        runWhenRenderIdle ([this, work, refitLater]
                           { installOpenedPhoto (*work, refitLater); });
    else
        installOpenedPhoto (*work, refitLater);

    if (queuedOpen.has_value())
    {
        const auto next = *queuedOpen;
        queuedOpen.reset();
        openImage (next.file, next.refitLater);
    }
}

std::shared_ptr<PhotoOpenWork> GenericAppComponent::createPhotoOpenWork()
{
    return std::make_shared<PhotoOpenWork>();
}

void GenericAppComponent::installOpenedPhoto (PhotoOpenWork& work, bool refitLater)
{
    if (! work.decoded)
    {
        showOpenFailure (work.file);
        return;
    }

    const auto& file = work.file;

    if (auto* user = getUserSettings())
    {
        user->setValue ("ImagePath", file.getFullPathName());
        user->setValue ("freshProject", true);
        user->setValue ("freshProjectUndoCount", juce::String());
        user->setValue ("NeedsToLoadImagePath", juce::String());
    }

    currentFile = file;
    imageProperties = std::move (work.photo.properties);
    documentDpiX = work.photo.dpiX;
    documentDpiY = work.photo.dpiY;

    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->setName (file.getFileName());

    replaceOriginalImage (std::move (work.photo.image));

    // The worker's preview serves the rebuild of this photo.
    preparedPreview = std::move (work.preview);
    preparedPreviewSource = originalImage;
    rebuildDocument (false);
    preparedPreview.reset();
    preparedPreviewSource = nullptr;

    if (refitLater)
        startTimer (refitAfterOpenTimerId, 1500);
}

//==============================================================================
bool GenericAppComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (isHost (1))
        return false;

    const juce::StringArray endings { "ohp", "JPG", "PNG", "JPEG", "TIF", "TIFF", getProjectExtension() };

    for (const auto& path : files)
        for (const auto& ending : endings)
            if (ending.isNotEmpty() && path.endsWithIgnoreCase (ending))
                return true;

    return false;
}

void GenericAppComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    if (exclusiveMode && exclusiveComponent != nullptr)
        exclusiveComponent->inputCompletedWhenModal();

    openImage (juce::File (files[0]), false);
}

//==============================================================================
juce::Point<int> GenericAppComponent::getPreviewSizeFor (int photoWidth, int photoHeight)
{
    return fitPreviewSize (getPreviewSize(), photoWidth, photoHeight);
}

StaticImageLayer* GenericAppComponent::getBaseLayer() const
{
    return layerManager != nullptr ? getBaseImageLayer (*layerManager) : nullptr;
}

void GenericAppComponent::setBaseLayerImage (SxImageRgbaBytes* image)
{
    if (auto* base = getBaseLayer())
        base->image = image;
}

void GenericAppComponent::installFirstEffectIfMissing()
{
    if (layerManager == nullptr || layerManager->getEffectLayer() != nullptr || effectGroups.empty())
        return;

    const auto& effects = effectGroups.front().effects;

    if (effects.empty() || effects.front() == nullptr)
        return;

    auto* first = effects.front();
    auto owned = std::find_if (workingEffects.begin(), workingEffects.end(), [first] (const auto& e)
                               { return e.get() == first; });

    if (owned == workingEffects.end())
        return;

    auto layer = std::move (*owned);
    workingEffects.erase (owned);
    layer->setLayerCallback (this);

    if (! layerManager->addLayer (layer))
        workingEffects.push_back (std::move (layer));
    else
        layerManager->selectLayer (first, true);
}

void GenericAppComponent::rebuildDocument (bool keepState)
{
    if (originalImage == nullptr || originalImage->isEmpty() || layerManager == nullptr)
        return;

    // The worker reads the preview and the effects' caches that this replaces.
    if (isRenderRunning())
    {
        runWhenRenderIdle ([this, keepState]
                           { rebuildDocument (keepState); });
        return;
    }

    if (! keepState)
        stopTimer (randomizeHintTimerId);

    if (keepState)
        if (auto* user = getUserSettings())
            user->setValue ("freshProject", true);

    const auto size = getPreviewSizeFor (originalImage->width, originalImage->height);
    SxRef<SxImageRgbaBytes> preview;

    // An open scaled the preview of this photo on its worker already.
    if (preparedPreview && preparedPreviewSource == originalImage && preparedPreview->width == size.x && preparedPreview->height == size.y)
        preview = std::move (preparedPreview);

    try
    {
        if (! preview)
            preview = makePreviewPhoto (*originalImage, getPreviewSize(), usesAreaAverageScaling());

        if (blursPreview())
        {
            const auto unblurred = preview->clone();
            gaussianBlurRgba (*preview, *unblurred, 0.65, -1.0);
        }
    }
    catch (const std::bad_alloc&)
    {
        showRenderMemoryFailure();
        return;
    }

    auto* base = getBaseLayer();

    if (base == nullptr)
    {
        auto created = std::make_unique<StaticImageLayer>();
        created->setLayerCallback (this);
        base = created.get();
        std::unique_ptr<Layer> layer (std::move (created));

        if (! layerManager->insertLayerAt (layer, -1))
            return;
    }

    base->image = preview.get();
    base->markChanged (true);

    for (const auto& group : effectGroups)
        forEachEffect (group, [this, &preview, keepState] (Layer& effect)
                       {
                           effect.setLayerCallback (this);
                           effect.sourceImageChanged (preview.get(), keepState); });

    // In host mode the view shows the unchanged photo outside the host's selection.
    previewMask.reset();

    if (isHost (1))
        if (const auto mask = makeHostMaskForPhoto())
        {
            previewMask = std::make_unique<SxImageAlphaByte> (size.x, size.y);
            previewMask->drawImage (*mask, { 0.0f, 0.0f, (float) (mask->width - 1), (float) (mask->height - 1) }, { 0.0f, 0.0f, (float) (size.x - 1), (float) (size.y - 1) }, 1);
        }

    // The view and the stack move to the new preview before the old one goes.
    previewImage = preview.get();
    compositeImage = previewImage;

    if (isLayerStackMode())
    {
        // The stack is built anew: the saved default layers, else the first effect.
        returnStackLayers();

        if (! loadStartupLayers())
        {
            selectEffect (0, false);
            installFirstEffectIfMissing();
        }
    }
    else if (auto* effect = layerManager->getEffectLayer())
    {
        effect->markChanged (true);
    }
    else
    {
        selectEffect (0, false);
        installFirstEffectIfMissing();
    }

    setDocumentImage (previewImage);
    ownedPreview = std::move (preview);

    if (document != nullptr)
        document->fitInWindow (false);

    if (! keepState)
        startTimer (randomizeHintTimerId, 1500);

    undoStore.reset();
    saveUndoState();

    // Before the render, which disables the controls until it ends.
    if (! firstDocumentBuilt)
    {
        refreshControls();
        firstDocumentBuilt = true;
    }

    renderPreview();
    startTimer (presetThumbnailTimerId, 100);
}

void GenericAppComponent::selectFirstEffect()
{
    selectEffect (0, false);
    installFirstEffectIfMissing();
    renderPreview();
}

void GenericAppComponent::refreshControls()
{
    enableControls();

    if (isShowing())
        grabKeyboardFocus();

    if (document != nullptr)
        document->repaint();
}

// The application component's open road (chooser, drop, command line, second start) and
// the document rebuild that puts a new photo under the layer stack.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/StaticImageLayer.h"
#include "app/SxPhotoFile.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxImagePersistence.h"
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

    requestedImageFile = file;
    stopPresetPreviewThread();

    // Decoded into temporaries: until this succeeded nothing of the document changes.
    SxDecodedPhoto photo;
    bool decoded = false;

    try
    {
        decoded = decodePhotoFile (file, photo);

        if (decoded && limitsImageSize())
        {
            const int m = getMaximumImageSize();
            auto& image = *photo.image;

            if (m > 0 && (image.width > m || image.height > m))
            {
                SxBounds box { 0.0f, 0.0f, (float) (image.width - 1), (float) (image.height - 1) };
                fitRectCentredInside (box, { 0.0f, 0.0f, (float) (m - 1), (float) (m - 1) });
                image.resize ((int) (box.right - box.left) + 1, (int) (box.bottom - box.top) + 1, 4);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        decoded = false;
    }

    if (! decoded)
    {
        showOpenFailure (file);
        return;
    }

    if (auto* user = getUserSettings())
    {
        user->setValue ("ImagePath", file.getFullPathName());
        user->setValue ("freshProject", true);
        user->setValue ("freshProjectUndoCount", juce::String());
        user->setValue ("NeedsToLoadImagePath", juce::String());
    }

    currentFile = file;
    imageProperties = std::move (photo.properties);
    documentDpiX = photo.dpiX;
    documentDpiY = photo.dpiY;

    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->setName (file.getFileName());

    const int width = photo.image->width, height = photo.image->height;
    replaceOriginalImage (std::move (photo.image));

    // The working copy stores 16-bit sizes: a larger photo opens without one, and a
    // copy left from the previous photo must not stand in for it. A batch run writes
    // none: the copy in the product folder belongs to a window that may run beside it.
    if (batchMode)
        ;
    else if (width <= maxWorkingCopySide && height <= maxWorkingCopySide)
        originalImage->saveToCacheFile (workingCopyFileName);
    else
        deleteCacheFile (workingCopyFileName);

    rebuildDocument (false);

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
    const auto box = getPreviewSize();
    const SxBounds limit { 0.0f, 0.0f, box.getWidth(), box.getHeight() };
    SxBounds fitted { 0.0f, 0.0f, (float) (photoWidth - 1), (float) (photoHeight - 1) };
    fitRectCentredInside (fitted, limit);

    // A photo one pixel wide or high keeps its zero span: the other one still fits the box.
    const int w = juce::jlimit (1, (int) limit.right + 1, (int) (fitted.right - fitted.left) + 1);
    const int h = juce::jlimit (1, (int) limit.bottom + 1, (int) (fitted.bottom - fitted.top) + 1);
    return { w, h };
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

    try
    {
        preview = SxRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes (size.x, size.y));
        preview->drawImage (*originalImage, { 0.0f, 0.0f, (float) (originalImage->width - 1), (float) (originalImage->height - 1) }, { 0.0f, 0.0f, (float) (size.x - 1), (float) (size.y - 1) }, usesAreaAverageScaling() ? 3 : 1);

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

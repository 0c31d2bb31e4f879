// Project files in the application component: opening (with the "Save Project?" question
// when the document has edits), loading into the document and saving.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/presets/PresetFile.h"
#include "app/projects/ProjectFile.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxImagePersistence.h"
#include "effects/layers/SxLayerManager.h"
#include "widgets/dialogs/SxAlertComponent.h"

#include <algorithm>
#include <iostream>
#include <new>

namespace
{
/** Holds preview renders back while the document is rebuilt, and restores the flag. */
struct RenderHold
{
    explicit RenderHold (bool& f)
        : flag (f), previous (f) { flag = true; }
    ~RenderHold() { flag = previous; }

    bool& flag;
    const bool previous;
};

/** The stored layer index (1-based) of the first layer whose class is one of the effects,
    and that effect; 0 and null when none is. */
std::pair<int, Layer*> findStoredEffect (const SxPropertySet& settings, const std::vector<Layer*>& effects)
{
    const int count = juce::jlimit (0, 1000, settings.getIntValue ("LayerCount", 0));

    for (int i = 1; i <= count; ++i)
    {
        const auto className = settings.getValue ("ClassName" + juce::String (i), {});

        for (auto* effect : effects)
            if (effect != nullptr && className.isNotEmpty() && getLayerClassName (*effect) == className)
                return { i, effect };
    }

    return { 0, nullptr };
}
} // namespace

//==============================================================================
void GenericAppComponent::openProject (const juce::File& file)
{
    requestedProjectFile = file;
    auto* user = getUserSettings();

    if (user == nullptr || user->getBoolValue ("freshProject", true))
    {
        loadProject (file);
        return;
    }

    juce::Component::SafePointer<GenericAppComponent> safe (this);
    askToSaveProject ([safe, file] (int result)
                      {
                          if (auto* app = safe.getComponent())
                              app->openProjectQuestionAnswered (result, file); });
}

void GenericAppComponent::askToSaveProject (std::function<void (int)> answer)
{
    juce::NativeMessageBox::showYesNoCancelBox (juce::MessageBoxIconType::NoIcon, "Save Project?", "You have unsaved changes. Would you like to save?", this, juce::ModalCallbackFunction::create (std::move (answer)));
}

void GenericAppComponent::saveProjectBeforeOpening (const juce::File& file)
{
    // A document that is not itself a project opens the file once the project was saved.
    auto* user = getUserSettings();
    const juce::File current (user != nullptr ? user->getValue ("ImagePath", {}) : juce::String());
    bool stored = false;

    if (user != nullptr && ! current.hasFileExtension (getProjectExtension()))
    {
        user->setValue ("NeedsToLoadImagePath", file.getFullPathName());
        saveUserSettings();
        stored = true;
    }

    saveImageOrProject (stored);
}

void GenericAppComponent::openProjectQuestionAnswered (int result, const juce::File& file)
{
    if (result == 2)
    {
        loadProject (file);
        return;
    }

    if (result != 1)
        return;

    saveProjectBeforeOpening (file);
}

void GenericAppComponent::showProjectFailure (const juce::File& file, const juce::String& reason)
{
    std::cerr << "Project \"" << file.getFullPathName() << "\": " << reason << std::endl;

    // A path that names no file (a stale second-start argument) only gets the line: a
    // modal alert would hold back every request queued behind it.
    if (batchMode || ! file.existsAsFile())
        return;

    // The alert shows and deletes itself.
    new SxAlertComponent ("OpenProjectFailed", "Cannot Open Project", "\"" + file.getFileName() + "\" could not be opened. " + reason, nullptr);
}

bool GenericAppComponent::loadProject (const juce::File& file)
{
    // The render worker reads the images and layers this replaces.
    if (isRenderRunning())
    {
        runWhenRenderIdle ([this, file]
                           { loadProject (file); });
        return false;
    }

    if (layerManager == nullptr)
        return false;

    // Read whole into temporaries first: a damaged or forged file changes nothing.
    ProjectFileContents contents;
    const auto read = readProjectFile (file, contents);

    if (read.failed())
    {
        showProjectFailure (file, read.getErrorMessage());
        return false;
    }

    stopPresetPreviewThread();

    if (auto* user = getUserSettings())
    {
        user->setValue ("ImagePath", file.getFullPathName());
        saveUserSettings();
    }

    imageProperties.clear();
    documentDpiX = contents.dpiX;
    documentDpiY = contents.dpiY;

    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->setName (currentFile.getFileName());

    const int width = contents.photo->width, height = contents.photo->height;
    replaceOriginalImage (std::move (contents.photo));

    if (width <= maxWorkingCopySide && height <= maxWorkingCopySide)
        originalImage->saveToCacheFile (workingCopyFileName);
    else
        deleteCacheFile (workingCopyFileName);

    {
        // The stack is rebuilt and filled before the one render of the loaded project.
        const RenderHold hold (batchRunning);
        setCurrentTool ((SxTool*) nullptr);

        if (isLayerStackMode())
            returnStackLayers();

        rebuildDocument (false);

        if (isLayerStackMode())
        {
            returnStackLayers();
            const LayerSaveOptions options;
            layerManager->loadFromPropertySet (contents.settings, this, &options, false);
        }
        else
        {
            loadStoredEffect (contents.settings);
        }

        ColorHistoryAddon::loadFromPropertySet (contents.settings);
        projectLoaded();
        undoStore.reset();
        saveUndoState();
    }

    renderPreview();
    return true;
}

void GenericAppComponent::loadStoredEffect (const SxPropertySet& settings)
{
    // The effects' working instances stay alive: the first stored layer of a registered
    // effect's class loads into that effect's instance, which becomes the effect layer.
    const auto effects = getGroupEffects();
    const auto [index, effect] = findStoredEffect (settings, effects);

    if (effect == nullptr)
        return;

    const auto position = (int) (std::find (effects.begin(), effects.end(), effect) - effects.begin());

    if (layerManager->getEffectLayer() != effect)
        selectEffect (position, false);

    if (layerManager->getEffectLayer() != effect)
        return; // the effect could not become the effect layer: its settings do not apply

    const auto dictionary = readNestedXmlSet (settings, "EffectDictionary" + juce::String (index));
    const LayerSaveOptions options;
    effect->loadFromPropertySet (*dictionary, &options);
    effect->markChanged (true);
    layerManager->selectLayer (effect, true);
}

void GenericAppComponent::returnStackLayers()
{
    // Working instances of the effect groups go back to the component; other layers above
    // the base are deleted.
    auto detached = layerManager->removeAllLayers (false, false);

    for (auto& layer : detached)
    {
        if (layer == nullptr)
            continue;

        layer->releaseUI();
        bool isWorkingInstance = false;

        for (const auto& group : effectGroups)
            if (std::find (group.effects.begin(), group.effects.end(), layer.get()) != group.effects.end())
                isWorkingInstance = true;

        if (isWorkingInstance)
            workingEffects.push_back (std::move (layer));
    }
}

//==============================================================================
bool GenericAppComponent::saveDocumentImage (SxPropertySet& set)
{
    return originalImage != nullptr && storeProjectPhoto (set, *originalImage, documentDpiX, documentDpiY);
}

void GenericAppComponent::saveProject (const juce::File& file)
{
    lastProjectSaveResult = writeProject (file);
}

std::unique_ptr<ProjectSaveData> GenericAppComponent::gatherProjectSave()
{
    if (layerManager == nullptr || originalImage == nullptr)
        return nullptr;

    auto data = std::make_unique<ProjectSaveData>();
    const LayerSaveOptions options;
    layerManager->saveToPropertySet (data->settings, &options);
    ColorHistoryAddon::saveToPropertySet (data->settings);
    data->photo = SxRef<SxImageRgbaBytes>::share (originalImage);
    data->dpiX = documentDpiX;
    data->dpiY = documentDpiY;

    // The thumbnail shows the picture as last rendered (the preview when none is).
    if (const auto* picture = compositeImage != nullptr ? compositeImage : previewImage)
        data->thumbnailPicture = picture->clone();

    return data;
}

juce::Result GenericAppComponent::writeProject (const juce::File& file)
{
    try
    {
        auto data = gatherProjectSave();

        if (data == nullptr)
            return juce::Result::fail ("There is no photo to save as a project.");

        return writeProjectSave (*data, file);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("There is not enough memory to save the project.");
    }
}

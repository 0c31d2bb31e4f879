// The application component's side of presets: applying a clicked preset, naming and
// saving presets, the built-in reinstall, the data wipe, the default settings of new
// photos, the preset-thumbnail renderer's start and stop, and what the strips ask of it.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/StaticImageLayer.h"
#include "app/presets/AppPresetBrowserHost.h"
#include "app/presets/PresetFile.h"
#include "app/presets/PresetPreviewRenderer.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "panels/presets/PresetImageList.h"
#include "widgets/dialogs/SxAlertComponent.h"

//==============================================================================
AppPresetBrowserHost::AppPresetBrowserHost (GenericAppComponent& owner)
    : app (owner)
{
}

// Unregisters the global host only while it is still this one, so destroying an old host cannot
// remove another that was registered after it.
AppPresetBrowserHost::~AppPresetBrowserHost()
{
    if (getPresetBrowserHost() == this)
        setPresetBrowserHost (nullptr);
}

bool AppPresetBrowserHost::isLayerStackMode() const
{
    return app.isLayerStackMode();
}

bool AppPresetBrowserHost::showsProjectsCategory() const
{
    return app.showsProjectsCategory();
}

juce::String AppPresetBrowserHost::getProjectExtension() const
{
    return app.getProjectExtension();
}

std::vector<Layer*> AppPresetBrowserHost::getCurrentEffectGroupEffects()
{
    return app.getGroupEffects();
}

// The layer manager's effect layer comes first. Without one, the first effect of the current group
// stands in, so callers such as getPresetSaveFolder still get an effect to name the folder by; an
// empty group gives null.
Layer* AppPresetBrowserHost::getCurrentEffectLayer()
{
    if (auto* manager = app.getLayerManager())
        if (auto* effect = manager->getEffectLayer())
            return effect;

    const auto effects = getCurrentEffectGroupEffects();
    return effects.empty() ? nullptr : effects.front();
}

void AppPresetBrowserHost::showSavePresetDialog()
{
    app.showSavePresetDialog();
}

void AppPresetBrowserHost::saveProject (const juce::File& file)
{
    app.saveProject (file);
}

void AppPresetBrowserHost::openProject (const juce::File& file)
{
    app.openProject (file);
}

void AppPresetBrowserHost::showActivityOverlay (const juce::String& message)
{
    app.showActivityOverlay (message, true, true);
}

void AppPresetBrowserHost::hideActivityOverlay()
{
    app.hideActivityOverlay();
}

juce::LookAndFeel* AppPresetBrowserHost::getMainWindowLookAndFeel()
{
    return &app.getLookAndFeel();
}

//==============================================================================
void GenericAppComponent::attachPresetBrowser (PresetManager* browser)
{
    // The earlier strip is detached only if it still reports here. A callback that was pointed
    // elsewhere in the meantime is left alone, and attaching the same strip again changes nothing.
    if (auto* previous = presetBrowser.getComponent(); previous != nullptr && previous != browser && previous->callback == this)
        previous->callback = nullptr;

    presetBrowser = browser;

    if (browser != nullptr)
        browser->callback = this;
}

juce::File GenericAppComponent::getPresetSaveFolder()
{
    if (auto* browser = presetBrowser.getComponent())
        return browser->getCurrentPresetFolder();

    // The same rule as the browser's, for a save before the strip exists.
    const auto presets = getProductFolder().getChildFile ("EffectPresets");

    // In layer stack mode presets lie directly in EffectPresets; otherwise each effect has a
    // subfolder with its short name. With no effect to ask, the top folder is used.
    if (isLayerStackMode())
        return presets;

    auto* effect = presetBrowserHost != nullptr ? presetBrowserHost->getCurrentEffectLayer() : nullptr;
    return effect != nullptr ? presets.getChildFile (effect->getShortName()) : presets;
}

//==============================================================================
// Applying a preset
void GenericAppComponent::presetChosen (const juce::File& file)
{
    // A new click replaces a delayed load that has not run yet: currentPresetFile holds one file,
    // and the timer reads it when it fires. A click during a render is ignored.
    stopTimer (pendingPresetTimerId);

    if (isRenderRunning())
        return;

    // Stored before the check for a photo, so the choice is remembered even when there is nothing
    // to apply it to yet.
    currentPresetFile = file;

    if (getSourceImage() == nullptr)
        return;

    // Both sizes are cut to whole kilobytes before they are compared. With a limit of 102400
    // bytes, a file of 102399 counts as 99 against 100 and loads at once, while one of 102400 is
    // deferred. Layer stack mode defers whatever the size.
    if (! isLayerStackMode() && file.getSize() / 1024 < deferredPresetLoadBytes / 1024)
    {
        loadCurrentPreset();
        return;
    }

    if (shouldShowActivityOverlay())
        showActivityOverlay ("Loading Preset", true, true);

    // The load blocks the message thread, so it waits 100 ms to let the overlay paint first.
    // handlePresetTimer then calls loadCurrentPreset.
    startTimer (pendingPresetTimerId, 100);
}

bool GenericAppComponent::loadCurrentPreset()
{
    // A direct call also cancels a delayed load, which would otherwise apply the same preset a
    // second time.
    stopTimer (pendingPresetTimerId);

    if (isRenderRunning())
        return false;

    const bool applied = isLayerStackMode() ? applyPresetToStack (currentPresetFile) : applyPresetToEffect (currentPresetFile);

    // A refused preset starts no render, so the overlay that presetChosen may have put up has to
    // come down here.
    if (! applied)
        hideActivityOverlay();

    return applied;
}

// Loads the settings into the effect layer that is already in the stack; no layer is added or
// removed. Each refusal returns before the undo state and the render, so the picture and the undo
// history stay as they were.
bool GenericAppComponent::applyPresetToEffect (const juce::File& file)
{
    auto* effect = layerManager != nullptr ? layerManager->getEffectLayer() : nullptr;

    if (effect == nullptr)
        return false;

    const auto contents = readPresetFile (file, true);
    const LayerSaveOptions options;

    switch (contents.form)
    {
        case PresetFileForm::ver3:
        case PresetFileForm::ver2:
        case PresetFileForm::xml:
            if (! contents.hasSettings())
                return false;

            effect->loadFromPropertySet (contents.settings, &options);
            effect->markChanged (true);

            // Of the three forms that carry settings, xml is the one that loads without calling
            // presetApplied.
            if (contents.form != PresetFileForm::xml)
                presetApplied();

            break;

        case PresetFileForm::lines:
            // The oldest form carries nothing today's effects read: the effect is only
            // rendered again.
            effect->invalidate();
            effect->markChanged (true);
            presetApplied();
            break;

        case PresetFileForm::unreadable:
        default:
            return false;
    }

    // Saved after the settings are in, so the undo state holds the effect with the preset applied.
    saveUndoState();
    renderPreview();
    return true;
}

bool GenericAppComponent::applyPresetToStack (const juce::File& file)
{
    if (layerManager == nullptr)
        return false;

    // Folder and extension decide between replacing the stack and adding to it.
    // Layer_Presets/Warm.pre replaces the layers; Layer_Presets/Warm.prel, or Warm.pre in another
    // folder, adds its layers to those present.
    const bool replaces = ! file.hasFileExtension ("prel") && file.getParentDirectory().getFileName() == "Layer_Presets";

    if (replaces)
        setCurrentTool ((SxTool*) nullptr);

    // Counts from 1, so the layer at index 0 keeps its state. The others give up their controls
    // before the preset changes the stack.
    for (int i = 1; i < layerManager->getNumLayers(); ++i)
        if (auto* layer = layerManager->getLayer (i))
            layer->releaseUI();

    const auto contents = readPresetFile (file, false);
    const bool byteForm = contents.form == PresetFileForm::ver3 || contents.form == PresetFileForm::ver2;

    // Adding layers accepts the ver3 and ver2 forms alone; an xml preset is accepted when it
    // replaces the stack.
    if (! contents.hasSettings() || (! replaces && ! byteForm))
        return false;

    if (replaces)
    {
        const LayerSaveOptions options;
        layerManager->loadFromPropertySet (contents.settings, this, &options, false);
    }
    else if (! layerManager->addLayersFromPreset (contents.settings, this, false))
    {
        hideActivityOverlay();
        new SxAlertComponent ("ExceededLayers", "Too Many Layers", "Cannot add this as it will exceed the maximum number of layers.", nullptr);
        // Leaves without presetApplied, an undo state or a render, yet reports true so that
        // loadCurrentPreset does not treat it as an unreadable preset.
        return true; // the alert took the overlay down already
    }

    presetApplied();
    saveUndoState();
    renderPreview();
    return true;
}

//==============================================================================
// Saving a preset
void GenericAppComponent::showSavePresetDialog()
{
    // Both naming dialogs share this one pointer, so while either is open neither can be opened
    // again.
    if (savePresetDialog != nullptr)
        return;

    savePresetDialog = new SxNamingDialog ("PresetSaveDialog", this, "Save Preset");
}

void GenericAppComponent::showSaveLayersPresetDialog()
{
    if (savePresetDialog != nullptr)
        return;

    // The component name matters: nameEntered compares it to tell a layer preset from an ordinary
    // one.
    savePresetDialog = new SxNamingDialog ("PresetLayersSaveDialog", this, "Save selected Layer(s) as Preset");
}

// Takes the answer only from the dialog now open; a null or stale dialog, or an empty name, is
// ignored. A free name is saved at once, a taken one only after the user agrees.
void GenericAppComponent::nameEntered (const juce::String& name, SxNamingDialog* dialog)
{
    if (dialog == nullptr || dialog != savePresetDialog.getComponent() || name.isEmpty())
        return;

    // Kept in a member because the answer to the replace question arrives later, when the dialog
    // may no longer be there to ask.
    savePresetIsLayers = dialog->getName() == "PresetLayersSaveDialog";

    const auto folder = getPresetSaveFolder();
    auto existing = folder.getChildFile (name + (savePresetIsLayers ? ".prel" : ".pre"));

    // An ordinary save also looks for the .prel of the same name, because savePreset deletes it.
    // Saving Warm as .pre while only Warm.prel exists therefore asks first.
    if (! savePresetIsLayers && ! existing.existsAsFile())
        existing = folder.getChildFile (name + ".prel");

    if (! existing.existsAsFile())
    {
        savePresetNow (name, savePresetIsLayers);
        return;
    }

    if (document != nullptr)
        document->setMouseCursor (juce::MouseCursor::NormalCursor);

    // The box returns at once and answers through the callback. The name is captured by value and
    // the component through a safe pointer, since either could be gone by then.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Replace Preset?", "You already have a preset named \"" + name + "\". Would you like to replace it?", {}, {}, this, juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<GenericAppComponent> (this), name] (int result)
                                                                                                                                                                                                                                     {
                                                                                 if (safe != nullptr)
                                                                                     safe->replacePresetAnswered (result, name); }));
}

void GenericAppComponent::replacePresetAnswered (int result, const juce::String& name)
{
    // The box reports 0 for Cancel and 1 for OK.
    if (result != 0)
        savePresetNow (name, savePresetIsLayers);
}

void GenericAppComponent::savePresetNow (const juce::String& name, bool layers)
{
    // This product saves on the message thread in every mode: a save takes a few
    // milliseconds, so no busy window is shown for it.
    savePreset (name, layers);
}

// The pointer is borrowed, not owned. Null means there is no picture yet, and savePreset then
// writes the preset with an empty thumbnail.
const SxImageRgbaBytes* GenericAppComponent::getPictureForPresetThumbnail() const
{
    // The composite the user looks at; before the first render, the photo.
    if (compositeImage != nullptr && ! compositeImage->isEmpty())
        return compositeImage;

    return previewImage != nullptr && ! previewImage->isEmpty() ? previewImage : nullptr;
}

// Collects the settings in a property set, writes them with a thumbnail to one file, then drops
// the cached preview of that file. The thumbnail renderer is stopped first and started again by
// timer at the end, also when the name was unusable and nothing was written.
void GenericAppComponent::savePreset (const juce::String& name, bool layers)
{
    stopPresetPreviewThread();

    const auto folder = getPresetSaveFolder();
    const auto target = folder.getChildFile (name + (layers ? ".prel" : ".pre"));

    if (isUsablePresetName (name) && layerManager != nullptr)
    {
        SxPropertySet set;
        const LayerSaveOptions options;

        // A layer preset takes what the manager's savePreset gives; an ordinary one takes the
        // whole stack in layer stack mode and just the effect layer otherwise.
        if (layers)
            layerManager->savePreset (set);
        else if (isLayerStackMode())
            layerManager->saveToPropertySet (set, &options);
        else if (auto* effect = layerManager->getEffectLayer())
            effect->saveToPropertySet (set, &options);

        // A name belongs to one file per folder, so saving Warm.pre removes Warm.prel and the
        // other way round.
        folder.getChildFile (name + (layers ? ".pre" : ".prel")).deleteFile();
        folder.createDirectory();

        juce::MemoryBlock thumbnail;

        if (auto* picture = getPictureForPresetThumbnail())
            thumbnail = encodePresetThumbnail (*picture);

        if (writeVer3PresetFile (target, set, thumbnail))
        {
            // The new file carries its own picture; a built-in side picture would hide it.
            folder.getChildFile (name + ".jpg").deleteFile();
        }
        else
        {
            new SxAlertComponent ("PresetSaveFailed", "Preset Not Saved", "The preset \"" + name + "\" could not be written to " + folder.getFullPathName() + ". Check that the folder exists and the disk has room.", nullptr);
        }

        startTimer (presetBrowserReloadTimerId, 400);
    }

    if (auto* browser = presetBrowser.getComponent(); browser != nullptr && browser->presetImageList != nullptr)
    {
        auto& previews = browser->presetImageList->renderedPreviews;
        // Without its entry here the file is no longer passed to the next renderer as already
        // rendered, so the strip does not keep the picture of the replaced preset.
        previews.erase (std::remove_if (previews.begin(), previews.end(), [&target] (const auto& preview)
                                        { return preview != nullptr && preview->file == target; }),
                        previews.end());
    }

    // Later than the 400 ms rebuild of the strip, so the renderer starts from the list that
    // includes the new file.
    startTimer (presetThumbnailTimerId, 2000);
}

//==============================================================================
// Built-in presets, the data wipe and the default settings
void GenericAppComponent::reinstallBuiltInPresets()
{
    installBuiltInPresets (true);

    if (auto* browser = presetBrowser.getComponent())
        browser->buildUI();
}

void GenericAppComponent::clearApplicationDataFolder()
{
    clearDataFolderContents (getProductFolder());
}

// Stores the current settings as XML under startupLayerSettings in the user settings of
// defaultLayerSettings, and does nothing without that object or a layer manager. The confirmation
// follows by timer.
void GenericAppComponent::saveStartupLayerSettings()
{
    stopPresetPreviewThread();

    if (layerManager == nullptr || defaultLayerSettings == nullptr)
        return;

    SxPropertySet set;
    const LayerSaveOptions options;

    if (isLayerStackMode())
        layerManager->saveToPropertySet (set, &options);
    else if (auto* effect = layerManager->getEffectLayer())
        effect->saveToPropertySet (set, &options);

    if (auto xml = set.createPlistXml())
    {
        if (auto* defaults = defaultLayerSettings->getUserSettings())
        {
            defaults->setValue ("startupLayerSettings", xml->toString());
            // Written to disk now rather than at some later save, so the defaults do not depend on
            // how the program ends.
            defaults->saveIfNeeded();
        }
    }

    // Removes the same key from the component's own settings, which leaves the copy in
    // defaultLayerSettings as the one of the two.
    if (auto* user = getUserSettings())
        user->removeValue ("startupLayerSettings");

    startTimer (defaultSettingsMessageTimerId, 200);
}

//==============================================================================
// The strip's reports
void GenericAppComponent::presetListChanged()
{
    // The running renderer was given its file list when it was created, so a changed list needs a
    // new one. Starting the timer again restarts its delay, so quick successive changes lead to
    // one start.
    stopPresetPreviewThread();
    startTimer (presetThumbnailTimerId, 1000);
}

void GenericAppComponent::effectSegmentSelected (int index)
{
    stopPresetPreviewThread();
    selectEffect (index, true);
    saveUndoState();
    startTimer (presetThumbnailTimerId, 2000);
}

//==============================================================================
// Timers
bool GenericAppComponent::handlePresetTimer (int timerId)
{
    // Returns true for the timers handled here and false for others, so the caller can tell
    // whether the id still needs handling.
    switch (timerId)
    {
        case pendingPresetTimerId:
            loadCurrentPreset();
            return true;

        case savePresetDialogBoundsTimerId:
            if (auto* dialog = savePresetDialog.getComponent())
                dialog->setBounds ("(parent.width / 2) - (width / 2), 5, left+600, top+200");

            return true;

        case presetBrowserReloadTimerId:
            if (auto* browser = presetBrowser.getComponent())
                browser->buildUI();

            return true;

        case showSavePresetDialogTimerId:
            showSavePresetDialog();
            return true;

        case showSaveLayersPresetDialogTimerId:
            showSaveLayersPresetDialog();
            return true;

        case presetThumbnailTimerId:
            startPresetThumbnailRenderer();
            return true;

        case defaultSettingsMessageTimerId:
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Default Settings", "Your current layers and effects have been saved as a default setting. The next time you open an image these settings will be applied automatically", {}, this);
            return true;

        default:
            return false;
    }
}

//==============================================================================
// The preset-thumbnail renderer
std::unique_ptr<Layer> GenericAppComponent::createPresetPreviewBaseLayer (SxImageRgbaBytes* picture)
{
    // A fresh layer around the given picture, so the base layer in the document's own stack is not
    // touched.
    auto base = std::make_unique<StaticImageLayer>();
    base->image = picture;
    return base;
}

void GenericAppComponent::startPresetThumbnailRenderer()
{
    if (! rendersPresetThumbnails())
        return;

    // Not ready while there is no photo, the controls are disabled or a render is busy. The start
    // then tries again every 100 ms until all of these have cleared.
    if (previewImage == nullptr || previewImage->isEmpty() || ! controlsEnabled || renderBusy)
    {
        startTimer (presetThumbnailTimerId, 100);
        return;
    }

    stopPresetPreviewThread();

    auto* browser = presetBrowser.getComponent();
    auto* list = browser != nullptr ? browser->presetImageList : nullptr;

    // No retry here: without a strip there is nothing to render for, and presetListChanged sets
    // the timer again once a list reports.
    if (list == nullptr)
        return;

    // Gathers the files that already have a preview, so the renderer can tell them from those
    // still to do.
    juce::Array<juce::File> rendered;

    for (const auto& preview : list->renderedPreviews)
        if (preview != nullptr)
            rendered.add (preview->file);

    presetPreviewThread = std::make_unique<PresetPreviewRenderer> (*this, list->listPresetFiles(), rendered, *previewImage);
    presetPreviewThread->start();
}

void GenericAppComponent::stopPresetPreviewThread()
{
    // Destroying the renderer is what stops it, and with none running this does nothing. Code that
    // replaces the photo, switches the effect or writes presets calls it first.
    presetPreviewThread.reset();
}

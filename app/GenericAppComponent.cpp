#include "app/GenericAppComponent.h"
#include "app/presets/BuiltInPresetInstall.h"

#include "app/GenericAppDocument.h"
#include "app/SxAppIcon.h"
#include "app/SxSettingsWriter.h"
#include "app/SxStartupTrace.h"
#include "app/activity/ThreadedActivityWindow.h"
#include "extras/wizards/SxInfoWizardController.h"
#include "app/crop/CropController.h"
#include "app/presets/AppPresetBrowserHost.h"
#include "app/presets/PresetPreviewRenderer.h"
#include "app/preview/RenderThread.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayerManager.h"
#include "effects/layers/SxLayerRegistry.h"
#include "effects/layers/SxTool.h"
#include "effects/tools/SxPanTool.h"
#include "extras/colour/SxPaletteServices.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "widgets/base/SxFocusKeeper.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/indicators/SxActivityContainer.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/tabs/SxTabBars.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

GenericAppComponent* getAppComponent() noexcept
{
    return dynamic_cast<GenericAppComponent*> (getAppComponentAccess());
}

GenericAppComponent::GenericAppComponent()
    : layerManager (std::make_unique<LayerManager>()), lookAndFeel (std::make_unique<SxMainLookAndFeel>())
{
    setAppComponentAccess (this);
    initialiseCommands();
    installColourPaletteServices();
    setLayerAppServices (this);
    layerManager->callback = this;
    presetBrowserHost = std::make_unique<AppPresetBrowserHost> (*this);
    setPresetBrowserHost (presetBrowserHost.get());
    setLookAndFeel (lookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
}

GenericAppComponent::~GenericAppComponent()
{
    // Children going from here on must not pull the focus back to a half-destroyed component.
    focusKeeper.reset();

    // A derived destructor stopped them already; this covers a component of this class.
    stopWorkers();

    // From here on nobody may reach the component through the global.
    if (getAppComponentAccess() == this)
        setAppComponentAccess (nullptr);

    if (getLayerAppServices() == this)
        setLayerAppServices (nullptr);

    attachPresetBrowser (nullptr);
    presetBrowserHost.reset();

    // The effect's pages leave the tab controller before their layer deletes them.
    if (mainTabController != nullptr)
        mainTabController->clearPages();

    // The layers (and their tools) go first, while the picture view still exists.
    setCurrentTool ((SxTool*) nullptr);
    layerManager.reset();
    shownToolPanel.reset(); // its tools went with their layer

    hideActivityOverlay();

    // An open crop panel may sit outside its box (Escape detaches it): it goes by itself.
    delete cropController;
    cropController = nullptr;
    hideRandomizeHintGlow();

    effectGroups.clear();
    workingEffects.clear();

    for (auto& prototype : effectPrototypes)
        unregisterLayerPrototype (prototype.get());

    effectPrototypes.clear();

    animator.cancelAllAnimations (false);
    linkedAnimator.cancelAllAnimations (false);
    tooltipWindow.reset();
    deleteAllChildren();
    releaseCommands();
    mainTabController = nullptr;
    tabSegmentController = nullptr;
    effectTitleLabel = nullptr;
    topBar = topBarShadow = subToolBar = subToolInside = nullptr;
    hidePanelArrow = showPanelArrow = nullptr;
    randomizeHintGlows.clear();
    unplacedControls.clear();
    tools.clear(); // the pan tool was a child
    panTool = nullptr;
    document = nullptr;
    effectControlComponent = nullptr;
    previewImage = originalImage = compositeImage = nullptr;
    ownedPreview.reset();
    ownedOriginal.reset();

    // Every user lets go of the look-and-feel before it dies: the desktop default first.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

void GenericAppComponent::stopWorkers()
{
    workersStopped = true;

    // A job whose modal loop runs below this call (the window closed during a save): its
    // work stops, its worker is joined and its overlay leaves the view.
    const auto jobs = activityJobs;
    activityJobs.clear();

    for (auto* job : jobs)
        job->abandon();

    // The preset install and the thumbnail renderer read the effects.
    waitForBuiltInPresetInstall();
    stopPresetPreviewThread();

    // The preview render ends before anything it reads goes; the actions that waited for
    // it are dropped.
    if (runningRenderThread != nullptr)
    {
        runningRenderThread->cancel();
        runningRenderThread->join();
        runningRenderThread.reset();
    }

    rendering = false;
    deferredActions.clear();
}

void GenericAppComponent::activityJobStarted (ThreadedActivityWindow* job)
{
    if (job != nullptr && std::find (activityJobs.begin(), activityJobs.end(), job) == activityJobs.end())
        activityJobs.push_back (job);
}

void GenericAppComponent::activityJobEnded (ThreadedActivityWindow* job)
{
    activityJobs.erase (std::remove (activityJobs.begin(), activityJobs.end(), job), activityJobs.end());
}

juce::String GenericAppComponent::getProductName()
{
    return "Orlo Framework";
}

juce::String GenericAppComponent::getShortName()
{
    return getProductName();
}

void GenericAppComponent::initialise()
{
    if (! suppressesHostDetection() && detectsHost())
        hostKind = detectHostKind();

    setProductFolderName (getProductName());
    const auto folder = getProductFolder();
    folder.createDirectory();

    juce::PropertiesFile::Options options;
    options.applicationName = getProductName();
    options.filenameSuffix = "plist";
    options.folderName = folder.getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = -1; // the writer below saves 3000 ms after a change
    options.commonToAllUsers = false;
    settingsWriter.reset();
    settings = std::make_unique<juce::ApplicationProperties>();
    settings->setStorageParameters (options);

    auto layerOptions = options;
    layerOptions.millisecondsBeforeSaving = 3000;
    layerOptions.applicationName = getProductName() + "_DefaultLayerSettings";
    layerOptions.storageFormat = juce::PropertiesFile::storeAsBinary;
    defaultLayerSettings = std::make_unique<juce::ApplicationProperties>();
    defaultLayerSettings->setStorageParameters (layerOptions);

    // There is no machine-wide settings file here: JUCE would open the user file a second
    // time as the "common" one and answer a removed key with the value it had at start-up.
    for (auto* properties : { settings.get(), defaultLayerSettings.get() })
        if (auto* user = properties->getUserSettings())
            user->setFallbackPropertySet (nullptr);

    if (auto* user = getUserSettings())
    {
        settingsWriter = std::make_unique<SxSettingsWriter> (*user, 3000);

        // An empty stored value reads as false (the settings panel stores it so).
        useImageLocation = user->getBoolValue ("useImageLocation", true);
        // Outside data: a negative or garbled version counts as no earlier run.
        lastVersionNumber = juce::jmax (0, user->getIntValue ("lastVersionNumber", 0));
        currentVersionNumber = currentProductVersionNumber;
        user->setValue ("lastVersionNumber", currentVersionNumber);
    }
    else
    {
        currentVersionNumber = currentProductVersionNumber;
    }

    if (effectGroups.empty())
        registerEffects();

    SxStartupTrace::mark ("effects registered");

    // A batch run shows nothing: no picture view.
    if (document == nullptr && ! batchMode)
    {
        document = new GenericAppDocument();
        addAndMakeVisible (document);
        document->tool = currentTool;
        document->setBounds ("30, 34, left+parent.width - 300, top+parent.height - 150");
    }

    // A batch run keeps no colour history and installs no presets: it renders with random
    // settings and ends.
    if (! batchMode)
    {
        loadFromSettings();
        SxStartupTrace::mark ("settings read");

        if (getDataResetVersion() != -1 && lastVersionNumber < getDataResetVersion())
            clearApplicationDataFolder();

        const int reinstallVersion = getPresetReinstallVersion();
        startBuiltInPresetInstall (reinstallVersion != -1 && lastVersionNumber < reinstallVersion && lastVersionNumber < currentVersionNumber);
        SxStartupTrace::mark ("preset install started");
    }

    prepareHandOffPaths();
    openHandOffSession();
}

void GenericAppComponent::installBuiltInPresets (bool force)
{
    waitForBuiltInPresetInstall(); // one writer at a time

    if (isLayerStackMode())
    {
        installBuiltInPresetsInLayerMode (force);
        return;
    }

    std::function<void (const EffectGroup&)> installGroup = [&] (const EffectGroup& group)
    {
        for (auto* effect : group.effects)
            if (effect != nullptr && (force || ! effect->hasEffectPresets()))
                effect->installDefaultPresets();

        for (const auto& sub : group.subGroups)
            installGroup (sub);
    };

    for (const auto& group : effectGroups)
        installGroup (group);
}

Layer* GenericAppComponent::addEffect (std::unique_ptr<Layer> prototype)
{
    if (prototype == nullptr)
        return nullptr;

    auto working = prototype->createInstance();
    registerLayerPrototype (prototype.get());
    effectPrototypes.push_back (std::move (prototype));

    if (working == nullptr)
        return nullptr;

    auto& group = getCurrentEffectGroup();
    auto* instance = working.get();

    if (juce::isPositiveAndBelow (currentSubGroupIndex, (int) group.subGroups.size()))
        group.subGroups[(size_t) currentSubGroupIndex].effects.push_back (instance);
    else
        group.effects.push_back (instance);

    workingEffects.push_back (std::move (working));
    return instance;
}

juce::String GenericAppComponent::getCurrentEffectGroupName() const
{
    return juce::isPositiveAndBelow (currentGroupIndex, (int) effectGroups.size()) ? effectGroups[(size_t) currentGroupIndex].name : juce::String();
}

juce::Image GenericAppComponent::getCurrentEffectGroupIcon() const
{
    return juce::isPositiveAndBelow (currentGroupIndex, (int) effectGroups.size()) ? effectGroups[(size_t) currentGroupIndex].icon : juce::Image();
}

int GenericAppComponent::getMaximumImageSize()
{
    return 2 * getMaxTextureSize();
}

void GenericAppComponent::restorePanelState()
{
    // A batch run has no screen to finish: it renders, saves and ends.
    if (batchMode)
    {
        batchRunning = true;
        runBatchRender();
        batchRunning = false;

        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->quit();

        return;
    }

    setWantsKeyboardFocus (true);

    if (isShowing())
    {
        grabKeyboardFocus();

        if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
            window->toFront (true);
    }

    // The preset strip and the effect panel come with the main screen; what is remembered
    // here is read so they can slide in when they exist.
    if (auto* user = getUserSettings())
    {
        presetBrowserShouldOpen = user->getBoolValue ("PresetManagerOpened", true);
        effectPanelShouldOpen = user->getBoolValue ("effectControlComponentOpened", true);
    }

    // The panels slide in as the Tab key would open them.
    if (presetBrowserShouldOpen && presetBrowser != nullptr)
        presetBrowser->showBrowser();

    if (effectPanelShouldOpen)
        showEffectPanel();

    startHostSession();
    startTimer (notifyTimerId, isHost (1) ? 10000 : 3000);

    if (auto* user = getUserSettings())
        lastNotifyValue = user->getIntValue ("lastNotifyValue", 0);

    startNotificationCheck();
}

void GenericAppComponent::timerCallback (int timerId)
{
    stopTimer (timerId);

    // A timed step may touch the stack or the images: it waits for a running render.
    // A pending preset load is dropped instead (it checks for a render itself).
    if (isRenderRunning() && timerId != pendingPresetTimerId)
    {
        runWhenRenderIdle ([this, timerId]
                           { timerCallback (timerId); });
        return;
    }

    if (handlePresetTimer (timerId) || handleScreenTimer (timerId))
        return;

    if (timerId == loadHostDataTimerId)
    {
        loadHostData();
        return;
    }

    if (timerId == photosPresetTimerId)
    {
        applyPhotosHostPreset();
        return;
    }

    if (timerId == refitAfterOpenTimerId && document != nullptr)
        document->fitInWindow (false);
}

bool GenericAppComponent::confirmQuit()
{
    quitRequested = true;

    // Once the picture went back, the host expects the program to end: nothing to ask.
    if (isPluginMode())
        return handedBackToHost || confirmPluginQuit();

    getProductFolder().getChildFile (workingCopyFileName).deleteFile();
    return true;
}

bool GenericAppComponent::shouldShowActivityOverlay()
{
    if (suppressOverlayOnce)
    {
        suppressOverlayOnce = false;
        return false;
    }

    return true;
}

void GenericAppComponent::showActivityOverlay (const juce::String& message, bool spinning, bool attach)
{
    if (activityOverlay == nullptr)
    {
        activityOverlay = std::make_unique<SxActivityContainer>();

        // A detached overlay stays out of sight and shows no message.
        if (! attach || document == nullptr)
            return;

        document->addAndMakeVisible (activityOverlay.get());
        activityOverlay->toFront (false);
    }
    else if (! attach)
    {
        return;
    }

    if (activityOverlay->getParentComponent() != nullptr)
        activityOverlay->setCentreRelative (0.5f, 0.5f);

    activityOverlay->setMessage (message);
    activityOverlay->setSpinnerStyle (! spinning);

    if (spinning)
        activityOverlay->startSpinner();
    else
        activityOverlay->stopSpinner();
}

void GenericAppComponent::hideActivityOverlay()
{
    if (activityOverlay == nullptr)
        return;

    if (auto* parent = activityOverlay->getParentComponent())
        parent->removeChildComponent (activityOverlay.get());

    activityOverlay.reset();
}

std::unique_ptr<SxPropertySet> GenericAppComponent::loadPropertySetFromXmlFile (const juce::File& file)
{
    auto set = std::make_unique<SxPropertySet>();

    if (auto xml = juce::parseXML (file))
        set->restoreFromPlistXml (*xml);

    return set;
}

juce::StringArray GenericAppComponent::loadFileLinesUnlessXml (const juce::File& file)
{
    if (juce::parseXML (file) != nullptr)
        return {};

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear();

    return lines;
}

void GenericAppComponent::requestRender()
{
    if (offersManualRendering() && usesSubToolBar())
        if (auto* user = getUserSettings(); user != nullptr && user->getBoolValue ("manualRedraw", false))
            return;

    renderLayers (false, nullptr);
}

juce::Component* GenericAppComponent::getEffectControlComponent()
{
    return effectControlComponent;
}

SxAppDocumentAccess* GenericAppComponent::getDocumentAccess()
{
    return document;
}

juce::PropertiesFile* GenericAppComponent::getUserSettings()
{
    return settings != nullptr ? settings->getUserSettings() : nullptr;
}

void GenericAppComponent::saveUserSettings()
{
    if (settingsWriter != nullptr)
        settingsWriter->save();
    else
        SxAppComponentAccess::saveUserSettings();
}

void GenericAppComponent::beginModalActivity (juce::Component* component, int mode)
{
    alertSoundAllowed = mode != 0;

    if (component != nullptr)
        component->enterModalState (false, nullptr, false);

    disableControls();
}

void GenericAppComponent::endModalActivity (juce::Component* component)
{
    if (component != nullptr && component->isCurrentlyModal (false))
        component->exitModalState (1);

    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        alertSoundAllowed = false;
        return;
    }

    alertSoundAllowed = true;
    enableControls();
}

void GenericAppComponent::addModalControlledComponent (juce::Component* control)
{
    if (control != nullptr)
        modalControlled.emplace_back (control);
}

void GenericAppComponent::enableControls()
{
    // Without a photo the editing controls have nothing to act on.
    if (previewImage == nullptr || exclusiveMode)
        return;

    controlsEnabled = true;

    for (auto& control : modalControlled)
        if (control != nullptr)
            control->setEnabled (true);

    refreshUndoControls(); // only with a step to take
    menuItemsChanged(); // the menu items follow the controls
}

void GenericAppComponent::disableControls()
{
    controlsEnabled = false;
    auto& modal = *juce::ModalComponentManager::getInstance();

    // A panel that holds a modal component (a slide-in over the effect panel) stays
    // enabled: disabling it would disable the modal component's own controls.
    const auto holdsModal = [&modal] (juce::Component& control)
    {
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (control.isParentOf (modal.getModalComponent (i)))
                return true;

        return false;
    };

    for (auto& control : modalControlled)
        if (control != nullptr && ! holdsModal (*control))
            control->setEnabled (false);

    menuItemsChanged();
}

void GenericAppComponent::requestQuit()
{
    quitRequested = true;

    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void GenericAppComponent::setDocumentImage (SxImageRgbaBytes* image)
{
    if (document != nullptr)
        document->setImage (image);
}

void GenericAppComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (120, 120, 120));
}

void GenericAppComponent::resized()
{
}

//==============================================================================
namespace
{
/** A job of the layers run under the busy overlay. */
class BusyFunctionJob : public ThreadedActivityWindow
{
public:
    BusyFunctionJob (const juce::String& message, int stopTimeoutMs, const std::function<void()>& work)
        : ThreadedActivityWindow (message, stopTimeoutMs), job (work) {}

    // run reads job, a member of this class: the worker ends before it goes.
    ~BusyFunctionJob() override { waitUntilFinished(); }

    void run() override { job(); }

private:
    const std::function<void()>& job;
};
} // namespace

void GenericAppComponent::runBusyJob (const juce::String& message, int stopTimeoutMs, int priority, const std::function<void()>& job)
{
    BusyFunctionJob activity (message, stopTimeoutMs, job);
    activity.runThread (priority);
}

void GenericAppComponent::showTipsWizard (const std::vector<juce::Image>& pages, const juce::String& name, bool force, const juce::String& title, juce::Point<float> size)
{
    SxInfoWizardController::show (pages, name, force, title, size, false);
}

void GenericAppComponent::forgetTool (SxTool* tool)
{
    if (tool == nullptr)
        return;

    if (currentTool == tool)
        currentTool = nullptr;

    if (panTool == tool)
        panTool = nullptr;

    if (document != nullptr && document->tool == tool)
        document->tool = nullptr;
}

void GenericAppComponent::repaintDocument()
{
    if (document != nullptr)
        document->repaint();
}

void GenericAppComponent::setCurrentTool (SxTool* tool)
{
    if (tool == currentTool)
        return;

    if (tool != nullptr && layerManager != nullptr)
        if (auto* selectedLayer = layerManager->getSelectedLayer(); selectedLayer != nullptr && ! selectedLayer->canUseTool (tool))
            return;

    if (currentTool != nullptr)
        currentTool->setSelected (false);

    if (document != nullptr)
        document->tool = nullptr;

    currentTool = tool;

    if (tool != nullptr)
    {
        tool->document = document;

        if (document != nullptr)
            document->tool = tool;

        tool->setSelected (true);
    }
    else if (document != nullptr)
    {
        document->setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    repaintDocument();
}

void GenericAppComponent::setCurrentTool (SxToolAccess* tool)
{
    auto* canvasTool = dynamic_cast<SxTool*> (tool);

    if (tool == nullptr || canvasTool != nullptr)
        setCurrentTool (canvasTool);
}

std::vector<SxToolAccess*> GenericAppComponent::getApplicationTools()
{
    return { tools.begin(), tools.end() };
}

SxToolAccess* GenericAppComponent::getApplicationPanTool()
{
    return panTool;
}

void GenericAppComponent::controlChanged (juce::Component* control)
{
    if (control == nullptr || handleScreenControl (control))
        return;

    const auto name = control->getName();

    if (name == "savePreferenceDoneButton" || name == "cancelPreferenceButton")
        closePreferences();
}

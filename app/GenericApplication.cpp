#include "app/GenericApplication.h"

#include "app/GenericAppComponent.h"
#include "app/OrloMainWindow.h"
#include "app/SxAppIcon.h"
#include "app/SxCommandLine.h"
#include "app/SxFontScan.h"
#include "app/SxPhotoFile.h"
#include "app/SxStartupTrace.h"
#include "core/base/SxRandom.h"
#include "core/resources/SxResourceArchive.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/renders/GPURenders.h"
#include "guilib/GuiLibraryHooks.h"
#include "platform/SxSingleInstance.h"
#include "resources/SxFunStuffCatalogue.h"
#include "resources/SxUiCatalogue.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include <cstdlib>

namespace
{
GenericApplication* applicationInstance = nullptr;

/** Finishes the first screen once the message loop runs. */
struct InitializeCompleteMessage : juce::CallbackMessage
{
    void messageCallback() override
    {
        if (auto* component = getAppComponent())
            component->restorePanelState();
    }
};
} // namespace

GenericApplication* getGenericApplication() noexcept
{
    return applicationInstance;
}

GenericApplication::GenericApplication()
{
    applicationInstance = this;
}

GenericApplication::~GenericApplication()
{
    stopTimer();
    instanceListener.reset();
    mainWindow.reset();
    offscreenComponent.reset();
    mainComponent = nullptr;

    if (applicationInstance == this)
        applicationInstance = nullptr;
}

bool GenericApplication::initialiseApp()
{
    const auto arguments = getCommandLineParameterArray();

    if (isBatchCommandLine (arguments))
    {
        // A batch run shows nothing: it reaches no X server, not even one that runs (unset,
        // $DISPLAY makes the GUI library try ":0" when it first looks at the desktop). No
        // other thread runs yet.
        ::setenv ("DISPLAY", ":59999", 1);

        // The photo decodes while the program starts.
        const auto request = parseStartupCommandLine (arguments);
        startPhotoReadAhead (resolveCommandLinePath (request.batchInputPath));
    }
    else
    {
        const auto socketFile = SxSingleInstance::getDefaultSocketFile (getApplicationName());
        const auto handedOver = makeArgumentPathsAbsolute (arguments, juce::File::getCurrentWorkingDirectory());
        const auto result = SxSingleInstance::claimOrHandOver (
            socketFile, handedOver, [this] (const juce::StringArray& received)
            { secondStartArrived (received); },
            instanceListener);

        if (result == SxSingleInstance::StartResult::handedOver)
        {
            setApplicationReturnValue (0);
            return false;
        }
    }

    return juce::JUCEApplicationBase::initialiseApp();
}

void GenericApplication::initialise (const juce::String& text)
{
    SxStartupTrace::mark ("initialise");
    commandLine = text;
    commandLineArguments = getCommandLineParameterArray();

    if (isBatchCommandLine (commandLineArguments))
    {
        initialiseBatchRun();
        return;
    }

    // The program's settings of the GUI library (file-chooser lists, version text, the
    // repaint under closed menus) before any window or dialog exists.
    installGuiLibraryHooks();

    // JUCE's scan of the installed fonts runs while the display opens; the window waits
    // for it before its first component is made.
    SxFontScan::startInBackground();

    // The compiled-in images (the icon among them) before anything may look one up; the
    // icon then decodes on a worker while the display opens.
    installUiCatalogue();
    initFunStuffImageCatalogue();
    prepareApplicationIconInBackground();

    // The effects read options from the resource archive as they are registered: its index
    // is read on a worker meanwhile. Its path is found now, before the GL worker's driver
    // load holds the dynamic loader's lock that finding the executable needs.
    startReadingResourceArchiveIndex();
    SxStartupTrace::mark ("catalogue installed");

    // Scripted runs repeat exactly when they give a seed.
    seedAllRandomDrawsFromEnvironment();

    // Opens the X connection (JUCE loads the X libraries then) before the GL worker loads
    // its driver: the dynamic loader runs one load at a time.
    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::upright);

    SxStartupTrace::mark ("desktop opened");

    // The GL driver loads on a worker while the window is built; whoever needs the
    // texture limit first waits for it. With a working context the superpixel
    // segmentation's Lab step moves to the GPU.
    startReadingMaxTextureSize ([]
                                {
                                    SxStartupTrace::mark ("GL context made");

                                    if (gpuMaxTextureSize() > 0)
                                        installGpuLabStepForSegmentation();
                                });

    mainWindow.reset();
    mainWindow = std::make_unique<OrloMainWindow>();

    if (mainComponent != nullptr)
        mainWindow->setName (mainComponent->getProductName());

    SxStartupTrace::mark ("window made");
    handleStartupCommandLine (mainWindow.get(), commandLineArguments);
    (new InitializeCompleteMessage())->post();
    SxStartupTrace::mark ("initialise done");
}

void GenericApplication::initialiseBatchRun()
{
    // Only what reading, rendering and writing one photo needs: no window, icon, fonts,
    // tool tips or GL (the paper effects render on the CPU). The component lives
    // off-screen and JUCE's loop and timers run without X.
    installGuiLibraryHooks();
    startReadingResourceArchiveIndex();
    seedAllRandomDrawsFromEnvironment();

    offscreenComponent.reset (createMainComponent());
    mainComponent = offscreenComponent.get();

    // Known before the component's set-up, which then leaves out what only a screen uses.
    handleStartupCommandLine (nullptr, commandLineArguments);
    mainComponent->initialise();
    mainComponent->setSize (1024, 601);
    (new InitializeCompleteMessage())->post();
    SxStartupTrace::mark ("initialise done");
}

void GenericApplication::shutdown()
{
    // The start-up GL read (if a quick quit came first) ends before the program does.
    juce::ignoreUnused (getMaxTextureSize());
    stopTimer();
    instanceListener.reset();

    if (mainComponent != nullptr)
        mainComponent->stopPresetPreviewThread();

    waitForResourceArchiveIndexRead();
    discardPhotoReadAhead();

    // The icon's images would otherwise live on in a static past JUCE's own clean-up.
    releaseApplicationIcon();
}

GenericAppComponent* GenericApplication::createMainComponent()
{
    return mainComponent != nullptr ? mainComponent : new GenericAppComponent();
}

void GenericApplication::handleStartupCommandLine (OrloMainWindow*, const juce::StringArray& arguments)
{
    if (mainComponent == nullptr)
        return;

    const auto request = parseStartupCommandLine (arguments);

    if (request.batchMode)
    {
        mainComponent->batchMode = true;
        mainComponent->batchInputPath = request.batchInputPath;
        mainComponent->batchOutputPath = request.batchOutputPath;
    }
    else if (request.photo != juce::File())
    {
        mainComponent->openImage (request.photo, true);
    }
}

void GenericApplication::anotherInstanceStarted (const juce::String& text)
{
    juce::StringArray arguments;
    arguments.addTokens (text, true);
    arguments.removeEmptyStrings();
    secondStartArrived (arguments);
}

void GenericApplication::secondStartArrived (const juce::StringArray& arguments)
{
    receivedSecondStarts.add (arguments);
    pendingSecondStarts.push_back (arguments);
    openPendingSecondStarts();
}

bool GenericApplication::isRenderRunning() const
{
    return mainComponent != nullptr && (mainComponent->renderBusy || mainComponent->rendering || mainComponent->batchRunning);
}

bool GenericApplication::canOpenSecondStartNow() const
{
    return ! isRenderRunning() && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

void GenericApplication::openPendingSecondStarts()
{
    while (! pendingSecondStarts.empty())
    {
        if (! canOpenSecondStartNow())
        {
            startTimer (200);
            return;
        }

        const auto arguments = pendingSecondStarts.front();
        pendingSecondStarts.pop_front();
        openFileFromCommandLine (mainWindow.get(), arguments);
    }
}

void GenericApplication::openFileFromCommandLine (OrloMainWindow*, const juce::StringArray& arguments)
{
    if (mainComponent == nullptr)
        return;

    const auto request = parseSecondStartArguments (arguments, mainComponent->getProjectExtension());

    if (request.kind == SxSecondStartRequest::Kind::openProject)
        mainComponent->openProject (request.file);
    else if (request.kind == SxSecondStartRequest::Kind::openPhoto)
        mainComponent->openImage (request.file, true);
}

void GenericApplication::forwardOpenFiles (OrloMainWindow*, const std::vector<juce::String>& filePaths)
{
    if (mainComponent != nullptr)
        mainComponent->openFiles (std::vector<juce::String> (filePaths));
}

void GenericApplication::systemRequestedQuit()
{
    // A render or save finishes first; the quit is asked again once it has.
    if (isRenderRunning())
    {
        quitPending = true;
        startTimer (200);
        return;
    }

    quitPending = false;

    if (mainComponent == nullptr || mainComponent->confirmQuit())
        quit();
}

void GenericApplication::showBubbleMessage (juce::Component* target, juce::AttributedString text, float xOffset, float yOffset, int milliseconds)
{
    if (mainComponent == nullptr || target == nullptr)
        return;

    // Owned by the main component until its time is up; the bubble deletes itself then.
    auto* bubble = new juce::BubbleMessageComponent (150);

    if (mainWindow != nullptr)
        bubble->setLookAndFeel (&mainWindow->getLookAndFeel());

    mainComponent->addChildComponent (bubble);
    text.setColour (juce::Colours::white);
    const auto area = mainComponent->getLocalArea (target, target->getLocalBounds()).translated ((int) xOffset, (int) yOffset);
    bubble->showAt (area, text, milliseconds, true, true);
}

void GenericApplication::resumed()
{
    afterResumedHook();
    setSuspendedFlag (false);
}

void GenericApplication::afterUnhandledExceptionHook()
{
}

void GenericApplication::timerCallback()
{
    stopTimer();

    if (quitPending)
        systemRequestedQuit();

    openPendingSecondStarts();
}

#include "app/OrloMainWindow.h"

#include "app/GenericAppComponent.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"

namespace
{
bool windowStateRestored = false;
}

std::function<GenericAppComponent*()>& OrloMainWindow::mainComponentFactory()
{
    static std::function<GenericAppComponent*()> factory = []
    { return new GenericAppComponent(); };
    return factory;
}

juce::Point<int> OrloMainWindow::getContentSizeForDesktopWidth (int totalWidth)
{
    const int w0 = (int) ((double) totalWidth * 0.3);
    const int width = juce::jmax (1024, juce::jmin (1920, w0));
    const int height = juce::jmax (601, (int) ((double) w0 * 0.65));
    return { width, height };
}

OrloMainWindow::OrloMainWindow()
    : juce::DocumentWindow ("OrloMainWindow", juce::Colours::lightgrey, juce::DocumentWindow::allButtons, true)
{
    setResizable (true, false);
    setResizeLimits (1024, 660, 15000, 15000);
    setTitleBarHeight (22);

    mainComponent = mainComponentFactory()();
    mainComponent->initialise();
    mainComponent->buildUI();
    mainComponent->setUpTooltips();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::Rectangle<int> userArea;

    for (const auto& display : displays.displays)
        if (display.userArea.getWidth() > 0 && display.userArea.getHeight() > 0)
            userArea = userArea.isEmpty() ? display.userArea : userArea.getUnion (display.userArea);

    const auto size = getContentSizeForDesktopWidth (userArea.getWidth());
    mainComponent->setSize (size.x, size.y);
    setContentOwned (mainComponent, true);
    centreWithSize (getWidth(), getHeight());
    setMenuBar (mainComponent, 0);
    setLookAndFeel (&getMainWindowLookAndFeel());
    setUsingNativeTitleBar (true);

    if (auto* settings = mainComponent->getUserSettings())
    {
        const auto saved = settings->getValue ("windowSavedState", {});

        if (saved.isNotEmpty())
            restoreWindowStateFromString (saved);

        settings->setValue ("freshProject", true);
        windowStateRestored = true;
    }

    setVisible (true);
}

OrloMainWindow::~OrloMainWindow()
{
    stopTimer();
    setMenuBar (nullptr);
    clearContentComponent();
    mainComponent = nullptr;
    setLookAndFeel (nullptr);
}

void OrloMainWindow::recordWindowState (bool needsSettings)
{
    auto* app = getAppComponent();

    if (app == nullptr || ! windowStateRestored || (needsSettings && app->getUserSettings() == nullptr))
        return;

    pendingWindowState = getWindowStateAsString();
    windowStatePending = true;
    startTimer (10000);
}

void OrloMainWindow::moved()
{
    recordWindowState (true);
    juce::ResizableWindow::moved();
}

void OrloMainWindow::resized()
{
    recordWindowState (false);
    juce::DocumentWindow::resized();
}

void OrloMainWindow::closeButtonPressed()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void OrloMainWindow::timerCallback()
{
    if (! windowStatePending || mainComponent == nullptr)
        return;

    if (auto* settings = mainComponent->getUserSettings())
    {
        settings->setValue ("windowSavedState", pendingWindowState);
        settings->saveIfNeeded();
        windowStatePending = false;
        stopTimer();
    }
}

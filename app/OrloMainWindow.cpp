#include "app/OrloMainWindow.h"

#include "app/GenericAppComponent.h"
#include "app/GenericApplication.h"
#include "app/SxAppIcon.h"
#include "app/SxFontScan.h"
#include "app/SxStartupTrace.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"

namespace
{
bool windowStateRestored = false;

// The window may be no larger than this (frame included); its smallest size is the one a
// first start gives it on the smallest desktop (getMinimumWindowSize).
constexpr int maximumSize = 15000;

/** The window's name, returned once the start-up's font scan has ended: the window's
    own construction is the first that may measure text.
*/
juce::String windowNameOnceFontsAreScanned()
{
    SxFontScan::waitUntilDone();
    return "OrloMainWindow";
}
} // namespace

std::function<GenericAppComponent*()>& OrloMainWindow::mainComponentFactory()
{
    static std::function<GenericAppComponent*()> factory = []() -> GenericAppComponent*
    {
        if (auto* application = getGenericApplication())
            return application->createMainComponent();

        return new GenericAppComponent();
    };
    return factory;
}

juce::Array<juce::Rectangle<int>> OrloMainWindow::getDesktopUserAreas()
{
    juce::Array<juce::Rectangle<int>> areas;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);

    return areas;
}

juce::Point<int> OrloMainWindow::getContentSizeForUserAreas (const juce::Array<juce::Rectangle<int>>& userAreas)
{
    juce::Rectangle<int> box;

    for (const auto& area : userAreas)
        if (area.getWidth() > 0 && area.getHeight() > 0)
            box = box.isEmpty() ? area : box.getUnion (area);

    return getContentSizeForDesktopWidth (box.getWidth());
}

bool OrloMainWindow::isRestorableWindowState (const juce::String& state, const juce::Array<juce::Rectangle<int>>& userAreas)
{
    juce::StringArray tokens;
    tokens.addTokens (state, false);
    tokens.removeEmptyStrings();
    const int first = tokens[0].startsWithIgnoreCase ("fs") ? 1 : 0;

    if (tokens.size() < first + 4)
        return false;

    for (int i = first; i < first + 4; ++i)
        if (! tokens[i].trimCharactersAtStart ("-").containsOnly ("0123456789") || tokens[i].length() > 7)
            return false;

    const juce::Rectangle<int> bounds (tokens[first].getIntValue(), tokens[first + 1].getIntValue(), tokens[first + 2].getIntValue(), tokens[first + 3].getIntValue());

    if (bounds.getWidth() < 100 || bounds.getHeight() < 100 || bounds.getWidth() > 15000 || bounds.getHeight() > 15000)
        return false;

    for (const auto& area : userAreas)
    {
        const auto shown = area.getIntersection (bounds);

        if (shown.getWidth() >= 32 && shown.getHeight() >= 32)
            return true;
    }

    return false;
}

juce::Point<int> OrloMainWindow::getContentSizeForDesktopWidth (int totalWidth)
{
    const int w0 = (int) ((double) totalWidth * 0.3);
    const int width = juce::jmax (1024, juce::jmin (1920, w0));
    const int height = juce::jmax (601, (int) ((double) w0 * 0.65));
    return { width, height };
}

OrloMainWindow::OrloMainWindow()
    : juce::DocumentWindow (windowNameOnceFontsAreScanned(), juce::Colours::lightgrey, juce::DocumentWindow::allButtons, true)
{
    setResizable (true, false);
    setTitleBarHeight (22);

    SxStartupTrace::mark ("window construction");
    mainComponent = mainComponentFactory()();
    SxStartupTrace::mark ("main component made");
    mainComponent->initialise();
    SxStartupTrace::mark ("main component initialised");
    mainComponent->buildUI();
    SxStartupTrace::mark ("main screen built");
    mainComponent->setUpTooltips();

    if (auto* application = getGenericApplication())
        application->mainComponent = mainComponent;

    // The title bar and the menu bar come first, so that the window fits the content
    // exactly: a first start shows the content at the size worked out for the desktop.
    setUsingNativeTitleBar (true);
    setMenuBar (mainComponent, 0);
    setLookAndFeel (&getMainWindowLookAndFeel());

    const auto userAreas = getDesktopUserAreas();
    const auto size = getContentSizeForUserAreas (userAreas);
    mainComponent->setSize (size.x, size.y);
    setContentOwned (mainComponent, true);
    centreWithSize (getWidth(), getHeight());
    applyResizeLimits();

    if (auto* settings = mainComponent->getUserSettings())
    {
        const auto saved = settings->getValue ("windowSavedState", {});

        if (saved.isNotEmpty() && isRestorableWindowState (saved, userAreas))
            restoreSavedWindowState (saved);

        settings->setValue ("freshProject", true);
        windowStateRestored = true;
    }

    setVisible (true);
    SxStartupTrace::mark ("window shown");
}

void OrloMainWindow::restoreSavedWindowState (const juce::String& state)
{
    // A saved state holds the window's own bounds, without the window manager's frame: it
    // comes back at exactly that size. The resize limits, which count the frame once it is
    // known, would enlarge it (and the first start's window is smaller than they are).
    auto* limits = getConstrainer();
    const auto smallest = getMinimumWindowSize();
    limits->setSizeLimits (1, 1, maximumSize, maximumSize);
    restoringWindowState = true;
    restoreWindowStateFromString (state);
    restoringWindowState = false;
    limits->setSizeLimits (smallest.x, smallest.y, maximumSize, maximumSize);
}

juce::Point<int> OrloMainWindow::getMinimumWindowSize()
{
    // The content's smallest size, as a desktop narrower than 3414 pixels gives it, with
    // the window's own border (the menu bar) and the window manager's frame once known: the
    // limits count the frame, the window manager is told them without it.
    const auto smallest = getContentSizeForDesktopWidth (0);
    const auto border = getContentComponentBorder();
    const auto frame = getPeer() != nullptr ? getPeer()->getFrameSize() : juce::BorderSize<int>();
    return { smallest.x + border.getLeftAndRight() + frame.getLeftAndRight(),
             smallest.y + border.getTopAndBottom() + frame.getTopAndBottom() };
}

void OrloMainWindow::applyResizeLimits()
{
    if (restoringWindowState)
        return;

    const auto smallest = getMinimumWindowSize();
    auto* limits = getConstrainer();

    if (limits != nullptr && limits->getMinimumWidth() == smallest.x && limits->getMinimumHeight() == smallest.y)
        return;

    setResizeLimits (smallest.x, smallest.y, maximumSize, maximumSize);
}

void OrloMainWindow::applyIcon (const juce::Image& icon)
{
    // The native title bar and the task bar take the icon from the peer. The X server is
    // sent its pixels whole, so it gets a 256-pixel copy rather than the 1024 original.
    if (icon.isValid())
    {
        setIcon (icon);

        if (auto* peer = getPeer())
            peer->setIcon (icon);

        windowIcon = icon;
    }

    SxStartupTrace::mark ("window icon set");
}

OrloMainWindow::~OrloMainWindow()
{
    stopTimer();

    // No worker may reach the component once its destruction starts.
    if (mainComponent != nullptr)
        mainComponent->stopWorkers();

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
    startTimer (windowStateSaveDelayMs);
}

void OrloMainWindow::moved()
{
    applyResizeLimits(); // the window manager's frame may have become known
    recordWindowState (true);
    juce::ResizableWindow::moved();
}

void OrloMainWindow::resized()
{
    applyResizeLimits();
    recordWindowState (false);
    juce::DocumentWindow::resized();
}

void OrloMainWindow::closeButtonPressed()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void OrloMainWindow::paintOverChildren (juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren (g);
    SxStartupTrace::markFirstPaint();

    // The icon follows the first picture: handing its pixels to the X server took tens of
    // milliseconds before it, and its decode worker may not have finished yet.
    if (! iconRequested)
    {
        iconRequested = true;
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OrloMainWindow> (this)]
                                         {
                                             if (safe != nullptr)
                                                 callWhenApplicationIconReady (256, [safe] (const juce::Image& icon)
                                                                               {
                                                                                   if (safe != nullptr)
                                                                                       safe->applyIcon (icon); }); });
    }
}

void OrloMainWindow::timerCallback()
{
    if (! windowStatePending || mainComponent == nullptr)
        return;

    if (auto* settings = mainComponent->getUserSettings())
    {
        settings->setValue ("windowSavedState", pendingWindowState);
        mainComponent->saveUserSettings();
        windowStatePending = false;
        stopTimer();
    }
}

/*
 * Runs a paged view with a bar of image tabs, fading captions for clicked tabs, and a tool strip
 * with an options panel. Pages and their buttons go in through addPage, then layoutTabs places the
 * buttons and selects the first. A click travels from the bar to the page controller, which
 * restyles the bar with notification off, swaps the pages and tells the layer and the page's
 * callback. The tool strip is separate: rebuildTools fills it from the application and the single
 * selected layer, borrowing buttons and panels that the tools own, so they are detached rather
 * than deleted.
 */
#include "widgets/tabs/SxTabBars.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"

#include <algorithm>

namespace
{
// For example, 0xff000080 becomes full red with alpha 128.
juce::Colour fromPacked (uint32_t c)
{
    // The kit's packed layout: red, green, blue in the high bytes, alpha lowest.
    return juce::Colour ((uint8_t) (c >> 24), (uint8_t) (c >> 16), (uint8_t) (c >> 8), (uint8_t) c);
}

void showImagesOf (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
{
    // The first false keeps the button's present size, so swapping pictures does not disturb the
    // layout; the final 0 lets transparent pixels take clicks too.
    button.setImages (false, true, true, normal, 1.0f, {}, over, 1.0f, {}, down, 1.0f, {}, 0.0f);
}
} // namespace

//==============================================================================
SxTabSegmentController::SxTabSegmentController()
    : SxComponent ({})
{
}

SxTabSegmentController::~SxTabSegmentController()
{
    for (auto* tab : tabs)
        delete tab;

    tabs.clear();
    selectedTab = nullptr;
    mainTabController = nullptr;
}

// From here on the bar deletes the button, in removeAllTabs or its destructor. The name given is
// the tab's index, which buttonClicked reads back, so the button must not be renamed afterwards.
void SxTabSegmentController::addTab (SxTabSegmentButton* button)
{
    if (button == nullptr)
        return;

    button->heldByTabBar = true;
    button->addListener (this);
    button->setName (juce::String ((int) tabs.size()));
    tabs.push_back (button);
}

// Works once per set of tabs: while tabContainer exists further calls do nothing, so a tab added
// later stays unplaced until removeAllTabs has cleared the bar.
void SxTabSegmentController::layoutTabs()
{
    if (tabs.empty() || tabContainer != nullptr)
        return;

    const int n = (int) tabs.size();
    const int w = tabs.front()->selectedImage.getWidth();
    // Each tab counts as half the first tab's selected image plus one spacing. Three tabs with 80
    // pixel images and spacing 10 give 3 * 40 + 3 * 10 = 150.
    const int total = n * (w / 2) + n * tabSpacing;

    tabContainer = new SxComponent ({});
    addChildComponent (tabContainer);

    if (centred)
        tabContainer->setBounds (juce::String::formatted ("(parent.width / 2) - (%d), 0, left + %d, top + parent.height", total / 2, total));
    else
        tabContainer->setBounds (juce::String::formatted ("0, 0, left + %d, top + parent.height", total));

    // Half a spacing goes before the first tab and the other half remains after the last. With 40
    // pixel buttons and spacing 10 the tabs start at 5, 55 and 105, ending at 145 of 150.
    int x = tabSpacing / 2;
    juce::Component* previous = nullptr;

    for (auto* tab : tabs)
    {
        if (previous != nullptr)
            x += previous->getWidth() + tabSpacing;

        tabContainer->addAndMakeVisible (tab);
        tab->setTopLeftPosition (x, (int) ((tabContainer->getHeight() - tab->getHeight()) * 0.5));
        previous = tab;
    }

    if (selectedTab == nullptr)
        selectedTab = tabs.front();

    // A single tab is hidden but still selected below, so that its page shows. This initial choice
    // is not stored in the layer.
    tabContainer->setVisible (n >= 2);
    selectTab (0, true, false);
}

// With notify set, the page controller is told and calls back here with notify off, which ends the
// exchange. An index outside the tabs changes nothing.
void SxTabSegmentController::selectTab (int index, bool notify, bool storeInLayer)
{
    if (! juce::isPositiveAndBelow (index, (int) tabs.size()))
        return;

    if (auto* old = dynamic_cast<SxTabSegmentButton*> (selectedTab))
    {
        showImagesOf (*old, old->normalImage, old->normalImage, old->downImage);
        old->setInterceptsMouseClicks (true, true);
    }

    auto* tab = tabs[(size_t) index];
    showImagesOf (*tab, tab->selectedImage, tab->selectedImage, tab->selectedImage);
    // The selected tab lets clicks through, so it cannot be clicked again until another selection
    // turns its clicks back on.
    tab->setInterceptsMouseClicks (false, false);
    selectedTab = tab;

    if (notify && mainTabController != nullptr)
        mainTabController->selectPage (index, storeInLayer);

    repaint();
}

void SxTabSegmentController::removeAllTabs()
{
    for (auto* tab : tabs)
        delete tab;

    tabs.clear();
    selectedTab = nullptr;

    if (tabContainer != nullptr)
    {
        tabContainer->removeAllChildren();
        delete tabContainer;
        // Clearing the pointer is what allows layoutTabs to build a new container.
        tabContainer = nullptr;
    }
}

void SxTabSegmentController::paint (juce::Graphics& g)
{
    g.fillAll (fromPacked (backgroundColor));

    if (selectedTab == nullptr || tabs.size() < 2 || tabContainer == nullptr)
        return;

    g.setColour (fromPacked (selectionColor));
    // The highlight reaches half a spacing past the tab on both sides. A 40 pixel tab at 55 with
    // spacing 10 is marked from 50 to 100 within the container, so neighbouring highlights would
    // meet without a gap.
    g.fillRect (tabContainer->getX() + selectedTab->getX() - tabSpacing / 2, 0, tabSpacing + selectedTab->getWidth(), tabContainer->getHeight());
}

void SxTabSegmentController::buttonClicked (juce::Button* button)
{
    if (mainTabController == nullptr || button == selectedTab)
        return;

    // A name that is no number reads as 0, the first tab.
    const int index = button->getName().getIntValue();

    // The caption hangs on a bubble inside the application container, so none is created without
    // an application component.
    if (auto* tab = dynamic_cast<SxTabSegmentButton*> (button); tab != nullptr && getAppComponentAccess() != nullptr)
    {
        auto* caption = new SxTabTextAnimationComponent(); // deletes itself once faded out
        caption->setMessage (tab->messageText);
        caption->positionAt (tab, -5);
        caption->showFor (300);
    }

    selectTab (index, true, true);
}

//==============================================================================
SxMainTabController::SxMainTabController()
    : SxComponent ({})
{
}

SxMainTabController::~SxMainTabController()
{
    stopTimer (0);
    pages.clear();
}

void SxMainTabController::timerCallback (int timerId)
{
    stopTimer (timerId);
}

void SxMainTabController::clearPages()
{
    // Detaches the pages without deleting them.
    removeAllChildren();
    pages.clear();

    if (tabBar != nullptr)
        tabBar->removeAllTabs();

    // Without this reset, selecting the same index in a new set of pages would count as no change
    // and leave the page transparent.
    selectedIndex = -1;
}

// A page's index is its place in pages, a tab's its place in the bar. They agree only while each
// page brings a button and tabBar is set beforehand; a page without a button shifts the tabs after
// it.
void SxMainTabController::addPage (SxMainTabComponent* page)
{
    if (page == nullptr)
        return;

    pages.push_back (page);
    addAndMakeVisible (page);
    page->setName (page->tabTitle);
    page->setBounds ("0, 0, parent.width, parent.height");
    // Pages lie on top of each other at full size and are switched by alpha, so a new one starts
    // transparent until selectPage shows it.
    page->setAlpha (0.0f);

    if (tabBar != nullptr && page->tabButton != nullptr)
        tabBar->addTab (page->tabButton);
}

void SxMainTabController::layoutTabs()
{
    if (tabBar != nullptr)
        tabBar->layoutTabs();
}

void SxMainTabController::selectPage (int index, bool storeInLayer)
{
    // Stored tab indices come from settings and presets: one that names no page selects
    // nothing.
    if (index == selectedIndex || ! juce::isPositiveAndBelow (index, (int) pages.size()))
        return;

    // Notification is off because the bar may be the caller; with it on, the two would call each
    // other again before selectedIndex changes.
    if (tabBar != nullptr)
        tabBar->selectTab (index, false, storeInLayer);

    if (juce::isPositiveAndBelow (selectedIndex, (int) pages.size()))
        pages[(size_t) selectedIndex]->setAlpha (0.0f);

    auto* page = pages[(size_t) index];
    page->setAlpha (1.0f);
    // Set before the layer and the callback are told, so that if either asks for this same index
    // again the call returns at once.
    selectedIndex = index;

    if (tabLayer != nullptr && storeInLayer)
        tabLayer->setSelectedTabIndex (index);

    if (page->mainTabCallback != nullptr)
        page->mainTabCallback->mainTabSelected (page);
}

// Selects by pointer; null or a page that was not added matches nothing and leaves the selection
// alone.
void SxMainTabController::selectPageComponent (SxMainTabComponent* page, bool storeInLayer)
{
    if (juce::isPositiveAndBelow (selectedIndex, (int) pages.size()) && pages[(size_t) selectedIndex] == page)
        return;

    const auto found = std::find (pages.begin(), pages.end(), page);

    if (found != pages.end())
        selectPage ((int) (found - pages.begin()), storeInLayer);
}

//==============================================================================
SxTabTextAnimationComponent::SxTabTextAnimationComponent()
    : SxComponent ({})
{
    bubble = new SxImageComponent ({});
    bubble->setImage (getKitImage (uiImageActivityWindowSmall), juce::RectanglePlacement::stretchToFit);
    bubble->setSize (150, 20);
    bubble->setAlpha (0.0f);
    bubble->setInterceptsMouseClicks (false, false);

    if (auto* app = getAppComponentAccess())
        app->getAppContainer().addAndMakeVisible (bubble);

    messageLabel = new SxLabel ("SxTabControllerMessageLabel", {});
    messageLabel->setFont (juce::Font (12.0f));
    messageLabel->setColour (juce::Label::textColourId, kitCaptionColour);
    messageLabel->setJustificationType (juce::Justification::centred);
    messageLabel->setInterceptsMouseClicks (false, false);
    bubble->addAndMakeVisible (messageLabel);
    messageLabel->setSize (190, 40);
    messageLabel->setCentreRelative (0.5f, 0.5f);

    // This object rides on the bubble, so the bubble's owner can never leave it behind.
    setInterceptsMouseClicks (false, false);
    bubble->addChildComponent (this);
}

SxTabTextAnimationComponent::~SxTabTextAnimationComponent()
{
    stopTimer (hideTimer);
    stopTimer (deleteTimer);
    animator.cancelAllAnimations (false);

    // Still on the bubble: this object is deleted on its own, so it takes the bubble with
    // it. Off it: the bubble is deleting its children and this object with them.
    if (auto* holder = getParentComponent(); holder != nullptr && holder == bubble)
    {
        // Detached first, because the bubble deletes its children and would otherwise delete this
        // object a second time.
        holder->removeChildComponent (this);
        delete bubble;
    }

    bubble = nullptr;
    messageLabel = nullptr;
}

void SxTabTextAnimationComponent::setMessage (const juce::String& text)
{
    messageLabel->setText (text, juce::dontSendNotification);
}

// Call after setMessage, since the width is measured from the text. Without an anchor or an
// application component the bubble stays where it is.
void SxTabTextAnimationComponent::positionAt (juce::Component* anchor, int yOffset)
{
    auto* app = getAppComponentAccess();

    if (anchor == nullptr || app == nullptr)
        return;

    auto& container = app->getAppContainer();
    const int width = messageLabel->getTextWidth() + 30;
    const auto area = container.getLocalArea (anchor->getParentComponent(), anchor->getBounds());
    // Keeps the bubble inside the container: at container width 400, an 80 wide bubble centred on
    // 390 would start at 350 and is held at 320. The inner jmax keeps the upper limit from going
    // negative when the text is wider than the container.
    const int x = juce::jlimit (0, juce::jmax (0, container.getWidth() - width), area.getCentreX() - width / 2);
    // With the tab at y 100, an offset of -5 and a height of 20, the top is 100 - 5 - 20 - 4 = 71.
    bubble->setBounds (x, area.getY() + yOffset - bubble->getHeight() - 4, width, bubble->getHeight());
    messageLabel->setCentreRelative (0.5f, 0.5f);
}

// Starts the whole life of the caption: fade in over ms, stay for displayTime, then the hide timer
// starts the fade out and the delete timer removes object and bubble. The object must therefore be
// created with new.
void SxTabTextAnimationComponent::showFor (int ms)
{
    animator.cancelAllAnimations (false);
    stopTimer (100);
    stopTimer (hideTimer);
    stopTimer (deleteTimer);
    hiding = false;
    animator.fadeIn (bubble, ms);
    startTimer (hideTimer, ms + displayTime);
}

void SxTabTextAnimationComponent::hideOver (int ms)
{
    hiding = true;
    animator.fadeOut (bubble, ms);
    // The extra 50 ms let the fade finish before the bubble is deleted.
    startTimer (deleteTimer, ms + 50);
}

void SxTabTextAnimationComponent::timerCallback (int timerId)
{
    // These timers repeat until stopped, and each is meant to fire once.
    stopTimer (timerId);

    if (timerId == hideTimer)
    {
        hideOver (300);
    }
    else if (timerId == deleteTimer)
    {
        hiding = false;
        delete this; // nothing may touch this object afterwards
    }
}

//==============================================================================
SxToolTabController::SxToolTabController (SxLayerManagerAccess* manager)
    : SxComponent ({}), layerManager (manager)
{
}

// Panels and buttons belong to the tools, so both are detached before the base class is destroyed.
SxToolTabController::~SxToolTabController()
{
    clearToolOptions();
    releaseShownTools();
}

void SxToolTabController::clearToolOptions()
{
    // Option panels belong to their tools.
    if (toolOptions != nullptr)
        toolOptions->removeAllChildren();
}

void SxToolTabController::releaseShownTools()
{
    for (auto& shown : shownTools)
    {
        // The button pointer turns null when the button is deleted. The tool is then taken to be
        // gone as well, so shown.tool must not be touched.
        if (shown.button == nullptr)
            continue; // its layer already deleted it

        shown.tool->setToolCallback (nullptr);
        removeChildComponent (shown.button.getComponent());
    }

    shownTools.clear();
}

// Disabling lays a full-size component over the strip to catch clicks. The old one is deleted
// first, so repeated calls leave at most one.
void SxToolTabController::setEnabled (bool shouldBeEnabled)
{
    delete blockingComponent;
    blockingComponent = nullptr;

    if (! shouldBeEnabled)
    {
        blockingComponent = new SxComponent ("blockingComponent");
        addAndMakeVisible (blockingComponent);
        blockingComponent->setBounds ("0, 0, parent.width, parent.height");
    }

    juce::Component::setEnabled (shouldBeEnabled);
}

// Swaps the options panel for that of the newly selected tool. Only application tools become
// currentTool here; a layer's tool shows its panel but leaves currentTool as it was.
void SxToolTabController::toolSelectionChanged (SxToolAccess* tool, bool selected)
{
    clearToolOptions();

    if (! selected || tool == nullptr)
        return;

    if (auto* app = getAppComponentAccess())
    {
        const auto appTools = app->getApplicationTools();

        if (std::find (appTools.begin(), appTools.end(), tool) != appTools.end())
            currentTool = tool;
    }

    if (auto* options = tool->getToolUIComponent(); options != nullptr && toolOptions != nullptr)
        toolOptions->addAndMakeVisible (options);
}

// Call again when the tools or the layer selection change. Layer tools count only when exactly one
// layer is selected; even with includeLayerTools false they take part in choosing the current
// tool, though they get no buttons.
void SxToolTabController::rebuildTools (bool includeLayerTools, bool showOptions)
{
    auto* app = getAppComponentAccess();
    clearToolOptions();
    releaseShownTools();

    const auto appTools = app != nullptr ? app->getApplicationTools() : std::vector<SxToolAccess*>();
    SxLayerAccess* layer = nullptr;

    if (layerManager != nullptr)
        if (const auto selected = layerManager->getSelectedLayerList(); selected.size() == 1)
            layer = selected.front();

    const auto layerTools = layer != nullptr ? layer->getToolList() : std::vector<SxToolAccess*>();

    if (appTools.empty() && layerTools.empty())
        return;

    const auto listed = [] (const std::vector<SxToolAccess*>& list, SxToolAccess* t)
    { return std::find (list.begin(), list.end(), t) != list.end(); };

    // currentTool may point to a tool deleted with its layer, so it is compared by address and
    // dropped here before the next step calls into it.
    if (! listed (appTools, currentTool) && ! listed (layerTools, currentTool))
        currentTool = nullptr;

    // The layer's own tool takes over unless the remembered tool is still selected. After that
    // come the application's pan tool and then the first layer tool.
    if (layer != nullptr && layer->getCurrentTool() != nullptr && (currentTool == nullptr || ! currentTool->isToolSelected()))
        currentTool = layer->getCurrentTool();

    if (currentTool == nullptr && app != nullptr)
        currentTool = app->getApplicationPanTool();

    if (currentTool == nullptr && ! layerTools.empty())
        currentTool = layerTools.front();

    int x = 0;
    const auto place = [this, &x] (SxToolAccess* tool)
    {
        auto& button = tool->getToolButton();
        tool->setToolCallback (this);
        addAndMakeVisible (button);
        button.setBounds (juce::String::formatted ("%d, 3, left + 24, top + 24", x));
        shownTools.push_back ({ tool, &button });
        // Buttons are 24 wide at a step of 39, leaving gaps of 15. After three tools x is 117, so
        // the divider lands at 120 and the options panel at 140.
        x += 39;
    };

    for (auto* tool : appTools)
        place (tool);

    if (includeLayerTools)
        for (auto* tool : layerTools)
            place (tool);

    delete divider;
    divider = new SxImageComponent ({});
    divider->setImage (getKitImage (uiImageIconVertDivider), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (divider);
    divider->setBounds (juce::String::formatted ("%d, 3, left + 2, top + 23", x + 3));

    // clearToolOptions emptied the old panel above, so no tool's component is still a child when
    // it is deleted.
    delete toolOptions;
    toolOptions = new SxComponent ("toolInsideUIComponent");
    addChildComponent (toolOptions);
    toolOptions->setBounds (juce::String::formatted ("%d, 0, left + parent.width, top + 24 + 3", x + 23));
    toolOptions->setVisible (showOptions);

    // The children just added lie above the blocking component, so a disabled strip would take
    // clicks again without this.
    if (blockingComponent != nullptr)
        blockingComponent->toFront (false);

    if (currentTool != nullptr)
    {
        // Runs once the new toolOptions exists, so a selection report arriving during this call
        // has a place for its panel; adding the same panel again below does no harm.
        if (app != nullptr)
            app->setCurrentTool (currentTool);

        if (auto* options = currentTool->getToolUIComponent())
            toolOptions->addAndMakeVisible (options);
    }
}

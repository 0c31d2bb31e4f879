// The effect panel's tab row and pages, the caption bubble of a tab click and the tool
// strip above the picture, driven through the window's peer.

#include "tests/widgets/ToolDoubles.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/tabs/SxTabBars.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour grey52 (52, 52, 52);

/** A page with the tab pictures of the home tab (96 x 60, so a 48 x 30 tab). */
SxMainTabComponent* makePage (const juce::String& title)
{
    auto* page = new SxMainTabComponent (1, 1);
    page->setTabImages (getKitImage (uiImageIconTabHome), getKitImage (uiImageIconTabHomeDown), getKitImage (uiImageIconTabHomeDown));
    // The page's name becomes the caption's text: a click on the second tab shows "Page 2".
    page->setName (title);
    return page;
}

// Joins a tab bar and a page controller in both directions before any page is added, then lays the
// tabs out once with all pages in place. Declare it after the window, so that it is destroyed
// first and its components leave a living application component.
struct TabSetUp
{
    explicit TabSetUp (KitTestWindow& window, int pageCount)
    {
        bar = new SxTabSegmentController();
        window.app->addAndMakeVisible (bar);
        bar->setBounds (300, 100, 256, 40);
        controller = new SxMainTabController();
        window.app->addAndMakeVisible (controller);
        controller->setBounds (300, 140, 256, 300);
        bar->mainTabController = controller;
        controller->tabBar = bar;
        controller->tabLayer = &layer;
        for (int i = 0; i < pageCount; ++i)
            controller->addPage (makePage ("Page " + juce::String (i + 1)));
        controller->layoutTabs();
    }

    ~TabSetUp()
    {
        // Both go in the destructor's body, before the layer member is destroyed, because the
        // controller still points to that layer.
        delete bar;
        delete controller;
    }

    SxTabSegmentController* bar;
    SxMainTabController* controller;
    FakeLayer layer;
};

/** The caption bubble's label in the application component, or null. */
juce::Label* findCaption (juce::Component& app)
{
    // Only direct children of the application component are searched, and the label must also
    // carry the caption's name, since other image components may hold labels too. A null result is
    // how the tests see that no caption is up.
    for (auto* child : app.getChildren())
        if (auto* bubble = dynamic_cast<SxImageComponent*> (child))
            for (auto* inner : bubble->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (inner); label != nullptr && label->getName() == "SxTabControllerMessageLabel")
                    return label;
    return nullptr;
}
} // namespace

TEST (TabBar, OneTabHidesTheRowAndDrawsNoHighlight)
{
    KitTestWindow window;
    TabSetUp tabs (window, 1);
    ASSERT_NE (tabs.bar->tabContainer, nullptr);
    EXPECT_FALSE (tabs.bar->tabContainer->isVisible());
    EXPECT_EQ (tabs.controller->selectedIndex, 0);
    // The row is 256 wide, so 128 is its middle, where a lone tab's highlight would be centred.
    // Zero alpha there and to both sides means nothing was painted.
    for (int x : { 0, 100, 128, 200 })
        EXPECT_EQ (KitTestWindow::pixelOf (*tabs.bar, x, 1).getAlpha(), 0) << x;
}

TEST (TabBar, TwoTabsSelectTheFirstUnderAHighlightSevenPixelsWider)
{
    KitTestWindow window;
    TabSetUp tabs (window, 2);
    ASSERT_EQ (tabs.bar->tabs.size(), 2u);
    EXPECT_EQ (tabs.bar->tabs[0]->getName(), "0");
    EXPECT_EQ (tabs.bar->tabs[1]->getName(), "1");
    // width 2 x 48 + 2 x 14 = 124, centred: x = 128 - 62 = 66; tabs at 7 and 7 + 48 + 14
    EXPECT_EQ (tabs.bar->tabContainer->getBounds(), juce::Rectangle<int> (66, 0, 124, 40));
    EXPECT_EQ (tabs.bar->tabs[0]->getBounds(), juce::Rectangle<int> (7, 5, 48, 30));
    EXPECT_EQ (tabs.bar->tabs[1]->getBounds(), juce::Rectangle<int> (69, 5, 48, 30));
    EXPECT_EQ (tabs.bar->selectedTab, tabs.bar->tabs[0]);
    EXPECT_EQ (tabs.controller->pages[0]->getAlpha(), 1.0f);
    EXPECT_EQ (tabs.controller->pages[1]->getAlpha(), 0.0f);
    EXPECT_EQ (tabs.layer.tabIndex, -1); // the first layout stores nothing

    // the highlight spans the tab plus 7 each side: x = 66 .. 127
    EXPECT_EQ (KitTestWindow::pixelOf (*tabs.bar, 65, 1).getAlpha(), 0);
    // Rows 1 and 38 lie above and below the tab, which covers rows 5 to 34, so its picture cannot
    // hide the highlight there. Columns 65 and 128 are the first ones outside it.
    EXPECT_EQ (KitTestWindow::pixelOf (*tabs.bar, 66, 1), grey52);
    EXPECT_EQ (KitTestWindow::pixelOf (*tabs.bar, 127, 38), grey52);
    EXPECT_EQ (KitTestWindow::pixelOf (*tabs.bar, 128, 1).getAlpha(), 0);

    tabs.bar->layoutTabs(); // built once
    EXPECT_EQ (tabs.bar->tabContainer->getNumChildComponents(), 2);
}

TEST (TabBar, ClickingAnotherTabSwitchesPagesStoresTheIndexAndShowsTheCaption)
{
    KitTestWindow window;
    TabSetUp tabs (window, 2);
    auto* first = tabs.bar->tabs[0];
    auto* second = tabs.bar->tabs[1];

    window.clickWithPointer (window.positionOf (*first, { 24, 15 })); // the selected tab
    pumpMessages (50);
    EXPECT_EQ (findCaption (*window.app), nullptr);
    // Still the value from before any store, so a click on the selected tab writes nothing to the
    // layer.
    EXPECT_EQ (tabs.layer.tabIndex, -1);

    window.clickWithPointer (window.positionOf (*second, { 24, 15 }));
    EXPECT_EQ (tabs.controller->selectedIndex, 1);
    EXPECT_EQ (tabs.controller->pages[0]->getAlpha(), 0.0f);
    EXPECT_EQ (tabs.controller->pages[1]->getAlpha(), 1.0f);
    EXPECT_EQ (tabs.layer.tabIndex, 1);
    EXPECT_EQ (tabs.bar->selectedTab, second);
    // Both start as true so that the false read back can only come from the button: the selected
    // tab takes no clicks itself.
    bool takesClicks = true, childrenTakeClicks = true;
    second->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);

    auto* caption = findCaption (*window.app);
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "Page 2");
    auto* bubble = caption->getParentComponent();
    // The tab's bounds are relative to its container, so the conversion starts from the parent.
    // The second tab lies at x = 300 + 66 + 69 = 435 and y = 100 + 5 = 105, which puts the
    // bubble's centre at 435 + 24 = 459 and its bottom at 105 - 9 = 96.
    const auto tabInApp = window.app->getLocalArea (second->getParentComponent(), second->getBounds());
    const int width = static_cast<SxLabel*> (caption)->getTextWidth() + 30;
    EXPECT_EQ (bubble->getWidth(), width);
    EXPECT_EQ (bubble->getX(), tabInApp.getCentreX() - width / 2);
    EXPECT_EQ (bubble->getBottom(), tabInApp.getY() - 5 - 4);
    EXPECT_TRUE (pumpUntil ([&]
                            { return bubble->getAlpha() == 1.0f; }));

    // shown about 300 + 1000 ms, faded out over 300, then gone with its bubble
    pumpMessages (900);
    // The fade-in ended at about 300 ms, so this is about 1200, still short of the 1300 at which
    // the fade-out starts. The bubble pointer must not be used after the next wait, because the
    // bubble is deleted with its caption.
    EXPECT_NE (findCaption (*window.app), nullptr);
    EXPECT_TRUE (pumpUntil ([&]
                            { return findCaption (*window.app) == nullptr; }));

    // stored indices that name no page select nothing
    tabs.controller->selectPage (5, true);
    tabs.controller->selectPage (-1, true);
    EXPECT_EQ (tabs.controller->selectedIndex, 1);
    EXPECT_EQ (tabs.layer.tabIndex, 1);
}

TEST (TabBar, RemovingTabsAllowsANewRowAndReplacedButtonsAreDeleted)
{
    KitTestWindow window;
    TabSetUp tabs (window, 2);
    auto* page = makePage ("Loose");
    juce::Component::SafePointer<SxTabSegmentButton> looseButton (page->tabButton);
    page->setTabImages (getKitImage (uiImageIconTabHome), getKitImage (uiImageIconTabHomeDown), getKitImage (uiImageIconTabHomeDown));
    EXPECT_EQ (looseButton, nullptr); // held by no tab bar: deleted
    EXPECT_TRUE (page->tabTitle.isEmpty());

    juce::Component::SafePointer<SxTabSegmentButton> held (tabs.controller->pages[0]->tabButton);
    juce::OwnedArray<SxMainTabComponent> detached; // clearPages hands the pages back
    // The pointers have to be collected before clearPages empties the controller's list. The array
    // then owns the old pages and deletes them at the end of the test.
    for (auto* p : tabs.controller->pages)
        detached.add (p);
    tabs.controller->clearPages();
    EXPECT_EQ (detached[0]->getParentComponent(), nullptr);
    EXPECT_EQ (held, nullptr); // the bar deleted its tabs
    // A null container is what lets layoutTabs build again; while a row exists, a second call adds
    // no buttons to it.
    EXPECT_EQ (tabs.bar->tabContainer, nullptr);
    EXPECT_EQ (tabs.controller->selectedIndex, -1);
    tabs.controller->addPage (page);
    tabs.controller->addPage (makePage ("Other"));
    tabs.controller->layoutTabs();
    ASSERT_NE (tabs.bar->tabContainer, nullptr);
    EXPECT_TRUE (tabs.bar->tabContainer->isVisible());
    EXPECT_EQ (tabs.controller->selectedIndex, 0);
}

//==============================================================================
TEST (ToolStrip, PlacesApplicationToolsThenTheDividerAndShowsThePanToolsOptions)
{
    auto* app = new ToolApp();
    FakeTool pan ("panTool"), brush ("brushTool"), eraser ("eraserTool"), fold ("foldTool");
    app->appTools = { &pan, &brush, &eraser };
    app->pan = &pan;
    KitTestWindow window (900, 600, app);
    FakeLayer layer;
    layer.tools = { &fold };
    FakeLayerManager manager;
    auto* strip = new SxToolTabController (&manager);
    app->addAndMakeVisible (strip);
    strip->setBounds (0, 0, 600, 30);

    strip->rebuildTools (true, true); // no selected layer: only the application's tools
    // Each tool moves the next one on by 39, its width of 24 plus a gap of 15: 0, 39, 78. A fourth
    // tool therefore lands at 117 and pushes the options from 140 to 179.
    EXPECT_EQ (pan.button.getBounds(), juce::Rectangle<int> (0, 3, 24, 24));
    EXPECT_EQ (brush.button.getBounds(), juce::Rectangle<int> (39, 3, 24, 24));
    EXPECT_EQ (eraser.button.getBounds(), juce::Rectangle<int> (78, 3, 24, 24));
    EXPECT_EQ (fold.button.getParentComponent(), nullptr);
    ASSERT_NE (strip->toolOptions, nullptr);
    EXPECT_EQ (strip->toolOptions->getName(), "toolInsideUIComponent");
    EXPECT_EQ (strip->toolOptions->getBounds(), juce::Rectangle<int> (140, 0, 600, 27));
    // The strip's divider is looked up among its children by type and place, and |= keeps a match
    // once it is found.
    bool dividerAt120 = false;
    for (auto* c : strip->getChildren())
        dividerAt120 |= dynamic_cast<SxImageComponent*> (c) != nullptr && c->getBounds() == juce::Rectangle<int> (120, 3, 2, 23);
    EXPECT_TRUE (dividerAt120);
    EXPECT_EQ (strip->currentTool, &pan);
    EXPECT_EQ (app->current, &pan);
    EXPECT_EQ (pan.options->getParentComponent(), strip->toolOptions);
    EXPECT_EQ (pan.callback, strip);

    // selecting another tool shows only its options
    app->setCurrentTool (&brush);
    EXPECT_EQ (strip->currentTool, &brush);
    EXPECT_EQ (pan.options->getParentComponent(), nullptr);
    EXPECT_EQ (brush.options->getParentComponent(), strip->toolOptions);

    // one selected layer: its tools follow, and its current tool wins over a deselected one
    manager.selected = { &layer };
    layer.current = &fold;
    // With no current tool in the application, the rebuild takes the layer's own current tool and
    // makes it the application's.
    app->setCurrentTool (nullptr);
    strip->rebuildTools (true, false);
    EXPECT_EQ (fold.button.getBounds(), juce::Rectangle<int> (117, 3, 24, 24));
    EXPECT_EQ (strip->toolOptions->getX(), 179);
    EXPECT_FALSE (strip->toolOptions->isVisible());
    EXPECT_EQ (app->current, &fold);
    EXPECT_EQ (fold.options->getParentComponent(), strip->toolOptions);

    // a click on a tool reaches it; disabled, the cover takes it
    int clicks = 0;
    brush.button.onClick = [&clicks]
    { ++clicks; };
    window.clickWithPointer (window.positionOf (brush.button, { 12, 12 }));
    EXPECT_EQ (clicks, 1);
    // Disabling lays a cover over the whole strip. It has to be the last child, which JUCE places
    // in front of its siblings, or a tool would get the click before it. Enabling deletes it, so
    // the cover pointer is of no use after that.
    strip->setEnabled (false);
    auto* cover = strip->blockingComponent;
    ASSERT_NE (cover, nullptr);
    EXPECT_EQ (cover->getName(), "blockingComponent");
    EXPECT_EQ (cover->getBounds(), strip->getLocalBounds());
    EXPECT_EQ (strip->getChildren().getLast(), cover);
    strip->setEnabled (true);
    EXPECT_EQ (strip->blockingComponent, nullptr);
    EXPECT_TRUE (strip->isEnabled());

    // The manager and the layer are destroyed before the window, so the strip that points to them
    // must go first. The tools and their options belong to the test: they have to come out of the
    // strip alive, with no parent and no callback to a deleted strip.
    delete strip; // hands tools and options back
    EXPECT_EQ (pan.button.getParentComponent(), nullptr);
    EXPECT_EQ (fold.options->getParentComponent(), nullptr);
    EXPECT_EQ (fold.callback, nullptr);
}

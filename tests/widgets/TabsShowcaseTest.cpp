// A picture of the tab row, pages, caption bubble, tool strip, tool bar, scrolling
// segment strip and an open slide-in panel as a user sees them (tabs-showcase.png and
// slide-in-showcase.png in the build folder). The checks make sure it was drawn; a person
// looks.

#include "tests/widgets/ToolDoubles.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/panelchrome/SxSlideInComponent.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/segments/SxScrollingSegmentController.h"
#include "widgets/tabs/SxTabBars.h"
#include "widgets/tabs/SxToolLayoutController.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// No messages are pumped here unless the hold is asked for, so the snapshot shows the state the
// caller has already waited for. ASSERT_TRUE returns only from this helper: after a failed write
// the test runs on with the failure recorded.
void writeShot (juce::Component& window, const char* name)
{
    if (juce::SystemStats::getEnvironmentVariable ("VANTROKE_SHOWCASE_HOLD", {}).isNotEmpty())
        pumpMessages (4000); // time for a screen grab of the real window

    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile (name));
    // A FileOutputStream opened on an existing file writes at its end, so a picture left by an
    // earlier run has to go first or the new one would land behind it.
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
}

// Gives the panel somebody to report its closing to, with no effect. The panel holds a bare
// pointer to it, so the panel has to be gone before it leaves scope.
struct NoReport : SxSlideInComponentCallback
{
    void slideInClosed (SxSlideInComponent*) override {}
};
} // namespace

TEST (TabsShowcase, DrawsTabsToolStripsAndASlideIn)
{
    auto* app = new ToolApp();
    KitTestWindow window (900, 600, app);
    window.loadPhoto (400, 300);
    FakeTool pan ("panTool", juce::Colours::lightgrey), crease ("creaseTool", juce::Colour (79, 195, 212)), light ("lightTool", juce::Colours::gold);
    app->appTools = { &pan, &crease, &light };
    app->pan = &pan;

    auto* strip = new SxToolTabController (nullptr);
    app->addAndMakeVisible (strip);
    strip->setBounds (10, 4, 600, 30);
    strip->rebuildTools (false, true);

    auto* effectPanel = app->getEffectControlComponent();
    auto* bar = new SxTabSegmentController();
    effectPanel->addAndMakeVisible (bar);
    bar->setBounds ("0, 40, left + parent.width, top + 40"); // room above for the caption
    auto* pages = new SxMainTabController();
    effectPanel->addAndMakeVisible (pages);
    pages->setBounds ("0, 80, left + parent.width, top + parent.height - 80");
    app->mainTabs = pages;
    bar->mainTabController = pages;
    pages->tabBar = bar;
    // The rows are given addresses into this array. The third page has 2 + 2 = 4 rows, so r
    // reaches 3 and four entries are needed; rows of different pages share an entry.
    int styles[] = { 0, 1, 2, 1 };
    const SxUiImageName* pictures[][2] = { { &uiImageIconTabHome, &uiImageIconTabHomeDown }, { &uiImageIconTabAdjust, &uiImageIconTabAdjustActive }, { &uiImageIconTabRandom, &uiImageIconTabRandomDown } };
    const char* titles[] = { "Folds", "Adjust", "Random" };
    for (int p = 0; p < 3; ++p)
    {
        auto* page = new SxMainTabComponent (0, 1);
        page->setTabImages (getKitImage (*pictures[p][0]), getKitImage (*pictures[p][1]), getKitImage (*pictures[p][1]));
        page->setName (titles[p]);
        for (int r = 0; r < 2 + p; ++r)
        {
            auto* row = new SxLabelSegmentController (juce::String (titles[p]) + juce::String (r), "Option " + juce::String (r + 1), &styles[r], false, false);
            row->setSize (240, 55);
            page->addRow (row, false);
            row->setItemsFromText ("Soft,Sharp,Torn");
        }
        pages->addPage (page);
        page->layoutNow(); // now that the page has its size
        page->update();
    }
    pages->layoutTabs();

    auto* toolBar = new SxToolLayoutController();
    app->addAndMakeVisible (toolBar);
    toolBar->setBounds (20, 480, 600, 40);
    FakeTool fold ("foldTool", juce::Colours::orange, 64), crumple ("crumpleTool", juce::Colours::violet, 64);
    toolBar->addTool ("fold", new juce::Label ("foldOptions", "Fold options"), &fold);
    toolBar->addTool ("crumple", new juce::Label ("crumpleOptions", "Crumple options"), &crumple);
    // The options need their size before buildLayout, which makes the options area as wide as the
    // widest panel.
    for (auto* item : { toolBar->items[0].get(), toolBar->items[1].get() })
        item->optionsComponent->setSize (120, 30);
    toolBar->buildLayout();

    auto* segments = new SxScrollingSegmentController (false);
    app->addAndMakeVisible (segments);
    segments->setBounds (20, 540, 10, 30);
    segments->segmentWidth = 90;
    for (auto* text : { "Custom", "Square", "4:3", "16:9", "3:2", "5:4" })
        segments->addItem (text);
    segments->buildButtons();
    // Six items of 90 come to 540, more than the 400 the strip ends up with.
    segments->setSize (400, 30);

    window.clickWithPointer (window.positionOf (*bar->tabs[1], { 24, 15 }));
    pumpMessages (450); // the caption has faded in
    writeShot (window, "tabs-showcase.png");
    EXPECT_EQ (pages->selectedIndex, 1);
    EXPECT_EQ (pages->pages[1]->getAlpha(), 1.0f);

    // The caption takes about 300 ms to appear, stays for about 1000 and fades for 300. At 450 it
    // is fully there; 450 + 1400 = 1850 is past the 1600 at which it goes.
    pumpMessages (1400); // the caption has gone
    // The panel deletes itself once it has closed. The SafePointer turns null at that moment,
    // which gives the last wait its condition.
    juce::Component::SafePointer<SxSlideInComponent> slide (new SxSlideInComponent ("cropSlideIn", nullptr));
    NoReport noReport;
    slide->slideInCallback = &noReport;
    auto* content = new SxLabelSegmentController ("cropShape", "Shape", &styles[0], false, false);
    content->setBounds (8, 10, 240, 55);
    content->setItemsFromText ("Custom,Square");
    slide->showSlideIn ("Crop", content, "Done", false);
    EXPECT_TRUE (pumpUntil ([&]
                            { return slide->getX() == 0; }));
    writeShot (window, "slide-in-showcase.png");
    slide->closeSlideIn();
    EXPECT_TRUE (pumpUntil ([&]
                            { return slide == nullptr; }));

    // The strip and the tool bar refer to FakeTools on this stack frame, which are destroyed
    // before the window because they were declared after it. Both have to be deleted here rather
    // than left to the window.
    delete strip;
    delete toolBar;
    delete segments;
}

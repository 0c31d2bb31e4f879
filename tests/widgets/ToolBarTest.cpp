// The centred tool bar: button placement from the tools' pictures, the divider and the
// options panel beside them, selection and toggling of the current tool by clicks.

#include "tests/widgets/ToolDoubles.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/tabs/SxToolLayoutController.h"

#include <gtest/gtest.h>

TEST (ToolBar, ThreeToolsOf64PixelsSitAt0And37And74BesideTheOptions)
{
    auto* app = new ToolApp();
    KitTestWindow window (900, 600, app);
    FakeTool light ("lightTool", juce::Colours::yellow, 64), crease ("creaseTool", juce::Colours::cyan, 64), pan ("panTool", juce::Colours::pink, 64);
    auto* bar = new SxToolLayoutController();
    app->addAndMakeVisible (bar);
    bar->setBounds (100, 20, 600, 40);
    auto* lightOptions = new juce::Label ("lightOptions", "light");
    lightOptions->setSize (150, 30);
    auto* creaseOptions = new juce::Label ("creaseOptions", "crease");
    creaseOptions->setSize (90, 30);
    bar->addTool ("light", lightOptions, &light);
    bar->addTool ("crease", creaseOptions, &crease);
    bar->addTool ("pan", nullptr, &pan);
    bar->buildLayout();

    ASSERT_EQ (bar->buttons.size(), 3u);
    EXPECT_EQ (bar->buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 32, 32));
    EXPECT_EQ (bar->buttons[1]->getBounds(), juce::Rectangle<int> (37, 0, 32, 32));
    EXPECT_EQ (bar->buttons[2]->getBounds(), juce::Rectangle<int> (74, 0, 32, 32));
    auto* mainTools = bar->insideComponent->findChildWithID ("mainToolsComponent");
    ASSERT_NE (mainTools, nullptr);
    EXPECT_EQ (mainTools->getBounds(), juce::Rectangle<int> (0, 0, 111, 40));
    // options at 111 + 15 and as wide as the widest panel; the whole bar centred:
    // 300 - (150 / 2 + 111 / 2) = 300 - 130
    EXPECT_EQ (bar->currentToolComponent->getBounds(), juce::Rectangle<int> (126, 0, 150, 40));
    EXPECT_EQ (bar->insideComponent->getBounds(), juce::Rectangle<int> (170, 0, 276, 40));
    EXPECT_EQ (bar->buttons[1]->getTooltip(), "creaseTool tip");
    EXPECT_EQ (bar->currentItem, bar->items[0].get());
    EXPECT_EQ (lightOptions->getParentComponent(), bar->currentToolComponent);
    EXPECT_TRUE (app->changes.empty()); // the first build only marks the first tool

    // a click on another tool selects it and shows its options
    window.clickWithPointer (window.positionOf (*bar->buttons[1], { 16, 16 }));
    EXPECT_EQ (bar->currentItem, bar->items[1].get());
    EXPECT_TRUE (bar->items[1]->selected);
    EXPECT_FALSE (bar->items[0]->selected);
    EXPECT_EQ (app->current, &crease);
    EXPECT_EQ (creaseOptions->getParentComponent(), bar->currentToolComponent);
    EXPECT_EQ (lightOptions->getParentComponent(), nullptr);
    EXPECT_TRUE (bar->buttons[1]->getNormalImage() == crease.button.getDownImage()); // pressed at rest
    EXPECT_TRUE (bar->buttons[0]->getNormalImage() == light.button.getNormalImage());

    // clicking the selected tool clears the current tool, clicking again restores it
    window.clickWithPointer (window.positionOf (*bar->buttons[1], { 16, 16 }));
    EXPECT_EQ (app->current, nullptr);
    EXPECT_FALSE (bar->currentToolComponent->isVisible());
    EXPECT_TRUE (bar->buttons[1]->getNormalImage() == crease.button.getNormalImage());
    window.clickWithPointer (window.positionOf (*bar->buttons[1], { 16, 16 }));
    EXPECT_EQ (app->current, &crease);
    EXPECT_TRUE (bar->currentToolComponent->isVisible());
    EXPECT_EQ (app->changes, (std::vector<SxToolAccess*> { &crease, nullptr, &crease }));

    // a rebuild keeps every options panel alive, shown or not, and deleting the bar frees
    // each once (the sanitizer build checks the count)
    bar->buildLayout();
    EXPECT_EQ (creaseOptions->getParentComponent(), bar->currentToolComponent);
    bar->buttonClicked (&crease.button); // a button that names no item: ignored
    EXPECT_EQ (bar->currentItem, bar->items[1].get());
    delete bar;
}

TEST (ToolBar, WithoutToolsTheBarIsEmpty)
{
    KitTestWindow window;
    auto* bar = new SxToolLayoutController();
    window.app->addAndMakeVisible (bar);
    bar->setBounds (0, 0, 300, 40);
    bar->buildLayout();
    EXPECT_EQ (bar->currentItem, nullptr);
    EXPECT_TRUE (bar->buttons.empty());
    EXPECT_EQ (bar->insideComponent->findChildWithID ("mainToolsComponent")->getWidth(), 0);
    delete bar;
}

// A picture of the layout pieces as a user sees them (layout-showcase.png in the build
// folder): a framed panel, a scrolling stack of labelled segment rows, bars in both
// heights, one dimmed by its parent. The checks make sure it was drawn; a person looks.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/layout/SxLayoutController.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

TEST (LayoutShowcase, DrawsPanelStackAndSegmentBars)
{
    KitTestWindow window (900, 600);
    window.loadPhoto (400, 300);
    auto* effectPanel = window.app->getEffectControlComponent();

    auto* stack = new SxLayoutComponent (0, 1);
    effectPanel->addAndMakeVisible (stack);
    stack->setBounds ("0, 0, left + parent.width, top + parent.height");
    int styles[] = { 1, 0, 2, 1, 0, 1, 2 };
    const char* captions[] = { "Fold Style", "Paper", "Creases", "Light", "Edges", "Shadow", "Grain" };
    for (int i = 0; i < 7; ++i)
    {
        auto* row = new SxLabelSegmentController ("row" + juce::String (i), captions[i], &styles[i], false, i % 2 == 1);
        row->setSize (240, 55);
        stack->addRow (row, false);
        row->setItemsFromText (i % 2 == 0 ? "Soft,Sharp,Torn" : "Matte,Gloss");
    }
    auto* beside = new SxLabelSegmentController ("beside", "Units", &styles[0], true, true);
    beside->setSize (240, 30);
    stack->addRow (beside, false);
    beside->setItemsFromText ("px,cm,in");
    stack->layoutNow();
    stack->update();

    auto* panel = new SxPanelComponent (false, false);
    panel->setTitle ("Presets");
    window.app->addAndMakeVisible (panel);
    panel->setBounds (40, 40, 400, 150);
    panel->buildPanel();

    auto* dimmedHolder = new SxComponent ({}); // owns the bars
    window.app->addAndMakeVisible (dimmedHolder);
    dimmedHolder->setBounds (40, 220, 400, 80);
    auto* tall = new SegmentController (true);
    dimmedHolder->addAndMakeVisible (tall);
    tall->setBounds (0, 0, 300, 27);
    tall->addItems ("Fold", 1);
    tall->addItems ("Crease", 1);
    tall->addItems ("Crumple", 1);
    tall->buildButtons();
    auto* small = new SegmentController (false);
    dimmedHolder->addAndMakeVisible (small);
    small->setBounds (0, 40, 300, 22);
    small->addItems ({}, 4);
    small->buildButtons();
    small->setSelectedIndex (2);
    pumpMessages (100);

    if (juce::SystemStats::getEnvironmentVariable ("VANTROKE_SHOWCASE_HOLD", {}).isNotEmpty())
        pumpMessages (4000); // time for a screen grab of the real window

    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile ("layout-showcase.png"));
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    EXPECT_EQ (KitTestWindow::pixelOf (*panel, 200, 75), juce::Colour (32, 32, 32));
    EXPECT_GT (KitTestWindow::pixelOf (*tall, 150, 13).getAlpha(), 200);
    dimmedHolder->setEnabled (false);
    delete dimmedHolder;
    delete panel;
    delete stack;
}

// Tearing a panel down deletes every control in it however deep, and the shared slider
// look-and-feel outlives each of its users.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxComboBox.h"
#include "widgets/sliders/SxSlider.h"

#include <gtest/gtest.h>

namespace
{
int liveSliders = 0;

struct CountedSlider : SxSlider
{
    CountedSlider (const juce::String& name)
        : SxSlider (name, nullptr) { ++liveSliders; }
    ~CountedSlider() override { --liveSliders; }
};
} // namespace

TEST (Teardown, DeletingAPanelDeletesEveryControlHoweverDeep)
{
    KitTestWindow window;
    auto* panel = new SxUIComponent ("effectPanel");
    window.app->getEffectControlComponent()->addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");

    juce::Component* parent = panel;
    std::vector<juce::Component::SafePointer<juce::Component>> controls;

    for (int depth = 0; depth < 4; ++depth)
    {
        auto* row = new SxComponent ("row" + juce::String (depth));
        parent->addAndMakeVisible (row);
        row->setBounds ("0, 24, left + parent.width, top + 200");
        auto* slider = new CountedSlider ("slider" + juce::String (depth));
        row->addAndMakeVisible (slider);
        slider->setBounds (0, 0, 200, 20);
        auto* combo = new SxLabelComboBox ("combo" + juce::String (depth), "Mode", nullptr, 0);
        row->addAndMakeVisible (combo);
        auto* button = new SxThreeImageButton ("button" + juce::String (depth), "OK", true);
        row->addAndMakeVisible (button);
        auto* image = new SxImageComponent ("image" + juce::String (depth));
        row->addAndMakeVisible (image);
        image->addAndMakeVisible (new SxLabel ("imageCaption", "caption")); // children of an image component too
        controls.insert (controls.end(), { row, slider, combo, button, image });
        parent = row;
    }

    panel->update();
    EXPECT_EQ (liveSliders, 4);
    delete panel; // LeakSanitizer would report anything left behind
    EXPECT_EQ (liveSliders, 0);

    for (auto& c : controls)
        EXPECT_EQ (c.getComponent(), nullptr);
}

TEST (Teardown, DeletingOneSliderLeavesTheSharedLookAndFeelWorkingForOthers)
{
    KitTestWindow window;
    auto* first = new SxSlider ("firstSlider", nullptr);
    auto* second = new SxSlider ("secondSlider", nullptr);
    window.app->addAndMakeVisible (first);
    window.app->addAndMakeVisible (second);
    first->setBounds (10, 10, 205, 20);
    second->setBounds (10, 40, 205, 20);

    EXPECT_EQ (&first->slider->getLookAndFeel(), getSharedSliderLookAndFeel());
    delete first;
    EXPECT_EQ (&second->slider->getLookAndFeel(), getSharedSliderLookAndFeel());
    EXPECT_EQ (KitTestWindow::pixelOf (*second->slider, 20, 9), juce::Colour (79, 195, 212));
    delete second;
}

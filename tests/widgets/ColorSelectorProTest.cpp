// The full colour panel: its layout, and the colour written and reported when the
// selector, a history button or a channel row is used through the window.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colourhistory/SxColorSelectorPro.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/popups/SxCallOutBox.h"

#include <gtest/gtest.h>

namespace
{
struct OwnerLog : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override
    {
        ++reports;
        last = c;
    }

    int reports = 0;
    juce::Component* last = nullptr;
};

constexpr uint32_t packed (uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

// The selector's option bits: channel sliders and the colour at the top.
constexpr int slidersAndPreview = 4 | 2;

struct PanelFixture
{
    KitTestWindow window { 1000, 700 };
    ColorHistoryAddon& store;
    uint32_t colour = packed (10, 20, 30);
    OwnerLog owner;
    SxColorSelectorPro* panel = nullptr;

    PanelFixture()
        : store (*window.app)
    {
        window.loadPhoto();
        store.setColors ({ packed (200, 10, 20), packed (1, 2, 3) });
        panel = new SxColorSelectorPro ("colourPanel", &store, &owner, &colour, slidersAndPreview, 4, 4);
        window.app->getEffectControlComponent()->addAndMakeVisible (panel);
        settle();
    }

    ~PanelFixture()
    {
        delete panel;
        store.clearColors();
    }

    /** Lets posted change messages arrive, then forgets the reports so far. */
    void settle()
    {
        pumpMessages (100);
        owner.reports = 0;
    }

    /** Presses at a point of c, drags far beyond one side (to the end of any slider), releases. */
    void dragToEnd (juce::Component& c, bool right)
    {
        const auto start = window.positionOf (c, c.getLocalBounds().getCentre());
        const auto end = start.translated (right ? 600.0f : -600.0f, 0.0f);
        window.waitPastDoubleClick();
        window.press (start);
        window.dragTo (start.translated (right ? 20.0f : -20.0f, 0.0f));
        window.dragTo (end);
        window.release (end);
        pumpMessages (100);
    }
};
} // namespace

TEST (ColorSelectorPro, PartsStandWhereThePanelPutsThem)
{
    PanelFixture f;
    auto& p = *f.panel;
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 256, 298));
    ASSERT_NE (p.selector, nullptr);
    EXPECT_EQ (p.selector->getBounds(), juce::Rectangle<int> (10, 0, 246, 200));
    EXPECT_TRUE (p.selector->alwaysNotify);
    ASSERT_EQ (p.colourButtons.size(), 14u);

    // seven to a row from x 10 in steps of 26, rows at y 160 and 188
    const std::pair<size_t, juce::Rectangle<int>> buttons[] = { { 0, { 10, 160, 23, 23 } }, { 6, { 166, 160, 23, 23 } }, { 7, { 10, 188, 23, 23 } }, { 13, { 166, 188, 23, 23 } } };
    for (const auto& [index, bounds] : buttons)
        EXPECT_EQ (p.colourButtons[index]->getBounds(), bounds) << index;

    EXPECT_EQ (p.redRow->getBounds(), juce::Rectangle<int> (0, 220, 256, 23));
    EXPECT_EQ (p.greenRow->getBounds(), juce::Rectangle<int> (0, 248, 256, 23));
    EXPECT_EQ (p.blueRow->getBounds(), juce::Rectangle<int> (0, 276, 256, 23));
    EXPECT_EQ (p.blueRow->getName(), "blueSlider");
    EXPECT_FALSE (p.redRow->percentMode); // 0..255 shows whole channel values

    EXPECT_EQ (p.removeButton->getBounds(), juce::Rectangle<int> (256 - 27, 147, 35, 44));
    EXPECT_FALSE (p.removeButton->isEnabled());
    EXPECT_EQ (p.loadButton->getBounds(), juce::Rectangle<int> (256 - 35, 176, 35, 44));

    // the bound colour on the selector and the rows, the history on the buttons
    EXPECT_EQ (p.selector->getCurrentColour(), juce::Colour (10, 20, 30));
    EXPECT_EQ (p.red, 10.0f);
    EXPECT_EQ (p.green, 20.0f);
    EXPECT_EQ (p.blue, 30.0f);
    EXPECT_EQ (p.redRow->slider->getValue(), 10.0);
    EXPECT_EQ (p.colourButtons[0]->colour, juce::Colour (200, 10, 20));
    EXPECT_EQ (p.colourButtons[2]->colour, juce::Colours::transparentBlack);
}

TEST (ColorSelectorPro, AHistoryButtonChoosesItsColourEverywhere)
{
    PanelFixture f;
    auto& p = *f.panel;
    f.window.click (f.window.positionOf (*p.colourButtons[0], { 11, 11 }));
    EXPECT_EQ (f.colour, packed (200, 10, 20));
    EXPECT_EQ (f.owner.reports, 1);
    EXPECT_EQ (f.owner.last, &p);
    EXPECT_EQ (p.red, 200.0f);
    EXPECT_EQ (p.selector->getCurrentColour(), juce::Colour (200, 10, 20));
    EXPECT_TRUE (p.removeButton->isEnabled());

    // The selector's own broadcast of that change keeps the remove button enabled.
    pumpMessages (100);
    EXPECT_EQ (f.colour, packed (200, 10, 20));
    EXPECT_TRUE (p.removeButton->isEnabled());
    EXPECT_FALSE (p.fromButton);

    // Remove takes the chosen colour out of the history (the length stays).
    f.window.waitPastDoubleClick();
    f.window.click (f.window.positionOf (*p.removeButton, { 17, 22 }));
    EXPECT_EQ (f.store.colors[0], packed (1, 2, 3));
    EXPECT_EQ (p.colourButtons[0]->colour, juce::Colour (1, 2, 3));
    EXPECT_FALSE (p.removeButton->isEnabled());
}

TEST (ColorSelectorPro, DraggingTheSelectorsRedSliderWritesTheColourAndReports)
{
    PanelFixture f;
    auto& p = *f.panel;
    auto* redSlider = dynamic_cast<juce::Slider*> (childNamed (*p.selector, "red"));
    ASSERT_NE (redSlider, nullptr);
    f.dragToEnd (*redSlider, true);
    EXPECT_EQ (f.colour, packed (255, 20, 30));
    EXPECT_EQ (p.red, 255.0f);
    EXPECT_EQ (p.redRow->slider->getValue(), 255.0);
    EXPECT_GE (f.owner.reports, 1);
    EXPECT_EQ (f.owner.last, &p);
    EXPECT_FALSE (p.removeButton->isEnabled());
}

TEST (ColorSelectorPro, ARowsFinishedDragSetsItsChannelAndTheSelector)
{
    PanelFixture f;
    auto& p = *f.panel;
    f.dragToEnd (*p.blueRow->slider, false);
    EXPECT_EQ (p.blue, 0.0f);
    EXPECT_EQ (f.colour, packed (10, 20, 0));
    EXPECT_EQ (p.selector->getCurrentColour(), juce::Colour (10, 20, 0));
    EXPECT_GE (f.owner.reports, 1); // through the selector's broadcast

    // The add button puts the colour in front of the history and shows it.
    f.window.waitPastDoubleClick();
    auto* add = childNamed (p, "addColorButton");
    ASSERT_NE (add, nullptr);
    EXPECT_EQ (add->getBounds(), juce::Rectangle<int> (256 - 50, 149, 35, 44));
    f.window.click (f.window.positionOf (*add, { 17, 22 }));
    EXPECT_EQ (f.store.colors[0], packed (10, 20, 0));
    EXPECT_EQ (p.colourButtons[0]->colour, juce::Colour (10, 20, 0));
    EXPECT_EQ (p.colourButtons[1]->colour, juce::Colour (200, 10, 20));
    EXPECT_TRUE (p.removeButton->isEnabled());
}

TEST (ColorSelectorPro, ThePaletteButtonOffersLoadAndSaveAndTheDeletedPanelStopsListening)
{
    PanelFixture f;
    f.window.click (f.window.positionOf (*f.panel->loadButton, { 17, 22 }));
    auto* box = dynamic_cast<SxCallOutBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    box->inputCompletedWhenModal();
    pumpMessages();
    EXPECT_EQ (f.colour, packed (10, 20, 30));

    f.panel->paletteChosen ("Warm", { packed (9, 8, 7) });
    EXPECT_EQ (f.store.colors, std::vector<uint32_t> { packed (9, 8, 7) });
    EXPECT_EQ (f.panel->colourButtons[0]->colour, juce::Colour (9, 8, 7));

    delete f.panel;
    f.panel = nullptr;
    EXPECT_EQ (f.store.listener, nullptr);
}

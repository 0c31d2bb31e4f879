// The hand-tint options panel at its real size in the application window, with the add-on
// on the application's own layer stack: clicks on the tool strip and keys typed into the
// window choose tools and pages, in both variants and with the sub tool bar.

#include "masks/addons/HandTintBrushPointListAddon.h"

#include "app/GenericAppComponent.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "tests/effects/PanelTestSupport.h"
#include "tests/masks/MaskToolTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colourhistory/SxColorHistoryWidgets.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutComponent.h"
#include "widgets/layout/SxLayoutController.h"
#include "widgets/layout/SxTabController.h"
#include "widgets/painted/SxLabel.h"

#include <gtest/gtest.h>

namespace
{
/** An application that shows the sub tool bar. */
class SubToolBarApp : public GenericAppComponent
{
public:
    bool usesSubToolBar() override { return true; }
};

/** A hand-tint add-on on the application's effect layer (the layer keys reach), its panel
    256 wide at the window's right. */
template <class Addon>
struct PanelOnStack
{
    explicit PanelOnStack (KitTestWindow& w)
        : window (w)
    {
        HandTintBrushPointListAddon::brushSize = 120.0f;
        HandTintBrushPointListAddon::selectedTool = 0;
        auto* manager = window.app->getLayerManager();
        std::unique_ptr<Layer> base = std::make_unique<Layer>(), effect = std::make_unique<Layer>();
        layer = effect.get();
        EXPECT_TRUE (manager->addLayer (base));
        EXPECT_TRUE (manager->addLayer (effect));
        layer->setLayerCallback (window.app);
        addon = new Addon (layer, false); // the layer owns it
        addon->createTools (layer);

        window.addAndMakeVisible (panel);
        panel.setBounds (744, 0, 256, 640);
        addon->buildOptionsPanel (&panel);
        panel.layoutNow();
        pumpMessages (100);
    }

    ~PanelOnStack()
    {
        window.app->setCurrentTool ((SxTool*) nullptr);
        window.removeChildComponent (&panel);
        HandTintBrushPointListAddon::brushSize = 120.0f;
        HandTintBrushPointListAddon::selectedTool = 0;
    }

    /** The tab controller's page that shows once its fade has run. */
    int shownPage()
    {
        pumpMessages (600);
        return addon->tabController != nullptr ? addon->tabController->shownIndex : -2;
    }

    /** The panel as the window shows it, over the application's own panel colours. */
    void shoot (const char* fileName) { saveTestShot (window.createComponentSnapshot (panel.getBounds(), true, 1.0f), fileName); }

    KitTestWindow& window;
    SxLayoutComponent panel { 1, 0 };
    Layer* layer = nullptr;
    Addon* addon = nullptr;
};
} // namespace

TEST (HandTintPanelWindow, TheStripChoosesToolsAndPagesByClickAndKey)
{
    DocumentTestWindow window (200, 150, 0x808080ffu, 1.0f, 10.0f, 10.0f);
    PanelOnStack<HandTintBrushPointListAddon> on (window);
    auto& addon = *on.addon;

    // The strip: three tools and the reset button at their places in a 251-wide picture.
    EXPECT_EQ (addon.brushOnTool->getBounds(), juce::Rectangle<int> (33, 3, 24, 24));
    EXPECT_EQ (addon.brushOffTool->getBounds(), juce::Rectangle<int> (86, 3, 24, 24));
    EXPECT_EQ (addon.eyeDropperTool->getBounds(), juce::Rectangle<int> (140, 3, 24, 24));
    auto* strip = addon.brushOnTool->getParentComponent();
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getWidth(), 251);
    ASSERT_NE (findNamed (*strip, "resetToolButton"), nullptr);
    EXPECT_EQ (findNamed (*strip, "resetToolButton")->getBounds(), juce::Rectangle<int> (194, 3, 24, 24));
    EXPECT_TRUE (addon.brushOnTool->isShowing());
    EXPECT_TRUE (addon.brushOnTool->isSelected()); // the saved choice, the paint brush

    // Pages: paint (two sliders and the picker), erase (two sliders), colour selection.
    ASSERT_NE (addon.tabController, nullptr);
    auto& pages = addon.tabController->pages;
    ASSERT_EQ (pages.size(), 3u);
    for (const char* name : { "manualBrushSizeSlider01", "manualBrushOpacitySlider01", "HandTintBrushColorPicker" })
        EXPECT_NE (findNamed (*pages[0], name), nullptr) << name;
    for (const char* name : { "manualBrushSizeSlider02", "manualBrushOpacitySlider02" })
        EXPECT_NE (findNamed (*pages[1], name), nullptr) << name;
    EXPECT_NE (findNamed (*pages[2], "hueVarianceSlider"), nullptr);
    ASSERT_NE (addon.clearSelectionButton, nullptr);
    EXPECT_FALSE (addon.clearSelectionButton->isEnabled());
    EXPECT_EQ (addon.colorPicker->paletteLabel->getText(), "Color Palette : ");
    EXPECT_EQ (on.shownPage(), 0);

    // A real click on the eyedropper's button, then the erase key typed into the window.
    window.waitPastDoubleClick();
    window.click (window.positionOf (*addon.eyeDropperTool, { 12, 12 }));
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 2);
    EXPECT_EQ (on.shownPage(), 2);

    window.typeKey (juce::KeyPress ('E', {}, 'e'));
    pumpMessages();
    EXPECT_TRUE (addon.brushOffTool->isSelected());
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 1);
    EXPECT_TRUE (addon.isEraseToolActive());
    EXPECT_EQ (on.shownPage(), 1);

    // "]" typed: the shared size steps by 12 and both pages' sliders show it.
    window.typeKey (juce::KeyPress (']', {}, ']'));
    pumpMessages();
    EXPECT_EQ (HandTintBrushPointListAddon::brushSize, 132.0f);
    auto* eraseSize = dynamic_cast<SxSlider*> (findNamed (*pages[1], "manualBrushSizeSlider02"));
    auto* paintSize = dynamic_cast<SxSlider*> (findNamed (*pages[0], "manualBrushSizeSlider01"));
    ASSERT_NE (eraseSize, nullptr);
    ASSERT_NE (paintSize, nullptr);
    EXPECT_EQ (eraseSize->slider->getValue(), 132.0);
    EXPECT_EQ (paintSize->slider->getValue(), 132.0);
    EXPECT_EQ (addon.brushOnTool->size, 132.0f);

    on.shoot ("hand-tint-panel.png");
}

TEST (HandTintPanelWindow, TheBrushColourGoesToTheUserSettingsAndComesBack)
{
    DocumentTestWindow window (200, 150, 0x808080ffu, 1.0f, 10.0f, 10.0f);
    PanelOnStack<HandTintBrushPointListAddon> on (window);
    auto& addon = *on.addon;
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);

    // The picker reports through the layer: the colour is saved, the palette name kept.
    addon.brushColour = 0x30201040u; // blue 0x30, green 0x20, red 0x10, alpha 0x40
    addon.colorPicker->paletteLabel->setText ("Sunset", juce::dontSendNotification);
    on.layer->controlChanged (addon.colorPicker);
    EXPECT_EQ (settings->getIntValue ("BrushAddonColor.red", -1), 0x10);
    EXPECT_EQ (settings->getIntValue ("BrushAddonColor.green", -1), 0x20);
    EXPECT_EQ (settings->getIntValue ("BrushAddonColor.blue", -1), 0x30);
    EXPECT_EQ (settings->getIntValue ("BrushAddonColor.alpha", -1), 0x40);
    EXPECT_EQ (addon.paletteName, "Sunset");

    // A new add-on starts with the saved colour; the low byte of each value counts.
    settings->setValue ("BrushAddonColor.red", 256 + 7);
    Layer other;
    auto* next = new HandTintBrushPointListAddon (&other, false);
    EXPECT_EQ (next->brushColour, 0x30200740u);
}

TEST (HandTintPanelWindow, TheColourisePanelHasSlidersAndNoPicker)
{
    DocumentTestWindow window (200, 150, 0x808080ffu, 1.0f, 10.0f, 10.0f);
    PanelOnStack<HandTintColorizeBrushPointListAddon> on (window);
    auto& addon = *on.addon;
    auto& page = *addon.tabController->pages[0];

    EXPECT_NE (findNamed (page, "manualBrushSizeSlider01"), nullptr);
    EXPECT_NE (findNamed (page, "manualBrushOpacitySlider01"), nullptr);
    EXPECT_EQ (findNamed (on.panel, "HandTintBrushColorPicker"), nullptr);
    EXPECT_EQ (addon.colorPicker, nullptr);

    window.waitPastDoubleClick();
    window.click (window.positionOf (*addon.brushOffTool, { 12, 12 }));
    EXPECT_EQ (HandTintBrushPointListAddon::selectedTool, 1);
    EXPECT_EQ (on.shownPage(), 1);
    on.shoot ("hand-tint-colourise-panel.png");
}

TEST (HandTintPanelWindow, WithTheSubToolBarThePanelHoldsOnlyTheTabs)
{
    KitTestWindow window (1000, 700, new SubToolBarApp());
    PanelOnStack<HandTintBrushPointListAddon> on (window);
    auto& addon = *on.addon;

    EXPECT_EQ (findNamed (on.panel, "toolsLabel"), nullptr);
    EXPECT_EQ (on.panel.layoutController->getNumChildComponents(), 1); // the tab controller alone
    EXPECT_FALSE (on.panel.isParentOf (addon.brushOnTool)); // the application's strip shows it
    ASSERT_NE (findNamed (on.panel, "toolEffectTabController"), nullptr);
    auto& pages = addon.tabController->pages;
    EXPECT_NE (findNamed (*pages[0], "HandTintBrushColorPicker"), nullptr);
    EXPECT_EQ (findNamed (*pages[0], "manualBrushSizeSlider01"), nullptr);
    EXPECT_EQ (pages[1]->layoutController->getNumChildComponents(), 0);
    EXPECT_EQ (pages[2]->layoutController->getNumChildComponents(), 0);
    EXPECT_EQ (addon.clearSelectionButton, nullptr);

    // Each brush has its own options row.
    for (auto* tool : { addon.brushOnTool.getComponent(), addon.brushOffTool.getComponent() })
    {
        auto& row = *tool->toolUIComponent;
        const struct
        {
            const char* name;
            juce::Rectangle<int> bounds;
        } expected[] = {
            { "resetToolButton", { 0, 3, 20, 20 } },
            { "brushSize", { 30, 3, 190, 23 } },
            { "manualBrushSizeSlider", { 95, 5, 120, 21 } },
            { "brushOpacity", { 210, 3, 90, 23 } },
            { "manualBrushOpacitySlider", { 262, 5, 120, 21 } },
        };

        for (const auto& e : expected)
        {
            auto* control = findNamed (row, e.name);
            ASSERT_NE (control, nullptr) << e.name;
            EXPECT_EQ (control->getBounds(), e.bounds) << e.name;
        }

        auto* size = dynamic_cast<SxSlider*> (findNamed (row, "manualBrushSizeSlider"));
        EXPECT_EQ (size->slider->getValue(), 120.0);
        EXPECT_EQ (size->slider->getInterval(), 1.0);
        EXPECT_EQ (size->slider->getMinimum(), 5.0);
    }

    auto& row = *addon.brushOnTool->toolUIComponent;
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 768, 27);
    pumpMessages (100);
    saveTestShot (window.createComponentSnapshot ({ 0, 0, 768, 27 }, true, 1.0f), "hand-tint-tool-row.png");
    window.removeChildComponent (&row);
}

TEST (HandTintPanelWindow, TheAddonLetsGoOfTheColourHistoryOnlyWhenItsPickerHoldsIt)
{
    struct OtherRow : ColorHistoryChangedCallback
    {
        void colorHistoryChanged (std::vector<uint32_t>, bool) override {}
    } other;

    DocumentTestWindow window (200, 150, 0x808080ffu, 1.0f, 10.0f, 10.0f);
    auto* history = window.app->getColorHistory();
    ASSERT_NE (history, nullptr);

    for (const bool pickerHoldsIt : { true, false })
    {
        PanelOnStack<HandTintBrushPointListAddon> on (window);
        auto* picker = on.addon->colorPicker.getComponent();
        ASSERT_NE (picker, nullptr);
        EXPECT_EQ (history->listener, static_cast<ColorHistoryChangedCallback*> (picker));

        if (! pickerHoldsIt)
            history->setChangedCallback (&other);

        delete on.addon; // the layer lets it go; its panel stays
        EXPECT_EQ (history->listener, pickerHoldsIt ? nullptr : &other);
        EXPECT_EQ (picker->owner, nullptr); // the row reports to nobody now
        history->setChangedCallback (nullptr);
    }
}

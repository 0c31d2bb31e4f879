// The point-list brush add-on with its own options panel: keys, saved settings, the tool
// choice and the sliders.

#include "masks/addons/BrushPointListAddonEffectUI.h"

#include "core/properties/SxPropertySet.h"
#include "filters/brush/SxBrush.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/masks/BrushToolTestSupport.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutComponent.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Drives the point-list brush add-on through a layer and a test host, without a window. Keys enter
// through the layer, tool changes come back in host.current, and settings travel through a
// property set. Tests of keys or the panel call createTools first, and buildOptionsPanel after it
// where they need it. Brush size and opacity are static in the add-on, so the fixture resets them
// before and after each test.
struct EffectUITest : ::testing::Test
{
    EffectUITest()
    {
        layer.setLayerCallback (&host);
        addon = new BrushPointListAddonEffectUI (&layer, false);
        BrushPointListAddon::brushSize = 120.0f;
        BrushPointListAddon::brushOpacity = 1.0f;
    }

    ~EffectUITest() override
    {
        BrushPointListAddon::brushSize = 120.0f;
        BrushPointListAddon::brushOpacity = 1.0f;
    }

    // Members are destroyed in reverse order: the layer goes first, with its add-on, while the
    // panel and the host it calls back still exist.
    TestLayerHost host;
    SxLayoutComponent panel { 1, 0 };
    Layer layer;
    BrushPointListAddonEffectUI* addon = nullptr;
};
} // namespace

TEST_F (EffectUITest, BracketKeysStepBy25BetweenFiveAnd250)
{
    addon->createTools (&layer);

    // 20 less 25 stops at 5, and 240 plus 25 stops at 250. The ends differ: at 5 the layer still
    // takes '[', at 250 it declines ']'. For each key taken, the callback checks that the erase
    // tool's size follows the shared one.
    expectSizeKeys (layer, BrushPointListAddon::brushSize, {
                                                               { '[', 20.0f, 5.0f, true },
                                                               { '[', 5.0f, 5.0f, true },
                                                               { '[', 0.0f, 0.0f, false },
                                                               { ']', 240.0f, 250.0f, true },
                                                               { ']', 250.0f, 250.0f, false },
                                                               { 'x', 100.0f, 100.0f, false },
                                                           },
                    [this] (float size)
                    { EXPECT_EQ (addon->brushOffTool->size, size); });
}

TEST_F (EffectUITest, LetterKeysChooseAToolAndPassTheKeyOn)
{
    addon->createTools (&layer);
    EXPECT_FALSE (layer.keyPressed (juce::KeyPress ('E')));
    EXPECT_EQ (host.current, addon->brushOffTool.getComponent());
    EXPECT_FALSE (layer.keyPressed (juce::KeyPress ('B')));
    EXPECT_EQ (host.current, addon->brushOnTool.getComponent());
}

TEST_F (EffectUITest, LoadedSettingsGiveTheirDefaultsAndStayInRange)
{
    // A null pointer leaves the key out. Non-finite values fall back to 120 and 1, while finite
    // ones are clamped: 1e30 gives 250, -2 gives 0. Size can load as 0, below the keys' floor of
    // 5. Tools 1, 7 and -1 all give 1.
    const struct
    {
        const char* size;
        const char* opacity;
        const char* tool;
        float expectedSize, expectedOpacity;
        int expectedTool;
    } cases[] = {
        { nullptr, nullptr, nullptr, 120.0f, 1.0f, 0 },
        { "60", "0.25", "1", 60.0f, 0.25f, 1 },
        { "nan", "inf", "7", 120.0f, 1.0f, 1 },
        { "1e30", "-2", "0", 250.0f, 0.0f, 0 },
        { "-4", "7", "x", 0.0f, 1.0f, 0 },
        { "0", "0.5", "-1", 0.0f, 0.5f, 1 },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;

        if (c.size != nullptr)
            set.setValue ("HandTintBrushBrushSize", c.size);
        if (c.opacity != nullptr)
            set.setValue ("HandTintBrushBrushOpacity", c.opacity);
        if (c.tool != nullptr)
            set.setValue ("HandTintBrushSelectedTool", c.tool);

        // 33 appears nowhere in the table, so the first row passes only if loading writes the
        // default for a missing key.
        BrushPointListAddon::brushSize = 33.0f;
        addon->loadFromPropertySet (set, nullptr);
        EXPECT_EQ (BrushPointListAddon::brushSize, c.expectedSize) << (c.size ? c.size : "-");
        EXPECT_EQ (BrushPointListAddon::brushOpacity, c.expectedOpacity) << (c.opacity ? c.opacity : "-");
        EXPECT_EQ (addon->selectedTool, c.expectedTool) << (c.tool ? c.tool : "-");
    }
}

TEST_F (EffectUITest, TheToolChoiceCountsOnlyOnceThePanelExists)
{
    addon->createTools (&layer);
    host.setCurrentTool (addon->brushOffTool);
    EXPECT_EQ (addon->selectedTool, 0);

    // Building the panel makes the saved tool current, replacing the erase tool chosen above;
    // later tool changes are recorded in selectedTool.
    addon->buildOptionsPanel (panel);
    EXPECT_EQ (host.current, addon->brushOnTool.getComponent()); // the saved choice, 0
    host.setCurrentTool (addon->brushOffTool);
    EXPECT_EQ (addon->selectedTool, 1);

    SxPropertySet saved;
    addon->saveToPropertySet (saved, nullptr);
    EXPECT_EQ (saved.getIntValue ("HandTintBrushSelectedTool", -1), 1);
    EXPECT_DOUBLE_EQ (saved.getDoubleValue ("HandTintBrushBrushSize", 0.0), 120.0);
}

TEST_F (EffectUITest, TheOpacitySliderChangesBothBrushes)
{
    addon->createTools (&layer);
    addon->buildOptionsPanel (panel);
    ASSERT_NE (addon->opacitySlider, nullptr);

    addon->opacitySlider->setValue (0.3, juce::sendNotificationSync);
    addon->opacitySlider->sliderDragEnded (addon->opacitySlider->slider); // the owner hears at the drag's end
    EXPECT_FLOAT_EQ (BrushPointListAddon::brushOpacity, 0.3f);
    // Each tool holds its own brush, so both are checked besides the shared value.
    EXPECT_FLOAT_EQ (addon->brushOnTool->getBrush().opacity, 0.3f);
    EXPECT_FLOAT_EQ (addon->brushOffTool->getBrush().opacity, 0.3f);
}

TEST_F (EffectUITest, ToolsMadeBeforeALayerTookThemDieWithTheAddon)
{
    // Unlike createTools, this makes the tools without handing them to the layer.
    addon->ensureTools();
    ASSERT_NE (addon->brushOnTool, nullptr);
    EXPECT_TRUE (layer.getTools().empty());
    // The fixture's layer deletes the add-on and with it the two tools: ASan reports a leak otherwise.
}

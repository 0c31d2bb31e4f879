/*
 * Checks the settings page that the crumple effect builds, in both directions between fields and
 * sliders. The fixture has already built the page and hooked it up to the host. One test sets the
 * effect's fields and calls updateUI to see them on the sliders; the other drags sliders and reads
 * back the fields, the undo count and the render requests. A rebuild replaces the panel, so
 * effect->crumpleUI has to be read again after it.
 */
#include "EffectPageTestSupport.h"

#include "effects/crease/CrumpleEffect.h"
#include "effects/effectui/SxEffectPanels.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/sliders/SxLabelSliders.h"

#include <gtest/gtest.h>

namespace
{
// Counts the component itself as well as its whole subtree, so a panel is found at whatever depth
// the page nests it.
int countCrumplePanels (juce::Component& component)
{
    int count = dynamic_cast<CrumpleMainUI*> (&component) != nullptr ? 1 : 0;

    for (auto* child : component.getChildren())
        count += countCrumplePanels (*child);

    return count;
}

/** The crumple effect's "Adjust" page in the effect column. */
using CrumplePage = EffectPageFixture<CrumpleEffect>;
} // namespace

TEST_F (CrumplePage, BuildsTheBoundCrumplePanelAndTheBackground)
{
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getName(), "Adjust");

    auto* panel = effect->crumpleUI;
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 235);
    EXPECT_EQ (panel->getHeight(), 289);
    EXPECT_EQ (panel->callback, static_cast<SxUIComponentCallback*> (effect));
    EXPECT_TRUE (page->isParentOf (panel));
    EXPECT_EQ (effect->mainUI, nullptr); // the crease panel is not on this page

    ASSERT_NE (effect->backgroundUI, nullptr);
    EXPECT_TRUE (page->isParentOf (effect->backgroundUI));
    EXPECT_GT (effect->backgroundUI->getY(), panel->getY());

    // Every slider shows the effect's own value.
    effect->crumpleScale = 4.0f;
    effect->perspective = 0.2f;
    effect->seed = 0.6f;
    effect->imageSize = 0.85f;
    effect->depth = 0.25f;
    effect->crinkle = 0.75f;
    effect->textureScale = 0.4f;
    effect->paperTextureStrength = 0.3f;
    effect->updateUI();
    // The values all differ, and 0.3 for the paper texture below differs too, so a slider bound to
    // the wrong field fails here.
    const std::pair<const char*, float> shown[] = { { "crumpleScaleSlider", 4.0f }, { "perspectiveSlider", 0.2f }, { "variationSlider", 0.6f }, { "imageSizeSlider", 0.85f }, { "depthSlider", 0.25f }, { "crinkleSlider", 0.75f }, { "textureScaleSlider", 0.4f } };

    for (const auto& [name, value] : shown)
    {
        auto* slider = panel->findProSlider (name);
        ASSERT_NE (slider, nullptr) << name;
        EXPECT_FLOAT_EQ ((float) slider->slider->getValue(), value) << name;
    }

    ASSERT_NE (panel->paperTextureSlider, nullptr);
    EXPECT_FLOAT_EQ ((float) panel->paperTextureSlider->slider->getValue(), 0.3f);

    // A second build replaces the panel rather than adding one.
    effect->buildSettingsUI();
    pumpMessages();
    ASSERT_NE (effect->crumpleUI, nullptr);
    int panels = 0;

    for (auto* p : effect->getSettingsPages())
        panels += countCrumplePanels (*p);

    EXPECT_EQ (panels, 1);
}

TEST_F (CrumplePage, SliderDragsChangeTheEffectAndAskForOneRenderEach)
{
    ASSERT_NE (effect->crumpleUI, nullptr);

    const struct
    {
        const char* name;
        float* value;
    } rows[] = { { "crumpleScaleSlider", &effect->crumpleScale }, { "depthSlider", &effect->depth }, { "crinkleSlider", &effect->crinkle } };

    for (const auto& row : rows)
    {
        auto* slider = effect->crumpleUI->findProSlider (row.name);
        ASSERT_NE (slider, nullptr) << row.name;
        *row.value = 0.0f;
        // The order matters: the zero must reach the slider before the drag, and the changed flag
        // and both counters are cleared last, so that what is counted afterwards comes from the
        // drag alone.
        effect->updateUI();
        pumpMessages();
        effect->markChanged (false);
        host.undoStates = host.renderRequests = 0;

        // dragSlider returns the undo count taken just before the release, so 0 here and 1 below
        // place the single undo state at the release.
        EXPECT_EQ (dragSlider (*slider->slider, 60.0f), 0) << row.name; // nothing before the release
        EXPECT_GT (*row.value, 0.0f) << row.name;
        EXPECT_EQ (host.undoStates, 1) << row.name;
        EXPECT_EQ (host.renderRequests, 1) << row.name;
        EXPECT_TRUE (effect->needsRendering()) << row.name;
    }

    // The scale slider runs to 10, the others to 1.
    EXPECT_LE (effect->crumpleScale, CrumpleEffect::maxCrumpleScale);
    EXPECT_LE (effect->depth, 1.0f);
}

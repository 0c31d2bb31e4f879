/*
 * Tests the fold effect's settings page through a shared fixture that supplies the page, the
 * effect and a counting host. The first test checks the layout and the callback wiring, then
 * writes values into the effect's fields and lets updateUI carry them to the sliders. The second
 * goes the other way: a drag on a slider must reach the effect's field and the host's counters.
 * The controls are reached through pointers the effect holds, so these are asserted non-null
 * before use.
 */
#include "EffectPageTestSupport.h"

#include "effects/crease/AutoFoldEffect.h"
#include "effects/effectui/SxEffectPanels.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/segments/SxLabelSegmentController.h"

#include <gtest/gtest.h>

namespace
{
/** The fold effect's "Adjust" page in the effect column. */
using FoldPage = EffectPageFixture<AutoFoldEffect>;
} // namespace

TEST_F (FoldPage, BuildsTheDirectionControlAndTheBoundFoldPanel)
{
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getName(), "Adjust");

    auto* direction = effect->foldDirectionControl;
    ASSERT_NE (direction, nullptr);
    EXPECT_EQ (direction->getName(), "foldUpDownSegment");
    EXPECT_EQ (direction->getHeight(), 53);
    EXPECT_EQ (direction->getItemsText(), "Fold Up,Fold Down");
    EXPECT_TRUE (page->isParentOf (direction));

    auto* panel = effect->foldUI;
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 235);
    EXPECT_EQ (panel->getHeight(), 384);
    EXPECT_EQ (panel->callback, static_cast<SxUIComponentCallback*> (effect));
    EXPECT_TRUE (page->isParentOf (panel));
    EXPECT_GT (panel->getY(), direction->getY()); // the direction control comes first

    ASSERT_NE (effect->backgroundUI, nullptr);
    EXPECT_TRUE (page->isParentOf (effect->backgroundUI));
    EXPECT_GT (effect->backgroundUI->getY(), panel->getY());

    // Every slider shows the effect's own value.
    effect->columns = 3.0f;
    effect->rows = 2.5f;
    effect->depth = 0.25f;
    effect->foldWidth = 0.75f;
    // Writing the fields notifies no control; this call is what brings the sliders up to the new
    // values.
    effect->updateUI();
    const std::pair<const char*, float> shown[] = { { "columnsSlider", 3.0f }, { "rowsSlider", 2.5f }, { "depthSlider", 0.25f }, { "foldWidthSlider", 0.75f } };

    for (const auto& [name, value] : shown)
    {
        auto* slider = panel->findProSlider (name);
        ASSERT_NE (slider, nullptr) << name;
        EXPECT_FLOAT_EQ ((float) slider->slider->getValue(), value) << name;
    }
}

TEST_F (FoldPage, ASliderReleaseRecordsOneUndoStateAndAsksForOneRender)
{
    ASSERT_NE (effect->foldUI, nullptr);
    auto* row = effect->foldUI->findProSlider ("depthSlider");
    ASSERT_NE (row, nullptr);
    auto& inner = *row->slider;
    // Depth starts at zero so that the drag to the right has room to raise it.
    effect->depth = 0.0f;
    effect->updateUI();
    pumpMessages();
    // Cleared only after the pending messages have run, so that nothing caused by the setup is
    // counted.
    host.undoStates = host.renderRequests = 0;

    EXPECT_EQ (dragSlider (inner, 60.0f), 0); // nothing before the release

    EXPECT_GT (effect->depth, 0.0f);
    EXPECT_EQ (host.undoStates, 1);
    EXPECT_EQ (host.renderRequests, 1);
    EXPECT_TRUE (effect->needsRendering());
}

#include "CreaseEffectTestSupport.h"
#include "LayerTestHost.h"

#include "effects/crease/AutoFoldEffect.h"
#include "effects/effectui/SxEffectPanels.h"
#include "effects/layers/SxLayerManager.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxMainTabComponent.h"
#include "widgets/segments/SxLabelSegmentController.h"

#include <gtest/gtest.h>

namespace
{
/** The fold effect as the document's effect layer, its "Adjust" page in the effect column. */
struct FoldPage : ::testing::Test
{
    FoldPage()
    {
        window.loadPhoto (400, 300);
        manager.callback = &host;
        std::unique_ptr<Layer> base = std::make_unique<TestImageLayer> (4, 3);
        manager.addLayer (base);
        std::unique_ptr<Layer> owned = std::make_unique<AutoFoldEffect>();
        effect = static_cast<AutoFoldEffect*> (owned.get());
        manager.addLayer (owned);
        effect->setLayerCallback (&host);

        effect->buildSettingsUI();
        const auto pages = effect->getSettingsPages();
        EXPECT_EQ (pages.size(), 1u);
        page = pages.empty() ? nullptr : pages.front();

        if (page != nullptr)
        {
            window.app->getEffectControlComponent()->addAndMakeVisible (page);
            page->setBounds (0, 40, 256, 600);
        }

        pumpMessages();
    }

    ~FoldPage() override
    {
        effect->releaseUI(); // the page goes before the window
        pumpMessages();
    }

    KitTestWindow window { 900, 700 };
    TestLayerHost host;
    LayerManager manager;
    AutoFoldEffect* effect = nullptr;
    SxMainTabComponent* page = nullptr;
};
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
    effect->depth = 0.0f;
    effect->updateUI();
    pumpMessages();
    host.undoStates = host.renderRequests = 0;

    const auto start = window.positionOf (inner, { 12, inner.getHeight() / 2 });
    window.waitPastDoubleClick();
    window.press (start);
    window.dragTo (start.translated (30.0f, 0.0f));
    window.dragTo (start.translated (60.0f, 0.0f));
    EXPECT_EQ (host.undoStates, 0);
    window.release (start.translated (60.0f, 0.0f));
    pumpMessages();

    EXPECT_GT (effect->depth, 0.0f);
    EXPECT_EQ (host.undoStates, 1);
    EXPECT_EQ (host.renderRequests, 1);
    EXPECT_TRUE (effect->needsRendering());
}

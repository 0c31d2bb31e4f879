#pragma once

#include "LayerTestHost.h"

#include "effects/crease/CreaseEffect.h"
#include "effects/layers/SxLayerManager.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/layout/SxMainTabComponent.h"

#include <gtest/gtest.h>

//==============================================================================
/** A paper effect as the document's effect layer over a 400 x 300 photo, its "Adjust"
    page built and shown 256 wide in the application's effect column. */
template <typename Effect>
struct EffectPageFixture : ::testing::Test
{
    EffectPageFixture()
    {
        window.loadPhoto (400, 300);
        manager.callback = &host;
        std::unique_ptr<Layer> base = std::make_unique<TestImageLayer> (4, 3);
        manager.addLayer (base);
        std::unique_ptr<Layer> owned = std::make_unique<Effect>();
        effect = static_cast<Effect*> (owned.get());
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

    ~EffectPageFixture() override
    {
        effect->releaseUI(); // the page goes before the window
        pumpMessages();
    }

    /** Presses the slider's track 12 pixels from its left end, drags dx to the right in
        two moves and releases there; returns the undo states recorded before the release.
    */
    int dragSlider (juce::Slider& inner, float dx)
    {
        const auto start = window.positionOf (inner, { 12, inner.getHeight() / 2 });
        window.waitPastDoubleClick();
        window.press (start);
        window.dragTo (start.translated (dx * 0.5f, 0.0f));
        window.dragTo (start.translated (dx, 0.0f));
        const int beforeRelease = host.undoStates;
        window.release (start.translated (dx, 0.0f));
        pumpMessages();
        return beforeRelease;
    }

    KitTestWindow window { 900, 700 };
    TestLayerHost host;
    LayerManager manager;
    Effect* effect = nullptr;
    SxMainTabComponent* page = nullptr;
};

// The layer-stack mode of the application component: "Reset Layers" and a new photo build
// the stack from the saved default layers (or the first effect without any), and
// "Select All" selects every layer of the layers panel.

#include "app/GenericAppComponentLayers.h"
#include "app/StaticImageLayer.h"
#include "app/preview/RenderThread.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/layers/SxLayerManager.h"
#include "panels/layers/LayerController.h"
#include "panels/layers/LayerItem.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/PhotoFileFixtures.h"
#include "tests/app/RenderWorkerSupport.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

namespace
{
struct StackApp : GenericAppComponentLayers
{
    ~StackApp() override
    {
        stopRenderWorker (*this);
    }

    juce::String getProductName() override { return "LayerStackTest"; }
    void registerEffects() override { addEffect (std::make_unique<TestEffectLayer>()); }
    bool isLayerStackMode() override { return stackMode; }
    bool hasDefaultLayerSettings() override { return true; }

    bool stackMode = true;
};

/** A window with the stack-mode app, a photo opened through the real road and the layers
    panel beside the picture. */
struct StackWindow : ::testing::Test
{
    StackWindow()
    {
        window = std::make_unique<KitTestWindow> (900, 640, app = new StackApp());
        const auto png = photofixtures::makePng (40, 30, juce::Colour (30, 60, 90));
        photoFile.replaceWithData (png.getData(), png.getSize());
        app->openImage (photoFile, false);
        waitForRender();

        panel = std::make_unique<LayerController>();
        panel->layerManager = app->getLayerManager();
        app->addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 256, 460);
        panel->update();
        app->layersPanel = panel.get();
    }

    ~StackWindow() override
    {
        waitForRender();
        app->layersPanel = nullptr;
        panel.reset(); // the rows point at the stack's layers
        window.reset();
        photoFile.deleteFile();
    }

    void waitForRender()
    {
        pumpUntil ([this]
                   { return ! app->isRenderRunning(); });
    }

    /** Appends a test layer adding addend on top of the stack. */
    void stackLayer (uint32_t addend)
    {
        auto layer = std::make_unique<TestEffectLayer>();
        layer->addend = addend;
        layer->setLayerCallback (app);
        std::unique_ptr<Layer> owned (std::move (layer));
        app->getLayerManager()->addLayer (owned);
    }

    /** The addends of the layers above the base, bottom first (-1: not a test layer). */
    std::vector<int64_t> addends() const
    {
        std::vector<int64_t> list;
        auto* layers = app->getLayerManager();

        for (int i = 1; i < layers->getNumLayers(); ++i)
        {
            auto* layer = dynamic_cast<TestEffectLayer*> (layers->getLayer (i));
            list.push_back (layer != nullptr ? (int64_t) layer->addend : -1);
        }

        return list;
    }

    void writeDefaultsEntry (const juce::String& text)
    {
        auto* defaults = app->defaultLayerSettings->getUserSettings();
        defaults->setValue ("startupLayerSettings", text);
    }

    ScopedProductFolder product;
    juce::File photoFile { product.folder.getFile().getSiblingFile (product.folder.getFile().getFileName() + "-photo.png") };
    StackApp* app = nullptr;
    std::unique_ptr<KitTestWindow> window;
    std::unique_ptr<LayerController> panel;
};
} // namespace

TEST_F (StackWindow, ResetLayersAndANewPhotoRestoreTheSavedDefaultLayers)
{
    stackLayer (5);
    stackLayer (9);
    const auto saved = addends();
    ASSERT_GE (saved.size(), 2u);
    EXPECT_EQ (saved[saved.size() - 2], 5);
    EXPECT_EQ (saved.back(), 9);
    app->saveStartupLayerSettings();

    // Edits after the save: another layer and a changed one.
    stackLayer (77);
    dynamic_cast<TestEffectLayer*> (app->getLayerManager()->getLayer (1))->addend = 123;
    panel->update();

    app->rebuildDocumentFromDefaults();
    waitForRender();
    EXPECT_EQ (addends(), saved);
    ASSERT_EQ (panel->rows.size(), saved.size());

    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ (panel->rows[i]->layer, app->getLayerManager()->getLayer ((int) i + 1));

    // The base shows the preview of the photo, under the restored layers.
    EXPECT_EQ (app->getBaseLayer()->image, app->previewImage);

    // A new photo starts from the same defaults.
    stackLayer (77);
    app->openImage (photoFile, false);
    waitForRender();
    EXPECT_EQ (addends(), saved);
}

TEST_F (StackWindow, WithoutUsableDefaultsTheStackStartsWithTheFirstEffect)
{
    const char* entries[] = { "", "<plist><dict><key>LayerCount", "<plist><dict></dict></plist>" };

    for (const auto* entry : entries)
    {
        writeDefaultsEntry (entry);
        stackLayer (5);
        stackLayer (9);
        app->rebuildDocumentFromDefaults();
        waitForRender();
        EXPECT_EQ (addends(), std::vector<int64_t> { 0x100 }) << entry; // the first effect, as registered
    }
}

TEST_F (StackWindow, SelectAllSelectsEveryLayerOfThePanelOnlyInStackMode)
{
    stackLayer (5);
    stackLayer (9);
    panel->update();
    auto* layers = app->getLayerManager();
    layers->selectLayer (layers->getLayer (1), true);

    app->stackMode = false;
    app->selectAll();
    EXPECT_EQ (layers->getSelectedLayers().size(), 1u);

    app->stackMode = true;
    app->selectAll();
    const auto selected = layers->getSelectedLayers();
    ASSERT_EQ (selected.size(), panel->rows.size());

    for (auto* row : panel->rows)
        EXPECT_NE (std::find (selected.begin(), selected.end(), row->layer), selected.end());
}

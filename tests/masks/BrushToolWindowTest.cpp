// The brush tools in the application window: real mouse events through the window's peer
// (X11 reports no pressure for a mouse) paint the add-on's mask, and the add-on's options
// row as it shows in a tool panel.

#include "masks/addons/BrushAddon.h"
#include "masks/addons/BrushPointListAddonEffectUI.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutComponent.h"

#include "core/image/SxImageAlphaByte.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "filters/brush/SxBrush.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** A picture of the component in the build folder, for people to look at. */
void writeShot (juce::Component& c, const char* fileName)
{
    const auto shot = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile (fileName));
    ASSERT_TRUE (out.openedOk());
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
}

struct BrushWindowTest : ::testing::Test
{
    BrushWindowTest()
    {
        BrushAddon::brushSize = 20.0f;
        addon = new BrushAddon (&layer, false); // the layer owns it
        addon->createTools (&layer);
        addon->sourceImageChanged (window.photo.get(), false);
        window.app->setCurrentTool (static_cast<SxTool*> (addon->brushOnTool.getComponent()));
        pumpMessages();
    }

    ~BrushWindowTest() override
    {
        window.app->setCurrentTool ((SxTool*) nullptr);
        BrushAddon::brushSize = 120.0f;
    }

    uint8_t maskAt (int x, int y) const { return addon->mask->getPixel (x, y); }

    DocumentTestWindow window { 200, 150, 0x808080ffu, 1.0f, 10.0f, 10.0f };
    Layer layer;
    BrushAddon* addon = nullptr;
};
} // namespace

TEST_F (BrushWindowTest, AMouseClickPaintsTwoDabsOfValue127)
{
    window.clickAt (window.at (60, 50));
    pumpMessages();

    // Opacity 0.5 with the mouse's pressure read as 1: value 127, twice at one point.
    const auto& tip = *addon->brushOnTool->getBrush().getScaledTip (1.0f);
    const int peak = *std::max_element (tip.pixels, tip.pixels + tip.width * tip.height);
    const int once = (int) (peak * 127 / 255.0);
    const int twice = once + once * (255 - once) / 255;
    const auto* bytes = addon->mask->pixels;
    EXPECT_EQ (*std::max_element (bytes, bytes + 200 * 150), twice);
    EXPECT_GT (maskAt (60, 50), 0);
    EXPECT_EQ (maskAt (90, 50), 0);
}

TEST_F (BrushWindowTest, ADragPaintsAlongThePointersPath)
{
    window.gesture (window.at (40, 80), { window.at (60, 80), window.at (100, 80) });
    pumpMessages();

    for (int x : { 40, 70, 100 })
        EXPECT_GT (maskAt (x, 80), 0) << x;

    EXPECT_EQ (maskAt (70, 40), 0);
    EXPECT_EQ (maskAt (130, 80), 0);
}

TEST_F (BrushWindowTest, TheOptionsRowShowsItsControlsAt768By27)
{
    auto& row = *addon->brushOnTool->toolUIComponent;
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 768, 27);
    pumpMessages (100);

    const auto* fill = row.findChildWithID ("fillButton1");
    const auto* invert = row.findChildWithID ("invertButton1");
    ASSERT_NE (fill, nullptr);
    ASSERT_NE (invert, nullptr);
    EXPECT_EQ (fill->getBounds(), juce::Rectangle<int> (263, 5, 65, 20)); // "Mask:" ends at 262
    EXPECT_EQ (invert->getRight(), 263 + 3 * 65 + 2 * 7);

    writeShot (row, "brush-addon-row.png");
    window.removeChildComponent (&row);
}

TEST (BrushPanelWindow, ThePanelShowsTheToolStripAndSlidersIn256Pixels)
{
    BrushPointListAddon::brushSize = 120.0f;
    DocumentTestWindow window (200, 150, 0x808080ffu, 1.0f, 10.0f, 10.0f);
    Layer layer;
    auto* addon = new BrushPointListAddonEffectUI (&layer, false); // the layer owns it
    addon->createTools (&layer);

    SxLayoutComponent panel (1, 0);
    window.addAndMakeVisible (panel);
    panel.setBounds (700, 0, 256, 300);
    addon->buildOptionsPanel (panel);
    panel.layoutNow();
    pumpMessages (100);

    ASSERT_NE (addon->sizeSlider, nullptr);
    ASSERT_NE (addon->opacitySlider, nullptr);
    EXPECT_TRUE (addon->brushOnTool->isShowing());
    EXPECT_EQ (addon->brushOnTool->getBounds(), juce::Rectangle<int> (62, 3, 24, 24));
    EXPECT_EQ (addon->brushOffTool->getBounds(), juce::Rectangle<int> (114, 3, 24, 24));
    EXPECT_EQ (addon->brushOnTool->getParentComponent()->getWidth(), 251);
    EXPECT_TRUE (addon->brushOnTool->isSelected()); // the saved choice, the paint tool
    EXPECT_EQ (addon->sizeSlider->slider->getValue(), 120.0); // the shared size, shown at once

    // A real click on the erase tool's button selects it and becomes the saved choice.
    window.waitPastDoubleClick();
    window.click (window.positionOf (*addon->brushOffTool, { 12, 12 }));
    pumpMessages();
    EXPECT_EQ (addon->selectedTool, 1);

    writeShot (panel, "brush-panel.png");

    window.app->setCurrentTool ((SxTool*) nullptr);
    window.removeChildComponent (&panel);
}

namespace
{
/** An effect on top of the real stack that shows its source through the brush add-on's
    mask: painted places turn opaque red. */
class MaskedRedLayer : public Layer
{
public:
    void render (const LayerRenderContext& ctx) override
    {
        Layer::render (ctx);

        if (outputImage == nullptr || ctx.compositeImage == nullptr)
            return;

        SxImageRgbaBytes red (ctx.compositeImage->width, ctx.compositeImage->height);
        red.fill (0x0000ffffu);
        addon->applyMask (ctx, outputImage.get(), &red);
    }

    BrushAddon* addon = nullptr;
};
} // namespace

TEST (BrushAddonStack, ARealDragShowsTheMaskedPixelsInTheWindow)
{
    BrushAddon::brushSize = 20.0f;
    KitTestWindow window (1000, 700);
    const auto photoFile = juce::File::createTempFile (".png");
    {
        juce::Image grey (juce::Image::RGB, 200, 150, true);
        grey.clear (grey.getBounds(), juce::Colour (128, 128, 128));
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (grey, png);
        photoFile.replaceWithData (png.getData(), png.getDataSize());
    }

    auto* app = window.app;
    app->openImage (photoFile, false);
    pumpUntil ([app]
               { return app->getSourceImage() != nullptr && ! app->isRenderRunning(); });
    ASSERT_NE (app->getSourceImage(), nullptr);

    auto owned = std::make_unique<MaskedRedLayer>();
    auto* layer = owned.get();
    layer->setLayerCallback (app);
    layer->addon = new BrushAddon (layer, false);
    layer->addon->createTools (layer);
    layer->addon->sourceImageChanged (app->getSourceImage(), false);
    std::unique_ptr<Layer> asLayer (std::move (owned));
    ASSERT_TRUE (app->getLayerManager()->addLayer (asLayer));
    app->document->setZoomAndOffset (1.0f, 10.0f, 10.0f);
    app->setCurrentTool (static_cast<SxTool*> (layer->addon->brushOnTool.getComponent()));
    pumpMessages();

    auto& view = *app->document;
    const auto at = [&] (float x, float y)
    { return window.positionOf (view, { (int) x + 10, (int) y + 10 }); };

    // Press and drag (held): while the button is down the view already shows red there.
    window.waitPastDoubleClick();
    window.press (at (40, 60));
    window.dragTo (at (80, 60));
    // Bytes A, R, G, B in memory: the grey photo turns red where the mask lets red through.
    const auto reddened = [&]
    {
        const auto p = view.getImagePixelAtViewPoint (70.0f, 70.0f);
        return (int) ((p >> 8) & 0xffu) > (int) ((p >> 16) & 0xffu) + 60;
    };
    const bool shown = pumpUntil (reddened, 5000);
    window.release (at (80, 60));
    EXPECT_TRUE (shown) << std::hex << view.getImagePixelAtViewPoint (70.0f, 70.0f);
    pumpUntil ([app]
               { return ! app->isRenderRunning(); });

    EXPECT_GT (layer->addon->mask->getPixel (60, 60), 0);
    const auto outside = view.getImagePixelAtViewPoint (70.0f, 140.0f); // far from the stroke: not red
    EXPECT_LE ((int) ((outside >> 8) & 0xffu), (int) ((outside >> 16) & 0xffu) + 10);
    app->setCurrentTool ((SxTool*) nullptr);
    BrushAddon::brushSize = 120.0f;
    photoFile.deleteFile();
}

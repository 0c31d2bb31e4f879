// The brush mask add-on: its tools and option rows on a layer, the shared brush size and
// its keys, the mask's buttons, and applyMask at working and full size.

#include "masks/addons/BrushAddon.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/masks/BrushToolTestSupport.h"
#include "widgets/buttons/SxButtons.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct BrushAddonTest : ::testing::Test
{
    BrushAddonTest()
    {
        layer.setLayerCallback (&host);
        addon = new BrushAddon (&layer, false); // the layer owns it
        // The size is static and shared by all add-ons, so it is reset before and after each test;
        // otherwise a size changed in one test would carry over to the next.
        BrushAddon::brushSize = 120.0f;
    }

    ~BrushAddonTest() override { BrushAddon::brushSize = 120.0f; }

    // Looks only at the direct children of the tool's component and returns nullptr if none has
    // the name. The tools must have been created first.
    juce::Component* findIn (SxTool& tool, const juce::String& name)
    {
        for (auto* child : tool.toolUIComponent->getChildren())
            if (child->getName() == name)
                return child;

        return nullptr;
    }

    // Declared before the layer, so the host outlives the layer that calls it.
    TestLayerHost host;
    Layer layer;
    BrushAddon* addon = nullptr;
};

/** The packed pixel (alpha lowest, then red, green, blue). */
constexpr uint32_t packed (int a, int r, int g, int b)
{
    // packed (255, 10, 20, 30) gives 0x1E140AFF. The casts come before the shifts, since a blue of
    // 128 or more shifted by 24 would overflow a signed int.
    return (uint32_t) a | ((uint32_t) r << 8) | ((uint32_t) g << 16) | ((uint32_t) b << 24);
}

/** compositeOverMasked for one opaque pixel under an opaque source, from its formula:
    e = m x 255 / 255; a' = 255; channel int ((s e + p (a' - e)) / a' + 0.5). */
int maskedChannel (int source, int pixel, int m)
{
    const double e = m;
    // For source 240, pixel 40 and m = 128: (240 x 128 + 40 x 127) / 255 = 140.39, plus 0.5, cut
    // to 140.
    return (int) ((source * e + pixel * (255.0 - e)) / 255.0 + 0.5);
}
} // namespace

TEST_F (BrushAddonTest, BracketKeysStepTheSharedSizeWithinTheSlidersRange)
{
    addon->createTools (&layer);

    // A step is 25, so 120 becomes 145, but 240 stops at 250 and 20 stops at 5. At a limit the
    // size stays and the last value of the row is false, as it is for the unrelated key x.
    expectSizeKeys (layer, BrushAddon::brushSize, {
                                                      { ']', 120.0f, 145.0f, true },
                                                      { ']', 240.0f, 250.0f, true },
                                                      { ']', 250.0f, 250.0f, false },
                                                      { '[', 20.0f, 5.0f, true },
                                                      { '[', 5.0f, 5.0f, false },
                                                      { 'x', 60.0f, 60.0f, false },
                                                  },
                    [this] (float size)
                    {
                        EXPECT_EQ (addon->brushOnTool->size, size);
                        EXPECT_EQ (addon->brushOffTool->size, size);
                        EXPECT_EQ (addon->brushOffSizeSlider->slider->getValue(), size);
                    });
}

TEST_F (BrushAddonTest, EitherSliderMovesBothToolsAndTheOtherSlider)
{
    addon->createTools (&layer);
    ASSERT_EQ (layer.getTools().size(), 2u);
    EXPECT_EQ (addon->brushOnTool->getName(), "brushOnTool");
    EXPECT_FALSE (addon->brushOnTool->erase);
    EXPECT_TRUE (addon->brushOffTool->erase);
    EXPECT_EQ (addon->brushOnTool->size, 120.0f);
    EXPECT_EQ (addon->brushOnTool->softness, 0.2f);
    EXPECT_TRUE (addon->brushOffTool->hideMaskOverlay);

    // The synchronous notification runs the slider's listeners before setValue returns, so the
    // checks can follow at once without pumping messages.
    addon->brushOffSizeSlider->slider->setValue (60.0, juce::sendNotificationSync);
    EXPECT_EQ (BrushAddon::brushSize, 60.0f);
    EXPECT_EQ (addon->brushOnTool->size, 60.0f);
    EXPECT_EQ (addon->brushOffTool->size, 60.0f);
    EXPECT_EQ (addon->brushOnSizeSlider->slider->getValue(), 60.0);

    // Every control of the row is there, under the names the layer's listeners see.
    for (auto* name : { "brushSize", "manualBrushSizeSlider", "strokesLabel1", "fillButton1", "clearButton1", "invertButton1" })
        EXPECT_NE (findIn (*addon->brushOnTool, name), nullptr) << name;

    EXPECT_NE (findIn (*addon->brushOffTool, "invertButton2"), nullptr);
}

TEST_F (BrushAddonTest, ANewSourceImageGivesAMaskOfItsSizeFilledOnRequest)
{
    SxImageRgbaBytes picture (7, 5);
    addon->sourceImageChanged (&picture, false);
    ASSERT_NE (addon->mask, nullptr);
    EXPECT_EQ (addon->mask->width, 7);
    // The far corner of a 7 x 5 mask, which is 0 unless the add-on was made with true, as the
    // second one below is.
    EXPECT_EQ (addon->mask->getPixel (6, 4), 0);

    auto* filled = new BrushAddon (&layer, true);
    filled->sourceImageChanged (&picture, false);
    EXPECT_EQ (filled->mask->getPixel (0, 0), 255);
    EXPECT_EQ (filled->mask->getPixel (6, 4), 255);
}

TEST_F (BrushAddonTest, FillClearAndInvertChangeTheMaskWithAnUndoStateAndARender)
{
    addon->createTools (&layer);
    SxImageRgbaBytes picture (4, 3);
    addon->sourceImageChanged (&picture, false);
    // The value comes first, then x and y. The mask exists only after sourceImageChanged().
    addon->mask->setPixel (40, 1, 1);

    layer.controlChanged (findIn (*addon->brushOnTool, "invertButton1"));
    // Inverting takes each value from 255: 40 becomes 215 and an empty pixel becomes 255.
    EXPECT_EQ (addon->mask->getPixel (1, 1), 215);
    EXPECT_EQ (addon->mask->getPixel (0, 0), 255);
    EXPECT_EQ (host.undoStates, 1);

    // The buttons ending in 2 belong to the erasing tool but work on the same mask.
    layer.controlChanged (findIn (*addon->brushOffTool, "clearButton2"));
    EXPECT_EQ (addon->mask->getPixel (1, 1), 0);

    // Clears the mark left by the earlier edits, so that needsRendering() below answers for the
    // fill alone.
    layer.markChanged (false);
    layer.controlChanged (findIn (*addon->brushOffTool, "fillButton2"));
    EXPECT_EQ (addon->mask->getPixel (3, 2), 255);
    EXPECT_TRUE (layer.needsRendering());
    // One undo state for each of the three edits.
    EXPECT_EQ (host.undoStates, 3);
}

TEST_F (BrushAddonTest, ReleaseUITakesTheToolsBackFromTheLayer)
{
    addon->createTools (&layer);
    // A tool of this add-on is made the current one, to check that releaseUI() also clears the
    // host's pointer to it.
    host.current = addon->brushOnTool;
    addon->releaseUI();

    EXPECT_TRUE (layer.getTools().empty());
    EXPECT_EQ (host.current, nullptr);
    EXPECT_EQ (addon->brushOnTool, nullptr);
    EXPECT_FALSE (layer.keyPressed (juce::KeyPress (']'))); // no tools: keys pass on
}

TEST_F (BrushAddonTest, APartialAreaTouchesOnlyTheInside)
{
    SxImageRgbaBytes composite (6, 4), image (6, 4), source (6, 4);
    // Composite, image and source each have a colour of their own, so a wrong pixel shows where it
    // came from.
    composite.fill (packed (255, 10, 20, 30));
    image.fill (packed (255, 1, 1, 1));
    source.fill (packed (255, 250, 200, 100));
    addon->sourceImageChanged (&image, false);
    std::fill (addon->mask->pixels, addon->mask->pixels + 24, (uint8_t) 255);

    LayerRenderContext ctx;
    ctx.compositeImage = &composite;
    // The numbers are edges (left, top, right, bottom) and reach past the image: -5 is cut to row
    // 0 and 20 to column 5. The bottom edge of 1 still includes row 1.
    ctx.area = { 3.0f, -5.0f, 20.0f, 1.0f }; // columns 3..5 of rows 0..1 lie inside
    addon->applyMask (ctx, &image, &source);

    // With the mask at 255 the source shows fully inside the area. Outside it the image keeps its
    // own colour and doesn't take the composite's.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (image.getPixel (x, y), x >= 3 && y <= 1 ? packed (255, 250, 200, 100) : packed (255, 1, 1, 1)) << x << "," << y;
}

TEST_F (BrushAddonTest, AFullSizeRenderReadsTheMaskScaledToTheImage)
{
    SxImageRgbaBytes working (4, 3);
    addon->sourceImageChanged (&working, false);
    std::fill (addon->mask->pixels, addon->mask->pixels + 12, (uint8_t) 128);

    // Twice the working size: the mask's bilinear copy is 128 everywhere.
    SxImageRgbaBytes composite (8, 6), image (8, 6), source (8, 6);
    composite.fill (packed (255, 40, 80, 120));
    source.fill (packed (255, 240, 20, 0));
    LayerRenderContext ctx;
    ctx.compositeImage = &composite;
    ctx.fullSizeRender = true;
    addon->applyMask (ctx, &image, &source);

    // Works out to red 140, green 50 and blue 60.
    const auto expected = packed (255, maskedChannel (240, 40, 128), maskedChannel (20, 80, 128), maskedChannel (0, 120, 128));

    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ (image.getPixel (x, y), expected) << x << "," << y;
}

TEST_F (BrushAddonTest, ARenderReadsTheMaskAsItWasWhenTheRenderWasPlanned)
{
    SxImageRgbaBytes picture (4, 3);
    layer.sourceImageChanged (&picture, false);
    addon->editMask (BrushAddon::MaskEdit::fill);

    // Taken between the fill and the clear. The context gets only a raw pointer to it, so this
    // owner has to stay alive until applyMask() has returned.
    const auto snapshot = layer.snapshotForRender();
    addon->editMask (BrushAddon::MaskEdit::clear); // the user goes on editing

    SxImageRgbaBytes composite (4, 3), image (4, 3), source (4, 3);
    composite.fill (packed (255, 0, 0, 0));
    source.fill (packed (255, 9, 9, 9));
    LayerRenderContext ctx;
    ctx.compositeImage = &composite;
    ctx.snapshot = snapshot.get();
    addon->applyMask (ctx, &image, &source);
    // The source colour means the filled mask was read; the cleared one would have let the black
    // composite through.
    EXPECT_EQ (image.getPixel (2, 2), packed (255, 9, 9, 9));
}

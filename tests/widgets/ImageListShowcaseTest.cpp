// A picture of the image lists as a user sees them, written to the build folder
// (imagelist-showcase.png): the labelled rows and the custom image row in the effect
// panel, an open pop-out grid beside it and an inline grid with a hover preview.
// The checks make sure the picture was drawn; a person looks at the picture.

#include "tests/widgets/ImageListTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/imagelists/ImageListButton.h"
#include "widgets/imagelists/SxCustomImageComponent.h"
#include "widgets/imagelists/SxImageListSliders.h"
#include "widgets/imagelists/SxLabelImageLists.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

TEST (ImageListShowcase, DrawsTheListsOpenAndClosed)
{
    KitTestWindow window (900, 600);
    window.loadPhoto (400, 300);
    auto& app = *window.app;
    auto* panel = app.getEffectControlComponent();

    RowItems row (8);
    auto& items = row.items;
    const auto rowItems = row.get();

    auto* single = new SxLabelImageList ("textureList", "Paper Texture", rowItems, "Paper Texture", false, false, {}, true, true);
    panel->addAndMakeVisible (single);
    single->setBounds ("0, 10, left + parent.width, top + 60");
    single->setSelectedIndex (2);

    auto* dual = new SxLabelDualImageList ("paperList", "Paper", rowItems, "colourList", "Colour", rowItems, "Colours", false, false, {});
    panel->addAndMakeVisible (dual);
    dual->setBounds ("0, 80, left + parent.width, top + 60");

    auto* custom = new SxCustomImageComponent ("customImage", "Custom Image");
    panel->addAndMakeVisible (custom);
    custom->setBounds ("0, 150, left + parent.width, top + 60");
    SxImageRgbaBytes picture (400, 100);
    picture.fill (0x30A0E0FF);
    custom->setImage (&picture);

    auto* sliderRow = new SxLabelImageListSlider ("paperAmount", nullptr, "Texture Amount", rowItems, "Textures", false, false, {}, true, true);
    panel->addAndMakeVisible (sliderRow);
    sliderRow->setBounds ("0, 220, left + parent.width, top + 60");
    sliderRow->slider->setValue (0.6, juce::dontSendNotification);
    uint32_t shadowColour = 0x2060C0FF;
    auto* chipRow = new SxColorChipImageListSlider ("shadow", nullptr, "Shadow", &shadowColour, rowItems, "Shadows", false);
    panel->addAndMakeVisible (chipRow);
    chipRow->setBounds ("0, 290, left + parent.width, top + 60");
    chipRow->update();

    auto* grid = new GenericImageList (false, false, {}, true);
    items.fill (*grid);
    grid->columns = 3;
    grid->hoverPreviews = true;
    grid->title = "Inline Grid";
    app.addAndMakeVisible (grid);
    grid->setBounds (20, 20, 280, 420);
    grid->rebuild();
    grid->setSelectedIndex (4);

    // the rows in the effect panel, twice as large, before anything opens
    pumpMessages (100);
    const auto rows = panel->createComponentSnapshot ({ 0, 0, 256, 360 }, true, 2.0f);
    {
        const auto rowsFile = juce::File (VANTROKE_BINARY_DIR).getChildFile ("imagelist-rows.png");
        rowsFile.deleteFile();
        juce::FileOutputStream rowsOut (rowsFile);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (rows, rowsOut));
    }

    // rest the mouse on a thumbnail of the inline grid: its preview shows
    window.release (window.positionOf (*grid->itemButtons[1], { 30, 30 }));
    ASSERT_NE (ImageListButton::activeHoverCallOut.getComponent(), nullptr);
    pumpMessages (100);
    {
        const auto hover = app.createComponentSnapshot ({ 0, 0, 640, 600 }, true, 1.0f);
        const auto hoverFile = juce::File (VANTROKE_BINARY_DIR).getChildFile ("imagelist-hover.png");
        hoverFile.deleteFile();
        juce::FileOutputStream hoverOut (hoverFile);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (hover, hoverOut));
    }

    // open the first row's list (as its button would) and let it slide in
    auto* list = single->imageList;
    list->open();
    pumpUntil ([&]
               { return ! list->animator.isAnimating (list->popOut); });
    ASSERT_TRUE (list->isOpen());

    pumpMessages (150);
    const auto shot = app.createComponentSnapshot (app.getLocalBounds(), true, 1.0f);
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile ("imagelist-showcase.png"));
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

    // the open pop-out's dark grid field lies at the window's right, under its title bar
    EXPECT_EQ (shot.getPixelAt (app.getWidth() - 5, 300), juce::Colour (34, 34, 34));
    EXPECT_EQ (shot.getPixelAt (app.getWidth() - 5, 55), juce::Colour (65, 65, 65));
    window.release ({ 600.0f, 590.0f });
    delete grid;
}

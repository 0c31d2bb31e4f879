// Pictures of the colour panels as a user sees them, written to the build folder: the
// full colour panel, the compact history panel and the two image-list rows with a
// colour-swatch list in the effect column beside the open preferences sheet
// (colour-panels-showcase.png), and the open swatch list with its colour row
// (swatch-list-showcase.png). The checks make sure they were drawn; a person looks at them.

#include "tests/widgets/ImageListTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colourhistory/SxColorHistoryWidgets.h"
#include "widgets/colourhistory/SxColorSelectorPro.h"
#include "widgets/imagelists/ImageListVariants.h"
#include "widgets/imagelists/SxImageListSliders.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Puts alpha in the lowest byte, fixed at 255, with red, green and blue above it: packed (230, 60,
// 40) gives 0x283CE6FF. Each argument must stay within 0 to 255, since a larger one would spill
// into the channel above.
constexpr uint32_t packed (uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFFu | (r << 8) | (g << 16) | (b << 24);
}

// Snapshots the whole window, saves it as a PNG under the build folder and hands the image back so
// the caller can look at its pixels.
juce::Image writeShot (KitTestWindow& window, const char* fileName)
{
    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile (fileName));
    // A file output stream starts at the end of an existing file, so the picture of an earlier run
    // has to go first or the new PNG would be appended to it.
    target.deleteFile();
    juce::FileOutputStream out (target);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    return shot;
}

// Serves as the callback of both the colour panel and the history panel. Reports are dropped, as
// this test only looks at the drawing.
struct PanelOwner : SxControlChangedCallback, ColorHistoryComponentCallback
{
    void controlChanged (juce::Component*) override {}
};
} // namespace

TEST (ColourPanelsShowcase, PanelsRowsAndThePreferencesSheetAsShown)
{
    KitTestWindow window (1100, 820);
    window.loadPhoto (400, 300);
    auto& app = *window.app;
    app.setColors ({ packed (230, 60, 40), packed (40, 160, 230), packed (250, 210, 60), packed (90, 200, 120), packed (250, 250, 250), packed (20, 20, 20), packed (160, 90, 200), packed (240, 140, 40) });

    PanelOwner owner;
    uint32_t colour = packed (40, 160, 230), fill = packed (230, 60, 40);
    auto* column = app.getEffectControlComponent();
    auto* pro = new SxColorSelectorPro ("colourPanel", &app, &owner, &colour, 8 | 2, 4, 4); // colour space and preview
    column->addAndMakeVisible (pro);
    auto* history = new ColorHistoryComponent ("history", &app, &owner);
    column->addAndMakeVisible (history);
    // Without a positioner nothing recalculates the place from an expression, so the plain pixel
    // rectangle set next stays as given. The two rows below are treated the same way.
    history->setPositioner (nullptr);
    history->setBounds (10, 340, 246, 70);

    RowItems items (4);
    auto* dual = new SxMobileLabelDualImageListColorPicker ("paperList", "Paper", items.get(), "Papers", "Fill", items.get(), "fillList", "Fill Colour", &fill, false, false, {});
    column->addAndMakeVisible (dual);
    dual->setPositioner (nullptr);
    dual->setBounds (0, 420, 256, 60);
    auto* sliderRow = new SxLabelImageListSliderWithColorPickerInImageList ("fillTexture", nullptr, "Fill Amount", "Fill Colour", &fill, items.get(), "Fills", false, false, {});
    column->addAndMakeVisible (sliderRow);
    sliderRow->setPositioner (nullptr);
    sliderRow->setBounds (0, 490, 251, 60);
    float amount = 0.4f;
    // The slider value is bound first and the update follows, so the row is refreshed with 0.4
    // already in place when the picture is taken.
    sliderRow->setValuePointer (&amount);
    sliderRow->update();

    app.showPreferences();
    auto* sheet = app.getPreferencesSheet();
    ASSERT_NE (sheet, nullptr);
    // Runs the message loop until the sheet's animation is over; a snapshot taken earlier could
    // catch it part of the way.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! app.animator.isAnimating (sheet); }));
    pumpMessages (100);

    const auto shot = writeShot (window, "colour-panels-showcase.png");
    // x is 865 for both points, 21 pixels into the last 256 columns of the window. Only the
    // heights differ, so equal colours would mean that the button was not drawn.
    EXPECT_NE (shot.getPixelAt (1100 - 256 + 21, 171), shot.getPixelAt (1100 - 256 + 21, 300)); // a history button
}

TEST (ColourPanelsShowcase, TheOpenSwatchListWithItsColourRow)
{
    KitTestWindow window (1000, 700);
    window.loadPhoto (400, 300);
    window.app->getUserSettings()->setValue ("shouldCloseImageList", true);
    RowItems items (6);
    uint32_t fill = packed (230, 60, 40);
    auto* row = new SxLabelImageListWithColorPickerInImageList ("unused", "Fill", "Fill Colour", &fill, items.get(), "Swatches", false, false, {});
    window.app->getEffectControlComponent()->addAndMakeVisible (row);
    row->setBounds ("0, 100, left + 256, top + 60");
    window.click (window.positionOf (*row->imageList->closedButton, { 25, 25 }));
    // The row must count as open and its pop-out must have come to rest. The open check stands
    // first, so the pop-out is only asked about once the list is open.
    ASSERT_TRUE (pumpUntil ([&]
                            { return row->imageList->isOpen() && ! row->imageList->animator.isAnimating (row->imageList->popOut); }));
    pumpMessages (100);

    const auto shot = writeShot (window, "swatch-list-showcase.png");
    EXPECT_TRUE (shot.isValid());
    // Closes the list and runs the message loop for a while before the row is deleted, so that the
    // closing is not cut short.
    row->imageList->close();
    pumpMessages (400);
    // The row holds pointers to the fill colour and the items, which are destroyed before the
    // window when the test ends. Deleting it here makes it go before them.
    delete row;
}

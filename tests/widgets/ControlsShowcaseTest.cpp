// A picture of the kit's controls as a user sees them in the effect column, written to the
// build folder (controls-showcase.png). The checks make sure it was drawn; a person looks
// at the picture.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/colour/SxColorChipSliders.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/controls/SxOffsetControl.h"
#include "widgets/sliders/SxLabelSliders.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

// Stacks a range of the kit's slider, button and colour rows in the effect column, binds most of
// them to local values, refreshes them and saves two pictures. The counter y places each row, then
// gives the height of the column picture, and at the end shows that the stack fits the window.
// Binding comes before the refresh, and the brush value changes after it, just before the
// pictures.
TEST (ControlsShowcase, DrawsTheRowsInTheEffectColumn)
{
    KitTestWindow window (700, 720);
    window.loadPhoto (300, 200);
    auto& column = *window.app->getEffectControlComponent();
    int y = 5;
    // Each row starts 6 pixels below the one before: the first takes y 5 to 49, the next starts at
    // 55. The third value in the position string is the right edge, so a row is as wide as the
    // column less 5.
    const auto stack = [&] (juce::Component* row, int height)
    {
        column.addAndMakeVisible (row);
        row->setBounds ("0, " + juce::String (y) + ", left + parent.width - 5, top + " + juce::String (height));
        y += height + 6;
    };

    float amount = 0.4f, second = 0.7f, third = 0.2f, tilt = 0.0f, pro = 0.35f, size = 60.0f, angle = 0.8f, distance = 0.6f;
    uint32_t light = 0xFACE87FF, shadow = 0x202020FF, glow = 0x00C0FFFF, background = 0x343434FF;

    auto* fold = new SxLabelSlider ("fold", nullptr, "Fold Depth", false);
    fold->setValuePointer (&amount);
    stack (fold, 44);
    auto* three = new SxLabelThreeSliders ("crease", nullptr, "Width", "Depth", "Angle");
    // The fold, crease and light rows all point at amount, so they start from the same 0.4.
    three->setValuePointer (&amount);
    three->setSecondValuePointer (&second);
    three->setThirdValuePointer (&third);
    stack (three, 44);
    auto* negative = new SxNegativeToOneLabelSlider ("tilt", nullptr, "Tilt", "Right");
    negative->setValuePointer (&tilt);
    stack (negative, 44);
    stack (new SxBlackAndWhiteButtonSlider ("shade", nullptr, "Shade"), 44);
    stack (new SxLabelSliderButton ("reset", nullptr, "Amount", "Reset"), 23);
    auto* chip = new SxColorChipSelectionSlider ("light", nullptr, "Light", &light, false, false);
    chip->setValuePointer (&amount);
    stack (chip, 44);
    auto* dual = new SxLabelSliderDualColorPickerRoundSlider ("glow", nullptr, "Glow", &glow, &shadow, false);
    dual->setValuePointer (&second);
    dual->offsetControl->setAngleValuePointer (&angle);
    dual->offsetControl->setDistanceValuePointer (&distance);
    stack (dual, 54);
    auto* proRow = new SxLabelSliderPro ("paper", nullptr, "Paper");
    proRow->setValuePointer (&pro);
    proRow->setRange (0.0, 1.0, 0.01);
    stack (proRow, 34);
    auto* brush = new SxProBrushSizeSlider ("brush", nullptr, "Brush Size");
    brush->setValuePointer (&size);
    brush->setRange (10.0, 200.0, 1.0);
    stack (brush, 34);
    auto* backgroundRow = new SxLabelColorPicker ("background", "Background Color", &background, false, false);
    stack (backgroundRow, 35);
    stack (new SxHueSelectionSlider ("hue", nullptr, "Hue"), 67);

    // update() brings the bound values into the controls; children that are not an
    // SxUpdateComponent are passed over.
    for (auto* child : column.getChildren())
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child))
            updatable->update();

    // The brush row's disc pop-over, as it shows while the size changes.
    brush->setValue (80.0, juce::sendNotificationSync);
    pumpMessages (100);

    const auto shot = window.app->createComponentSnapshot (window.app->getLocalBounds(), true, 1.0f);
    const auto target = juce::File (VANTROKE_BINARY_DIR).getChildFile ("controls-showcase.png");
    // A juce::FileOutputStream on an existing file starts at its end, so an old picture would stay
    // in front of the new one.
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

    // y is now 538, the end of the stack with its last gap, so at scale 2 this picture is 512 by
    // 1076 pixels.
    const auto detail = column.createComponentSnapshot ({ 0, 0, 256, y }, true, 2.0f);
    juce::FileOutputStream detailOut (target.getSiblingFile ("controls-showcase-column.png"));
    ASSERT_TRUE (detailOut.openedOk());
    // This file is not deleted first, so the stream must go back to 0 before truncate(), which
    // cuts from the current position.
    detailOut.setPosition (0);
    detailOut.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (detail, detailOut));

    EXPECT_EQ (shot.getPixelAt (window.app->getWidth() - 3, window.app->getHeight() - 3), juce::Colour (52, 52, 52));
    EXPECT_LT (y, window.app->getHeight());
}

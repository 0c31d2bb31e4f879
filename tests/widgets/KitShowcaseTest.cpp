// A picture of the kit as a user sees it, written to the build folder (kit-showcase.png):
// every component of this layer at its real size in the dark panel, enabled and disabled.
// The checks make sure the picture was drawn; a person looks at the picture.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/animation/ActivityIndicator.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"
#include "widgets/sliders/SxSlider.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

// Fills a 900 by 600 test window with widgets, most of them in the 256-wide effect panel and the
// rest straight on the application component. The message loop then runs briefly before anything
// is drawn. The whole application is saved at normal size and the panel again enlarged, so the
// order is build, pump, snapshot, write. The one pixel check looks at bare panel background, and
// the call-out, a local, is detached at the end.
TEST (KitShowcase, DrawsEveryComponentInTheDarkPanel)
{
    KitTestWindow window (900, 600);
    window.loadPhoto (400, 300);
    auto& app = *window.app;
    auto* panel = app.getEffectControlComponent();

    auto* caption = new SxLabel ("SxLabelSliderLabel", "Paper Texture");
    styleKitCaption (*caption, juce::Justification::centredLeft);
    panel->addAndMakeVisible (caption);
    caption->setBounds (5, 10, 190, 23);

    auto* slider = new SxSlider ("paperTextureSlider", nullptr);
    panel->addAndMakeVisible (slider);
    slider->setBounds (5, 32, 250, 20);
    // Set without notification, so the value moves the thumb for the picture and no listener runs.
    slider->slider->setValue (0.35, juce::dontSendNotification);

    auto* disabled = new SxSlider ("disabledSlider", nullptr);
    panel->addAndMakeVisible (disabled);
    disabled->setBounds (5, 58, 250, 20);
    disabled->setEnabledAndRestyle (false);

    auto* combo = new SxLabelComboBox ("blendComboBox", "Blend Mode", nullptr, 0);
    panel->addAndMakeVisible (combo);
    // The text gives left, top, right and bottom. In the 256-wide panel the right edge is 5 + 256
    // - 10 = 251, so the row is 246 wide and 20 high.
    combo->setBounds ("5, 90, left + parent.width - 10, top + 20");
    combo->addItem ("Normal", 1);
    // The item has to be in the list before its id can be selected.
    combo->setSelectedId (1);

    auto* active = new SxThreeImageButton ("applyButton", "Apply", true);
    panel->addAndMakeVisible (active);
    active->setBounds (10, 125, 110, 30);
    auto* plain = new SxThreeImageButton ("cancelButton", "Cancel", false);
    panel->addAndMakeVisible (plain);
    plain->setBounds (130, 125, 110, 30);
    auto* arrow = new SxRightArrowThreeImageButton ("moreButton", "More");
    panel->addAndMakeVisible (arrow);
    arrow->setBounds (10, 165, 140, 30);
    auto* round = new SxRoundRectangleButton ("roundButton", "Round", {}, 6, 0xFFFFFFFF, 0xD4C34FFF, 0x414141FF, 0x838383FF);
    panel->addAndMakeVisible (round);
    round->setBounds (160, 165, 80, 30);

    auto* undo = new SxImageButton ("undoTool");
    undo->setNormalImageName ("tool_undo");
    undo->setOverImageName ("tool_undo");
    auto* redo = new SxImageButton ("redoTool");
    redo->setNormalImageName ("tool_redo");
    redo->setOverImageName ("tool_redo");
    // The two buttons are handed to the holder and get no bounds here.
    auto* holder = new SxToolHoldingComponent ("ToolHolder", "Tools", undo, redo);
    panel->addAndMakeVisible (holder);
    holder->setBounds ("0, 205, left + parent.width, top + 70");

    auto* frame = new WhiteTurquoiseBorderComponent ("TempImageComp");
    panel->addAndMakeVisible (frame);
    frame->setBounds (10, 290, 65, 65);
    auto* thick = new WhiteTurquoiseThickBorderComponent ("borderImageComp");
    panel->addAndMakeVisible (thick);
    thick->setBounds (85, 290, 65, 65);
    auto* badge = new SxNotificationCircleComponent();
    badge->setColor (0x00000000);
    panel->addAndMakeVisible (badge);
    badge->setBounds (170, 300, 30, 30);

    auto* spinner = new ActivityIndicator();
    // A child of the application, not of the panel, so its position counts from the window's left
    // and it lies over the picture view.
    app.addAndMakeVisible (spinner);
    spinner->setBounds (80, 60, 65, 65);

    auto* rounded = new SxRoundedComponent ("aboutBoxRounded", 4.5f, true, false, true, true);
    app.addAndMakeVisible (rounded);
    rounded->setBounds (330, 330, 300, 220);

    // Declared before the call-out that refers to it, so it is destroyed after it.
    juce::Component content;
    content.setSize (160, 90);
    SxCallOutBox callOut (content, { 460, 100, 30, 30 }, &app, false); // clear of the effect panel
    app.addAndMakeVisible (callOut);

    pumpMessages (100);
    const auto shot = app.createComponentSnapshot (app.getLocalBounds(), true, 1.0f);
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile ("kit-showcase.png"));
    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk());
    // An existing file is opened with the position at its end. Without rewinding and truncating, a
    // second run would append its PNG behind the old one.
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

    // the effect panel once more, three times as large, to look at the details
    const auto detail = panel->createComponentSnapshot ({ 0, 0, 256, 370 }, true, 3.0f);
    // Covers 256 by 370 of the panel, down past the lowest widget at 355, which gives 768 by 1110
    // pixels.
    juce::FileOutputStream detailOut (target.getSiblingFile ("kit-showcase-panel.png"));
    ASSERT_TRUE (detailOut.openedOk());
    detailOut.setPosition (0);
    detailOut.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (detail, detailOut));

    // At 897, 597 the point is far below the widgets, so it shows the panel's own background.
    EXPECT_EQ (shot.getPixelAt (app.getWidth() - 3, app.getHeight() - 3), juce::Colour (52, 52, 52)); // the panel
    app.removeChildComponent (&callOut);
}

// A picture of the kit's sheets and pop-overs as a user sees them, written to the build
// folder (dialogs-showcase.png): an alert, a naming sheet, an open pop-over list, the busy
// overlay and page dots. The checks make sure it was drawn; a person looks at it.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/colourhistory/SxColorHistoryWidgets.h"
#include "widgets/dialogs/SxAlertComponent.h"
#include "widgets/dialogs/SxNamingDialog.h"
#include "widgets/indicators/SxActivityContainer.h"
#include "widgets/lists/SxPopoverComboBox.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

TEST (DialogsShowcase, SheetsAndPopoversAsShown)
{
    KitTestWindow window (1200, 700);
    window.loadPhoto (400, 300);
    auto& app = *window.app;

    auto* alert = new SxAlertComponent ("ExceededLayers", "Too Many Layers", "Cannot add this as it will exceed the maximum number of layers.", nullptr);
    auto* overlay = new SxActivityContainer();
    app.document->addAndMakeVisible (overlay);
    overlay->setTopLeftPosition (60, 420);
    overlay->setMessage ("Rendering...");
    overlay->startSpinner();

    auto* dots = new SxCircleTabsComponent (5);
    app.document->addAndMakeVisible (dots);
    dots->setBounds (60, 600, 236, 20);
    dots->buildTabs();
    dots->setActiveTab (1);

    app.setColors ({ 0xFFu | (230u << 8) | (60u << 16) | (40u << 24), 0xFFu | (40u << 8) | (160u << 16) | (230u << 24), 0xFFu | (250u << 8) | (210u << 16) | (60u << 24) });
    uint32_t brushColour = 0xFFu | (230u << 8) | (60u << 16) | (40u << 24);
    auto* history = new SxLabelColorPickerWithColorHistory ("brushColor", "Brush Color", &app, &brushColour, false, false);
    app.getEffectControlComponent()->addAndMakeVisible (history);

    auto* anchor = new juce::TextButton ("Palette");
    app.getEffectControlComponent()->addAndMakeVisible (anchor);
    anchor->setBounds (20, 300, 90, 24);
    auto* list = new SxPopoverComboBox ("popoverBox", 125, 200, true);
    list->addItem ("Load Palette", 14, kitCaptionColour);
    list->addItem ("Save Palette", 14, kitCaptionColour);
    list->addDisabledItem ("Disabled Item", 14, kitCaptionColour);
    list->showPopover (anchor);

    auto* naming = new SxNamingDialog ("saveDialog", nullptr, "Save Color Palette");
    naming->setTopLeftPosition (naming->getX(), naming->getY());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! alert->animator.isAnimating() && ! naming->animator.isAnimating(); }));
    // Side by side, so both show: the alert on the left, the sheet under it.
    alert->setTopLeftPosition (40, -25);
    naming->setTopLeftPosition (700, 200);
    naming->nameBox->setText ("Warm colours");
    pumpMessages (100);

    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile ("dialogs-showcase.png"));
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    EXPECT_NE (shot.getPixelAt (340, 100), shot.getPixelAt (340, 400)); // the alert is drawn

    delete list;
    delete history;
    delete naming;
    delete alert;
}

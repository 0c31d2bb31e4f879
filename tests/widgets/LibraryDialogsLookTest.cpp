// The library's own windows (an OK / Cancel alert, the file chooser) in the kit's dark
// colours, with the alert's icon whole.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitColours.h"

#include <gtest/gtest.h>

namespace
{
// Counts the pixels of area whose red, green and blue each differ from colour by at most
// tolerance; alpha is ignored. With tolerance 40, a channel wanted at 255 passes from 215 up.
// Points outside the image read as transparent black, so an area larger than the shot adds nothing
// to a count of cyan.
int countNear (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = shot.getPixelAt (x, y);
            n += std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                 && std::abs (p.getBlue() - colour.getBlue()) <= tolerance;
        }
    return n;
}
} // namespace

TEST (LibraryDialogs, AlertIsDarkWithItsIconWhole)
{
    KitTestWindow window (1000, 600);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Replace Preset?", "You already have a preset named \"Soft\". Would you like to replace it?", {}, {}, window.app, juce::ModalCallbackFunction::create ([] (int) {}));
    juce::AlertWindow* alert = nullptr;
    // The assignment inside the condition is deliberate: each poll casts the current modal
    // component again, and a null result or another type keeps the wait going.
    ASSERT_TRUE (pumpUntil ([&]
                            { return (alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }));
    pumpMessages();
    const auto shot = alert->createComponentSnapshot (alert->getLocalBounds());
    KitTestWindow::saveShotIfAsked (*alert, "alert-replace-preset");

    EXPECT_EQ (shot.getPixelAt (alert->getWidth() / 2, 3), kitComboBackground);
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            const auto b = button->getBounds();
            // Zero saturation means red, green and blue are equal, so a tint of whatever hue
            // fails. The sample sits near the button's left end and above its middle, away from
            // the caption.
            EXPECT_EQ (shot.getPixelAt (b.getX() + 5, b.getCentreY() - 6).getSaturation(), 0.0f) << "no purple " << button->getButtonText();
        }

    // The icon: a cyan ring whose left edge stays clear of the box's edge.
    const auto iconColumn = juce::Rectangle<int> (0, 0, 12, 90);
    EXPECT_EQ (countNear (shot, iconColumn, kitCyan, 40), 0);
    // The icon must really be drawn, otherwise the zero count above would pass on an alert with no
    // icon at all.
    EXPECT_GT (countNear (shot, { 12, 12, 64, 64 }, kitCyan, 40), 60);
    alert->exitModalState (0);
}

TEST (LibraryDialogs, FileChooserIsDark)
{
    KitTestWindow window (1000, 600);
    // The last argument turns the system's native chooser off. With a native one there would be no
    // FileChooserDialogBox for the cast below to find.
    juce::FileChooser chooser ("Open Photo", juce::File::getSpecialLocation (juce::File::tempDirectory), "*.jpg;*.png", false);
    chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, [] (const juce::FileChooser&) {});
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
                            { return (box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }));
    pumpMessages (200);
    const auto shot = box->createComponentSnapshot (box->getLocalBounds());
    KitTestWindow::saveShotIfAsked (*box, "file-chooser");

    // Mostly the kit's greys: little white or light grey left anywhere.
    const int light = countNear (shot, shot.getBounds(), juce::Colours::white, 0) + countNear (shot, shot.getBounds(), juce::Colour (0xffe5e5e5), 8);
    // The limits scale with the box. At 500 by 400, which is 200000 pixels, fewer than 4000 may be
    // light and more than 20000 must be close to the kit's background.
    EXPECT_LT (light, shot.getWidth() * shot.getHeight() / 50);
    EXPECT_GT (countNear (shot, shot.getBounds(), kitComboBackground, 2), shot.getWidth() * shot.getHeight() / 10);
    box->exitModalState (0);
    // Lets the end of the modal state be processed while chooser is still in scope.
    pumpMessages();
}

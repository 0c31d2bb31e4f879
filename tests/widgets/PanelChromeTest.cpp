// The framed panel: every strip, inset and fill follows the panel's size.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/panelchrome/SxPanelComponent.h"

#include <gtest/gtest.h>

namespace
{
// Reads the pieces from the panel's child 0, the container that the first test checks by name.
// JUCE keeps children in back-to-front order, so a position in this vector is also a place in the
// paint order. The bounds are relative to the container, not to the window.
std::vector<juce::Rectangle<int>> chromeBounds (SxPanelComponent& panel)
{
    std::vector<juce::Rectangle<int>> result;
    for (auto* c : panel.getChildComponent (0)->getChildren())
        result.push_back (c->getBounds());
    return result;
}
} // namespace

TEST (PanelChrome, TitledPanelPlacesEveryPiece)
{
    KitTestWindow window;
    auto* panel = new SxPanelComponent (false, false);
    panel->setTitle ("Presets");
    window.app->addAndMakeVisible (panel);
    panel->setBounds (20, 20, 400, 150);
    // The size is given first, then the pieces are built. The later setSize shows that the built
    // pieces are laid out again without a second buildPanel.
    panel->buildPanel();
    ASSERT_NE (panel->titleLabel, nullptr);
    EXPECT_EQ (panel->titleLabel->getText(), "Presets");
    // The label keeps its width of 190 and is centred: (400 - 190) / 2 = 105. At 300 wide the same
    // sum gives 55.
    EXPECT_EQ (panel->titleLabel->getBounds(), juce::Rectangle<int> (105, 3, 190, 23));
    EXPECT_EQ (panel->getChildComponent (0)->getName(), "mainContainer");
    // title strip, body, bottom bar, top inset, inset body, fill
    EXPECT_EQ (chromeBounds (*panel), (std::vector<juce::Rectangle<int>> { { 0, 0, 400, 27 }, { 0, 27, 400, 96 }, { 0, 123, 400, 27 }, { 3, 30, 394, 27 }, { 3, 27, 394, 96 }, { 5, 27, 390, 96 } }));
    EXPECT_EQ (KitTestWindow::pixelOf (*panel, 200, 75), juce::Colour (32, 32, 32));

    panel->setTitle ("Renamed");
    EXPECT_EQ (panel->titleLabel->getText(), "Renamed");
    panel->setSize (300, 200); // the chrome follows
    EXPECT_EQ (panel->titleLabel->getBounds(), juce::Rectangle<int> (55, 3, 190, 23));
    // Index 2 is the bottom bar, which stays 27 high on the lower edge: 200 - 27 = 173.
    EXPECT_EQ (chromeBounds (*panel)[2], juce::Rectangle<int> (0, 173, 300, 27));
    delete panel;
}

TEST (PanelChrome, WithoutTitleBarOrWithExtraBottomSpace)
{
    KitTestWindow window;
    SxPanelComponent plain (true, false);
    plain.setBounds (0, 0, 400, 150);
    plain.buildPanel();
    EXPECT_FALSE (plain.titleLabel->isShowing());
    plain.setTitle ("kept");
    EXPECT_EQ (plain.titleLabel->getText(), "kept");
    // Five pieces instead of six: the title strip is gone, and the body starts at 0 and takes its
    // height, 96 + 27 = 123.
    EXPECT_EQ (chromeBounds (plain), (std::vector<juce::Rectangle<int>> { { 0, 0, 400, 123 }, { 0, 123, 400, 27 }, { 3, 23, 394, 27 }, { 3, 23, 394, 123 }, { 5, 23, 390, 123 } }));

    for (bool noTitle : { false, true })
    {
        SxPanelComponent extra (noTitle, true);
        extra.setBounds (0, 0, 400, 150);
        extra.buildPanel();
        const auto b = chromeBounds (extra);
        // Counted from the end, because the number of pieces in front depends on the title strip
        // while the inset body and the fill stay last. The extra space takes 10 from their height:
        // 96 - 10 = 86.
        EXPECT_EQ (b[b.size() - 2], juce::Rectangle<int> (3, 27, 394, 86));
        EXPECT_EQ (b.back(), juce::Rectangle<int> (5, 27, 390, 86));
    }
}

TEST (PanelChrome, RoundedCornersShowWhatLiesBehind)
{
    KitTestWindow window;
    window.app->setImage ({}); // a plain grey window behind the panel
    // Taken before the panel exists, over exactly the area it will cover, so a corner pixel can be
    // compared at the same coordinates in both pictures.
    const auto before = window.createComponentSnapshot ({ 20, 20, 400, 150 });
    auto* panel = new SxPanelComponent (false, false);
    window.app->addAndMakeVisible (panel);
    panel->setBounds (20, 20, 400, 150);
    panel->buildPanel();
    pumpMessages (50);
    // the outermost corner pixels lie outside the rounded caps: no black notch
    const auto after = window.createComponentSnapshot ({ 20, 20, 400, 150 });
    for (auto corner : { juce::Point<int> (0, 0), { 399, 0 }, { 0, 149 }, { 399, 149 } })
        EXPECT_EQ (after.getPixelAt (corner.x, corner.y), before.getPixelAt (corner.x, corner.y)) << corner.toString();
    delete panel;
}

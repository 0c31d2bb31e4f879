// Small drawing components: measured text, frames, fills, the rounded panel.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/painted/SxBorderFills.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"

#include <gtest/gtest.h>

namespace
{
// At scale 1 one image pixel is one component pixel, so tests can use component coordinates. Areas
// that a non-opaque component leaves unpainted have alpha 0.
juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (PaintedComponents, LabelTextWidthIsTheTextPlusTheBorder)
{
    SxLabel empty ("emptyLabel", {});
    // No text has width 0, so only the border of 5 remains.
    EXPECT_EQ (empty.getTextWidth(), 5);

    SxLabel label ("someLabel", "Paper Texture");
    label.setFont (juce::Font (12.0f));
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (12.0f), "Paper Texture", 0.0f, 0.0f);
    // The expected width is measured separately with the same font and cut to whole pixels before
    // the border is added.
    EXPECT_EQ (label.getTextWidth(), (int) glyphs.getBoundingBox (0, -1, true).getRight() + 5);
    // Guards against both measurements being near zero, which the comparison above would accept.
    EXPECT_GT (label.getTextWidth(), 50);
}

TEST (PaintedComponents, TurquoiseFramesLeaveTheirCentreTransparent)
{
    struct Case
    {
        bool thick;
        int centre;
    };

    for (auto c : { Case { false, 6 }, Case { true, 2 } })
    {
        std::unique_ptr<SxComponent> frame;

        if (c.thick)
            frame = std::make_unique<WhiteTurquoiseThickBorderComponent> ("borderImageComp");
        else
            frame = std::make_unique<WhiteTurquoiseBorderComponent> ("TempImageComp");

        frame->setBounds (0, 0, 10, 10);
        const auto shot = snapshotOf (*frame);
        // The thickness of each of the two rings, white outside and turquoise inside.
        const int ring = c.thick ? 2 : 1;

        for (int y = 0; y < 10; ++y)
        {
            for (int x = 0; x < 10; ++x)
            {
                // Distance to the nearest edge, 0 on the outermost pixels. Pixel (1, 5) has depth
                // 1: turquoise in the thin frame, still white in the thick one.
                const int depth = juce::jmin (x, y, 9 - x, 9 - y);
                const auto pixel = shot.getPixelAt (x, y);

                if (depth < ring)
                    EXPECT_EQ (pixel, juce::Colours::white) << x << "," << y;
                else if (depth < 2 * ring)
                    EXPECT_EQ (pixel, juce::Colour (78, 191, 208)) << x << "," << y;
                else
                    EXPECT_EQ (pixel.getAlpha(), 0) << x << "," << y;
            }
        }

        // Two rings on two sides take four thicknesses: 10 - 4 x 1 = 6 and 10 - 4 x 2 = 2 clear
        // pixels.
        const int inner = 10 - 4 * ring;
        EXPECT_EQ (inner, c.centre);
    }
}

TEST (PaintedComponents, ColourFillsUseTheirColourOrNothing)
{
    ColorComponent unset;
    unset.setBounds (0, 0, 4, 4);
    EXPECT_EQ (snapshotOf (unset).getPixelAt (2, 2).getAlpha(), 0);

    SxColorComponent panel;
    panel.setBounds (0, 0, 4, 4);
    // All three colour bytes are 0x34, or 52, so this case checks alpha and brightness but not the
    // byte order; the red one below does that.
    panel.setColor (0x343434FF);
    EXPECT_EQ (snapshotOf (panel).getPixelAt (1, 1), juce::Colour (52, 52, 52));
    panel.setColor (0xFF59); // red at alpha 89: alpha in the lowest byte, then red
    const auto red = snapshotOf (panel).getPixelAt (1, 1);
    EXPECT_EQ (red.getRed(), 255);
    EXPECT_EQ (red.getGreen(), 0);
    // One step of tolerance for the rounding of a half-transparent colour when it is drawn.
    EXPECT_NEAR (red.getAlpha(), 89, 1);
    panel.setColor (0x00000000);
    EXPECT_EQ (snapshotOf (panel).getPixelAt (1, 1).getAlpha(), 0);
}

TEST (PaintedComponents, RoundedPanelBuildsItsShadowOnceWhenNotEmpty)
{
    SxRoundedComponent box ("aboutBoxRounded", 4.5f, false, false, true, false);
    EXPECT_TRUE (box.shadowImage.isNull()); // 0 x 0 at construction
    // The 4.5 passed in is cut to a whole number.
    EXPECT_EQ (box.styleValue, 4);

    box.setBounds (0, 0, 40, 40); // smaller than the 60 x 60 the shadow inset needs
    EXPECT_TRUE (box.shadowImage.isValid());
    // The outline is inset by 30 on each side, so 40 - 60 leaves no area.
    EXPECT_TRUE (box.outlinePath.getBounds().isEmpty());

    box.setBounds (0, 0, 200, 150);
    EXPECT_EQ (box.shadowImage.getWidth(), 40); // kept from the first build
    // 200 - 60 = 140 and 150 - 60 = 90. Unlike the shadow, the outline is rebuilt on each change
    // of size.
    EXPECT_EQ (box.outlinePath.getBounds(), juce::Rectangle<float> (30.0f, 30.0f, 140.0f, 90.0f));

    const auto shot = snapshotOf (box);
    EXPECT_EQ (shot.getPixelAt (100, 75), juce::Colour::greyLevel (0.21f)); // the panel's grey
    EXPECT_EQ (shot.getPixelAt (20, 75).getAlpha(), 0); // its shadow was made while it was too small

    SxRoundedComponent sized ("aboutBoxRounded", 4.5f, false, false, true, false);
    // This box goes straight to its final size, so the single shadow build happens at the right
    // dimensions.
    sized.setBounds (0, 0, 200, 150);
    const auto withShadow = snapshotOf (sized);
    EXPECT_GT (withShadow.getPixelAt (20, 75).getAlpha(), 5); // the soft shadow around the panel
    // The panel starts at x = 30. Three pixels outside it the shadow must be denser than ten
    // pixels outside, and it must have faded out completely at the component's edge.
    EXPECT_GT (withShadow.getPixelAt (27, 75).getAlpha(), withShadow.getPixelAt (20, 75).getAlpha());
    EXPECT_EQ (withShadow.getPixelAt (0, 75).getAlpha(), 0);
}

TEST (PaintedComponents, NotificationBadgeIsRedWithItsTextInside)
{
    SxNotificationCircleComponent badge;
    // A fully transparent background colour, so that the corner outside the circle can be checked
    // for alpha 0. The red does not depend on this setting.
    badge.setColor (0x00000000);
    badge.setBounds (0, 0, 40, 40);
    const auto shot = snapshotOf (badge);
    EXPECT_EQ (shot.getPixelAt (20, 3), juce::Colour (255, 0, 0));
    EXPECT_EQ (shot.getPixelAt (0, 0).getAlpha(), 0);

    // Pure red also has full brightness, so low saturation is what tells the white text from the
    // circle.
    int white = 0;

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (shot.getPixelAt (x, y).getBrightness() > 0.9f && shot.getPixelAt (x, y).getSaturation() < 0.2f)
                ++white;

    // A loose lower bound, since the exact number of white pixels depends on the font and its
    // smoothing.
    EXPECT_GT (white, 20); // "13+" in white
}

TEST (PaintedComponents, ImageComponentShowsACataloguePictureByFileName)
{
    SxImageComponent image ("sxImageComponent");
    image.setImageFile ("Button_Cyan_Left");
    // Compared with the catalogue entry instead of a fixed number, so the test still holds if the
    // picture is replaced.
    EXPECT_EQ (image.getImage().getWidth(), uiImageButtonCyanLeft.width);
    image.setImageFile ("no such picture"); // keeps what it shows
    EXPECT_EQ (image.getImage().getWidth(), uiImageButtonCyanLeft.width);
    // The name is stored even when no picture is found, so it may differ from what is shown.
    EXPECT_EQ (image.imageFileName, "no such picture");
}

// The speech bubble's editor as a user meets it: a click on the selected bubble opens the
// 340 x 330 editor beside it; typing, the font menu, the colour picker, the date button and
// the alignment bar change the bubble's text as they go; Escape closes the editor. Mouse and
// key events go through the window's peer.

#include "core/base/SxRandom.h"
#include "extras/decorations/SxBubbleItem.h"
#include "extras/decorations/SxBubbleLookAndFeel.h"
#include "extras/decorations/SxFunStuffPlacementTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/extras/DecorationTestSupport.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace decorationtest;

namespace
{
/** The window position of a point of a component inside the window. */
juce::Point<float> at (GuiTestWindow& window, juce::Component& c, juce::Point<int> local)
{
    return window.getLocalPoint (&c, local).toFloat();
}

/** The box of the rendered bubble's pixels that differ from the plain picture. */
juce::Rectangle<int> textInk (const SxImageRgbaBytes& drawn, const SxImageRgbaBytes& plain, uint32_t* someInk = nullptr)
{
    juce::Rectangle<int> box;

    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            if (drawn.getPixel (x, y) != plain.getPixel (x, y))
            {
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

                if (someInk != nullptr)
                    *someInk = drawn.getPixel (x, y);
            }

    return box;
}
} // namespace

TEST (BubbleEditorDisplay, ClickTypePickFontColourAndAlignmentThenEscape)
{
    // A 240 x 180 bubble picture on the 400 x 300 photo at zoom 1.5, origin (20, 20).
    DocumentTestWindow window (400, 300, argbBytes (255, 60, 90, 140), 1.5f, 20.0f, 20.0f);
    ItemOwner owner;
    const auto base = window.photo->clone();
    owner.photo = base.get();
    owner.shown = window.photo.get();
    owner.view = window.app->document;

    auto& bubble = owner.add (makeDecoration<SxBubbleItem> (150.0f, 110.0f, 240.0f, 180.0f, drawSpeechBubble (240, 180)));
    bubble.textBounds = speechBubbleTextBounds (240, 180);
    bubble.currentSelectedFont = findBubbleFontIndex ("DejaVu Sans");
    bubble.alignmentMode = 1;
    bubble.renderText();

    const FunToolOnView onView (*window.app, owner);
    ASSERT_TRUE (bubble.isSelected);

    // A still click inside the bubble (below its middle, away from its handles and its
    // close button) asks for the editor; it opens once the request arrives.
    window.clickAt (window.at (150.0f, 150.0f));
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.getEditBox() != nullptr && bubble.getEditBox()->isShowing(); }));
    auto* box = bubble.getEditBox();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), box);
    ASSERT_NE (bubble.editorPanel, nullptr);
    EXPECT_EQ (bubble.editorPanel->getWidth(), 340);
    EXPECT_EQ (bubble.editorPanel->getHeight(), 330);
    EXPECT_TRUE (bubble.editorPanel->isShowing());
    EXPECT_TRUE (bubble.textEditor->hasKeyboardFocus (false));

    // Typing replaces the text; a typed line break is dropped.
    pressKeyInto (window, *bubble.textEditor, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
    typeInto (window, *bubble.textEditor, "Hello");
    pressKeyInto (window, *bubble.textEditor, juce::KeyPress (juce::KeyPress::returnKey));
    typeInto (window, *bubble.textEditor, "there");
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.text == "Hellothere"; }));
    EXPECT_EQ (bubble.textEditor->getText(), "Hellothere");

    // The date button writes today's date at the caret.
    window.clickWithPointer (at (window, *bubble.dateButton, bubble.dateButton->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.text == "Hellothere" + formatBubbleDate (juce::Time::getCurrentTime()); }));

    // The font menu: the next font by the keyboard.
    const auto& fonts = getBubbleFonts();
    const int fontBefore = bubble.currentSelectedFont;
    const int nextFont = fontBefore + 1 < fonts.size() ? fontBefore + 1 : fontBefore - 1;
    pressKeyInto (window, *bubble.fontComboBox, juce::KeyPress (nextFont > fontBefore ? juce::KeyPress::downKey : juce::KeyPress::upKey));
    ASSERT_TRUE (pumpUntil ([&bubble, nextFont]
                            { return bubble.currentSelectedFont == nextFont; }));
    EXPECT_EQ (bubble.textEditor->getFont().getTypefaceName(), fonts[nextFont].getTypefaceName());

    // The colour picker: its selector opens in a call-out; a click on its red slider picks
    // an opaque colour, which the text takes; Escape closes the selector alone.
    window.clickWithPointer (at (window, *bubble.colorPicker, { 13, 12 }));
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.colorPicker->getCallOutBox() != nullptr; }));
    auto& selector = bubble.colorPicker->getSelector();
    juce::Component* red = nullptr;

    for (auto* child : selector.getChildren())
        if (child->getName() == "Red")
            red = child;

    ASSERT_NE (red, nullptr);
    window.clickWithPointer (at (window, *red, { red->getWidth() * 3 / 4, red->getHeight() / 2 }));
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.textColor != 0x000000ffu; }));
    EXPECT_EQ (bubble.textColor & 0xffu, 255u);
    const auto picked = bubble.textColor;
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // to the modal selector's call-out

    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.colorPicker->getCallOutBox() == nullptr; }));
    EXPECT_NE (bubble.getEditBox(), nullptr);

    // The alignment bar: its left segment.
    auto* left = bubble.alignmentBar->segmentButtons[0];
    window.clickWithPointer (at (window, *left, left->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.alignmentMode == 0; }));
    EXPECT_EQ (bubble.alignmentBar->getSelectedIndex(), 0);

    // The editor as drawn: the text in the picked colour on a ground it reads on, the left
    // segment active (accent plate), the swatch in the picked colour.
    const auto panelShot = bubble.editorPanel->createComponentSnapshot (bubble.editorPanel->getLocalBounds(), true, 1.0f);
    const auto swatchCentre = bubble.editorPanel->getLocalPoint (bubble.colorPicker, bubble.colorPicker->getLocalBounds().getCentre());
    EXPECT_EQ (panelShot.getPixelAt (swatchCentre.x, swatchCentre.y), colourFromPackedKit (picked).withAlpha (1.0f));
    const auto leftCentre = bubble.editorPanel->getLocalPoint (left, juce::Point<int> (3, left->getHeight() / 2));
    const auto rightCentre = bubble.editorPanel->getLocalPoint (bubble.alignmentBar->segmentButtons[2], juce::Point<int> (3, left->getHeight() / 2));
    EXPECT_GT (panelShot.getPixelAt (leftCentre.x, leftCentre.y).getBlue(), panelShot.getPixelAt (rightCentre.x, rightCentre.y).getBlue() + 40);
    EXPECT_EQ (bubble.textEditor->findColour (juce::TextEditor::textColourId), colourFromPackedKit (picked).withAlpha (1.0f));

    // Escape (with the focus in the text) closes the editor; the bubble shows its text,
    // left-aligned in the picked colour inside the text box.
    pressKeyInto (window, *bubble.textEditor, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble.getEditBox() == nullptr; }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (window.app->hasKeyboardFocus (false)); // keys reach the application again

    ASSERT_NE (bubble.renderedImage, nullptr);
    // The plain picture as it comes out of the same round trip through the GUI library's
    // premultiplied image, so that only the text differs.
    juce::Image plainCopy;
    bubble.image->toJuceImage (plainCopy);
    const SxImageRgbaBytes plain (plainCopy);
    uint32_t ink = 0;
    const auto inked = textInk (*bubble.renderedImage, plain, &ink);
    const auto bounds = bubble.textBounds;
    const float w = bounds.right - bounds.left + 1.0f, h = bounds.bottom - bounds.top + 1.0f;
    const auto inner = juce::Rectangle<float> (bounds.left + 0.05f * w, bounds.top + 0.05f * h, 0.9f * w, 0.9f * h);
    ASSERT_FALSE (inked.isEmpty());
    EXPECT_TRUE (inner.contains (inked.toFloat())) << inked.toString();
    EXPECT_LT ((float) inked.getX() - inner.getX(), 12.0f); // against the left edge
    bool sawPicked = false;

    for (int y = inked.getY(); y < inked.getBottom() && ! sawPicked; ++y)
        for (int x = inked.getX(); x < inked.getRight() && ! sawPicked; ++x)
        {
            uint8_t argb[4];
            bubble.renderedImage->getPixelBytes (argb, x, y);
            const auto colour = colourFromPackedKit (picked);
            sawPicked = argb[0] == 255 && argb[1] == colour.getRed() && argb[2] == colour.getGreen() && argb[3] == colour.getBlue();
        }

    EXPECT_TRUE (sawPicked);

    // The picture view shows it: the owner drew the rendered bubble.
    window.view().repaint();
    const auto shot = window.snapshot();
    const auto viewPoint = window.view().getLocalPoint (nullptr, window.localPointToGlobal (window.at (150.0f, 110.0f)).roundToInt());
    EXPECT_NE (shot.getPixelAt (viewPoint.x, viewPoint.y), juce::Colour (60, 90, 140));

    // Once the owner draws the bubble again, the view shows its text: ink of the picked
    // colour, all of it inside the inner box (the bubble's picture sits at (30, 20) on the
    // photo, one photo pixel a picture pixel).
    owner.redraw();
    const auto drawnShot = window.snapshot();
    const auto toView = [&window] (float x, float y)
    { return window.view().getLocalPoint (nullptr, window.localPointToGlobal (window.at (30.0f + x, 20.0f + y))); };
    const auto innerOnView = juce::Rectangle<float>::leftTopRightBottom (toView (inner.getX(), inner.getY()).x, toView (inner.getX(), inner.getY()).y,
                                                                          toView (inner.getRight(), inner.getBottom()).x, toView (inner.getRight(), inner.getBottom()).y)
                                 .expanded (3.0f);
    const auto target = colourFromPackedKit (picked);
    ASSERT_GT (target.getRed() - std::max (target.getGreen(), target.getBlue()), 120); // only red moved from black
    int inkOnView = 0, inkOutside = 0, strongest = 0;
    juce::Colour strongestInk;

    for (int y = 0; y < drawnShot.getHeight(); ++y)
        for (int x = 0; x < drawnShot.getWidth(); ++x)
        {
            const auto c = drawnShot.getPixelAt (x, y);

            // Ink: red well above green and blue, which no other colour of the scene has
            // (white bubble, dark rim, blue photo); its strongest pixel is the picked colour.
            const int strength = c.getRed() - std::max (c.getGreen(), c.getBlue());

            if (strength < 60)
                continue;

            ++inkOnView;

            if (strength > strongest)
            {
                strongest = strength;
                strongestInk = c;
            }

            if (! innerOnView.contains ((float) x, (float) y))
                ++inkOutside;
        }

    EXPECT_GT (inkOnView, 100);
    EXPECT_NEAR (strongestInk.getRed(), target.getRed(), 8);
    EXPECT_LE (std::max (strongestInk.getGreen(), strongestInk.getBlue()), 8);
    EXPECT_EQ (inkOutside, 0) << innerOnView.toString();
}

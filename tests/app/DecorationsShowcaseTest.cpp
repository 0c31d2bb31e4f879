// A picture of the decorations for people to look at (decorations-showcase.png in the build
// folder): stickers and speech bubbles on a photo with the fun-stuff tool's frame, handles
// and buttons; a bubble's editor open beside it; and the layer tool's group frame and
// marquee over items of several layers. The checks make sure it was drawn.

#include "extras/decorations/SxBubbleLookAndFeel.h"
#include "tests/app/DecorationStackSupport.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

using namespace decorationtest;

namespace
{
/** Copies a drawn picture into a photo of the same size. */
void fillPhoto (SxImageRgbaBytes& photo, const juce::Image& picture)
{
    const SxImageRgbaBytes drawn (picture);
    photo.copyPixelsFrom (drawn);
}

juce::Image snapshotOf (juce::Component& c, juce::Rectangle<int> area)
{
    return c.createComponentSnapshot (area, true, 1.0f);
}

/** The three pictures side by side under their captions, on the kit's dark ground. */
juce::Image compose (const std::vector<std::pair<juce::String, juce::Image>>& parts)
{
    constexpr int gap = 16, caption = 30;
    int width = gap, height = 0;

    for (const auto& [title, image] : parts)
    {
        width += image.getWidth() + gap;
        height = std::max (height, image.getHeight());
    }

    juce::Image sheet (juce::Image::RGB, width, height + caption + 2 * gap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (24, 24, 24));
    int x = gap;

    for (const auto& [title, image] : parts)
    {
        g.setColour (juce::Colour (230, 230, 230));
        g.setFont (15.0f);
        g.drawText (title, x, gap, image.getWidth(), caption - 8, juce::Justification::centredLeft);
        g.drawImageAt (image, x, gap + caption);
        x += image.getWidth() + gap;
    }

    return sheet;
}
} // namespace

TEST (DecorationsShowcase, StickersBubblesTheirEditorAndTheLayerToolsFrames)
{
    std::vector<std::pair<juce::String, juce::Image>> parts;
    const auto sansFont = findBubbleFontIndex ("DejaVu Sans");

    {
        // The fun-stuff tool over a photo: two stickers, two bubbles, the selected bubble
        // with its close, lock and clone buttons; the other items outlined.
        DocumentTestWindow window (400, 300, argbBytes (255, 0, 0, 0), 1.5f, 20.0f, 20.0f);
        fillPhoto (*window.photo, drawLandscape (400, 300));
        const auto base = window.photo->clone();
        ItemOwner owner;
        owner.photo = base.get();
        owner.shown = window.photo.get();
        owner.view = window.app->document;

        auto& star = owner.add (makeDecoration<CountingSticker> (70.0f, 70.0f, 80.0f, 80.0f, drawStarSticker (160)));
        star.orientation = 0.25;
        owner.add (makeDecoration<CountingSticker> (330.0f, 235.0f, 70.0f, 70.0f, drawHeartSticker (140)));
        auto& hi = owner.add (makeDecoration<SxBubbleItem> (300.0f, 80.0f, 150.0f, 110.0f, drawSpeechBubble (300, 220)));
        hi.text = "Hi";
        hi.textBounds = speechBubbleTextBounds (300, 220);
        hi.currentSelectedFont = sansFont;
        hi.renderText();
        auto& big = owner.add (makeDecoration<SxBubbleItem> (170.0f, 200.0f, 210.0f, 150.0f, drawSpeechBubble (420, 300)));
        big.text = "Cool Beans";
        big.textBounds = speechBubbleTextBounds (420, 300);
        big.currentSelectedFont = sansFont;
        big.textColor = 255u | (30u << 8) | (60u << 16) | (160u << 24);
        big.showsCloneButton = big.showsLockButton = true;
        big.renderText();
        owner.redraw();

        FunToolOnView onView (*window.app, owner);
        onView.tool.selectItem (&big);
        window.view().repaint();
        const auto area = juce::Rectangle<int> (0, 0, 640, 490);
        parts.push_back ({ "Stickers and speech bubbles (fun-stuff tool)", snapshotOf (window.view(), area) });

        // The bubble's editor, opened as a click opens it.
        window.clickAt (window.at (170.0f, 235.0f));
        ASSERT_TRUE (pumpUntil ([&big]
                                { return big.getEditBox() != nullptr && big.getEditBox()->isShowing(); }));
        auto* box = big.getEditBox();
        const auto boxArea = window.app->getLocalArea (box, box->getLocalBounds()).expanded (12).getIntersection (window.app->getLocalBounds());
        pumpMessages (50);
        parts.push_back ({ "The bubble's editor", snapshotOf (*window.app, boxArea) });
        EXPECT_GE (parts.back().second.getWidth(), 340);
        big.closeEditBox();
    }

    {
        // The layer tool: stickers on three layers, two layers selected (a group frame),
        // a marquee being drawn.
        DecorationStackWindow stack;
        auto& stars = stack.addLayer ("Stars");
        stars.add (makeDecoration<CountingSticker> (80.0f, 90.0f, 70.0f, 70.0f, drawStarSticker (140)));
        stars.add (makeDecoration<CountingSticker> (175.0f, 80.0f, 60.0f, 60.0f, drawStarSticker (120, juce::Colour (120, 200, 250))));
        auto& bubbles = stack.addLayer ("Bubble");
        auto& wow = bubbles.add (makeDecoration<SxBubbleItem> (290.0f, 185.0f, 150.0f, 110.0f, drawSpeechBubble (300, 220)));
        wow.text = "Wow!";
        wow.textBounds = speechBubbleTextBounds (300, 220);
        wow.currentSelectedFont = sansFont;
        wow.renderText();
        auto& hearts = stack.addLayer ("Heart");
        hearts.add (makeDecoration<CountingSticker> (110.0f, 235.0f, 60.0f, 60.0f, drawHeartSticker (120)));
        stack.selectOnly ({ &stars, &bubbles });
        stack.app->renderLayers (false, nullptr);
        stack.waitForRender();

        // A marquee from below the hearts, held while the picture is taken.
        stack.window->waitPastDoubleClick();
        const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        stack.mouse (stack.image (20.0f, 290.0f), held);
        stack.mouse (stack.image (70.0f, 220.0f), held);
        stack.mouse (stack.image (140.0f, 205.0f), held);
        auto& view = *stack.app->document;
        view.repaint();
        parts.push_back ({ "Items of several layers (layer tool)", snapshotOf (view, { 280, 20, 440, 340 }) });
        stack.mouse (stack.image (140.0f, 205.0f), {});
        stack.waitForRender();
    }

    const auto sheet = compose (parts);
    const auto target = juce::File (VANTROKE_BINARY_DIR).getChildFile ("decorations-showcase.png");
    target.deleteFile();
    {
        juce::FileOutputStream out (target);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }

    // Drawn: every part holds more than one colour.
    for (const auto& [title, image] : parts)
    {
        const auto corner = image.getPixelAt (2, 2);
        bool varied = false;

        for (int y = 0; y < image.getHeight() && ! varied; y += 7)
            for (int x = 0; x < image.getWidth() && ! varied; x += 7)
                varied = image.getPixelAt (x, y) != corner;

        EXPECT_TRUE (varied) << title;
    }
}

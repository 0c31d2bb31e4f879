// Stickers and speech bubbles on the application's picture view: saving and loading onto
// another picture size, saved items as outside input, the bubble's fonts, texts, colours,
// drawing box and editor, and the edit pop-over's life.

#include "core/base/SxRandom.h"
#include "core/base/SxTestHooks.h"
#include "core/properties/SxPropertySet.h"
#include "extras/decorations/SxBubbleItem.h"
#include "extras/decorations/SxBubbleLookAndFeel.h"
#include "extras/decorations/SxFunItem.h"
#include "tests/extras/DecorationTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace decorationtest;

namespace
{
const uint32_t white = argbBytes (255, 255, 255, 255);

/** The application with a photo of the given size in its picture view. */
struct ItemsTest : ::testing::Test
{
    void SetUp() override { window.loadPhoto (2000, 1000); }

    KitTestWindow window { 900, 600 };
};

/** The bytes of a picture, as JUCE's image, for comparisons. */
bool samePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.width == b.width && a.height == b.height && std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height * 4) == 0;
}

/** The box of pixels that differ from the plain white picture (empty when none does). */
juce::Rectangle<int> inkBox (const SxImageRgbaBytes& picture)
{
    juce::Rectangle<int> box;

    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.getPixel (x, y) != white)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    return box;
}

/** What renderText draws, written from the design: the text in the opaque text colour, in
    the font at the index (the default font out of range), laid out to fit at most eight
    lines in the box 5 % inside textBounds (the whole picture while it is empty), starting at
    height 225 (at most the box's height, and with the widest word no wider than the box),
    aligned along its top. */
std::unique_ptr<SxImageRgbaBytes> referenceText (const SxImageRgbaBytes& picture, const juce::String& text, int fontIndex, juce::Colour colour, int alignment, SxBounds bounds)
{
    juce::Image canvas;
    picture.toJuceImage (canvas);

    if (bounds.isEmpty())
        bounds = { 0.0f, 0.0f, (float) picture.width - 1.0f, (float) picture.height - 1.0f };

    const float w = std::trunc (bounds.right - bounds.left + 1.0f), h = std::trunc (bounds.bottom - bounds.top + 1.0f);
    const juce::Rectangle<float> box (bounds.left + 0.05f * w, bounds.top + 0.05f * h, 0.9f * w, 0.9f * h);
    const auto& fonts = getBubbleFonts();
    auto font = (fontIndex >= 0 && fontIndex < fonts.size() ? fonts[fontIndex] : juce::Font()).withHeight (std::min (225.0f, box.getHeight()));
    float widest = 0.0f;

    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
        widest = std::max (widest, font.getStringWidthFloat (word));

    if (widest > box.getWidth())
        font.setHeight (std::max (1.0f, font.getHeight() * 0.98f * box.getWidth() / widest));

    const juce::Justification justification[] = { juce::Justification::topLeft, juce::Justification::centredTop, juce::Justification::topRight };
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification[alignment], 8, 1.0f);
    juce::Graphics g (canvas);
    g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (box.getX()), (int) std::ceil (box.getY()), (int) std::floor (box.getRight()), (int) std::floor (box.getBottom())));
    g.setColour (colour);
    glyphs.draw (g);
    return std::make_unique<SxImageRgbaBytes> (canvas);
}

std::unique_ptr<SxBubbleItem> bubbleWithPicture (int width, int height)
{
    auto bubble = std::make_unique<SxBubbleItem>();
    bubble->setImage (solidPicture (width, height, white));
    return bubble;
}
} // namespace

//==============================================================================
TEST_F (ItemsTest, ASavedBubbleKeepsItsRelativePlaceAndSizeOnAnotherPictureSize)
{
    auto saved = bubbleWithPicture (300, 200);
    saved->center = { 500.0f, 250.0f, 1.0f };
    saved->size = { 400.0f, 200.0f, 1.0f };
    saved->orientation = 0.3;
    saved->text = "Cool Beans";
    saved->alignmentMode = 2;
    saved->textColor = 255u | (10u << 8) | (20u << 16) | (30u << 24); // opaque (10, 20, 30)
    saved->currentSelectedFont = 0;
    saved->isCurrentlyLocked = true;
    SxPropertySet set;
    saved->saveItemSettings (set);
    EXPECT_EQ (set.getValue ("imageSize.x"), "2000");
    EXPECT_EQ (set.getValue ("imageSize.y"), "1000");
    EXPECT_EQ (set.getValue ("textColorGreen"), "20");

    // Fit mode 3 scales the size by the smaller ratio; mode 4 also centres what is left over.
    const struct
    {
        int width, height;
        float cx, cy, w, h;
    } pictures[] = {
        { 1000, 500, 250.0f, 125.0f, 200.0f, 100.0f }, // half as large: half of everything
        { 1000, 1000, 250.0f, 375.0f, 200.0f, 100.0f }, // ratio 0.5, 250 pixels left over in y
        { 4000, 1000, 1500.0f, 250.0f, 400.0f, 200.0f }, // ratio 1, 2000 left over in x
    };

    for (const auto& p : pictures)
    {
        SCOPED_TRACE (juce::String (p.width) + " x " + juce::String (p.height));
        window.loadPhoto (p.width, p.height);
        SxBubbleItem loaded;
        loaded.loadItemSettings (set);
        EXPECT_NEAR (loaded.center.x, p.cx, 0.01f);
        EXPECT_NEAR (loaded.center.y, p.cy, 0.01f);
        EXPECT_NEAR (loaded.size.x, p.w, 0.01f);
        EXPECT_NEAR (loaded.size.y, p.h, 0.01f);
        EXPECT_NEAR (loaded.orientation, 0.3, 1e-6);
        EXPECT_EQ (loaded.text, "Cool Beans");
        EXPECT_EQ (loaded.alignmentMode, 2);
        EXPECT_EQ (loaded.textColor, 255u | (10u << 8) | (20u << 16) | (30u << 24));
        EXPECT_TRUE (loaded.isCurrentlyLocked);
        EXPECT_EQ (loaded.getTypeName(), "BubbleItem");
    }
}

TEST_F (ItemsTest, SavedItemsAreOutsideInput)
{
    const auto pngFile = juce::File::createTempFile (".png");
    {
        juce::FileOutputStream out (pngFile);
        juce::PNGImageFormat().writeImageToStream (drawStarSticker (20), out);
    }

    const juce::String longText = juce::String::repeatedString ("x", 2500);
    const struct
    {
        std::vector<std::pair<const char*, juce::String>> pairs;
        std::function<void (const SxBubbleItem&)> check;
    } cases[] = {
        // A saved picture size of 0 or less, or not a number, carries nothing over.
        { { { "imageSize.x", "0" }, { "imageSize.y", "1000" }, { "centerX", "40" }, { "centerY", "30" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.center.x, 40.0f); EXPECT_EQ (b.center.y, 30.0f); } },
        { { { "imageSize.x", "4000" }, { "imageSize.y", "-2" }, { "scaleX", "40" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.size.x, 40.0f); } },
        { { { "imageSize.x", "nan" }, { "imageSize.y", "1000" }, { "scaleX", "40" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.size.x, 40.0f); } },
        // Values that are not finite numbers are ignored (the item keeps its own).
        { { { "scaleX", "nan" }, { "scaleY", "inf" }, { "centerX", "-inf" }, { "orientation", "1e999" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.size.x, 100.0f); EXPECT_EQ (b.size.y, 100.0f); EXPECT_EQ (b.center.x, 0.0f); EXPECT_EQ (b.orientation, 0.0); } },
        // Overflow while carrying the size over is ignored too.
        { { { "imageSize.x", "1e-30" }, { "imageSize.y", "1e-30" }, { "scaleX", "3e38" }, { "scaleY", "3e38" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.size.x, 100.0f); EXPECT_EQ (b.size.y, 100.0f); } },
        // Colours are bytes; the alignment is 0..2; whole numbers out of range give defaults.
        { { { "textColorRed", "300" }, { "textColorGreen", "-7" }, { "textColorBlue", "1e30" }, { "textColorAlpha", "nan" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.textColor, (255u << 8) | (255u << 24)); } },
        { { { "alignmentMode", "9" }, { "currentSelectedFont", "-2147483648" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.alignmentMode, 2); EXPECT_EQ (b.currentSelectedFont, std::numeric_limits<int>::min()); } },
        { { { "alignmentMode", "-4" }, { "currentSelectedFont", "99999999999" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.alignmentMode, 0); EXPECT_EQ (b.currentSelectedFont, 0); } },
        // The text is cut at 2,000 characters.
        { { { "text", longText } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.text.length(), 2000); } },
        // Flags: the lock defaults to off, the free aspect to on.
        { { { "isCurrentlyLocked", "-2147483648" } }, [] (const SxBubbleItem& b)
          { EXPECT_TRUE (b.isCurrentlyLocked); EXPECT_TRUE (b.isFreeFormAspect); } },
        { { { "isFreeFormAspect", "0" } }, [] (const SxBubbleItem& b)
          { EXPECT_FALSE (b.isFreeFormAspect); EXPECT_FALSE (b.isCurrentlyLocked); } },
        // The picture name is looked up among the registered pictures only, never as a file.
        { { { "placementImageFileName", pngFile.getFullPathName() } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.image, nullptr); } },
        { { { "placementImageFileName", "Tool_Text" } }, [] (const SxBubbleItem& b)
          { EXPECT_EQ (b.image, nullptr); EXPECT_EQ (b.placementImageFileName, "Tool_Text"); } },
        { { { "placementImageFileName", "tool_text" } }, [] (const SxBubbleItem& b)
          { ASSERT_NE (b.image, nullptr); EXPECT_EQ (b.image->width, 48); EXPECT_TRUE (b.ownsImage); } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ((int) i);
        SxPropertySet set;

        for (const auto& [key, value] : cases[i].pairs)
            set.setValue (key, value);

        SxBubbleItem bubble;
        bubble.textColor = 0;
        bubble.loadItemSettings (set);
        cases[i].check (bubble);
    }

    pngFile.deleteFile();
}

//==============================================================================
TEST_F (ItemsTest, TheBubbleDrawsItsTextInItsFontColourAndAlignmentInsideTheInnerBox)
{
    // A 400 x 240 picture with the text box (100, 40)-(299, 199): 200 x 160, so the text
    // stays within x 110..290 and y 48..192.
    const SxBounds bounds { 100.0f, 40.0f, 299.0f, 199.0f };
    const auto& fonts = getBubbleFonts();
    ASSERT_FALSE (fonts.isEmpty());

    const struct
    {
        int font, alignment;
        juce::String text;
        bool useBounds;
    } cases[] = {
        { 0, 0, "Hi", true },
        { fonts.size() - 1, 1, "Whats Up? A longer line that has to wrap over several lines", true },
        { 0, 2, "Sup?", true },
        { fonts.size() + 3, 1, "Cool Beans", true }, // past the list: the default font
        { -5, 0, "Aha!", false }, // the whole picture: x 20..380, y 12..228
        { 0, 1, "Wow!", true }, // in a narrow box (below): the word is made to fit, not cut
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + ", font " + juce::String (c.font));
        auto bubble = bubbleWithPicture (400, 240);
        bubble->text = c.text;
        bubble->currentSelectedFont = c.font;
        bubble->alignmentMode = c.alignment;
        bubble->textColor = 255u | (200u << 8) | (30u << 16) | (60u << 24); // opaque (200, 30, 60)
        bubble->textBounds = c.useBounds ? bounds : SxBounds::empty();

        if (c.text == "Wow!")
            bubble->textBounds = { 150.0f, 40.0f, 249.0f, 199.0f }; // 100 x 160: x 155..245
        bubble->renderText();
        ASSERT_NE (bubble->renderedImage, nullptr);
        EXPECT_EQ (bubble->getDisplayImage(), bubble->renderedImage.get());

        const auto expected = referenceText (*bubble->image, c.text, c.font, juce::Colour (200, 30, 60), c.alignment, bubble->textBounds);
        EXPECT_TRUE (samePixels (*bubble->renderedImage, *expected));

        const auto ink = inkBox (*bubble->renderedImage);
        auto inner = c.useBounds ? juce::Rectangle<int> (110, 48, 180, 144) : juce::Rectangle<int> (20, 12, 360, 216);

        if (c.text == "Wow!")
            inner = { 155, 48, 90, 144 };

        ASSERT_FALSE (ink.isEmpty());
        EXPECT_TRUE (inner.contains (ink)) << ink.toString() << " in " << inner.toString();
    }

    // One text three ways: against the left edge, centred, against the right edge.
    juce::Rectangle<int> inks[3];

    for (int alignment = 0; alignment < 3; ++alignment)
    {
        auto bubble = bubbleWithPicture (400, 240);
        bubble->text = "Hey";
        bubble->currentSelectedFont = findBubbleFontIndex ("DejaVu Sans");
        bubble->alignmentMode = alignment;
        bubble->textBounds = bounds;
        bubble->renderText();
        inks[alignment] = inkBox (*bubble->renderedImage);
    }

    EXPECT_LT (inks[0].getX() - 110, 15);
    EXPECT_LT (290 - inks[2].getRight(), 15);
    EXPECT_LE (std::abs (inks[1].getCentreX() - 200), 6);
    EXPECT_EQ (inks[0].getY(), inks[2].getY());

    // Another colour: the text takes it (the colour's own alpha is not used).
    auto red = bubbleWithPicture (400, 240);
    red->text = "Hey";
    red->textColor = 7u | (255u << 8); // red at alpha 7
    red->renderText();
    const auto ink = inkBox (*red->renderedImage);
    bool sawOpaqueRed = false;

    for (int y = ink.getY(); y < ink.getBottom() && ! sawOpaqueRed; ++y)
        for (int x = ink.getX(); x < ink.getRight() && ! sawOpaqueRed; ++x)
            sawOpaqueRed = red->renderedImage->getPixel (x, y) == argbBytes (255, 255, 0, 0);

    EXPECT_TRUE (sawOpaqueRed);
}

TEST_F (ItemsTest, WithoutAPictureNothingIsDrawnAndSizesAreSquare)
{
    // s = max (2000, 1000) / 1024.
    const float s = 2000.0f / 1024.0f;
    SxFunItem sticker;
    SxBubbleItem bubble;
    bubble.renderText();
    EXPECT_EQ (bubble.renderedImage, nullptr);
    EXPECT_EQ (bubble.getDisplayImage(), nullptr);

    const struct
    {
        int width, height;
        float stickerW, stickerH, bubbleW, bubbleH;
    } cases[] = {
        { 300, 100, 450.0f * s, 150.0f * s, 600.0f * s, 200.0f * s },
        { 100, 200, 75.0f * s, 150.0f * s, 100.0f * s, 200.0f * s },
        { 0, 0, 150.0f * s, 150.0f * s, 200.0f * s, 200.0f * s }, // no picture: a square
        { 40, 0, 150.0f * s, 150.0f * s, 200.0f * s, 200.0f * s }, // zero height: a square
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));

        sticker.setImage (c.width > 0 ? std::make_unique<SxImageRgbaBytes> (c.width, c.height) : nullptr);
        bubble.setImage (c.width > 0 ? std::make_unique<SxImageRgbaBytes> (c.width, c.height) : nullptr);

        const auto a = sticker.getDefaultSize(), b = bubble.getDefaultSize();
        EXPECT_NEAR (a.x, c.stickerW, 0.01f);
        EXPECT_NEAR (a.y, c.stickerH, 0.01f);
        EXPECT_NEAR (b.x, c.bubbleW, 0.01f);
        EXPECT_NEAR (b.y, c.bubbleH, 0.01f);
        EXPECT_EQ (a.pressure, 1.0f);
    }

    // A zero-height picture draws nothing either.
    bubble.renderText();
    EXPECT_EQ (bubble.renderedImage, nullptr);
}

TEST_F (ItemsTest, EditorsHaveTheirSizesAndTheBubbleEditorItsControls)
{
    SxFunItem sticker;
    sticker.buildEditor();
    ASSERT_NE (sticker.editorPanel, nullptr);
    EXPECT_TRUE (sticker.editorBuilt);
    EXPECT_EQ (sticker.editorPanel->getBounds(), juce::Rectangle<int> (0, 0, 320, 320));

    auto bubble = bubbleWithPicture (300, 200);
    bubble->buildEditor();
    EXPECT_EQ (bubble->editorPanel->getBounds(), juce::Rectangle<int> (0, 0, 340, 330));

    // Inside the content (10, 30) of the panel.
    const struct
    {
        const char* name;
        juce::Rectangle<int> bounds;
    } controls[] = {
        { "SxBubbleItemTextEditor", { 8, 10, 304, 176 } }, { "textFontLabel", { 5, 245, 72, 17 } },
        { "textFontComboBox", { 74, 240, 240, 26 } },      { "SxLabelColorPickerLabel", { 5, 205, 80, 17 } },
        { "SxBubbleItemColorPicker", { 74, 201, 26, 25 } }, { "SxBubbleItemDateButton", { 134, 201, 59, 25 } },
        { "componentSegController", { 223, 200, 95, 27 } },
    };

    auto* content = bubble->textEditor->getParentComponent();
    ASSERT_EQ (content->getParentComponent(), bubble->editorPanel.get());
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (10, 30, 320, 286));

    for (const auto& c : controls)
    {
        juce::Component* control = nullptr;

        for (auto* child : content->getChildren())
            if (child->getName() == c.name)
                control = child;

        ASSERT_NE (control, nullptr) << c.name;
        EXPECT_EQ (control->getBounds(), c.bounds) << c.name;
    }

    EXPECT_EQ (bubble->fontComboBox->getNumItems(), getBubbleFonts().size());
    EXPECT_EQ (bubble->textEditor->getTextToShowWhenEmpty(), "Bubble Text....");
    EXPECT_EQ (bubble->alignmentBar->segmentButtons.size(), 3u);
}

TEST_F (ItemsTest, ANewBubbleDrawsItsFontAndOneOfTheCannedTexts)
{
    const juce::StringArray canned { "Aha!", "Yes!", "Huh?", "Hey", "Hi", "Whats Up?", "Cool Beans", "Sup?" };

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (getCannedBubbleText (i), canned[i]);

    const int fonts = getBubbleFonts().size();
    juce::StringArray seen;

    for (int64_t seed : { 1, 7, 42, 99, 1234, 31337 })
    {
        // The draws of the design: trunc (r x (fonts - 1)) for the font, then trunc (8 x r).
        SxSeededRandom expected (seed);
        const float fontDraw = fonts > 0 ? expected.nextFloat() : 0.0f;
        const float textDraw = expected.nextFloat();

        seedRandomFloatForTesting (seed);
        SxBubbleItem bubble;
        EXPECT_EQ (bubble.currentSelectedFont, fonts > 0 ? (int) (fontDraw * (float) (fonts - 1)) : 0) << seed;
        EXPECT_EQ (bubble.text, canned[(int) (8.0f * textDraw)]) << seed;
        EXPECT_EQ (bubble.fontComboBox->getSelectedId(), bubble.currentSelectedFont + 1);
        EXPECT_EQ (bubble.alignmentMode, 1);
        EXPECT_EQ (bubble.textColor, 0x000000ffu); // opaque black
        seen.addIfNotAlreadyThere (bubble.text);
    }

    EXPECT_GT (seen.size(), 1);
}

TEST_F (ItemsTest, ACloneOrALoadedBubbleKeepsItsLookWithoutANewFontDraw)
{
    auto source = bubbleWithPicture (300, 200);
    source->currentSelectedFont = juce::jmin (1, getBubbleFonts().size() - 1);
    source->textColor = 255u | (20u << 8) | (120u << 16) | (220u << 24);
    source->alignmentMode = 2;
    source->text = "Yes!";
    source->textBounds = { 20.0f, 10.0f, 279.0f, 149.0f };
    source->center = { 300.0f, 200.0f, 1.0f };
    source->buildEditor();
    source->renderText();

    for (int64_t seed : { 3, 5, 8 })
    {
        seedRandomFloatForTesting (seed);
        auto made = source->createInstance(); // the new bubble draws for itself
        seedRandomFloatForTesting (seed);
        auto clone = source->createInstance();
        clone->copyFrom (*source);

        // No further draw: the next one is the third of the seed's sequence.
        SxSeededRandom sequence (seed);
        sequence.nextFloat();
        sequence.nextFloat();
        EXPECT_EQ (randomFloat(), sequence.nextFloat()) << seed;

        auto* copy = dynamic_cast<SxBubbleItem*> (clone.get());
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->currentSelectedFont, source->currentSelectedFont);
        EXPECT_EQ (copy->fontComboBox->getSelectedId(), source->currentSelectedFont + 1);
        EXPECT_EQ (copy->textColor, source->textColor);
        EXPECT_EQ (copy->alignmentMode, 2);
        EXPECT_EQ (copy->text, "Yes!");
        EXPECT_EQ (copy->textBounds, source->textBounds);
        EXPECT_EQ (copy->center.x, 300.0f);
        EXPECT_TRUE (copy->editorBuilt);
        EXPECT_NE (copy->image, source->image); // an owned picture is copied
        ASSERT_NE (copy->renderedImage, nullptr);
        EXPECT_TRUE (samePixels (*copy->renderedImage, *source->renderedImage));
        EXPECT_EQ (copy->textEditor->getFont().getTypefaceName(), SxBubbleItem::fontAt (source->currentSelectedFont).getTypefaceName());
    }

    // A bubble whose editor exists takes another's look: its editor is built anew, with the
    // font menu (which the bubble keeps) in the new editor.
    auto existing = bubbleWithPicture (100, 80);
    existing->buildEditor();
    existing->buildEditor(); // twice: the first editor goes
    existing->copyFrom (*source);
    ASSERT_NE (existing->textEditor, nullptr);
    EXPECT_EQ (existing->fontComboBox->getParentComponent(), existing->textEditor->getParentComponent());
    EXPECT_EQ (existing->textEditor->getText(), "Yes!");
    EXPECT_EQ (existing->image->width, 300);

    // Loaded, then its editor built: the stored font, colour and alignment show.
    SxPropertySet set;
    source->saveItemSettings (set);
    auto loaded = bubbleWithPicture (300, 200);
    loaded->loadItemSettings (set);
    loaded->buildEditor();
    EXPECT_EQ (loaded->currentSelectedFont, source->currentSelectedFont);
    EXPECT_EQ (loaded->fontComboBox->getSelectedId(), source->currentSelectedFont + 1);
    EXPECT_EQ (loaded->alignmentBar->getSelectedIndex(), 2);
    EXPECT_EQ (loaded->colorPicker->getPackedColour() >> 8, source->textColor >> 8);
}

TEST_F (ItemsTest, TypedLineBreaksAreDroppedAndAnEqualColourRendersNothing)
{
    auto bubble = bubbleWithPicture (300, 200);
    bubble->buildEditor();
    bubble->textEditor->setText ("one\r\ntwo\nthree\r", true);
    ASSERT_TRUE (pumpUntil ([&bubble]
                            { return bubble->text == "onetwothree"; }));
    EXPECT_EQ (bubble->textEditor->getText(), "onetwothree");

    // A marker picture shows whether a colour pick drew again.
    const auto marker = [&bubble]
    { bubble->renderedImage = std::make_unique<SxImageRgbaBytes> (1, 1); };

    marker();
    bubble->colorPicked (bubble->colorPicker, bubble->textColor);
    EXPECT_EQ (bubble->renderedImage->width, 1);

    const uint32_t blue = 255u | (255u << 24);
    bubble->colorPicked (bubble->colorPicker, blue);
    EXPECT_EQ (bubble->textColor, blue);
    EXPECT_EQ (bubble->renderedImage->width, 300);
    EXPECT_EQ (bubble->colorPicker->getPackedColour(), blue);

    // Another alignment and font draw again.
    marker();
    bubble->segmentChanged (0, bubble->alignmentBar);
    EXPECT_EQ (bubble->alignmentMode, 0);
    EXPECT_EQ (bubble->renderedImage->width, 300);
    marker();
    bubble->segmentChanged (2, nullptr); // another control: nothing
    EXPECT_EQ (bubble->alignmentMode, 0);
    EXPECT_EQ (bubble->renderedImage->width, 1);
}

TEST (BubbleDate, MonthDayAndYearJoinedWithDashes)
{
    EXPECT_EQ (formatBubbleDate (juce::Time (2025, 2, 7, 10, 30)), "3-7-2025"); // March 7 (months from 0)
    EXPECT_EQ (formatBubbleDate (juce::Time (1999, 11, 31, 23, 59)), "12-31-1999");
}

//==============================================================================
TEST_F (ItemsTest, TheEditPopOverOpensFromAPostedRequestAndGoesWithItsItem)
{
    auto item = bubbleWithPicture (300, 200);
    item->center = { 1000.0f, 500.0f, 1.0f };
    item->size = { 300.0f, 200.0f, 1.0f };
    window.app->document->setZoomAndOffset (0.25f, 10.0f, 10.0f);
    item->buildEditor();

    // A request opens nothing at once; the message does.
    item->requestEditMenu();
    EXPECT_EQ (item->getEditBox(), nullptr);
    ASSERT_TRUE (pumpUntil ([&item]
                            { return item->getEditBox() != nullptr; }));
    juce::Component::SafePointer<juce::Component> box (item->getEditBox());
    juce::Component::SafePointer<juce::Component> panel (item->editorPanel.get());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), box.getComponent());
    EXPECT_EQ (item->editorPanel->getParentComponent(), box.getComponent());

    // Dismissed (Escape): the box goes once its dismissal returned; the panel stays.
    box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (item->getEditBox(), nullptr);
    ASSERT_TRUE (pumpUntil ([&box]
                            { return box == nullptr; }));
    EXPECT_NE (panel, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // Open again, then the item goes: the box leaves modal state at once and is deleted
    // after the current message; the panel goes with the item.
    item->openEditMenu();
    box = item->getEditBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isCurrentlyModal (false));
    item.reset();
    EXPECT_EQ (panel, nullptr);
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isCurrentlyModal (false));
    EXPECT_FALSE (box->isVisible());
    ASSERT_TRUE (pumpUntil ([&box]
                            { return box == nullptr; }));

    // A request for an item deleted before its message arrives does nothing.
    auto gone = bubbleWithPicture (300, 200);
    gone->buildEditor();
    gone->requestEditMenu();
    gone.reset();
    pumpMessages (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

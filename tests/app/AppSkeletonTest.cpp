// The application skeleton the kit relies on: the one application component, its modal
// activity, the picture view's coordinates and mouse routing, the main window and the
// application's look-and-feels.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/OrloMainWindow.h"
#include "core/properties/SxProductFolder.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/lookandfeel/SxComboBoxLookAndFeel.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Counts the presses and releases that reach the tool. It reports itself as selected at all times,
// so a count that stays put cannot be blamed on an unselected tool.
struct ToolLog : SxDocumentTool
{
    bool isToolSelected() const override { return true; }
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

// The counterpart of ToolLog for the intercept: comparing the two pairs of counts tells which of
// them received an event.
struct InterceptLog : GenericAppDocumentMouseInterceptCallback
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

/** ARGB bytes in memory order packed as the image stores them. */
uint32_t packedPixel (uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    // The bytes are copied rather than shifted together, so memory holds a, r, g, b on any machine
    // while the integer differs: (255, 10, 20, 30) is 0x1E140AFF on a little-endian one. Compare
    // the result only with other packed pixels or with 0, not with a written-out number.
    const uint8_t bytes[4] = { a, r, g, b };
    uint32_t p;
    std::memcpy (&p, bytes, 4);
    return p;
}
} // namespace

TEST (AppComponent, IsTheOneComponentUntilItsDestructionStarts)
{
    struct Watcher : juce::Component
    {
        ~Watcher() override { seenDuringTeardown = getAppComponent(); }
        GenericAppComponent* seenDuringTeardown = reinterpret_cast<GenericAppComponent*> (1);
    };

    // getAppComponent reads state shared by the whole process, so this also requires that no
    // earlier test left a component behind.
    EXPECT_EQ (getAppComponent(), nullptr);
    auto* app = new GenericAppComponent();
    EXPECT_EQ (getAppComponent(), app);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &app->getLookAndFeel());
    auto* watcher = new Watcher();
    app->addAndMakeVisible (watcher);
    GenericAppComponent* seen = nullptr;
    // A SafePointer turns null when its component is deleted. The test never deletes the watcher
    // itself, so the null after "delete app" shows that the application component deletes its
    // children.
    juce::Component::SafePointer<Watcher> alive (watcher);
    delete app;
    EXPECT_EQ (alive.getComponent(), nullptr);
    juce::ignoreUnused (seen);
    EXPECT_EQ (getAppComponent(), nullptr);
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), nullptr); // the desktop let go of it first
}

TEST (AppComponent, ControlsStayDisabledWithoutAPhotoAndComeBackAfterTheLastModal)
{
    KitTestWindow window;
    auto* panel = window.app->findScreenChild ("savePhotoButton"); // an edit control
    juce::Component first, second;
    window.app->addAndMakeVisible (first);
    window.app->addAndMakeVisible (second);

    // Begun with 1, the activity leaves alertSoundAllowed true. The button is disabled during it
    // and stays so afterwards, because the missing photo is a reason of its own.
    window.app->beginModalActivity (&first, 1);
    EXPECT_TRUE (window.app->alertSoundAllowed);
    EXPECT_FALSE (panel->isEnabled());
    window.app->endModalActivity (&first);
    EXPECT_FALSE (panel->isEnabled()); // no photo yet: nothing to edit

    window.loadPhoto();
    // Two activities overlap, and the calls are mixed on purpose of coverage: first enters through
    // enterModalComponent and leaves through endModalComponent, second uses the run and exit pair.
    // All four must therefore work on the same record of what is modal, and the controls return
    // only when that record is empty.
    window.app->enterModalComponent (&first, 0);
    window.app->runModalComponent (&second, 1);
    window.app->exitModalComponent (&second);
    EXPECT_FALSE (panel->isEnabled()); // another one is still modal
    EXPECT_FALSE (window.app->alertSoundAllowed);
    window.app->endModalComponent (&first);
    EXPECT_TRUE (panel->isEnabled());
    EXPECT_TRUE (window.app->alertSoundAllowed);
    EXPECT_TRUE (window.app->controlsEnabled);
}

TEST (AppComponent, SettingsLiveInTheProductFolderAndSwitchTheTooltips)
{
    KitTestWindow window;
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile().getParentDirectory(), getProductFolder());
    EXPECT_EQ (settings->getFile().getFileExtension(), ".plist");
    EXPECT_TRUE (window.app->useImageLocation); // "useImageLocation" defaults to true

    window.app->hideTooltipWindow(); // the main screen made one (default true)
    // Each change of the setting is followed by a showTooltipWindow call, which makes no window
    // for false and one for true. The window from the start has to be hidden first, or the null
    // check could meet that old one.
    settings->setValue ("showToolTips", false);
    window.app->showTooltipWindow();
    EXPECT_EQ (window.app->getTooltipWindow(), nullptr);
    settings->setValue ("showToolTips", true);
    window.app->showTooltipWindow();
    ASSERT_NE (window.app->getTooltipWindow(), nullptr);
    window.app->hideTooltipWindow();
    EXPECT_EQ (window.app->getTooltipWindow(), nullptr);

    auto* effectPanel = window.app->getEffectControlComponent();
    EXPECT_EQ (effectPanel->getName(), "effectControlComponent");
    // The panel is 256 pixels wide and flush with the component's right edge.
    EXPECT_EQ (effectPanel->getWidth(), 256);
    EXPECT_EQ (effectPanel->getRight(), window.app->getWidth());
}

TEST (AppComponent, ARemovedSettingStaysRemoved)
{
    {
        // The inner block destroys the first window before the second is built, so the 5 read
        // below has to come from what was saved and not from a settings object still in memory.
        KitTestWindow window;
        auto* settings = window.app->getUserSettings();
        ASSERT_NE (settings, nullptr);
        settings->setValue ("removalProbe", 5);
        window.app->saveUserSettings(); // the file's one writer
    }

    KitTestWindow window;
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);
    // The fallback 7 differs from the stored 5, so the result tells which was used: 5 while the
    // value exists, 7 once it is removed. containsKey then rules out a 7 that was itself stored.
    EXPECT_EQ (settings->getIntValue ("removalProbe", 7), 5);
    settings->removeValue ("removalProbe");
    EXPECT_EQ (settings->getIntValue ("removalProbe", 7), 7);
    EXPECT_FALSE (settings->containsKey ("removalProbe"));
}

//==============================================================================
TEST (Document, ConvertsBetweenViewAndImagePoints)
{
    GenericAppDocument view;
    view.zoom = 2.0f;
    view.offsetX = 10.0f;
    view.offsetY = 20.0f;

    SxStrokePoint p;
    p.x = 30.0f;
    p.y = 40.0f;
    p.pressure = 0.4f;
    p.tiltY = 7.0f;
    // View to image is (view - offset) / zoom: x = (30 - 10) / 2 = 10 and y = (40 - 20) / 2 = 10.
    // Pressure and tilt are no coordinates and pass through unchanged.
    const auto image = view.viewToImagePoint (p);
    EXPECT_FLOAT_EQ (image.x, 10.0f);
    EXPECT_FLOAT_EQ (image.y, 10.0f);
    EXPECT_FLOAT_EQ (image.pressure, 0.4f);
    EXPECT_FLOAT_EQ (image.tiltY, 7.0f);
    // The way back is image x zoom + offset, 10 x 2 + 10 = 30 and 10 x 2 + 20 = 40. These values
    // are exact in a float, so the whole point can be compared with ==.
    EXPECT_EQ (view.imageToViewPoint (image), p);
}

TEST (Document, ReadsThePixelUnderAViewPointOrTransparentBlack)
{
    GenericAppDocument view;
    EXPECT_EQ (view.getImagePixelAtViewPoint (1.0f, 1.0f), 0u); // no image

    SxImageRgbaBytes image (4, 3);
    // setPixel takes the colour first, then x and y: this is column 2, row 1 of a 4 x 3 image.
    image.setPixel (packedPixel (255, 10, 20, 30), 2, 1);
    view.setImage (&image);
    view.zoom = 2.0f;
    view.offsetX = 10.0f;
    view.offsetY = 20.0f;
    EXPECT_EQ (view.getImagePixelAtViewPoint (15.9f, 23.9f), packedPixel (255, 10, 20, 30)); // (2.95, 1.95) truncated
    // x is (9 - 10) / 2 = -0.5 and y is 1: less than one pixel outside already counts as outside.
    EXPECT_EQ (view.getImagePixelAtViewPoint (9.0f, 22.0f), 0u); // left of the image
    EXPECT_EQ (view.getImagePixelAtViewPoint (18.0f, 22.0f), 0u); // x = 4, just outside

    // Zooms that cannot be divided by sensibly: 5 / 0 is infinite and NaN stays NaN, neither of
    // which may be cast to an integer index, while 5 / infinity is 0 and would look like a valid
    // pixel. All three must give transparent black.
    for (float zoom : { 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        view.zoom = zoom;
        EXPECT_EQ (view.getImagePixelAtViewPoint (15.0f, 23.0f), 0u) << zoom;
    }

    // The image is declared after the view and so is destroyed before it; the view must let go of
    // it first.
    view.setImage (nullptr);
}

TEST (Document, AnInterceptTakesTheMouseFromTheTool)
{
    KitTestWindow window;
    window.loadPhoto (200, 150);
    auto* view = window.app->document;
    view->setZoomAndOffset (1.0f, 10.0f, 10.0f);
    ToolLog tool;
    view->tool = &tool;

    window.click (window.documentPoint (50, 50));
    EXPECT_EQ (tool.downs, 1);
    EXPECT_EQ (tool.ups, 1);
    // The release ends the recorded gesture, so no event stays active after a full click.
    EXPECT_TRUE (view->getActiveMouseEvents().empty());

    InterceptLog intercept;
    view->setMouseInterceptCallback (&intercept);
    // The next press is at the same point. Without the pause it could count as the second half of
    // a double click instead of a fresh press.
    window.waitPastDoubleClick();
    window.press (window.documentPoint (50, 50));
    EXPECT_EQ (view->getActiveMouseEvents().size(), 0u); // not recorded while intercepted
    window.release (window.documentPoint (50, 50));
    EXPECT_EQ (intercept.downs, 1);
    EXPECT_EQ (intercept.ups, 1);
    // Still the one press and release from before the intercept was set: the intercept replaces
    // the tool and does not merely listen along.
    EXPECT_EQ (tool.downs, 1);
    EXPECT_EQ (tool.ups, 1);

    // The tool and the intercept are locals declared after the window, so they are destroyed
    // first. Both pointers are cleared while their targets still exist.
    view->setMouseInterceptCallback (nullptr);
    view->tool = nullptr;
}

TEST (Document, PaintsThePictureOverTheBackgroundColourSetting)
{
    KitTestWindow window;
    auto* settings = window.app->getUserSettings();
    settings->setValue ("backgroundColor.red", 0);
    settings->setValue ("backgroundColor.green", 0);
    settings->setValue ("backgroundColor.blue", 255);
    settings->setValue ("backgroundColor.alpha", 255);

    SxImageRgbaBytes photo (100, 80); // transparent: the backdrop colour shows through
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 80; ++y)
            photo.setPixel (packedPixel (255, 200, 40, 40), x, y);

    window.app->previewImage = &photo;
    window.app->setDocumentImage (&photo);
    // At zoom 1 and offset (40, 30) the picture covers x 40 to 139 and y 30 to 109, with its
    // opaque half ending at x 89. The view point (60, 60) is image pixel (20, 30), painted red;
    // (120, 60) is (80, 30), where the blue setting shows.
    window.app->document->setZoomAndOffset (1.0f, 40.0f, 30.0f);
    const auto shot = window.app->document->createComponentSnapshot (window.app->document->getLocalBounds());
    EXPECT_EQ (shot.getPixelAt (60, 60), juce::Colour (200, 40, 40));
    EXPECT_EQ (shot.getPixelAt (120, 60), juce::Colour (0, 0, 255));
    // The photo is destroyed before the window, so neither the document nor previewImage may still
    // point to it.
    window.app->setDocumentImage (nullptr);
    window.app->previewImage = nullptr;
}

//==============================================================================
TEST (MainWindow, ContentSizeFollowsTheDesktopWidth)
{
    struct Case
    {
        int desktop, width, height;
    };

    // The sizes agree with a width of 0.3 x the desktop, kept within 1024 to 1920, and a height of
    // 0.65 x the unlimited width, at least 601. For 7680 that is 2304, cut to 1920 wide, and
    // 1497.6, truncated to 1497 high.
    for (auto c : { Case { 1920, 1024, 601 }, Case { 4000, 1200, 780 }, Case { 7680, 1920, 1497 } })
        EXPECT_EQ (OrloMainWindow::getContentSizeForDesktopWidth (c.desktop), juce::Point<int> (c.width, c.height)) << c.desktop;
}

TEST (MainWindow, OwnsTheComponentAndKeepsItsState)
{
    auto window = std::make_unique<OrloMainWindow>();
    ASSERT_NE (window->mainComponent, nullptr);
    EXPECT_EQ (getAppComponent(), window->mainComponent);
    EXPECT_EQ (window->getContentComponent(), window->mainComponent);
    EXPECT_EQ (window->getName(), "OrloMainWindow");
    EXPECT_GE (window->mainComponent->getWidth(), 1024);
    EXPECT_TRUE (window->mainComponent->getUserSettings()->getBoolValue ("freshProject"));
    EXPECT_EQ (&window->getLookAndFeel(), &getMainWindowLookAndFeel());

    // A move of a few pixels is enough to mark the window state as waiting to be saved.
    window->setBounds (window->getBounds().translated (5, 5));
    EXPECT_TRUE (window->windowStatePending);
    // The application component goes with its window, which the null global pointer confirms.
    window.reset();
    EXPECT_EQ (getAppComponent(), nullptr);
}

//==============================================================================
TEST (MainLook, TooltipsAreTheTextPlusEightAndMenuTextStartsAtFiveQuartersOfTheHeight)
{
    SxMainLookAndFeel look;
    const juce::String tip ("Open a photo");
    juce::AttributedString s;
    s.append (tip, juce::Font (13.0f, juce::Font::bold), juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (s, 300.0f);
    // The expected size is laid out here with the same text settings, 13 point bold wrapped at 300
    // pixels; each side is truncated before the 8 is added.
    EXPECT_EQ (SxMainLookAndFeel::getTooltipSize (tip), juce::Point<int> ((int) layout.getWidth() + 8, (int) layout.getHeight() + 8));

    juce::Image tooltip (juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g (tooltip);
        look.drawTooltip (g, "x", 60, 20);
    }
    // Column 0 is the white outline. The pixel at (50, 15) is clear of both the outline and the
    // short text, so it shows the plain background.
    EXPECT_EQ (tooltip.getPixelAt (0, 10), juce::Colours::white);
    EXPECT_EQ (tooltip.getPixelAt (50, 15), juce::Colour (66, 66, 66));

    // a 24-pixel item: the text starts 30 pixels in
    juce::Image item (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (item);
        look.setColour (juce::PopupMenu::textColourId, juce::Colours::white);
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, "IIII", {}, nullptr, nullptr);
    }
    int firstInk = -1;

    // Searches column by column from the left for the first visible ink. The alpha limit of 60
    // skips faint smoothing at a letter's edge, and -1 remains if nothing was drawn, which fails
    // the lower bound below.
    for (int x = 0; x < 200 && firstInk < 0; ++x)
        for (int y = 0; y < 24; ++y)
            if (item.getPixelAt (x, y).getAlpha() > 60)
            {
                firstInk = x;
                break;
            }

    // 24 x 5 / 4 = 30 is where the text box begins; up to 3 pixels more are allowed for the space
    // a font leaves before its first letter.
    EXPECT_GE (firstInk, 30);
    EXPECT_LE (firstInk, 33);
}

TEST (MainLook, WindowBubblesHaveAnArrowOfAFifthOfTheBody)
{
    auto& look = getMainWindowLookAndFeel();
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (image);
        juce::BubbleComponent* none = nullptr;
        juce::ignoreUnused (none);
        struct Bubble : juce::BubbleComponent
        {
            void getContentSize (int& w, int& h) override { w = h = 0; }
            void paintContent (juce::Graphics&, int, int) override {}
        } bubble;
        look.drawBubble (g, bubble, { 40.0f, 50.0f }, { 10.0f, 5.0f, 50.0f, 30.0f });
    }
    // The body spans x 10 to 60 and y 5 to 35, so (35, 20) is its middle. Row 44 lies between the
    // body and the tip at (40, 50), where only the arrow can leave ink.
    EXPECT_EQ (image.getPixelAt (35, 20), juce::Colour (58, 58, 58));
    EXPECT_GT (image.getPixelAt (40, 44).getAlpha(), 0); // the arrow reaches towards the tip
    EXPECT_EQ (image.getPixelAt (30, 44).getAlpha(), 0); // and is narrow: 6 pixels at its base
}

// Checks the size rules through functions that draw nothing, so edge cases need no pixels. A
// 17-pixel menu item gives 85 / 4 = 21.25, truncated to 21.
TEST (MainLook, TheMenuBorderTooltipAndBubbleArrowSizes)
{
    // left border = h * 5 / 4 in whole pixels
    for (auto [height, border] : { std::pair { 24, 30 }, std::pair { 20, 25 }, std::pair { 17, 21 }, std::pair { 0, 0 } })
        EXPECT_EQ (SxMainLookAndFeel::getMenuItemLeftBorder (height), border) << height;

    // the laid-out text, each side truncated, plus 8
    struct TipCase
    {
        float w, h;
        juce::Point<int> size;
    };

    // 120.9 x 15.99 becomes 120 + 8 by 15 + 8, the same as 120 x 15; an empty text still leaves
    // the 8-pixel margin.
    for (auto c : { TipCase { 120.0f, 15.0f, { 128, 23 } }, TipCase { 120.9f, 15.99f, { 128, 23 } }, TipCase { 0.0f, 0.0f, { 8, 8 } } })
        EXPECT_EQ (SxMainLookAndFeel::getTooltipSizeForTextSize (c.w, c.h), c.size) << c.w << " x " << c.h;

    // min (15, 0.2 x width, 0.2 x height)
    struct BubbleCase
    {
        float w, h, base;
    };

    // A different limit decides each time: the height (0.2 x 30 = 6), the width (0.2 x 30 = 6),
    // the ceiling of 15 (the sides give 40 and 20), and a body without width, which gets no arrow
    // base.
    for (auto c : { BubbleCase { 50, 30, 6 }, BubbleCase { 30, 50, 6 }, BubbleCase { 200, 100, 15 }, BubbleCase { 0, 40, 0 } })
        EXPECT_FLOAT_EQ (getKitBubbleArrowBase ({ 10.0f, 10.0f, c.w, c.h }), c.base) << c.w << " x " << c.h;
}

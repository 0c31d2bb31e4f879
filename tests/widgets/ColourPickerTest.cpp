// Colour swatches, pickers and the rows built on them, at their real sizes in the effect
// column: what they draw, what a click and a pick on the picture write and report, and how
// their pop-ups open, close and go away with them.

#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/colour/SxColorChipSliders.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/controls/SxOffsetControl.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The kit's packing worked by hand: alpha lowest, then red, green, blue.
constexpr uint32_t packed (uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // For example, packed (128, 10, 20, 30) is 0x1E140A80. The value 0 is transparent black, which
    // the tests use as the fully transparent colour. Arguments above 255 would run into the next
    // channel.
    return a | (r << 8) | (g << 16) | (b << 24);
}

// Works out as 0x0000FFFF: the lowest byte is alpha and the next one red.
constexpr uint32_t opaqueRed = packed (255, 255, 0, 0);

// Counts the reports of a picker and keeps the latest source and colour. As last starts at 0,
// which is also a valid colour, a test has to look at calls to know that a report came.
struct PickLog : SxColorPickerCallback
{
    void colorPicked (juce::Component* source, uint32_t colour) override
    {
        ++calls;
        lastSource = source;
        last = colour;
    }
    int calls = 0;
    juce::Component* lastSource = nullptr;
    uint32_t last = 0;
};

// The same kind of log for rows, which report the changed component but no colour; tests read the
// new colour from the bound variable instead.
struct ControlLog : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override
    {
        ++calls;
        last = c;
    }
    int calls = 0;
    juce::Component* last = nullptr;
};

juce::Colour pixel (juce::Component& c, int x, int y)
{
    return KitTestWindow::pixelOf (c, x, y);
}

// Gives each test a fresh 600-pixel-high window and the helpers to put widgets in its effect
// column, show a known picture and click. The width is a constructor argument because the form a
// picker's pop-up takes depends on it.
struct PickerFixture : ::testing::Test
{
    explicit PickerFixture (int width = 900)
        : window (width, 600) {}

    juce::Component& column() { return *window.app->getEffectControlComponent(); }

    template <typename T>
    T& add (T* component, juce::Rectangle<int> bounds)
    {
        // The component joins the column before it gets its bounds, so that it already has a
        // parent. Rows pass an empty rectangle here and then set an expression such as "left +
        // parent.width", which needs that parent to resolve.
        column().addAndMakeVisible (component);
        component->setBounds (bounds);
        pumpMessages();
        return *component;
    }

    /** A 40 x 30 picture, left half red, right half transparent, shown at zoom 1 at the
        view's top-left and counted as rendered.
    */
    void showPicture()
    {
        window.loadPhoto (40, 30);
        // Only columns 0 to 19 are painted; columns 20 to 39 keep what the loaded photo had.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                window.photo->setPixel (opaqueRed, x, y);
        window.app->compositeImage = window.photo.get();
        // At zoom 1 without offset, picture and view pixels match. Point (5, 5) is then red, (30,
        // 5) transparent and (100, 100) beside the 40 x 30 picture, which the picking tests rely
        // on.
        window.app->document->setZoomAndOffset (1.0f, 0.0f, 0.0f);
        pumpMessages();
    }

    void clickOn (juce::Component& c, juce::Point<int> at = { 5, 5 })
    {
        // Lets the double-click time run out first, so that this click is not joined to the one
        // before it.
        window.waitPastDoubleClick();
        window.click (window.positionOf (c, at));
        pumpMessages();
    }

    // Asks the manager shared by the whole process, so a modal component left by something other
    // than the picker under test counts as well.
    bool anyModal() const { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }

    KitTestWindow window;
};

// At a width of 1000 the dialog form is put in a call-out.
struct WidePicker : PickerFixture
{
    WidePicker()
        : PickerFixture (1000) {}
};
// At a width of 320 the dialog form covers the whole application instead.
struct NarrowPicker : PickerFixture
{
    NarrowPicker()
        : PickerFixture (320) {}
};
} // namespace

TEST_F (PickerFixture, SwatchShowsTransparencyOnlyWhenAskedAndFramesByOutline)
{
    auto& shows = add (new SxColorPicker ("glowColor", juce::Colours::white, juce::Colours::black, false, false), { 10, 10, 23, 23 });
    shows.setShowsTransparency (true);
    shows.setColour (0);
    pumpMessages();

    // 2-pixel checkerboard inside the one-pixel black frame.
    const auto a = pixel (shows, 3, 3), b = pixel (shows, 5, 3);
    // With the frame at x = 0 the squares cover 1-2, 3-4, 5-6 and 7-8. So 3 and 4 match, 5
    // differs, and 7 is back to the first colour.
    EXPECT_NE (a, b);
    EXPECT_EQ (pixel (shows, 4, 3), a);
    // Either colour may come first; the test fixes the size of the squares but not which one they
    // start with.
    EXPECT_TRUE ((a == juce::Colours::white && b == juce::Colours::black) || (a == juce::Colours::black && b == juce::Colours::white));
    EXPECT_EQ (pixel (shows, 7, 3), a);
    EXPECT_EQ (pixel (shows, 0, 0), juce::Colours::black);

    auto& plain = add (new SxColorPicker ("shadeColor", juce::Colours::white, juce::Colours::black, false, false), { 40, 10, 23, 23 });
    // The same value 0, but without the transparency display: the swatch ignores the alpha and
    // fills with the colour channels, which are black.
    plain.setColour (0);
    pumpMessages();
    EXPECT_EQ (pixel (plain, 5, 5), juce::Colours::black);
    EXPECT_EQ (pixel (plain, 12, 12), juce::Colours::black);

    // A white outline: black inner frame, white outer frame, then the fill.
    auto& framed = add (new SxColorPicker ("lightColor", juce::Colours::white, juce::Colours::white, false, false), { 70, 10, 23, 23 });
    framed.setColour (packed (255, 0, 0, 255));
    pumpMessages();
    EXPECT_EQ (pixel (framed, 0, 10), juce::Colours::white);
    EXPECT_EQ (pixel (framed, 1, 10), juce::Colours::black);
    EXPECT_EQ (pixel (framed, 2, 10), juce::Colour (0, 0, 255));
    // (22, 22) is the last pixel of a 23 x 23 swatch, so the outer frame is checked at the far
    // corner too.
    EXPECT_EQ (pixel (framed, 22, 22), juce::Colours::white);

    // With a black outline only the outer pixel is frame.
    plain.setColour (packed (255, 0, 0, 255));
    pumpMessages();
    EXPECT_EQ (pixel (plain, 0, 10), juce::Colours::black);
    EXPECT_EQ (pixel (plain, 1, 10), juce::Colour (0, 0, 255));
}

TEST_F (PickerFixture, DisabledPickerIsGreyIgnoresColoursAndClicks)
{
    auto& picker = add (new SxColorPicker ("edgeColor", juce::Colours::white, juce::Colours::black, false, false), { 10, 10, 44, 23 });
    // Red goes in while the picker is still enabled, so there is a known colour to keep when green
    // is refused below.
    picker.setColour (opaqueRed);
    picker.setPickerEnabled (false);
    picker.setColour (packed (255, 0, 255, 0));
    pumpMessages();
    EXPECT_EQ (picker.getPackedColour(), opaqueRed);
    // The grey is only drawn: the stored colour is still red, as the check above shows.
    EXPECT_EQ (pixel (picker, 20, 10), juce::Colour (105, 105, 105));

    clickOn (picker);
    EXPECT_FALSE (picker.isPopupOpen());
    EXPECT_FALSE (anyModal());
}

TEST_F (PickerFixture, ColourButtonShiftsItsFillWhenHoveredOrPressed)
{
    window.release (window.positionOf (column(), { 200, 500 })); // the mouse away from the swatches
    auto& swatch = add (new SxColorButton ("colorButton0", juce::Colour (20, 100, 200), juce::Colours::black, true), { 10, 10, 23, 23 });
    auto& empty = add (new SxColorButton ("colorButton1", juce::Colour (20, 100, 200), juce::Colours::transparentBlack, true), { 40, 10, 23, 23 });
    EXPECT_EQ (pixel (swatch, 10, 10), juce::Colour (20, 100, 200));
    EXPECT_EQ (pixel (swatch, 0, 0), juce::Colours::black);

    const auto centre = window.positionOf (swatch, { 11, 11 });
    window.release (centre); // a move with no button: hover
    // Hovering moves the fill from (20, 100, 200) by +90, +50 and -40. Pressing then keeps the red
    // and lowers green and blue by 50 each from the hovered colour.
    EXPECT_EQ (pixel (swatch, 11, 11), juce::Colour (110, 150, 160));

    window.press (centre);
    EXPECT_EQ (pixel (swatch, 11, 11), juce::Colour (110, 100, 110));
    window.release (centre);

    window.release (window.positionOf (empty, { 11, 11 }));
    // Shows that the mouse really arrived over the button; otherwise the unchanged pixel below
    // could just mean that the move was missed.
    EXPECT_TRUE (empty.isOver());
    EXPECT_EQ (pixel (empty, 11, 11).getAlpha(), 0); // an empty place does not react
}

TEST_F (PickerFixture, ReleaseOnThePicturePicksItsColourOnce)
{
    showPicture();
    auto& picker = add (new SxColorPicker ("lightColor", juce::Colours::white, juce::Colours::white, false, false), { 200, 10, 44, 23 });
    // Starts as blue, so that the red written by the pick can be told from the old value.
    uint32_t model = packed (255, 0, 0, 255);
    PickLog log;
    picker.colorPointer = &model;
    picker.colorPickerCallback = &log;
    picker.update();

    clickOn (picker);
    ASSERT_NE (picker.getCallOutBox(), nullptr);
    // With false the check accepts a modal component that is not the foremost one.
    EXPECT_TRUE (picker.getCallOutBox()->isCurrentlyModal (false));
    // While the pop-up is open the picker receives the document's mouse events itself; that is how
    // a release on the picture reaches it.
    EXPECT_EQ (window.app->document->getMouseInterceptCallback(), &picker);

    window.waitPastDoubleClick();
    window.click (window.documentPoint (5, 5));
    // The result is not checked here because the count below fails if no report came. The extra
    // pumping afterwards gives a second, unwanted report time to show up.
    pumpUntil ([&]
               { return log.calls > 0; });
    pumpMessages();
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last, opaqueRed);
    EXPECT_EQ (log.lastSource, &picker);
    EXPECT_EQ (model, opaqueRed);
    EXPECT_EQ (picker.getPackedColour(), opaqueRed);
    EXPECT_EQ (pixel (picker, 20, 10), juce::Colour (255, 0, 0));
    EXPECT_NE (picker.getCallOutBox(), nullptr); // picking goes on until it is closed

    // A transparent pixel changes nothing; a release beside the picture closes the pop-up.
    window.waitPastDoubleClick();
    window.click (window.documentPoint (30, 5));
    pumpMessages();
    EXPECT_EQ (log.calls, 1);
    window.waitPastDoubleClick();
    window.click (window.documentPoint (100, 100));
    pumpMessages();
    EXPECT_EQ (picker.getCallOutBox(), nullptr);
    // Closing must also hand the document's mouse back, or later clicks on the picture would still
    // go to the picker.
    EXPECT_EQ (window.app->document->getMouseInterceptCallback(), nullptr);
    EXPECT_FALSE (anyModal());
    EXPECT_EQ (log.calls, 1); // closing reports nothing more
}

TEST_F (PickerFixture, NothingRenderedCountsAsAClickBesideThePicture)
{
    window.loadPhoto (40, 30); // shown but never rendered
    window.app->document->setZoomAndOffset (1.0f, 0.0f, 0.0f);
    auto& picker = add (new SxColorPicker ("lightColor", juce::Colours::white, juce::Colours::white, false, false), { 200, 10, 44, 23 });
    clickOn (picker);
    ASSERT_NE (picker.getCallOutBox(), nullptr);
    window.waitPastDoubleClick();
    // The point lies on the photo, but no composite image was set as showPicture does. With
    // nothing to read a colour from, the release closes the pop-up instead of picking.
    window.click (window.documentPoint (5, 5));
    pumpMessages();
    EXPECT_EQ (picker.getCallOutBox(), nullptr);
    EXPECT_FALSE (anyModal());
}

TEST_F (PickerFixture, PickerDeletedWithItsPopupOpenLeavesNothingBehind)
{
    showPicture();
    auto* picker = &add (new SxColorPicker ("lightColor", juce::Colours::white, juce::Colours::white, false, false), { 200, 10, 44, 23 });
    clickOn (*picker);
    ASSERT_TRUE (picker->isPopupOpen());
    // Counted with the pop-up open. The picker sits in the column and is not a direct child of the
    // application, so the drop by one after the delete is the pop-up alone.
    const auto childrenWithPopup = window.app->getNumChildComponents();

    delete picker;
    pumpMessages();
    EXPECT_EQ (window.app->document->getMouseInterceptCallback(), nullptr);
    EXPECT_FALSE (anyModal());
    EXPECT_EQ (window.app->getNumChildComponents(), childrenWithPopup - 1);

    // The next release on the picture reaches no deleted object.
    window.waitPastDoubleClick();
    window.click (window.documentPoint (5, 5));
    pumpMessages();
}

TEST_F (WidePicker, DialogFormSitsInACallOutWithoutDone)
{
    // The last constructor argument asks for the dialog form: a titled panel with a selector and a
    // Done button, in place of the small call-out.
    auto& picker = add (new SxColorPicker ("paperColor", juce::Colours::white, juce::Colours::white, false, true), { 200, 10, 44, 23 });
    PickLog log;
    picker.colorPickerCallback = &log;
    clickOn (picker);

    auto* panel = picker.getDialogPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (picker.panelInCallOut);
    EXPECT_EQ (panel->getWidth(), 320);
    EXPECT_EQ (panel->getHeight(), 405);
    EXPECT_EQ (panel->title, "Select Color");
    ASSERT_NE (picker.getCallOutBox(), nullptr);
    EXPECT_EQ (panel->getParentComponent(), picker.getCallOutBox());
    ASSERT_NE (picker.doneButton, nullptr);
    // The Done button is created in both forms but hidden here, since the call-out closes by
    // itself.
    EXPECT_FALSE (picker.doneButton->isVisible());
    // Inside the 320 x 405 panel this leaves 15 pixels on the left and right, 45 above and 40
    // below.
    EXPECT_EQ (picker.getSelector().getBounds(), juce::Rectangle<int> (15, 45, 290, 320));
    // Unlike the small form, the dialog does not take over the mouse on the picture.
    EXPECT_EQ (window.app->document->getMouseInterceptCallback(), nullptr);

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // the call-out's own Escape
    pumpMessages();
    EXPECT_FALSE (picker.isPopupOpen());
    EXPECT_FALSE (anyModal());
    // Escape in a call-out closes without a report, whereas in the full-window panel it counts as
    // Done and reports.
    EXPECT_EQ (log.calls, 0);
}

TEST_F (NarrowPicker, DialogFormCoversTheApplicationAndEscapeCloses)
{
    auto& picker = add (new SxColorPicker ("paperColor", juce::Colours::white, juce::Colours::white, false, true), { 10, 10, 44, 23 });
    PickLog log;
    picker.colorPickerCallback = &log;
    clickOn (picker);

    auto* panel = picker.getDialogPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (picker.panelInCallOut);
    EXPECT_EQ (panel->getParentComponent(), window.app);
    EXPECT_EQ (panel->getBounds(), window.app->getLocalBounds());
    EXPECT_EQ (picker.getCallOutBox(), nullptr);
    ASSERT_NE (picker.doneButton, nullptr);
    EXPECT_TRUE (picker.doneButton->isVisible());
    // The button is centred: (320 - 97) / 2 gives 111 in whole pixels. Its top is at 533, which
    // leaves 36 pixels below it.
    EXPECT_EQ (picker.doneButton->getBounds(), juce::Rectangle<int> ((320 - 97) / 2, 600 - 31 - 36, 97, 31));
    // The selector is 460 high and ends at 505, so it stops 28 pixels above the Done button.
    EXPECT_EQ (picker.getSelector().getBounds(), juce::Rectangle<int> (15, 45, 290, 600 - 140));

    // Escape closes as Done does; the panel takes the keyboard focus first.
    EXPECT_TRUE (panel->getWantsKeyboardFocus());
    // The key press goes to the focused component, so the test stops here if the panel cannot take
    // the focus.
    ASSERT_TRUE (takeKeyboardFocus (window, *panel));
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (picker.isPopupOpen());
    // Done reports the current colour even though nothing was chosen, so one report is expected
    // here.
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last & 0xffu, 0xffu); // reported opaque

    clickOn (picker);
    // The panel has been closed and opened again, so the button is read from the picker afresh and
    // not kept from the first opening.
    ASSERT_NE (picker.doneButton, nullptr);
    // (48, 15) is the middle of the 97 x 31 button; Done brings the second report.
    clickOn (*picker.doneButton, { 48, 15 });
    EXPECT_FALSE (picker.isPopupOpen());
    EXPECT_EQ (log.calls, 2);

    clickOn (picker); // left open: the application goes down with the panel showing
    EXPECT_NE (picker.getDialogPanel(), nullptr);
}

TEST_F (PickerFixture, ShowingAlphaFollowsTheSelector)
{
    auto& picker = add (new SxColorPicker ("glassColor", juce::Colours::white, juce::Colours::black, false, false), { 10, 10, 23, 23 });
    // Looks for the selector's child named "Alpha" and returns its visibility. A selector without
    // such a child counts as not showing alpha.
    const auto alphaShown = [&picker]
    {
        for (auto* child : picker.getSelector().getChildren())
            if (child->getName() == "Alpha")
                return child->isVisible();
        return false;
    };

    picker.setShowsTransparency (false);
    EXPECT_FALSE (alphaShown());
    picker.setColour (packed (128, 10, 20, 30));
    // While alpha is hidden the report is made opaque: 128 goes in and 255 comes out, with the
    // colour channels unchanged.
    EXPECT_EQ (picker.getReportValue(), packed (255, 10, 20, 30));

    picker.setShowsTransparency (true);
    EXPECT_TRUE (alphaShown());
    picker.setColour (packed (128, 10, 20, 30));
    EXPECT_EQ (picker.getReportValue(), packed (128, 10, 20, 30));

    // This kind of picker keeps alpha without being told to show transparency. It is not put in a
    // window, as only its report value is checked.
    SxTransparentColorPicker transparent ("veilColor", juce::Colours::white, juce::Colours::white, false, false);
    transparent.setColour (packed (64, 1, 2, 3));
    EXPECT_EQ (transparent.getReportValue(), packed (64, 1, 2, 3));
}

TEST_F (NarrowPicker, TransparentPickerFillsTheApplicationAndReportsAlpha)
{
    auto* picker = new SxTransparentColorPicker ("veilColor", juce::Colours::white, juce::Colours::white, false, true);
    column().addAndMakeVisible (picker);
    picker->setBounds (10, 10, 44, 23);
    PickLog log;
    picker->colorPickerCallback = &log;
    picker->setColour (packed (64, 1, 2, 3));
    pumpMessages();

    clickOn (*picker);
    auto* panel = picker->getDialogPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), window.app->getLocalBounds());
    // The selector takes the full width and the upper 500 of 600 pixels; the Done button is
    // centred in width in the strip left below it.
    EXPECT_EQ (picker->getSelector().getBounds(), juce::Rectangle<int> (0, 0, 320, 500));
    ASSERT_NE (picker->doneButton, nullptr);
    EXPECT_EQ (picker->doneButton->getBounds().getCentre(), juce::Point<int> (160, 540));

    clickOn (*picker->doneButton, { 48, 15 });
    EXPECT_FALSE (picker->isPopupOpen());
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last, packed (64, 1, 2, 3)); // alpha kept

    // The transparent swatch: checkerboard inside the black and white frames.
    picker->setColour (0);
    pumpMessages();
    EXPECT_NE (pixel (*picker, 4, 4), pixel (*picker, 6, 4));
    EXPECT_EQ (pixel (*picker, 0, 0), juce::Colours::white);
    EXPECT_EQ (pixel (*picker, 1, 1), juce::Colours::black);
}

//==============================================================================
TEST_F (PickerFixture, LabelColourRowReportsOnlyRealChanges)
{
    uint32_t model = packed (255, 10, 20, 30);
    // The empty bounds are replaced at once by the expression below, in which parent.width is the
    // column's 256 pixels.
    auto& row = add (new SxLabelColorPicker ("background", "Background Color", &model, false, false), {});
    row.setBounds ("0, 0, left + parent.width, top + 35");
    ControlLog log;
    row.changeCallback = &log;
    pumpMessages();
    EXPECT_EQ (row.getHeight(), 35);
    // The swatch starts at 232 and ends at 255, one pixel short of the row's right edge.
    EXPECT_EQ (row.picker->getBounds(), juce::Rectangle<int> (256 - 24, 0, 23, 23));

    clickOn (*row.picker);
    // The selector sends a change, but the colour equals the one in the model, so the row must
    // stay silent.
    row.picker->getSelector().setCurrentColour (juce::Colour (10, 20, 30), juce::sendNotification);
    pumpMessages();
    EXPECT_EQ (log.calls, 0);

    row.picker->getSelector().setCurrentColour (juce::Colour (200, 20, 30), juce::sendNotification);
    pumpMessages();
    EXPECT_EQ (log.calls, 1);
    // The row names itself as the source, not the picker inside it.
    EXPECT_EQ (log.last, &row);
    EXPECT_EQ (model, packed (255, 200, 20, 30));
    // Closes the pop-up, so that it is gone before the next row is added.
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();

    auto& large = add (new SxLabelColorPicker ("large", "Large", &model, true, false), {});
    large.setBounds ("0, 100, left + parent.width, top + 60");
    pumpMessages();
    EXPECT_EQ (large.getHeight(), 60);
    EXPECT_EQ (large.picker->getBounds().getWidth(), 50);
    EXPECT_EQ (large.picker->getBounds().getHeight(), 50);

    SxLabelColorPicker unbound ("unbound", "Unbound", nullptr, false, false);
    unbound.colorPicked (unbound.picker, opaqueRed); // skipped, no crash
}

TEST_F (PickerFixture, MultiSwatchRowsSpreadTheirSwatches)
{
    // One layout to check: the number of swatches, the row width and the expected left edge of
    // each swatch.
    struct Case
    {
        int count, width;
        std::vector<int> xs;
    };
    // Five swatches start at 11 and step by 122, seven by 79. Six step by 123 except for the last,
    // which is at 624: a full step would put it at 626 and its right edge at 649, past the row
    // width of 648.
    const Case cases[] = {
        { 5, 525, { 11, 133, 255, 377, 499 } },
        { 6, 648, { 11, 134, 257, 380, 503, 624 } },
        { 7, 507, { 11, 90, 169, 248, 327, 406, 485 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (colourRowSwatchPositions (c.count, c.width), c.xs) << c.count;

    // Real rows: the five-swatch row is 10 narrower than its parent, the six-swatch row 6.
    juce::Component wide;
    // 535 - 10 gives the width of 525 used in the table above, so the real row must match its
    // positions.
    wide.setSize (535, 60);
    std::array<uint32_t, 6> colours {};
    auto* five = new SxLabelFiveColorPickers ("five", "Five", { &colours[0], &colours[1], &colours[2], &colours[3], &colours[4] }, false);
    wide.addAndMakeVisible (five);
    five->setBounds ("0, 0, left + parent.width - 10, top + 50");
    EXPECT_EQ (five->getWidth(), 525);
    EXPECT_EQ (five->pickers[4]->getBounds(), juce::Rectangle<int> (499, 25, 23, 23));

    juce::Component wider;
    wider.setSize (654, 60);
    auto* six = new SxLabelSixColorPickers ("six", "Six", { &colours[0], &colours[1], &colours[2], &colours[3], &colours[4], &colours[5] }, false);
    wider.addAndMakeVisible (six);
    six->setBounds ("0, 0, left + parent.width - 6, top + 50");
    // The last swatch starts at 624 and is 23 wide.
    EXPECT_EQ (six->pickers[5]->getRight(), 647);

    // Seven plain buttons show seven consecutive model colours, opaque, and report themselves.
    std::array<uint32_t, 7> seven {};
    // Alpha is 0 on purpose: the button must still show (9, 200, 9) as an opaque colour.
    seven[3] = packed (0, 9, 200, 9);
    juce::Component wider7;
    wider7.setSize (517, 60);
    auto* buttons = new SxLabelSevenColorButton ("swatch", "Seven", seven.data());
    wider7.addAndMakeVisible (buttons);
    buttons->setBounds ("0, 0, left + parent.width - 10, top + 50");
    EXPECT_EQ (buttons->buttons[6]->getBounds(), juce::Rectangle<int> (485, 25, 23, 23));
    EXPECT_EQ (buttons->buttons[3]->colour, juce::Colour (9, 200, 9));
    // The button name is the row's name followed by the index, counted from 0.
    EXPECT_EQ (buttons->buttons[3]->getName(), "swatch3");
    ControlLog sevenLog;
    buttons->changeCallback = &sevenLog;
    // A triggered click is posted as a message, so it is only handled once the message loop runs.
    buttons->buttons[3]->triggerClick();
    pumpMessages();
    EXPECT_EQ (sevenLog.last, buttons->buttons[3]);
    // A plain parent component does not delete its children, so the rows are deleted by hand while
    // their parents still exist.
    delete buttons;

    ControlLog log;
    six->changeCallback = &log;
    // Calls the row's handler directly, as a picker would. The colour was 0 before, so this one is
    // a change and is reported; repeating it is not.
    six->colorPicked (six->pickers[2], opaqueRed);
    EXPECT_EQ (colours[2], opaqueRed);
    six->colorPicked (six->pickers[2], opaqueRed); // the model has it already
    EXPECT_EQ (log.calls, 1);
    delete five;
    delete six;
}

//==============================================================================
TEST_F (PickerFixture, ChipRowWritesTheChosenColourAndShowsIt)
{
    uint32_t colour = packed (255, 0, 0, 255);
    auto& row = add (new SxColorChipSelectionSlider ("light", nullptr, "Light", &colour, false, false), {});
    row.setBounds ("0, 0, left + parent.width, top + 44");
    ControlLog log;
    row.changeCallback = &log;
    pumpMessages();
    // The picker's name is the row's name with "Color" added.
    EXPECT_EQ (row.picker->getName(), "lightColor");
    // 256 - 45 puts the chip at 211; being 44 wide it ends one pixel before the right edge.
    EXPECT_EQ (row.picker->getBounds(), juce::Rectangle<int> (256 - 45, 16, 44, 23));
    EXPECT_EQ (pixel (*row.picker, 20, 10), juce::Colour (135, 206, 250)); // until the first update

    clickOn (*row.picker);
    row.picker->getSelector().setCurrentColour (juce::Colours::red, juce::sendNotification);
    pumpMessages();
    EXPECT_EQ (colour, opaqueRed);
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last, &row);
    EXPECT_EQ (pixel (*row.picker, 20, 10), juce::Colour (255, 0, 0));
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();

    // With the last argument true the label stands beside the slider: the slider starts at x = 60
    // and the chip moves up from y = 16 to 6.
    auto& beside = add (new SxColorChipSelectionSlider ("shadow", nullptr, "Shadow", &colour, false, true), {});
    beside.setBounds ("0, 50, left + parent.width, top + 44");
    pumpMessages();
    EXPECT_EQ (beside.slider->getX(), 60);
    EXPECT_EQ (beside.picker->getY(), 6);
    EXPECT_EQ (beside.label->getPosition(), juce::Point<int> (0, 5));
}

TEST_F (PickerFixture, TwoColourRowsSendEachChipToItsColour)
{
    uint32_t first = 0, second = 0;
    auto& dual = add (new SxLabelSliderDualColorPickerRoundSlider ("glow", nullptr, "Glow", &first, &second, false), {});
    dual.setBounds ("0, 0, left + parent.width - 5, top + 51");
    ControlLog log;
    dual.changeCallback = &log;
    pumpMessages();
    EXPECT_EQ (dual.secondPicker->getName(), "glowColor2");
    // From left to right come slider, offset control and first chip, with 5 pixels between them.
    EXPECT_EQ (dual.offsetControl->getX(), dual.slider->getRight() + 5);
    EXPECT_EQ (dual.picker->getX(), dual.offsetControl->getRight() + 5);

    // The row tells its two colours apart by the component passed as the source, so the second
    // chip must leave the first colour alone.
    dual.colorPicked (dual.secondPicker, opaqueRed);
    EXPECT_EQ (second, opaqueRed);
    EXPECT_EQ (first, 0u);
    EXPECT_EQ (log.last, dual.secondPicker);
    dual.colorPicked (dual.picker, packed (255, 0, 255, 0));
    EXPECT_EQ (first, packed (255, 0, 255, 0));

    // A row whose own name holds "color2" sends both chips' choices to the second colour.
    SxLabelSliderDualColorPickerRoundSlider named ("edgecolor2", nullptr, "Edge", &first, &second, false);
    named.colorPicked (named.picker, packed (255, 1, 2, 3));
    EXPECT_EQ (second, packed (255, 1, 2, 3));

    uint32_t a = opaqueRed, b = packed (255, 0, 0, 255);
    auto& two = add (new SxTwoColorChipSelectionSlider ("pair", nullptr, "Pair", &a, &b, false), {});
    two.setBounds ("0, 60, left + parent.width - 5, top + 44");
    // The update makes the chips take their colours from the bound values; without it, a chip may
    // still show its starting colour.
    two.update();
    pumpMessages();
    EXPECT_EQ (pixel (*two.picker, 20, 10), juce::Colour (255, 0, 0));
    EXPECT_EQ (pixel (*two.secondPicker, 20, 10), juce::Colour (0, 0, 255));
    // The source is the row itself, which matches neither chip, so both bound colours must keep
    // their values.
    two.colorPicked (&two, packed (255, 9, 9, 9)); // neither chip: nothing stored
    EXPECT_EQ (a, opaqueRed);
    EXPECT_EQ (b, packed (255, 0, 0, 255));
}

//==============================================================================
// The colour field and hue strip of every pop-up form: laid out inside the pop-up, and a
// click in them picks the colour the field shows there.
namespace
{
/** HSV to 8-bit RGB by the textbook rule: six sectors of the hue circle. */
juce::Colour hsvReference (double h, double s, double v)
{
    // Wraps the hue to one turn before scaling it to six sectors: 1.25 becomes 0.25, and -0.25
    // becomes 0.75.
    h = (h - std::floor (h)) * 6.0;
    const int sector = (int) std::floor (h);
    const double f = h - sector;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double r = v, g = t, b = p;

    // Sector 0 keeps the starting values of r, g and b. The remainder also covers a hue rounded up
    // to exactly 6.0, which is red again like sector 0.
    switch (sector % 6)
    {
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        case 5:
            r = v;
            g = p;
            b = q;
            break;
        default:
            break;
    }

    // Rounds to the nearest step and limits the result to a byte: 0.75 becomes 191.25 and then
    // 191.
    const auto byte = [] (double x)
    { return (uint8_t) juce::jlimit (0, 255, (int) std::lround (x * 255.0)); };
    return juce::Colour (byte (r), byte (g), byte (b));
}

// Compares channel by channel and leaves alpha out; where alpha matters it needs a check of its
// own.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (near (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (false) << " is not within " << tolerance << " of " << expected.toDisplayString (false);
}

/** WCAG contrast ratio of two opaque colours. */
double contrast (juce::Colour a, juce::Colour b)
{
    // Relative luminance: each sRGB channel is made linear first, then weighted, with green
    // counting most.
    const auto luminance = [] (juce::Colour c)
    {
        const auto lin = [] (uint8_t x)
        {
            const double v = x / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin (c.getRed()) + 0.7152 * lin (c.getGreen()) + 0.0722 * lin (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    // The lighter colour always goes on top, so the order of the arguments does not matter. Equal
    // colours give 1, and black against white gives 1.05 / 0.05 = 21.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The selector's colour field (the wider) and hue strip: its two tall children that are
    not sliders.
*/
std::pair<juce::Component*, juce::Component*> fieldAndHueStrip (juce::Component& selector)
{
    std::vector<juce::Component*> tall;
    for (auto* child : selector.getChildren())
        if (dynamic_cast<juce::Slider*> (child) == nullptr && child->getHeight() > 60)
            tall.push_back (child);
    // With more or fewer than two candidates both pointers come back null, and the caller's
    // assertions stop the test.
    if (tall.size() != 2)
        return {};
    if (tall[0]->getWidth() < tall[1]->getWidth())
        std::swap (tall[0], tall[1]);
    return { tall[0], tall[1] };
}

// One way of opening the picker. The window width together with dialogPanel decides where the
// selector ends up; transparent chooses the picker class.
struct PopupForm
{
    const char* name;
    int windowWidth;
    bool transparent, dialogPanel;
};

// Not derived from PickerFixture, because the window width is part of the parameter; the test
// builds its own stage once it has read the form.
struct PickerPopupForms : ::testing::TestWithParam<PopupForm>
{
};

// The field's edge: the selector's gap around its colour space (7).
constexpr int fieldEdge = 7;
} // namespace

TEST_P (PickerPopupForms, FieldAndHueStripShowAndPickTheColourTheyShow)
{
    const auto form = GetParam();
    // The fixture is abstract until TestBody is defined, so this empty override allows it to be
    // created as a plain local object with the wanted width.
    struct Stage : PickerFixture
    {
        using PickerFixture::PickerFixture;
        void TestBody() override {}
    } f (form.windowWidth);
    SxColorPicker* picker = form.transparent ? new SxTransparentColorPicker ("paperColor", juce::Colours::white, juce::Colours::white, false, form.dialogPanel)
                                             : new SxColorPicker ("paperColor", juce::Colours::white, juce::Colours::white, false, form.dialogPanel);
    f.add (picker, { 10, 10, 44, 23 });
    uint32_t model = 0;
    PickLog log;
    picker->colorPointer = &model;
    picker->colorPickerCallback = &log;
    picker->setColour (packed (255, 0, 0, 255)); // pure blue: hue 2/3, full saturation and value
    f.clickOn (*picker);
    ASSERT_TRUE (picker->isPopupOpen());

    auto& selector = picker->getSelector();
    const auto [field, hueStrip] = fieldAndHueStrip (selector);
    ASSERT_NE (field, nullptr) << "no colour field";
    ASSERT_NE (hueStrip, nullptr);

    // Every part shows, whole, inside the selector, and the selector inside what holds it.
    juce::Component* popup = picker->getCallOutBox() != nullptr ? (juce::Component*) picker->getCallOutBox() : picker->getDialogPanel();
    ASSERT_NE (popup, nullptr);
    for (auto* part : selector.getChildren())
    {
        // Hidden parts, such as the alpha slider of an opaque picker, need not fit the layout.
        if (! part->isVisible())
            continue;
        EXPECT_TRUE (part->isShowing()) << part->getName();
        EXPECT_TRUE (selector.getLocalBounds().contains (part->getBounds())) << part->getName();
    }
    // The selector's rectangle is converted into the pop-up's coordinates first, because a panel
    // may lie between the two.
    EXPECT_TRUE (popup->getLocalBounds().contains (popup->getLocalArea (&selector, selector.getLocalBounds()))) << form.name;
    EXPECT_GT (field->getWidth() * field->getHeight(), selector.getWidth() * selector.getHeight() / 3); // the field is the body of the pop-up
    EXPECT_LE (hueStrip->getX() - field->getRight(), 8);

    // Channel names in the caption colour, legible on what the pop-up shows behind them.
    const auto shot = popup->createComponentSnapshot (popup->getLocalBounds());
    for (auto* part : selector.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (part); slider != nullptr && slider->isVisible())
        {
            // The strip to the left of the slider, up to 8 pixels before it, is where the channel
            // name is drawn.
            const auto row = popup->getLocalArea (&selector, juce::Rectangle<int> (0, slider->getY(), slider->getX() - 8, slider->getHeight()));
            // Taken one pixel in from the left at half height, a spot expected to be free of text.
            const auto background = shot.getPixelAt (row.getX() + 1, row.getCentreY());
            // The brightest pixel of the strip stands for the text, so names are expected to be
            // lighter than what is behind them. If no name is drawn, the ratio stays at 1 and the
            // check fails.
            juce::Colour brightest = background;
            for (int y = row.getY(); y < row.getBottom(); ++y)
                for (int x = row.getX(); x < row.getRight(); ++x)
                    if (shot.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                        brightest = shot.getPixelAt (x, y);
            // 4.5 is the WCAG minimum for normal-sized text at level AA.
            EXPECT_GE (contrast (brightest, background), 4.5) << slider->getName() << " on " << background.toDisplayString (false);
        }
    KitTestWindow::saveShotIfAsked (*popup, juce::String ("picker-") + form.name);

    // A click in the field: saturation across, value down, inside the field's edge.
    const int innerW = field->getWidth() - 2 * fieldEdge, innerH = field->getHeight() - 2 * fieldEdge;
    const juce::Point<int> at (fieldEdge + innerW * 3 / 4, fieldEdge + innerH / 4);
    // Worked back from the whole pixel instead of using 0.75 directly. With an inner width of 201
    // the click lands 150 pixels in, which is a saturation of 0.746.
    const double s = (double) (at.x - fieldEdge) / innerW, v = 1.0 - (double) (at.y - fieldEdge) / innerH;
    // The hue is still the 2/3 of the blue set above. With saturation and value near 0.75 the
    // result is close to (48, 48, 191).
    const auto expected = hsvReference (2.0 / 3.0, s, v);
    // Read before the click, while the field's current colour is still the pure blue and not the
    // one at this point.
    const auto shown = KitTestWindow::pixelOf (*field, at.x, at.y);
    EXPECT_TRUE (colourNear (shown, expected, 6)) << "the field shows another colour there";

    f.window.waitPastDoubleClick();
    f.window.click (f.window.positionOf (*field, at));
    ASSERT_TRUE (pumpUntil ([&]
                            { return log.calls > 0; }));
    const auto reported = colourFromPackedKit (log.last);
    // The reported colour must match the calculation to within 1, while a drawn pixel may be off
    // by up to 6.
    EXPECT_TRUE (colourNear (reported, expected, 1));
    EXPECT_TRUE (colourNear (reported, shown, 6));
    EXPECT_EQ (log.lastSource, picker);
    EXPECT_EQ (reported.getAlpha(), 255);
    EXPECT_TRUE (colourNear (picker->shownColour, expected, 1)); // the swatch follows
    // The bound colour is compared only for the ordinary picker; for the transparent one the test
    // relies on the report and the swatch.
    if (! form.transparent)
        EXPECT_EQ (model, log.last); // and the bound colour

    // A click in the hue strip turns the hue and keeps saturation and value.
    const int hueInner = hueStrip->getHeight() - 2 * fieldEdge;
    const int hueY = fieldEdge + hueInner / 3;
    // The strip runs from hue 0 at the top. A third of the way down is close to 1/3, so the blue
    // turns to a green of about (48, 191, 48).
    const double hue = (double) (hueY - fieldEdge) / hueInner;
    // The first click has already been reported, perhaps more than once, so the wait is for a
    // count above this one and not for a fixed number.
    const int callsBefore = log.calls;
    f.window.waitPastDoubleClick();
    f.window.click (f.window.positionOf (*hueStrip, { hueStrip->getWidth() / 2, hueY }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return log.calls > callsBefore; }));
    // Uses s and v from the click in the field, so a strip that reset the saturation or value
    // would fail here.
    EXPECT_TRUE (colourNear (colourFromPackedKit (log.last), hsvReference (hue, s, v), 1));
    delete picker; // closes its pop-up
    pumpMessages();
}

INSTANTIATE_TEST_SUITE_P (Forms,
                          PickerPopupForms,
                          ::testing::Values (PopupForm { "callout", 900, false, false },
                                             PopupForm { "panel-in-callout", 1000, false, true },
                                             PopupForm { "full-window-panel", 320, false, true },
                                             PopupForm { "transparent-full-window", 320, true, true }),
                          [] (const auto& info)
                          { return juce::String (info.param.name).removeCharacters ("-").toStdString(); });

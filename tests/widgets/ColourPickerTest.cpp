// Colour swatches, pickers and the rows built on them, at their real sizes in the effect
// column: what they draw, what a click and a pick on the picture write and report, and how
// their pop-ups open, close and go away with them.

#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/colour/SxColorChipSliders.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/controls/SxOffsetControl.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"

#include <gtest/gtest.h>

namespace
{
// The kit's packing worked by hand: alpha lowest, then red, green, blue.
constexpr uint32_t packed (uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

constexpr uint32_t opaqueRed = packed (255, 255, 0, 0);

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

struct PickerFixture : ::testing::Test
{
    explicit PickerFixture (int width = 900)
        : window (width, 600) {}

    juce::Component& column() { return *window.app->getEffectControlComponent(); }

    template <typename T>
    T& add (T* component, juce::Rectangle<int> bounds)
    {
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
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                window.photo->setPixel (opaqueRed, x, y);
        window.app->compositeImage = window.photo.get();
        window.app->document->setZoomAndOffset (1.0f, 0.0f, 0.0f);
        pumpMessages();
    }

    void clickOn (juce::Component& c, juce::Point<int> at = { 5, 5 })
    {
        window.waitPastDoubleClick();
        window.click (window.positionOf (c, at));
        pumpMessages();
    }

    bool anyModal() const { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }

    KitTestWindow window;
};

struct WidePicker : PickerFixture
{
    WidePicker()
        : PickerFixture (1000) {}
};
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
    EXPECT_NE (a, b);
    EXPECT_EQ (pixel (shows, 4, 3), a);
    EXPECT_TRUE ((a == juce::Colours::white && b == juce::Colours::black) || (a == juce::Colours::black && b == juce::Colours::white));
    EXPECT_EQ (pixel (shows, 7, 3), a);
    EXPECT_EQ (pixel (shows, 0, 0), juce::Colours::black);

    auto& plain = add (new SxColorPicker ("shadeColor", juce::Colours::white, juce::Colours::black, false, false), { 40, 10, 23, 23 });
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
    picker.setColour (opaqueRed);
    picker.setPickerEnabled (false);
    picker.setColour (packed (255, 0, 255, 0));
    pumpMessages();
    EXPECT_EQ (picker.getPackedColour(), opaqueRed);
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
    EXPECT_EQ (pixel (swatch, 11, 11), juce::Colour (110, 150, 160));

    window.press (centre);
    EXPECT_EQ (pixel (swatch, 11, 11), juce::Colour (110, 100, 110));
    window.release (centre);

    window.release (window.positionOf (empty, { 11, 11 }));
    EXPECT_TRUE (empty.isOver());
    EXPECT_EQ (pixel (empty, 11, 11).getAlpha(), 0); // an empty place does not react
}

TEST_F (PickerFixture, ReleaseOnThePicturePicksItsColourOnce)
{
    showPicture();
    auto& picker = add (new SxColorPicker ("lightColor", juce::Colours::white, juce::Colours::white, false, false), { 200, 10, 44, 23 });
    uint32_t model = packed (255, 0, 0, 255);
    PickLog log;
    picker.colorPointer = &model;
    picker.colorPickerCallback = &log;
    picker.update();

    clickOn (picker);
    ASSERT_NE (picker.getCallOutBox(), nullptr);
    EXPECT_TRUE (picker.getCallOutBox()->isCurrentlyModal (false));
    EXPECT_EQ (window.app->document->getMouseInterceptCallback(), &picker);

    window.waitPastDoubleClick();
    window.click (window.documentPoint (5, 5));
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
    EXPECT_FALSE (picker.doneButton->isVisible());
    EXPECT_EQ (picker.getSelector().getBounds(), juce::Rectangle<int> (15, 45, 290, 320));
    EXPECT_EQ (window.app->document->getMouseInterceptCallback(), nullptr);

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // the call-out's own Escape
    pumpMessages();
    EXPECT_FALSE (picker.isPopupOpen());
    EXPECT_FALSE (anyModal());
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
    EXPECT_EQ (picker.doneButton->getBounds(), juce::Rectangle<int> ((320 - 97) / 2, 600 - 31 - 36, 97, 31));
    EXPECT_EQ (picker.getSelector().getBounds(), juce::Rectangle<int> (15, 45, 290, 600 - 140));

    // Escape closes as Done does; the panel takes the keyboard focus first.
    EXPECT_TRUE (panel->getWantsKeyboardFocus());
    ASSERT_TRUE (takeKeyboardFocus (window, *panel));
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (picker.isPopupOpen());
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last & 0xffu, 0xffu); // reported opaque

    clickOn (picker);
    ASSERT_NE (picker.doneButton, nullptr);
    clickOn (*picker.doneButton, { 48, 15 });
    EXPECT_FALSE (picker.isPopupOpen());
    EXPECT_EQ (log.calls, 2);

    clickOn (picker); // left open: the application goes down with the panel showing
    EXPECT_NE (picker.getDialogPanel(), nullptr);
}

TEST_F (PickerFixture, ShowingAlphaFollowsTheSelector)
{
    auto& picker = add (new SxColorPicker ("glassColor", juce::Colours::white, juce::Colours::black, false, false), { 10, 10, 23, 23 });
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
    EXPECT_EQ (picker.getReportValue(), packed (255, 10, 20, 30));

    picker.setShowsTransparency (true);
    EXPECT_TRUE (alphaShown());
    picker.setColour (packed (128, 10, 20, 30));
    EXPECT_EQ (picker.getReportValue(), packed (128, 10, 20, 30));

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
    auto& row = add (new SxLabelColorPicker ("background", "Background Color", &model, false, false), {});
    row.setBounds ("0, 0, left + parent.width, top + 35");
    ControlLog log;
    row.changeCallback = &log;
    pumpMessages();
    EXPECT_EQ (row.getHeight(), 35);
    EXPECT_EQ (row.picker->getBounds(), juce::Rectangle<int> (256 - 24, 0, 23, 23));

    clickOn (*row.picker);
    row.picker->getSelector().setCurrentColour (juce::Colour (10, 20, 30), juce::sendNotification);
    pumpMessages();
    EXPECT_EQ (log.calls, 0);

    row.picker->getSelector().setCurrentColour (juce::Colour (200, 20, 30), juce::sendNotification);
    pumpMessages();
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last, &row);
    EXPECT_EQ (model, packed (255, 200, 20, 30));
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
    struct Case
    {
        int count, width;
        std::vector<int> xs;
    };
    const Case cases[] = {
        { 5, 525, { 11, 133, 255, 377, 499 } },
        { 6, 648, { 11, 134, 257, 380, 503, 624 } },
        { 7, 507, { 11, 90, 169, 248, 327, 406, 485 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (colourRowSwatchPositions (c.count, c.width), c.xs) << c.count;

    // Real rows: the five-swatch row is 10 narrower than its parent, the six-swatch row 6.
    juce::Component wide;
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
    EXPECT_EQ (six->pickers[5]->getRight(), 647);

    // Seven plain buttons show seven consecutive model colours, opaque, and report themselves.
    std::array<uint32_t, 7> seven {};
    seven[3] = packed (0, 9, 200, 9);
    juce::Component wider7;
    wider7.setSize (517, 60);
    auto* buttons = new SxLabelSevenColorButton ("swatch", "Seven", seven.data());
    wider7.addAndMakeVisible (buttons);
    buttons->setBounds ("0, 0, left + parent.width - 10, top + 50");
    EXPECT_EQ (buttons->buttons[6]->getBounds(), juce::Rectangle<int> (485, 25, 23, 23));
    EXPECT_EQ (buttons->buttons[3]->colour, juce::Colour (9, 200, 9));
    EXPECT_EQ (buttons->buttons[3]->getName(), "swatch3");
    ControlLog sevenLog;
    buttons->changeCallback = &sevenLog;
    buttons->buttons[3]->triggerClick();
    pumpMessages();
    EXPECT_EQ (sevenLog.last, buttons->buttons[3]);
    delete buttons;

    ControlLog log;
    six->changeCallback = &log;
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
    EXPECT_EQ (row.picker->getName(), "lightColor");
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
    EXPECT_EQ (dual.offsetControl->getX(), dual.slider->getRight() + 5);
    EXPECT_EQ (dual.picker->getX(), dual.offsetControl->getRight() + 5);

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
    two.update();
    pumpMessages();
    EXPECT_EQ (pixel (*two.picker, 20, 10), juce::Colour (255, 0, 0));
    EXPECT_EQ (pixel (*two.secondPicker, 20, 10), juce::Colour (0, 0, 255));
    two.colorPicked (&two, packed (255, 9, 9, 9)); // neither chip: nothing stored
    EXPECT_EQ (a, opaqueRed);
    EXPECT_EQ (b, packed (255, 0, 0, 255));
}

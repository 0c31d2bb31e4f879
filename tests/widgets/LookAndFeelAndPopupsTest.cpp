// Slider and combo-box looks, call-out boxes and combo boxes.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/lookandfeel/SxComboBoxLookAndFeel.h"
#include "widgets/lookandfeel/SxNoDisableButton.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/popups/SxComboBox.h"
#include "widgets/sliders/SxSlider.h"

#include <gtest/gtest.h>

TEST (SliderLook, TheSharedLookAndFeelIsOneObject)
{
    // Both calls must give the same pointer; a getter that built a new object each time would fail
    // here.
    EXPECT_EQ (getSharedSliderLookAndFeel(), getSharedSliderLookAndFeel());
    EXPECT_EQ (getSharedSliderLookAndFeel()->findColour (juce::ColourSelector::labelTextColourId), juce::Colours::white);
    SxHueSelectSliderLookAndFeel hue;
    juce::Slider s;
    // The slider has no size yet, so the radius has to hold for an empty slider too.
    EXPECT_EQ (hue.getSliderThumbRadius (s), 10);
}

TEST (SliderLook, ADisabledTrackIsDarkCyanLeftOfTheThumbAndGreyRightOfIt)
{
    KitTestWindow window;
    auto* slider = new SxSlider ("paperTextureSlider", nullptr);
    window.app->addAndMakeVisible (slider);
    slider->setBounds (20, 20, 205, 20);
    // Half way puts the thumb near the middle of the 205-pixel slider, so x = 20 and x = 180 lie
    // on opposite sides of it.
    slider->slider->setValue (0.5, juce::dontSendNotification);

    // Gives 9: the track fills rows 8 and 9, and the samples below read the lower one.
    const auto trackY = 20 / 2 - 2 + 1; // the 2-pixel track's lower row (top at height / 2 - 2)
    EXPECT_EQ (KitTestWindow::pixelOf (*slider->slider, 20, trackY), juce::Colour (79, 195, 212));
    EXPECT_EQ (KitTestWindow::pixelOf (*slider->slider, 180, trackY), juce::Colour (168, 173, 176));

    // The same two points are read again, so a difference from the colours above comes from the
    // disabled state alone.
    slider->setEnabledAndRestyle (false);
    EXPECT_EQ (KitTestWindow::pixelOf (*slider->slider, 20, trackY), juce::Colour (28, 112, 131));
    EXPECT_EQ (KitTestWindow::pixelOf (*slider->slider, 180, trackY), juce::Colour (115, 120, 122));

    // the thumb is drawn at half opacity: its white centre shows grey over the window's grey
    const auto thumbCentre = KitTestWindow::pixelOf (*slider->slider, juce::roundToInt (slider->slider->getPositionOfValue (0.5)), 10);
    // Half opacity is an alpha of about 128; the limit of 200 leaves room for blending at the
    // sampled pixel while still failing an opaque thumb.
    EXPECT_LT (thumbCentre.getAlpha(), 200);
    delete slider;
}

TEST (ComboLook, MenuArrowsAreCyanTrianglesAndSeparatorsAreHalfHigh)
{
    SxComboBoxLookAndFeel look;
    // The image starts cleared to transparent, so an alpha of 0 later proves that nothing was
    // painted at that pixel.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        // The inner scope ends the Graphics before the pixels are read back.
        juce::Graphics g (image);
        look.drawPopupMenuUpDownArrow (g, 40, 20, true);
    }
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colour (0, 255, 255));
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0); // no background

    int w = 0, h = 0;
    // A separator takes half the standard height, 24 / 2 = 12. With a standard height of 0 there
    // is nothing to halve, and the call further down expects 10 instead.
    look.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 12);
    look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (h, 10);
    // Without a standard height the item is sized from its font: 13 * 1.3 = 16.9 rounds to 17, and
    // the width is the text plus one such height on each side, 34 pixels more.
    look.getIdealPopupMenuItemSize ("Item", false, 0, w, h);
    EXPECT_EQ (h, juce::roundToInt (13.0f * 1.3f));
    EXPECT_EQ (w, juce::Font (13.0f).getStringWidth ("Item") + 2 * h);
}

//==============================================================================
namespace
{
// Counts the calls and keeps the last sender for comparison by address. It is also a Component, so
// a test can delete it the way a real control would go away.
struct ControlLog : juce::Component, SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override
    {
        ++calls;
        last = c;
    }
    int calls = 0;
    juce::Component* last = nullptr;
};

// Presses and releases are counted apart, so a click that loses one half on its way to the
// document shows up.
struct ClickLog : GenericAppDocumentMouseInterceptCallback
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

/** A call-out over the application, opened as the kit's openers open them. */
struct OpenCallOut
{
    OpenCallOut (KitTestWindow& w, juce::Rectangle<int> target, bool horizontal = false)
        : window (w)
    {
        // The content gets its size before it is handed to the box, which receives it at
        // construction.
        content.setSize (120, 80);

        if (horizontal)
            box = std::make_unique<SxHorizontalCallOutBox> (content, target, w.app);
        else
            box = std::make_unique<SxCallOutBox> (content, target, w.app, false);

        // The unique_ptr keeps ownership while the box is modal. Tests read dismissed and
        // isVisible() after a dismissal, which relies on the dismissal leaving the box alive.
        w.app->enterModalComponent (box.get(), 0);
        pumpMessages();
    }

    ~OpenCallOut()
    {
        // The box goes first, then the messages it left behind are handled while the content and
        // the window still exist.
        box.reset();
        pumpMessages();
    }

    KitTestWindow& window;
    // Declared before box, so it is destroyed after it; the box holds this component as its child.
    juce::Component content;
    std::unique_ptr<SxCallOutBox> box;
};
} // namespace

TEST (CallOut, EscapeDismissesOnceAndTellsTheReceiverOnce)
{
    KitTestWindow window;
    OpenCallOut open (window, { 300, 200, 40, 20 });
    ControlLog log;
    open.box->setDismissCallback (&log);
    // An assertion that stops the test: if the box were not modal, the Escape below would prove
    // nothing about dismissal.
    ASSERT_TRUE (open.box->isCurrentlyModal());

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // wherever the focus is
    EXPECT_TRUE (open.box->dismissed);
    EXPECT_FALSE (open.box->isVisible());
    EXPECT_FALSE (open.box->isCurrentlyModal());
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last, open.box.get());

    // Both routes are tried on the dismissed box, a direct modal completion and a show followed by
    // a hide, and the count has to stay at 1.
    open.box->inputCompletedWhenModal(); // a second dismissal does not call again
    open.box->setVisible (true);
    open.box->setVisible (false);
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (&open.content, open.box->getChildComponent (0)); // the content stays the caller's
}

TEST (CallOut, HidingIsADismissalAndADeletedReceiverIsNeverCalled)
{
    KitTestWindow window;
    OpenCallOut open (window, { 300, 200, 40, 20 });
    auto* receiver = new ControlLog();
    open.box->setDismissCallback (receiver);
    // The receiver goes before the dismissal, with no call to unregister it, so the box has to
    // notice the deletion by itself.
    delete receiver;

    open.box->setVisible (false); // ASan would report a call into the deleted receiver
    EXPECT_TRUE (open.box->dismissed);
    EXPECT_EQ (open.box->getDismissCallback(), nullptr);
}

TEST (CallOut, DocumentInputReachesThePictureWithoutDismissing)
{
    KitTestWindow window;
    window.loadPhoto();
    ClickLog clicks;
    window.app->document->setMouseInterceptCallback (&clicks);
    OpenCallOut open (window, { 500, 300, 40, 20 });
    ControlLog log;
    open.box->setDismissCallback (&log);
    // Set after the box is already open and modal, so the flag has to take effect on an open box.
    // It lets through clicks on the document; a click on the effect panel still dismisses, as the
    // second half shows.
    open.box->allowDocumentInput = true;

    window.click (window.documentPoint (30, 30));
    EXPECT_EQ (clicks.downs, 1);
    EXPECT_EQ (clicks.ups, 1);
    EXPECT_FALSE (open.box->dismissed);
    EXPECT_TRUE (open.box->isVisible());

    // a click elsewhere outside (the effect panel) dismisses
    window.waitPastDoubleClick();
    // The pause before this click keeps it from being taken as the second half of a double-click.
    window.click (window.positionOf (*window.app->getEffectControlComponent(), { 100, 500 }));
    pumpMessages();
    EXPECT_TRUE (open.box->dismissed);
    EXPECT_EQ (log.calls, 1);
    // clicks is declared after window and so is destroyed before it; the document must let go of
    // the pointer while it is still valid.
    window.app->document->setMouseInterceptCallback (nullptr);
}

TEST (CallOut, HorizontalBoxAtTheRightEdgeOpensToTheLeft)
{
    KitTestWindow window;
    // The target ends 10 pixels short of the right edge, far too little for the 120-pixel content,
    // so the left side is the one with room.
    const juce::Rectangle<int> nearRight (window.app->getWidth() - 30, 250, 20, 20);
    OpenCallOut right (window, nearRight, true);
    EXPECT_LT (right.box->getBounds().getCentreX(), nearRight.getX());
    EXPECT_LE (right.box->getRight(), window.app->getWidth());
    // The box stays level with its target; the 2 pixels allow for rounding when halving the
    // heights.
    EXPECT_NEAR (right.box->getBounds().getCentreY(), nearRight.getCentreY(), 2);

    // The mirrored case: the target covers x = 10 to 30, so the box has to open to the right. The
    // first call-out is still open at this point.
    const juce::Rectangle<int> nearLeft (10, 250, 20, 20);
    OpenCallOut left (window, nearLeft, true);
    EXPECT_GT (left.box->getBounds().getCentreX(), nearLeft.getRight());
}

//==============================================================================
namespace
{
struct ComboListener : juce::ComboBox::Listener, SxComboBoxCallback
{
    // One override serves both interfaces: SxComboBox reports to it as a juce listener,
    // SxLabelComboBox through the callback passed to its constructor.
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (ComboBox, TheFirstSelectionIsSilentAndLaterOnesReport)
{
    KitTestWindow window;
    auto* box = new SxComboBox ("paintComboBox", 0, false);
    window.app->addAndMakeVisible (box);
    box->setBounds (10, 10, 150, 24);
    box->addItem ("Normal", 1);
    box->addItem ("Multiply", 2);
    ComboListener listener;
    box->addListener (&listener);

    // The synchronous notification matters: a count of 0 right after the call means silence, not a
    // message still waiting in the queue.
    box->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (box->getText(), "Normal");
    box->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (listener.changes, 1);
    box->setSelectedId (2, juce::sendNotificationSync); // already shown
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colour (65, 65, 65));
    box->removeListener (&listener);
    delete box; // its own look-and-feel goes with it, after the box let go
}

TEST (ComboBox, LabelledRowStartsTheBoxFivePixelsAfterItsCaption)
{
    KitTestWindow window;
    ComboListener callback;
    auto* shortRow = new SxLabelComboBox ("fontComboBox", "Font", &callback, 0);
    auto* longRow = new SxLabelComboBox ("blendComboBox", "A much longer caption text", &callback, 0);
    window.app->getEffectControlComponent()->addAndMakeVisible (shortRow);
    window.app->getEffectControlComponent()->addAndMakeVisible (longRow);
    // The string gives the left, top, right and bottom edges as expressions, so the row is as wide
    // as its parent and 20 pixels high.
    shortRow->setBounds ("0, 0, left + parent.width, top + 20");
    longRow->setBounds ("0, 30, left + parent.width, top + 20");

    EXPECT_EQ (shortRow->getHeight(), 20);
    auto* caption = dynamic_cast<SxLabel*> (longRow->getChildComponent (0));
    ASSERT_NE (caption, nullptr);
    // The caption pushes the left edge of the box, and the width gives way. A caption 150 pixels
    // wide would put the box at x = 155 and leave it 101 pixels up to its right edge at 256.
    EXPECT_EQ (longRow->comboBox->getX(), caption->getTextWidth() + 5);
    EXPECT_LT (longRow->comboBox->getWidth(), shortRow->comboBox->getWidth());
    EXPECT_EQ (longRow->comboBox->getRight(), 256);

    longRow->addItem ("Normal", 1);
    longRow->addItem ("Screen", 2);
    // Two selections but one report: the first one is silent here as well. The pump after them
    // gives a queued notification time to arrive before the count is read.
    longRow->setSelectedId (1);
    longRow->setSelectedId (2);
    pumpMessages();
    EXPECT_EQ (callback.changes, 1);
    EXPECT_EQ (longRow->getSelectedId(), 2);
}

TEST (ColourSelectorTest, ChannelSlidersAreNamedAndEditable)
{
    SxColorSelector selector (juce::ColourSelector::showSliders | juce::ColourSelector::showAlphaChannel, 4, 7);
    // Names are gathered in child order, so the comparison at the end checks the order of the
    // channels as well as their names, and fails on an extra or missing slider.
    juce::StringArray names;

    for (auto* child : selector.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            names.add (slider->getName());
            EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxLeft);
            EXPECT_FALSE (slider->isTextBoxEditable() == false);
            EXPECT_EQ (slider->getTextBoxWidth(), 40);
        }

    EXPECT_EQ (names, juce::StringArray ({ "Red", "Green", "Blue", "Alpha" }));
}

TEST (NoDisableLook, ADisabledLabelDrawsLikeAnEnabledOne)
{
    KitTestWindow window;
    SxNoDisableButton look;
    juce::LookAndFeel_V2 plain;
    auto* label = new SxLabel ("popoverLabel", "Soft Light");
    window.app->addAndMakeVisible (label);
    label->setBounds (20, 20, 120, 24);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::outlineColourId, juce::Colour (78, 191, 208));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (40, 40, 40));

    // The fixed scale of 1 keeps one image pixel per component pixel, so the coordinates sampled
    // below hold on a high-resolution display too.
    const auto shot = [label]
    { return label->createComponentSnapshot (label->getLocalBounds(), true, 1.0f); };
    // Exact comparison, pixel by pixel, over the size of a. It suits two shots of one label whose
    // bounds have not changed.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    label->setLookAndFeel (&look);
    // The reference is taken before the label is disabled; the next shot has to match it exactly.
    const auto enabled = shot();
    label->setEnabled (false);
    EXPECT_TRUE (same (shot(), enabled));
    EXPECT_EQ (enabled.getPixelAt (0, 12), juce::Colour (78, 191, 208)); // the outline at full colour

    label->setLookAndFeel (&plain); // the library's own look dims a disabled label
    const auto dimmed = shot();
    // Both shots of this pair use the plain look, so just the enabled state differs between them.
    // This shows that the comparison can detect dimming and that the match above means something.
    label->setEnabled (true);
    EXPECT_FALSE (same (dimmed, shot()));
    // A component must let go of its look-and-feel before that object is destroyed; look and plain
    // are locals of this test.
    label->setLookAndFeel (nullptr);
    delete label;
}

// Return-key callbacks of labels and sliders, the focus-gained callback of text editors,
// the colour selector's end-of-gesture notification and delegate, and the small widget
// additions (image button, combo box, call-out box).

#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

namespace
{
// Types into a label's open editor and presses Return, as the user would.
void typeAndPressReturn (juce::Label& label, const juce::String& text)
{
    // The label has a current text editor only while it is being edited, so this comes first. A
    // failed ASSERT leaves this helper only; the calling test goes on.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    // The key goes straight to the editor, so the helper doesn't depend on which window has the
    // keyboard focus. Pumping afterwards delivers posted callbacks before the caller looks at its
    // log.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
}

// Searches the descendants at every depth and returns the first of the type, or nullptr. The
// parent itself is not considered.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    std::vector<juce::Component*> all;
    parent.getAllDescendants (all);

    for (auto* c : all)
        if (auto* found = dynamic_cast<Type*> (c))
            return found;

    return nullptr;
}

// Both callbacks write to one list, so a comparison checks their order as well as their number.
struct LabelLog : juce::Label::Listener
{
    std::vector<juce::String> calls;

    void labelTextChanged (juce::Label*) override { calls.push_back ("changed"); }
    void labelReturnKeyPressed (juce::Label*) override { calls.push_back ("return"); }
};

struct SliderLog : juce::Slider::Listener
{
    std::vector<juce::String> calls;

    // The value is read from the slider during the callback, so the entry shows what the slider
    // held at that moment.
    void sliderValueChanged (juce::Slider* s) override { calls.push_back ("value " + juce::String (s->getValue())); }
    void sliderTextBoxReturnKeyPressed (juce::Slider*) override { calls.push_back ("return"); }
};
} // namespace

TEST (ReturnKeyCallbacks, LabelReportsReturnAfterTheChangeAndAlsoWhenNothingChanged)
{
    GuiTestWindow window;
    juce::Label label ("label", "old");
    label.setEditable (true);
    window.addAndMakeVisible (label);
    label.setBounds (10, 10, 120, 24);

    LabelLog log;
    label.addListener (&log);

    typeAndPressReturn (label, "new");
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "changed", "return" }));
    EXPECT_EQ (label.getText(), "new");

    // The text is already "new", so Return is reported without a change before it.
    log.calls.clear();
    typeAndPressReturn (label, "new");
    EXPECT_EQ (log.calls, std::vector<juce::String> { "return" });

    // a click elsewhere commits the text but is not a Return key
    log.calls.clear();
    label.showEditor();
    label.getCurrentTextEditor()->setText ("typed", false);
    // The point lies well outside the label, which covers x 10 to 130 and y 10 to 34.
    window.click ({ 300.0f, 250.0f });
    pumpMessages();
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (log.calls, std::vector<juce::String> { "changed" });
    // The log is declared after the label and so destroyed before it; without this the label would
    // be left with a dangling listener.
    label.removeListener (&log);
}

TEST (ReturnKeyCallbacks, SliderHoldsTheTypedValueWhenItsListenersHearOfReturn)
{
    GuiTestWindow window;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    // With a step of 1 the typed 42 is a legal value and isn't rounded to another.
    slider.setRange (0.0, 100.0, 1.0);
    window.addAndMakeVisible (slider);
    slider.setBounds (10, 10, 300, 30);

    SliderLog log;
    slider.addListener (&log);
    // The slider's text box is a label among its children, which lets the same typing helper serve
    // both widgets.
    auto* valueBox = findChild<juce::Label> (slider);
    ASSERT_NE (valueBox, nullptr);

    typeAndPressReturn (*valueBox, "42");
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "value 42", "return" }));

    log.calls.clear();
    // Typing the value the slider already holds gives no value callback, only the one for Return.
    typeAndPressReturn (*valueBox, "42");
    EXPECT_EQ (log.calls, std::vector<juce::String> { "return" });
    slider.removeListener (&log);
}

TEST (TextEditorFocusGained, ListenersHearOfItAfterTheFocusArrives)
{
    struct FocusLog : juce::TextEditor::Listener
    {
        int gained = 0;
        void textEditorFocusGained (juce::TextEditor&) override { ++gained; }
    };

    GuiTestWindow window;
    juce::TextEditor editor;
    window.addAndMakeVisible (editor);
    editor.setBounds (10, 10, 100, 24);
    // The window is brought forward with focus first, as the editor can only receive the keyboard
    // focus inside an active window.
    window.toFront (true);

    FocusLog log;
    editor.addListener (&log);
    editor.grabKeyboardFocus();
    EXPECT_EQ (log.gained, 0); // delivered as a posted message
    EXPECT_TRUE (pumpUntil ([&]
                            { return log.gained == 1; }));
    // A further round of messages would bring in a second, unwanted callback, which the count of 1
    // rules out.
    pumpMessages();
    EXPECT_EQ (log.gained, 1);
    editor.removeListener (&log);
}

//==============================================================================
namespace
{
// Counts deliveries, not calls: a ChangeBroadcaster merges the messages sent before a delivery
// into one.
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

class ColourSelectorInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.addAndMakeVisible (selector);
        selector.setBounds (0, 0, 300, 400);
        // The starting red is set silently and before the listener is added, so each test begins
        // with a count of 0 and a known colour to compare with.
        selector.setCurrentColour (juce::Colours::red, juce::dontSendNotification);
        selector.addChangeListener (&changes);
        pumpMessages();

        // The colour square has no public accessor here and is recognised by its crosshair cursor.
        // If no child has it, the pointer stays null, which the drag tests assert against first.
        for (auto* c : selector.getChildren())
            if (c->getMouseCursor() == juce::MouseCursor::CrosshairCursor)
                colourSpace = c;
    }

    void TearDown() override { selector.removeChangeListener (&changes); }

    // Members are destroyed in reverse order, so the window outlives the selector it shows. The
    // counter goes before the selector, which is why TearDown() has to remove it as a listener.
    GuiTestWindow window { 320, 420 };
    juce::ColourSelector selector { juce::ColourSelector::showColourspace | juce::ColourSelector::showSliders };
    ChangeCounter changes;
    juce::Component* colourSpace = nullptr;
};
} // namespace

TEST_F (ColourSelectorInWindow, ADragInTheSquareSendsOneChangeMessageAtMouseUp)
{
    ASSERT_NE (colourSpace, nullptr);
    const auto start = window.positionOf (*colourSpace, { 20, 20 });

    window.press (start);
    window.dragTo (start + juce::Point<float> (30.0f, 10.0f));
    window.dragTo (start + juce::Point<float> (60.0f, 40.0f));
    // Only the selector's own pending message is delivered while the button is held: the
    // gesture reports nothing before its release.
    selector.dispatchPendingMessages();
    // Together these two checks show that the drag did change the colour and that only the
    // notification is held back.
    EXPECT_EQ (changes.count, 0);
    EXPECT_NE (selector.getCurrentColour(), juce::Colours::red);

    window.release (start + juce::Point<float> (60.0f, 40.0f));
    pumpMessages();
    // The press and both drag steps end up as a single message after the release.
    EXPECT_EQ (changes.count, 1);
}

TEST_F (ColourSelectorInWindow, NotifyOnEveryChangeBroadcastsDuringTheDragToo)
{
    ASSERT_NE (colourSpace, nullptr);
    selector.notifyOnEveryChange = true;
    const auto start = window.positionOf (*colourSpace, { 20, 20 });

    window.press (start);
    // Messages are dispatched after each step because pending ones merge: without this, the press
    // and the drag could arrive as one and the count would stay below 2.
    selector.dispatchPendingMessages();
    window.dragTo (start + juce::Point<float> (30.0f, 10.0f));
    selector.dispatchPendingMessages();
    EXPECT_GE (changes.count, 2);
    window.release (start + juce::Point<float> (30.0f, 10.0f));
}

TEST_F (ColourSelectorInWindow, AChannelValueTypedWithReturnReportsOnceAndTellsTheDelegate)
{
    struct Delegate : juce::ColourSelectorDelegate
    {
        int returns = 0;
        void colourSelectorReturnKeyPressed (juce::ColourSelector*) override { ++returns; }
    };

    Delegate delegate;
    selector.selectorDelegate = &delegate;

    // Red has a green channel of 0, so typing 80 into this slider is sure to alter the colour.
    auto* greenBox = dynamic_cast<juce::Slider*> (selector.findDescendantWithName ("green"));
    ASSERT_NE (greenBox, nullptr);
    auto* valueBox = findChild<juce::Label> (*greenBox);
    ASSERT_NE (valueBox, nullptr);

    typeAndPressReturn (*valueBox, "80");
    pumpMessages();

    EXPECT_EQ (delegate.returns, 1);
    EXPECT_EQ (changes.count, 1);
    EXPECT_NE (selector.getCurrentColour(), juce::Colours::red);

    // programmatic refreshes stay silent
    selector.setCurrentColour (juce::Colours::blue, false);
    // Gives a message posted by mistake the chance to arrive before the count is compared again.
    pumpMessages();
    EXPECT_EQ (changes.count, 1);
}

//==============================================================================
TEST (SmallWidgetAdditions, ImageButtonScaleToFitDecidesHowTheImageIsPainted)
{
    // A 10 x 10 red image on a 40 x 30 button: drawn at its own size in the middle, or
    // stretched over the whole button once the flag is set through the base class.
    juce::Image red (juce::Image::ARGB, 10, 10, true);
    red.clear (red.getBounds(), juce::Colours::red);

    juce::ImageButton button;
    // The second false turns off rescaling at the start. Full opacity and transparent overlays
    // leave the red unaltered, which the exact colour match in redPixels needs.
    button.setImages (false, false, false, red, 1.0f, {}, red, 1.0f, {}, red, 1.0f, {});
    button.setBounds (0, 0, 40, 30);

    auto redPixels = [&button]
    {
        juce::Image shot (juce::Image::ARGB, 40, 30, true);
        {
            // The inner block ends the Graphics object before the pixels are read back.
            juce::Graphics g (shot);
            button.paintEntireComponent (g, true);
        }

        const juce::Image::BitmapData pixels (shot, juce::Image::BitmapData::readOnly);
        int count = 0;

        // Only exact red counts, so an edge pixel blended with the transparent background is left
        // out.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                count += pixels.getPixelColour (x, y) == juce::Colours::red ? 1 : 0;

        return count;
    };

    juce::ImageButton& asBase = button;
    // At its own size the image covers 10 x 10 = 100 pixels.
    EXPECT_EQ (redPixels(), 100);
    asBase.setScaleImagesToFit (true);
    // More than 1140 of the 1200 pixels must be red.
    EXPECT_GT (redPixels(), 40 * 30 - 60);   // all but the resampled rim
    // Clearing the flag must bring the unscaled drawing back, so the setting works in both
    // directions.
    asBase.setScaleImagesToFit (false);
    EXPECT_EQ (redPixels(), 100);
}

TEST (SmallWidgetAdditions, ComboBoxKeepsItsMenuOptionAndRoutesSelectionThroughTheVirtualSetter)
{
    struct Combo : juce::ComboBox
    {
        using juce::ComboBox::ComboBox;

        // Records the id and then passes the call to the base class, so the combo box still
        // selects as usual.
        void setSelectedId (int id, juce::NotificationType n) override
        {
            requested.push_back (id);
            juce::ComboBox::setSelectedId (id, n);
        }

        std::vector<int> requested;
    };

    Combo combo ("fonts", 3);
    EXPECT_EQ (combo.getMenuOption(), 3);
    EXPECT_EQ (juce::ComboBox ("plain").getMenuOption(), 0);

    combo.addItem ("one", 1);
    combo.addItem ("two", 2);
    // Index 1 is the second item, whose id is 2. The recorded 2 shows that selecting by index goes
    // through the overridden setter and that the index was turned into an id.
    combo.setSelectedItemIndex (1, juce::dontSendNotification);
    EXPECT_EQ (combo.requested, std::vector<int> { 2 });

    juce::LookAndFeel_V2 v2;
    EXPECT_EQ (v2.getComboBoxTextColour (combo), juce::Colours::black);
}

TEST (SmallWidgetAdditions, VerticalOnlyCallOutBoxIsNeverPlacedBesideItsTarget)
{
    juce::Component parent, content;
    parent.setSize (800, 600);
    content.setSize (150, 120);

    // a tall target by the right edge: only the sides fit, and the stock rule picks the left
    const juce::Rectangle<int> target (700, 100, 20, 400);

    // The target spans x 700 to 720 and y 100 to 500 in an 800 x 600 parent. That leaves 100 above
    // and below, too little for content 120 high, 80 on the right and 700 on the left. A box
    // beside the target doesn't contain its centre, x = 710.
    juce::CallOutBox free (content, target, &parent, false);
    EXPECT_FALSE (free.getBounds().getHorizontalRange().contains (target.getCentreX()));

    // The first box still holds its content as a child, so the second box gets a component of its
    // own.
    juce::Component content2;
    content2.setSize (150, 120);
    juce::CallOutBox vertical (content2, target, &parent, true);
    // Containing x = 710 means the box lies above or below the target, although neither side has
    // the full height free.
    EXPECT_TRUE (vertical.getBounds().getHorizontalRange().contains (target.getCentreX()))
        << vertical.getBounds().toString().toStdString();
}

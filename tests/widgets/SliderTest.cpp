// SxSliderBase and SxSlider: the percentage text form, binding to model fields, commit on
// release, and the value bubble in the application component.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/sliders/SxSlider.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Counts the reports and keeps the name of the last sender, which shows that the row's name is
// passed on to the slider inside.
struct SliderLog : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* s) override
    {
        ++changes;
        lastName = s->getName();
    }
    int changes = 0;
    juce::String lastName;
};

// Looks at the direct children only and skips hidden bubbles. A null result means that no bubble
// is showing in this component.
juce::BubbleComponent* findBubble (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* bubble = dynamic_cast<juce::BubbleComponent*> (child); bubble != nullptr && bubble->isVisible())
            return bubble;

    return nullptr;
}
} // namespace

TEST (SliderText, NarrowRangesReadAsWholePercentages)
{
    SxSliderBase slider ("amountSlider");

    struct Case
    {
        double minimum, maximum, value;
        const char* text;
    };

    // Ranges such as 0 to 1 and -1 to 1 are shown times 100, while 10 to 200 is shown as it is.
    // Halves go to the even neighbour: 0.125 is 12.5 and reads "12", 0.375 is 37.5 and reads "38";
    // in the same way 36.5 reads "36".
    const Case cases[] = {
        { 0.0, 1.0, 0.5, "50" },
        { 0.0, 1.0, 0.125, "12" },
        { 0.0, 1.0, 0.375, "38" },
        { 0.0, 1.0, 1.0, "100" },
        { -1.0, 1.0, -0.5, "-50" },
        { 10.0, 200.0, 36.5, "36" },
        { 10.0, 200.0, 37.5, "38" },
    };

    for (const auto& c : cases)
    {
        // An interval of 0 means no steps, so values are not snapped before they are turned into
        // text.
        slider.setRange (c.minimum, c.maximum, 0.0);
        EXPECT_EQ (slider.getTextFromValue (c.value), c.text) << c.value;
    }

    slider.setRange (-1.0, 1.0, 0.0);
    // The way back divides by 100 for the narrow range. Plus signs and blanks in front are
    // skipped, and a text without digits gives 0.
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("-50"), -0.5);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("+ 25"), 0.25);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("no digits"), 0.0);
    slider.setRange (10.0, 200.0, 0.0);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("40"), 40.0);
    slider.setTextValueSuffix ("%");
    EXPECT_EQ (slider.getTextFromValue (40.0), "40%");
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("  ++ 40%"), 40.0);
}

TEST (SliderBinding, CommitsWriteTheModelAndUpdateNeverDoes)
{
    KitTestWindow window;
    auto* row = new SxSlider ("strengthSlider", nullptr);
    window.app->addAndMakeVisible (row);
    row->setBounds (20, 40, 205, 20);
    SliderLog log;
    row->addSliderListener (&log);
    // A null listener is accepted and ignored.
    row->addSliderListener (nullptr);

    EXPECT_EQ (row->slider->getValue(), 0.5);
    EXPECT_EQ (row->slider->getName(), "strengthSlider");

    float model = 0.25f;
    row->setValuePointer (&model);
    row->update();
    EXPECT_EQ (row->slider->getValue(), 0.25);
    EXPECT_EQ (model, 0.25f);
    // update moved the slider from 0.5 to 0.25 without a report, so showing a model cannot be
    // mistaken for a change by the user.
    EXPECT_EQ (log.changes, 0);

    // presets are outside data: a value that is not a number shows as the minimum and stays
    model = std::numeric_limits<float>::quiet_NaN();
    row->update();
    EXPECT_EQ (row->slider->getValue(), 0.0);
    EXPECT_TRUE (std::isnan (model));
    model = std::numeric_limits<float>::infinity();
    row->update();
    EXPECT_EQ (row->slider->getValue(), 0.0);

    // a byte binding: committed at 127.9 it writes 127; with both bound the byte shows
    uint8_t level = 10;
    model = 0.0f;
    row->slider->setRange (0.0, 255.0, 0.0);
    // Both bindings are wanted here, so the byte pointer is assigned directly below:
    // setByteValuePointer would clear the float binding, as the end of this test shows.
    row->slider->setFloatValuePointer (&model);
    row->slider->bytePointer = &level;
    row->update();
    EXPECT_EQ (row->slider->getValue(), 10.0);
    // Sent synchronously, so the commit has been made before the next line reads the models. The
    // byte drops the fraction, the float keeps it, and the listener hears of it once.
    row->slider->setValue (127.9, juce::sendNotificationSync);
    EXPECT_EQ (level, 127);
    EXPECT_FLOAT_EQ (model, 127.9f);
    EXPECT_EQ (log.changes, 1);

    row->slider->setByteValuePointer (&level);
    EXPECT_EQ (row->slider->valuePointer, nullptr);
    delete row;
}

TEST (SliderBinding, ADragShowsTheBubbleAndCommitsOnlyOnRelease)
{
    KitTestWindow window;
    auto* row = new SxSlider ("shadowSlider", nullptr);
    window.app->getEffectControlComponent()->addAndMakeVisible (row);
    row->setBounds (10, 40, 205, 20);
    float model = 0.5f;
    row->setValuePointer (&model);
    SliderLog log;
    row->addSliderListener (&log);

    // Pressing exactly on the thumb leaves the value at 0.5, so the bubble appears before anything
    // has changed.
    const auto thumb = juce::roundToInt (row->slider->getPositionOfValue (0.5));
    window.press (window.positionOf (*row->slider, { thumb, 10 }));
    auto* bubble = findBubble (*window.app);
    ASSERT_NE (bubble, nullptr); // the bubble lands in the application component
    EXPECT_EQ (row->slider->getTextFromValue (row->slider->getValue()), "50");

    window.dragTo (window.positionOf (*row->slider, { thumb + 40, 10 }));
    EXPECT_GT (row->slider->getValue(), 0.5);
    EXPECT_EQ (model, 0.5f); // nothing written during the drag
    EXPECT_EQ (log.changes, 0);

    window.release (window.positionOf (*row->slider, { thumb + 40, 10 }));
    // The model is written during the release itself, but the listener's report may come later
    // through the message loop, hence the wait below.
    EXPECT_FLOAT_EQ (model, (float) row->slider->getValue());
    ASSERT_TRUE (pumpUntil ([&]
                            { return log.changes == 1; }));
    EXPECT_EQ (log.lastName, "shadowSlider");

    // a drag released where it started writes and reports nothing
    const float committed = model;
    // Worked out anew because the first drag moved the thumb. The drag goes 50 to the left and
    // returns to this point, so the value at release equals the one at the press.
    const auto at = juce::roundToInt (row->slider->getPositionOfValue (row->slider->getValue()));
    window.waitPastDoubleClick();
    window.press (window.positionOf (*row->slider, { at, 10 }));
    window.dragTo (window.positionOf (*row->slider, { at - 50, 10 }));
    window.dragTo (window.positionOf (*row->slider, { at, 10 }));
    window.release (window.positionOf (*row->slider, { at, 10 }));
    // Gives a late report time to arrive; without it the unchanged count would prove nothing.
    pumpMessages (100);
    EXPECT_EQ (model, committed);
    EXPECT_EQ (log.changes, 1);

    // the wheel never changes a kit slider
    EXPECT_FALSE (row->slider->isScrollWheelEnabled());
    delete row;
}

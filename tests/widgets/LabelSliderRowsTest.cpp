// The captioned slider rows in the 256-wide effect column: their layout by the bounds
// expressions, their ranges, what their sliders and buttons report, and their teardown.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/sliders/SxLabelSliders.h"

#include <gtest/gtest.h>

namespace
{
// Counts the reports of a row's buttons. It keeps the name rather than the pointer, and a null
// component leaves an empty name.
struct ControlLog : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override
    {
        ++calls;
        lastName = c != nullptr ? c->getName() : juce::String();
    }
    int calls = 0;
    juce::String lastName;
};

// Keeps the slider's address, because the sliders of one row can share a name and a name could not
// tell which of them reported.
struct SliderLog : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* s) override
    {
        ++calls;
        last = s;
    }
    int calls = 0;
    juce::Slider* last = nullptr;
};

// Each test gets its own fixture, and so a new window with an empty log of earlier clicks and
// drags.
struct RowFixture : ::testing::Test
{
    RowFixture() { window.loadPhoto(); }

    /** Adds a row to the effect column at y (its own width expression decides the rest). */
    template <typename Row>
    Row& place (Row* row, int y)
    {
        // The row joins the column before it is positioned, so that expressions naming the parent
        // have one to resolve against. Passing back its own x changes y alone: the hue row, for
        // example, stays at x 10.
        column().addAndMakeVisible (row);
        row->setTopLeftPosition (row->getX(), y);
        pumpMessages();
        return *row;
    }

    juce::Component& column() { return *window.app->getEffectControlComponent(); }

    // As a member it is complete before the constructor body runs, which is what lets the body
    // load the photo.
    KitTestWindow window { 900, 600 };
};
} // namespace

TEST_F (RowFixture, LabelSliderPlacesCaptionAboveOrBeside)
{
    auto& above = place (new SxLabelSlider ("foldSlider", nullptr, "Fold Depth", false), 0);
    EXPECT_EQ (above.getBounds(), juce::Rectangle<int> (0, 0, 256, 44));
    EXPECT_EQ (above.label->getBounds(), juce::Rectangle<int> (0, 0, 190, 23));
    // With the caption above, the slider takes what is left of the row: 256 - 5 = 251 wide and 44
    // - 10 = 34 high.
    EXPECT_EQ (above.slider->getBounds(), juce::Rectangle<int> (5, 10, 251, 34));
    EXPECT_EQ (above.slider->getName(), "foldSlider");

    auto& beside = place (new SxLabelSlider ("creaseSlider", nullptr, "Crease", true), 50);
    // The text width depends on the font, so the expected slider position is computed from it
    // instead of being written as a number.
    const int captionWidth = beside.label->getTextWidth();
    EXPECT_GT (captionWidth, 5);
    EXPECT_EQ (beside.getHeight(), 34);
    EXPECT_EQ (beside.label->getPosition(), juce::Point<int> (0, 5));
    // The slider starts where the caption ends and runs to the row's right edge: a caption 40 wide
    // would give x 40 and width 216.
    EXPECT_EQ (beside.slider->getBounds(), juce::Rectangle<int> (captionWidth, 2, 256 - captionWidth, 34));

    // Switching a row that is already placed moves its caption and slider, while the row keeps the
    // height it had.
    above.setLabelBeside (true);
    EXPECT_EQ (above.getHeight(), 44); // the owner sets the row's bounds itself
    EXPECT_EQ (above.label->getPosition(), juce::Point<int> (0, 5));
    EXPECT_EQ (above.slider->getX(), above.label->getTextWidth());
}

TEST_F (RowFixture, NegativeToOneRowStartsAtZeroWithItsMark)
{
    auto& row = place (new SxNegativeToOneLabelSlider ("tiltSlider", nullptr, "Tilt", "Right"), 0);
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 251, 44));
    EXPECT_EQ (row.slider->getMinimum(), -1.0);
    EXPECT_EQ (row.slider->getMaximum(), 1.0);
    EXPECT_EQ (row.slider->getValue(), 0.0);
    EXPECT_EQ (row.slider->getTextFromValue (row.slider->getValue()), "0");
    EXPECT_EQ (row.slider->getComponentID(), "sliderControlComponent");

    juce::Label* secondCaption = nullptr;
    for (auto* child : row.getChildren())
        if (child->getName() == "SxNegativeToOneLabelSliderLabel2")
            secondCaption = dynamic_cast<juce::Label*> (child);
    ASSERT_NE (secondCaption, nullptr);
    // 251 - 53 puts the second caption at x 198, counted from the row's right edge.
    EXPECT_EQ (secondCaption->getBounds(), juce::Rectangle<int> (251 - 53, 0, 190, 23));

    // The mark: 2 wide, 18 high at y 26, behind the slider, grey 144 then 228.
    const auto mark = SxNegativeToOneLabelSlider::makeCentreMarkImage();
    EXPECT_EQ (mark.getPixelAt (0, 17), juce::Colour (144, 144, 144));
    EXPECT_EQ (mark.getPixelAt (1, 17), juce::Colour (228, 228, 228));
    // Child 0 is the one painted first, so finding the mark there proves that the slider is drawn
    // over it.
    auto* markComponent = dynamic_cast<SxImageComponent*> (row.getChildComponent (0));
    ASSERT_NE (markComponent, nullptr);
    // Integer division makes 251 / 2 = 125, so the mark's left edge is 125 - 1 + 3 = 127.
    EXPECT_EQ (markComponent->getBounds(), juce::Rectangle<int> (251 / 2 - 1 + 3, 26, 2, 18));

    // With no second caption text the row creates no second label at all, rather than an empty
    // one.
    auto& bare = place (new SxNegativeToOneLabelSlider ("bareSlider", nullptr, "Bare", {}), 50);
    for (auto* child : bare.getChildren())
        EXPECT_NE (child->getName(), "SxNegativeToOneLabelSliderLabel2");
}

TEST_F (RowFixture, MultiSliderRowsPutEachCaptionOverItsSlider)
{
    auto& three = place (new SxLabelThreeSliders ("creaseValues", nullptr, "Width", "Depth", "Angle"), 0);
    // Both arrays list their members in the same left-to-right order, so one index compares a
    // caption with its own slider.
    const juce::Label* labels[] = { three.label, three.secondaryLabel, three.thirdLabel };
    const juce::Slider* sliders[] = { three.slider, three.secondSlider, three.thirdSlider };
    // 256 / 3 is 85 in whole pixels, so the sliders start at 5, 90 and 170. The 5-pixel inset is
    // not added to the third, and the captions come out at 0, 85 and 165.
    const int expectedLeft[] = { 5, 5 + 256 / 3, 256 / 3 * 2 };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (sliders[i]->getX(), expectedLeft[i]) << i;
        EXPECT_EQ (labels[i]->getX(), sliders[i]->getX() - 5) << i;
        EXPECT_EQ (sliders[i]->getName(), "creaseValues");
    }

    float first = 0.2f, second = 0.4f, third = 0.9f;
    // The row works on these variables through their addresses: update() brings their values into
    // the sliders, and a finished drag writes back.
    three.setValuePointer (&first);
    three.setSecondValuePointer (&second);
    three.setThirdValuePointer (&third);
    three.update();
    EXPECT_FLOAT_EQ ((float) three.thirdSlider->getValue(), 0.9f);

    SliderLog layer;
    three.addLayerListener (&layer);
    // A null listener has to be tolerated; the single call counted after the drag shows that it
    // changes nothing.
    three.addLayerListener (nullptr);

    // A drag on the second slider commits once, on release, and writes its field.
    const auto start = window.positionOf (*three.secondSlider, { 2, 17 });
    window.press (start);
    window.dragTo (start.translated (20.0f, 0.0f));
    window.release (start.translated (20.0f, 0.0f));
    pumpMessages();
    EXPECT_EQ (layer.calls, 1);
    EXPECT_EQ (layer.last, three.secondSlider);
    EXPECT_FLOAT_EQ (second, (float) three.secondSlider->getValue());
    // Makes sure the drag moved the value. Otherwise the comparison above would also pass for a
    // drag that did nothing.
    EXPECT_NE (second, 0.4f);

    auto& two = place (new SxLabelTwoSliders ("pair", nullptr, "Left", "Right"), 50);
    // Two sliders split the column in half: 256 / 2 = 128, with the caption again 5 to the left at
    // 123.
    EXPECT_EQ (two.secondSlider->getBounds(), juce::Rectangle<int> (128, 10, 128, 34));
    EXPECT_EQ (two.secondaryLabel->getX(), 123);
    // Disabling the row has to reach its further sliders as well as the first.
    two.setEnabledAndRestyle (false);
    EXPECT_FALSE (two.secondSlider->isEnabled());
}

TEST_F (RowFixture, RgbRowLettersSitBesideCompactSliders)
{
    auto* rgb = new SxRGBSlider ("filter", nullptr, "unused", true);
    // Added by hand instead of through place(), because this row is given its full bounds here.
    column().addAndMakeVisible (rgb);
    rgb->setBounds (0, 0, 256, 34);
    pumpMessages();

    for (auto* child : rgb->getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            // The slider is looked up by component ID, formed from its caption's name by swapping
            // Label for Slider. The two must be renamed together.
            const auto id = label->getName().replace ("Label", "Slider");
            auto* slider = rgb->findChildWithID (id);
            ASSERT_NE (slider, nullptr) << id;
            EXPECT_EQ (label->getX(), slider->getX() - 15) << id;
        }
    }

    EXPECT_EQ (rgb->greenSlider->getName(), "filterGreen");
    EXPECT_EQ (rgb->blueSlider->getTooltip(), "Blue Filter Strength.");
    // The gap of 30 holds the next letter, which starts 15 before its slider and so 15 after the
    // previous one.
    EXPECT_EQ (rgb->greenSlider->getX(), rgb->slider->getRight() + 30);
}

TEST_F (RowFixture, ButtonRowsReportTheirButtonsByName)
{
    auto& bw = place (new SxBlackAndWhiteButtonSlider ("shade", nullptr, "Shade"), 0);
    ASSERT_NE (bw.whiteButton, nullptr);
    EXPECT_EQ (bw.whiteButton->getBounds(), juce::Rectangle<int> (256 - 94, 12, 44, 23));

    window.click (window.positionOf (*bw.whiteButton, { 20, 10 })); // no callback: nothing happens
    ControlLog log;
    bw.buttonCallback = &log;
    // Lets the double-click interval pass, so the next press counts as a new single click.
    window.waitPastDoubleClick();
    window.click (window.positionOf (*bw.whiteButton, { 20, 10 }));
    EXPECT_EQ (log.calls, 1);
    // The button's name is the row's name with a suffix, which lets one callback serve several
    // rows.
    EXPECT_EQ (log.lastName, "shadewhite");

    // Without a caption the row has no buttons, and the slider is its one child. Code using
    // whiteButton must allow for null.
    SxBlackAndWhiteButtonSlider bare ("bare", nullptr, {});
    EXPECT_EQ (bare.whiteButton, nullptr);
    EXPECT_EQ (bare.getNumChildComponents(), 1);

    auto& pushRow = place (new SxLabelSliderButton ("reset", nullptr, "Amount", "Reset"), 50);
    EXPECT_EQ (pushRow.label->getBounds(), juce::Rectangle<int> (0, 0, 80, 23));
    // The caption is right-aligned in its 80 pixels, so its text ends next to the slider, which
    // starts at 80.
    EXPECT_TRUE (pushRow.label->getJustificationType().testFlags (juce::Justification::right));
    EXPECT_EQ (pushRow.slider->getX(), 80);
    EXPECT_EQ (pushRow.button->getName(), "resetButton");
    pushRow.buttonCallback = &log;
    window.waitPastDoubleClick();
    window.click (window.positionOf (*pushRow.button, { 25, 10 }));
    // Both rows report to the same log, so the count goes on from 1 to 2.
    EXPECT_EQ (log.calls, 2);
    EXPECT_EQ (log.lastName, "resetButton");
}

TEST_F (RowFixture, HueAndRoundRowsBuildAndTearDown)
{
    auto& hue = place (new SxHueSelectionSlider ("hue", nullptr, "Hue"), 0);
    // The row brings its own x of 10, which place() leaves alone. Its height of 67 is the slider's
    // top at 19 plus its 48.
    EXPECT_EQ (hue.getBounds(), juce::Rectangle<int> (10, 0, 256, 67));
    EXPECT_EQ (hue.slider->getBounds(), juce::Rectangle<int> (0, 19, 256, 48));
    EXPECT_NE (hue.slider->lookAndFeel, nullptr);

    auto& round = place (new SxLabelRoundSlider ("knob", nullptr, "Angle"), 70);
    EXPECT_EQ (round.slider->getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (round.getHeight(), 37);

    // Deleting a hue row lets its strip go before its look dies (a live look would assert).
    delete &hue;
    // Delivers whatever the deleted row may have left in the message queue, so that a late
    // callback would show up inside this test.
    pumpMessages();
}

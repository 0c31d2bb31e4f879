// The segment bar by itself: its row, its selection and its clicks.

#include "panels/presets/PresetSegmentController.h"
#include "tests/guilib/GuiTestWindow.h"

#include "core/resources/SxUiImageNames.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxBorderFills.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : PresetSegmentControllerCallback
{
    void segmentSelected (int index, PresetSegmentController* bar, juce::Button* segment) override
    {
        reports.push_back ({ index, bar, segment });
    }

    struct Report
    {
        int index;
        PresetSegmentController* bar;
        juce::Button* segment;
    };

    std::vector<Report> reports;
};

juce::Image plainImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (PresetSegmentController, RowSelectionAndClicks)
{
    GuiTestWindow window (600, 100);
    PresetSegmentController bar (true);
    window.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 600, 28);
    Recorder recorder;
    bar.callback = &recorder;

    const auto normal = plainImage (214, 56, juce::Colours::grey), down = plainImage (214, 56, juce::Colours::cyan);

    for (auto* name : { "Crease", "Vantroke", "Crumple" })
        bar.addButton (normal, normal, down, name);

    bar.layoutButtons();
    pumpMessages();

    // 214-pixel images give 107-wide segments; three make a 321-wide row in the middle.
    EXPECT_EQ (bar.segmentWidth, 107);
    EXPECT_EQ (bar.segmentHeight, 28);
    ASSERT_NE (bar.background, nullptr);
    EXPECT_EQ (bar.background->getBounds(), juce::Rectangle<int> ((600 - 321) / 2, 0, 321, 28));

    const auto& segments = bar.getSegments();
    auto labelColour = [] (juce::Component* segment)
    { return segment->getChildComponent (0)->findColour (juce::Label::textColourId); };
    EXPECT_EQ (segments[0]->getNormalImage().getPixelAt (5, 5), down.getPixelAt (5, 5)); // segment 0 looks pressed
    EXPECT_EQ (labelColour (segments[0]), juce::Colours::white);
    EXPECT_EQ (labelColour (segments[1]), juce::Colours::black);

    // Clicking the selected segment reports nothing.
    window.click (window.positionOf (*segments[0], { 50, 14 }));
    EXPECT_TRUE (recorder.reports.empty());

    // Clicking segment 2 selects it, gives segment 0 back its images, and reports.
    window.waitPastDoubleClick();
    window.click (window.positionOf (*segments[2], { 50, 14 }));
    ASSERT_EQ (recorder.reports.size(), 1u);
    EXPECT_EQ (recorder.reports[0].index, 2);
    EXPECT_EQ (recorder.reports[0].bar, &bar);
    EXPECT_EQ (recorder.reports[0].segment, segments[2]);
    EXPECT_EQ (segments[0]->getNormalImage().getPixelAt (5, 5), normal.getPixelAt (5, 5));
    EXPECT_EQ (labelColour (segments[0]), juce::Colours::black);
    EXPECT_EQ (labelColour (segments[2]), juce::Colours::white);

    // The label's text is drawn in its colour on the pressed segment.
    const auto shot = segments[2]->createComponentSnapshot (segments[2]->getLocalBounds());
    bool whiteText = false;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            whiteText = whiteText || shot.getPixelAt (x, y).getBrightness() > 0.95f;
    EXPECT_TRUE (whiteText);

    // Out-of-range selections change nothing; a disabled bar ignores clicks.
    bar.selectIndex (3);
    bar.selectIndex (-1);
    EXPECT_EQ (bar.getSelectedIndex(), 2);
    bar.setEnabled (false);
    bar.buttonClicked (segments[1]); // as if the library still delivered it
    EXPECT_EQ (recorder.reports.size(), 1u);
}

TEST (PresetSegmentController, EmptyBarDoesNothing)
{
    PresetSegmentController bar (true);
    bar.setBounds (0, 0, 300, 28);
    bar.layoutButtons();
    bar.selectIndex (0);
    EXPECT_EQ (bar.background, nullptr);
    EXPECT_EQ (bar.getSelectedIndex(), -1);

    // Segments added but never laid out are still deleted with the bar (checked by the
    // leak detector).
    PresetSegmentController unlaid (false);
    unlaid.addButton (juce::Image(), juce::Image(), juce::Image(), "A");
    EXPECT_EQ (unlaid.segmentWidth, 0);
}

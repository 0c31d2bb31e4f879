// The "Style Browser" strip at its real size (155 high across a 1024-wide application
// component): segment clicks, sliding, enabling, tool buttons and hovering.

#include "tests/panels/PresetTestSupport.h"

#include "widgets/layout/SxScroller.h"
#include "widgets/popups/SxCallOutBox.h"

namespace
{
/** count effects named "Effect 0" ... with preset folders "E0" ... */
std::function<void (TestPresetApp&)> effectsSetUp (int count)
{
    return [count] (TestPresetApp& app)
    {
        for (int i = 0; i < count; ++i)
            app.effects.push_back (std::make_unique<NamedTestEffect> ("Effect " + juce::String (i), "E" + juce::String (i)));
    };
}

struct CleanPresets
{
    ~CleanPresets() { getProductFolder().getChildFile ("EffectPresets").deleteRecursively(); }
};

int countHoverBoxes (juce::Component& parent)
{
    int n = 0;

    for (auto* child : parent.getChildren())
        n += dynamic_cast<SxCallOutBox*> (child) != nullptr ? 1 : 0;

    return n;
}
} // namespace

TEST (PresetManager, BuildsTheStripOfThisProduct)
{
    PresetStripWindow window (effectsSetUp (3));
    auto& strip = *window.strip;

    // One group: no group bar, the inside component at y 0, the down arrow at y -1.
    EXPECT_EQ (strip.groupSegmentBar, nullptr);
    EXPECT_EQ (strip.insideComponent->getY(), 0);
    EXPECT_EQ (strip.downArrowButton->getBounds(), juce::Rectangle<int> (0, -1, 41, 30));

    // Three 107-wide segments, a 321-wide row centred in its holder; no arrows.
    EXPECT_EQ (strip.effectSegmentBar->segmentWidth, 107);
    EXPECT_EQ (strip.scrollContent->getWidth(), 321);
    EXPECT_EQ (strip.scrollerParent->getBounds(), juce::Rectangle<int> (60, 0, 1024 - 170, 28));
    EXPECT_EQ (strip.presetScroller->getBounds(), juce::Rectangle<int> ((854 - 321) / 2, 0, 321, 28));
    EXPECT_FALSE (strip.leftArrowButton->isVisible());
    EXPECT_FALSE (strip.rightArrowButton->isVisible());

    // The list below the row, the three tool buttons reaching 8 pixels above the strip,
    // the randomise button hidden.
    EXPECT_EQ (strip.presetImageList->getBounds(), juce::Rectangle<int> (0, 28, 1024, 128));
    EXPECT_EQ (strip.addPresetButton->getBounds(), juce::Rectangle<int> (1024 - 103, -8, 44, 44));
    EXPECT_EQ (strip.removePresetButton->getBounds(), juce::Rectangle<int> (1024 - 55, -8, 44, 44));
    EXPECT_FALSE (strip.randomizeEffectButton->isVisible());
    EXPECT_EQ (strip.presetImageList->folderName, "E0");

    // Segment 0 shows selected: a white label; the others black.
    const auto& segments = strip.effectSegmentBar->getSegments();
    auto labelColour = [] (juce::Component* segment)
    {
        return segment->getChildComponent (0)->findColour (juce::Label::textColourId);
    };
    EXPECT_EQ (labelColour (segments[0]), juce::Colours::white);
    EXPECT_EQ (labelColour (segments[1]), juce::Colours::black);

    // The strip background is grey 77.
    EXPECT_EQ (KitTestWindow::pixelOf (strip, 500, 140), juce::Colour (77, 77, 77));

    // The up arrow sits in the application's bottom-left corner, invisible while shown.
    ASSERT_NE (strip.upArrowButton, nullptr);
    EXPECT_EQ (strip.upArrowButton->getParentComponent(), window.app);
    EXPECT_EQ (strip.upArrowButton->getBounds(), juce::Rectangle<int> (0, 700 - 33, 41, 30));
}

TEST (PresetManager, CentredSegmentReportsAtOnceAnotherAfterItsScroll)
{
    PresetStripWindow window (effectsSetUp (10));
    auto& strip = *window.strip;
    auto& app = *window.testApp;
    const auto& segments = strip.effectSegmentBar->getSegments();

    // Ten segments do not fit their holder: the scroller spans it, the right arrow shows.
    EXPECT_EQ (strip.presetScroller->getBounds(), juce::Rectangle<int> (0, 0, 854, 28));
    pumpMessages();
    EXPECT_TRUE (strip.rightArrowButton->isVisible());
    EXPECT_FALSE (strip.leftArrowButton->isVisible());

    // Segment 1 near the start cannot be centred further: reported at once.
    window.clickWithPointer (window.centreOf (*segments[1]));
    ASSERT_EQ (app.selectedEffects.size(), 1u);
    EXPECT_EQ (app.selectedEffects[0].index, 1);

    // Segment 5 must scroll: reported 400 ms later, with the view centred on it.
    const auto clicked = juce::Time::getMillisecondCounter();
    window.clickWithPointer (window.centreOf (*segments[5]));
    pumpMessages (100);
    EXPECT_EQ (app.selectedEffects.size(), 1u);
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.selectedEffects.size() == 2; }));
    EXPECT_EQ (app.selectedEffects[1].index, 5);
    EXPECT_GE (app.selectedEffects[1].time - clicked, 350u);
    pumpMessages (200); // the glide's last step
    EXPECT_TRUE (strip.leftArrowButton->isVisible());
    const int centreX = segments[5]->getX() + 107 / 2 - strip.presetScroller->getViewPositionX();
    EXPECT_NEAR (centreX, 854 / 2, 2);

    // Two quick clicks on segments that scroll: only the second is reported.
    window.clickWithPointer (window.centreOf (*segments[2]));
    window.clickWithPointer (window.centreOf (*segments[8]));
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.selectedEffects.size() >= 3; }));
    pumpMessages (500);
    ASSERT_EQ (app.selectedEffects.size(), 3u);
    EXPECT_EQ (app.selectedEffects[2].index, 8);
    EXPECT_EQ (strip.effectSegmentBar->getSelectedIndex(), 8);
}

TEST (PresetManager, DownArrowTwiceStartsOneSlideAndTheSettingFollows)
{
    PresetStripWindow window (effectsSetUp (3));
    auto& strip = *window.strip;
    auto* settings = window.testApp->getUserSettings();

    window.clickWithPointer (window.centreOf (*strip.downArrowButton));
    window.click (window.centreOf (*strip.downArrowButton)); // within the 150 ms slide
    ASSERT_TRUE (pumpUntil ([&]
                            { return strip.getY() >= 700 && ! strip.animator.isAnimating (&strip); }));
    pumpMessages (300);
    EXPECT_EQ (strip.getY(), 700); // slid once, its height below the edge
    EXPECT_FALSE (settings->getBoolValue ("PresetManagerOpened", true));
    ASSERT_TRUE (pumpUntil ([&]
                            { return strip.upArrowButton->getAlpha() >= 1.0f; }));

    window.clickWithPointer (window.centreOf (*strip.upArrowButton));
    ASSERT_TRUE (pumpUntil ([&]
                            { return strip.getY() == 700 - 155 && settings->getBoolValue ("PresetManagerOpened", false); }));
    EXPECT_EQ (strip.upArrowButton->getAlpha(), 0.0f);

    // The strip follows its parent once shown.
    window.app->setSize (1024, 600);
    EXPECT_EQ (strip.getY(), 600 - 155);
}

TEST (PresetManager, DisablingLeavesThumbnailsAndArrowsEnabled)
{
    const CleanPresets clean;
    writePreset (presetFolder ("E0"), "One");
    PresetStripWindow window (effectsSetUp (10));
    auto& strip = *window.strip;
    window.loadPhoto();

    strip.setEnabled (false);
    EXPECT_FALSE (strip.effectSegmentBar->isEnabled());
    EXPECT_FALSE (strip.addPresetButton->isEnabled());
    EXPECT_FALSE (strip.removePresetButton->isEnabled());
    EXPECT_FALSE (strip.randomizeEffectButton->isEnabled());
    EXPECT_TRUE (strip.isEnabled());
    EXPECT_TRUE (strip.presetImageList->isEnabled());
    EXPECT_TRUE (strip.presetImageList->thumbnails.front()->isEnabled());
    EXPECT_TRUE (strip.leftArrowButton->isEnabled() && strip.rightArrowButton->isEnabled());
    EXPECT_TRUE (strip.downArrowButton->isEnabled());

    // A segment click does nothing; a thumbnail click still applies.
    window.clickWithPointer (window.centreOf (*strip.effectSegmentBar->getSegments()[1]));
    pumpMessages (500);
    EXPECT_TRUE (window.testApp->selectedEffects.empty());
    window.clickWithPointer (window.centreOf (*strip.presetImageList->thumbnails.front()));
    EXPECT_EQ (window.testApp->chosen.size(), 1);

    strip.setEnabled (true);
    window.clickWithPointer (window.centreOf (*strip.effectSegmentBar->getSegments()[1]));
    EXPECT_EQ (window.testApp->selectedEffects.size(), 1u);
}

TEST (PresetManager, ToolButtonsReachTheApplication)
{
    const CleanPresets clean;

    for (auto* name : { "One", "Two" })
        writePreset (presetFolder ("E0"), name);

    PresetStripWindow window (effectsSetUp (2));
    auto& strip = *window.strip;
    auto& list = *strip.presetImageList;
    window.loadPhoto();

    // Save opens the application's save dialog (the lower part of the button, inside the strip).
    window.clickWithPointer (window.positionOf (*strip.addPresetButton, { 22, 30 }));
    EXPECT_EQ (window.testApp->saveDialogs, 1);

    // Remove shows the delete buttons without stars; a second press hides them.
    window.clickWithPointer (window.positionOf (*strip.removePresetButton, { 22, 30 }));
    EXPECT_TRUE (list.isEditModeShowing());
    for (auto* star : list.favouriteButtons)
        EXPECT_FALSE (star->isVisible());

    window.clickWithPointer (window.positionOf (*strip.removePresetButton, { 22, 30 }));
    pumpMessages();
    EXPECT_FALSE (list.isEditModeShowing());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The top bar's randomise button reaches the strip's handler by name.
    juce::TextButton topBarButton ("randomizeEffectButton");
    strip.buttonClicked (&topBarButton);
    EXPECT_EQ (window.testApp->randomizes, 1);

    // Deleting through the delete buttons reports each deletion once.
    strip.buttonClicked (strip.removePresetButton);
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! list.animator.isAnimating(); }));
    window.clickWithPointer (window.centreOf (*list.deleteButtons.getFirst()));
    EXPECT_EQ (window.testApp->listChanges, 1);
    EXPECT_EQ (list.thumbnails.size(), 1u);
}

TEST (PresetManager, HoverPanelsNeverOutliveTheirThumbnails)
{
    const CleanPresets clean;

    for (int i = 0; i < 12; ++i)
        writeBytes (presetFolder ("E0").getChildFile ("P" + juce::String (i) + ".pre"), makeVer3Preset (makeJpeg (juce::Colour::fromHSV ((float) i / 12.0f, 0.8f, 0.9f, 1.0f))));

    PresetStripWindow window (effectsSetUp (1));
    auto& list = *window.strip->presetImageList;
    auto& container = *window.app;
    ASSERT_EQ (list.thumbnails.size(), 12u);

    // Hovering: the panel opens at once with the picture under the name.
    auto* first = list.thumbnails.front();
    window.sendMouse (window.centreOf (*first), {});
    ASSERT_NE (PresetImageListButton::getOpenHoverBox(), nullptr);
    ASSERT_NE (first->hoverPanel, nullptr);
    EXPECT_EQ (first->hoverPanel->getBounds().getWidth(), 300);
    EXPECT_EQ (first->hoverPanel->picture->getBounds(), juce::Rectangle<int> (0, 22, 300, 278));
    EXPECT_EQ (first->hoverPanel->nameLabel->getText(), first->nameLabel->getText());
    EXPECT_EQ (first->hoverPanel->picture->getImage().getPixelAt (20, 20), first->getNormalImage().getPixelAt (20, 20));

    // A hundred hovers leave at most the current box behind, and none once the mouse is gone.
    for (int round = 0; round < 100; ++round)
    {
        auto* thumb = list.thumbnails[(size_t) (round % list.thumbnails.size())];
        window.sendMouse (window.centreOf (*thumb), {});
        EXPECT_LE (countHoverBoxes (container), 1);
    }

    window.sendMouse (window.documentPoint (100, 100), {});
    EXPECT_EQ (countHoverBoxes (container), 0);
    EXPECT_EQ (PresetImageListButton::getOpenHoverBox(), nullptr);

    // A rebuild while a panel shows takes the box with the thumbnail.
    window.sendMouse (window.centreOf (*list.thumbnails[3]), {});
    ASSERT_EQ (countHoverBoxes (container), 1);
    list.rebuild();
    EXPECT_EQ (countHoverBoxes (container), 0);
}

TEST (PresetManager, GroupBarWithTwoGroups)
{
    PresetStripWindow window ([] (TestPresetApp& app)
                              {
                                  effectsSetUp (2) (app);
                                  app.groupNames = { "Paper", "Light" }; });
    auto& strip = *window.strip;
    ASSERT_NE (strip.groupSegmentBar, nullptr);
    EXPECT_EQ (strip.insideComponent->getY(), 30);
    EXPECT_EQ (strip.groupSegmentBar->segmentWidth, 101);
    EXPECT_EQ (strip.downArrowButton->getY(), 0);

    // The group tabs' labels are reversed: black on the selected tab.
    const auto& tabs = strip.groupSegmentBar->getSegments();
    EXPECT_EQ (tabs[0]->getChildComponent (0)->findColour (juce::Label::textColourId), juce::Colours::black);
    window.clickWithPointer (window.centreOf (*tabs[1]));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! window.testApp->selectedGroups.empty(); }));
    EXPECT_EQ (window.testApp->selectedGroups[0], 1);
}

// The framework's settings panel: the stored image quality, Done, Escape and the preset
// rebuild.

#include "extras/dialogs/SxPreferenceController.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "widgets/imagelists/ImageListButton.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/segments/SxLabelSegmentController.h"

#include <gtest/gtest.h>

namespace
{
// Notes the name of the component that caused each close, so a test can tell Done from the rebuild
// button. A null component is listed as "none".
struct CloseRecorder : SxControlChangedCallback
{
    void controlChanged (juce::Component* c) override { closedBy.add (c != nullptr ? c->getName() : "none"); }
    juce::StringArray closedBy;
};

constexpr const char* qualityKey = "sxPreferenceControllerImageQuality";

/** The panel as an owner shows it: sized, added, built. */
SxPreferenceController* openPanel (GenericAppComponent& app, CloseRecorder& recorder)
{
    // The caller owns the returned panel, and the tests put it into a unique_ptr at once.
    auto* panel = new SxPreferenceController();
    // The bounds are set before buildPanel, because the controls are laid out from the panel's
    // size.
    panel->setBounds (100, 80, 300, 200);
    app.addAndMakeVisible (panel);
    panel->buildPanel();
    // The panel keeps only a pointer, so the recorder has to outlive it.
    panel->closeListener = &recorder;
    return panel;
}
} // namespace

TEST (PreferenceController, NoKeyShowsHighAndChoosingLowStoresZeroAtOnce)
{
    KitTestWindow window (900, 600);
    auto* settings = window.app->getUserSettings();
    settings->removeValue (qualityKey);
    CloseRecorder recorder;
    // Declared after the window and the recorder, so the panel is destroyed before both.
    std::unique_ptr<SxPreferenceController> panel (openPanel (*window.app, recorder));

    // Without a stored value the last of the three segments, High, is chosen.
    EXPECT_EQ (panel->imageQuality, 2);
    EXPECT_EQ (panel->qualityControl->selectedIndex, 2);
    EXPECT_EQ (panel->qualityControl->getItemsText(), "Low,Medium,High");
    // The panel is 300 wide with a margin of 10 on both sides, which leaves 280. The rebuild
    // button starts 10 below the segments, at 35 + 50 + 10 = 95.
    EXPECT_EQ (panel->qualityControl->getBounds(), juce::Rectangle<int> (10, 35, 280, 50));
    EXPECT_EQ (panel->rebuildButton->getBounds(), juce::Rectangle<int> (10, 95, 280, 31));
    // Centred: 300 / 2 - 97 / 2 = 101.5, whose whole-pixel container starts at 101.
    EXPECT_EQ (panel->closeButton->getBounds(), juce::Rectangle<int> (101, 200 - 31 - 20, 97, 31));
    EXPECT_EQ (panel->panel->getName(), "preferenceControllerPanelComponent");
    EXPECT_EQ (panel->panel->title, "Settings");

    // A click on the first segment writes 0 before anything closes.
    auto& bar = *panel->qualityControl->segmentController;
    ASSERT_EQ (bar.segmentButtons.size(), 3u);
    auto* low = bar.segmentButtons[0];
    window.clickWithPointer (window.positionOf (*low, { low->getWidth() / 2, low->getHeight() / 2 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return panel->imageQuality == 0; }));
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ (settings->getIntValue (qualityKey, -1), 0);
    EXPECT_TRUE (recorder.closedBy.isEmpty());

    // A stored value is shown by the next panel.
    CloseRecorder other;
    // The first panel is still open, so the value can only have come through the settings.
    std::unique_ptr<SxPreferenceController> again (openPanel (*window.app, other));
    EXPECT_EQ (again->qualityControl->selectedIndex, 0);
}

TEST (PreferenceController, EscapeActsAsDoneAndRebuildClosesAfterThePresetsAreRebuilt)
{
    auto* app = new RecordingAppComponent();
    KitTestWindow window (900, 600, app);
    app->getUserSettings()->removeValue (qualityKey);
    CloseRecorder recorder;

    {
        std::unique_ptr<SxPreferenceController> panel (openPanel (*app, recorder));
        pressKeyInto (window, *panel, juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_EQ (recorder.closedBy, juce::StringArray ("sxPreferenceControllerCloseButton"));
        // Nothing was chosen in this panel, yet closing writes the quality shown. The key was
        // removed at the start, so 2 is the default.
        EXPECT_EQ (app->getUserSettings()->getIntValue (qualityKey, -1), 2); // stored on close
        // Other keys are reported as not handled, so they can travel on to the parent.
        EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
        EXPECT_EQ (app->presetsRebuilt, 0);
    }

    recorder.closedBy.clear();
    std::unique_ptr<SxPreferenceController> panel (openPanel (*app, recorder));
    juce::StringArray order;
    // Notes how many closes had been reported when the rebuild ran. A count of 0 shows that the
    // rebuild came first.
    app->onRebuild = [&]
    { order.add ("rebuilt, closed " + juce::String (recorder.closedBy.size())); };

    // The middle of the 280 x 31 button, in its own coordinates.
    window.clickWithPointer (window.positionOf (*panel->rebuildButton, { 140, 15 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! recorder.closedBy.isEmpty(); }));
    EXPECT_EQ (app->presetsRebuilt, 1);
    EXPECT_EQ (order, juce::StringArray ("rebuilt, closed 0"));
    EXPECT_EQ (recorder.closedBy, juce::StringArray ("rebuildButton"));

    // Done closes without rebuilding.
    recorder.closedBy.clear();
    // The recorder does not delete the panel, so the same one can be closed a second time through
    // Done.
    window.clickWithPointer (window.positionOf (*panel->closeButton, { 48, 15 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! recorder.closedBy.isEmpty(); }));
    EXPECT_EQ (recorder.closedBy, juce::StringArray ("sxPreferenceControllerCloseButton"));
    EXPECT_EQ (app->presetsRebuilt, 1);
}

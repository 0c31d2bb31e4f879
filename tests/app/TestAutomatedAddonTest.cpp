// The automated action driver (test tooling) on the real application component: its
// queue, its skips and waits, and its random mode on a seeded generator.

#include "app/automation/TestAutomatedAddon.h"

#include "effects/layers/SxLayerManager.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

namespace
{
struct DriverTest : ::testing::Test
{
    DriverTest()
    {
        window.loadPhoto();
        driver.actionLabel = &status;
        driver.countLabel = &count;
    }

    // The steps' clicks are posted: they are left undelivered (the tests check the
    // driver's own bookkeeping) and go with the window.

    KitTestWindow window;
    juce::Label status, count;
    TestAutomatedAddon driver { *window.app };
};

/** A driver whose list holds only codes without a step. */
struct NoStepDriver : TestAutomatedAddon
{
    using TestAutomatedAddon::TestAutomatedAddon;
    std::vector<int> buildActionList() override { return { 10, 99 }; }
};
} // namespace

TEST_F (DriverTest, TheQueueRunsThreeThenSevenLayerStepsThenALoadAndRefills)
{
    EXPECT_EQ (driver.buildActionList(), (std::vector<int> { 3, 4, 4, 4, 4, 4, 4, 4, 1 }));

    driver.tick();
    EXPECT_EQ (status.getText(), "Randomized Global");
    EXPECT_EQ (driver.actionQueue.size(), 8u);
    EXPECT_EQ (count.getText(), "Testing Action Count : 1");

    for (int i = 0; i < 8; ++i)
        driver.tick();

    EXPECT_EQ (status.getText(), "Image Load");
    EXPECT_TRUE (driver.actionQueue.empty());

    driver.tick(); // the tenth builds the list again
    EXPECT_EQ (driver.actionQueue.size(), 8u);
    EXPECT_EQ (driver.actionCount, 10);
}

TEST_F (DriverTest, WaitTicksCountDownAndBusyOrPausedChangeNothing)
{
    driver.waitTicks = 3;

    for (int i = 0; i < 3; ++i)
        driver.tick();

    EXPECT_EQ (driver.waitTicks, 0);
    EXPECT_EQ (driver.actionCount, 0);
    driver.tick();
    EXPECT_EQ (count.getText(), "Testing Action Count : 1");

    driver.waitTicks = 2;
    window.app->renderBusy = true;
    driver.tick();
    window.app->renderBusy = false;
    driver.paused = true;
    driver.tick();
    EXPECT_EQ (driver.waitTicks, 2);
    EXPECT_EQ (driver.actionCount, 1);
}

TEST_F (DriverTest, TheCropFollowUpIsNotCountedAndClicksNothingWithoutAPanel)
{
    driver.cropPending = true;
    driver.tick();
    EXPECT_FALSE (driver.cropPending);
    EXPECT_EQ (driver.actionCount, 0);
    EXPECT_TRUE (driver.actionQueue.empty());
}

TEST_F (DriverTest, SkipTextsForTheBaseLayerAloneAndNoPresets)
{
    auto* manager = window.app->getLayerManager();
    ASSERT_NE (manager, nullptr);

    // Only the base layer: nothing to randomize.
    while (manager->getNumLayers() > 1)
    {
        auto* top = manager->getLayer (manager->getNumLayers() - 1);
        manager->deleteLayer (top);
    }

    driver.performAction (4);
    EXPECT_EQ (status.getText(), "Randomize Local Skipped (no layers)");

    driver.performAction (2);
    EXPECT_EQ (status.getText(), "Clicking Preset Skipped (no presets)");
}

TEST_F (DriverTest, CodesWithoutAStepAreOnlyCounted)
{
    NoStepDriver quiet (*window.app);
    quiet.actionLabel = &status;
    quiet.countLabel = &count;
    status.setText ("before", juce::dontSendNotification);

    quiet.tick();
    quiet.tick();
    EXPECT_EQ (status.getText(), "before");
    EXPECT_EQ (quiet.actionCount, 2);
}

TEST_F (DriverTest, RandomModeSavesAboutHalfTheTimeOnASeededGenerator)
{
    auto* manager = window.app->getLayerManager();
    ASSERT_NE (manager, nullptr);
    manager->deselectLayers (nullptr, true);
    ASSERT_EQ (manager->getSelectedLayer(), nullptr); // slider moves then do nothing

    driver.randomMode = true;
    driver.random.setSeed (1234);
    juce::Random reference (1234);
    int saves = 0;

    for (int i = 0; i < 200; ++i)
    {
        status.setText ({}, juce::dontSendNotification);
        driver.tick();
        const bool save = (int) (reference.nextFloat() * 100.0f) <= 49;
        EXPECT_EQ (status.getText() == "Image Save Hires", save) << i;
        saves += save ? 1 : 0;
    }

    EXPECT_EQ (driver.actionCount, 200);
    EXPECT_GT (saves, 70);
    EXPECT_LT (saves, 130);
}

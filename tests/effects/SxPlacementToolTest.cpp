// The placement tool on the application's picture view: a 200 x 150 picture shown at zoom 2
// with its origin at view (10, 10), driven by mouse and key events through the window.

#include "effects/tools/SxPlacementTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float zoom = 2.0f, offset = 10.0f;
const auto blue = packedPixel (255, 0, 0, 255);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier), shift (juce::ModifierKeys::shiftModifier);

/** The client: owns the items and records what the tool reports. */
struct Client : SxPlacementToolCallback
{
    std::vector<SxPlacement*> getPlacements (SxPlacementTool*) override
    {
        std::vector<SxPlacement*> list;

        for (auto& item : items)
            list.push_back (item.get());

        return list;
    }

    void placementChanged (SxPlacementTool* t, SxPlacement* item, const SxPlacement& previous, bool finished) override
    {
        changes.push_back ({ *item, previous, finished, item == &t->groupBox });

        if (finished)
            lastFinishMs = juce::Time::getMillisecondCounterHiRes();
    }

    void selectionChanged (SxPlacementTool*, SxPlacement* item) override { selections.push_back (item); }

    void deleteRequested (SxPlacementTool*) override
    {
        ++deletes;

        if (deleteSelected)
            items.erase (std::remove_if (items.begin(), items.end(), [] (const auto& p)
                                         { return p->isSelected; }),
                         items.end());
    }

    void editRequested (SxPlacementTool*, SxPlacement*) override { requests += "edit "; }
    void closeRequested (SxPlacementTool*, SxPlacement* item) override { requests += item != nullptr ? "close " : "closeGroup "; }
    void duplicateRequested (SxPlacementTool*, SxPlacement*) override { requests += "duplicate "; }

    struct Change
    {
        SxPlacement item, previous;
        bool finished, isGroupBox;
    };

    std::vector<std::unique_ptr<SxPlacement>> items;
    std::vector<Change> changes;
    std::vector<SxPlacement*> selections;
    juce::String requests;
    int deletes = 0;
    bool deleteSelected = false;
    double lastFinishMs = 0.0;

    int finishedChanges() const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [] (const Change& c)
                                    { return c.finished; });
    }
};

struct CountingWatcher : SxPlacementToolWatcher
{
    bool itemMoved (SxPlacement*, const SxPlacement&) override
    {
        ++moves;
        return stopChain;
    }
    bool itemResized (SxPlacement*, const SxPlacement&) override
    {
        ++resizes;
        return stopChain;
    }
    bool groupMoved (const std::vector<SxPlacement*>& items, const std::vector<SxPlacement>&, const SxPlacement&, const SxPlacement&) override
    {
        groupItems = (int) items.size();
        return stopChain;
    }

    int moves = 0, resizes = 0, groupItems = 0;
    bool stopChain = false;
};

class PlacementToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<DocumentTestWindow> (200, 150, blue, zoom, offset, offset);
        const juce::Image icon (juce::Image::ARGB, 48, 48, true);
        tool = std::make_unique<SxPlacementTool> ("placementTool", icon, icon, icon);
        tool->callback = &client;
        window->app->setCurrentTool (tool.get());
    }

    void TearDown() override
    {
        window->app->setCurrentTool ((SxTool*) nullptr);
        tool.reset();
        window.reset();
    }

    SxPlacement& add (float cx, float cy, float w, float h, bool selected)
    {
        client.items.push_back (std::make_unique<SxPlacement> (SxStrokePoint { cx, cy, 1.0f }, SxStrokePoint { w, h, 1.0f }, 0.0));
        client.items.back()->isSelected = selected;
        return *client.items.back();
    }

    /** Window position of a view point. */
    juce::Point<float> view (float x, float y) { return window->atView (x, y); }

    juce::Point<float> image (float x, float y) { return window->at (x, y); }

    std::unique_ptr<DocumentTestWindow> window;
    std::unique_ptr<SxPlacementTool> tool;
    Client client;
};

} // namespace

//==============================================================================
TEST_F (PlacementToolTest, APressChoosesTheNearestHandleInTheToolsOrder)
{
    // A narrow item: 40 x 80 view pixels centred at view (210, 160). With all three buttons
    // shown the close button sits 24 pixels right of the top edge's midpoint (234, 120), the
    // edit button 24 left of it (186, 120), the duplicate button 24 below it (210, 144).
    add (100.0f, 75.0f, 20.0f, 40.0f, true);
    tool->showCloseButton = tool->showEditButton = tool->showCloneButton = true;

    const struct
    {
        float x, y;
        int mode;
        const char* request;
    } cases[] = {
        { 214, 158, SxPlacementTool::modeMove, "" }, // the centre
        { 236, 120, SxPlacementTool::modeCloseButton, "close " }, // close within 7.5 beats the top-right corner
        { 226, 120, 2, "" }, // 8 from close: the top-right corner
        { 242, 108, SxPlacementTool::modeCloseButton, "close " }, // close within 15, no handle near
        { 202, 140, SxPlacementTool::modeDuplicateButton, "duplicate " },
        { 172, 120, SxPlacementTool::modeEditButton, "edit " }, // 18 from the top-left corner
        { 190, 165, SxPlacementTool::modeEdgeLeft, "" },
        { 230, 158, SxPlacementTool::modeEdgeRight, "" },
        { 210, 118, SxPlacementTool::modeEdgeTop, "" },
        { 212, 202, SxPlacementTool::modeEdgeBottom, "" },
        { 200, 185, SxPlacementTool::modeMove, "" }, // inside, away from every handle
        { 300, 250, SxPlacementTool::modeIdle, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        client.requests = {};
        window->waitPastDoubleClick();
        window->mouse (view (c.x, c.y), juce::ModifierKeys::leftButtonModifier);
        EXPECT_EQ (tool->dragMode, c.mode);
        window->mouse (view (c.x, c.y), {});
        EXPECT_EQ (client.requests, juce::String (c.request));
        EXPECT_EQ (tool->dragMode, SxPlacementTool::modeIdle);
    }

    EXPECT_TRUE (client.changes.empty()); // presses and releases without a move report nothing
    expectPlacement (*client.items[0], 100.0f, 75.0f, 20.0f, 40.0f, 0.0);
}

TEST_F (PlacementToolTest, DraggingMovesReportsEachStepAndOnceFinishedThenRendersAsynchronously)
{
    auto& item = add (100.0f, 75.0f, 60.0f, 40.0f, true);
    CountingWatcher first, second;
    tool->addWatcher (&first);
    tool->addWatcher (&second);
    EXPECT_EQ (first.owner, tool.get());

    window->app->renderPending = false;
    window->gesture (view (220, 160), { view (230, 165), view (240, 170) });

    expectPlacement (item, 110.0f, 80.0f, 60.0f, 40.0f, 0.0); // the grab point keeps its offset
    ASSERT_EQ (client.changes.size(), 3u);
    EXPECT_FALSE (client.changes[0].finished);
    EXPECT_FALSE (client.changes[1].finished);
    EXPECT_TRUE (client.changes[2].finished);
    expectPlacement (client.changes[2].previous, 100.0f, 75.0f, 60.0f, 40.0f, 0.0);
    expectPlacement (client.changes[1].previous, 105.0f, 77.5f, 60.0f, 40.0f, 0.0);
    EXPECT_EQ (first.moves, 2);
    EXPECT_EQ (second.moves, 2);

    // Renders are requests for the worker, covering the moved item.
    EXPECT_TRUE (window->app->renderPending);
    EXPECT_LE (window->app->pendingRenderArea.left, 70.0f);
    EXPECT_GE (window->app->pendingRenderArea.right, 144.0f);

    // A watcher that answers true ends the chain.
    first.stopChain = true;
    window->gesture (view (240, 170), { view (250, 170) });
    EXPECT_EQ (first.moves, 3);
    EXPECT_EQ (second.moves, 2);

    // A press and release in place reports nothing.
    const auto before = client.changes.size();
    window->clickAt (view (250, 170));
    EXPECT_EQ (client.changes.size(), before);
}

TEST_F (PlacementToolTest, APressNearTheCentreOfASmallItemMovesItRatherThanScaling)
{
    auto& item = add (100.0f, 75.0f, 10.0f, 10.0f, true); // 20 x 20 view pixels
    window->gesture (view (215, 165), { view (225, 165), view (235, 165) }); // 7 from the centre and from a corner
    expectPlacement (item, 110.0f, 75.0f, 10.0f, 10.0f, 0.0);
}

TEST_F (PlacementToolTest, CornersTurnAndScaleAboutTheCentreShiftOnlyTurnsAndShrinkingStopsAtThreeHandles)
{
    const double quarterTurn = juce::MathConstants<double>::halfPi;
    const struct
    {
        std::vector<juce::Point<float>> path; // picture points relative to the centre (100, 75)
        juce::ModifierKeys mods;
        float w, h;
        double orientation;
    } cases[] = {
        { { { 37.5f, 25.0f }, { 45.0f, 30.0f } }, {}, 90.0f, 60.0f, 0.0 },
        { { { 10.0f, 35.0f }, { -40.0f, 60.0f } }, shift, 60.0f, 40.0f, -quarterTurn }, // twice as far, not scaled
        // Shrinking along the diagonal: at zoom 2 the larger side stops at 3 * trunc (15 / 2) = 21,
        // so 60 x 40 goes to 24 x 16 (0.4) and no further.
        { { { 27, 18 }, { 24, 16 }, { 21, 14 }, { 18, 12 }, { 15, 10 }, { 12, 8 }, { 9, 6 }, { 6, 4 }, { 3, 2 } }, {}, 24.0f, 16.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        client.items.clear();
        auto& item = add (100.0f, 75.0f, 60.0f, 40.0f, true);
        std::vector<juce::Point<float>> steps;

        for (const auto& p : c.path)
            steps.push_back (image (100.0f + p.x, 75.0f + p.y));

        window->waitPastDoubleClick();
        const auto held = c.mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        window->mouse (image (130.0f, 95.0f), held); // the bottom-right corner
        EXPECT_EQ (tool->dragMode, 3);

        for (const auto& p : steps)
            window->mouse (p, held);

        window->mouse (steps.back(), c.mods);
        expectPlacement (item, 100.0f, 75.0f, c.w, c.h, c.orientation);
    }
}

TEST_F (PlacementToolTest, EdgesResizeFromTheOppositeEdgeAndKeepTheClientsMinimum)
{
    auto& item = add (100.0f, 75.0f, 60.0f, 40.0f, true);
    window->gesture (image (130.0f, 75.0f), { image (140.0f, 75.0f), image (150.0f, 75.0f) });
    expectPlacement (item, 110.0f, 75.0f, 80.0f, 40.0f, 0.0);

    // Dragged past the left edge: the client's minimum of 50 holds, the left edge stays at 70.
    window->gesture (image (150.0f, 75.0f), { image (100.0f, 75.0f), image (80.0f, 75.0f) });
    expectPlacement (item, 95.0f, 75.0f, 50.0f, 40.0f, 0.0);
}

TEST_F (PlacementToolTest, AnItemWithoutHeightIsHandledWithoutDividingByIt)
{
    auto& item = add (100.0f, 75.0f, 60.0f, 0.0f, true);
    tool->showCloseButton = true;
    window->gesture (image (130.0f, 75.0f), { image (137.5f, 75.0f), image (145.0f, 75.0f) }); // the top-right corner
    expectPlacement (item, 100.0f, 75.0f, 90.0f, 0.0f, 0.0);
    window->snapshot(); // outline and close button drawn from a flat item

    window->gesture (image (145.0f, 75.0f), { image (100.0f, 75.0f) }); // dragged onto the centre
    EXPECT_TRUE (std::isfinite (item.size.x) && std::isfinite (item.size.y) && std::isfinite ((float) item.orientation));
}

TEST_F (PlacementToolTest, ClicksSelectCtrlClicksAddAndRemoveAndCycleSelectBringsTheLastItemBack)
{
    auto& a = add (60.0f, 75.0f, 40.0f, 40.0f, false);
    auto& b = add (140.0f, 75.0f, 40.0f, 40.0f, false);

    window->clickAt (image (140.0f, 80.0f));
    EXPECT_TRUE (b.isSelected);
    EXPECT_FALSE (a.isSelected);
    ASSERT_EQ (client.selections.size(), 1u);
    EXPECT_EQ (client.selections[0], &b);
    expectPlacement (b, 140.0f, 75.0f, 40.0f, 40.0f, 0.0); // selecting does not move it

    window->clickAt (image (60.0f, 80.0f), ctrl);
    EXPECT_TRUE (a.isSelected && b.isSelected);
    window->clickAt (image (140.0f, 80.0f), ctrl);
    EXPECT_TRUE (a.isSelected);
    EXPECT_FALSE (b.isSelected);

    window->clickAt (image (100.0f, 140.0f)); // empty picture, cycleSelect off: nothing changes
    EXPECT_TRUE (a.isSelected);
    window->clickAt (image (60.0f, 80.0f)); // grabs A: the item a click on empty picture brings back

    tool->cycleSelect = true;
    window->clickAt (image (100.0f, 140.0f));
    EXPECT_FALSE (a.isSelected || b.isSelected);
    EXPECT_EQ (client.selections.back(), nullptr);
    window->clickAt (image (100.0f, 140.0f));
    EXPECT_TRUE (a.isSelected);
    EXPECT_FALSE (b.isSelected);
}

TEST_F (PlacementToolTest, ASelectionMovesAndScalesAsOneGroup)
{
    auto& a = add (60.0f, 75.0f, 40.0f, 40.0f, true);
    auto& b = add (140.0f, 75.0f, 40.0f, 40.0f, true);
    CountingWatcher watcher;
    tool->addWatcher (&watcher);
    tool->setSelected (true); // the group box follows the selection

    // The integer boxes (40, 55, 79, 94) and (120, 55, 159, 94) give a 120 x 40 group at (99.5, 74.5).
    expectPlacement (tool->groupBox, 99.5f, 74.5f, 120.0f, 40.0f, 0.0);

    window->gesture (image (100.0f, 60.0f), { image (105.0f, 62.0f), image (110.0f, 65.0f) });
    expectPlacement (a, 70.0f, 80.0f, 40.0f, 40.0f, 0.0);
    expectPlacement (b, 150.0f, 80.0f, 40.0f, 40.0f, 0.0);
    EXPECT_EQ (watcher.groupItems, 2);
    ASSERT_FALSE (client.changes.empty());
    EXPECT_TRUE (client.changes.back().finished);
    EXPECT_TRUE (client.changes.back().isGroupBox);
    expectPlacement (client.changes.back().previous, 99.5f, 74.5f, 120.0f, 40.0f, 0.0);

    // The bottom-right group corner dragged to twice its distance doubles the group about
    // its centre (109.5, 79.5); the items keep their places inside it.
    window->gesture (image (169.5f, 99.5f), { image (199.5f, 109.5f), image (229.5f, 119.5f) });
    expectPlacement (tool->groupBox, 109.5f, 79.5f, 240.0f, 80.0f, 0.0);
    expectPlacement (a, 30.5f, 80.5f, 80.0f, 80.0f, 0.0);
    expectPlacement (b, 190.5f, 80.5f, 80.0f, 80.0f, 0.0);
}

TEST_F (PlacementToolTest, TheSelectionRectangleAndCtrlASelectEveryItemTheyReach)
{
    auto& a = add (60.0f, 75.0f, 40.0f, 40.0f, false);
    auto& b = add (140.0f, 75.0f, 40.0f, 40.0f, false);
    add (180.0f, 130.0f, 20.0f, 20.0f, false);

    tool->marqueeSelect = true;
    window->waitPastDoubleClick();
    window->mouse (image (5.0f, 5.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (tool->dragMode, SxPlacementTool::modeMarquee);
    window->mouse (image (100.0f, 60.0f), juce::ModifierKeys::leftButtonModifier);
    window->mouse (image (150.0f, 100.0f), juce::ModifierKeys::leftButtonModifier);
    window->mouse (image (150.0f, 100.0f), {});
    EXPECT_TRUE (a.isSelected && b.isSelected);
    EXPECT_FALSE (client.items[2]->isSelected);
    EXPECT_EQ (client.selections.back(), nullptr);

    // Ctrl+A: the group box centre of the whole selection uses (right - 1 + left) / 2.
    window->typeKey (juce::KeyPress ('a', ctrl, 'a'));
    EXPECT_TRUE (client.items[2]->isSelected);
    expectPlacement (tool->groupBox, 114.0f, 96.5f, 150.0f, 85.0f, 0.0); // boxes (40, 55) to (189, 139)

    client.items.clear();
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress ('a', ctrl, 'a'))); // nothing to select: not consumed
}

TEST_F (PlacementToolTest, ArrowKeysNudgeOnePixelTwentyTimesThenFiveAndFinishOneSecondAfterTheRelease)
{
    auto& item = add (100.0f, 75.0f, 60.0f, 40.0f, true);
    for (int i = 0; i < 25; ++i) // held down: the key repeats
        window->holdKey (juce::KeyPress (juce::KeyPress::rightKey));

    EXPECT_NEAR (item.center.x, 145.0f, 0.001f); // 20 x 1 + 5 x 5
    EXPECT_EQ ((int) client.changes.size(), 25);

    // The key stays down through another key's release and a pause longer than the second,
    // as between two repeats whose render is slow: the nudge goes on.
    window->releaseOtherKey();
    pumpMessages (1500);
    EXPECT_EQ (client.finishedChanges(), 0);
    EXPECT_TRUE (tool->nudging);

    // The nudge ends a second after the release, never sooner, however slow the run.
    const auto beforeRelease = juce::Time::getMillisecondCounterHiRes();
    window->releaseKey();
    ASSERT_TRUE (pumpUntil ([this]
                            { return client.finishedChanges() > 0; }));
    EXPECT_GE (client.lastFinishMs - beforeRelease, 990.0);
    EXPECT_EQ (client.finishedChanges(), 1);
    expectPlacement (client.changes.back().previous, 100.0f, 75.0f, 60.0f, 40.0f, 0.0);
    expectPlacement (client.changes.back().item, 145.0f, 75.0f, 60.0f, 40.0f, 0.0);

    // A new press nudges by 1 pixel again. Should its release never arrive (the application
    // keeps key changes for the selected layer while a render runs), the nudge ends once
    // the key is up.
    window->holdKey (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_NEAR (item.center.y, 74.0f, 0.001f);
    window->releaseKeyUnheard();
    ASSERT_TRUE (pumpUntil ([this]
                            { return client.finishedChanges() == 2; }));
    EXPECT_FALSE (tool->nudging);
    expectPlacement (client.changes.back().previous, 145.0f, 75.0f, 60.0f, 40.0f, 0.0);
    expectPlacement (client.changes.back().item, 145.0f, 74.0f, 60.0f, 40.0f, 0.0);
}

TEST_F (PlacementToolTest, DeleteAndBackspaceAskTheClientAndANudgedItemItDeletedIsNeverTouched)
{
    add (100.0f, 75.0f, 60.0f, 40.0f, true);
    window->typeKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (client.deletes, 1);

    window->typeKey (juce::KeyPress (juce::KeyPress::leftKey));
    client.deleteSelected = true;
    window->typeKey (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (client.deletes, 2);
    EXPECT_TRUE (client.items.empty());

    pumpMessages (1300); // the end of the nudge finds its item gone
    EXPECT_EQ (client.finishedChanges(), 0);
}

TEST_F (PlacementToolTest, TheSelectedItemIsOutlinedWithHandlesAndButtons)
{
    add (100.0f, 75.0f, 60.0f, 40.0f, true); // view corners (150, 120) and (270, 200)
    add (40.0f, 40.0f, 30.0f, 30.0f, false);
    pumpMessages();
    auto shot = window->snapshot();

    EXPECT_EQ (shot.getPixelAt (150, 120), juce::Colours::white); // corner disc
    EXPECT_EQ (shot.getPixelAt (210, 160), juce::Colours::white); // centre disc
    EXPECT_EQ (shot.getPixelAt (270, 160), juce::Colours::white); // right edge disc
    EXPECT_EQ (shot.getPixelAt (156, 146), juce::Colour (0, 0, 255)); // inside: the picture
    EXPECT_EQ (shot.getPixelAt (60, 90), juce::Colour (0, 0, 255)); // the unselected item's edge: no outline

    const auto closeSpot = juce::Point<int> (210, 96); // 24 above the top edge's midpoint
    const auto withoutButton = shot.getPixelAt (closeSpot.x, closeSpot.y);
    tool->showCloseButton = true;
    window->view().repaint();
    shot = window->snapshot();
    EXPECT_NE (shot.getPixelAt (closeSpot.x, closeSpot.y), withoutButton);

    tool->showEditButton = tool->showCloneButton = true;
    tool->hoverOutline = true;
    window->view().repaint();
    const auto wide = window->app->createComponentSnapshot (window->app->getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile ("placement-tool.png"));
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (wide, out));
}

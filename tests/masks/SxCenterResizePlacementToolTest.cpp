// The centre-resize placement tool in the application window: a 300 x 200 picture at zoom 2
// with its origin at view (10, 10), so image (x, y) is view (10 + 2x, 10 + 2y).

#include "masks/tools/SxCenterResizePlacementTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/effects/ToolTestSupport.h"
#include "tests/masks/MaskToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Held during a corner drag, this keeps the orientation at 0 while the size may still change.
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

// Owns the placements and keeps a copy of each report, so a test can compare values after the live
// item has moved on or been destroyed.
struct Client : SxPlacementToolCallback
{
    // The list is built anew from the owned items on each call, so an erased or replaced item is
    // absent from the next answer. Its order matters: selecting the tool makes the first entry
    // current.
    std::vector<SxPlacement*> getPlacements (SxPlacementTool*) override
    {
        std::vector<SxPlacement*> list;

        for (auto& item : items)
            list.push_back (item.get());

        return list;
    }

    void placementChanged (SxPlacementTool*, SxPlacement* item, const SxPlacement& previous, bool finished) override
    {
        changes.push_back ({ *item, previous, finished });
    }

    // Erasing destroys the selected placements at once, so a pointer or reference to one of them
    // dangles when this returns.
    void deleteRequested (SxPlacementTool*) override
    {
        ++deletes;
        items.erase (std::remove_if (items.begin(), items.end(), [] (const auto& p) { return p->isSelected; }), items.end());
    }

    struct Change
    {
        SxPlacement item, previous;
        bool finished;
    };

    // Counts only the closing reports. Reports sent during a drag, which need reportWhileDragging,
    // have the flag false.
    int finished() const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [] (const Change& c) { return c.finished; });
    }

    std::vector<std::unique_ptr<SxPlacement>> items;
    std::vector<Change> changes;
    int deletes = 0;
};

class CenterResizeTest : public ToolWindowTest<SxCenterResizePlacementTool>
{
protected:
    void SetUp() override
    {
        open (packedPixel (255, 80, 80, 160), std::make_unique<SxCenterResizePlacementTool> ("placementTool", juce::Image(), juce::Image(), juce::Image()), false);
        tool->callback = &client;
    }

    // Takes the centre and size in image pixels, with orientation 0. The corners are derived data,
    // so they are refreshed by hand. The returned reference survives later additions, because the
    // vector holds pointers, but not a clear, an erase or a replacement of the item.
    SxPlacement& add (float cx, float cy, float w, float h, bool selected)
    {
        client.items.push_back (std::make_unique<SxPlacement> (SxStrokePoint { cx, cy, 1.0f }, SxStrokePoint { w, h, 1.0f }, 0.0));
        client.items.back()->isSelected = selected;
        client.items.back()->updateCorners();
        return *client.items.back();
    }

    // Call this after adding the items when a test needs one of them current from the start, since
    // selecting the tool picks from the list as it is then.
    void makeCurrent() { window->app->setCurrentTool (tool.get()); }

    Client client;
};
} // namespace

TEST_F (CenterResizeTest, SelectingMakesTheFirstItemCurrentAndAPressChoosesScaleOrMove)
{
    // The first item starts unselected and the second selected, so the checks show that selecting
    // the tool moves the selection instead of keeping it.
    auto& item = add (100.0f, 75.0f, 60.0f, 40.0f, false);
    add (220.0f, 150.0f, 40.0f, 40.0f, true);
    makeCurrent();
    EXPECT_EQ (tool->getCurrent(), &item);
    EXPECT_TRUE (item.isSelected);
    EXPECT_FALSE (client.items[1]->isSelected);

    // Corners at view (150, 120), (150, 200), (270, 120), (270, 200).
    const struct
    {
        float x, y;
        int mode;
    } cases[] = {
        { 256, 200, SxCenterResizePlacementTool::scaleDrag }, // 14 from a corner
        { 261, 188, SxCenterResizePlacementTool::moveDrag }, // 15 from it, inside
        { 210, 160, SxCenterResizePlacementTool::moveDrag },
        { 600, 400, SxCenterResizePlacementTool::noDrag },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // Presses that follow each other too quickly could count as a double click, so each case
        // waits first.
        window->waitPastDoubleClick();
        window->mouse (view (c.x, c.y), juce::ModifierKeys::leftButtonModifier);
        // The mode is read while the button is still down, because a finished gesture leaves it at
        // noDrag.
        EXPECT_EQ (tool->resizeMode, c.mode);
        window->mouse (view (c.x, c.y), {});
    }

    EXPECT_TRUE (item.isSelected); // an empty press keeps the selection
    EXPECT_EQ (client.finished(), 3); // each release after a grab reports once

    tool->deselectOnEmptyPress = true;
    window->clickAt (view (600, 400));
    EXPECT_FALSE (item.isSelected);
    EXPECT_EQ (tool->getCurrent(), nullptr);

    // A press on an item selects it; the drag moves nothing until the next press.
    window->gesture (view (450, 310), { view (470, 330) });
    // The press was on the second item's centre, image (220, 150). The same drag of 20 view pixels
    // is then repeated, and at zoom 2 it moves the item by 10 image pixels.
    EXPECT_TRUE (client.items[1]->isSelected);
    EXPECT_EQ (tool->getCurrent(), client.items[1].get());
    expectPlacement (*client.items[1], 220.0f, 150.0f, 40.0f, 40.0f, 0.0);
    window->gesture (view (450, 310), { view (470, 330) });
    expectPlacement (*client.items[1], 230.0f, 160.0f, 40.0f, 40.0f, 0.0);
}


// The size follows the ratio of the pointer's distances from the centre. From the corner (30, 20)
// to (45, 30) the distance grows from 36.06 to 54.08, a ratio of 1.5, so 60 x 40 becomes 90 x 60.
TEST_F (CenterResizeTest, ACornerScalesAboutTheCentreAndTurnsWithThePointerDownToTheFloor)
{
    // Paths are picture points relative to the centre (100, 75); the press is on the corner
    // (130, 95), at the angle atan2 (30, 20) and 36.06 pixels from the centre.
    const float pressAngle = std::atan2 (30.0f, 20.0f);
    // The angles take x before y, as pressAngle does. Here 56.3 degrees minus -33.7 is 90, so the
    // expected orientation is minus a quarter turn.
    const float turned = 0.0f - (pressAngle - std::atan2 (-20.0f, 30.0f));

    const struct
    {
        std::vector<juce::Point<float>> path;
        juce::ModifierKeys mods;
        float w, h;
        double orientation;
    } cases[] = {
        { { { 45.0f, 30.0f } }, {}, 90.0f, 60.0f, 0.0 },
        { { { -20.0f, 30.0f } }, {}, 60.0f, 40.0f, (double) turned }, // a quarter turn, the same distance
        { { { -20.0f, 30.0f } }, shift, 60.0f, 40.0f, 0.0 },
        // At zoom 2 the floor is 3 x trunc (15 / 2) = 21: 60 halves to 30, 30 stays.
        { { { 15.0f, 10.0f } }, {}, 30.0f, 20.0f, 0.0 },
        { { { 15.0f, 10.0f }, { 7.5f, 5.0f } }, {}, 30.0f, 20.0f, 0.0 },
    };

    makeCurrent();

    for (const auto& c : cases)
    {
        // Every case needs a fresh item at 60 x 40 and orientation 0. It is added selected,
        // because a press on an unselected item would only select it.
        client.items.clear();
        auto& item = add (100.0f, 75.0f, 60.0f, 40.0f, true);
        std::vector<juce::Point<float>> steps;

        for (const auto& p : c.path)
            steps.push_back (view (10.0f + 2.0f * (100.0f + p.x), 10.0f + 2.0f * (75.0f + p.y)));

        window->waitPastDoubleClick();
        const auto mods = c.mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        window->mouse (view (270, 200), mods);

        for (const auto& p : steps)
            window->mouse (p, mods);

        // Leaving out the button flag makes this event the release, while a shift held in the case
        // stays down.
        window->mouse (steps.back(), c.mods);
        expectPlacement (item, 100.0f, 75.0f, c.w, c.h, c.orientation);
        ASSERT_FALSE (client.changes.empty());
        EXPECT_TRUE (client.changes.back().finished);
        // The previous placement is the one at the press, not at the last step: the case with two
        // steps also expects 60 x 40 here.
        expectPlacement (client.changes.back().previous, 100.0f, 75.0f, 60.0f, 40.0f, 0.0);
    }
}

TEST_F (CenterResizeTest, APressOnTheCentreOfATinyItemScalesFromTheNextStep)
{
    // The corners lie only about 5.7 view pixels from the centre, so a press on the centre still
    // grabs a corner. The distance at the press is then zero, and dividing by it would give no
    // finite size.
    auto& item = add (100.0f, 75.0f, 4.0f, 4.0f, true);
    makeCurrent();
    tool->reportWhileDragging = true;
    window->gesture (view (210, 160), { view (230, 160), view (250, 160) });
    EXPECT_EQ (tool->resizeMode, SxCenterResizePlacementTool::noDrag);
    // The first step is 10 image pixels from the centre and the second 20, so the ratio of 2 turns
    // 4 x 4 into 8 x 8. The orientation is compared with itself, so it is not tested here.
    expectPlacement (item, 100.0f, 75.0f, 8.0f, 8.0f, item.orientation); // the first step had no ratio
    // Two drag steps and the release make three reports. The first must still show the unchanged
    // size.
    ASSERT_EQ (client.changes.size(), 3u);
    EXPECT_FALSE (client.changes[0].finished);
    EXPECT_EQ (client.changes[0].item.size.x, 4.0f);
    EXPECT_TRUE (std::isfinite (client.changes[0].item.size.y));
}

TEST_F (CenterResizeTest, AMoveKeepsTheCentreOnThePicture)
{
    auto& item = add (20.0f, 75.0f, 20.0f, 20.0f, true);
    makeCurrent();
    // The press is on the centre and the steps are image x 5, -5 and 10. The item ends under the
    // pointer at 10, so a refused step leaves no lasting offset between the two.
    window->gesture (view (50, 160), { view (20, 160), view (0, 160), view (30, 160) });
    expectPlacement (item, 10.0f, 75.0f, 20.0f, 20.0f, 0.0); // -5 and -15 refused, then 10

    client.items.clear();
    auto& right = add (290.0f, 75.0f, 20.0f, 20.0f, true);
    // The item that was current has been destroyed, so the tool is selected again to take up the
    // new one.
    tool->setSelected (true);
    window->gesture (view (590, 160), { view (610, 160), view (630, 160) });
    expectPlacement (right, 300.0f, 75.0f, 20.0f, 20.0f, 0.0); // 300 is the last allowed x

    tool->keepCentreInside = false;
    // This press is on the centre at x 300. A drag of 40 view pixels adds 20, which takes the
    // centre past the picture's right edge.
    window->gesture (view (610, 160), { view (650, 160) });
    expectPlacement (right, 320.0f, 75.0f, 20.0f, 20.0f, 0.0);
}

TEST_F (CenterResizeTest, ArrowKeysNudgeOneThenFivePixelsAndReportOnce)
{
    auto& item = add (100.0f, 75.0f, 20.0f, 20.0f, true);
    makeCurrent();

    // The total of 45 comes from 20 steps of one pixel and then 5 steps of five.
    for (int i = 0; i < 25; ++i)
        window->holdKey (juce::KeyPress (juce::KeyPress::rightKey));

    expectPlacement (item, 145.0f, 75.0f, 20.0f, 20.0f, 0.0);
    EXPECT_TRUE (tool->nudging);
    EXPECT_TRUE (client.changes.empty());

    // The report waits for a timer after the key is released, so the test measures the delay from
    // here while it pumps messages.
    const double released = juce::Time::getMillisecondCounterHiRes();
    window->releaseKey();
    ASSERT_TRUE (pumpUntil ([&] { return client.finished() == 1; }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - released, 1400.0);
    expectPlacement (client.changes[0].previous, 100.0f, 75.0f, 20.0f, 20.0f, 0.0);
    expectPlacement (client.changes[0].item, 145.0f, 75.0f, 20.0f, 20.0f, 0.0);
    EXPECT_FALSE (tool->nudging);

    // A new sequence counts its steps afresh; Delete ends it with the item.
    window->holdKey (juce::KeyPress (juce::KeyPress::downKey));
    window->releaseKey();
    // One pixel, not five: the step count began again after the first sequence was reported.
    expectPlacement (item, 145.0f, 76.0f, 20.0f, 20.0f, 0.0);
    // The result is false although Delete does its work, so the return value does not tell whether
    // the key had an effect.
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (client.deletes, 1);
    // The placement is destroyed by now, so item must not be read below this point.
    EXPECT_TRUE (client.items.empty());
    EXPECT_TRUE (tool->isTimerRunning (SxPlacementTool::nudgeTimerId) == false); // no report will name the deleted item
    EXPECT_FALSE (tool->nudging);
    // Still one: the downward nudge that Delete cut short is never reported.
    EXPECT_EQ (client.finished(), 1);
    EXPECT_EQ (tool->getCurrent(), nullptr);
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
}

TEST_F (CenterResizeTest, AnItemGoneOrMovedInMemoryIsNeverFollowed)
{
    add (100.0f, 75.0f, 40.0f, 40.0f, true);
    makeCurrent();
    window->waitPastDoubleClick();
    window->mouse (view (210, 160), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (tool->resizeMode, SxCenterResizePlacementTool::moveDrag);

    // The owner replaces its item (a new address) during the drag.
    client.items[0] = std::make_unique<SxPlacement> (*client.items[0]);
    // The copy was allocated before the old item was freed, so its address surely differs. The
    // drag must then stop without a report, and the replacement must stay where it is although it
    // has equal values.
    window->mouse (view (230, 170), juce::ModifierKeys::leftButtonModifier);
    window->mouse (view (230, 170), {});
    expectPlacement (*client.items[0], 100.0f, 75.0f, 40.0f, 40.0f, 0.0);
    EXPECT_TRUE (client.changes.empty());
}

TEST_F (CenterResizeTest, TwoSelectedItemsWithGroupEditingUseThePlacementTool)
{
    add (60.0f, 60.0f, 40.0f, 40.0f, true);
    add (200.0f, 120.0f, 40.0f, 40.0f, true);
    window->app->setCurrentTool (tool.get());
    // The second item has to be selected after the tool, or only one would be selected and the
    // group case would not arise.
    client.items[1]->isSelected = true; // selecting the tool kept only the first

    // The press is on the first item's centre, image (60, 60), and the drag adds 10 image pixels
    // on both axes to both items.
    window->gesture (view (130, 130), { view (150, 150) });
    EXPECT_EQ (tool->resizeMode, SxCenterResizePlacementTool::noDrag);
    expectPlacement (*client.items[0], 70.0f, 70.0f, 40.0f, 40.0f, 0.0); // the group moved together
    expectPlacement (*client.items[1], 210.0f, 130.0f, 40.0f, 40.0f, 0.0);
}

// Converting between view and image with a zoom of zero or infinity can produce infinities or NaN,
// which must not reach the item. Both zooms use the same item, so a bad value from the first pass
// would still show in the second.
TEST (CenterResizeZoom, AViewWithoutAUsableZoomBreaksNothing)
{
    TestDocument view (400, 300, { 200, 100 });
    Client client;
    client.items.push_back (std::make_unique<SxPlacement> (SxStrokePoint { 50.0f, 50.0f, 1.0f }, SxStrokePoint { 20.0f, 20.0f, 1.0f }, 0.0));
    client.items[0]->isSelected = true;
    SxCenterResizePlacementTool tool ("placementTool", {}, {}, {});
    tool.callback = &client;
    tool.document = &view;
    tool.setSelected (true);

    for (const float zoom : { 0.0f, std::numeric_limits<float>::infinity() })
    {
        view.zoom = zoom;
        const juce::Point<float> p { 50, 50 };
        // The document's touch list is brought up to date before each handler runs, and it is
        // emptied before the release because no pointer is down by then.
        view.setTouches ({ pointerEvent (view, p, p) });
        tool.mouseDown (view.touch (0));
        view.replaceTouch (0, pointerEvent (view, { 60, 60 }, p));
        tool.mouseDrag (view.touch (0));
        view.activeEvents.clear();
        tool.mouseUp (pointerEvent (view, { 60, 60 }, p));
        EXPECT_TRUE (std::isfinite (client.items[0]->size.x));
        EXPECT_TRUE (std::isfinite (client.items[0]->center.x));
    }
}

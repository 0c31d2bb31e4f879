// The fun-stuff placement tool on the application's picture view, driven by mouse events
// through the window: a 400 x 300 photo at zoom 1.5 with its origin at view (20, 20), and
// an owner holding three items that it draws into the picture.

#include "core/geometry/SxRaster.h"
#include "extras/decorations/SxBubbleItem.h"
#include "extras/decorations/SxFunStuffPlacementTool.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/extras/DecorationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace decorationtest;

namespace
{
constexpr float zoom = 1.5f, offset = 20.0f;
const auto photoColour = argbBytes (255, 60, 90, 140);
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

class FunToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<DocumentTestWindow> (400, 300, photoColour, zoom, offset, offset);
        base = window->photo->clone();
        owner.photo = base.get();
        owner.shown = window->photo.get();
        owner.view = window->app->document;

        // A: a star sticker, close button only. B: a bubble with close, clone and lock.
        // C: a small sticker (36 x 30 view pixels, a diagonal under 50).
        a = &owner.add (makeDecoration<CountingSticker> (100.0f, 80.0f, 80.0f, 80.0f, drawStarSticker (80)));
        b = &owner.add (makeDecoration<SxBubbleItem> (260.0f, 150.0f, 160.0f, 120.0f, drawSpeechBubble (160, 120)));
        b->showsCloneButton = b->showsLockButton = true;
        c = &owner.add (makeDecoration<CountingSticker> (330.0f, 240.0f, 24.0f, 20.0f, drawHeartSticker (24)));

        onView = std::make_unique<FunToolOnView> (*window->app, owner);
        tool = &onView->tool;
        owner.selections.clear();
    }

    void TearDown() override
    {
        onView.reset();
        window.reset();
    }

    /** Window position of a view point, and of a picture point. */
    juce::Point<float> view (float x, float y) { return window->atView (x, y); }
    juce::Point<float> image (float x, float y) { return window->at (x, y); }

    void select (SxPlacement* item) { tool->selectItem (item); }

    /** Press at a view point and report the drag mode the press chose, then release there. */
    int pressMode (float x, float y)
    {
        window->waitPastDoubleClick();
        window->mouse (view (x, y), juce::ModifierKeys::leftButtonModifier);
        const int mode = tool->dragMode;
        window->mouse (view (x, y), {});
        return mode;
    }

    std::unique_ptr<DocumentTestWindow> window;
    std::unique_ptr<SxImageRgbaBytes> base;
    ItemOwner owner;
    std::unique_ptr<FunToolOnView> onView;
    SxFunStuffPlacementTool* tool = nullptr;
    CountingSticker *a = nullptr, *c = nullptr;
    SxBubbleItem* b = nullptr;
};
} // namespace

//==============================================================================
TEST_F (FunToolTest, ButtonsSitOnTheTopEdgeThirtyFourApartAndNeedAnEdgeOf110)
{
    // B's top edge in view pixels runs from (290, 155) to (530, 155), its middle at (410, 155).
    const struct
    {
        bool clone, lock, edit;
        float width; // picture pixels
        float close, lockOrEdit, cloneAt; // x of each button on the row y = 155
        bool cloneShown;
    } cases[] = {
        { true, true, false, 160.0f, 410.0f, 376.0f, 444.0f, true }, // three: at mid, mid - 34, mid + 34
        { true, false, false, 160.0f, 393.0f, 393.0f, 427.0f, true }, // two: close and clone 17 either side
        { false, true, false, 160.0f, 427.0f, 393.0f, 427.0f, false }, // two: lock left, close right
        { false, false, true, 160.0f, 427.0f, 393.0f, 427.0f, false },
        { true, true, false, 72.0f, 410.0f, 376.0f, 444.0f, false }, // 108 view pixels: too short
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String ((int) k.clone) + juce::String ((int) k.lock) + juce::String ((int) k.edit) + " " + juce::String (k.width));
        b->showsCloneButton = k.clone;
        b->showsLockButton = k.lock;
        b->showsEditButton = k.edit;
        b->size.x = k.width;
        b->updateCorners();
        auto* document = window->app->document;
        EXPECT_EQ (isTopEdgeLongEnough (b, document), k.width * zoom >= 110.0f);

        for (const auto& [button, x] : { std::pair (0, k.close), std::pair (1, k.lockOrEdit), std::pair (2, k.cloneAt) })
        {
            const auto p = getIconPosition (b, document, 34.0f, button);
            EXPECT_NEAR (p.x, x, 0.01f) << button;
            EXPECT_NEAR (p.y, 155.0f, 0.01f) << button;
        }

        // Reset sits in the middle of the bottom edge.
        const auto reset = getIconPosition (b, document, 34.0f, 4);
        EXPECT_NEAR (reset.x, 410.0f, 0.01f);
        EXPECT_NEAR (reset.y, 335.0f, 0.01f);

        // A press just above the clone button's place clones only while it is shown.
        if (k.clone)
        {
            select (b);
            const auto before = owner.items.size();
            pressMode (k.cloneAt, 151.0f);
            EXPECT_EQ (owner.items.size(), before + (k.cloneShown ? 1u : 0u));

            if (owner.items.size() > before)
            {
                auto* copy = owner.items.back();
                owner.items.pop_back();
                delete copy;
            }
        }
    }
}

TEST_F (FunToolTest, APressChoosesAHandleTheCloseButtonTheCentreOrAMove)
{
    // A: view centre (170, 140), corners (110, 80) to (230, 200); close at (170, 80).
    // C: view centre (515, 380), corners (497, 365) to (533, 395); close at (515, 365).
    const auto run = [this] (SxPlacement* item, float x, float y)
    {
        select (item);
        return pressMode (x, y);
    };

    // A corner 14 view pixels away, the close button far: the corner is dragged.
    EXPECT_EQ (run (a, 110.0f, 94.0f), SxFunStuffPlacementTool::funModeHandle);
    EXPECT_EQ (tool->grabbedHandle, 0);
    EXPECT_EQ (run (a, 244.0f, 200.0f), SxFunStuffPlacementTool::funModeHandle);
    EXPECT_EQ (tool->grabbedHandle, 3);

    // 15 pixels is out of reach: outside the item, the press picks nothing.
    EXPECT_EQ (run (a, 110.0f, 65.0f), SxFunStuffPlacementTool::funModeNone);
    EXPECT_EQ (owner.selections.back(), nullptr);

    // The close button within 15 and nearer than the corner wins (C's top-left is 12 away,
    // its close button 6).
    EXPECT_EQ (run (c, 509.0f, 365.0f), SxFunStuffPlacementTool::funModeClose);
    ASSERT_EQ (owner.removed.size(), 1u);
    EXPECT_EQ (owner.removed[0], c);
    c = nullptr;

    // On a small item the centre counts: nearer the centre than the corner is a move.
    auto& small = owner.add (makeDecoration<CountingSticker> (330.0f, 240.0f, 24.0f, 20.0f, drawHeartSticker (24)));
    small.showsCloseButton = false;
    EXPECT_EQ (run (&small, 524.0f, 386.0f), SxFunStuffPlacementTool::funModeMove); // 12.7 from the corner, 10.8 from the centre
    EXPECT_EQ (run (&small, 528.0f, 392.0f), SxFunStuffPlacementTool::funModeHandle); // 5.8 from the corner
    EXPECT_EQ (tool->grabbedHandle, 3);

    // A press away from the selected item picks another (topmost first) or none.
    select (a);
    EXPECT_EQ (pressMode (410.0f, 245.0f), SxFunStuffPlacementTool::funModeNone);
    EXPECT_EQ (owner.selections.back(), b);
    EXPECT_TRUE (b->isSelected);
    EXPECT_FALSE (a->isSelected);
    pressMode (60.0f, 500.0f);
    EXPECT_EQ (owner.selections.back(), nullptr);

    for (auto* item : owner.items)
        EXPECT_FALSE (item->isSelected);
}

TEST_F (FunToolTest, CornersScaleAboutTheCentreAndTurnShiftKeepsTheTurnShrinkingStopsAtThreeRadii)
{
    const double quarter = juce::MathConstants<double>::pi / 4.0;
    select (a);

    // Twice as far from the centre with Shift: 1.5 times the size, no turn.
    window->gesture (image (140.0f, 120.0f), { image (160.0f, 140.0f) }, shift);
    EXPECT_NEAR (a->size.x, 120.0f, 0.01f);
    EXPECT_NEAR (a->size.y, 120.0f, 0.01f);
    EXPECT_EQ (a->orientation, 0.0);
    EXPECT_NEAR (a->center.x, 100.0f, 0.001f);
    ASSERT_FALSE (owner.changes.empty());
    EXPECT_TRUE (owner.changes.back().finished);
    EXPECT_NEAR (owner.changes.back().previous.size.x, 80.0f, 0.001f);

    // Without Shift the pointer's turn about the centre turns the item: from the corner
    // at 45 degrees to straight below the centre is a quarter of a turn back.
    a->size = { 80.0f, 80.0f, 1.0f };
    a->updateCorners();
    const auto below = view (170.0f, 225.0f); // picture (100, 136.67)
    window->gesture (view (230.0f, 200.0f), { below });
    EXPECT_NEAR (a->orientation, -quarter, 1e-5);
    const float ratio = (205.0f / 1.5f - 80.0f) / std::sqrt (2.0f * 40.0f * 40.0f);
    EXPECT_NEAR (a->size.x, 80.0f * ratio, 0.01f);

    // Towards the centre along the diagonal: at zoom 1.5 the larger side stops shrinking
    // once it would fall below 3 x trunc (15 / 1.5) = 30: 80, 60, 40, 32, then no smaller.
    a->size = { 80.0f, 80.0f, 1.0f };
    a->orientation = 0.0;
    a->updateCorners();
    std::vector<float> sizes;
    window->waitPastDoubleClick();
    window->mouse (view (230.0f, 200.0f), juce::ModifierKeys::leftButtonModifier);

    for (const int t : { 30, 20, 16, 10, 6, 2 })
    {
        window->mouse (image (100.0f + (float) t, 80.0f + (float) t), juce::ModifierKeys::leftButtonModifier);
        sizes.push_back (a->size.x);
    }

    window->mouse (image (102.0f, 82.0f), {});
    const float expected[] = { 60.0f, 40.0f, 32.0f, 32.0f, 32.0f, 32.0f };
    ASSERT_EQ (sizes.size(), std::size (expected));

    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_NEAR (sizes[i], expected[i], 0.001f) << i;
}

TEST_F (FunToolTest, AtZoomSixteenADragIntoTheCentreNeverGoesBelowOnePixel)
{
    // 3 x trunc (15 / 16) is 0: the floor is one picture pixel, and the step onto the centre
    // itself (no distance to scale by) is skipped.
    window->view().setZoomAndOffset (16.0f, -1300.0f, -980.0f); // picture (100, 80) at view (300, 300)
    a->size = { 10.0f, 10.0f, 1.0f };
    a->updateCorners();
    select (a);
    window->waitPastDoubleClick();
    window->mouse (view (380.0f, 380.0f), juce::ModifierKeys::leftButtonModifier); // the bottom-right corner
    ASSERT_EQ (tool->dragMode, SxFunStuffPlacementTool::funModeHandle);

    for (const float p : { 340.0f, 310.0f, 301.0f, 300.0f, 300.0f, 301.0f, 320.0f })
    {
        window->mouse (view (p, p), juce::ModifierKeys::leftButtonModifier);
        EXPECT_TRUE (std::isfinite (a->size.x) && std::isfinite (a->size.y) && std::isfinite (a->orientation)) << p;
        EXPECT_GE (std::max (a->size.x, a->size.y), 1.0f) << p;
    }

    window->mouse (view (320.0f, 320.0f), {});
    EXPECT_TRUE (std::isfinite (a->corners[0].x));
    ASSERT_FALSE (owner.changes.empty());
    EXPECT_TRUE (owner.changes.back().finished);
}

TEST_F (FunToolTest, WithCornersOffTheOppositeCornerStaysAndTheRotationHandleTurns)
{
    tool->cornersScaleAndTurn = false;
    select (a);

    // The bottom-right corner dragged past the top-left: the top-left corner (60, 40) stays
    // and the item keeps at least 15 x 15.
    window->gesture (view (230.0f, 200.0f), { image (120.0f, 100.0f), image (70.0f, 50.0f) });
    EXPECT_NEAR (a->size.x, 15.0f, 0.01f);
    EXPECT_NEAR (a->size.y, 15.0f, 0.01f);
    EXPECT_NEAR (a->corners[0].x, 60.0f, 0.01f);
    EXPECT_NEAR (a->corners[0].y, 40.0f, 0.01f);

    // The rotation handle below the centre, zoom x height / 2 + 25 view pixels away.
    a->center = { 100.0f, 80.0f, 1.0f };
    a->size = { 80.0f, 80.0f, 1.0f };
    a->updateCorners();
    window->waitPastDoubleClick();
    window->mouse (view (170.0f, 225.0f), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (tool->dragMode, SxFunStuffPlacementTool::funModeHandle);
    EXPECT_EQ (tool->grabbedHandle, 4);
    window->mouse (view (260.0f, 140.0f), juce::ModifierKeys::leftButtonModifier); // to the right of the centre
    window->mouse (view (260.0f, 140.0f), {});
    EXPECT_NEAR (a->orientation, juce::MathConstants<double>::halfPi, 1e-5);
    EXPECT_NEAR (a->size.x, 80.0f, 0.001f);
}

TEST_F (FunToolTest, AStillClickGoesToTheItemAShortMoveIsReportedMovesStayOnThePicture)
{
    select (a);
    const auto reports = owner.finishedChanges();
    window->clickAt (view (150.0f, 150.0f));
    EXPECT_EQ (a->clicks, 1);
    EXPECT_EQ (owner.finishedChanges(), reports);

    // 6 view pixels is a move (4 picture pixels): reported finished, no click.
    window->gesture (view (150.0f, 150.0f), { view (153.0f, 150.0f), view (156.0f, 150.0f) });
    EXPECT_EQ (a->clicks, 1);
    EXPECT_EQ (owner.finishedChanges(), reports + 1);
    EXPECT_NEAR (a->center.x, 104.0f, 0.001f);
    EXPECT_NEAR (owner.changes.back().previous.center.x, 100.0f, 0.001f);

    // A step that would take the centre off the picture is refused; the rest go on.
    window->gesture (view (176.0f, 140.0f), { view (20.0f, 140.0f), view (40.0f, 140.0f) });
    EXPECT_NEAR (a->center.x, 13.333f, 0.01f);
}

TEST_F (FunToolTest, CloneLockAndTheEditButtonAct)
{
    select (b);
    const auto undoBefore = owner.finishedChanges();
    window->clickAt (view (444.0f, 155.0f)); // clone, at mid + 34
    ASSERT_EQ (owner.items.size(), 4u);
    auto* copy = dynamic_cast<SxBubbleItem*> (owner.items.back());
    ASSERT_NE (copy, nullptr);
    EXPECT_NEAR (copy->center.x, 290.0f, 0.001f);
    EXPECT_NEAR (copy->center.y, 180.0f, 0.001f);
    EXPECT_TRUE (copy->isSelected);
    EXPECT_FALSE (b->isSelected);
    EXPECT_EQ (copy->text, b->text);
    EXPECT_EQ (owner.selections.back(), copy);
    EXPECT_EQ (owner.finishedChanges(), undoBefore + 1);
    EXPECT_EQ (owner.changes.back().item, copy);

    // The copy's own lock button (mid - 34 of its top edge, 45 view pixels further on).
    window->clickAt (view (421.0f, 200.0f));
    EXPECT_TRUE (copy->isCurrentlyLocked);
    window->gesture (view (455.0f, 290.0f), { view (475.0f, 290.0f) }); // a locked item does not move
    EXPECT_NEAR (copy->center.x, 290.0f, 0.001f);
    select (copy);
    window->clickAt (view (421.0f, 200.0f));
    EXPECT_FALSE (copy->isCurrentlyLocked);

    // The edit button asks for the pop-over: it opens once the request is delivered.
    copy->showsLockButton = false;
    copy->showsEditButton = true;
    window->clickAt (view (421.0f, 200.0f));
    EXPECT_EQ (copy->getEditBox(), nullptr);
    ASSERT_TRUE (pumpUntil ([copy]
                            { return copy->getEditBox() != nullptr; }));
    copy->closeEditBox();
}

TEST_F (FunToolTest, AClosedItemIsNoLongerGrabbedOrHovered)
{
    select (c);
    window->clickAt (view (515.0f, 365.0f)); // C's close button
    ASSERT_EQ (owner.removed.size(), 1u);
    EXPECT_EQ (owner.items.size(), 2u);

    // Moving and dragging where C was reaches nothing that is gone.
    window->mouse (view (515.0f, 380.0f), {});
    EXPECT_EQ (tool->getHoveredItem(), nullptr);
    window->gesture (view (515.0f, 380.0f), { view (530.0f, 390.0f) });
    EXPECT_EQ (tool->getGrabbedItem(), nullptr);
    EXPECT_EQ (owner.items.size(), 2u);
}

TEST_F (FunToolTest, HoverOutlinesTheTopmostUnlockedItemAndPaintsTheSelection)
{
    tool->showAllOutlines = false;

    // A locked sticker over A's right half: the pointer there hovers A beneath it.
    auto& lockedOne = owner.add (makeDecoration<CountingSticker> (130.0f, 80.0f, 40.0f, 40.0f, drawHeartSticker (40)));
    lockedOne.isCurrentlyLocked = true;
    select (nullptr);
    window->mouse (view (215.0f, 140.0f), {});
    EXPECT_EQ (tool->getHoveredItem(), a);

    // Its outline: a faint white line along A's left edge (view x = 110), which goes when
    // the pointer leaves; the locked sticker gets none.
    const auto edgeLight = [this]
    {
        const auto shot = window->snapshot();
        return shot.getPixelAt (109, 140).getBrightness() + shot.getPixelAt (110, 140).getBrightness();
    };
    const float hovered = edgeLight();
    auto shot = window->snapshot();
    const auto lockedEdge = shot.getPixelAt (244, 120);
    window->mouse (view (600.0f, 560.0f), {});
    EXPECT_EQ (tool->getHoveredItem(), nullptr);
    EXPECT_GT (hovered, edgeLight() + 0.1f);
    EXPECT_EQ (window->snapshot().getPixelAt (244, 120), lockedEdge);

    // Every unselected item outlined: 2 pixels, grey 150 for the locked one.
    tool->showAllOutlines = true;
    window->view().repaint();
    EXPECT_EQ (window->snapshot().getPixelAt (244, 120), juce::Colour (150, 150, 150));
    EXPECT_EQ (window->snapshot().getPixelAt (110, 140), juce::Colours::white);
    tool->showAllOutlines = false;
    window->mouse (view (215.0f, 140.0f), {});

    // Only a locked item under the pointer: it is hovered.
    window->mouse (view (20.0f + 1.5f * 145.0f, 20.0f + 1.5f * 95.0f), {});
    EXPECT_EQ (tool->getHoveredItem(), &lockedOne);

    // The selected item: discs of 16 (grey 128) and 14 (white) at the corners and the
    // centre, the close button in a 23 x 23 square above the middle of the top edge.
    select (a);
    window->view().repaint();
    shot = window->snapshot();
    EXPECT_EQ (shot.getPixelAt (110, 80), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (230, 200), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (170, 140), juce::Colours::white);
    const auto ring = shot.getPixelAt (170, 147); // between radius 7 and 8 below the centre
    EXPECT_NEAR (ring.getRed(), 128, 6);
    EXPECT_NEAR (ring.getGreen(), 128, 6);
    EXPECT_NEAR (ring.getBlue(), 128, 8);

    a->showsCloseButton = false;
    window->view().repaint();
    const auto without = window->snapshot();
    juce::Rectangle<int> changed;

    for (int y = 40; y < 120; ++y)
        for (int x = 130; x < 210; ++x)
            if (shot.getPixelAt (x, y) != without.getPixelAt (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });

    const juce::Rectangle<int> square (170 - 11, 80 - 11, 23, 23);
    EXPECT_TRUE (square.contains (changed)) << changed.toString();
    EXPECT_GE (changed.getWidth(), 19);
    EXPECT_GE (changed.getHeight(), 19);

    // B's clone button: 23 x 23 about mid + 34 of its top edge, (444, 155). Without it
    // the close and lock buttons move closer (17 either side of the middle), so only its
    // right part, beyond where the close button may be, is compared.
    select (b);
    window->view().repaint();
    shot = window->snapshot();
    b->showsCloneButton = false;
    window->view().repaint();
    const auto noClone = window->snapshot();
    changed = {};

    for (int y = 120; y < 190; ++y)
        for (int x = 440; x < 470; ++x)
            if (shot.getPixelAt (x, y) != noClone.getPixelAt (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });

    EXPECT_TRUE (juce::Rectangle<int> (444 - 11, 155 - 11, 23, 23).contains (changed)) << changed.toString();
    EXPECT_GE (changed.getRight(), 444 - 11 + 23 - 2);
    EXPECT_GE (changed.getHeight(), 19);
    select (a);

    // Locked: the frame and the inner discs turn grey 150.
    a->isCurrentlyLocked = true;
    window->view().repaint();
    shot = window->snapshot();
    EXPECT_EQ (shot.getPixelAt (110, 80), juce::Colour (150, 150, 150));
}

TEST_F (FunToolTest, WithoutAnOwnerTheToolSeesNoItemsAndItsKeysIdle)
{
    tool->callback = nullptr;
    window->gesture (view (150.0f, 150.0f), { view (170.0f, 150.0f) });
    EXPECT_NEAR (a->center.x, 100.0f, 0.001f);
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (tool->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (tool->keyStateChanged (false));

    // The list order: bringing to the front and sending to the back.
    tool->callback = &owner;
    select (a);
    tool->bringSelectedToFront();
    EXPECT_EQ (owner.items.back(), a);
    EXPECT_EQ (tool->selectedIndex, 2);
    tool->sendSelectedToBack();
    EXPECT_EQ (owner.items.front(), a);
    EXPECT_EQ (tool->selectedIndex, 0);
}
